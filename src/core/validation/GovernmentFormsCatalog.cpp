/*
 * Keeps a fixed catalogue of official government form links, grouped by country and category, and
 * rates how much help the app offers for each link. The country functions build their lists
 * through GovernmentFormLink::make, which derives a file type from the address when none is
 * passed. countries() stores the result, and intelligence() rates a link by exact id first and by
 * keywords and file extension last. Link ids tie the lists to the rating tables, so an id renamed
 * in one place alone drops to the keyword rules without an error. The tables are function-local
 * statics, built on first use and only read afterwards.
 */
#include "core/validation/GovernmentFormsCatalog.h"

#include <algorithm>
#include <map>
#include <set>

#include <unicode/locid.h>

#include "core/common/Text.h"
#include "core/documents/FormIdentifier.h"

namespace orvane {

namespace {

// Cuts at whichever of '?' or '#' comes first, so
// ".../search/all?content_store_document_type=form" becomes ".../search/all". The result is a view
// into the caller's text and must not outlive it; the same holds for pathOf.
std::string_view withoutQueryAndFragment(std::string_view url)
{
    // With neither sign present find_first_of gives npos, and substr then keeps the whole address.
    return url.substr(0, url.find_first_of("?#"));
}

// The address's path: what follows the authority, empty for a site root.
std::string_view pathOf(std::string_view url)
{
    // The query has to go before the search for "://" and '/', otherwise an address carried inside
    // a query could be taken for the scheme or the path.
    std::string_view rest = withoutQueryAndFragment(url);
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        const auto slash = rest.find('/');
        return slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    // Text without a scheme is taken to be a path already, so "forms/a.pdf" comes back whole.
    return rest;
}

// Changes only the bytes A to Z, whatever the process locale; the bytes of a multi-byte UTF-8
// character pass through untouched. That is enough here, since the extensions it is compared with
// are plain ASCII.
std::string lowerAscii(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return result;
}

// Gives the extension of the last path segment, in lower case and without its dot, or an empty
// string when there is none. Both FormLibraryFileTypes::infer and inferredIntelligence decide by
// it, so a change here moves file types and ratings together.
std::string lowerPathExtension(std::string_view url)
{
    const std::string_view path = pathOf(url);
    // The emptiness test must come first, because back() on an empty view is undefined. A trailing
    // slash, as in ".../english/", names a folder and so has no extension.
    if (path.empty() || path.back() == '/') {
        return {};
    }
    // Limiting the search to the last segment keeps a dot in a folder name from counting. Where
    // the path has no slash, rfind returns npos, and adding 1 wraps to 0, which keeps the whole
    // text.
    const std::string_view last = path.substr(path.rfind('/') + 1);
    // The last dot decides, so "a.tar.gz" gives "gz". A segment that ends in a dot gives an empty
    // string, the same as one with no dot.
    const auto dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string{} : lowerAscii(last.substr(dot + 1));
}

// These three helpers build the entries of directMatches and always set a form id. The ratings
// built elsewhere, for directories and by inference, carry std::nullopt instead, so a caller must
// be ready for both.
GovernmentFormIntelligence enhanced(std::string_view formID, int score, std::string note)
{
    return {GovernmentFormMatchKind::enhanced, score, std::string(formID), std::move(note)};
}

GovernmentFormIntelligence assisted(std::string_view formID, int score, std::string note)
{
    return {GovernmentFormMatchKind::assisted, score, std::string(formID), std::move(note)};
}

// Used for known forms whose catalogue link leads to a web page; the entries made with enhanced
// and assisted have links that end in ".pdf".
GovernmentFormIntelligence officialPage(std::string_view formID, int score, std::string note)
{
    return {GovernmentFormMatchKind::officialPage, score, std::string(formID), std::move(note)};
}

// Ids of links that lead to a list of forms instead of one form. The set matters because the
// keyword rules would rate such links differently: "us-passport" holds the word "passport" and
// would come out as an official page with 76, not as a directory with 70.
const std::set<std::string, std::less<>>& directoryIDs()
{
    static const std::set<std::string, std::less<>> ids = {
        "us-irs-library", "us-uscis",         "us-va",
        "us-passport",    "ca-cra",           "ca-ircc",
        "ca-passport",    "gb-hmrc",          "gb-self-assessment",
        "gb-find",        "gb-passport",      "de-tax-forms",
        "de-elster",      "fr-tax-forms",     "jp-nta",
        "jp-nta-english", "sg-iras",          "sg-income-tax",
        "sg-gst",         "sg-corporate-tax", "sg-property-tax",
        "sg-stamp-duty",  "hk-ird",           "hk-gov",
        "kr-nts",         "kr-hometax",
    };
    return ids;
}

// Fixed ratings for links whose exact form is known, keyed by link id. Enhanced entries score 80
// to 92, assisted ones 80 and official pages 78. An entry takes effect only if its key equals the
// id used in the country lists, letter for letter; "ca-td1" is the one key from outside the US
// list.
const std::map<std::string, GovernmentFormIntelligence, std::less<>>& directMatches()
{
    namespace F = FormIdentifier;
    // Adjacent string literals join with nothing between them, so each broken note needs its space
    // at the end of the piece before the break. Keys must be unique: of two entries with the same
    // id the map would keep just one, without an error.
    static const std::map<std::string, GovernmentFormIntelligence, std::less<>> matches = {
        {"us-w9", enhanced(F::w9, 92,
                           "W-9 has real-sample regression, profile mapping, validation, and "
                           "export review.")},
        {"us-w4", enhanced(F::w4, 90,
                           "W-4 has real-sample regression, profile mapping, validation, and "
                           "export review.")},
        {"us-1040", enhanced(F::f1040, 92,
                             "1040 has revision-locked full-field semantics, profile-safe mapping, "
                             "validation, and real-PDF regression.")},
        {"us-1040x", enhanced(F::f1040x, 84,
                              "1040-X has dedicated identification, profile mapping, validation, "
                              "and export review.")},
        {"us-4506t",
         enhanced(F::f4506t, 84, "4506-T has real-sample regression plus dedicated validation.")},
        {"us-w8ben",
         enhanced(F::w8ben, 82, "W-8BEN has dedicated validation and profile mapping.")},
        {"us-w8bene", enhanced(F::w8bene, 80,
                               "W-8BEN-E has dedicated checklist, profile mapping, and "
                               "validation.")},
        {"us-ss4",
         enhanced(F::ss4, 80, "SS-4 has dedicated checklist, profile mapping, and validation.")},
        {"us-941",
         enhanced(F::f941, 84, "941 has real-sample regression plus dedicated validation.")},
        {"us-1099nec", enhanced(F::f1099NEC, 84,
                                "1099-NEC uses its own form identity plus payer, recipient, TIN, "
                                "and amount checks.")},
        {"us-1099misc", enhanced(F::f1099MISC, 84,
                                 "1099-MISC uses its own form identity plus payer, recipient, "
                                 "TIN, and amount checks.")},
        {"us-1099int", enhanced(F::f1099INT, 82,
                                "1099-INT uses its own form identity plus payer, recipient, TIN, "
                                "and amount checks.")},
        {"us-schedule-c", enhanced(F::scheduleC, 80,
                                   "Schedule C has dedicated checklist, profile mapping, and "
                                   "numeric checks.")},
        {"us-8822", enhanced(F::f8822, 80, "8822 has dedicated address-change checks.")},
        {"us-2848", enhanced(F::f2848, 80,
                             "2848 has dedicated taxpayer, representative, tax matter, and "
                             "signature checks.")},
        {"us-9465",
         enhanced(F::f9465, 84, "9465 has real-sample regression plus payment/account checks.")},
        {"us-2290", enhanced(F::f2290, 92,
                             "2290 has revision-locked full-field semantics across the return, "
                             "both Schedule 1 copies, disclosure consent, and payment voucher.")},
        {"us-i9", enhanced(F::i9, 82,
                           "I-9 has dedicated identity, status, signature, and profile mapping "
                           "checks.")},
        {"us-i130", assisted(F::i130, 80,
                             "I-130 is a direct official PDF with immigration identity checklist "
                             "and generic field validation.")},
        {"us-i485", assisted(F::i485, 80,
                             "I-485 is a direct official PDF with immigration identity checklist "
                             "and generic field validation.")},
        {"us-i765", enhanced(F::i765, 92,
                             "I-765 has revision-locked full-field semantics across applicant, "
                             "eligibility, interpreter, preparer, and additional-information "
                             "sections.")},
        {"us-i864", assisted(F::i864, 80,
                             "I-864 is a direct official PDF with immigration identity checklist "
                             "and generic field validation.")},
        {"us-n400", assisted(F::n400, 80,
                             "N-400 is a direct official PDF with immigration identity checklist "
                             "and generic field validation.")},
        {"us-i90", assisted(F::i90, 80,
                            "I-90 is a direct official PDF with immigration identity checklist "
                            "and generic field validation.")},
        {"us-i751", assisted(F::i751, 80,
                             "I-751 is a direct official PDF with immigration identity checklist "
                             "and generic field validation.")},
        {"us-i539", officialPage(F::i539, 78,
                                 "I-539 has immigration identity checklist and validation after "
                                 "the official PDF is opened.")},
        {"us-va-21-526ez", officialPage(F::va21526ez, 78,
                                        "VA 21-526EZ has benefits checklist and validation after "
                                        "the official PDF is opened.")},
        {"us-va-10-10ez", officialPage(F::va1010ez, 78,
                                       "VA 10-10EZ has benefits checklist and validation after "
                                       "the official PDF is opened.")},
        {"us-ds11", officialPage(F::ds11, 78,
                                 "DS-11 has passport checklist and validation after the official "
                                 "PDF is opened.")},
        {"us-ds82", officialPage(F::ds82, 78,
                                 "DS-82 has passport checklist and validation after the official "
                                 "PDF is opened.")},
        {"us-ds5504", officialPage(F::ds5504, 78,
                                   "DS-5504 has passport checklist and validation after the "
                                   "official PDF is opened.")},
        {"us-ds64", officialPage(F::ds64, 78,
                                 "DS-64 has passport checklist and validation after the official "
                                 "PDF is opened.")},
        {"ca-td1", officialPage(F::td1, 78,
                                "TD1 has form identification, profile mapping, checklist, and "
                                "generic validation after the official PDF is opened.")},
    };
    return matches;
}

// The test is case-sensitive, and the keywords passed in are lower case, so the text must be
// lowercased first. A word counts anywhere, even inside another one: "taxes" in an address matches
// "tax". An empty word list gives false.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
        return text.find(word) != std::string_view::npos;
    });
}

