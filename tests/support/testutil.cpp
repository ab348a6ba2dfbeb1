/*
 * Supports the application tests. It makes temporary app folders that link to the build's encoder
 * and preview module, makes clips per file type with ffmpeg, and runs programs under a timeout. It
 * also mounts tmpfs, reads process state from /proc, starts a private D-Bus session with a mocked
 * notification service, and builds main windows that write into a test folder. The message hook is
 * a single global, so each install needs its remove, and MessageTexts clears it when destroyed.
 */
#include "testutil.h"

#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "settings/ui/settingform.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTest>

namespace TestUtil {

QString builtAppDir() { return QStringLiteral(ORVELLE_APPDIR); }

// Links rather than copies the encoder and module. Shipped data is copied file by file with its
// subfolders and given mode 0644.
QString makeAppDir(const QTemporaryDir &dir, bool withShippedData)
{
    const QString appDir = dir.path() + QLatin1Char('/');
    QFile::link(QStringLiteral(ORVELLE_FFMPEG), appDir + QStringLiteral("wmaspi.dll"));
    const QString module = QStringLiteral("orvelle-preview-media.so");
    QFile::link(QStringLiteral(ORVELLE_APPDIR) + module, appDir + module);
    if (withShippedData) {
        const QString data = QStringLiteral(ORVELLE_SOURCE_DIR) + QStringLiteral("data/");
        QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            // For example, data/presets/a.txt lands at appDir + presets/a.txt.
            const QString dst = appDir + src.mid(data.size());
            QDir().mkpath(QFileInfo(dst).path());
            QFile::copy(src, dst);
            QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    return appDir;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A file that cannot be opened is left unwritten, and the path is returned either way.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool makeClip(const QString &path, double seconds, const QStringList &outputOptions, const QString &size,
              bool withAudio)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds)};
    if (withAudio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
    args << outputOptions;
    args << QStringLiteral("-shortest") << path;
    int code = -1;
    run(QStringLiteral(ORVELLE_FFMPEG), args, &code);
    // Success needs both exit code 0 and the file on disk; run gives -1 for a crash or a kill
    // after timeout.
    return code == 0 && QFileInfo::exists(path);
}

TypedClip typedClip(const QString &ext)
{
    const auto opts = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    // A transport stream of a few dozen KB shows no length in GStreamer; a camcorder-like
    // bit rate makes it a file of the usual kind.
    static const QHash<QString, TypedClip> clips{
        {".vob", {opts("-c:a ac3")}},
        {".webm", {opts("-deadline realtime -cpu-used 8")}},
        {".3gp", {opts("-c:v mpeg4 -c:a aac")}},
        {".mts", {opts("-c:v libx264 -b:v 1M -c:a ac3")}},
        {".m2ts", {opts("-c:v libx264 -b:v 1M -c:a ac3")}},
        {".dv", {opts("-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ar 48000 -ac 2 -f dv"), "720x576"}},
        {".divx", {opts("-c:v mpeg4 -vtag DIVX -c:a libmp3lame -f avi")}},
        {".m2v", {opts("-an -c:v mpeg2video -f mpeg2video"), "160x120", false}},
        {".m2t", {opts("-c:v mpeg2video -b:v 1M -c:a mp2 -f mpegts")}},
        {".mod", {opts("-c:v mpeg2video -c:a ac3 -f vob")}},
        {".tod", {opts("-c:v mpeg2video -b:v 1M -c:a ac3 -f mpegts")}},
        {".vro", {opts("-c:v mpeg2video -c:a ac3 -f vob")}},
        {".mpe", {opts("-c:v mpeg1video -c:a mp2 -f mpeg")}},
        {".mxf", {opts("-c:v mpeg2video -c:a pcm_s16le -ar 48000 -f mxf")}},
        {".f4v", {opts("-c:v libx264 -c:a aac -f f4v")}},
        {".rm", {opts("-c:v rv20 -c:a ac3 -f rm")}},
        {".rmvb", {opts("-c:v rv20 -c:a ac3 -f rm")}},
        {".ogm", {opts("-c:v libtheora -c:a libvorbis -f ogg")}},
        {".3g2", {opts("-c:v mpeg4 -c:a aac -f 3g2")}},
        {".qt", {opts("-c:v mpeg4 -c:a aac -f mov")}},
        {".wtv", {opts("-c:v mpeg2video -c:a mp2 -f wtv")}},
        {".dvr-ms", {opts("-c:v wmv2 -c:a wmav2 -f asf")}},
    };
    // An extension missing from the table gives a default-constructed TypedClip.
    return clips.value(ext);
}

bool makeTypedClip(const QString &path, double seconds)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension runs from the last dot and is lower-cased, so clip.MTS uses the .mts entry.
    const TypedClip clip = typedClip(dot < 0 ? QString() : name.mid(dot).toLower());
    return makeClip(path, seconds, clip.options, clip.size, clip.audio);
}

