/*
 * Checks the fixture builder that other PDF tests rely on: a table of recipes is built, written to
 * a temporary directory and passed to the qpdf command, and one recipe is built twice to compare
 * the bytes. Two helpers assemble the larger forms, and several table entries extend the first of
 * them with encryption or XFA before it is built. The qpdf command must be installed, because a
 * shell that cannot find it also returns a non-zero exit code.
 */
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>

namespace orvane::test {
namespace {

using B = PdfFixtureBuilder;

// Returns the builder itself and not the finished bytes, so a caller can still chain encryption,
// XFA or other settings before building.
B allWidgetKinds()
{
    B b;
    b.page();
    b.textField({.name = "name",
                 .tooltip = "Your name",
                 .value = "Jane Doe",
                 .maxLen = 20,
                 .flags = B::required,
                 .quadding = 1});
    b.textField({.name = "notes", .rect = {72, 400, 300, 480}, .flags = B::multiline});
    b.textField({.name = "code", .rect = {320, 400, 420, 420}, .maxLen = 6, .flags = B::comb});
    b.checkBox({.name = "agree", .checked = true});
    b.checkBox({.name = "other", .rect = {100, 650, 114, 664}});
    b.radioGroup({.name = "choice",
                  .tooltip = "Pick one",
                  .buttons = {{.rect = {72, 620, 84, 632}, .onState = "A"},
                              {.rect = {92, 620, 104, 632}, .onState = "B"},
                              {.rect = {112, 620, 124, 632}, .onState = "C"}},
                  .selected = "B"});
    // The two choice fields differ in their options: here export value and label are separate,
    // while the list below gives labels alone.
    b.choiceField(
        {.name = "color", .options = {{"r", "Red"}, {"g", "Green"}, {"b", "Blue"}}, .value = "g"});
    b.choiceField({.name = "size",
                   .rect = {300, 600, 400, 660},
                   .isCombo = false,
                   .options = {{std::nullopt, "Small"}, {std::nullopt, "Large"}}});
    b.pushButton({.name = "reset"});
    b.signatureField({.name = "sig"});
    b.signatureField({.name = "signed", .rect = {300, 500, 500, 540}, .isSigned = true});
    return b;
}

// Collects field trees whose names or structure are unusual: no name, an empty name, names with
// brackets, nested fields, and one field shown on two pages.
B oddNames()
{
    B b;
    b.pages(2);
    b.onPage(0);
    // This field leaves its name unset while the next sets it to an empty string, so both
    // situations are present in one document.
    b.field({.entries = "/FT /Tx", .widget = B::Widget{.rect = {72, 700, 200, 720}}});
    b.field({.name = "", .entries = "/FT /Tx", .widget = B::Widget{.rect = {72, 660, 200, 680}}});
    // Names are joined along the tree, giving "topmostSubform[0].Page1[0].f1_01[0]". That leaf
    // inherits /FT /Tx from "Page1[0]", while "c1_1[5]" overrides it with /Btn.
    b.field(
        {.name = "topmostSubform[0]",
         .kids = {{.name = "Page1[0]",
                   .entries = "/FT /Tx /Ff 4096",
                   .kids = {{.name = "f1_01[0]", .widget = B::Widget{.rect = {72, 620, 200, 640}}},
                            {.name = "c1_1[5]",
                             .entries = "/FT /Btn",
                             .widget = B::Widget{.rect = {72, 580, 86, 594}}}}}}});
    // The value sits on the parent and the two nameless kids are its widgets, one on each page.
    b.field({.name = "shared",
             .entries = "/FT /Tx /V (same)",
             .kids = {{.widget = B::Widget{.rect = {72, 540, 200, 560}, .page = 0}},
                      {.widget = B::Widget{.rect = {72, 540, 200, 560}, .page = 1}}}});
    b.textField({.name = "hidden", .rect = {72, 500, 200, 520}, .annotationFlags = 6});
    return b;
}

TEST(PdfFixtureBuilder, EveryFixtureKindPassesQpdfCheck)
{
    // Each case stores a function, so its document is built when the loop reaches it. The password
    // is the one qpdf needs to open the file; it stays empty for the owner-password cases, which
    // open without one.
    struct Case {
        std::string_view name;
        std::function<B()> make;
        std::string password;
    };
    const std::vector<Case> cases = {
        {"empty page", [] { return B().page(); }, ""},
        {"widgets of every kind", allWidgetKinds, ""},
        {"nameless, empty, dotted and shared names", oddNames, ""},
        {"boxes and rotation",
         [] {
             B b;
             // A page of 612 by 792 whose lower left corner is at 100, 100 and not at the origin.
             b.page({.mediaBox = B::Rect{100, 100, 712, 892}});
             b.page({.cropBox = B::Rect{50, 60, 550, 760}, .rotate = 90});
             b.inheritedPageAttributes(B::Rect{0, 0, 595, 842}, 180);
             // With its own media box removed, this page depends on the inherited box and rotation
             // set just before.
             b.page({.mediaBox = std::nullopt});
             return b;
         },
         ""},
        {"flat text and lines",
         [] {
             return B()
                 .page()
                 .text(72, 700, "Name:")
                 .line(120, 700, 400, 700)
                 .rectangle(72, 600, 200, 20);
         },
         ""},
        {"image-only page",
         [] {
             return B().page().image({72, 72, 540, 720}, 120, 160);
         },
         ""},
        {"owner password", [] { return allWidgetKinds().encryptOwnerOnly(); }, ""},
        {"owner password, AES-128",
         [] { return allWidgetKinds().encryptOwnerOnly().encryptionRevision(4); }, ""},
        {"user password", [] { return B().page().encryptWithUserPassword("user"); }, "user"},
        {"XFA in catalog and AcroForm",
         [] { return allWidgetKinds().xfaInCatalog().xfaInAcroForm().needAppearances(); }, ""},
        {"info, outline and attachments",
         [] {
             B b;
             b.pages(3);
             b.info({{"Title", "Fixture"}, {"Author", "Zoë"}});
             b.outline({{.title = "One", .page = 0, .kids = {{.title = "Two", .page = 1}}},
                        {.title = "Three", .page = 2}});
             b.embeddedFile({.name = "a.txt", .data = "alpha"});
             b.embeddedFile({.name = "b.txt", .data = "beta"});
             return b;
         },
         ""},
        {"attachments in kids",
         [] {
             return B().page().embeddedFilesInKids().embeddedFile({.name = "k.txt", .data = "k"});
         },
         ""},
        {"generated form", [] { return B::generatedForm(500, 10); }, ""},
        {"generated text", [] { return B::generatedTextDocument(5); }, ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same file name, so each document replaces the one before and
        // must be checked within its own iteration.
        const auto path = c.make().writeTo(dir / "fixture.pdf");
        std::string command = "qpdf --check ";
        if (!c.password.empty()) {
            command += "--password=" + c.password + " ";
        }
        // The path is quoted for the shell, and qpdf's output is discarded because just the exit
        // code is judged.
        command += "'" + path.string() + "' > /dev/null 2>&1";
        // std::system returns a wait status, not the exit code itself. WIFEXITED must hold before
        // WEXITSTATUS means anything; it is false when a signal ended the process.
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        // qpdf uses non-zero codes for warnings as well as for errors, so a fixture that merely
        // causes a warning fails too.
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(PdfFixtureBuilder, SameCallsGiveSameBytes)
{
    // Two independent builders are compared, so a random identifier or a current time in the
    // output would show up as a difference.
    EXPECT_EQ(allWidgetKinds().build(), allWidgetKinds().build());
}

} // namespace
} // namespace orvane::test
