/*
 * Builds the appearances of form widgets, drawing text and choice fields on a PdfCanvas and
 * writing check boxes and radio buttons directly as PDF operators. The widget's entries are first
 * read into a plain struct, and drawing then works from that struct without going back to the
 * widget. AppearanceBatch collects drawings as pages of one document, which finish imports
 * together; measuring runs the same drawing code into a scratch batch and keeps only the outcome.
 * Canvas coordinates grow downwards from the top edge, while the button operators use PDF's upward
 * axis.
 */
#include "core/pdf/detail/widgets/PdfAppearanceBuilder.h"

#include "core/common/Text.h"
#include "core/pdf/detail/PdfCompression.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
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

// The number of components picks the colour space: one is gray, three RGB, four CMYK, and another
// count falls back to black. Upper-case operators set the stroke colour, lower-case ones the fill,
// so a red fill is "1 0 0 rg".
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

// A border without a colour is not drawn, so it must not take room from the text either.
double borderWidthOf(const WidgetLook& look)
{
    return look.border.isEmpty() ? 0 : look.borderWidth;
}

// In a box 100 wide with padding 3, a text 40 wide starts at 3 for the default, at 30 for quadding
// 1 and at 57 for quadding 2. A text wider than the box can get a negative start when centred or
// right-aligned.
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

// Moves a layout whose logical top is at `placed` so that its ink lies within [top, bottom]
// where it fits; taller ink keeps its top (the first line's marks) or is centred.
double inkInside(const TextLayout& layout, double placed, double top, double bottom, bool keepTop)
{
    // Positions grow downwards. With ink from 1 to 11 below the logical top, a box of 0 to 20 and
    // a placement of 12, the ink would end at 23, so 9 is returned and it ends at 20.
    const double inkTop = placed + layout.inkTop();
    const double inkBottom = placed + layout.inkBottom();
    if (inkBottom - inkTop > bottom - top) {
        return keepTop ? top - layout.inkTop()
                       : (top + bottom - (inkBottom - inkTop)) / 2 - layout.inkTop();
    }
    if (inkTop < top) {
        return top - layout.inkTop();
    }
    if (inkBottom > bottom) {
        return bottom - layout.inkBottom();
    }
    return placed;
}

// The logical top of a one-line layout centred by its line box in [top, bottom].
double centredTop(const TextLayout& layout, double top, double bottom)
{
    // The line box need not start at the logical top, so its offset is taken off: in 0 to 20, a
    // box 12 high that starts at 1 gives 3 and covers 4 to 16. The ink check then moves it if
    // marks stick out.
    const double placed = (top + bottom - layout.lineBoxHeight()) / 2 - layout.lineBoxTop();
    return inkInside(layout, placed, top, bottom, false);
}

// A width beyond the box by less than this is rounding.
constexpr double cutTolerance = 0.01;

// Settles the size first, since the cut-off test, the alignment and the position all depend on it.
// An explicit size shrinks only for ink taller than the box; a value too wide at that size keeps
// it and is reported as cut off.
void drawSingleLine(PdfCanvas& canvas, const TextAppearance& a, double border,
                    TextDrawingOutcome& outcome)
{
    const double innerWidth = a.width - 2 * (border + textPadding);
    const double innerHeight = a.height - 2 * border;
    TextLayout layout(sized(a.font, a.font.size > 0 ? a.font.size : 12), a.text);
    // A size of zero or less asks for fitting, and the tightest of three limits wins. With 18 of
    // inner height, a line box of 16 allows 12 * 16 / 16 = 12 points, ink of 12 allows 18, and a
    // text 100 wide in 50 allows 6, so 6 is used.
    if (a.font.size <= 0) {
        // Fitted: measured at 12 points, then drawn at the size that fits, marks included.
        double size =
            layout.lineBoxHeight() > 0 ? 12 * (innerHeight - 2) / layout.lineBoxHeight() : 12;
        if (const double ink = layout.inkBottom() - layout.inkTop(); ink > 0) {
            size = std::min(size, 12 * innerHeight / ink);
        }
        if (layout.width() > 0 && innerWidth > 0) {
            size = std::min(size, 12 * innerWidth / layout.width());
        }
        // The lower limit can leave the text larger than the box; the test below then reports it
        // as cut off.
        layout.setSingleLineSize(std::max(minimumFitSize, size));
    } else if (const double ink = layout.inkBottom() - layout.inkTop();
               ink > innerHeight && innerHeight > 0) {
        // Marks taller than the box would be cut off (an acute over a ring): the size shrinks
        // until the ink fits with a little room, as the fitted size leaves for its line box.
        layout.setSingleLineSize(
            std::max(minimumFitSize, a.font.size * std::max(0.0, innerHeight - 1) / ink));
    }
    outcome.isCutOff = layout.width() > std::max(0.0, innerWidth) + cutTolerance ||
                       layout.inkBottom() - layout.inkTop() > innerHeight + cutTolerance;
    // A value too long for its box starts where its reading starts, so it loses its end.
    const int alignment = !outcome.isCutOff ? a.quadding : layout.isRightToLeft() ? 2 : 0;
    // A cut right-to-left value keeps its right edge in place and runs out on the left: a text 80
    // wide in a box of 50 with border 1 starts at 50 - 3 - 80 = -33 and ends at 47.
    const double x = alignedX(alignment, a.width, border + textPadding, layout.width());
    canvas.drawText(layout, x, centredTop(layout, border, a.height - border));
    layout.appendUndrawableCharacters(outcome.undrawable);
}

