#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::test {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    // A folder inside `base` instead of the system's temporary folder.
    explicit TempDir(const std::filesystem::path& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }
    // Writes bytes to a file inside the folder and returns its path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const;

  private:
    std::filesystem::path m_path;
};

std::string readAll(const std::filesystem::path& path);

} // namespace orvane::test
