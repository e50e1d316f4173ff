/*
 * Turns a form widget's dictionary into a plain description of its look, then draws that
 * description as a form XObject. The reading half returns nothing for widgets of another kind or
 * without a usable rectangle. Text descriptions go through AppearanceBatch, which gives each one
 * its own page in a shared drawing and returns the forms from finish, in the order they were
 * added. Check boxes and radio buttons skip the batch: their operators are written straight into a
 * stream. The rotation is stored as the form's matrix, and appearancePlacement later works out how
 * to fit the turned form into a rectangle.
 */
#include "core/pdf/detail/PdfAppearanceBuilder.h"

#include "core/common/Text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace orvane::pdf::detail {

namespace {

// Text sits this far inside the border (or the edge when there is none).
constexpr double textPadding = 2;
// Smallest size a fitted font shrinks to.
constexpr double minimumFitSize = 2;
// Size of a list box's text when /DA asks for a fitted size.
constexpr double listBoxFitSize = 12;
constexpr double selectionRgb[3] = {0.6, 0.75, 0.85};

void setColor(PdfCanvas& canvas, const PdfColor& color)
{
    const auto rgb = color.rgb();
    canvas.setColor(rgb[0], rgb[1], rgb[2]);
}

// Writes the components in their own colour space, where setColor converts to RGB first. {1, 0, 0}
// for filling gives "1 0 0 rg". A count other than 1, 3 or 4 drops the operands and falls back to
// black, so the operator still gets the number of operands it needs.
std::string colorOperator(const PdfColor& color, bool stroke)
{
    std::string out;
    for (const double c : color.components) {
        out += pdfNumber(c) + " ";
    }
    switch (color.components.size()) {
    case 1:
        return out + (stroke ? "G" : "g");
    case 3:
        return out + (stroke ? "RG" : "rg");
    case 4:
        return out + (stroke ? "K" : "k");
    default:
        return stroke ? "0 G" : "0 g";
    }
}

// A border without a colour is not drawn, so it counts as zero wide here and takes no room from
// the text, whatever width the look gives.
double borderWidthOf(const WidgetLook& look)
{
    return look.border.isEmpty() ? 0 : look.borderWidth;
}

// Left edge of the text, in box coordinates. With a box 100 wide, padding 3 and text 40 wide,
// quadding 1 gives 30, 2 gives 57 and anything else gives 3. Centred text ignores the padding, and
// text wider than the box starts at a negative x.
double alignedX(int quadding, double boxWidth, double padding, double textWidth)
{
    switch (quadding) {
    case 1:
        return (boxWidth - textWidth) / 2;
    case 2:
        return boxWidth - padding - textWidth;
    default:
        return padding;
    }
}

TextFont sized(TextFont font, double size)
{
    font.size = size;
    return font;
}

// One line, centred vertically. When fitting, the height and width limits each give a size and the
// smaller wins. For example, a box 80 by 20 with border 1 leaves 74 by 18; text 100 wide and 15
// high at 12 points could be 12.8 by height but only 8.88 by width, so 8.88 is used.
void drawSingleLine(PdfCanvas& canvas, const TextAppearance& a, double border,
                    std::u32string& undrawable)
{
    const double innerWidth = a.width - 2 * (border + textPadding);
    const double innerHeight = a.height - 2 * border;
    TextLayout layout(sized(a.font, a.font.size > 0 ? a.font.size : 12), a.text);
    if (a.font.size <= 0) {
        // Fitted: measured at 12 points, then drawn at the size that fits.
        double size = layout.height() > 0 ? 12 * (innerHeight - 2) / layout.height() : 12;
        // Empty text has no width to divide by, so the height alone decides.
        if (layout.width() > 0 && innerWidth > 0) {
            size = std::min(size, 12 * innerWidth / layout.width());
        }
        layout.setSingleLineSize(std::max(minimumFitSize, size));
    }
    // Comes after the resize, because the position depends on the final width and height.
    const double x = alignedX(a.quadding, a.width, border + textPadding, layout.width());
    canvas.drawText(layout, x, (a.height - layout.height()) / 2);
    layout.appendUndrawableCharacters(undrawable);
}

void drawMultiLine(PdfCanvas& canvas, const TextAppearance& a, double border,
                   std::u32string& undrawable)
{
    // At least 1, so that a box narrower than its borders and padding still gives a positive wrap
    // width.
    const double wrapWidth = std::max(1.0, a.width - 2 * (border + textPadding));
    const double innerHeight = a.height - 2 * (border + 1);
    double size = a.font.size;
    std::unique_ptr<TextLayout> layout;
    if (size > 0) {
        layout = std::make_unique<TextLayout>(sized(a.font, size), a.text, wrapWidth, a.quadding);
    } else {
        // Shrink from 12 points until the wrapped text fits the height.
        size = 12;
        // Each size needs a new layout, because the line breaks move with it. The sizes run 12,
        // 10.8, 9.72 and so on down to 4, reached in the twelfth round, so the limit of 40 only
        // guards the loop. At 4 the text is drawn even if it is still too high.
        for (int step = 0; step < 40; ++step) {
            layout =
                std::make_unique<TextLayout>(sized(a.font, size), a.text, wrapWidth, a.quadding);
            if (layout->height() <= innerHeight || size <= 4) {
                break;
            }
            size = std::max(4.0, size * 0.9);
        }
    }
    // The layout was given the quadding with the wrap width, so x is the left padding for every
    // alignment.
    canvas.drawText(*layout, border + textPadding, border + 1);
    layout->appendUndrawableCharacters(undrawable);
}

// Divides the box into equal cells and centres one grapheme in each. The caller must have set the
// border's colour and line width, since the dividers are stroked with the current ones.
void drawComb(PdfCanvas& canvas, const TextAppearance& a, double border, std::u32string& undrawable)
{
    const std::size_t cells = std::max<std::size_t>(1, a.combCells);
    const double cellWidth = a.width / static_cast<double>(cells);
    auto characters = Text::graphemes(a.text);
    // Also keeps count at or below cells, so the unsigned subtractions for the first cell cannot
    // wrap.
    if (characters.size() > cells) {
        characters.resize(cells);
    }
    if (border > 0) {
        for (std::size_t i = 1; i < cells; ++i) {
            const double x = cellWidth * static_cast<double>(i);
            canvas.strokeLine(x, 0, x, a.height);
        }
    }
    setColor(canvas, a.color);
    double size = a.font.size;
    if (size <= 0) {
        // The height comes from a fixed "0", so it does not depend on the value and works for an
        // empty field too. The widest character then limits the size to nine tenths of a cell,
        // which leaves a gap between neighbours.
        const TextLayout probe(sized(a.font, 12), "0");
        size = probe.height() > 0 ? 12 * (a.height - 2 * border - 2) / probe.height() : 12;
        double widest = 0;
        for (const auto& c : characters) {
            widest = std::max(widest, TextLayout(sized(a.font, 12), c).width());
        }
        if (widest > 0) {
            size = std::min(size, 12 * cellWidth * 0.9 / widest);
        }
        size = std::max(minimumFitSize, size);
    }
    const std::size_t count = characters.size();
    // Quadding moves the text by whole cells: 3 characters in 10 cells start at cell 3 when
    // centred (7 / 2 rounded down) and at cell 7 when right-aligned.
    const std::size_t first = a.quadding == 1   ? (cells - count) / 2
                              : a.quadding == 2 ? cells - count
                                                : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TextLayout layout(sized(a.font, size), characters[i]);
        const double cellLeft = cellWidth * static_cast<double>(first + i);
        canvas.drawText(layout, cellLeft + (cellWidth - layout.width()) / 2,
                        (a.height - layout.height()) / 2);
        layout.appendUndrawableCharacters(undrawable);
    }
}