// Keyword rules for links the fixed tables do not know; plain substring tests by design.
GovernmentFormIntelligence inferredIntelligence(std::string_view title, std::string_view agency,
                                                std::string_view url)
{
    // The address is searched along with the title and agency, so a folder name alone can decide
    // the group. The spaces between the three parts stop a keyword from forming across the end of
    // one and the start of the next.
    const std::string text =
        Text::lowercased(std::string(title) + " " + std::string(agency) + " " + std::string(url));
    // The extension comes from the address, not from the link's fileType, so a file type passed
    // explicitly to GovernmentFormLink::make has no effect on the rating.
    const std::string extension = lowerPathExtension(url);
    using Kind = GovernmentFormMatchKind;
    // Tested before the keywords, so a Word form about tax still gets the note on Word content
    // controls and not one that speaks of PDF scanning. The GOV.UK Word links in the catalogue end
    // up here with a score of 82.
    if (extension == "docx") {
        return {Kind::assisted, 82, std::nullopt,
                "Official DOCX form. Orvane Desk can inspect Word content controls, checkboxes, "
                "placeholders, table blanks, and filled DOCX export."};
    }
    // Within each group below, the address decides the kind: a link straight to a PDF is assisted
    // with 80, anything else is an official page with a lower score and a note telling the user to
    // get the PDF first.
    const bool isPDF = extension == "pdf";
    // The tax words are tried before the identity words, so a link that holds both gets the tax
    // note. "Employer Return IR56B" has no "tax" in it but matches through "return"; its address
    // ends in ".htm" before the fragment, so it scores 76.
    if (containsAny(text, {"tax", "return", "vat", "income"})) {
        if (isPDF) {
            return {Kind::assisted, 80, std::nullopt,
                    "Tax-form assistant uses field scanning, profile matching, numeric/date "
                    "checks, Visual Fields, and export review."};
        }
        return {Kind::officialPage, 76, std::nullopt,
                "Official tax form page. Open or download the concrete PDF from the agency page, "
                "then use field scanning, profile matching, Visual Fields, and export review."};
    }
    // The agency or the address is often what matches here: "Permanent Resident Card" has none of
    // these words in its title, but its address holds "immigration", which gives an official page
    // with 76.
    if (containsAny(text, {"passport", "citizenship", "immigration", "identity", "visa"})) {
        if (isPDF) {
            return {Kind::assisted, 80, std::nullopt,
                    "Identity-form assistant uses field scanning, profile matching, date/contact "
                    "checks, Visual Fields, and export review."};
        }
        return {Kind::officialPage, 76, std::nullopt,
                "Official identity form page. Open or download the concrete PDF from the agency "
                "page, then use profile matching, date/contact checks, Visual Fields, and export "
                "review."};
    }
    // Reached only when no keyword matched. The score equals that of the tax and identity PDFs;
    // only the note differs.
    if (isPDF) {
        return {Kind::assisted, 80, std::nullopt,
                "Generic government-form assistant uses AcroForm scanning, profile matching, "
                "Visual Fields, validation, and export review."};
    }
    // The last resort, with the lowest score of the inferred ratings. "T4 Statement of
    // Remuneration" lands here: neither its title, agency nor address holds a keyword, and its
    // address ends in ".html".
    return {Kind::officialPage, 72, std::nullopt,
            "Official government form page. Download the concrete PDF from the agency page, then "
            "use AcroForm scanning, profile matching, Visual Fields, validation, and export "
            "review."};
}

