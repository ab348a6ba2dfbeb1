// Start-up to the first shown window: the program's windows (created and shown as the
// program does, with the shipped profiles and preferences copied into a throw-away
// program directory) against three references of the same size: a bare QMainWindow, a
// QMainWindow holding a QPlainTextEdit (the fair reference: a window that draws text in
// an editor, as a program's window does) and a QMainWindow with everyday text widgets
// (tool bar, tree with headers, combo box, line edit, buttons, labels). Each is started N
// times as a fresh process, in rotating order. Each start is timed from the moment this
// benchmark starts the process to the moment the window's first expose has been handled,
// in wall time and in the CPU time the process used until then (its libraries' loading
// included); the medians and their ratios are printed. The same is printed for the moment
// the window is mapped: its first expose arrives, before the window paints anything. Each process then idles for a
// second and reports its peak resident memory, whose medians and ratio are printed too.
//
// The platform is "offscreen" unless "xcb" is given: then the windows are mapped on the X
// server of $DISPLAY (start one with "Xvfb :N -screen 0 1280x800x24 &" and set
// DISPLAY=:N), which also loads what a real display needs (the OpenGL stack, the
// X connection), and the first expose comes when the window has been mapped.
//
//   build/bench/bench_startup [starts=15] [offscreen|xcb]
#include "benchutil.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The figures one start prints ("spawn_ms", "main_ms", "app_ms", "windows_ms", "cpu_ms",
// "peak_kb"); empty when the window did not show.
using Start = QHash<QByteArray, double>;

QString platform = QStringLiteral("offscreen");

// The size of the program's first window ("WxH"), given to the reference windows.
QString windowSize = QStringLiteral("790x505");

Start startOnce(const QString &program, const QStringList &args)
{
    const QList<QByteArray> w = Bench::runForFigures(
        program, args, platform, 60000,
        {{QStringLiteral("BENCH_IDLE_MS"), QStringLiteral("1000")}, {QStringLiteral("BENCH_WINDOW_SIZE"), windowSize}},
        true);
    Start s;
    for (int i = 0; i + 1 < w.size(); i += 2)
        s.insert(w[i], w[i + 1].toDouble());
    if (!s.contains("spawn_ms") || !s.contains("cpu_ms") || !s.contains("peak_kb"))
        s.clear();
    return s;
}

struct Side
{
    const char *name;
    QString program;
    QStringList args;
    QHash<QByteArray, std::vector<double>> figures;  // each figure, a value a start