// Draws rows downwards from topIndex and stops once a row would start below the box. The last row
// may reach past the bottom edge, where the caller's clip cuts it.
void drawListBox(PdfCanvas& canvas, const TextAppearance& a, double border,
                 std::u32string& undrawable)
{
    const double size = a.font.size > 0 ? a.font.size : listBoxFitSize;
    double top = border + 1;
    for (std::size_t i = a.topIndex; i < a.lines.size() && top < a.height; ++i) {
        const TextLayout layout(sized(a.font, size), a.lines[i]);
        if (i < a.selectedLines.size() && a.selectedLines[i]) {
            canvas.setColor(selectionRgb[0], selectionRgb[1], selectionRgb[2]);
            canvas.fillRectangle(border, top, a.width - 2 * border, layout.height());
        }
        // Set again for each row, because a selection bar leaves its own colour behind as the fill
        // colour.
        setColor(canvas, a.color);
        canvas.drawText(layout, alignedX(a.quadding, a.width, border + textPadding, layout.width()),
                        top);
        layout.appendUndrawableCharacters(undrawable);
        top += layout.height();
    }
}

// The order matters: background, then border, then a clip to the area inside the border, so that
// long text cannot run over either the border or the page around the widget.
void drawTextAppearance(PdfCanvas& canvas, const TextAppearance& a, std::u32string& undrawable)
{
    const double border = borderWidthOf(a.look);
    if (!a.look.background.isEmpty()) {
        setColor(canvas, a.look.background);
        canvas.fillRectangle(0, 0, a.width, a.height);
    }
    if (border > 0) {
        setColor(canvas, a.look.border);
        canvas.setLineWidth(border);
        // A stroke lies half on each side of its path. Moving the path in by half the width puts
        // the outer edge exactly on the box: a border of 2 runs along a path 1 inside.
        canvas.strokeRectangle(border / 2, border / 2, a.width - border, a.height - border);
    }
    if (a.width - 2 * border > 0 && a.height - 2 * border > 0) {
        canvas.clipRectangle(border, border, a.width - 2 * border, a.height - 2 * border);
    }
    setColor(canvas, a.color);
    switch (a.layout) {
    case TextAppearance::Layout::singleLine:
        drawSingleLine(canvas, a, border, undrawable);
        break;
    case TextAppearance::Layout::multiLine:
        drawMultiLine(canvas, a, border, undrawable);
        break;
    case TextAppearance::Layout::comb:
        // For the dividers between the cells; drawComb switches back to the text colour itself.
        if (border > 0) {
            setColor(canvas, a.look.border);
        }
        drawComb(canvas, a, border, undrawable);
        break;
    case TextAppearance::Layout::listBox:
        drawListBox(canvas, a, border, undrawable);
        break;
    }
}

