/*
 * Checks how a form's id is worked out, from a plain string and from an opened PDF. The string
 * tests go through expectIdentified, whose overload of identify tries the W-8 checks first and
 * then a table of phrases in which earlier rows win, matching a phrase as written or normalised.
 * The document tests build small PDFs in memory and call the overload that asks the source name,
 * then the title, then the start of the first page. Page text is judged more strictly than a bare
 * string, because a page often names other forms in passing.
 */
#include "core/documents/FormIdentifier.h"

#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvane {
namespace {

// A text and the id it must give; nullopt means that the text names no form, which is a result to
// be checked like the others.
struct Case {
    std::string text;
    std::optional<std::string> expected;
};

void expectIdentified(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormIdentifier::identify(c.text), c.expected);
    }
}

// Lower-casing comes before the filter that keeps a-z and 0-9: the Kelvin sign survives as k,
// while the dot split off from İ becomes a space. A run of other characters, bytes that are not
// UTF-8 included, shrinks to one space and is dropped at the ends, so "Crème" gives "cr me" but
// "Café " gives "caf" and a single space. The last literal is written in two pieces because
// "\xff9" would be read as one hex escape.
TEST(FormIdentifier, NormalizesToLowerCaseWordsSeparatedBySingleSpaces)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Form W-8BEN-E", "form w 8ben e"},
        {"  FORM\tW\n8BEN -- E  ", "form w 8ben e"},
        {"Employee\u2019s Withholding", "employee s withholding"},
        {"Café Crème 1040", "caf cr me 1040"},
        {"\u0130STANBUL", "i stanbul"}, // İ lower-cases to i + combining dot
        {"\u212A9", "k9"},              // Kelvin sign lower-cases to k
        {"\u0661\u0662 x", "x"},        // Arabic-Indic digits are not 0-9
        {"", ""},
        {" -- \n ", ""},
        {"w\xff"
         "9",
         "w 9"}, // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormIdentifier::normalized(c.text), c.expected);
    }
}

