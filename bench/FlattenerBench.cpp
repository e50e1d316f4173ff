/*
 * Times flattening alone: the form is generated, filled and serialized beforehand, then parsed
 * again, so the flattener gets a document read from bytes rather than the one the writer changed
 * in memory.
 */
#include "core/documents/PDFFormFlattener.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace orvane;

// A generated 20-page form with every text widget filled and every check box on.
const std::string& filledFormBytes()
{
    // Built on the first call and kept, since the benchmark library may enter the function several
    // times while it settles the iteration count.
    static const std::string bytes = [] {
        PdfDocument document =
            PdfDocument::fromBytes(test::PdfFixtureBuilder::generatedForm(400, 20).build());
        std::vector<PdfWidgetValue> values;
        for (const auto& widget : PdfWidget::readAll(document)) {
            const bool isButton = widget.fieldType == PdfFieldType::button;
            // The number is the widget's place among all widgets, buttons included: text, button,
            // text gives "Value 0", "Yes", "Value 2".
            values.push_back({widget.annotation.pageIndex, widget.annotation.index,
                              isButton ? "Yes" : "Value " + std::to_string(values.size())});
        }
        PdfFieldWriter::writeValues(document, values);
        return document.serialize();
    }();
    return bytes;
}

// Target: under 1 s for the whole 20-page form.
void BM_FlattenFilledTwentyPageForm(benchmark::State& state)
{
    // Const and parsed outside the loop, so each pass flattens the same filled form.
    const PdfDocument document = PdfDocument::fromBytes(filledFormBytes());
    for (auto _ : state) {
        auto flat = PDFFormFlattener::flatten(document);
        benchmark::DoNotOptimize(flat);
    }
    state.counters["pages"] = document.pageCount();
}
BENCHMARK(BM_FlattenFilledTwentyPageForm)->Unit(benchmark::kMillisecond);

} // namespace