// Width and height of the appearance box for a widget rectangle and a /MK /R rotation.
std::pair<double, double> boxSize(const PdfRect& rect, int rotation)
{
    // A quarter turn swaps the sides: a rectangle 200 by 20 turned by 90 is drawn in a box 20 by
    // 200, which the form's matrix then lays on its side.
    if (rotation == 90 || rotation == 270) {
        return {rect.height, rect.width};
    }
    return {rect.width, rect.height};
}

std::optional<long long> integerValue(QPDFObjectHandle value)
{
    if (value.isInteger()) {
        return value.getIntValue();
    }
    return std::nullopt;
}

// The box of a text or choice widget with a usable /Rect; nullopt for anything else.
std::optional<PdfRect> textWidgetBox(QPDFObjectHandle widget, WidgetKind kind)
{
    if (kind != WidgetKind::text && kind != WidgetKind::choice) {
        return std::nullopt;
    }
    const auto rect = annotationRect(widget);
    if (!rect || rect->width <= 0 || rect->height <= 0) {
        return std::nullopt;
    }
    return rect;
}

} // namespace

// Makes the same check as textAppearanceFor, without reading the value, font or options.
bool hasTextAppearance(QPDFObjectHandle widget)
{
    return textWidgetBox(widget, widgetKind(widget)).has_value();
}