void drawMultiLine(PdfCanvas& canvas, const TextAppearance& a, double border,
                   TextDrawingOutcome& outcome)
{
    // A box narrower than its padding would give a zero or negative width, so at least 1 is used
    // for wrapping.
    const double wrapWidth = std::max(1.0, a.width - 2 * (border + textPadding));
    const double innerHeight = a.height - 2 * (border + 1);
    double size = a.font.size;
    std::unique_ptr<TextLayout> layout;
    if (size > 0) {
        layout = std::make_unique<TextLayout>(sized(a.font, size), a.text, wrapWidth, a.quadding);
    } else {
        // Shrink from 12 points until the wrapped text fits the height.
        size = 12;
        // Wrapping changes with the size, so the layout is rebuilt at each step: 12, 10.8, 9.72
        // and so on. The floor of 4 is reached on the twelfth layout, well before the 40 steps run
        // out. The first pass always builds one, so layout is not null afterwards.
        for (int step = 0; step < 40; ++step) {
            layout =
                std::make_unique<TextLayout>(sized(a.font, size), a.text, wrapWidth, a.quadding);
            if (layout->height() <= innerHeight || size <= 4) {
                break;
            }
            size = std::max(4.0, size * 0.9);
        }
    }
    // The first line box starts one unit inside the border. When the ink is too tall for the box,
    // the top is kept and the end is lost.
    const double top =
        inkInside(*layout, border + 1 - layout->lineBoxTop(), border, a.height - border, true);
    // Each line sits where its own alignment put it within the wrap width, so the block starts at
    // its leftmost line, not at the padding.
    canvas.drawText(*layout, border + textPadding + layout->left(), top);
    layout->appendUndrawableCharacters(outcome.undrawable);
    // A line whose baseline falls below the box is lost.
    double baseline = top + layout->baseline();
    const auto& lines = layout->lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            // lineStep is relative to the font size, so it is multiplied by the size the layout
            // ended up with.
            baseline += lineStep(lines[i - 1], lines[i]) * layout->size();
        }
        if (baseline > a.height - border + cutTolerance) {
            outcome.isCutOff = true;
            break;
        }
    }
}

