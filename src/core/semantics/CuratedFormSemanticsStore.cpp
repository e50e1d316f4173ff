/*
 * Turns catalogue text into templates, picks the one that belongs to a document and looks up what
 * a field name means in it. File reading runs through load into decode, and a failure comes out as
 * an empty optional instead of an exception. compatibleTemplate and identifiedTemplate both walk
 * the catalogue in order and leave the identity test to fits, the second after demanding a hash to
 * test. mappingIn passes the single match in a chosen template through sanitizedMapping, so the
 * I-9 correction happens at lookup; the mappings inside a returned template are still as the
 * catalogue has them.
 */
#include "core/semantics/CuratedFormSemanticsStore.h"

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Hashing.h"
#include "core/common/Paths.h"
#include "core/common/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace orvane::CuratedFormSemanticsStore {

namespace {

// One row replaces three texts of a mapping. The views point at string literals, so the table owns
// no memory, and sanitizedMapping copies them into strings.
struct I9Correction {
    std::string_view fieldName;
    std::string_view displayName;
    std::string_view profileFieldID;
    std::string_view helpText;
};

// The curated I-9 bindings proved unreliable, so only these fields are trusted with profile values.
constexpr std::array<I9Correction, 13> i9Corrections = {{
    {"Address Street Number and Name", "Employee street address", "address_line_1",
     "Enter the employee's street number and name."},
    {"City or Town", "Employee city or town", "city", "Enter the employee's city or town."},
    {"State", "Employee state", "state", "Select the employee's state."},
    {"ZIP Code", "Employee ZIP code", "zip", "Enter the employee's ZIP code."},
    {"Last Name (Family Name)", "Employee last name", "last_name",
     "Enter the employee's legal last name."},
    {"First Name Given Name", "Employee first name", "first_name",
     "Enter the employee's legal first name."},
    {"Employee Middle Initial (if any)", "Employee middle initial", "middle_name",
     "Enter the employee's middle initial, if any."},
    {"Date of Birth mmddyyyy", "Employee date of birth", "date_of_birth",
     "Enter the employee's date of birth."},
    {"US Social Security Number", "Employee Social Security number", "ssn",
     "Enter the employee's Social Security number."},
    {"Employees E-mail Address", "Employee email address", "email",
     "Enter the employee's email address."},
    {"Telephone Number", "Employee telephone number", "phone",
     "Enter the employee's telephone number."},
    {"3 A lawful permanent resident Enter USCIS or ANumber",
     "Employee lawful permanent resident USCIS or A-Number", "alien_number",
     "Enter the employee's USCIS or A-Number when lawful permanent resident status is selected."},
    {"USCIS ANumber", "Employee USCIS number", "alien_number",
     "Enter the employee's USCIS number when required."},
}};

constexpr std::string_view i9FormID = "i9";

std::optional<CuratedFormSemanticTemplate> firstTemplate(const CuratedFormSemanticsCatalog& catalog,
                                                         const std::string& formID)
{
    for (const auto& candidate : catalog.templates) {
        if (Text::equal(candidate.formID, formID)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The tests run from cheap to costly: two counts, then a hash over the names, then one over the
// whole file. A recorded count that differs rejects at once, even if a hash would have matched: a
// template with pageCount 4 doesn't fit a document of 3 pages, whatever its fingerprint.
bool fits(const CuratedFormSemanticTemplate& candidate,
          std::optional<std::string_view> documentBytes, std::int64_t pageCount,
          std::span<const std::string> fieldNames)
{
    if (!candidate.hasIdentityFields()) {
        return true;
    }
    if (candidate.pageCount && *candidate.pageCount != pageCount) {
        return false;
    }
    // This count includes repeats while the fingerprint below drops them: the names a, a, b count
    // as 3 but are hashed as two names.
    if (candidate.fieldCount &&
        *candidate.fieldCount != static_cast<std::int64_t>(fieldNames.size())) {
        return false;
    }
    // Both sides are lower-cased, so a digest written with capital letters in the catalogue still
    // matches.
    if (candidate.fieldSetSHA256) {
        // The field set identifies the form even when the file was re-saved, so the file hash is
        // not consulted once it matched.
        return Text::lowercased(*candidate.fieldSetSHA256) ==
               Text::lowercased(fieldSetFingerprint(fieldNames));
    }
    if (candidate.pdfSHA256 && documentBytes) {
        return Text::lowercased(*candidate.pdfSHA256) ==
               Text::lowercased(Hashing::sha256Hex(*documentBytes));
    }
    // Reached when the recorded counts agree and no hash could be tested, because none is recorded
    // or because there is just a file hash and the caller gave no bytes. identifiedTemplate never
    // gets here, since it calls with a testable hash.
    return true;
}

std::optional<CuratedFormSemanticMapping> uniqueMapping(std::string_view fieldName,
                                                        const CuratedFormSemanticTemplate& in,
                                                        const std::string& formID)
{
    const CuratedFormSemanticMapping* match = nullptr;
    // The loop can't stop at the first match, because a later duplicate has to void it.
    for (const auto& mapping : in.mappings) {
        if (!Text::equal(mapping.fieldName, fieldName)) {
            continue;
        }
        // A name listed twice is ambiguous curation: bind neither.
        if (match != nullptr) {
            return std::nullopt;
        }
        match = &mapping;
    }
    if (match == nullptr) {
        return std::nullopt;
    }
    return sanitizedMapping(*match, fieldName, formID);
}

} // namespace

std::filesystem::path defaultCatalogFile()
{
    return Resources::file(resourceName);
}

std::optional<CuratedFormSemanticsCatalog> load()
{
    return load(defaultCatalogFile());
}

std::shared_ptr<const CuratedFormSemanticsCatalog> loadShared()
{
    // The pointer is never null: a failed load becomes a default catalogue without templates, in
    // which the template searches find nothing.
    return std::make_shared<const CuratedFormSemanticsCatalog>(
        load().value_or(CuratedFormSemanticsCatalog{}));
}

std::optional<CuratedFormSemanticsCatalog> load(const std::filesystem::path& catalogFile)
{
    // decode already answers bad text with an empty optional, so this catch serves the file read.
    try {
        return decode(FileIO::readFile(catalogFile));
    } catch (const Error&) {
        // Every failure means "no curated bindings": the program works without the catalogue.
        return std::nullopt;
    }
}

std::optional<CuratedFormSemanticsCatalog> decode(std::string_view text)
{
    // The strict readers throw orvane::Error while the JSON library has its own exception type;
    // both are caught so that callers see one outcome.
    try {
        return JsonText::parse(text).get<CuratedFormSemanticsCatalog>();
    } catch (const Error&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::optional<CuratedFormSemanticTemplate> templateFor(const std::optional<std::string>& formID,
                                                       const CuratedFormSemanticsCatalog& catalogue)
{
    if (!formID) {
        return std::nullopt;
    }
    // The identity fields are not consulted, so with several revisions under one id this yields
    // the first listed, whether or not it fits the document at hand.
    return firstTemplate(catalogue, *formID);
}

std::optional<CuratedFormSemanticTemplate>
compatibleTemplate(const std::optional<std::string>& formID,
                   std::optional<std::string_view> documentBytes, std::int64_t pageCount,
                   std::span<const std::string> fieldNames,
                   const CuratedFormSemanticsCatalog& catalogue)
{
    if (!formID) {
        return std::nullopt;
    }
    // Revisions of one form share its id; each template fits only its own.
    for (const auto& candidate : catalogue.templates) {
        if (Text::equal(candidate.formID, *formID) &&
            fits(candidate, documentBytes, pageCount, fieldNames)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<CuratedFormSemanticTemplate>
identifiedTemplate(std::optional<std::string_view> documentBytes, std::int64_t pageCount,
                   std::span<const std::string> fieldNames,
                   const CuratedFormSemanticsCatalog& catalogue)
{
    for (const auto& candidate : catalogue.templates) {
        // Page and widget counts alone name no document.
        const bool isExact = candidate.fieldSetSHA256 || (candidate.pdfSHA256 && documentBytes);
        // Without the isExact gate, a template that has no identity fields would pass fits and
        // claim an unrelated document.
        if (isExact && fits(candidate, documentBytes, pageCount, fieldNames)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string fieldSetFingerprint(std::span<const std::string> fieldNames)
{
    // Sorting and thinning work on views, so no name is copied and the caller's order stays as it
    // was.
    std::vector<std::string_view> names(fieldNames.begin(), fieldNames.end());
    // Stable, so the first spelling of canonically equivalent names is the one hashed.
    std::stable_sort(names.begin(), names.end(),
                     [](std::string_view a, std::string_view b) { return Text::less(a, b); });
    // unique drops only neighbours, so it depends on the sort above. The names b, a, b become a,
    // b, and the hashed text is a, a line feed, b.
    names.erase(std::unique(names.begin(), names.end(),
                            [](std::string_view a, std::string_view b) {
                                return Text::compare(a, b) == 0;
                            }),
                names.end());
    std::string joined;
    for (std::size_t index = 0; index < names.size(); ++index) {
        // The separator keeps the name boundaries in the hash: without it, the sets ab, c and a,
        // bc would both be hashed as abc.
        if (index > 0) {
            joined += '\n';
        }
        joined += names[index];
    }
    return sha256(joined);
}

std::optional<CuratedFormSemanticMapping>
mappingIn(std::string_view fieldName, const std::optional<CuratedFormSemanticTemplate>& in)
{
    if (!in) {
        return std::nullopt;
    }
    return uniqueMapping(fieldName, *in, in->formID);
}

// The mapping comes in by value and that copy is edited, so the catalogue stays as loaded. Rows
// are found by the fieldName argument, not by mapping.fieldName.
CuratedFormSemanticMapping sanitizedMapping(CuratedFormSemanticMapping mapping,
                                            std::string_view fieldName,
                                            const std::optional<std::string>& formID)
{
    if (!formID || !Text::equal(*formID, i9FormID)) {
        return mapping;
    }
    // A listed name overrides what the catalogue bound: "State" on form i9 gets the profile field
    // state and the kind profile, whatever it had before. Format hint, example and condition are
    // kept.
    for (const auto& row : i9Corrections) {
        if (Text::equal(row.fieldName, fieldName)) {
            mapping.displayName = std::string(row.displayName);
            mapping.profileFieldID = std::string(row.profileFieldID);
            mapping.helpText = std::string(row.helpText);
            mapping.semanticKind = CuratedFormSemanticKind::profile;
            return mapping;
        }
    }
    // A name outside the table ends up here. Clearing the id alone would leave a mapping of kind
    // profile with no field behind it, so that kind falls back to text. A mapping without a kind
    // keeps none, since an empty optional doesn't equal profile.
    mapping.profileFieldID.reset();
    if (mapping.semanticKind == CuratedFormSemanticKind::profile) {
        mapping.semanticKind = CuratedFormSemanticKind::text;
    }
    return mapping;
}

std::string sha256(std::string_view bytes)
{
    return Hashing::sha256Hex(bytes);
}

} // namespace orvane::CuratedFormSemanticsStore
