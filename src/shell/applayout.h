#pragma once
// Where the program finds and keeps its files. Two layouts:
//  - portable: the program folder holds a "Profiles" folder (the build tree, a copied
//    program folder). Everything lives in the program folder: profiles, preferences,
//    logs, the help file and the encoder link "wmaspi.dll".
//  - installed: no "Profiles" folder beside the executable, and "../share/orvelle/"
//    relative to it holds the shared data (shipped profiles, the default preferences,
//    the manual); the user's files follow the XDG base directories. A program folder
//    with neither is portable (with no profiles), as it always was.
// Every path the window and orvelle-cli use comes from here.
#include <QString>
#include <QStringList>

class AppLayout
{
public:
    // The layout of the program whose executable lies in programDir.
    static AppLayout forProgramDir(const QString &programDir);

    bool isPortable() const { return m_portable; }
    // The executable's folder, ending in "/".
    QString appDir() const { return m_appDir; }
    // Shipped, read-only data ("Profiles/", "Preferences.ini", the manual), ending in "/".
    // The program folder when portable.
    QString dataDir() const { return m_dataDir; }
    // The folder of "Preferences.ini", ending in "/": the program folder when portable,
    // $XDG_CONFIG_HOME/orvelle/ when installed.
    QString configDir() const { return m_configDir; }
    QString preferencesPath() const { return m_configDir + QStringLiteral("Preferences.ini"); }
    // The main window's layout kept between sessions, beside the preferences.
    QString layoutPath() const { return m_configDir + QStringLiteral("Layout.ini"); }
    // The default preferences shipped with the program (seed of preferencesPath()).
    QString shippedPreferencesPath() const { return m_dataDir + QStringLiteral("Preferences.ini"); }
    // Shipped profiles, ending in "/".
    QString shippedProfilesDir() const { return m_dataDir + QStringLiteral("Profiles/"); }
    // Where the user's profiles are read from and saved to, ending in "/": the program's
    // "Profiles/" when portable, $XDG_DATA_HOME/orvelle/Profiles/ when installed.
    QString userProfilesDir() const { return m_userProfilesDir; }
    // The profile folders to read, lowest priority first (a later folder's file wins on
    // a name clash): one folder when portable, shipped then user's when installed.
    QStringList profileDirs() const;
    // Per-run logs, ending in "/": "logs/" in the program folder when portable,
    // $XDG_STATE_HOME/orvelle/logs/ when installed.
    QString logDir() const { return m_logDir; }
    // What the program keeps between sessions (the task list of the last session),
    // ending in "/": the program folder when portable, $XDG_STATE_HOME/orvelle/ when
    // installed.
    QString stateDir() const { return m_stateDir; }
    // The encoder: "wmaspi.dll" beside the program when it exists, otherwise "ffmpeg"
    // found on PATH; empty when there is none.
    QString encoderPath() const;
    // The encoder the program starts: encoderPath(), or "wmaspi.dll" beside the program
    // when there is none (starting it then fails with the run's own message).
    QString encoderPathOrDefault() const;
    // The preferences file to read when nothing may be written: the user's file, or the
    // shipped defaults while the user has none (installed layout).
    QString readablePreferencesPath() const;
    // The help file the text names, beside the program.
    QString helpFilePath() const;
    // The preview's media module: beside the program when portable, in the program's own
    // library folder ("../lib/orvelle/" from the executable) when installed.
    QString previewModulePath() const;
    // The user manual shipped as HTML.
    QString manualPath() const { return m_dataDir + QStringLiteral("manual/index.html"); }
    // The output folder before the user has chosen one, ending in "/": the program folder
    // when portable, the user's Videos folder when it exists (else home) when installed.
    QString defaultOutputDir() const { return m_defaultOutputDir; }

private:
    bool m_portable = true;
    QString m_appDir;
    QString m_dataDir;
    QString m_configDir;
    QString m_userProfilesDir;
    QString m_logDir;
    QString m_stateDir;
    QString m_defaultOutputDir;
};
