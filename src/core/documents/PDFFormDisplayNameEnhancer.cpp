/*
 * Turns the raw names of PDF form widgets into labels a person can read. `enhance` first probes
 * whether an unverified field could take a 1040-X label, identifies the document only then, and
 * passes the list with the resulting form id to `enhanceDisplayNames`. There each field name is
 * reduced to its two leaves, and on a 1040-X the form's own labels win, even over a readable name.
 * Otherwise a name that already reads well stays, and one that looks generated becomes a line
 * label or, failing that, a tidied form of the leaf.
 */
#include "core/documents/PDFFormDisplayNameEnhancer.h"

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/documents/FieldNameLeaf.h"
#include "core/documents/FormIdentifier.h"
#include "core/documents/detail/DisplayNameRules.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace orvane {

namespace {

using Table = std::unordered_map<std::string, std::string>;

// Keys come with or without an index, since `f1040xDisplayName` tries the raw leaf before the one
// without index. The filing status boxes differ only in their index and so need it; as there is no
// plain "c1_3" key, "c1_3[5]" finds nothing here and goes on to the line rules.
const Table& f1040xExplicitLabels()
{
    static const Table table = {
        {"f1_01", "Calendar year"},
        {"f1_02", "Fiscal year ending"},
        {"f1_03", "Your first name and middle initial"},
        {"f1_04", "Your last name"},
        {"f1_05", "Your social security number"},
        {"f1_06", "Spouse first name and middle initial"},
        {"f1_07", "Spouse last name"},
        {"f1_08", "Spouse social security number"},
        {"f1_09", "Home address"},
        {"f1_10", "Apartment number"},
        {"f1_11", "City, town, or post office"},
        {"f1_12", "State"},
        {"f1_13", "ZIP code"},
        {"f1_14", "Foreign country name"},
        {"f1_15", "Foreign province, state, or county"},
        {"f1_16", "Foreign postal code"},
        {"c1_1", "Presidential Election Campaign Fund - You"},
        {"c1_2", "Presidential Election Campaign Fund - Spouse"},
        {"c1_3[0]", "Filing status - Single"},
        {"c1_3[1]", "Filing status - Married filing jointly"},
        {"c1_3[2]", "Filing status - Married filing separately"},
        {"c1_3[3]", "Filing status - Head of household"},
        {"c1_3[4]", "Filing status - Qualifying surviving spouse"},
        {"f1_17", "Head of household qualifying person's name"},
        {"c1_4", "Line 1 - Adjusted gross income changed"},
        {"f1_36", "Line 6 - Tax method or form"},
        {"c1_5", "Line 7 - Credits changed"},
        {"c1_6", "Line 15 - Earned income credit"},
        {"c1_7", "Line 15 - Additional child tax credit"},
        {"c1_8", "Line 15 - American opportunity credit"},
        {"c1_9", "Line 15 - Premium tax credit"},
        {"c1_10", "Line 15 - Credit for federal tax on fuels"},
        {"c1_11", "Line 15 - Other refundable credit"},
        {"c1_12", "Line 15 - Schedule 3 refundable credit"},
        {"f1_64", "Line 15 - Other refundable credit description"},
        {"f1_68", "Line 16 - Total payments (correct amount)"},
        {"f1_69", "Line 17 - Overpayment (correct amount)"},
        {"f1_70", "Line 18 - Refund received (correct amount)"},
        {"f1_71", "Line 19 - Amount available after refund (correct amount)"},
        {"f1_72", "Line 20 - Amount owed (correct amount)"},
        {"f1_73", "Line 21 - Overpayment to refund (correct amount)"},
        {"f1_74", "Line 22 - Overpayment applied to estimated tax (correct amount)"},
        {"f1_75", "Routing number"},
        {"f1_76", "Account number"},
    };
    return table;
}

const Table& f1040xLineDescriptions()
{
    static const Table table = {
        {"1", "Adjusted gross income"},
        {"2", "Itemized deductions or standard deduction"},
        {"3", "Subtract line 2 from line 1"},
        {"4a", "Qualified business income deduction"},
        {"4b", "Taxable income"},
        {"5", "Tax"},
        {"6", "Tax liability"},
        {"7", "Credits"},
        {"8", "Subtract line 7 from line 6"},
        {"9", "Other taxes"},
        {"10", "Total tax"},
        {"11", "Federal income tax withheld"},
        {"12", "Estimated tax payments"},
        {"13", "Earned income credit"},
        {"14", "Refundable credits"},
        {"15", "Other payments or refundable credits"},
        {"24", "Exemptions"},
        {"25", "Dependents qualifying for child tax credit"},
        {"26", "Dependents qualifying for other dependent credit"},
        {"27", "Total exemptions"},
        {"28", "Health care individual responsibility"},
        {"29", "Additional tax after exemptions"},
    };
    return table;
}

// Compiled once; a Regex is safe to share between threads.
struct Patterns {
    Regex rawMachineName{R"(^[fc]\d+_\d+$)"};
    Regex machinePrefix{R"(^[fc]\d+_)"};
    Regex camelCaseJoint{"([a-z])([A-Z])"};
    // The bracket is part of the match, so the number must end its part of the name: "Line4a[0]"
    // yields "4a", while "Line4a" and "Line4ab[0]" yield nothing.
    Regex lineNumber{R"(Line([0-9]+[a-z]?)\[)"};
    Regex dependentRow{R"(Row([0-9]+)\[)"};
};

const Patterns& patterns()
{
    static const Patterns instance;
    return instance;
}

std::optional<std::string> capture(const Regex& regex, std::string_view text)
{
    auto match = regex.firstMatch(text);
    if (!match || match->groups.empty()) {
        return std::nullopt;
    }
    return match->groups.front();
}

// Read once per field: every rule below looks at the same two leaves.
struct Leaves {
    std::string raw;
    std::string withoutIndex;
};

// Both members are strings, so this list must follow their order in `Leaves`; a swap would still
// compile and break the lookups that depend on the index.
Leaves leavesOf(const std::string& fieldName)
{
    return {FieldNameLeaf::rawLeaf(fieldName), FieldNameLeaf::leafWithoutIndex(fieldName)};
}

// Only the key is normalised here, so the table's own keys must already be in NFC, as the plain
// ASCII ones above are.
std::optional<std::string> lookUp(const Table& table, const std::string& key)
{
    const auto found = table.find(Text::nfc(key));
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

double horizontalCentre(const PDFFormField& field)
{
    return field.bounds.x + field.bounds.width / 2;
}

// The ranges meet without a gap and a shared edge belongs to the column on its right: 446 is
// Column B, 511 is Column C, and 590 still counts. A widget at x 372 with width 70 has its centre
// at 407 and so lies in Column A.
std::optional<std::string> f1040xAmountColumn(const PDFFormField& field)
{
    const double x = horizontalCentre(field);
    if (x >= 370 && x < 446) {
        return "Column A, original amount";
    }
    if (x >= 446 && x < 511) {
        return "Column B, net change";
    }
    if (x >= 511 && x <= 590) {
        return "Column C, correct amount";
    }
    return std::nullopt;
}

std::string withColumn(std::string label, const PDFFormField& field)
{
    if (auto column = f1040xAmountColumn(field)) {
        label += " (" + *column + ")";
    }
    return label;
}

bool isDependentsTable(const PDFFormField& field)
{
    return field.fieldName.find("Table_Dependents") != std::string::npos;
}

std::optional<std::string> f1040xLineLabel(const PDFFormField& field)
{
    // Dependents are left to `f1040xDependentLabel`, which is tried after this; without the check,
    // a dependents field whose name also holds a "Line1[" part would be labelled as an amount
    // line.
    if (isDependentsTable(field)) {
        return std::nullopt;
    }
    const auto line = capture(patterns().lineNumber, field.fieldName);
    if (!line) {
        return std::nullopt;
    }
    std::string label = "Line " + *line;
    if (auto description = lookUp(f1040xLineDescriptions(), *line)) {
        label += " - " + *description;
    }
    return withColumn(std::move(label), field);
}

std::optional<std::string> f1040xDependentLabel(const PDFFormField& field)
{
    if (!isDependentsTable(field)) {
        return std::nullopt;
    }
    const auto digits = capture(patterns().dependentRow, field.fieldName);
    if (!digits) {
        return std::nullopt;
    }
    const auto row = Text::parseInteger(*digits);
    if (!row) {
        return std::nullopt;
    }
    // The bounds are tested in rising order, so each branch takes only what the earlier ones left:
    // a centre of 252 is a last name, 360 a social security number, and 468 or more keeps
    // "Relationship". Unlike the amount columns there is no outside, so a parsed row number always
    // gives a label.
    const double x = horizontalCentre(field);
    std::string_view column = "Relationship";
    if (x < 252) {
        column = "First name";
    } else if (x < 360) {
        column = "Last name";
    } else if (x < 468) {
        column = "Social security number";
    }
    return "Dependent " + std::to_string(*row) + " - " + std::string(column);
}

// Goes from the most specific rule to the least. The raw leaf comes first so that an indexed key
// is found before its index is dropped; explicit labels come before the line rule because they
// name a single box, which a line number taken from the full name cannot do.
std::optional<std::string> f1040xDisplayName(const PDFFormField& field, const Leaves& leaves)
{
    if (auto label = lookUp(f1040xExplicitLabels(), leaves.raw)) {
        return label;
    }
    if (auto label = lookUp(f1040xExplicitLabels(), leaves.withoutIndex)) {
        return label;
    }
    if (auto label = f1040xLineLabel(field)) {
        return label;
    }
    return f1040xDependentLabel(field);
}

std::optional<std::string> lineBasedDisplayName(const PDFFormField& field)
{
    const auto line = capture(patterns().lineNumber, field.fieldName);
    if (!line) {
        return std::nullopt;
    }
    return withColumn("Line " + *line, field);
}

// An empty or blank name counts as replaceable. The comparison runs on lower-case text because
// `rawMachineName` knows only small letters, so "F1_01" is caught as well, while a name such as
// "Your last name" is kept.
bool shouldReplaceDisplayName(const std::string& displayName, const Leaves& leaves)
{
    const std::string trimmed = Text::trimmedOfWhiteSpaceAndLineBreaks(displayName);
    if (trimmed.empty()) {
        return true;
    }
    const std::string lower = Text::lowercased(trimmed);
    return Text::startsWith(lower, "field_") || patterns().rawMachineName.search(lower) ||
           Text::equal(lower, Text::lowercased(leaves.raw)) ||
           Text::equal(lower, Text::lowercased(leaves.withoutIndex));
}

std::string cleanedFallbackName(const PDFFormField& field, const Leaves& leaves)
{
    const Patterns& p = patterns();
    std::string name = leaves.withoutIndex;
    // The prefix has to go before underscores become spaces, since its pattern ends in one.
    // "f1_TaxpayerName" becomes "TaxpayerName", then "Taxpayer Name", and is returned as "Field
    // Taxpayer Name".
    name = p.machinePrefix.replaceAll(name, "");
    name = Text::replaceAll(name, "_", " ");
    name = p.camelCaseJoint.replaceAll(name, "$1 $2");
    name = Text::trimmedOfWhiteSpaceAndLineBreaks(name);
    if (!name.empty()) {
        return "Field " + name;
    }
    return field.displayName.empty() ? "Field" : field.displayName;
}

} // namespace

namespace PDFFormDisplayNameEnhancer {

std::vector<PDFFormField> enhance(std::vector<PDFFormField> fields, const PdfDocument& document)
{
    if (fields.empty()) {
        return fields;
    }
    // Only a 1040-X name depends on the form, and identifying it may read the first page's text:
    // a document none of whose fields could take such a name is not identified.
    const bool mayBeNamedAsF1040x =
        std::any_of(fields.begin(), fields.end(), [](const auto& field) {
            // The probe applies the same condition and the same naming function as
            // `enhanceDisplayNames`. Keep the two in step: a field missed here would leave the
            // form unidentified and lose its 1040-X label.
            return !field.hasVerifiedCuratedSemantics &&
                   f1040xDisplayName(field, leavesOf(field.fieldName)).has_value();
        });
    return documents::detail::enhanceDisplayNames(
        std::move(fields), mayBeNamedAsF1040x ? FormIdentifier::identify(document) : std::nullopt);
}

} // namespace PDFFormDisplayNameEnhancer

namespace documents::detail {

std::vector<PDFFormField> enhanceDisplayNames(std::vector<PDFFormField> fields,
                                              const std::optional<std::string>& formID)
{
    // An absent form id never equals a value, so an unidentified document gets the general rules
    // alone.
    const bool isF1040x = formID == FormIdentifier::f1040x;
    for (auto& field : fields) {
        const Leaves leaves = leavesOf(field.fieldName);
        // Verified fields skip the form labels, yet their names still go through the test below.
        if (!field.hasVerifiedCuratedSemantics && isF1040x) {
            if (auto name = f1040xDisplayName(field, leaves)) {
                field = field.withDisplayName(std::move(*name));
                continue;
            }
        }
        if (shouldReplaceDisplayName(field.displayName, leaves)) {
            auto name = lineBasedDisplayName(field);
            // `withDisplayName` returns a full copy with one member changed, so the id and all
            // other data stay in the same list position.
            field =
                field.withDisplayName(name ? std::move(*name) : cleanedFallbackName(field, leaves));
        }
    }
    return fields;
}

} // namespace documents::detail

} // namespace orvane
