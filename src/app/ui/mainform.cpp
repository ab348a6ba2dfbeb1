#include "app/ui/mainform.h"

#include "app/ui/paintpacer.h"
#include "profiles/ui/editorstack.h"
#include "profiles/ui/valuelisteditor.h"
#include "settings/preferences.h"
#include "settings/windowlayout.h"
#include "shell/apperror.h"
#include "shell/applayout.h"
#include "shell/product.h"
#include "shell/startup.h"
#include "shell/ui/drawnicons.h"
#include "shell/ui/folderpicker.h"
#include "shell/ui/placedbutton.h"
#include "tasks/filetypes.h"
#include "tasks/taskintake.h"
#include "tasks/taskrecord.h"
#include "tasks/ui/listheader.h"
#include "tasks/ui/repaintbatcher.h"
#include "tasks/ui/textdelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

TSplitterBar::TSplitterBar(QWidget *parent) : QLabel(QStringLiteral("<>"), parent)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::SizeHorCursor);
    setFixedWidth(10);
    setMouseTracking(true);
}

void TSplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT dragged(static_cast<int>(event->position().x()), event->buttons(), event->modifiers());
}

// Captions end just before their controls, whatever width this platform's font gives them.
static void alignBefore(QLabel *caption, QWidget *control)
{
    const int w = caption->sizeHint().width();
    caption->setGeometry(control->x() - w - 3, caption->y(), w, caption->sizeHint().height());
}

// The header's sections in one colour, through its palette.
static void SetHeaderColour(QHeaderView *header, const QColor &colour)
{
    QPalette p = header->palette();
    p.setColor(QPalette::Button, colour);
    p.setColor(QPalette::Window, colour);
    header->setPalette(p);
}

TMainForm::TMainForm(const QString &appDir, const QStringList &args, QWidget *parent)
    : QMainWindow(parent), CommandLine(args)
{
    AppDir = AddTrailingBackslash(appDir);
    Layout = AppLayout::forProgramDir(AppDir);
    resize(790, 505);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    buildToolbar();
    buildMainArea();
    // The profile pane is as wide as its texts need (200 or more): the window is wider by
    // as much, so that the list and the bottom row keep their designed widths.
    resize(width() + panProfile->width() - 200, height());
    Memo1.setMaker([this] {
        auto *memo = new QPlainTextEdit(this);
        memo->hide();
        memo->installEventFilter(this);
        return memo;
    });
    timerTime = new QTimer(this);
    PaintPacer = new TPaintPacer(this);
    timerTime->setInterval(1000);
    connectHandlers();
    connectProfileHandlers();
    SetUpShortcuts();
    WatchRefusedTasks();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The children outlive the task list and go after the window's labels: an add still
    // going on, or a cell still being edited, must not reach them as they go.
    Intake->disconnect(this);
    vleOutput->disconnect(this);
}

ProfileEditors TMainForm::editors() const
{
    return ProfileEditors{vleVideo->rows(), vleAudio->rows(), vleAdvanced->rows()};
}

