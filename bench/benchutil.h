#pragma once
// Helpers shared by the benchmarks: generated clips, throw-away program directories,
// the machine's load, monotonic time stamps and medians.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace Bench {
// The built program directory (build/bin/), with its trailing "/".
QString builtAppDir();
// The folder the benchmark programs are built into (build/bench/), with its trailing "/".
QString benchDir();
// ffmpeg as found at configure time.
QString ffmpegPath();

// Generates a clip with ffmpeg's test sources (video, and a sine tone when withAudio).
bool makeClip(const QString &path, int seconds, const QString &size = QStringLiteral("160x120"),
              bool withAudio = true);

// Makes dir a program directory: wmaspi.dll linked to encoder and, with shippedData,
// the built Profiles/ and Preferences.ini copied in. Returns dir with a trailing "/",
// or an empty text when something could not be made.
QString makeProgramDir(const QString &dir, const QString &encoder, bool shippedData);
// Copies a file, replacing the target.
bool copyFile(const QString &from, const QString &to);

// The encoder options the conversion benchmarks compare, and a one-profile "Bench" that
// builds exactly them.
extern const QString MpegOptions;
// Writes Profiles/Bench.apf (and, with preferences, a Preferences.ini) into the program
// directory appDir; false when it could not.
bool writeBenchProfile(const QString &appDir, bool preferences = false);
// A throw-away program directory in dir for orvelle-cli with the Bench profile; the
// tool's path in it, or empty when it could not be made (is orvelle-cli built?).
QString makeCliProgramDir(const QString &dir);
// The same with the shipped profiles instead of the Bench profile.
QString makeShippedCliProgramDir(const QString &dir);
// count generated clips of seconds at size in folder ("clip0.mp4", ...); empty (with a
// message) when one could not be made.
QStringList makeClips(const QString &folder, int count, int seconds, const QString &size);

// "1.23 0.98 0.75": the 1, 5 and 15 minute load averages.
QString loadAverage();
// Prints "load average at start: ..." (a benchmark's first line).
void printLoadAverage();
// Whether the benchmark can show windows on platform (xcb needs an X server in DISPLAY);
// says why not on the error output.
bool platformUsable(const QString &platform);
// A program directory "program" in dir with the shipped data, or with the Bench profile;
// empty, said on the error output, when it could not be made.
QString makeShippedProgramDir(const QTemporaryDir &dir);
QString makeBenchProgramDir(const QTemporaryDir &dir);
// The system's monotonic clock in nanoseconds (the same clock in every process).
qint64 monotonicNs();

// Runs program (often this benchmark again, as its "--child") with QT_QPA_PLATFORM set to
// platform and the variables of extra; with stampSpawn, BENCH_SPAWN_NS is the monotonic
// time just before the start. Returns the words of its standard output ("name value
// ..."), or none, its errors printed, when it failed or did not end within timeoutMs.
QList<QByteArray> runForFigures(const QString &program, const QStringList &args, const QString &platform, int timeoutMs,
                                const QList<QPair<QString, QString>> &extra = {}, bool stampSpawn = false);

// Milliseconds of a program's run to its end (no input, output and errors merged); -1,
// the end of its output printed, when it failed.
qint64 timed(const QString &program, const QStringList &args);

double median(std::vector<double> values);
// Integer argument i of args (0 is the program) when given, else fallback; at least min.
int intArg(const QStringList &args, int i, int fallback, int min = 1);
}  // namespace Bench
