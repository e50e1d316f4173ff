#include "app/workspace/FieldDataImportFlow.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "FlowFixture.h"

namespace orvane::app {
namespace {

using test::FakeWindowPanels;
using test::WorkspaceHarness;

std::string fdf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string fields;
    for (const auto& [name, value] : entries) {
        fields += "<< /T (" + name + ") /V (" + value + ") >> ";
    }
    return "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [ " + fields +
           "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

std::string xfdf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string fields;
    for (const auto& [name, value] : entries) {
        fields += "<field name=\"" + name + "\"><value>" + value + "</value></field>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" "
           "xml:space=\"preserve\"><fields>" +
           fields + "</fields></xfdf>\n";
}

std::string csv(const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::string text = "field_name,value\n";
    for (const auto& [name, value] : rows) {
        text += name + "," + value + "\n";
    }
    return text;
}

struct ImportHarness {
    WorkspaceHarness workspace;
    FakeWindowPanels panel;
    FieldDataImportFlow flow{*workspace.store, panel};
    QSignalSpy errors{&flow, &FieldDataImportFlow::errorRaised};
    QSignalSpy reviews{&flow, &FieldDataImportFlow::reviewShown};

    ImportHarness() { workspace.open(test::taxLikeForm()); }

    void importFile(std::string_view name, std::string_view bytes)
    {
        panel.chosenFile = workspace.writeFile(name, bytes);
        const bool exchange =
            name.ends_with(".fdf") || name.ends_with(".xfdf") || name.ends_with(".xml");
        exchange ? flow.importFieldExchange() : flow.importFieldDataFile();
    }
};

TEST(FieldDataImportFlow, ReviewMessagesOfTheFiveFixtureFiles)
{
    struct Case {
        std::string_view name;
        std::string_view file;
        std::string bytes;
        bool safe;
        const char* message;
    };
    const std::vector<Case> cases{
        {"FDF naming a field the PDF lacks", "unknown.fdf", fdf({{"nope", "x"}}), false,
         "FDF contains 1 field names not found in this PDF. Nothing was changed."},
        {"FDF leaving three fields out", "partial.fdf",
         fdf({{"name", "Jane"}, {"business", "Acme"}, {"address", "1 Main St"}, {"city", "Town"}}),
         true,
         "4 field values match this PDF. 3 PDF fields are absent from the import and will remain "
         "unchanged."},
        {"XFDF covering every field", "all.xfdf",
         xfdf({{"name", "Jane"},
               {"business", "Acme"},
               {"address", "1 Main St"},
               {"city", "Town"},
               {"ssn", "123-45-6789"},
               {"account", "000123"},
               {"notes", "n"}}),
         true,
         "7 field values match this PDF. Review before applying; the PDF has not been changed "
         "yet."},
        {"CSV with two rows the PDF lacks", "rows.csv",
         csv({{"name", "Jane"},
              {"business", "Acme"},
              {"address", "1 Main St"},
              {"city", "Town"},
              {"notes", "n"},
              {"extra1", "a"},
              {"extra2", "b"}}),
         true,
         "5 field values match this PDF. Only blank fields will be filled; existing values stay "
         "unchanged. 2 unmatched fields will be skipped."},
        {"CSV giving one field twice", "twice.csv", csv({{"name", "Jane"}, {"name", "Joan"}}),
         false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportHarness h;
        h.importFile(c.file, c.bytes);
        ASSERT_EQ(h.errors.count(), 0) << h.errors.value(0).value(0).toString().toStdString();
        ASSERT_TRUE(h.flow.pendingFieldExchangeResult());
        EXPECT_EQ(h.reviews.count(), 1);
        const auto& result = *h.flow.pendingFieldExchangeResult();
        EXPECT_EQ(result.isSafeToApply(), c.safe);
        const QString message = h.flow.fieldExchangeReviewMessage();
        if (c.message) {
            EXPECT_EQ(message, QString::fromUtf8(c.message));
        } else {
            // Never "0 field names not found": the first error says what is wrong.
            ASSERT_TRUE(result.unknownFieldNames.empty());
            EXPECT_EQ(message, QString::fromStdString(*result.firstErrorMessage()));
            EXPECT_FALSE(message.contains(QStringLiteral("0 field names")));
        }
    }
}

TEST(FieldDataImportFlow, CsvWithoutUnknownRowsEndsAfterUnchanged)
{
    ImportHarness h;
    h.importFile("one.csv", csv({{"name", "Jane"}}));
    EXPECT_EQ(h.flow.fieldExchangeReviewMessage(),
              QStringLiteral("1 field values match this PDF. Only blank fields will be filled; "
                             "existing values stay unchanged."));
}

// A JSON beside a CSV shows in the panel's first filter, and each format has one of its own.
TEST(FieldDataImportFlow, PanelsOfferBothFormatsTogetherThenEachAlone)
{
    ImportHarness h;
    h.flow.importFieldDataFile();
    h.flow.importFieldExchange();
    ASSERT_EQ(h.panel.openRequests.size(), 2U);
    EXPECT_EQ(h.panel.openRequests[0].nameFilters,
              QStringList({"CSV, JSON (*.csv *.json)", "CSV (*.csv)", "JSON (*.json)"}));
    EXPECT_EQ(
        h.panel.openRequests[1].nameFilters,
        QStringList({"FDF, XFDF (*.fdf *.xfdf *.xml)", "FDF (*.fdf)", "XFDF (*.xfdf *.xml)"}));
}

TEST(FieldDataImportFlow, ApplyWritesOnlyAfterReviewAndCancelChangesNothing)
{
    ImportHarness h;
    h.importFile("partial.fdf", fdf({{"name", "Jane"}, {"city", "Town"}}));
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("name"))->value, "");