void TMainForm::buildToolbar()
{
    Toolbar1 = new QToolBar(this);
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(48, 48));
    Toolbar1->setContentsMargins(5, 5, 5, 5);
    Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    const auto button = [this](const QString &hint, DrawnIcon icon) {
        auto *b = new QToolButton(Toolbar1);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFixedSize(56, 54);
        b->setIconSize(QSize(48, 48));
        b->setIcon(MakeDrawnIcon(icon));
        b->setFocusPolicy(Qt::NoFocus);
        Toolbar1->addWidget(b);
        return b;
    };
    const auto gap = [this](int w) {
        auto *g = new QWidget(Toolbar1);
        g->setFixedWidth(w);
        Toolbar1->addWidget(g);
    };
    tbtnAddFile = button(QStringLiteral("Add Video Files"), DrawnIcon::AddFile);
    tbtnAddDir = button(QStringLiteral("Add Directory"), DrawnIcon::AddFolder);
    gap(8);
    tbtnUp = button(QStringLiteral("Move Up"), DrawnIcon::Up);
    tbtnDown = button(QStringLiteral("Move Down"), DrawnIcon::Down);
    tbtnRemove = button(QStringLiteral("Remove"), DrawnIcon::Remove);
    tbtnClear = button(QStringLiteral("Clear"), DrawnIcon::Clear);
    gap(8);
    tbtnStart = button(QStringLiteral("Start"), DrawnIcon::Play);
    tbtnStop = button(QStringLiteral("Stop"), DrawnIcon::Stop);
    tbtnPause = button(QStringLiteral("Pause"), DrawnIcon::Pause);
    tbtnPause->setCheckable(true);
    gap(12);
    tbtnSetting = button(QStringLiteral("Settings"), DrawnIcon::Settings);
    gap(8);
    tbtnAbout = button(QStringLiteral("About"), DrawnIcon::About);
    tbtnHelp = button(QStringLiteral("Help"), DrawnIcon::Help);
    for (QToolButton *b : {tbtnUp, tbtnDown, tbtnRemove, tbtnClear, tbtnStart, tbtnStop, tbtnPause})
        b->setEnabled(false);
    // 75 pixels high. Set last: a tool bar forgets its minimum size when its icon size is set.
    Toolbar1->setFixedHeight(75);
}

void TMainForm::buildMainArea()
{
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    panMain = new QWidget(central);
    auto *mainColumn = new QVBoxLayout(panMain);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    auto *listRow = new QHBoxLayout;
    listRow->setSpacing(0);
    panLeft = new QWidget(panMain);
    panLeft->setFixedWidth(10);
    listRow->addWidget(panLeft);
    ltvTask = new QTreeView(panMain);
    ltvTask->setHeader(new TListHeader(ltvTask));
    TaskRepaintBatcher = new TRepaintBatcher(ltvTask, Tasks.model());  // before the view hears of the model
    ltvTask->setModel(Tasks.model());
    Tasks.setMarkIcon(TaskModel::StatusMark::Warning, MakeDrawnIcon(DrawnIcon::Warning));
    ltvTask->setSelectionModel(Tasks.selection());
    auto *cells = new TTextDelegate(ltvTask);
    cells->setPathColumn(0);  // "Input File": the file name always shows
    ltvTask->setItemDelegate(cells);
    ltvTask->setRootIsDecorated(false);
    ltvTask->setItemsExpandable(false);
    ltvTask->setUniformRowHeights(true);
    ltvTask->setSortingEnabled(false);
    ltvTask->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ltvTask->setSelectionBehavior(QAbstractItemView::SelectRows);
    ltvTask->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ltvTask->setContextMenuPolicy(Qt::CustomContextMenu);
    ltvTask->header()->setStretchLastSection(false);
    ltvTask->header()->setSectionsMovable(false);
    for (int c = TaskList::VisibleColumns; c < TaskList::ColumnCount; ++c)
        ltvTask->setColumnHidden(c, true);
    ltvTask->installEventFilter(this);
    listRow->addWidget(ltvTask, 1);
    mainColumn->addLayout(listRow, 1);
    buildBottomRow();
    mainColumn->addWidget(panBottom);
    row->addWidget(panMain, 1);
    panMain->installEventFilter(this);

    panSplitter = new TSplitterBar(central);
    row->addWidget(panSplitter);

    buildProfilePane();
    row->addWidget(panProfile);
    setCentralWidget(central);
    setAcceptDrops(true);
}

