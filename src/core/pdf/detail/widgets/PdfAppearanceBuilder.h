#pragma once

// Internal to the PDF layer: normal appearances for widgets. Text and choice widgets are drawn
// into one drawing batch per appearance set (so a batch embeds each font subset once);
// check boxes and radio buttons get small path-only streams with no fonts at all.

#include "core/pdf/PdfGeometry.h"
#include "core/pdf/detail/drawing/PdfDrawing.h"
#include "core/pdf/detail/widgets/PdfWidgetFields.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvane::pdf::detail {

// Everything needed to draw one text or choice widget, read out of its document beforehand so
// that the drawing can go into another document (the flattened copy).
struct TextAppearance {
    enum class Layout { singleLine, multiLine, comb, listBox };

    // The appearance box: the widget's size, width and height swapped for a quarter turn.
    double width = 0;
    double height = 0;
    int rotation = 0;
    Layout layout = Layout::singleLine;
    // singleLine, multiLine and comb.
    std::string text;
    std::size_t combCells = 0;
    // listBox: the option labels, which of them are selected and the first one shown.
    std::vector<std::string> lines;
    std::vector<bool> selectedLines;
    std::size_t topIndex = 0;
    int quadding = 0;
    // A size of 0 fits the text to the box.
    TextFont font;
    PdfColor color{{0.0}};
    WidgetLook look;
};

// What a text appearance could not show of its value.
struct TextDrawingOutcome {
    // Characters no installed font has, each once, in the order met; they are left blank.
    std::u32string undrawable;
    // The value does not fit its box at the smallest size the drawing allows: its end is cut off.
    bool isCutOff = false;

    bool isWhole() const { return undrawable.empty() && !isCutOff; }
};

// What drawing the appearance would leave out, without drawing it anywhere.
TextDrawingOutcome measureTextAppearance(const TextAppearance& appearance);

// What a check box or radio button looks like in one state.
struct ButtonAppearance {
    double width = 0;
    double height = 0;
    int rotation = 0;
    bool isRadio = false;
    PdfColor color{{0.0}};
    WidgetLook look;
};

// The appearance a text or choice widget should have for its field's current value (or for an
// explicit value); nullopt for other kinds and for widgets without a usable /Rect. `reads` keeps
// what widgets share, for the widgets of one piece of work.
std::optional<TextAppearance> textAppearanceFor(QPDF& pdf, QPDFObjectHandle widget,
                                                SharedFieldReads& reads);
// Whether textAppearanceFor gives an appearance for the widget, without reading its look.
bool hasTextAppearance(QPDFObjectHandle widget);
std::optional<ButtonAppearance> buttonAppearanceFor(QPDF& pdf, QPDFObjectHandle widget,
                                                    SharedFieldReads& reads);

// The path-only stream of a button in its on state (check mark or dot) or off state (its box).
QPDFObjectHandle makeButtonStream(QPDF& destination, const ButtonAppearance& button, bool on);

// Collects text appearances and other drawings, then draws them all at once.
class AppearanceBatch {
  public:
    // Returns the index of the form XObject finish() will give for this request.
    std::size_t addText(const TextAppearance& appearance);

    // A free drawing of the given size: the caller draws on the returned canvas (origin at the
    // top-left, y down) before the next add call.
    PdfCanvas addDrawing(double width, double height, PdfMatrix matrix = identityMatrix);

    // How many requests were added so far.
    std::size_t size() const { return static_cast<std::size_t>(m_drawing.pageCount()); }

    // One form XObject per request, in the order of the add calls, owned by destination.
    std::vector<QPDFObjectHandle> finish(QPDF& destination);

    // Characters of the text appearances that no installed font can draw, each once, in the order
    // they were met.
    const std::u32string& undrawableCharacters() const { return m_undrawable; }
    // What the text appearance of a request (an index addText returned) could not show.
    TextDrawingOutcome outcome(std::size_t index) const;
    // After finish: the fonts and resources the forms use.
    const PdfDrawingBatch& drawing() const { return m_drawing; }

  private:
    void closePendingDrawing();

    PdfDrawingBatch m_drawing;
    std::u32string m_undrawable;
    // By request index, as far as the last request with a problem.
    std::vector<TextDrawingOutcome> m_outcomes;
    bool m_hasOpenDrawing = false;
};

// The matrix that places a form XObject's (transformed) bounding box onto an annotation
// rectangle, as viewers place appearance streams; nullopt for an empty box.
std::optional<PdfMatrix> appearancePlacement(QPDFObjectHandle form, const PdfRect& rect);

// The rotation matrix for a /MK /R rotation of a box with the given (already swapped) size.
PdfMatrix rotationMatrix(int rotation);

} // namespace orvane::pdf::detail
