/*
 * Pins down the catalogue of official form links: its size and order, the address and file type of
 * chosen links, the match kind and score of each link, and the order of countries for a locale.
 * The catalogue nests links in categories and categories in countries; a helper flattens it into a
 * map by id for the tests that look up single links. Counts and scores are written out in full, so
 * a link that is added, removed or renamed must be changed in these tables as well. The remaining
 * tests pass made-up addresses and locales to the functions that infer a result.
 */
#include "core/validation/GovernmentFormsCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace orvane {
namespace {

// Copies the links into a map sorted by id. When an id occurs twice, emplace keeps the first link
// and drops the second without a word, so uniqueness is checked apart, in the test that counts the
// links.
std::map<std::string, GovernmentFormLink> linksByID()
{
    std::map<std::string, GovernmentFormLink> links;
    for (const auto& country : GovernmentFormsCatalog::countries()) {
        for (const auto& category : country.categories) {
            for (const auto& link : category.forms) {
                links.emplace(link.id, link);
            }
        }
    }
    return links;
}

TEST(GovernmentFormsCatalog, HoldsNineCountriesFifteenCategoriesAndNinetyThreeUniqueLinks)
{
    const auto& countries = GovernmentFormsCatalog::countries();
    std::vector<std::string> countryIDs;
    std::size_t categories = 0;
    // Counts each link, while the set of ids keeps distinct ones; both reaching 93 proves that no
    // id is used twice, even across countries.
    std::size_t links = 0;
    std::set<std::string> ids;
    for (const auto& country : countries) {
        countryIDs.push_back(country.id);
        categories += country.categories.size();
        for (const auto& category : country.categories) {
            // A category id must start with the first letter of its country in lower case: 'U' is
            // 85 in ASCII, and adding 32 gives 117, 'u', as in "us-work". Calling rfind with
            // position 0 can match only at the start, so it serves as a starts-with test.
            EXPECT_EQ(category.id.rfind(std::string(1, static_cast<char>(country.id[0] + 32)), 0),
                      0u)
                << category.id;
            for (const auto& link : category.forms) {
                ++links;
                ids.insert(link.id);
                EXPECT_EQ(link.url.rfind("https://", 0), 0u) << link.id;
                EXPECT_EQ(link.sourceTrust, FormLibrarySourceTrust::officialGovernment) << link.id;
            }
        }
    }
    // The order is part of the check. Code below picks countries by position, index 0 for US and
    // index 2 for GB.
    EXPECT_EQ(countryIDs,
              (std::vector<std::string>{"US", "CA", "GB", "DE", "FR", "JP", "SG", "HK", "KR"}));
    EXPECT_EQ(categories, 15u);
    EXPECT_EQ(links, 93u);
    EXPECT_EQ(ids.size(), 93u);

    const auto& work = countries[0].categories[2];
    // Stops the test if the category at this position is another one, since the ids and the agency
    // checked next belong to "us-work" alone.
    ASSERT_EQ(work.id, "us-work");
    std::vector<std::string> workIDs;
    for (const auto& link : work.forms) {
        workIDs.push_back(link.id);
        EXPECT_EQ(link.agency, "State Department");
    }
    EXPECT_EQ(workIDs, (std::vector<std::string>{"us-passport", "us-ds11", "us-ds82", "us-ds5504",
                                                 "us-ds64"}));
}

TEST(GovernmentFormsCatalog, AddressesEndAsTheirRowsSayAndGiveTheirFileTypes)
{
    struct Case {
        std::string_view id;
        // Just the tail of the address is compared, so a row doesn't repeat the host.
        std::string_view ending; // empty: a site root
        FormLibraryFileType type;
    };
    using T = FormLibraryFileType;
    // The rows cover the endings that are easy to get wrong: a bare host, a trailing slash, a
    // query, a fragment, and a last part without an extension. All of those count as directories
    // except the ".do" pages, whose type stays unknown with or without a query.
    const Case cases[] = {
        {"us-irs-library", "/forms-instructions-and-publications", T::htmlDirectory},
        {"us-w9", "/fw9.pdf", T::pdf},
        {"us-1099misc", "/f1099msc.pdf", T::pdf},
        {"us-schedule-c", "/f1040sc.pdf", T::pdf},
        {"us-i9", "/i-9.pdf", T::pdf},
        {"us-i539", "/i-539", T::htmlDirectory},
        {"us-va", "forms/", T::htmlDirectory},
        {"us-va-10-10ez", "/about-form-10-10ez/", T::htmlDirectory},
        {"us-ds11", "/forms.html", T::htmlDirectory},
        {"ca-t1", "/general-income-tax-benefit-package.html", T::htmlDirectory},
        {"gb-docx-ey-health-declaration", "/EY_Health_Declaration_Form.docx", T::docx},
        {"gb-find", "/all?content_store_document_type=form", T::htmlDirectory},
        {"de-tax-forms", "", T::htmlDirectory},
        {"de-income-tax", "/invoke.do?id=034001", T::unknown},
        {"fr-tax-forms", "/recherche?search_api_fulltext=formulaire", T::htmlDirectory},
        {"jp-consumption-tax", "/shohi/index.htm", T::htmlDirectory},
        {"sg-gst", "/goods-services-tax-(gst)", T::htmlDirectory},
        {"hk-bir56a", "/for.htm#e", T::htmlDirectory},
        {"kr-nts", "/english/main.do", T::unknown},
        {"kr-hometax", "", T::htmlDirectory},
        {"kr-vat", "/cntntsView.do?mi=10807&cntntsId=8645", T::unknown},
    };
    const auto links = linksByID();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A missing id makes at() throw, which GoogleTest reports as a failure of this test. The
        // reference stays valid through the loop because the map outlives it.
        const auto& link = links.at(std::string(c.id));
        if (c.ending.empty()) {
            const std::string_view afterScheme = std::string_view(link.url).substr(8);
            EXPECT_EQ(afterScheme.find('/'), std::string_view::npos);
        } else {
            // Must come before the subtraction below: the sizes are unsigned, so an address
            // shorter than the ending would wrap round to a huge offset and substr would throw.
            ASSERT_GE(link.url.size(), c.ending.size());
            EXPECT_EQ(link.url.substr(link.url.size() - c.ending.size()), c.ending);
        }
        EXPECT_EQ(link.fileType, c.type);
    }
    // Two ids may share one address, so an address can't serve as a key for a link.
    EXPECT_EQ(links.at("us-ds11").url, links.at("us-passport").url);
}

