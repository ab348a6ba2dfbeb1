// The preview's media module (orvelle-preview-media.so): the one part of the program that
// links Qt Multimedia. See preview/ui/previewmedia.h.
#include "preview/ui/previewmedia.h"

#include <QAudioOutput>
#include <QLayout>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>
#include <QWidget>
#include <memory>

namespace {

// Implements TPreviewMedia over a QMediaPlayer, a QAudioOutput and a QVideoWidget, turning Qt
// signals into the two plain callbacks.
class MediaPlayer final : public TPreviewMedia
{
public:
    explicit MediaPlayer(QWidget *videoArea)
    {
        // The video widget is a child of videoArea, so Qt deletes it with the area. It is added to
        // the area's layout only if the area has one.
        m_video = new QVideoWidget(videoArea);
        m_video->setAutoFillBackground(true);
        // Takes the area's palette so the widget's own background matches the area around it.
        m_video->setPalette(videoArea->palette());
        if (videoArea->layout())
            videoArea->layout()->addWidget(m_video);
        m_player = std::make_unique<QMediaPlayer>();
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
        m_player->setVideoOutput(m_video);
        // The player is the connection's context, so the connections end with it. Empty callbacks
        // are skipped.
        QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, m_player.get(), [this] {
            if (playbackChanged)
                playbackChanged();
        });
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                         [this](QMediaPlayer::MediaStatus status) {
                             // Only the EndOfMedia status calls endReached; other status changes
                             // are not passed on.
                             if (status == QMediaPlayer::EndOfMedia && endReached)
                                 endReached();
                         });
    }

    ~MediaPlayer() override
    {
        // The player goes first, while its outputs still exist.
        m_player->stop();
        // Once the player is gone the audio output follows. The video widget is left for the video
        // area to delete.
        m_player.reset();
        m_audio.reset();
    }

    QMediaPlayer *player() const override { return m_player.get(); }
    QAudioOutput *audioOutput() const override { return m_audio.get(); }
    QVideoWidget *videoWidget() const override { return m_video; }

    void setSource(const QString &path) override
    {
        // An empty path becomes an empty QUrl, which clears the player's source.
        m_player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    }
    bool hasSource() const override { return !m_player->source().isEmpty(); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }

    Playback playback() const override
    {
        const QMediaPlayer::PlaybackState state = m_player->playbackState();
        // Any state other than playing or paused is reported as Stopped.
        return state == QMediaPlayer::PlayingState ? Playing : state == QMediaPlayer::PausedState ? Paused : Stopped;
    }

    Status status() const override
    {
        switch (m_player->mediaStatus()) {
        case QMediaPlayer::NoMedia:
            return NoMedia;
        case QMediaPlayer::LoadingMedia:
            return Loading;
        case QMediaPlayer::LoadedMedia:
        // Loaded, buffering, buffered and stalled media are all reported as Playable.
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::StalledMedia:
            return Playable;
        case QMediaPlayer::EndOfMedia:
            return EndOfMedia;
        case QMediaPlayer::InvalidMedia:
            // InvalidMedia, and any status not listed, falls through to Invalid.
            break;
        }
        return Invalid;
    }

    qint64 position() const override { return m_player->position(); }
    qint64 duration() const override { return m_player->duration(); }
    void setPosition(qint64 ms) override { m_player->setPosition(ms); }
    void setFrameShapeKept(bool kept) override
    {
        // KeepAspectRatio draws the frame at its own shape with bars around it; IgnoreAspectRatio
        // stretches it to the whole widget.
        m_video->setAspectRatioMode(kept ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
    }

private:
    QVideoWidget *m_video = nullptr;  // owned by the video area
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
};

}  // namespace

// Exported with C linkage so the loader can resolve it by name. The caller takes ownership of the
// new player.
extern "C" Q_DECL_EXPORT TPreviewMedia *orvelle_create_preview_media(QWidget *videoArea)
{
    return new MediaPlayer(videoArea);
}
