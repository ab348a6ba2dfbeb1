/*
 * Turns the encoder's text description of an input into a MediaInfo, and keeps such descriptions
 * in a process-wide cache keyed by path. ParseMediaInfo reads the lines in one pass. A "Stream
 * #i:j" line adds a MediaStream and makes it current, later indented lines can set that video
 * stream's rotation, and lines before the first stream only give the duration. The upright and
 * aspect helpers derive the shown shape from coded size, pixel shape and rotation. Each cache
 * entry is paired with the file's size and nanosecond change time, which are checked again on
 * lookup, and one mutex guards every cache access.
 */
#include "conversion/mediainfo.h"

#include "tasks/timevalues.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <sys/stat.h>

// A zero or negative part counts as square pixels: SarNum 0 gives 1.0 instead of a division by
// zero.
double MediaStream::sar() const { return SarNum > 0 && SarDen > 0 ? double(SarNum) / SarDen : 1.0; }

namespace {
// Only exact 90 and 270 match; normalRotation yields only 0, 90, 180 or 270, so parsed values
// always fit.
bool quarterTurn(int rotation) { return rotation == 90 || rotation == 270; }

// The parts of a text between the commas that stand outside parentheses and brackets.
QStringList topLevelFields(const QString &text)
{
    QStringList fields;
    int depth = 0;
    QString field;
    for (const QChar c : text) {
        // Parentheses and brackets share one depth that never drops below zero. So "h264 (High)
        // (avc1 / 0x31637661), yuv420p(tv, bt709), 1920x1080" splits into three fields.
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0)
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            fields.append(field.trimmed());
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is appended after the loop, so an empty text gives one empty field and "a,"
    // gives "a" and "".
    fields.append(field.trimmed());
    return fields;
}

int normalRotation(double degrees)
{
    // This rounds to the nearest quarter turn. C++ % keeps the sign, hence the correction below:
    // -90 stays -90 here and becomes 270, and 450 becomes 90.
    int r = static_cast<int>(std::lround(degrees / 90.0)) * 90 % 360;
    return r < 0 ? r + 360 : r;
}
}  // namespace

// With Rotation 90, a 1920x1080 coded picture is shown 1080 wide and 1920 high.
int MediaStream::uprightWidth() const { return quarterTurn(Rotation) ? Height : Width; }
int MediaStream::uprightHeight() const { return quarterTurn(Rotation) ? Width : Height; }
// A quarter turn makes a pixel's width its height, so SAR 4:3 becomes 0.75.
double MediaStream::uprightSar() const { return quarterTurn(Rotation) ? 1.0 / sar() : sar(); }

double MediaStream::displayAspect() const
{
    if (Width <= 0 || Height <= 0)
        return 0;
    // For 720x576 at SAR 16:15 this gives 720*16/15/576 = 1.333. Turned 90 degrees, it gives
    // 576*15/16/720 = 0.75.
    return uprightWidth() * uprightSar() / uprightHeight();
}

const MediaStream *MediaInfo::mainVideo() const
{
    // The pointer points into Streams and is valid only while this MediaInfo is unchanged and
    // alive.
    for (const MediaStream &s : Streams) {
        if (s.Type == MediaStream::Video && !s.AttachedPicture)
            return &s;
    }
    return nullptr;
}

QList<MediaStream> MediaInfo::streamsOf(MediaStream::Kind kind) const
{
    QList<MediaStream> list;
    for (const MediaStream &s : Streams) {
        // Cover art is left out only when video is asked for; count() relies on this list, and its
        // entries are copies.
        if (s.Type == kind && !(kind == MediaStream::Video && s.AttachedPicture))
            list.append(s);
    }
    return list;
}

