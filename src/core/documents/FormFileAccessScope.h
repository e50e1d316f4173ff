#pragma once

#include <filesystem>

namespace orvane {

// Holds access to a file for as long as the object lives. Linux has no per-file access grants, so
// starting access never succeeds here and the file is used with the access the process already
// has; the object keeps its place in the design so that owners hold it for the document's life.
// Not copyable or movable: access ends exactly when this object goes.
class FormFileAccessScope {
  public:
    explicit FormFileAccessScope(std::filesystem::path url);
    ~FormFileAccessScope();
    FormFileAccessScope(const FormFileAccessScope&) = delete;
    FormFileAccessScope& operator=(const FormFileAccessScope&) = delete;

    const std::filesystem::path& url() const { return m_url; }

  private:
    std::filesystem::path m_url;
    bool m_started = false;
};

} // namespace orvane
