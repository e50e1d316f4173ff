#pragma once

#include <filesystem>
#include <string_view>

namespace orvane::business::detail {

// A new private folder (0700) named prefix + an upper-case UUID inside `base`, removed with its
// contents when the object goes unless it was kept. Removal errors are ignored.
class ScratchFolder {
  public:
    ScratchFolder(const std::filesystem::path& base, std::string_view prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Hands the folder over to the caller: it is no longer removed.
    std::filesystem::path keep();

  private:
    std::filesystem::path m_path;
    bool m_kept = false;
};

} // namespace orvane::business::detail
