#include "app/ui/elidelabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

TElideLabel::TElideLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

QString TElideLabel::shownText() const
{
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    const QString whole = text();
    // A name and what is said of it ("clip.mp4 — 00:00:04 left — 9.3×"): the
    // name is shortened, the figures after it stay whole while there is room for them.
    const qsizetype cut = whole.indexOf(QStringLiteral(" — "));
    if (cut > 0 && metrics.horizontalAdvance(whole) > room) {
        const QString figures = whole.mid(cut);
        const int nameRoom = room - metrics.horizontalAdvance(figures);
        if (nameRoom >= metrics.horizontalAdvance(QStringLiteral("W…W")))
            return metrics.elidedText(whole.left(cut), Qt::ElideMiddle, nameRoom) + figures;
    }
    return metrics.elidedText(whole, Qt::ElideMiddle, room);
}

QSize TElideLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void TElideLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

bool TElideLabel::event(QEvent *event)
{
    // The whole text as a tip, when the label shows only part of it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString shown = shownText();
        if (shown != text())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
