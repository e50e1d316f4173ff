#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumCoding.h"

namespace orvane {

// The kind of export handed to an output writer.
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

namespace FormOutputOperations {
constexpr auto rawValues = EnumCoding::table<FormOutputOperation>({
    {FormOutputOperation::editablePDF, "editablePDF"},
    {FormOutputOperation::cleanPDF, "cleanPDF"},
    {FormOutputOperation::fdf, "fdf"},
    {FormOutputOperation::xfdf, "xfdf"},
    {FormOutputOperation::fieldDataCSV, "fieldDataCSV"},
    {FormOutputOperation::fieldDataJSON, "fieldDataJSON"},
    {FormOutputOperation::visualPDF, "visualPDF"},
    {FormOutputOperation::docxSingle, "docxSingle"},
    {FormOutputOperation::businessGenerationPackage, "businessGenerationPackage"},
    {FormOutputOperation::businessRecoveryPackage, "businessRecoveryPackage"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::string_view rawValue(FormOutputOperation operation);
// "fdf", "xfdf", "csv" or "json" for the four field-data kinds; none for every other kind.
std::optional<std::string_view> fieldDataFormatIdentifier(FormOutputOperation operation);
} // namespace FormOutputOperations

// Puts one finished export on disk. Callers build the whole output first and report success only
// after write returns. Implementations may be called from any thread.
class FormOutputWriting {
  public:
    virtual ~FormOutputWriting() = default;

    // Throws orvane::Error when the bytes cannot be written; the destination then keeps what it
    // held before.
    virtual void write(std::string_view bytes, const std::filesystem::path& destination,
                       FormOutputOperation operation) const = 0;
    // The bytes now at the destination, for the read-back that comes before any success is
    // reported. By default the file as the disk gives it; throws orvane::Error (FileIO) when it
    // cannot be read.
    virtual std::string readBack(const std::filesystem::path& destination) const;
};

// Replaces the destination atomically, whatever the kind; creates no folder and verifies nothing.
class DirectFormOutputWriter final : public FormOutputWriting {
  public:
    void write(std::string_view bytes, const std::filesystem::path& destination,
               FormOutputOperation operation) const override;
};

} // namespace orvane
