#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace orvane {

class PdfDocument;

// Path construction and painting operators of a content stream.
enum class PdfPathOperator {
    moveTo,                    // m
    lineTo,                    // l
    curveTo,                   // c
    curveToReplicateStart,     // v
    curveToReplicateEnd,       // y
    rectangle,                 // re
    closePath,                 // h
    stroke,                    // S
    closeAndStroke,            // s
    fill,                      // f
    fillObsolete,              // F
    fillEvenOdd,               // f*
    fillAndStroke,             // B
    fillAndStrokeEvenOdd,      // B*
    closeFillAndStroke,        // b
    closeFillAndStrokeEvenOdd, // b*
    endPath,                   // n
};

// The operator as written in a content stream ("re", "f*").
std::string_view token(PdfPathOperator op);

struct PdfPathOperation {
    PdfPathOperator op = PdfPathOperator::moveTo;
    // The operands written since the previous operator, in stream order; nullopt for an operand
    // that is not a number (a string, name, array, ...). Too few or too many are kept as written.
    std::vector<std::optional<double>> operands;

    bool operator==(const PdfPathOperation&) const = default;
};

// The path operators of one page's content streams (the page's own /Contents, joined in order;
// form XObjects are not entered), with their operands exactly as written: no transformation,
// graphics state or clipping is applied.
struct PdfContentPaths {
    std::vector<PdfPathOperation> operations;
    // False when reading stopped early at a syntax error or a stream that could not be decoded;
    // the operations before that point are kept.
    bool isComplete = true;

    bool operator==(const PdfContentPaths&) const = default;

    // Empty and complete for a locked document or a page index out of range. Throws Error damaged
    // when the PDF library fails on the page's objects.
    static PdfContentPaths read(const PdfDocument& document, int pageIndex);
};

} // namespace orvane
