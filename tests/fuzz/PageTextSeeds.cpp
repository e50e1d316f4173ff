// Writes the page-text fuzz target's first inputs into the folder it is given: small pages made
// by the tests' own builders, among them the pages that once read differently by their reader.
// Pages that cost seconds by their size are left to the tests.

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
        pages.emplace_back("text-and-paths", b.build());
    }
    {
        PdfFixtureBuilder b;
        b.page({.cropBox = PdfFixtureBuilder::Rect{50, 60, 550, 760}, .rotate = 90});
        b.text(72, 700, "Rotated").nextContentStream().text(72, 600, "Second stream");
        b.page().text(72, 700, "Page two");
        pages.emplace_back("rotated-two-streams", b.build());
    }
    {
        PdfFixtureBuilder b;
        b.page().text(72, 740, "Application").text(72, 724, "Your name");
        b.textField({.name = "name", .tooltip = "Your name", .value = "Jane"});
        b.checkBox({.name = "agree", .checked = true});
        b.choiceField({.name = "color", .options = {{"r", "Red"}, {"g", "Green"}}, .value = "g"});
        pages.emplace_back("form-with-fields", b.build());
    }
    return pages;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: page_text_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    auto pages = builtPages();
    constexpr std::size_t seedSizeLimit = 64 * 1024;
    for (auto& page : orvane::test::hostileTextPages()) {
        if (page.bytes.size() <= seedSizeLimit) {
            std::string name;
            for (const char c : page.name) {
                name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
            }
            pages.emplace_back(name, std::move(page.bytes));
        }
    }
    for (const auto& [name, bytes] : pages) {
        std::ofstream(folder / (name + ".pdf"), std::ios::binary) << bytes;
    }
    return 0;
}
