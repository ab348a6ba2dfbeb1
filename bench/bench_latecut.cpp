// A late cut: a short stretch near the end of a long clip, converted through BatchRun
// (which has the encoder seek in the source) against the same conversion run directly
// with ffmpeg's own input seek ("-ss" before "-i"). For scale it also times the cut with
// the seek after "-i" (ffmpeg decodes everything before the cut). Each round runs every
// side, the order rotating; the medians and the ratio run/input-seek are printed.
//
//   build/bench/bench_latecut [clip seconds=290] [cut start=270] [cut length=10] [rounds=3] [height=1080]
#include "benchutil.h"
#include "conversion/batchrun.h"
#include "conversion/encoderargs.h"
#include "tasks/tasklist.h"
#include "tasks/timevalues.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

// Both timed sides use these options: the run takes them whole as RunOptions, and the direct calls
// split them into words, so they differ only in where the seek goes.
const QString Options = QStringLiteral(" -c:v mpeg4 -q:v 5 -c:a aac");

// Both timed sides start this same executable. The clip itself is made with Bench::ffmpegPath().
QString encoderPath() { return Bench::builtAppDir() + QStringLiteral("wmaspi.dll"); }

// A long clip quickly made: keyframes every two seconds, as a camera or a download has.
bool makeLongClip(const QString &path, int seconds, int height)
{
    // The width is 16:9 of the height, rounded down to an even number. For example, 1080 gives
    // 17280 / 9 = 1920, which stays 1920; 100 gives 1600 / 9 = 177, then 88 * 2 = 176.
    const int width = height * 16 / 9 / 2 * 2;
    // At rate 25, "-g 50" sets a keyframe every 50 frames, which is two seconds. "ultrafast" keeps
    // making a long clip quick, and "-shortest" ends the file with the shorter of the two
    // generated inputs.
    const QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(seconds),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("50"),
                           QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), path};
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Bench::ffmpegPath(), args);
    // There is no time limit here. Success needs a normal exit with code 0, so a crash or an
    // encoder error both count as failure.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Builds one task row that cuts start..start+length from the clip and hands it to BatchRun. It
// times only from run.start() to runFinished. It returns -1 after an hour without the signal, or
// when the task failed.
qint64 throughRun(const QString &src, int seconds, int start, int length, const QString &out)
{
    TaskList tasks;
    ltvItemData r;
    r.SourceFile = src;
    // The whole clip, 00:00:00.0 to its length, is the full range; the cut is StartTime..EndTime
    // inside it.
    r.Duration = r.FullEnd = SecondsToTime(seconds);
    r.FullStart = QStringLiteral("00:00:00.0");
    r.StartTime = SecondsToTime(start);
    r.EndTime = SecondsToTime(start + length);
    r.ClipLength = SecondsToTime(length);
    r.Status = QStringLiteral("OK");
    r.NewName = QStringLiteral("run");
    r.NewExt = QStringLiteral(".mp4");
    tasks.WriteTaskRow(tasks.appendRow(src), ColAll, r);
    BatchRun run(tasks);
    BatchRunConfig config;
    config.EncoderPath = encoderPath();
    config.OutputFolder = out;
    config.OutputExt = QStringLiteral(".mp4");
    config.RunOptions = Options;
    // The spy is made before start() so that the run's end is recorded. finished.wait() runs the
    // event loop until then.
    QSignalSpy finished(&run, &BatchRun::runFinished);
    QElapsedTimer clock;
    clock.start();
    run.start(config);
    if (!finished.wait(3600 * 1000) || run.failedCount() != 0)
        return -1;
    return clock.elapsed();
}

// With seekInInput, "-ss START" goes before "-i", for example "-y -ss 270 -i SRC ...". Otherwise
// it goes after "-i", as in "-y -i SRC -ss 270 ...", and the encoder decodes everything before the
// cut. "-t LENGTH" bounds the output in both cases. A non-zero exit code gives -1.
qint64 direct(const QString &src, int start, int length, bool seekInInput, const QString &out)
{
    QStringList args{QStringLiteral("-y")};
    const QStringList seek{QStringLiteral("-ss"), QString::number(start)};
    if (seekInInput)
        args += seek;
    args += QStringList{QStringLiteral("-i"), src};
    if (!seekInInput)
        args += seek;
    args += SplitOptionWords(Options);
    args += QStringList{QStringLiteral("-t"), QString::number(length), out};
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(encoderPath(), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return clock.elapsed();
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = Bench::intArg(args, 1, 290);
    const int start = Bench::intArg(args, 2, 270, 0);
    const int length = Bench::intArg(args, 3, 10);
    const int rounds = Bench::intArg(args, 4, 3);
    const int height = Bench::intArg(args, 5, 1080, 16);
    // With the defaults, 270 + 10 = 280 fits in 290. A bad cut ends with code 2, while failures of
    // the clip or a conversion end with 1.
    if (start + length > seconds) {
        std::fprintf(stderr, "the cut must lie inside the clip\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("long.mp4"));
    std::printf("making a %d s clip, %dp...\n", seconds, height);
    std::fflush(stdout);
    if (!makeLongClip(src, seconds, height)) {
        std::fprintf(stderr, "cannot make the clip\n");
        return 1;
    }
    // Each side writes its own file in the temporary folder: the run uses the task's name, and the
    // direct calls write input.mp4 and output.mp4.
    const QString out = dir.path() + QLatin1Char('/');
    std::vector<double> run, input, output, ratios;
    for (int round = 0; round < rounds; ++round) {
        qint64 t[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            // The order rotates each round. Round 0 runs run, input, output; round 1 runs input,
            // output, run; round 2 runs output, run, input. Over three rounds, each side comes
            // first once.
            switch ((round + k) % 3) {
            case 0: t[0] = throughRun(src, seconds, start, length, out); break;
            case 1: t[1] = direct(src, start, length, true, out + QStringLiteral("input.mp4")); break;
            default: t[2] = direct(src, start, length, false, out + QStringLiteral("output.mp4")); break;
            }
        }
        if (t[0] < 0 || t[1] < 0 || t[2] < 0) {
            std::fprintf(stderr, "a conversion failed\n");
            return 1;
        }
        run.push_back(t[0]);
        input.push_back(t[1]);
        output.push_back(t[2]);
        // This per-round ratio feeds the reported median, whose goal is at most 1.2.
        ratios.push_back(double(t[0]) / double(t[1]));
        std::printf("round %d: run %lld ms, input seek %lld ms, output seek %lld ms\n", round + 1,
                    static_cast<long long>(t[0]), static_cast<long long>(t[1]), static_cast<long long>(t[2]));
    }
    std::printf("cut of %d s at %d s of a %d s %dp clip, %d round(s), load %s\n", length, start, seconds, height,
                rounds, qPrintable(Bench::loadAverage()));
    std::printf("median: run %.0f ms, ffmpeg input seek %.0f ms, ffmpeg output seek %.0f ms\n", Bench::median(run),
                Bench::median(input), Bench::median(output));
    // The output/input figure divides the two medians; it is not a median of per-round ratios.
    std::printf("ratio run/input seek (median of rounds): %.2f (goal <= 1.2); output seek/input seek: %.2f\n",
                Bench::median(ratios), Bench::median(output) / Bench::median(input));
    return 0;
}