using Link = GovernmentFormLink;

// Each link here has its id in directMatches or directoryIDs, so none is left to the keyword
// rules; a new link needs an entry in one of them to keep that so. The file names follow the
// publisher and not the form's title: Schedule C is "f1040sc.pdf" and 1099-MISC is "f1099msc.pdf".
GovernmentFormCountry unitedStates()
{
    // The bases are std::string and not bare literals because two literals cannot be added with
    // '+'. They end in a slash, so the parts added below start without one.
    const std::string irsPDF = "https://www.irs.gov/pub/irs-pdf/";
    const std::string uscisPDF = "https://www.uscis.gov/sites/default/files/document/forms/";
    const std::string passports = "https://travel.state.gov/content/travel/en/passports/";
    return {"US",
            "United States",
            "Americas",
            {
                {"us-tax",
                 "Tax",
                 {
                     Link::make("us-irs-library", "IRS Forms, Instructions, and Publications",
                                "IRS", "https://www.irs.gov/forms-instructions-and-publications"),
                     Link::make("us-w9", "Form W-9", "IRS", irsPDF + "fw9.pdf"),
                     Link::make("us-w4", "Form W-4", "IRS", irsPDF + "fw4.pdf"),
                     Link::make("us-1040", "Form 1040", "IRS", irsPDF + "f1040.pdf"),
                     Link::make("us-1040x", "Form 1040-X", "IRS", irsPDF + "f1040x.pdf"),
                     Link::make("us-4506t", "Form 4506-T", "IRS", irsPDF + "f4506t.pdf"),
                     Link::make("us-w8ben", "Form W-8BEN", "IRS", irsPDF + "fw8ben.pdf"),
                     Link::make("us-w8bene", "Form W-8BEN-E", "IRS", irsPDF + "fw8bene.pdf"),
                     Link::make("us-ss4", "Form SS-4", "IRS", irsPDF + "fss4.pdf"),
                     Link::make("us-941", "Form 941", "IRS", irsPDF + "f941.pdf"),
                     Link::make("us-1099nec", "Form 1099-NEC", "IRS", irsPDF + "f1099nec.pdf"),
                     Link::make("us-1099misc", "Form 1099-MISC", "IRS", irsPDF + "f1099msc.pdf"),
                     Link::make("us-1099int", "Form 1099-INT", "IRS", irsPDF + "f1099int.pdf"),
                     Link::make("us-schedule-c", "Schedule C", "IRS", irsPDF + "f1040sc.pdf"),
                     Link::make("us-8822", "Form 8822", "IRS", irsPDF + "f8822.pdf"),
                     Link::make("us-2848", "Form 2848", "IRS", irsPDF + "f2848.pdf"),
                     Link::make("us-9465", "Form 9465", "IRS", irsPDF + "f9465.pdf"),
                     Link::make("us-2290", "Form 2290", "IRS", irsPDF + "f2290.pdf"),
                 }},
                {"us-identity",
                 "Identity, Immigration, and Benefits",
                 {
                     Link::make("us-uscis", "USCIS Forms", "USCIS", "https://www.uscis.gov/forms"),
                     Link::make("us-i9", "Form I-9", "USCIS", uscisPDF + "i-9.pdf"),
                     Link::make("us-i130", "Form I-130", "USCIS", uscisPDF + "i-130.pdf"),
                     Link::make("us-i485", "Form I-485", "USCIS", uscisPDF + "i-485.pdf"),
                     Link::make("us-i765", "Form I-765", "USCIS", uscisPDF + "i-765.pdf"),
                     Link::make("us-i864", "Form I-864", "USCIS", uscisPDF + "i-864.pdf"),
                     Link::make("us-n400", "Form N-400", "USCIS", uscisPDF + "n-400.pdf"),
                     Link::make("us-i90", "Form I-90", "USCIS", uscisPDF + "i-90.pdf"),
                     Link::make("us-i751", "Form I-751", "USCIS", uscisPDF + "i-751.pdf"),
                     Link::make("us-i539", "Form I-539", "USCIS", "https://www.uscis.gov/i-539"),
                     Link::make("us-va", "VA Forms", "VA", "https://www.va.gov/find-forms/"),
                     Link::make("us-va-21-526ez", "VA Form 21-526EZ", "VA",
                                "https://www.va.gov/find-forms/about-form-21-526ez/"),
                     Link::make("us-va-10-10ez", "VA Form 10-10EZ", "VA",
                                "https://www.va.gov/find-forms/about-form-10-10ez/"),
                 }},
                {"us-work",
                 "Work and Labor",
                 {
                     Link::make("us-passport", "Passport Forms", "State Department",
                                passports + "how-apply/forms.html"),
                     Link::make("us-ds11", "Form DS-11", "State Department",
                                passports + "how-apply/forms.html"),
                     Link::make("us-ds82", "Form DS-82", "State Department",
                                passports + "have-passport/renew.html"),
                     Link::make("us-ds5504", "Form DS-5504", "State Department",
                                passports + "have-passport/change-correct.html"),
                     Link::make("us-ds64", "Form DS-64", "State Department",
                                passports + "have-passport/lost-stolen.html"),
                 }},
            }};
}

