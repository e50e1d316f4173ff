/*
 * Builds the errors of page operations: each carries a case, the payload that case needs and a
 * sentence made from both. The factories prepare the payload and pass it to the private
 * constructor, which writes the sentence once, at construction.
 */
#include "core/documents/PDFPageOperationError.h"

#include <algorithm>

#include "core/common/Text.h"

namespace orvane {

namespace {

using Case = PDFPageOperationErrorCase;

std::string sentenceFor(Case errorCase, int pageIndex, const std::vector<std::string>& names)
{
    switch (errorCase) {
    case Case::invalidPageIndex:
        // Page indexes count from 0 and the sentence from 1, so index 4 reads "Page 5". Widening
        // before adding keeps the largest int from overflowing.
        return "Page " + std::to_string(static_cast<long long>(pageIndex) + 1) +
               " is outside the document.";
    case Case::fieldNameCollision:
        return "The operation would duplicate form fields: " + Text::join(names, ", ") + ".";
    case Case::emptyInput:
        return "At least one PDF is required.";
    case Case::invalidRange:
        return "The selected page range is invalid.";
    case Case::signedDocument:
        return "This PDF appears to contain a digital signature; page editing was stopped to "
               "preserve it.";
    case Case::outputCouldNotBeReopened:
        return "The generated PDF could not be reopened for verification.";
    }
    // Reached only by a value outside the enumerators, which a cast can produce.
    return "The PDF pages could not be changed.";
}

} // namespace

PDFPageOperationError::PDFPageOperationError(PDFPageOperationErrorCase errorCase)
    : PDFPageOperationError(errorCase, 0, {})
{
}

// The base class is initialised before the members, so the sentence reads the names before they
// are moved into m_fieldNames.
PDFPageOperationError::PDFPageOperationError(PDFPageOperationErrorCase errorCase, int pageIndex,
                                             std::vector<std::string> names)
    : Error(std::string(errorDomain), static_cast<int>(errorCase),
            sentenceFor(errorCase, pageIndex, names)),
      m_case(errorCase), m_pageIndex(pageIndex), m_fieldNames(std::move(names))
{
}

PDFPageOperationError PDFPageOperationError::invalidPageIndex(int pageIndex)
{
    return PDFPageOperationError(Case::invalidPageIndex, pageIndex, {});
}

PDFPageOperationError PDFPageOperationError::fieldNameCollision(std::vector<std::string> names)
{
    // std::unique drops only adjacent repeats, hence the sort first: b, a, b becomes a, b. It also
    // makes errors with the same names in another order compare equal.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return PDFPageOperationError(Case::fieldNameCollision, 0, std::move(names));
}

} // namespace orvane