// Puts one grapheme in each of the equal cells, so a letter and its combining marks stay together.
// Cells divide the full width, border included. Graphemes beyond the last cell are dropped and
// reported.
void drawComb(PdfCanvas& canvas, const TextAppearance& a, double border,
              TextDrawingOutcome& outcome)
{
    const std::size_t cells = std::max<std::size_t>(1, a.combCells);
    const double cellWidth = a.width / static_cast<double>(cells);
    auto characters = Text::graphemes(a.text);
    if (characters.size() > cells) {
        characters.resize(cells);
        outcome.isCutOff = true;
    }
    // These dividers use the colour and line width the caller left on the canvas, so they must
    // come before the text colour is set.
    if (border > 0) {
        for (std::size_t i = 1; i < cells; ++i) {
            const double x = cellWidth * static_cast<double>(i);
            canvas.strokeLine(x, 0, x, a.height);
        }
    }
    setColor(canvas, a.color);
    const double size = a.font.size > 0 ? a.font.size : 12;
    std::vector<TextLayout> layouts;
    layouts.reserve(characters.size());
    for (const auto& c : characters) {
        layouts.emplace_back(sized(a.font, size), c);
    }
    if (a.font.size <= 0) {
        // Fitted to what the cells hold (a syllable of another script may be taller and wider
        // than a digit), marks included; measured at 12 points.
        const double innerHeight = a.height - 2 * border;
        double fitted = 12;
        double lineBox = 0;
        double ink = 0;
        double widest = 0;
        for (const auto& layout : layouts) {
            lineBox = std::max(lineBox, layout.lineBoxHeight());
            ink = std::max(ink, layout.inkBottom() - layout.inkTop());
            widest = std::max(widest, layout.width());
        }
        if (layouts.empty()) {
            lineBox = TextLayout(sized(a.font, 12), "0").lineBoxHeight();
        }
        if (lineBox > 0) {
            fitted = 12 * (innerHeight - 2) / lineBox;
        }
        if (ink > 0) {
            fitted = std::min(fitted, 12 * innerHeight / ink);
        }
        // A tenth of the cell stays free beside the widest grapheme: in cells 20 wide, one that is
        // 9 wide at 12 points allows 12 * 18 / 9 = 24 points.
        if (widest > 0) {
            fitted = std::min(fitted, 12 * cellWidth * 0.9 / widest);
        }
        // The cells share one size, taken from the largest measures found, so the characters of a
        // value match.
        for (auto& layout : layouts) {
            layout.setSingleLineSize(std::max(minimumFitSize, fitted));
        }
    }
    const std::size_t count = characters.size();
    // With 10 cells and 3 characters the first one goes to cell 3 when centred and to cell 7 when
    // right-aligned. The earlier cut to the number of cells keeps these unsigned subtractions from
    // wrapping.
    const std::size_t first = a.quadding == 1   ? (cells - count) / 2
                              : a.quadding == 2 ? cells - count
                                                : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TextLayout& layout = layouts[i];
        const double cellLeft = cellWidth * static_cast<double>(first + i);
        canvas.drawText(layout, cellLeft + (cellWidth - layout.width()) / 2,
                        centredTop(layout, border, a.height - border));
        layout.appendUndrawableCharacters(outcome.undrawable);
    }
}

void drawListBox(PdfCanvas& canvas, const TextAppearance& a, double border,
                 TextDrawingOutcome& outcome)
{
    const double size = a.font.size > 0 ? a.font.size : listBoxFitSize;
    double top = border + 1;
    // Rows start at the scroll position and stop once one would begin below the box, so the last
    // row may be partly clipped. Rows left out this way are not reported as cut off, since a list
    // box scrolls.
    for (std::size_t i = a.topIndex; i < a.lines.size() && top < a.height; ++i) {
        const TextLayout layout(sized(a.font, size), a.lines[i]);
        if (i < a.selectedLines.size() && a.selectedLines[i]) {
            canvas.setColor(selectionRgb[0], selectionRgb[1], selectionRgb[2]);
            canvas.fillRectangle(border, top, a.width - 2 * border, layout.height());
        }
        // The highlight changes the canvas colour, so the text colour is set again for every row.
        setColor(canvas, a.color);
        canvas.drawText(layout, alignedX(a.quadding, a.width, border + textPadding, layout.width()),
                        top);
        layout.appendUndrawableCharacters(outcome.undrawable);
        top += layout.height();
    }
}

