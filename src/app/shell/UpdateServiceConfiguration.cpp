/*
 * Reads the update settings from a list of INI files in priority order. load starts from the
 * struct's defaults and lets the earliest file that holds a key decide it, key by key, so one file
 * can supply some values and a later one the rest. defaultFiles gives the usual list, with the
 * user's file first.
 */
#include "app/shell/UpdateServiceConfiguration.h"

#include <QFileInfo>
#include <QSettings>

#include "app/common/QtConversions.h"
#include "core/common/Paths.h"

namespace orvane::app {

UpdateServiceConfiguration
UpdateServiceConfiguration::load(const std::vector<std::filesystem::path>& files)
{
    UpdateServiceConfiguration configuration;
    struct Key {
        const char* name;
        QString UpdateServiceConfiguration::*field;
    };
    const Key keys[] = {
        {"productCode", &UpdateServiceConfiguration::productCode},
        {"apiDomain", &UpdateServiceConfiguration::apiDomain},
        {"backupApiDomain", &UpdateServiceConfiguration::backupApiDomain},
        {"apiKey", &UpdateServiceConfiguration::apiKey},
    };
    bool seen[std::size(keys)] = {};
    for (const std::filesystem::path& file : files) {
        const QString path = pathToQString(file);
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        const QSettings settings(path, QSettings::IniFormat);
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            // A key counts as seen even when its value is blank, so "apiKey=" in the first file
            // leaves it empty and later files are not asked.
            if (!seen[i] && settings.contains(QLatin1String(keys[i].name))) {
                configuration.*(keys[i].field) =
                    settings.value(QLatin1String(keys[i].name)).toString().trimmed();
                seen[i] = true;
            }
        }
    }
    return configuration;
}

std::vector<std::filesystem::path> UpdateServiceConfiguration::defaultFiles()
{
    return {XdgFolders::fromEnvironment().configHome / "orvane-desk" / fileName,
            std::filesystem::path("/etc/orvane-desk") / fileName};
}

} // namespace orvane::app
