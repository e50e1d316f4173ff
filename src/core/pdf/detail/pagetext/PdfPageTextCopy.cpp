#include "core/pdf/detail/pagetext/PdfPageTextCopy.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjectCopier.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/PdfStoredObjects.h"
#include "core/pdf/detail/PdfStreamData.h"
#include "core/pdf/detail/costs/PdfDrawingTables.h"
#include "core/pdf/detail/pagetext/PdfContentWork.h"
#include "core/pdf/detail/poppler/PdfPoppler.h"
#include "core/pdf/detail/worker/PdfPageWorkers.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::pdf::detail {
namespace {

// What drawing costs a reader: the bytes it goes through (PdfTextLimits::drawnBytes) and the fonts
// it loads and shows text with (PdfTextLimits::fontLoads).
struct DrawingWork {
    std::size_t bytes = 0;
    std::size_t fontLoads = 0;

    // Whether `more` fits in what is left of `room` after this, by bytes and by fonts.
    bool leavesBytesFor(const DrawingWork& more, const DrawingWork& room) const
    {
        return bytes <= room.bytes && more.bytes <= room.bytes - bytes;
    }
    bool leavesFontsFor(const DrawingWork& more, const DrawingWork& room) const
    {
        return fontLoads <= room.fontLoads && more.fontLoads <= room.fontLoads - fontLoads;
    }
    DrawingWork& operator+=(const DrawingWork& more)
    {
        bytes += more.bytes;
        fontLoads += more.fontLoads;
        return *this;
    }
};

// Copies what one page uses into another document (PdfObjectCopier), decoding every stream, within
// the limits of PdfTextLimits: what passes one is left out and the copy is marked incomplete.
class PageTextCopier : public PdfObjectCopier {
  public:
    PageTextCopier(QPDF& into, const UnreadObjects* unread)
        : PdfObjectCopier(into), m_unread(unread)
    {
    }

    // Whether the value may be read: it is direct, or an object whose strings close.
    bool isReadable(QPDFObjectHandle value) const
    {
        return !value.isIndirect() || !leftUnread(value.getObjGen());
    }

    // The resources the page's content is drawn with, and form XObjects without their own.
    void drawWith(QPDFObjectHandle pageResources) { m_pageResources = pageResources; }
    // The page's content streams decoded into one stream, each stream once however often listed.
    QPDFObjectHandle content(QPDFObjectHandle contents);
    // Whether the annotation is drawn from an appearance of its own. A reader makes one for an
    // annotation without, from its contents, at a cost no limit here counts; the text of one
    // that shows its contents is then left out.
    bool hasOwnAppearance(QPDFObjectHandle annotation);
    // Whether another annotation may join the `kept` ones; the rest are left out of the text. A
    // reader loads the fonts of every appearance anew and matches each font it meets against all
    // it met before (10,000 annotations sharing one appearance with text: 5 s), and refuses a page
    // that lists more than maxPopplerPageAnnotations. The page's drawing, which shows them all,
    // does not depend on it.
    bool roomForAnnotation(int kept)
    {
        if (kept < PdfTextLimits::annotations) {
            return true;
        }
        m_leftOutAnnotations = true;
        return false;
    }
    // Whether the annotation's appearances fit in what is left to draw; they count when they do.
    bool fitsDrawing(QPDFObjectHandle annotation);
    // Once all is copied, takes the paths that move no text out of the content, the forms and the
    // appearances (withoutPaths): a text reader draws no path, and on a ruled form they are most
    // of the operators. A path's current point carries from one of them into the next, so they
    // are all kept when one of them may show text from it.
    void dropPaths();
    // Whether function tables of so many values fit in what is left; the copy is marked
    // incomplete when they do not.
    bool fitsTables(std::size_t values)
    {
        if (values > m_tableRoom) {
            leaveOut();
            return false;
        }
        return true;
    }
    // Whether an annotation that shows its contents was left out for want of an appearance,
    // annotations past PdfTextLimits::annotations, or drawings past PdfTextLimits::fontLoads. A
    // reader that draws the page rather than read its text keeps one copy of each font, so the
    // page stays drawable.
    bool leftOutAppearances() const
    {
        return m_leftOutAppearances || m_leftOutAnnotations || m_leftOutFontLoads;
    }

  protected:
    bool admits(QPDFObjGen id) override { return !leftUnread(id); }
    bool admitsArray(QPDFObjectHandle array) override;
    bool admitsEntries(std::size_t entries) override
    {
        return entries <= PdfTextLimits::dictionaryEntries;
    }
    QPDFObjectHandle copiedStream(QPDFObjectHandle source, int nesting) override;
    void copyEntry(QPDFObjectHandle into, const std::string& key, QPDFObjectHandle item,
                   int nesting) override;