    h.flow.dismissReview();
    EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("name"))->value, "");

    h.importFile("partial.fdf", fdf({{"name", "Jane"}, {"city", "Town"}}));
    h.flow.applyMatchedFields();
    EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("name"))->value, "Jane");
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("city"))->value, "Town");
    EXPECT_EQ(h.errors.count(), 0);
}

TEST(FieldDataImportFlow, CsvIntoFilledFieldsAppliesNothingAndSaysSo)
{
    ImportHarness h;
    h.workspace.fill("name", "Already");
    h.importFile("one.csv", csv({{"name", "Jane"}}));
    h.flow.applyMatchedFields();
    ASSERT_EQ(h.errors.count(), 1);
    EXPECT_EQ(h.errors.at(0).at(0).toString(),
              QStringLiteral("No editable field values were applied."));
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("name"))->value, "Already");
}

TEST(FieldDataImportFlow, FailuresShowTheirSentenceAndKeepNoResult)
{
    {
        SCOPED_TRACE("xml file in the FDF/XFDF panel");
        ImportHarness h;
        h.importFile("data.xml", xfdf({{"name", "Jane"}}));
        ASSERT_EQ(h.errors.count(), 1);
        EXPECT_EQ(h.errors.at(0).at(0).toString(),
                  QStringLiteral("The field exchange format is not supported."));
        EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
        EXPECT_EQ(h.reviews.count(), 0);
    }
    {
        SCOPED_TRACE("no form open");
        WorkspaceHarness empty;
        FakeWindowPanels panel;
        FieldDataImportFlow flow(*empty.store, panel);
        QSignalSpy errors(&flow, &FieldDataImportFlow::errorRaised);
        panel.chosenFile = empty.writeFile("one.csv", csv({{"name", "Jane"}}));
        flow.importFieldDataFile();
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toString(),
                  QStringLiteral("No form fields are available for import."));
    }
    {
        SCOPED_TRACE("a file that cannot be read");
        ImportHarness h;
        h.panel.chosenFile = h.workspace.dir / "gone.csv";
        h.flow.importFieldDataFile();
        ASSERT_EQ(h.errors.count(), 1);
        EXPECT_TRUE(h.errors.at(0).at(0).toString().contains(QStringLiteral("gone.csv")));
        EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
    }
    {
        SCOPED_TRACE("cancelled panel");
        ImportHarness h;
        h.flow.importFieldExchange();
        EXPECT_EQ(h.errors.count(), 0);
        EXPECT_EQ(h.reviews.count(), 0);
        ASSERT_EQ(h.panel.openRequests.size(), 1u);
        EXPECT_EQ(h.panel.openRequests[0].message,
                  QStringLiteral("Choose an FDF or XFDF field data file"));
    }
}

} // namespace
} // namespace orvane::app
