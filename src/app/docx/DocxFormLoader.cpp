#include "app/docx/DocxFormLoader.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <optional>

#include "app/docx/DocxFormOpening.h"
#include "core/common/Error.h"

namespace orvane::app {

void loadDocxFormInBackground(const std::filesystem::path& file,
                              std::function<void(std::shared_ptr<const DocxFormTemplate>)> loaded,
                              std::function<void(std::string)> failed)
{
    QPointer<QCoreApplication> application(QCoreApplication::instance());
    QThreadPool::globalInstance()->start(
        [file, application, loaded = std::move(loaded), failed = std::move(failed)] {
            std::shared_ptr<const DocxFormTemplate> result;
            std::optional<std::string> error;
            try {
                result = DocxFormOpening::open(file);
            } catch (const Error& e) {
                error = e.what();
            }
            if (!application) {
                return;
            }
            QMetaObject::invokeMethod(
                application,
                [result, error, loaded, failed] {
                    if (error) {
                        failed(*error);
                    } else {
                        loaded(result);
                    }
                },
                Qt::QueuedConnection);
        });
}

} // namespace orvane::app
