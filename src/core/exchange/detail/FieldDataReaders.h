#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/KeptBytesBudget.h"
#include "core/documents/PDFFormField.h"
#include "core/exchange/PDFFieldExchangeResult.h"

// The readers of the four field-data formats and the rules they share. Every reader treats its
// input as untrusted: it checks the size first and fails with PDFFieldDataExchangeError::malformed
// and a sentence; nothing of a rejected file is used.
namespace orvane::exchange::detail {

// 50 MB; larger files are refused before they are decoded.
constexpr std::size_t maximumFieldDataFileBytes = 52'428'800;

// The names and values a reader builds may add up to this many times the file's size, plus a
// little for small files, and never past the common absolute cap; past it the file is refused. A
// value shared by reference or a name joined down a deep hierarchy would otherwise turn a small
// file into gigabytes.
constexpr std::size_t builtBytesPerFileByte = 16;
constexpr std::size_t builtBytesAllowance = 1'048'576;

// Counts what a reader builds against the budget of its file.
class BuiltBytesBudget {
  public:
    // `document` names the file in the refusal: "The FDF document".
    BuiltBytesBudget(std::size_t fileBytes, std::string document);
    // Whether the bytes fit in what is left (and counts them when they do).
    bool tryCharge(std::size_t bytes);
    // As tryCharge, failing with the refusal when they do not fit.
    void charge(std::size_t bytes);
    // Fails with PDFFieldDataExchangeError::malformed and the sentence that says why.
    [[noreturn]] void refuse() const;

  private:
    KeptBytesBudget m_kept;
    std::string m_document;
};

// One name and value as an FDF or XFDF file gives them.
struct FieldDataPair {
    std::string name;
    std::string value;
    // FDF gives a button's state as a name object and an /Opt entry as a string; XFDF has text
    // alone.
    bool isStateName = false;
    // The value holds two or more selections (an FDF array, repeated XFDF <value> elements) in
    // the form of ListSelections; a field that is no multi-select list takes the first.
    bool isSelections = false;
    // The same name and value, however written.
    bool operator==(const FieldDataPair& other) const
    {
        return name == other.name && value == other.value;
    }
};

// One row of a CSV or one element of a JSON field-data file.
struct FieldDataEntry {
    std::optional<std::string> fieldID;
    std::optional<std::string> fieldName;
    std::string value;
    bool operator==(const FieldDataEntry&) const = default;
};

struct JsonFieldData {
    std::optional<std::string> formID;
    std::vector<FieldDataEntry> entries;
    bool operator==(const JsonFieldData&) const = default;
};

// The pairs in file order; names may repeat (see mergeRepeatedNames). The file is read as bytes:
// its objects with the PDF syntax, /Fields and their /Kids joined into dotted names, strings as
// PDF text strings (UTF-16BE or UTF-8 with a byte order mark, UTF-8, else PDFDocEncoding), and
// names, numbers and the first element of an array as values. Names of fields whose value or
// partial name cannot be read go to `unreadable`; a file whose syntax is broken is refused.
std::vector<FieldDataPair> parseFDF(std::string_view data,
                                    std::vector<std::string>* unreadable = nullptr);
// The pairs in document order; names may repeat. Documents with a document type declaration are
// refused, so no entity is ever declared, let alone resolved.
std::vector<FieldDataPair> parseXFDF(std::string_view data);

// Whether the open form's fields of this name are the widgets of one radio group or one check
// box: there is at least one, and all are radio buttons or all are check boxes.
bool isButtonGroupName(std::string_view name, std::span<const PDFFormField> fields);
// The value to keep when a name arrives a second time: the earlier one when both agree, the one
// that is on when the name is a button group and the other is "Off"; none when they conflict.
std::optional<std::string> reconciledValue(const std::string& earlier, const std::string& later,
                                           bool isButtonGroup);
// One value per name; a name whose values conflict fails with "<FORMAT> contains duplicate field
// <name>.".
std::map<std::string, std::string> mergeRepeatedNames(const std::vector<FieldDataPair>& pairs,
                                                      std::span<const PDFFormField> fields,
                                                      PDFFieldExchangeFormat format);

// Rows of cells; a row whose cells are all empty is dropped. Never fails; a quote left open runs to
// the end of the text, and endsInsideQuotes, when given, says whether that happened. Cells and
// rows are charged to the budget when one is given; past it the text is refused.
std::vector<std::vector<std::string>> parseCSVRows(std::string_view text,
                                                   bool* endsInsideQuotes = nullptr,
                                                   BuiltBytesBudget* budget = nullptr);
// A byte order mark before the header is accepted; a quote that is never closed is refused, as
// it would swallow the rest of the file into one value.
std::vector<FieldDataEntry> parseCSV(std::string_view data);
JsonFieldData parseJSON(std::string_view data);

} // namespace orvane::exchange::detail
