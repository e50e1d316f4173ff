// Prints the milliseconds of the first record a process fills and flattens (font discovery
// included) and of the second one, for PdfWriteBench and the speed targets. With "warm",
// PdfFonts::warmUp runs first on another thread, as the app does at start, and only the record is
// timed.

#include "app/shell/ProcessAllocator.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfFonts.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    using namespace orvane;
    app::ProcessAllocator::configure();
    const bool warm = argc > 1 && std::string_view(argv[1]) == "warm";
    const auto form =
        PdfDocument::fromBytes(test::PdfFixtureBuilder::generatedForm(140, 4).build());
    std::vector<PdfWidgetValue> values;
    for (const auto& w : PdfWidget::readAll(form)) {
        if (w.fieldType == PdfFieldType::text) {
            values.push_back({w.annotation.pageIndex, w.annotation.index,
                              "Record " + std::to_string(values.size()) + " Ελένη 東京"});
        }
    }
    if (warm) {
        std::thread(PdfFonts::warmUp).join();
    }
    auto record = [&] {
        const auto start = std::chrono::steady_clock::now();
        auto document = form.copy();
        PdfFieldWriter::writeValues(document, values);
        const auto flat = PdfFlattening::flatten(document);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        return flat ? ms : -1.0;
    };
    // The first record, then the second one of the same process for comparison.
    const double first = record();
    const double second = record();
    std::printf("%.3f %.3f\n", first, second);
    return first >= 0 && second >= 0 ? 0 : 1;
}
