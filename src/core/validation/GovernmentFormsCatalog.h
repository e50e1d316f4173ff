#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumCoding.h"

namespace orvane {

// What a link's address delivers; the raw values are the words the interface shows.
enum class FormLibraryFileType { pdf, docx, htmlDirectory, unknown };

namespace FormLibraryFileTypes {
constexpr auto rawValues = EnumCoding::table<FormLibraryFileType>({
    {FormLibraryFileType::pdf, "PDF"},
    {FormLibraryFileType::docx, "DOCX"},
    {FormLibraryFileType::htmlDirectory, "Directory"},
    {FormLibraryFileType::unknown, "File"},
});
std::string_view rawValue(FormLibraryFileType type);
// Exact, case-sensitive: "Directory" gives htmlDirectory, "directory" gives none.
std::optional<FormLibraryFileType> fromRawValue(std::string_view raw);
// The symbol name the interface maps to an icon.
std::string_view systemImage(FormLibraryFileType type);
// By the lower-cased extension of the address's last path component (query and fragment do not
// count): "pdf", "docx", an htm(l) page or no extension (a directory), anything else unknown.
FormLibraryFileType infer(std::string_view url);
} // namespace FormLibraryFileTypes

enum class FormLibrarySourceTrust {
    officialGovernment,
    officialInstitution,
    verifiedPublic,
    manualReviewRequired
};

namespace FormLibrarySourceTrusts {
constexpr auto rawValues = EnumCoding::table<FormLibrarySourceTrust>({
    {FormLibrarySourceTrust::officialGovernment, "Official government"},
    {FormLibrarySourceTrust::officialInstitution, "Official institution"},
    {FormLibrarySourceTrust::verifiedPublic, "Verified public"},
    {FormLibrarySourceTrust::manualReviewRequired, "Manual review"},
});
std::string_view rawValue(FormLibrarySourceTrust trust);
std::optional<FormLibrarySourceTrust> fromRawValue(std::string_view raw);
} // namespace FormLibrarySourceTrusts

enum class GovernmentFormMatchKind { enhanced, assisted, officialPage, directory };

namespace GovernmentFormMatchKinds {
constexpr auto rawValues = EnumCoding::table<GovernmentFormMatchKind>({
    {GovernmentFormMatchKind::enhanced, "Enhanced"},
    {GovernmentFormMatchKind::assisted, "Assisted"},
    {GovernmentFormMatchKind::officialPage, "Official page"},
    {GovernmentFormMatchKind::directory, "Directory"},
});
std::string_view rawValue(GovernmentFormMatchKind kind);
std::optional<GovernmentFormMatchKind> fromRawValue(std::string_view raw);
} // namespace GovernmentFormMatchKinds

// One official form or agency page; identity is the id, unique across the catalogue.
struct GovernmentFormLink {
    std::string id;
    std::string title;
    std::string agency;
    std::string url; // absolute https address
    FormLibraryFileType fileType = FormLibraryFileType::unknown;
    FormLibrarySourceTrust sourceTrust = FormLibrarySourceTrust::officialGovernment;

    // Without a file type the address decides it (FormLibraryFileTypes::infer).
    static GovernmentFormLink
    make(std::string id, std::string title, std::string agency, std::string url,
         std::optional<FormLibraryFileType> fileType = std::nullopt,
         FormLibrarySourceTrust sourceTrust = FormLibrarySourceTrust::officialGovernment);

    bool operator==(const GovernmentFormLink&) const = default;
};

struct GovernmentFormCategory {
    std::string id;
    std::string title; // shown unchanged, never translated
    std::vector<GovernmentFormLink> forms;

    bool operator==(const GovernmentFormCategory&) const = default;
};

struct GovernmentFormCountry {
    std::string id;          // upper-case region code, e.g. "US"
    std::string displayName; // English; the interface looks it up for display
    std::string region;      // only orders the countries
    std::vector<GovernmentFormCategory> categories;

    bool operator==(const GovernmentFormCountry&) const = default;
};

// How far the system supports a link's form.
struct GovernmentFormIntelligence {
    GovernmentFormMatchKind kind = GovernmentFormMatchKind::directory;
    int score = 0;
    std::optional<std::string> formID; // only for the known links
    std::string note;

    // The text after a link's title in the menu, such as "Enhanced 92".
    std::string menuSuffix() const;

    bool operator==(const GovernmentFormIntelligence&) const = default;
};

// The built-in, read-only list of official government forms. Tables are built once on first use
// (thread-safe) and never change; nothing here fails.
namespace GovernmentFormsCatalog {

// Nine countries in catalogue order.
const std::vector<GovernmentFormCountry>& countries();

// The same countries in display order for a locale name such as "en_GB", "en-GB" or
// "de_DE.UTF-8": the locale's region first, then by region and English name. A locale without
// region (or one not in the catalogue) gives the plain region-then-name order.
std::vector<GovernmentFormCountry> countriesPrioritizingCurrentLocale(std::string_view localeName);

GovernmentFormIntelligence intelligence(const GovernmentFormLink& link);

// The upper-case region code of a locale name, or none.
std::optional<std::string> regionCode(std::string_view localeName);

} // namespace GovernmentFormsCatalog

} // namespace orvane
