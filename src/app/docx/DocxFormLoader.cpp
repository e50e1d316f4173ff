/*
 * Runs the opening of a Word form as background work and turns its single result into one of two
 * callbacks.
 */
#include "app/docx/DocxFormLoader.h"

#include <QCoreApplication>

#include "app/common/BackgroundWork.h"
#include "app/docx/DocxFormOpening.h"

namespace orvane::app {

void loadDocxFormInBackground(const std::filesystem::path& file,
                              std::function<void(std::shared_ptr<const DocxFormTemplate>)> loaded,
                              std::function<void(std::string)> failed)
{
    // The path is captured by value because the caller's reference may be gone once the worker
    // reads it.
    BackgroundWork::run(
        QCoreApplication::instance(), [file] { return DocxFormOpening::open(file); },
        [loaded = std::move(loaded), failed = std::move(failed)](
            BackgroundWork::Result<std::shared_ptr<const DocxFormTemplate>> result) {
            // The value is only read when there is no error.
            if (result.error) {
                failed(result.error->what());
            } else {
                loaded(std::move(*result.value));
            }
        });
}

} // namespace orvane::app
