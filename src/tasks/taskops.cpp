/*
 * Builds the record of a newly added task, lists a folder's files to add, orders the open dialog's
 * picks, and edits a TaskList in place. Moving rows swaps whole rows through ReadTaskRow and
 * WriteTaskRow with ColAll and carries the selection along. CheckOutputOptions judges the output
 * options editor's texts against a copy of the task and returns that copy with refusal flags and
 * reasons. ApplyOutputOptions reads a row, runs that check and writes back only the name,
 * extension and time columns.
 */
#include "tasks/taskops.h"

#include "tasks/timevalues.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

// The cut starts out as the whole file: its start and end are the probe's, and its length is the
// probe's duration. The numeric *Secs fields keep their default 0.
ltvItemData NewTaskRecord(const QString &path, const ProbeResults &probe, const QString &outputExt)
{
    ltvItemData r;
    r.SourceFile = path;
    r.Duration = probe.Duration;
    r.FrameSize = probe.FrameSize;
    r.Status = QStringLiteral("OK");
    r.NewName = StripExtension(ExtractFileName(path));
    r.NewExt = outputExt;
    r.FullStart = probe.Start;
    r.FullEnd = probe.End;
    r.ClipLength = probe.Duration;
    r.StartTime = probe.Start;
    r.EndTime = probe.End;
    return r;
}

