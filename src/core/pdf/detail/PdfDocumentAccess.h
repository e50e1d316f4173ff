#pragma once

// Internal to the PDF layer: the qpdf objects behind a PdfDocument. Only src/core/pdf includes
// this header, so that no other part of the core depends on qpdf.

#include "core/common/Error.h"
#include "core/pdf/PdfAnnotation.h"
#include "core/pdf/PdfDocument.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace orvane {

namespace pdf::detail {

struct UnreadObjects;

// What one feature of the layer keeps for one document (what it read, what it drew). The feature
// defines and owns the type; the document only holds one of each for its life (a copy starts
// with none) and tells each when someone gets write access.
class PdfDocumentState {
  public:
    virtual ~PdfDocumentState() = default;
    // Someone got write access: what was read from the objects may no longer hold.
    virtual void documentChanged() {}
};

} // namespace pdf::detail

struct PdfDocument::Impl {
    // qpdf reads from this buffer in place, so it never changes after the document is parsed.
    // Copies share it: a batch makes one copy per record, and each would otherwise duplicate the
    // whole file and free it again.
    std::shared_ptr<const std::string> bytes;
    std::optional<std::filesystem::path> sourcePath;
    // Null while the document is locked.
    std::unique_ptr<QPDF> qpdf;
    // The password that opened the document, needed to parse it again for a copy.
    std::string password;
    // The key worked out from that password, for AES-256 only: copies of the same bytes parse
    // with it instead of working it out again, which takes milliseconds there.
    std::string aes256Key;
    bool isEncrypted = false;
    // What reading the bytes left unread; copies from the same bytes leave the same unread.
    std::shared_ptr<const pdf::detail::UnreadObjects> unread;
    // Set once someone got write access: a copy must then come from a serialisation.
    bool isModified = false;
    // The serialisation, made once; cleared whenever someone gets write access.
    std::optional<std::string> serialized;
    // Each feature's state, by the feature's type.
    std::map<std::type_index, std::unique_ptr<pdf::detail::PdfDocumentState>> featureStates;
};

namespace pdf::detail {

struct PdfDocumentAccess {
    // Null while the document is locked.
    static QPDF* qpdf(const PdfDocument& document) { return document.m_impl->qpdf.get(); }
    // What reading the document's bytes left unread; null for a document built in memory.
    static const pdf::detail::UnreadObjects* unread(const PdfDocument& document)
    {
        return document.m_impl->unread.get();
    }
    // For layers that change the document. Throws Error locked while locked.
    static QPDF& mutableQpdf(PdfDocument& document);
    // The state the feature keeps for the document, made on first use; the document stays
    // logically unchanged.
    template <class State> static State& state(const PdfDocument& document)
    {
        auto& slot = document.m_impl->featureStates[std::type_index(typeid(State))];
        if (!slot) {
            slot = std::make_unique<State>();
        }
        return static_cast<State&>(*slot);
    }
    // A document over a QPDF built in memory (no file bytes behind it), unencrypted and modified.
    static PdfDocument adopt(std::unique_ptr<QPDF> qpdf);
};

Error pdfError(PdfDocumentError error);

// For the catch of a public function of the layer: an Error passes unchanged, anything else the
// PDF libraries threw becomes Error damaged, so no library exception leaves the layer. Call it
// only while handling an exception.
[[noreturn]] void rethrowAsPdfError();

// Parses bytes into a fresh QPDF with warnings silenced. qpdf keeps reading from the buffer, so
// it must outlive the returned object. Throws QPDFExc and std::exception as qpdf does.
std::unique_ptr<QPDF> parseQpdf(const std::string& bytes, const std::string& password);

// The document's pages in order; empty while locked.
std::vector<QPDFObjectHandle> pages(const PdfDocument& document);
// The page at an index, or nullopt (locked, out of range).
std::optional<QPDFObjectHandle> page(const PdfDocument& document, int pageIndex);

// Looks a key up on a page and then on its ancestors in the page tree (MediaBox, CropBox,
// Rotate and Resources are inherited). Returns a null handle when no node has it.
QPDFObjectHandle inheritedPageValue(QPDFObjectHandle page, const std::string& key);

// The annotation dictionary at a position of a page's /Annots, or nullopt.
std::optional<QPDFObjectHandle> annotationObject(const PdfDocument& document, int pageIndex,
                                                 int index);
PdfAnnotation annotationRecord(QPDFObjectHandle annotation, int pageIndex, int index,
                               PdfAppearanceCheck appearance);
bool hasAppearanceStream(QPDFObjectHandle annotation);

// Writes a QPDF to memory. Encryption is kept unless decrypt is set. Unencrypted output is
// deterministic; encrypted output has fresh AES initialisation vectors and a new second /ID.
// sizeHint is the room reserved up front for the output.
std::string writeQpdf(QPDF& qpdf, bool decrypt, std::size_t sizeHint = 0);
// Writes a decrypted copy for the layer's own readers (poppler), fast rather than deterministic:
// streams pass through as they are, with no inflating and deflating again, and the /ID is not
// derived from the content, which would hash every byte once more.
std::string writeReadingCopy(QPDF& qpdf, std::size_t sizeHint = 0);

} // namespace pdf::detail
} // namespace orvane
