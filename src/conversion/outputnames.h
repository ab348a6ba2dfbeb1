#pragma once
// The output name of a task: the first name, or the next free one when it is taken or
// would replace a source.
#include "tasks/taskrecord.h"

#include <QString>
#include <QStringList>
#include <functional>

// True when both texts name one file: equal texts, or existing paths that resolve to the
// same file on disk (symbolic links, "..", doubled separators, hard links).
bool IsSameFile(const QString &a, const QString &b);

// The output path of task index (0-based) of a run:
//   O = folder + NewName + outputExt;
//   when O exists and renameSetting() is true, or O is the task's own source or the
//   source of another task of the run (protectedSources), O becomes
//   folder + NewName + "_" + (index + 1) + ext, ext being NewExt or, when NewExt is
//   empty, outputExt; when that exists too, "_2", "_3"... are added until a free name
//   is found. renameSetting is read only when O exists; an empty function reads false.
//   protectedSources are compared as texts as well as files, so they may also name
//   files that do not exist yet (outputs other tasks of the run will write).
QString ChooseOutputPath(const QString &outputFolder, const ltvItemData &task, int index, const QString &outputExt,
                         const std::function<bool()> &renameSetting, const QStringList &protectedSources = {});
