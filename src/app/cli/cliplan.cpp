/*
 * Turns a task list and a run configuration into planned tasks, checks and sets output names, and
 * builds one shell line per task for --plan. PlanTasks pairs each row's record with its TaskPlan.
 * ApplyOutputName writes into the list itself, so a name set after planning would not reach the
 * plans. CheckOutputNameLengths checks the finished plans. PlanCommandLine turns each plan back
 * into arguments, and ChangedSettings supplies the --set words that rebuild the profile's edited
 * rows.
 */
#include "app/cli/cliplan.h"

#include "app/cli/clioptions.h"
#include "app/cli/cliprofile.h"
#include "conversion/shellcommand.h"
#include "shell/apperror.h"

#include <QFile>
#include <QFileInfo>

QList<PlannedTask> PlanTasks(const TaskList &tasks, const BatchRunConfig &config)
{
    // Every row is read in full first, so RunNamesOf sees the whole list before any single task is
    // planned.
    QList<ltvItemData> records;
    for (int row = 0; row < tasks.count(); ++row) {
        ltvItemData r;
        tasks.ReadTaskRow(row, ColAll, r);
        records.append(r);
    }
    RunNames names = RunNamesOf(config, records);
    QList<PlannedTask> planned;
    for (int row = 0; row < records.size(); ++row) {
        // Described when the intake probed the source (a dry run, a cut, --json).
        const std::optional<MediaInfo> media = CachedMediaInfo(records[row].SourceFile);
        // PlanTask gets the row index and the shared names. media is null when the source has no
        // cached description.
        planned.append({records[row], PlanTask(config, records[row], row, names, media ? &*media : nullptr)});
    }
    return planned;
}

void ApplyOutputName(TaskList &tasks, const QString &name, const QString &outputExt)
{
    // Only a list of exactly one task takes --name; the message gives the count it found.
    if (tasks.count() != 1)
        throw CliUsageError(
            QStringLiteral("--name names the output of one source; the paths give %1 tasks.").arg(tasks.count()));
    // Text decoded from bytes that are not UTF-8 carries U+FFFD replacement characters, and this
    // check refuses them.
    if (name.contains(QChar(QChar::ReplacementCharacter)))
        throw CliUsageError(QStringLiteral("--name \"%1\": the name is not valid UTF-8.").arg(name));
    // The extension is matched without letter case and cut off. With outputExt ".mp4", both
    // "talk.MP4" and "talk" give newName "talk", and the stored extension is always outputExt.
    const bool hasExt = !outputExt.isEmpty() && name.endsWith(outputExt, Qt::CaseInsensitive);
    const QString newName = hasExt ? name.left(name.size() - outputExt.size()) : name;
    // Emptiness is checked on newName, so ".mp4" alone is refused. The slash, "." and ".." checks
    // look at the whole name.
    if (newName.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        throw CliUsageError(
            QStringLiteral("--name \"%1\": give a file name without a folder, such as talk%2.").arg(name, outputExt));
    // The limit counts bytes of the final name in the file-system encoding, extension included,
    // not characters.
    if (QFile::encodeName(newName + outputExt).size() > MostNameBytes)
        throw CliUsageError(
            QStringLiteral("--name \"%1\": the name is longer than %2 bytes.").arg(name).arg(MostNameBytes));
    // The whole row is read, only NewName and NewExt are changed, and the record is written back
    // to row 0.
    ltvItemData r;
    tasks.ReadTaskRow(0, ColAll, r);
    r.NewName = newName;
    r.NewExt = outputExt;
    tasks.WriteTaskRow(0, 3, r);
    tasks.WriteTaskRow(0, 4, r);
}

void CheckOutputNameLengths(const QList<PlannedTask> &planned)
{
    // Every too-long name is gathered before raising, so one error names each source whose output
    // would be too long.
    QStringList tooLong;
    for (const PlannedTask &task : planned) {
        if (FileNameTooLong(task.Plan.Output))
            tooLong << QStringLiteral("\"%1\"").arg(task.Record.SourceFile);
    }
    if (!tooLong.isEmpty())
        throw CliUsageError(QStringLiteral("the output name of %1 would be longer than %2 bytes; nothing was planned.")
                                .arg(tooLong.join(QStringLiteral(", ")))
                                .arg(MostNameBytes));
}

QStringList ChangedSettings(const CliProfile &profile)
{
    CliProfile file;
    file.name = profile.name;
    file.path = profile.path;
    LoadProfileIntoEditors(file.path, file.editors(), &file.outputExt, false);
    const EditorRows *now[] = {&profile.video, &profile.audio, &profile.advanced};
    const EditorRows *before[] = {&file.video, &file.audio, &file.advanced};
    QStringList settings;
    for (int g = 0; g < 3; ++g) {
        for (int i = 0; i < now[g]->rowCount(); ++i) {
            const EditorRows::Row &row = now[g]->row(i);
            // Rows are compared by position with a fresh copy loaded from the file. A row beyond
            // the file's row count always counts as changed.
            if (i < before[g]->rowCount() && before[g]->row(i).value == row.value)
                continue;
            // --set reaches the first row of that name, in the first editor that has one.
            const QString key = row.key.trimmed();
            // After the loop, group is one past the editor that held the key. A key found in audio
            // at row 2 stops with group 2, so group - 1 == 1. A key not found leaves reached at -1
            // and group at 3, which throws.
            int reached = -1;
            int group = 0;
            for (; group < 3 && reached < 0; ++group)
                reached = now[group]->findRow(key);
            // A key holding '=' cannot be passed, because applySetting splits at the first '='.
            // The value may hold '=', since everything after that first one is the value.
            if (group - 1 != g || reached != i || key.contains(QLatin1Char('=')))
                throw AppError(QStringLiteral("profile \"%1\": --plan cannot set the parameter \"%2\" alone "
                                              "(another parameter has its name, or it holds \"=\").")
                                   .arg(profile.name, row.key));
            settings.append(key + QLatin1Char('=') + row.value);
        }
    }
    return settings;
}

QString PlanCommandLine(const PlanLineOptions &line, const BatchRunConfig &config, const PlannedTask &task)
{
    // The settings follow --profile in editor order, so applying them in turn rebuilds the same
    // rows.
    QStringList words{line.Program, QStringLiteral("--profile"), line.ProfileName};
    for (const QString &s : line.Settings)
        words << QStringLiteral("--set") << s;
    words << QStringLiteral("--fingerprint") << line.Fingerprint;
    // The output folder is made absolute, so the line does not depend on the folder it is run
    // from.
    words << QStringLiteral("--output") << QFileInfo(config.OutputFolder).absoluteFilePath();
    if (!line.LogDir.isEmpty())
        words << QStringLiteral("--log-dir") << line.LogDir;
    words << (line.Rename ? QStringLiteral("--rename") : QStringLiteral("--overwrite"));
    const ltvItemData &r = task.Record;
    // --start and --end are added only where the record's seconds differ from the file's full
    // range.
    if (r.StartSecs != r.FullStartSecs)
        words << QStringLiteral("--start") << r.StartTime;
    if (r.EndSecs != r.FullEndSecs)
        words << QStringLiteral("--end") << r.EndTime;
    // Only the planned file name goes into --name; the folder comes from --output.
    words << QStringLiteral("--name") << QFileInfo(task.Plan.Output).fileName();
    words << QStringLiteral("--") << r.SourceFile;
    return ShellCommandLine(words);
}
