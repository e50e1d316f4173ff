#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane::app {
namespace {

// The environment the program was started with, as /proc keeps it for a process's last exec.
QStringList startedEnvironment(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList entries;
    for (const QByteArray& entry : file.readAll().split('\0')) {
        if (!entry.isEmpty()) {
            entries.push_back(QString::fromUtf8(entry));
        }
    }
    return entries;
}

// The program starts once, as it was started, whether as itself or through the dynamic loader as
// portable bundles start it, and adds nothing to the environment its children inherit.
TEST(ProgramStart, StartsOnceWithTheEnvironmentItWasGiven)
{
    const QString program = QStringLiteral(ORVANE_DESK_PROGRAM);
    const QString loader = QStringLiteral("/lib64/ld-linux-x86-64.so.2");
    struct Start {
        const char* name;
        QString executable;
        QStringList arguments;
    };
    std::vector<Start> starts = {{"as itself", program, {}}};
    if (std::filesystem::exists(loader.toStdString())) {
        starts.push_back({"through the loader", loader, {program}});
    }
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : environment.keys()) {
            if (name == QLatin1String("OMP_THREAD_LIMIT") || name.startsWith("MIMALLOC_")) {
                environment.remove(name);
            }
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath("cache"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(start.executable, start.arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        // A program that fails to start ends at once; one that runs keeps its window open.
        const bool ended = process.waitForFinished(3000);
        EXPECT_FALSE(ended) << "exit code " << process.exitCode();
        if (!ended) {
            const QStringList started = startedEnvironment(process.processId());
            EXPECT_FALSE(started.isEmpty());
            for (const QString& entry : started) {
                EXPECT_FALSE(entry.startsWith(QLatin1String("OMP_THREAD_LIMIT=")) ||
                             entry.startsWith(QLatin1String("MIMALLOC_")))
                    << entry.toStdString();
            }
            process.kill();
            process.waitForFinished(10000);
        }
    }
}

} // namespace
} // namespace orvane::app
