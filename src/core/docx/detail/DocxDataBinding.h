#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/docx/DocxPackage.h"

// Controls bound to a node of a custom XML part (w:dataBinding). Word shows a bound control's
// value from that node when it opens the file, so a value is written to the node and to every
// control bound to it.
namespace orvane::DocxFormEngine::detail {

struct DataBinding {
    std::string storeItemID;
    std::string xpath;
    std::string prefixMappings;

    // The node a binding names, as one text: bindings with equal keys show one value.
    std::string key() const;
    bool operator==(const DataBinding&) const = default;
};

// The control's own w:dataBinding, if it has one with a path.
std::optional<DataBinding> dataBinding(std::string_view control);

// Sets the text of the bound node in the package's custom XML part. False (and the package
// unchanged) when the part or the node cannot be found or read, or the node holds elements:
// a path of plain element steps ("/ns0:root[1]/ns0:client[1]") is all Word writes.
bool writeBoundNode(DocxPackage& package, const DataBinding& binding, std::string_view text);

} // namespace orvane::DocxFormEngine::detail
