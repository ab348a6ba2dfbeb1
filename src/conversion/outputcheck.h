#pragma once
// The check of a task that the encoder ended well: did it convert all that the source
// promised, and did it meet damage on the way? ffmpeg ends with code 0 on a source that
// stops early (a half-copied file, an interrupted download) and on damaged frames, so a
// task is a plain success only when this check finds nothing. Every function is pure.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct OutputCheckInput
{
    // The seconds the task was to produce: the cut's length, or the source's whole length;
    // -1 (or 0) when unknown.
    double ExpectedSeconds = -1;
    // The encoder's whole output for the task (its description of the source, its progress
    // and its messages).
    QString EncoderOutput;
    // The profile's own option words (not the task's cut): options that end an output
    // before its source ends ("-t", "-frames:v", "-shortest"...) make the length unknown.
    QStringList ProfileWords;
    // The output leaves out the source's picture (an audio file made of a video): the
    // source's length may be its picture's, longer than its sound.
    bool PictureLeftOut = false;
    // The output leaves out the source's sound (an animated picture, "Disable Audio"): the
    // source's length may be its sound's, longer than its picture.
    bool SoundLeftOut = false;
    // The decoding errors counted as the output came (DamageCounter); -1: counted in
    // EncoderOutput, which may have lost its middle to the log's bounds.
    int DecodingErrors = -1;
    // The source's file has lost its end (OggEndMissing, DamageCounter::endedEarly), and
    // the task converts up to the source's end: the lengths may agree all the same (Ogg's
    // is read from what is left; a Matroska file may lose less than the check allows).
    bool SourceEndMissing = false;
};

struct OutputCheck
{
    double Expected = -1;   // the seconds the task was to produce; -1 when not compared
    double Converted = -1;  // the seconds the encoder converted; -1 when it never told
    int DecodingErrors = 0; // damage the encoder met in the source
    bool EndedEarly = false;
    QStringList Warnings;  // for the user: each a reason the task is not a plain success
    QStringList LogLines;  // what was compared, for the run's log

    bool clean() const { return Warnings.isEmpty(); }
};

OutputCheck CheckOutput(const OutputCheckInput &input);

// The pieces, for their tests.

// A shortfall up to this many seconds is not taken for an early end: the larger of half
// a second and 2 % of the expected length. The encoder's last time is the start of the
// last frame, not its end (up to 0.2 s at the 5 frames a second of a GIF, more for a
// slide show), sound is cut in frames of its own, and a container's stated length is
// rounded or estimated from its index; a source cut short loses far more than that.
double ShortfallTolerance(double expectedSeconds);

// The output time of the encoder's last progress line ("time=00:00:04.00"); -1 when the
// output holds none with a time.
double LastProgressSeconds(const QString &encoderOutput);

// The lines of the encoder's output that tell of damage in the source ("corrupt decoded
// frame", "Invalid NAL unit size", "error while decoding MB", "partial file"...), with
// "Last message repeated N times" after one of them counting N more.
int CountDecodingErrors(const QString &encoderOutput);

// The same count, fed the output read by read as it comes (a line may be split between
// two reads), so that a long conversion's damage is counted whole.
class DamageCounter
{
public:
    void feed(const QByteArray &bytes);
    // The count, with the last line even when no line end has come after it.
    int count() const;
    // The demuxer met the file's end inside an element (Matroska's "File ended
    // prematurely"): the source has lost its end.
    bool endedEarly() const;

private:
    void takeLine(const QByteArray &line);

    QByteArray m_partial;  // the last line, while its end has not come
    int m_count = 0;
    bool m_lastWasDamage = false;
    bool m_endedEarly = false;
};

// Why the source's length cannot be trusted as a measure of the output; empty when it
// can: ffmpeg only estimated it ("Estimating duration from bitrate": raw MPEG, VOB), the
// profile ends the output itself, the output leaves out the picture.
QString UntrustedLengthReason(const OutputCheckInput &input);

// "the source ends early: 00:00:04.0 of 00:00:08.3 converted (the file may be damaged or
// incomplete)"
QString EarlyEndWarning(double convertedSeconds, double expectedSeconds);
// An Ogg file (.ogv, .ogg, .oga, .opus) ends with a page that marks the end of its
// stream. A half-copied one stops without it, and nothing else tells: its length is read
// from its last page, and the encoder meets no error. True when head (the file's first
// bytes) is Ogg's and tail (its last bytes, 64 KiB are plenty) does not end with a whole
// page carrying that mark; false for any other kind of file.
bool OggEndMissing(const QByteArray &head, const QByteArray &tail);
// An MPEG transport stream is a run of 188-byte packets (192 in a camera's or a Blu-ray's
// .m2ts: a 4-byte time before each); a half-copied one most often stops inside a packet,
// and its length is read from what is left. True when head (the file's first 400 bytes)
// shows either kind and size is not a whole number of packets; false for any other kind.
bool TransportStreamEndMissing(const QByteArray &head, qint64 size);
// An AVI file keeps its pictures and sound in a "movi" list (one in each RIFF chunk of a
// large file) whose size is written before it; a half-copied file stops inside the list.
// chunkAt(pos) gives the file's 12 bytes at pos (fewer near its end); size is the file's.
// The index after a list may be missing: such a file holds all its media. False for any
// other kind of file.
bool AviEndMissing(qint64 size, const std::function<QByteArray(qint64)> &chunkAt);
// "the source ends early: its end is missing (the file may be damaged or incomplete)"
QString MissingEndWarning();
// "12 decoding errors in the source: the output may show glitches"
QString DamageWarning(int errors);

// A time with its tenth always written: "00:00:04.0".
QString TimeWithTenth(double seconds);

// The full check of a finished output: the decoder's words to read it whole and throw
// the pictures and sound away, saying only errors.
QStringList VerifyArguments(const QString &outputPath);
// Why the output did not decode whole, from the decoder's output and end; empty when it
// did: "the output does not decode: <the decoder's first line>".
QString VerifyFailure(const QString &decoderOutput, int exitCode, bool crashed);
