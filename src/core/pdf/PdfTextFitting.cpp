/*
 * Gathers what drawing needs for a document's text widgets, so that a value can later be measured
 * without going back to the document. The constructor walks the /Annots of the pages and keeps a
 * TextAppearance for a text widget that yields one, keyed by page index and position in /Annots.
 * The check looks up that key, puts the value into a copy of the appearance and lets
 * measureTextAppearance decide.
 */
#include "core/pdf/PdfTextFitting.h"

#include "core/common/Text.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/widgets/PdfAppearanceBuilder.h"
#include "core/pdf/detail/widgets/PdfWidgetFields.h"

#include <map>

namespace orvane {

struct PdfTextFitting::Boxes {
    // An address found here must also be in isPassword, because check calls at() on that map
    // without looking first.
    std::map<std::pair<int, int>, pdf::detail::TextAppearance> byAddress;
    std::map<std::pair<int, int>, bool> isPassword;
};

PdfTextFitting::PdfTextFitting(const PdfDocument& document)
{
    auto boxes = std::make_shared<Boxes>();
    if (QPDF* pdf = pdf::detail::PdfDocumentAccess::qpdf(document)) {
        try {
            pdf::detail::SharedFieldReads reads;
            std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
            for (std::size_t p = 0; p < pages.size(); ++p) {
                auto annots = pages[p].getKey("/Annots");
                if (!annots.isArray()) {
                    continue;
                }
                // The index counts all entries of /Annots, not just text widgets: a text field
                // listed after two links gets index 2.
                for (int a = 0; a < annots.getArrayNItems(); ++a) {
                    auto widget = annots.getArrayItem(a);
                    if (!widget.isDictionary() ||
                        !widget.getKey("/Subtype").isNameAndEquals("/Widget") ||
                        pdf::detail::widgetKind(widget) != pdf::detail::WidgetKind::text) {
                        continue;
                    }
                    if (auto appearance = pdf::detail::textAppearanceFor(*pdf, widget, reads)) {
                        const std::pair address{static_cast<int>(p), a};
                        // Stored before the appearance, so an exception between the two cannot
                        // leave an appearance without its flag.
                        boxes->isPassword[address] = (pdf::detail::fieldFlags(widget) &
                                                      pdf::detail::fieldFlag::password) != 0;
                        boxes->byAddress.emplace(address, std::move(*appearance));
                    }
                }
            }
        } catch (const std::exception&) {
            // A damaged widget tree measures what it could read.
        }
    }
    // Set even when nothing could be read, so check meets an empty map instead of a null pointer.
    m_boxes = std::move(boxes);
}

std::optional<PdfDrawingProblem> PdfTextFitting::check(PdfFieldWriter::PdfWidgetAddress widget,
                                                       std::string_view value) const
{
    const std::pair address{widget.pageIndex, widget.annotationIndex};
    const auto found = m_boxes->byAddress.find(address);
    if (found == m_boxes->byAddress.end() || value.empty()) {
        return std::nullopt;
    }
    // Filled in on a copy, because the stored boxes are shared and have to stay as they were read.
    pdf::detail::TextAppearance appearance = found->second;
    // A password is measured as one asterisk per grapheme: a value of 4 graphemes becomes "****",
    // however many bytes it takes.
    appearance.text = m_boxes->isPassword.at(address) ? std::string(Text::graphemeCount(value), '*')
                                                      : std::string(value);
    auto outcome = pdf::detail::measureTextAppearance(appearance);
    if (outcome.isWhole()) {
        return std::nullopt;
    }
    return PdfDrawingProblem{widget.pageIndex, widget.annotationIndex,
                             std::move(outcome.undrawable), outcome.isCutOff};
}

} // namespace orvane
