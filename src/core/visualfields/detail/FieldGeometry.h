#pragma once

// Internal steps of VisualFormEngine, shared by its passes and reachable by tests. Coordinates are
// page points, y upward; rectangles are standardised before any measure is taken.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/Geometry.h"
#include "core/pdf/PdfContentPaths.h"
#include "core/visualfields/VisualFieldQualityReport.h"
#include "core/visualfields/VisualFormField.h"
#include "core/visualfields/VisualTextObservation.h"

namespace orvane::VisualFormEngine::detail {

using PageBounds = std::map<std::int64_t, Rect>;

// Rectangle measures.
Rect standardized(const Rect& r);
double midX(const Rect& r);
double midY(const Rect& r);
double area(const Rect& r);
bool intersects(const Rect& a, const Rect& b);
// The common part; nullopt when the rectangles do not meet (touching edges meet with zero area).
std::optional<Rect> intersection(const Rect& a, const Rect& b);
// Whether `left` ends at most a line number's width before `right` starts, on the same row (the
// two share half the shorter one's height).
bool endsJustBefore(const Rect& left, const Rect& right);
Rect unionOf(const Rect& a, const Rect& b);
Rect insetBy(const Rect& r, double dx, double dy);
bool containsPoint(const Rect& r, double x, double y);

// Reading order: rows by vertical centre (within 8 points is one row, higher first), then left to
// right. The relation is not transitive, so sorting uses a stable insertion sort that is
// well-defined for any comparison.
bool observationPrecedes(const VisualTextObservation& a, const VisualTextObservation& b);
bool fieldPrecedes(const VisualFormField& a, const VisualFormField& b);
void sortObservationsInReadingOrder(std::vector<VisualTextObservation>& observations);
void sortFieldsInReadingOrder(std::vector<VisualFormField>& fields);

// Label geometry.
std::optional<std::string> normalizedLabelCandidate(std::string_view text);
bool containsBlankMarker(std::string_view text);
Rect clampedFieldBounds(const Rect& r, const Rect& pageBounds);
std::optional<Rect> explicitBlankBounds(std::string_view text, const Rect& labelBounds,
                                        const Rect& pageBounds);
std::optional<double> nearestRightTextBoundary(const Rect& labelBounds,
                                               std::span<const VisualTextObservation> observations);
bool overlapsText(const Rect& r, std::span<const VisualTextObservation> observations);
Rect fieldBoundsAvoidingText(const Rect& r, const Rect& pageBounds,
                             std::span<const VisualTextObservation> rowObservations);
// The way a label's line is written; its blank follows it that way, beside it or, under or over
// it, from the edge it starts at.
enum class WritingDirection { leftToRight, rightToLeft };
// Reflected across the page's vertical centre line: a right-to-left label's blank is placed as a
// left-to-right one on the reflected page, then reflected back.
Rect mirrored(const Rect& r, const Rect& pageBounds);
std::vector<VisualTextObservation> mirrored(std::span<const VisualTextObservation> observations,
                                            const Rect& pageBounds);
// The blank beside a label up to the next text on its row (else the margin), or below the label
// when there is no room; moved off text.
Rect candidateFieldBounds(const Rect& labelBounds, const Rect& pageBounds,
                          std::span<const VisualTextObservation> rowObservations,
                          WritingDirection direction = WritingDirection::leftToRight);
// The page's rectangle when the caller has none: the text's extent widened by 260 and 120
// points, or US Letter when there is no text.
Rect estimatedPageBounds(std::span<const VisualTextObservation> pageObservations);

// Merge and quality gate.
double overlapRatio(const Rect& a, const Rect& b);
std::vector<VisualFormField> mergeVisualFields(std::vector<VisualFormField> candidates);
std::vector<VisualFormField>
autoDetectedFieldsPassingQuality(std::span<const VisualFormField> candidates,
                                 std::span<const VisualTextObservation> observations,
                                 const PageBounds& pageBoundsByIndex);

// The shortest segment taken as a rule, in page points, whether drawn or printed in an image:
// anything shorter is a letter's stroke or a mark.
inline constexpr double minimumHorizontalLength = 24;
inline constexpr double minimumVerticalLength = 12;

// A straight drawn segment: from `from` to `to` along x at height `at` (horizontal), or along y
// at x = `at` (vertical).
struct LineSegment {
    double from = 0;
    double to = 0;
    double at = 0;
};

// Drawn lines of one page: horizontal segments as 14-point bands above them, vertical ones as
// 2-point strips, both cut to the page; the same segments as drawn, and the rectangles.
struct VectorLines {
    std::vector<Rect> horizontalLines;
    std::vector<Rect> verticalLines;
    std::vector<LineSegment> horizontalSegments;
    std::vector<LineSegment> verticalSegments;
    std::vector<Rect> rectangles;
};

// Reads the "m", "l", "re" and "h" operators in page space (each with the transformation matrix in
// effect); operators with missing or non-numeric operands are ignored.
VectorLines collectVectorLines(const PdfContentPaths& paths, const Rect& pageBounds);
bool isLikelyTableGridLine(const Rect& band, std::span<const Rect> verticalLines);
// The label of a drawn line: text on its left, or just above it (then roomAbove is the height
// between the line and the label's lowest point).
struct VectorLineLabel {
    std::string label;
    const VisualTextObservation* observation = nullptr;
    std::optional<double> roomAbove;
};
std::optional<VectorLineLabel>
labelForVectorLine(const Rect& band, std::span<const VisualTextObservation> observations);
bool containsExistingValue(const Rect& r, const VisualTextObservation& label,
                           std::span<const VisualTextObservation> observations);
// The fields of one page's drawn lines, merged and in reading order, confidence 0. The ids of
// the lines that name a field go to namingLabels when given: the label pass gives them no
// field of their own. A line that is the top or bottom edge of one of `boxes` gives none: the
// box is the blank, written inside, not on or over its edge.
std::vector<VisualFormField> detectVectorFields(const PdfContentPaths& paths,
                                                const Rect& pageBounds, std::int64_t pageIndex,
                                                std::span<const VisualTextObservation> observations,
                                                std::vector<std::string>* namingLabels = nullptr,
                                                std::span<const Rect> boxes = {});
// The same over lines found elsewhere than in the content stream.
std::vector<VisualFormField> detectVectorFields(const VectorLines& lines, const Rect& pageBounds,
                                                std::int64_t pageIndex,
                                                std::span<const VisualTextObservation> observations,
                                                std::vector<std::string>* namingLabels = nullptr,
                                                std::span<const Rect> boxes = {});
// Straight segments in page space (from, to) taken as drawn lines, with the rules and lengths
// of collectVectorLines; segments that are neither horizontal nor vertical are left out.
VectorLines linesFromSegments(std::span<const std::pair<Point, Point>> segments,
                              const Rect& pageBounds);
// Whether most of a horizontal line band lies along the top or bottom edges of the boxes.
bool isBoxEdge(const Rect& band, std::span<const Rect> boxes);

// Boxes a page draws for writing in: rectangles and the cells that two horizontal and two
// vertical lines close, with the narrow cells of a comb (one digit each) joined into one box.
// Boxes as small as a check box are left out.
std::vector<Rect> collectBoxes(const VectorLines& lines, const Rect& pageBounds);
// A text line read as the name of a drawn blank: its label with leader dots and what follows
// them, and recognition noise at its ends (bars, box glyphs), taken off; nothing for a
// sentence or a heading, which instruct or divide rather than name.
std::optional<std::string> namingLabel(std::string_view text);
bool looksLikeSentence(std::string_view text);
// The name a line gives a blank; a line that opens in lower case carries on the line just above
// it ("entity's name on line 2.)"), and the name is where that sentence starts when that line
// names anything.
std::optional<std::string> namingLabelOf(const VisualTextObservation& line,
                                         std::span<const VisualTextObservation> observations);
// Drawn blanks without the text of their own names: a name's text that reaches into its blank
// (a name on the left running past the box's edge, a name over a line closer than the field is
// high, a field turned back onto a skewed photo) leaves the blank its largest part clear of that
// text on one side. A blank left smaller than the least box the box pass takes is dropped. The
// names are read from the page's lines as the passes read them.
std::vector<VisualFormField>
clearedOfOwnNames(std::vector<VisualFormField> fields,
                  std::span<const VisualTextObservation> pageObservations);
// The fields of one page's boxes, confidence 0: an empty box is a field named by the text on its
// left or just above it; a box whose name is written inside its top gives the room under it.
// The ids of the lines that name a field go to namingLabels.
std::vector<VisualFormField> detectBoxFields(const VectorLines& lines, const Rect& pageBounds,
                                             std::int64_t pageIndex,
                                             std::span<const VisualTextObservation> observations,
                                             std::vector<std::string>* namingLabels = nullptr);

// A line that is nothing but a run of underscores: a blank printed as text.
bool isUnderscoreBlank(std::string_view text);
// One field on each run of underscores that stands as a line of its own (as the page's text
// layer gives them): named by the text just before it on its line (after it, for right-to-left
// text), else by the caption printed under it, else by the text after it. The ids of the naming
// lines go to namingLabels.
std::vector<VisualFormField>
underscoreBlankFields(std::span<const VisualTextObservation> observations, const Rect& pageBounds,
                      std::int64_t pageIndex, std::vector<std::string>* namingLabels = nullptr);

// Lines written right to left (Arabic, Hebrew): their blank lies on their left.
bool isRightToLeft(std::string_view text);
// A short right-to-left line read as a label, its colon taken off.
std::optional<std::string> rightToLeftName(std::string_view text);
// For each line of one page in reading order, whether it names no blank whatever its words:
// the lines of a block of running prose (on a page that draws blanks, also the lines wrapped
// into a paragraph), headings (centred, alone in larger type, or a title alone at the top),
// department and agency names, and footer lines (source, generator and version, page number).
// Each line is judged by its own block, never by the rest of the page or by other pages.
std::vector<bool> linesNamingNothing(std::span<const VisualTextObservation> pageLines,
                                     const Rect& pageBounds, bool drawsBlanks = false);

// A short line that names a blank on a page whose blanks are not drawn (a form library's
// flat copy): one to four words that start with a capital, with no sentence in them.
bool isShortName(std::string_view text);
// A wordy name without a colon (five to nine words from a capital, no sentence): on a page whose
// blanks are not drawn it names the blank under or over it, never one beside it.
bool isWordyName(std::string_view text);
// The blank of a label without a colon (which points the way it is written) whose column leaves
// room for one before the next line: under a top label, over a bottom label (readsAsBottomLabel),
// from the edge the label starts at; nothing when the room is no more than the spacing of rows.
std::optional<Rect>
blankOverOrUnderLabel(const Rect& labelBounds, std::string_view text, const Rect& pageBounds,
                      std::span<const VisualTextObservation> pageObservations,
                      WritingDirection direction = WritingDirection::leftToRight);

// What the drawn-blank passes found on each page, for the label pass.
struct LabelPassPages {
    // Pages with no drawn or printed blanks: a short name is a label too, and a label's blank
    // may lie under it.
    std::span<const std::int64_t> labelOnly;
    // Pages where the drawn-blank passes found blanks: forms, whatever prose they carry.
    std::span<const std::int64_t> withDrawnBlanks;
    // The vertical rules each page draws (dividers, the sides of boxes) as thin strips.
    const std::map<std::int64_t, std::vector<Rect>>* verticalRules = nullptr;
};
// A guessed blank kept on its label's side of the vertical rules drawn through it (a box's
// side, a column's divider) and clear of the column of text left of its label, which clamping
// to the page's margin may otherwise carry it into.
Rect withinLabelColumn(const Rect& field, const Rect& labelBounds,
                       std::span<const VisualTextObservation> pageObservations,
                       std::span<const Rect> verticalRules);
// Whether a label with room for its blank under it is rather the bottom label of the blank over
// it: the labels of its column stand a blank apart, and the first of them leaves room for one
// over it too, where a top label stands close under the text that heads its column.
bool readsAsBottomLabel(const Rect& labelBounds,
                        std::span<const VisualTextObservation> pageObservations);

// The label pass, with the lines whose ids are in skippedLabels read as text but never as labels.
std::vector<VisualFormField> labelFields(std::span<const VisualTextObservation> observations,
                                         const PageBounds& pageBoundsByIndex,
                                         std::span<const std::string> skippedLabels,
                                         const LabelPassPages& pages = {});

// Calibration.
std::string normalizeForMatching(std::string_view text);
double labelSimilarity(std::string_view a, std::string_view b);
const VisualTextObservation*
bestObservation(const VisualFormField& field,
                std::span<const VisualTextObservation> pageObservations);

} // namespace orvane::VisualFormEngine::detail
