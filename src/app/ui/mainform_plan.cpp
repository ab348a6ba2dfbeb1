// What the plan refuses, shown before Start: a task whose source the chosen profile cannot
// serve (an audio profile for a silent video) is marked in its Status cell as soon as its
// source is described, and Start says how many tasks it skips and why.
#include "app/ui/mainform.h"

#include "conversion/conversionplan.h"
#include "profiles/ui/valuelisteditor.h"
#include "shell/ui/drawnicons.h"

#include <QComboBox>
#include <QTimer>

void TMainForm::WatchRefusedTasks()
{
    Tasks.setRefusedIcon(MakeDrawnIcon(DrawnIcon::Warning));
    RefusalTimer = new QTimer(this);
    RefusalTimer->setSingleShot(true);
    // Many rows come at once while files are added: the list is marked once for them.
    RefusalTimer->setInterval(100);
    connect(RefusalTimer, &QTimer::timeout, this, &TMainForm::MarkRefusedTasks);
    const auto later = [this] {
        if (!RefusalTimer->isActive())
            RefusalTimer->start();
    };
    QAbstractItemModel *model = Tasks.model();
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    connect(model, &QAbstractItemModel::rowsRemoved, this, later);
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(model, &QAbstractItemModel::layoutChanged, this, later);
    // A source moved to another row (Up, Down): its caption changes there. A status does
    // not change what the plan refuses.
    connect(model, &QAbstractItemModel::dataChanged, this, [later](const QModelIndex &topLeft) {
        if (topLeft.column() == 0)
            later();
    });
    for (TValueListEditor *editor : {vleVideo, vleAudio, vleAdvanced})
        connect(editor->rows(), &EditorRows::changed, this, later);
}

QString TMainForm::CurrentRunOptions() const
{
    QString options;
    try {
        BuildEncoderOptions(ProfilePathIn(Layout.profileDirs(), cmbProfile->currentText()), editors(), options, false);
    } catch (...) {
        return QString();
    }
    return options;
}

void TMainForm::MarkRefusedTasks()
{
    // A run's tasks keep what they were planned with; an empty list has nothing to mark
    // (and the start-up spends nothing on it).
    if ((Run && Run->isRunning()) || Tasks.count() == 0)
        return;
    const QMap<int, QString> refused =
        OutputExt.isEmpty() ? QMap<int, QString>() : RefusedRows(Tasks, CurrentRunOptions(), OutputExt);
    for (int row = 0; row < Tasks.count(); ++row)
        Tasks.setTaskRefusal(row, refused.value(row));
}

bool TMainForm::LeaveOutRefusedTasks(const QString &runOptions, QList<int> &rows)
{
    const QMap<int, QString> refused = RefusedRows(Tasks, runOptions, OutputExt);
    if (refused.isEmpty())
        return true;
    QList<int> all = rows;
    if (all.isEmpty()) {
        for (int row = 0; row < Tasks.count(); ++row)
            all << row;
    }
    QList<int> kept;
    QStringList reasons;
    for (int row : std::as_const(all)) {
        if (refused.contains(row))
            reasons << refused.value(row);
        else
            kept << row;
    }
    if (!reasons.isEmpty())
        ShowRunMessage(QMessageBox::Information, QStringLiteral("Tasks skipped"), SkippedTasksText(reasons, all.size()));
    rows = kept;
    return !kept.isEmpty();
}
