#include "core/pdf/PdfPageCopy.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjectCopier.h"
#include "core/pdf/detail/PdfObjects.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::PdfPageCopy {
namespace {

using pdf::detail::PdfDocumentAccess;

using pdf::detail::isWidget;
using pdf::detail::PdfObjectCopier;

// Copies the page's objects as stored (PdfObjectCopier), and a field tree only from the widgets of
// the page (widget): pages met on the way (a link's destination, an annotation's /P) become null,
// except the copied page itself.
class PageFieldsCopier : public PdfObjectCopier {
  public:
    using PdfObjectCopier::PdfObjectCopier;

    // A widget with its field and the field's ancestors, up to the top field. The fields keep
    // only the kids copied from this page.
    QPDFObjectHandle widget(QPDFObjectHandle source);
    // The top fields reached from the page's widgets, in the order first met, by source object.
    const std::vector<std::pair<QPDFObjGen, QPDFObjectHandle>>& topFields() const
    {
        return m_topFields;
    }

  private:
    // Fields copied without their kids, by source object.
    std::map<QPDFObjGen, QPDFObjectHandle> m_fields;
    std::vector<std::pair<QPDFObjGen, QPDFObjectHandle>> m_topFields;
};

QPDFObjectHandle PageFieldsCopier::widget(QPDFObjectHandle source)
{
    if (source.isIndirect()) {
        if (const auto* known = found(source.getObjGen())) {
            return *known;
        }
    }
    auto copy = m_into.makeIndirectObject(QPDFObjectHandle::newDictionary());
    if (source.isIndirect()) {
        registered(source, copy);
    }
    copyEntries(copy, source, 0, {"/Parent"});
    QPDFObjectHandle child = copy;
    QPDFObjGen childSource = source.getObjGen();
    QPDFObjectHandle parent = pdf::detail::keyOf(source, "/Parent");
    for (int depth = 0;
         parent.isDictionary() && parent.isIndirect() && depth < pdf::detail::maxCopyNesting;
         ++depth) {
        const QPDFObjGen id = parent.getObjGen();
        const auto known = m_fields.find(id);
        const bool isKnown = known != m_fields.end();
        QPDFObjectHandle field = isKnown ? known->second : QPDFObjectHandle();
        if (!isKnown) {
            field = m_into.makeIndirectObject(QPDFObjectHandle::newDictionary());
            m_fields.emplace(id, field);
            copyEntries(field, parent, 0, {"/Kids", "/Parent"});
        }
        child.replaceKey("/Parent", field);
        auto kids = field.getKey("/Kids");
        if (!kids.isArray()) {
            kids = QPDFObjectHandle::newArray();
            field.replaceKey("/Kids", kids);
        }
        kids.appendItem(child);
        if (isKnown) {
            // Its ancestors were copied with it; a loop in /Parent ends here too.
            return copy;
        }
        child = field;
        childSource = id;
        parent = pdf::detail::keyOf(parent, "/Parent");
    }
    m_topFields.emplace_back(childSource, child);
    return copy;
}

// The interactive form of the copy: the source's defaults (resources, appearance, quadding,
// whether appearances are to be made), and as /Fields those top fields of the page's widgets
// that the source lists; widgets whose fields it does not list stay outside, as in the source.
void copyInteractiveForm(QPDF& source, QPDF& into, PageFieldsCopier& copier)
{
    auto form = pdf::detail::keyOf(source.getRoot(), "/AcroForm");
    if (!form.isDictionary()) {
        return;
    }
    std::set<QPDFObjGen> listed;
    if (auto fields = form.getKey("/Fields"); fields.isArray()) {
        for (auto field : fields.aitems()) {
            if (field.isIndirect()) {
                listed.insert(field.getObjGen());
            }
        }
    }
    auto copy = QPDFObjectHandle::newDictionary();
    for (const char* key : {"/NeedAppearances", "/DR", "/DA", "/Q"}) {
        if (auto value = form.getKey(key); !value.isNull()) {
            copy.replaceKey(key, copier.copied(value));
        }
    }
    auto fields = QPDFObjectHandle::newArray();
    for (const auto& [id, field] : copier.topFields()) {
        if (listed.contains(id)) {
            fields.appendItem(field);
        }
    }
    copy.replaceKey("/Fields", fields);
    into.getRoot().replaceKey("/AcroForm", into.makeIndirectObject(copy));
}

} // namespace

PdfDocument pageAlone(const PdfDocument& document, int pageIndex)
{
    QPDF* source = PdfDocumentAccess::qpdf(document);
    if (source == nullptr) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    auto page = pdf::detail::page(document, pageIndex);
    if (!page) {
        throw pdf::detail::pdfError(PdfDocumentError::pageOutOfRange);
    }
    try {
        auto into = std::make_unique<QPDF>();
        into->setSuppressWarnings(true);
        into->emptyPDF();
        PageFieldsCopier copier(*into);
        auto copy = into->makeIndirectObject(QPDFObjectHandle::newDictionary());
        copier.copyAs(*page, copy);
        // Article beads lead to other pages, a thumbnail is never drawn, and the annotations are
        // copied below.
        for (auto [key, value] : page->getDictAsMap()) {
            if (key == "/Resources") {
                copy.replaceKey(key, copier.copiedResources(*page, value));
            } else if (key != "/Parent" && key != "/Annots" && key != "/B" && key != "/Thumb") {
                copy.replaceKey(key, copier.copied(value));
            }
        }
        for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"}) {
            if (!copy.hasKey(key)) {
                if (auto value = pdf::detail::inheritedPageValue(*page, key); !value.isNull()) {
                    copy.replaceKey(key, std::string_view(key) == "/Resources"
                                             ? copier.copiedResources(*page, value)
                                             : copier.copied(value));
                }
            }
        }
        if (auto annotations = page->getKey("/Annots"); annotations.isArray()) {
            auto kept = QPDFObjectHandle::newArray();
            for (auto annotation : PdfObjectCopier::listedOnce(annotations)) {
                if (annotation.isDictionary()) {
                    kept.appendItem(isWidget(annotation) ? copier.widget(annotation)
                                                         : copier.copied(annotation));
                }
            }
            copy.replaceKey("/Annots", kept);
        }
        copyInteractiveForm(*source, *into, copier);
        if (auto layers = pdf::detail::keyOf(source->getRoot(), "/OCProperties");
            layers.isDictionary()) {
            into->getRoot().replaceKey("/OCProperties", copier.copied(layers));
        }
        QPDFPageDocumentHelper(*into).addPage(QPDFPageObjectHelper(copy), false);
        return PdfDocumentAccess::adopt(std::move(into));
    } catch (const std::exception&) {
        pdf::detail::rethrowAsPdfError();
    }
}

} // namespace orvane::PdfPageCopy
