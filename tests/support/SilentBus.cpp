/*
 * Binds a Unix stream socket in a temporary folder and points DBUS_SESSION_BUS_ADDRESS at it
 * without ever calling accept, so clients can connect but get no reply.
 */
#include "support/SilentBus.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane::test {

SilentBus::SilentBus()
{
    const std::string socketPath = (m_dir / "bus").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("the silent bus's socket path is too long");
    }
    // The address starts zeroed and the check above leaves a spare byte, so the copied path stays
    // null-terminated.
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 8) != 0) {
        // A throwing constructor never reaches the destructor, so the descriptor is closed here.
        if (m_listener >= 0) {
            ::close(m_listener);
        }
        throw std::runtime_error("the silent bus's socket could not be opened");
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath).c_str(), 1);
}

SilentBus::~SilentBus()
{
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

} // namespace orvane::test
