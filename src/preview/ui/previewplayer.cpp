/*
 * Builds the preview widget: a black video area under a layout that can force a display shape, and
 * a strip with the seek bar, three buttons and a time label. The media object comes from the
 * module on the first renderFile with a path; a failed load is remembered and shown in the area.
 * The playbackChanged callback starts the timer while playing and stops it otherwise. Each tick
 * updates the bar and emits trackBarTimer. Letting go of the bar seeks to the same share of the
 * file.
 */
#include "preview/ui/previewplayer.h"

#include "preview/displayshape.h"
#include "preview/ui/previewmedia.h"
#include "shell/ui/drawnicons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// The current style, except that a left click on the groove moves the handle there.
class TrackBarStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // With LeftButton as the absolute-set button, a left click moves the handle straight to
        // the click point instead of stepping a page.
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The video area's layout: every item fills the area, or, with a display aspect set, the
// largest rectangle of that shape centred in it (the black area shows around it).
class VideoAreaLayout : public QLayout
{
public:
    // Zero margins let the video reach the area's edges.
    explicit VideoAreaLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~VideoAreaLayout() override
    {
        // Deletes the layout items it holds. The widgets in them belong to their parent and are
        // not deleted here.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void setAspect(double aspect)
    {
        // Invalidating and reapplying the parent's rect at once shows the new shape without
        // waiting for a resize.
        m_aspect = aspect;
        invalidate();
        if (parentWidget())
            setGeometry(parentWidget()->rect());
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return static_cast<int>(m_items.size()); }
    // value returns null for an index out of range, which QLayout callers expect.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    // A zero size hint leaves the area's size to its stretch in the column, not to the video.
    QSize sizeHint() const override { return QSize(0, 0); }
    QSize minimumSize() const override { return QSize(0, 0); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        for (QLayoutItem *item : std::as_const(m_items))
            item->setGeometry(FitAspect(rect, m_aspect));
    }

private:
    QList<QLayoutItem *> m_items;
    double m_aspect = 0;
};
}  // namespace

TPreviewTrackBar::TPreviewTrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    // The proxy wraps a fresh copy of the current style so the bar looks like the rest. setStyle
    // does not take ownership, so the bar parents the style.
    auto *style = new TrackBarStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    setStyle(style);
    // An empty range until the first update gives the bar a length.
    setRange(0, 0);
    // Only a mouse release emits released, so a key moving the handle would never seek.
    setFocusPolicy(Qt::NoFocus);
}

void TPreviewTrackBar::mousePressEvent(QMouseEvent *event)
{
    // Set before the base handler, so a timer tick during the drag leaves the bar alone.
    if (event->button() == Qt::LeftButton)
        m_held = true;
    QSlider::mousePressEvent(event);
}

void TPreviewTrackBar::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first so the value is final when released is emitted. m_held is
    // cleared before the signal so later ticks update the bar again.
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_held) {
        m_held = false;
        Q_EMIT released();
    }
}

// The wheel would move the handle without seeking: leave it to the parent.
void TPreviewTrackBar::wheelEvent(QWheelEvent *event) { event->ignore(); }

TPreviewPlayer::TPreviewPlayer(const QString &modulePath, QWidget *parent)
    : QWidget(parent), m_modulePath(modulePath)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    VideoArea = new QWidget(this);
    VideoArea->setAutoFillBackground(true);
    QPalette black = VideoArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    VideoArea->setPalette(black);
    VideoArea->setMinimumHeight(1);
    // The module adds its video widget to this layout through VideoArea->layout().
    m_videoLayout = new VideoAreaLayout(VideoArea);
    // A child of the area, but added to the layout only when the module fails to load.
    labUnavailable = new QLabel(VideoArea);
    labUnavailable->setWordWrap(true);
    labUnavailable->setAlignment(Qt::AlignCenter);
    labUnavailable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette light = labUnavailable->palette();
    light.setColor(QPalette::WindowText, QColor(220, 220, 220));
    labUnavailable->setPalette(light);
    labUnavailable->hide();
    // Stretch 1 gives the video area all spare height while the control strip keeps its own.
    column->addWidget(VideoArea, 1);

    panPreviewButton = new QWidget(this);
    auto *strip = new QVBoxLayout(panPreviewButton);
    strip->setContentsMargins(2, 2, 2, 2);
    strip->setSpacing(0);
    TrackBar = new TPreviewTrackBar(panPreviewButton);
    strip->addWidget(TrackBar);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    // Every button is an auto-raised 23x22 tool button with a drawn icon and a tooltip.
    const auto button = [this](DrawnIcon icon, const QString &hint) {
        auto *b = new QToolButton(panPreviewButton);
        b->setIcon(MakeDrawnIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFixedSize(23, 22);
        return b;
    };
    sbtnPlay = button(DrawnIcon::Play, QStringLiteral("Play"));
    sbtnPause = button(DrawnIcon::Pause, QStringLiteral("Pause / Resume"));
    sbtnStop = button(DrawnIcon::Stop, QStringLiteral("Stop"));
    labPreviewTime = new QLabel(QStringLiteral("00:00:00"), panPreviewButton);
    labPreviewTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QToolButton *b : {sbtnPlay, sbtnPause, sbtnStop})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(labPreviewTime);
    strip->addLayout(buttons);
    column->addWidget(panPreviewButton);

    // The timer is started and stopped only by followPlayback, so it ticks only while playing.
    m_timer = new QTimer(this);
    m_timer->setInterval(TimerInterval);
    connect(m_timer, &QTimer::timeout, this, &TPreviewPlayer::updateTrackBar);
    connect(TrackBar, &TPreviewTrackBar::released, this, &TPreviewPlayer::seekToTrackBar);
}