// The order matters: background, border, clip, text. The clip comes after the border so that it
// limits the text without trimming the border itself.
void drawTextAppearance(PdfCanvas& canvas, const TextAppearance& a, TextDrawingOutcome& outcome)
{
    const double border = borderWidthOf(a.look);
    if (!a.look.background.isEmpty()) {
        setColor(canvas, a.look.background);
        canvas.fillRectangle(0, 0, a.width, a.height);
    }
    // A stroke lies half on either side of its path, so paths are inset by half the width: a
    // border of 2 on a box 100 by 20 follows a rectangle from (1, 1) sized 98 by 18 and covers
    // exactly the outer 2 units.
    if (border > 0) {
        setColor(canvas, a.look.border);
        canvas.setLineWidth(border);
        switch (a.look.borderStyle) {
        case WidgetLook::BorderStyle::underline:
            canvas.strokeLine(0, a.height - border / 2, a.width, a.height - border / 2);
            break;
        case WidgetLook::BorderStyle::dashed:
            canvas.setDash(a.look.dash);
            canvas.strokeRectangle(border / 2, border / 2, a.width - border, a.height - border);
            // Without this reset the comb dividers drawn later would be dashed too.
            canvas.setDash({});
            break;
        case WidgetLook::BorderStyle::solid:
            canvas.strokeRectangle(border / 2, border / 2, a.width - border, a.height - border);
            break;
        }
    }
    // A border that fills the whole box leaves no area to clip to, so the clip is skipped.
    if (a.width - 2 * border > 0 && a.height - 2 * border > 0) {
        canvas.clipRectangle(border, border, a.width - 2 * border, a.height - 2 * border);
    }
    setColor(canvas, a.color);
    switch (a.layout) {
    case TextAppearance::Layout::singleLine:
        drawSingleLine(canvas, a, border, outcome);
        break;
    case TextAppearance::Layout::multiLine:
        drawMultiLine(canvas, a, border, outcome);
        break;
    case TextAppearance::Layout::comb:
        // drawComb strokes its dividers before it sets the text colour itself, so the border
        // colour has to be current when it starts.
        if (border > 0) {
            setColor(canvas, a.look.border);
        }
        drawComb(canvas, a, border, outcome);
        break;
    case TextAppearance::Layout::listBox:
        drawListBox(canvas, a, border, outcome);
        break;
    }
}

