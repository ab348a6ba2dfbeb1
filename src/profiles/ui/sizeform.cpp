/*
 * Asks for a custom output video size. OK checks that width and height each parse as a number
 * above zero, names the first one that fails and puts the focus on its box; otherwise it writes
 * both texts joined by "x" into the host's video size value and accepts. However the dialog
 * closes, FormClose then turns a value still at "Custom Size" back to "Original Size", so the row
 * never stays on the pick that opened the dialog. setVisible centres the dialog over the host
 * window each time it opens.
 */
#include "profiles/ui/sizeform.h"

#include "shell/strconv.h"
#include "shell/ui/placedbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

namespace {
void ShowInformation(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.exec();
}
}  // namespace

TSizeForm::TSizeForm(TDialogHost *host) : THostedDialog(host)
{
    setWindowTitle(QStringLiteral("Video Size of output files"));
    setFixedSize(336, 106);
    labWidth = new QLabel(QStringLiteral("Width:"), this);
    labWidth->setGeometry(24, 22, 50, 17);
    edtWidth = new QLineEdit(this);
    edtWidth->setGeometry(80, 19, 121, 21);
    labHeight = new QLabel(QStringLiteral("Height:"), this);
    labHeight->setGeometry(24, 62, 50, 17);
    edtHeight = new QLineEdit(this);
    edtHeight->setGeometry(80, 59, 121, 21);
    btnOK = PlacedButton(QStringLiteral("&OK"), this, 232, 17);
    btnOK->setDefault(true);
    btnCancel = PlacedButton(QStringLiteral("&Cancel"), this, 232, 57);
    connect(btnOK, &QPushButton::clicked, this, &TSizeForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TSizeForm::btnCancelClick);
}

void TSizeForm::setVisible(bool visible)
{
    // Centred over the main window each time it opens.
    if (visible && !isVisible() && host()) {
        const QRect main = host()->hostWindow()->frameGeometry();
        move(main.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::setVisible(visible);
}

void TSizeForm::FormShow() { edtWidth->setFocus(); }

void TSizeForm::btnOKClick()
{
    // A size is a positive number of pixels; 0 or less cannot be encoded.
    const auto width = StrToIntStrict(edtWidth->text());
    const auto height = StrToIntStrict(edtHeight->text());
    // Width is checked first: with both boxes wrong, only the width is reported.
    if (!width || *width <= 0) {
        ShowInformation(this, QStringLiteral("Incorrect Width"),
                        QStringLiteral("Please specify a proper width for output videos."));
        edtWidth->setFocus();
        return;
    }
    if (!height || *height <= 0) {
        ShowInformation(this, QStringLiteral("Incorrect Height"),
                        QStringLiteral("Please specify a proper height for output videos."));
        edtHeight->setFocus();
        return;
    }
    // The texts as typed, not the parsed numbers.
    if (TDialogHost *h = host())
        h->setVideoSizeValue(edtWidth->text() + QLatin1Char('x') + edtHeight->text());
    // The value is written before accepting, so FormClose then finds the size (for example
    // "640x480") and leaves it alone.
    accept();
}

void TSizeForm::btnCancelClick() { reject(); }

void TSizeForm::FormClose()
{
    TDialogHost *h = host();
    if (h && h->videoSizeValue() == QLatin1String("Custom Size"))
        h->setVideoSizeValue(QStringLiteral("Original Size"));
}
