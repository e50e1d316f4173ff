#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A PDF object read out of a document, as a plain value. Strings are decoded to UTF-8 (PDF text
// strings: PDFDocEncoding or UTF-16 with a byte order mark); names and dictionary keys are given
// without their leading slash. Dictionaries and streams carry their keys only.
struct PdfValue {
    enum class Type { none, boolean, number, string, name, array, dictionary, stream };

    Type type = Type::none;
    bool boolean = false;
    double number = 0;
    // The UTF-8 text of a string, or a name without its slash.
    std::string text;
    // The elements of an array.
    std::vector<PdfValue> items;
    // The keys of a dictionary or stream dictionary, without slashes, in ascending order.
    std::vector<std::string> keys;

    bool operator==(const PdfValue&) const = default;

    bool isNone() const { return type == Type::none; }
    std::optional<bool> asBool() const;
    std::optional<double> asNumber() const;
    // The number when it is an exact integer that fits in 64 bits.
    std::optional<long long> asInteger() const;
    std::optional<std::string> asString() const;
    std::optional<std::string> asName() const;
    bool hasKey(std::string_view key) const;

    static PdfValue makeBool(bool value);
    static PdfValue makeNumber(double value);
    static PdfValue makeString(std::string utf8);
    static PdfValue makeName(std::string name);
    static PdfValue makeArray(std::vector<PdfValue> items);
};

} // namespace orvane
