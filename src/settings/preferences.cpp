/*
 * Moves the values of the preferences file between an ini store and plain structs. Reads fall back
 * to each section's built-in values from DefaultGeneralSettings and hold the job count within
 * range; both writers end with WriteModeAndActions, and WritePreferences differs from
 * WriteSettings only in writing "Profile" first. The profile name is percent-encoded on write and
 * decoded on read, and StoredProfileIndex prefers that name over the stored position.
 * SeedPreferences copies the shipped file into the user's configuration folder when an installed
 * layout has none yet.
 */
#include "settings/preferences.h"

#include "profiles/newinifile.h"
#include "shell/apperror.h"
#include "shell/applayout.h"
#include "shell/filecopy.h"
#include "shell/product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace {
const QString kOutputPath = QStringLiteral("Output Path");
const QString kProfile = QStringLiteral("Profile");
const QString kProfileName = QStringLiteral("Profile Name");
const QString kSynMode = QStringLiteral("Syn Mode");
const QString kOpenDir = QStringLiteral("Auto Open Dir");
const QString kExit = QStringLiteral("Auto Exit");
const QString kTurnOff = QStringLiteral("Auto Turn Off");
const QString kOverwrite = QStringLiteral("Overwrite");
const QString kJobs = QStringLiteral("Simultaneous Conversions");
const QString kVerify = QStringLiteral("Verify Outputs");

// Everything after "Output Path", shared by both writers.
void WriteModeAndActions(TNewInifile &store, const GeneralSettings &s)
{
    store.WriteInteger(PrefsMainSection, kSynMode, s.synMode);
    store.WriteBool(PrefsMainSection, kOpenDir, s.openDir);
    store.WriteBool(PrefsMainSection, kExit, s.exitApp);
    store.WriteBool(PrefsMainSection, kTurnOff, s.turnOff);
    store.WriteBool(PrefsMainSection, kOverwrite, s.overwrite);
    // Used as the read default: a result that differs from it means the key is already in the
    // file, so a job count of 1 is written only where the key already exists.
    const QString absent = QStringLiteral("\x01");
    if (s.jobs != 1 || store.ReadString(PrefsMainSection, kJobs, absent) != absent)
        store.WriteInteger(PrefsMainSection, kJobs, s.jobs);
    // Same rule for verify: a false value adds no key to a file that lacks it.
    if (s.verify || store.ReadString(PrefsMainSection, kVerify, absent) != absent)
        store.WriteBool(PrefsMainSection, kVerify, s.verify);
}
}  // namespace

// max keeps the result at 1 or more, so the std::clamp in ReadGeneralSettings always gets a low
// bound no greater than its high bound.
int MaxSimultaneousConversions() { return std::max(1, QThread::idealThreadCount()); }

QString PreferencesPath(const QString &appDir) { return appDir + QStringLiteral("Preferences.ini"); }

GeneralSettings DefaultGeneralSettings(const QString &section, const QString &appDir)
{
    GeneralSettings s;
    s.outputPath = appDir;
    s.openDir = section == PrefsMainSection;
    return s;
}

GeneralSettings ReadGeneralSettings(const TNewInifile &store, const QString &section, const QString &appDir)
{
    const GeneralSettings def = DefaultGeneralSettings(section, appDir);
    GeneralSettings s;
    s.outputPath = store.ReadString(section, kOutputPath, def.outputPath);
    s.synMode = store.ReadInteger(section, kSynMode, def.synMode);
    s.openDir = store.ReadBool(section, kOpenDir, def.openDir);
    s.exitApp = store.ReadBool(section, kExit, def.exitApp);
    s.turnOff = store.ReadBool(section, kTurnOff, def.turnOff);
    s.overwrite = store.ReadBool(section, kOverwrite, def.overwrite);
    // Out-of-range stored counts are pulled back, e.g. 0 becomes 1 and 64 becomes 8 on a machine
    // reporting 8 threads.
    s.jobs = std::clamp(store.ReadInteger(section, kJobs, def.jobs), 1, MaxSimultaneousConversions());
    s.verify = store.ReadBool(section, kVerify, def.verify);
    return s;
}

