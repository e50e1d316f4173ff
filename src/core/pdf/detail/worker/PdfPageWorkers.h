#pragma once

// Internal to the PDF layer: poppler runs on outside documents only in page workers, small warm
// processes of this project's own (orvane-page-worker), each under an address-space cap and a
// deadline. A worker past either is ended (and a fresh one started for the next request); the
// caller gets no result and reports the page not drawn or its text not read. Safe to call from
// several threads: each request has a worker of its own while it runs.

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/poppler/PdfPopplerDrawing.h"
#include "core/pdf/detail/poppler/PdfPopplerText.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvane::pdf::detail {

// A worker's answer: a result, the error poppler's side gave, or neither when the worker was
// ended or could not be started.
template <typename Result> struct WorkerAnswer {
    std::optional<Result> result;
    std::optional<PdfDocumentError> failure;
};

// The processor time a worker may use on a request of `work` before the program ends it: the work
// and half a second for everything around it, stretched as WorkDeadline is. By the clock the
// program waits at most four times as long.
std::chrono::nanoseconds pageWorkerWait(std::chrono::nanoseconds work);

// A key no other document of this process has: a worker keeps the last document it drew by its
// key, so that the next page of it is drawn without sending and parsing it again.
std::uint64_t newWorkerDocumentKey();

// Asked while a request waits for a worker or its reply; true drops the request and ends the worker
// doing it (a fresh one takes its place), so that a cancelled drawing stops, not only the waiting.
using WorkerCancel = std::function<bool()>;

// Draws a page of `bytes` (known by `key`) as PopplerDrawer::draw does, within `work` processor
// time. Throws CancelledError when `shouldCancel` answers true before the reply.
WorkerAnswer<PopplerPixels> drawInWorker(std::uint64_t key, const std::string& bytes, int pageIndex,
                                         double dpi, bool gray, std::chrono::nanoseconds work,
                                         const WorkerCancel& shouldCancel = {});

// Reads the first page of `bytes` as readPopplerPageText does, within `work` processor time.
WorkerAnswer<PopplerPageText> readTextInWorker(const std::string& bytes,
                                               std::chrono::nanoseconds work);

// Starts a worker if none runs yet, without waiting for it, so that a first page pays no start.
void warmPageWorkers();

} // namespace orvane::pdf::detail
