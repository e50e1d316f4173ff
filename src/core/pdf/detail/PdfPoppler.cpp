#include "core/pdf/detail/PdfPoppler.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/PdfWrittenSyntax.h"

#include <libdeflate.h>
#include <poppler-global.h>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace orvane::pdf::detail {

namespace {

void ignorePopplerMessage(const std::string&, void*) {}

// A one-page PDF with a correct cross-reference table.
std::string smallestPdf()
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"};
    std::string out = "%PDF-1.4\n";
    std::string xref = "xref\n0 4\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::string offset = std::to_string(out.size());
        xref += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::string start = std::to_string(out.size());
    return out + xref + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}

// poppler prints its errors to stderr unless told otherwise; the core never prints. poppler also
// builds its global tables (fonts, encodings; about a millisecond) when a first document opens and
// drops them when the last one closes: one small document kept open for the life of the process
// keeps them, so that reading one page's text does not build them every time.
void setUpPoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        poppler::set_debug_error_function(ignorePopplerMessage, nullptr);
        static const std::string bytes = smallestPdf();
        static const std::unique_ptr<poppler::document> keptOpen(
            poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    });
}

void removeWidgets(QPDF& qpdf)
{
    for (auto page : qpdf.getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        auto kept = QPDFObjectHandle::newArray();
        for (auto annotation : annots.aitems()) {
            if (!(annotation.isDictionary() && nameOf(annotation.getKey("/Subtype")) == "Widget")) {
                kept.appendItem(annotation);
            }
        }
        if (kept.getArrayNItems() == 0) {
            page.removeKey("/Annots");
        } else {
            page.replaceKey("/Annots", kept);
        }
    }
    qpdf.getRoot().removeKey("/AcroForm");
}

// poppler walks form fields recursively, down through /Kids and up through /Parent, and reads the
// ancestors again on every level: a field tree a thousand levels deep takes seconds, three
// thousand half a minute, and deeper ones overflow the stack. The layer reads no field chain
// deeper than this either.
constexpr std::size_t maxFieldDepth = 64;

bool hasDeepFieldTree(QPDF& qpdf)
{
    auto fields = keyOf(qpdf.getRoot().getKey("/AcroForm"), "/Fields");
    if (!fields.isArray()) {
        return false;
    }
    auto top = QPDFObjectHandle::newDictionary();
    top.replaceKey("/Kids", fields);
    return kidsTreeDepth(top, maxFieldDepth + 1) > maxFieldDepth + 1;
}

// A widget whose chain of /Parent fields, or tree of /Kids below it, is deeper than poppler can
// take.
bool isDeepInFieldTree(QPDFObjectHandle widget)
{
    std::set<QPDFObjGen> seen;
    std::size_t length = 0;
    for (auto node = widget; node.isDictionary(); node = node.getKey("/Parent")) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
            break;
        }
        if (++length > maxFieldDepth) {
            return true;
        }
    }
    return kidsTreeDepth(widget, maxFieldDepth) > maxFieldDepth;
}

std::vector<QPDFObjectHandle> deepWidgets(QPDF& qpdf)
{
    std::vector<QPDFObjectHandle> widgets;
    for (auto page : qpdf.getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        for (auto annotation : annots.aitems()) {
            if (annotation.isDictionary() && nameOf(annotation.getKey("/Subtype")) == "Widget" &&
                isDeepInFieldTree(annotation)) {
                widgets.push_back(annotation);
            }
        }
    }
    return widgets;
}

bool hasFieldsTooDeepForPoppler(QPDF& qpdf)
{
    return hasDeepFieldTree(qpdf) || !deepWidgets(qpdf).empty();
}

// Leaves out of poppler's copy the parts of a form nested too deep for it: the form dictionary,
// and the links of deep widgets to their field tree. Those widgets then show their appearance
// streams only.
void cutDeepFields(QPDF& qpdf)
{
    qpdf.getRoot().removeKey("/AcroForm");
    for (auto widget : deepWidgets(qpdf)) {
        widget.removeKey("/Parent");
        widget.removeKey("/Kids");
    }
}

// Whether poppler reads the page's boxes and rotation as the layer does. It does not where they
// are damaged (a box of zero height, a crop box outside the media box, a rotation past the
// 32-bit range), and then its pages would not match PdfPageGeometry, nor the pixel limit checked
// against it.
bool readsAsStated(QPDFObjectHandle page, const PdfPageGeometry& geometry)
{
    if (rectOf(inheritedPageValue(page, "/MediaBox")) != geometry.mediaBox) {
        return false;
    }
    auto crop = inheritedPageValue(page, "/CropBox");
    if (!crop.isNull() && rectOf(crop) != geometry.cropBox) {
        return false;
    }
    auto rotate = inheritedPageValue(page, "/Rotate");
    return rotate.isNull() ||
           (rotate.isInteger() && rotate.getIntValue() % 90 == 0 &&
            std::llabs(rotate.getIntValue()) <= std::numeric_limits<int>::max() - 360);
}

QPDFObjectHandle boxArray(const PdfRect& r)
{
    return QPDFObjectHandle::newArray(
        QPDFObjectHandle::Rectangle(r.minX(), r.minY(), r.maxX(), r.maxY()));
}