// Width and height of the appearance box for a widget rectangle and a /MK /R rotation.
std::pair<double, double> boxSize(const PdfRect& rect, int rotation)
{
    // A quarter turn swaps the sides: a widget 100 by 20 is drawn in a box 20 by 100, which the
    // rotation matrix then lays on its side. Other rotations keep the sides.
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

// Tests the same condition as textAppearanceFor, so it is true exactly when that function returns
// a value, but it skips reading the font, the value and the options.
bool hasTextAppearance(QPDFObjectHandle widget)
{
    return textWidgetBox(widget, widgetKind(widget)).has_value();
}

// Returns nullopt only for another kind of widget or an unusable rectangle. Missing values still
// give an appearance, with empty text or no rows, so that the background and border are drawn.
// Single-line text and combo boxes keep the struct's default layout.
std::optional<TextAppearance> textAppearanceFor(QPDF& pdf, QPDFObjectHandle widget,
                                                SharedFieldReads& reads)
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
    const auto& da = reads.defaultAppearance(pdf, widget);
    a.font = fontForPdfName(baseFontName(pdf, da.fontName), da.fontSize);
    a.color = da.color;
    a.quadding = quadding(pdf, widget);
    const long long flags = fieldFlags(widget);
    auto value = inheritedFieldValue(widget, "/V");

    if (kind == WidgetKind::text) {
        a.text = textValue(value).value_or("");
        if ((flags & fieldFlag::password) != 0) {
            // A password is never put on paper.
            a.text = std::string(Text::graphemeCount(a.text), '*');
        }
        const auto maxLen = integerValue(inheritedFieldValue(widget, "/MaxLen"));
        const long long notComb =
            fieldFlag::multiline | fieldFlag::password | fieldFlag::fileSelect;
        // A comb needs its flag, none of the three excluding flags and a /MaxLen from 1 to 1000;
        // otherwise the field falls through to multi-line or the default. The upper limit keeps a
        // huge /MaxLen from asking for as many cells and dividers.
        if ((flags & fieldFlag::comb) != 0 && (flags & notComb) == 0 && maxLen && *maxLen > 0 &&
            *maxLen <= 1000) {
            a.layout = TextAppearance::Layout::comb;
            a.combCells = static_cast<std::size_t>(*maxLen);
        } else if ((flags & fieldFlag::multiline) != 0) {
            a.layout = TextAppearance::Layout::multiLine;
        }
        return a;
    }

    const auto& options = reads.options(widget);
    std::vector<std::string> chosen;
    // /V may hold one value or an array of them; array items that are not text are skipped.
    if (value.isArray()) {
        for (auto& item : value.aitems()) {
            if (auto text = textValue(item)) {
                chosen.push_back(*text);
            }
        }
    } else if (auto text = textValue(value)) {
        chosen.push_back(*text);
    }
    if ((flags & fieldFlag::combo) != 0) {
        if (!chosen.empty()) {
            a.text = chosen.front();
            // /V holds the export value, but the label is what the reader sees: with the option
            // ("DE", "Germany"), "DE" is shown as "Germany". A value that matches no option, such
            // as one typed in, is shown as it is.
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
    const std::set<std::string> selected(chosen.begin(), chosen.end());
    // Both vectors grow together, so a row and its highlight share an index. Selection goes by
    // export value, so options with the same one are highlighted together.
    for (const auto& [exportValue, label] : options) {
        a.lines.push_back(label);
        a.selectedLines.push_back(selected.count(exportValue) > 0);
    }
    // The sign is tested before the cast, because a negative number would turn into a huge
    // unsigned one. An index outside the list leaves topIndex at its default.
    if (const auto top = integerValue(inheritedFieldValue(widget, "/TI"));
        top && *top > 0 && static_cast<std::size_t>(*top) < a.lines.size()) {
        a.topIndex = static_cast<std::size_t>(*top);
    }
    return a;
}

std::optional<ButtonAppearance> buttonAppearanceFor(QPDF& pdf, QPDFObjectHandle widget,
                                                    SharedFieldReads& reads)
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
    // Only the colour of the default appearance is needed, since the marks are drawn as paths and
    // use no font.
    b.color = reads.defaultAppearance(pdf, widget).color;
    return b;
}

namespace {

std::string n(double value)
{
    return pdfNumber(value);
}

// A circle as four Bézier curves, ready to be filled or stroked.
std::string circlePath(double cx, double cy, double r)
{
    // Control points at 0.5523 of the radius make each quarter curve follow a true arc closely;
    // for radius 10 they lie 5.523 from the curve's ends. The path starts and ends at the
    // rightmost point, and the caller adds the paint operator.
    const double k = r * 0.5523;
    return n(cx + r) + " " + n(cy) + " m " + n(cx + r) + " " + n(cy + k) + " " + n(cx + k) + " " +
           n(cy + r) + " " + n(cx) + " " + n(cy + r) + " c " + n(cx - k) + " " + n(cy + r) + " " +
           n(cx - r) + " " + n(cy + k) + " " + n(cx - r) + " " + n(cy) + " c " + n(cx - r) + " " +
           n(cy - k) + " " + n(cx - k) + " " + n(cy - r) + " " + n(cx) + " " + n(cy - r) + " c " +
           n(cx + k) + " " + n(cy - r) + " " + n(cx + r) + " " + n(cy - k) + " " + n(cx + r) + " " +
           n(cy) + " c";
}

std::string polygonPath(const std::vector<std::pair<double, double>>& points)
{
    std::string path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        path += n(points[i].first) + " " + n(points[i].second) + (i == 0 ? " m " : " l ");
    }
    return path + "h";
}

// The mark of a button that is on, in a square of the given side centred on (cx, cy): the
// ZapfDingbats character of /MK /CA drawn as a path, or the kind's own mark.
std::string buttonMark(const ButtonAppearance& b, double cx, double cy, double side)
{
    // Without a caption a radio button gets the circle and a check box the check. '4' has no case
    // of its own: it reaches the default, as does a caption that is not listed.
    const char caption = b.look.caption.value_or(b.isRadio ? 'l' : '4');
    const std::string fill = colorOperator(b.color, false) + "\n";
    const double half = side / 2;
    // These turn a fraction of the square into a coordinate, with 0 at the left or bottom edge:
    // for a centre of 10 and a side of 20, px(0.25) is 5.
    auto px = [&](double f) { return n(cx - half + f * side); };
    auto py = [&](double f) { return n(cy - half + f * side); };
    switch (caption) {
    case '8': // cross
        return colorOperator(b.color, true) + " " + n(side * 0.12) + " w 1 J " + px(0.25) + " " +
               py(0.25) + " m " + px(0.75) + " " + py(0.75) + " l " + px(0.25) + " " + py(0.75) +
               " m " + px(0.75) + " " + py(0.25) + " l S\n";
    case 'l': // circle
        return fill + circlePath(cx, cy, side * 0.3) + " f\n";
    case 'H': { // star
        std::vector<std::pair<double, double>> points;
        // Ten points at steps of 36 degrees, starting straight up, alternate between the tips and
        // the notches. For a side of 10 the radii are 4 and 1.6.
        for (int i = 0; i < 10; ++i) {
            const double radius = (i % 2 == 0 ? 0.4 : 0.16) * side;
            const double angle = std::numbers::pi / 2 + i * std::numbers::pi / 5;
            points.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
        }
        return fill + polygonPath(points) + " f\n";
    }
    case 'n': // square
        return fill + n(cx - side * 0.25) + " " + n(cy - side * 0.25) + " " + n(side * 0.5) + " " +
               n(side * 0.5) + " re f\n";
    case 'u': // diamond
        return fill +
               polygonPath({{cx, cy + side * 0.35},
                            {cx + side * 0.35, cy},
                            {cx, cy - side * 0.35},
                            {cx - side * 0.35, cy}}) +
               " f\n";
    default: // check
        // The check is stroked rather than filled, so it needs the stroke colour. It runs from the
        // left down to its low point at (0.42, 0.28) and up to the right, with round caps and a
        // round join.
        return colorOperator(b.color, true) + " " + n(side * 0.12) + " w 1 J 1 j " + px(0.2) + " " +
               py(0.52) + " m " + px(0.42) + " " + py(0.28) + " l " + px(0.8) + " " + py(0.76) +
               " l S\n";
    }
}

} // namespace

