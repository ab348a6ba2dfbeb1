// The main window during a run: N generated clips converted by the window (Start clicked
// as a user does, the completion box answered at once), against the same encoder argument
// lists run directly one after the other. Each side is warmed up first (one clip directly,
// one whole run in the window), and each round writes into empty output folders. Prints
// for each round both wall times, the window's CPU time (this process: the encoders are
// not in it) per second of run, and the ratio window/direct; then the totals and the
// medians (goals: window CPU at most 10 ms a second of run, window/direct at most 1.02).
// The window keeps its task list as the program does. It is on the X server of $DISPLAY
// when "xcb" is given (an Xvfb server does), offscreen otherwise:
//
//   Xvfb :99 -screen 0 1280x800x24 & DISPLAY=:99 build/bench/bench_windowrun 8 2 3 xcb
//
// With jobs above 1 the window converts that many clips at once ("Simultaneous
// conversions"); the direct side stays one after the other. With "box" the completion
// box is made and shown as for the user (and answered as soon as it shows), else the
// window's message hook takes its text.
//
//   build/bench/bench_windowrun [clips=8] [seconds=2] [rounds=3] [offscreen|xcb] [jobs=1] [box]
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "benchutil.h"
#include "conversion/encoderargs.h"
#include "settings/ui/settingform.h"
#include "tasks/taskintake.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {


double cpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

qint64 direct(const QStringList &sources, const QString &outDir)
{
    QElapsedTimer clock;
    clock.start();
    for (const QString &src : sources) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(Bench::ffmpegPath(), EncoderArguments(src, Bench::MpegOptions, outDir + QFileInfo(src).completeBaseName() + QStringLiteral(".mp4")));
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return -1;
        p.readAll();
    }
    return clock.elapsed();
}

struct WindowRun
{
    qint64 ms = -1;
    double cpuMs = 0;
    QString commandLine;
};

// Answers the completion box as soon as it shows, as a user's click on OK would.
class BoxAnswerer : public QObject
{
public:
    std::function<void()> shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                if (shown)
                    shown();
                QTimer::singleShot(0, box, &QMessageBox::accept);
            }
        }
        return false;
    }
};

bool realBox = false;  // the completion box shown and answered, else the window's message hook

WindowRun throughWindow(TMainForm &form, const QString &outDir)
{
    WindowRun r;
    form.edtOutputdir->setText(outDir);
    QEventLoop loop;
    bool ended = false;
    QElapsedTimer clock;
    double cpu0 = 0;
    // The completion box is the run's end; it is answered at once.
    const auto end = [&] {
        r.ms = clock.elapsed();
        r.cpuMs = cpuMs() - cpu0;
        ended = true;
        loop.quit();
    };
    BoxAnswerer answerer;
    if (realBox) {
        answerer.shown = end;
        qApp->installEventFilter(&answerer);
    } else {
        TMainForm::MessageHook = [&](QMessageBox::Icon, const QString &, const QString &) { end(); };
    }
    cpu0 = cpuMs();
    clock.start();
    form.tbtnStart->click();
    if (form.Run)
        QObject::connect(form.Run, &BatchRun::commandLine, &loop, [&](int, const QString &text) { r.commandLine = text; });
    if (!ended)
        loop.exec();
    TMainForm::MessageHook = nullptr;
    qApp->removeEventFilter(&answerer);
    if (!form.Run || form.Run->failedCount() != 0)
        r.ms = -1;
    return r;
}

}  // namespace

