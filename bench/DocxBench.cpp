// Detecting and filling a 40-page Word form with 500 fields: every kind of place the detector
// knows, amid ordinary paragraphs. The target is under 100 ms per fill.

#include "core/docx/DocxFormEngine.h"
#include "support/DocxFixtureBuilder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using orvane::DocxFormEngine::filledDocxData;
using orvane::DocxFormEngine::load;

// A page here is only a group of paragraphs, as no page break is written: 40 pages give 40 × 30 =
// 1,200 filler paragraphs with the fields set between them.
constexpr int pages = 40;
constexpr int paragraphsPerPage = 30;

// The text goes into the markup unescaped, so callers must pass no bare & or <. xml:space keeps
// the outer spaces of pieces such as "Control ", which a reader may otherwise drop.
std::string run(const std::string& text)
{
    return R"(<w:r><w:rPr><w:rFonts w:ascii="Calibri"/><w:sz w:val="22"/></w:rPr><w:t xml:space="preserve">)" +
           text + "</w:t></w:r>";
}

// Takes finished runs, not plain text, so callers can join run() with raw markup such as a content
// control.
std::string paragraph(const std::string& runs)
{
    return R"(<w:p><w:pPr><w:spacing w:after="120"/></w:pPr>)" + runs + "</w:p>";
}

// 500 fields spread over the pages: 100 content controls, 100 brace and 50 bracket tokens, 100
// underscore blanks, 50 underlined runs and 100 table blanks.
std::string fortyPageForm()
{
    constexpr int fieldCount = 500;
    const std::string filler = run("The applicant confirms that the statements made in this "
                                   "section are complete and correct to the best of their "
                                   "knowledge and belief, and accepts the terms stated above.");
    std::string body;
    int field = 0;
    int tokens = 0;
    for (int page = 0; page < pages; ++page) {
        for (int p = 0; p < paragraphsPerPage; ++p) {
            body += paragraph(filler);
        }
        // field carries on from page to page, and the integer division sets the limits 12, 25, 37,
        // 50 and so on: pages take 12 or 13 fields in turn, and the last page ends at 40 * 500 /
        // 40 = 500.
        for (; field < (page + 1) * fieldCount / pages; ++field) {
            const std::string n = std::to_string(field);
            // Ten numbers in a row give two controls, three tokens, two blanks, one underlined run
            // and two table rows; fifty such rounds make the totals above.
            switch (field % 10) {
            case 0:
            case 1:
                body +=
                    paragraph(run("Control ") + "<w:sdt><w:sdtPr><w:alias w:val=\"Control " + n +
                              "\"/></w:sdtPr><w:sdtContent><w:r><w:t>Click here</w:t>"
                              "</w:r></w:sdtContent></w:sdt>");
                break;
            case 2:
            case 3:
            case 4:
                // With three tokens in every ten fields, the 100th token is field 332, so
                // {{Token332}} is the last in braces and [Bracket333] the first in brackets.
                body += paragraph(run(tokens++ < 100 ? "Value {{Token" + n + "}} here"
                                                     : "Value [Bracket" + n + "] here"));
                break;
            case 5:
            case 6:
                body += paragraph(run("Label" + n + ": ________"));
                break;
            case 7:
                // The style name (s7, s17 and so on) makes the markup of each underlined run
                // differ, unlike the runs of BM_DocxFillAlikeUnderlinedRuns.
                body += paragraph(run("Sign " + n + ":") + "<w:r><w:rPr><w:rStyle w:val=\"s" + n +
                                  "\"/><w:u w:val=\"single\"/></w:rPr><w:t>     </w:t></w:r>");
                break;
            default:
                // The field's number as the cell width likewise sets each blank cell's markup
                // apart from the others.
                body += "<w:tbl><w:tr><w:tc><w:p>" + run("Row " + n) +
                        "</w:p></w:tc><w:tc><w:tcPr><w:tcW w:w=\"" + n +
                        "\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>";
            }
        }
    }
    return orvane::test::docxArchive(body);
}

void BM_DocxDetect(benchmark::State& state)
{
    const std::string archive = fortyPageForm();
    std::size_t fields = 0;
    for (auto _ : state) {
        const auto form = load(archive, "form.docx");
        fields = form.fields.size();
        benchmark::DoNotOptimize(fields);
    }
    state.counters["fields"] = static_cast<double>(fields);
    // Loaded once more after the timed loop, because the forms made inside it are gone by now.
    state.counters["document_KB"] =
        static_cast<double>(load(archive, "form.docx").documentXML.size()) / 1024.0;
}
BENCHMARK(BM_DocxDetect)->Unit(benchmark::kMillisecond);

void BM_DocxFill(benchmark::State& state)
{
    // Building, loading and choosing the values stay outside the loop, so the time is that of
    // filledDocxData alone.
    const auto form = load(fortyPageForm(), "form.docx");
    std::vector<orvane::DocxFormField> values;
    for (const auto& field : form.fields) {
        values.push_back(field.withValue("Value for " + field.displayName));
    }
    for (auto _ : state) {
        const std::string bytes = filledDocxData(form, values);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["fields"] = static_cast<double>(form.fields.size());
}
BENCHMARK(BM_DocxFill)->Unit(benchmark::kMillisecond);

// Paragraphs of "Name n:" and an underlined run of tabs, every run alike, filled with values that
// repeat a blank's underscores: the size a filling that went back over the whole text for each
// place could not reach in time.
void BM_DocxFillAlikeUnderlinedRuns(benchmark::State& state)
{
    std::string body;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        body += paragraph(run("Name " + std::to_string(i) + ":") +
                          R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr><w:tab/></w:r>)");
    }
    const auto form = load(orvane::test::docxArchive(body), "form.docx");
    std::vector<orvane::DocxFormField> values;
    for (const auto& field : form.fields) {
        values.push_back(field.withValue("___"));
    }
    for (auto _ : state) {
        const std::string bytes = filledDocxData(form, values);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["fields"] = static_cast<double>(form.fields.size());
}
// From 10,000 to 40,000 places the time should grow about fourfold if the work keeps step with the
// text; a pass over the whole text for each place would make it about sixteenfold.
BENCHMARK(BM_DocxFillAlikeUnderlinedRuns)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

} // namespace