MediaInfo ParseMediaInfo(const QString &probeOutput)
{
    // The captures are the input number, the stream index, the type word and the rest. An optional
    // "[0x1]" id and "(eng)" language are skipped.
    static const QRegularExpression streamLine(
        QStringLiteral(R"(^\s*Stream #(\d+):(\d+)(?:\[[^\]]*\])?(?:\([^)]*\))?: (\w+): ?(.*)$)"));
    static const QRegularExpression duration(QStringLiteral(R"(^\s*Duration: ([0-9:.]+),)"));
    static const QRegularExpression size(QStringLiteral(R"(^(\d+)x(\d+)(?:\s|$))"));
    static const QRegularExpression sar(QStringLiteral(R"(\bSAR (\d+):(\d+))"));
    static const QRegularExpression matrix(QStringLiteral(R"(displaymatrix: rotation of (-?[0-9.]+) degrees)"));
    static const QRegularExpression defaultFlag(QStringLiteral(R"(\s\(default\)(?=\s|$))"));
    static const QRegularExpression forcedFlag(QStringLiteral(R"(\s\(forced\)(?=\s|$))"));
    static const QRegularExpression rotateTag(QStringLiteral(R"(^\s*rotate\s*: (-?[0-9.]+)\s*$)"));
    static const QHash<QString, MediaStream::Kind> kinds{
        {QStringLiteral("Video"), MediaStream::Video},         {QStringLiteral("Audio"), MediaStream::Audio},
        {QStringLiteral("Subtitle"), MediaStream::Subtitle},   {QStringLiteral("Data"), MediaStream::Data},
        {QStringLiteral("Attachment"), MediaStream::Attachment}};

    MediaInfo info;
    QString input;          // the input whose streams are read (the first one met)
    MediaStream *current = nullptr;
    bool matrixSeen = false;  // the side data's rotation wins over a "rotate" tag
    // CR becomes LF, so lines ended by CR alone also split.
    const QStringList lines = QString(probeOutput).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (const auto m = streamLine.match(line); m.hasMatch()) {
            if (input.isEmpty())
                input = m.captured(1);
            // Streams of other inputs are skipped, and current is cleared so their indented lines
            // change nothing.
            if (m.captured(1) != input) {
                current = nullptr;
                continue;
            }
            MediaStream s;
            s.Index = m.captured(2).toInt();
            s.Type = kinds.value(m.captured(3), MediaStream::Other);
            const QString rest = m.captured(4);
            const QStringList fields = topLevelFields(rest);
            // The codec is the first word of the first field: "h264 (High) ..." gives "h264".
            s.Codec = fields.value(0).section(QLatin1Char(' '), 0, 0);
            if (s.Type == MediaStream::Video) {
                for (const QString &f : fields) {
                    // The first field that begins with WxH followed by a blank or its end gives
                    // the size, e.g. "1920x1080 [SAR 1:1 DAR 16:9]".
                    if (const auto z = size.match(f); z.hasMatch()) {
                        s.Width = z.captured(1).toInt();
                        s.Height = z.captured(2).toInt();
                        break;
                    }
                }
                // A SAR with a zero part is not stored, so sar() gives 1.
                if (const auto a = sar.match(rest); a.hasMatch() && a.captured(1).toInt() > 0
                                                    && a.captured(2).toInt() > 0) {
                    s.SarNum = a.captured(1).toInt();
                    s.SarDen = a.captured(2).toInt();
                }
                s.AttachedPicture = rest.contains(QLatin1String("(attached pic)"));
            }
            s.Default = defaultFlag.match(rest).hasMatch();
            s.Forced = forcedFlag.match(rest).hasMatch();
            info.Streams.append(s);
            // current is taken anew after each append, because appending can move the list's
            // elements.
            current = &info.Streams.last();
            matrixSeen = false;
            continue;
        }
        if (info.Streams.isEmpty()) {
            // Only the first parseable Duration counts; a time TimeToSeconds rejects leaves -1.
            if (const auto d = duration.match(line); d.hasMatch() && info.DurationSecs < 0) {
                const double secs = TimeToSeconds(d.captured(1));
                info.DurationSecs = secs >= 0 ? secs : -1;
            }
            continue;
        }
        // Lines that are not indented end the description of the input's streams.
        if (!line.isEmpty() && !line.at(0).isSpace()) {
            current = nullptr;
            continue;
        }
        if (!current || current->Type != MediaStream::Video)
            continue;
        if (const auto r = matrix.match(line); r.hasMatch()) {
            // Either way round, a quarter turn swaps the sides shown.
            current->Rotation = normalRotation(r.captured(1).toDouble());
            // Once the matrix is seen, a later "rotate" tag of the same stream is ignored; the
            // matrix also overwrites an earlier tag.
            matrixSeen = true;
        } else if (const auto t = rotateTag.match(line); t.hasMatch() && !matrixSeen) {
            current->Rotation = normalRotation(t.captured(1).toDouble());
        }
    }
    // A duration alone does not make the input described.
    info.Described = !info.Streams.isEmpty();
    return info;
}

bool IsTextSubtitle(const QString &codec)
{
    static const QStringList text{"subrip", "srt", "ass", "ssa", "mov_text", "webvtt", "text",
                                  "microdvd", "subviewer", "subviewer1", "sami", "realtext",
                                  "jacosub", "mpl2", "pjs", "stl", "vplayer"};
    // The match is exact and case-sensitive.
    return text.contains(codec);
}

bool IsPictureSubtitle(const QString &codec)
{
    static const QStringList pictures{"dvd_subtitle", "dvb_subtitle", "hdmv_pgs_subtitle", "xsub"};
    return pictures.contains(codec);
}

// ---- the cache

namespace {
// A file's size and time of change, read in one stat: the file is described again when
// either differs. (QFileInfo's time comes as local time, whose conversion cost more than
// the rest of a task's start.)
struct FileStamp
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp &o) const { return size == o.size && modifiedNs == o.modifiedNs; }
};
std::optional<FileStamp> StampOf(const QString &path)
{
    struct stat st{};
    // A missing path, a failed stat or anything but a regular file gives no stamp, so nothing is
    // stored or handed out for it.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // The change time is whole nanoseconds: seconds times 1e9 plus the nanosecond part.
    return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
struct CachedEntry
{
    FileStamp stamp;
    MediaInfo info;
};
QMutex cacheLock;
QHash<QString, CachedEntry> &cache()
{
    static QHash<QString, CachedEntry> entries;
    return entries;
}
}  // namespace

void StoreMediaInfo(const QString &path, const MediaInfo &info)
{
    const std::optional<FileStamp> stamp = StampOf(path);
    // A probe that described no stream is not cached, so it is probed again next time.
    if (!stamp || !info.Described)
        return;
    QMutexLocker lock(&cacheLock);
    // Bounded: a session that adds many thousands of files starts over.
    if (cache().size() > 20000)
        cache().clear();
    // A path already present is replaced.
    cache().insert(path, CachedEntry{*stamp, info});
}

std::optional<MediaInfo> CachedMediaInfo(const QString &path)
{
    QMutexLocker lock(&cacheLock);
    const auto it = cache().constFind(path);
    if (it == cache().constEnd())
        return std::nullopt;
    // The file is stat'ed under the lock. A stale entry is not removed: it stays until it is
    // replaced or cleared.
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp || !(*stamp == it->stamp))
        return std::nullopt;
    return it->info;
}

void ForgetMediaInfo()
{
    QMutexLocker lock(&cacheLock);
    cache().clear();
}
