#include "core/pdf/PdfDocument.h"

#include "core/common/FileIO.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/PdfStoredObjects.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Constants.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

std::string sentence(PdfDocumentError error)
{
    switch (error) {
    case PdfDocumentError::notPdf:
        return "The file is not a PDF document.";
    case PdfDocumentError::cannotRead:
        return "The PDF file could not be read.";
    case PdfDocumentError::damaged:
        return "The PDF document is damaged and could not be opened.";
    case PdfDocumentError::locked:
        return "The PDF document is locked with a password.";
    case PdfDocumentError::cannotSerialize:
        return "The PDF document could not be written.";
    case PdfDocumentError::pageOutOfRange:
        return "The PDF document has no such page.";
    case PdfDocumentError::imageTooLarge:
        return "The page image would be too large to create.";
    case PdfDocumentError::cannotRender:
        return "The PDF page could not be drawn.";
    case PdfDocumentError::tooLargeToCopy:
        return "The PDF document holds more than can be copied into a new document.";
    }
    return "The PDF document could not be opened.";
}

bool isPdfError(const Error& error, PdfDocumentError which)
{
    return error.domain() == PdfDocument::errorDomain && error.code() == static_cast<int>(which);
}

namespace pdf::detail {

Error pdfError(PdfDocumentError error)
{
    return Error(std::string(PdfDocument::errorDomain), static_cast<int>(error), sentence(error));
}

void rethrowAsPdfError()
{
    try {
        throw;
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw pdfError(PdfDocumentError::damaged);
    }
}

std::unique_ptr<QPDF> parseQpdf(const std::string& bytes, const std::string& password)
{
    auto qpdf = std::make_unique<QPDF>();
    qpdf->setSuppressWarnings(true);
    qpdf->processMemoryFile("document.pdf", bytes.data(), bytes.size(), password.c_str());
    return qpdf;
}

std::vector<QPDFObjectHandle> pages(const PdfDocument& document)
{
    QPDF* qpdf = PdfDocumentAccess::qpdf(document);
    if (qpdf == nullptr) {
        return {};
    }
    return qpdf->getAllPages();
}

std::optional<QPDFObjectHandle> page(const PdfDocument& document, int pageIndex)
{
    QPDF* qpdf = PdfDocumentAccess::qpdf(document);
    if (qpdf == nullptr || pageIndex < 0) {
        return std::nullopt;
    }
    const auto& all = qpdf->getAllPages();
    if (static_cast<std::size_t>(pageIndex) >= all.size()) {
        return std::nullopt;
    }
    return all[static_cast<std::size_t>(pageIndex)];
}

QPDFObjectHandle inheritedPageValue(QPDFObjectHandle node, const std::string& key)
{
    // The visited set ends a /Parent loop in a damaged page tree.
    std::set<QPDFObjGen> seen;
    while (node.isDictionary()) {
        const QPDFObjGen id = node.getObjGen();
        if (id.isIndirect() && !seen.insert(id).second) {
            break;
        }
        QPDFObjectHandle value = node.getKey(key);
        if (!value.isNull()) {
            return value;
        }
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

namespace {

// qpdf's writer takes the key length of a kept encryption from /Length, while its reader knows
// the key it decrypted with: a dictionary that leaves /Length out (allowed for AES-128) or
// states a wrong one gives output whose strings and streams no reader can decrypt. The entry is
// set to the key actually in use.
void stateKeyLength(QPDF& qpdf)
{
    auto encrypt = qpdf.getTrailer().getKey("/Encrypt");
    const auto key = qpdf.getEncryptionKey();
    if (!encrypt.isDictionary() || key.empty()) {
        return;
    }
    const auto bits = static_cast<long long>(key.size() * 8);
    auto length = encrypt.getKey("/Length");
    if (!(length.isInteger() && length.getIntValue() == bits)) {
        encrypt.replaceKey("/Length", QPDFObjectHandle::newInteger(bits));
    }
}

// The writer's own memory output grows a buffer and then copies it twice more; this one appends
// to the string that is returned.
class StringPipeline : public Pipeline {
  public:
    explicit StringPipeline(std::string& out) : Pipeline("string", nullptr), m_out(out) {}
    void write(unsigned char const* data, size_t length) override
    {
        m_out.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

  private:
    std::string& m_out;
};

// qpdf's writer reads the first /ID string unchecked and throws on a damaged one; without an /ID
// it makes a new one.
void dropDamagedID(QPDF& qpdf)
{
    auto trailer = qpdf.getTrailer();
    auto id = trailer.getKey("/ID");
    if (!id.isNull() && !(id.isArray() && id.getArrayNItems() == 2 &&
                          id.getArrayItem(0).isString() && id.getArrayItem(1).isString())) {
        trailer.removeKey("/ID");
    }
}

// The writer decodes a stream stored with a filter to encode it again (all but an unchanged one
// whose only filter is Flate), reading through its whole decoded length: a thousand times its
// stored size for one Flate filter, a million for a chain of two, so a few bytes become minutes.
// Streams stored with a filter are written as they are; those without one are still compressed.
void writeFilteredStreamsAsStored(QPDF& qpdf)
{
    for (auto& object : qpdf.getAllObjects()) {
        if (object.isStream() && !object.getDict().getKey("/Filter").isNull()) {
            object.setFilterOnWrite(false);
        }
    }
}

} // namespace

std::string writeQpdf(QPDF& qpdf, bool decrypt, std::size_t sizeHint)
{
    dropDamagedID(qpdf);
    writeFilteredStreamsAsStored(qpdf);
    std::string out;
    out.reserve(sizeHint);
    StringPipeline pipeline(out);
    QPDFWriter writer(qpdf);
    writer.setOutputPipeline(&pipeline);
    // The header names what the written objects need (the catalog says so once they need more).
    if (const std::string version = declaredPdfVersion(qpdf); version != qpdf.getPDFVersion()) {
        writer.setMinimumPDFVersion(version);
    }
    if (decrypt || !qpdf.isEncrypted()) {
        writer.setPreserveEncryption(false);
        // An /ID derived from the content: the same document always gives the same bytes.
        writer.setDeterministicID(true);
    } else {
        // The key stays the original one. Each write gets a new second /ID and fresh AES
        // initialisation vectors, so encrypted output never repeats its bytes.
        stateKeyLength(qpdf);
    }
    writer.write();
    return out;
}

std::string writeReadingCopy(QPDF& qpdf, std::size_t sizeHint)
{
    dropDamagedID(qpdf);
    std::string out;
    out.reserve(sizeHint);
    StringPipeline pipeline(out);
    QPDFWriter writer(qpdf);
    writer.setOutputPipeline(&pipeline);
    writer.setPreserveEncryption(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.write();
    return out;
}

PdfDocument PdfDocumentAccess::adopt(std::unique_ptr<QPDF> qpdf)
{
    auto impl = std::make_unique<PdfDocument::Impl>();
    impl->bytes = std::make_shared<const std::string>();
    impl->qpdf = std::move(qpdf);
    impl->isModified = true;
    return PdfDocument(std::move(impl));
}

QPDF& PdfDocumentAccess::mutableQpdf(PdfDocument& document)
{
    if (!document.m_impl->qpdf) {
        throw pdfError(PdfDocumentError::locked);
    }
    document.m_impl->isModified = true;
    for (auto& [feature, state] : document.m_impl->featureStates) {
        state->documentChanged();
    }
    document.m_impl->serialized.reset();
    return *document.m_impl->qpdf;
}

} // namespace pdf::detail

namespace {

bool hasPdfHeader(const std::string& bytes)
{
    const std::string_view head(bytes.data(),
                                std::min(bytes.size(), pdf::detail::headerSearchLength));
    return head.find("%PDF-") != std::string_view::npos;
}

bool isPasswordFailure(const QPDFExc& failure)
{
    return failure.getErrorCode() == qpdf_e_password;
}

using pdf::detail::maxPageTreeDepth;
using pdf::detail::maxRepeatedPageCost;

// AES-256 (revisions 5 and 6) works the key out through thousands of hash rounds, and qpdf's
// writer keeps the key itself there, where older revisions work it out again from the user
// password. Empty for any other document.
std::string aes256Key(QPDF& qpdf)
{
    int revision = 0;
    int permissions = 0;
    if (!qpdf.isEncrypted(revision, permissions) || revision < 5) {
        return {};
    }
    return qpdf.getEncryptionKey();
}

bool isPdfWhiteSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Whether "<number> <generation> obj" starts at the offset, after white space and comments.
bool startsObject(std::string_view bytes, std::int64_t offset, QPDFObjGen id)
{
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes.size()) {
        return false;
    }
    std::size_t at = static_cast<std::size_t>(offset);
    const auto skipSpace = [&] {
        while (at < bytes.size() && (isPdfWhiteSpace(bytes[at]) || bytes[at] == '%')) {
            if (bytes[at] == '%') {
                while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') {
                    ++at;
                }
            } else {
                ++at;
            }
        }
    };
    const auto readsNumber = [&](int expected) {
        skipSpace();
        const std::string text = std::to_string(expected);
        if (bytes.substr(at, text.size()) != text) {
            return false;
        }
        at += text.size();
        return at < bytes.size() && (isPdfWhiteSpace(bytes[at]) || bytes[at] == '%');
    };
    if (!readsNumber(id.getObj()) || !readsNumber(id.getGen())) {
        return false;
    }
    skipSpace();
    return bytes.substr(at, 3) == "obj";
}

// qpdf rebuilds the cross-reference table of a damaged file when a read first meets an object
// that is not where the table says, and the objects read before keep what the old table gave
// them: a page would read differently by what was read first. Meeting such an object at once
// settles the table for every reader.
void settleCrossReferences(QPDF& qpdf, std::string_view bytes)
{
    for (const auto& [id, entry] : qpdf.getXRefTable()) {
        if (entry.getType() == 1 && entry.getOffset() != 0 &&
            !startsObject(bytes, entry.getOffset(), id)) {
            (void)qpdf.getObject(id).getTypeCode();
            return;
        }
    }
}

// Parses and touches the page tree, so that a document that cannot list its pages fails here
// rather than later in a reader that is not allowed to fail. `knownKey` is the document's AES-256
// key from an earlier parse of the same bytes, if any; `unread` what that parse left unread, or
// null, to be found and set here.
std::unique_ptr<QPDF> parseChecked(const std::string& bytes, const std::string& password,
                                   std::shared_ptr<const pdf::detail::UnreadObjects>& unread,
                                   const std::string& knownKey = {})
{
    std::unique_ptr<QPDF> qpdf;
    if (knownKey.empty()) {
        qpdf = pdf::detail::parseQpdf(bytes, password);
    } else {
        qpdf = std::make_unique<QPDF>();
        qpdf->setSuppressWarnings(true);
        qpdf->setPasswordIsHexKey(true);
        qpdf->processMemoryFile("document.pdf", bytes.data(), bytes.size(),
                                QUtil::hex_encode(knownKey).c_str());
    }
    settleCrossReferences(*qpdf, bytes);
    // Before anything reads one: a single pass over the file finds them all. Object streams that
    // inflate far past any real file's are refused before qpdf parses them.
    if (unread) {
        pdf::detail::dropUnclosedObjects(*qpdf, *unread);
    } else {
        auto found = pdf::detail::dropUnclosedObjects(*qpdf, bytes);
        if (!found) {
            throw pdf::detail::pdfError(PdfDocumentError::damaged);
        }
        unread = std::make_shared<const pdf::detail::UnreadObjects>(std::move(*found));
    }
    if (pdf::detail::kidsTreeDepth(qpdf->getRoot().getKey("/Pages"), maxPageTreeDepth) >
        maxPageTreeDepth) {
        throw pdf::detail::pdfError(PdfDocumentError::damaged);
    }
    if (pdf::detail::repeatedKidsCost(qpdf->getRoot().getKey("/Pages"), maxRepeatedPageCost) >
        maxRepeatedPageCost) {
        throw pdf::detail::pdfError(PdfDocumentError::damaged);
    }
    qpdf->getAllPages();
    return qpdf;
}

using pdf::detail::maxComparedStrings;

void appendValue(std::vector<std::string>& out, QPDFObjectHandle value, int depth)
{
    if (out.size() >= maxComparedStrings) {
        return;
    }
    if (value.isString()) {
        out.push_back("(" + value.getStringValue());
    } else if (value.isName()) {
        out.push_back(value.getName());
    } else if (value.isArray() && depth < 4) {
        out.push_back("[");
        for (auto& item : value.aitems()) {
            appendValue(out, item, depth + 1);
        }
    } else {
        out.push_back(value.getTypeName());
    }
}

// What a reader of the file sees first, as raw bytes: the document information and the names
// and values of the form's fields in tree order.
std::vector<std::string> visibleStrings(QPDF& qpdf)
{
    std::vector<std::string> out;
    auto info = qpdf.getTrailer().getKey("/Info");
    if (info.isDictionary()) {
        for (auto& [key, value] : info.ditems()) {
            if (!value.isNull()) {
                out.push_back(key);
                appendValue(out, value, 0);
            }
        }
    }
    auto fields = pdf::detail::keyOf(pdf::detail::keyOf(qpdf.getRoot(), "/AcroForm"), "/Fields");
    std::vector<QPDFObjectHandle> pending;
    if (fields.isArray()) {
        const auto top = fields.getArrayAsVector();
        pending.assign(top.rbegin(), top.rend());
    }
    std::set<QPDFObjGen> seen;
    while (!pending.empty() && out.size() < maxComparedStrings) {
        auto field = pending.back();
        pending.pop_back();
        if (!field.isDictionary() ||
            (field.isIndirect() && !seen.insert(field.getObjGen()).second)) {
            continue;
        }
        appendValue(out, field.getKey("/T"), 0);
        appendValue(out, field.getKey("/V"), 0);
        if (auto kids = field.getKey("/Kids"); kids.isArray()) {
            const auto items = kids.getArrayAsVector();
            pending.insert(pending.end(), items.rbegin(), items.rend());
        }
    }
    return out;
}

// An encrypted save is read back and compared: qpdf's writer can produce strings that decrypt to
// garbage while reporting nothing (a key length it takes from a damaged dictionary).
void requireSameStrings(QPDF& source, const std::string& written, const std::string& password)
{
    const auto reread = pdf::detail::parseQpdf(written, password);
    if (visibleStrings(*reread) != visibleStrings(source)) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
}

} // namespace

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

PdfDocument PdfDocument::open(const std::filesystem::path& path)
{
    std::string bytes;
    try {
        // Read at the file's size in one buffer: growing it block by block copies a large form
        // several times.
        bytes = FileIO::readFile(path);
    } catch (const Error&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotRead);
    }
    return fromBytes(std::move(bytes), path);
}

PdfDocument PdfDocument::fromBytes(std::string bytes,
                                   std::optional<std::filesystem::path> sourcePath)
{
    return fromBytes(std::make_shared<const std::string>(std::move(bytes)), std::move(sourcePath));
}

PdfDocument PdfDocument::fromBytes(std::shared_ptr<const std::string> bytes,
                                   std::optional<std::filesystem::path> sourcePath)
{
    if (!bytes || !hasPdfHeader(*bytes)) {
        throw pdf::detail::pdfError(PdfDocumentError::notPdf);
    }
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    impl->sourcePath = std::move(sourcePath);
    try {
        impl->qpdf = parseChecked(*impl->bytes, impl->password, impl->unread);
        impl->isEncrypted = impl->qpdf->isEncrypted();
        impl->aes256Key = aes256Key(*impl->qpdf);
    } catch (const QPDFExc& failure) {
        if (!isPasswordFailure(failure)) {
            throw pdf::detail::pdfError(PdfDocumentError::damaged);
        }
        impl->isEncrypted = true;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::damaged);
    }
    return PdfDocument(std::move(impl));
}

