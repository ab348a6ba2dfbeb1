#pragma once
// What the run does for one task: its output, its options and its command line; and the
// tasks a plan refuses before the run.
#include "conversion/conversionplan.h"
#include "conversion/mediainfo.h"
#include "conversion/runconfig.h"
#include "conversion/runnames.h"
#include "tasks/taskrecord.h"

#include <QMap>
#include <QString>
#include <QStringList>

class TaskList;

// What the run does for task row: the output path ChooseOutputPath gives it among the
// run's names, the options before the source (the start of its cut), the options after it
// (the profile's and the end of the cut) and the command line as shown, which names the
// output itself. Tasks are planned in run order; each plan's output is reserved in names
// (a row planned again gets the output it was given the first time).
// With the source's description (media), the options are planned for what the source
// holds (PlanConversion): Media tells what was decided, or why the task is refused.
struct TaskPlan
{
    QString Output;
    QString InputOptions;
    QString Options;
    QString CommandLine;
    QStringList InputWords, OptionWords;  // the same options as the encoder's words
    MediaPlan Media;
};
TaskPlan PlanTask(const BatchRunConfig &config, const ltvItemData &task, int row, RunNames &names,
                  const MediaInfo *media = nullptr);

// The rows whose plan refuses the task under these options, with the reason, as far as
// the sources have been described (a source not described yet is not refused).
QMap<int, QString> RefusedRows(const TaskList &tasks, const QString &runOptions, const QString &outputExt);