// Writes one state of the button as a form XObject. Both states share the background and border,
// and only the mark depends on whether the button is on.
QPDFObjectHandle makeButtonStream(QPDF& destination, const ButtonAppearance& b, bool on)
{
    const double w = b.width;
    const double h = b.height;
    const double border = borderWidthOf(b.look);
    // Radio buttons are round: their background and border are circles in the box.
    const double radius = std::min(w, h) / 2;
    std::string content = "q\n";
    if (!b.look.background.isEmpty()) {
        content +=
            colorOperator(b.look.background, false) + " " +
            (b.isRadio ? circlePath(w / 2, h / 2, radius) : "0 0 " + n(w) + " " + n(h) + " re") +
            " f\n";
    }
    if (border > 0) {
        content += colorOperator(b.look.border, true) + " " + n(border) + " w ";
        if (b.look.borderStyle == WidgetLook::BorderStyle::dashed) {
            std::string lengths;
            for (const double length : b.look.dash) {
                lengths += (lengths.empty() ? "" : " ") + n(length);
            }
            content += "[" + lengths + "] 0 d ";
        }
        // Underline is tested before the radio case, so a radio button with that style gets a
        // straight line as well. The upward axis puts the bottom edge at y = 0.
        if (b.look.borderStyle == WidgetLook::BorderStyle::underline) {
            content += "0 " + n(border / 2) + " m " + n(w) + " " + n(border / 2) + " l S\n";
        } else if (b.isRadio) {
            // Half the width comes off the radius so that the ring stays inside the box: in a box
            // of 20 with border 2, the path has radius 9 and the ring covers 8 to 10.
            content += circlePath(w / 2, h / 2, std::max(0.0, radius - border / 2)) + " S\n";
        } else {
            content += n(border / 2) + " " + n(border / 2) + " " + n(w - border) + " " +
                       n(h - border) + " re S\n";
        }
        // The mark may be stroked too, and a dash left on would break up its lines.
        if (b.look.borderStyle == WidgetLook::BorderStyle::dashed) {
            content += "[] 0 d\n";
        }
    }
    if (on) {
        // A square of the smaller side, centred, holds the mark.
        const double side = std::max(0.0, std::min(w, h) - 2 * border);
        content += buttonMark(b, w / 2, h / 2, side);
    }
    content += "Q\n";
    auto stream = newCompressedStream(destination, content);
    auto dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
    // /BBox keeps the unrotated size, and the matrix turns the drawing as a whole, so the
    // operators above need not know about rotation.
    if (b.rotation != 0) {
        const auto m = rotationMatrix(b.rotation);
        dict.replaceKey("/Matrix", QPDFObjectHandle::newArray(QPDFObjectHandle::Matrix(
                                       m[0], m[1], m[2], m[3], m[4], m[5])));
    }
    // The operators name no font or other resource, so an empty dictionary is enough.
    dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    return stream;
}

