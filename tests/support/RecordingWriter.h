#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Error.h"
#include "core/workspace/FormOutputWriting.h"

namespace orvane::test {

// Records writes instead of touching the disk and reads them back; throws when `failure` is set.
class RecordingWriter final : public FormOutputWriting {
  public:
    struct Write {
        std::string bytes;
        std::filesystem::path destination;
        FormOutputOperation operation;
    };
    mutable std::vector<Write> writes;
    std::optional<Error> failure;

    void write(std::string_view bytes, const std::filesystem::path& destination,
               FormOutputOperation operation) const override
    {
        if (failure) {
            throw *failure;
        }
        writes.push_back({std::string(bytes), destination, operation});
    }

    // The last bytes recorded for the destination stand for the file on disk.
    std::string readBack(const std::filesystem::path& destination) const override
    {
        for (auto write = writes.rbegin(); write != writes.rend(); ++write) {
            if (write->destination == destination) {
                return write->bytes;
            }
        }
        throw Error("OrvaneDesk.FileIO", 2, "The file was not written.");
    }
};

} // namespace orvane::test
