// The batch run, its clock and the completion actions.
#include "app/ui/mainform.h"
#include "app/ui/paintpacer.h"
#include "tasks/ui/repaintbatcher.h"

#include "conversion/runendtext.h"
#include "conversion/encoderargs.h"
#include "conversion/notifier.h"
#include "conversion/poweroff.h"
#include "conversion/ui/logform.h"
#include "shell/applayout.h"
#include "settings/ui/settingform.h"
#include "shell/apperror.h"
#include "shell/product.h"
#include "tasks/taskintake.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <exception>

std::function<void(QMessageBox::Icon, const QString &, const QString &)> TMainForm::MessageHook;

// A label's text changes only when it differs: an equal text costs no layout and no paint.
static void SetLabelText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void TMainForm::ShowRunMessage(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    if (MessageHook) {
        MessageHook(icon, caption, text);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
}

QMessageBox *TMainForm::OpenMessage(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    if (MessageHook) {
        MessageHook(icon, caption, text);
        return nullptr;
    }
    auto *box = new QMessageBox(icon, caption, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

void TMainForm::tbtnStartClick() { StartRun({}); }

bool TMainForm::AskCreateOutputFolder()
{
    const QString caption = QStringLiteral("Output path does not exist");
    const QString text = QStringLiteral("The output path does not exist. Please specify another one.");
    const QString folder = edtOutputdir->text();
    // Only a folder that could be made is offered: an absolute path where nothing is yet.
    const bool creatable = QDir::isAbsolutePath(folder) && !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
    if (MessageHook) {
        MessageHook(QMessageBox::Information, caption, text);
        return false;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, this);
    QPushButton *create = creatable ? box.addButton(QStringLiteral("&Create"), QMessageBox::AcceptRole) : nullptr;
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    if (!create || box.clickedButton() != create)
        return false;
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return true;
    ShowRunMessage(QMessageBox::Warning, caption,
                   QStringLiteral("The folder could not be created:\n%1").arg(QDir::toNativeSeparators(folder)));
    return false;
}

void TMainForm::mnuRetryClick()
{
    if (Run && Run->isRunning())
        return;
    const QList<int> rows = RowsToRetry(Tasks);
    if (!rows.isEmpty())
        StartRun(rows);
}

void TMainForm::StartRun(const QList<int> &rows)
{
    if (RunAfterIntake || (Run && Run->isRunning()))
        return;
    ltvTask->setFocus();
    if (!QFileInfo(edtOutputdir->text()).isDir() && !AskCreateOutputFolder()) {
        edtOutputdir->setFocus();
        return;
    }
    // Start during an add converts every file of it: the run waits until all are listed
    // (no probe runs beside the conversion).
    if (Intake->isBusy()) {
        RunWhenIntakeEnds(rows);
        return;
    }
    if (Tasks.count() == 0)
        return;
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
    // No profile has been loaded (none chosen; a damaged one is said above): there is no
    // output type, and the encoder would refuse every task.
    if (OutputExt.isEmpty()) {
        ShowRunMessage(QMessageBox::Information, Product::Name, QStringLiteral("Choose a profile first."));
        UnlockControlsAfterRun();
        cmbProfile->setFocus();
        return;
    }
    // The tasks the plan refuses are left out, and the user is told which and why.
    QList<int> runRows = rows;
    if (!LeaveOutRefusedTasks(RunOptions, runRows)) {
        UnlockControlsAfterRun();
        return;
    }
    // The profile and the folder the run converts with are kept now, not only when the
    // window closes: tasks offered again after a crash convert as this run would have.
    // (A failure is said when the window closes.)
    SavePreferences(false);
    ConvertTasks(RunOptions, runRows);
}

void TMainForm::ResetRunPanel()
{
    labElapsed->clear();
    labRemaining->clear();
    pgbCurrent->setValue(0);
    pgbTotal->setValue(0);
    labCurProgress->setText(QStringLiteral("0%"));
    labTotalProgress->setText(QStringLiteral("0%"));
    panBottomCenter->hide();
    panBottomLeft->show();
}

void TMainForm::ConvertTasks(const QString &RunOptions, const QList<int> &rows)
{
    labConvertingFile->clear();
    ResetRunPanel();
    PaceRunPaints(true);
    RunState = 1;
    Clock.reset();
    timerTime->start();

    if (!Run) {
        Run = new BatchRun(Tasks, this);
        RunDisplayTimer = new QTimer(this);
        RunDisplayTimer->setInterval(TPaintPacer::DefaultIntervalMs);
        connect(RunDisplayTimer, &QTimer::timeout, this, &TMainForm::ShowRunProgress);
        // The run panel follows the current task: with several at once, the one that
        // started first among those running.
        connect(Run, &BatchRun::taskStarted, this, [this](int row, const QString &fileName) {
            ShowRunProgress();
            const QString text = row == Run->currentRow() ? fileName : Run->fileProgressText();
            SetLabelText(labConvertingFile, text);
            labConvertingFile->setToolTip(text);
        });
        // A task that has ended shows its name alone: no time is left for it.
        connect(Run, &BatchRun::taskFinished, this, [this](int row, const QString &status, const QString &) {
            // Complete, but not a plain success: marked, its reasons in the row's tooltip.
            if (status == TaskStatus::Complete && !Run->taskWarnings(Tasks.cell(row, ColCaption)).isEmpty())
                Tasks.setStatusMark(row, TaskModel::StatusMark::Warning);
            ShowRunProgress();
            SetLabelText(labConvertingFile, Run->runningRows().isEmpty()
                                                ? QFileInfo(Tasks.cell(row, ColCaption)).fileName()
                                                : Run->fileProgressText());
        });
        connect(Run, &BatchRun::pausedChanged, this, [this](bool paused) {
            ShowRunProgress();  // a paused run shows where it stands
            if (paused)
                timerTime->stop();
            else if (Run->isRunning())
                timerTime->start();
            tbtnPause->setChecked(paused);
            tbtnPause->setToolTip(TipWithShortcut(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"), Command::Pause));
        });
        connect(Run, &BatchRun::commandLine, this, [this](int, const QString &text) { KeepMemo1Text(text); });
        connect(Run, &BatchRun::outputRead, this, [this](const QString &text) {
            KeepMemo1Text(text);
            if (Memo1.made() && Memo1.made()->isVisible() && !RunDisplayTimer->isActive())
                RunDisplayTimer->start();
        });
        connect(Run, &BatchRun::progressChanged, this, [this](int, int) {
            RunDisplayPending = true;
            if (!RunDisplayTimer->isActive())
                RunDisplayTimer->start();
        });
        connect(Run, &BatchRun::errorMessage, this,
                [this](const QString &text) { ShowRunMessage(QMessageBox::NoIcon, Product::Name, text); });
        connect(Run, &BatchRun::runFinished, this, [this](BatchRun::Outcome outcome, int failed, int total) {
            ShowRunProgress();
            timerTime->stop();
            // The end is painted as it is before any box or end action.
            PaceRunPaints(false);
            if (RunClosing) {
                RunState = 0;
                return;
            }
            // The clock shows its time also for a run that ended before its first tick.
            SetLabelText(labElapsed, Clock.elapsedText());
            // At its end a run has no time left, whatever the last estimate said.
            if (outcome == BatchRun::Completed) {
                Clock.RemainingSeconds = 0;
                labRemaining->setText(Clock.remainingText());
            }
            if (outcome != BatchRun::Stopped)
                NotifyRunEnd(outcome, failed);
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
    config.Jobs = SettingForm ? SettingForm->spnJobs->value() : 1;
    config.VerifyOutputs = SettingForm && SettingForm->chkVerify->isChecked();
    // The encoder's output is read up to four times a second: the window shows it twice.
    config.ReadPauseMs = TPaintPacer::DefaultIntervalMs / 2;
    if (rows.isEmpty())
        Run->start(config);
    else
        Run->startRows(config, rows);
}

void TMainForm::ShowRunProgress()
{
    if (RunDisplayTimer)
        RunDisplayTimer->stop();
    ShowMemo1Text();
    if (!RunDisplayPending || !Run)
        return;
    RunDisplayPending = false;
    pgbCurrent->setValue(Run->currentPercent());
    pgbTotal->setValue(Run->totalPercent());
    SetLabelText(labCurProgress, QString::number(pgbCurrent->value()) + QLatin1Char('%'));
    SetLabelText(labTotalProgress, QString::number(pgbTotal->value()) + QLatin1Char('%'));
    const QString file = Run->fileProgressText();
    if (labConvertingFile->text() != file) {
        labConvertingFile->setText(file);
        labConvertingFile->setToolTip(file);
    }
}

void TMainForm::PaceRunPaints(bool on)
{
    TaskRepaintBatcher->setSuspended(on);
    PaintPacer->setPacing(on);
}

void TMainForm::KeepMemo1Text(const QString &text) { Memo1Pending = text.isNull() ? QStringLiteral("") : text; }

void TMainForm::SetMemo1Text(const QString &text)
{
    KeepMemo1Text(text);
    ShowMemo1Text();
}

void TMainForm::ShowMemo1Text()
{
    if (Memo1Pending.isNull() || !Memo1.made() || !Memo1.made()->isVisible())
        return;
    Memo1->setPlainText(Memo1Pending);
    Memo1Pending = QString();
}

QString TMainForm::Memo1Text() const
{
    if (!Memo1Pending.isNull())
        return Memo1Pending;
    return Memo1.made() ? Memo1.made()->toPlainText() : QString();
}

void TMainForm::CompletionActions(int failed, int total)
{
    timerTime->stop();
    // A run with failures or warnings ends with its warning, never unseen: the window
    // stays and the computer stays on.
    const bool plain = failed == 0 && (!Run || Run->warnedCount() == 0);
    if (plain && SettingForm && SettingForm->chkTurnoff->isChecked()) {
        ShutDownComputer();
        close();
        return;
    }
    if (plain && SettingForm && SettingForm->chkExit->isChecked()) {
        close();
        return;
    }
    if (plain)
        ShowRunMessage(QMessageBox::Information, QStringLiteral("Complete"),
                       QStringLiteral("The coversion is completed successfully."));
    else
        ShowRunMessage(QMessageBox::Warning, QStringLiteral("Complete"),
                       RunEndText(total, FailedTasks(), WarnedTasks()));
    // Nothing was written when every task failed: there is nothing to show.
    if (SettingForm && SettingForm->chkOpenDir->isChecked() && failed < total)
        OpenInDesktop(edtOutputdir->text(), QStringLiteral("the output folder"));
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

QList<FailedTask> TMainForm::WarnedTasks() const
{
    QList<FailedTask> warned;
    for (int row = 0; Run && row < Tasks.count(); ++row) {
        const QString source = Tasks.cell(row, ColCaption);
        const QStringList warnings = Run->taskWarnings(source);
        if (Tasks.cell(row, 2) == TaskStatus::Complete && !warnings.isEmpty())
            warned.append({QFileInfo(source).fileName(), warnings.join(QStringLiteral("; "))});
    }
    return warned;
}

void TMainForm::NotifyRunEnd(BatchRun::Outcome outcome, int failed)
{
    if (isActiveWindow())
        return;
    if (outcome == BatchRun::StartFailed) {
        RunNotifier::Notify(RunNotifier::StartFailedSummary(), RunNotifier::StartFailedBody());
        return;
    }
    const QList<FailedTask> warned = WarnedTasks();
    if (failed == 0 && warned.isEmpty()) {
        RunNotifier::Notify(RunNotifier::Summary(0), QStringLiteral("The coversion is completed successfully."));
        return;
    }
    RunNotifier::Notify(failed > 0 ? RunNotifier::Summary(failed) : QStringLiteral("Conversion completed with warnings"),
                        FailedTasksText(FailedTasks() + warned, 3));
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
    if (Run && Tasks.cell(row, 2) == TaskStatus::Complete)
        lines << Run->taskWarnings(source);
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
    if (!Run || !Run->isRunning() || SignalClosing)
        return true;
    const bool yes = QMessageBox::question(this, Product::Name, QStringLiteral("A conversion is running. Stop it and quit?"),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                     == QMessageBox::Yes;
    // A signal while asking (the session ends) closes the question box: it is no answer.
    return yes || SignalClosing;
}

void TMainForm::CloseOnSignal()
{
    SignalClosing = true;
    close();
}

void TMainForm::tbtnStopClick()
{
    if (RunAfterIntake) {
        CancelRunAfterIntake();
        return;
    }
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
    SetLabelText(labElapsed, Clock.elapsedText());
    SetLabelText(labRemaining, Clock.remainingText());
}
