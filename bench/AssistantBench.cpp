/*
 * Times the form assistant's report over a synthetic form whose size and page text are chosen by
 * the benchmark arguments. Form, contexts and confirmed bindings are built before the loop, so an
 * iteration covers only makeReport and the release of its result. Contexts and bindings are keyed
 * by the field's id, so the id has to be set before either is filled.
 */
#include "core/assistant/FormAssistantEngine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace orvane;

// A 500-field W-9-like form: machine names, a mix of labels that the keyword tables, the label
// matcher and only the page text answer, one page of text per 50 fields, a few curated bindings.
struct Form {
    std::vector<PDFFormField> fields;
    std::map<std::string, PDFFieldContext> contexts;
    std::map<std::string, std::string> confirmed;
};

Form generatedForm(std::size_t count)
{
    constexpr std::array<std::string_view, 10> labels = {
        "Name (as shown on your income tax return)",
        "Business name/disregarded entity name",
        "Address (number, street, and apt. or suite no.)",
        "City, state, and ZIP code",
        "Social security number",
        "Employer identification number",
        "Line 7",
        "Daytime phone",
        "Requester's name and address (optional)",
        "Text",
    };
    // Whole passages are appended until the length reaches 4000, and each field's context later
    // gets its own copy.
    std::string pageText;
    while (pageText.size() < 4000) {
        pageText += "Request for Taxpayer Identification Number and Certification. Give form to "
                    "the requester. Do not send to the IRS. Print or type. See Specific "
                    "Instructions on page 3. ";
    }
    Form form;
    for (std::size_t index = 0; index < count; ++index) {
        PDFFormField field;
        // Fifty fields share a page: index 57 is named Page2 and f1_7, with the zero-based
        // pageIndex 1.
        field.fieldName = "topmostSubform[0].Page" + std::to_string(index / 50 + 1) + "[0].f1_" +
                          std::to_string(index % 50) + "[0]";
        field.id = field.fieldName;
        field.displayName = std::string(labels[index % labels.size()]);
        field.pageIndex = static_cast<std::int64_t>(index / 50);
        field.value = index % 3 == 0 ? "filled" : "";
        if (index % 25 == 0) {
            field = field.withSemanticProfileFieldID("email");
        }
        // The context reads the field's id, page and label, so it has to be filled before the
        // field is moved into the list below.
        form.contexts[field.id] = {field.id,
                                   field.pageIndex,
                                   pageText + field.displayName + " telephone " + field.fieldName,
                                   {},
                                   {}};
        // Multiples of 100 are also multiples of 25, so a confirmed field already carries the
        // email id. With 500 fields, 20 carry that id and 5 of them are confirmed as phone.
        if (index % 100 == 0) {
            form.confirmed[field.id] = "phone";
        }
        form.fields.push_back(std::move(field));
    }
    return form;
}

FormProfileValueSet profile()
{
    return {{{"full_name", "Jordan Avery"},
             {"business_name", "Orvane Office Studio"},
             {"address_line_1", "1200 Market Street"},
             {"city", "San Francisco"},
             {"state", "CA"},
             {"zip", "94105"},
             {"phone", "415-555-0134"},
             {"ssn", "123-45-6789"}}};
}

// What the sidebar does after every edit: the report, whose suggestions are the fill
// suggestions.
void assistantReportAndSuggestions(benchmark::State& state)
{
    Form form = generatedForm(static_cast<std::size_t>(state.range(0)));
    // Only the page text goes; the confirmed bindings stay in both variants.
    if (state.range(1) == 0) {
        form.contexts.clear();
    }
    const std::optional<FormProfileValueSet> values = profile();
    std::size_t suggestions = 0;
    for (auto _ : state) {
        const auto report = FormAssistantEngine::makeReport(
            form.fields, "w9", {}, values, FormExportMode::flattenedPDF, true, std::nullopt,
            form.contexts, form.confirmed);
        // Overwritten on each pass, so the counter shows the last report's count and not a sum.
        suggestions = report.suggestions.size();
        benchmark::DoNotOptimize(report.suggestions.data());
    }
    state.counters["suggestions"] = static_cast<double>(suggestions);
    // Seconds per field, shown in the time unit chosen below.
    state.counters["per_field"] = benchmark::Counter(static_cast<double>(form.fields.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// Target: under 10 ms for 500 fields.
// Second argument: whether the fields carry page text.
BENCHMARK(assistantReportAndSuggestions)
    ->Args({500, 1})
    ->Args({500, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
