// One side of the start-up benchmark, built four times: as bench_startup_orvelle (the
// program's windows, created and shown as the program does), as bench_startup_bare (a
// bare QMainWindow of the same size, built with BARE_WINDOW), as bench_startup_text (a
// QMainWindow of the same size with everyday text widgets: a tool bar of ten text
// actions, a tree with four column headers, a combo box, a line edit, two buttons and
// labels; built with BARE_WINDOW and TEXT_WINDOW) and as bench_startup_plaintext (a
// QMainWindow of the same size holding a QPlainTextEdit; BARE_WINDOW and
// PLAINTEXT_WINDOW). The window is shown; when its first expose has been handled (the
// window painted) the program prints "spawn_ms S main_ms M app_ms A windows_ms W cpu_ms C ..."
// and ends: S counted from BENCH_SPAWN_NS (the monotonic time at which the benchmark
// started this process), M from the start of main(); A is the making of the application
// object and its style, W the creation of the windows (the rest of M is showing and
// painting); C is the CPU time (user and system) the process has used since it was
// started, the loading of its libraries included, and "windows_cpu_ms" the part of it
// spent creating the windows. Then the window idles for BENCH_IDLE_MS
// milliseconds (default 0) and the program prints "peak_kb P" (VmHWM, the process's peak
// resident memory) before it ends.
//
// Given files after APPDIR, the program's window takes them as its command line; once the
// list holds them all it also prints "filled_ms F rows R" (from the process's start).
//
//   bench_startup_orvelle APPDIR [FILE...]      bench_startup_bare
#include "benchutil.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/resource.h>

#ifndef BARE_WINDOW
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "tasks/taskintake.h"
#endif

namespace {

// The CPU time (user and system) this process has used, in milliseconds.
double cpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// VmHWM of /proc/self/status in kB; -1 when absent.
qint64 peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Prints the times once the window's first expose has been handled, then quits.
class FirstShow : public QObject
{
public:
    FirstShow(QWindow *window, qint64 mainNs, qint64 appNs, qint64 windowsNs, double windowsCpuMs)
        : QObject(window), m_mainNs(mainNs), m_appNs(appNs), m_windowsNs(windowsNs), m_windowsCpuMs(windowsCpuMs)
    {
        window->installEventFilter(this);
    }

    // When set, runs after the first line instead of quitting.
    std::function<void(qint64 spawnNs)> afterShown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !m_seen && static_cast<QWindow *>(watched)->isExposed()) {
            m_seen = true;
            // The window is mapped: the X server asks for its contents, which are painted
            // when this expose is handled, after this filter.
            const qint64 mappedNs = Bench::monotonicNs();
            const double mappedCpuMs = cpuMs();
            // The expose is handled (and the window painted) before this runs.
            QTimer::singleShot(0, this, [this, mappedNs, mappedCpuMs] {
                const qint64 now = Bench::monotonicNs();
                const qint64 spawn = qEnvironmentVariableIsSet("BENCH_SPAWN_NS")
                                         ? qgetenv("BENCH_SPAWN_NS").toLongLong()
                                         : m_mainNs;
                const QWindow *window = static_cast<QWindow *>(parent());
                std::printf("spawn_ms %.2f main_ms %.2f app_ms %.2f windows_ms %.2f cpu_ms %.2f "
                            "windows_cpu_ms %.2f mapped_ms %.2f mapped_cpu_ms %.2f width %d height %d\n",
                            (now - spawn) / 1e6, (now - m_mainNs) / 1e6, (m_appNs - m_mainNs) / 1e6,
                            (m_windowsNs - m_appNs) / 1e6, cpuMs(), m_windowsCpuMs, (mappedNs - spawn) / 1e6,
                            mappedCpuMs, window->width(), window->height());
                std::fflush(stdout);
                if (afterShown) {
                    afterShown(spawn);
                    return;
                }
                QTimer::singleShot(qEnvironmentVariableIntValue("BENCH_IDLE_MS"), this, [] {
                    std::printf("peak_kb %lld\n", peakKb());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            });
        }
        return false;
    }

private:
    qint64 m_mainNs, m_appNs, m_windowsNs;
    double m_windowsCpuMs;
    bool m_seen = false;
};

}  // namespace

int main(int argc, char *argv[])
{
    const qint64 mainNs = Bench::monotonicNs();
#ifdef BARE_WINDOW
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const qint64 appNs = Bench::monotonicNs();
    const double appCpuMs = cpuMs();
    auto window = std::make_unique<QMainWindow>();
    // As large as the program's first window (BENCH_WINDOW_SIZE, "WxH"): the same pixels
    // to fill and paint.
    const QList<QByteArray> size = qgetenv("BENCH_WINDOW_SIZE").split('x');
    window->resize(size.size() == 2 ? size[0].toInt() : 790, size.size() == 2 ? size[1].toInt() : 505);
#ifdef TEXT_WINDOW
    auto *bar = window->addToolBar(QStringLiteral("Tools"));
    for (const char *name : {"Add Files", "Add Folder", "Up", "Down", "Remove", "Clear", "Start", "Stop", "Settings",
                             "About"})
        bar->addAction(QString::fromLatin1(name));
    auto *central = new QWidget;
    auto *grid = new QGridLayout(central);
    auto *tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Length"), QStringLiteral("Size"),
                           QStringLiteral("Status")});
    grid->addWidget(tree, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Profile:")), 1, 0);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("MP4 - MPEG-4 Video"), QStringLiteral("AVI - DivX Video")});
    grid->addWidget(combo, 1, 1);
    grid->addWidget(new QPushButton(QStringLiteral("Browse...")), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Output folder:")), 2, 0);
    grid->addWidget(new QLineEdit(QStringLiteral("/home/user/Videos/")), 2, 1);
    grid->addWidget(new QPushButton(QStringLiteral("Open")), 2, 2);
    window->setCentralWidget(central);
#endif
#ifdef PLAINTEXT_WINDOW
    window->setCentralWidget(new QPlainTextEdit);
#endif
#else
    OrvelleApplication app(argc, argv);
    UseProgramStyle();
    const qint64 appNs = Bench::monotonicNs();
    const double appCpuMs = cpuMs();
    const QString appDir = QCoreApplication::arguments().value(1);
    const QStringList files = QCoreApplication::arguments().mid(2);
    std::unique_ptr<TMainForm> window;
    ReportErrors([&] { window.reset(CreateWindows(appDir, files).MainForm); });
    if (!window)
        return 1;
#endif
    const qint64 windowsNs = Bench::monotonicNs();
    window->winId();  // the platform window exists before it is shown, so its first expose is seen
    auto *first = new FirstShow(window->windowHandle(), mainNs, appNs, windowsNs, cpuMs() - appCpuMs);
#ifndef BARE_WINDOW
    if (!files.isEmpty()) {
        TMainForm *form = window.get();
        first->afterShown = [form](qint64 spawnNs) {
            auto *poll = new QTimer(form);
            QObject::connect(poll, &QTimer::timeout, form, [form, poll, spawnNs] {
                if (form->Intake->isBusy() || form->Tasks.count() == 0)
                    return;
                poll->stop();
                std::printf("filled_ms %.2f rows %d\n", (Bench::monotonicNs() - spawnNs) / 1e6, form->Tasks.count());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
            poll->start(5);
        };
    }
#endif
    window->show();
    return QApplication::exec();
}
