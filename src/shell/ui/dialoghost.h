#pragma once
// The main window as its dialogs see it: what they read from it and hand back to it. The
// main window implements TDialogHost; the dialogs stand on this unit and never include
// the window, which includes them.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class AppLayout;
class QShowEvent;

class TDialogHost
{
public:
    // The window the dialogs belong to.
    virtual QWidget *hostWindow() = 0;
    // Disables the window's controls while a dialog shows, so that the dialog behaves as a
    // modal one while it stays usable; true enables them again.
    virtual void SetMainInputEnabled(bool enabled) = 0;
    virtual QString hostVersionText() const = 0;
    virtual const AppLayout &hostLayout() const = 0;
    // The profiles the window offers, the one it shows, and a reload of that one (it was
    // written).
    virtual QStringList profileNames() const = 0;
    virtual QString currentProfileName() const = 0;
    virtual void reloadProfile() = 0;
    // The output folder's text in the window.
    virtual QString outputFolderText() const = 0;
    virtual void setOutputFolderText(const QString &text) = 0;
    // The value of the video editor's "Video Size" row.
    virtual QString videoSizeValue() const = 0;
    virtual void setVideoSizeValue(const QString &value) = 0;

protected:
    ~TDialogHost() = default;
};

// A dialog of the main window: while it shows, the window's controls are disabled.
// FormShow runs after they were disabled, FormClose before they are enabled again.
class THostedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit THostedDialog(TDialogHost *host);

protected:
    // The host; null when there is none, or its window is gone.
    TDialogHost *host() const { return m_window ? m_host : nullptr; }
    // A dialog of fixed size with title, its title bar holding only the close button, in
    // the 8-point font of the program's classic dialogs.
    void MakeFixedDialog(const QString &title, int width, int height);
    virtual void FormShow() {}
    virtual void FormClose() {}
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    TDialogHost *m_host;
    QPointer<QWidget> m_window;
};
