// The cost of the full check ("Check each output by decoding it", orvelle-cli --verify):
// generated clips converted by orvelle-cli with a shipped profile, with and without
// --verify, the two sides alternating round by round. Prints each side's time, the
// ratio verify/plain and the check's share of the conversion time (ratio - 1), with the
// medians of the rounds and the load average at the start and the end.
//
//   build/bench/bench_verify [clips=4] [seconds=10] [rounds=3] [profile="MP4 - H.264 Video + AAC Audio"]
#include "benchutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using Bench::timed;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = Bench::intArg(args, 1, 4);
    const int seconds = Bench::intArg(args, 2, 10);
    const int rounds = Bench::intArg(args, 3, 3);
    const QString profile = args.size() > 4 ? args[4] : QStringLiteral("MP4 - H.264 Video + AAC Audio");
    Bench::printLoadAverage();
    QTemporaryDir dir;
    const QStringList sources = Bench::makeClips(dir.filePath(QStringLiteral("clips")), n, seconds, QStringLiteral("640x360"));
    if (sources.isEmpty())
        return 1;
    const QString cli = Bench::makeShippedCliProgramDir(dir.filePath(QStringLiteral("program")));
    if (cli.isEmpty()) {
        std::fprintf(stderr, "could not make the command-line tool's program directory (is orvelle-cli built?)\n");
        return 1;
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QStringList base{QStringLiteral("--profile"), profile, QStringLiteral("--output"), out,
                           QStringLiteral("--overwrite")};
    std::vector<double> plain, verified, ratios;
    for (int round = 0; round < rounds; ++round) {
        qint64 times[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const bool verify = (round + k) % 2 == 1;
            const qint64 ms = timed(cli, base + (verify ? QStringList{QStringLiteral("--verify")} : QStringList()) + sources);
            if (ms < 0)
                return 1;
            times[verify ? 1 : 0] = ms;
        }
        plain.push_back(double(times[0]));
        verified.push_back(double(times[1]));
        ratios.push_back(double(times[1]) / double(times[0]));
        std::printf("round %d: plain %lld ms, --verify %lld ms, ratio %.3f\n", round + 1, (long long)times[0],
                    (long long)times[1], ratios.back());
    }
    const double ratio = Bench::median(ratios);
    std::printf("%d clips of %d s (640x360), profile \"%s\"\n", n, seconds, qPrintable(profile));
    std::printf("median: plain %.0f ms, --verify %.0f ms, ratio %.3f: the check adds %.0f %% of the conversion time\n",
                Bench::median(plain), Bench::median(verified), ratio, (ratio - 1) * 100);
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
