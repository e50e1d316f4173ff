// One keystroke in the field editor on a 500-field form after a full validation: the edit with
// its widget write and appearance, the whole-form revalidation and the snapshot write. Target:
// under 16 ms for the round trip. The step benchmarks time each part alone on the same form.

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfWidget.h"
#include "core/validation/FormValidationEngine.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/InMemoryProfileValueStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace orvane;

constexpr std::size_t fieldCount = 500;
constexpr std::size_t pageCount = 10;

// Member order matters here. The initializer of folders reads dir.path(), so dir has to be
// declared first, and since members are destroyed in reverse, dir also outlives the store that
// works inside it.
struct OpenForm {
    test::TempDir dir;
    XdgFolders folders = XdgFolders::under(dir.path());
    std::filesystem::path form;
    std::unique_ptr<FormWorkspaceStore> store;
    std::string textFieldID;

    OpenForm()
    {
        form =
            test::PdfFixtureBuilder::generatedForm(fieldCount, pageCount).writeTo(dir / "form.pdf");
        store = std::make_unique<FormWorkspaceStore>(FormWorkspaceStore::Collaborators{
            .autosaveStore = autosave(),
            .visualTemplateStore = VisualFieldTemplateStore(folders),
            .curatedCatalogue = orvane::test::sharedShippedCatalogue(),
        });
        store->load(form);
        store->validateAll();
        // Picks the first text field that can be edited and keeps its ID, skipping read-only ones.
        // Without a match the constructor throws, so no benchmark runs its edits against an empty
        // ID.
        for (const auto& field : store->fields()) {
            if (field.kind.type == PDFFormField::Kind::Type::text && !field.isReadOnly) {
                textFieldID = field.id;
                break;
            }
        }
        if (textFieldID.empty()) {
            throw std::runtime_error("the generated form has no text field");
        }
    }

    // Builds a new store object on each call, with its own in-memory profile values but the same
    // storage directory under dir. The snapshot benchmark therefore saves to the same place the
    // workspace store was given.
    FormAutosaveStore autosave() const
    {
        return FormAutosaveStore(FormAutosaveStore::defaultStorageDirectory(folders),
                                 std::make_shared<DefaultFormFileAccessAdapter>(),
                                 std::make_shared<test::InMemoryProfileValueStore>());
    }
};

// The number wraps at 1000: iteration 999 gives "Value 999" and iteration 1000 gives "Value 0".
// Neighbouring iterations never produce the same text, so no edit repeats the value before it.
std::string keystrokeValue(std::int64_t iteration)
{
    // Alternate lengths so each keystroke changes the value, as typing does.
    return "Value " + std::to_string(iteration % 1000);
}

void workspaceKeystrokeRoundTrip(benchmark::State& state)
{
    // Building, loading and first validating the form happen before the loop, so they stay out of
    // the measured time.
    OpenForm open;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        open.store->updateField(open.textFieldID, keystrokeValue(iteration++));
    }
    // Read once after the timed loop, so the counters describe the form as the last edit left it.
    state.counters["fields"] = static_cast<double>(open.store->fields().size());
    state.counters["issues"] = static_cast<double>(open.store->validationIssues().size());
}

void workspaceKeystrokeWidgetWrite(benchmark::State& state)
{
    OpenForm open;
    // Works on its own PdfDocument and bypasses the store, so neither validation nor autosave is
    // part of this figure. The page and annotation indexes are found once, before timing starts.
    auto document = PdfDocument::open(open.form);
    const auto widgets = PdfWidget::readAll(document);
    const auto text = std::find_if(widgets.begin(), widgets.end(), [](const PdfWidget& widget) {
        return widget.fieldType == PdfFieldType::text;
    });
    std::int64_t iteration = 0;
    for (auto _ : state) {
        PdfFieldWriter::writeValue(document, {text->annotation.pageIndex, text->annotation.index,
                                              keystrokeValue(iteration++)});
    }
}

void workspaceKeystrokeRevalidation(benchmark::State& state)
{
    OpenForm open;
    const auto& engine = FormValidationEngine::shared();
    for (auto _ : state) {
        // The call to fields() is timed together with the validation. The form does not change
        // between iterations, so each pass validates the same input.
        auto issues = engine.validate(open.store->fields(), open.store->formID());
        // Keeps the compiler from dropping the otherwise unused result.
        benchmark::DoNotOptimize(issues.data());
    }
}

void workspaceKeystrokeSnapshotWrite(benchmark::State& state)
{
    OpenForm open;
    const auto autosave = open.autosave();
    std::optional<FormWorkspaceSnapshot> existing;
    for (auto _ : state) {
        FormWorkspaceSnapshot::MakeArguments arguments;
        arguments.sourceURL = open.form;
        arguments.fields = open.store->fields();
        arguments.selectedFieldID = open.textFieldID;
        // Null on the first pass, then the snapshot from the pass before. The pointer refers into
        // the optional, so make() has to run before existing is reassigned below.
        arguments.existing = existing ? &*existing : nullptr;
        auto snapshot = FormWorkspaceSnapshot::make(
            arguments, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
        autosave.save(snapshot, open.form, {});
        // The move comes after save(), which still needs the full snapshot.
        existing = std::move(snapshot);
    }
}

// Reported in milliseconds so the figures compare directly with the 16 ms target.
BENCHMARK(workspaceKeystrokeRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(workspaceKeystrokeWidgetWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(workspaceKeystrokeRevalidation)->Unit(benchmark::kMillisecond);
BENCHMARK(workspaceKeystrokeSnapshotWrite)->Unit(benchmark::kMillisecond);

} // namespace