std::size_t AppearanceBatch::addText(const TextAppearance& appearance)
{
    // A page left open by addDrawing has to be ended before the next one begins. The returned
    // index is the new page's number in the batch.
    closePendingDrawing();
    const auto index = static_cast<std::size_t>(m_drawing.pageCount());
    PdfCanvas canvas = m_drawing.beginPage(appearance.width, appearance.height,
                                           rotationMatrix(appearance.rotation));
    TextDrawingOutcome outcome;
    drawTextAppearance(canvas, appearance, outcome);
    m_drawing.endPage();
    for (const char32_t c : outcome.undrawable) {
        if (m_undrawable.find(c) == std::u32string::npos) {
            m_undrawable.push_back(c);
        }
    }
    if (!outcome.isWhole()) {
        // Only outcomes with a loss are stored. If pages 0 and 1 are whole and page 2 is cut off,
        // the vector grows to three entries, the first two with default values. Page numbers only
        // grow, so the resize never drops an entry.
        m_outcomes.resize(index + 1);
        m_outcomes[index] = std::move(outcome);
    }
    return index;
}

TextDrawingOutcome AppearanceBatch::outcome(std::size_t index) const
{
    // Pages after the last stored loss have no entry, and a default outcome stands for them.
    return index < m_outcomes.size() ? m_outcomes[index] : TextDrawingOutcome{};
}

// Runs the full drawing and throws the page away, so the result agrees with what addText would
// report. The rotation is left out because fitting and cutting depend only on the unrotated box.
TextDrawingOutcome measureTextAppearance(const TextAppearance& appearance)
{
    PdfDrawingBatch scratch;
    PdfCanvas canvas = scratch.beginPage(appearance.width, appearance.height);
    TextDrawingOutcome outcome;
    drawTextAppearance(canvas, appearance, outcome);
    scratch.endPage();
    return outcome;
}

// The page stays open so that the caller can draw on the returned canvas. The next addText,
// addDrawing or finish ends it, so drawing must be done by then.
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

// Finds the scale and shift that bring the form's box, after its own /Matrix, onto the rectangle.
// The result does not contain /Matrix, which still applies when the form is drawn. A form that is
// not a stream, or whose box is malformed or has no area, gives nullopt.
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
    if (matrix.isArray() && matrix.getArrayNItems() == 6) {
        for (int i = 0; i < 6; ++i) {
            auto item = matrix.getArrayItem(i);
            // An entry that is not a number keeps its identity value.
            if (item.isNumber()) {
                m[static_cast<std::size_t>(i)] = item.getNumericValue();
            }
        }
    }
    double minX = INFINITY;
    double minY = INFINITY;
    double maxX = -INFINITY;
    double maxY = -INFINITY;
    // All four corners are needed, because after a rotation another corner may hold the minimum.
    // It also makes the order of the /BBox corners irrelevant.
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
    // The comparisons are negated so that a NaN is rejected along with zero and negative sizes.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        return std::nullopt;
    }
    const double sx = rect.width / width;
    const double sy = rect.height / height;
    // For a box of 50 by 10 turned by 90 degrees, x runs from -10 to 0 and y from 0 to 50. A
    // rectangle at (100, 200) sized 20 by 100 then gives scales of 2 and a shift of (120, 200), so
    // x = -10 lands on 100.
    return PdfMatrix{sx, 0, 0, sy, rect.x - minX * sx, rect.y - minY * sy};
}

// Turns counterclockwise about the origin without shifting back: 90 maps (x, y) to (-y, x), so the
// box ends up left of the origin until it is placed in its rectangle. Values other than 90, 180
// and 270 count as no rotation.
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
