#pragma once

#include "core/pdf/PdfGeometry.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

class PdfDocument;

// A content stream's transformation matrix [a b c d e f]: a point (x, y) goes to
// (a x + c y + e, b x + d y + f).
struct PdfMatrix {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double e = 0;
    double f = 0;

    bool operator==(const PdfMatrix&) const = default;

    PdfPoint apply(PdfPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // This matrix applied first, then `outer`: what "cm" makes of the matrix in effect.
    PdfMatrix then(const PdfMatrix& outer) const
    {
        return {a * outer.a + b * outer.c,           a * outer.b + b * outer.d,
                c * outer.a + d * outer.c,           c * outer.b + d * outer.d,
                e * outer.a + f * outer.c + outer.e, e * outer.b + f * outer.d + outer.f};
    }
};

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
    PdfPathOperation() = default;
    PdfPathOperation(PdfPathOperator which, std::vector<std::optional<double>> values,
                     PdfMatrix transform = {})
        : op(which), operands(std::move(values)), matrix(transform)
    {
    }

    PdfPathOperator op = PdfPathOperator::moveTo;
    // The operands written since the previous operator, in stream order; nullopt for an operand
    // that is not a number (a string, name, array, ...). Too few or too many are kept as written.
    std::vector<std::optional<double>> operands;
    // The transformation in effect ("q", "Q" and "cm" before it): maps the operands to page space.
    PdfMatrix matrix;

    bool operator==(const PdfPathOperation&) const = default;
};

// The path operators of one page's content streams (the page's own /Contents, joined in order;
// form XObjects are not entered), with their operands exactly as written and the transformation
// matrix in effect for each; no other graphics state and no clipping is applied.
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