void TMainForm::buildBottomRow()
{
    panBottom = new QWidget(panMain);
    panBottom->setFixedHeight(77);

    panBottomCenter = new QWidget(panBottom);
    panBottomCenter->setGeometry(0, 0, 607, 77);
    labProfile = new QLabel(QStringLiteral("Profile:"), panBottomCenter);
    labProfile->move(40, 16);
    cmbProfile = new QComboBox(panBottomCenter);
    cmbProfile->setGeometry(74, 13, 407, 21);
    bbtnSetting = PlacedButton(QStringLiteral("&Setting"), panBottomCenter, 490, 10);
    labOutputPath = new QLabel(QStringLiteral("Output Path:"), panBottomCenter);
    labOutputPath->move(12, 48);
    edtOutputdir = new QLineEdit(panBottomCenter);
    edtOutputdir->setGeometry(75, 43, 322, 21);
    bbtnBrowser = PlacedButton(QStringLiteral("&Browse"), panBottomCenter, 405, 41);
    bbtnOpen = PlacedButton(QStringLiteral("&Open"), panBottomCenter, 490, 40);
    alignBefore(labProfile, cmbProfile);
    alignBefore(labOutputPath, edtOutputdir);

    panBottomLeft = new QWidget(panBottom);
    panBottomLeft->setGeometry(0, 0, 607, 77);
    // Filled with the window colour, as the area around it is: a changed label or bar is
    // painted from here, not from the window down.
    panBottomLeft->setAutoFillBackground(true);
    const auto label = [this](const QString &text, int x, int y) {
        auto *l = new QLabel(text, panBottomLeft);
        l->move(x, y);
        return l;
    };
    labConverting = label(QStringLiteral("Converting:"), 11, 8);
    labConvertingFile = new TElideLabel(QStringLiteral("No File"), panBottomLeft);
    labConvertingFile->move(67, 8);
    labTimeElapsed = label(QStringLiteral("Time Elapsed:"), 298, 8);
    labElapsed = label(QStringLiteral("00:00:00"), 367, 8);
    labTimeRemaining = label(QStringLiteral("Time Remaining:"), 433, 8);
    labRemaining = label(QStringLiteral("00:00:00"), 515, 8);
    const auto bar = [this](int y) {
        auto *b = new QProgressBar(panBottomLeft);
        b->setGeometry(115, y, 430, 17);
        b->setRange(0, 100);
        b->setValue(0);
        b->setTextVisible(false);
        return b;
    };
    labCurrentProgress = label(QStringLiteral("Current Progress:"), 28, 29);
    pgbCurrent = bar(29);
    labCurProgress = label(QStringLiteral("0%"), 553, 31);
    labTotalProgressCaption = label(QStringLiteral("Total Progress:"), 38, 53);
    pgbTotal = bar(52);
    labTotalProgress = label(QStringLiteral("0%"), 553, 54);
    // A label whose text grows (the clock past 99 hours) asks for a new layout.
    panBottomLeft->installEventFilter(this);
    LayOutRunPanel(607);
}

// The width a label needs for its text, and at least for widest (the widest text it
// usually shows, so that the layout does not move with every new figure).
static int textWidth(const QLabel *l, const QString &widest = QString())
{
    // The panel is laid out again whenever a label's text changes, a few times a second
    // during a run: the widest samples are measured once for each font.
    static QHash<QString, int> sampleWidths;
    int widestWidth = 0;
    if (!widest.isEmpty()) {
        const QString key = l->font().key() + QLatin1Char('\n') + widest;
        auto it = sampleWidths.constFind(key);
        if (it == sampleWidths.constEnd())
            it = sampleWidths.insert(key, QFontMetrics(l->font()).horizontalAdvance(widest) + 2);
        widestWidth = *it;
    }
    return std::max(l->sizeHint().width(), widestWidth);
}