    double median(const QByteArray &key) const { return Bench::median(figures.value(key)); }
};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int starts = Bench::intArg(args, 1, 15);
    if (args.size() > 2)
        platform = args[2];
    if (!Bench::platformUsable(platform))
        return 1;
    Bench::printLoadAverage();

    QTemporaryDir dir;
    const QString appDir = Bench::makeShippedProgramDir(dir);
    if (appDir.isEmpty())
        return 1;
    std::vector<Side> sides = {
        {"program's windows:        ", Bench::benchDir() + QStringLiteral("bench_startup_orvelle"), {appDir}, {}},
        {"bare QMainWindow:         ", Bench::benchDir() + QStringLiteral("bench_startup_bare"), {}, {}},
        {"QMainWindow, plain text:  ", Bench::benchDir() + QStringLiteral("bench_startup_plaintext"), {}, {}},
        {"QMainWindow, text widgets:", Bench::benchDir() + QStringLiteral("bench_startup_text"), {}, {}},
    };
    enum { Program, Bare, PlainText, TextWidgets };
    // Warm-up: the libraries into the page cache; the program's window tells its size,
    // which the reference windows then take.
    const Start first = startOnce(sides[Program].program, sides[Program].args);
    if (first.value("width") > 0 && first.value("height") > 0)
        windowSize = QStringLiteral("%1x%2").arg(int(first.value("width"))).arg(int(first.value("height")));
    for (const Side &side : sides)
        startOnce(side.program, side.args);

    // The ratios of each round: program/reference, wall and CPU.
    std::vector<double> wallPlain, cpuPlain, wallText, cpuText, wallBare, mappedWallPlain, mappedCpuPlain;
    const int n = static_cast<int>(sides.size());
    for (int i = 0; i < starts; ++i) {
        std::vector<Start> round(n);
        for (int k = 0; k < n; ++k) {  // the sides in an order that rotates from round to round
            const int s = (i + k) % n;
            round[s] = startOnce(sides[s].program, sides[s].args);
            if (round[s].isEmpty()) {
                std::fprintf(stderr, "a window did not show\n");
                return 1;
            }
        }
        for (int s = 0; s < n; ++s)
            for (auto it = round[s].constBegin(); it != round[s].constEnd(); ++it)
                sides[s].figures[it.key()].push_back(it.value());
        const Start &o = round[Program];
        wallPlain.push_back(o["spawn_ms"] / round[PlainText]["spawn_ms"]);
        cpuPlain.push_back(o["cpu_ms"] / round[PlainText]["cpu_ms"]);
        wallText.push_back(o["spawn_ms"] / round[TextWidgets]["spawn_ms"]);
        cpuText.push_back(o["cpu_ms"] / round[TextWidgets]["cpu_ms"]);
        wallBare.push_back(o["spawn_ms"] / round[Bare]["spawn_ms"]);
        mappedWallPlain.push_back(o["mapped_ms"] / round[PlainText]["mapped_ms"]);
        mappedCpuPlain.push_back(o["mapped_cpu_ms"] / round[PlainText]["mapped_cpu_ms"]);
    }
    std::printf("%d starts each, %s, every window %s; medians, from the process's start to its window shown and "
                "painted\n",
                starts, qPrintable(platform), qPrintable(windowSize));
    for (const Side &side : sides) {
        const double inMain = side.median("main_ms"), appMs = side.median("app_ms"),
                     windowsMs = side.median("windows_ms");
        std::printf("%s %.1f ms, CPU %.1f ms (in main %.1f ms: application %.1f, windows created %.1f (CPU %.1f), "
                    "shown %.1f)\n",
                    side.name, side.median("spawn_ms"), side.median("cpu_ms"), inMain, appMs, windowsMs,
                    side.median("windows_cpu_ms"), inMain - appMs - windowsMs);
    }
    const auto ratio = [&](int ref, const QByteArray &key) {
        return sides[Program].median(key) / sides[ref].median(key);
    };
    std::printf("program/plain text window: wall %.3f (median of the rounds %.3f), CPU %.3f (median of the rounds "
                "%.3f); goal <= 1.15 for both\n",
                ratio(PlainText, "spawn_ms"), Bench::median(wallPlain), ratio(PlainText, "cpu_ms"),
                Bench::median(cpuPlain));
    std::printf("until mapped (the first expose arrives, before any paint): program %.1f ms, CPU %.1f ms; plain "
                "text window %.1f ms, CPU %.1f ms; text widgets window %.1f ms, CPU %.1f ms\n",
                sides[Program].median("mapped_ms"), sides[Program].median("mapped_cpu_ms"),
                sides[PlainText].median("mapped_ms"), sides[PlainText].median("mapped_cpu_ms"),
                sides[TextWidgets].median("mapped_ms"), sides[TextWidgets].median("mapped_cpu_ms"));
    std::printf("program/plain text window until mapped: wall %.3f (median of the rounds %.3f), CPU %.3f (median of "
                "the rounds %.3f); goal <= 1.15 for both\n",
                ratio(PlainText, "mapped_ms"), Bench::median(mappedWallPlain), ratio(PlainText, "mapped_cpu_ms"),
                Bench::median(mappedCpuPlain));
    std::printf("program/text widgets window: wall %.3f (median of the rounds %.3f), CPU %.3f (median of the rounds "
                "%.3f)\n",
                ratio(TextWidgets, "spawn_ms"), Bench::median(wallText), ratio(TextWidgets, "cpu_ms"),
                Bench::median(cpuText));
    std::printf("program/bare: wall %.3f (median of the rounds %.3f), CPU %.3f\n", ratio(Bare, "spawn_ms"),
                Bench::median(wallBare), ratio(Bare, "cpu_ms"));
    const double op = sides[Program].median("peak_kb"), bp = sides[Bare].median("peak_kb");
    std::printf("peak resident memory after a second idle: program %.0f kB, bare %.0f kB, ratio %.3f\n", op, bp,
                op / bp);
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
