#include "app/ui/application.h"

#include "app/ui/mainform.h"
#include "app/ui/programstyle.h"
#include "profiles/ui/sizeform.h"
#include "settings/ui/settingform.h"
#include "shell/product.h"
#include "shell/ui/processform.h"

#include <algorithm>


OrvelleApplication::OrvelleApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool OrvelleApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError &e) {
        ShowErrorMessage(e.text());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("An unknown error occurred."));
    }
    return false;
}

void UseProgramStyle()
{
    QApplication::setStyle(new ProgramStyle);
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
}

OrvelleWindows CreateWindows(const QString &appDir, const QStringList &args)
{
    OrvelleWindows w;
    w.MainForm = new TMainForm(appDir, args);
    w.ProcessForm = MakeProcessForm(w.MainForm);
    // The about, settings and size dialogs are made when they are first used: nothing of
    // them is on screen at start. The settings dialog reads the preferences when it is made.
    TMainForm *main = w.MainForm;
    main->ProcessForm = w.ProcessForm;
    main->AboutForm = w.AboutForm;
    main->SettingForm.setMaker([main] { return new TSettingForm(main); });
    main->SizeForm.setMaker([main] { return new TSizeForm(main); });
    return w;
}
