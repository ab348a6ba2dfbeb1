#pragma once
// What orvelle-cli plans before it converts: each task's output name and encoder work,
// the --name of a single task, and --plan's command lines, one per task.
#include "conversion/taskplan.h"
#include "tasks/tasklist.h"

#include <QList>
#include <QString>
#include <QStringList>

class CliProfile;

struct PlannedTask
{
    ltvItemData Record;
    TaskPlan Plan;
};

// Every task of the list planned in row order, as a run plans them: the names are the
// names a run started now writes.
QList<PlannedTask> PlanTasks(const TaskList &tasks, const BatchRunConfig &config);

// --name NAME for the one task of the list: its output is NAME in the output folder, the
// output type's extension added when NAME does not end with it. Raises CliUsageError for
// more than one task, or a NAME that is empty, a folder path, "." or "..", not UTF-8, or
// longer than MostNameBytes with its extension.
void ApplyOutputName(TaskList &tasks, const QString &name, const QString &outputExt);

// Raises CliUsageError, naming them, when a planned output's file name is longer than
// MostNameBytes: --plan would write a line that no machine can carry out.
void CheckOutputNameLengths(const QList<PlannedTask> &planned);

// The --set arguments ("PARAMETER=VALUE") that make the profile's file give the rows'
// current values, in the editors' order; none when the rows are as the file has them.
// Raises AppError for a changed row that --set cannot reach (its name is also an earlier
// row's).
QStringList ChangedSettings(const CliProfile &profile);

// The command line that converts one planned task alone, on this or another machine with
// the same paths: program, --profile, the settings, --fingerprint of the options they
// build, --output (absolute), --log-dir when given, --rename or
// --overwrite, the task's --start and --end where they differ from the file's, --name
// with the planned output's name, "--" and the source; for a POSIX shell, on one line.
struct PlanLineOptions
{
    QString Program;      // the program's full path
    QString ProfileName;
    QStringList Settings;  // ChangedSettings
    QString Fingerprint;   // OptionsFingerprint of the options they build
    QString LogDir;        // --log-dir's folder (absolute); empty: none
    bool Rename = true;
};
QString PlanCommandLine(const PlanLineOptions &line, const BatchRunConfig &config, const PlannedTask &task);
