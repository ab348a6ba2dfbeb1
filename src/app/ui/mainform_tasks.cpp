// Task list and per-task output options of the main window.
#include "app/ui/mainform.h"

#include "profiles/ui/valuelisteditor.h"
#include "shell/startup.h"
#include "shell/ui/folderpicker.h"
#include "tasks/taskintake.h"
#include "tasks/taskops.h"
#include "tasks/timevalues.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeView>
#include <functional>

namespace {
// Routes the events of one widget to a function; the function returns true to eat one.
class EventHook : public QObject
{
public:
    using Handler = std::function<bool(QEvent *)>;
    EventHook(QObject *watched, Handler handler) : QObject(watched), m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return m_handler(event); }

private:
    Handler m_handler;
};

const QString KeyNewFilename = QStringLiteral("New FileName");
const QString KeyStartTime = QStringLiteral("Start Time");
const QString KeyEndTime = QStringLiteral("End Time");

}  // namespace

void TMainForm::connectTaskHandlers()
{
    // Files enter the list through the intake: probes run beside the window, several at
    // once, and rows are appended in the order the files were given.
    Intake = new TaskIntake(Tasks, this);
    Intake->outputExt = [this] { return OutputExt; };
    connect(Intake, &TaskIntake::rowsAppended, this, [this](int, int) { EnableListCommandsIfAny(); });
    connect(Intake, &TaskIntake::probeOutput, this, [this](const QString &commandLine, const QString &output) {
        SetMemo1Text(commandLine + QLatin1Char('\n') + output);
    });
    connect(Intake, &TaskIntake::finished, this, [this] {
        // Files chosen in the open dialog into an empty list: the only task is shown.
        if (SelectSingleTaskAfterAdd)
            SelectSingleTask();
        SelectSingleTaskAfterAdd = false;
        // A Start pressed during the add: every file of it is listed now. (Not from inside
        // the intake's own call: the run's start touches the intake.)
        if (RunAfterIntake)
            QTimer::singleShot(0, this, [this] {
                if (!RunAfterIntake || Intake->isBusy())
                    return;
                const QList<int> rows = RunAfterIntakeRows;
                CancelRunAfterIntake();
                StartRun(rows);
            });
    });
    labAdding = new QLabel(ltvTask);
    labAdding->setObjectName(QStringLiteral("labAdding"));
    labAdding->setFrameShape(QFrame::StyledPanel);
    labAdding->setAutoFillBackground(true);
    labAdding->setBackgroundRole(QPalette::ToolTipBase);
    labAdding->setForegroundRole(QPalette::ToolTipText);
    labAdding->setMargin(2);
    labAdding->hide();
    connect(Intake, &TaskIntake::pendingChanged, this, &TMainForm::ShowIntakeProgress);
    ppmTask = new QMenu(this);
    mnuOpen = ppmTask->addAction(QStringLiteral("Open"), this, [this] {
        if (Tasks.firstSelectedRow() >= 0)
            PreviewSelectedTask();
    });
    ppmTask->addSeparator();
    mnuAddFiles = ppmTask->addAction(QStringLiteral("Add Files..."), this, &TMainForm::tbtnAddFileClick);
    mnuAddDir = ppmTask->addAction(QStringLiteral("Add Directorys..."), this, &TMainForm::tbtnAddDirClick);
    ppmTask->addSeparator();
    mnuRemove = ppmTask->addAction(QStringLiteral("Remove"), this, &TMainForm::tbtnRemoveClick);
    mnuClear = ppmTask->addAction(QStringLiteral("Clear"), this, &TMainForm::tbtnClearClick);
    ppmTask->addSeparator();
    mnuShowLog = ppmTask->addAction(QStringLiteral("Show Log"), this, [this] { ShowTaskLog(Tasks.firstSelectedRow()); });
    mnuRetry = ppmTask->addAction(QStringLiteral("Convert Failed Again"), this, &TMainForm::mnuRetryClick);
    connect(ltvTask, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        ppmTaskPopup();
        ppmTask->popup(ltvTask->viewport()->mapToGlobal(pos));
    });
    connect(ltvTask, &QAbstractItemView::doubleClicked, this, &TMainForm::ltvTaskDblClick);
    // A failed task's row tells why it failed.
    new EventHook(ltvTask->viewport(), [this](QEvent *event) {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex at = ltvTask->indexAt(help->pos());
        QString tip = TaskToolTip(at.row());
        // Over the Input File, the whole path (the cell may show it shortened) comes first.
        if (at.isValid() && at.column() == 0)
            tip = tip.isEmpty() ? Tasks.cell(at.row(), ColCaption) : Tasks.cell(at.row(), ColCaption) + QLatin1Char('\n') + tip;
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, ltvTask->viewport());
        }
        return true;
    });

    new EventHook(ltvTask, [this](QEvent *event) {
        if (event->type() == QEvent::Resize && labAdding->isVisible())
            ShowIntakeProgress(Intake->pendingCount());
        if (event->type() != QEvent::KeyPress)
            return false;
        return ltvTaskKeyDown(static_cast<QKeyEvent *>(event)->key());
    });
    // A click (left button released) runs ltvTaskClick once the list has handled it, so
    // the selection it shows is the one the click made. Keyboard moves do not run it.
    auto forwarding = std::make_shared<bool>(false);
    new EventHook(ltvTask->viewport(), [this, forwarding](QEvent *event) {
        if (event->type() != QEvent::MouseButtonRelease || *forwarding)
            return false;
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        *forwarding = true;
        QCoreApplication::sendEvent(ltvTask->viewport(), event);
        *forwarding = false;
        ltvTaskClick();
        return true;
    });

    // The output editor shows the current task whenever the current row changes, by a
    // click or by the keyboard, so an edit never lands in a task other than the one shown.
    connect(Tasks.selection(), &QItemSelectionModel::currentRowChanged, this, [this] { ltvTaskClick(); });
    // Whatever else changes the selection or moves the shown task out of its row (a Ctrl
    // click, rows removed or reordered), the editor follows the current task.
    connect(Tasks.selection(), &QItemSelectionModel::selectionChanged, this, [this] { FollowCurrentTask(); });
    QAbstractItemModel *taskModel = Tasks.model();
    connect(taskModel, &QAbstractItemModel::rowsRemoved, this, [this] { FollowCurrentTask(); });
    connect(taskModel, &QAbstractItemModel::modelReset, this, [this] { FollowCurrentTask(); });
    connect(taskModel, &QAbstractItemModel::layoutChanged, this, [this] { FollowCurrentTask(); });
    // A change that reaches the caption is another task in the row (a status is not).
    connect(taskModel, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        if (topLeft.column() == 0)
            FollowCurrentTask();
    });
    connect(vleOutput, &TValueListEditor::valueCommitted, this, [this](int) { vleOutputValidate(); });
    // While no task is shown the output editor takes no input: a press shows the tip.
    // Its column border can be dragged all the same (that is no press on a cell).
    new EventHook(vleOutput->viewport(), [this](QEvent *event) {
        const auto onBorder = [this, event] {
            return vleOutput->isDraggingBorder()
                   || vleOutput->isOnColumnBorder(static_cast<QMouseEvent *>(event)->position());
        };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (onBorder())
                return false;
            vleOutputMouseDown();
            return vleOutput->value(KeyNewFilename).isEmpty();
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return !onBorder() && vleOutput->value(KeyNewFilename).isEmpty();
        default:
            return false;
        }
    });
    new EventHook(vleOutput, [this](QEvent *event) {
        if (event->type() != QEvent::KeyPress || !vleOutput->value(KeyNewFilename).isEmpty())
            return false;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Escape:
            return false;
        default:
            ShowBalloonTip(vleOutput->viewport(), BalloonInfo, QStringLiteral("Tip:"),
                           QStringLiteral("Please select a file in Task List."));
            return true;
        }
    });
}

