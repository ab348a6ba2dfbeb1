#pragma once
// TMainForm: the main window. Its handlers are spread over files by subsystem:
// mainform.cpp (start-up, layout, output-folder row, help), mainform_tasks.cpp (task
// list, output options), mainform_profiles.cpp (profile chooser and editors),
// mainform_run.cpp (the batch run, its clock and completion), mainform_prefs.cpp
// (preferences and dialog openers), mainform_preview.cpp (the preview pane).
#include "app/ui/elidelabel.h"
#include "conversion/batchrun.h"
#include "conversion/encoderchannel.h"
#include "conversion/runendtext.h"
#include "conversion/probe.h"
#include "profiles/profiles.h"
#include "shell/applayout.h"
#include "shell/ui/dialoghost.h"
#include "shell/ui/madewhenused.h"
#include "tasks/tasklist.h"

#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QGroupBox;
class QFrame;
class TPaintPacer;
class TRepaintBatcher;
class TValueListEditor;
class TaskIntake;
class TaskListSaver;
class THeaderBar;
class TSettingForm;
class TSizeForm;
class TAboutForm;
class TLogForm;
struct OutputOptionsCheck;
struct WindowLayout;

// The splitter bar between the task area and the profile pane: "<>", resize cursor.
class TSplitterBar : public QLabel
{
    Q_OBJECT
public:
    explicit TSplitterBar(QWidget *parent = nullptr);
Q_SIGNALS:
    void dragged(int x, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};

// The preview pane's player and its parts.
class TPreviewPlayer;
class TPreviewTrackBar;

class TMainForm : public QMainWindow, public TDialogHost
{
    Q_OBJECT
public:
    // appDir is the program directory with its trailing separator; args the command
    // line without the program name.
    TMainForm(const QString &appDir, const QStringList &args, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The other windows, set right after they are created. The settings and size dialogs
    // are made when first used (shown, or read when a run starts): nothing of them is on
    // screen at start. Without makers (a window made on its own) they stay null.
    QDialog *ProcessForm = nullptr;
    TAboutForm *AboutForm = nullptr;
    TMadeWhenUsed<TSettingForm> SettingForm;
    TMadeWhenUsed<TSizeForm> SizeForm;

    // ---- program-wide values
    QString AppDir;
    // Where preferences, profiles, the encoder and the first output folder are found
    // (the program folder itself when portable).
    AppLayout Layout;
    QString VersionText;
    QString EncoderPath;
    QString OutputExt;
    QString HelpFile;
    int RunState = 0;  // 0 idle, 1 running, 2 stop requested
    QStringList InputExts;
    QString FolderMask;
    QString OpenFilter;
    QStringList CommandLine;        // the command line's path list
    QString CommandLineError;       // why a ".tmp" list could not be read, if it could not

    // ---- controls
    QToolBar *Toolbar1 = nullptr;
    QToolButton *tbtnAddFile = nullptr, *tbtnAddDir = nullptr, *tbtnUp = nullptr, *tbtnDown = nullptr,
                *tbtnRemove = nullptr, *tbtnClear = nullptr, *tbtnStart = nullptr, *tbtnStop = nullptr, *tbtnPause = nullptr,
                *tbtnSetting = nullptr, *tbtnAbout = nullptr, *tbtnHelp = nullptr;
    QWidget *panMain = nullptr, *panLeft = nullptr, *panBottom = nullptr;
    QWidget *panBottomCenter = nullptr, *panBottomLeft = nullptr;
    TSplitterBar *panSplitter = nullptr;
    QWidget *panProfile = nullptr, *panRight = nullptr;
    QSplitter *Splitter1 = nullptr;
    QGroupBox *gpbProfile = nullptr;
    QScrollArea *sbxProfile = nullptr;
    THeaderBar *panOutput = nullptr, *panVideo = nullptr, *panAudio = nullptr, *panAdvanced = nullptr;
    QPushButton *btnOutput = nullptr, *btnVideo = nullptr, *btnAudio = nullptr, *btnAdvanced = nullptr;
    TValueListEditor *vleOutput = nullptr, *vleVideo = nullptr, *vleAudio = nullptr, *vleAdvanced = nullptr;
    QTreeView *ltvTask = nullptr;
    int ltvTaskRememberedWidth = 0;
    QLabel *labProfile = nullptr, *labOutputPath = nullptr;
    QComboBox *cmbProfile = nullptr;
    QPushButton *bbtnSetting = nullptr, *bbtnBrowser = nullptr, *bbtnOpen = nullptr;
    QLineEdit *edtOutputdir = nullptr;
    QLabel *labConverting = nullptr, *labTimeElapsed = nullptr,
           *labElapsed = nullptr, *labTimeRemaining = nullptr, *labRemaining = nullptr,
           *labCurrentProgress = nullptr, *labCurProgress = nullptr, *labTotalProgressCaption = nullptr,
           *labTotalProgress = nullptr;
    TElideLabel *labConvertingFile = nullptr;  // the whole name, shortened on screen when it must be
    QProgressBar *pgbCurrent = nullptr, *pgbTotal = nullptr;
    // Hidden: the encoder's latest output text. Made when first asked for: the text is kept
    // aside (Memo1Pending) while nothing shows it.
    TMadeWhenUsed<QPlainTextEdit> Memo1;
    QTimer *timerTime = nullptr;
    // During a run the progress labels and bars follow the run twice a second
    // (RunDisplayTimer), not at every read of the encoder's output; a task's start and
    // end set them at once. ShowRunProgress puts the latest values in, touching only what
    // changed; the window is painted with all of them together (PaintPacer).
    QTimer *RunDisplayTimer = nullptr;
    bool RunDisplayPending = false;
    void ShowRunProgress();
    // Memo1's text: the encoder's or a probe's latest output. Memo1 is hidden (as it is),
    // so the text is kept aside and laid out only when Memo1 is shown; laying out a task's
    // whole output cost more than anything else at a run's end. During a run a shown
    // Memo1 takes the latest read with the labels (ShowRunProgress), not at every read.
    void SetMemo1Text(const QString &text);   // shown now if Memo1 is
    void KeepMemo1Text(const QString &text);  // kept for the next ShowMemo1Text
    void ShowMemo1Text();                     // a shown Memo1 takes what is kept
    QString Memo1Text() const;                // either way
    QString Memo1Pending;  // null when Memo1 holds the latest
    // Paints the window at most twice a second while a run changes it (the user's own
    // actions still paint at once). The task list's own batching stands aside meanwhile:
    // it would repaint every row, where the view repaints the cells that changed.
    TPaintPacer *PaintPacer = nullptr;
    TRepaintBatcher *TaskRepaintBatcher = nullptr;
    void PaceRunPaints(bool on);
    QWidget *panPreview = nullptr;  // filled by the preview pane

    // The task list's store.
    TaskList Tasks;

    ProfileEditors editors() const;

    // ---- start-up and layout (mainform.cpp)
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    // Places the run panel's labels, bars and percentages for a panel w pixels wide.
    void LayOutRunPanel(int w);
    void ltvTaskResize();
    void panSplitterMouseMove(int x, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void btnOutputClick();
    void btnVideoClick();
    void btnAudioClick();
    void btnAdvancedClick();
    void bbtnBrowserClick();
    void bbtnOpenClick();
    void tbtnHelpClick();
    // Asks the desktop to open a local file or folder; when nothing can open it, a message
    // names the path (what names what is being opened, e.g. "the output folder").
    void OpenInDesktop(const QString &path, const QString &what);
    // Enables the five list commands when the list has a row (never disables). A run, and
    // a Start waiting for an add, keep them off until it ends or is given up.
    void EnableListCommandsIfAny();
    void SetListCommandsEnabled(bool enabled);

    // ---- the profile pane's width (mainform_panes.cpp)
    // The profile pane at the first start: wide enough for the shipped profiles' widest
    // key and caption (ProfileKeyColumnWidth for the keys).
    int FirstProfilePaneWidth() const;
    int ProfileKeyColumnWidth() const;
    // The profile pane takes its share (ProfilePaneShare) of a change of the window's width.
    void GrowProfilePane();
    static constexpr double ProfilePaneShare = 0.3;
    int PaneRememberedWidth = -1;  // the central area's width the pane's width is for

    // ---- the layout kept between sessions (mainform_layout.cpp)
    // Puts back the kept layout (window, panes, columns, folders) and has the window keep
    // its layout when it closes; at the first start, or with a damaged file, the window
    // keeps its first layout. The program's start calls it before the window shows;
    // windows made for other uses keep nothing.
    void KeepLayoutBetweenSessions();
    void RestoreLayout();
    bool KeepLayout = false;
    WindowLayout CurrentLayout() const;
    // Writes the layout (the window closes).
    void SaveLayout();
    QString LastAddDirFolder, LastBrowseFolder;  // where Add Directory and Browse open next
    // The columns' widths came from the kept layout, made for a list of
    // ltvTaskRememberedWidth: the first layout shares the difference out.
    bool ColumnsShareFirstLayout = false;
    bool PaneFromLayout = false;   // the pane's width came from the kept layout

    // ---- what the plan refuses, before Start (mainform_plan.cpp)
    // Marks the tasks a run would refuse (icon in the Status cell, the reason in the row's
    // tooltip) whenever the list, the profile or its editors change.
    void WatchRefusedTasks();
    void MarkRefusedTasks();
    // The chosen profile's options as the editors stand; empty when they cannot be built.
    QString CurrentRunOptions() const;
    // Takes the tasks the plan refuses out of a run's rows (empty: all); when there are
    // such, a message says how many and why. False when no task is left to convert.
    bool LeaveOutRefusedTasks(const QString &runOptions, QList<int> &rows);
    QTimer *RefusalTimer = nullptr;

    // ---- keyboard shortcuts (mainform_keys.cpp)
    enum class Command { AddFiles, AddDirectory, Start, Stop, Pause, ShowLog, Help };
    static QKeySequence ShortcutOf(Command command);
    // "Start (Ctrl+Return)": a tooltip with the command's key.
    static QString TipWithShortcut(const QString &tip, Command command);
    void SetUpShortcuts();

    // ---- the list kept between sessions (mainform_session.cpp)
    // Keeps the task list in the state folder as it changes, and has the window's first
    // show offer the unfinished tasks of the last session once the command line's files
    // are being added. The program's start calls it; windows made for other uses keep nothing.
    void KeepListBetweenSessions();
    // Asks "Restore the N tasks from last time?" when the last session left unfinished
    // tasks (without waiting: the command line's files are added meanwhile), and appends
    // them to the list on Yes. Lists that cannot be read whole and tasks the add would
    // refuse are named in a message.
    void OfferLastSessionTasks();
    void RestoreLastSessionTasks(bool yes, const QVector<ltvItemData> &tasks);
    // In the list, or queued by an add in progress.
    bool IsListedOrComing(const QString &path) const;
    void ShowSessionMessage(const QString &text);
    // Saves a change still waiting (the window closes).
    void KeepListAtClose();
    TaskListSaver *ListSaver = nullptr;
    bool OfferRestoreOnShow = false;
    QPointer<QMessageBox> RestoreBox;  // the question, while it is open

    // ---- task list and output options (mainform_tasks.cpp)
    // Takes the command line's paths into the list; runs once the window shows.
    void CommandLineIntake();
    // Gives the intake the encoder, the supported extensions and the probe time-out.
    void PrepareIntake();
    // Ends an add in progress (a run starts, the window closes).
    void EndIntake();
    // One message for the files the last add skipped for a reason the user should know.
    void ReportSkippedPaths();
    // Selects and shows the task when the list holds exactly one.
    void SelectSingleTask();
    TaskIntake *Intake = nullptr;
    bool SelectSingleTaskAfterAdd = false;
    // Shows how many files of the adds in progress are still to come (labAdding, and the
    // run panel while a run waits for them).
    void ShowIntakeProgress(int pending);
    QLabel *labAdding = nullptr;  // over the task list while files are being added
    // Start during an add: the run begins once every file of the add is listed. Stop
    // meanwhile gives up the run and lets the add go on.
    void RunWhenIntakeEnds(const QList<int> &rows);
    void CancelRunAfterIntake();
    bool RunAfterIntake = false;
    QList<int> RunAfterIntakeRows;
    void AddTaskFile(const QString &path);
    void AddTaskFolder(const QString &folder);
    void tbtnAddFileClick();
    void tbtnAddDirClick();
    void tbtnRemoveClick();
    void tbtnClearClick();
    void tbtnUpClick();
    void tbtnDownClick();
    void ltvTaskDblClick();
    // Shows the current (first selected) task's options, or empties the editor.
    void ltvTaskClick();
    // The task the output editor shows: its row, which follows rows inserted and removed
    // above it, and its source, which tells it from another task moved into that row.
    // An edit is written into this task only.
    QPersistentModelIndex ShownTask;
    QString ShownSource;
    // The row of the task the editor shows; -1 when it shows none, or when that task has
    // left the row it was shown from.
    int ShownTaskRow() const;
    // Shows the current task when it is not the one shown (the selection or the list
    // changed under the editor).
    void FollowCurrentTask();
    // A value being typed in the output editor is written into the task it was typed for
    // (before a command changes the list under it).
    void FinishOutputEdit();
    // Runs a command that changes the list (Move, Remove, Clear): the edit being typed is
    // finished first, and the editor shows the current task once the command is done.
    void ChangeListUnderEditor(const std::function<void()> &change);
    bool ListCommandRunning = false;
    void DropPaths(const QStringList &paths);
    void SetEditorValue(int group, const QString &key, const QString &value);
    void vleOutputValidate();
    // Puts the times in force back into the editor where a typed one was refused, and
    // says why in a balloon.
    void ShowRefusedTimes(const OutputOptionsCheck &check);
    void vleOutputMouseDown();
    void connectTaskHandlers();
    // Delete runs Remove and Backspace runs Clear; true when the key was taken.
    bool ltvTaskKeyDown(int key);
    void ppmTaskPopup();
    // Probes a file into the four probe results, blocking (all empty when the encoder cannot start).
    void ProbeMediaInfo(const QString &path);
    // Ends the encoder started last.
    void TerminateEncoder();
    QMenu *ppmTask = nullptr;
    QAction *mnuOpen = nullptr, *mnuAddFiles = nullptr, *mnuAddDir = nullptr, *mnuRemove = nullptr,
            *mnuClear = nullptr, *mnuShowLog = nullptr, *mnuRetry = nullptr;
    QString ProbeDuration, ProbeFrameSize, ProbeStart, ProbeEnd;
    EncoderChannel Encoder;  // the encoder started last, by a probe or by the run
    int ProbeTimeoutMs = MediaProber::DefaultTimeoutMs;
    QString LastAddFolder;  // where the open dialog opens next

    // ---- profiles (mainform_profiles.cpp)
    void cmbProfileChange();
    void LoadProfileIntoEditors(const QString &path);
    void vleVideoStringsChange();
    void RepaintEditors();
private:
    void connectProfileHandlers();
public:

    // ---- batch run, clock, completion (mainform_run.cpp)
    void tbtnStartClick();
    // The output folder of Start does not exist: the box says so, with "Create" beside OK
    // when the folder could be made. True when it was made (the run goes on with it).
    bool AskCreateOutputFolder();
    void tbtnStopClick();
    // Pauses the run, or lets a paused run go on.
    void tbtnPauseClick();
    // Starts a run over the rows given, or over every task when rows is empty.
    void StartRun(const QList<int> &rows);
    // "Convert Failed Again": a run over the tasks that ended as "Error" or "Stop".
    void mnuRetryClick();
    // Opens the log view on a task's last run.
    void ShowTaskLog(int row);
    // The tooltip of a task's row: why it failed (empty unless it ended as "Error").
    QString TaskToolTip(int row) const;
    // The tasks of the last run that completed with warnings, with their reasons.
    QList<FailedTask> WarnedTasks() const;
    // The failed tasks of the list, with their reasons.
    QList<FailedTask> FailedTasks() const;
    // The desktop notification of a run's end, when the window is not the active one.
    void NotifyRunEnd(BatchRun::Outcome outcome, int failed);
    // Closing during a run asks first; false when the user keeps the run going.
    bool AskStopRunBeforeClose();
    TLogForm *LogForm = nullptr;  // made when a log is first shown
    void LockControlsForRun();
    // The run panel at the start of a run: clocks empty, bars and percentages at 0, shown
    // in place of the output folder row.
    void ResetRunPanel();
    void UnlockControlsAfterRun();
    void timerTimeTimer();
    void ConvertTasks(const QString &RunOptions, const QList<int> &rows = {});
    void CompletionActions(int failed, int total);
    // Closing the window during a run: the encoder is stopped before the program ends.
    void StopRunBeforeClose();
    // SIGTERM or SIGHUP: the window closes without asking, a run stopped as Stop does it.
    void CloseOnSignal();
    bool SignalClosing = false;
    // Every message box of the run goes through here. With MessageHook set (tests), the
    // hook receives the message instead of a modal box.
    void ShowRunMessage(QMessageBox::Icon icon, const QString &caption, const QString &text);
    // The same without waiting: the box opens and goes when closed; null when the hook
    // took the message.
    QMessageBox *OpenMessage(QMessageBox::Icon icon, const QString &caption, const QString &text);
    static std::function<void(QMessageBox::Icon icon, const QString &caption, const QString &text)> MessageHook;
    BatchRun *Run = nullptr;  // made at the first Start
    bool RunClosing = false;  // the window closes while a run is stopped
    RunClock Clock;

    // ---- preferences and dialog openers (mainform_prefs.cpp)
    void LoadPreferences();
    void SavePreferences(bool report = true);
    void tbtnSettingClick();
    void bbtnSettingClick();
    void tbtnAboutClick();
    // While a dialog is shown the main window takes no input: its own controls are
    // disabled (its dialogs, being child windows, stay usable) and enabled again after.
    void SetMainInputEnabled(bool enabled) override;
    // The rest of what the dialogs ask of the window (TDialogHost).
    QWidget *hostWindow() override { return this; }
    QString hostVersionText() const override { return VersionText; }
    const AppLayout &hostLayout() const override { return Layout; }
    QStringList profileNames() const override;
    QString currentProfileName() const override;
    void reloadProfile() override { cmbProfileChange(); }
    QString outputFolderText() const override;
    void setOutputFolderText(const QString &text) override;
    QString videoSizeValue() const override;
    void setVideoSizeValue(const QString &value) override;
    bool MainInputEnabled() const;
    QList<QPointer<QWidget>> DisabledForDialog;  // what SetMainInputEnabled(false) disabled

    // ---- preview (mainform_preview.cpp)
    // Fills panPreview; the members below are its parts. Its media player and video widget
    // are made when a file is first previewed (Preview->FilterGraph, Preview->VideoWindow1).
    TPreviewPlayer *Preview = nullptr;
    QWidget *panPreviewButton = nullptr;
    TPreviewTrackBar *TrackBar = nullptr;
    QToolButton *sbtnPlay = nullptr, *sbtnPause = nullptr, *sbtnStop = nullptr;
    QLabel *labPreviewTime = nullptr;
    void CreatePreviewPane();
    // Plays the current (first selected) task's source file from its start.
    void PreviewSelectedTask();
    // Stops a playing preview (a run does this before it starts).
    void StopPreview();
    void sbtnPlayClick();
    void sbtnPauseClick();
    void sbtnStopClick();
    void TrackBarTimer(qint64 currentPosition, qint64 stopPosition);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildToolbar();
    void buildMainArea();
    void buildProfilePane();
    void buildBottomRow();
    void connectHandlers();
    bool m_shownOnce = false;
};
