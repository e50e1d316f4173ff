#pragma once

// Internal to the PDF layer: messages between the program and its page workers over one stream
// socket, each a length and a body, with at most one file descriptor passed beside it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::pdf::detail {

// Owns one file descriptor.
class OwnedFd {
  public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : m_fd(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : m_fd(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd();

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

  private:
    int m_fd = -1;
};

struct WorkerMessage {
    std::string body;
    // A descriptor sent with the message, closed unless taken.
    OwnedFd passed;
};

// Writes values in the order a MessageReader reads them back, in the machine's byte order: both
// ends are the same build on the same machine.
class MessageWriter {
  public:
    template <typename T> void put(T value)
    {
        m_body.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void putText(std::string_view text);
    std::string& body() { return m_body; }

  private:
    std::string m_body;
};

// Reads what a MessageWriter wrote; every read past the end or of a length past what is left
// fails the reader, which then gives zeros and empty text.
class MessageReader {
  public:
    explicit MessageReader(std::string_view body) : m_rest(body) {}

    template <typename T> T take()
    {
        T value{};
        if (m_rest.size() < sizeof value) {
            m_isOk = false;
            return value;
        }
        std::copy_n(m_rest.data(), sizeof value, reinterpret_cast<char*>(&value));
        m_rest.remove_prefix(sizeof value);
        return value;
    }
    std::string takeText();
    bool isOk() const { return m_isOk; }

  private:
    std::string_view m_rest;
    bool m_isOk = true;
};

// A memory file holding `bytes`, passed to the other end in place of sending them through the
// socket, which would take one wake of each end per buffer's worth. Not open when it cannot be
// made.
OwnedFd memoryFileOf(std::string_view bytes);

// The first `size` bytes of a memory file; empty when it holds fewer or cannot be read.
std::optional<std::string> readMemoryFile(int fd, std::size_t size);

// Without a deadline these wait as long as it takes (the worker's side, which waits for work).
using ChannelDeadline = std::optional<std::chrono::steady_clock::time_point>;

// False when the peer is gone or the deadline passed first. Never raises SIGPIPE.
bool sendMessage(int socket, std::string_view body, int passedFd, ChannelDeadline deadline);

// Empty when the peer is gone, the deadline passed first, or the message is longer than
// `maxBytes`.
std::optional<WorkerMessage> receiveMessage(int socket, std::size_t maxBytes,
                                            ChannelDeadline deadline);

} // namespace orvane::pdf::detail
