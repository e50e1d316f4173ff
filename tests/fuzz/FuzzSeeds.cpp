// Writes the fuzz targets' first inputs into the folder it is given: for the page text
// (page-text/), small pages made by the tests' own builders, among them the pages that once read
// differently by their reader (pages that cost seconds by their size are left to the tests); for
// the page copies (page-assembly/), object graphs past the copier's bounds; for
// the field-data readers (field-data/), one small file of each format and the files whose cost
// comes from what they build rather than from their bytes, which small mutations never reach;
// and small valid files of every archive and stored-file reader (FuzzSeeds_stored.cpp).

#include "FuzzSeeds.h"

#include "support/HandWrittenPdf.h"
#include "support/HostileFieldData.h"
#include "support/HostileFormPages.h"
#include "support/HostileTextPages.h"
#include "support/PdfFixtureBuilder.h"

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvane::test::PdfFixtureBuilder;

std::vector<std::pair<std::string, std::string>> builtPages()
{
    std::vector<std::pair<std::string, std::string>> pages;
    {
        PdfFixtureBuilder b;
        b.page().text(72, 720, "Form W-9 Request for Taxpayer").text(72, 700, "Name:");
        b.line(120, 700, 400, 700).rectangle(72, 600, 200, 20);
        pages.emplace_back("text-and-paths.pdf", b.build());
    }
    {
        PdfFixtureBuilder b;
        b.page({.cropBox = PdfFixtureBuilder::Rect{50, 60, 550, 760}, .rotate = 90});
        b.text(72, 700, "Rotated").nextContentStream().text(72, 600, "Second stream");
        b.page().text(72, 700, "Page two");
        pages.emplace_back("rotated-two-streams.pdf", b.build());
    }
    {
        PdfFixtureBuilder b;
        b.page().text(72, 740, "Application").text(72, 724, "Your name");
        b.textField({.name = "name", .tooltip = "Your name", .value = "Jane"});
        b.checkBox({.name = "agree", .checked = true});
        b.choiceField({.name = "color", .options = {{"r", "Red"}, {"g", "Green"}}, .value = "g"});
        pages.emplace_back("form-with-fields.pdf", b.build());
    }
    return pages;
}

std::vector<std::pair<std::string, std::string>> fieldDataFiles()
{
    return {
        {"fields.fdf", "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n"
                       "<< /T (name) /V (Jane \\(Doe\\)) >>\n"
                       "<< /T (address) /Kids [<< /T (city) /V <FEFF00430069007400FD> >>] >>\n"
                       "<< /T (Gender) /V /M >>\n<< /T (items) /V [(a) (b)] >>\n"
                       "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n"},
        {"fields.xfdf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields>"
                        "<field name=\"name\"><value>Jane</value></field>"
                        "<field name=\"address\"><field name=\"city\"><value>Z&#252;rich</value>"
                        "</field></field></fields></xfdf>\n"},
        {"fields.csv",
         "\xEF\xBB\xBF"
         "field_id,field_name,value\nname,Name,\"Doe, \"\"Jane\"\"\"\n,city,Z\xC3\xBCrich\n"},
        {"fields.json", "{\"formID\": \"W-9\", \"fields\": [{\"fieldID\": \"name\", \"value\": "
                        "\"Jane\"}, {\"fieldName\": \"city\", \"value\": \"Z\\u00fcrich\"}]}\n"},
    };
}

void writeAll(const std::filesystem::path& folder,
              const std::vector<std::pair<std::string, std::string>>& files)
{
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : files) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    auto pages = builtPages();
    constexpr std::size_t seedSizeLimit = 64 * 1024;
    for (auto& page : orvane::test::hostileTextPages()) {
        if (page.bytes.size() <= seedSizeLimit) {
            std::string name;
            for (const char c : page.name) {
                name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
            }
            pages.emplace_back(name + ".pdf", std::move(page.bytes));
        }
    }
    // A form whose one long partial name its 10,000 widgets share: a few kilobytes.
    pages.emplace_back("long-name-shared-by-widgets.pdf",
                       orvane::test::longNameSharedByWidgets(1 << 20, 10'000));
    writeAll(folder / "page-text", pages);
    // Object graphs built to pass the page copier's bounds: deeper than any page's, and reaching
    // themselves.
    writeAll(folder / "page-assembly",
             {{"deep-resources.pdf", orvane::test::deepResources(2'500)},
              {"resource-holding-itself.pdf",
               orvane::test::pageWithProperty("6 0 R", {"<< /A 6 0 R /B 1 >>"})},
              {"stream-naming-itself.pdf",
               orvane::test::pageWithProperty(
                   "6 0 R", {orvane::test::streamObject("/A 6 0 R /B 1", "data")})}});
    auto fieldData = fieldDataFiles();
    // The shapes at a scale that keeps each seed small; mutations take them from there.
    for (auto& file : orvane::test::hostileFieldData(1000)) {
        std::string name;
        for (const char c : file.name) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
        }
        fieldData.emplace_back(name + orvane::test::extensionOf(file.format),
                               std::move(file.bytes));
    }
    writeAll(folder / "field-data", fieldData);
    writeAll(folder / "xlsx", orvane::fuzz::xlsxSeeds());
    writeAll(folder / "docx", orvane::fuzz::docxSeeds());
    writeAll(folder / "zip", orvane::fuzz::zipSeeds());
    writeAll(folder / "profiles-file", orvane::fuzz::profilesFileSeeds());
    writeAll(folder / "autosave-snapshot", orvane::fuzz::autosaveSnapshotSeeds());
    writeAll(folder / "mapping-templates", orvane::fuzz::mappingTemplatesSeeds());
    return 0;
}
