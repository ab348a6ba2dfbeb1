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
// encoder is given it (for the subtitle filter); seekSecs: how far a seek before "-i"
// moves the source's clock (a text subtitle burnt in is timed on the source's own clock).
MediaPlan PlanConversion(const MediaInfo &media, const QStringList &words, const QString &outputExt,
                         const QString &source, double seekSecs = 0);

// ---- The plan's steps, in the order PlanConversion takes them; each a pure function.

// The profile's option words sorted by what the plan does with them, and what the output is.
struct PlanWords
{
    QStringList Maps;      // every "-map" value, in order
    QStringList Filters;   // every "-vf" / "-filter:v" chain, in order
    QStringList AudioFilters;  // every "-af" / "-filter:a" chain, in order
    QString SubtitleCodec, Size, Aspect, VideoCodec, Format;  // "-c:s", "-s", "-aspect", the first "-c:v", "-f"
    QString AudioCodec;    // the first "-c:a"
    bool NoVideo = false, NoAudio = false, NoSubtitles = false;  // "-vn", "-an", "-sn"
    QStringList Kept;      // every other word, passed on as it is
    QString Ext;           // the output's extension, lower case with its dot
    bool Gif = false;      // an animated picture (no even size needed)
    bool Dvd = false;      // a DVD stream (its frame has a 4:3 or 16:9 flag)
};
PlanWords ReadPlanWords(const QStringList &words, const QString &outputExt);

// Why the task cannot be done ("the source has no audio track"); empty when it can.
QString RefusalReason(const MediaInfo &media, const PlanWords &words);

// The source's streams that go into the output, chosen by the "-map" selectors (without
// one, the first video and the first audio).
struct StreamMap
{
    QList<MediaStream> Video, Audio;
    QList<MediaStream> Subtitles;  // those to keep as subtitles
    bool SubtitlesMapped = false;  // a selector asked for subtitles
    bool HasBurnIn = false;
    MediaStream BurnIn;            // with HasBurnIn: the subtitle to draw into the picture
    QStringList UnknownMaps;       // selectors the plan does not read, passed on as they are
};
StreamMap MapStreams(const MediaInfo &media, const PlanWords &words);

// What becomes of each subtitle kept: copied, converted to the codec asked for or the one
// the container takes, or left out (with why).
struct SubtitlePlan
{
    QStringList Words;  // "-map 0:N -c:s:K codec" per subtitle kept
    QStringList Notes;
    int Kept = 0;
};
SubtitlePlan PlanSubtitles(const QList<MediaStream> &subtitles, const PlanWords &words);

// The frame the video encoder is given: the size asked for (even where the encoder needs
// it) with the picture fitted and padded into it, or the source's size made even.
// video: the main video when it is encoded, else nullptr (the words then go as they are).
struct FramePlan
{
    QStringList Filters;  // scale, pad and setsar, for the end of the chain
    QStringList Words;    // "-aspect", and a "-s" the plan does not read
    QStringList Notes;
    int Width = 0, Height = 0;  // as MediaPlan's
    double FrameAspect = 0, PictureAspect = 0;
};
FramePlan FitFrame(const MediaStream *video, const PlanWords &words);

// The one filter chain: deinterlacing first, a text subtitle burnt in, the profile's other
// filters, then the frame's; a picture subtitle burnt in is laid over the video in a graph.
struct FilterPlan
{
    QStringList Chain;
    QString Overlay;  // the graph's start ("[0:V][0:S]overlay=..."); empty without one
    QStringList Notes;
};
FilterPlan BuildFilterChain(const MediaInfo &media, const PlanWords &words, const StreamMap &streams,
                            const QStringList &frameFilters, bool encodesVideo, const QString &source,
                            double seekSecs = 0);

// The sound's one filter chain: in AVI, which stores no start time for sound, a sound
// that begins after the picture is first padded with silence to its place (and gaps
// filled), then the profile's own audio filters. Empty when there is none.
struct AudioFilterPlan
{
    QStringList Chain;
    QStringList Notes;
};
AudioFilterPlan BuildAudioFilterChain(const PlanWords &words, const StreamMap &streams);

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
