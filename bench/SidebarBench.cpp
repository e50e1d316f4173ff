/*
 * Times the field sidebar on a generated 300-field form: typing into its editor, filtering the
 * list through the models, and the bare filter function. The typing benchmark needs a
 * QApplication, as it shows a real view and sends it key events; store changes reach that view
 * through a subscription, so each key runs the way from input to store and back to the redraw. The
 * two filter benchmarks build no view and leave the form unchanged.
 */
#include "app/sidebar/ExpandedFieldEditor.h"
#include "app/sidebar/FieldListModel.h"
#include "app/sidebar/FieldSidebarModel.h"
#include "app/sidebar/FieldSidebarView.h"
#include "core/common/Subscription.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/InMemoryProfileValueStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace orvane;
using namespace orvane::app;

// A workspace store over a temporary data home with a 300-field form open.
struct LongForm {
    // The order of the members matters: folders is made from dir and store from folders, and they
    // are destroyed the other way round, so the directory outlasts the store that uses it.
    test::TempDir dir;
    XdgFolders folders = XdgFolders::under(dir.path());
    std::unique_ptr<FormWorkspaceStore> store =
        std::make_unique<FormWorkspaceStore>(FormWorkspaceStore::Collaborators{
            .autosaveStore = FormAutosaveStore(FormAutosaveStore::defaultStorageDirectory(folders),
                                               std::make_shared<DefaultFormFileAccessAdapter>(),
                                               std::make_shared<test::InMemoryProfileValueStore>()),
            .visualTemplateStore = VisualFieldTemplateStore(folders),
            .curatedCatalogue = orvane::test::sharedShippedCatalogue(),
        });

    LongForm()
    {
        store->load(test::PdfFixtureBuilder::generatedForm(300, 10).writeTo(dir / "long.pdf"));
    }

    // Returns an empty ID if the form has no writable text field.
    std::string firstTextFieldID() const
    {
        for (const auto& field : store->fields()) {
            if (field.kind.type == PDFFormField::Kind::Type::text && !field.isReadOnly) {
                return field.id;
            }
        }
        return {};
    }
};

// 100 keystrokes typed into the sidebar's editor: each one an edit in the store (widget write,
// validation, autosave) and the sidebar's redraw, summary included. Target: under 2 s in all.
void BM_SidebarHundredKeystrokesOn300FieldForm(benchmark::State& state)
{
    for (auto _ : state) {
        // Each pass gets a new form and view, so earlier keystrokes don't add to the text;
        // building them is not timed.
        state.PauseTiming();
        LongForm form;
        FieldSidebarView sidebar(*form.store, nullptr, {});
        // The window's bridge stands in here: every store change reaches the sidebar.
        const auto subscription = form.store->subscribe(
            [&sidebar](FormWorkspaceChanges changes) { sidebar.storeChanged(changes); });
        sidebar.chooseScope(FieldListScope::allFields);
        sidebar.resize(560, 900);
        sidebar.show();
        form.store->selectField(form.firstTextFieldID());
        // Lets Qt handle the pending events of the selection before the editor is looked up by its
        // object name.
        QCoreApplication::processEvents();
        auto* input = sidebar.findChild<QLineEdit*>(QStringLiteral("field-value-input"));
        if (!input) {
            state.SkipWithError("no text input under the selected field");
            return;
        }
        // Counted in UTF-8 bytes because the store's value is a std::string. The keys are the
        // letters a to z, one byte each, so 100 keys must add exactly 100.
        const auto before = static_cast<std::size_t>(input->text().toUtf8().size());
        state.ResumeTiming();
        for (int key = 0; key < 100; ++key) {
            // Runs through the alphabet again and again: key 25 types z and key 26 types a.
            QTest::keyClick(input, static_cast<char>('a' + key % 26));
            QCoreApplication::processEvents();
        }
        if (form.store->field(form.firstTextFieldID())->value.size() != before + 100) {
            state.SkipWithError("the keystrokes did not all reach the store");
            return;
        }
    }
}
BENCHMARK(BM_SidebarHundredKeystrokesOn300FieldForm)->Iterations(3)->Unit(benchmark::kMillisecond);

// Filtering 300 fields by a search term, alone and with the list's incremental update.
void BM_SidebarFilterBySearchTerm(benchmark::State& state)
{
    LongForm form;
    FieldSidebarModel model;
    model.setScope(FieldListScope::allFields);
    FieldListModel list(*form.store);
    list.refresh(model.visibleFieldIndices(*form.store), true);
    // Switches the search between "page3" and nothing, so each pass has a different list to bring
    // up to date; with a fixed term, only the first would.
    bool narrow = true;
    for (auto _ : state) {
        model.setSearchText(narrow ? "page3" : "");
        list.refresh(model.visibleFieldIndices(*form.store), false);
        narrow = !narrow;
    }
}
BENCHMARK(BM_SidebarFilterBySearchTerm)->Unit(benchmark::kMicrosecond);

void BM_SidebarVisibleFieldsOnly(benchmark::State& state)
{
    LongForm form;
    for (auto _ : state) {
        // Takes the fields, the issues and the search term directly, so no list update is part of
        // this time.
        benchmark::DoNotOptimize(FieldSidebarModel::visibleFieldIndices(
            form.store->fields(), form.store->validationIssues(), "f12", FieldListScope::allFields,
            std::nullopt));
    }
}
BENCHMARK(BM_SidebarVisibleFieldsOnly)->Unit(benchmark::kMicrosecond);

} // namespace