// Only "ca-td1" and the three directory ids have fixed ratings; the other links are rated from
// their title, agency and address, so rewording one of those can change its score.
GovernmentFormCountry canada()
{
    // The two literals join into one base that ends in "forms-publications/". The "ca-cra" link
    // spells out its address in full because it needs "forms-publications.html", which cannot be
    // built from a base ending in that slash.
    const std::string craForms = "https://www.canada.ca/en/revenue-agency/services/"
                                 "forms-publications/";
    const std::string ircc = "https://www.canada.ca/en/immigration-refugees-citizenship/services/";
    return {"CA",
            "Canada",
            "Americas",
            {
                {"ca-tax",
                 "Tax",
                 {
                     Link::make("ca-cra", "CRA Forms and Publications", "CRA",
                                "https://www.canada.ca/en/revenue-agency/services/"
                                "forms-publications.html"),
                     Link::make("ca-td1", "TD1 Personal Tax Credits Returns", "CRA",
                                craForms + "td1-personal-tax-credits-returns.html"),
                     Link::make("ca-t1", "T1 Income Tax and Benefit Return", "CRA",
                                craForms +
                                    "tax-packages-years/general-income-tax-benefit-package.html"),
                     Link::make("ca-rc66", "RC66 Canada Child Benefit", "CRA",
                                craForms + "forms/rc66.html"),
                     Link::make("ca-t2201", "T2201 Disability Tax Credit", "CRA",
                                craForms + "forms/t2201.html"),
                     Link::make("ca-t2125", "T2125 Business Activities", "CRA",
                                craForms + "forms/t2125.html"),
                     Link::make("ca-t4", "T4 Statement of Remuneration", "CRA",
                                craForms + "forms/t4.html"),
                     Link::make("ca-nr4", "NR4 Statement", "CRA", craForms + "forms/nr4.html"),
                 }},
                {"ca-identity",
                 "Immigration and Benefits",
                 {
                     Link::make("ca-ircc", "Immigration and Citizenship Forms", "IRCC",
                                ircc + "application/application-forms-guides.html"),
                     Link::make("ca-cit0002", "Citizenship Application", "IRCC",
                                ircc + "application/application-forms-guides/"
                                       "application-canadian-citizenship-adults.html"),
                     Link::make("ca-pr-card", "Permanent Resident Card", "IRCC",
                                ircc + "application/application-forms-guides/"
                                       "application-renew-replace-permanent-resident-card.html"),
                     Link::make("ca-passport", "Passport Forms", "Government of Canada",
                                ircc + "canadian-passports/forms.html"),
                 }},
            }};
}