// Each text is little more than a bare phrase, so a case also fails when another row takes the
// phrase first. "form 1040-x", for one, normalises to "form 1040 x", which holds the 1040's "form
// 1040" as well, and must still give "1040x". A new phrase in the table should get its case here.
TEST(FormIdentifier, EveryPhraseOfThePatternTableNamesItsForm)
{
    expectIdentified({
        {"form w-4", "w4"},
        {"employee's withholding certificate", "w4"},
        {"employee withholding certificate", "w4"},
        {"form w-9", "w9"},
        {"request for taxpayer identification number", "w9"},
        {"certificate of status of beneficial owner for united states tax withholding and "
         "reporting entities",
         "w8bene"},
        {"certificate of status of beneficial owner", "w8bene"},
        {"form w-8ben-e", "w8bene"},
        {"w8bene", "w8bene"},
        {"certificate of foreign status of beneficial owner for united states tax withholding "
         "and reporting individuals",
         "w8ben"},
        {"form 1040-x", "1040x"},
        {"1040-x", "1040x"},
        {"amended u.s. individual income tax", "1040x"},
        {"form 4506-t", "4506t"},
        {"4506-t", "4506t"},
        {"request for transcript of tax return", "4506t"},
        {"form ss-4", "ss4"},
        {"ss-4", "ss4"},
        {"application for employer identification number", "ss4"},
        {"form 941", "941"},
        {"employer's quarterly federal tax return", "941"},
        {"schedule 1", "schedule1"},
        {"additional income and adjustments to income", "schedule1"},
        {"schedule a", "scheduleA"},
        {"itemized deductions", "scheduleA"},
        {"schedule d", "scheduleD"},
        {"capital gains and losses", "scheduleD"},
        {"schedule c", "scheduleC"},
        {"profit or loss from business", "scheduleC"},
        {"form 8822", "8822"},
        {"change of address", "8822"},
        {"form 2848", "2848"},
        {"power of attorney and declaration of representative", "2848"},
        {"form 9465", "9465"},
        {"installment agreement request", "9465"},
        {"form i-130", "i130"},
        {"petition for alien relative", "i130"},
        {"form i-485", "i485"},
        {"application to register permanent residence", "i485"},
        {"form i-765", "i765"},
        {"application for employment authorization", "i765"},
        {"form i-864", "i864"},
        {"affidavit of support", "i864"},
        {"form n-400", "n400"},
        {"application for naturalization", "n400"},
        {"form i-90", "i90"},
        {"application to replace permanent resident card", "i90"},
        {"form i-751", "i751"},
        {"petition to remove conditions on residence", "i751"},
        {"form i-539", "i539"},
        {"application to extend/change nonimmigrant status", "i539"},
        {"form i-9", "i9"},
        {"employment eligibility verification", "i9"},
        {"employee eligibility verification", "i9"},
        {"va form 21-526ez", "va21526ez"},
        {"21-526ez", "va21526ez"},
        {"application for disability compensation", "va21526ez"},
        {"va form 10-10ez", "va1010ez"},
        {"10-10ez", "va1010ez"},
        {"application for health benefits", "va1010ez"},
        {"form ds-11", "ds11"},
        {"ds-11", "ds11"},
        {"application for a u.s. passport", "ds11"},
        {"form ds-82", "ds82"},
        {"ds-82", "ds82"},
        {"u.s. passport renewal application", "ds82"},
        {"form ds-5504", "ds5504"},
        {"ds-5504", "ds5504"},
        {"name change, data correction", "ds5504"},
        {"form ds-64", "ds64"},
        {"ds-64", "ds64"},
        {"statement regarding a lost or stolen passport", "ds64"},
        {"td1", "td1"},
        {"personal tax credits return", "td1"},
        {"total claim amount", "td1"},
        {"form 1099-nec", "1099nec"},
        {"1099-nec", "1099nec"},
        {"nonemployee compensation", "1099nec"},
        {"form 1099-misc", "1099misc"},
        {"1099-misc", "1099misc"},
        {"miscellaneous information", "1099misc"},
        {"form 1099-int", "1099int"},
        {"1099-int", "1099int"},
        {"interest income", "1099int"},
        {"form 1099", "1099"},
        {"1099-div", "1099"},
        {"form 1040 ", "1040"},
        {"u.s. individual income tax return", "1040"},
        {"form 2290", "2290"},
        {"heavy highway vehicle use tax", "2290"},
    });
}

// These texts hold phrases of more than one row, so swapping rows changes the result. "SCHEDULE C
// (Form 1040)" normalises to "schedule c form 1040" and fits both the schedule's row and the
// 1040's; the schedule has to be asked first, or its attachments would pass for the return itself.
TEST(FormIdentifier, EarlierRowsWinOverLaterOnes)
{
    expectIdentified({
        // "form i-9" also lies inside "form i-90".
        {"Form I-90, Application to Replace Permanent Resident Card", "i90"},
        {"Form I-9 Employment Eligibility Verification", "i9"},
        {"Form 1040-X (Rev. February 2024)", "1040x"},
        {"Form 1099-DIV Dividends and Distributions", "1099"},
        {"Form 1099-NEC", "1099nec"},
        {"Form 1040 U.S. Individual Income Tax Return 2024", "1040"},
        {"SCHEDULE C (Form 1040) Profit or Loss From Business", "scheduleC"},
        // A phrase also matches inside a longer word that begins the same way.
        {"Schedule Additional Notes", "scheduleA"},
    });
}

