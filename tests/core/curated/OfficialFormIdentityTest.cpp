// Which form each official form is taken for, on every road that names one: the file alone, the
// text alone, the scan's bound template and the window's load. The scan reads page text only where
// the title and the widgets name nothing; the names must stay what reading it first gave.

#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/ShippedCatalogue.h"
#include "support/WorkspaceHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

const std::filesystem::path officialForms =
    std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official";

std::string orNone(const std::optional<std::string>& formID)
{
    return formID.value_or("none");
}

TEST(OfficialFormIdentity, EveryRoadNamesEachOfficialFormAsBefore)
{
    struct Case {
        std::string file;
        // identify() from the title or the file name, without page text.
        std::string byFile;
        // identify() of the document alone, page text included.
        std::string byDocument;
        // The form id of the template the scan binds.
        std::string bound;
        // The window's load, its file name included.
        std::string loaded;
    };
    const std::vector<Case> cases = {
        {"dd0293-2025-02.pdf", "none", "none", "dd293", "dd293"},
        {"f1040-2024.pdf", "1040", "1040", "1040", "1040"},
        {"f1040-2025.pdf", "1040", "1040", "1040", "1040"},
        {"f1099nec-2025-04.pdf", "1099nec", "1099nec", "1099nec", "1099nec"},
        {"fw4-2025.pdf", "w4", "w4", "w4", "w4"},
        {"fw4-2026.pdf", "w4", "w4", "w4", "w4"},
        {"fw8ben-2021-10.pdf", "w8ben", "w8ben", "w8ben", "w8ben"},
        {"fw9-2024-03.pdf", "w9", "w9", "w9", "w9"},
        {"fw9-2026-01-draft.pdf", "w9", "w9", "w9", "w9"},
        {"i-140-2024-06.pdf", "i140", "i140", "i140", "i140"},
        {"i-9-2023-08.pdf", "i9", "i9", "i9", "i9"},
        {"osha301-2004-04.pdf", "none", "none", "osha301", "osha301"},
        {"ss-5-2011-08.pdf", "none", "none", "ss5", "ss5"},
        {"va21-0966-2023-02.pdf", "none", "none", "va210966", "va210966"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = officialForms / c.file;
        const auto document = PdfDocument::open(path);
        EXPECT_EQ(orNone(FormIdentifier::identifyFromFile(document, c.file)), c.byFile);
        EXPECT_EQ(orNone(FormIdentifier::identify(document)), c.byDocument);
        const auto scanned = PDFFormScanner::scanWithWidgets(document, test::shippedCatalogue());
        EXPECT_EQ(scanned.curatedTemplate ? scanned.curatedTemplate->formID : "none", c.bound);
        test::WorkspaceHarness workspace;
        workspace.store->load(path);
        EXPECT_EQ(orNone(workspace.store->formID()), c.loaded);
    }
}

} // namespace
} // namespace orvane
