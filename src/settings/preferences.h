#pragma once
// The preferences file "Preferences.ini" (in the program directory, or the user's
// configuration folder when installed, see AppLayout): its keys, their
// defaults, and the orders in which they are read and written. The windows keep the
// live values in their controls; these routines only move values between a store and
// a plain struct, so that tools without windows can read the same file.
#include <QString>
#include <QStringList>

class AppLayout;
class TNewInifile;

// The five general preferences and the output folder, as the settings dialog shows them.
struct GeneralSettings
{
    QString outputPath;     // "Output Path"
    int synMode = 0;        // "Syn Mode": 0 "Auto", 1 "Force Mode", 2 "Progressive Mode"
    bool openDir = true;    // "Auto Open Dir"
    bool exitApp = false;   // "Auto Exit"
    bool turnOff = false;   // "Auto Turn Off"
    bool overwrite = true;  // "Overwrite": false means the new output file is renamed
    int jobs = 1;           // "Simultaneous Conversions": tasks converted at the same time
    bool verify = false;    // "Verify Outputs": each output is decoded whole before it counts
};

// The most tasks a run converts at the same time: the number of processors.
int MaxSimultaneousConversions();

// Section names.
inline const QString PrefsMainSection = QStringLiteral("Main");
inline const QString PrefsDefaultSection = QStringLiteral("Default");

// appDir + "Preferences.ini" (appDir ends in "/"; any folder holding the file).
QString PreferencesPath(const QString &appDir);

// The first start of an installed program: makes the user's configuration folder and
// copies the shipped "Preferences.ini" into it (whole or not at all). Nothing happens
// when portable or when the user's file exists; a missing shipped file only makes the
// folder. Raises FileError when the folder or the copy cannot be made.
void SeedPreferences(const AppLayout &layout);

// The built-in values of a section: "Output Path" is appDir in both; "Auto Open Dir"
// is true in "Main" and false in "Default" (and any other section).
GeneralSettings DefaultGeneralSettings(const QString &section, const QString &appDir);

// Reads "Output Path", "Syn Mode", "Auto Open Dir", "Auto Exit", "Auto Turn Off",
// "Overwrite" and "Simultaneous Conversions" (held to 1..MaxSimultaneousConversions()) of
// the section, each falling back to the section's built-in value.
GeneralSettings ReadGeneralSettings(const TNewInifile &store, const QString &section, const QString &appDir);

// "Profile" of "Main": the chosen position in the profile chooser (default 0, -1 none).
int ReadProfilePosition(const TNewInifile &store);

// Writes "Main" as the main window does at exit, in this order: "Profile",
// "Output Path", "Syn Mode", "Auto Open Dir", "Auto Exit", "Auto Turn Off", "Overwrite",
// then "Simultaneous Conversions" when it is not 1 or the file has it already (a file
// that never had another value stays as it always was).
void WritePreferences(TNewInifile &store, int profile, const GeneralSettings &s);

// Writes "Main" as the settings dialog's OK does: the same keys and order without "Profile".
void WriteSettings(TNewInifile &store, const GeneralSettings &s);

// Everything "Main" holds, for tools that read the preferences.
struct StoredPreferences
{
    QString version;      // "Version", default "3.0"
    int profile = 0;      // "Profile"
    QString profileName;  // "Profile Name"
    GeneralSettings general;
};

// Reads "Main" of appDir's "Preferences.ini" and leaves the file exactly as it is (no
// rewrite; a missing file stays missing). Raises FileError when the file exists but
// cannot be read.
StoredPreferences ReadStoredPreferences(const QString &appDir);
// The same for a layout: its readable preferences file, and its default output folder
// where the file stores none.
StoredPreferences ReadStoredPreferences(const AppLayout &layout);

// "Profile Name" of "Main": the chosen profile's name beside its position. A profile
// saved later can sort before the chosen one and move it to another position; the name
// still finds it. It is stored with "%", "[", "]", "=" and control characters as "%XX"
// (a "[" in the value would end the section for the keys below it, and an "=" could
// answer for another key). Empty when none is stored.
QString ReadProfileName(const TNewInifile &store);
// Written before WritePreferences, so that "Profile" stays the line above it.
void WriteProfileName(TNewInifile &store, const QString &name);
// The position of the stored choice in the chooser's names: the stored name's when it is
// listed, else the stored position (whatever it is).
int StoredProfileIndex(const QStringList &names, const QString &storedName, int storedPosition);
