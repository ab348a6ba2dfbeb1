/*
 * Shared benchmark helpers. They generate test clips with ffmpeg's lavfi sources, build throwaway
 * program directories that link the encoder and optionally copy the built program's data, run
 * child processes (timing them or collecting the words they print), and summarise results as
 * medians and load averages. The directory builders all start from makeProgramDir and add a
 * profile or the command-line tool only after it succeeds. Each builder signals failure with an
 * empty string so callers can stop early. Paths of the built program, the bench binaries and
 * ffmpeg come from compile-time definitions.
 */
#include "benchutil.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace Bench {

QString builtAppDir() { return QStringLiteral(ORVELLE_APPDIR); }

QString benchDir() { return QStringLiteral(ORVELLE_BENCH_BIN); }

QString ffmpegPath() { return QStringLiteral(ORVELLE_FFMPEG); }

// Generates a test-pattern video at 25 frames a second, with a 440 Hz sine track when withAudio is
// set; -shortest ends the file with the shorter input. Success needs the process to finish within
// two minutes, exit normally and return 0.
bool makeClip(const QString &path, int seconds, const QString &size, bool withAudio)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds)};
    if (withAudio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)
             << QStringLiteral("-shortest");
    args << path;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ffmpegPath(), args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool copyFile(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite an existing file, so any old target is removed first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

QString makeProgramDir(const QString &dir, const QString &encoder, bool shippedData)
{
    // The returned path ends in a slash, so callers append file names to it directly.
    const QString appDir = QDir(dir).absolutePath() + QLatin1Char('/');
    if (!QDir().mkpath(appDir))
        return QString();
    // QFile::link fails when the name already exists, so a link from an earlier run is removed
    // before the encoder is linked as wmaspi.dll.
    QFile::remove(appDir + QStringLiteral("wmaspi.dll"));
    if (!QFile::link(encoder, appDir + QStringLiteral("wmaspi.dll")))
        return QString();
    // The preview's media module, as beside the built program.
    const QString module = QStringLiteral("orvelle-preview-media.so");
    QFile::remove(appDir + module);
    QFile::link(builtAppDir() + module, appDir + module);
    // With shippedData, every file in the built Profiles folder and Preferences.ini is copied; any
    // failed copy makes the whole result empty.
    if (shippedData) {
        const QString from = builtAppDir();
        if (!QDir().mkpath(appDir + QStringLiteral("Profiles")))
            return QString();
        QDirIterator it(from + QStringLiteral("Profiles"), QDir::Files);
        while (it.hasNext()) {
            it.next();
            if (!copyFile(it.filePath(), appDir + QStringLiteral("Profiles/") + it.fileName()))
                return QString();
        }
        if (!copyFile(from + QStringLiteral("Preferences.ini"), appDir + QStringLiteral("Preferences.ini")))
            return QString();
    }
    return appDir;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // /proc/loadavg begins with the 1, 5 and 15 minute averages separated by spaces; only those
    // three are kept, e.g. "0.52 0.41 0.30".
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2])
                             : QStringLiteral("unknown");
}

void printLoadAverage() { std::printf("load average at start: %s\n", qPrintable(loadAverage())); }

bool platformUsable(const QString &platform)
{
    // Only xcb is checked; any other platform name passes.
    if (platform == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "xcb needs an X server in DISPLAY (for example Xvfb :99 and DISPLAY=:99)\n");
        return false;
    }
    return true;
}

namespace {
// Passes the path through unchanged and prints an error only when it is empty.
QString toldWhenEmpty(const QString &appDir)
{
    if (appDir.isEmpty())
        std::fprintf(stderr, "could not make the program directory\n");
    return appDir;
}
}  // namespace

QString makeShippedProgramDir(const QTemporaryDir &dir)
{
    return toldWhenEmpty(makeProgramDir(dir.filePath(QStringLiteral("program")), ffmpegPath(), true));
}

QString makeBenchProgramDir(const QTemporaryDir &dir)
{
    const QString appDir = makeProgramDir(dir.filePath(QStringLiteral("program")), ffmpegPath(), false);
    // writeBenchProfile returns false for an empty appDir, so a failed makeProgramDir also yields
    // an empty result here.
    return toldWhenEmpty(writeBenchProfile(appDir) ? appDir : QString());
}

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened to 64 bits before scaling to nanoseconds, so the product cannot
    // overflow.
    return static_cast<qint64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Takes the vector by value, so sorting leaves the caller's copy untouched; empty input gives 0.
