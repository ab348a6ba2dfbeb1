#pragma once
// Shared test helpers: temporary program directories, generated clips, the command line
// run as a user runs it, and child processes.
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <initializer_list>
#include <memory>

class TMainForm;

namespace TestUtil {
// The built program directory (with its trailing "/").
QString builtAppDir();
// A fresh program directory in dir: wmaspi.dll linked to ffmpeg, the preview's media
// module linked to the built one, and optionally the shipped Profiles and Preferences.ini
// copied in. Returns the path with a trailing "/".
QString makeAppDir(const QTemporaryDir &dir, bool withShippedData = true);
// Writes bytes to a file, making its folder; returns the path.
QString writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// Generates a clip with ffmpeg's test sources; extra are the output options
// (codecs etc.). Fails the test when ffmpeg fails.
bool makeClip(const QString &path, double seconds, const QStringList &outputOptions = {},
              const QString &size = QStringLiteral("160x120"), bool withAudio = true);
// How a clip of one source type is made (the codecs such files usually hold): ffmpeg's
// output options, the frame size, and whether it holds sound.
struct TypedClip
{
    QStringList options;
    QString size = QStringLiteral("160x120");
    bool audio = true;
};
TypedClip typedClip(const QString &ext);
// Makes a clip of the type its extension names (typedClip), as makeClip does.
bool makeTypedClip(const QString &path, double seconds);
// Runs a program and returns its merged output; exitCode receives its exit status.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr, int timeoutMs = 120000);
// ffprobe's value of one stream or format entry, e.g. ("v:0", "codec_name").
QString probeEntry(const QString &file, const QString &stream, const QString &entry);
// A program directory as makeAppDir makes it, with the built orvelle-cli copied in (a
// link would make the command look for its data beside the link's target); empty when
// the copy fails.
QString makeCliAppDir(const QTemporaryDir &dir, bool withShippedData = true);
struct CliResult
{
    int exitCode = -1;  // -1: it crashed or did not end in time
    QString out;
    QString err;
    bool ended = false;  // it ended within the time given
    qint64 ms = 0;       // from its start to its end (or to the time given)
};
// Runs appDir's orvelle-cli with no standard input (and env, when given, as its whole
// environment); standard output and error apart.
CliResult runCli(const QString &appDir, const QStringList &args, int timeoutMs = 180000,
                 const QProcessEnvironment &env = {});
// A tmpfs mounted over a folder for as long as it lives (the test must be root): "ro" for
// a read-only file system, "size=64k" for a small one that fill() makes full. error() is
// empty once mounted, else the reason it could not be.
class TmpfsMount
{
public:
    TmpfsMount(const QString &at, const QString &options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;
    QString error() const { return m_error; }
    // Writes a file named "filler" until the file system has no room left.
    void fill() const;

private:
    QString m_at, m_error;
    bool m_mounted = false;
};
// The file a conversion to output is writing now: its hidden temporary file beside the
// output while one is there, otherwise the output itself.
QString fileBeingWritten(const QString &output);

// Child processes, read from /proc.
// The state letter of a process ("R", "S", "T" stopped, "Z" ended...); null when it is gone.
QChar processState(qint64 pid);
// True while the process exists and has not ended (a zombie has ended).
bool isRunning(qint64 pid);
// The parent process id of a process; -1 when it is gone.
qint64 parentOf(qint64 pid);
// The processes whose parent is pid, ended ones (zombies) included.
QList<qint64> childrenOf(qint64 pid);
// Ends helper processes a test started: asked first, killed after five seconds.
void stopProcesses(std::initializer_list<QProcess *> processes);

// A private D-Bus bus for mock services: starts dbus-daemon in bus and returns its
// address; empty when it does not start.
QByteArray startPrivateBus(QProcess &bus);
// Starts python-dbusmock in mock with its arguments (a template, a log file...), its
// errors passed through.
void startDbusMock(QProcess &mock, const QStringList &arguments);
// A private session bus (DBUS_SESSION_BUS_ADDRESS set to it; before the program's first
// use of the session bus) with a mock notification daemon logging to log; true once the
// daemon answers.
bool startNotificationDaemon(QProcess &bus, QProcess &daemon, const QString &log);
}  // namespace TestUtil

// Records the URLs the program asks the desktop to open (QDesktopServices::setUrlHandler
// with the slot "open"), so that no test opens a browser or a file manager.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

namespace TestUtil {
// The main window of a run test in a throw-away program directory: an input folder "in/"
// and an output folder (outName) in it, ".mp4" outputs, and a run's end that neither
// powers off nor exits and opens the output folder only with openFolder.
struct RunWindow
{
    QTemporaryDir dir;
    QString appDir, in, out;
    std::unique_ptr<TMainForm> form;
};
std::unique_ptr<RunWindow> makeRunWindow(const QString &outName = QStringLiteral("out/"), bool openFolder = false);
// What a run does at its end, as the settings dialog's boxes say it.
void setRunEnd(TMainForm &form, bool turnOff, bool exit, bool openFolder);

// What the main window tells while a test runs: its message boxes (through
// TMainForm::MessageHook) as "caption|text" with their icons, and the files it opens.
class WindowMessages
{
public:
    void install();
    void remove();
    void clear();

    QStringList messages;
    QList<QMessageBox::Icon> icons;
    UrlRecorder opened;
};

// While it lives, the texts of the main window's messages are recorded (through
// TMainForm::MessageHook) instead of shown.
class MessageTexts
{
public:
    MessageTexts();
    ~MessageTexts();
    MessageTexts(const MessageTexts &) = delete;
    MessageTexts &operator=(const MessageTexts &) = delete;

    QStringList texts;
};
}  // namespace TestUtil
