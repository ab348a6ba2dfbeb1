// Start-up to the first shown window: the program's windows (created and shown as the
// program does, with the shipped profiles and preferences copied into a throw-away
// program directory) against two references, a bare QMainWindow and a QMainWindow of the
// same size with everyday text widgets (tool bar, tree with headers, combo box, line
// edit, buttons, labels: what any window of this kind draws), each started N times as a
// fresh process, in rotating order. Each start is timed from the moment this benchmark starts the
// process to the moment the window's first expose has been handled; the medians and their
// ratio are printed. Each process then idles for a second and reports its peak resident
// memory, whose medians and ratio are printed too.
//
// The platform is "offscreen" unless "xcb" is given: then the windows are mapped on the X
// server of $DISPLAY (start one with "Xvfb :N -screen 0 1280x800x24 &" and set
// DISPLAY=:N), which also loads what a real display needs (the OpenGL stack, the
// X connection), and the first expose comes when the window has been mapped.
//
//   build/bench/bench_startup [starts=15] [offscreen|xcb]
#include "benchutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Start
{
    double spawnMs = -1, mainMs = -1, appMs = -1, windowsMs = -1, peakKb = -1;
};

QString platform = QStringLiteral("offscreen");

Start startOnce(const QString &program, const QStringList &args)
{
    const QList<QByteArray> w = Bench::runForFigures(
        program, args, platform, 60000, {{QStringLiteral("BENCH_IDLE_MS"), QStringLiteral("1000")}}, true);
    Start s;
    if (w.size() >= 10) {
        s.spawnMs = w[1].toDouble();
        s.mainMs = w[3].toDouble();
        s.appMs = w[5].toDouble();
        s.windowsMs = w[7].toDouble();
        s.peakKb = w[9].toDouble();
    }
    return s;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int starts = Bench::intArg(args, 1, 15);
    if (args.size() > 2)
        platform = args[2];
    if (platform == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "xcb needs an X server in DISPLAY (for example Xvfb :99 and DISPLAY=:99)\n");
        return 1;
    }    std::printf("load average at start: %s\n", qPrintable(Bench::loadAverage()));

    QTemporaryDir dir;
    const QString appDir = Bench::makeProgramDir(dir.filePath(QStringLiteral("program")), Bench::ffmpegPath(), true);
    if (appDir.isEmpty()) {
        std::fprintf(stderr, "could not make the program directory\n");
        return 1;
    }
    const QString orvelle = Bench::benchDir() + QStringLiteral("bench_startup_orvelle");
    const QString bare = Bench::benchDir() + QStringLiteral("bench_startup_bare");
    const QString text = Bench::benchDir() + QStringLiteral("bench_startup_text");
    startOnce(orvelle, {appDir});  // warm-up: the libraries into the page cache
    startOnce(bare, {});
    startOnce(text, {});

    std::vector<double> oSpawn, oMain, oApp, oWindows, bSpawn, bMain, bApp, bWindows, tSpawn, tMain, tApp, tWindows,
        ratios, textRatios, oPeak, bPeak;
    for (int i = 0; i < starts; ++i) {
        // The three sides in an order that rotates from round to round.
        Start o, b, t;
        for (int k = 0; k < 3; ++k) {
            switch ((i + k) % 3) {
            case 0: o = startOnce(orvelle, {appDir}); break;
            case 1: b = startOnce(bare, {}); break;
            default: t = startOnce(text, {}); break;
            }
        }
        if (o.spawnMs < 0 || b.spawnMs < 0 || t.spawnMs < 0) {
            std::fprintf(stderr, "a window did not show\n");
            return 1;
        }
        oSpawn.push_back(o.spawnMs);
        oMain.push_back(o.mainMs);
        oApp.push_back(o.appMs);
        oWindows.push_back(o.windowsMs);
        bSpawn.push_back(b.spawnMs);
        bMain.push_back(b.mainMs);
        bApp.push_back(b.appMs);
        bWindows.push_back(b.windowsMs);
        tSpawn.push_back(t.spawnMs);
        tMain.push_back(t.mainMs);
        tApp.push_back(t.appMs);
        tWindows.push_back(t.windowsMs);
        ratios.push_back(o.spawnMs / b.spawnMs);
        textRatios.push_back(o.spawnMs / t.spawnMs);
        oPeak.push_back(o.peakKb);
        bPeak.push_back(b.peakKb);
    }
    const double o = Bench::median(oSpawn), b = Bench::median(bSpawn), t = Bench::median(tSpawn);
    std::printf("%d starts each, %s; medians, from the process's start to its window shown and painted\n", starts,
                qPrintable(platform));
    const auto line = [](const char *name, double total, const std::vector<double> &inMain,
                         const std::vector<double> &appMs, const std::vector<double> &windowsMs) {
        std::printf("%s %.1f ms (in main %.1f ms: application %.1f, windows created %.1f, shown %.1f)\n", name, total,
                    Bench::median(inMain), Bench::median(appMs), Bench::median(windowsMs),
                    Bench::median(inMain) - Bench::median(appMs) - Bench::median(windowsMs));
    };
    line("program's windows:     ", o, oMain, oApp, oWindows);
    line("bare QMainWindow:      ", b, bMain, bApp, bWindows);
    line("QMainWindow with text: ", t, tMain, tApp, tWindows);
    std::printf("ratio program/bare: %.3f (median of the rounds %.3f)\n", o / b, Bench::median(ratios));
    std::printf("ratio program/window with text: %.3f (median of the rounds %.3f; goal <= 1.2)\n", o / t,
                Bench::median(textRatios));
    const double op = Bench::median(oPeak), bp = Bench::median(bPeak);
    std::printf("peak resident memory after a second idle: program %.0f kB, bare %.0f kB, ratio %.3f\n", op, bp,
                op / bp);
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
