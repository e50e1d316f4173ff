// Files whose objects open a string, a dictionary or an array that never closes: qpdf reads each
// such object on to the end of the file, every time it reads one. An edited document of that shape
// is drawn and saved in bounded time, its edit kept. And object streams that inflate far past the
// file: qpdf would hold some 125 bytes for each of their bytes.

#include "core/common/Error.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfWidget.h"
#include "support/HandWrittenPdf.h"
#include "support/HostileFormPages.h"
#include "support/Sanitizers.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {
namespace {

using test::threadTime;
using test::threadTimeOf;

struct Shape {
    std::string name;
    std::string body;
    std::size_t objects;
    // Stored flated in one object stream, where each object's bytes run into the next one's.
    bool inObjectStream = false;
};

// The form's page names every object among its resources, so that every reader reaches them.
std::string formWithUnclosedObjects(const Shape& shape)
{
    std::string names = "[";
    std::vector<std::string> objects;
    for (std::size_t i = 0; i < shape.objects; ++i) {
        names += " " + std::to_string(i + 6) + " 0 R";
        objects.push_back(shape.body);
    }
    return test::pageWithProperty(names + " ]", objects, shape.inObjectStream);
}

// A pass over the file per object: the counts make that seconds. The sanitizers' run is there for
// memory faults, and slows qpdf a hundredfold: a tenth of the objects.
constexpr std::size_t objectsPer = test::sanitizedBuild ? 10 : 1;

const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> all = {
        {"a string", "<< /Type /Font /Name (never closed >>", 4000 / objectsPer},
        {"a dictionary", "<< /Type /Font /Widths << /A 1", 1200 / objectsPer},
        {"an array", "<< /Type /Font /Widths [1 2", 1200 / objectsPer},
        {"a string in an object stream", "<< /Type /Font /Name (never closed >>", 4000 / objectsPer,
         true},
        {"a dictionary in an object stream", "<< /Type /Font /Widths << /A 1", 4000 / objectsPer,
         true},
    };
    return all;
}

PdfDocument editedForm(const Shape& shape)
{
    auto document = PdfDocument::fromBytes(formWithUnclosedObjects(shape));
    EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, "Zoë"}), PdfFieldWriteResult::written);
    return document;
}

// The same form with every object closed, stored alike: each object is read once, the yardstick.
Shape closedLike(const Shape& shape)
{
    return {shape.name + ", closed", "<< /Type /Font /Name /F1 >>", shape.objects,
            shape.inObjectStream};
}

// Opening, editing and then drawing or saving such a form takes about as long as the same form
// with its objects closed; read on to the end of the file once per object it took thirty times
// as long and more. The yardstick is measured in the same process, so the bound holds on a slow
// machine as on a fast one.
void expectAboutAsLongAsClosed(const Shape& shape, const std::function<void(const Shape&)>& work)
{
    const auto closed = threadTimeOf([&] { work(closedLike(shape)); });
    const auto unclosed = threadTimeOf([&] { work(shape); });
    EXPECT_LE(unclosed, 4 * closed + std::chrono::milliseconds(50));
}

// An object is left unread only where qpdf could not read it either: syntax that looks open but
// is not keeps the object. In an object stream an object ends where the next one begins, which
// stays as it was.
TEST(PdfUnclosedObjects, OnlyObjectsThatNeverCloseAreLeftUnread)
{
    struct Case {
        std::string_view name;
        std::string object;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"a plain dictionary", "<< /A 1 >>", true},
        {"a name holding a keyword", "<< /Type /Substream /A 1 >>", true},
        {"nested and escaped parentheses", "<< /A (a (nested) \\) \\( string) /B [1 [2]] >>", true},
        {"a hexadecimal string before the end", "<< /A <00>>>", true},
        {"a comment opening things", "<< /A 1 % ( [ <<\n>>", true},
        {"stream data opening things", test::streamObject("/A 1", "(( << [[ <"), true},
        {"a string", "<< /A (never closed >>", false},
        {"a dictionary", "<< /A << /B 1 >>", false},
        {"an array", "<< /A [1 2 >>", false},
        {"a stream dictionary", "<< /A [1 /Length 3 >>\nstream\nabc\nendstream", false},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R /Kept 4 0 R /Next 5 0 R >>",
            "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", c.object, "<< /B 2 >>"};
        for (const bool inObjectStream : {false, true}) {
            if (inObjectStream && c.object.find("stream") != std::string::npos) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (inObjectStream ? " in an object stream" : ""));
            const auto document = PdfDocument::fromBytes(
                inObjectStream ? test::handWrittenPdfWithObjectStream(objects, {4, 5}, true)
                               : test::handWrittenPdf(objects));
            EXPECT_EQ(PdfCatalog::value(document, {"Kept"}).isNone(), !c.kept);
            EXPECT_EQ(PdfCatalog::value(document, {"Next", "B"}).asInteger(), 2);
            EXPECT_EQ(document.pageCount(), 1);
        }
    }
}

