#include "app/cli/cli.h"

#include "app/cli/cliconsole.h"
#include "app/cli/clijson.h"
#include "app/cli/clioptions.h"
#include "app/cli/cliplan.h"
#include "app/cli/cliprofile.h"
#include "app/cli/clisignals.h"
#include "conversion/batchrun.h"
#include "conversion/probe.h"
#include "settings/preferences.h"
#include "shell/apperror.h"
#include "shell/applayout.h"
#include "shell/product.h"
#include "shell/startup.h"
#include "tasks/taskintake.h"
#include "tasks/taskops.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <exception>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

using CliConsole::line;
using CliConsole::message;

namespace {

// Thrown out of the task intake when a signal has come.
struct IntakeInterrupted
{
};

QString OutputFolder(const CliOptions &o, const StoredPreferences &prefs, const AppLayout &layout)
{
    if (o.output)
        return *o.output;
    // The stored folder, as the window shows it; the window's first value (the program
    // directory when portable) when none (or an empty one) is stored.
    return prefs.general.outputPath.isEmpty() ? layout.defaultOutputDir() : prefs.general.outputPath;
}

int ListProfiles(const QStringList &folders, const QStringList &names)
{
    int status = CliExit::Ok;
    bool first = true;
    for (const QString &name : names) {
        CliProfile profile;
        try {
            profile.load(folders, name);
        } catch (const AppError &e) {
            message(e.text());
            status = CliExit::Usage;
            continue;
        }
        if (!first)
            line(QString());
        first = false;
        CliConsole::write(profile.describe());
    }
    return status;
}

// Adds the tasks of the paths as the window adds the command line's paths, and tells
// which paths were skipped (on standard error, and returned for the JSON events). Files are
// probed only when probe is set (the run itself learns each file's length from the
// encoder's output); a signal ends the intake at once.
QList<CliSkipped> AddTasks(TaskList &tasks, const QStringList &args, const QString &encoderPath,
                           const QString &outputExt, bool probe)
{
    QList<CliSkipped> skipped;
    QString listError;
    const QStringList paths = CommandLinePaths(args, &listError);
    if (!listError.isEmpty()) {
        message(listError);
        skipped.append({args.value(0), QStringLiteral("list cannot be read")});
    }
    TaskIntake intake(tasks);
    intake.encoderPath = encoderPath;
    intake.probeFiles = probe;
    intake.outputExt = [&outputExt] { return outputExt; };
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls. A probe ends
    // with this program, however it ends.
    intake.probeChildSetup = [parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
    };
    intake.addCommandLine(paths);
    for (const SkippedPath &s : intake.takeSkipped()) {
        message(SkippedPathText(s));
        skipped.append({s.path, SkipReasonText(s.reason)});
    }
    if (CliSignals::interrupted())
        throw IntakeInterrupted();
    if (intake.isBusy()) {
        QEventLoop loop;
        QObject::connect(&intake, &TaskIntake::finished, &loop, [&loop] { loop.exit(0); });
        CliSignals::watch(&loop, [&] {
            intake.cancel();
            loop.exit(1);
        });
        if (loop.exec() != 0 || CliSignals::interrupted()) {
            intake.cancel();
            throw IntakeInterrupted();
        }
    }
    return skipped;
}

// --start and --end, applied to every task as the output options editor applies them. A
// source the cut does not fit (too short, of unknown length) becomes a failed task with
// the reason (row -> reason); the others convert. A cut that fits no source at all is a
// usage error: every file is named, and nothing is converted.
QHash<int, QString> ApplyCutTimes(TaskList &tasks, const CliOptions &o, const QString &outputExt)
{
    QHash<int, QString> refused;
    if (!o.start && !o.end)
        return refused;
    QStringList told;
    for (int row = 0; row < tasks.count(); ++row) {
        ltvItemData r;
        tasks.ReadTaskRow(row, ColAll, r);
        const OutputOptionsCheck check =
            ApplyOutputOptions(tasks, row, r.NewName + outputExt, o.start.value_or(r.StartTime), o.end.value_or(r.EndTime));
        QStringList times;
        if (o.start && check.startRefused)
            times << QStringLiteral("start time ") + *o.start;
        if (o.end && check.endRefused)
            times << QStringLiteral("end time ") + *o.end;
        if (times.isEmpty())
            continue;
        const QString length = r.DurationSecs >= 0 ? r.Duration + QStringLiteral(" long") : QStringLiteral("length unknown");
        const QString what = times.join(QStringLiteral(" and "));
        refused.insert(row, QStringLiteral("the cut does not fit the source (%1): %2 refused").arg(length, what));
        told << QStringLiteral("\"%1\" (%2): %3 refused.").arg(r.SourceFile, length, what);
    }
    if (refused.size() < tasks.count())
        return refused;
    for (const QString &text : std::as_const(told))
        message(text);
    throw CliUsageError(QStringLiteral("a cut starts before its end and before the end of the file, ends after "
                                       "the start of the file, and keeps at least 0.1 s; nothing was converted."));
}

void PrintDryRun(const TaskList &tasks, const BatchRunConfig &config)
{
    // Planned as the run plans them, so the names shown are the names a run writes.
    for (const PlannedTask &task : PlanTasks(tasks, config)) {
        const ltvItemData &r = task.Record;
        const TaskPlan &plan = task.Plan;
        line(r.SourceFile);
        line(QStringLiteral("  Length: ") + r.Duration);
        line(QStringLiteral("  Size: ") + r.FrameSize.trimmed());
        line(QStringLiteral("  Command line:") + plan.CommandLine);
        for (const QString &text : plan.Media.lines())
            line(QStringLiteral("  Plan: ") + text);
    }
}

QString Bar(int percent, int width)
{
    const int filled = percent * width / 100;
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'))
           + QLatin1Char(']');
}

// skipped: the paths given that are not tasks (named as they were met); they make a run
// of whole conversions end with the warnings' status, so that a mistyped name in a script
// is not taken for success.
int Convert(TaskList &tasks, const BatchRunConfig &config, bool json, int skipped)
{
    const bool terminal = !json && CliConsole::outputIsTerminal();
    const int count = tasks.count();
    QEventLoop loop;
    BatchRun run(tasks);
    RunClock clock;
    QTimer clockTimer;
    clockTimer.setInterval(1000);
    TaskTally ended;
    int warned = 0;
    bool stopping = false;

    const auto label = [count](int row) { return QStringLiteral("[%1/%2]").arg(row + 1).arg(count); };
    const auto drawProgress = [&] {
        if (!terminal || run.currentRow() < 0)
            return;
        CliConsole::showProgress(QStringLiteral("  %1 %2%  total %3%  remaining %4  %5%6")
                                     .arg(Bar(run.currentPercent(), 30))
                                     .arg(run.currentPercent(), 3)
                                     .arg(run.totalPercent(), 3)
                                     .arg(clock.remainingText(), run.fileProgressText(),
                                          run.isPaused() ? QStringLiteral("  (paused)") : QString()));
    };

    QObject::connect(&run, &BatchRun::taskStarted, &loop, [&](int row, const QString &) {
        line(label(row) + QStringLiteral(" Converting ") + tasks.cell(row, ColCaption));
        drawProgress();
    });
    QObject::connect(&run, &BatchRun::progressChanged, &loop, [&](int, int) { drawProgress(); });
    QObject::connect(&run, &BatchRun::taskFinished, &loop, [&](int row, const QString &status, const QString &output) {
        ended.count(status);
        line(label(row) + QLatin1Char(' ') + status + (output.isEmpty() ? QString() : QStringLiteral(": ") + output));
        // Reasons and warnings are named by the source, so that the lines of tasks (and of
        // runs) going on side by side are told apart also where standard error is kept alone.
        const QString source = tasks.cell(row, ColCaption);
        const QString named = QStringLiteral("  ") + CliConsole::escapeControls(QFileInfo(source).fileName(), false)
                              + QStringLiteral(": ");
        if (status == TaskStatus::Error) {
            const QString reason = run.failureReason(source);
            if (!reason.isEmpty())
                message(named + reason);
        }
        const QStringList warnings = run.taskWarnings(source);
        if (!warnings.isEmpty())
            ++warned;
        for (const QString &warning : warnings)
            message(named + QStringLiteral("warning: ") + warning);
    });
    QObject::connect(&run, &BatchRun::errorMessage, &loop, [&](const QString &text) {
        message(text + QStringLiteral(": the encoder ") + config.EncoderPath + QStringLiteral(" cannot be started."));
    });
    QObject::connect(&run, &BatchRun::runFinished, &loop, [&](BatchRun::Outcome outcome, int, int total) {
        clockTimer.stop();
        const int notRun = total - ended.ended();
        QString summary = QStringLiteral("Summary: %1 task(s), %2 complete").arg(total).arg(ended.Complete);
        if (warned > 0)
            summary += QStringLiteral(" (%1 with warnings)").arg(warned);
        summary += QStringLiteral(", %1 failed").arg(ended.Failed);
        if (ended.Stopped > 0)
            summary += QStringLiteral(", %1 stopped").arg(ended.Stopped);
        if (notRun > 0)
            summary += QStringLiteral(", %1 not run").arg(notRun);
        if (skipped > 0)
            summary += QStringLiteral("; %1 path(s) skipped").arg(skipped);
        line(summary + QStringLiteral("; elapsed ") + clock.elapsedText() + QLatin1Char('.'));
        if (!run.logError().isEmpty())
            message(run.logError());
        else if (!run.logFilePath().isEmpty())
            line(QStringLiteral("Log: ") + run.logFilePath());
        if (outcome == BatchRun::Stopped)
            loop.exit(CliExit::Interrupted);
        else
            loop.exit(outcome != BatchRun::Completed || ended.Failed > 0 ? CliExit::TaskFailed
                      : warned > 0 || skipped > 0                  ? CliExit::Warnings
                                                                   : CliExit::Ok);
    });
    QObject::connect(&clockTimer, &QTimer::timeout, &loop, [&] {
        clock.tick(run.totalPercent());
        drawProgress();
    });
    CliSignals::watch(&loop, [&] {
        if (!run.isRunning())
            return;
        if (!stopping)
            message(QStringLiteral("stopping the encoder..."));
        stopping = true;
        run.stop();
    });

    // Ctrl-Z pauses the encoder and the clock, then stops this program; fg goes on.
    QObject::connect(&run, &BatchRun::pausedChanged, &loop, [&](bool paused) {
        if (paused)
            clockTimer.stop();
        else if (run.isRunning())
            clockTimer.start();
        drawProgress();
    });
    CliSignals::watchSuspend(
        &loop,
        [&] {
            if (run.pause()) {
                CliConsole::clearProgress();
                message(QStringLiteral("paused; \"fg\" goes on."));
            }
        },
        [&] { run.resume(); });

    std::optional<CliJsonReport> report;
    if (json)
        report.emplace(run, tasks);
    run.start(config);
    clockTimer.start();
    const int status = loop.exec();
    CliSignals::unwatchSuspend();
    return status;
}

// --plan: one command line per task, each converting that task alone under the name a
// run of them all would give it.
// A task refused before the run (a cut its source cannot have) gets no line: it is named
// on standard error, and the status is 1.
int PrintPlan(const TaskList &tasks, const BatchRunConfig &config, const CliProfile &profile, const CliOptions &o,
              bool rename)
{
    PlanLineOptions line;
    line.Program = QCoreApplication::applicationFilePath();
    line.ProfileName = profile.name;
    line.Settings = ChangedSettings(profile);
    line.Fingerprint = OptionsFingerprint(profile.outputExt, config.RunOptions, profile.parameters());
    if (o.logDir)
        line.LogDir = QFileInfo(*o.logDir).absoluteFilePath();
    line.Rename = rename;
    const QList<PlannedTask> planned = PlanTasks(tasks, config);
    CheckOutputNameLengths(planned);
    int status = CliExit::Ok;
    for (const PlannedTask &task : planned) {
        if (task.Plan.Media.Refused) {
            message(QStringLiteral("no line for \"%1\": %2.").arg(task.Record.SourceFile, task.Plan.Media.Reason));
            status = CliExit::TaskFailed;
            continue;
        }
        CliConsole::rawLine(PlanCommandLine(line, config, task).toUtf8() + '\n');
    }
    return status;
}

// --fingerprint: this machine's profile must build the options the plan was made with;
// false (and the differences told) when it builds others.
bool OptionsAsPlanned(const QString &expected, const CliProfile &profile, const QString &options)
{
    const auto differences = FingerprintDifferences(expected, profile.outputExt, options, profile.parameters());
    if (!differences)
        return true;
    message(QStringLiteral("profile \"%1\" builds other encoder options here than where the plan was made (%2); "
                           "nothing was converted. Give this machine the planner's profile.")
                .arg(profile.name, differences->join(QStringLiteral("; "))));
    return false;
}

int Main(const QStringList &args, const QString &appDir)
{
    const AppLayout layout = AppLayout::forProgramDir(appDir);
    const CliOptions o = ParseCliOptions(args);
    // Standard output carries the JSON lines alone.
    CliConsole::sendTextToStandardError(o.json);
    if (o.help) {
        CliConsole::write(CliUsageText());
        return CliExit::Ok;
    }
    // Reading the preferences and the profiles runs without the event loop: a signal
    // meanwhile ends the program at once (no encoder runs yet). From the intake on, the
    // event loop hears the signals and stops what runs.
    std::optional<CliSignals::ExitAtOnce> exitAtOnce(std::in_place);
    StoredPreferences prefs;
    try {
        prefs = ReadStoredPreferences(layout);
    } catch (const AppError &e) {
        message(e.text());
        return CliExit::Usage;
    }
    if (o.version) {
        line(Product::Name + QStringLiteral(" V") + prefs.version);
        return CliExit::Ok;
    }

    const QStringList folders = layout.profileDirs();
    const QStringList names = ProfileNamesIn(folders);
    if (o.listProfiles)
        return ListProfiles(folders, o.profile ? QStringList{ChooseProfileName(names, o.profile, -1)} : names);

    CliProfile profile;
    // The stored choice by its name when that is listed, else by its position.
    const int stored = StoredProfileIndex(names, prefs.profileName, prefs.profile);
    profile.load(folders, ChooseProfileName(names, o.profile, stored));
    for (const QString &setting : o.settings)
        profile.applySetting(setting);
    const QString options = profile.encoderOptions();
    if (o.fingerprint && !OptionsAsPlanned(*o.fingerprint, profile, options))
        return CliExit::Usage;

    if (o.paths.isEmpty())
        throw CliUsageError(QStringLiteral("no PATH given."));
    BatchRunConfig config;
    if (layout.encoderPath().isEmpty()) {
        message(QStringLiteral("no encoder found: there is no wmaspi.dll beside the program and no ffmpeg on PATH "
                               "(install ffmpeg)."));
        return CliExit::TaskFailed;
    }
    config.EncoderPath = layout.encoderPath();
    config.OutputFolder = OutputFolder(o, prefs, layout);
    config.OutputExt = profile.outputExt;
    config.RunOptions = options;
    const bool rename = o.rename.value_or(!prefs.general.overwrite);
    config.RenameSetting = [rename] { return rename; };
    config.OwnProcessGroup = true;
    config.PlanStreams = true;
    config.LogDir = o.logDir ? AddTrailingBackslash(QFileInfo(*o.logDir).absoluteFilePath()) : layout.logDir();
    config.Jobs = o.jobs.value_or(prefs.general.jobs);
    config.VerifyOutputs = o.verify || prefs.general.verify;
    if (!QFileInfo(config.OutputFolder).isDir()) {
        message(QStringLiteral("The output path \"%1\" does not exist. Please specify another one.")
                    .arg(config.OutputFolder));
        return CliExit::Usage;
    }

    exitAtOnce.reset();
    TaskList tasks;
    // Every file is described as it is added: the run plans each task's streams from the
    // description, the dry run and the JSON run-start show it, and a cut is checked against
    // the file's length. The intake describes several files with one encoder process, which
    // costs less than a description of its own before each task.
    const QList<CliSkipped> skipped = AddTasks(tasks, o.paths, config.EncoderPath, profile.outputExt, true);
    if (tasks.count() == 0) {
        if (o.json)
            WriteJsonSkipped(skipped);
        message(QStringLiteral("no task to convert."));
        return CliExit::Usage;
    }
    config.RefusedTasks = ApplyCutTimes(tasks, o, profile.outputExt);
    if (o.name)
        ApplyOutputName(tasks, *o.name, profile.outputExt);
    if (o.plan)
        return PrintPlan(tasks, config, profile, o, rename);
    if (o.json) {
        WriteJsonRunStart(prefs.version, profile.name, config, PlanTasks(tasks, config));
        WriteJsonSkipped(skipped);
    }
    if (o.dryRun) {
        if (!o.json)
            PrintDryRun(tasks, config);
        return CliExit::Ok;
    }
    line(QStringLiteral("Converting %1 task(s) with \"%2\" into %3")
             .arg(tasks.count())
             .arg(profile.name, AddTrailingBackslash(config.OutputFolder)));
    return Convert(tasks, config, o.json, int(skipped.size()));
}

}  // namespace

int CliMain(const QStringList &args, const QString &appDir)
{
    try {
        return Main(args, appDir);
    } catch (const CliUsageError &e) {
        message(e.text() + QStringLiteral(" (orvelle-cli --help tells the usage)"));
        return CliExit::Usage;
    } catch (const IntakeInterrupted &) {
        message(QStringLiteral("interrupted."));
        return CliExit::Interrupted;
    } catch (const AppError &e) {
        // A profile that cannot be read, or an option list it cannot give.
        message(e.text());
        return CliExit::Usage;
    } catch (const std::exception &e) {
        message(QString::fromLocal8Bit(e.what()));
        return CliExit::TaskFailed;
    }
}