bool TPreviewPlayer::createPlayer()
{
    // Later calls reuse the media already made.
    if (m_media)
        return true;
    // A failed load is not tried again, so the error label is added only once.
    if (m_moduleFailed)
        return false;
    QString error;
    // The unique_ptr takes ownership. On failure CreatePreviewMedia returns null and fills error.
    m_media.reset(CreatePreviewMedia(m_modulePath, VideoArea, &error));
    if (!m_media) {
        // Once is enough: the module does not appear while the program runs.
        m_moduleFailed = true;
        labUnavailable->setText(QStringLiteral("The preview is not available: %1").arg(error));
        // In the layout the label fills the area, as the video widget would have.
        VideoArea->layout()->addWidget(labUnavailable);
        labUnavailable->show();
        return false;
    }
    FilterGraph = m_media->player();
    AudioOutput = m_media->audioOutput();
    VideoWindow1 = m_media->videoWidget();
    // The frame keeps its own shape only with no display aspect. With one, the layout already
    // gives the widget that shape and the frame fills it.
    m_media->setFrameShapeKept(!(m_displayAspect > 0));
    // The callbacks are set after creation, so nothing is reported before this point.
    m_media->playbackChanged = [this] { followPlayback(); };
    // At the end of the file the bar shows the end once more before it rests.
    m_media->endReached = [this] { updateTrackBar(); };
    return true;
}

TPreviewPlayer::~TPreviewPlayer()
{
    // The player goes first, while its outputs still exist, and tells nobody.
    m_timer->stop();
    // Cleared so the player's stop during teardown cannot call back into this half-destroyed
    // widget.
    if (m_media) {
        m_media->playbackChanged = nullptr;
        m_media->endReached = nullptr;
    }
    m_media.reset();
    FilterGraph = nullptr;
}

void TPreviewPlayer::clear()
{
    // With no media nothing is loaded, so there is nothing to stop or forget.
    if (!m_media)
        return;
    m_media->stop();
    m_media->setSource(QString());
}

void TPreviewPlayer::setDisplayAspect(double aspect)
{
    // Negative values and NaN both fail aspect > 0 and become 0.
    m_displayAspect = aspect > 0 ? aspect : 0;
    // The cast holds because the constructor always makes m_videoLayout a VideoAreaLayout.
    static_cast<VideoAreaLayout *>(m_videoLayout)->setAspect(m_displayAspect);
    if (m_media)
        m_media->setFrameShapeKept(!(m_displayAspect > 0));
}

void TPreviewPlayer::renderFile(const QString &path)
{
    // An empty path before any media has nothing to forget, and returning here keeps the module
    // from loading just to clear.
    if (path.isEmpty() && !m_media)
        return;
    // The first path loads the module. If the load fails the path is dropped.
    if (createPlayer())
        m_media->setSource(path);
}

void TPreviewPlayer::play()
{
    // Play does nothing until a file is set.
    if (m_media && m_media->hasSource())
        m_media->play();
}

void TPreviewPlayer::pause()
{
    if (m_media)
        m_media->pause();
}

void TPreviewPlayer::stop()
{
    if (m_media)
        m_media->stop();
}

TPreviewPlayer::State TPreviewPlayer::state() const
{
    // NotAvailable covers both no module and no file loaded.
    if (!m_media || !m_media->hasSource())
        return NotAvailable;
    const TPreviewMedia::Playback playback = m_media->playback();
    return playback == TPreviewMedia::Playing ? Playing : playback == TPreviewMedia::Paused ? Paused : Stopped;
}

// Both positions read 0 before the media exists.
qint64 TPreviewPlayer::currentPosition() const { return m_media ? m_media->position() : 0; }

qint64 TPreviewPlayer::stopPosition() const { return m_media ? m_media->duration() : 0; }

bool TPreviewPlayer::isTimerRunning() const { return m_timer->isActive(); }

void TPreviewPlayer::followPlayback()
{
    // Runs only from the media's callback, so m_media is set. Pausing or stopping halts the timer
    // and leaves the bar where it was.
    if (m_media->playback() == TPreviewMedia::Playing)
        m_timer->start();
    else
        m_timer->stop();
}

// A file that could not be opened reports no position worth showing.
bool TPreviewPlayer::hasPlayableMedia() const
{
    if (!m_media)
        return false;
    const TPreviewMedia::Status status = m_media->status();
    // NoMedia, Loading and Invalid all count as not playable.
    return status == TPreviewMedia::Playable || status == TPreviewMedia::EndOfMedia;
}

// Range and position in whole seconds, truncated; left alone while the user holds the bar.
void TPreviewPlayer::updateTrackBar()
{
    // While the user holds the bar, its handle stays where they put it.
    if (TrackBar->isHeld() || !hasPlayableMedia())
        return;
    const qint64 current = currentPosition();
    const qint64 end = stopPosition();
    // Example: a 125400 ms file gives the range 0 to 125, and a position of 61999 ms shows as 61.
    // Negative values are clamped to 0.
    TrackBar->setRange(0, static_cast<int>(qMax<qint64>(end, 0) / 1000));
    TrackBar->setValue(static_cast<int>(qMax<qint64>(current, 0) / 1000));
    Q_EMIT trackBarTimer(current, end);
}

// The bar's share of its range, applied to the whole file.
void TPreviewPlayer::seekToTrackBar()
{
    const int maximum = TrackBar->maximum();
    // A maximum of 0 means no known length, and it would also divide by zero below.
    if (maximum <= 0 || !hasPlayableMedia())
        return;
    // Example: 125400 × 61 / 125 = 61195 ms in qint64 integer arithmetic. Multiplying before
    // dividing keeps the full precision of the share.
    m_media->setPosition(stopPosition() * TrackBar->value() / maximum);
}