// An object stream whose header places an object past its data: the object before it is read to
// the end of the data and no further.
TEST(PdfUnclosedObjects, AnObjectPlacedPastItsStreamLeavesTheOthersRead)
{
    auto bytes = test::handWrittenPdfWithObjectStream(
        {"<< /Type /Catalog /Pages 2 0 R /Kept 4 0 R >>",
         "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", "<< /A 1 >>", "<< /B 2 >>"},
        {4, 5});
    const auto header = bytes.find("4 0 5 11 ");
    ASSERT_NE(header, std::string::npos);
    bytes.replace(header, 9, "4 0 5 99 ");
    const auto document = PdfDocument::fromBytes(bytes);
    EXPECT_EQ(PdfCatalog::value(document, {"Kept", "A"}).asInteger(), 1);
    EXPECT_EQ(document.pageCount(), 1);
}

// A few kilobytes of object stream inflating to millions of numbers are refused as the file is
// read, before qpdf parses them (10 million: 20 KB of file, 2.6 GB and 3.6 s once read); a million
// still open, their cost bounded where they are read.
TEST(PdfUnclosedObjects, ObjectStreamsInflatingFarPastTheFileAreRefused)
{
    for (const int items : {1'000'000, 10'000'000}) {
        SCOPED_TRACE(items);
        std::string numbers = "<< /Items [";
        numbers.reserve(2 * static_cast<std::size_t>(items) + 16);
        for (int i = 0; i < items; ++i) {
            numbers += "0 ";
        }
        numbers += "] >>";
        const auto bytes = test::pageWithProperty("6 0 R", {numbers}, true);
        ASSERT_LT(bytes.size(), 32'000U);
        try {
            const auto document = PdfDocument::fromBytes(bytes);
            EXPECT_EQ(items, 1'000'000);
            EXPECT_EQ(PdfWidget::readAll(document).size(), 1U);
        } catch (const Error& error) {
            EXPECT_EQ(items, 10'000'000);
            EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::damaged));
        }
    }
}

TEST(PdfUnclosedObjects, AnEditedFormIsDrawnInBoundedTime)
{
    for (const auto& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        expectAboutAsLongAsClosed(shape, [](const Shape& drawn) {
            const auto document = editedForm(drawn);
            const auto image = PdfPageRasterizer(document).render(0, 0.25, PdfPixelFormat::gray8);
            EXPECT_GT(image.width, 0);
        });
    }
}

TEST(PdfUnclosedObjects, AnEditedFormIsSavedInBoundedTimeWithItsEdit)
{
    for (const auto& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        std::string saved;
        expectAboutAsLongAsClosed(
            shape, [&saved](const Shape& kept) { saved = editedForm(kept).serialize(); });
        // Objects qpdf cannot read are written as the null it reads them as, never as the rest of
        // the file.
        EXPECT_LT(saved.size(), formWithUnclosedObjects(shape).size());
        const auto reopened = PdfDocument::fromBytes(saved);
        const auto widgets = PdfWidget::readAll(reopened);
        ASSERT_EQ(widgets.size(), 1U);
        EXPECT_EQ(widgets[0].value.asString(), "Zoë");
    }
}

} // namespace
} // namespace orvane
