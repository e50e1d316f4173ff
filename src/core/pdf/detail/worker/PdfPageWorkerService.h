#pragma once

// Internal to the PDF layer: the page worker's side of PdfPageWorkers, run by orvane-page-worker.

namespace orvane::pdf::detail {

// Answers the program's requests on `socket` until the program closes it; returns the process's
// exit status. Builds poppler's global tables first, so that the first request finds them built.
int servePageWork(int socket);

} // namespace orvane::pdf::detail
