/*
 * Builds one task's plan for a run and lists the tasks a run would refuse. The output name is
 * reserved first, and the cut's options are split into those before the source and those after it.
 * With a source description, PlanConversion may rewrite the later options or refuse the task. A
 * reason stored for the row in the config then overrides that decision. The two name checks run
 * only while nothing has refused the task. RefusedRows applies the same PlanRefusal check ahead of
 * a run to every source whose description is already cached.
 */
#include "conversion/taskplan.h"

#include "conversion/encoderargs.h"
#include "conversion/outputfile.h"
#include "tasks/tasklist.h"

#include <QFileInfo>

TaskPlan PlanTask(const BatchRunConfig &config, const ltvItemData &task, int row, RunNames &names,
                  const MediaInfo *media)
{
    TaskPlan plan;
    // The output is reserved before any refusal check, so even a refused task holds its name in
    // names, and planning the row again gives the same name.
    plan.Output = ReserveOutput(config, task, row, names);
    const CutOptionTexts cut = TaskCutOptions(task);
    plan.InputOptions = cut.input;
    // Plain string concatenation: the run's options text is followed by the cut's output options
    // as they stand.
    plan.Options = config.RunOptions + cut.output;
    plan.InputWords = SplitOptionWords(plan.InputOptions);
    plan.OptionWords = SplitOptionWords(plan.Options);
    if (media) {
        plan.Media = PlanConversion(*media, plan.OptionWords, config.OutputExt, EncoderPathArg(task.SourceFile),
                                    cut.inputSeekSecs);
        if (!plan.Media.Refused) {
            // Only an accepted plan's words replace the options. The text is rebuilt from those
            // words so that Options and OptionWords stay the same options, while a refused plan
            // keeps the options as written.
            plan.OptionWords = plan.Media.Options;
            plan.Options = OptionWordsText(plan.OptionWords);
        }
    }
    // A reason stored for this row in the config refuses the task whatever PlanConversion decided,
    // and it replaces any reason given there.
    if (const auto refused = config.RefusedTasks.constFind(row); refused != config.RefusedTasks.constEnd()) {
        plan.Media.Refused = true;
        plan.Media.Reason = *refused;
    }
    // No file system takes such a name: the conversion would be lost at its last step.
    if (!plan.Media.Refused && FileNameTooLong(plan.Output)) {
        plan.Media.Refused = true;
        plan.Media.Reason = QStringLiteral("the output name is longer than %1 bytes").arg(MostNameBytes);
    }
    // A finished output of such a name would be taken for a killed run's leftover and
    // removed by the next run into the folder.
    if (!plan.Media.Refused && PendingOutput::IsTemporaryName(QFileInfo(plan.Output).fileName())) {
        plan.Media.Refused = true;
        plan.Media.Reason = QStringLiteral("the output name has the form of the program's temporary files");
    }
    // Built for refused tasks too, from the final options and the reserved output.
    plan.CommandLine = EncoderCommandLineText(task.SourceFile, plan.InputOptions, plan.Options, plan.Output);
    return plan;
}

QMap<int, QString> RefusedRows(const TaskList &tasks, const QString &runOptions, const QString &outputExt)
{
    QMap<int, QString> refused;
    const QStringList words = SplitOptionWords(runOptions);
    for (int i = 0; i < tasks.count(); ++i) {
        // A source with no cached description gives an empty reason and is left out of the map.
        const auto media = CachedMediaInfo(tasks.cell(i, ColCaption));
        const QString reason = media ? PlanRefusal(*media, words, outputExt) : QString();
        if (!reason.isEmpty())
            refused.insert(i, reason);
    }
    return refused;
}
