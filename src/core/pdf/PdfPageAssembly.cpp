#include "core/pdf/PdfPageAssembly.h"

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjectCopier.h"
#include "core/pdf/detail/PdfObjects.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string_view>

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

// The fields copied with one block of a source's pages: the block's copy of each field or widget,
// by source object.
struct FieldCopies {
    std::map<QPDFObjGen, QPDFObjectHandle> copies;
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> parents;
    std::vector<QPDFObjectHandle> roots;
};

// Copies pages of other documents into one destination, through the one copier (bounded, and
// refusing what reaches itself); past its bounds the copy is refused. The pages of one source
// copied as a block
// share one copy of that source's field tree, which holds exactly the fields with a widget on a
// copied page: a root field spread over several pages stays one field with its own name. A field
// whose full name is already taken in the destination (another source's) is renamed by a suffix.
class PageBlockCopier {
  public:
    explicit PageBlockCopier(QPDF& destination)
        : m_destination(destination), m_pages(destination), m_form(destination)
    {
    }

    // Inserts copies of the source pages as one block before `before` (appends without one);
    // returns the copy of each page, nullopt for one that cannot be copied as a page. A page
    // listed twice starts a new block, so its second copy gets fields of its own.
    std::vector<std::optional<QPDFObjectHandle>> copy(QPDF& source,
                                                      const std::vector<QPDFObjectHandle>& pages,
                                                      const std::optional<QPDFObjectHandle>& before)
    {
        std::vector<std::optional<QPDFObjectHandle>> copied;
        pdf::detail::PdfObjectCopier copier(m_destination);
        FieldCopies fields;
        std::set<QPDFObjGen> inBlock;
        for (const auto& page : pages) {
            if (!inBlock.insert(page.getObjGen()).second) {
                finishBlock(source, copier, fields);
                fields = {};
                inBlock = {page.getObjGen()};
            }
            copied.push_back(copyPage(copier, page, before, fields));
        }
        finishBlock(source, copier, fields);
        if (!copier.isComplete()) {
            throw pdf::detail::pdfError(PdfDocumentError::tooLargeToCopy);
        }
        return copied;
    }