std::optional<TextAppearance> textAppearanceFor(QPDF& pdf, QPDFObjectHandle widget)
{
    const WidgetKind kind = widgetKind(widget);
    const auto rect = textWidgetBox(widget, kind);
    if (!rect) {
        return std::nullopt;
    }
    TextAppearance a;
    a.look = widgetLook(widget);
    a.rotation = a.look.rotation;
    std::tie(a.width, a.height) = boxSize(*rect, a.rotation);
    const auto da = parseDefaultAppearance(defaultAppearanceString(pdf, widget));
    a.font = fontForPdfName(baseFontName(pdf, da.fontName), da.fontSize);
    a.color = da.color;
    a.quadding = quadding(pdf, widget);
    const long long flags = fieldFlags(widget);
    auto value = inheritedFieldValue(widget, "/V");

    if (kind == WidgetKind::text) {
        a.text = textValue(value).value_or("");
        // One asterisk per grapheme, so a letter with a combining accent counts once.
        if ((flags & fieldFlag::password) != 0) {
            // A password is never put on paper.
            a.text = std::string(Text::graphemeCount(a.text), '*');
        }
        const auto maxLen = integerValue(inheritedFieldValue(widget, "/MaxLen"));
        const long long notComb =
            fieldFlag::multiline | fieldFlag::password | fieldFlag::fileSelect;
        // Comb needs a cell count from /MaxLen and none of the flags in notComb. If a condition
        // fails, the field is laid out as ordinary text: comb with multiline gives multiLine. The
        // upper limit bounds the number of cells drawn.
        if ((flags & fieldFlag::comb) != 0 && (flags & notComb) == 0 && maxLen && *maxLen > 0 &&
            *maxLen <= 1000) {
            a.layout = TextAppearance::Layout::comb;
            a.combCells = static_cast<std::size_t>(*maxLen);
        } else if ((flags & fieldFlag::multiline) != 0) {
            a.layout = TextAppearance::Layout::multiLine;
        }
        return a;
    }

    const auto options = choiceOptions(inheritedFieldValue(widget, "/Opt"));
    std::vector<std::string> chosen;
    // A choice field holds one text or, with several selections, an array; items that are not text
    // are skipped.
    if (value.isArray()) {
        for (auto& item : value.aitems()) {
            if (auto text = textValue(item)) {
                chosen.push_back(*text);
            }
        }
    } else if (auto text = textValue(value)) {
        chosen.push_back(*text);
    }
    // A combo box shows one line. /V holds the export value, so the label of the first matching
    // option is shown: "FR" with the option ("FR", "France") shows "France". A value that matches
    // no option is shown as it is.
    if ((flags & fieldFlag::combo) != 0) {
        if (!chosen.empty()) {
            a.text = chosen.front();
            for (const auto& [exportValue, label] : options) {
                if (exportValue == chosen.front()) {
                    a.text = label;
                    break;
                }
            }
        }
        return a;
    }
    a.layout = TextAppearance::Layout::listBox;
    // Rows are matched by export value, not by label, so options sharing an export value are
    // highlighted together.
    const std::set<std::string> selected(chosen.begin(), chosen.end());
    for (const auto& [exportValue, label] : options) {
        a.lines.push_back(label);
        a.selectedLines.push_back(selected.count(exportValue) > 0);
    }
    // The first visible row is taken only if it exists: with 5 options, a /TI of 5 or a negative
    // one leaves topIndex at its default.
    if (const auto top = integerValue(inheritedFieldValue(widget, "/TI"));
        top && *top > 0 && static_cast<std::size_t>(*top) < a.lines.size()) {
        a.topIndex = static_cast<std::size_t>(*top);
    }
    return a;
}

std::optional<ButtonAppearance> buttonAppearanceFor(QPDF& pdf, QPDFObjectHandle widget)
{
    const WidgetKind kind = widgetKind(widget);
    if (kind != WidgetKind::checkBox && kind != WidgetKind::radioButton) {
        return std::nullopt;
    }
    const auto rect = annotationRect(widget);
    if (!rect || rect->width <= 0 || rect->height <= 0) {
        return std::nullopt;
    }
    ButtonAppearance b;
    b.look = widgetLook(widget);
    b.rotation = b.look.rotation;
    std::tie(b.width, b.height) = boxSize(*rect, b.rotation);
    b.isRadio = kind == WidgetKind::radioButton;
    b.color = parseDefaultAppearance(defaultAppearanceString(pdf, widget)).color;
    return b;
}

