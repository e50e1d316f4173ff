#pragma once

#include <stdexcept>
#include <string>

namespace orvane {

// The one error type of the system. what() is a complete English sentence a user can read;
// callers show it unchanged and never parse it.
class Error : public std::runtime_error {
  public:
    Error(std::string domain, int code, const std::string& sentence);

    const std::string& domain() const noexcept { return m_domain; }
    int code() const noexcept { return m_code; }
    std::string sentence() const { return what(); }

  private:
    std::string m_domain;
    int m_code = 0;
};

} // namespace orvane