  private:
    // The page's own entries and those it inherits; its annotations are copied on their own. A
    // page object that cannot be read shows as an empty US Letter page and is copied as one, so
    // the pages after it keep their places.
    std::optional<QPDFObjectHandle> copyPage(pdf::detail::PdfObjectCopier& copier,
                                             QPDFObjectHandle page,
                                             const std::optional<QPDFObjectHandle>& before,
                                             FieldCopies& fields)
    {
        if (page.isPagesObject()) {
            return std::nullopt;
        }
        auto copied = m_destination.makeIndirectObject(QPDFObjectHandle::newDictionary());
        if (page.isDictionary() && !copyPageEntries(copier, page, copied)) {
            return std::nullopt;
        }
        if (!page.isDictionary()) {
            copied.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(
                                               QPDFObjectHandle::Rectangle(0, 0, 612, 792)));
        }
        copied.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        QPDFPageObjectHelper helper(copied);
        if (before) {
            m_pages.addPageAt(helper, true, QPDFPageObjectHelper(*before));
        } else {
            m_pages.addPage(helper, false);
        }
        if (page.isDictionary()) {
            copyAnnotations(copier, page, copied, fields);
        }
        return copied;
    }

    // The page's entries and those it inherits into `copied`; false past the copier's budget.
    static bool copyPageEntries(pdf::detail::PdfObjectCopier& copier, QPDFObjectHandle page,
                                QPDFObjectHandle copied)
    {
        copier.copyAs(page, copied);
        const auto entries = page.getDictAsMap();
        if (!copier.charge(entries.size())) {
            return false;
        }
        // Article beads lead to other pages and threads that stay behind.
        for (auto [key, value] : entries) {
            if (key == "/Resources") {
                copied.replaceKey(key, copier.copiedResources(page, value));
            } else if (key != "/Parent" && key != "/Annots" && key != "/B") {
                copied.replaceKey(key, copier.copied(value));
            }
        }
        for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"}) {
            if (!copied.hasKey(key)) {
                if (auto value = pdf::detail::inheritedPageValue(page, key); !value.isNull()) {
                    copied.replaceKey(key, std::string_view(key) == "/Resources"
                                               ? copier.copiedResources(page, value)
                                               : copier.copied(value));
                }
            }
        }
        return true;
    }

    // Gives the page annotations of its own, linked into the block's fields.
    void copyAnnotations(pdf::detail::PdfObjectCopier& copier, QPDFObjectHandle source,
                         QPDFObjectHandle page, FieldCopies& fields)
    {
        auto annots = source.getKey("/Annots");
        if (!annots.isArray() ||
            !copier.charge(static_cast<std::size_t>(annots.getArrayNItems()))) {
            return;
        }
        std::map<QPDFObjGen, QPDFObjectHandle> own;
        std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> copies;
        auto fresh = QPDFObjectHandle::newArray();
        // An annotation listed again is the same annotation, copied once.
        for (auto& annotation : pdf::detail::PdfObjectCopier::listedOnce(annots)) {
            if (!annotation.isDictionary()) {
                continue;
            }
            auto mine = copier.copiedEntries(annotation, {"/P", "/Popup", "/IRT", "/Parent"});
            mine.replaceKey("/P", page);
            if (annotation.isIndirect()) {
                own.emplace(annotation.getObjGen(), mine);
            }
            copies.emplace_back(annotation, mine);
            fresh.appendItem(mine);
        }
        for (auto& [annotation, mine] : copies) {
            const bool isWidget = annotation.getKey("/Subtype").isNameAndEquals("/Widget");
            // Popups, replies and a popup's markup point to this page's copies.
            for (const char* key : {"/Popup", "/IRT", "/Parent"}) {
                auto target = annotation.getKey(key);
                if ((isWidget && std::string_view(key) == "/Parent") || !target.isIndirect()) {
                    continue;
                }
                auto found = own.find(target.getObjGen());
                if (found != own.end()) {
                    mine.replaceKey(key, found->second);
                }
            }
            if (isWidget) {
                linkWidget(copier, annotation, mine, fields);
            }
        }
        page.replaceKey("/Annots", fresh);
    }

    // Hangs the widget's copy under copies of its ancestors, made once per block.
    void linkWidget(pdf::detail::PdfObjectCopier& copier, QPDFObjectHandle widget,
                    QPDFObjectHandle mine, FieldCopies& fields)
    {
        // A widget met twice in a block (one annotation on two pages) keeps its first field.
        if (!widget.isIndirect() || !fields.copies.emplace(widget.getObjGen(), mine).second) {
            mine.removeKey("/Parent");
            return;
        }
        QPDFObjectHandle node = widget;
        QPDFObjectHandle child = mine;
        std::set<QPDFObjGen> chain{widget.getObjGen()};
        for (std::size_t depth = 0;; ++depth) {
            auto parent = node.getKey("/Parent");
            if (!parent.isDictionary() || !parent.isIndirect() ||
                depth >= pdf::detail::maxFieldDepth || !chain.insert(parent.getObjGen()).second) {
                child.removeKey("/Parent");
                if (child.hasKey("/T") || child.hasKey("/FT") || child.hasKey("/Kids")) {
                    fields.roots.push_back(child);
                }
                return;
            }
            auto found = fields.copies.find(parent.getObjGen());
            if (found != fields.copies.end()) {
                child.replaceKey("/Parent", found->second);
                return;
            }
            auto parentCopy = copier.copiedEntries(parent, {"/Parent", "/Kids"});
            fields.copies.emplace(parent.getObjGen(), parentCopy);
            fields.parents.emplace_back(parent, parentCopy);
            child.replaceKey("/Parent", parentCopy);
            node = parent;
            child = parentCopy;
        }
    }

    // Keeps in each copied field only the kids that were copied, in their order, each once (a kid
    // listed again is the same field), and adds the block's root fields to the destination's form
    // with the source's form defaults.
    void finishBlock(QPDF& source, pdf::detail::PdfObjectCopier& copier, FieldCopies& fields)
    {
        for (auto& [original, copy] : fields.parents) {
            auto kept = QPDFObjectHandle::newArray();
            auto kids = original.getKey("/Kids");
            if (kids.isArray()) {
                for (auto& kid : pdf::detail::PdfObjectCopier::listedOnce(kids)) {
                    if (!kid.isIndirect()) {
                        continue;
                    }
                    auto found = fields.copies.find(kid.getObjGen());
                    if (found != fields.copies.end()) {
                        kept.appendItem(found->second);
                    }
                }
            }
            copy.replaceKey("/Kids", kept);
        }
        if (fields.roots.empty()) {
            return;
        }
        takeFormDefaults(source, copier, fields.roots);
        m_form.addAndRenameFormFields(fields.roots);
    }

    // The destination's form gets the source's default resources it lacks; a source default
    // appearance or quadding that differs from the destination's moves onto the copied roots.
    void takeFormDefaults(QPDF& source, pdf::detail::PdfObjectCopier& copier,
                          const std::vector<QPDFObjectHandle>& roots)
    {
        auto root = m_destination.getRoot();
        auto form = root.getKey("/AcroForm");
        if (!form.isDictionary()) {
            form = m_destination.makeIndirectObject(QPDFObjectHandle::newDictionary());
            form.replaceKey("/Fields", QPDFObjectHandle::newArray());
            root.replaceKey("/AcroForm", form);
        }
        auto sourceForm = source.getRoot().getKey("/AcroForm");
        if (!sourceForm.isDictionary()) {
            return;
        }
        auto sourceResources = sourceForm.getKey("/DR");
        if (sourceResources.isDictionary()) {
            auto resources = form.getKey("/DR");
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                form.replaceKey("/DR", resources);
            }
            for (auto& [kind, entries] : sourceResources.ditems()) {
                if (!entries.isDictionary()) {
                    continue;
                }
                auto mine = resources.getKey(kind);
                if (!mine.isDictionary()) {
                    mine = QPDFObjectHandle::newDictionary();
                    resources.replaceKey(kind, mine);
                }
                for (auto& [name, value] : entries.ditems()) {
                    if (!mine.hasKey(name)) {
                        mine.replaceKey(name, copier.copied(value));
                    }
                }
            }
        }
        for (const char* key : {"/DA", "/Q"}) {
            auto value = sourceForm.getKey(key);
            if (!value.isString() && !value.isInteger()) {
                continue;
            }
            auto current = form.getKey(key);
            if (current.isNull()) {
                form.replaceKey(key, value.shallowCopy());
            } else if (current.unparse() != value.unparse()) {
                for (auto rootField : roots) {
                    if (!rootField.hasKey(key)) {
                        rootField.replaceKey(key, value.shallowCopy());
                    }
                }
            }
        }
    }

    QPDF& m_destination;
    QPDFPageDocumentHelper m_pages;
    QPDFAcroFormDocumentHelper m_form;
};

