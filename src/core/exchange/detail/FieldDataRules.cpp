/*
 * Bounds how much a reader may build from a file and folds repeated field names into one value. A
 * BuiltBytesBudget starts from the file's size and is charged along the way: charge throws the
 * refusal at once, while tryCharge returns false so that a caller can stop first and call refuse
 * later. mergeRepeatedNames takes a reader's pairs in file order, asks isButtonGroupName about a
 * repeated name and lets reconciledValue pick the value or report a conflict.
 */
#include "core/exchange/detail/FieldDataReaders.h"

#include "core/common/Text.h"
#include "core/exchange/PDFFieldDataExchangeError.h"

#include <algorithm>

namespace orvane::exchange::detail {

BuiltBytesBudget::BuiltBytesBudget(std::size_t fileBytes, std::string document)
    : m_kept(fileBytes, builtBytesPerFileByte, builtBytesAllowance), m_document(std::move(document))
{
}

bool BuiltBytesBudget::tryCharge(std::size_t bytes)
{
    return m_kept.tryCharge(bytes);
}

void BuiltBytesBudget::charge(std::size_t bytes)
{
    if (!tryCharge(bytes)) {
        refuse();
    }
}

void BuiltBytesBudget::refuse() const
{
    // When the budget reports itself capped, the sentence gives the absolute cap, shifted right by
    // 20 bits to turn bytes into MB; otherwise it gives the multiple of the file's size.
    if (m_kept.isCapped()) {
        throw PDFFieldDataExchangeErrors::malformed(
            m_document + "'s names and values add up to more than " +
            std::to_string(KeptBytesBudget::absoluteCap >> 20) + " MB.");
    }
    throw PDFFieldDataExchangeErrors::malformed(
        m_document + "'s names and values add up to more than " +
        std::to_string(builtBytesPerFileByte) + " times its size.");
}

bool isButtonGroupName(std::string_view name, std::span<const PDFFormField> fields)
{
    std::optional<PDFFormField::Kind::Type> groupType;
    for (const auto& field : fields) {
        if (field.fieldName != name) {
            continue;
        }
        // The first field of this name sets the type and later ones must match it, so a radio
        // button followed by a check box gives false.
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
        // The comparison is with the value kept so far, not with the first one read. For a button
        // group, "Off", "Yes", "Off" ends as "Yes", while "Yes" followed by "No" has no answer and
        // the file is refused.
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

} // namespace orvane::exchange::detail
