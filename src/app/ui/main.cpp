/*
 * Starts the window program: builds the windows, keeps the list and layout between sessions, ties
 * termination signals to the window's own close, and runs the event loop.
 */
#include "app/ui/application.h"
#include "app/ui/closesignals.h"
#include "app/ui/mainform.h"

#include <cerrno>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    OrvelleApplication app(argc, argv);
    UseProgramStyle();
    QStringList args = QCoreApplication::arguments();
    // The program's own path is dropped; the remaining arguments go to the main window.
    args.removeFirst();
    std::unique_ptr<TMainForm> mainForm;
    // ReportErrors reports an error while building, mainForm stays empty, and the program exits
    // with 1.
    ReportErrors([&] { mainForm.reset(CreateWindows(QCoreApplication::applicationDirPath(), args).MainForm); });
    if (!mainForm)
        return 1;
    mainForm->KeepListBetweenSessions();
    mainForm->KeepLayoutBetweenSessions();
    TMainForm *form = mainForm.get();
    // Without the signal watch the program still runs; it only prints a warning.
    if (!CloseSignals::closeOnSignal(form, [form] { form->CloseOnSignal(); }))
        qWarning("orvelle: cannot watch for SIGTERM: %s", std::strerror(errno));
    mainForm->show();
    return QApplication::exec();
}
