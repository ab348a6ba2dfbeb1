#pragma once
// The program's look: Fusion, with a few things drawn the program's own way.
//  - The tool bar's overflow button and the group box frame are drawn, not read from
//    Fusion's images (each image is a file read at start-up); so are the message boxes'
//    icons, kept once drawn (a box is made at the end of every run).
//  - What is painted again and again during a run is put together from pieces drawn once:
//    the progress bars' groove and filled part, and the profile pane's group frame. Large
//    antialiased shapes cost far more to draw than to copy, and the run panel is painted
//    twice a second. The pieces give the same pixels as drawing whole; where they could
//    not (a size or state not handled, or a style that draws otherwise), the bar or frame
//    is drawn whole as before.
#include "shell/ui/drawnicons.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QProxyStyle>

class QStyleOptionProgressBar;

class ProgramStyle : public QProxyStyle
{
public:
    ProgramStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;

    // The group box frame drawn whole: a faint rounded outline on an almost clear inside.
    static void DrawGroupFrameWhole(QPainter *painter, const QRect &frame);
    // Whether the filled part of bar is put together from pieces (else drawn whole).
    bool drawsBarFromPieces(const QStyleOptionProgressBar &bar, const QWidget *widget = nullptr) const;

private:
    // The drawn icon standing for a standard one, made at the first request and kept.
    QIcon keptIcon(StandardPixmap icon, DrawnIcon kind) const;
    mutable QHash<int, QIcon> m_icons;
    void drawGroupFrame(QPainter *painter, const QRect &frame) const;
    bool drawGroove(const QStyleOptionProgressBar &bar, QPainter *painter, const QWidget *widget) const;
    bool drawBarContents(const QStyleOptionProgressBar &bar, QPainter *painter, const QWidget *widget) const;

    // The filled part of a bar of one size, look and range: the whole length drawn once,
    // and the leading end drawn once; a bar is the first up to its end, then the second.
    struct BarPieces
    {
        bool usable = false;
        QPixmap body, end;
        int bodyLength = 0, endAt = 0;
        // Draws the filled part of length pixels of a bar whose rectangle starts at at.
        void put(QPainter *painter, QPoint at, int length) const;
    };
    const BarPieces &barPieces(const QStyleOptionProgressBar &bar, const QWidget *widget) const;
    // The pieces for bar when its filled part can be put together from them; else null.
    const BarPieces *piecesFor(const QStyleOptionProgressBar &bar, const QWidget *widget) const;
    QPixmap fusionBar(const QStyleOptionProgressBar &bar, ControlElement element, int progress,
                      const QWidget *widget) const;
    // What a bar's pieces depend on: its size, look, state and range. A plain key, as the
    // bars are painted twice a second.
    struct BarKey
    {
        int width = 0, height = 0, minimum = 0, maximum = 0, direction = 0;
        quint64 palette = 0;
        quint32 state = 0;
        bool operator==(const BarKey &o) const
        {
            return width == o.width && height == o.height && minimum == o.minimum && maximum == o.maximum
                   && direction == o.direction && palette == o.palette && state == o.state;
        }
        friend size_t qHash(const BarKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.width, k.height, k.minimum, k.maximum, k.direction, k.palette, k.state);
        }
    };
    static BarKey KeyOf(const QStyleOptionProgressBar &bar);
    mutable QHash<BarKey, BarPieces> m_bars;
    mutable QHash<BarKey, QPixmap> m_grooves;  // the range plays no part: kept at 0
    mutable QPixmap m_groupFramePiece;
};