// The number a form prints as its own outranks a phrase found elsewhere in the text, wherever that
// number stands: AR-11 is rejected as an 8822 both with its number at the start and with it near
// the end. A number inside a sentence, as in "a business uses Form 8822-B instead", does not count
// as the form's own. The I-140 texts must give "i140" although they also hold "schedule a".
TEST(FormIdentifier, APhraseDoesNotNameAFormThatPrintsAnotherFormsNumberAsItsOwn)
{
    expectIdentified({
        {"Form AR-11 Edition 01/26/22 Alien's Change of Address Card", std::nullopt},
        {"Alien's Change of Address Card ... Form AR-11 Edition 01/26/22 Page 1 of 1",
         std::nullopt},
        {"Form 1040-V (2024) Payment Voucher. Use this voucher with your U.S. Individual Income "
         "Tax Return",
         std::nullopt},
        // Its own number, or another form named in running text, keeps the phrase.
        {"Form 8822 (Rev. December 2024) Change of Address", "8822"},
        {"Change of Address. Use this form to notify the Internal Revenue Service if you changed "
         "your "
         "home mailing address; a business uses Form 8822-B instead",
         "8822"},
        {"SCHEDULE C (Form 1040) Profit or Loss From Business", "scheduleC"},
        // A petition that names Schedule A occupations is no itemized deductions schedule.
        {"Immigrant Petition for Alien Workers Department of Homeland Security USCIS Form I-140 "
         "OMB No. 1615-0015 Expires 02/28/2027 ... Schedule A, Group I",
         "i140"},
        {"Form I-140 Edition 06/07/24 ... Part 2. Petition Type ... Schedule A", "i140"},
    });
}

// Three kinds of match are told apart here: a prefix of the normalised head, raw phrases, and
// normalised phrases that must end at a word boundary. "see w 8bene for details" shows the gaps
// between them: it does not begin with the form's name, it lacks the raw "w8bene" because of the
// space, and "w 8ben" is not a whole word in it, so no id results.
TEST(FormIdentifier, WFormsAreTriedBeforeThePatternTable)
{
    expectIdentified({
        // The 120-character head of the normalised text.
        {"FORM W-8BEN-E (Rev. October 2021)", "w8bene"},
        {"form\nw 8ben\t--e", "w8bene"},
        {"Form W-8BEN (Rev. October 2021) Certificate of Foreign Status", "w8ben"},
        // Plain prefix test: "form w 8ben extra" begins with "form w 8ben e".
        {"Form W-8BEN extra", "w8bene"},
        // Raw phrases in file names; the W-8BEN-E lists come first.
        {"fw8ben.pdf", "w8ben"},
        {"fw8bene.pdf", "w8bene"},
        {"Instructions for w-8ben-e.pdf", "w8bene"},
        // Whole-word normalised phrases.
        {"see w 8ben for details", "w8ben"},
        {"see w 8bene for details", std::nullopt},
        {"Certificate of Status of Beneficial Owner (Entities)", "w8bene"},
        // "individuals" as a whole word wins over every table row.
        {"Form 1040 for individuals", "w8ben"},
        {"INDIVIDUALS", "w8ben"},
        {"Form 1040 U.S. Individual Income Tax Return", "1040"},
        {"Form 1040 for individualsx", "1040"},
    });
}

// Either way of matching is enough. "Form\n1040\n" fails as written, since the phrase has spaces
// where the text has line breaks, but normalises to "form 1040". File names match only where the
// table has the bare number: "td1" is a phrase by itself, while the I-9 is listed as "form i-9",
// so "i-9.pdf" gives nothing.
TEST(FormIdentifier, MatchesThroughEitherTheRawOrTheNormalisedPhrase)
{
    expectIdentified({
        {"FORM W-9 (Rev. March 2024)", "w9"},
        // Typographic apostrophe: the raw phrase fails, the normalised one matches.
        {"Employee\u2019s Withholding Certificate", "w4"},
        // "form 1040 " needs a trailing space as written but not when normalised.
        {"this is form 1040", "1040"},
        {"Form\n1040\n", "1040"},
        {"fw4.pdf", std::nullopt},
        {"f1040.pdf", std::nullopt},
        {"td1-fill-24e.pdf", "td1"},
        {"i-9.pdf", std::nullopt},
    });
}

// The blank, the punctuation and the two ideographs all normalise to an empty string, which must
// not match any phrase. "individual" stays unknown because only the plural stands for the W-8BEN.
TEST(FormIdentifier, TextsThatNameNoFormGiveNoId)
{
    expectIdentified({
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        {"--- ### ---", std::nullopt},
        {"Grocery list", std::nullopt},
        {"\u8868\u683C", std::nullopt},
        {"individual", std::nullopt},
    });
}

