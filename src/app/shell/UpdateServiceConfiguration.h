#pragma once

#include <filesystem>
#include <vector>

#include <QString>

namespace orvane::app {

// What an update check needs from the maker's service. The access key is never built into the
// program: it is read from "update-service.conf" in $XDG_CONFIG_HOME/orvane-desk/, then in
// /etc/orvane-desk/ (INI keys productCode, apiDomain, backupApiDomain, apiKey; the first file that
// sets a key wins). Never logged or shown.
struct UpdateServiceConfiguration {
    QString productCode = QStringLiteral("orvane-desk");
    QString apiDomain = QStringLiteral("updates.orvanedesk.com");
    QString backupApiDomain = QStringLiteral("updates-backup.orvanedesk.com");
    QString apiKey;

    static constexpr const char* fileName = "update-service.conf";

    static UpdateServiceConfiguration load(const std::vector<std::filesystem::path>& files);
    // The user's file, then the system's.
    static std::vector<std::filesystem::path> defaultFiles();
};

} // namespace orvane::app
