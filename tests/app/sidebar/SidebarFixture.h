#pragma once

#include "core/workspace/FormWorkspaceStore.h"
#include "support/InMemoryProfileValueStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <chrono>
#include <memory>
#include <string_view>

namespace orvane::test {

inline std::chrono::system_clock::time_point sidebarNow()
{
    using namespace std::chrono;
    return sys_days{year{2026} / 6 / 17} + hours{9};
}

// name (required), ssn, agree (check box), color (combo box), notes (multi-line) and office
// (read-only, empty).
inline PdfFixtureBuilder sidebarForm()
{
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "name",
                 .rect = {72, 700, 272, 720},
                 .tooltip = "Full name",
                 .flags = PdfFixtureBuilder::required});
    b.textField({.name = "ssn", .rect = {72, 670, 272, 690}, .tooltip = "Social security number"});
    b.checkBox({.name = "agree", .rect = {72, 640, 86, 654}});
    b.choiceField(
        {.name = "color", .rect = {72, 570, 272, 590}, .options = {{"r", "Red"}, {"g", "Green"}}});
    b.textField({.name = "notes",
                 .rect = {72, 470, 272, 560},
                 .tooltip = "Notes",
                 .flags = PdfFixtureBuilder::multiline});
    b.textField({.name = "office",
                 .rect = {72, 440, 272, 460},
                 .tooltip = "Office",
                 .flags = PdfFixtureBuilder::readOnly});
    return b;
}

// A data home, an in-memory keyring and a workspace store over both, with a fixed clock.
struct SidebarWorkspace {
    TempDir dir;
    XdgFolders folders = XdgFolders::under(dir.path());
    std::shared_ptr<InMemoryProfileValueStore> secrets =
        std::make_shared<InMemoryProfileValueStore>();
    std::unique_ptr<FormWorkspaceStore> store =
        std::make_unique<FormWorkspaceStore>(FormWorkspaceStore::Collaborators{
            .autosaveStore = FormAutosaveStore(FormAutosaveStore::defaultStorageDirectory(folders),
                                               std::make_shared<DefaultFormFileAccessAdapter>(),
                                               secrets, sidebarNow),
            .visualTemplateStore = VisualFieldTemplateStore(folders, sidebarNow),
            .now = sidebarNow,
        });

    void open(const PdfFixtureBuilder& builder, std::string_view name = "form.pdf")
    {
        store->load(builder.writeTo(dir / name));
    }

    const PDFFormField& field(std::string_view name) const
    {
        for (const auto& field : store->fields()) {
            if (field.fieldName == name) {
                return field;
            }
        }
        throw std::out_of_range("no such field");
    }
};

} // namespace orvane::test