// The id is "GB", the ISO region code that locales such as "en_GB" carry. With "UK" the country
// would not be moved to the front by countriesPrioritizingCurrentLocale.
GovernmentFormCountry unitedKingdom()
{
    const std::string govUK = "https://www.gov.uk/";
    const std::string govUKPublications = "https://www.gov.uk/government/publications/";
    const std::string govUKAssets = "https://assets.publishing.service.gov.uk/media/";
    // Passed explicitly for the Word links. Their addresses end in ".docx" as well, so inference
    // would give the same type; the argument keeps the type fixed if an address changes to one
    // without that extension.
    const auto docx = FormLibraryFileType::docx;
    return {
        "GB",
        "United Kingdom",
        "Europe",
        {
            {"gb-tax",
             "Tax",
             {
                 Link::make("gb-hmrc", "HMRC Forms", "HMRC",
                            govUK + "government/collections/hmrc-forms"),
                 Link::make("gb-self-assessment", "Self Assessment Forms", "HMRC",
                            govUK + "government/collections/self-assessment-forms-and-helpsheets"),
                 Link::make("gb-sa100", "SA100 Tax Return", "HMRC",
                            govUKPublications + "self-assessment-tax-return-sa100"),
                 Link::make("gb-p60", "PAYE Draft Forms P60", "HMRC",
                            govUKPublications + "paye-draft-forms-p60"),
                 Link::make("gb-sa103", "SA103 Self-employment", "HMRC",
                            govUKPublications + "self-assessment-self-employment-short-sa103s"),
                 Link::make("gb-vat1", "VAT Registration", "HMRC",
                            govUKPublications + "vat-application-for-registration-vat1"),
                 Link::make("gb-r40", "R40 Tax Repayment", "HMRC",
                            govUKPublications +
                                "income-tax-claim-for-repayment-of-tax-deducted-from-savings-"
                                "and-investments-r40"),
             }},
            {"gb-word",
             "Word Forms",
             {
                 Link::make(
                     "gb-docx-flexible-working", "Flexible Working Request Form", "GOV.UK / Acas",
                     govUKAssets + "flexible-working/request-flexible-working-docx-form.docx",
                     docx),
                 Link::make("gb-docx-secure-data-access", "Secure Data Access Application",
                            "Ministry of Justice",
                            govUKAssets +
                                "secure-data-access/application-form-secure-access-data.docx",
                            docx),
                 Link::make("gb-docx-workplace-charging", "Workplace Charging Scheme Application",
                            "Office for Zero Emission Vehicles",
                            govUKAssets + "workplace-charging-scheme/"
                                          "workplace-charging-scheme-application-form.docx",
                            docx),
                 Link::make("gb-docx-ey-health-declaration", "Early Years Health Declaration",
                            "Department for Education",
                            govUKAssets + "health-declaration/EY_Health_Declaration_Form.docx",
                            docx),
                 Link::make("gb-docx-sc-health-declaration", "Social Care Health Declaration",
                            "Department for Education",
                            govUKAssets + "health-declaration/SC_Health_declaration_form.docx",
                            docx),
             }},
            {"gb-services",
             "Government Services",
             {
                 Link::make("gb-find", "Find Government Forms", "GOV.UK",
                            govUK + "search/all?content_store_document_type=form"),
                 Link::make("gb-passport", "Passport Services", "HM Passport Office",
                            govUK + "browse/abroad/passports"),
                 Link::make("gb-blue-badge", "Blue Badge Application", "GOV.UK",
                            govUK + "apply-blue-badge"),
             }},
        }};
}

