/*
 * Builds and runs the settings dialog: a General page whose controls hold the preferences, and a
 * Profiles page of three value-list editors that is made only on first need. The constructor
 * builds the General page and the buttons, installs default pickers in RunSaveDialog and
 * BrowseFolder, then loads the preferences through FormCreate. setVisible, editors and ProfilePath
 * each call BuildProfilesPage first, so the Profiles widgets exist before anything touches them.
 * Each preference read or write opens a fresh TNewInifile on m_layout.preferencesPath() and hands
 * it to SaveAndFree. OK saves the preferences and the chosen profile, and closes only when
 * ReportErrors signals success.
 */
#include "settings/ui/settingform.h"

#include "profiles/newinifile.h"
#include "profiles/ui/editorstack.h"
#include "profiles/ui/valuelisteditor.h"
#include "shell/apperror.h"
#include "shell/ui/drawnicons.h"
#include "shell/ui/folderpicker.h"
#include "shell/ui/placedbutton.h"
#include "shell/ui/reporterrors.h"
#include "tasks/taskrecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The width handed to TEditorStack::addProfileGroups for all three profile editors.
constexpr int kKeyColumnWidth = 160;

void fitHeight(TValueListEditor *editor)
{
    // One RowHeight plus one pixel per shown row; e.g. with a RowHeight of 18 and 5 shown rows the
    // height becomes 95.
    editor->rows()->setHeight((EditorRows::RowHeight + 1) * editor->rows()->shownRowCount());
}

// A label in the first column and a field of its own width after it, the rest of the
// row empty.
void addLabelledField(QGridLayout *grid, int row, QLabel *label, QWidget *field)
{
    auto *fieldRow = new QHBoxLayout;
    fieldRow->addWidget(field);
    // The stretch takes the row's spare width, so the field keeps its own size instead of widening
    // to the column.
    fieldRow->addStretch(1);
    grid->addWidget(label, row, 0);
    // Spanning columns 1 and 2 lines the field up under the output-path edit and the browse button
    // of row 0.
    grid->addLayout(fieldRow, row, 1, 1, 2);
}
}  // namespace

