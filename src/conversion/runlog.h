#pragma once
// What a run writes down of its tasks: the session's record of each source's last task
// (its command line, plan, output, status and reason) and the run's log file.
#include "conversion/tasklog.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class RunLog
{
public:
    // A run begins: its log file is made in folder (none when folder is empty).
    void beginRun(const QString &folder);
    void endRun();
    // A task of source begins: a fresh record with its command line and plan, "Converting".
    void beginTask(const QString &source, const QString &commandLine, const QStringList &plan);
    // Output of the task of source (the encoder's, or a line of the run's own).
    void append(const QString &source, const QByteArray &bytes);
    // A line of the run's own about the task of source.
    void note(const QString &source, const QString &line);
    // The task of source ends with status (and reason): its block goes into the log file.
    // The first time in a run that the log file cannot be written, its error is noted in
    // the task's output and returned (to be shown); else nothing is returned.
    QString endTask(const QString &source, int number, int count, const QString &status, const QString &reason);

    // The record of the last run of a source's task; nullptr when it has not run. Two
    // tasks of one source share one record (the later run's).
    const TaskLogRecord *record(const QString &source) const;
    TaskLogRecord *record(const QString &source);
    // The reason a source's task failed; empty when it did not fail.
    QString failureReason(const QString &source) const;
    // Why a source's task that completed is not a plain success; empty when it is one.
    QStringList warnings(const QString &source) const;
    // The current or last run's log file; empty when none could be written.
    QString filePath() const;
    // Why the log file could not be written; empty when it could, or when there is none.
    QString errorText() const { return m_file.errorText(); }

private:
    QHash<QString, TaskLogRecord> m_records;  // by source
    RunLogFile m_file;
    QString m_path;
    bool m_errorTold = false;
};
