/*
 * A dialog that shows one task's log as read-only, unwrapped, fixed-width text with a Copy All
 * button. showRecord sets the title and text, then brings the dialog to the front.
 */
#include "conversion/ui/logform.h"

#include "conversion/tasklog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLogForm::TLogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogForm"));
    resize(720, 460);
    auto *column = new QVBoxLayout(this);
    memLog = new QPlainTextEdit(this);
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(memLog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *copy = buttons->addButton(QStringLiteral("Copy All"), QDialogButtonBox::ActionRole);
    // Copy All selects the whole text before copying it, so the selection stays visible
    // afterwards.
    connect(copy, &QPushButton::clicked, this, [this] {
        memLog->selectAll();
        memLog->copy();
    });
    // Close has the reject role, so it closes the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

QString TLogForm::TitleFor(const QString &source, const TaskLogRecord *record)
{
    QString title = QStringLiteral("Log - ") + QFileInfo(source).fileName();
    // The reason is appended only when a record has one, e.g. "Log - a.mkv" becomes "Log - a.mkv:
    // " followed by the reason.
    if (record && !record->Reason.isEmpty())
        title += QStringLiteral(": ") + record->Reason;
    return title;
}

void TLogForm::showRecord(const QString &source, const TaskLogRecord *record)
{
    setWindowTitle(TitleFor(source, record));
    memLog->setPlainText(record ? record->text()
                                : QStringLiteral("This task has not been converted in this session.\n"));
    // The cursor goes to the end so the last lines of the log are in view.
    memLog->moveCursor(QTextCursor::End);
    show();
    raise();
    activateWindow();
}
