#pragma once
// The names the outputs of one run must keep clear of, and each task's output among them.
#include "conversion/outputnames.h"
#include "conversion/runconfig.h"
#include "tasks/taskrecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// No output of the run replaces a source of the run, an output an earlier task of the
// run was given, or the output a later task will be given under its own name (a later
// task of the same name yields). Built once at the start of the run (one stat per source
// and first name), so that choosing a task's output costs the same in a list of ten tasks
// and of ten thousand.
struct RunNames
{
    PathSet Sources;  // the source of every task of the list
    PathSet Chosen;   // the outputs of the tasks planned so far
    // The first names (folder + NewName + OutputExt) of the run's tasks, each with the
    // highest row that has it; by text and, for names of existing files, by file.
    QHash<QString, int> LastRowOfFirst;
    QHash<FileKey, QHash<QString, int>> LastRowOfFirstFile;
    // The outputs given so far, by row: a task planned twice keeps its first answer.
    QHash<int, QString> Reserved;
    QStringList Order;  // the outputs in the order they were given
};
// tasks are all the tasks of the list, by row; runRows the rows the run converts (all
// when empty).
RunNames RunNamesOf(const BatchRunConfig &config, const QList<ltvItemData> &tasks, const QList<int> &runRows = {});

// The output of task row among the run's names: the one reserved for it, or the one
// ChooseOutputPath gives it now, which is then reserved.
QString ReserveOutput(const BatchRunConfig &config, const ltvItemData &task, int row, RunNames &names);

// The next free name for a finished task whose reserved output was taken meanwhile (by
// another run or another instance), when the settings rename; empty when they overwrite.
// names are left as they are.
QString NextFreeOutput(const BatchRunConfig &config, const ltvItemData &task, int row, const RunNames &names);
