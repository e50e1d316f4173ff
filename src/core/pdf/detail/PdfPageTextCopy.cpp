#include "core/pdf/detail/PdfPageTextCopy.h"

#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::pdf::detail {
namespace {

// Deeper than any real page's resources nest, through form XObjects and fonts; what lies deeper is
// left out. It also bounds the copier's recursion.
constexpr int maxNesting = 100;

// Collects stream data up to a limit on the size of `into`, and stops the decoding past it.
class BoundedData : public Pipeline {
  public:
    BoundedData(std::string& into, std::size_t limit)
        : Pipeline("page text stream", nullptr), m_into(into), m_limit(limit)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        if (m_into.size() > m_limit || length > m_limit - m_into.size()) {
            m_isOverLimit = true;
            throw std::length_error("stream data past the limit");
        }
        m_into.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    bool isOverLimit() const { return m_isOverLimit; }

  private:
    std::string& m_into;
    std::size_t m_limit;
    bool m_isOverLimit = false;
};

struct StreamData {
    // False when the data passed the limit: `into` then holds what came before.
    bool isWithinLimit = true;
    // Decoded, or as stored where qpdf does not decode its filters (images, mostly).
    bool isDecoded = false;
};

// Appends the stream's data to `into`, which may grow to `limit` bytes. Data that does not decode
// cleanly gives what decoded before the damage, as poppler would read it.
StreamData appendStreamData(QPDFObjectHandle stream, std::string& into, std::size_t limit)
{
    BoundedData sink(into, limit);
    bool attempted = false;
    try {
        stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception&) {
        // Damaged data, or the limit: qpdf passes some of its pipelines' exceptions on.
    }
    return {!sink.isOverLimit(), attempted};
}

// Where the objects stored whole in the file end: each before the next one starts. qpdf reads a
// literal string that does not close on to the end of the file, so every such object it reads
// costs a pass over the file; the copier leaves them unread.
class StoredObjects {
  public:
    StoredObjects(QPDF& qpdf, std::string_view file) : m_file(file)
    {
        for (const auto& [id, entry] : qpdf.getXRefTable()) {
            if (entry.getType() == 1 && entry.getOffset() >= 0 &&
                static_cast<std::size_t>(entry.getOffset()) < file.size()) {
                m_offsets.emplace(id, static_cast<std::size_t>(entry.getOffset()));
                m_starts.push_back(static_cast<std::size_t>(entry.getOffset()));
            }
        }
        std::sort(m_starts.begin(), m_starts.end());
    }

    // False for an object stored whole whose literal strings do not close before the next object
    // starts (before its stream data, for a stream).
    bool closesStrings(QPDFObjGen id) const
    {
        const auto found = m_offsets.find(id);
        if (found == m_offsets.end()) {
            return true;
        }
        const std::size_t start = found->second;
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), start);
        const std::size_t end = next == m_starts.end() ? m_file.size() : *next;
        int depth = 0;
        for (std::size_t i = start; i < end; ++i) {
            const char c = m_file[i];
            if (depth > 0) {
                if (c == '\\') {
                    ++i;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    --depth;
                }
            } else if (c == '(') {
                depth = 1;
            } else if (c == '%') {
                while (i < end && m_file[i] != '\n' && m_file[i] != '\r') {
                    ++i;
                }
            } else if (c == 's' && m_file.substr(i, 6) == "stream") {
                return true;
            }
        }
        return depth == 0;
    }

  private:
    std::string_view m_file;
    std::map<QPDFObjGen, std::size_t> m_offsets;
    std::vector<std::size_t> m_starts;
};

bool isWidget(QPDFObjectHandle annotation)
{
    return annotation.isDictionary() && nameOf(annotation.getKey("/Subtype")) == "Widget";
}

// Copies what one page uses into another document, decoding every stream, within the limits of
// PdfTextLimits: what passes one is left out and the copy is marked incomplete. Each object is
// copied once however often it is listed; other pages and the page tree become null.
class PageTextCopier {
  public:
    PageTextCopier(QPDF& into, const StoredObjects& stored) : m_into(into), m_stored(stored) {}

    // Whether the value may be read: it is direct, or an object whose strings close.
    bool isReadable(QPDFObjectHandle value) const
    {
        return !value.isIndirect() || m_stored.closesStrings(value.getObjGen());
    }

