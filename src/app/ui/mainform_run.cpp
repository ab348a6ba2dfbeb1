// The batch run, its clock and the completion actions.
#include "app/ui/mainform.h"

#include "conversion/failurereason.h"
#include "conversion/notifier.h"
#include "conversion/poweroff.h"
#include "conversion/ui/logform.h"
#include "shell/applayout.h"
#include "settings/ui/settingform.h"
#include "shell/apperror.h"
#include "shell/product.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <exception>

std::function<void(QMessageBox::Icon, const QString &, const QString &)> TMainForm::MessageHook;

void TMainForm::ShowRunMessage(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    if (MessageHook) {
        MessageHook(icon, caption, text);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
}

void TMainForm::tbtnStartClick() { StartRun({}); }

void TMainForm::mnuRetryClick()
{
    if (Run && Run->isRunning())
        return;
    const QList<int> rows = BatchRun::RowsToRetry(Tasks);
    if (!rows.isEmpty())
        StartRun(rows);
}

void TMainForm::StartRun(const QList<int> &rows)
{
    if (Run && Run->isRunning())
        return;
    ltvTask->setFocus();
    if (!QFileInfo(edtOutputdir->text()).isDir()) {
        ShowRunMessage(QMessageBox::Information, QStringLiteral("Output path does not exist"),
                       QStringLiteral("The output path does not exist. Please specify another one."));
        edtOutputdir->setFocus();
        return;
    }
    if (Tasks.count() == 0)
        return;
    // A run's start ends an add in progress: no probe runs beside the conversion.
    EndIntake();
    LockControlsForRun();
    QString RunOptions;
    QString failure;
    try {
        const QString profile = ProfilePathIn(Layout.profileDirs(), cmbProfile->currentText());
        BuildEncoderOptions(profile, editors(), RunOptions, RewritesOnLoad(Layout, profile));
    } catch (const AppError &e) {
        failure = e.text();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isNull()) {
        // No run: the window is given back as it was.
        ShowRunMessage(QMessageBox::Critical, Product::Name, failure);
        UnlockControlsAfterRun();
        return;
    }
    ConvertTasks(RunOptions, rows);
}

void TMainForm::ConvertTasks(const QString &RunOptions, const QList<int> &rows)
{
    labConvertingFile->clear();
    labElapsed->clear();
    labRemaining->clear();
    pgbCurrent->setValue(0);
    pgbTotal->setValue(0);
    labCurProgress->setText(QStringLiteral("0%"));
    labTotalProgress->setText(QStringLiteral("0%"));
    panBottomCenter->hide();
    panBottomLeft->show();
    RunState = 1;
    Clock.reset();
    timerTime->start();

    if (!Run) {
        Run = new BatchRun(Tasks, this);
        connect(Run, &BatchRun::taskStarted, this, [this](int, const QString &fileName) {
            labConvertingFile->setText(fileName);
            labConvertingFile->setToolTip(fileName);
        });
        // A task that has ended shows its name alone: no time is left for it.
        connect(Run, &BatchRun::taskFinished, this, [this](int row, const QString &, const QString &) {
            labConvertingFile->setText(QFileInfo(Tasks.cell(row, ColCaption)).fileName());
        });
        connect(Run, &BatchRun::pausedChanged, this, [this](bool paused) {
            if (paused)
                timerTime->stop();
            else if (Run->isRunning())
                timerTime->start();
            tbtnPause->setChecked(paused);
            tbtnPause->setToolTip(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
        });
        connect(Run, &BatchRun::commandLine, this, [this](int, const QString &text) { Memo1->setPlainText(text); });
        connect(Run, &BatchRun::outputRead, this, [this](const QString &text) { Memo1->setPlainText(text); });
        connect(Run, &BatchRun::progressChanged, this, [this](int current, int total) {
            pgbCurrent->setValue(current);
            pgbTotal->setValue(total);
            labCurProgress->setText(QString::number(pgbCurrent->value()) + QLatin1Char('%'));
            labTotalProgress->setText(QString::number(pgbTotal->value()) + QLatin1Char('%'));
            const QString file = Run->fileProgressText();
            labConvertingFile->setText(file);
            labConvertingFile->setToolTip(file);
        });
        connect(Run, &BatchRun::errorMessage, this,
                [this](const QString &text) { ShowRunMessage(QMessageBox::NoIcon, Product::Name, text); });
        connect(Run, &BatchRun::runFinished, this, [this](BatchRun::Outcome outcome, int failed, int total) {
            timerTime->stop();
            if (RunClosing) {
                RunState = 0;
                return;
            }
            if (outcome != BatchRun::Stopped)
                NotifyRunEnd(failed);
            if (outcome == BatchRun::Completed) {
                CompletionActions(failed, total);
                return;
            }
            if (outcome == BatchRun::Stopped)
                ShowRunMessage(QMessageBox::Information, QStringLiteral("Cancel"),
                               QStringLiteral("The Coversion is canceled."));
            panBottomLeft->hide();
            panBottomCenter->show();
            RunState = 0;
            UnlockControlsAfterRun();
        });
    }

    BatchRunConfig config;
    config.EncoderPath = EncoderPath;
    config.OutputFolder = edtOutputdir->text();
    config.OutputExt = OutputExt;
    config.RunOptions = RunOptions;
    config.RenameSetting = [this] { return SettingForm && SettingForm->rdbRename->isChecked(); };
    // In a group of its own the encoder can be paused as a whole, and it ends with us.
    config.OwnProcessGroup = true;
    config.PlanStreams = true;
    config.LogDir = Layout.logDir();
    if (rows.isEmpty())
        Run->start(config);
    else
        Run->startRows(config, rows);
}

void TMainForm::CompletionActions(int failed, int total)
{
    timerTime->stop();
    if (SettingForm && SettingForm->chkTurnoff->isChecked()) {
        ShutDownComputer();
        close();
        return;
    }
    if (SettingForm && SettingForm->chkExit->isChecked()) {
        close();
        return;
    }
    if (failed == 0)
        ShowRunMessage(QMessageBox::Information, QStringLiteral("Complete"),
                       QStringLiteral("The coversion is completed successfully."));
    else
        ShowRunMessage(QMessageBox::Warning, QStringLiteral("Complete"),
                       QStringLiteral("The conversion is completed, but %1 of %2 files failed.").arg(failed).arg(total)
                           + QStringLiteral("\n\n") + FailedTasksText(FailedTasks()));
    // Nothing was written when every task failed: there is nothing to show.
    if (SettingForm && SettingForm->chkOpenDir->isChecked() && failed < total)
        QDesktopServices::openUrl(QUrl::fromLocalFile(edtOutputdir->text()));
    RunState = 0;
    panBottomLeft->hide();
    panBottomCenter->show();
    UnlockControlsAfterRun();
}

QList<FailedTask> TMainForm::FailedTasks() const
{
    QList<FailedTask> failed;
    for (int row = 0; row < Tasks.count(); ++row) {
        if (Tasks.cell(row, 2) != TaskStatus::Error)
            continue;
        const QString source = Tasks.cell(row, ColCaption);
        failed.append({QFileInfo(source).fileName(), Run ? Run->failureReason(source) : QString()});
    }
    return failed;
}

void TMainForm::NotifyRunEnd(int failed)
{
    if (isActiveWindow())
        return;
    RunNotifier::Notify(RunNotifier::Summary(failed),
                        failed == 0 ? QStringLiteral("The coversion is completed successfully.")
                                    : FailedTasksText(FailedTasks(), 3));
}

void TMainForm::tbtnPauseClick()
{
    if (!Run || RunState != 1) {
        tbtnPause->setChecked(false);
        return;
    }
    if (Run->isPaused())
        Run->resume();
    else if (!Run->pause())
        tbtnPause->setChecked(false);
}

void TMainForm::ShowTaskLog(int row)
{
    if (row < 0 || row >= Tasks.count())
        return;
    if (!LogForm)
        LogForm = new TLogForm(this);
    const QString source = Tasks.cell(row, ColCaption);
    LogForm->showRecord(source, Run ? Run->taskLog(source) : nullptr);
}

QString TMainForm::TaskToolTip(int row) const
{
    if (row < 0 || row >= Tasks.count())
        return QString();
    const QString source = Tasks.cell(row, ColCaption);
    QStringList lines;
    if (Run && Tasks.cell(row, 2) == TaskStatus::Error)
        lines << Run->failureReason(source);
    // The plan of the task's last run; before one, what a run would plan now.
    const TaskLogRecord *log = Run ? Run->taskLog(source) : nullptr;
    if (log && Tasks.cell(row, 2) != TaskStatus::Ready) {
        lines << log->Plan;
    } else if (const auto media = CachedMediaInfo(source)) {
        QString options;
        try {
            BuildEncoderOptions(ProfilePathIn(Layout.profileDirs(), cmbProfile->currentText()), editors(), options,
                                false);
        } catch (...) {
            return lines.join(QLatin1Char('\n'));
        }
        lines << PlanConversion(*media, SplitOptionWords(options), OutputExt, source).lines();
    }
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

bool TMainForm::AskStopRunBeforeClose()
{
    if (!Run || !Run->isRunning())
        return true;
    return QMessageBox::question(this, Product::Name, QStringLiteral("A conversion is running. Stop it and quit?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void TMainForm::tbtnStopClick()
{
    if (RunState != 1)
        return;
    RunState = 2;
    if (Run)
        Run->stop();
}

void TMainForm::StopRunBeforeClose()
{
    if (!Run || !Run->isRunning())
        return;
    RunClosing = true;
    Run->stopAndWait();
    RunClosing = false;
}

// The controls a run disables, and gives back when it ends.
static QList<QWidget *> RunLockedControls(TMainForm *f)
{
    return {f->tbtnAddFile, f->tbtnAddDir, f->tbtnUp,  f->tbtnDown,    f->tbtnRemove, f->tbtnClear,
            f->tbtnStart,   f->tbtnSetting, f->ltvTask, f->panSplitter, f->gpbProfile};
}

void TMainForm::LockControlsForRun()
{
    StopPreview();
    for (QWidget *w : RunLockedControls(this))
        w->setEnabled(false);
    tbtnStop->setEnabled(true);
    tbtnPause->setEnabled(true);
    tbtnPause->setChecked(false);
}

void TMainForm::UnlockControlsAfterRun()
{
    for (QWidget *w : RunLockedControls(this))
        w->setEnabled(true);
    tbtnStop->setEnabled(false);
    tbtnPause->setEnabled(false);
    tbtnPause->setChecked(false);
    tbtnPause->setToolTip(QStringLiteral("Pause"));
}

void TMainForm::timerTimeTimer()
{
    Clock.tick(pgbTotal->value());
    labElapsed->setText(Clock.elapsedText());
    labRemaining->setText(Clock.remainingText());
}
