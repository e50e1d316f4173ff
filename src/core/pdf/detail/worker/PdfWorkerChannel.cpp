/*
 * Carries length-prefixed messages over a stream socket, with at most one descriptor beside each,
 * and moves large contents through memory files instead. Sending and receiving loop over partial
 * transfers: each round polls within what is left of the deadline, then makes one non-blocking
 * call. The descriptor travels with the length prefix, which is never empty, so it arrives even
 * when the body is. After a failed send or receive the stream may stand in the middle of a
 * message, so the socket cannot carry another one reliably.
 */
#include "core/pdf/detail/worker/PdfWorkerChannel.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane::pdf::detail {
namespace {

// Waits until the socket is ready for `events`; false when the deadline passed first or the
// socket failed.
bool waitFor(int socket, short events, ChannelDeadline deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Rounded up, so that 0.3 ms left polls for 1 ms; rounding down would give 0 and a
            // busy loop until the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            // The cap keeps the value within an int. A deadline further off than a minute takes
            // several rounds, since a poll that times out comes back here and measures the time
            // left again.
            timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
        }
        pollfd ready{socket, events, 0};
        const int result = poll(&ready, 1, timeout);
        // A hang-up or socket error also counts as ready; the sendmsg or recvmsg that follows
        // finds out which it was.
        if (result > 0) {
            return true;
        }
        if (result < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool sendAll(int socket, const char* data, std::size_t size, int passedFd, ChannelDeadline deadline)
{
    // Stays set until a sendmsg succeeds, so a retry after EINTR or EAGAIN attaches the descriptor
    // again, while the rest of a partial send goes without it. With a size of 0 nothing is sent,
    // the descriptor included.
    bool fdPending = passedFd >= 0;
    while (size > 0) {
        if (!waitFor(socket, POLLOUT, deadline)) {
            return false;
        }
        iovec part{const_cast<char*>(data), size};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (fdPending) {
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            cmsghdr* item = CMSG_FIRSTHDR(&header);
            item->cmsg_level = SOL_SOCKET;
            item->cmsg_type = SCM_RIGHTS;
            item->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(item), &passedFd, sizeof(int));
        }
        // MSG_DONTWAIT leaves all waiting to waitFor; a blocking call could outlast the deadline.
        const ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return false;
        }
        fdPending = false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int socket, char* data, std::size_t size, OwnedFd& passed, ChannelDeadline deadline)
{
    while (size > 0) {
        if (!waitFor(socket, POLLIN, deadline)) {
            return false;
        }
        iovec part{data, size};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        // MSG_CMSG_CLOEXEC marks a received descriptor close-on-exec as it arrives, leaving no
        // moment in which another thread's fork and exec could inherit it.
        const ssize_t got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return false;
        }
        for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item)) {
            if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_RIGHTS &&
                item->cmsg_len >= CMSG_LEN(sizeof(int))) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(item), sizeof(int));
                // A second descriptor replaces (and closes) the first: a message carries one.
                passed = OwnedFd(fd);
            }
        }
        // The peer closed its end before `size` bytes came, so whatever arrived is incomplete.
        if (got == 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept
{
    // Without this test a self-move would close the descriptor and go on holding its number.
    if (this != &other) {
        if (m_fd >= 0) {
            close(m_fd);
        }
        m_fd = other.release();
    }
    return *this;
}

OwnedFd::~OwnedFd()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
}

void MessageWriter::putText(std::string_view text)
{
    // The length goes first as eight bytes, so "abc" takes 11 bytes in the body; takeText reads
    // the same layout.
    put<std::uint64_t>(text.size());
    m_body.append(text);
}

std::string MessageReader::takeText()
{
    const auto size = take<std::uint64_t>();
    // The length is compared with what is left before any text is copied, so a false one costs no
    // allocation.
    if (!m_isOk || size > m_rest.size()) {
        m_isOk = false;
        return {};
    }
    std::string text(m_rest.substr(0, size));
    m_rest.remove_prefix(size);
    return text;
}

OwnedFd memoryFileOf(std::string_view bytes)
{
    OwnedFd file(memfd_create("orvane-page-work", MFD_CLOEXEC));
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    // A failed memfd_create leaves the file not open and skips the loop; empty `bytes` skip it too
    // but give an open, empty file.
    while (file.isOpen() && left > 0) {
        const ssize_t written = write(file.get(), data, left);
        if (written < 0 && errno != EINTR) {
            return OwnedFd();
        }
        if (written > 0) {
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    return file;
}

std::optional<std::string> readMemoryFile(int fd, std::size_t size)
{
    struct stat status {};
    // The file's real size is checked before the buffer is made, so a `size` larger than the file
    // is refused without allocating for it.
    if (fd < 0 || fstat(fd, &status) != 0 || status.st_size < 0 ||
        static_cast<std::size_t>(status.st_size) < size) {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        // A passed descriptor shares its file offset with the sender's, which stands at the end
        // after writing; pread takes its own offset and leaves the shared one alone.
        const ssize_t got = pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

bool sendMessage(int socket, std::string_view body, int passedFd, ChannelDeadline deadline)
{
    const std::uint64_t size = body.size();
    // Both parts run against the same point in time, so the deadline covers the whole message and
    // does not start anew for the body.
    return sendAll(socket, reinterpret_cast<const char*>(&size), sizeof size, passedFd, deadline) &&
           sendAll(socket, body.data(), body.size(), -1, deadline);
}

std::optional<WorkerMessage> receiveMessage(int socket, std::size_t maxBytes,
                                            ChannelDeadline deadline)
{
    WorkerMessage message;
    std::uint64_t size = 0;
    if (!receiveAll(socket, reinterpret_cast<char*>(&size), sizeof size, message.passed,
                    deadline) ||
        size > maxBytes) {
        return std::nullopt;
    }
    // Reached only for a length of at most `maxBytes`, which bounds what the peer can make this
    // side allocate.
    message.body.resize(size);
    if (!receiveAll(socket, message.body.data(), message.body.size(), message.passed, deadline)) {
        return std::nullopt;
    }
    return message;
}

} // namespace orvane::pdf::detail
