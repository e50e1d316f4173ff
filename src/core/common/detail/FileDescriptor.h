#pragma once

#include <unistd.h>

namespace orvane::common::detail {

// Owns a POSIX file descriptor and closes it; -1 means none. Errors from close() are lost here:
// writers that must know call closeChecked() first.
class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    ~FileDescriptor()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_descriptor; }
    bool isOpen() const { return m_descriptor >= 0; }
    // Returns close()'s result; the descriptor is given up either way.
    int closeChecked()
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return descriptor >= 0 ? ::close(descriptor) : 0;
    }

  private:
    int m_descriptor = -1;
};

} // namespace orvane::common::detail
