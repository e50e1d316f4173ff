#pragma once

#include "core/common/Error.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class PDFPageOperationErrorCase {
    invalidPageIndex = 1,
    fieldNameCollision = 2,
    emptyInput = 3,
    invalidRange = 4,
    signedDocument = 5,
    outputCouldNotBeReopened = 6,
};

// Failures of page operations (merging here, the other page operations in the document
// services). Domain "OrvaneDesk.PDFPageOperations", the case as code. Equal when case and payload
// are.
class PDFPageOperationError : public Error {
  public:
    static constexpr std::string_view errorDomain = "OrvaneDesk.PDFPageOperations";

    explicit PDFPageOperationError(PDFPageOperationErrorCase errorCase);
    static PDFPageOperationError invalidPageIndex(int pageIndex);
    // The names are listed sorted, each once.
    static PDFPageOperationError fieldNameCollision(std::vector<std::string> names);

    PDFPageOperationErrorCase errorCase() const { return m_case; }
    int pageIndex() const { return m_pageIndex; }
    const std::vector<std::string>& fieldNames() const { return m_fieldNames; }

    bool operator==(const PDFPageOperationError& other) const
    {
        return m_case == other.m_case && m_pageIndex == other.m_pageIndex &&
               m_fieldNames == other.m_fieldNames;
    }

  private:
    PDFPageOperationError(PDFPageOperationErrorCase errorCase, int pageIndex,
                          std::vector<std::string> names);

    PDFPageOperationErrorCase m_case;
    int m_pageIndex = 0;
    std::vector<std::string> m_fieldNames;
};

} // namespace orvane