void TMainForm::ProbeMediaInfo(const QString &path)
{
    MediaProber prober(EncoderPath, ProbeTimeoutMs, &Encoder);
    const ProbeResults r = prober.probe(path);
    ProbeDuration = r.Duration;
    ProbeFrameSize = r.FrameSize;
    ProbeStart = r.Start;
    ProbeEnd = r.End;
    SetMemo1Text(ProbeCommandLine(path) + QLatin1Char('\n') + prober.lastOutput());
}

void TMainForm::TerminateEncoder()
{
    // The run's encoder when a run is going on (a probe never runs beside it), else the
    // probe's.
    if (Run && Run->isRunning())
        Run->stop();
    else
        Encoder.TerminateEncoder();
}

void TMainForm::CommandLineIntake()
{
    // A list that cannot be read is said where the user looks, not only on standard error.
    if (!CommandLineError.isEmpty())
        OpenMessage(QMessageBox::Information, QStringLiteral("Files not added"), CommandLineError);
    PrepareIntake();
    Intake->addCommandLine(CommandLine);
    ReportSkippedPaths();
}

void TMainForm::AddTaskFile(const QString &path)
{
    PrepareIntake();
    Intake->addFiles({path});
}

void TMainForm::AddTaskFolder(const QString &folder)
{
    PrepareIntake();
    Intake->addFolder(folder);
    ReportSkippedPaths();
}

