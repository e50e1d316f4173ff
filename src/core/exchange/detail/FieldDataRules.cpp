#include "core/exchange/detail/FieldDataReaders.h"

#include "core/common/Text.h"
#include "core/exchange/PDFFieldDataExchangeError.h"

#include <algorithm>

namespace orvane::detail {

bool isButtonGroupName(std::string_view name, std::span<const PDFFormField> fields)
{
    std::optional<PDFFormField::Kind::Type> groupType;
    for (const auto& field : fields) {
        if (field.fieldName != name) {
            continue;
        }
        if (!field.kind.isButtonLike() || (groupType && *groupType != field.kind.type)) {
            return false;
        }
        groupType = field.kind.type;
    }
    return groupType.has_value();
}

std::optional<std::string> reconciledValue(const std::string& earlier, const std::string& later,
                                           bool isButtonGroup)
{
    if (Text::equal(earlier, later)) {
        return earlier;
    }
    if (isButtonGroup) {
        // Each widget of a group is exported with its own state; the one that is on speaks for
        // the group.
        if (later == PDFFormField::offValue) {
            return earlier;
        }
        if (earlier == PDFFormField::offValue) {
            return later;
        }
    }
    return std::nullopt;
}

std::map<std::string, std::string> mergeRepeatedNames(const std::vector<FieldDataPair>& pairs,
                                                      std::span<const PDFFormField> fields,
                                                      PDFFieldExchangeFormat format)
{
    std::map<std::string, std::string> values;
    for (const auto& pair : pairs) {
        const auto [existing, inserted] = values.try_emplace(pair.name, pair.value);
        if (inserted) {
            continue;
        }
        auto kept =
            reconciledValue(existing->second, pair.value, isButtonGroupName(pair.name, fields));
        if (!kept) {
            throw PDFFieldDataExchangeErrors::malformed(
                PDFFieldExchangeFormats::displayName(format) + " contains duplicate field " +
                pair.name + ".");
        }
        existing->second = std::move(*kept);
    }
    return values;
}

bool isValidUTF8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t scalar = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            scalar = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            scalar = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            scalar = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            scalar = (scalar << 6) | (next & 0x3Fu);
        }
        const bool overlong = (length == 3 && scalar < 0x800) || (length == 4 && scalar < 0x10000);
        if (overlong || (scalar >= 0xD800 && scalar <= 0xDFFF) || scalar > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace orvane::detail