PdfDocument PdfDocument::copy() const
{
    if (m_impl->qpdf) {
        return copyLater()();
    }
    auto impl = std::make_unique<Impl>();
    impl->sourcePath = m_impl->sourcePath;
    impl->password = m_impl->password;
    impl->isEncrypted = m_impl->isEncrypted;
    impl->bytes = m_impl->bytes;
    return PdfDocument(std::move(impl));
}

std::function<PdfDocument()> PdfDocument::copyLater() const
{
    if (!m_impl->qpdf) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    auto from = std::make_shared<Impl>();
    from->sourcePath = m_impl->sourcePath;
    from->password = m_impl->password;
    from->isEncrypted = m_impl->isEncrypted;
    from->bytes =
        m_impl->isModified ? std::make_shared<const std::string>(serialize()) : m_impl->bytes;
    // A serialisation is parsed from its password: that is how any reader will open it.
    from->aes256Key = m_impl->isModified ? std::string() : m_impl->aes256Key;
    if (!m_impl->isModified) {
        from->unread = m_impl->unread;
    }
    return [from = std::shared_ptr<const Impl>(std::move(from))] {
        auto impl = std::make_unique<Impl>();
        impl->sourcePath = from->sourcePath;
        impl->password = from->password;
        impl->isEncrypted = from->isEncrypted;
        impl->bytes = from->bytes;
        try {
            impl->unread = from->unread;
            impl->qpdf = parseChecked(*impl->bytes, impl->password, impl->unread, from->aes256Key);
            impl->aes256Key = aes256Key(*impl->qpdf);
        } catch (const std::exception&) {
            throw pdf::detail::pdfError(PdfDocumentError::damaged);
        }
        return PdfDocument(std::move(impl));
    };
}

