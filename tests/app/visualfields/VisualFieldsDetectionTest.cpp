/*
 * Tests how the workspace model starts a detection, merges what it finds and reacts when it fails.
 * The model hands the PDF bytes to a fake runner, which holds the callback until the test calls
 * `finish` with an outcome of its choice, so the state during a run can be checked too. Confirmed
 * fields survive a finished run and unconfirmed ones are replaced. The last test calls the
 * detection function directly, without a runner.
 */
#include "app/visualfields/VisualFieldsWorkspaceModel.h"

#include "app/visualfields/VisualFieldsWorkspaceFixture.h"
#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/workspace/FormOutputWriting.h"
#include "support/PdfFixtureBuilder.h"
#include "support/RecordingWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app {
namespace {

using Model = VisualFieldsWorkspaceModel;
using test::PdfFixtureBuilder;

TEST(VisualFieldsWorkspaceModel, DetectionKeepsConfirmedFieldsAndTheCandidatesBesideThem)
{
    Editor e({field("old", {72, 500, 100, 20}, true), field("guess", {300, 300, 100, 20})});
    e.model.detectFields();
    EXPECT_TRUE(e.model.isDetecting());
    EXPECT_FALSE(e.model.canDetect());
    EXPECT_EQ(e.model.statusMessage().english, "Detecting visual fields...");
    ASSERT_EQ(e.runner.bytes.size(), 1u);
    EXPECT_EQ(e.runner.bytes[0].substr(0, 5), "%PDF-");

    // A manual field added meanwhile is confirmed, so it stays; the candidate over it (d2) and
    // the unconfirmed field from before give way.
    e.model.addManualField();
    // The model makes up the id of a manual field, so the test reads it back from the end of the
    // list.
    const std::string manual = e.model.fields().back().id;
    VisualFieldsDetectionOutcome outcome;
    outcome.result.fields = {field("d1", {120, 700, 280, 14}), field("d2", {120, 560, 280, 14}),
                             field("d3", {72, 400, 100, 20})};
    outcome.result.observations.push_back({"o1", "Name:", 0, {72, 700, 38, 12}, 0.9});
    // Adding the manual field has already sent a report, so the check compares with the count at
    // this point instead of zero.
    const auto reportsBefore = e.reports.size();
    e.runner.finish(outcome);
    EXPECT_FALSE(e.model.isDetecting());
    // "guess" goes because it was never confirmed, and d2 because it lies on the manual field. The
    // status counts new candidates that were kept: 2 of the 3 found, though the list now holds 4
    // fields.
    EXPECT_EQ(ids(e.model.fields()), (std::vector<std::string>{"old", manual, "d1", "d3"}));
    EXPECT_EQ(e.model.selectedFieldID(), "d1") << "the first new candidate";
    EXPECT_EQ(e.model.statusMessage(),
              (VisualFieldsText{
                  "Detected %@ candidates. Confirm fields to enable them for this form.", {2}}));
    EXPECT_EQ(e.reports.size(), reportsBefore) << "detected fields are not reported";
    EXPECT_TRUE(e.model.canCalibrate());

    // Detection that finds nothing drops the unconfirmed candidates and keeps the rest.
    e.model.detectFields();
    // A default outcome acts as a finished run with an empty result, not as a failure, so the list
    // is still replaced.
    e.runner.finish({});
    EXPECT_EQ(ids(e.model.fields()), (std::vector<std::string>{"old", manual}));
    EXPECT_EQ(e.model.selectedFieldID(), "old");
    EXPECT_EQ(e.model.statusMessage().counts, std::vector<std::int64_t>{0});
    // ... and undo brings the detected list back.
    e.model.undo();
    EXPECT_EQ(ids(e.model.fields()), (std::vector<std::string>{"old", manual, "d1", "d3"}));

    // With nothing confirmed, nothing stays and a detection that finds nothing empties the list.
    Editor fresh({field("guess", {300, 300, 100, 20})});
    fresh.model.detectFields();
    fresh.runner.finish({});
    EXPECT_TRUE(fresh.model.fields().empty());
    EXPECT_FALSE(fresh.model.selectedFieldID());
}

TEST(VisualFieldsWorkspaceModel, DetectionDropsOnlyCandidatesThatRepeatAConfirmedField)
{
    // The address field was made a point taller than its box; the city blank under it is a
    // blank of its own, the candidate on the address is a repeat.
    Editor e({field("address", {57, 491, 331, 25}, true)});
    e.model.detectFields();
    VisualFieldsDetectionOutcome outcome;
    // "address-again" spans y 492 to 506, wholly inside the address at 491 to 516. "city" spans
    // 468 to 492 and so shares one point of height with the address. Dropping on any overlap would
    // lose it.
    outcome.result.fields = {field("address-again", {58, 492, 330, 14}),
                             field("city", {57, 468, 331, 24})};
    e.runner.finish(outcome);
    EXPECT_EQ(ids(e.model.fields()), (std::vector<std::string>{"address", "city"}));
    EXPECT_EQ(e.model.statusMessage().counts, std::vector<std::int64_t>{1});
}

TEST(VisualFieldsWorkspaceModel, DetectionFailuresKeepTheFields)
{
    using Kind = VisualFieldsDetectionOutcome::Kind;
    // An empty `error` means the model must show no error: cancelling changes the status line
    // alone.
    struct Case {
        std::string_view name;
        VisualFieldsDetectionOutcome outcome;
        std::optional<std::string> error;
        std::string status;
    };
    const Case cases[] = {
        {"failed",
         {Kind::failed, {}, std::string(Model::reopenFailure)},
         std::string(Model::reopenFailure),
         "Detection failed."},
        {"cancelled", {Kind::cancelled, {}, {}}, std::nullopt, "Detection cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The field is left unconfirmed on purpose. A finished run would drop it, so its survival
        // shows that these outcomes leave the list alone.
        Editor e({field("a", {72, 500, 100, 20})});
        // The runner is prepared when the model is built, before any detection is asked for.
        EXPECT_EQ(e.runner.preparations, 1);
        e.model.detectFields();
        e.runner.finish(c.outcome);
        EXPECT_FALSE(e.model.isDetecting());
        EXPECT_EQ(ids(e.model.fields()), std::vector<std::string>{"a"});
        EXPECT_EQ(e.model.errorMessage(), c.error);
        EXPECT_EQ(e.model.statusMessage().english, c.status);
    }

    // The second argument puts an interactive text field on page 0. The model then neither
    // prepares the runner nor hands it bytes, and a call to `detectFields` ends in an error
    // message instead.
    Editor interactive({}, true);
    EXPECT_FALSE(interactive.model.canDetect());
    EXPECT_EQ(interactive.runner.preparations, 0);
    interactive.model.detectFields();
    EXPECT_TRUE(interactive.runner.bytes.empty());
    EXPECT_FALSE(interactive.model.isDetecting());
    EXPECT_EQ(interactive.model.statusMessage().english, "Use the PDF's interactive fields.");
    ASSERT_TRUE(interactive.model.errorMessage());
    EXPECT_EQ(interactive.model.errorMessage()->substr(0, 50),
              "This PDF already contains interactive fields. Auto");
    interactive.model.dismissError();
    EXPECT_FALSE(interactive.model.errorMessage());

    FakeRunner runner;
    // With no document there are no bytes to send, so the model reports the error itself and never
    // enters the detecting state.
    Model noDocument({nullptr, "x.pdf", {}, false, {}}, runner);
    EXPECT_EQ(runner.preparations, 0);
    noDocument.detectFields();
    EXPECT_TRUE(runner.bytes.empty());
    EXPECT_FALSE(noDocument.isDetecting());
    EXPECT_EQ(noDocument.errorMessage(),
              "The PDF could not be prepared for Visual Fields detection.");
}

TEST(VisualFieldsWorkspaceModel, BackgroundDetectionReopensTheBytes)
{
    const auto document = threePageDocument();
    // An empty cancel callback lets the run go to its end. Page 0 carries the text "Name:", so
    // there is something to observe.
    const auto found = Model::runDetection(document->bytes(), {}, {});
    EXPECT_EQ(found.kind, VisualFieldsDetectionOutcome::Kind::finished);
    EXPECT_FALSE(found.result.observations.empty());

    const auto broken = Model::runDetection("not a pdf", {}, {});
    EXPECT_EQ(broken.kind, VisualFieldsDetectionOutcome::Kind::failed);
    EXPECT_EQ(broken.errorSentence, Model::reopenFailure);

    // The callback answers true from its first call, so the outcome must be cancelled even though
    // the bytes are good.
    const auto cancelled = Model::runDetection(document->bytes(), [] { return true; }, {});
    EXPECT_EQ(cancelled.kind, VisualFieldsDetectionOutcome::Kind::cancelled);
}

} // namespace
} // namespace orvane::app
