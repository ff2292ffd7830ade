// touchpanel: the operator panel's program. It reads the command line,
// installs the terminating-signal handler, lets the assembly set up the oven
// link and the QML context objects, shows the QML main view of the GUI type
// and runs the event loop until SIGQUIT or SIGTERM.

#include "panel/DebugHelper.h"
#include "panel/PanelAssembly.h"
#include "panel/PanelCommandLine.h"
#include "panel/PanelStartupSettings.h"
#include "panel/QQuickviewController.h"
#include "panel/TerminationSignal.h"
#include "panel/TouchpanelVariant.h"

#include <QDebug>
#include <QGuiApplication>
#include <QUrl>
#include <QtWebEngine/qtwebengineglobal.h>

#include <cstdio>

namespace {

// The assembly and the main window live until the process ends.
PanelAssembly* assembly = nullptr;
QQuickviewController* mainWindow = nullptr;

void printUsage()
{
    std::fputs(PanelCommandLine::usageText(), stdout);
    std::fputs(TouchpanelVariant::usageAppendix().c_str(), stdout);
}

int windDown(int result)
{
    if (TerminationSignal::wasTerminated())
        qDebug().noquote() << "TERMINATED FROM CONSOLE";
    TerminationSignal::resetHandlers();
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    // The console goes out line by line also into a file or a pipe (a
    // service's log), so that each line arrives when it is printed and none
    // is lost when the program is killed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (!TouchpanelVariant::prepare(argc, argv))
        return 1;
    PanelStartupSettings settings = PanelStartupSettings::defaults();
    TouchpanelVariant::complete(settings);
    if (!PanelCommandLine::read(argc, argv, settings)) {
        printUsage();
        return 1;
    }
    if (!TerminationSignal::install())
        return 1;
    DebugHelper::instance()->setDebuggingActivated(settings.debugging);
    if (settings.debugging)
        settings.writeToDebugLog();
    assembly = new PanelAssembly(settings);
    PanelAssembly::registerQmlTypes();

    // The web engine shares the OpenGL context of the views; Qt wants the
    // attribute and the engine's initialisation before the application
    // object exists (the initialisation then runs while it is created).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngine::initialize();
    int applicationArgc = 1;
    QGuiApplication application(applicationArgc, argv);
    TerminationSignal::quitOnSignal(&application);

    mainWindow = new QQuickviewController();
    assembly->startOvenLink();
    if (!settings.anyMainViewExists()) {
        qDebug().noquote() << "No QML-Directory found !!!!!";
        return windDown(1);
    }
    const int guiType = assembly->createContextObjects(&application, mainWindow->engine(), mainWindow);
    mainWindow->setSource(QUrl::fromLocalFile(settings.mainViewFor(guiType)));
    mainWindow->show();
    PanelAssembly::writeMemoryUsage(mainWindow);
    const int result = application.exec();

    assembly->releaseDataStore();
    return windDown(result);
}
