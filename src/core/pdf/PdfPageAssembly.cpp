#include "core/pdf/PdfPageAssembly.h"

#include "core/pdf/PdfDocument.h"
#include "core/pdf/detail/PdfDocumentAccess.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <map>
#include <set>

namespace orvane::PdfPageAssembly {

namespace {

QPDF& readable(const PdfDocument& document)
{
    QPDF* pdf = pdf::detail::PdfDocumentAccess::qpdf(document);
    if (pdf == nullptr) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    return *pdf;
}

// Copies pages of other documents into one destination, keeping their form fields apart.
class PageCopier {
  public:
    explicit PageCopier(QPDF& destination)
        : m_destination(destination), m_pages(destination), m_form(destination)
    {
        for (const auto& page : m_pages.getAllPages()) {
            m_placed.insert(page.getObjectHandle().getObjGen());
        }
    }

    // Inserts a copy of the source page before `before` (appends without one); returns the copy,
    // or nullopt when the page cannot be copied as a page.
    std::optional<QPDFObjectHandle> copy(QPDF& source, QPDFObjectHandle page,
                                         const std::optional<QPDFObjectHandle>& before)
    {
        QPDFObjectHandle copied = m_destination.copyForeignObject(page);
        // qpdf hands back an empty handle for objects it cannot copy (a page-tree node).
        if (!copied.isInitialized() || !copied.isDictionary()) {
            return std::nullopt;
        }
        // The same source page copied twice would be one object on two pages.
        if (!m_placed.insert(copied.getObjGen()).second) {
            copied = m_destination.makeIndirectObject(copied.shallowCopy());
            m_placed.insert(copied.getObjGen());
        }
        QPDFPageObjectHelper helper(copied);
        if (before) {
            m_pages.addPageAt(helper, true, QPDFPageObjectHelper(*before));
        } else {
            m_pages.addPage(helper, false);
        }
        auto& sourceForm = formOf(source);
        if (sourceForm.hasAcroForm()) {
            // Gives the copy its own annotations and fields; names already taken get a suffix.
            m_form.fixCopiedAnnotations(copied, page, sourceForm);
        }
        return copied;
    }

  private:
    QPDFAcroFormDocumentHelper& formOf(QPDF& source)
    {
        auto found = m_sourceForms.find(&source);
        if (found == m_sourceForms.end()) {
            found =
                m_sourceForms.emplace(&source, std::make_unique<QPDFAcroFormDocumentHelper>(source))
                    .first;
        }
        return *found->second;
    }

    QPDF& m_destination;
    QPDFPageDocumentHelper m_pages;
    QPDFAcroFormDocumentHelper m_form;
    std::set<QPDFObjGen> m_placed;
    std::map<QPDF*, std::unique_ptr<QPDFAcroFormDocumentHelper>> m_sourceForms;
};

double topOfMediaBox(QPDFObjectHandle page)
{
    QPDFObjectHandle box = pdf::detail::inheritedPageValue(page, "/MediaBox");
    if (box.isRectangle()) {
        const auto rect = box.getArrayAsRectangle();
        return std::max(rect.lly, rect.ury);
    }
    return 792;
}

void addOutline(QPDF& pdf, const std::vector<std::pair<std::string, QPDFObjectHandle>>& marks)
{
    QPDFObjectHandle root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    QPDFObjectHandle previous;
    for (const auto& [title, page] : marks) {
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
        item.replaceKey("/Parent", root);
        item.replaceKey(
            "/Dest",
            QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                page, QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newInteger(0),
                QPDFObjectHandle::newReal(topOfMediaBox(page), 2), QPDFObjectHandle::newNull()}));
        if (previous.isInitialized()) {
            previous.replaceKey("/Next", item);
            item.replaceKey("/Prev", previous);
        } else {
            root.replaceKey("/First", item);
        }
        previous = item;
    }
    if (previous.isInitialized()) {
        root.replaceKey("/Last", previous);
    }
    // A positive count shows the outline open.
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(marks.size())));
    pdf.getRoot().replaceKey("/Outlines", root);
}

template <typename Work> std::string guarded(Work work)
{
    try {
        return work();
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
}

} // namespace

std::string assemble(std::span<const Part> parts)
{
    return guarded([&] {
        QPDF output;
        output.setSuppressWarnings(true);
        output.emptyPDF();
        PageCopier copier(output);
        std::vector<std::pair<std::string, QPDFObjectHandle>> marks;
        bool wantsOutline = false;
        for (const Part& part : parts) {
            QPDF& source = readable(*part.document);
            const auto sourcePages = source.getAllPages();
            std::optional<QPDFObjectHandle> first;
            for (int index : part.pageIndices) {
                if (index < 0 || static_cast<std::size_t>(index) >= sourcePages.size()) {
                    continue;
                }
                auto copied =
                    copier.copy(source, sourcePages[static_cast<std::size_t>(index)], std::nullopt);
                if (copied && !first) {
                    first = copied;
                }
            }
            if (part.bookmarkTitle) {
                wantsOutline = true;
                if (first) {
                    marks.emplace_back(*part.bookmarkTitle, *first);
                }
            }
        }
        if (wantsOutline) {
            addOutline(output, marks);
        }
        return pdf::detail::writeQpdf(output, true);
    });
}

