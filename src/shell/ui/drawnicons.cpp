/*
 * Wraps the drawn icons in a QIconEngine, so a QIcon of any size gets its pixmap from a pre-built
 * image or a fresh drawing. Each pixmap is cached per icon, disabled state and pixel size, and
 * disabled icons are greyed by the application style.
 */
#include "shell/ui/drawnicons.h"

#include "shell/ui/paint/bakedicons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

namespace {

class DrawnIconEngine : public QIconEngine
{
public:
    explicit DrawnIconEngine(DrawnIcon kind) : m_kind(kind) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The device's pixel ratio makes the pixmap sharp on high-density screens; without a
        // device the ratio is 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = scaledPixmap(rect.size(), mode, state, ratio);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const QSize pixels = size * scale;
        if (pixels.isEmpty())
            return QPixmap();
        // For example, icon 3, not disabled, at 24 × 24 with ratio 2 gets the key
        // "orvelle-icon-3-0-48x48". Active and Selected share the Normal entry.
        const QString cacheKey = QStringLiteral("orvelle-icon-%1-%2-%3x%4")
                                     .arg(int(m_kind))
                                     .arg(mode == QIcon::Disabled ? 1 : 0)
                                     .arg(pixels.width())
                                     .arg(pixels.height());
        QPixmap pm;
        if (QPixmapCache::find(cacheKey, &pm))
            return pm;
        // The sizes the window shows at start come drawn with the build; others are drawn now.
        const QImage baked = BakedDrawnIcon(m_kind, pixels);
        pm = QPixmap::fromImage(baked.isNull() ? RenderDrawnIcon(m_kind, pixels) : baked);
        if (mode == QIcon::Disabled) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(QIcon::Disabled, pm, &option);
        }
        // Set after caching so the cached copy carries the ratio; a painter then draws it at its
        // logical size.
        pm.setDevicePixelRatio(scale);
        QPixmapCache::insert(cacheKey, pm);
        return pm;
    }

    // Reports the asked size unchanged, since the icon is drawn to fit any size.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new DrawnIconEngine(m_kind); }
    QString key() const override { return QStringLiteral("orvelle-drawn"); }

private:
    DrawnIcon m_kind;
};

}  // namespace

QIcon MakeDrawnIcon(DrawnIcon kind) { return QIcon(new DrawnIconEngine(kind)); }