void TMainForm::LayOutRunPanel(int w)
{
    // Every label shows its whole text: widths come from the font, not from fixed numbers.
    // The design's places (bars from 115, percentages at W - 27) hold where the texts fit.
    constexpr int RightMargin = 4;   // between the right-most texts and the panel's edge
    constexpr int CaptionGap = 3;    // between a caption and what it names
    constexpr int GroupGap = 16;     // between "Time Elapsed: ..." and "Time Remaining: ..."
    constexpr int MinFileWidth = 40;
    constexpr int MinBarWidth = 40;
    const QString clockSample = QStringLiteral("00:00:00");
    const int h = labConverting->sizeHint().height();

    // Lines 2 and 3: caption, bar, percentage ("100%" at the most).
    const int percent = std::max(textWidth(labCurProgress, QStringLiteral("100%")),
                                 textWidth(labTotalProgress, QStringLiteral("100%")));
    const int percentLeft = w - std::max(27, percent + RightMargin);
    // The texts that change during a run take places of a fixed size, so that a new
    // percentage or file name doesn't lay the panel out again ("100%" is the widest
    // percentage; a long file name is shortened to its place).
    const auto place = [](QWidget *label, int x, int y, int width, int height) {
        label->setFixedSize(std::max(0, width), std::max(0, height));
        label->move(x, y);
    };
    place(labCurProgress, percentLeft, 31, percent, h);
    place(labTotalProgress, percentLeft, 54, percent, h);
    const int captions = std::max(textWidth(labCurrentProgress), textWidth(labTotalProgressCaption));
    const int barLeft = std::max(115, 11 + captions + CaptionGap);
    pgbCurrent->setGeometry(barLeft, 29, std::max(0, percentLeft - 8 - barLeft), 17);
    pgbTotal->setGeometry(barLeft, 52, std::max(0, percentLeft - 8 - barLeft), 17);
    labCurrentProgress->setGeometry(barLeft - CaptionGap - textWidth(labCurrentProgress), 29 + (17 - h) / 2,
                                    textWidth(labCurrentProgress), h);
    labTotalProgressCaption->setGeometry(barLeft - CaptionGap - textWidth(labTotalProgressCaption),
                                         52 + (17 - h) / 2, textWidth(labTotalProgressCaption), h);

    // Line 1: "Converting:" and the file name from the left, the clock from the right edge;
    // the file name takes the room between them (shortened in the middle when it must be).
    const int clock = std::max(textWidth(labElapsed, clockSample), textWidth(labRemaining, clockSample));
    int x = w - RightMargin - clock;
    labRemaining->setGeometry(x, 8, clock, h);
    x -= CaptionGap + textWidth(labTimeRemaining);
    labTimeRemaining->setGeometry(x, 8, textWidth(labTimeRemaining), h);
    x -= GroupGap + clock;
    labElapsed->setGeometry(x, 8, clock, h);
    x -= CaptionGap + textWidth(labTimeElapsed);
    labTimeElapsed->setGeometry(x, 8, textWidth(labTimeElapsed), h);
    const int fileLeft = std::max(67, 11 + textWidth(labConverting) + CaptionGap);
    labConverting->setGeometry(fileLeft - CaptionGap - textWidth(labConverting), 8, textWidth(labConverting), h);
    place(labConvertingFile, fileLeft, 8, x - 9 - fileLeft, h);

    // The main area is kept wide enough for all of it.
    const int clockGroup = w - RightMargin - x;
    const int line1 = fileLeft + MinFileWidth + 9 + clockGroup + RightMargin;
    const int line2 = barLeft + MinBarWidth + 8 + std::max(27, percent + RightMargin);
    panBottom->setMinimumWidth(std::max(line1, line2));
}