// The three addresses show how inference treats different shapes. The bare host and the ELSTER
// page have no extension and become htmlDirectory, while "invoke.do?id=034001" loses its query,
// leaves "do" and becomes unknown.
GovernmentFormCountry germany()
{
    return {"DE",
            "Germany",
            "Europe",
            {
                {"de-tax",
                 "Tax",
                 {
                     Link::make("de-tax-forms", "Federal Tax Forms", "Bundesfinanzverwaltung",
                                "https://www.formulare-bfinv.de"),
                     Link::make("de-elster", "ELSTER Online Forms", "ELSTER",
                                "https://www.elster.de/eportal/formulare-leistungen/alleformulare"),
                     Link::make("de-income-tax", "Income Tax Forms", "Bundesfinanzverwaltung",
                                "https://www.formulare-bfinv.de/ffw/action/invoke.do?id=034001"),
                 }},
            }};
}

// The search term sits in the query, which is dropped before the type is inferred; the path
// "/recherche" has no extension, so the link counts as htmlDirectory.
GovernmentFormCountry france()
{
    return {
        "FR",
        "France",
        "Europe",
        {
            {"fr-tax",
             "Tax",
             {
                 Link::make("fr-tax-forms", "Tax Form Search", "impots.gouv.fr",
                            "https://www.impots.gouv.fr/recherche?search_api_fulltext=formulaire"),
             }},
        }};
}

// The two agency links are directories by id. The four form lists below them are rated by keyword:
// each title holds "Tax" and none of the addresses is a PDF, so they become official pages with
// 76.
GovernmentFormCountry japan()
{
    const std::string nta = "https://www.nta.go.jp/";
    return {"JP",
            "Japan",
            "Asia",
            {
                {"jp-tax",
                 "Tax",
                 {
                     Link::make("jp-nta", "National Tax Agency Forms", "NTA",
                                nta + "taxes/tetsuzuki/shinsei/index.htm"),
                     Link::make("jp-nta-english", "National Tax Agency English Guide", "NTA",
                                nta + "english/"),
                     Link::make("jp-income-tax", "Income Tax Return Forms", "NTA",
                                nta + "taxes/tetsuzuki/shinsei/annai/shinkoku/yoshiki.htm"),
                     Link::make("jp-consumption-tax", "Consumption Tax Forms", "NTA",
                                nta + "taxes/tetsuzuki/shinsei/annai/shohi/index.htm"),
                     Link::make("jp-withholding", "Withholding Tax Forms", "NTA",
                                nta + "taxes/tetsuzuki/shinsei/annai/gensen/index.htm"),
                     Link::make("jp-inheritance", "Inheritance Tax Forms", "NTA",
                                nta + "taxes/tetsuzuki/shinsei/annai/sozoku-zoyo/index.htm"),
                 }},
            }};
}

// The base has no trailing slash because it serves as the "sg-iras" address itself, so each added
// part must start with one. The six ids are all in directoryIDs; a link added here without an
// entry there would be rated by keyword.
GovernmentFormCountry singapore()
{
    const std::string irasForms = "https://www.iras.gov.sg/quick-links/forms";
    return {
        "SG",
        "Singapore",
        "Asia",
        {
            {"sg-tax",
             "Tax",
             {
                 Link::make("sg-iras", "IRAS Forms", "IRAS", irasForms),
                 Link::make("sg-income-tax", "Individual Income Tax Forms", "IRAS",
                            irasForms + "/individual-income-tax"),
                 Link::make("sg-gst", "GST Forms", "IRAS", irasForms + "/goods-services-tax-(gst)"),
                 Link::make("sg-corporate-tax", "Corporate Income Tax Forms", "IRAS",
                            irasForms + "/corporate-income-tax"),
                 Link::make("sg-property-tax", "Property Tax Forms", "IRAS",
                            irasForms + "/property-tax"),
                 Link::make("sg-stamp-duty", "Stamp Duty Forms", "IRAS", irasForms + "/stamp-duty"),
             }},
        }};
}

// Several links share one page and differ only in the fragment, or not even in that: BIR60, BIR51
// and BIR52 all point to "#b". The id is therefore what tells links apart, not the address. The
// fragment is cut before the type is inferred, so "for.htm#b" still counts as "htm".
GovernmentFormCountry hongKong()
{
    const std::string ird = "https://www.ird.gov.hk/eng/paf/for.htm";
    const std::string immd = "https://www.immd.gov.hk/eng/services/";
    return {"HK",
            "Hong Kong",
            "Asia",
            {
                {"hk-tax",
                 "Tax",
                 {
                     Link::make("hk-ird", "IRD Forms", "IRD", ird),
                     Link::make("hk-bir60", "Individual Tax Return BIR60", "IRD", ird + "#b"),
                     Link::make("hk-bir56a", "Employer's Return BIR56A", "IRD", ird + "#e"),
                     Link::make("hk-bir51", "Profits Tax Return BIR51", "IRD", ird + "#b"),
                     Link::make("hk-bir52", "Profits Tax Return BIR52", "IRD", ird + "#b"),
                     Link::make("hk-ir56b", "Employer Return IR56B", "IRD", ird + "#e"),
                 }},
                {"hk-services",
                 "Government Services",
                 {
                     Link::make("hk-gov", "GovHK Forms", "GovHK",
                                "https://www.gov.hk/en/residents/forms/"),
                     Link::make("hk-id-card", "Identity Card Forms", "Immigration Department",
                                immd + "hkid.html"),
                     Link::make("hk-visa", "Visa and Entry Forms", "Immigration Department",
                                immd + "visas/hk-visas.html"),
                 }},
            }};
}

