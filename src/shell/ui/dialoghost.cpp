/*
 * Ties each dialog to the main window through TDialogHost. Showing a dialog disables the window's
 * input and then runs FormShow. Closing runs FormClose and then enables the input again.
 */
#include "shell/ui/dialoghost.h"

#include <QShowEvent>

// m_window is a QPointer, so once the host window is destroyed host() returns null and the dialog
// stops calling into it.
THostedDialog::THostedDialog(TDialogHost *host)
    : QDialog(host ? host->hostWindow() : nullptr), m_host(host), m_window(host ? host->hostWindow() : nullptr)
{
}

void THostedDialog::MakeFixedDialog(const QString &title, int width, int height)
{
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setFixedSize(width, height);
}

void THostedDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events from the window system, such as restoring a minimised window, are skipped, so
    // input is not disabled a second time.
    if (event->spontaneous())
        return;
    if (TDialogHost *h = host())
        h->SetMainInputEnabled(false);
    FormShow();
}

void THostedDialog::done(int result)
{
    // Visibility is checked before QDialog::done hides the dialog. Done on a hidden dialog must
    // not enable input that was never disabled.
    const bool wasVisible = isVisible();
    QDialog::done(result);
    if (!wasVisible)
        return;  // nothing was disabled for it
    FormClose();
    if (TDialogHost *h = host())
        h->SetMainInputEnabled(true);
}