QString run(const QString &program, const QStringList &args, int *exitCode, int timeoutMs)
{
    QProcess p;
    // The returned text mixes stdout and stderr. Stdin is the null device, so a program that reads
    // input gets end of file.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    // On timeout the process is killed and waited for before its output is read.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

QString makeCliAppDir(const QTemporaryDir &dir, bool withShippedData)
{
    const QString appDir = makeAppDir(dir, withShippedData);
    const QString cli = appDir + QStringLiteral("orvelle-cli");
    // If the copy fails, for example because the file already exists, an empty string is returned
    // instead of the folder.
    if (!QFile::copy(builtAppDir() + QStringLiteral("orvelle-cli"), cli))
        return QString();
    QFile(cli).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return appDir;
}

TmpfsMount::TmpfsMount(const QString &at, const QString &options) : m_at(at)
{
    int code = -1;
    const QString text = run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", at}, &code);
    // A failed mount leaves m_mounted false and the command's output in m_error, so the destructor
    // unmounts nothing.
    m_mounted = code == 0;
    if (!m_mounted)
        m_error = QStringLiteral("cannot mount a tmpfs here: ") + text;
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        run(QStringLiteral("umount"), {m_at});
}

void TmpfsMount::fill() const
{
    // Writes 1 KB blocks unbuffered until a write comes up short, leaving the mount full. The
    // filler file stays after fill returns.
    QFile filler(m_at + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size()) {
    }
}

CliResult runCli(const QString &appDir, const QStringList &args, int timeoutMs, const QProcessEnvironment &env)
{
    QProcess p;
    // An empty environment leaves the child with the test's own. Unlike run, this function reads
    // stdout and stderr separately.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(appDir + QStringLiteral("orvelle-cli"), args);
    CliResult r;
    r.ended = p.waitForFinished(timeoutMs);
    // On timeout, ms is about timeoutMs, and exitCode, out and err are left as they were when r
    // was made.
    r.ms = clock.elapsed();
    if (!r.ended) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString probeEntry(const QString &file, const QString &stream, const QString &entry)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error")};
    if (stream == QLatin1String("format")) {
        // Format entries come from the container; other entries come from the stream selector
        // given, for example v:0.
        args << QStringLiteral("-show_entries") << QStringLiteral("format=") + entry;
    } else {
        args << QStringLiteral("-select_streams") << stream << QStringLiteral("-show_entries")
             << QStringLiteral("stream=") + entry;
    }
    args << QStringLiteral("-of") << QStringLiteral("default=noprint_wrappers=1:nokey=1") << file;
    return run(QStringLiteral(ORVELLE_FFPROBE), args).trimmed();
}

QString fileBeingWritten(const QString &output)
{
    const QFileInfo fi(output);
    // For example, out.mp4 gives the pattern .out.orvelle-tmp-*. The first hidden match is
    // returned, or the output path itself when there is none.
    const QString pattern = QLatin1Char('.') + fi.completeBaseName() + QStringLiteral(".orvelle-tmp-*");
    const QStringList temps = fi.dir().entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    return temps.isEmpty() ? output : fi.dir().filePath(temps.first());
}

namespace {
// The fields of /proc/<pid>/stat after the command's name: state, parent, ...; none when
// the process is gone.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command's name may contain spaces or ')', so the fields start after the last ')' and the
    // space after it.
    const int close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return {};
    return stat.mid(close + 2).split(' ');
}
}  // namespace