// m_layout is taken from host->hostLayout() and held by value, so host must not be null here even
// though later handlers test host(); every path the dialog reads or writes comes from this member.
TSettingForm::TSettingForm(TDialogHost *host) : THostedDialog(host), m_layout(host->hostLayout())
{
    MakeFixedDialog(QStringLiteral("Settings"), 391, 498);

    pgcSetting = new QTabWidget(this);
    pgcSetting->setGeometry(4, 4, 383, 452);
    tabGeneral = new QWidget;
    tabProfiles = new QWidget;
    // The spaces around the titles widen the tabs.
    pgcSetting->addTab(tabGeneral, QStringLiteral("     General     "));
    pgcSetting->addTab(tabProfiles, QStringLiteral("     Profiles     "));
    // The General controls hold the live preferences from the start; the Profiles page
    // (three editors) is made when first needed (BuildProfilesPage).
    buildGeneralPage();

    btnDefault = PlacedButton(QStringLiteral("&Load Default"), this, 8, 464, 95);
    btnOK = PlacedButton(QStringLiteral("&OK"), this, 220, 464);
    // As the default button, Enter in any field of the dialog presses OK.
    btnOK->setDefault(true);
    btnCancel = PlacedButton(QStringLiteral("&Cancel"), this, 305, 464);

    // Runs the picker modally and returns its first selected file; value(0) gives an empty string
    // when nothing is selected, which callers treat as a cancel.
    RunSaveDialog = [](QFileDialog &dialog) {
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // Its bool result tells sbtnBrowseClick whether folder was filled.
    BrowseFolder = [](QWidget *owner, const QString &title, QString &folder) {
        return BrowseForFolder(owner, title, QString(), folder);
    };

    connect(btnOK, &QPushButton::clicked, this, &TSettingForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TSettingForm::btnCancelClick);
    connect(btnDefault, &QPushButton::clicked, this, &TSettingForm::btnDefaultClick);
    // sbtnBrowse exists because buildGeneralPage ran above; the Profiles page's buttons are
    // connected later in BuildProfilesPage, once they exist.
    connect(sbtnBrowse, &QToolButton::clicked, this, &TSettingForm::sbtnBrowseClick);
    // Runs last, after every General control exists; edtOutputDir is still empty here, and
    // FormShow fills it when the dialog appears.
    FormCreate();
}

void TSettingForm::BuildProfilesPage()
{
    // cmbProfile is null until the page is built, so it serves as the built flag; repeat calls
    // return here and never add connections or chooser items twice.
    if (cmbProfile)
        return;
    buildProfilesPage();
    // activated fires only on a user's choice, not on setCurrentIndex, so the -1 below loads no
    // profile.
    connect(cmbProfile, qOverload<int>(&QComboBox::activated), this, [this](int) { cmbProfileChange(); });
    connect(btnSaveAs, &QPushButton::clicked, this, &TSettingForm::btnSaveAsClick);
    connect(btnVideo, &QPushButton::clicked, this, &TSettingForm::btnVideoClick);
    connect(btnAudio, &QPushButton::clicked, this, &TSettingForm::btnAudioClick);
    connect(btnAdvanced, &QPushButton::clicked, this, &TSettingForm::btnAdvancedClick);
    connect(vleVideo, &TValueListEditor::mousePressed, this, &TSettingForm::vleVideoMouseDown);
    connect(vleAudio, &TValueListEditor::mousePressed, this, &TSettingForm::vleAudioMouseDown);
    connect(vleAdvanced, &TValueListEditor::mousePressed, this, &TSettingForm::vleAdvancedMouseDown);
    // The chooser lists the main window's profiles, nothing chosen yet.
    if (host())
        cmbProfile->addItems(host()->profileNames());
    // With -1 the chooser's text is empty until the user picks a profile.
    cmbProfile->setCurrentIndex(-1);
}

void TSettingForm::setVisible(bool visible)
{
    // Made before the dialog first shows, so that the page shows with it.
    if (visible)
        BuildProfilesPage();
    QDialog::setVisible(visible);
}

void TSettingForm::buildGeneralPage()
{
    // Three columns: labels, fields (column 1, the only one that stretches) and the browse button;
    // full-width rows span all three.
    auto *grid = new QGridLayout(tabGeneral);
    grid->setContentsMargins(12, 16, 12, 12);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    labOutputDir = new QLabel(QStringLiteral("Default Output Path:"), tabGeneral);
    edtOutputDir = new QLineEdit(tabGeneral);
    sbtnBrowse = new QToolButton(tabGeneral);
    sbtnBrowse->setIcon(MakeDrawnIcon(DrawnIcon::Folder));
    sbtnBrowse->setFixedSize(23, 22);
    sbtnBrowse->setAutoRaise(true);
    sbtnBrowse->setToolTip(QStringLiteral("Select the output directory."));
    grid->addWidget(labOutputDir, 0, 0);
    grid->addWidget(edtOutputDir, 0, 1);
    grid->addWidget(sbtnBrowse, 0, 2);

    labSyn = new QLabel(QStringLiteral("Synchronization Mode:"), tabGeneral);
    cmbSyn = new QComboBox(tabGeneral);
    // generalSettings stores the position in this list as synMode: 0 Auto, 1 Force Mode, 2
    // Progressive Mode.
    cmbSyn->addItems({QStringLiteral("Auto"), QStringLiteral("Force Mode"), QStringLiteral("Progressive Mode")});
    addLabelledField(grid, 1, labSyn, cmbSyn);

    chkOpenDir = new QCheckBox(QStringLiteral("Open the output directory when the task is completed. "), tabGeneral);
    chkExit = new QCheckBox(QStringLiteral("Exit the program when the task is completed."), tabGeneral);
    chkTurnoff = new QCheckBox(QStringLiteral("Turn off the computer when the task is completed."), tabGeneral);
    grid->addWidget(chkOpenDir, 2, 0, 1, 3);
    grid->addWidget(chkExit, 3, 0, 1, 3);
    grid->addWidget(chkTurnoff, 4, 0, 1, 3);

    gpbOverwrite = new QGroupBox(QStringLiteral("Output File Overwrite"), tabGeneral);
    auto *groupColumn = new QVBoxLayout(gpbOverwrite);
    // Both radio buttons have gpbOverwrite as parent, so Qt's auto-exclusivity keeps at most one
    // of them checked.
    rdbOverWrite = new QRadioButton(QStringLiteral("Overwrite"), gpbOverwrite);
    rdbRename = new QRadioButton(QStringLiteral("Not overwrite (Rename to <Filename> + Index"), gpbOverwrite);
    groupColumn->addWidget(rdbOverWrite);
    groupColumn->addWidget(rdbRename);
    grid->addWidget(gpbOverwrite, 5, 0, 1, 3);

    labJobs = new QLabel(QStringLiteral("Simultaneous conversions:"), tabGeneral);
    spnJobs = new QSpinBox(tabGeneral);
    spnJobs->setRange(1, MaxSimultaneousConversions());
    spnJobs->setToolTip(QStringLiteral("How many files are converted at the same time, each by its own encoder."));
    addLabelledField(grid, 6, labJobs, spnJobs);
    chkVerify = new QCheckBox(QStringLiteral("Check each output by decoding it"), tabGeneral);
    chkVerify->setToolTip(QStringLiteral("After a file is converted it is decoded once more, whole; a file that does "
                                         "not decode is reported as failed. Converting takes longer."));
    grid->addWidget(chkVerify, 7, 0, 1, 3);
    // Row 8 is empty and takes the spare height, keeping the controls packed at the top.
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);

    // The built-in values, until the preferences are read.
    cmbSyn->setCurrentIndex(0);
    chkOpenDir->setChecked(true);
    rdbOverWrite->setChecked(true);
}

