/*
 * Keeps each source's record of its latest task and writes the block of each ended task into the
 * run's log file. beginRun and endRun frame a run. Within a run, beginTask resets the source's
 * record, append and note add output to it, and endTask sets the status, writes the block and
 * shrinks the output kept for a complete task. The records outlive the run, so record,
 * failureReason and warnings answer for a source's last task until it runs again.
 */
#include "conversion/runlog.h"

#include "conversion/taskstatus.h"

void RunLog::beginRun(const QString &folder)
{
    // Cleared first so that a failed open leaves filePath empty instead of naming the previous
    // run's file.
    m_path.clear();
    if (!folder.isEmpty() && m_file.open(folder))
        m_path = m_file.path();
    m_errorTold = false;
}

void RunLog::endRun() { m_file.close(); }

void RunLog::beginTask(const QString &source, const QString &commandLine, const QStringList &plan)
{
    // operator[] makes an empty record for a new source, and the assignment below also wipes an
    // earlier task's output, warnings and lengths.
    TaskLogRecord &log = m_records[source];
    log = TaskLogRecord();
    log.Source = source;
    log.CommandLine = commandLine;
    log.Plan = plan;
    log.Status = TaskStatus::Converting;
}

void RunLog::append(const QString &source, const QByteArray &bytes)
{
    if (TaskLogRecord *log = record(source))
        log->Output.append(bytes);
}

void RunLog::note(const QString &source, const QString &line) { append(source, line.toUtf8() + '\n'); }

QString RunLog::endTask(const QString &source, int number, int count, const QString &status, const QString &reason)
{
    TaskLogRecord *log = record(source);
    // A source that never had beginTask has no record, so nothing is written and no error is told.
    if (!log)
        return QString();
    log->Status = status;
    log->Reason = reason;
    m_file.writeTask(number, count, *log);
    QString told;
    if (!m_file.errorText().isEmpty() && !m_errorTold) {
        m_errorTold = true;  // once a run
        told = m_file.errorText();
        note(source, told);
    }
    // A task that went well keeps less of its output for the rest of the session.
    if (status == TaskStatus::Complete)
        log->Output.compact(8 * 1024, 8 * 1024);
    return told;
}

const TaskLogRecord *RunLog::record(const QString &source) const
{
    const auto it = m_records.constFind(source);
    return it == m_records.constEnd() ? nullptr : &*it;
}

TaskLogRecord *RunLog::record(const QString &source)
{
    const auto it = m_records.find(source);
    return it == m_records.end() ? nullptr : &*it;
}

QString RunLog::failureReason(const QString &source) const
{
    const TaskLogRecord *log = record(source);
    return log && log->Status == TaskStatus::Error ? log->Reason : QString();
}

QStringList RunLog::warnings(const QString &source) const
{
    const TaskLogRecord *log = record(source);
    return log && log->Status == TaskStatus::Complete ? log->Warnings : QStringList();
}

QString RunLog::filePath() const
{
    return m_path.isEmpty() || !m_file.errorText().isEmpty() ? QString() : m_file.path();
}
