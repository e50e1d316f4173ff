#include "app/shell/ProcessEnvironment.h"
#include "app/workspace/FormWorkspaceWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    orvane::app::ensureSingleThreadedOpenMP(argv);
    QApplication application(argc, argv);
    orvane::app::FormWorkspaceWindow window;
    window.show();
    return QApplication::exec();
}
