#include "app/shell/OrvaneAIFormsSharedApp.h"
#include "app/shell/ProcessEnvironment.h"
#include "core/common/ProcessMemory.h"

#include <QApplication>

int main(int argc, char** argv)
{
    orvane::ProcessMemory::keepFreedMemoryForReuse();
    orvane::app::ensureStartEnvironment(argv);
    orvane::app::OrvaneAIFormsSharedApp::configureApplicationIdentity();
    QApplication application(argc, argv);
    orvane::app::OrvaneAIFormsSharedApp app;
    app.show();
    return QApplication::exec();
}
