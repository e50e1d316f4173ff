#include "core/pdf/detail/PdfDrawing.h"

#include "core/common/Text.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>

namespace orvane::pdf::detail {

namespace {

// Font set-up (a fontconfig-backed font map and a context with its font options) costs far more
// than laying out a field value: the font map caches the fonts it found and loaded.
class TextContext {
  public:
    TextContext()
    {
        m_fontMap = pango_cairo_font_map_new();
        m_context = pango_font_map_create_context(m_fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        // Unhinted metrics keep widths independent of the size a glyph happens to be drawn at.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(m_context, 72);
        pango_context_set_round_glyph_positions(m_context, FALSE);
    }
    ~TextContext()
    {
        g_object_unref(m_context);
        g_object_unref(m_fontMap);
    }
    TextContext(const TextContext&) = delete;
    TextContext& operator=(const TextContext&) = delete;

    PangoContext* context() const { return m_context; }

  private:
    PangoFontMap* m_fontMap = nullptr;
    PangoContext* m_context = nullptr;
};

// The one font set-up, used under the drawing lock by whichever thread draws. A drawing that
// cairo failed marks it spoilt (a font face can be left in an error state), and the next use
// starts from a fresh one, so one failure never stops all later drawing.
struct SharedTextContext {
    std::unique_ptr<TextContext> context;
    bool isSpoilt = false;
};
SharedTextContext sharedContext;

std::mutex drawingMutex;
// How many drawing locks this thread holds.
thread_local int drawingLockDepth = 0;

PangoContext* lockedContext()
{
    if (drawingLockDepth == 0) {
        throw std::logic_error("text laid out without the drawing lock");
    }
    if (!sharedContext.context) {
        sharedContext.context = std::make_unique<TextContext>();
    }
    return sharedContext.context->context();
}

// Called with the drawing lock held, as a drawing starts.
void replaceSpoiltTextContext()
{
    if (sharedContext.isSpoilt) {
        sharedContext.context.reset();
        sharedContext.isSpoilt = false;
    }
}

// Called with the drawing lock held.
void spoilTextContextIf(bool failed)
{
    if (failed) {
        sharedContext.isSpoilt = true;
    }
}

constexpr double layoutSize = 12;

struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};

bool containsAny(const std::string& haystack, std::initializer_list<std::string_view> needles)
{
    return std::any_of(needles.begin(), needles.end(), [&](std::string_view needle) {
        return haystack.find(needle) != std::string::npos;
    });
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Every scalar valid, so that pango never rejects the text.
std::string validUtf8(std::string_view text)
{
    return Text::fromScalars(Text::scalars(text));
}

// A one-line layout shows line breaks as spaces; pango would draw them as visible symbols.
std::string oneLine(std::string text)
{
    // Only ASCII bytes are touched, so UTF-8 sequences stay whole.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        text[out++] = text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    text.resize(out);
    return text;
}

// The drawing's pages, read from its page tree root: cairo writes one flat /Kids array, whose
// objects qpdf would otherwise walk and check one more time.
std::vector<QPDFObjectHandle> drawnPages(QPDF& drawing)
{
    auto kids = drawing.getRoot().getKey("/Pages").getKey("/Kids");
    std::vector<QPDFObjectHandle> pages;
    if (kids.isArray()) {
        pages = kids.getArrayAsVector();
    }
    const bool isFlat = std::all_of(pages.begin(), pages.end(), [](QPDFObjectHandle& page) {
        return page.isDictionary() && page.getKey("/Type").isNameAndEquals("/Page");
    });
    return isFlat ? pages : drawing.getAllPages();
}

// Numbers written as the content streams write them (qpdf's own conversion goes through a stream).
QPDFObjectHandle numberArray(std::span<const double> values)
{
    std::vector<QPDFObjectHandle> items;
    items.reserve(values.size());
    for (const double value : values) {
        items.push_back(QPDFObjectHandle::newReal(pdfNumber(value)));
    }
    return QPDFObjectHandle::newArray(items);
}

struct SharedPageParts {
    QPDFObjectHandle resources;
    // Null when the pages have none.
    QPDFObjectHandle group;
};

// One resource dictionary holding every page's resources and the transparency group cairo gives
// every page, or nullopt when two pages give one name to different objects or differ in group.
std::optional<SharedPageParts> sharedPageParts(QPDF& drawing, std::vector<QPDFObjectHandle> pages)
{
    auto merged = QPDFObjectHandle::newDictionary();
    auto group = pages.front().getKey("/Group");
    const std::string groupText = group.unparse();
    for (auto& page : pages) {
        if (page.getKey("/Group").unparse() != groupText) {
            return std::nullopt;
        }
        auto resources = page.getKey("/Resources");
        if (!resources.isDictionary()) {
            continue;
        }
        for (auto& [category, entries] : resources.ditems()) {
            if (!entries.isDictionary()) {
                // /ProcSet and other arrays: the same on every page cairo writes.
                if (!merged.hasKey(category)) {
                    merged.replaceKey(category, entries);
                } else if (merged.getKey(category).unparse() != entries.unparse()) {
                    return std::nullopt;
                }
                continue;
            }
            auto target = merged.getKey(category);
            if (!target.isDictionary()) {
                target = QPDFObjectHandle::newDictionary();
                merged.replaceKey(category, target);
            }
            for (auto& [name, object] : entries.ditems()) {
                if (!target.hasKey(name)) {
                    target.replaceKey(name, object);
                    continue;
                }
                auto existing = target.getKey(name);
                const bool same = existing.isIndirect() || object.isIndirect()
                                      ? existing.getObjGen() == object.getObjGen()
                                      : existing.unparse() == object.unparse();
                if (!same) {
                    return std::nullopt;
                }
            }
        }
    }
    return SharedPageParts{drawing.makeIndirectObject(merged),
                           group.isDictionary() ? drawing.makeIndirectObject(group.shallowCopy())
                                                : QPDFObjectHandle::newNull()};
}

} // namespace

DrawingLock::DrawingLock()
{
    if (drawingLockDepth == 0) {
        drawingMutex.lock();
    }
    ++drawingLockDepth;
}

DrawingLock::~DrawingLock()
{
    if (--drawingLockDepth == 0) {
        drawingMutex.unlock();
    }
}

void warmUpTextFonts()
{
    // Latin, Greek, Cyrillic, CJK and Hangul, then the scripts fontconfig finds fallbacks for.
    constexpr std::string_view samples[] = {
        "Aa Zz 0123456789 \u00e9\u00df\u0142 \u0391\u03b1\u03a9\u03c9 \u0414\u0434\u0416\u0436",
        "\u6771\u4eac \u3072\u3089\u304c\u306a \u30ab\u30bf\u30ab\u30ca \ud55c\uad6d\uc5b4",
        "\u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u05e2\u05d1\u05e8\u05d9\u05ea "
        "\u0926\u0947\u0935\u0928\u093e\u0917\u0930\u0940 \u0e44\u0e17\u0e22",
    };
    const DrawingLock lock;
    PdfDrawingBatch drawing;
    cairo_t* cr = drawing.beginPage(100, 100);
    for (const char* name : {"Helvetica", "Times-Roman", "Courier", "Helvetica-Bold"}) {
        for (const auto sample : samples) {
            const TextLayout layout(fontForPdfName(name, 10), sample);
            layout.draw(cr, 0, 0);
        }
    }
    drawing.endPage();
    // The batch's end finishes the cairo document: writing the font subsets loads the fonts'
    // tables.
}

TextFont fontForPdfName(std::string_view name, double size)
{
    const std::string lower = Text::lowercased(name);
    TextFont font;
    font.size = size;
    if (containsAny(lower, {"cour", "mono"})) {
        font.families = "Nimbus Mono PS, DejaVu Sans Mono, Noto Sans Mono CJK JP";
    } else if (containsAny(lower, {"times", "tiro", "tibo", "tiit", "tibi", "roman", "serif"})) {
        font.families = "Nimbus Roman, DejaVu Serif, Noto Serif CJK JP";
    } else {
        font.families = "Nimbus Sans, DejaVu Sans, Noto Sans CJK JP";
    }
    font.isBold = containsAny(lower, {"bold", "hebo", "hebi", "cobo", "cobi", "tibo", "tibi"});
    font.isItalic =
        containsAny(lower, {"italic", "oblique", "heob", "hebi", "coob", "cobi", "tiit", "tibi"});
    return font;
}

TextLayout::TextLayout(const TextFont& font, std::string_view text, std::optional<double> wrapWidth,
                       int alignment)
{
    m_layout = pango_layout_new(lockedContext());
    std::unique_ptr<PangoFontDescription, FontDescriptionDeleter> description(
        pango_font_description_new());
    pango_font_description_set_family(description.get(), font.families.c_str());
    pango_font_description_set_weight(description.get(),
                                      font.isBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description.get(),
                                     font.isItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Every text is laid out at one size and scaled: pango finds the fonts of a family list once
    // per size (several milliseconds each), and fitted sizes differ from value to value. Metrics
    // are unhinted, so they scale exactly.
    m_scale = std::max(0.1, font.size) / layoutSize;
    pango_font_description_set_absolute_size(description.get(), layoutSize * PANGO_SCALE);
    pango_layout_set_font_description(m_layout, description.get());
    if (wrapWidth) {
        pango_layout_set_width(m_layout,
                               static_cast<int>(std::max(1.0, *wrapWidth) / m_scale * PANGO_SCALE));
        pango_layout_set_wrap(m_layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(m_layout, alignment == 1   ? PANGO_ALIGN_CENTER
                                             : alignment == 2 ? PANGO_ALIGN_RIGHT
                                                              : PANGO_ALIGN_LEFT);
    } else {
        pango_layout_set_single_paragraph_mode(m_layout, TRUE);
    }
    const std::string valid = wrapWidth ? validUtf8(text) : oneLine(validUtf8(text));
    pango_layout_set_text(m_layout, valid.data(), static_cast<int>(valid.size()));

    PangoRectangle logical{};
    pango_layout_get_extents(m_layout, nullptr, &logical);
    const double unit = 1.0 / PANGO_SCALE;
    m_left = static_cast<double>(logical.x) * unit;
    m_top = static_cast<double>(logical.y) * unit;
    m_width = static_cast<double>(logical.width) * unit;
    m_height = static_cast<double>(logical.height) * unit;
    m_baseline = static_cast<double>(pango_layout_get_baseline(m_layout)) * unit - m_top;
}

void TextLayout::setSingleLineSize(double size)
{
    m_scale = std::max(0.1, size) / layoutSize;
}

TextLayout::~TextLayout()
{
    g_object_unref(m_layout);
}

void TextLayout::draw(cairo_t* cr, double x, double top) const
{
    cairo_save(cr);
    cairo_translate(cr, x - left(), top - m_top * m_scale);
    cairo_scale(cr, m_scale, m_scale);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, m_layout);
    cairo_restore(cr);
}

void TextLayout::appendUndrawableCharacters(std::u32string& characters) const
{
    if (pango_layout_get_unknown_glyphs_count(m_layout) == 0) {
        return;
    }
    PangoLayoutIter* iter = pango_layout_get_iter(m_layout);
    do {
        const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (run == nullptr) {
            continue;
        }
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            // Pango draws a character without a glyph as a box holding its code point.
            const PangoGlyph glyph = run->glyphs->glyphs[i].glyph;
            if ((glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0 || glyph == PANGO_GLYPH_EMPTY ||
                glyph == PANGO_GLYPH_INVALID_INPUT) {
                continue;
            }
            const auto character = static_cast<char32_t>(glyph & ~PANGO_GLYPH_UNKNOWN_FLAG);
            if (characters.find(character) == std::u32string::npos) {
                characters.push_back(character);
            }
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
}

PdfDrawingBatch::PdfDrawingBatch()
{
    const DrawingLock lock;
    replaceSpoiltTextContext();
    m_surface = cairo_pdf_surface_create_for_stream(appendToString, &m_bytes, 1, 1);
    m_cr = cairo_create(m_surface);
}

PdfDrawingBatch::~PdfDrawingBatch()
{
    const DrawingLock lock;
    if (m_cr != nullptr) {
        cairo_destroy(m_cr);
    }
    if (m_surface != nullptr) {
        cairo_surface_destroy(m_surface);
    }
}

cairo_t* PdfDrawingBatch::beginPage(double width, double height, PdfMatrix matrix)
{
    if (m_isFinished) {
        throw std::logic_error("drawing batch already finished");
    }
    const double w = std::isfinite(width) ? std::max(1.0, width) : 1.0;
    const double h = std::isfinite(height) ? std::max(1.0, height) : 1.0;
    m_pageLock.emplace();
    cairo_pdf_surface_set_size(m_surface, w, h);
    cairo_save(m_cr);
    m_pages.push_back({w, h, matrix});
    return m_cr;
}

void PdfDrawingBatch::endPage()
{
    cairo_restore(m_cr);
    cairo_show_page(m_cr);
    spoilTextContextIf(cairo_status(m_cr) != CAIRO_STATUS_SUCCESS);
    m_pageLock.reset();
}

std::vector<QPDFObjectHandle> PdfDrawingBatch::importInto(QPDF& destination)
{
    if (m_pages.empty()) {
        return {};
    }
    m_isFinished = true;
    {
        // Writing the font subsets reads the fonts: the last use of cairo for this drawing.
        const DrawingLock lock;
        cairo_destroy(m_cr);
        m_cr = nullptr;
        cairo_surface_finish(m_surface);
        const bool failed = cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        spoilTextContextIf(failed);
        if (failed) {
            throw std::runtime_error("cairo could not write the drawing");
        }
    }

    QPDF drawing;
    drawing.setSuppressWarnings(true);
    // The drawing and its bytes go away when this returns: copies take their data at once.
    drawing.setImmediateCopyFrom(true);
    drawing.processMemoryFile("drawing.pdf", m_bytes.data(), m_bytes.size());
    auto pages = drawnPages(drawing);
    if (pages.size() != m_pages.size()) {
        throw std::runtime_error("cairo wrote an unexpected number of pages");
    }

    const auto shared = sharedPageParts(drawing, pages);
    auto forms = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto page = pages[i];
        const Page& size = m_pages[i];
        // The page's own content stream becomes the form: its bytes stay as cairo compressed them,
        // and no new stream is made in the drawing (qpdf walks every object to number one).
        auto form = page.getKey("/Contents");
        if (form.isArray()) {
            std::string data;
            for (auto& part : form.aitems()) {
                if (part.isStream()) {
                    const auto decoded = part.getStreamData();
                    data.append(reinterpret_cast<const char*>(decoded->getBuffer()),
                                decoded->getSize());
                    data += '\n';
                }
            }
            form = QPDFObjectHandle::newStream(&drawing, data);
        } else if (!form.isStream()) {
            form = QPDFObjectHandle::newStream(&drawing, std::string());
        }
        auto dict = form.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        dict.replaceKey("/BBox", numberArray(std::array<double, 4>{0, 0, size.width, size.height}));
        if (size.matrix != identityMatrix) {
            dict.replaceKey("/Matrix", numberArray(size.matrix));
        }
        auto resources = shared ? shared->resources : page.getKey("/Resources");
        dict.replaceKey("/Resources",
                        resources.isDictionary() ? resources : QPDFObjectHandle::newDictionary());
        if (auto group = shared ? shared->group : page.getKey("/Group"); group.isDictionary()) {
            dict.replaceKey("/Group", group);
        }
        forms.appendItem(form);
    }
    // One copy for all forms: qpdf walks the shared fonts and resources once.
    auto copied = destination.copyForeignObject(drawing.makeIndirectObject(forms));
    return copied.getArrayAsVector();
}

std::string pdfNumber(double value)
{
    if (!std::isfinite(value)) {
        return "0";
    }
    if (std::fabs(value) < 0.00005) {
        return "0";
    }
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (ec != std::errc()) {
        return "0";
    }
    std::string text(buffer, end);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

std::string pdfMatrixOperands(const PdfMatrix& m)
{
    std::string out;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += pdfNumber(m[i]);
    }
    return out;
}

} // namespace orvane::pdf::detail