// Pages poppler would read differently get the boxes and rotation the layer reports.
void stateBoxes(QPDF& qpdf, const std::vector<PdfPageGeometry>& geometry)
{
    const auto pages = qpdf.getAllPages();
    for (std::size_t i = 0; i < pages.size() && i < geometry.size(); ++i) {
        auto page = pages[i];
        if (!readsAsStated(page, geometry[i])) {
            page.replaceKey("/MediaBox", boxArray(geometry[i].mediaBox));
            page.replaceKey("/CropBox", boxArray(geometry[i].cropBox));
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(geometry[i].rotation));
        }
    }
}

bool readsEveryPageAsStated(QPDF& qpdf, const std::vector<PdfPageGeometry>& geometry)
{
    const auto pages = qpdf.getAllPages();
    for (std::size_t i = 0; i < pages.size() && i < geometry.size(); ++i) {
        if (!readsAsStated(pages[i], geometry[i])) {
            return false;
        }
    }
    return true;
}

// Deep enough for any real direct value in a page dictionary; what lies deeper is left out.
constexpr int maxDirectNesting = 64;

// A value of another document copied into `into`. Indirect objects go through qpdf's copier, which
// stops at other pages (they become null); a page tree node, which the copier cannot take, becomes
// null too.
QPDFObjectHandle copiedValue(QPDF& into, QPDFObjectHandle value, int nesting = 0)
{
    if (value.isIndirect()) {
        if (value.isPagesObject() || value.isPageObject()) {
            return QPDFObjectHandle::newNull();
        }
        auto copied = into.copyForeignObject(value);
        return copied.isInitialized() ? copied : QPDFObjectHandle::newNull();
    }
    if (nesting > maxDirectNesting) {
        return QPDFObjectHandle::newNull();
    }
    if (value.isDictionary()) {
        auto copy = QPDFObjectHandle::newDictionary();
        for (auto [key, item] : value.ditems()) {
            copy.replaceKey(key, copiedValue(into, item, nesting + 1));
        }
        return copy;
    }
    if (value.isArray()) {
        auto copy = QPDFObjectHandle::newArray();
        for (auto item : value.aitems()) {
            copy.appendItem(copiedValue(into, item, nesting + 1));
        }
        return copy;
    }
    return value.shallowCopy();
}

// The page's resources for reading its text: images are never read for text, and they are most of
// a real form's bytes (logos, scans), so each becomes a one-pixel stand-in.
QPDFObjectHandle textResources(QPDF& into, QPDFObjectHandle resources)
{
    if (!resources.isDictionary()) {
        return copiedValue(into, resources);
    }
    auto xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) {
        return copiedValue(into, resources);
    }
    auto copy = QPDFObjectHandle::newDictionary();
    for (auto [key, item] : resources.ditems()) {
        if (key != "/XObject") {
            copy.replaceKey(key, copiedValue(into, item));
        }
    }
    QPDFObjectHandle standIn;
    auto keptXObjects = QPDFObjectHandle::newDictionary();
    for (auto [name, xobject] : xobjects.ditems()) {
        if (xobject.isStream() && nameOf(xobject.getDict().getKey("/Subtype")) == "Image") {
            if (!standIn.isInitialized()) {
                standIn = QPDFObjectHandle::newStream(&into, std::string(1, '\0'));
                standIn.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
                standIn.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(1));
                standIn.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1));
                standIn.getDict().replaceKey("/ColorSpace",
                                             QPDFObjectHandle::newName("/DeviceGray"));
                standIn.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            }
            keptXObjects.replaceKey(name, standIn);
        } else {
            keptXObjects.replaceKey(name, copiedValue(into, xobject));
        }
    }
    copy.replaceKey("/XObject", keptXObjects);
    return copy;
}

// qpdf's copier recurses once per level of nesting, through indirect objects too (each entered
// once, pages not at all): past this many levels a copy could overflow the stack. Real pages nest
// a dozen levels or so.
constexpr std::size_t maxCopyNesting = 1000;

// Whether copying the value would nest deeper than maxCopyNesting, walked without recursion in
// the order the copier takes.
bool nestsTooDeepToCopy(QPDFObjectHandle root)
{
    std::set<QPDFObjGen> seen;
    struct Level {
        std::vector<QPDFObjectHandle> items;
        std::size_t next = 0;
    };
    std::vector<Level> path;
    auto enter = [&](QPDFObjectHandle value) {
        if (value.isIndirect()) {
            if (value.isPageObject() || value.isPagesObject() ||
                !seen.insert(value.getObjGen()).second) {
                return;
            }
        }
        if (value.isStream()) {
            value = value.getDict();
        }
        Level level;
        if (value.isDictionary()) {
            for (auto [key, item] : value.ditems()) {
                level.items.push_back(item);
            }
        } else if (value.isArray()) {
            level.items = value.getArrayAsVector();
        } else {
            return;
        }
        path.push_back(std::move(level));
    };
    enter(root);
    while (!path.empty()) {
        if (path.size() > maxCopyNesting) {
            return true;
        }
        Level& level = path.back();
        if (level.next >= level.items.size()) {
            path.pop_back();
            continue;
        }
        enter(level.items[level.next++]);
    }
    return false;
}