void TMainForm::buildProfilePane()
{
    panProfile = new QWidget(this);
    panProfile->setFixedWidth(FirstProfilePaneWidth());
    auto *column = new QVBoxLayout(panProfile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Vertical, panProfile);
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    column->addWidget(Splitter1);

    auto *top = new QWidget(Splitter1);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(0);
    gpbProfile = new QGroupBox(QStringLiteral("Profile Detail"), top);
    auto *groupColumn = new QVBoxLayout(gpbProfile);
    groupColumn->setContentsMargins(2, 2, 2, 2);
    auto *stack = new TEditorStack(gpbProfile);
    stack->setFrameShape(QFrame::NoFrame);
    sbxProfile = stack;
    const int keyWidth = ProfileKeyColumnWidth();
    vleOutput = stack->addGroup(QStringLiteral("Output"),
                                {QStringLiteral("New Filename"), QStringLiteral("Start Time"), QStringLiteral("End Time")},
                                &panOutput, keyWidth);
    btnOutput = panOutput->foldButton();
    stack->addProfileGroups({vleVideo, panVideo, btnVideo}, {vleAudio, panAudio, btnAudio},
                            {vleAdvanced, panAdvanced, btnAdvanced}, keyWidth);
    stack->finish();
    groupColumn->addWidget(sbxProfile);
    topRow->addWidget(gpbProfile, 1);
    panRight = new QWidget(top);
    panRight->setFixedWidth(10);
    topRow->addWidget(panRight);

    panPreview = new QWidget(Splitter1);
    panPreview->setMinimumHeight(40);
    Splitter1->addWidget(top);
    Splitter1->addWidget(panPreview);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({300, 177});
    CreatePreviewPane();
}

void TMainForm::connectHandlers()
{
    connect(panSplitter, &TSplitterBar::dragged, this, &TMainForm::panSplitterMouseMove);
    connect(btnOutput, &QPushButton::clicked, this, &TMainForm::btnOutputClick);
    connect(btnVideo, &QPushButton::clicked, this, &TMainForm::btnVideoClick);
    connect(btnAudio, &QPushButton::clicked, this, &TMainForm::btnAudioClick);
    connect(btnAdvanced, &QPushButton::clicked, this, &TMainForm::btnAdvancedClick);
    connect(panOutput, &THeaderBar::doubleClicked, this, &TMainForm::btnOutputClick);
    connect(panVideo, &THeaderBar::doubleClicked, this, &TMainForm::btnVideoClick);
    connect(panAudio, &THeaderBar::doubleClicked, this, &TMainForm::btnAudioClick);
    connect(panAdvanced, &THeaderBar::doubleClicked, this, &TMainForm::btnAdvancedClick);
    connect(bbtnBrowser, &QPushButton::clicked, this, &TMainForm::bbtnBrowserClick);
    connect(bbtnOpen, &QPushButton::clicked, this, &TMainForm::bbtnOpenClick);
    connect(tbtnHelp, &QToolButton::clicked, this, &TMainForm::tbtnHelpClick);
    connect(tbtnAddFile, &QToolButton::clicked, this, &TMainForm::tbtnAddFileClick);
    connect(tbtnAddDir, &QToolButton::clicked, this, &TMainForm::tbtnAddDirClick);
    connect(tbtnUp, &QToolButton::clicked, this, &TMainForm::tbtnUpClick);
    connect(tbtnDown, &QToolButton::clicked, this, &TMainForm::tbtnDownClick);
    connect(tbtnRemove, &QToolButton::clicked, this, &TMainForm::tbtnRemoveClick);
    connect(tbtnClear, &QToolButton::clicked, this, &TMainForm::tbtnClearClick);
    connect(tbtnStart, &QToolButton::clicked, this, &TMainForm::tbtnStartClick);
    connect(tbtnStop, &QToolButton::clicked, this, &TMainForm::tbtnStopClick);
    connect(tbtnPause, &QToolButton::clicked, this, &TMainForm::tbtnPauseClick);
    connect(tbtnSetting, &QToolButton::clicked, this, &TMainForm::tbtnSettingClick);
    connect(tbtnAbout, &QToolButton::clicked, this, &TMainForm::tbtnAboutClick);
    connect(bbtnSetting, &QPushButton::clicked, this, &TMainForm::bbtnSettingClick);
    connect(cmbProfile, qOverload<int>(&QComboBox::activated), this, [this](int) { cmbProfileChange(); });
    connect(timerTime, &QTimer::timeout, this, &TMainForm::timerTimeTimer);
    connectTaskHandlers();
}