void TMainForm::PrepareIntake()
{
    Intake->encoderPath = EncoderPath;
    Intake->inputExts = InputExts;
    Intake->folderMask = FolderMask;
    Intake->probeTimeoutMs = ProbeTimeoutMs;
}

void TMainForm::EndIntake() { Intake->cancel(); }

void TMainForm::ShowIntakeProgress(int pending)
{
    if (pending <= 0) {
        labAdding->hide();
    } else {
        labAdding->setText(QStringLiteral("Adding files: %1 left").arg(pending));
        labAdding->adjustSize();
        // In the list's lower left corner, clear of its scroll bar.
        const QRect area = ltvTask->viewport()->geometry();
        labAdding->move(area.left() + 4, std::max(area.top(), area.bottom() - labAdding->height() - 4));
        labAdding->show();
        labAdding->raise();
    }
    if (RunAfterIntake)
        labConvertingFile->setText(QStringLiteral("waiting for the files being added: %1 left").arg(pending));
}

void TMainForm::RunWhenIntakeEnds(const QList<int> &rows)
{
    RunAfterIntake = true;
    RunAfterIntakeRows = rows;
    // The window is locked as for the run (no add, remove or clear meanwhile); Stop is
    // what may be pressed, and gives the run up.
    LockControlsForRun();
    tbtnPause->setEnabled(false);
    ResetRunPanel();
    ShowIntakeProgress(Intake->pendingCount());
}

void TMainForm::CancelRunAfterIntake()
{
    if (!RunAfterIntake)
        return;
    RunAfterIntake = false;
    RunAfterIntakeRows.clear();
    panBottomLeft->hide();
    panBottomCenter->show();
    UnlockControlsAfterRun();
    // Given up, the list commands follow the list again: off over an empty list.
    SetListCommandsEnabled(Tasks.count() > 0);
}

void TMainForm::ReportSkippedPaths()
{
    const QString text = SkippedPathsMessage(Intake->takeSkipped());
    if (text.isEmpty())
        return;
    // Shown without waiting: the drop or the add that found these goes on meanwhile.
    OpenMessage(QMessageBox::Information, QStringLiteral("Files not added"), text);
}