void TSettingForm::buildProfilesPage()
{
    auto *column = new QVBoxLayout(tabProfiles);
    column->setContentsMargins(6, 8, 6, 6);
    column->setSpacing(6);
    auto *chooserRow = new QHBoxLayout;
    cmbProfile = new QComboBox(tabProfiles);
    btnSaveAs = new QPushButton(QStringLiteral("&Save as..."), tabProfiles);
    btnSaveAs->setFixedSize(75, 25);
    // Stretch 1 gives the chooser all the width the fixed-size Save as button leaves.
    chooserRow->addWidget(cmbProfile, 1);
    chooserRow->addWidget(btnSaveAs);
    column->addLayout(chooserRow);

    // Only the small buttons fold here; a double-click on a header bar does nothing.
    auto *stack = new TEditorStack(tabProfiles);
    sbxProfile = stack;
    // The editor, header and button members are still null when passed here; BuildProfilesPage
    // connects them as soon as this returns, so this call is what sets them.
    stack->addProfileGroups({vleVideo, panVideo, btnVideo}, {vleAudio, panAudio, btnAudio},
                            {vleAdvanced, panAdvanced, btnAdvanced}, kKeyColumnWidth);
    stack->finish();
    // Stretch 1 lets the editor stack take all the height below the chooser row.
    column->addWidget(sbxProfile, 1);
}

ProfileEditors TSettingForm::editors()
{
    // Builds the page first, so the three editors exist before their rows are taken.
    BuildProfilesPage();
    return ProfileEditors{vleVideo->rows(), vleAudio->rows(), vleAdvanced->rows()};
}

QString TSettingForm::ProfilePath()
{
    BuildProfilesPage();
    // The chooser's text, empty while nothing is chosen, is looked up in profileDirs(): only the
    // user's folder in a portable layout, otherwise the shipped folder and then the user's.
    return ProfilePathIn(m_layout.profileDirs(), cmbProfile->currentText());
}

