#pragma once
// Paces a window's repaints while a long job changes it in the background: a run touches
// the progress bars, the labels and a status cell many times a second, each change at a
// moment of its own, and every one of them would otherwise be painted and sent to the
// display by itself. While pacing, the window is painted at most once an interval, with
// everything that changed since. What the user does is never held back: after a key
// (also one an input method gives), click, wheel turn or touch, anything held back is
// painted as soon as the input has been handled, and for a short while after it the
// window paints as soon as it is asked.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

class TPaintPacer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 500;
    static constexpr int InputGraceMs = 500;

    explicit TPaintPacer(QWidget *window, int intervalMs = DefaultIntervalMs);

    // Pacing on or off. Turned off, anything held back is painted now.
    void setPacing(bool on);
    bool isPacing() const { return m_pacing; }
    // Paints what is held back now (a state that must be seen before the next step).
    void flush();

    // How many update requests were held back since pacing was turned on.
    int paintsHeld() const { return m_held; }

    // Whether event is the user's input, which lifts the pacing for a while.
    static bool IsUserInput(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QTimer m_timer;
    QElapsedTimer m_lastPaint, m_lastInput;
    const int m_intervalMs;
    bool m_pacing = false, m_holding = false, m_sending = false;
    int m_held = 0;
};
