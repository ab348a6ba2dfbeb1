/*
 * Builds the process dialog as a child of the main window, fixed at 650 by 287 pixels, with one
 * Stop button named btnStop.
 */
#include "shell/ui/processform.h"

#include "shell/ui/placedbutton.h"

#include <QDialog>
#include <QPushButton>

QDialog *MakeProcessForm(QWidget *mainForm)
{
    auto *form = new QDialog(mainForm);
    form->setWindowTitle(QStringLiteral("Process"));
    form->setFixedSize(650, 287);
    PlacedButton(QStringLiteral("Stop"), form, 560, 250)->setObjectName(QStringLiteral("btnStop"));
    return form;
}