std::optional<std::string> pageTextContent(QPDFObjectHandle page);

// What poppler needs to read one page's text: its content without its path operations, resources
// (images left out) and annotations other than widgets, with the boxes and rotation the layer
// reads.
std::optional<std::string> onePageTextBytes(QPDFObjectHandle source,
                                            const PdfPageGeometry& geometry)
{
    // Widgets stay behind, and with them the field tree they would lead the copier into.
    std::vector<QPDFObjectHandle> annotations;
    if (auto annots = source.getKey("/Annots"); annots.isArray()) {
        for (auto annotation : annots.aitems()) {
            if (annotation.isDictionary() && nameOf(annotation.getKey("/Subtype")) != "Widget") {
                annotations.push_back(annotation);
            }
        }
    }
    auto contents = source.getKey("/Contents");
    const auto resources = inheritedPageValue(source, "/Resources");
    auto parts = QPDFObjectHandle::newArray(annotations);
    parts.appendItem(contents);
    parts.appendItem(resources);
    if (nestsTooDeepToCopy(parts)) {
        return std::nullopt;
    }
    QPDF into;
    into.setSuppressWarnings(true);
    into.emptyPDF();
    auto page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", boxArray(geometry.mediaBox));
    page.replaceKey("/CropBox", boxArray(geometry.cropBox));
    page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(geometry.rotation));
    std::optional<std::string> operations;
    if (contents.isStream() || contents.isArray()) {
        operations = pageTextContent(source);
    }
    page.replaceKey("/Contents", operations ? QPDFObjectHandle::newStream(&into, *operations)
                                            : copiedValue(into, contents));
    page.replaceKey("/Resources", textResources(into, resources));
    if (!annotations.empty()) {
        auto kept = QPDFObjectHandle::newArray();
        for (const auto& annotation : annotations) {
            kept.appendItem(copiedValue(into, annotation));
        }
        page.replaceKey("/Annots", kept);
    }
    QPDFPageDocumentHelper(into).addPage(QPDFPageObjectHelper(into.makeIndirectObject(page)),
                                         false);
    return writeReadingCopy(into);
}

// Where the file's last cross-reference section starts, from its last "startxref"; nothing when
// it does not say.
std::optional<std::size_t> lastCrossReference(const std::string& bytes)
{
    constexpr std::size_t tail = 2048;
    const std::size_t from = bytes.size() > tail ? bytes.size() - tail : 0;
    const std::size_t at = bytes.rfind("startxref", std::string::npos);
    if (at == std::string::npos || at < from) {
        return std::nullopt;
    }
    std::size_t offset = 0;
    std::size_t digits = 0;
    for (std::size_t i = at + 9; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (offset > bytes.size()) {
                return std::nullopt;
            }
            offset = offset * 10 + static_cast<std::size_t>(c - '0');
            ++digits;
        } else if (digits > 0 || !(c == ' ' || c == '\r' || c == '\n' || c == '\t')) {
            break;
        }
    }
    if (digits == 0 || offset >= at) {
        return std::nullopt;
    }
    return offset;
}

std::string objectReference(int number)
{
    return std::to_string(number) + " 0 R";
}

// A value written out as qpdf would, except that indirect objects are written as references
// without being read: qpdf's own writer reads each one to leave out nulls, and a page's fonts,
// read only for that, are most of the time it takes to write the update. poppler takes a
// reference to a null as the null. What nests deeper than maxDirectNesting is left out.
std::string referencesText(QPDFObjectHandle value, int nesting = 0)
{
    if (value.isIndirect()) {
        const QPDFObjGen object = value.getObjGen();
        return std::to_string(object.getObj()) + " " + std::to_string(object.getGen()) + " R";
    }
    if (nesting > maxDirectNesting) {
        return "null";
    }
    if (value.isDictionary()) {
        // Not ditems(): it reads every value to skip the nulls.
        std::string text = "<<";
        for (const auto& [key, item] : value.getDictAsMap()) {
            text += " " + QPDFObjectHandle::newName(key).unparse() + " " +
                    referencesText(item, nesting + 1);
        }
        return text + " >>";
    }
    if (value.isArray()) {
        std::string text = "[";
        for (auto item : value.aitems()) {
            text += " " + referencesText(item, nesting + 1);
        }
        return text + " ]";
    }
    return value.unparse();
}

// The page's resources for reading its text, written out with references to the document's own
// objects; images become a one-pixel stand-in (object standIn).
std::string textResourcesText(QPDFObjectHandle resources, int standIn, bool& usesStandIn)
{
    auto xobjects =
        resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    bool hasImage = false;
    if (xobjects.isDictionary()) {
        for (auto [name, xobject] : xobjects.ditems()) {
            hasImage = hasImage || (xobject.isStream() &&
                                    nameOf(xobject.getDict().getKey("/Subtype")) == "Image");
        }
    }
    if (!hasImage) {
        return resources.isDictionary() ? referencesText(resources) : "<< >>";
    }
    usesStandIn = true;
    std::string text = "<<";
    for (const auto& [key, item] : resources.getDictAsMap()) {
        if (key != "/XObject") {
            text += " " + QPDFObjectHandle::newName(key).unparse() + " " + referencesText(item);
        }
    }
    text += " /XObject <<";
    for (auto [name, xobject] : xobjects.ditems()) {
        const bool isImage =
            xobject.isStream() && nameOf(xobject.getDict().getKey("/Subtype")) == "Image";
        text += " " + QPDFObjectHandle::newName(name).unparse() + " " +
                (isImage ? objectReference(standIn) : xobject.unparse());
    }
    return text + " >> >>";
}

