/*
 * Estimates the dashing and soft-mask work a page asks for, without drawing anything. Content
 * bytes are tokenized into a compact Program, which Counter::run then replays with a minimal
 * graphics state, a path length and a stack of resource dictionaries. Parsing is kept apart from
 * replaying so that a form drawn many times is tokenized once. drawingWork passes the page content
 * first and the annotations after it to a single Counter, whose totals, step count and form cache
 * are shared by those runs, so the limits hold for the page as a whole.
 */
#include "core/pdf/detail/drawing/PdfDashedStrokes.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_QPDFTokenizer.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::pdf::detail {

namespace {

// Splash reads no more than this many entries of a dash array.
constexpr std::size_t dashEntriesRead = 20;
// Operators executed per page, form XObjects counted each time they are drawn: a page that
// needs more would keep poppler busy for long anyway.
constexpr std::size_t maxSteps = 20'000'000;
// Compared with the depth of the content doing the drawing, which is 0 for the page: 33 nested
// forms are entered and a 34th is skipped.
constexpr int maxFormDepth = 32;
// Bounds the memory that repeated q operators can take. It applies to each run separately, because
// the stack is local to run.
constexpr std::size_t maxSavedStates = 10'000;
// The dash array poppler uses for a dashed border that states none.
constexpr double defaultBorderDash = 3;

// Operators are grouped by their effect on the count: plain fills share endPath because they drop
// the path without stroking it, and even-odd variants share the value of their nonzero forms.
enum class Op : std::uint8_t {
    save,
    restore,
    dash,
    extGState,
    xObject,
    moveTo,
    lineTo,
    curveTo,
    curveFromCurrent,
    curveToEnd,
    rectangle,
    closePath,
    stroke,
    closeAndStroke,
    fillAndStroke,
    closeFillAndStroke,
    endPath,
};

// An operator missing here has no effect on the count. cm is not needed, since path and dash
// lengths are both in user space and scaling leaves their ratio alone. The size is spelled out, so
// it must change with the entries; one too large would add empty entries.
constexpr std::array<std::pair<std::string_view, Op>, 22> operators{{
    {"q", Op::save},
    {"Q", Op::restore},
    {"d", Op::dash},
    {"gs", Op::extGState},
    {"Do", Op::xObject},
    {"m", Op::moveTo},
    {"l", Op::lineTo},
    {"c", Op::curveTo},
    {"v", Op::curveFromCurrent},
    {"y", Op::curveToEnd},
    {"re", Op::rectangle},
    {"h", Op::closePath},
    {"S", Op::stroke},
    {"s", Op::closeAndStroke},
    {"B", Op::fillAndStroke},
    {"B*", Op::fillAndStroke},
    {"b", Op::closeFillAndStroke},
    {"b*", Op::closeFillAndStroke},
    {"n", Op::endPath},
    {"f", Op::endPath},
    {"F", Op::endPath},
    {"f*", Op::endPath},
}};

// Numeric operands each operator takes; the last ones written are used, as poppler does.
std::size_t operandCount(Op op)
{
    // Zero covers operators without numbers, and also d, gs and Do, whose operands add() takes in
    // branches of its own.
    switch (op) {
    case Op::moveTo:
    case Op::lineTo:
        return 2;
    case Op::curveFromCurrent:
    case Op::curveToEnd:
    case Op::rectangle:
        return 4;
    case Op::curveTo:
        return 6;
    default:
        return 0;
    }
}

// Refers to its operands by index, not by pointer, because the vectors in Program may reallocate
// while it is being built.
struct Instruction {
    Op op = Op::endPath;
    // Into Program::numbers (operands, or a dash array) or, for gs and Do, Program::names.
    std::uint32_t first = 0;
    // Read back only for d. Path operators use a fixed number of operands that add() has already
    // checked, and gs and Do leave this at 0.
    std::uint32_t count = 0;
};

// The operators of one content stream that matter for dashed strokes, read once per stream.
struct Program {
    std::vector<Instruction> instructions;
    std::vector<double> numbers;
    std::vector<std::string> names;
};

// Gathers operands until an operator word consumes them, as PDF content is written in postfix
// order. It writes into a Program owned by the caller, which must outlive it.
class ProgramBuilder : public QPDFObjectHandle::TokenFilter {
  public:
    explicit ProgramBuilder(Program& program) : m_program(program) {}

