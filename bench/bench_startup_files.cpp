// Start-up with files on the command line: the program's window started with no file and
// with N generated clips on its command line (as a file manager's "Open with" passes
// them), each a fresh process, in alternating order. The window shows first and the list
// fills while it is on screen: the time to the first shown and painted window is compared
// with the no-file start, and the time until the list holds every file is printed.
// The platform is offscreen unless BENCH_QPA names another (e.g. BENCH_QPA=xcb with
// DISPLAY set to an Xvfb server, which also loads the GL stack).
//
//   build/bench/bench_startup_files [files=100] [starts=7]
#include "benchutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Start
{
    double shownMs = -1, filledMs = -1;
    int rows = 0;
};

Start startOnce(const QString &program, const QStringList &args)
{
    const QList<QByteArray> w = Bench::runForFigures(
        program, args, qEnvironmentVariable("BENCH_QPA", QStringLiteral("offscreen")), 300000, {}, true);
    Start s;
    if (w.size() >= 2)
        s.shownMs = w[1].toDouble();
    const int filled = w.indexOf("filled_ms");
    if (filled >= 0 && w.size() >= filled + 4) {
        s.filledMs = w[filled + 1].toDouble();
        s.rows = w[filled + 3].toInt();
    }
    return s;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = Bench::intArg(args, 1, 100);
    const int starts = Bench::intArg(args, 2, 7);
    Bench::printLoadAverage();

    QTemporaryDir dir;
    const QString appDir = Bench::makeShippedProgramDir(dir);
    if (appDir.isEmpty())
        return 1;
    QStringList files;
    QDir().mkpath(dir.filePath(QStringLiteral("clips")));
    for (int i = 0; i < n; ++i) {
        files << dir.filePath(QStringLiteral("clips/clip%1.mp4").arg(i, 3, 10, QLatin1Char('0')));
        if (!Bench::makeClip(files.last(), 1)) {
            std::fprintf(stderr, "could not generate %s\n", qPrintable(files.last()));
            return 1;
        }
    }
    const QString orvelle = Bench::benchDir() + QStringLiteral("bench_startup_orvelle");
    startOnce(orvelle, {appDir});  // warm-up: the libraries into the page cache

    std::vector<double> none, withFiles, filled, ratios;
    for (int i = 0; i < starts; ++i) {
        Start a, b;
        if (i % 2 == 0) {
            a = startOnce(orvelle, {appDir});
            b = startOnce(orvelle, QStringList{appDir} + files);
        } else {
            b = startOnce(orvelle, QStringList{appDir} + files);
            a = startOnce(orvelle, {appDir});
        }
        if (a.shownMs < 0 || b.shownMs < 0 || b.rows != n) {
            std::fprintf(stderr, "a window did not show, or the list did not fill (%d rows)\n", b.rows);
            return 1;
        }
        none.push_back(a.shownMs);
        withFiles.push_back(b.shownMs);
        filled.push_back(b.filledMs);
        ratios.push_back(b.shownMs / a.shownMs);
    }
    std::printf("%d starts each on %s; medians from the process's start\n", starts,
                qPrintable(qEnvironmentVariable("BENCH_QPA", QStringLiteral("offscreen"))));
    std::printf("window shown, no file:        %.1f ms\n", Bench::median(none));
    std::printf("window shown, %d files:      %.1f ms\n", n, Bench::median(withFiles));
    std::printf("list holding all %d files:   %.1f ms\n", n, Bench::median(filled));
    std::printf("ratio shown with files/without: %.3f (median of the pairs %.3f; goal <= 1.5)\n",
                Bench::median(withFiles) / Bench::median(none), Bench::median(ratios));
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
