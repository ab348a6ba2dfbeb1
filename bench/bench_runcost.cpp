// What the run itself costs a task, and whether that grows with the list: BatchRun over a
// small and a large list of tasks whose encoder (bench_instant_encoder) ends at once.
// The sources are empty files that exist (the run looks at them when it names outputs);
// every task has its own name, and every tenth shares its name with the task before it
// (so that the run has counted names to find). Prints for both sizes the wall time a
// task, the run's own CPU time a task (this process only: the encoders' time is not in
// it), the time from start() to the first encoder, and the ratio large/small of the CPU
// time a task (goal at most 1.2).
//
//   build/bench/bench_runcost [small=100] [large=10000] [rounds=1]
#include "benchutil.h"
#include "conversion/batchrun.h"
#include "tasks/tasklist.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Cost
{
    double wallMs = 0, cpuMs = 0, firstMs = 0, startMs = 0, namingMs = 0;
    bool ok = false;
};

Cost runOnce(int n, const QString &dir)
{
    const QString in = dir + QStringLiteral("/in%1/").arg(n), out = dir + QStringLiteral("/out%1/").arg(n);
    QDir(out).removeRecursively();
    QDir().mkpath(in);
    QDir().mkpath(out);
    QVector<ltvItemData> records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        ltvItemData r;
        r.SourceFile = in + QStringLiteral("clip%1.avi").arg(i);
        if (!QFile::exists(r.SourceFile)) {
            QFile f(r.SourceFile);
            f.open(QIODevice::WriteOnly);
        }
        r.Duration = r.FullEnd = r.ClipLength = r.EndTime = QStringLiteral("00:00:01.00");
        r.FullStart = r.StartTime = QStringLiteral("00:00:00.0");
        r.DurationSecs = r.FullEndSecs = r.ClipLengthSecs = r.EndSecs = 1;
        r.Status = QStringLiteral("OK");
        r.NewName = QStringLiteral("clip%1").arg(i % 10 == 9 ? i - 1 : i);
        r.NewExt = QStringLiteral(".avi");
        records.append(r);
    }
    TaskList tasks;
    tasks.appendTasks(records);
    BatchRun run(tasks);
    BatchRunConfig config;
    config.EncoderPath = Bench::benchDir() + QStringLiteral("bench_instant_encoder");
    config.OutputFolder = out;
    config.OutputExt = QStringLiteral(".mp4");
    config.RenameSetting = [] { return true; };
    Cost cost;
    {
        // The naming alone, as start() does it: the run's names, then every output reserved.
        QElapsedTimer naming;
        naming.start();
        const QList<ltvItemData> list(records.begin(), records.end());
        RunNames names = RunNamesOf(config, list);
        for (int i = 0; i < n; ++i)
            ReserveOutput(config, list[i], i, names);
        cost.namingMs = naming.nsecsElapsed() / 1e6;
    }
    QEventLoop loop;
    QElapsedTimer clock;
    QObject::connect(&run, &BatchRun::taskStarted, &loop, [&](int row, const QString &) {
        if (row == 0)
            cost.firstMs = clock.nsecsElapsed() / 1e6;
    });
    QObject::connect(&run, &BatchRun::runFinished, &loop, [&](BatchRun::Outcome outcome, int failed, int) {
        cost.ok = outcome == BatchRun::Completed && failed == 0;
        loop.quit();
    });
    const double cpu0 = cpuMs();
    clock.start();
    run.start(config);
    cost.startMs = clock.nsecsElapsed() / 1e6;  // start() plans the run: names, lengths
    loop.exec();
    cost.wallMs = clock.nsecsElapsed() / 1e6;
    cost.cpuMs = cpuMs() - cpu0;
    return cost;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int small = Bench::intArg(args, 1, 100);
    const int large = Bench::intArg(args, 2, 10000);
    const int rounds = Bench::intArg(args, 3, 1);
    Bench::printLoadAverage();
    QTemporaryDir dir;
    runOnce(10, dir.path());  // warm-up
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        Cost c[2];
        for (int k = 0; k < 2; ++k) {
            const int side = (k + r) % 2;
            c[side] = runOnce(side == 0 ? small : large, dir.path());
            if (!c[side].ok) {
                std::fprintf(stderr, "a task did not complete\n");
                return 1;
            }
        }
        for (int side = 0; side < 2; ++side) {
            const int n = side == 0 ? small : large;
            std::printf("round %d, %6d tasks: wall %.3f ms a task, run's CPU %.3f ms a task, start() %.1f ms "
                        "(naming %.1f ms), start to first encoder %.1f ms\n",
                        r + 1, n, c[side].wallMs / n, c[side].cpuMs / n, c[side].startMs, c[side].namingMs,
                        c[side].firstMs);
        }
        ratios.push_back((c[1].cpuMs / large) / (c[0].cpuMs / small));
    }
    std::printf("ratio of the run's CPU a task, %d tasks / %d tasks: %.3f (median of the rounds; goal <= 1.2)\n",
                large, small, Bench::median(ratios));
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
