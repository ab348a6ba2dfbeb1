/*
 * Holds a view's repaints during bursts of model changes by switching its viewport's updates off.
 * A single-shot timer ends the hold, counted from the last shown change, and flush switches
 * updates back on.
 */
#include "tasks/ui/repaintbatcher.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>

TRepaintBatcher::TRepaintBatcher(QAbstractItemView *view, QAbstractItemModel *model, int intervalMs)
    : QObject(view), m_view(view)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TRepaintBatcher::flush);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &TRepaintBatcher::changed);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TRepaintBatcher::changed);
    connect(model, &QAbstractItemModel::dataChanged, this, &TRepaintBatcher::changed);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &TRepaintBatcher::changed);
}

void TRepaintBatcher::changed()
{
    if (m_suspended || m_timer.isActive() || !m_view)
        return;
    // A change after a quiet interval shows at once; the view's own repaint does it.
    if (!m_lastShown.isValid() || m_lastShown.elapsed() >= m_timer.interval()) {
        m_lastShown.start();
        return;
    }
    m_view->viewport()->setUpdatesEnabled(false);
    // The timer runs only for what is left of the interval. For example, with 100 ms and 30 ms
    // since the last shown change, the held changes show after 70 ms.
    m_timer.start(m_timer.interval() - static_cast<int>(m_lastShown.elapsed()));
}

void TRepaintBatcher::flush()
{
    m_timer.stop();
    m_lastShown.start();
    if (m_view && !m_view->viewport()->updatesEnabled())
        m_view->viewport()->setUpdatesEnabled(true);  // repaints the whole viewport
}

void TRepaintBatcher::setSuspended(bool suspended)
{
    // Flushing first means a suspended batcher never leaves the viewport with updates off.
    if (suspended)
        flush();
    m_suspended = suspended;
}
