/*
 * Configures the process allocator and application identity before QApplication exists, then shows
 * the app and returns the event loop's exit code.
 */
#include "app/shell/OrvaneAIFormsSharedApp.h"
#include "app/shell/ProcessAllocator.h"

#include <QApplication>

int main(int argc, char** argv)
{
    orvane::app::ProcessAllocator::configure();
    orvane::app::OrvaneAIFormsSharedApp::configureApplicationIdentity();
    QApplication application(argc, argv);
    orvane::app::OrvaneAIFormsSharedApp app;
    app.show();
    return QApplication::exec();
}