TEST(FormIdentifier, ConstantsAreTheFormIds)
{
    EXPECT_EQ(FormIdentifier::scheduleC, "scheduleC");
    EXPECT_EQ(FormIdentifier::f1040x, "1040x");
    EXPECT_EQ(FormIdentifier::f1099NEC, "1099nec");
    EXPECT_EQ(FormIdentifier::va21526ez, "va21526ez");
    // Ids are compared with their case, so the capital C of "scheduleC" is part of the id, even
    // though the text it is found in may be written in either case.
    EXPECT_NE(FormIdentifier::identify("schedule c"), std::optional<std::string>("schedulec"));
}

using test::PdfFixtureBuilder;

PdfDocument open(const PdfFixtureBuilder& builder)
{
    return PdfDocument::fromBytes(builder.build());
}

// A one-page document with an optional title and first-page heading; page 2 says "Form SS-4" so
// that reading past the first page would show.
PdfFixtureBuilder titledDocument(std::optional<std::string> title,
                                 std::optional<std::string> heading)
{
    PdfFixtureBuilder builder;
    builder.page();
    // The heading has to be drawn before the second page is started, because text goes to the page
    // begun last.
    if (heading) {
        builder.text(72, 720, *heading);
    }
    builder.page().text(72, 720, "Form SS-4");
    // Without a title no Title entry is written at all, which is a different case from an empty
    // one.
    if (title) {
        builder.info({{"Title", *title}});
    }
    return builder;
}

// Where several sources are given they name different forms, so the id shows which one was used:
// "fw8ben.pdf" beats a W-9 title and an I-9 heading. A source that names no form, such as
// "scan-0042.pdf", "Untitled" or an empty name, passes the question on to the next. The Schedule
// 8812 title must not give "1040" for the return it mentions in parentheses.
TEST(FormIdentifierDocument, ReadsSourceNameThenTitleThenFirstPageText)
{
    struct DocumentCase {
        std::string name;
        std::optional<std::string> sourceName;
        std::optional<std::string> title;
        std::optional<std::string> heading;
        std::optional<std::string> expected;
    };
    const std::vector<DocumentCase> cases = {
        {"source name first", "fw8ben.pdf", "Form W-9", "Form I-9", "w8ben"},
        {"title when the name says nothing", "scan-0042.pdf", "Form W-9", "Form I-9", "w9"},
        {"title without a source name", std::nullopt, "Form W-9", "Form I-9", "w9"},
        {"page text last", "scan-0042.pdf", "Untitled", "Form I-9 Employment Eligibility", "i9"},
        {"page text without a title", std::nullopt, std::nullopt, "Form 941 for 2024", "941"},
        {"only the first page is read", std::nullopt, std::nullopt, "Welcome", std::nullopt},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"empty source name", "", "Schedule C", std::nullopt, "scheduleC"},
        {"a schedule's title names its return in parentheses", std::nullopt,
         "2021 Schedule 8812 (Form 1040)", std::nullopt, std::nullopt},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfDocument document = open(titledDocument(c.title, c.heading));
        // A missing source name stays nullopt, so it is tested apart from an empty one. The view
        // borrows the string in c, which outlives the call.
        std::optional<std::string_view> sourceName;
        if (c.sourceName) {
            sourceName = *c.sourceName;
        }
        EXPECT_EQ(FormIdentifier::identify(document, sourceName), c.expected);
    }
}

TEST(FormIdentifierDocument, ReadsOnlyTheFirst2000CharactersOfTheFirstPage)
{
    // Each filler line is 50 characters plus its line break.
    const auto documentWithFiller = [](int fillerLines) {
        PdfFixtureBuilder builder;
        builder.page();
        double y = 760;
        for (int i = 0; i < fillerLines; ++i, y -= 12) {
            builder.text(36, y, "lorem ipsum dolor sit amet consectetur adipiscing", 8);
        }
        builder.text(36, y, "Form W-9", 8);
        return open(builder);
    };
    // A filler line with its break takes about 50 characters, so 30 lines put "Form W-9" near
    // character 1500, inside the limit, and 45 lines put it near 2250, past it. Even then y is 760
    // - 45 * 12 = 220, still on the page, so the second result comes from the limit and not from
    // text drawn off the paper.
    EXPECT_EQ(FormIdentifier::identify(documentWithFiller(30)), "w9");
    EXPECT_EQ(FormIdentifier::identify(documentWithFiller(45)), std::nullopt);
}