std::string insertPages(const PdfDocument& target, const PdfDocument& source,
                        std::span<const int> sourcePages, int index)
{
    QPDF& from = readable(source);
    readable(target);
    return guarded([&] {
        PdfDocument working = target.copy();
        QPDF& pdf = pdf::detail::PdfDocumentAccess::mutableQpdf(working);
        const auto targetPages = pdf.getAllPages();
        std::optional<QPDFObjectHandle> before;
        if (index >= 0 && static_cast<std::size_t>(index) < targetPages.size()) {
            before = targetPages[static_cast<std::size_t>(index)];
        }
        const auto fromPages = from.getAllPages();
        PageCopier copier(pdf);
        for (int sourceIndex : sourcePages) {
            if (sourceIndex < 0 || static_cast<std::size_t>(sourceIndex) >= fromPages.size()) {
                continue;
            }
            copier.copy(from, fromPages[static_cast<std::size_t>(sourceIndex)], before);
        }
        return pdf::detail::writeQpdf(pdf, true);
    });
}

std::string setRotations(const PdfDocument& document,
                         std::span<const std::pair<int, int>> pageRotations)
{
    readable(document);
    return guarded([&] {
        PdfDocument working = document.copy();
        QPDF& pdf = pdf::detail::PdfDocumentAccess::mutableQpdf(working);
        const auto pages = pdf.getAllPages();
        for (const auto& [index, degrees] : pageRotations) {
            if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) {
                throw pdf::detail::pdfError(PdfDocumentError::pageOutOfRange);
            }
            // Set on the page itself, so an inherited /Rotate of the page tree no longer applies.
            QPDFObjectHandle page = pages[static_cast<std::size_t>(index)];
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(degrees));
        }
        return pdf::detail::writeQpdf(pdf, true);
    });
}

std::string removePages(const PdfDocument& document, std::span<const int> pageIndices)
{
    readable(document);
    return guarded([&] {
        PdfDocument working = document.copy();
        QPDF& pdf = pdf::detail::PdfDocumentAccess::mutableQpdf(working);
        QPDFPageDocumentHelper pageHelper(pdf);
        QPDFAcroFormDocumentHelper form(pdf);
        const auto pages = pageHelper.getAllPages();
        std::set<int> doomed(pageIndices.begin(), pageIndices.end());

        // A field leaves the form when all of its widgets go with the removed pages.
        std::set<QPDFObjGen> removedWidgets;
        std::set<QPDFObjGen> candidateFields;
        for (int index : doomed) {
            if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) {
                throw pdf::detail::pdfError(PdfDocumentError::pageOutOfRange);
            }
            for (auto& widget :
                 form.getWidgetAnnotationsForPage(pages[static_cast<std::size_t>(index)])) {
                removedWidgets.insert(widget.getObjectHandle().getObjGen());
                auto top = form.getFieldForAnnotation(widget).getTopLevelField();
                if (top.getObjectHandle().isIndirect()) {
                    candidateFields.insert(top.getObjectHandle().getObjGen());
                }
            }
        }
        std::map<QPDFObjGen, bool> keepsAWidget;
        for (auto& field : form.getFormFields()) {
            const auto top = field.getTopLevelField().getObjectHandle().getObjGen();
            if (!candidateFields.count(top)) {
                continue;
            }
            for (auto& widget : form.getAnnotationsForField(field)) {
                if (!removedWidgets.count(widget.getObjectHandle().getObjGen())) {
                    keepsAWidget[top] = true;
                }
            }
        }
        std::set<QPDFObjGen> gone;
        for (const auto& field : candidateFields) {
            if (!keepsAWidget[field]) {
                gone.insert(field);
            }
        }
        if (!gone.empty()) {
            form.removeFormFields(gone);
        }
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
            pageHelper.removePage(pages[static_cast<std::size_t>(*it)]);
        }
        return pdf::detail::writeQpdf(pdf, true);
    });
}

std::string insertBlankPage(const PdfDocument& document, int index, double width, double height)
{
    readable(document);
    return guarded([&] {
        PdfDocument working = document.copy();
        QPDF& pdf = pdf::detail::PdfDocumentAccess::mutableQpdf(working);
        QPDFPageDocumentHelper pageHelper(pdf);
        const auto pages = pageHelper.getAllPages();
        if (index < 0 || static_cast<std::size_t>(index) > pages.size()) {
            throw pdf::detail::pdfError(PdfDocumentError::pageOutOfRange);
        }
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(
                                         QPDFObjectHandle::Rectangle(0, 0, width, height)));
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));
        if (static_cast<std::size_t>(index) == pages.size()) {
            pageHelper.addPage(QPDFPageObjectHelper(page), false);
        } else {
            pageHelper.addPageAt(QPDFPageObjectHelper(page), true,
                                 pages[static_cast<std::size_t>(index)]);
        }
        return pdf::detail::writeQpdf(pdf, true);
    });
}

bool allowsPageAssembly(const PdfDocument& document)
{
    QPDF* pdf = pdf::detail::PdfDocumentAccess::qpdf(document);
    if (pdf == nullptr) {
        return false;
    }
    return !pdf->isEncrypted() || pdf->allowModifyAssembly();
}

} // namespace orvane::PdfPageAssembly
