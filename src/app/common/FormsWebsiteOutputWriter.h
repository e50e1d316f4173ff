#pragma once

#include "core/workspace/FormOutputWriting.h"

namespace orvane::app {

// The application's output writer. Every kind is written the same way: one atomic replacement,
// no folder created, nothing read back. A new file gets 0666 less the umask; a replaced file keeps
// its mode (FileIO::writeOutput).
class FormsWebsiteOutputWriter final : public FormOutputWriting {
  public:
    static FormsWebsiteOutputWriter& shared();

    void write(std::string_view bytes, const std::filesystem::path& destination,
               FormOutputOperation operation) const override;

  private:
    FormsWebsiteOutputWriter() = default;
};

} // namespace orvane::app