GeneralSettings TSettingForm::generalSettings() const
{
    // overwrite comes from rdbOverWrite alone, because its partner is always the opposite.
    GeneralSettings s;
    s.outputPath = edtOutputDir->text();
    s.synMode = cmbSyn->currentIndex();
    s.openDir = chkOpenDir->isChecked();
    s.exitApp = chkExit->isChecked();
    s.turnOff = chkTurnoff->isChecked();
    s.overwrite = rdbOverWrite->isChecked();
    s.jobs = spnJobs->value();
    s.verify = chkVerify->isChecked();
    return s;
}

void TSettingForm::setGeneralSettings(const GeneralSettings &s)
{
    edtOutputDir->setText(s.outputPath);
    // A position outside the list leaves the chooser without a selection.
    cmbSyn->setCurrentIndex(s.synMode);
    chkOpenDir->setChecked(s.openDir);
    chkExit->setChecked(s.exitApp);
    chkTurnoff->setChecked(s.turnOff);
    // The two radio buttons are always each other's opposite.
    (s.overwrite ? rdbOverWrite : rdbRename)->setChecked(true);
    // QSpinBox clamps the value into [1, MaxSimultaneousConversions()], so an out-of-range count
    // from the store never reaches the control.
    spnJobs->setValue(s.jobs);
    chkVerify->setChecked(s.verify);
}

// Errors from reading the preferences are reported instead of leaving the constructor, so the
// dialog is still made, holding the built-in values.
void TSettingForm::FormCreate() { ReportErrors([this] { LoadSettings(); }); }

void TSettingForm::FormShow()
{
    // Copies the main window's output folder each time the dialog shows, so a path edited and then
    // cancelled is replaced on the next visit.
    if (host())
        edtOutputDir->setText(host()->outputFolderText());
}

void TSettingForm::LoadSettings()
{
    // A new store on the preferences file for this single read; SaveAndFree disposes of it
    // afterwards.
    TNewInifile *store = new TNewInifile(m_layout.preferencesPath());
    GeneralSettings s = ReadGeneralSettings(*store, PrefsMainSection, m_layout.defaultOutputDir());
    // The output folder is not loaded here: showing the dialog copies the main window's.
    s.outputPath = edtOutputDir->text();
    setGeneralSettings(s);
    SaveAndFree(store);
}

void TSettingForm::SaveSettings()
{
    TNewInifile *store = new TNewInifile(m_layout.preferencesPath());
    // Any error from writing or from SaveAndFree propagates to btnOKClick, whose ReportErrors
    // shows it.
    WriteSettings(*store, generalSettings());
    SaveAndFree(store);
}

void TSettingForm::btnDefaultClick()
{
    // Yes is the default button, so Enter confirms.
    const auto answer = QMessageBox::question(this, QStringLiteral("Load Default"),
                                              QStringLiteral("Are you sure to load the default preferences?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    ReportErrors([this] {
        TNewInifile *store = new TNewInifile(m_layout.preferencesPath());
        // The values come from the store's default section, not from the built-in values of
        // buildGeneralPage; unlike LoadSettings, this also replaces the output path.
        setGeneralSettings(ReadGeneralSettings(*store, PrefsDefaultSection, m_layout.defaultOutputDir()));
        SaveAndFree(store);
    });
}

void TSettingForm::btnOKClick()
{
    // The steps run in order: output folder to the main window, preferences, then the profile. An
    // exception at any step skips the rest and makes ReportErrors return false.
    const bool saved = ReportErrors([this] {
        if (host())
            host()->setOutputFolderText(edtOutputDir->text());
        SaveSettings();
        // A shipped profile of an installed program is written as the user's copy.
        const QString path = ProfilePath();
        // Only an existing profile file is written; a chooser name with no file behind it saves no
        // profile.
        if (ProfileFileExists(path))
            ::SaveEditorsToUserProfile(m_layout, path, editors());
        // The main window shows the profile just written: it reloads it.
        if (host() && host()->currentProfileName() == cmbProfile->currentText())
            host()->reloadProfile();
    });
    // A failed save keeps the dialog open, so the user sees that nothing was kept.
    if (saved)
        close();
}