// Writes in PDF coordinates, with y upwards, unlike the canvas code. The on and off states differ
// only in the mark.
QPDFObjectHandle makeButtonStream(QPDF& destination, const ButtonAppearance& b, bool on)
{
    const double w = b.width;
    const double h = b.height;
    const double border = borderWidthOf(b.look);
    std::string content = "q\n";
    if (!b.look.background.isEmpty()) {
        content += colorOperator(b.look.background, false) + " 0 0 " + pdfNumber(w) + " " +
                   pdfNumber(h) + " re f\n";
    }
    if (border > 0) {
        content += colorOperator(b.look.border, true) + " " + pdfNumber(border) + " w " +
                   pdfNumber(border / 2) + " " + pdfNumber(border / 2) + " " +
                   pdfNumber(w - border) + " " + pdfNumber(h - border) + " re S\n";
    }
    if (on) {
        // A square of the smaller side, centred, holds the mark.
        const double side = std::max(0.0, std::min(w, h) - 2 * border);
        const double x0 = (w - side) / 2;
        const double y0 = (h - side) / 2;
        auto px = [&](double f) { return pdfNumber(x0 + f * side); };
        auto py = [&](double f) { return pdfNumber(y0 + f * side); };
        if (b.isRadio) {
            const double r = side * 0.3;
            const double cx = w / 2;
            const double cy = h / 2;
            // Control point distance that makes a cubic curve follow a quarter circle closely.
            // Four curves run anticlockwise from the rightmost point; side 10 gives radius 3 and k
            // about 1.657.
            const double k = r * 0.5523;
            auto n = [](double v) { return pdfNumber(v); };
            content += colorOperator(b.color, false) + "\n" + n(cx + r) + " " + n(cy) + " m " +
                       n(cx + r) + " " + n(cy + k) + " " + n(cx + k) + " " + n(cy + r) + " " +
                       n(cx) + " " + n(cy + r) + " c " + n(cx - k) + " " + n(cy + r) + " " +
                       n(cx - r) + " " + n(cy + k) + " " + n(cx - r) + " " + n(cy) + " c " +
                       n(cx - r) + " " + n(cy - k) + " " + n(cx - k) + " " + n(cy - r) + " " +
                       n(cx) + " " + n(cy - r) + " c " + n(cx + k) + " " + n(cy - r) + " " +
                       n(cx + r) + " " + n(cy - k) + " " + n(cx + r) + " " + n(cy) + " c f\n";
        } else {
            // A tick with round ends and joins, its width and points given as fractions of the
            // square. In the square of side 10 at (5, 1) it is 1.2 wide and runs from (7, 6.2)
            // down to (9.2, 3.8) and up to (13, 8.6).
            content += colorOperator(b.color, true) + " " + pdfNumber(side * 0.12) + " w 1 J 1 j " +
                       px(0.2) + " " + py(0.52) + " m " + px(0.42) + " " + py(0.28) + " l " +
                       px(0.8) + " " + py(0.76) + " l S\n";
        }
    }
    content += "Q\n";
    auto stream = newCompressedStream(destination, content);
    auto dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
    if (b.rotation != 0) {
        const auto m = rotationMatrix(b.rotation);
        dict.replaceKey("/Matrix", QPDFObjectHandle::newArray(QPDFObjectHandle::Matrix(
                                       m[0], m[1], m[2], m[3], m[4], m[5])));
    }
    // Empty, because the content uses no fonts or other named resources.
    dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    return stream;
}

// Returns the position this form will have in the result of finish. An open drawing is closed
// first, since beginPage throws while a page is open.
std::size_t AppearanceBatch::addText(const TextAppearance& appearance)
{
    closePendingDrawing();
    const auto index = static_cast<std::size_t>(m_drawing.pageCount());
    PdfCanvas canvas = m_drawing.beginPage(appearance.width, appearance.height,
                                           rotationMatrix(appearance.rotation));
    drawTextAppearance(canvas, appearance, m_undrawable);
    m_drawing.endPage();
    return index;
}

