#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/profiles/FormProfileStore.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/InMemoryProfileValueStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

namespace orvane::test {

inline std::chrono::system_clock::time_point fixedNow()
{
    using namespace std::chrono;
    return sys_days{year{2026} / 6 / 17} + hours{9} + minutes{30};
}

// The one workspace every test of the store and of what sits on it starts from: a data home, an
// in-memory keyring, a profile store and a workspace store over them, with a fixed clock. A test
// that swaps a collaborator (secretStore, visualServices) makes its own store with makeStore().
struct WorkspaceHarness {
    TempDir dir;
    XdgFolders folders = XdgFolders::under(dir.path());
    std::shared_ptr<InMemoryProfileValueStore> secrets =
        std::make_shared<InMemoryProfileValueStore>();
    // Where the autosave keeps sensitive values; the in-memory store unless a test swaps it.
    std::shared_ptr<SecureProfileValueStoring> secretStore = secrets;
    std::shared_ptr<const FormVisualFieldServices> visualServices =
        std::make_shared<EngineFormVisualFieldServices>();
    std::unique_ptr<FormWorkspaceStore> store = makeStore();
    FormProfileStore profiles{dir / "profiles.json", *secrets, fixedNow};

    FormAutosaveStore autosave() const
    {
        return FormAutosaveStore(FormAutosaveStore::defaultStorageDirectory(folders),
                                 std::make_shared<DefaultFormFileAccessAdapter>(), secretStore,
                                 fixedNow);
    }

    std::unique_ptr<FormWorkspaceStore> makeStore() const
    {
        return std::make_unique<FormWorkspaceStore>(FormWorkspaceStore::Collaborators{
            .autosaveStore = autosave(),
            .visualTemplateStore = VisualFieldTemplateStore(folders, fixedNow),
            .visualFieldServices = visualServices,
            .now = fixedNow,
            .curatedCatalogue = sharedShippedCatalogue(),
        });
    }

    // A store whose curated catalogue is empty: forms as a new user meets them.
    std::unique_ptr<FormWorkspaceStore> makeUncuratedStore() const
    {
        return std::make_unique<FormWorkspaceStore>(FormWorkspaceStore::Collaborators{
            .autosaveStore = autosave(),
            .visualTemplateStore = VisualFieldTemplateStore(folders, fixedNow),
            .visualFieldServices = visualServices,
            .now = fixedNow,
            .curatedCatalogue = std::make_shared<const CuratedFormSemanticsCatalog>(),
        });
    }

    std::filesystem::path writeForm(const PdfFixtureBuilder& builder,
                                    std::string_view name = "form.pdf") const
    {
        return builder.writeTo(dir / name);
    }

    std::filesystem::path writeFile(std::string_view name, std::string_view bytes) const
    {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Writes the form and opens it in `store`.
    void open(const PdfFixtureBuilder& form, std::string_view name = "My Form.pdf")
    {
        store->load(writeForm(form, name));
    }

    const PDFFormField& field(std::string_view fieldName) const
    {
        for (const auto& candidate : store->fields()) {
            if (candidate.fieldName == fieldName) {
                return candidate;
            }
        }
        throw std::out_of_range("no such field");
    }

    // Empty for a name the form does not have.
    std::string id(std::string_view fieldName) const { return idIn(*store, fieldName); }
    // The same for a store of the test's own (one a bridge owns).
    static std::string idIn(const FormWorkspaceStore& workspace, std::string_view fieldName)
    {
        for (const auto& candidate : workspace.fields()) {
            if (candidate.fieldName == fieldName) {
                return candidate.id;
            }
        }
        return {};
    }

    void fill(std::string_view fieldName, const std::string& value)
    {
        store->updateField(id(fieldName), value);
    }
};

} // namespace orvane::test
