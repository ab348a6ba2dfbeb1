#pragma once
// The media side of the preview: the media player, its audio output and the video widget.
// It lives in a module of its own, "orvelle-preview-media.so", loaded when a file is first
// previewed: the multimedia libraries it links (and the back end they load) stay out of a
// window that never previews, which starts sooner for it.
//
// The interface is plain C++ (no signals): the module and the program share only this
// header. The player tells of changes through the two callbacks.
#include <QString>
#include <functional>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;
class QWidget;

class TPreviewMedia
{
public:
    enum Playback { Stopped, Playing, Paused };
    enum Status { NoMedia, Loading, Playable, EndOfMedia, Invalid };

    virtual ~TPreviewMedia() = default;

    // The objects themselves, for those who link the multimedia libraries (tests).
    virtual QMediaPlayer *player() const = 0;
    virtual QAudioOutput *audioOutput() const = 0;
    virtual QVideoWidget *videoWidget() const = 0;

    // An empty path forgets the file.
    virtual void setSource(const QString &path) = 0;
    virtual bool hasSource() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual Playback playback() const = 0;
    virtual Status status() const = 0;
    // Milliseconds.
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    // True: each frame is drawn at its own shape inside the video widget (bars around it).
    // False: it fills the widget, which the caller has given the display shape.
    virtual void setFrameShapeKept(bool kept) = 0;

    // Called when playback starts, pauses or stops, and when the end of the file is reached.
    std::function<void()> playbackChanged;
    std::function<void()> endReached;
};

// The module's entry point: makes the player with its video widget in videoArea (which
// has a layout the widget is added to). The caller owns the result; delete it before
// videoArea.
extern "C" {
using CreatePreviewMediaFunction = TPreviewMedia *(*)(QWidget *videoArea);
}
#define ORVELLE_PREVIEW_MEDIA_ENTRY "orvelle_create_preview_media"

// Loads the module at modulePath (once a process; later calls reuse it) and makes a player.
// Null when the module cannot be loaded, with the reason in *error.
TPreviewMedia *CreatePreviewMedia(const QString &modulePath, QWidget *videoArea, QString *error);