// Leaves the page open for the caller to draw on. The next addText, addDrawing or finish closes
// it, and the canvas must not be used after that: canvases write to the batch's last page.
PdfCanvas AppearanceBatch::addDrawing(double width, double height, PdfMatrix matrix)
{
    closePendingDrawing();
    m_hasOpenDrawing = true;
    return m_drawing.beginPage(width, height, matrix);
}

void AppearanceBatch::closePendingDrawing()
{
    if (m_hasOpenDrawing) {
        m_drawing.endPage();
        m_hasOpenDrawing = false;
    }
}

std::vector<QPDFObjectHandle> AppearanceBatch::finish(QPDF& destination)
{
    closePendingDrawing();
    return m_drawing.importInto(destination);
}

// Finds the bounds of /BBox after the form's own /Matrix, then the scale and shift that map them
// onto rect. For a box 20 by 200 turned by 90, the bounds run from -200 to 0 and from 0 to 20; a
// rect 200 by 20 at (50, 60) gives scale 1 and shift (250, 60).
std::optional<PdfMatrix> appearancePlacement(QPDFObjectHandle form, const PdfRect& rect)
{
    if (!form.isStream() || rect.width <= 0 || rect.height <= 0) {
        return std::nullopt;
    }
    auto dict = form.getDict();
    auto box = dict.getKey("/BBox");
    if (!box.isArray() || box.getArrayNItems() != 4) {
        return std::nullopt;
    }
    double b[4];
    for (int i = 0; i < 4; ++i) {
        auto item = box.getArrayItem(i);
        if (!item.isNumber()) {
            return std::nullopt;
        }
        b[i] = item.getNumericValue();
    }
    PdfMatrix m = identityMatrix;
    auto matrix = dict.getKey("/Matrix");
    // A missing matrix or one of the wrong length counts as identity, and an item that is not a
    // number keeps its identity value.
    if (matrix.isArray() && matrix.getArrayNItems() == 6) {
        for (int i = 0; i < 6; ++i) {
            auto item = matrix.getArrayItem(i);
            if (item.isNumber()) {
                m[static_cast<std::size_t>(i)] = item.getNumericValue();
            }
        }
    }
    double minX = INFINITY;
    double minY = INFINITY;
    double maxX = -INFINITY;
    double maxY = -INFINITY;
    // All four corners are needed, since a rotation can make any of them the outermost. This also
    // copes with a /BBox whose corners are given in reverse.
    for (const auto& [x, y] : {std::pair{b[0], b[1]}, std::pair{b[0], b[3]}, std::pair{b[2], b[1]},
                               std::pair{b[2], b[3]}}) {
        const double tx = m[0] * x + m[2] * y + m[4];
        const double ty = m[1] * x + m[3] * y + m[5];
        minX = std::min(minX, tx);
        minY = std::min(minY, ty);
        maxX = std::max(maxX, tx);
        maxY = std::max(maxY, ty);
    }
    const double width = maxX - minX;
    const double height = maxY - minY;
    // Written as a negated comparison so that NaN is rejected too, before the divisions.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        return std::nullopt;
    }
    const double sx = rect.width / width;
    const double sy = rect.height / height;
    return PdfMatrix{sx, 0, 0, sy, rect.x - minX * sx, rect.y - minY * sy};
}

// Turns anticlockwise about the origin: 90 sends (x, y) to (-y, x). There is no shift back into
// positive coordinates, because appearancePlacement works from the turned bounds. Other angles
// give identity, matching boxSize, which leaves the sides unswapped for them.
PdfMatrix rotationMatrix(int rotation)
{
    switch (rotation) {
    case 90:
        return {0, 1, -1, 0, 0, 0};
    case 180:
        return {-1, 0, 0, -1, 0, 0};
    case 270:
        return {0, -1, 1, 0, 0, 0};
    default:
        return identityMatrix;
    }
}

} // namespace orvane::pdf::detail
