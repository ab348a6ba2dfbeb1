// Preferences and the openers of the settings and about dialogs.
#include "app/ui/mainform.h"
#include "profiles/newinifile.h"
#include "profiles/ui/valuelisteditor.h"
#include "settings/preferences.h"
#include "settings/ui/settingform.h"
#include "shell/ui/aboutform.h"
#include "shell/ui/reporterrors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <memory>

void TMainForm::LoadPreferences()
{
    const bool read = ReportErrors([this] {
        std::unique_ptr<TNewInifile> owned(new TNewInifile(Layout.preferencesPath()));
        edtOutputdir->setText(ReadGeneralSettings(*owned, PrefsMainSection, Layout.defaultOutputDir()).outputPath);
        if (cmbProfile->count() > 0) {
            // A position outside the list selects nothing; the handler runs all the same.
            QStringList names;
            for (int i = 0; i < cmbProfile->count(); ++i)
                names.append(cmbProfile->itemText(i));
            // The stored choice by its name when that is listed, else by its position.
            cmbProfile->setCurrentIndex(
                StoredProfileIndex(names, ReadProfileName(*owned), ReadProfilePosition(*owned)));
            cmbProfileChange();
        }
        TNewInifile *store = owned.release();
        SaveAndFree(store);
    });
    // A file that cannot be read (damaged, too large) has been reported and is left as it
    // is; the window starts from the defaults, the first profile among them, so that it
    // can convert.
    if (!read && cmbProfile->currentIndex() < 0 && cmbProfile->count() > 0) {
        if (edtOutputdir->text().isEmpty())
            edtOutputdir->setText(Layout.defaultOutputDir());
        cmbProfile->setCurrentIndex(0);
        ReportErrors([this] { cmbProfileChange(); });
    }
}

void TMainForm::SavePreferences(bool report)
{
    // A failure is shown (unless not to be reported) and the window closes all the same.
    const auto save = [this] {
        TNewInifile *store = new TNewInifile(Layout.preferencesPath());
        // The settings dialog's General controls are the preferences (made now if it was
        // never used, reading them as stored).
        GeneralSettings s = SettingForm ? SettingForm->generalSettings()
                                        : ReadGeneralSettings(*store, PrefsMainSection, Layout.defaultOutputDir());
        s.outputPath = edtOutputdir->text();
        WriteProfileName(*store, cmbProfile->currentIndex() >= 0 ? cmbProfile->currentText() : QString());
        WritePreferences(*store, cmbProfile->currentIndex(), s);
        SaveAndFree(store);
    };
    if (report) {
        ReportErrors(save);
        return;
    }
    try {
        save();
    } catch (const AppError &) {
    }
}

void TMainForm::tbtnSettingClick()
{
    if (!SettingForm)
        return;
    SettingForm->show();
    SettingForm->pgcSetting->setCurrentIndex(0);
}

void TMainForm::bbtnSettingClick()
{
    if (!SettingForm)
        return;
    SettingForm->show();
    SettingForm->pgcSetting->setCurrentIndex(1);
    SettingForm->cmbProfile->setCurrentIndex(cmbProfile->currentIndex());
    SettingForm->cmbProfileChange();
}

void TMainForm::tbtnAboutClick()
{
    if (!AboutForm)
        AboutForm = new TAboutForm(this);
    AboutForm->show();
}

void TMainForm::SetMainInputEnabled(bool enabled)
{
    if (!enabled) {
        // Only what is enabled now is disabled, and remembered, so that controls that
        // were disabled for other reasons stay so afterwards.
        const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *w : children) {
            if (!w->isWindow() && w->isEnabled()) {
                w->setEnabled(false);
                DisabledForDialog.append(w);
            }
        }
        return;
    }
    for (const QPointer<QWidget> &w : std::as_const(DisabledForDialog)) {
        if (w)
            w->setEnabled(true);
    }
    DisabledForDialog.clear();
}

QStringList TMainForm::profileNames() const
{
    QStringList names;
    for (int i = 0; i < cmbProfile->count(); ++i)
        names.append(cmbProfile->itemText(i));
    return names;
}

QString TMainForm::currentProfileName() const { return cmbProfile->currentText(); }

QString TMainForm::outputFolderText() const { return edtOutputdir->text(); }

void TMainForm::setOutputFolderText(const QString &text) { edtOutputdir->setText(text); }

namespace {
const QString VideoSizeRow = QStringLiteral("Video Size");
}

QString TMainForm::videoSizeValue() const { return vleVideo->value(VideoSizeRow); }

void TMainForm::setVideoSizeValue(const QString &value) { vleVideo->setValue(VideoSizeRow, value); }

bool TMainForm::MainInputEnabled() const { return centralWidget()->isEnabled() && Toolbar1->isEnabled(); }