void TMainForm::FormCreate()
{
    // 1-3: the program directory, the output folder and the encoder (the program folder
    // and the encoder beside it when portable).
    edtOutputdir->setText(Layout.defaultOutputDir());
    EncoderPath = Layout.encoderPathOrDefault();
    // An installed program's first start: the user's preferences begin as the shipped ones.
    try {
        SeedPreferences(Layout);
    } catch (const AppError &e) {
        qWarning("%s", qPrintable(e.text()));
    }
    // 4: header colour of the task list.
    // A palette rather than a style sheet: a style-sheeted header is drawn through the
    // style sheet machinery on every repaint, which made each added row costly.
    SetHeaderColour(ltvTask->header(), QColor(243, 243, 243));
    // 5: the version, through the store (which rewrites the file).
    QString versionError;
    VersionText = ReadVersionText(Layout.configDir(), &versionError);
    // 6-8: product texts, help file, titles.
    HelpFile = AppDir + Product::HelpFileName;
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(Product::Name);
    setWindowTitle(Product::Name + QLatin1Char(' ') + QLatin1Char('V') + VersionText);
    // 9: supported extensions, folder mask and the open dialog's filter.
    InputExts = DefaultInputExts();
    FolderMask = BuildFolderMask(InputExts);
    OpenFilter = BuildOpenFilter(InputExts);
    // 10: the profile chooser, nothing chosen yet.
    for (const QString &name : ProfileNamesIn(Layout.profileDirs()))
        cmbProfile->addItem(name);
    cmbProfile->setCurrentIndex(-1);
    // 11: the command line's paths; they are added once the window shows (see showEvent),
    // so the window appears at once and the list fills while the user watches.
    CommandLine = CommandLinePaths(CommandLine, &CommandLineError);
    // 12: the list commands.
    EnableListCommandsIfAny();
    // 13: drops are taken by dragEnterEvent / dropEvent.
    // 14: the bottom row: the progress panel shows only during a run.
    panBottomCenter->setFixedWidth(607);
    panBottomLeft->setFixedWidth(607);
    panBottomLeft->hide();
    // 15: column widths.
    const int widths[] = {260, 90, 80, 100};
    for (int c = 0; c < 4; ++c)
        ltvTask->setColumnWidth(c, widths[c]);
    // The list remembers its width from its first layout on (see ltvTaskResize).
    ltvTaskRememberedWidth = -1;
}

void TMainForm::EnableListCommandsIfAny()
{
    if (RunAfterIntake || (Run && Run->isRunning()))
        return;
    if (Tasks.count() > 0)
        SetListCommandsEnabled(true);
}

void TMainForm::SetListCommandsEnabled(bool enabled)
{
    for (QToolButton *b : {tbtnUp, tbtnDown, tbtnRemove, tbtnClear, tbtnStart})
        b->setEnabled(enabled);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
        QTimer::singleShot(0, this, [this] {
            CommandLineIntake();
            if (OfferRestoreOnShow)
                OfferLastSessionTasks();  // asked while the command line's files are added
        });
    }
}

void TMainForm::FormShow()
{
    LoadPreferences();
    // Nothing converts or probes without an encoder: say so once, at the first showing.
    if (Layout.encoderPath().isEmpty()) {
        QMessageBox box(QMessageBox::Information, Product::Name,
                        QStringLiteral("No encoder was found: there is no wmaspi.dll beside the program and no "
                                       "ffmpeg on PATH. Install ffmpeg to convert videos."),
                        QMessageBox::Ok, this);
        box.exec();
    }
}

