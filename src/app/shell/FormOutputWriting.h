#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvane {

// The kinds of export that reach the disk through an output writer.
enum class FormOutputOperation {
    editablePDF,
    cleanPDF,
    fdf,
    xfdf,
    fieldDataCSV,
    fieldDataJSON,
    visualPDF,
    docxSingle,
    businessGenerationPackage,
    businessRecoveryPackage,
};

// "fdf", "xfdf", "csv" or "json" for the field-data kinds; none for the others.
std::optional<std::string_view> fieldDataFormatIdentifier(FormOutputOperation operation);

// Writes one complete export to the destination the user chose. Implementations replace the
// destination atomically: a reader sees the old file or the whole new one, never a part. Throws
// orvane::Error when the write fails; the destination then keeps what it held.
class FormOutputWriting {
  public:
    virtual ~FormOutputWriting() = default;
    virtual void write(std::string_view bytes, const std::filesystem::path& destination,
                       FormOutputOperation operation) = 0;
};

} // namespace orvane