    void handleToken(QPDFTokenizer::Token const& token) override
    {
        using T = QPDFTokenizer;
        switch (token.getType()) {
        case T::tt_space:
        case T::tt_comment:
        case T::tt_eof:
        case T::tt_bad:
            return;
        case T::tt_array_open:
        case T::tt_dict_open:
        case T::tt_brace_open:
            // Arrays, dictionaries and braces share one depth, and only the outermost opening
            // starts a new list. In [3 [9] 2] the 9 sits at depth 2 and is dropped, leaving 3 and
            // 2.
            if (++m_nesting == 1) {
                m_array.clear();
            }
            return;
        case T::tt_array_close:
        case T::tt_dict_close:
        case T::tt_brace_close:
            if (m_nesting > 0) {
                --m_nesting;
            }
            // Stands for the whole array or dictionary as an operand that is not a number, so that
            // add() rejects a path operator whose operands would include it: 1 [2] m is dropped.
            m_operands.push_back(std::nullopt);
            return;
        case T::tt_integer:
        case T::tt_real:
            if (m_nesting == 0) {
                m_operands.push_back(parseNumber(token.getValue()));
            } else if (m_nesting == 1) {
                // A number that cannot be parsed still takes its place as 0, so it counts towards
                // the entries read.
                m_array.push_back(parseNumber(token.getValue()).value_or(0));
            }
            return;
        case T::tt_name:
            if (m_nesting == 0) {
                m_name = token.getValue();
                m_operands.push_back(std::nullopt);
            }
            return;
        case T::tt_word:
            if (m_nesting == 0) {
                handleOperator(token.getValue());
            }
            return;
        default:
            if (m_nesting == 0) {
                m_operands.push_back(std::nullopt);
            }
            return;
        }
    }

  private:
    void handleOperator(std::string_view word)
    {
        const auto found = std::find_if(operators.begin(), operators.end(),
                                        [&](const auto& entry) { return entry.first == word; });
        if (found != operators.end()) {
            add(found->second);
        }
        // Cleared after unknown operators too, so operands never carry over: in 5 w 2 m the m has
        // one operand and is dropped, not read as the point (5, 2).
        m_operands.clear();
        m_array.clear();
        m_name.clear();
    }

    // Records an operator only when its operands are complete, which is what lets run index
    // numbers and names without checking them again.
    void add(Op op)
    {
        Instruction instruction{op, static_cast<std::uint32_t>(m_program.numbers.size()), 0};
        if (op == Op::dash) {
            // The phase after the array is ignored, as it shifts the pattern without changing the
            // array's total.
            const std::size_t entries = std::min(m_array.size(), dashEntriesRead);
            m_program.numbers.insert(m_program.numbers.end(), m_array.begin(),
                                     m_array.begin() + static_cast<std::ptrdiff_t>(entries));
            instruction.count = static_cast<std::uint32_t>(entries);
        } else if (op == Op::extGState || op == Op::xObject) {
            if (m_name.empty()) {
                return;
            }
            instruction.first = static_cast<std::uint32_t>(m_program.names.size());
            m_program.names.push_back(m_name);
        } else if (const std::size_t needed = operandCount(op); needed > 0) {
            if (m_operands.size() < needed) {
                return;
            }
            // With 7 1 2 before m, two operands are needed, so i goes from 1 to 2 and the point is
            // (1, 2).
            for (std::size_t i = m_operands.size() - needed; i < m_operands.size(); ++i) {
                if (!m_operands[i]) {
                    // Numbers already copied stay behind unused; the next instruction takes its
                    // first index from the grown vector, so it is not misaligned.
                    return;
                }
                m_program.numbers.push_back(*m_operands[i]);
            }
            instruction.count = static_cast<std::uint32_t>(needed);
        }
        m_program.instructions.push_back(instruction);
    }

