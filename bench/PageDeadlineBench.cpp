// The page text of every page of the official forms, each page read alone as a form's load reads
// it, under the page deadline poppler checks. Prints, per form, the slowest page's time on the
// clock and on the reading thread's processor, and whether any page was cut short: the margin
// between a real page and PdfTextLimits::readingTime.

#include "core/common/FileIO.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using namespace std::chrono;

double threadMilliseconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

double wallMilliseconds()
{
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Slowest {
    double wall = 0;
    double thread = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : ORVANE_DEFAULT_OFFICIAL_FORMS;
    std::vector<std::filesystem::path> forms;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".pdf") {
            forms.push_back(entry.path());
        }
    }
    std::sort(forms.begin(), forms.end());
    Slowest text;
    Slowest drawing;
    int cutShort = 0;
    std::printf("%-26s %5s %12s %12s %12s %12s\n", "form", "pages", "text wall", "text cpu",
                "draw wall", "draw cpu");
    for (const auto& path : forms) {
        const std::string bytes = orvane::FileIO::readFile(path);
        Slowest formText;
        Slowest formDrawing;
        const auto document = orvane::PdfDocument::fromBytes(bytes);
        const int pages = document.pageCount();
        for (int page = 0; page < pages; ++page) {
            // A fresh document each time: the document keeps a page's text once read.
            const auto fresh = orvane::PdfDocument::fromBytes(bytes);
            const double wall = wallMilliseconds();
            const double thread = threadMilliseconds();
            (void)orvane::PdfTextExtractor::pageText(fresh, page);
            formText.wall = std::max(formText.wall, wallMilliseconds() - wall);
            formText.thread = std::max(formText.thread, threadMilliseconds() - thread);
            cutShort += orvane::PdfTextExtractor::leftOutText(fresh) ? 1 : 0;
        }
        const orvane::PdfPageRasterizer rasterizer(document);
        for (int page = 0; page < pages; ++page) {
            const double wall = wallMilliseconds();
            const double thread = threadMilliseconds();
            // The page view's largest scale (4x, 288 dpi).
            (void)rasterizer.render(page, 4, orvane::PdfPixelFormat::argb32);
            formDrawing.wall = std::max(formDrawing.wall, wallMilliseconds() - wall);
            formDrawing.thread = std::max(formDrawing.thread, threadMilliseconds() - thread);
        }
        std::printf("%-26s %5d %9.1f ms %9.1f ms %9.1f ms %9.1f ms\n",
                    path.filename().string().c_str(), pages, formText.wall, formText.thread,
                    formDrawing.wall, formDrawing.thread);
        text.wall = std::max(text.wall, formText.wall);
        text.thread = std::max(text.thread, formText.thread);
        drawing.wall = std::max(drawing.wall, formDrawing.wall);
        drawing.thread = std::max(drawing.thread, formDrawing.thread);
    }
    std::printf("slowest page: text %.1f ms (%.1f ms processor), drawing %.1f ms (%.1f ms "
                "processor); pages cut short: %d\n",
                text.wall, text.thread, drawing.wall, drawing.thread, cutShort);
    return cutShort == 0 ? 0 : 1;
}