  private:
    // A resource /Font dictionary: each font listed is loaded on its own, with all its streams,
    // so the fonts and their streams count once per listing.
    QPDFObjectHandle copiedFonts(QPDFObjectHandle fonts, int nesting);
    std::size_t fontBytes(QPDFObjectHandle font);
    // The content cut where drawing it passes `room` or nests too deep; `work` becomes what drawing
    // what is kept costs. `loadsFonts` where the drawing loads the fonts of `resources` anew: a
    // form's own resources are loaded every time it is drawn.
    void cutToWork(std::string& content, QPDFObjectHandle resources, bool loadsFonts, int nesting,
                   const DrawingWork& room, DrawingWork& work);
    // Whether `more` fits in `room` after `work`; what passes is left out.
    bool fits(const DrawingWork& work, const DrawingWork& more, const DrawingWork& room);
    // What drawing the XObject the resources name costs, copying it first.
    DrawingWork drawingWork(QPDFObjectHandle resources, std::string_view name, int nesting);
    // A CMap, its codes counted against `codesLeft` for every listing.
    QPDFObjectHandle copiedMap(QPDFObjectHandle map, int nesting, std::size_t& codesLeft);
    QPDFObjectHandle imageStandIn();
    void drawn(QPDFObjectHandle stream, bool isDecoded);

    // Objects whose strings do not close, left unread when the document was read.
    bool leftUnread(QPDFObjGen id) const { return m_unread && m_unread->leftUnread(id); }

