#pragma once

// An editor over the workspace model of a three-page document, with a detection runner that keeps
// each run until the test ends it and the reports the model sent its caller.

#include "app/visualfields/VisualFieldsWorkspaceModel.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::app {

// Page 0 is US Letter, page 1 is 20 points wide, page 2's media box starts at (100, 100).
inline std::shared_ptr<const PdfDocument> threePageDocument(bool withWidget = false)
{
    test::PdfFixtureBuilder b;
    b.page().text(72, 700, "Name:").line(120, 700, 400, 700);
    b.page({.mediaBox = test::PdfFixtureBuilder::Rect{0, 0, 20, 792}});
    b.page({.mediaBox = test::PdfFixtureBuilder::Rect{100, 100, 712, 892}});
    if (withWidget) {
        b.onPage(0).textField({.name = "name"});
    }
    return std::make_shared<const PdfDocument>(PdfDocument::fromBytes(b.build()));
}

inline VisualFormField field(std::string id, Rect bounds, bool confirmed = false,
                             std::int64_t page = 0)
{
    VisualFormField f;
    f.id = std::move(id);
    f.label = "Label " + f.id;
    f.pageIndex = page;
    f.bounds = bounds;
    f.source = VisualFormFieldSource::ocr;
    f.confidence = 0.9;
    f.isConfirmed = confirmed;
    return f;
}

inline std::vector<std::string> ids(const std::vector<VisualFormField>& fields)
{
    std::vector<std::string> out;
    for (const auto& f : fields) {
        out.push_back(f.id);
    }
    return out;
}

// Keeps each run until the test ends it.
class FakeRunner : public VisualFieldsDetectionRunner {
  public:
    void start(std::string pdfBytes,
               std::function<void(VisualFieldsDetectionOutcome)> done) override
    {
        bytes.push_back(std::move(pdfBytes));
        pending = std::move(done);
    }
    void prepare() override { ++preparations; }
    void finish(VisualFieldsDetectionOutcome outcome)
    {
        auto done = std::move(pending);
        pending = nullptr;
        done(std::move(outcome));
    }

    std::vector<std::string> bytes;
    std::function<void(VisualFieldsDetectionOutcome)> pending;
    int preparations = 0;
};

struct Report {
    std::vector<VisualFormField> fields;
    std::optional<std::string> status;
    bool persistTemplate = false;
    std::optional<std::vector<VisualTextObservation>> pageText;
};

struct Editor {
    explicit Editor(std::vector<VisualFormField> initial = {}, bool withWidget = false,
                    std::string sourceName = "form.pdf", bool isPhotoCanvas = false)
        : model({threePageDocument(withWidget), std::move(sourceName), std::move(initial), true,
                 [this](std::vector<VisualFormField> fields, std::optional<std::string> status,
                        bool persist, const std::vector<VisualTextObservation>* pageText) {
                     reports.push_back({std::move(fields), std::move(status), persist,
                                        pageText ? std::optional(*pageText) : std::nullopt});
                     return persist ? refusal : std::nullopt;
                 },
                 isPhotoCanvas},
                runner)
    {
    }

    FakeRunner runner;
    std::vector<Report> reports;
    // What the caller answers when asked to keep a template.
    std::optional<std::string> refusal;
    VisualFieldsWorkspaceModel model;
};

} // namespace orvane::app
