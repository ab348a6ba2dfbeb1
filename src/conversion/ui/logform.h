#pragma once
// The log of one task: its command line, the encoder's output and how it ended, in a
// read-only text the user can select and copy. The title names the file and, for a
// failed task, the reason.
#include <QDialog>

class QPlainTextEdit;
struct TaskLogRecord;

class TLogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLogForm(QWidget *parent = nullptr);
    // Shows the record (nullptr: the task has not run in this session).
    void showRecord(const QString &source, const TaskLogRecord *record);
    static QString TitleFor(const QString &source, const TaskLogRecord *record);

    QPlainTextEdit *memLog = nullptr;
};