    QPDFObjectHandle copied(QPDFObjectHandle source, int nesting = 0);
    // The page's content streams decoded into one stream.
    QPDFObjectHandle content(QPDFObjectHandle contents);
    bool isComplete() const { return m_isComplete; }

  private:
    QPDFObjectHandle copiedStream(QPDFObjectHandle source, int nesting);
    QPDFObjectHandle copiedAsStored(QPDFObjectHandle source);
    // A resource /Font dictionary: each font listed is loaded on its own, with all its streams,
    // so the fonts and their streams count once per listing.
    QPDFObjectHandle copiedFonts(QPDFObjectHandle fonts, int nesting);
    void copyEntries(QPDFObjectHandle into, QPDFObjectHandle source, int nesting,
                     const std::set<std::string>& skipped = {});
    std::size_t fontBytes(QPDFObjectHandle font);
    QPDFObjectHandle imageStandIn();
    void leaveOut() { m_isComplete = false; }

    QPDF& m_into;
    const StoredObjects& m_stored;
    std::map<QPDFObjGen, QPDFObjectHandle> m_copied;
    // The data size of each stream of the copy, and what each font of the copy holds in streams.
    std::map<QPDFObjGen, std::size_t> m_streamSizes;
    std::map<QPDFObjGen, std::size_t> m_fontBytes;
    QPDFObjectHandle m_standIn;
    std::size_t m_contentRoom = PdfTextLimits::contentBytes;
    std::size_t m_streamRoom = PdfTextLimits::streamBytes;
    std::size_t m_fontRoom = PdfTextLimits::fontBytes;
    std::size_t m_fontsLeft = PdfTextLimits::fonts;
    bool m_isComplete = true;
};

QPDFObjectHandle PageTextCopier::copied(QPDFObjectHandle source, int nesting)
{
    if (nesting > maxNesting) {
        leaveOut();
        return QPDFObjectHandle::newNull();
    }
    if (source.isIndirect()) {
        const QPDFObjGen id = source.getObjGen();
        if (const auto found = m_copied.find(id); found != m_copied.end()) {
            return found->second;
        }
        if (!m_stored.closesStrings(id)) {
            leaveOut();
            m_copied.emplace(id, QPDFObjectHandle::newNull());
            return QPDFObjectHandle::newNull();
        }
        if (source.isPageObject() || source.isPagesObject()) {
            return QPDFObjectHandle::newNull();
        }
        if (source.isStream()) {
            return copiedStream(source, nesting);
        }
        // Registered before its entries are copied, so that a loop back to it ends here.
        if (source.isDictionary()) {
            auto copy = m_into.makeIndirectObject(QPDFObjectHandle::newDictionary());
            m_copied.emplace(id, copy);
            copyEntries(copy, source, nesting);
            return copy;
        }
        if (source.isArray()) {
            auto copy = m_into.makeIndirectObject(QPDFObjectHandle::newArray());
            m_copied.emplace(id, copy);
            for (auto item : source.aitems()) {
                copy.appendItem(copied(item, nesting + 1));
            }
            return copy;
        }
        return source.shallowCopy();
    }
    if (source.isDictionary()) {
        auto copy = QPDFObjectHandle::newDictionary();
        copyEntries(copy, source, nesting);
        return copy;
    }
    if (source.isArray()) {
        auto copy = QPDFObjectHandle::newArray();
        for (auto item : source.aitems()) {
            copy.appendItem(copied(item, nesting + 1));
        }
        return copy;
    }
    return source.shallowCopy();
}

void PageTextCopier::copyEntries(QPDFObjectHandle into, QPDFObjectHandle source, int nesting,
                                 const std::set<std::string>& skipped)
{
    // Not getKeys(): it reads every value to leave out the nulls.
    const auto entries = source.getDictAsMap();
    if (entries.size() > PdfTextLimits::dictionaryEntries) {
        leaveOut();
        return;
    }
    for (auto [key, item] : entries) {
        if (skipped.contains(key)) {
            continue;
        }
        if (!isReadable(item)) {
            leaveOut();
        } else if (key == "/Font" && item.isDictionary()) {
            into.replaceKey(key, copiedFonts(item, nesting + 1));
        } else if (key == "/FontFile2" && item.isStream()) {
            into.replaceKey(key, copiedAsStored(item));
        } else {
            into.replaceKey(key, copied(item, nesting + 1));
        }
    }
}