bool PdfDocument::isEncrypted() const
{
    return m_impl->isEncrypted;
}

bool PdfDocument::isLocked() const
{
    return !m_impl->qpdf;
}

bool PdfDocument::allowsFormFilling() const
{
    if (!m_impl->qpdf) {
        return false;
    }
    return !m_impl->isEncrypted || m_impl->qpdf->allowModifyForm();
}

bool PdfDocument::unlock(std::string_view password)
{
    if (m_impl->qpdf) {
        return true;
    }
    std::string candidate(password);
    try {
        // Locked, the object streams could not be read: the unlocked reading finds anew.
        m_impl->unread.reset();
        m_impl->qpdf = parseChecked(*m_impl->bytes, candidate, m_impl->unread);
    } catch (const QPDFExc& failure) {
        if (isPasswordFailure(failure)) {
            return false;
        }
        throw pdf::detail::pdfError(PdfDocumentError::damaged);
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::damaged);
    }
    m_impl->password = std::move(candidate);
    m_impl->aes256Key = aes256Key(*m_impl->qpdf);
    return true;
}

int PdfDocument::pageCount() const
{
    if (!m_impl->qpdf) {
        return 0;
    }
    return static_cast<int>(m_impl->qpdf->getAllPages().size());
}

const std::optional<std::filesystem::path>& PdfDocument::sourcePath() const
{
    return m_impl->sourcePath;
}