void TSettingForm::btnCancelClick() { close(); }

void TSettingForm::sbtnBrowseClick()
{
    QString folder;
    // Only a chosen folder replaces the text, with a trailing separator added; a cancelled picker
    // leaves it unchanged.
    if (BrowseFolder(this, QStringLiteral("Select the output directory."), folder))
        edtOutputDir->setText(AddTrailingBackslash(folder));
}

void TSettingForm::cmbProfileChange()
{
    const QString path = ProfilePath();
    // A choice with no file behind it leaves the editors showing the previous profile.
    if (ProfileFileExists(path))
        ReportErrors([&] { LoadProfileIntoEditors(path); });
}

void TSettingForm::LoadProfileIntoEditors(const QString &path)
{
    if (!ProfileFileExists(path))
        return;
    // Direct callers may reach here before the page is shown.
    BuildProfilesPage();
    try {
        ::LoadProfileIntoEditors(path, editors(), nullptr, ::RewritesOnLoad(m_layout, path));
    } catch (const FileError &) {
        // Every row is loaded; only the rewrite of the file failed. The editors show
        // what they hold.
        for (TValueListEditor *e : {vleVideo, vleAudio, vleAdvanced})
            fitHeight(e);
        throw;
    }
}

void TSettingForm::SaveEditorsToProfile(const QString &path) { ::SaveEditorsToProfile(path, editors()); }

void TSettingForm::SaveProfileAs(const QString &source, const QString &target)
{
    const QFileInfo from(source);
    // A source that does not exist or is not a regular file saves nothing.
    if (!from.isFile())
        return;
    // Saving a profile onto itself must not copy it over itself (which would lose it):
    // the choices are written into it as "&OK" does.
    const QFileInfo to(target);
    // canonicalFilePath resolves links and ".." parts, so two spellings of one file match; it is
    // empty for a missing file, hence the exists test on the target.
    if (to.exists() && to.canonicalFilePath() == from.canonicalFilePath()) {
        SaveEditorsToProfile(target);
        return;
    }
    ::SaveProfileAs(source, target, editors());
}

void TSettingForm::btnSaveAsClick()
{
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Profiles (*.apf)"));
    dialog.setDefaultSuffix(QStringLiteral("apf"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The dialog opens in the folder the program reads the user's profiles from.
    QDir().mkpath(m_layout.userProfilesDir());
    dialog.setDirectory(m_layout.userProfilesDir());
    const QString target = RunSaveDialog(dialog);
    // Empty means the picker was cancelled.
    if (target.isEmpty())
        return;
    // The chosen name gets the profile extension and is passed through UserProfileTarget; the
    // source is the chooser's current profile.
    ReportErrors([&] { SaveProfileAs(ProfilePath(), ::UserProfileTarget(m_layout, WithProfileExt(target))); });
}

// Each fold button folds its own editor through FoldEditor.
void TSettingForm::btnVideoClick() { FoldEditor(btnVideo, vleVideo); }
void TSettingForm::btnAudioClick() { FoldEditor(btnAudio, vleAudio); }
void TSettingForm::btnAdvancedClick() { FoldEditor(btnAdvanced, vleAdvanced); }

void TSettingForm::RepaintEditors()
{
    // Before the Profiles page exists there is nothing to repaint; vleVideo stands for all three,
    // because they are made together.
    if (!vleVideo)
        return;
    for (TValueListEditor *e : {vleVideo, vleAudio, vleAdvanced})
        e->viewport()->repaint();
}

void TSettingForm::vleVideoMouseDown() { RepaintEditors(); }
void TSettingForm::vleAudioMouseDown() { RepaintEditors(); }
void TSettingForm::vleAdvancedMouseDown() { RepaintEditors(); }
