#pragma once
// What a source holds, read from the encoder's own description of an input (what it prints
// for "-i FILE"): every stream with its index, type and codec, and for a picture stream its
// coded size, pixel shape, rotation and whether it is only an attached picture (cover art).
// A small cache keeps what the intake's probes learnt, so that a run needs no second probe.
#include <QList>
#include <QString>
#include <optional>

struct MediaStream
{
    enum Kind { Video, Audio, Subtitle, Data, Attachment, Other };
    int Index = -1;    // the stream's number in the input ("Stream #0:3" is 3)
    Kind Type = Other;
    QString Codec;     // "h264", "dvd_subtitle", ...
    // Video only.
    int Width = 0, Height = 0;  // coded size; 0 when not printed
    int SarNum = 0, SarDen = 0; // pixel shape; 0 when not stored (square pixels)
    int Rotation = 0;           // the turn the player gives the picture: 0, 90, 180 or 270 degrees
    bool AttachedPicture = false;
    // The stream's flags as the source stores them: the one a player picks by itself, and
    // one to be shown even to viewers who did not ask for subtitles.
    bool Default = false, Forced = false;

    // The pixel shape as a number (1 when not stored).
    double sar() const;
    // Width and height as shown upright (swapped for a quarter turn), and the shape of a
    // pixel then.
    int uprightWidth() const;
    int uprightHeight() const;
    double uprightSar() const;
    // Upright display width / height; 0 without a size.
    double displayAspect() const;
};

struct MediaInfo
{
    bool Described = false;   // the encoder described the input (at least one stream)
    double DurationSecs = -1; // -1 when unknown
    QList<MediaStream> Streams;

    // The first video stream that is a picture to convert (not cover art); nullptr if none.
    const MediaStream *mainVideo() const;
    QList<MediaStream> streamsOf(MediaStream::Kind kind) const;
    int count(MediaStream::Kind kind) const { return streamsOf(kind).size(); }
};

// Reads the description of input #0 (or of the one input a batch probe's section holds).
// Missing parts stay at their defaults; text that is not a description gives
// Described == false.
MediaInfo ParseMediaInfo(const QString &probeOutput);

// "subrip", "ass", "mov_text", "webvtt"... : subtitles stored as text.
bool IsTextSubtitle(const QString &codec);
// "dvd_subtitle", "dvb_subtitle", "hdmv_pgs_subtitle", "xsub": subtitles stored as pictures.
bool IsPictureSubtitle(const QString &codec);

// The session's descriptions of source files, by path. A description is handed out only
// while the file has the size and modification time it had when it was described.
void StoreMediaInfo(const QString &path, const MediaInfo &info);
std::optional<MediaInfo> CachedMediaInfo(const QString &path);
void ForgetMediaInfo();