// The "main.do" and "cntntsView.do" addresses have the extension "do" and so get the type unknown,
// although they are web pages; their rating still follows the id or the keywords. The Hometax
// address has no path and becomes htmlDirectory.
GovernmentFormCountry korea()
{
    const std::string nts = "https://www.nts.go.kr/english/";
    return {
        "KR",
        "Korea",
        "Asia",
        {
            {"kr-tax",
             "Tax",
             {
                 Link::make("kr-nts", "National Tax Service Forms", "NTS", nts + "main.do"),
                 Link::make("kr-hometax", "Hometax Forms", "Hometax", "https://www.hometax.go.kr"),
                 Link::make("kr-year-end", "Year-end Tax Settlement", "NTS",
                            nts + "cm/cntnts/cntntsView.do?mi=10831&cntntsId=8631"),
                 Link::make("kr-income-tax", "Global Income Tax", "NTS",
                            nts + "cm/cntnts/cntntsView.do?mi=10804&cntntsId=8642"),
                 Link::make("kr-vat", "VAT Information and Forms", "NTS",
                            nts + "cm/cntnts/cntntsView.do?mi=10807&cntntsId=8645"),
             }},
        }};
}

// A country appears in the catalogue only if its function is called here. This order is the one
// countries() returns; the locale-aware list sorts a copy.
std::vector<GovernmentFormCountry> buildCountries()
{
    return {unitedStates(), canada(),    unitedKingdom(), germany(), france(),
            japan(),        singapore(), hongKong(),      korea()};
}

} // namespace

namespace FormLibraryFileTypes {

// rawValue and fromRawValue read the same table, so a type written out as text can be read back.
// The unqualified name rawValues is looked up in the enclosing namespace, which is how the three
// sets of functions in these sources can share their wording and still use different tables.
std::string_view rawValue(FormLibraryFileType type)
{
    return EnumCoding::rawValue(rawValues, type);
}

std::optional<FormLibraryFileType> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

// Maps a type to an icon name. The switch has no default, so a compiler that warns about unhandled
// enumerators can point here when a type is added.
std::string_view systemImage(FormLibraryFileType type)
{
    switch (type) {
    case FormLibraryFileType::pdf:
        return "doc.richtext";
    case FormLibraryFileType::docx:
        return "doc.text";
    case FormLibraryFileType::htmlDirectory:
        return "safari";
    // Leaves the switch for the plain "doc" icon below, which also covers a value outside the
    // enumerators, for instance one made by a cast.
    case FormLibraryFileType::unknown:
        break;
    }
    return "doc";
}

// Judges by the text of the address alone and fetches nothing, so the answer is a guess about what
// the server will send.
FormLibraryFileType infer(std::string_view url)
{
    const std::string extension = lowerPathExtension(url);
    if (extension == "pdf") {
        return FormLibraryFileType::pdf;
    }
    if (extension == "docx") {
        return FormLibraryFileType::docx;
    }
    // An empty extension covers a site root, a trailing slash and a last segment without a dot,
    // such as "/browse/abroad/passports"; all of them are taken for web pages.
    if (extension.empty() || extension == "htm" || extension == "html") {
        return FormLibraryFileType::htmlDirectory;
    }
    return FormLibraryFileType::unknown;
}

} // namespace FormLibraryFileTypes

