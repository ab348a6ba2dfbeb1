/*
 * Works out where the program finds and keeps its files. forProgramDir chooses a portable layout,
 * with everything under the program folder, when that folder has a Profiles subfolder or no shared
 * data folder exists under ../share beside it. Otherwise data comes from the shared folder, while
 * configuration, user profiles, state and logs go under the XDG base directories. The other
 * methods derive their paths from the folders set there.
 */
#include "shell/applayout.h"

#include "shell/product.h"
#include "tasks/taskrecord.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// cleanPath removes doubled separators, "." and ".." parts and any trailing slash, e.g.
// "a//b/../c/" becomes "a/c"; AddTrailingBackslash then adds exactly one separator back.
static QString withSlash(const QString &path) { return AddTrailingBackslash(QDir::cleanPath(path)); }

// An XDG base directory: the variable when it holds an absolute path, else home + fallback.
static QString xdgDir(const char *variable, const QString &homeRelative)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative value is ignored, as the XDG base directory rules require.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return withSlash(value);
    return withSlash(QDir::homePath() + QLatin1Char('/') + homeRelative);
}

AppLayout AppLayout::forProgramDir(const QString &programDir)
{
    AppLayout l;
    l.m_appDir = withSlash(QFileInfo(programDir).absoluteFilePath());
    const QString shared = withSlash(l.m_appDir + QStringLiteral("../share/orvelle"));
    // A Profiles folder beside the program makes the layout portable even when the shared folder
    // exists.
    l.m_portable = QFileInfo(l.m_appDir + QStringLiteral("Profiles")).isDir() || !QFileInfo(shared).isDir();
    if (l.m_portable) {
        l.m_dataDir = l.m_appDir;
        l.m_configDir = l.m_appDir;
        l.m_userProfilesDir = l.m_appDir + QStringLiteral("Profiles/");
        l.m_logDir = l.m_appDir + QStringLiteral("logs/");
        l.m_stateDir = l.m_appDir;
        l.m_defaultOutputDir = l.m_appDir;
    } else {
        l.m_dataDir = shared;
        l.m_configDir = xdgDir("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("orvelle/");
        l.m_userProfilesDir =
            xdgDir("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("orvelle/Profiles/");
        l.m_stateDir = xdgDir("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("orvelle/");
        l.m_logDir = l.m_stateDir + QStringLiteral("logs/");
        QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        // No Movies location, or one that is not a folder, falls back to the home folder.
        if (movies.isEmpty() || !QFileInfo(movies).isDir())
            movies = QDir::homePath();
        l.m_defaultOutputDir = withSlash(movies);
    }
    return l;
}

QStringList AppLayout::profileDirs() const
{
    if (m_portable)
        return {m_userProfilesDir};
    // The shipped folder comes first, then the user's.
    return {shippedProfilesDir(), m_userProfilesDir};
}

QString AppLayout::encoderPath() const
{
    const QString beside = m_appDir + QStringLiteral("wmaspi.dll");
    if (QFileInfo(beside).isFile())
        return beside;
    // Falls back to an executable named ffmpeg on PATH; the result is empty when neither exists,
    // and encoderPathOrDefault turns that back into the path beside the program.
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString AppLayout::encoderPathOrDefault() const
{
    const QString found = encoderPath();
    return found.isEmpty() ? m_appDir + QStringLiteral("wmaspi.dll") : found;
}

QString AppLayout::readablePreferencesPath() const
{
    const QString own = preferencesPath();
    // The shipped preferences are read only in an installed layout, and only while the user has no
    // file of their own; e.g. a first installed run with a shipped file present gets the shipped
    // path.
    if (m_portable || QFileInfo::exists(own) || !QFileInfo::exists(shippedPreferencesPath()))
        return own;
    return shippedPreferencesPath();
}

QString AppLayout::previewModulePath() const
{
    const QString name = QStringLiteral("orvelle-preview-media.so");
    if (m_portable)
        return m_appDir + name;
    return withSlash(m_appDir + QStringLiteral("../lib/orvelle")) + name;
}

QString AppLayout::helpFilePath() const { return m_appDir + Product::HelpFileName; }
