/*
 * Checks finished PDF bytes in two ways: in process, and through command-line programs. Text, word
 * boxes and pixel counts each load the bytes afresh with poppler and keep no state between calls;
 * the pixel total is the sum of the per-row counts. Object checks open the bytes with qpdf, and
 * the annotation lookup works on such an open document. The tool report writes the bytes to a
 * temporary file and collects what each program prints.
 */
#include "support/PdfOutputInspector.h"

#include "support/TempDir.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <numeric>
#include <stdexcept>

namespace orvane::test {

namespace {

struct DocumentAndPage {
    // Declared before the page so that it is destroyed after it: members go in reverse order, and
    // a poppler page relies on its document.
    std::unique_ptr<poppler::document> document;
    std::unique_ptr<poppler::page> page;
};

DocumentAndPage load(const std::string& pdf, int pageIndex)
{
    DocumentAndPage result;
    // Poppler reads the caller's bytes in place, so `pdf` must outlive the result.
    result.document.reset(
        poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
    if (!result.document) {
        throw std::runtime_error("poppler cannot open the PDF");
    }
    result.page.reset(result.document->create_page(pageIndex));
    if (!result.page) {
        throw std::runtime_error("poppler cannot open the page");
    }
    return result;
}

std::string utf8(const poppler::ustring& text)
{
    const auto bytes = text.to_utf8();
    return std::string(bytes.begin(), bytes.end());
}

PdfRect rectOf(const poppler::rectf& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

std::string pageText(const std::string& pdf, int pageIndex)
{
    auto loaded = load(pdf, pageIndex);
    return utf8(loaded.page->text());
}

std::vector<TextBox> textBoxes(const std::string& pdf, int pageIndex)
{
    auto loaded = load(pdf, pageIndex);
    std::vector<TextBox> boxes;
    for (auto& word : loaded.page->text_list()) {
        TextBox box;
        box.text = utf8(word.text());
        box.box = rectOf(word.bbox());
        // One rectangle for each character of poppler's own string, not for each UTF-8 byte: "é"
        // adds two bytes to the text but one box.
        for (std::size_t i = 0; i < word.text().size(); ++i) {
            box.characters.push_back(rectOf(word.char_bbox(i)));
        }
        boxes.push_back(std::move(box));
    }
    return boxes;
}

int inkedPixels(const std::string& pdf, int pageIndex, const PdfRect& pageRect, double dpi)
{
    const auto rows = inkedRows(pdf, pageIndex, pageRect, dpi);
    return std::accumulate(rows.begin(), rows.end(), 0);
}

std::vector<int> inkedRows(const std::string& pdf, int pageIndex, const PdfRect& pageRect,
                           double dpi)
{
    auto loaded = load(pdf, pageIndex);
    poppler::page_renderer renderer;
    // Without smoothing, shape edges leave no partial grays to blur the count.
    renderer.set_render_hint(poppler::page_renderer::antialiasing, false);
    renderer.set_image_format(poppler::image::format_gray8);
    const poppler::image image = renderer.render_page(loaded.page.get(), dpi, dpi);
    const double scale = dpi / 72.0;
    const double pageHeight = loaded.page->page_rect(poppler::media_box).height();
    const int x0 = static_cast<int>(pageRect.minX() * scale);
    const int x1 = static_cast<int>(pageRect.maxX() * scale);
    // Page space has its origin at the bottom and the image at the top, so the rectangle's upper
    // edge gives the first row. At 144 dpi the scale is 2: on a page 792 points high, y from 700
    // to 720 becomes rows 144 up to, but not including, 184.
    const int y0 = static_cast<int>((pageHeight - pageRect.maxY()) * scale);
    const int y1 = static_cast<int>((pageHeight - pageRect.minY()) * scale);
    std::vector<int> inked;
    // Clamped to the image: rows outside it add no entry, so the result can be shorter than the
    // rectangle is high.
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(image.const_data()) +
                          static_cast<std::ptrdiff_t>(y) * image.bytes_per_row();
        int count = 0;
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
            if (row[x] < 128) {
                ++count;
            }
        }
        inked.push_back(count);
    }
    return inked;
}

std::unique_ptr<QPDF> openStrict(const std::string& bytes, const std::string& password)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setAttemptRecovery(false);
    pdf->setSuppressWarnings(true);
    pdf->processMemoryFile("output.pdf", bytes.data(), bytes.size(), password.c_str());
    // Walks the page tree now, so that damage there throws here and not at a later call.
    pdf->getAllPages();
    return pdf;
}

PdfToolReport inspectWithTools(const std::string& pdf)
{
    TempDir dir;
    const std::string path = "'" + dir.write("inspected.pdf", pdf).string() + "'";
    PdfToolReport report;
    const auto check = runCommand("qpdf --check " + path);
    report.qpdfCheckExitCode = check.exitCode;
    report.qpdfCheckOutput = check.output;
    const auto render =
        runCommand("pdftoppm -r 18 -png " + path + " '" + (dir / "page").string() + "'");
    report.renderComplaints = render.output;
    if (render.exitCode != 0) {
        // Keeps a silent failure from looking like a clean rendering, which is an empty string.
        report.renderComplaints += "pdftoppm exited with " + std::to_string(render.exitCode);
    }
    report.text = runCommand("pdftotext -layout " + path + " -").output;
    const auto fields = runCommand("pdftk " + path + " dump_data_fields_utf8");
    std::size_t start = 0;
    while (start < fields.output.size()) {
        auto end = fields.output.find('\n', start);
        if (end == std::string::npos) {
            end = fields.output.size();
        }
        const std::string_view line(fields.output.data() + start, end - start);
        constexpr std::string_view key = "FieldName: ";
        // The colon and space belong to the key, so a "FieldNameAlt: " line does not match. A line
        // shorter than the key is compared whole and fails.
        if (line.substr(0, key.size()) == key) {
            report.pdftkFieldNames.emplace_back(line.substr(key.size()));
        }
        // Steps over the newline; after an unterminated last line this passes the end and stops
        // the loop.
        start = end + 1;
    }
    return report;
}

QPDFObjectHandle annotationAt(QPDF& pdf, int pageIndex, int annotationIndex)
{
    auto page = pdf.getAllPages().at(static_cast<std::size_t>(pageIndex));
    return page.getKey("/Annots").getArrayItem(annotationIndex);
}

} // namespace orvane::test
