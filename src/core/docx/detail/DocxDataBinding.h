#pragma once

#include <cstddef>
#include <map>
#include <memory>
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

// Sets the text of bound nodes in the package's custom XML parts, each part read once however
// many controls are bound to it, and written back to the package by finish().
class BoundNodeWriter {
  public:
    explicit BoundNodeWriter(DocxPackage& package);
    BoundNodeWriter(const BoundNodeWriter&) = delete;
    BoundNodeWriter& operator=(const BoundNodeWriter&) = delete;
    ~BoundNodeWriter();

    // False (and the part unchanged) when the part or the node cannot be found or read, or the
    // node holds elements: a path of element steps ("/ns0:root[1]/ns0:client[1]", also with an
    // attribute predicate) is all Word writes. A document property not written yet (a new
    // document's title) is added to its properties part. A part whose tree would keep more than
    // maxTreeBytes is not read.
    bool write(const DataBinding& binding, std::string_view text);
    // Writes every part that changed back into the package.
    void finish();

    static constexpr std::size_t maxTreeBytes = 268'435'456;

  private:
    struct Part;
    Part* partOf(std::string_view storeItemID);

    DocxPackage& m_package;
    std::map<std::string, std::unique_ptr<Part>> m_parts;
};

} // namespace orvane::DocxFormEngine::detail