int main(int argc, char *argv[])
{
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw.append(QString::fromLocal8Bit(argv[i]));
    if (raw.size() > 4 && raw[4] == QLatin1String("xcb"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OrvelleApplication app(argc, argv);
    UseProgramStyle();
    const int n = Bench::intArg(raw, 1, 8);
    const int seconds = Bench::intArg(raw, 2, 2);
    const int rounds = Bench::intArg(raw, 3, 3);
    const int jobs = Bench::intArg(raw, 5, 1);
    realBox = raw.size() > 6 && raw[6] == QLatin1String("box");
    Bench::printLoadAverage();

    QTemporaryDir dir;
    const QStringList sources = Bench::makeClips(dir.filePath(QStringLiteral("clips")), n, seconds, QStringLiteral("320x240"));
    if (sources.isEmpty())
        return 1;
    const QString appDir = Bench::makeBenchProgramDir(dir);
    if (appDir.isEmpty())
        return 1;
    const QString outWindow = dir.filePath(QStringLiteral("window/")), outDirect = dir.filePath(QStringLiteral("direct/"));
    QDir().mkpath(outWindow);
    QDir().mkpath(outDirect);

    std::unique_ptr<TMainForm> form(CreateWindows(appDir, sources).MainForm);
    form->KeepListBetweenSessions();  // as the program does: the list is saved as it changes
    form->SettingForm->chkOpenDir->setChecked(false);
    form->SettingForm->rdbOverWrite->setChecked(true);
    form->SettingForm->spnJobs->setMaximum(std::max(jobs, form->SettingForm->spnJobs->maximum()));
    form->SettingForm->spnJobs->setValue(jobs);
    form->show();
    QElapsedTimer wait;
    wait.start();
    while ((!form->Intake || form->Intake->isBusy() || form->Tasks.count() < n) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (form->Tasks.count() != n) {
        std::fprintf(stderr, "the window did not list the clips\n");
        return 1;
    }
    // Warm-up, not measured, for both sides alike: the window's first run also makes its
    // run object and opens its log folder, which later runs do not.
    direct(sources.mid(0, 1), outDirect);
    if (throughWindow(*form, outWindow).ms < 0) {
        std::fprintf(stderr, "a conversion failed\n");
        return 1;
    }

    qint64 totalWindow = 0, totalDirect = 0;
    double totalCpu = 0;
    std::vector<double> ratios, cpuPerSecond;
    QString commandLine;
    for (int r = 0; r < rounds; ++r) {
        WindowRun w;
        qint64 d = 0;
        for (int k = 0; k < 2; ++k) {
            // Each side writes into an empty folder, as a run to new names does: freeing the
            // last round's files is the file system's work, not the window's.
            for (const QString &out : {outWindow, outDirect}) {
                QDir(out).removeRecursively();
                QDir().mkpath(out);
            }
            if ((k + r) % 2 == 0)
                w = throughWindow(*form, outWindow);
            else
                d = direct(sources, outDirect);
        }
        if (w.ms < 0 || d < 0) {
            std::fprintf(stderr, "a conversion failed\n");
            return 1;
        }
        commandLine = w.commandLine;
        totalWindow += w.ms;
        totalDirect += d;
        totalCpu += w.cpuMs;
        ratios.push_back(static_cast<double>(w.ms) / static_cast<double>(d));
        cpuPerSecond.push_back(w.cpuMs / (w.ms / 1000.0));
        std::printf("round %d: window %lld ms (its CPU %.0f ms, %.1f ms a second of run), direct %lld ms, ratio %.3f\n",
                    r + 1, static_cast<long long>(w.ms), w.cpuMs, cpuPerSecond.back(), static_cast<long long>(d),
                    ratios.back());
    }
    if (!commandLine.contains(Bench::MpegOptions))
        std::printf("note: the window's command line differs from the direct one: %s\n", qPrintable(commandLine));
    std::printf("%d clips of %d s (320x240), %d rounds, %s, %d at once in the window, end box %s\n", n, seconds,
                rounds, qPrintable(QGuiApplication::platformName()), jobs, realBox ? "shown" : "hooked");
    std::printf("window: %lld ms, direct: %lld ms\n", static_cast<long long>(totalWindow),
                static_cast<long long>(totalDirect));
    std::printf("window CPU a second of run: %.1f ms (median of the rounds %.1f; goal <= 10)\n",
                totalCpu / (totalWindow / 1000.0), Bench::median(cpuPerSecond));
    std::printf("ratio window/direct: %.3f (median of the rounds %.3f; goal <= 1.02)\n",
                static_cast<double>(totalWindow) / static_cast<double>(totalDirect), Bench::median(ratios));
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
