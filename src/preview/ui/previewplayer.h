#pragma once
// The preview player: a media player shown in a black video area, with a seek bar, the
// Play, Pause / Resume and Stop buttons and the time played. The window that holds it
// decides what the buttons do; the player offers the operations they need.
// The media player, its video widget and its audio output are made when a file is first
// loaded, by the preview's media module (see previewmedia.h): they bring in the multimedia
// libraries and back end, which a window that never previews does not need. Until then
// the area is black and the controls rest. When the module cannot be loaded the area
// says so and the controls do nothing.
#include <QSlider>
#include <QWidget>
#include <memory>

class QAudioOutput;
class QLabel;
class QLayout;
class QMediaPlayer;
class QTimer;
class QToolButton;
class QVideoWidget;
class TPreviewMedia;

// The seek bar. While the left button is held on it the player leaves it alone; letting
// go reports released(), on which the player seeks. A click on the groove puts the
// handle where the click was.
class TPreviewTrackBar : public QSlider
{
    Q_OBJECT
public:
    explicit TPreviewTrackBar(QWidget *parent = nullptr);
    bool isHeld() const { return m_held; }

Q_SIGNALS:
    void released();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_held = false;
};

class TPreviewPlayer : public QWidget
{
    Q_OBJECT
public:
    enum State { NotAvailable, Stopped, Paused, Playing };
    // How often the seek bar follows the playback, in milliseconds.
    static constexpr int TimerInterval = 1000;

    // modulePath: the preview's media module.
    TPreviewPlayer(const QString &modulePath, QWidget *parent = nullptr);
    ~TPreviewPlayer() override;

    // Made on first use (see above); null until then, and when the module is missing.
    QMediaPlayer *FilterGraph = nullptr;
    QAudioOutput *AudioOutput = nullptr;
    QVideoWidget *VideoWindow1 = nullptr;
    // The black area the video shows in; the video widget fills it once made.
    QWidget *VideoArea = nullptr;
    QWidget *panPreviewButton = nullptr;
    TPreviewTrackBar *TrackBar = nullptr;
    QToolButton *sbtnPlay = nullptr, *sbtnPause = nullptr, *sbtnStop = nullptr;
    QLabel *labPreviewTime = nullptr;
    // Why the preview cannot play, shown in the video area; hidden while it can.
    QLabel *labUnavailable = nullptr;

    // Stops playback and forgets the file.
    void clear();
    // Loads a file; whether it can be played is not examined (a file that cannot be
    // played simply shows nothing).
    void renderFile(const QString &path);
    // The shape the video is shown at, width / height: the picture is drawn into the
    // largest rectangle of that shape in the area (a 720x576 DVD frame of a 16:9 film at
    // 16:9). 0: the frames' own shape, kept inside the whole area.
    void setDisplayAspect(double aspect);
    double displayAspect() const { return m_displayAspect; }
    void play();
    void pause();
    void stop();
    State state() const;
    // Current position and the end of the file, in milliseconds.
    qint64 currentPosition() const;
    qint64 stopPosition() const;
    bool isTimerRunning() const;

Q_SIGNALS:
    // Raised after each update of the seek bar, with the current and the stop position in
    // milliseconds.
    void trackBarTimer(qint64 currentPosition, qint64 stopPosition);

private:
    void followPlayback();
    void updateTrackBar();
    void seekToTrackBar();
    bool hasPlayableMedia() const;
    bool createPlayer();
    QString m_modulePath;
    std::unique_ptr<TPreviewMedia> m_media;
    bool m_moduleFailed = false;
    QTimer *m_timer = nullptr;
    QLayout *m_videoLayout = nullptr;
    double m_displayAspect = 0;
};
