#pragma once

// Small FDF and XFDF files that build far more names and values than their size, or that would
// take a reader minutes, each with what a bounded reader must answer.

#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct HostileFieldData {
    std::string name;
    bool isXFDF = false;
    std::string bytes;
    // The reader's refusal; none where the file reads (and costs little).
    std::optional<std::string> refusal;
};

std::vector<HostileFieldData> hostileFieldData();

} // namespace orvane::test