// Operators that build, paint or clip paths or set how lines are stroked. The text layer ignores
// them, and on pages ruled a segment at a time they are most of the content.
bool drawsNoText(std::string_view op)
{
    // Looked up, not searched for in a list of texts: this runs once per operator of the page,
    // and a ruled form has hundreds of thousands.
    if (op.size() == 1) {
        return hasClass(op.front(), pathOperator);
    }
    return op == "re" || op == "f*" || op == "B*" || op == "b*" || op == "W*" || op == "ri";
}

// The operations of a content stream the text layer reads, each copied as written; path
// operations are left out. Nothing when the content holds inline images (their data is not made
// of tokens) or a string or hex string that does not end.
std::optional<std::string> textOperations(std::string_view content)
{
    std::string out;
    constexpr std::size_t none = std::string_view::npos;
    std::size_t operands = none;
    int depth = 0;
    std::size_t i = 0;
    const std::size_t size = content.size();
    const auto classOf = [](char c) { return characterClasses[static_cast<unsigned char>(c)]; };
    while (i < size) {
        const char c = content[i];
        const std::uint8_t kind = classOf(c);
        if ((kind & whitespace) != 0) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        if ((kind & delimiter) == 0 || c == '/') {
            // A name, number or operator: most of a page's tokens, so tested first.
            ++i;
            while (i < size && (classOf(content[i]) & (whitespace | delimiter)) == 0) {
                ++i;
            }
            if (c != '/' && depth <= 0 && (kind & numberStart) == 0) {
                const std::string_view word = content.substr(start, i - start);
                if (word != "true" && word != "false" && word != "null") {
                    if (word == "BI") {
                        return std::nullopt;
                    }
                    const std::size_t from = operands == none ? start : operands;
                    if (!drawsNoText(word)) {
                        out.append(content.substr(from, i - from));
                        out += '\n';
                    }
                    operands = none;
                    depth = 0;
                    continue;
                }
            }
        } else if (c == '%') {
            while (i < size && content[i] != '\n' && content[i] != '\r') {
                ++i;
            }
            continue;
        } else if (c == '(') {
            i = afterLiteralString(content, i);
            if (i == none) {
                return std::nullopt;
            }
        } else if (c == '<' && i + 1 < size && content[i + 1] == '<') {
            i += 2;
            ++depth;
        } else if (c == '<') {
            i = content.find('>', i);
            if (i == none) {
                return std::nullopt;
            }
            ++i;
        } else if (c == '>' || c == ']') {
            i += (c == '>' && i + 1 < size && content[i + 1] == '>') ? 2U : 1U;
            --depth;
        } else if (c == '[') {
            ++i;
            ++depth;
        } else {
            // '{', '}' or ')'.
            ++i;
        }
        if (operands == none) {
            operands = start;
        }
    }
    return out;
}

// Collects decoded content, giving up past a limit.
class BoundedContent : public Pipeline {
  public:
    BoundedContent(std::string& into, std::size_t limit)
        : Pipeline("page content", nullptr), m_into(into), m_limit(limit)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        if (length > m_limit - m_into.size()) {
            throw std::length_error("stream past the limit");
        }
        m_into.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

  private:
    std::string& m_into;
    std::size_t m_limit;
};

// Inflates a stream stored with /FlateDecode alone and no parameters, at least `smallest` bytes
// long as stored, onto the end of `into`, at most `limit` bytes in all: libdeflate inflates about
// twice as fast as the zlib behind qpdf, and on a large page that is most of reading its content.
// False, with `into` as it was, for any other stream or data that does not inflate cleanly: qpdf
// then decodes it, as tolerant as ever. Throws std::length_error past the limit.
bool inflatedInto(QPDFObjectHandle stream, std::string& into, std::size_t limit, long long smallest)
{
    auto dictionary = stream.getDict();
    auto filter = dictionary.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1) {
        filter = filter.getArrayItem(0);
    }
    auto length = dictionary.getKey("/Length");
    if (nameOf(filter) != "FlateDecode" || !dictionary.getKey("/DecodeParms").isNull() ||
        !length.isInteger() || length.getIntValue() < smallest) {
        return false;
    }
    thread_local const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)>
        decompressor(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor || into.size() >= limit) {
        return false;
    }
    // Decrypted, not decoded.
    const auto raw = stream.getRawStreamData();
    const std::size_t start = into.size();
    std::size_t room = std::min(raw->getSize() * 10, limit - start);
    for (;;) {
        into.resize(start + room);
        std::size_t read = 0;
        std::size_t written = 0;
        const auto result =
            libdeflate_zlib_decompress_ex(decompressor.get(), raw->getBuffer(), raw->getSize(),
                                          into.data() + start, room, &read, &written);
        if (result == LIBDEFLATE_SUCCESS) {
            into.resize(start + written);
            return true;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
            into.resize(start);
            return false;
        }
        if (room == limit - start) {
            throw std::length_error("page content past the limit");
        }
        room = std::min(room * 4, limit - start);
    }
}