QChar processState(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    // A null QChar means the process is gone.
    return fields.isEmpty() || fields[0].isEmpty() ? QChar() : QChar::fromLatin1(fields[0][0]);
}

bool isRunning(qint64 pid)
{
    const QChar state = processState(pid);
    // A zombie has ended and is only waiting to be reaped, so it does not count as running.
    return !state.isNull() && state != QLatin1Char('Z');
}

qint64 parentOf(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 1 ? fields[1].toLongLong() : -1;
}

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    // Checks every numeric /proc entry; a process that ends during the scan reads as parent -1 and
    // is skipped.
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 p = name.toLongLong(&ok);
        if (ok && parentOf(p) == pid)
            children.append(p);
    }
    return children;
}

void stopProcesses(std::initializer_list<QProcess *> processes)
{
    for (QProcess *p : processes) {
        // Processes are handled one at a time, in the order given, so a stuck one delays the next
        // by up to 5 s.
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished();
        }
    }
}

QByteArray startPrivateBus(QProcess &bus)
{
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus.waitForReadyRead(10000))
        return QByteArray();
    // With --print-address=1 the daemon writes its address as the first line of stdout. An empty
    // result means nothing arrived within 10 s.
    return bus.readLine().trimmed();
}

void startDbusMock(QProcess &mock, const QStringList &arguments)
{
    mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
}

bool startNotificationDaemon(QProcess &bus, QProcess &daemon, const QString &log)
{
    const QByteArray address = startPrivateBus(bus);
    if (address.isEmpty())
        return false;
    // Points the session bus used below, and any children started later, at the private bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    startDbusMock(daemon, {QStringLiteral("--session"), QStringLiteral("--template"), QStringLiteral("notification_daemon"),
                           QStringLiteral("-l"), log});
    // Returns true once the notification service's name is registered, waiting up to 20 s.
    return QTest::qWaitFor(
        [] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.Notifications"));
        },
        20000);
}

}  // namespace TestUtil

namespace TestUtil {
std::unique_ptr<RunWindow> makeRunWindow(const QString &outName, bool openFolder)
{
    auto w = std::make_unique<RunWindow>();
    w->appDir = makeAppDir(w->dir, false);
    w->in = w->appDir + QStringLiteral("in/");
    w->out = w->appDir + outName;
    QDir().mkpath(w->in);
    QDir().mkpath(w->out);
    // The window is made over the test app folder. Later lines have it write .mp4 files into out,
    // with shutdown and exit turned off after a run.
    w->form.reset(CreateWindows(w->appDir, {}).MainForm);
    w->form->OutputExt = QStringLiteral(".mp4");
    w->form->edtOutputdir->setText(w->out);
    setRunEnd(*w->form, false, false, openFolder);
    return w;
}

void setRunEnd(TMainForm &form, bool turnOff, bool exit, bool openFolder)
{
    form.SettingForm->chkTurnoff->setChecked(turnOff);
    form.SettingForm->chkExit->setChecked(exit);
    form.SettingForm->chkOpenDir->setChecked(openFolder);
}

void WindowMessages::install()
{
    // Folder openings go to opened's open slot instead of the desktop. Each message box's caption,
    // text and icon are recorded.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    TMainForm::MessageHook = [this](QMessageBox::Icon icon, const QString &caption, const QString &text) {
        messages.append(caption + QLatin1Char('|') + text);
        icons.append(icon);
    };
}

void WindowMessages::remove()
{
    // Clears the global hook, which otherwise would keep calling into this object after it is
    // gone.
    TMainForm::MessageHook = nullptr;
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

MessageTexts::MessageTexts()
{
    // Only the text is kept. The hook is global, so a newer MessageTexts or WindowMessages takes
    // recording over.
    TMainForm::MessageHook = [this](QMessageBox::Icon, const QString &, const QString &text) { texts.append(text); };
}

MessageTexts::~MessageTexts() { TMainForm::MessageHook = nullptr; }

void WindowMessages::clear()
{
    messages.clear();
    icons.clear();
    opened.urls.clear();
}
}  // namespace TestUtil
