// The load of each official form as the window prepares it (open, scan, identify, diagnostics, page
// text contexts), its first page drawn at the page view's scale, and its first record (every text
// field filled, then flattened), in one process from its start: the first form pays whatever a
// process pays once. Prints each form's milliseconds on the clock and the totals, and the median of
// a few opens of the file alone; run it a few times and compare the medians of the totals.

#include "BenchPeers.h"

#include "core/common/FileIO.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfWidget.h"
#include "support/WorkspaceHarness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using namespace std::chrono;

double millisecondsSince(steady_clock::time_point start)
{
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

// The median of a few opens of the file, parsed and checked as every reader gets it.
double openMs(const std::filesystem::path& path)
{
    constexpr int opens = 9;
    std::vector<double> times;
    for (int i = 0; i < opens; ++i) {
        const auto start = steady_clock::now();
        (void)orvane::PdfDocument::open(path);
        times.push_back(millisecondsSince(start));
    }
    return orvane::bench::median(times);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace orvane;
    const std::filesystem::path folder = argc > 1 ? argv[1] : ORVANE_DEFAULT_OFFICIAL_FORMS;
    std::vector<std::filesystem::path> forms;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".pdf") {
            forms.push_back(entry.path());
        }
    }
    std::sort(forms.begin(), forms.end());
    // As the window does at its start.
    PdfPageRasterizer::warmUp();
    test::WorkspaceHarness harness;
    const auto loader = harness.store->loader();
    double loads = 0;
    double firstPages = 0;
    double records = 0;
    double opens = 0;
    std::printf("%-26s %10s %12s %12s %10s\n", "form", "load ms", "page 1 ms", "record ms",
                "open ms");
    for (const auto& path : forms) {
        auto start = steady_clock::now();
        const auto load = loader.prepare(path);
        const double loadMs = millisecondsSince(start);

        start = steady_clock::now();
        const PdfPageRasterizer rasterizer(*load.document);
        (void)rasterizer.render(0, 2, PdfPixelFormat::argb32);
        const double pageMs = millisecondsSince(start);

        start = steady_clock::now();
        auto document = PdfDocument::fromBytes(FileIO::readFile(path));
        std::vector<PdfWidgetValue> values;
        for (const auto& widget : PdfWidget::readAll(document)) {
            if (widget.fieldType == PdfFieldType::text) {
                values.push_back({widget.annotation.pageIndex, widget.annotation.index,
                                  "Record " + std::to_string(values.size())});
            }
        }
        PdfFieldWriter::writeValues(document, values);
        const bool flattened = PdfFlattening::flatten(document).has_value();
        const double recordMs = millisecondsSince(start);

        const double openOnlyMs = openMs(path);

        loads += loadMs;
        firstPages += pageMs;
        records += recordMs;
        opens += openOnlyMs;
        std::printf("%-26s %10.1f %12.1f %12.1f %10.2f%s\n", path.filename().c_str(), loadMs,
                    pageMs, recordMs, openOnlyMs, flattened ? "" : " (not flattened)");
    }
    std::printf("%-26s %10.1f %12.1f %12.1f %10.2f\n", "total", loads, firstPages, records, opens);
    std::printf("[%s]\n", bench::loadAverage().c_str());
    return 0;
}