QStringList FolderTaskFiles(const QString &folder, const QString &folderMask)
{
    const QStringList patterns = folderMask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (folder.isEmpty() || patterns.isEmpty())
        return {};
    // Without QDir::CaseSensitive the name filters ignore letter case; without
    // QDir::Hidden and QDir::System hidden and special files are left out.
    QStringList names = QDir(folder).entryList(patterns, QDir::Files, QDir::NoSort);
    // Letter case is ignored first, and exact order only breaks ties, so "A.avi" and "a.avi" still
    // get a fixed order ("A.avi" first).
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QStringList DialogAddOrder(const QStringList &chosen)
{
    if (chosen.isEmpty())
        return {};
    // For example, {a, b, c} gives {b, c, a}.
    QStringList order = chosen.mid(1);
    order.append(chosen.first());
    return order;
}

int RemoveSelectedTasks(TaskList &list)
{
    // The indexes are taken before the removal shifts the rows, and their number is what is
    // returned.
    const QList<int> rows = list.selectedRows();
    list.removeRows(rows);
    return rows.size();
}

void SwapTaskRows(TaskList &list, int a, int b)
{
    // Both rows are read before either is written, so the second write does not copy back a row
    // that was already overwritten.
    ltvItemData ra, rb;
    list.ReadTaskRow(a, ColAll, ra);
    list.ReadTaskRow(b, ColAll, rb);
    list.WriteTaskRow(a, ColAll, rb);
    list.WriteTaskRow(b, ColAll, ra);
}

bool MoveSelectedTasksUp(TaskList &list)
{
    if (list.firstSelectedRow() < 0)
        return false;
    // Walks from the top, so a selected block moves up as one: with rows 2 and 3 selected, row 2
    // swaps with row 1 and its selection goes to 1, then row 3 swaps with the now unselected row
    // 2. The loop starts at 1, so a selected row 0 is not moved.
    for (int i = 1; i < list.count(); ++i) {
        if (list.isSelected(i)) {
            SwapTaskRows(list, i, i - 1);
            list.setSelected(i - 1, true);
            list.setSelected(i, false);
        }
    }
    return true;
}

bool MoveSelectedTasksDown(TaskList &list)
{
    if (list.firstSelectedRow() < 0)
        return false;
    // This is the mirror of the upward walk: it goes from the bottom, starts at the next to last
    // row, and swaps each selected row with the one below it.
    for (int i = list.count() - 2; i >= 0; --i) {
        if (list.isSelected(i)) {
            SwapTaskRows(list, i, i + 1);
            list.setSelected(i + 1, true);
            list.setSelected(i, false);
        }
    }
    return true;
}

OutputOptionsCheck CheckOutputOptions(const ltvItemData &task, const QString &newFilename, const QString &startText,
                                      const QString &endText)
{
    OutputOptionsCheck out;
    ltvItemData &r = out.record;
    // The result starts as a copy of the task, so any part that is refused keeps the task's own
    // value.
    r = task;
    // A name is one file name: not empty (that would write a hidden ".mp4") and without
    // a folder part.
    const QString newName = StripExtension(newFilename);
    // For "clip.mp4" the name is "clip" and the extension ".mp4". ".mp4" alone gives an empty
    // name, and "dir/x.mp4" holds a "/", so both are refused.
    if (newName.isEmpty() || newFilename.contains(QLatin1Char('/'))) {
        out.nameRefused = true;
    } else {
        r.NewName = newName;
        r.NewExt = ExtractFileExt(newFilename);
    }

    // A time must survive being written as a time text (a huge end would come back as
    // "not a time" and reach the encoder as "-t -1"), and the cut must keep at least a
    // tenth of a second as the editor shows it.
    const auto shown = [](double x) { return TimeToSeconds(SecondsToTime(x)); };
    // Rejects NaN, infinities, magnitudes of 2e9 seconds or more, and values whose text does not
    // parse back.
    const auto holdable = [&](double x) { return std::isfinite(x) && std::fabs(x) < 2.0e9 && shown(x) != -1; };
    // The 1e-9 absorbs floating-point error on an exact 0.1 cut. For example, start 1.00 and end
    // 1.09 is too short. The second test catches two times that show as the same tenth.
    const auto tooShort = [&](double s, double e) { return e - s < 0.1 - 1e-9 || shown(e) - shown(s) < 0.05; };
    double start = TimeToSeconds(startText);
    double end = TimeToSeconds(endText);
    const auto notATime = [](const QString &text) {
        return QStringLiteral("\"%1\" is not a time (hh:mm:ss or hh:mm:ss.t)").arg(text);
    };
    // A text that is not a time falls back to the task's seconds, so the checks below still
    // compare real numbers.
    if (start == -1 || !holdable(start)) {
        start = task.StartSecs;
        out.startRefused = true;
        out.startReason = notATime(startText);
    }
    if (end == -1 || !holdable(end)) {
        end = task.EndSecs;
        out.endRefused = true;
        out.endReason = notATime(endText);
    }
    // These texts are made after any fallback, so each reason quotes the value that was actually
    // judged.
    const QString startShown = SecondsToTime(start), endShown = SecondsToTime(end);
    if (start < 0 || start >= end || tooShort(start, end) || start >= task.FullEndSecs) {
        // A reason set by a failed parse is kept. Otherwise the first rule broken is named, in
        // this order: before zero, past the file's end, not before the end time, too short.
        if (out.startReason.isEmpty())
            out.startReason = start < 0 ? QStringLiteral("%1 is before 00:00:00").arg(startShown)
                              : start >= task.FullEndSecs
                                  ? QStringLiteral("%1 is after the end of the file (%2)").arg(startShown, SecondsToTime(task.FullEndSecs))
                              : start >= end ? QStringLiteral("%1 is not before the end time (%2)").arg(startShown, endShown)
                                             : QStringLiteral("%1 leaves less than 0.1 s before the end time (%2)")
                                                   .arg(startShown, endShown);
        // The end check below uses this restored start. For example, start 10 and end 5 with a
        // task start of 0 refuses only the start, and the end of 5 is then taken.
        start = task.StartSecs;
        out.startRefused = true;
    }
    if (end <= 0 || end <= start || tooShort(start, end) || end <= task.FullStartSecs) {
        if (out.endReason.isEmpty())
            out.endReason = end <= task.FullStartSecs
                                ? QStringLiteral("%1 is not after the start of the file (%2)").arg(endShown, SecondsToTime(task.FullStartSecs))
                            : end <= 0 ? QStringLiteral("%1 is not after 00:00:00").arg(endShown)
                            : end <= start
                                ? QStringLiteral("%1 is not after the start time (%2)").arg(endShown, SecondsToTime(start))
                                : QStringLiteral("%1 leaves less than 0.1 s after the start time (%2)")
                                      .arg(endShown, SecondsToTime(start));
        end = task.EndSecs;
        out.endRefused = true;
    }
    // A task whose own time is not a time (the encoder could not tell the file's length)
    // keeps that text when it falls back to it, rather than a made-up "00:00:-01".
    const bool startKnown = !(out.startRefused && TimeToSeconds(task.StartTime) == -1);
    const bool endKnown = !(out.endRefused && TimeToSeconds(task.EndTime) == -1);
    r.StartTime = startKnown ? SecondsToTime(start) : task.StartTime;
    r.EndTime = endKnown ? SecondsToTime(end) : task.EndTime;
    // The length is rebuilt only when both ends are real times; otherwise the task's own length
    // text stays.
    r.ClipLength = startKnown && endKnown ? SecondsToTime(end - start) : task.ClipLength;
    // The seconds are re-derived from the stored texts, so they match what the row shows.
    r.StartSecs = TimeToSeconds(r.StartTime);
    r.EndSecs = TimeToSeconds(r.EndTime);
    r.ClipLengthSecs = TimeToSeconds(r.ClipLength);
    return out;
}

OutputOptionsCheck ApplyOutputOptions(TaskList &list, int row, const QString &newFilename, const QString &startText,
                                      const QString &endText)
{
    ltvItemData r;
    list.ReadTaskRow(row, ColAll, r);
    const OutputOptionsCheck check = CheckOutputOptions(r, newFilename, startText, endText);
    // Codes 3, 4, 7, 8 and 9 are NewName, NewExt, ClipLength, StartTime and EndTime. The source,
    // the probe's columns and the status are left untouched.
    for (int code : {3, 4, 7, 8, 9})
        list.WriteTaskRow(row, code, check.record);
    return check;
}
