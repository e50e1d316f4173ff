#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/common/Geometry.h"
#include "core/documents/PDFFormField.h"
#include "core/pdf/PdfFieldWriter.h"

namespace orvane {

// Where each field's widgets sit in a document, taken by the scan from its one reading of the
// widgets. Addresses hold in every copy made from the same bytes: writing values never moves or
// renames a widget.
class PDFFormWidgetIndex {
  public:
    struct Widget {
        PdfFieldWriter::PdfWidgetAddress address;
        // The scan's id of the widget's record and its field's full name.
        std::string fieldID;
        std::string fieldName;
        Rect bounds;
    };

    void add(Widget widget);
    // Pages in order, each page in /Annots order.
    const std::vector<Widget>& widgets() const { return m_widgets; }
    bool isEmpty() const { return m_widgets.empty(); }

    // Changes `fields` and returns writes: the records that share a widget group or a name with a
    // changed field are brought in line with it, and the widget writes that show the changed
    // values are collected. A write goes to a button or a field without a name
    // on its own widget (by id), a text or choice value on every widget of its name. A radio button
    // turned on turns the other buttons of its group off, in `fields` as well; of two listed
    // buttons of one group turned on, the later stays on. One write per widget with its last value,
    // the "Off" writes first so that a group's "on" is what stays. Fields without a widget give no
    // write. The other records of a listed text, choice or check box field's name take what its
    // widgets then show: the same text; a check box's on where they share its on-state, else off.
    std::vector<PdfWidgetValue>
    syncRecordsAndCollectWrites(std::vector<PDFFormField>& fields,
                                std::span<const std::size_t> changed) const;

  private:
    std::vector<Widget> m_widgets;
    std::unordered_map<std::string, std::size_t> m_byID; // the first widget with the id
    std::unordered_map<std::string, std::vector<std::size_t>> m_byName;
};

} // namespace orvane