TEST(GovernmentFormsCatalog, GivesEveryLinkItsIntelligence)
{
    using K = GovernmentFormMatchKind;
    struct Expected {
        K kind;
        int score;
    };
    std::map<std::string, Expected> expected;
    // These are the links that carry a form id of their own. The table is used twice: for the
    // expected kinds and scores, and further down to decide which links must have a form id.
    const std::pair<const char*, Expected> known[] = {
        {"us-w9", {K::enhanced, 92}},
        {"us-w4", {K::enhanced, 90}},
        {"us-1040", {K::enhanced, 92}},
        {"us-1040x", {K::enhanced, 84}},
        {"us-4506t", {K::enhanced, 84}},
        {"us-w8ben", {K::enhanced, 82}},
        {"us-w8bene", {K::enhanced, 80}},
        {"us-ss4", {K::enhanced, 80}},
        {"us-941", {K::enhanced, 84}},
        {"us-1099nec", {K::enhanced, 84}},
        {"us-1099misc", {K::enhanced, 84}},
        {"us-1099int", {K::enhanced, 82}},
        {"us-schedule-c", {K::enhanced, 80}},
        {"us-8822", {K::enhanced, 80}},
        {"us-2848", {K::enhanced, 80}},
        {"us-9465", {K::enhanced, 84}},
        {"us-2290", {K::enhanced, 92}},
        {"us-i9", {K::enhanced, 82}},
        {"us-i130", {K::assisted, 80}},
        {"us-i485", {K::assisted, 80}},
        {"us-i765", {K::enhanced, 92}},
        {"us-i864", {K::assisted, 80}},
        {"us-n400", {K::assisted, 80}},
        {"us-i90", {K::assisted, 80}},
        {"us-i751", {K::assisted, 80}},
        {"us-i539", {K::officialPage, 78}},
        {"us-va-21-526ez", {K::officialPage, 78}},
        {"us-va-10-10ez", {K::officialPage, 78}},
        {"us-ds11", {K::officialPage, 78}},
        {"us-ds82", {K::officialPage, 78}},
        {"us-ds5504", {K::officialPage, 78}},
        {"us-ds64", {K::officialPage, 78}},
        {"ca-td1", {K::officialPage, 78}},
    };
    expected.insert(std::begin(known), std::end(known));
    for (const char* id : {"us-irs-library", "us-uscis",         "us-va",
                           "us-passport",    "ca-cra",           "ca-ircc",
                           "ca-passport",    "gb-hmrc",          "gb-self-assessment",
                           "gb-find",        "gb-passport",      "de-tax-forms",
                           "de-elster",      "fr-tax-forms",     "jp-nta",
                           "jp-nta-english", "sg-iras",          "sg-income-tax",
                           "sg-gst",         "sg-corporate-tax", "sg-property-tax",
                           "sg-stamp-duty",  "hk-ird",           "hk-gov",
                           "kr-nts",         "kr-hometax"}) {
        // Assigning through the index overwrites an earlier entry. An id listed in two groups
        // would therefore leave the map one short, and the size check below would fail.
        expected[id] = {K::directory, 70};
    }
    for (const char* id :
         {"gb-docx-flexible-working", "gb-docx-secure-data-access", "gb-docx-workplace-charging",
          "gb-docx-ey-health-declaration", "gb-docx-sc-health-declaration"}) {
        expected[id] = {K::assisted, 82};
    }
    for (const char* id :
         {"ca-t1",          "ca-t2201",       "gb-sa100",      "gb-vat1",
          "gb-r40",         "de-income-tax",  "jp-income-tax", "jp-consumption-tax",
          "jp-withholding", "jp-inheritance", "hk-bir60",      "hk-bir56a",
          "hk-bir51",       "hk-bir52",       "hk-ir56b",      "kr-year-end",
          "kr-income-tax",  "kr-vat",         "ca-cit0002",    "ca-pr-card",
          "hk-id-card",     "hk-visa"}) {
        expected[id] = {K::officialPage, 76};
    }
    for (const char* id :
         {"ca-rc66", "ca-t2125", "ca-t4", "ca-nr4", "gb-p60", "gb-sa103", "gb-blue-badge"}) {
        expected[id] = {K::officialPage, 72};
    }
    const auto links = linksByID();
    // Equal sizes, together with the lookup of each link inside the loop, prove that the table and
    // the catalogue hold exactly the same ids.
    ASSERT_EQ(expected.size(), links.size());
    for (const auto& [id, link] : links) {
        SCOPED_TRACE(id);
        const auto intelligence = GovernmentFormsCatalog::intelligence(link);
        // Has to stop the test before the index lookups below, because operator[] on a missing id
        // would insert an entry with a score of 0 and compare against that.
        ASSERT_TRUE(expected.contains(id));
        EXPECT_EQ(intelligence.kind, expected[id].kind);
        EXPECT_EQ(intelligence.score, expected[id].score);
        // Compares text, not pointers, since one side is a std::string.
        const bool isKnown = std::any_of(std::begin(known), std::end(known),
                                         [&](const auto& entry) { return id == entry.first; });
        EXPECT_EQ(intelligence.formID.has_value(), isKnown);
        EXPECT_FALSE(intelligence.note.empty());
    }
    // ca-td1 is the one known link outside the United States.
    EXPECT_EQ(GovernmentFormsCatalog::intelligence(links.at("ca-td1")).formID, "td1");

    const auto w9 = GovernmentFormsCatalog::intelligence(links.at("us-w9"));
    // The form id is an optional. An empty one simply compares unequal, so a missing id fails here
    // and doesn't throw.
    EXPECT_EQ(w9.formID, "w9");
    EXPECT_EQ(w9.menuSuffix(), "Enhanced 92");
    // The suffix depends on the kind: enhanced and assisted links show their score, an official
    // page puts its name before an assisted score, and a directory shows no number even though it
    // scores 70.
    EXPECT_EQ(GovernmentFormsCatalog::intelligence(links.at("us-i539")).menuSuffix(),
              "Official page \u00B7 Assisted 78");
    EXPECT_EQ(GovernmentFormsCatalog::intelligence(links.at("us-uscis")).menuSuffix(),
              "Official directory");
    EXPECT_EQ(GovernmentFormsCatalog::intelligence(links.at("us-i130")).menuSuffix(),
              "Assisted 80");
}