// A first page names its form in its title block or its form-number corner; a form named in its
// instructions, or a word one form's title holds, is another form's.
TEST(FormIdentifierDocument, APageIsKnownByTheFormItPrintsAsItsOwn)
{
    // A first page given as its printed lines, with no title or source name, so that the page text
    // alone decides the id.
    struct PageCase {
        std::string name;
        std::vector<std::string> lines; // top down
        std::optional<std::string> expected;
    };
    // Several of these lines would give an id as a bare string: "individuals" stands for the
    // W-8BEN there, and "Form 1040" for the return. On a page the word in running text, the 1099-B
    // in a sentence and the return in a schedule's parentheses must all be passed over, while a
    // number or title the page prints for itself still counts.
    const std::vector<PageCase> cases = {
        {"a voucher for individuals",
         {"Payment Voucher 2025", "Individuals who owe tax mail this voucher with the payment."},
         std::nullopt},
        {"a form named in the instructions",
         {"Brokerage Account Statement", "Trade Date Settlement Date Quantity",
          "Sales are reported to the IRS on Form 1099-B for the year."},
         std::nullopt},
        {"the form's own corner", {"Form 1099-DIV", "Dividends and Distributions"}, "1099"},
        {"a schedule of the return",
         {"SCHEDULE 8812 (Form 1040)", "Credits for Qualifying Children and Other Dependents"},
         std::nullopt},
        {"a schedule the table knows",
         {"SCHEDULE C (Form 1040)", "Profit or Loss From Business"},
         "scheduleC"},
        {"the own title", {"Request for Taxpayer Identification Number and Certification"}, "w9"},
        {"the W-8BEN's own number", {"Form W-8BEN (Rev. October 2021)"}, "w8ben"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFixtureBuilder builder;
        builder.page();
        // The lines start near the top edge and go down 16 points at a time, so the first one lies
        // where a title block or form number is printed; placed lower, it could be taken for body
        // text.
        double y = 740;
        for (const auto& line : c.lines) {
            builder.text(72, y, line, 10);
            y -= 16;
        }
        EXPECT_EQ(FormIdentifier::identify(open(builder)), c.expected);
    }
}

// What someone typed into a form says nothing about which form it is. The "title" here is the name
// of the field, not the Title entry of the document, so neither the title nor the page text may
// supply "Form W-9".
TEST(FormIdentifierDocument, FieldValuesAreNotPageText)
{
    PdfFixtureBuilder builder;
    builder.page().textField({.name = "title", .value = "Form W-9"});
    EXPECT_EQ(FormIdentifier::identify(open(builder)), std::nullopt);
}

TEST(FormIdentifierDocument, LockedOrEmptyDocumentsAreNamedOnlyByTheirSourceName)
{
    // Title and heading both say W-9, so reading either one from the locked document would show up
    // as "w9" instead of nullopt.
    PdfFixtureBuilder locked = titledDocument("Form W-9", "Form W-9");
    locked.encryptWithUserPassword("secret");
    const PdfDocument lockedDocument = open(locked);
    ASSERT_TRUE(lockedDocument.isLocked());
    EXPECT_EQ(FormIdentifier::identify(lockedDocument), std::nullopt);
    // The source name comes from the caller, not from the document, so it still works without the
    // password; it names another form than the contents to show where the id came from.
    EXPECT_EQ(FormIdentifier::identify(lockedDocument, "Form I-9.pdf"), "i9");

    // A document without pages has no first page to read, and identify must give nullopt for it
    // instead of failing.
    const PdfDocument empty = open(PdfFixtureBuilder{});
    EXPECT_EQ(empty.pageCount(), 0);
    EXPECT_EQ(FormIdentifier::identify(empty), std::nullopt);
}

} // namespace
} // namespace orvane
