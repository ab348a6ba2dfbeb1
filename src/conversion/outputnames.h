#pragma once
// The output name of a task: the first name, or the next free one when it is taken or
// would replace a source.
#include "tasks/taskrecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// The most bytes a file name may have on the file systems the outputs go to (NAME_MAX).
inline constexpr int MostNameBytes = 255;
// True when the file name of path (its last part) is longer than MostNameBytes in the
// file system's encoding: no folder can hold a file of that name.
bool FileNameTooLong(const QString &path);

// True when both texts name one file: equal texts, or existing paths that resolve to the
// same file on disk (symbolic links, "..", doubled separators, hard links).
bool IsSameFile(const QString &a, const QString &b);

// A file on disk as the system knows it (device, inode); two paths of one existing file
// have one key, whatever links or separators lead to it.
using FileKey = std::pair<quint64, quint64>;
// The key of the file a path names (links followed); none when nothing exists there.
std::optional<FileKey> FileKeyOf(const QString &path);

// A set of paths an output must keep clear of. A path is in the set when its text is, or
// when it names an existing file that one of the set's paths named when it was added.
// Lookups cost the same however many paths the set holds: texts and keys are hashed.
class PathSet
{
public:
    void add(const QString &path);
    // The same with the path's key known already (FileKeyOf(path)).
    void add(const QString &path, const std::optional<FileKey> &key);
    // key: FileKeyOf(path), computed once by the caller for all the sets it asks.
    bool contains(const QString &path, const std::optional<FileKey> &key) const;

private:
    QSet<QString> m_texts;
    QSet<FileKey> m_keys;
};

// Asked for each candidate output: whether it is guarded (must not be written), given its
// key (FileKeyOf of the candidate).
using OutputGuard = std::function<bool(const QString &path, const std::optional<FileKey> &key)>;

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
// The same with the protected names given as a guard: a run asks its own name index,
// built once, instead of comparing every candidate with a list. The file system is
// touched only for the candidates themselves (one lstat each, a stat more for a link) and
// for the source when a candidate exists. outputKey, when given, receives the key of the
// path chosen (none when nothing is there).
QString ChooseOutputPath(const QString &outputFolder, const ltvItemData &task, int index, const QString &outputExt,
                         const std::function<bool()> &renameSetting, const OutputGuard &guard,
                         std::optional<FileKey> *outputKey = nullptr);