    const UnreadObjects* m_unread;
    bool m_leftOutAppearances = false;
    bool m_leftOutAnnotations = false;
    bool m_leftOutFontLoads = false;
    // The copy's content streams with what is left of each without its paths.
    std::vector<std::pair<QPDFObjectHandle, std::string>> m_withoutPaths;
    bool m_keepsPaths = false;
    // The data size of each stream of the copy, and what each font of the copy holds in streams.
    std::map<QPDFObjGen, std::size_t> m_streamSizes;
    std::map<QPDFObjGen, std::size_t> m_fontBytes;
    // What drawing each form XObject once costs, by source; the ones being measured.
    std::map<QPDFObjGen, DrawingWork> m_formWork;
    std::set<QPDFObjGen> m_measuring;
    // The codes each ToUnicode map of the copy maps.
    std::map<QPDFObjGen, std::size_t> m_mapCodes;
    QPDFObjectHandle m_pageResources;
    QPDFObjectHandle m_standIn;
    std::size_t m_contentRoom = PdfTextLimits::contentBytes;
    std::size_t m_streamRoom = PdfTextLimits::streamBytes;
    std::size_t m_fontRoom = PdfTextLimits::fontBytes;
    std::size_t m_fontsLeft = PdfTextLimits::fonts;
    std::size_t m_arrayRoom = PdfTextLimits::arrayItems;
    // What the page's drawing may cost, and what drawing what is copied costs.
    const DrawingWork m_drawRoom = {PdfTextLimits::drawnBytes, PdfTextLimits::fontLoads};
    DrawingWork m_drawn;
    std::size_t m_codesLeft = PdfTextLimits::mappedCodes;
    std::size_t m_encodedCodesLeft = PdfTextLimits::encodedCodes;
    std::size_t m_tableRoom = PdfTextLimits::tableValues;
};

// The items of the arrays count together, each array once.
bool PageTextCopier::admitsArray(QPDFObjectHandle array)
{
    const auto items = static_cast<std::size_t>(array.getArrayNItems());
    if (items > m_arrayRoom) {
        leaveOut();
        return false;
    }
    m_arrayRoom -= items;
    return true;
}

void PageTextCopier::copyEntry(QPDFObjectHandle into, const std::string& key, QPDFObjectHandle item,
                               int nesting)
{
    if (key == "/Shading") {
        // Shadings draw no text, and a reader may spend seconds on one; without them the shading
        // operators and shading patterns draw nothing.
        return;
    }
    if (key == "/SMask" && !item.isNull() && !item.isName()) {
        // A soft mask's drawing is never seen as text, and a reader draws it for every use.
        into.replaceKey(key, QPDFObjectHandle::newName("/None"));
        return;
    }
    if (key == "/Functions" && item.isArray()) {
        // A stitching function's parts are parsed for every listing.
        std::size_t values = 0;
        for (auto part : item.aitems()) {
            values += functionValues(part, PdfTextLimits::tableValues);
            if (!fitsTables(values)) {
                return;
            }
        }
        m_tableRoom -= values;
    }
    if (!isReadable(item)) {
        leaveOut();
    } else if (key == "/Font" && item.isDictionary()) {
        into.replaceKey(key, copiedFonts(item, nesting + 1));
    } else if (key == "/FontFile2" && item.isStream()) {
        // poppler reads no TrueType program to read text, so these are copied as stored,
        // neither decoded nor counted: most of a font-heavy page's bytes, and poppler never
        // inflates them.
        into.replaceKey(key, copiedAsStored(item, nesting + 1));
    } else if (key == "/ToUnicode" && item.isStream()) {
        into.replaceKey(key, copiedMap(item, nesting + 1, m_codesLeft));
    } else if ((key == "/Encoding" || key == "/UseCMap") && item.isStream()) {
        // An embedded CMap and those it uses: poppler makes a table entry for every code of
        // their ranges, 34 GB for one range over four-byte codes.
        into.replaceKey(key, copiedMap(item, nesting + 1, m_encodedCodesLeft));
    } else {
        into.replaceKey(key, copied(item, nesting + 1));
    }
}

QPDFObjectHandle PageTextCopier::copiedStream(QPDFObjectHandle source, int nesting)
{
    const QPDFObjGen id = source.getObjGen();
    auto dictionary = source.getDict();
    const auto subtype = nameOf(dictionary.getKey("/Subtype"));
    // Images are never read for text, and they are most of a real form's bytes.
    if (subtype == "Image") {
        return registered(source, imageStandIn());
    }
    // A function's table or program is built whole, whatever its data holds.
    if (const auto values = functionValues(source, m_tableRoom); values > 0) {
        if (!fitsTables(values)) {
            return registered(source, QPDFObjectHandle::newNull());
        }
        m_tableRoom -= values;
    }
    // Form XObjects are drawn like the page's content.
    std::size_t& room = subtype == "Form" ? m_contentRoom : m_streamRoom;
    std::string data;
    const StreamData read = appendStreamData(source, data, room);
    if (!read.isWithinLimit) {
        leaveOut();
        return registered(source, QPDFObjectHandle::newNull());
    }
    room -= data.size();
    if (subtype == "Form" && read.isDecoded) {
        // Measured before the copy is registered: a form that draws itself passes every budget.
        m_measuring.insert(id);
        auto own = dictionary.getKey("/Resources");
        DrawingWork work;
        cutToWork(data, own.isDictionary() ? own : m_pageResources, own.isDictionary(), nesting,
                  {PdfTextLimits::drawnBytes, PdfTextLimits::fontLoads}, work);
        m_measuring.erase(id);
        m_formWork[id] = work;
        if (const auto* copy = found(id)) {
            // Copied on the way, through a loop of forms that the measure cut.
            return *copy;
        }
    }
    const std::size_t size = data.size();
    auto copy = QPDFObjectHandle::newStream(&m_into, std::move(data));
    if (subtype == "Form") {
        drawn(copy, read.isDecoded);
    }
    m_streamSizes.emplace(copy.getObjGen(), size);
    registered(source, copy);
    std::set<std::string> skipped = {"/Length", "/DL", "/F", "/FFilter", "/FDecodeParms"};
    if (read.isDecoded) {
        skipped.insert({"/Filter", "/DecodeParms"});
    }
    copyEntries(copy.getDict(), dictionary, nesting, skipped);
    return copy;
}

QPDFObjectHandle PageTextCopier::copiedFonts(QPDFObjectHandle fonts, int nesting)
{
    auto copy = QPDFObjectHandle::newDictionary();
    if (fonts.isIndirect()) {
        if (const auto* known = found(fonts.getObjGen())) {
            return knownCopy(*known, fonts.getObjGen());
        }
        copy = registered(fonts, m_into.makeIndirectObject(copy));
    }
    const Copying copying(*this, fonts.isIndirect() ? fonts.getObjGen() : QPDFObjGen());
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

bool PageTextCopier::fits(const DrawingWork& work, const DrawingWork& more, const DrawingWork& room)
{
    if (!work.leavesBytesFor(more, room)) {
        leaveOut();
        return false;
    }
    if (!work.leavesFontsFor(more, room)) {
        m_leftOutFontLoads = true;
        return false;
    }
    return true;
}

void PageTextCopier::cutToWork(std::string& content, QPDFObjectHandle resources, bool loadsFonts,
                               int nesting, const DrawingWork& room, DrawingWork& work)
{
    work = {std::min(content.size(), room.bytes), 0};
    auto fonts = loadsFonts ? keyOf(resources, "/Font") : QPDFObjectHandle::newNull();
    // A reader makes each font the first time the drawing selects it, then matches it, at every
    // text shown after a selection, against every font it made before on the page.
    std::set<std::string_view> selected;
    bool refused = false;
    const auto cut =
        readContentWork(content, PdfTextLimits::nesting, [&](const ContentEvent& event) {
            DrawingWork cost = {event.imageBytes, 0};
            if (event.kind == ContentEvent::Kind::draw) {
                cost = drawingWork(resources, event.name, nesting);
                cost.bytes += PdfTextLimits::drawCost;
            } else if (event.kind == ContentEvent::Kind::showText) {
                cost.bytes = PdfTextLimits::showCost;
            } else if (event.kind == ContentEvent::Kind::selectFont) {
                const bool loads = fonts.isDictionary() && !selected.contains(event.name) &&
                                   fonts.hasKey("/" + std::string(event.name));
                if (loads) {
                    selected.insert(event.name);
                }
                cost.fontLoads = loads ? 1 : 0;
            }
            if (!fits(work, cost, room)) {
                refused = true;
                return false;
            }
            work += cost;
            return true;
        });
    if (cut < content.size()) {
        if (!refused) {
            // Nested too deep.
            leaveOut();
        }
        content.resize(cut);
    }
}

DrawingWork PageTextCopier::drawingWork(QPDFObjectHandle resources, std::string_view name,
                                        int nesting)
{
    auto xobject = keyOf(keyOf(resources, "/XObject"), "/" + std::string(name));
    if (!xobject.isStream() || !xobject.isIndirect()) {
        return {};
    }
    const QPDFObjGen id = xobject.getObjGen();
    if (m_measuring.contains(id)) {
        return {PdfTextLimits::drawnBytes + 1, 0};
    }
    copied(xobject, nesting + 1);
    const auto found = m_formWork.find(id);
    return found == m_formWork.end() ? DrawingWork{} : found->second;
}

QPDFObjectHandle PageTextCopier::copiedMap(QPDFObjectHandle map, int nesting,
                                           std::size_t& codesLeft)
{
    auto copy = copied(map, nesting);
    if (!copy.isStream()) {
        return copy;
    }
    auto codes = m_mapCodes.find(copy.getObjGen());
    if (codes == m_mapCodes.end()) {
        std::size_t count = 0;
        try {
            const auto data = copy.getStreamData(qpdf_dl_generalized);
            count =
                mappedCodes({reinterpret_cast<const char*>(data->getBuffer()), data->getSize()});
        } catch (const std::exception&) {
            // Data as stored that poppler decodes itself maps what it maps.
        }
        codes = m_mapCodes.emplace(copy.getObjGen(), count).first;
    }
    if (codes->second > codesLeft) {
        leaveOut();
        return QPDFObjectHandle::newNull();
    }
    codesLeft -= codes->second;
    return copy;
}

bool PageTextCopier::hasOwnAppearance(QPDFObjectHandle annotation)
{
    auto appearance = keyOf(keyOf(annotation, "/AP"), "/N");
    if (appearance.isStream() || appearance.isDictionary()) {
        return true;
    }
    if (nameOf(keyOf(annotation, "/Subtype")) == "FreeText") {
        m_leftOutAppearances = true;
    }
    return false;
}

bool PageTextCopier::fitsDrawing(QPDFObjectHandle annotation)
{
    DrawingWork work;
    auto appearances = keyOf(keyOf(annotation, "/AP"), "/N");
    std::vector<QPDFObjectHandle> streams;
    if (appearances.isStream()) {
        streams.push_back(appearances);
    } else if (appearances.isDictionary()) {
        for (auto [state, stream] : appearances.getDictAsMap()) {
            if (stream.isStream()) {
                streams.push_back(stream);
            }
        }
    }
    for (const auto& stream : streams) {
        if (stream.isIndirect()) {
            if (const auto found = m_formWork.find(stream.getObjGen()); found != m_formWork.end()) {
                work += found->second;
            }
        }
    }
    if (!fits(m_drawn, work, m_drawRoom)) {
        return false;
    }
    m_drawn += work;
    return true;
}

QPDFObjectHandle PageTextCopier::content(QPDFObjectHandle contents)
{
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream()) {
        streams.push_back(contents);
    } else if (contents.isArray()) {
        for (auto item : listedOnce(contents)) {
            if (!isReadable(item)) {
                leaveOut();
            } else if (item.isStream()) {
                streams.push_back(item);
            }
        }
    }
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
    cutToWork(data, m_pageResources, true, 0, m_drawRoom, m_drawn);
    auto copy = QPDFObjectHandle::newStream(&m_into, std::move(data));
    drawn(copy, true);
    return copy;
}

void PageTextCopier::drawn(QPDFObjectHandle stream, bool isDecoded)
{
    if (m_keepsPaths) {
        return;
    }
    std::optional<std::string> kept;
    if (isDecoded) {
        const auto data = stream.getRawStreamData();
        kept = withoutPaths({reinterpret_cast<const char*>(data->getBuffer()), data->getSize()});
    }
    if (!kept) {
        m_keepsPaths = true;
        m_withoutPaths.clear();
        return;
    }
    m_withoutPaths.emplace_back(stream, std::move(*kept));
}

void PageTextCopier::dropPaths()
{
    if (m_keepsPaths) {
        return;
    }
    for (auto& [stream, kept] : m_withoutPaths) {
        stream.replaceStreamData(kept, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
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

PageReadingCopy copyPageForReading(const PdfDocument& document, int pageIndex)
{
    if (document.isLocked()) {
        throw pdfError(PdfDocumentError::locked);
    }
    auto source = page(document, pageIndex);
    if (!source) {
        throw pdfError(PdfDocumentError::pageOutOfRange);
    }
    PageReadingCopy result;
    const auto geometry = PdfPageGeometry::read(document, pageIndex).value_or(PdfPageGeometry{});
    result.geometry = geometry;
    try {
        QPDF into;
        into.setSuppressWarnings(true);
        into.emptyPDF();
        PageTextCopier copier(into, PdfDocumentAccess::unread(document));
        const auto resources = inheritedPageValue(*source, "/Resources");
        copier.drawWith(resources);
        auto copy = QPDFObjectHandle::newDictionary();
        copy.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        copy.replaceKey("/MediaBox", boxArray(geometry.mediaBox));
        copy.replaceKey("/CropBox", boxArray(geometry.cropBox));
        copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(geometry.rotation));
        if (auto contents = source->getKey("/Contents");
            contents.isStream() || contents.isArray()) {
            copy.replaceKey("/Contents", copier.content(contents));
        }
        copy.replaceKey("/Resources", copier.copied(resources));
        // Widgets stay behind, and with them the field tree they would lead the copier into, and
        // so do annotations without appearances. An annotation listed again is read once.
        if (auto annots = source->getKey("/Annots"); annots.isArray()) {
            auto kept = QPDFObjectHandle::newArray();
            for (auto annotation : PdfObjectCopier::listedOnce(annots)) {
                if (copier.isReadable(annotation) && annotation.isDictionary() &&
                    !isWidget(annotation) && copier.hasOwnAppearance(annotation)) {
                    if (!copier.roomForAnnotation(kept.getArrayNItems())) {
                        break;
                    }
                    auto annotationCopy = copier.copied(annotation);
                    if (copier.fitsDrawing(annotation)) {
                        kept.appendItem(annotationCopy);
                    }
                }
            }
            if (kept.getArrayNItems() > 0) {
                copy.replaceKey("/Annots", kept);
            }
        }
        // Layers that are off by default stay unseen in the copy too.
        if (auto layers = keyOf(PdfDocumentAccess::qpdf(document)->getRoot(), "/OCProperties");
            layers.isDictionary() && copier.isReadable(layers)) {
            into.getRoot().replaceKey("/OCProperties", copier.copied(layers));
        }
        copier.dropPaths();
        QPDFPageDocumentHelper(into).addPage(QPDFPageObjectHelper(into.makeIndirectObject(copy)),
                                             false);
        result.bytes = writeReadingCopy(into);
        result.passesLimits = copier.isComplete();
        result.isComplete = copier.isComplete() && !copier.leftOutAppearances();
    } catch (const std::exception&) {
        rethrowAsPdfError();
    }
    return result;
}

PdfPageTextCopy readPageText(const PdfDocument& document, int pageIndex)
{
    // The copy's time counts too: the deadline starts here, on the thread that reads.
    WorkDeadline deadline(PdfTextLimits::readingTime);
    auto copy = copyPageForReading(document, pageIndex);
    PdfPageTextCopy result;
    result.geometry = copy.geometry;
    // The worker's deadline is the time left, given as the deadline was made.
    auto answer = readTextInWorker(copy.bytes, deadline.timeLeft() / WorkDeadline::stretch);
    if (answer.failure) {
        throw pdfError(*answer.failure);
    }
    if (answer.result) {
        result.read = std::move(*answer.result);
    } else {
        // The worker passed its deadline or its memory, and was ended: the page's text is not
        // read.
        result.read.isWhole = false;
    }
    result.isComplete = copy.isComplete && result.read.isWhole;
    return result;
}

} // namespace orvane::pdf::detail