void TMainForm::FormClose()
{
    SavePreferences();
    SaveLayout();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!AskStopRunBeforeClose()) {
        event->ignore();  // the run goes on
        return;
    }
    // Closing ends an add in progress with the program: no probe goes on unseen, and a
    // run waiting for the add does not begin.
    RunAfterIntake = false;
    EndIntake();
    StopRunBeforeClose();
    KeepListAtClose();
    FormClose();
    QMainWindow::closeEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    GrowProfilePane();
    FormResize();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ltvTask && event->type() == QEvent::Resize)
        ltvTaskResize();
    // The bottom row follows the main area also when the splitter bar changes its width.
    if (watched == panMain && event->type() == QEvent::Resize)
        FormResize();
    if (watched == panBottomLeft && event->type() == QEvent::LayoutRequest)
        LayOutRunPanel(panBottomLeft->width());
    if (watched == Memo1.made() && event->type() == QEvent::Show)
        ShowMemo1Text();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormResize()
{
    // Widths are held at 0 at the least: a very narrow window cannot take negative sizes.
    const auto fixWidth = [](QWidget *widget, int px) { widget->setFixedWidth(std::max(0, px)); };
    const int w = panMain->width();
    fixWidth(panBottomCenter, w);
    fixWidth(panBottomLeft, w);
    bbtnSetting->move(w - 90, bbtnSetting->y());
    fixWidth(cmbProfile, bbtnSetting->x() - 83);
    bbtnOpen->move(w - 90, bbtnOpen->y());
    bbtnBrowser->move(bbtnOpen->x() - 85, bbtnBrowser->y());
    fixWidth(edtOutputdir, bbtnBrowser->x() - 83);
    LayOutRunPanel(w);
}

void TMainForm::ltvTaskResize()
{
    const int current = ltvTask->width();
    const int d = WidthChange(ltvTaskRememberedWidth, current, !ltvTask->isVisible() && !ColumnsShareFirstLayout);
    if (d == 0)
        return;
    const double shares[] = {0.49, 0.17, 0.15, 0.19};
    for (int c = 0; c < 4; ++c)
        ltvTask->setColumnWidth(c, ltvTask->columnWidth(c) + static_cast<int>(std::nearbyint(d * shares[c])));
}

void TMainForm::panSplitterMouseMove(int x, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Only a drag with the left button alone: no other button and no modifier key held.
    const Qt::KeyboardModifiers keys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (buttons != Qt::LeftButton || (modifiers & keys) || x == 0)
        return;
    // The pane is kept within the window: at least 20 pixels, and the main area keeps the
    // width its bottom row needs (at least 20).
    const int mainMin = std::max(20, panMain->minimumSizeHint().width());
    const int maxWidth = std::max(20, centralWidget()->width() - panSplitter->width() - mainMin);
    const int width = std::clamp(panProfile->width() - x + 5, 20, maxWidth);
    panProfile->setFixedWidth(width);
}

void TMainForm::btnOutputClick() { FoldEditor(btnOutput, vleOutput); }
void TMainForm::btnVideoClick() { FoldEditor(btnVideo, vleVideo); }
void TMainForm::btnAudioClick() { FoldEditor(btnAudio, vleAudio); }
void TMainForm::btnAdvancedClick() { FoldEditor(btnAdvanced, vleAdvanced); }

void TMainForm::bbtnBrowserClick()
{
    QString folder = LastBrowseFolder;
    if (BrowseForFolder(this, QStringLiteral("Select the output directory."), QString(), folder)) {
        edtOutputdir->setText(AddTrailingBackslash(folder));
        LastBrowseFolder = folder;
    }
}

void TMainForm::bbtnOpenClick()
{
    const QString dir = edtOutputdir->text();
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        OpenInDesktop(dir, QStringLiteral("the output folder"));
}

void TMainForm::tbtnHelpClick()
{
    // The help file beside the program when there is one, otherwise the manual shipped with
    // the program.
    const QString path = QFileInfo(HelpFile).isFile() ? HelpFile : Layout.manualPath();
    OpenInDesktop(path, QStringLiteral("the help"));
}

void TMainForm::OpenInDesktop(const QString &path, const QString &what)
{
    // False when the desktop has no program for it (no xdg-open, no handler): the request
    // would otherwise fail with a line on stderr only.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    ShowRunMessage(QMessageBox::Warning, Product::Name,
                   QStringLiteral("No program could be found to open %1:\n%2\n\nOpen it yourself, or install "
                                  "xdg-utils.")
                       .arg(what, path));
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && ltvTask->isEnabled())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    DropPaths(paths);
}
