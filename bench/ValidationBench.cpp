#include "core/validation/FormValidationEngine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

using orvane::PDFFormField;

// A 1,500-field form whose labels trigger every generic rule: required and length limits,
// identifiers, dates, ZIP codes, phones, amounts, and one filled signature per page of 50 fields
// so the signature rule scans the whole form for empty dates.
std::vector<PDFFormField> generatedForm(std::size_t count)
{
    struct Sample {
        std::string_view label;
        std::string_view value;
    };
    constexpr std::array<Sample, 10> samples = {{
        {"Social security number", "123-45-678"},
        {"Employer identification number (EIN)", "12-3456789"},
        {"Date", ""},
        {"City, state, and ZIP code", "Springfield, IL 62704"},
        {"ZIP code", "6270"},
        {"Daytime telephone", "+1 (555) 010-9999"},
        {"Total income", "$1,250.00"},
        {"Wages, salaries, tips", "twelve"},
        {"First name", "Ada"},
        {"Signature", "Ada Lovelace"},
    }};
    std::vector<PDFFormField> fields;
    fields.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        const auto& sample = samples[index % samples.size()];
        PDFFormField field;
        field.id = "field-" + std::to_string(index);
        field.fieldName = "topmostSubform[0].Page" + std::to_string(index / 50 + 1) + "[0].f1_" +
                          std::to_string(index % 50) + "[0]";
        field.displayName = std::string(sample.label);
        field.value = std::string(sample.value);
        field.pageIndex = static_cast<std::int64_t>(index / 50);
        field.isRequired = index % 3 == 0;
        if (index % 4 == 0) {
            field.maxLength = 12;
        }
        // Only one signature per page; the other slots are plain names.
        if (sample.label == "Signature" && index % 50 != 9) {
            field.displayName = "Name";
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

void validateGeneratedForm(benchmark::State& state)
{
    const auto fields = generatedForm(static_cast<std::size_t>(state.range(0)));
    const auto& engine = orvane::FormValidationEngine::shared();
    std::size_t issueCount = 0;
    for (auto _ : state) {
        const auto issues = engine.validate(fields, std::nullopt);
        issueCount = issues.size();
        benchmark::DoNotOptimize(issues.data());
    }
    state.counters["issues"] = static_cast<double>(issueCount);
    // Seconds per field, shown in the time unit chosen below.
    state.counters["per_field"] = benchmark::Counter(static_cast<double>(fields.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// Target: under 50 ms for 1,500 fields.
BENCHMARK(validateGeneratedForm)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace
