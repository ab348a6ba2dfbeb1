#include "app/ui/paintpacer.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

TPaintPacer::TPaintPacer(QWidget *window, int intervalMs)
    : QObject(window), m_window(window), m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TPaintPacer::flush);
}

void TPaintPacer::setPacing(bool on)
{
    if (on == m_pacing)
        return;
    m_pacing = on;
    if (on) {
        m_held = 0;
        // On the application: it hears of the window's update requests and of the
        // user's input anywhere, in the window's dialogs too.
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        flush();
    }
}

void TPaintPacer::flush()
{
    m_timer.stop();
    if (!m_holding || !m_window)
        return;
    m_holding = false;
    // The window's own update request: its repaint manager paints every region marked
    // since the request that was held back.
    m_sending = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_sending = false;
    m_lastPaint.start();
}

bool TPaintPacer::IsUserInput(const QEvent *event)
{
    switch (event->type()) {
    // What the keyboard and the buttons give, however it comes: a key through an input
    // method arrives as an input method event, which is never spontaneous, and a click
    // or key may be passed on by a widget to another.
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    // The pointer's moves only when they come from the user: widgets shown or hidden
    // under a still pointer get synthetic moves of their own.
    case QEvent::MouseMove:
    case QEvent::TabletMove:
        return event->spontaneous();
    default:
        return false;
    }
}

bool TPaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (IsUserInput(event)) {
        if (m_pacing) {
            m_lastInput.start();
            // What is held back is painted with the input's own changes, as soon as the
            // input has been handled: the zero timer runs when the event loop is next free.
            if (m_holding)
                m_timer.start(0);
        }
        return false;
    }
    if (event->type() != QEvent::UpdateRequest || watched != m_window || m_sending)
        return false;
    const bool userActive = m_lastInput.isValid() && m_lastInput.elapsed() < InputGraceMs;
    const qint64 sinceLast = m_lastPaint.isValid() ? m_lastPaint.elapsed() : m_intervalMs;
    if (!m_pacing || userActive) {
        m_timer.stop();
        m_holding = false;
        m_lastPaint.start();
        return false;
    }
    // Even after a quiet interval the paint waits for the event loop: a bar repaints at
    // once when its value is set, and the labels set just after it would otherwise be
    // painted half an interval later, showing another figure meanwhile.
    ++m_held;
    if (!m_holding) {
        m_holding = true;
        m_timer.start(static_cast<int>(std::max<qint64>(0, m_intervalMs - sinceLast)));
    }
    return true;
}
