#include "support/OwnKeyring.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

namespace orvane::test {

bool OwnKeyring::isOwn()
{
    return std::getenv("ORVANE_TEST_OWN_KEYRING") != nullptr;
}

void OwnKeyring::restartDaemon(bool unlocked)
{
    // The password is one newline, as run-with-own-keyring gave it.
    const char* command =
        unlocked ? "printf '\\n' | gnome-keyring-daemon --replace --daemonize --unlock "
                   "--components=secrets >/dev/null 2>&1"
                 : "gnome-keyring-daemon --replace --daemonize --components=secrets "
                   "</dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command), 0);
    secret_service_disconnect();
}

} // namespace orvane::test