    Program& m_program;
    std::vector<std::optional<double>> m_operands;
    std::vector<double> m_array;
    std::string m_name;
    int m_nesting = 0;
};

Program buildProgram(const std::string& content)
{
    Program program;
    ProgramBuilder builder(program);
    try {
        Pl_QPDFTokenizer tokenizer("content", &builder);
        tokenizer.write(reinterpret_cast<const unsigned char*>(content.data()), content.size());
        tokenizer.finish();
    } catch (const std::exception&) {
        // What was read before the damage is kept.
    }
    return program;
}

// The decoded data of a stream, or nothing when it cannot be decoded (poppler draws nothing of
// it either).
std::string streamData(QPDFObjectHandle stream)
{
    if (!stream.isStream()) {
        return {};
    }
    try {
        // This level undoes lossless filters but not lossy image ones; data that cannot be decoded
        // makes qpdf throw, which ends as empty content.
        const auto buffer = stream.getStreamData(qpdf_dl_specialized);
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::exception&) {
        return {};
    }
}

// The total of a dash array as Splash reads it (negative entries count as 0); 0 draws solid.
double dashTotal(const double* entries, std::size_t count)
{
    double total = 0;
    for (std::size_t i = 0; i < count && i < dashEntriesRead; ++i) {
        // For example, 3 -1 2 totals 5.
        total += std::max(0.0, entries[i]);
    }
    return total;
}

double dashTotalOf(QPDFObjectHandle array)
{
    if (!array.isArray()) {
        return 0;
    }
    std::vector<double> entries;
    for (auto& item : array.aitems()) {
        if (entries.size() == dashEntriesRead) {
            break;
        }
        // Entries that are not numbers become 0 and still use up one of the entries read.
        entries.push_back(item.isNumber() ? item.getNumericValue() : 0);
    }
    return dashTotal(entries.data(), entries.size());
}

double distance(double x0, double y0, double x1, double y1)
{
    return std::hypot(x1 - x0, y1 - y0);
}

// The length of a polyline given as a flat array of coordinates.
double polylineLength(QPDFObjectHandle coordinates)
{
    if (!coordinates.isArray()) {
        return 0;
    }
    std::vector<double> values;
    for (auto& item : coordinates.aitems()) {
        values.push_back(item.isNumber() ? item.getNumericValue() : 0);
    }
    double length = 0;
    // The coordinates 0 0 3 4 3 10 give 5 + 6 = 11. Fewer than two points give 0, and a trailing x
    // without its y is ignored.
    for (std::size_t i = 2; i + 1 < values.size(); i += 2) {
        length += distance(values[i - 2], values[i - 1], values[i], values[i + 1]);
    }
    return length;
}

struct GraphicsState {
    // The dash array's total; 0 for solid lines.
    double dashTotal = 0;
};

// Keeps a running length instead of the points. moveTo leaves the length alone because one stroke
// paints all the subpaths built so far; the start point is kept for close.
struct Path {
    double length = 0;
    double x = 0;
    double y = 0;
    double startX = 0;
    double startY = 0;

    void moveTo(double toX, double toY)
    {
        x = startX = toX;
        y = startY = toY;
    }
    void lineTo(double toX, double toY)
    {
        length += distance(x, y, toX, toY);
        x = toX;
        y = toY;
    }
    void close() { lineTo(startX, startY); }
};

// Accumulates over several runs and is meant for one page. Once a limit is passed, the totals are
// only known to be above it and are not full counts.
class Counter {
  public:
    Counter(double limit, double softMaskLimit) : m_limit(limit), m_softMaskLimit(softMaskLimit) {}

    // A count equal to its limit is not over, and an infinite limit is never passed.
    bool isOver() const { return m_cycles > m_limit || m_softMasks > m_softMaskLimit; }
    double cycles() const { return m_cycles; }
    double softMasks() const { return m_softMasks; }

    void runContent(const std::string& content, QPDFObjectHandle resources)
    {
        const Program program = buildProgram(content);
        std::vector<QPDFObjectHandle> resourceChain{resources};
        GraphicsState state;
        run(program, resourceChain, state, 0);
    }

    // A form XObject or appearance stream drawn with a fresh graphics state.
    void runForm(QPDFObjectHandle form)
    {
        std::vector<QPDFObjectHandle> resourceChain;
        GraphicsState state;
        drawForm(form, resourceChain, state, 0);
    }

    void addStroke(double length, double total)
    {
        if (total <= 0 || length <= 0) {
            return;
        }
        const double cycles = length / total;
        // A length of 300 with a dash total of 6 adds 50 cycles. Overflow and NaN become infinity,
        // because a NaN total would compare false in isOver and switch the limit off.
        m_cycles += std::isfinite(cycles) ? cycles : std::numeric_limits<double>::infinity();
    }

  private:
    void drawForm(QPDFObjectHandle form, std::vector<QPDFObjectHandle>& resourceChain,
                  GraphicsState& state, int depth)
    {
        if (!form.isStream() || depth > maxFormDepth) {
            return;
        }
        const QPDFObjGen id = form.getObjGen();
        // Stops a form that draws itself, directly or through others. Only forms still being run
        // are skipped, so one drawn twice in succession counts twice.
        if (std::find(m_active.begin(), m_active.end(), id) != m_active.end()) {
            return;
        }
        // Nested forms add to this map while the program found here is still running, so the
        // container must keep its elements in place on insertion, as std::map does.
        auto found = m_programs.find(id);
        if (found == m_programs.end()) {
            found = m_programs.emplace(id, buildProgram(streamData(form))).first;
        }
        m_active.push_back(id);
        // Pushed whether or not the form has resources, so that the pop below always matches.
        resourceChain.push_back(keyOf(form.getDict(), "/Resources"));
        run(found->second, resourceChain, state, depth + 1);
        resourceChain.pop_back();
        m_active.pop_back();
    }

