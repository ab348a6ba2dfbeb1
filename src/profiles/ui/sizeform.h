#pragma once
// TSizeForm: "Video Size of output files", the custom video size dialog. It opens when
// "Custom Size" is picked for the main window's "Video Size" and turns a width and a height
// into a size such as "640x480" in that row. While it shows, the main window is disabled.
#include "shell/ui/dialoghost.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TSizeForm : public THostedDialog
{
    Q_OBJECT
public:
    explicit TSizeForm(TDialogHost *host);
    void setVisible(bool visible) override;

    QLabel *labWidth = nullptr, *labHeight = nullptr;
    QLineEdit *edtWidth = nullptr, *edtHeight = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    void btnOKClick();
    void btnCancelClick();

protected:
    void FormShow() override;
    // Every way of closing passes here (OK, Cancel, Escape, the title bar's button).
    void FormClose() override;
};