int ReadProfilePosition(const TNewInifile &store) { return store.ReadInteger(PrefsMainSection, kProfile, 0); }

namespace {
QByteArray EncodeProfileName(const QString &name)
{
    QByteArray out;
    // Works on UTF-8 bytes, so bytes from 0x80 up (non-ASCII characters) pass unchanged; only
    // ASCII controls, DEL, '%', '[', ']' and '=' are escaped.
    for (const char c : name.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        // Each escape is two upper-case hex digits, e.g. newline 0x0a gives "%0A" and "a=b" gives
        // "a%3Db".
        if (u < 0x20 || u == 0x7f || c == '%' || c == '[' || c == ']' || c == '=')
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}
}  // namespace

QString ReadProfileName(const TNewInifile &store)
{
    // fromPercentEncoding reverses EncodeProfileName; a missing key gives an empty array and so an
    // empty name.
    const QByteArray stored = store.ReadString(PrefsMainSection.toUtf8(), kProfileName.toUtf8(), QByteArray());
    return QString::fromUtf8(QByteArray::fromPercentEncoding(stored));
}

int StoredProfileIndex(const QStringList &names, const QString &storedName, int storedPosition)
{
    // An empty name is not looked up, so it cannot match an empty entry. Example: names {"A","B"},
    // stored "B", position 0 gives 1; stored "C" gives 0.
    const int named = storedName.isEmpty() ? -1 : static_cast<int>(names.indexOf(storedName));
    return named >= 0 ? named : storedPosition;
}

void WriteProfileName(TNewInifile &store, const QString &name)
{
    store.WriteString(PrefsMainSection.toUtf8(), kProfileName.toUtf8(), EncodeProfileName(name));
}

void WritePreferences(TNewInifile &store, int profile, const GeneralSettings &s)
{
    store.WriteInteger(PrefsMainSection, kProfile, profile);
    store.WriteString(PrefsMainSection, kOutputPath, s.outputPath);
    WriteModeAndActions(store, s);
}

void WriteSettings(TNewInifile &store, const GeneralSettings &s)
{
    store.WriteString(PrefsMainSection, kOutputPath, s.outputPath);
    WriteModeAndActions(store, s);
}

static StoredPreferences ReadStored(const QString &path, const QString &defaultOutputDir)
{
    // The store is only read and then dropped: nothing is written back.
    const TNewInifile store(path);
    StoredPreferences p;
    p.version = store.ReadString(PrefsMainSection, QStringLiteral("Version"), Product::DefaultVersion);
    p.profile = ReadProfilePosition(store);
    p.profileName = ReadProfileName(store);
    p.general = ReadGeneralSettings(store, PrefsMainSection, defaultOutputDir);
    return p;
}

StoredPreferences ReadStoredPreferences(const QString &appDir) { return ReadStored(PreferencesPath(appDir), appDir); }

StoredPreferences ReadStoredPreferences(const AppLayout &layout)
{
    return ReadStored(layout.readablePreferencesPath(), layout.defaultOutputDir());
}

void SeedPreferences(const AppLayout &layout)
{
    // Portable layouts read their file in place, so nothing is created or copied.
    if (layout.isPortable())
        return;
    const QString target = layout.preferencesPath();
    if (QFileInfo::exists(target))
        return;
    // The folder is made before the shipped file is checked, so a missing shipped file still
    // leaves the folder behind.
    if (!QDir().mkpath(layout.configDir()))
        throw FileError(QStringLiteral("Cannot create folder \"%1\".").arg(layout.configDir()));
    if (!QFile::exists(layout.shippedPreferencesPath()))
        return;
    CopyFileWhole(layout.shippedPreferencesPath(), target);
}
