#pragma once
// The encoder's output of each task of a session, and the log file of each run.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

// One task's encoder output, bounded: the first HeadBytes and the last TailBytes are
// kept, and a line in between tells how much was left out.
class TaskOutputLog
{
public:
    static constexpr qint64 HeadBytes = 64 * 1024;
    static constexpr qint64 TailBytes = 64 * 1024;

    void clear();
    void append(const QByteArray &bytes);
    qint64 totalBytes() const { return m_total; }
    // The kept output; "[... N bytes left out ...]" on a line of its own where bytes were
    // dropped.
    QByteArray text() const;
    // Keeps at most head bytes of the beginning and tail bytes of the end from now on
    // (a task that went well needs less of its output kept).
    void compact(qint64 head, qint64 tail);

private:
    qint64 m_headLimit = HeadBytes;
    qint64 m_tailLimit = TailBytes;
    QByteArray m_head;
    QByteArray m_tail;  // a ring kept short: trimmed to TailBytes when twice as long
    qint64 m_total = 0;
};

// What the session knows of a task's last run.
struct TaskLogRecord
{
    QString Source;
    QString CommandLine;  // the encoder and its arguments as shown
    QStringList Plan;     // what the run decided for the source's streams, one line each
    QString Status;       // "Converting", "Complete", "Error", "Stop"
    QString Reason;       // why it failed ("Error" only)
    // Why a "Complete" task is not a plain success (its source ended early, was damaged).
    QStringList Warnings;
    double ExpectedSeconds = -1;   // what the task was to convert; -1 when unknown
    double ConvertedSeconds = -1;  // what the encoder converted; -1 when it never told
    TaskOutputLog Output;

    // The whole record as the log view and the log file show it: the command line, the
    // output, then the status and reason.
    QString text() const;
    // The same in UTF-8, as the log file holds it.
    QByteArray utf8() const;
    // The record's last lines: "Status: ..." and a "Warning: ..." line for each warning.
    QString endText() const;
};

// The log files of a folder (names, in any order) that go when a new log is made there:
// all but the newest keep, and of those the logs of failed runs (FailedRunLogName) past
// the newest keepFailed of them. Names begin with their time, so they sort by age.
QStringList LogsToRemove(QStringList names, int keep, int keepFailed);
// "<date>_<time>.log" -> "<date>_<time>_failed.log": the name a run's log takes when a
// task of the run fails.
QString FailedRunLogName(const QString &name);
bool IsFailedRunLogName(const QString &name);

// The log file of one run: "<date>_<time>.log" in the log folder, one block per task
// (the command line first, then the encoder's output, then the end), written when the
// task ends; renamed "<date>_<time>_failed.log" when a task of the run fails. The folder
// keeps the newest KeepFiles logs, and beyond them the newest KeepFailedFiles logs of
// failed runs (a cluster that runs each task as a run of its own makes many logs). The
// writer holds a lock on its log, so that runs sharing a folder never remove a log that
// is still written.
class RunLogFile
{
public:
    static constexpr int KeepFiles = 30;
    static constexpr int KeepFailedFiles = 200;

    // Creates the folder and the file; false (and nothing is written later) when it
    // cannot be made.
    bool open(const QString &folder);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_path; }
    // A task's block. When it cannot be written whole (the folder's disk is full), the
    // file is removed and nothing more is written.
    void writeTask(int number, int count, const TaskLogRecord &record);
    // Why the log could not be made or written since open(); empty when all went well.
    QString errorText() const { return m_error; }

private:
    void fail(const QString &folder, const QString &reason);
    void removeOldLogs(const QDir &dir) const;
    bool create(const QDir &dir);
    void markFailed();

    QFile m_file;
    QString m_path;  // the file's name now (the file is renamed while open)
    bool m_markedFailed = false;
    QString m_folder;
    QString m_error;
};