void TMainForm::SelectSingleTask()
{
    if (Tasks.count() != 1)
        return;
    Tasks.selection()->setCurrentIndex(Tasks.model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ltvTaskClick();
}

void TMainForm::tbtnAddFileClick()
{
    QFileDialog dialog(this, QStringLiteral("Add Video Files"), LastAddFolder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = OpenFilterToNameFilters(OpenFilter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    if (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty())
            LastAddFolder = QFileInfo(chosen.first()).absolutePath();
        PrepareIntake();
        Intake->addFiles(DialogAddOrder(chosen));
        ReportSkippedPaths();
    }
    // The rows come as their probes end: the one-row rule waits for the last of them.
    if (Intake->isBusy())
        SelectSingleTaskAfterAdd = true;
    else
        SelectSingleTask();
    ltvTask->setFocus();
    EnableListCommandsIfAny();
}

void TMainForm::tbtnAddDirClick()
{
    QString folder = LastAddDirFolder;
    if (BrowseForFolder(this, QStringLiteral("Add a directory to the Task List"), QString(), folder)) {
        LastAddDirFolder = folder;
        AddTaskFolder(folder);
    }
    ltvTask->setFocus();
    EnableListCommandsIfAny();
}

void TMainForm::ChangeListUnderEditor(const std::function<void()> &change)
{
    FinishOutputEdit();
    ListCommandRunning = true;
    change();
    ListCommandRunning = false;
    ltvTaskClick();
}

void TMainForm::tbtnRemoveClick()
{
    // The removed rows leave no selection: the editor is emptied, a row selected or not.
    ChangeListUnderEditor([this] { RemoveSelectedTasks(Tasks); });
    if (Tasks.count() == 0)
        SetListCommandsEnabled(false);
}

void TMainForm::tbtnClearClick()
{
    ChangeListUnderEditor([this] {
        // Clear ends an add in progress too: no row of it arrives after the list was cleared.
        EndIntake();
        SelectSingleTaskAfterAdd = false;
        Tasks.clear();
    });
    SetListCommandsEnabled(false);
}

void TMainForm::tbtnUpClick()
{
    ChangeListUnderEditor([this] { MoveSelectedTasksUp(Tasks); });
}

void TMainForm::tbtnDownClick()
{
    ChangeListUnderEditor([this] { MoveSelectedTasksDown(Tasks); });
}

bool TMainForm::ltvTaskKeyDown(int key)
{
    if (key == Qt::Key_Backspace) {
        tbtnClearClick();
        return true;
    }
    if (key == Qt::Key_Delete) {
        tbtnRemoveClick();
        return true;
    }
    return false;
}

void TMainForm::ppmTaskPopup()
{
    const bool anySelected = Tasks.firstSelectedRow() >= 0;
    mnuOpen->setEnabled(anySelected);
    mnuRemove->setEnabled(anySelected);
    mnuClear->setEnabled(Tasks.count() > 0);
    mnuAddFiles->setEnabled(true);
    mnuAddDir->setEnabled(true);
    const bool running = Run && Run->isRunning();
    mnuShowLog->setEnabled(anySelected);
    mnuRetry->setEnabled(!running && !RowsToRetry(Tasks).isEmpty());
}

void TMainForm::ltvTaskDblClick()
{
    const int row = Tasks.firstSelectedRow();
    if (row < 0)
        return;
    // A failed task opens its log: that is what the user wants to see of it.
    if (Tasks.cell(row, 2) == TaskStatus::Error)
        ShowTaskLog(row);
    else
        PreviewSelectedTask();
}

void TMainForm::ltvTaskClick()
{
    const int row = Tasks.firstSelectedRow();
    const QString source = row < 0 ? QString() : Tasks.cell(row, ColCaption);
    // Text still being typed for the task shown so far goes into that task, not this one.
    if (row != ShownTaskRow() || source != ShownSource)
        FinishOutputEdit();
    ShownTask = row < 0 ? QPersistentModelIndex() : QPersistentModelIndex(Tasks.model()->index(row, 0));
    ShownSource = source;
    if (row < 0) {
        SetEditorValue(0, KeyNewFilename, QString());
        SetEditorValue(0, KeyStartTime, QString());
        SetEditorValue(0, KeyEndTime, QString());
        return;
    }
    ltvItemData r;
    Tasks.ReadTaskRow(row, ColAll, r);
    SetEditorValue(0, KeyNewFilename, r.NewName + OutputExt);
    SetEditorValue(0, KeyStartTime, r.StartTime);
    SetEditorValue(0, KeyEndTime, r.EndTime);
}

int TMainForm::ShownTaskRow() const
{
    if (!ShownTask.isValid())
        return -1;
    const int row = ShownTask.row();
    return Tasks.cell(row, ColCaption) == ShownSource ? row : -1;
}

void TMainForm::FollowCurrentTask()
{
    if (ListCommandRunning)
        return;
    const int row = Tasks.firstSelectedRow();
    const bool showsCurrent = row < 0 ? ShownSource.isEmpty() : row == ShownTaskRow();
    if (!showsCurrent)
        ltvTaskClick();
}

void TMainForm::FinishOutputEdit()
{
    QWidget *editor = vleOutput->indexWidget(vleOutput->currentIndex());
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = vleOutput->itemDelegate();
    Q_EMIT delegate->commitData(editor);
    Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TMainForm::DropPaths(const QStringList &paths)
{
    if (!ltvTask->isEnabled())
        return;
    PrepareIntake();
    Intake->addDropped(paths);
    ReportSkippedPaths();
    EnableListCommandsIfAny();
}

void TMainForm::SetEditorValue(int group, const QString &key, const QString &value)
{
    TValueListEditor *const editors[] = {vleOutput, vleVideo, vleAudio, vleAdvanced};
    if (group < 0 || group > 3)
        return;
    editors[group]->setValue(key, value);
}

void TMainForm::vleOutputValidate()
{
    const int row = ShownTaskRow();
    if (row < 0)
        return;
    const OutputOptionsCheck check = ApplyOutputOptions(
        Tasks, row, vleOutput->value(KeyNewFilename), vleOutput->value(KeyStartTime), vleOutput->value(KeyEndTime));
    // A refused name (empty, or with a folder in it) is put back: an empty name would
    // also read as "no task shown" and lock the editor.
    if (check.nameRefused)
        SetEditorValue(0, KeyNewFilename, check.record.NewName + OutputExt);
    ShowRefusedTimes(check);
}

void TMainForm::ShowRefusedTimes(const OutputOptionsCheck &check)
{
    // A refused time is replaced on screen by the one in force, and a balloon says why; a
    // time left as it was (the other one was edited) is not mentioned.
    QStringList reasons;
    const auto putBack = [&](const QString &key, bool refused, const QString &inForce, const QString &reason) {
        const QString shown = vleOutput->value(key);
        if (!refused || shown == inForce || (TimeToSeconds(shown) != -1 && TimeToSeconds(shown) == TimeToSeconds(inForce)))
            return;
        SetEditorValue(0, key, inForce);
        reasons << reason;
    };
    putBack(KeyStartTime, check.startRefused, check.record.StartTime, check.startReason);
    putBack(KeyEndTime, check.endRefused, check.record.EndTime, check.endReason);
    if (!reasons.isEmpty())
        ShowBalloonTip(vleOutput->viewport(), BalloonWarning, QStringLiteral("Time not used:"),
                       reasons.join(QLatin1Char('\n')));
}

void TMainForm::vleOutputMouseDown()
{
    if (!vleOutput->value(KeyNewFilename).isEmpty()) {
        RepaintEditors();
        return;
    }
    QWidget *under = QApplication::widgetAt(QCursor::pos());
    if (!under || (under != vleOutput && !vleOutput->isAncestorOf(under)))
        under = vleOutput->viewport();
    ShowBalloonTip(under, BalloonInfo, QStringLiteral("Tip:"), QStringLiteral("Please select a file in Task List."));
    // Leave edit mode: an editor that is open is closed without taking its text.
    if (QWidget *editor = vleOutput->indexWidget(vleOutput->currentIndex()))
        Q_EMIT vleOutput->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}