QPDFObjectHandle PageTextCopier::copiedStream(QPDFObjectHandle source, int nesting)
{
    const QPDFObjGen id = source.getObjGen();
    auto dictionary = source.getDict();
    const auto subtype = nameOf(dictionary.getKey("/Subtype"));
    // Images are never read for text, and they are most of a real form's bytes.
    if (subtype == "Image") {
        auto standIn = imageStandIn();
        m_copied.emplace(id, standIn);
        return standIn;
    }
    // Form XObjects are drawn like the page's content.
    std::size_t& room = subtype == "Form" ? m_contentRoom : m_streamRoom;
    std::string data;
    const StreamData read = appendStreamData(source, data, room);
    if (!read.isWithinLimit) {
        leaveOut();
        m_copied.emplace(id, QPDFObjectHandle::newNull());
        return QPDFObjectHandle::newNull();
    }
    room -= data.size();
    const std::size_t size = data.size();
    auto copy = QPDFObjectHandle::newStream(&m_into, std::move(data));
    m_streamSizes.emplace(copy.getObjGen(), size);
    m_copied.emplace(id, copy);
    std::set<std::string> skipped = {"/Length", "/DL", "/F", "/FFilter", "/FDecodeParms"};
    if (read.isDecoded) {
        skipped.insert({"/Filter", "/DecodeParms"});
    }
    copyEntries(copy.getDict(), dictionary, nesting, skipped);
    return copy;
}

// poppler reads no TrueType program to read text, so these are copied as stored, neither decoded
// nor counted: most of a font-heavy page's bytes, and poppler never inflates them.
QPDFObjectHandle PageTextCopier::copiedAsStored(QPDFObjectHandle source)
{
    const QPDFObjGen id = source.getObjGen();
    if (const auto found = m_copied.find(id); found != m_copied.end()) {
        return found->second;
    }
    auto dictionary = source.getDict();
    auto copy = QPDFObjectHandle::newStream(&m_into);
    copy.replaceStreamData(source.getRawStreamData(), copied(dictionary.getKey("/Filter"), 1),
                           copied(dictionary.getKey("/DecodeParms"), 1));
    m_copied.emplace(id, copy);
    return copy;
}

QPDFObjectHandle PageTextCopier::copiedFonts(QPDFObjectHandle fonts, int nesting)
{
    auto copy = QPDFObjectHandle::newDictionary();
    if (fonts.isIndirect()) {
        if (const auto found = m_copied.find(fonts.getObjGen()); found != m_copied.end()) {
            return found->second;
        }
        copy = m_into.makeIndirectObject(copy);
        m_copied.emplace(fonts.getObjGen(), copy);
    }
    // The fonts past the limits are not read at all: each one read may cost a pass over the file.
    for (auto [key, listed] : fonts.getDictAsMap()) {
        if (m_fontsLeft == 0) {
            leaveOut();
            break;
        }
        --m_fontsLeft;
        auto font = copied(listed, nesting + 1);
        const std::size_t bytes = fontBytes(font);
        if (bytes > m_fontRoom) {
            leaveOut();
            continue;
        }
        m_fontRoom -= bytes;
        copy.replaceKey(key, font);
    }
    return copy;
}

// What a font of the copy holds in streams (its program, maps, its descendant's), each stream once.
std::size_t PageTextCopier::fontBytes(QPDFObjectHandle font)
{
    if (font.isIndirect()) {
        if (const auto found = m_fontBytes.find(font.getObjGen()); found != m_fontBytes.end()) {
            return found->second;
        }
    }
    // A font reaches its streams within a few levels: font, descendants, descendant, descriptor.
    constexpr int fontDepth = 4;
    std::size_t bytes = 0;
    std::set<QPDFObjGen> seen;
    std::vector<std::pair<QPDFObjectHandle, int>> pending = {{font, 0}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (value.isIndirect() && !seen.insert(value.getObjGen()).second) {
            continue;
        }
        if (value.isStream()) {
            const auto size = m_streamSizes.find(value.getObjGen());
            bytes += size == m_streamSizes.end() ? 0 : size->second;
            continue;
        }
        if (depth == fontDepth) {
            continue;
        }
        if (value.isDictionary()) {
            for (auto [key, item] : value.getDictAsMap()) {
                if (item.isDictionary() || item.isArray() || item.isStream()) {
                    pending.emplace_back(item, depth + 1);
                }
            }
        } else if (value.isArray()) {
            for (auto item : value.aitems()) {
                if (item.isDictionary() || item.isStream()) {
                    pending.emplace_back(item, depth + 1);
                }
            }
        }
    }
    if (font.isIndirect()) {
        m_fontBytes.emplace(font.getObjGen(), bytes);
    }
    return bytes;
}

