/*
 * Picks each task's output path for one run so that no output lands on a source, on an earlier
 * task's output or on a later task's own first name. RunNamesOf gathers the protected names once.
 * ReserveOutput then asks ChooseOutputPath with a guard built from them and records the answer in
 * Chosen, Reserved and Order. NextFreeOutput repeats the choice on a copy with renaming forced on.
 */
#include "conversion/runnames.h"

#include <QSet>
#include <optional>

RunNames RunNamesOf(const BatchRunConfig &config, const QList<ltvItemData> &tasks, const QList<int> &runRows)
{
    RunNames names;
    const QString folder = AddTrailingBackslash(config.OutputFolder);
    QSet<int> inRun(runRows.begin(), runRows.end());
    for (int i = 0; i < tasks.size(); ++i) {
        const ltvItemData &r = tasks[i];
        names.Sources.add(r.SourceFile);
        // Every task's source is protected, but only the rows the run converts add first names.
        if (!runRows.isEmpty() && !inRun.contains(i))
            continue;
        const QString first = folder + r.NewName + config.OutputExt;
        names.LastRowOfFirst[first] = i;  // rows rise: the last write is the highest
        // The by-file map catches a first name spelled differently that refers to the same
        // existing file.
        if (const auto key = FileKeyOf(first))
            names.LastRowOfFirstFile[*key][first] = i;
    }
    return names;
}

QString ReserveOutput(const BatchRunConfig &config, const ltvItemData &task, int row, RunNames &names)
{
    if (const auto it = names.Reserved.constFind(row); it != names.Reserved.constEnd())
        return *it;
    // Protected like a source: the other tasks' sources, the earlier tasks' outputs
    // and the names later tasks will take (unless that is this task's own first name:
    // of two tasks of one name the earlier keeps it and the later counts on).
    const QString first = AddTrailingBackslash(config.OutputFolder) + task.NewName + config.OutputExt;
    // Example: rows 2 and 5 share first name a.mp4, so its last row is 5. Row 2 asks for a.mp4,
    // and although 5 > 2, the name is its own first, so the name is free. Row 5 asks: 5 > 5 fails,
    // yet Chosen already holds a.mp4 from row 2, so row 5 counts on.
    const auto laterFirst = [&](const QString &name, int lastRow) { return lastRow > row && name != first; };
    const auto guard = [&](const QString &path, const std::optional<FileKey> &key) {
        if (names.Sources.contains(path, key) || names.Chosen.contains(path, key))
            return true;
        if (const auto it = names.LastRowOfFirst.constFind(path);
            it != names.LastRowOfFirst.constEnd() && laterFirst(path, *it))
            return true;
        if (!key)
            return false;
        const auto files = names.LastRowOfFirstFile.constFind(*key);
        if (files == names.LastRowOfFirstFile.constEnd())
            return false;
        for (auto f = files->constBegin(); f != files->constEnd(); ++f) {
            if (laterFirst(f.key(), f.value()))
                return true;
        }
        return false;
    };
    std::optional<FileKey> key;
    const QString output =
        ChooseOutputPath(config.OutputFolder, task, row, config.OutputExt, config.RenameSetting, guard, &key);
    names.Chosen.add(output, key);
    names.Reserved.insert(row, output);
    names.Order.append(output);
    return output;
}

QString NextFreeOutput(const BatchRunConfig &config, const ltvItemData &task, int row, const RunNames &names)
{
    if (!config.RenameSetting || !config.RenameSetting())
        return QString();
    BatchRunConfig renaming = config;
    // Forcing renaming makes ChooseOutputPath move past the taken name instead of returning it.
    // Dropping the row's reservation below stops ReserveOutput from returning the old answer at
    // once.
    renaming.RenameSetting = [] { return true; };
    RunNames again = names;
    again.Reserved.remove(row);
    return ReserveOutput(renaming, task, row, again);
}