    // Searches from the innermost form outwards, so a name the form's own resources lack is looked
    // up in those of the content drawing it.
    static QPDFObjectHandle lookUp(const std::vector<QPDFObjectHandle>& resourceChain,
                                   const std::string& category, const std::string& name)
    {
        for (auto it = resourceChain.rbegin(); it != resourceChain.rend(); ++it) {
            auto entry = keyOf(keyOf(*it, category), name);
            if (!entry.isNull()) {
                return entry;
            }
        }
        return QPDFObjectHandle::newNull();
    }

    void run(const Program& program, std::vector<QPDFObjectHandle>& resourceChain,
             GraphicsState& state, int depth)
    {
        // The saved states and the path belong to this run alone: a surplus Q in a form cannot pop
        // its caller's states, and a form does not disturb a path its caller has begun.
        std::vector<GraphicsState> saved;
        Path path;
        for (const Instruction& instruction : program.instructions) {
            // Checked before each instruction, so passing a limit deep inside nested forms also
            // ends the runs that drew them.
            if (isOver()) {
                return;
            }
            if (++m_steps > maxSteps) {
                // Infinity puts the result above any finite limit. The step count is not reset
                // between runs, so later runs stop at their first instruction.
                m_cycles = std::numeric_limits<double>::infinity();
                return;
            }
            const double* n = program.numbers.data() + instruction.first;
            switch (instruction.op) {
            case Op::save:
                if (saved.size() < maxSavedStates) {
                    saved.push_back(state);
                }
                break;
            case Op::restore:
                if (!saved.empty()) {
                    state = saved.back();
                    saved.pop_back();
                }
                break;
            case Op::dash:
                state.dashTotal = dashTotal(n, instruction.count);
                break;
            case Op::extGState: {
                auto parameters =
                    lookUp(resourceChain, "/ExtGState", program.names[instruction.first]);
                // Only a dictionary sets a mask; the name /None, which removes one, is not
                // counted.
                if (keyOf(parameters, "/SMask").isDictionary()) {
                    ++m_softMasks;
                }
                auto dash = keyOf(parameters, "/D");
                // Here /D holds the dash array and then its phase, so the array is item 0. Without
                // /D the current dash stays in force.
                if (dash.isArray() && dash.getArrayNItems() >= 1) {
                    state.dashTotal = dashTotalOf(dash.getArrayItem(0));
                }
                break;
            }
            case Op::xObject: {
                auto form = lookUp(resourceChain, "/XObject", program.names[instruction.first]);
                if (form.isStream() && keyOf(form.getDict(), "/Subtype").isNameAndEquals("/Form")) {
                    // A form draws inside q ... Q of its own.
                    GraphicsState inner = state;
                    drawForm(form, resourceChain, inner, depth);
                }
                break;
            }
            case Op::moveTo:
                path.moveTo(n[0], n[1]);
                break;
            case Op::lineTo:
                path.lineTo(n[0], n[1]);
                break;
            case Op::curveTo:
                path.lineTo(n[0], n[1]);
                path.lineTo(n[2], n[3]);
                path.lineTo(n[4], n[5]);
                break;
            case Op::curveFromCurrent:
            // v takes the current point as its first control point and y takes the end point as
            // its second, so either way the control polygon has just two legs with length.
            case Op::curveToEnd:
                path.lineTo(n[0], n[1]);
                path.lineTo(n[2], n[3]);
                break;
            case Op::rectangle:
                path.moveTo(n[0], n[1]);
                // Adds the perimeter directly, with abs because width and height may be negative:
                // 0 0 10 5 re adds 30. The current point stays at the corner, so a following h
                // adds nothing.
                path.length += 2 * (std::abs(n[2]) + std::abs(n[3]));
                break;
            case Op::closePath:
                path.close();
                break;
            case Op::closeAndStroke:
            case Op::closeFillAndStroke:
                path.close();
                [[fallthrough]];
            case Op::stroke:
            case Op::fillAndStroke:
                addStroke(path.length, state.dashTotal);
                // Painting uses up the path, so its length must not count again in the next
                // stroke.
                path = Path{};
                break;
            case Op::endPath:
                path = Path{};
                break;
            }
        }
    }

