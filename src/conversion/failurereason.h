#pragma once
// Why a task failed, read from the encoder's output.
#include <QByteArray>
#include <QString>
#include <optional>

// The reason of a failed task, read from the encoder's output: the last line that states
// an error, else the last line that says anything. Passed over are blank lines, progress
// lines ("frame=", "size=", "key=value" progress reports), what ffmpeg lists of its inputs
// and outputs (indented stream and metadata lines such as "encoder : Lavc59.37.100 aac",
// "Input #0, ...", "Stream mapping:", "Last message repeated 1 times"), its closing lines
// ("Conversion failed!", "Exiting normally...", the "video:...kB audio:..." summary) and a
// component's statistics and summaries ("[aac @ 0x...] Qavg: 479.166", "2 frames left in
// the queue on closing", libx264's frame counts). A component tag ("[mov,mp4 @ 0x55...] ")
// is left out.
// - "Error initializing output stream 0:1 -- <cause>" gives the cause; a message that only
//   wraps the cause ("Error while opening encoder ... maybe incorrect parameters ...")
//   gives the component's error before it ("height not divisible by 2 (160x121)").
// - A line that names a file with a general message ("clip.mp4: Invalid data found when
//   processing input") right after a component's line takes that line's message in
//   brackets: "clip.mp4: Invalid data found when processing input (moov atom not found)".
// - The output could not be written ("Error writing trailer of <file>: No space left on
//   device"): "cannot write the output: No space left on device".
// - The encoder told that a signal ended it ("Exiting normally, received signal 15."):
//   SignalReason of that signal.
// A line that begins with inputPath and ": " loses that beginning (the task names its
// file already): "Invalid data found when processing input (moov atom not found)". Line
// breaks in inputPath are written out ("\u000a") wherever the reason shows it.
// Control characters are removed (see WithoutControlCharacters). Empty when the output
// holds no such line.
QString FailureReason(const QString &output, const QString &inputPath = QString());

// The reason of an encoder that a signal ended: "the encoder was stopped by signal 9".
QString SignalReason(int signal);

// Why a task's encoder run failed; empty when it went well. crashed: a signal ended the
// encoder (exitCode is then the signal's number), which gives SignalReason. Another exit
// code than 0 gives the FailureReason of the output, or "the encoder ended with code N".
// Code 0 fails too when the output tells that it could not be written (ffmpeg 5.1 ends
// with 0 on a full disk) or, with emptyOutput, that nothing was encoded ("The output is
// empty: nothing was encoded."). The text is without control characters.
QString EncoderFailure(const QString &output, const QString &inputPath, int exitCode, bool crashed,
                       bool emptyOutput);

// The text without control characters: terminal sequences (ESC [ ... , ESC ] ... BEL) go
// whole, a tab becomes a blank, every other C0 or C1 control and DEL goes; with
// keepLineBreaks, CR and LF stay.
QString WithoutControlCharacters(const QString &text, bool keepLineBreaks = false);

// Whether the encoder's closing statistics tell that it wrote no data (a cut that holds
// no frame: ffmpeg ends with code 0 and a file with only the container's header). With
// no data written the muxing overhead is "unknown"; newer versions also say "Output file
// is empty". Fed the output read by read (a text may be split between two reads). Only
// the encoder's own lines count: a title or other metadata value that holds the words is
// listed indented.
class EmptyOutputSign
{
public:
    void feed(const QByteArray &bytes);
    bool seen() const { return m_seen; }

private:
    void takeLine();

    QByteArray m_line;  // the line being read, up to its end or its first 1024 bytes
    bool m_seen = false;
};
