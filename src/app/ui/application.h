#pragma once
// The application object, the creation of the windows, and the last-chance handler:
// an error that no handler catches is shown in a message box and the program goes on.
#include "shell/ui/reporterrors.h"

#include <QApplication>
#include <QStringList>

class TMainForm;
class QDialog;
class TAboutForm;
class TSettingForm;
class TSizeForm;

class OrvelleApplication : public QApplication
{
    Q_OBJECT
public:
    OrvelleApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The program's look (ProgramStyle): Fusion, with the tool bar's overflow button and the
// group box frame drawn by the program, and the parts painted again and again during a run
// put together from pieces drawn once. Its text is 8 points in every window, message boxes
// and menus included: one size of the font is loaded, not the desktop's and the program's.
void UseProgramStyle();

struct OrvelleWindows
{
    TMainForm *MainForm = nullptr;
    QDialog *ProcessForm = nullptr;
    TAboutForm *AboutForm = nullptr;  // made when first shown (TMainForm::tbtnAboutClick)
};

// Creates the main and process windows and links them; the about, settings and size
// dialogs are made when first used (TMainForm::SettingForm, SizeForm). The caller owns
// the main window; the others are its children.
OrvelleWindows CreateWindows(const QString &appDir, const QStringList &args);