// The page's content reduced to what the text layer reads; nothing when it cannot be decoded, is
// larger than poppler should be handed in one piece or cannot be reduced.
std::optional<std::string> pageTextContent(QPDFObjectHandle page)
{
    constexpr std::size_t limit = 64 * 1024 * 1024;
    auto contents = page.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream()) {
        streams.push_back(contents);
    } else if (contents.isArray()) {
        for (auto item : contents.aitems()) {
            if (item.isStream()) {
                streams.push_back(item);
            }
        }
    }
    // Each stream is decoded straight into one buffer: qpdf's own concatenation copies the whole
    // content twice more, and on a large page those copies cost more than the inflating. Room
    // for ten times the stored length spares growing it: page content packs that well, and room
    // that is never written costs no memory.
    std::string decoded;
    std::size_t stored = 0;
    for (auto& stream : streams) {
        if (auto length = stream.getDict().getKey("/Length"); length.isInteger()) {
            stored +=
                static_cast<std::size_t>(std::clamp<long long>(length.getIntValue(), 0, limit));
        }
    }
    decoded.reserve(std::min(stored * 10, limit));
    try {
        BoundedContent sink(decoded, limit);
        for (auto& stream : streams) {
            // Small streams gain nothing worth a second path.
            if (!inflatedInto(stream, decoded, limit, 32 * 1024) &&
                !stream.pipeStreamData(&sink, 0, qpdf_dl_specialized, true)) {
                return std::nullopt;
            }
            // Keeps the last token of one stream apart from the first of the next.
            sink.write(reinterpret_cast<const unsigned char*>("\n"), 1);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return textOperations(decoded);
}

// The text of a dictionary object stored whole in the file (see storedDictionaryText); nothing
// for an object in an object stream or one the file does not list.
std::optional<std::string_view> storedText(const std::map<QPDFObjGen, QPDFXRefEntry>& stored,
                                           std::string_view file, QPDFObjGen object)
{
    const auto entry = stored.find(object);
    if (entry == stored.end() || entry->second.getType() != 1 || entry->second.getOffset() < 0) {
        return std::nullopt;
    }
    return storedDictionaryText(file, static_cast<std::size_t>(entry->second.getOffset()), object);
}

// The entries of a dictionary object stored whole in the file, as written there.
std::optional<DictionaryEntries> storedEntries(const std::map<QPDFObjGen, QPDFXRefEntry>& stored,
                                               std::string_view file, QPDFObjGen object)
{
    const auto text = storedText(stored, file, object);
    return text ? dictionaryEntries(*text) : std::nullopt;
}

// A font of the page's /Font dictionary that is an object of its own.
struct PageFont {
    QPDFObjectHandle object;
    // Its entries as written, when it is stored whole in the file.
    std::optional<DictionaryEntries> entries;
};

// The page's fonts that are objects of their own, each once however many names list it: only
// those can be redefined in the update. Each is read from the file once, for every pass below.
std::vector<PageFont> pageFonts(const std::map<QPDFObjGen, QPDFXRefEntry>& stored,
                                std::string_view file, QPDFObjectHandle resources)
{
    std::vector<PageFont> found;
    auto fonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
    if (!fonts.isDictionary()) {
        return found;
    }
    std::set<QPDFObjGen> listed;
    for (const auto& [name, font] : fonts.getDictAsMap()) {
        if (font.isIndirect() && listed.insert(font.getObjGen()).second) {
            found.push_back({font, storedEntries(stored, file, font.getObjGen())});
        }
    }
    return found;
}

// Whether a font may be composite, told from its entries as written where it is stored whole,
// so that simple fonts (with their long /Widths) are not read by qpdf for this. A composite font
// whose subtype is written in another way is taken for simple: it is then only not redefined.
bool mayBeComposite(const PageFont& font)
{
    return !font.entries || entryValue(*font.entries, "/Subtype") == "/Type0";
}

// Below this, parsing a descendant font twice costs poppler less than redefining its font.
constexpr std::size_t inlinedDescendantMinimum = 2048;

// poppler parses an object stored whole in the file at every fetch, and it fetches a composite
// font's descendant twice while loading it; with a large /W array that is most of the text's
// cost. The update therefore redefines such fonts with their descendant written inline, copied
// byte for byte from the file, so that it is parsed once. Returns each redefined object with its
// text.
std::vector<std::pair<QPDFObjGen, std::string>>
fontsWithInlineDescendants(const std::map<QPDFObjGen, QPDFXRefEntry>& stored, std::string_view file,
                           const std::vector<PageFont>& fonts)
{
    std::vector<std::pair<QPDFObjGen, std::string>> redefined;
    for (const auto& pageFont : fonts) {
        auto font = pageFont.object;
        if (!mayBeComposite(pageFont) || !font.isDictionary() ||
            nameOf(font.getKey("/Subtype")) != "Type0") {
            continue;
        }
        auto descendants = font.getKey("/DescendantFonts");
        if (!descendants.isArray() || descendants.getArrayNItems() != 1 ||
            !descendants.getArrayItem(0).isIndirect()) {
            continue;
        }
        const auto text = storedText(stored, file, descendants.getArrayItem(0).getObjGen());
        if (!text || text->size() < inlinedDescendantMinimum) {
            continue;
        }
        std::string definition = "<<";
        for (auto [key, value] : font.ditems()) {
            if (key != "/DescendantFonts") {
                definition +=
                    " " + QPDFObjectHandle::newName(key).unparse() + " " + value.unparse();
            }
        }
        definition += " /DescendantFonts [ ";
        definition += *text;
        definition += " ] >>";
        redefined.emplace_back(font.getObjGen(), std::move(definition));
    }
    return redefined;
}

// Whether poppler reads a simple font's text the same without its embedded program. It opens a
// Type 1 program only for its built-in encoding, which an encoding named in the font dictionary
// overrides, and a TrueType program not at all. A font without a subset tag may be taken for one
// of the standard fonts, whose metrics poppler then uses in place of the descriptor's.
bool readsTextWithoutProgram(const DictionaryEntries& font)
{
    const auto baseFont = entryValue(font, "/BaseFont").value_or("");
    const bool isSubset = baseFont.size() > 8 && baseFont[7] == '+' &&
                          std::all_of(baseFont.begin() + 1, baseFont.begin() + 7,
                                      [](char c) { return c >= 'A' && c <= 'Z'; });
    const auto subtype = entryValue(font, "/Subtype");
    if (!isSubset || !subtype) {
        return false;
    }
    if (*subtype == "/TrueType") {
        return true;
    }
    const auto encoding = entryValue(font, "/Encoding");
    return (*subtype == "/Type1" || *subtype == "/MMType1") &&
           (encoding == "/WinAnsiEncoding" || encoding == "/MacRomanEncoding" ||
            encoding == "/MacExpertEncoding");
}

// poppler opens every embedded font program of a page when it reads the page's fonts, inflating
// and parsing it, though the page's text needs few of them. Simple fonts that read the same
// without theirs (readsTextWithoutProgram) are redefined with their descriptor written inline
// without the program, both copied from the file as written: qpdf would parse each font's
// widths to read them, which costs more than the programs. Returns each redefined object with
// its text.
std::vector<std::pair<QPDFObjGen, std::string>>
fontsWithoutPrograms(const std::map<QPDFObjGen, QPDFXRefEntry>& stored, std::string_view file,
                     const std::vector<PageFont>& fonts)
{
    std::vector<std::pair<QPDFObjGen, std::string>> redefined;
    constexpr std::array<std::string_view, 3> programs = {"/FontFile", "/FontFile2", "/FontFile3"};
    const auto isProgram = [&programs](const auto& entry) {
        return std::find(programs.begin(), programs.end(), entry.first) != programs.end();
    };
    for (const auto& font : fonts) {
        const auto& entries = font.entries;
        if (!entries || !readsTextWithoutProgram(*entries)) {
            continue;
        }
        const auto descriptorObject =
            referencedObject(entryValue(*entries, "/FontDescriptor").value_or(""));
        const auto descriptor =
            descriptorObject ? storedEntries(stored, file, *descriptorObject) : std::nullopt;
        if (!descriptor || std::none_of(descriptor->begin(), descriptor->end(), isProgram)) {
            continue;
        }
        std::string definition = "<<";
        for (const auto& [key, value] : *entries) {
            definition += " ";
            definition += key;
            definition += " ";
            if (key != "/FontDescriptor") {
                definition += value;
                continue;
            }
            definition += "<<";
            for (const auto& entry : *descriptor) {
                if (!isProgram(entry)) {
                    definition += " ";
                    definition += entry.first;
                    definition += " ";
                    definition += entry.second;
                }
            }
            definition += " >>";
        }
        definition += " >>";
        redefined.emplace_back(font.object.getObjGen(), std::move(definition));
    }
    return redefined;
}

// poppler inflates a stream through a decoder of its own, many times slower than libdeflate, and a
// font whose ToUnicode map lists thousands of codes then costs more than the rest of the page's
// text. Such maps, stored with /FlateDecode alone, are redefined unpacked: the same bytes, which
// poppler then only copies. A map shared by several fonts is redefined once; objects already in
// `redefined` are left alone. Returns each redefined object with its text.
std::vector<std::pair<QPDFObjGen, std::string>>
unpackedToUnicodeMaps(const std::map<QPDFObjGen, QPDFXRefEntry>& stored, QPDF& qpdf,
                      const std::vector<PageFont>& fonts,
                      const std::vector<std::pair<QPDFObjGen, std::string>>& redefined)
{
    // Smaller maps, as stored, inflate in poppler about as fast as they are redefined.
    constexpr long long smallestMap = 4 * 1024;
    // What the update may hold of unpacked maps in all; the maps past it stay as stored.
    std::size_t room = 32 * 1024 * 1024;
    std::vector<std::pair<QPDFObjGen, std::string>> unpacked;
    const auto isTaken = [&](QPDFObjGen object) {
        const auto same = [object](const auto& r) { return r.first == object; };
        return std::any_of(redefined.begin(), redefined.end(), same) ||
               std::any_of(unpacked.begin(), unpacked.end(), same);
    };
    for (const auto& font : fonts) {
        const auto& entries = font.entries;
        const auto map = entries ? referencedObject(entryValue(*entries, "/ToUnicode").value_or(""))
                                 : std::nullopt;
        if (!map || isTaken(*map) || !stored.contains(*map)) {
            continue;
        }
        auto stream = qpdf.getObject(*map);
        if (!stream.isStream()) {
            continue;
        }
        std::string data;
        try {
            if (!inflatedInto(stream, data, room, smallestMap)) {
                continue;
            }
        } catch (const std::length_error&) {
            continue;
        }
        room -= data.size();
        unpacked.emplace_back(*map, "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                                        data + "\nendstream");
    }
    return unpacked;
}

// What poppler needs to read one page's text, without copying the page: the document's own bytes
// with an update appended whose catalog lists one new page, made of the page's content without
// its path operations and of references to its resources (images left out) and annotations other
// than widgets, with the boxes and rotation the layer reads; composite fonts with a large
// descendant stored whole are redefined with it inline, simple fonts whose text needs no embedded
// program without it, and large ToUnicode maps unpacked. poppler then reads only what that page
// uses. Only for documents
// whose bytes are exactly what qpdf read: unchanged, unencrypted (the update's objects are written
// in clear; and poppler's key derivation for AES-256 costs more than the copy) and parsed without
// repair. Nothing when that does not hold.
std::optional<std::string> onePageTextUpdate(const PdfDocument& document, QPDF& qpdf,
                                             QPDFObjectHandle source,
                                             const PdfPageGeometry& geometry)
{
    if (document.isModified() || qpdf.isEncrypted() || qpdf.anyWarnings()) {
        return std::nullopt;
    }
    const std::string& original = document.bytes();
    const auto previous = lastCrossReference(original);
    auto size = qpdf.getTrailer().getKey("/Size");
    if (!previous || !size.isInteger()) {
        return std::nullopt;
    }
    // The update's objects follow every object the file lists. getObjectCount() would resolve
    // every object in the file first.
    const auto listedObjects = qpdf.getXRefTable();
    const long long listed = listedObjects.empty() ? 0 : listedObjects.rbegin()->first.getObj();
    const long long first = std::max<long long>(size.getIntValue(), listed + 1);
    if (first <= 0 || first > 1'000'000) {
        return std::nullopt;
    }
    const int catalog = static_cast<int>(first);
    const int pages = catalog + 1;
    const int page = catalog + 2;
    const int standIn = catalog + 3;

    std::string annotations;
    if (auto annots = source.getKey("/Annots"); annots.isArray()) {
        for (auto annotation : annots.aitems()) {
            if (annotation.isDictionary() && nameOf(annotation.getKey("/Subtype")) != "Widget") {
                annotations += " " + annotation.unparse();
            }
        }
    }
    bool usesStandIn = false;
    const auto pageResources = inheritedPageValue(source, "/Resources");
    const std::string resources = textResourcesText(pageResources, standIn, usesStandIn);
    const auto fonts = pageFonts(listedObjects, original, pageResources);
    auto redefined = fontsWithInlineDescendants(listedObjects, original, fonts);
    for (auto& font : fontsWithoutPrograms(listedObjects, original, fonts)) {
        redefined.push_back(std::move(font));
    }
    for (auto& map : unpackedToUnicodeMaps(listedObjects, qpdf, fonts, redefined)) {
        redefined.push_back(std::move(map));
    }
    const int textContent = usesStandIn ? standIn + 1 : standIn;
    auto contents = source.getKey("/Contents");
    std::string pageText = "<< /Type /Page /Parent " + objectReference(pages) + " /MediaBox " +
                           boxArray(geometry.mediaBox).unparse() + " /CropBox " +
                           boxArray(geometry.cropBox).unparse() + " /Rotate " +
                           std::to_string(geometry.rotation) + " /Resources " + resources;
    std::optional<std::string> operations;
    if (contents.isStream() || contents.isArray()) {
        operations = pageTextContent(source);
        pageText +=
            " /Contents " + (operations ? objectReference(textContent) : contents.unparse());
    }
    if (!annotations.empty()) {
        pageText += " /Annots [" + annotations + " ]";
    }
    pageText += " >>";

    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages " + objectReference(pages) + " >>",
        "<< /Type /Pages /Kids [" + objectReference(page) + "] /Count 1 >>", pageText};
    if (usesStandIn) {
        objects.push_back("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                          "/DeviceGray /BitsPerComponent 8 /Length 1 >>\nstream\n" +
                          std::string(1, '\0') + "\nendstream");
    }
    if (operations) {
        objects.push_back("<< /Length " + std::to_string(operations->size()) + " >>\nstream\n" +
                          *operations + "\nendstream");
    }
    // One allocation: growing a copy of a large file costs another copy and fresh pages.
    std::size_t added = 1024;
    for (const std::string& object : objects) {
        added += object.size() + 64;
    }
    for (const auto& [object, text] : redefined) {
        added += text.size() + 64;
    }
    std::string out;
    out.reserve(original.size() + added);
    out.append(original);
    out += "\n";
    // A cross-reference line for an object that starts where `out` ends now.
    const auto entryHere = [&out](int generation) {
        const std::string offset = std::to_string(out.size());
        const std::string gen = std::to_string(generation);
        return std::string(10 - std::min<std::size_t>(10, offset.size()), '0') + offset + " " +
               std::string(5 - std::min<std::size_t>(5, gen.size()), '0') + gen + " n \n";
    };
    std::string xref =
        "xref\n" + std::to_string(catalog) + " " + std::to_string(objects.size()) + "\n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        xref += entryHere(0);
        out +=
            std::to_string(catalog + static_cast<int>(i)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    for (const auto& [object, text] : redefined) {
        xref += std::to_string(object.getObj()) + " 1\n" + entryHere(object.getGen());
        out += std::to_string(object.getObj()) + " " + std::to_string(object.getGen()) + " obj\n" +
               text + "\nendobj\n";
    }
    const std::string start = std::to_string(out.size());
    out += xref + "trailer\n<< /Size " +
           std::to_string(catalog + static_cast<int>(objects.size())) + " /Root " +
           objectReference(catalog) + " /Prev " + std::to_string(*previous) + " >>\nstartxref\n" +
           start + "\n%%EOF\n";
    return out;
}

std::string decryptedBytes(const PdfDocument& document, bool withoutWidgets,
                           const std::vector<PdfPageGeometry>& geometry)
{
    QPDF* qpdf = PdfDocumentAccess::qpdf(document);
    if (qpdf == nullptr) {
        throw pdfError(PdfDocumentError::locked);
    }
    try {
        const bool statesBoxes = readsEveryPageAsStated(*qpdf, geometry);
        if (!withoutWidgets && !hasFieldsTooDeepForPoppler(*qpdf) && statesBoxes) {
            return writeReadingCopy(*qpdf, document.bytes().size());
        }
        // Changes go to a copy, never to the caller's document.
        auto copy = document.copy();
        QPDF* copied = PdfDocumentAccess::qpdf(copy);
        if (withoutWidgets) {
            removeWidgets(*copied);
        } else {
            cutDeepFields(*copied);
        }
        if (!statesBoxes) {
            stateBoxes(*copied, geometry);
        }
        return writeReadingCopy(*copied, document.bytes().size());
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw pdfError(PdfDocumentError::damaged);
    }
}

} // namespace

std::unique_ptr<poppler::page> PopplerDocument::page(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= document->pages() ||
        static_cast<std::size_t>(pageIndex) >= geometry.size()) {
        return nullptr;
    }
    return std::unique_ptr<poppler::page>(document->create_page(pageIndex));
}