const std::string& PdfDocument::bytes() const
{
    return *m_impl->bytes;
}

bool PdfDocument::isModified() const
{
    return m_impl->isModified;
}

std::string PdfDocument::serialize() const
{
    if (!m_impl->qpdf) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    // Opening a form serialises it more than once (its fingerprint, the page view): the first
    // serialisation is kept until the document changes.
    if (m_impl->serialized) {
        return *m_impl->serialized;
    }
    try {
        // Output about the size of the input is the common case; a guess too small only grows.
        std::string written =
            pdf::detail::writeQpdf(*m_impl->qpdf, false, m_impl->bytes->size() + 4096);
        if (m_impl->qpdf->isEncrypted()) {
            requireSameStrings(*m_impl->qpdf, written, m_impl->password);
        }
        m_impl->serialized = std::move(written);
        return *m_impl->serialized;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
}

std::function<std::string()> PdfDocument::serializeLater() const
{
    if (!m_impl->qpdf) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    if (m_impl->isModified || m_impl->serialized) {
        return [written = std::make_shared<const std::string>(serialize())] { return *written; };
    }
    return [copy = copyLater()] {
        std::optional<PdfDocument> document;
        try {
            document.emplace(copy());
        } catch (const Error&) {
            throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
        }
        return document->serialize();
    };
}

} // namespace orvane
