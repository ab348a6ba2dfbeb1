// Adding a folder against the encoder's bare probes: a folder of N generated clips added
// through the library's intake (TaskIntake: as many probes at once as there are cores,
// read through QProcess signals, rows in the folder's order), against the same files
// given to "encoder -i" one after the other (serial) and two at a time. Each round runs
// all three, in turning order; the totals and the medians of the rounds' ratios are
// printed with the load average.
//
//   build/bench/bench_addfolder [clips=200] [rounds=3]
#include "benchutil.h"
#include "conversion/probe.h"
#include "shell/startup.h"
#include "tasks/taskintake.h"
#include "tasks/taskops.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Milliseconds of adding the folder through the library; -1 when a task was not added,
// came out of order or its probe found no duration.
qint64 throughLibrary(const QString &encoder, const QString &folder, const QStringList &files)
{
    QElapsedTimer clock;
    clock.start();
    TaskList list;
    TaskIntake intake(list);
    intake.encoderPath = encoder;
    intake.outputExt = [] { return QStringLiteral(".mp4"); };
    QEventLoop loop;
    QObject::connect(&intake, &TaskIntake::finished, &loop, &QEventLoop::quit);
    intake.addFolder(folder);
    loop.exec();
    const qint64 ms = clock.elapsed();
    if (list.count() != files.size())
        return -1;
    for (int row = 0; row < list.count(); ++row) {
        if (list.cell(row, 0).isEmpty() || list.cell(row, ColCaption) != files.at(row))
            return -1;
    }
    return ms;
}

// Milliseconds of "encoder -i FILE" run for each file, `width` at a time.
qint64 direct(const QString &encoder, const QStringList &files, int width)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < files.size(); i += width) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (int k = i; k < std::min<int>(i + width, files.size()); ++k) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->setStandardInputFile(QProcess::nullDevice());
            p->start(encoder, {QStringLiteral("-i"), files.at(k)});
            running.push_back(std::move(p));
        }
        for (auto &p : running) {
            if (!p->waitForFinished(60000) || !p->readAll().contains("Duration"))
                return -1;
        }
    }
    return clock.elapsed();
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = Bench::intArg(args, 1, 200);
    const int rounds = Bench::intArg(args, 2, 3);
    Bench::printLoadAverage();

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("clips"));
    QDir().mkpath(folder);
    for (int i = 0; i < n; ++i) {
        const QString path = folder + QStringLiteral("/clip%1.mp4").arg(i, 4, 10, QLatin1Char('0'));
        if (!Bench::makeClip(path, 1)) {
            std::fprintf(stderr, "could not generate %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString encoder = Bench::builtAppDir() + QStringLiteral("wmaspi.dll");
    QStringList files;
    for (const QString &name : FolderTaskFiles(folder, BuildFolderMask(DefaultInputExts())))
        files.append(folder + QLatin1Char('/') + name);
    direct(encoder, files.mid(0, 1), 1);  // warm-up: caches and the encoder's libraries

    qint64 libMs = 0, serialMs = 0, pairMs = 0;
    std::vector<double> serialRatios, pairRatios;
    for (int r = 0; r < rounds; ++r) {
        qint64 l = 0, s1 = 0, s2 = 0;
        for (int step = 0; step < 3; ++step) {
            switch ((r + step) % 3) {
            case 0: l = throughLibrary(encoder, folder, files); break;
            case 1: s1 = direct(encoder, files, 1); break;
            default: s2 = direct(encoder, files, 2); break;
            }
        }
        if (l < 0 || s1 < 0 || s2 < 0) {
            std::fprintf(stderr, "a probe failed or a row came out of order\n");
            return 1;
        }
        std::printf("round %d: library %lld ms, serial %lld ms, two at a time %lld ms\n", r + 1,
                    static_cast<long long>(l), static_cast<long long>(s1), static_cast<long long>(s2));
        libMs += l;
        serialMs += s1;
        pairMs += s2;
        serialRatios.push_back(static_cast<double>(l) / static_cast<double>(s1));
        pairRatios.push_back(static_cast<double>(l) / static_cast<double>(s2));
    }
    std::printf("%d clips of 1 s (160x120), %d rounds, %d cores\n", n, rounds, QThread::idealThreadCount());
    std::printf("through the library:  %lld ms (%.1f ms a file)\n", static_cast<long long>(libMs),
                static_cast<double>(libMs) / (n * rounds));
    std::printf("encoder -i serially:  %lld ms (%.1f ms a file)\n", static_cast<long long>(serialMs),
                static_cast<double>(serialMs) / (n * rounds));
    std::printf("encoder -i two at once: %lld ms (%.1f ms a file)\n", static_cast<long long>(pairMs),
                static_cast<double>(pairMs) / (n * rounds));
    std::printf("ratio library/serial: %.3f (median of the rounds %.3f; goal <= 0.6)\n",
                static_cast<double>(libMs) / static_cast<double>(serialMs), Bench::median(serialRatios));
    std::printf("ratio library/two at once: %.3f (median of the rounds %.3f)\n",
                static_cast<double>(libMs) / static_cast<double>(pairMs), Bench::median(pairRatios));
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