namespace {

void loadBytes(PopplerDocument& loaded)
{
    if (loaded.bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw pdfError(PdfDocumentError::damaged);
    }
    loaded.document.reset(poppler::document::load_from_raw_data(
        loaded.bytes.data(), static_cast<int>(loaded.bytes.size())));
    if (!loaded.document || loaded.document->is_locked()) {
        throw pdfError(PdfDocumentError::damaged);
    }
}

} // namespace

std::unique_ptr<PopplerDocument> loadIntoPoppler(const PdfDocument& document, bool withoutWidgets)
{
    setUpPoppler();
    auto loaded = std::make_unique<PopplerDocument>();
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        loaded->geometry.push_back(PdfPageGeometry::read(document, p).value_or(PdfPageGeometry{}));
    }
    loaded->bytes = decryptedBytes(document, withoutWidgets, loaded->geometry);
    loadBytes(*loaded);
    return loaded;
}

std::unique_ptr<PopplerDocument> loadPageTextIntoPoppler(const PdfDocument& document, int pageIndex)
{
    setUpPoppler();
    if (document.isLocked()) {
        throw pdfError(PdfDocumentError::locked);
    }
    auto source = page(document, pageIndex);
    if (!source) {
        throw pdfError(PdfDocumentError::pageOutOfRange);
    }
    auto loaded = std::make_unique<PopplerDocument>();
    loaded->geometry.push_back(
        PdfPageGeometry::read(document, pageIndex).value_or(PdfPageGeometry{}));
    try {
        if (auto update = onePageTextUpdate(document, *PdfDocumentAccess::qpdf(document), *source,
                                            loaded->geometry.front())) {
            loaded->bytes = std::move(*update);
            try {
                loadBytes(*loaded);
                if (loaded->document->pages() == 1) {
                    return loaded;
                }
            } catch (const Error&) {
                // poppler could not follow the update: the copy below stands alone.
            }
            loaded->document.reset();
        }
        auto bytes = onePageTextBytes(*source, loaded->geometry.front());
        if (!bytes) {
            return nullptr;
        }
        loaded->bytes = std::move(*bytes);
    } catch (const std::exception&) {
        rethrowAsPdfError();
    }
    loadBytes(*loaded);
    return loaded;
}

} // namespace orvane::pdf::detail
