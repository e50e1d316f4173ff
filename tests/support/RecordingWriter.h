#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Error.h"
#include "core/workspace/FormOutputWriting.h"

namespace orvane::test {

// Records writes instead of touching the disk; throws when `failure` is set.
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
};

} // namespace orvane::test
