// Several conversions at once: N generated clips converted by orvelle-cli with --jobs 1
// and --jobs 2, against GNU parallel running the same encoder argument lists two at a
// time ("parallel -j2 ffmpeg ..."). Each round runs the three sides in an order that
// rotates from round to round; prints the totals, the ratios --jobs 2 / parallel (goal at
// most 1.05) and --jobs 1 / --jobs 2 (the speed-up; goal at least 1.3 on two cores), the
// medians of the rounds' ratios, and the load average at the start and the end.
//
// The tool runs from a throw-away program directory (a copy of the tool, wmaspi.dll
// linked to the encoder and one profile whose options are exactly the ones parallel
// gets). Needs build/bin/orvelle-cli and GNU parallel (Debian package "parallel").
//
//   build/bench/bench_jobs [clips=16] [seconds=2] [rounds=3]
#include "benchutil.h"
#include "conversion/encoderargs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {
using Bench::timed;

enum Side { Jobs1, Jobs2, Parallel };
const char *const SideNames[] = {"orvelle-cli --jobs 1", "orvelle-cli --jobs 2", "parallel -j2"};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = Bench::intArg(args, 1, 16);
    const int seconds = Bench::intArg(args, 2, 2);
    const int rounds = Bench::intArg(args, 3, 3);
    const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
    if (parallel.isEmpty()) {
        std::fprintf(stderr, "GNU parallel is not installed (Debian package \"parallel\")\n");
        return 1;
    }
    Bench::printLoadAverage();
    QTemporaryDir dir;
    const QStringList sources = Bench::makeClips(dir.filePath(QStringLiteral("clips")), n, seconds, QStringLiteral("320x240"));
    if (sources.isEmpty())
        return 1;
    const QString cli = Bench::makeCliProgramDir(dir.filePath(QStringLiteral("cli-program")));
    if (cli.isEmpty()) {
        std::fprintf(stderr, "could not make the command-line tool's program directory (is orvelle-cli built?)\n");
        return 1;
    }
    const QString outCli = dir.filePath(QStringLiteral("cli/")), outParallel = dir.filePath(QStringLiteral("parallel/"));
    QDir().mkpath(outCli);
    QDir().mkpath(outParallel);
    const auto cliArgs = [&](int jobs) {
        return QStringList{QStringLiteral("--profile"), QStringLiteral("Bench"), QStringLiteral("--output"), outCli,
                           QStringLiteral("--overwrite"), QStringLiteral("--jobs"), QString::number(jobs)}
               + sources;
    };
    // The encoder arguments the run gives, with parallel's place holders for the files
    // (put in after: the run makes a relative path absolute).
    QStringList encoderArgs = EncoderArguments(QStringLiteral("/@source@"), Bench::MpegOptions, QStringLiteral("/@output@"));
    encoderArgs.replaceInStrings(QStringLiteral("/@source@"), QStringLiteral("{}"));
    encoderArgs.replaceInStrings(QStringLiteral("/@output@"), outParallel + QStringLiteral("{/.}.mp4"));
    const QStringList parallelArgs = QStringList{QStringLiteral("-j2"), QStringLiteral("--will-cite"), Bench::ffmpegPath()}
                                     + encoderArgs + QStringList{QStringLiteral(":::")} + sources;
    timed(cli, cliArgs(2));  // warm-up: caches and the encoder's libraries

    qint64 total[3] = {0, 0, 0};
    std::vector<double> speedUps, againstParallel;
    for (int r = 0; r < rounds; ++r) {
        qint64 ms[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const Side side = static_cast<Side>((k + r) % 3);
            ms[side] = side == Parallel ? timed(parallel, parallelArgs) : timed(cli, cliArgs(side == Jobs1 ? 1 : 2));
            if (ms[side] < 0)
                return 1;
            total[side] += ms[side];
        }
        std::printf("round %d: --jobs 1 %lld ms, --jobs 2 %lld ms, parallel -j2 %lld ms (load %s)\n", r + 1,
                    static_cast<long long>(ms[Jobs1]), static_cast<long long>(ms[Jobs2]),
                    static_cast<long long>(ms[Parallel]), qPrintable(Bench::loadAverage()));
        speedUps.push_back(static_cast<double>(ms[Jobs1]) / static_cast<double>(ms[Jobs2]));
        againstParallel.push_back(static_cast<double>(ms[Jobs2]) / static_cast<double>(ms[Parallel]));
    }
    std::printf("%d clips of %d s (320x240), %d rounds, options \"%s\"\n", n, seconds, rounds,
                qPrintable(Bench::MpegOptions.trimmed()));
    for (int side = 0; side < 3; ++side)
        std::printf("%-22s %lld ms\n", SideNames[side], static_cast<long long>(total[side]));
    std::printf("ratio --jobs 2 / parallel -j2: %.3f (median of the rounds %.3f; goal <= 1.05)\n",
                static_cast<double>(total[Jobs2]) / static_cast<double>(total[Parallel]),
                Bench::median(againstParallel));
    std::printf("speed-up --jobs 1 / --jobs 2: %.3f (median of the rounds %.3f; goal >= 1.3)\n",
                static_cast<double>(total[Jobs1]) / static_cast<double>(total[Jobs2]), Bench::median(speedUps));
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
