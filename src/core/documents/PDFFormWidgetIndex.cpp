#include "core/documents/PDFFormWidgetIndex.h"

#include <algorithm>

namespace orvane {

void PDFFormWidgetIndex::add(Widget widget)
{
    const std::size_t position = m_widgets.size();
    m_byID.try_emplace(widget.fieldID, position);
    m_byName[widget.fieldName].push_back(position);
    m_widgets.push_back(std::move(widget));
}

std::vector<PdfWidgetValue>
PDFFormWidgetIndex::syncRecordsAndCollectWrites(std::vector<PDFFormField>& fields,
                                                std::span<const std::size_t> changed) const
{
    using Type = PDFFormField::Kind::Type;
    std::vector<PdfWidgetValue> all;
    const auto write = [&](const PDFFormField& field) {
        // A button's value belongs to its own widget, and so does that of a field without a name:
        // every unnamed field shares the empty name. A widget that cannot be found is not written.
        if (field.kind.isButtonLike() || field.fieldName.empty()) {
            if (const auto found = m_byID.find(field.id); found != m_byID.end()) {
                const PdfFieldWriter::PdfWidgetAddress& address = m_widgets[found->second].address;
                all.push_back({address.pageIndex, address.annotationIndex, field.value});
            }
            return;
        }
        if (const auto found = m_byName.find(field.fieldName); found != m_byName.end()) {
            for (const std::size_t position : found->second) {
                const PdfFieldWriter::PdfWidgetAddress& address = m_widgets[position].address;
                all.push_back({address.pageIndex, address.annotationIndex, field.value});
            }
        }
    };
    // A field turned off by an earlier radio button of its group still gets its own value, so
    // the later of two buttons turned on is the one that stays on.
    std::vector<std::string> values;
    values.reserve(changed.size());
    for (const std::size_t index : changed) {
        values.push_back(index < fields.size() ? fields[index].value : std::string());
    }
    // A field shown by several widgets is one record per widget; every record of the name takes
    // what its widgets now show, so none keeps a value the PDF no longer holds.
    std::unordered_map<std::string_view, std::vector<std::size_t>> recordsByName;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        recordsByName[fields[index].fieldName].push_back(index);
    }
    const auto showOnOtherRecords = [&](const PDFFormField& field) {
        const auto& records = recordsByName.at(field.fieldName);
        // Fields without a name of their own are each their own.
        if (records.size() < 2 || field.fieldName.empty() ||
            (field.kind.type != Type::text && field.kind.type != Type::choice &&
             field.kind.type != Type::checkbox)) {
            return;
        }
        // A check box turned on turns on its widgets of the same on-state and the others off;
        // turned off, all of them.
        const bool on = field.value == PDFFormField::onValue ||
                        (field.value != PDFFormField::offValue &&
                         (field.value == field.onStateName || field.value == field.buttonOption));
        for (const std::size_t other : records) {
            PDFFormField& record = fields[other];
            if (&record == &field || record.kind.type != field.kind.type) {
                continue;
            }
            if (field.kind.type != Type::checkbox) {
                record.value = field.value;
            } else {
                record.value = std::string(on && record.onStateName == field.onStateName
                                               ? PDFFormField::onValue
                                               : PDFFormField::offValue);
            }
        }
    };
    for (std::size_t position = 0; position < changed.size(); ++position) {
        const std::size_t index = changed[position];
        if (index >= fields.size()) {
            continue;
        }
        PDFFormField& field = fields[index];
        field.value = values[position];
        write(field);
        showOnOtherRecords(field);
        if (field.kind.type != Type::radio || field.value != PDFFormField::onValue) {
            continue;
        }
        for (PDFFormField& sibling : fields) {
            if (sibling.kind.type == Type::radio &&
                sibling.kind.groupName == field.kind.groupName && sibling.id != field.id) {
                sibling.value = std::string(PDFFormField::offValue);
                write(sibling);
            }
        }
    }
    // The last value of each widget, in the order of its last write.
    std::vector<PdfWidgetValue> last;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const bool seen = std::any_of(last.begin(), last.end(), [&](const PdfWidgetValue& w) {
            return w.pageIndex == it->pageIndex && w.annotationIndex == it->annotationIndex;
        });
        if (!seen) {
            last.push_back(std::move(*it));
        }
    }
    std::reverse(last.begin(), last.end());
    std::stable_partition(last.begin(), last.end(), [](const PdfWidgetValue& w) {
        return w.value == PDFFormField::offValue;
    });
    return last;
}

} // namespace orvane