namespace FormLibrarySourceTrusts {

std::string_view rawValue(FormLibrarySourceTrust trust)
{
    return EnumCoding::rawValue(rawValues, trust);
}

std::optional<FormLibrarySourceTrust> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace FormLibrarySourceTrusts

namespace GovernmentFormMatchKinds {

std::string_view rawValue(GovernmentFormMatchKind kind)
{
    return EnumCoding::rawValue(rawValues, kind);
}

std::optional<GovernmentFormMatchKind> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace GovernmentFormMatchKinds

// Takes its strings by value so that they can be moved into the link. An id is not checked for
// being unique or known to the rating tables; that is up to the lists above.
GovernmentFormLink GovernmentFormLink::make(std::string id, std::string title, std::string agency,
                                            std::string url,
                                            std::optional<FormLibraryFileType> fileType,
                                            FormLibrarySourceTrust sourceTrust)
{
    GovernmentFormLink link;
    // Has to run before url is moved away below, since infer reads it. The argument of value_or is
    // evaluated even when a type was passed, and its result is then ignored.
    link.fileType = fileType.value_or(FormLibraryFileTypes::infer(url));
    link.id = std::move(id);
    link.title = std::move(title);
    link.agency = std::move(agency);
    link.url = std::move(url);
    link.sourceTrust = sourceTrust;
    return link;
}

// Builds the text from the kind and score, for example "Enhanced 92" for a W-9 or "Assisted 82"
// for a Word form.
std::string GovernmentFormIntelligence::menuSuffix() const
{
    switch (kind) {
    case GovernmentFormMatchKind::enhanced:
        return "Enhanced " + std::to_string(score);
    case GovernmentFormMatchKind::assisted:
        return "Assisted " + std::to_string(score);
    case GovernmentFormMatchKind::officialPage:
        // The escape is a middle dot, giving text such as "Official page · Assisted 76". The score
        // is labelled "Assisted" because the help starts only once the form behind the page is
        // opened.
        return "Official page \u00B7 Assisted " + std::to_string(score);
    // A directory shows no number: the score of 70 set in intelligence() stays in the data but
    // does not reach this text.
    case GovernmentFormMatchKind::directory:
        break;
    }
    return "Official directory";
}

namespace GovernmentFormsCatalog {

// The list is built on the first call, and C++ makes that initialisation happen once even if
// threads race for it. The reference stays valid until static objects are destroyed at exit, so
// callers may keep pointers into the list.
const std::vector<GovernmentFormCountry>& countries()
{
    static const std::vector<GovernmentFormCountry> all = buildCountries();
    return all;
}

// Returns the upper-case region of a locale name, or nothing when the name is empty or states no
// region, as with "en". The result need not be a country in the catalogue: "es-419" gives "419",
// which simply matches no id.
std::optional<std::string> regionCode(std::string_view localeName)
{
    // Drops the encoding and modifier of POSIX names: "en_US.UTF-8" becomes "en_US" and
    // "de_DE@euro" becomes "de_DE". A name such as ".UTF-8" is cut to nothing and caught by the
    // empty test below.
    std::string name(localeName.substr(0, localeName.find_first_of(".@")));
    // Brings names like "en-US" to the underscore form of ICU locale ids, so that both spellings
    // take the same way from here.
    std::replace(name.begin(), name.end(), '-', '_');
    if (name.empty()) {
        return std::nullopt;
    }
    // ICU does the parsing because the region is not always the second part: in "zh_Hant_HK" the
    // script comes between, and getCountry still gives "HK".
    const icu::Locale locale(name.c_str());
    std::string country = locale.getCountry();
    if (locale.isBogus() || country.empty()) {
        return std::nullopt;
    }
    // Country ids are compared exactly and written in upper case, so the code is put in upper case
    // here whatever the input looked like. Only ASCII letters are touched, independent of the
    // process locale.
    std::transform(country.begin(), country.end(), country.begin(), [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return country;
}

// Puts the country of the given locale first and orders the others by region, then by name. For
// "ja_JP" that is Japan, then Canada and United States, then Hong Kong, Korea and Singapore, then
// France, Germany and United Kingdom.
std::vector<GovernmentFormCountry> countriesPrioritizingCurrentLocale(std::string_view localeName)
{
    const std::optional<std::string> region = regionCode(localeName);
    // This copy is what gets sorted and returned, so the shared list keeps its order and the
    // caller owns the result.
    std::vector<GovernmentFormCountry> ordered = countries();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const GovernmentFormCountry& a, const GovernmentFormCountry& b) {
                         // Without a region both shortcuts are skipped and the plain order
                         // applies. A region that is not in the catalogue, such as "AU", has the
                         // same effect because neither id matches.
                         if (region) {
                             if (a.id == *region) {
                                 // Gives false when both sides are the local country. Sorting
                                 // needs a strict ordering, in which no element comes before
                                 // itself; a plain true here would break that and make the sort
                                 // undefined.
                                 return b.id != *region;
                             }
                             // The mirror case: nothing may come before the local country. Without
                             // it, Canada against Japan would be decided by "Americas" before
                             // "Asia", contradicting the answer for Japan against Canada.
                             if (b.id == *region) {
                                 return false;
                             }
                         }
                         // Names count only within one region; otherwise the region's own name
                         // decides, which puts Americas before Asia and Asia before Europe.
                         if (a.region == b.region) {
                             return a.displayName < b.displayName;
                         }
                         return a.region < b.region;
                     });
    return ordered;
}

// Rates a link from the most exact knowledge to the least, and always returns a rating. The result
// is a copy, so changing it does not affect the tables.
GovernmentFormIntelligence intelligence(const GovernmentFormLink& link)
{
    // Only the id is looked up here; title, agency and address play no part. A link made elsewhere
    // with the id "us-w9" gets the W-9 rating wherever it points.
    if (const auto found = directMatches().find(link.id); found != directMatches().end()) {
        return found->second;
    }
    // Must come before the keyword rules, because many directory titles hold words like "Tax" or
    // "Passport" that would match there. The form id stays empty, since a directory stands for no
    // single form.
    if (directoryIDs().contains(link.id)) {
        return {GovernmentFormMatchKind::directory, 70, std::nullopt,
                "Official form directory. Choose a concrete PDF from the agency page, then open it "
                "in the app for matching."};
    }
    // Links with an unlisted id still get a rating from their text, so a new catalogue entry works
    // without a table entry, but it carries no form id.
    return inferredIntelligence(link.title, link.agency, link.url);
}

} // namespace GovernmentFormsCatalog

} // namespace orvane