// Example: {3,1,2} gives 2; {4,1,3,2} sorts to {1,2,3,4} and gives (2+3)/2 = 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int intArg(const QStringList &args, int i, int fallback, int min)
{
    // A present argument is raised to at least min, so a non-number (toInt gives 0) becomes min;
    // an absent one returns fallback without clamping.
    return args.size() > i ? std::max(min, args[i].toInt()) : fallback;
}

// The leading space lets a containment test find these options inside a longer command line.
const QString MpegOptions = QStringLiteral(" -c:v mpeg4 -q:v 5 -c:a aac");

bool writeBenchProfile(const QString &appDir, bool preferences)
{
    // The profile's three sections select the same options as MpegOptions: mpeg4 video, -q:v 5 and
    // aac audio.
    static const char *const Profile = "[Main]\nType=mp4\nPara=3\n0=Video Codec\n1=Quality\n2=Audio Codec\n"
                                       "[Video Codec]\nSort=1\nReadOnly=1\nList=0\ncmd=-c:v\nCaption=MPEG-4\nValue=mpeg4\n"
                                       "[Quality]\ncmd=-q:v\nCaption=5,\nValue=5,\nIndex=0\n"
                                       "[Audio Codec]\nSort=2\nReadOnly=1\nList=0\ncmd=-c:a\nCaption=AAC\nValue=aac\n";
    if (appDir.isEmpty() || !QDir().mkpath(appDir + QStringLiteral("Profiles")))
        return false;
    QFile profile(appDir + QStringLiteral("Profiles/Bench.apf"));
    if (!profile.open(QIODevice::WriteOnly) || profile.write(Profile) < 0)
        return false;
    // Preferences.ini is written only on request, as makeCliProgramDir asks.
    if (!preferences)
        return true;
    QFile prefs(appDir + QStringLiteral("Preferences.ini"));
    return prefs.open(QIODevice::WriteOnly) && prefs.write("[Main]\nVersion=3.0\n") >= 0;
}

QString makeCliProgramDir(const QString &dir)
{
    const QString appDir = makeProgramDir(dir, ffmpegPath(), false);
    if (!writeBenchProfile(appDir, true))
        return QString();
    const QString cli = appDir + QStringLiteral("orvelle-cli");
    if (!copyFile(builtAppDir() + QStringLiteral("orvelle-cli"), cli))
        return QString();
    return cli;
}

QString makeShippedCliProgramDir(const QString &dir)
{
    const QString appDir = makeProgramDir(dir, ffmpegPath(), true);
    const QString cli = appDir + QStringLiteral("orvelle-cli");
    // The empty check comes first, so a failed directory never leads to a copy into a bare
    // relative "orvelle-cli" path.
    if (appDir.isEmpty() || !copyFile(builtAppDir() + QStringLiteral("orvelle-cli"), cli))
        return QString();
    return cli;
}

QStringList makeClips(const QString &folder, int count, int seconds, const QString &size)
{
    QStringList clips;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("clip%1.mp4").arg(i));
        if (!makeClip(path, seconds, size)) {
            std::fprintf(stderr, "could not generate %s\n", qPrintable(path));
            return {};
        }
        clips.append(path);
    }
    return clips;
}

QList<QByteArray> runForFigures(const QString &program, const QStringList &args, const QString &platform, int timeoutMs,
                                const QList<QPair<QString, QString>> &extra, bool stampSpawn)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Extra entries are inserted after QT_QPA_PLATFORM, so an entry with that name overrides the
    // platform argument.
    for (const auto &[name, value] : extra)
        env.insert(name, value);
    // Passes to the child the monotonic time taken just before it is started.
    if (stampSpawn)
        env.insert(QStringLiteral("BENCH_SPAWN_NS"), QString::number(monotonicNs()));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        return {};
    }
    // simplified() collapses runs of spaces and newlines, so "a 1\nb  2\n" splits into
    // ["a","1","b","2"]. On failure the child's stderr is echoed and the list is empty.
    return p.readAllStandardOutput().simplified().split(' ');
}

qint64 timed(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    // The wait allows ten minutes; because output is merged, the last 2000 bytes of combined
    // output are printed on failure. The elapsed time includes process start-up.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), p.readAll().right(2000).constData());
        return -1;
    }
    return clock.elapsed();
}

}  // namespace Bench
