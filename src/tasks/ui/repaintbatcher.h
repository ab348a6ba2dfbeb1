#pragma once
// Keeps a list view from repainting for every change while its rows pour in (a folder
// add puts in a row whenever a probe ends): the first change of a burst shows at once,
// the changes that follow within the interval show together when it has passed. Laying
// out and drawing the visible rows' texts for each added row cost far more than the row.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractItemModel;
class QAbstractItemView;

class TRepaintBatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 100;

    // Watches model, which the view shows, for inserted, removed and changed rows. Made
    // before the view is given the model, it hears of each change before the view does,
    // so that the view's own repaint of a held change is held too.
    TRepaintBatcher(QAbstractItemView *view, QAbstractItemModel *model, int intervalMs = DefaultIntervalMs);

    // True while changes wait for the interval to pass.
    bool isHolding() const { return m_timer.isActive(); }
    // Shows what is waiting now.
    void flush();
    // While the window paces its own repaints (during a run), each change is left to the
    // view, which repaints only the cells that changed; holding would repaint them all.
    void setSuspended(bool suspended);

private:
    void changed();

    QPointer<QAbstractItemView> m_view;
    QTimer m_timer;
    QElapsedTimer m_lastShown;
    bool m_suspended = false;
};