QPDFObjectHandle PageTextCopier::content(QPDFObjectHandle contents)
{
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream()) {
        streams.push_back(contents);
    } else if (contents.isArray()) {
        for (auto item : contents.aitems()) {
            if (!isReadable(item)) {
                leaveOut();
            } else if (item.isStream()) {
                streams.push_back(item);
            }
        }
    }
    // Each listing counts: poppler reads a stream listed twice twice.
    std::string data;
    for (auto& stream : streams) {
        const std::size_t before = data.size();
        const StreamData read = appendStreamData(stream, data, m_contentRoom);
        if (!read.isWithinLimit) {
            leaveOut();
            break;
        }
        if (!read.isDecoded) {
            data.resize(before);
        }
        // Keeps the last token of one stream apart from the first of the next.
        if (data.size() < m_contentRoom) {
            data += '\n';
        }
    }
    m_contentRoom -= data.size();
    return QPDFObjectHandle::newStream(&m_into, std::move(data));
}

QPDFObjectHandle PageTextCopier::imageStandIn()
{
    if (!m_standIn.isInitialized()) {
        m_standIn = QPDFObjectHandle::newStream(&m_into, std::string(1, '\0'));
        auto dictionary = m_standIn.getDict();
        dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dictionary.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dictionary.replaceKey("/Width", QPDFObjectHandle::newInteger(1));
        dictionary.replaceKey("/Height", QPDFObjectHandle::newInteger(1));
        dictionary.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
        dictionary.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    }
    return m_standIn;
}

} // namespace

PdfPageTextCopy loadPageTextIntoPoppler(const PdfDocument& document, int pageIndex)
{
    setUpPoppler();
    if (document.isLocked()) {
        throw pdfError(PdfDocumentError::locked);
    }
    auto source = page(document, pageIndex);
    if (!source) {
        throw pdfError(PdfDocumentError::pageOutOfRange);
    }
    PdfPageTextCopy result;
    result.poppler = std::make_unique<PopplerDocument>();
    const auto geometry = PdfPageGeometry::read(document, pageIndex).value_or(PdfPageGeometry{});
    result.poppler->geometry.push_back(geometry);
    try {
        QPDF into;
        into.setSuppressWarnings(true);
        into.emptyPDF();
        const StoredObjects stored(*PdfDocumentAccess::qpdf(document), document.bytes());
        PageTextCopier copier(into, stored);
        auto copy = QPDFObjectHandle::newDictionary();
        copy.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        copy.replaceKey("/MediaBox", boxArray(geometry.mediaBox));
        copy.replaceKey("/CropBox", boxArray(geometry.cropBox));
        copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(geometry.rotation));
        if (auto contents = source->getKey("/Contents");
            contents.isStream() || contents.isArray()) {
            copy.replaceKey("/Contents", copier.content(contents));
        }
        copy.replaceKey("/Resources", copier.copied(inheritedPageValue(*source, "/Resources")));
        // Widgets stay behind, and with them the field tree they would lead the copier into.
        if (auto annots = source->getKey("/Annots"); annots.isArray()) {
            auto kept = QPDFObjectHandle::newArray();
            for (auto annotation : annots.aitems()) {
                if (copier.isReadable(annotation) && annotation.isDictionary() &&
                    !isWidget(annotation)) {
                    kept.appendItem(copier.copied(annotation));
                }
            }
            if (kept.getArrayNItems() > 0) {
                copy.replaceKey("/Annots", kept);
            }
        }
        QPDFPageDocumentHelper(into).addPage(QPDFPageObjectHelper(into.makeIndirectObject(copy)),
                                             false);
        result.poppler->bytes = writeReadingCopy(into);
        result.isComplete = copier.isComplete();
    } catch (const std::exception&) {
        rethrowAsPdfError();
    }
    loadBytes(*result.poppler);
    return result;
}

} // namespace orvane::pdf::detail
