#pragma once
// What a task's conversion does with each stream of its source, decided before the encoder
// starts from the source's description and the profile's option words: which streams are
// mapped (by their index), what becomes of each subtitle, the frame size the video encoder
// is given (even where it needs it, fitted and padded into a fixed frame), the one filter
// chain, and whether the task can be done at all.
#include "conversion/mediainfo.h"

#include <QString>
#include <QStringList>

struct MediaPlan
{
    bool Refused = false;
    QString Reason;             // why it is refused ("the source has no audio track")
    QStringList Options;        // the option words to give the encoder after the input
    QStringList Notes;          // what was decided, one line each, for the user
    // What the output is to hold; -1 where the plan leaves it to the encoder.
    int VideoStreams = -1, AudioStreams = -1, SubtitleStreams = -1;
    // The output frame as planned: size (0 when the encoder keeps the source's), its
    // display shape (width / height as shown), and the shape of the picture inside it (the
    // same unless padded); 0 when not planned.
    int Width = 0, Height = 0;
    double FrameAspect = 0, PictureAspect = 0;

    // The plan as lines of text: the notes, or the refusal.
    QStringList lines() const;
};

// The subtitle pick that draws a subtitle stream into the picture: the profile's value
// " -map 0:s:0? -c:s burn-in". The stream burnt in is the one a player shows by itself
// (BurnInPick); the others are kept as subtitles where the container holds them.
inline const char *const BurnInCodec = "burn-in";

// The place among subtitles of the stream to burn in: the one flagged default, else the
// one flagged forced, else the first; -1 when there is none.
int BurnInPick(const QList<MediaStream> &subtitles);

// Plans one task. media: the source's description (a source the encoder did not describe
// gets the words unchanged, as a run without a plan would); words: the profile's option
// words; outputExt: the output's extension with its dot; source: the source's path as the
// encoder is given it (for the subtitle filter).
MediaPlan PlanConversion(const MediaInfo &media, const QStringList &words, const QString &outputExt,
                         const QString &source);

// Why a task of this source would be refused under the profile's option words (the plan's
// reason); empty when it would not be, or when the source was not described.
QString PlanRefusal(const MediaInfo &media, const QStringList &words, const QString &outputExt);

// What Start tells before it converts the rest: how many of total tasks are skipped, and
// why, each reason once with its count, in the order first met. Empty when none is.
QString SkippedTasksText(const QStringList &reasons, int total);

// Frame sizes, exposed for their tests.
// The nearest size with even width and height to w x h that keeps its shape best.
void NearestEvenSize(int w, int h, int *outW, int *outH);
// A path as a value of a filter's option inside a filter chain (quoted and escaped
// for both levels of the chain's syntax).
QString FilterPathValue(const QString &path);
