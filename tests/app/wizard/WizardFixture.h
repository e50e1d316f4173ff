/*
 * Lets wizard tests run the frame model without threads: work handed to the worker waits in queues
 * until a test calls runAll on its own thread. The fixture joins a session, a recording host and a
 * temporary folder into one frame model. A test opens a form with openPdf, triggers something,
 * drains the worker and then reads view() or the recorded calls. The free functions build fields
 * and tables to feed in.
 */
#pragma once

#include "app/wizard/BusinessWizardFrameModel.h"
#include "app/wizard/BusinessWizardWorker.h"
#include "support/FieldRecordBuilder.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace orvane::app::test {

// Runs the wizard's background work when the test says so, on the test's thread.
class ManualWorker final : public BusinessWizardWorker {
  public:
    void start(Work work) override { m_work.push_back(std::move(work)); }
    void post(std::function<void()> task) override { m_posted.push_back(std::move(task)); }
    std::size_t pending() const { return m_work.size(); }
    // Runs every queued work item and then what it hands back, in order.
    void runAll()
    {
        // Work goes first: a posted task runs once no work is waiting, and work it starts runs
        // before the next posted task. Both queues are looked at again after each step, so calls
        // queued during the drain run too.
        while (!m_work.empty() || !m_posted.empty()) {
            if (!m_work.empty()) {
                // The item leaves the queue before it runs, as it may call start or post and
                // change the deque.
                auto work = std::move(m_work.front());
                m_work.pop_front();
                if (auto next = work()) {
                    next();
                }
            } else {
                auto task = std::move(m_posted.front());
                m_posted.pop_front();
                task();
            }
        }
    }

  private:
    std::deque<Work> m_work;
    std::deque<std::function<void()>> m_posted;
};

// A wizard over a session, with the host's calls recorded.
struct WizardFixture {
    orvane::test::TempDir folder;
    ManualWorker worker;
    BusinessWizardSession session;
    std::vector<std::vector<BatchFieldMapping>> reportedMappings;
    std::vector<BusinessWizardTask> reportedTasks;
    std::unique_ptr<BusinessWizardFrameModel> frame;

    // The callbacks capture this, so a fixture has to stay where it was built. The frame is
    // declared last and so destroyed first, before the session and worker it was given.
    WizardFixture()
    {
        BusinessWizardHost host;
        host.onMappingsChanged = [this](const std::vector<BatchFieldMapping>& m) {
            reportedMappings.push_back(m);
        };
        host.onTaskChanged = [this](BusinessWizardTask t) { reportedTasks.push_back(t); };
        std::filesystem::create_directories(folder / "tmp");
        frame = std::make_unique<BusinessWizardFrameModel>(
            session, std::move(host),
            BusinessWizardFrameModel::Services{worker, folder / "templates.json", folder / "tmp"});
    }

    BusinessWizardViewState& view() { return frame->view; }

    // A PDF template with the given fields (the document itself is never read by these models).
    void openPdf(std::vector<PDFFormField> fields, std::string fileName = "w9-template.pdf")
    {
        BusinessWizardInputs in;
        in.document = pdfStandIn();
        in.fields = std::move(fields);
        in.sourceName = fileName;
        in.templateURL = folder / fileName;
        frame->setInputs(std::move(in));
    }

    static std::shared_ptr<const PdfDocument> pdfStandIn()
    {
        orvane::test::PdfFixtureBuilder builder;
        builder.page();
        return std::make_shared<const PdfDocument>(PdfDocument::fromBytes(builder.build()));
    }
};

inline PDFFormField textField(std::string id, std::string name, std::string display,
                              bool required = false, bool readOnly = false)
{
    return orvane::test::fieldRecord({.id = std::move(id),
                                      .fieldName = std::move(name),
                                      .displayName = std::move(display),
                                      .isRequired = required,
                                      .isReadOnly = readOnly});
}

inline BatchDataTable tableOf(std::vector<std::string> headers, std::size_t rows)
{
    BatchDataTable table;
    table.sourceName = "people.csv";
    table.headers = headers;
    for (std::size_t r = 0; r < rows; ++r) {
        std::map<std::string, std::string> row;
        // Headers "name" and "city" with two rows give "name 1", "city 1", then "name 2", "city
        // 2". A repeated header shares one cell, as the row is a map.
        for (const auto& h : headers) {
            row[h] = h + " " + std::to_string(r + 1);
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace orvane::app::test