    double m_limit;
    double m_softMaskLimit;
    double m_cycles = 0;
    double m_softMasks = 0;
    std::size_t m_steps = 0;
    std::map<QPDFObjGen, Program> m_programs;
    // The forms being run, outermost first; drawForm pushes and pops it in step with the resource
    // chain.
    std::vector<QPDFObjGen> m_active;
};

std::string pageContent(QPDFObjectHandle page)
{
    auto contents = page.getKey("/Contents");
    if (contents.isStream()) {
        return streamData(contents);
    }
    std::string content;
    if (contents.isArray()) {
        for (auto& part : contents.aitems()) {
            content += streamData(part);
            // The parts form one program, since operands and q ... Q pairs may span them. The
            // newline keeps the last token of one part from joining the first of the next.
            content += '\n';
        }
    }
    return content;
}

std::optional<QPDFObjectHandle> normalAppearance(QPDFObjectHandle annotation)
{
    auto normal = keyOf(keyOf(annotation, "/AP"), "/N");
    if (normal.isStream()) {
        return normal;
    }
    // /N may instead be a dictionary of appearances by state, as for a check box, with /AS naming
    // the current one.
    auto state = keyOf(annotation, "/AS");
    if (normal.isDictionary() && state.isName()) {
        auto stream = normal.getKey(state.getName());
        if (stream.isStream()) {
            return stream;
        }
    }
    return std::nullopt;
}

// The dash total of a dashed annotation border (/BS with style /D, or a dash array in /Border);
// 0 for other borders.
double borderDashTotal(QPDFObjectHandle annotation)
{
    auto style = keyOf(annotation, "/BS");
    if (keyOf(style, "/S").isNameAndEquals("/D")) {
        auto dash = keyOf(style, "/D");
        // An explicit array is used even if its total is 0, which then counts as solid.
        return dash.isArray() ? dashTotalOf(dash) : defaultBorderDash;
    }
    auto border = keyOf(annotation, "/Border");
    // The dash array is the optional fourth element, after the two corner radii and the width. It
    // is also consulted when /BS exists but is not dashed.
    if (border.isArray() && border.getArrayNItems() >= 4) {
        return dashTotalOf(border.getArrayItem(3));
    }
    return 0;
}

// What poppler strokes when it draws a border or shape of its own for the annotation: the
// outline of its rectangle, and its line, vertices or ink paths.
double generatedOutlineLength(QPDFObjectHandle annotation)
{
    // Adds up every shape the annotation has keys for, whatever its subtype, which errs towards a
    // higher count. A rectangle of 100 by 20 alone gives 240.
    double length = 0;
    if (const auto rect = rectOf(keyOf(annotation, "/Rect"))) {
        length += 2 * (rect->width + rect->height);
    }
    length += polylineLength(keyOf(annotation, "/L"));
    length += polylineLength(keyOf(annotation, "/Vertices"));
    if (auto ink = keyOf(annotation, "/InkList"); ink.isArray()) {
        for (auto& stroke : ink.aitems()) {
            length += polylineLength(stroke);
        }
    }
    return length;
}

} // namespace

// Returns exact totals only while both are within their limits; after that, remaining annotations
// are skipped.
PageDrawingWork drawingWork(QPDFObjectHandle page, double dashLimit, double softMaskLimit)
{
    Counter counter(dashLimit, softMaskLimit);
    counter.runContent(pageContent(page), inheritedPageValue(page, "/Resources"));
    auto annots = keyOf(page, "/Annots");
    if (annots.isArray()) {
        for (auto& annotation : annots.aitems()) {
            if (counter.isOver()) {
                break;
            }
            if (!annotation.isDictionary()) {
                continue;
            }
            if (const auto appearance = normalAppearance(annotation)) {
                counter.runForm(*appearance);
            }
            // poppler draws its own appearance where there is none, and for every field of a
            // form that asks viewers to draw them: counted whether or not it will.
            counter.addStroke(generatedOutlineLength(annotation), borderDashTotal(annotation));
        }
    }
    return {counter.cycles(), counter.softMasks()};
}

double dashCycles(QPDFObjectHandle page, double limit)
{
    // The infinite mask limit means that only dash cycles or the step bound can end the count
    // early.
    return drawingWork(page, limit, std::numeric_limits<double>::infinity()).dashCycles;
}

} // namespace orvane::pdf::detail
