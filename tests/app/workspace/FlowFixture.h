#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/SavePanel.h"
#include "app/workspace/FieldDataImportFlow.h"
#include "core/profiles/FormProfileStore.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/InMemoryProfileValueStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

namespace orvane::app::test {

using orvane::test::PdfFixtureBuilder;

inline std::chrono::system_clock::time_point fixedNow()
{
    using namespace std::chrono;
    return sys_days{year{2026} / 6 / 17} + hours{9} + minutes{30};
}

// A small tax-form-like page: name, business name, address, city, SSN, bank account, notes.
inline PdfFixtureBuilder taxLikeForm(int nameFlags = 0)
{
    PdfFixtureBuilder b;
    b.page();
    b.textField(
        {.name = "name", .rect = {72, 700, 300, 720}, .tooltip = "Full name", .flags = nameFlags});
    b.textField({.name = "business", .rect = {72, 670, 300, 690}, .tooltip = "Company"});
    b.textField({.name = "address", .rect = {72, 640, 300, 660}, .tooltip = "Street address"});
    b.textField({.name = "city", .rect = {72, 610, 300, 630}, .tooltip = "City or town"});
    b.textField({.name = "ssn", .rect = {72, 580, 300, 600}, .tooltip = "Social security number"});
    b.textField({.name = "account", .rect = {72, 550, 300, 570}, .tooltip = "Bank account number"});
    b.textField({.name = "notes", .rect = {72, 520, 300, 540}, .tooltip = "Additional notes"});
    return b;
}

class FakeSavePanel final : public SavePanel {
  public:
    std::optional<std::filesystem::path> answer;
    std::vector<SaveRequest> requests;

    std::optional<std::filesystem::path> chooseDestination(QWidget*,
                                                           const SaveRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
};

class FakeOpenPanel final : public FileOpenPanel {
  public:
    std::optional<std::filesystem::path> answer;
    std::vector<OpenRequest> requests;

    std::optional<std::filesystem::path> chooseFile(QWidget*, const OpenRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
};

// A data home, an in-memory keyring, a workspace store and a profile store over them.
struct FlowWorkspace {
    orvane::test::TempDir dir;
    XdgFolders folders = XdgFolders::under(dir.path());
    std::shared_ptr<orvane::test::InMemoryProfileValueStore> secrets =
        std::make_shared<orvane::test::InMemoryProfileValueStore>();
    std::unique_ptr<FormWorkspaceStore> store =
        std::make_unique<FormWorkspaceStore>(FormWorkspaceStore::Collaborators{
            .autosaveStore = FormAutosaveStore(FormAutosaveStore::defaultStorageDirectory(folders),
                                               std::make_shared<DefaultFormFileAccessAdapter>(),
                                               secrets, fixedNow),
            .visualTemplateStore = VisualFieldTemplateStore(folders, fixedNow),
            .now = fixedNow,
        });
    FormProfileStore profiles{dir / "profiles.json", *secrets, fixedNow};

    std::filesystem::path writeFile(std::string_view name, std::string_view bytes) const
    {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Writes the form and opens it in the store.
    void open(const PdfFixtureBuilder& form, std::string_view name = "My Form.pdf")
    {
        store->load(form.writeTo(dir / name));
    }

    std::string id(std::string_view fieldName) const
    {
        for (const auto& field : store->fields()) {
            if (field.fieldName == fieldName) {
                return field.id;
            }
        }
        return {};
    }

    void fill(std::string_view fieldName, const std::string& value)
    {
        store->updateField(id(fieldName), value);
    }
};

} // namespace orvane::app::test