TEST(GovernmentFormsCatalog, InfersIntelligenceOfUnknownLinksBySubstrings)
{
    struct Case {
        std::string_view name;
        std::string title;
        std::string url;
        GovernmentFormMatchKind kind;
        int score;
    };
    using K = GovernmentFormMatchKind;
    // A document file decides first: a PDF gives 80 and a DOCX 82 whatever the title, with the
    // case of the extension ignored. For other pages a keyword gives 76 and none gives 72, and it
    // may sit inside a longer word, which is how "Private Hire Licence" gets 76. An address ending
    // in a slash doesn't turn a guessed link into a directory.
    const Case cases[] = {
        {"visa pdf", "Visa Application", "https://example.gov/visa-form.pdf", K::assisted, 80},
        {"visa page", "Visa Application", "https://example.gov/forms/", K::officialPage, 76},
        {"word inside a word", "Private Hire Licence", "https://example.gov/a.html",
         K::officialPage, 76},
        {"returns", "Returns Desk", "https://example.gov/a", K::officialPage, 76},
        {"upper-case pdf", "Parking Permit", "https://example.gov/A.PDF", K::assisted, 80},
        {"upper-case docx", "Parking Permit", "https://example.gov/A.DOCX", K::assisted, 82},
        {"nothing", "Parking Permit", "https://example.gov/permit", K::officialPage, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id "x-test" isn't in the catalogue, so the result has to come from the title and the
        // address, and no form id may be set.
        const auto link = GovernmentFormLink::make("x-test", c.title, "Agency", c.url);
        const auto intelligence = GovernmentFormsCatalog::intelligence(link);
        EXPECT_EQ(intelligence.kind, c.kind);
        EXPECT_EQ(intelligence.score, c.score);
        EXPECT_FALSE(intelligence.formID);
    }
}

TEST(GovernmentFormsCatalog, InfersFileTypesAndReadsRawValuesExactly)
{
    using T = FormLibraryFileType;
    // The type is read from the path alone: a query or fragment is ignored, so "x.pdf?v=2" is
    // still a PDF. A trailing slash wins over an extension, which makes "x.pdf/" a directory.
    const std::pair<std::string_view, T> cases[] = {
        {"https://a.gov/x.pdf", T::pdf},
        {"https://a.gov/X.PDF", T::pdf},
        {"https://a.gov/x.DOCX", T::docx},
        {"https://a.gov", T::htmlDirectory},
        {"https://a.gov/", T::htmlDirectory},
        {"https://a.gov/dir/", T::htmlDirectory},
        {"https://a.gov/for.htm#b", T::htmlDirectory},
        {"https://a.gov/x.pdf?v=2", T::pdf},
        {"https://a.gov/main.do", T::unknown},
        {"https://a.gov/x.pdf/", T::htmlDirectory},
    };
    for (const auto& [url, type] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(FormLibraryFileTypes::infer(url), type);
    }
    // The same text names a value in two enumerations, so each has its own reader. Both match the
    // case exactly and return an empty optional for "directory".
    EXPECT_EQ(FormLibraryFileTypes::fromRawValue("Directory"), T::htmlDirectory);
    EXPECT_EQ(GovernmentFormMatchKinds::fromRawValue("Directory"),
              GovernmentFormMatchKind::directory);
    EXPECT_FALSE(FormLibraryFileTypes::fromRawValue("directory"));
    EXPECT_FALSE(GovernmentFormMatchKinds::fromRawValue("directory"));
    EXPECT_EQ(FormLibrarySourceTrusts::fromRawValue("Manual review"),
              FormLibrarySourceTrust::manualReviewRequired);
}

TEST(GovernmentFormsCatalog, OrdersCountriesByTheLocaleRegionThenRegionAndName)
{
    const auto names = [](std::string_view locale) {
        std::vector<std::string> result;
        for (const auto& country :
             GovernmentFormsCatalog::countriesPrioritizingCurrentLocale(locale)) {
            result.push_back(country.id);
        }
        return result;
    };
    // Countries of one region stand together, sorted by name and not by id, which is why FR comes
    // before DE: France, then Germany. A locale without a region, or with one the catalogue lacks
    // such as IT, leaves this order as it is.
    const std::vector<std::string> plain = {"CA", "US", "HK", "JP", "KR", "SG", "FR", "DE", "GB"};
    EXPECT_EQ(names("en"), plain);
    EXPECT_EQ(names(""), plain);
    EXPECT_EQ(names("it_IT"), plain);
    // Only the matching country moves to the front; the other eight keep their plain order. The
    // region is found after an underscore or a hyphen, and an encoding suffix such as ".UTF-8" is
    // ignored.
    const std::vector<std::string> british = {"GB", "CA", "US", "HK", "JP", "KR", "SG", "FR", "DE"};
    EXPECT_EQ(names("en_GB"), british);
    EXPECT_EQ(names("en-GB"), british);
    EXPECT_EQ(names("en_GB.UTF-8"), british);
    EXPECT_EQ(names("ko_KR").front(), "KR");
    // Only the order changes; the countries are the catalogue's own.
    EXPECT_EQ(GovernmentFormsCatalog::countriesPrioritizingCurrentLocale("en_GB").front(),
              GovernmentFormsCatalog::countries()[2]);
}

} // namespace
} // namespace orvane