std::vector<QPDFObjectHandle> pagesAt(const std::vector<QPDFObjectHandle>& pages,
                                      std::span<const int> indices)
{
    std::vector<QPDFObjectHandle> picked;
    for (int index : indices) {
        if (index >= 0 && static_cast<std::size_t>(index) < pages.size()) {
            picked.push_back(pages[static_cast<std::size_t>(index)]);
        }
    }
    return picked;
}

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

// Takes a widget out of the field tree; a field left without kids goes too, at every level up to
// the form's /Fields.
void detachFromFields(QPDF& pdf, QPDFObjectHandle widget)
{
    auto node = widget;
    std::set<QPDFObjGen> visited;
    for (std::size_t depth = 0; depth <= pdf::detail::maxFieldDepth; ++depth) {
        if (node.isIndirect() && !visited.insert(node.getObjGen()).second) {
            return;
        }
        auto parent = node.getKey("/Parent");
        auto siblings = parent.isDictionary()
                            ? parent.getKey("/Kids")
                            : pdf::detail::keyOf(pdf.getRoot().getKey("/AcroForm"), "/Fields");
        if (!siblings.isArray()) {
            return;
        }
        for (int i = siblings.getArrayNItems() - 1; i >= 0; --i) {
            auto sibling = siblings.getArrayItem(i);
            if (sibling.isIndirect() && node.isIndirect() &&
                sibling.getObjGen() == node.getObjGen()) {
                siblings.eraseItem(i);
            }
        }
        if (!parent.isDictionary() || siblings.getArrayNItems() > 0) {
            return;
        }
        node = parent;
    }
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
        PageBlockCopier copier(output);
        std::vector<std::pair<std::string, QPDFObjectHandle>> marks;
        bool wantsOutline = false;
        for (const Part& part : parts) {
            QPDF& source = readable(*part.document);
            // The pages keep what they hold (fonts, replacement texts), so the version it needs.
            pdf::detail::requirePdfVersion(output, pdf::detail::declaredPdfVersion(source));
            std::optional<QPDFObjectHandle> first;
            for (const auto& copied : copier.copy(
                     source, pagesAt(source.getAllPages(), part.pageIndices), std::nullopt)) {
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
        PageBlockCopier copier(pdf);
        pdf::detail::requirePdfVersion(pdf, pdf::detail::declaredPdfVersion(from));
        copier.copy(from, pagesAt(from.getAllPages(), sourcePages), before);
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
        const auto pages = pageHelper.getAllPages();
        std::set<int> doomed(pageIndices.begin(), pageIndices.end());
        for (int index : doomed) {
            if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) {
                throw pdf::detail::pdfError(PdfDocumentError::pageOutOfRange);
            }
            QPDFObjectHandle page = pages[static_cast<std::size_t>(index)].getObjectHandle();
            auto annots = page.getKey("/Annots");
            if (annots.isArray()) {
                for (auto& annotation : annots.aitems()) {
                    if (annotation.isDictionary() &&
                        annotation.getKey("/Subtype").isNameAndEquals("/Widget")) {
                        detachFromFields(pdf, annotation);
                    }
                }
            }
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
