/*
 * Turns a profile's encoder words and a described source into the options the encoder gets and
 * notes a person can read. PlanConversion drives the steps in order. ReadPlanWords reads the
 * words, and RefusalReason may stop the plan there. MapStreams picks the streams, PlanSubtitles
 * decides each subtitle's target, and FitFrame works out the frame. The two chain builders gather
 * the video and audio filters. optionWords and planNotes then put it all together. Every function
 * is pure: the only shared data are the constant tables inside some helpers.
 */
#include "conversion/conversionplan.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <numeric>

QStringList MediaPlan::lines() const
{
    // A refused plan shows only its reason, even when notes were gathered before the refusal.
    if (Refused)
        return {QStringLiteral("refused: ") + Reason};
    return Notes;
}

// Tries each even width and height next to the given ones and keeps the pair whose width/height
// ratio is closest to the original's. The distance is measured as a log, so too wide and too
// narrow count alike.
void NearestEvenSize(int w, int h, int *outW, int *outH)
{
    const auto choices = [](int v) {
        // An even side is kept as it is; an odd one may go one down or one up, and 1 can only go
        // up to 2.
        if (v % 2 == 0)
            return QList<int>{v};
        return v <= 1 ? QList<int>{2} : QList<int>{v - 1, v + 1};
    };
    // A height of 0 or less has no shape, so any ratio is measured against 1.
    const double shape = h > 0 ? double(w) / h : 1;
    int bestW = w, bestH = h;
    // Negative means no pair has been scored yet, so the first pair always wins.
    double bestError = -1;
    for (int cw : choices(w)) {
        for (int ch : choices(h)) {
            // Example: 3x3 gives 2x2, 2x4, 4x2 and 4x4. The pairs 2x2 and 4x4 both have error 0,
            // and the tie rule below keeps 2x2.
            const double error = std::abs(std::log((double(cw) / ch) / shape));
            // Of two sizes that keep the shape as well, the smaller one (no pixel invented).
            if (bestError < 0 || error < bestError - 1e-12
                || (std::abs(error - bestError) <= 1e-12 && cw * ch < bestW * bestH)) {
                bestError = error;
                bestW = cw;
                bestH = ch;
            }
        }
    }
    *outW = bestW;
    *outH = bestH;
}

QString FilterPathValue(const QString &path)
{
    // First as an option value inside the filter's arguments, then as text of the chain.
    const auto escape = [](const QString &text, const QString &special) {
        QString out;
        for (const QChar c : text) {
            if (special.contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
        return out;
    };
    // Escaping is applied twice. The inner pass doubles every backslash the outer pass sees, so
    // both levels come out right. Example: "a:b" becomes "a\:b", then "a\\:b".
    return escape(escape(path, QStringLiteral("\\':")), QStringLiteral("\\'[],;"));
}

namespace {

// One option of the profile's words with its argument, or a lone word.
struct Word
{
    QString name;
    QString value;
    bool flag = false;  // an option without argument
};

// Options known to take no argument. Any other dash word is taken to consume the word after it.
bool isFlag(const QString &name)
{
    static const QSet<QString> flags{"-vn", "-an", "-sn", "-dn", "-y", "-n", "-shortest", "-copyts", "-nostdin"};
    return flags.contains(name);
}

// Pairs each option with the word after it. Example: {"-y", "-c:v", "libx264", "out.mp4"} gives -y
// (flag), -c:v with libx264, and out.mp4 as a lone word.
QList<Word> parseWords(const QStringList &words)
{
    QList<Word> out;
    for (int i = 0; i < words.size(); ++i) {
        Word w;
        w.name = words[i];
        // A word without a leading dash, or a dash word at the very end, stands alone rather than
        // taking a value.
        if (isFlag(w.name) || !w.name.startsWith(QLatin1Char('-')) || i + 1 >= words.size())
            w.flag = true;
        else
            w.value = words[++i];
        out.append(w);
    }
    return out;
}

// "16:9", "4/3", "1.7778": the ratio as numerator and denominator; false when not one.
bool parseRatio(const QString &text, qint64 *num, qint64 *den)
{
    // ':' is tried before '/'. Once a separator is found past the first character, the answer
    // comes from the two integer parts alone, with no fallback to a decimal reading.
    for (const QChar sep : {QLatin1Char(':'), QLatin1Char('/')}) {
        const int at = text.indexOf(sep);
        if (at > 0) {
            bool ok1 = false, ok2 = false;
            *num = text.left(at).toLongLong(&ok1);
            *den = text.mid(at + 1).toLongLong(&ok2);
            // Both parts must be positive integers, so "16:0" and "a:b" are not ratios.
            return ok1 && ok2 && *num > 0 && *den > 0;
        }
    }
    // A decimal is kept to four places, e.g. "1.7778" becomes 17778/10000.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v <= 0)
        return false;
    *num = std::llround(v * 10000);
    *den = 10000;
    return true;
}

// "WxH" with a lowercase x past the first character and positive integer sides; "x480" and
// "720X480" are not sizes.
bool parseSize(const QString &text, int *w, int *h)
{
    const int x = text.indexOf(QLatin1Char('x'));
    if (x <= 0)
        return false;
    bool ok1 = false, ok2 = false;
    *w = text.left(x).toInt(&ok1);
    *h = text.mid(x + 1).toInt(&ok2);
    return ok1 && ok2 && *w > 0 && *h > 0;
}

// The container's name as notes show it. Extensions outside the table are upper-cased without
// their dot, so ".mkv" gives "MKV".
QString containerName(const QString &ext)
{
    static const QHash<QString, QString> names{{".webm", "WebM"}, {".mpg", "DVD"}, {".vob", "DVD"}};
    const QString e = ext.toLower();
    return names.value(e, e.mid(1).toUpper());
}

// The text codec a container takes subtitles in when asked to keep them as they are.
QString containerTextCodec(const QString &ext)
{
    // An empty result means the container takes no text subtitles, and PlanSubtitles then leaves
    // them out.
    const QString e = ext.toLower();
    if (e == QLatin1String(".mkv"))
        return QStringLiteral("srt");
    if (e == QLatin1String(".webm"))
        return QStringLiteral("webvtt");
    if (QStringList{".mp4", ".m4v", ".mov", ".3gp", ".3g2"}.contains(e))
        return QStringLiteral("mov_text");
    return QString();
}

// Whether a picture subtitle of this codec can be copied into the output as it is.
bool holdsPicture(const QString &ext, bool dvd, const QString &codec)
{
    const QString e = ext.toLower();
    if (e == QLatin1String(".mkv"))
        return codec == QLatin1String("dvd_subtitle") || codec == QLatin1String("dvb_subtitle")
               || codec == QLatin1String("hdmv_pgs_subtitle");
    // A DVD format asked with "-f" counts as well as the .vob extension.
    if (dvd || e == QLatin1String(".vob"))
        return codec == QLatin1String("dvd_subtitle");
    return false;
}

// Text subtitles the Matroska muxer takes as they are.
bool mkvHoldsText(const QString &codec)
{
    return QStringList{"subrip", "ass", "ssa", "webvtt"}.contains(codec);
}

// Reduces the ratio to lowest terms for setsar, e.g. (7680, 6480) becomes "32/27" and (921600,
// 921600) becomes "1".
QString ratioText(qint64 num, qint64 den)
{
    const qint64 g = std::gcd(num, den);
    // std::gcd(0, 0) is 0, so this guard keeps a zero pair from being divided.
    if (g > 0) {
        num /= g;
        den /= g;
    }
    return den == 1 ? QString::number(num) : QStringLiteral("%1/%2").arg(num).arg(den);
}

int roundTo(double v, bool even)
{
    // With even set, the value is rounded to the nearest multiple of 2 (405.3 gives 406). The
    // result is never below 2, or 1 when odd sides are allowed.
    int r = even ? 2 * static_cast<int>(std::lround(v / 2)) : static_cast<int>(std::lround(v));
    return std::max(even ? 2 : 1, r);
}

QString kindName(MediaStream::Kind kind)
{
    switch (kind) {
    case MediaStream::Video: return QStringLiteral("video");
    case MediaStream::Audio: return QStringLiteral("audio");
    case MediaStream::Subtitle: return QStringLiteral("subtitle");
    case MediaStream::Data: return QStringLiteral("data");
    case MediaStream::Attachment: return QStringLiteral("attachment");
    default: return QStringLiteral("stream");
    }
}

// Gives e.g. "audio #1 (aac)": the kind, the stream's index in the source, and its codec.
QString streamName(const MediaStream &s)
{
    return QStringLiteral("%1 #%2 (%3)").arg(kindName(s.Type)).arg(s.Index).arg(s.Codec);
}

// Which subtitle went into the picture, and why that one.
QString BurnInNote(const MediaStream &s)
{
    const QString why = s.Default  ? QStringLiteral("the one flagged default")
                        : s.Forced ? QStringLiteral("the one flagged forced")
                                   : QStringLiteral("the first");
    return QStringLiteral("subtitle #%1 (%2): burnt into the picture (%3)").arg(s.Index).arg(s.Codec, why);
}

bool isDeinterlace(const QString &filter)
{
    // Only the filter name before any '=' options is compared, so "yadif=1" counts as a
    // deinterlacer.
    const QString name = filter.section(QLatin1Char('='), 0, 0);
    return QStringList{"yadif", "bwdif", "w3fdif", "kerndeint", "estdif"}.contains(name);
}

}  // namespace

// The subtitle a player would show first: the first one flagged default, else the first flagged
// forced, else the first of all. Gives -1 only for an empty list.
int BurnInPick(const QList<MediaStream> &subtitles)
{
    for (int i = 0; i < subtitles.size(); ++i) {
        if (subtitles[i].Default)
            return i;
    }
    for (int i = 0; i < subtitles.size(); ++i) {
        if (subtitles[i].Forced)
            return i;
    }
    return subtitles.isEmpty() ? -1 : 0;
}

// Some options are rebuilt by the plan: maps, the subtitle codec, filters, size and aspect. They
// are taken out here, and every other word is passed on in Kept in its order.
PlanWords ReadPlanWords(const QStringList &wordList, const QString &outputExt)
{
    PlanWords p;
    for (const Word &w : parseWords(wordList)) {
        const QString &n = w.name;
        if (n == QLatin1String("-map"))
            p.Maps << w.value;
        else if (n == QLatin1String("-c:s") || n == QLatin1String("-scodec"))
            p.SubtitleCodec = w.value;
        else if (n == QLatin1String("-vf") || n == QLatin1String("-filter:v"))
            p.Filters << w.value;
        else if (n == QLatin1String("-af") || n == QLatin1String("-filter:a"))
            p.AudioFilters << w.value;
        else if (n == QLatin1String("-s"))
            p.Size = w.value;
        else if (n == QLatin1String("-aspect"))
            p.Aspect = w.value;
        else {
            // These options are only noted while staying in Kept. Only the first video or audio
            // codec option is noted.
            if (n == QLatin1String("-vn"))
                p.NoVideo = true;
            else if (n == QLatin1String("-an"))
                p.NoAudio = true;
            else if (n == QLatin1String("-sn"))
                p.NoSubtitles = true;
            else if ((n == QLatin1String("-c:v") || n == QLatin1String("-vcodec")) && p.VideoCodec.isEmpty())
                p.VideoCodec = w.value;
            else if ((n == QLatin1String("-c:a") || n == QLatin1String("-acodec")) && p.AudioCodec.isEmpty())
                p.AudioCodec = w.value;
            else if (n == QLatin1String("-f"))
                p.Format = w.value;
            p.Kept << w.name;
            if (!w.flag)
                p.Kept << w.value;
        }
    }
    // Ext is lower-cased here, so later comparisons with ".mkv", ".avi" and the like match
    // whatever case the output name used.
    p.Ext = outputExt.toLower();
    p.Gif = p.Ext == QLatin1String(".gif") || p.VideoCodec == QLatin1String("gif");
    p.Dvd = p.Format == QLatin1String("dvd") || p.Format == QLatin1String("vob");
    return p;
}

QString RefusalReason(const MediaInfo &media, const PlanWords &words)
{
    const bool noAudioTrack = media.streamsOf(MediaStream::Audio).isEmpty();
    // Sound only was asked for, and the source has none.
    if (words.NoVideo && !words.NoAudio && noAudioTrack)
        return QStringLiteral("the source has no audio track");
    // A picture is needed but missing: the profile wants no sound, makes a GIF, or the source has
    // no sound either. With sound present and no GIF, the task goes ahead as sound only.
    if (!words.NoVideo && !media.mainVideo() && (words.NoAudio || words.Gif || noAudioTrack))
        return QStringLiteral("the source has no video track");
    return QString();
}

namespace {

// Streams are the same when their source indexes match; no other field is compared.
bool sameStream(const MediaStream &a, const MediaStream &b) { return a.Index == b.Index; }

bool holds(const QList<MediaStream> &streams, const MediaStream &s)
{
    return std::any_of(streams.begin(), streams.end(), [&](const MediaStream &t) { return sameStream(t, s); });
}

// One "-map 0:s" or "-map 0:s:0": burning in, the stream a player would show goes into the
// picture and every other one stays a subtitle of its own.
void mapSubtitles(const QList<MediaStream> &subtitles, bool burnIn, bool firstOnly, StreamMap &map)
{
    // Set even when the list is empty, so BuildFilterChain can say there was no subtitle to burn
    // in.
    map.SubtitlesMapped = true;
    if (burnIn) {
        const int pick = BurnInPick(subtitles);
        if (pick >= 0) {
            map.HasBurnIn = true;
            map.BurnIn = subtitles[pick];
        }
    }
    for (int i = 0; i < subtitles.size(); ++i) {
        // Without burning, "0:s:0" keeps only the first subtitle. When burning, every subtitle but
        // the burnt one is kept whatever the selector.
        if (!burnIn && firstOnly && i > 0)
            break;
        // Example: three subtitles with the second flagged default, burning in: #2 goes into the
        // picture, and #1 and #3 stay subtitles.
        if (!(map.HasBurnIn && sameStream(subtitles[i], map.BurnIn)))
            map.Subtitles << subtitles[i];
    }
}

}  // namespace

StreamMap MapStreams(const MediaInfo &media, const PlanWords &words)
{
    StreamMap map;
    const bool wantVideo = !words.NoVideo;
    const MediaStream *video = media.mainVideo();
    const QList<MediaStream> audio = media.streamsOf(MediaStream::Audio);
    const QList<MediaStream> subtitles = media.streamsOf(MediaStream::Subtitle);
    const bool burnIn = words.SubtitleCodec == QLatin1String(BurnInCodec);
    const auto addAudio = [&](const MediaStream &s) {
        if (!holds(map.Audio, s))
            map.Audio << s;
    };
    // With no "-map" at all, the encoder's own default is followed: the main picture and the first
    // sound track.
    if (words.Maps.isEmpty()) {
        if (wantVideo && video)
            map.Video << *video;
        if (!words.NoAudio && !audio.isEmpty())
            addAudio(audio.first());
    }
    for (const QString &m : words.Maps) {
        // The stream selector of one "-map" (its "?" only makes it optional).
        QString selector = m;
        // A selector given as "0:a?" is matched as "0:a", but UnknownMaps gets the text as
        // written.
        if (selector.endsWith(QLatin1Char('?')))
            selector.chop(1);
        if (selector == QLatin1String("0:V:0") || selector == QLatin1String("0:v:0")) {
            if (wantVideo && video && !holds(map.Video, *video))
                map.Video << *video;
        } else if (selector == QLatin1String("0:V") || selector == QLatin1String("0:v")) {
            for (const MediaStream &s : media.Streams) {
                if (wantVideo && s.Type == MediaStream::Video && !s.AttachedPicture)
                    map.Video << s;
            }
        } else if (selector == QLatin1String("0:a")) {
            if (!words.NoAudio) {
                for (const MediaStream &s : audio)
                    addAudio(s);
            }
        } else if (selector == QLatin1String("0:a:0")) {
            if (!words.NoAudio && !audio.isEmpty())
                addAudio(audio.first());
        } else if (selector == QLatin1String("0:s") || selector == QLatin1String("0:s:0")) {
            if (!words.NoSubtitles)
                mapSubtitles(subtitles, burnIn, selector.endsWith(QLatin1String(":0")), map);
        } else {
            // A selector the plan does not read goes to the encoder unchanged. From then on the
            // plan neither counts the streams nor reports what was left out.
            map.UnknownMaps << m;
        }
    }
    return map;
}

SubtitlePlan PlanSubtitles(const QList<MediaStream> &subtitles, const PlanWords &words)
{
    SubtitlePlan plan;
    const QString &codec = words.SubtitleCodec;
    // Burning in counts as copying, so the subtitles not burnt go out in the container's own form.
    const bool copy = codec.isEmpty() || codec == QLatin1String("copy") || codec == QLatin1String(BurnInCodec);
    const QString container = containerName(words.Ext);
    for (const MediaStream &s : subtitles) {
        QString target, why;
        if (IsTextSubtitle(s.Codec)) {
            // A text subtitle is copied only into Matroska and only for the codecs it takes. A
            // codec the user asked for wins otherwise, and failing both the container's own text
            // codec is used.
            if (copy && words.Ext == QLatin1String(".mkv") && mkvHoldsText(s.Codec))
                target = QStringLiteral("copy");
            else if (!copy)
                target = codec;
            else
                target = containerTextCodec(words.Ext);
            if (target.isEmpty())
                why = container + QStringLiteral(" cannot hold text subtitles");
        } else if (IsPictureSubtitle(s.Codec)) {
            // A picture subtitle cannot be converted: it is copied where the container holds it,
            // and any codec the user asked for is ignored.
            if (holdsPicture(words.Ext, words.Dvd, s.Codec))
                target = QStringLiteral("copy");
            else
                why = container + QStringLiteral(" cannot hold picture subtitles");
        } else {
            why = QStringLiteral("it is neither text nor pictures the program can convert");
        }
        if (target.isEmpty()) {
            plan.Notes << QStringLiteral("subtitle #%1 (%2) left out: %3").arg(s.Index).arg(s.Codec, why);
            continue;
        }
        // Each kept subtitle maps its source index and gets its codec by its place among the
        // output's subtitle streams (0, 1, ...). Kept ends as their count.
        plan.Words << QStringLiteral("-map") << QStringLiteral("0:%1").arg(s.Index)
                   << QStringLiteral("-c:s:%1").arg(plan.Kept++) << target;
        plan.Notes << (target == QLatin1String("copy")
                           ? QStringLiteral("subtitle #%1 (%2): copied").arg(s.Index).arg(s.Codec)
                           : QStringLiteral("subtitle #%1 (%2): converted to %3").arg(s.Index).arg(s.Codec, target));
    }
    return plan;
}

namespace {

// A size the user asked for ("-s WxH"): rounded to even where the encoder needs it, with
// the frame's shape (the aspect asked for, a DVD's flag, or square pixels), and the
// picture scaled into it, padded where its shape differs.
void fitIntoSize(const MediaStream &video, const PlanWords &words, int fw, int fh, FramePlan &frame)
{
    // GIF frames may have odd sides; the encoder's other formats get even ones.
    const bool even = !words.Gif;
    const double shape = video.displayAspect();
    if (even && (fw % 2 || fh % 2)) {
        int ew, eh;
        NearestEvenSize(fw, fh, &ew, &eh);
        frame.Notes << QStringLiteral("size %1x%2 rounded to %3x%4").arg(fw).arg(fh).arg(ew).arg(eh);
        fw = ew;
        fh = eh;
    }
    qint64 an = fw, ad = fh;
    if (!words.Aspect.isEmpty() && parseRatio(words.Aspect, &an, &ad)) {
        frame.Words << QStringLiteral("-aspect") << words.Aspect;
    } else if (words.Dvd) {
        // The DVD flag is the standard shape closer to the source's, measured as a log distance. A
        // 1.85 source is nearer 16:9, a 1.5 one nearer 4:3.
        const bool wide = std::abs(std::log(shape / (16.0 / 9))) < std::abs(std::log(shape / (4.0 / 3)));
        an = wide ? 16 : 4;
        ad = wide ? 9 : 3;
        frame.Words << QStringLiteral("-aspect") << (wide ? QStringLiteral("16:9") : QStringLiteral("4:3"));
        frame.Notes << QStringLiteral("DVD picture shape %1 (the closer to the source's)")
                           .arg(wide ? QStringLiteral("16:9") : QStringLiteral("4:3"));
    } else {
        an = fw;
        ad = fh;
    }
    // With no aspect asked and no DVD, an and ad are the frame's size, so the pixels are square.
    const double frameShape = double(an) / ad;
    const double pixel = frameShape * fh / fw;  // the frame's pixel shape
    const double inPixels = shape / pixel;      // the picture's width / height in pixels
    int pw = fw, ph = fh;
    QString padding;
    // Below a 1% shape difference the picture is just stretched to the frame with no border.
    if (std::abs(std::log(inPixels / (double(fw) / fh))) > 0.01) {
        // Example: a 4:3 source into 1280x720 with square pixels has inPixels 1.333, less than
        // 1.778. Height stays 720, width becomes 960, and 160 px of pillarbox sit on each side.
        if (inPixels > double(fw) / fh) {
            ph = std::min(fh, roundTo(fw / inPixels, even));
            padding = QStringLiteral("letterbox");
        } else {
            pw = std::min(fw, roundTo(fh * inPixels, even));
            padding = QStringLiteral("pillarbox");
        }
    }
    frame.Filters << QStringLiteral("scale=%1:%2").arg(pw).arg(ph);
    if (!padding.isEmpty()) {
        // The offsets centre the picture and are cleared to even values with & ~1, like the sizes.
        const int x = ((fw - pw) / 2) & ~1, y = ((fh - ph) / 2) & ~1;
        frame.Filters << QStringLiteral("pad=%1:%2:%3:%4").arg(fw).arg(fh).arg(x).arg(y);
        frame.Notes << QStringLiteral("padded to %1x%2 (%3)").arg(fw).arg(fh).arg(padding);
    } else if (fw != video.uprightWidth() || fh != video.uprightHeight()) {
        frame.Notes << QStringLiteral("scaled to %1x%2").arg(fw).arg(fh);
    }
    // The sample aspect ratio that makes the frame show at frameShape. Example: DVD 720x480 at
    // 16:9 gives 16*480 / (9*720) = 32/27.
    frame.Filters << QStringLiteral("setsar=%1").arg(ratioText(an * fh, ad * fw));
    frame.Width = fw;
    frame.Height = fh;
    frame.FrameAspect = frameShape;
    // The shape the picture itself is shown at, which is narrower or flatter than the frame when
    // padding was added.
    frame.PictureAspect = double(pw) * pixel / ph;
}

// No size asked for: the source's, rounded to even where the encoder needs it (the scale
// filter keeps the shape shown by adjusting the pixel shape).
void keepSourceSize(const MediaStream &video, const PlanWords &words, FramePlan &frame)
{
    // The sizes as the picture is seen once turned upright, so a rotated phone clip counts as
    // portrait.
    const int sw = video.uprightWidth(), sh = video.uprightHeight();
    qint64 an = 0, ad = 0;
    const bool asked = !words.Aspect.isEmpty() && parseRatio(words.Aspect, &an, &ad);
    if (asked)
        frame.Words << QStringLiteral("-aspect") << words.Aspect;
    int w = sw, h = sh;
    // Only odd sides are changed, and only for formats other than GIF. An even source gets no
    // scale filter.
    if (!words.Gif && (w % 2 || h % 2)) {
        NearestEvenSize(sw, sh, &w, &h);
        frame.Filters << QStringLiteral("scale=%1:%2").arg(w).arg(h);
        frame.Notes << QStringLiteral("size %1x%2 rounded to %3x%4").arg(sw).arg(sh).arg(w).arg(h);
    }
    // A GIF leaves Width and Height as the FramePlan defaults.
    if (!words.Gif) {
        frame.Width = w;
        frame.Height = h;
    }
    // Without a usable aspect asked, the shape shown is the source's.
    frame.FrameAspect = asked ? double(an) / ad : video.displayAspect();
    frame.PictureAspect = frame.FrameAspect;
}

}  // namespace

// Chooses how the frame is sized: into the size asked for, at the source's own size, or, when
// nothing can be measured, with the profile's size and aspect words passed on unread.
FramePlan FitFrame(const MediaStream *video, const PlanWords &words)
{
    FramePlan frame;
    // Without a main video, or with no known size, nothing can be measured.
    if (!video || video->Width <= 0 || video->Height <= 0) {
        if (!words.Size.isEmpty())
            frame.Words << QStringLiteral("-s") << words.Size;
        if (!words.Aspect.isEmpty())
            frame.Words << QStringLiteral("-aspect") << words.Aspect;
        return frame;
    }
    int fw = 0, fh = 0;
    if (!words.Size.isEmpty() && parseSize(words.Size, &fw, &fh))
        fitIntoSize(*video, words, fw, fh, frame);
    else if (words.Size.isEmpty())
        keepSourceSize(*video, words, frame);
    else
        frame.Words << QStringLiteral("-s") << words.Size;  // a size the plan does not read goes as it is
    // The rotation is only noted here; the sizes used above are already upright.
    if (video->Rotation != 0)
        frame.Notes << streamName(*video) + QStringLiteral(": turned upright (rotated %1 degrees)").arg(video->Rotation);
    return frame;
}

// The video filters in the order they run: deinterlacers first, then a burnt-in text subtitle, the
// profile's other filters, and the frame's scale/pad/setsar last. So subtitles are drawn on whole
// frames before scaling.
FilterPlan BuildFilterChain(const MediaInfo &media, const PlanWords &words, const StreamMap &streams,
                            const QStringList &frameFilters, bool encodesVideo, const QString &source,
                            double seekSecs)
{
    FilterPlan plan;
    QStringList deinterlace, others;
    for (const QString &f : words.Filters)
        (isDeinterlace(f) ? deinterlace : others) << f;
    const QList<MediaStream> subtitles = media.streamsOf(MediaStream::Subtitle);
    // Burning a subtitle in: text through the subtitle renderer, pictures laid over.
    if (streams.HasBurnIn && encodesVideo) {
        const MediaStream &burn = streams.BurnIn;
        if (IsTextSubtitle(burn.Codec)) {
            // The renderer's si option counts subtitle streams only, not all streams of the
            // source.
            int si = 0;  // its place among the subtitle streams, as the renderer counts them
            while (si < subtitles.size() && !sameStream(subtitles[si], burn))
                ++si;
            // The renderer reads the subtitle's times from the source: after a seek the
            // pictures are put back on the source's clock for it, and taken off again.
            const QString seek = QString::number(seekSecs, 'f', 1);
            if (seekSecs > 0)
                deinterlace << QStringLiteral("setpts=PTS+%1/TB").arg(seek);
            deinterlace << QStringLiteral("subtitles=filename=%1:si=%2").arg(FilterPathValue(source)).arg(si);
            if (seekSecs > 0)
                deinterlace << QStringLiteral("setpts=PTS-%1/TB").arg(seek);
            plan.Notes << BurnInNote(burn);
        } else if (IsPictureSubtitle(burn.Codec)) {
            // A picture subtitle lasts until its own end time (a DVB one often 30 s on): the
            // picture ends with the video.
            plan.Overlay = QStringLiteral("[0:%1][0:%2]overlay=(W-w)/2:(H-h)/2:shortest=1")
                               .arg(media.mainVideo()->Index)
                               .arg(burn.Index);
            plan.Notes << BurnInNote(burn);
        } else {
            plan.Notes << QStringLiteral("subtitle #%1 (%2) left out: it cannot be burnt in").arg(burn.Index).arg(burn.Codec);
        }
    } else if (streams.SubtitlesMapped && words.SubtitleCodec == QLatin1String(BurnInCodec) && subtitles.isEmpty()) {
        plan.Notes << QStringLiteral("no subtitle to burn in");
    }
    // A picture subtitle is not in this chain; it goes into Overlay, and optionWords joins the
    // two.
    plan.Chain = deinterlace + others + frameFilters;
    return plan;
}

AudioFilterPlan BuildAudioFilterChain(const PlanWords &words, const StreamMap &streams)
{
    AudioFilterPlan plan;
    // The container is known as AVI from the extension or from "-f avi".
    const bool avi = words.Ext == QLatin1String(".avi") || words.Format == QLatin1String("avi");
    // Resampling needs decoded sound, so copied sound or no sound gets no added filter.
    const bool encodesAudio = !streams.Audio.isEmpty() && !words.NoAudio && words.AudioCodec != QLatin1String("copy");
    if (avi && encodesAudio) {
        // The sound's first sample is placed at the output's start (0), silence before it;
        // later gaps over 0.1 s are filled too, so the sound never runs ahead of the picture.
        plan.Chain << QStringLiteral("aresample=async=1:first_pts=0");
        plan.Notes << QStringLiteral("sound held in step with the picture: AVI stores no start time for sound, "
                                     "so a sound that starts late is led in with silence");
    }
    plan.Chain << words.AudioFilters;
    return plan;
}

namespace {

// The encoder's words: the streams by index (the main video through the graph when a
// subtitle is laid over it), the profile's other words, the filters, the frame's words
// and the subtitles'.
QStringList optionWords(const MediaInfo &media, const PlanWords &words, const StreamMap &streams,
                        const FramePlan &frame, const FilterPlan &filters, const AudioFilterPlan &audio,
                        const SubtitlePlan &subtitles)
{
    // The main video is the one an Overlay graph consumes, so it must not be mapped on its own as
    // well.
    const MediaStream *video = media.mainVideo();
    const QString chain = filters.Chain.join(QLatin1Char(','));
    QStringList out;
    // The "-map" words set the output's stream order: picture first, then sound, unread maps, and
    // subtitles last through subtitles.Words.
    for (const MediaStream &s : streams.Video) {
        if (!filters.Overlay.isEmpty() && video && sameStream(s, *video))
            continue;
        out << QStringLiteral("-map") << QStringLiteral("0:%1").arg(s.Index);
    }
    if (!filters.Overlay.isEmpty()) {
        // The graph ends with the label [v], and the "-map [v]" after it sends the laid-over
        // picture to the output.
        const QString graph = filters.Overlay + (chain.isEmpty() ? QString() : QLatin1Char(',') + chain) + QStringLiteral("[v]");
        out << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[v]");
    }
    for (const MediaStream &s : streams.Audio)
        out << QStringLiteral("-map") << QStringLiteral("0:%1").arg(s.Index);
    for (const QString &m : streams.UnknownMaps)
        out << QStringLiteral("-map") << m;
    // The profile's unread words come before the plan's own filters and frame words.
    out << words.Kept;
    // DVD players decode 4:2:0 only; the MPEG-2 encoder would keep a 4:2:2 source's
    // format (a camera's MJPEG, a studio file) and make a disc no player shows.
    const bool pixelFormatGiven = std::any_of(words.Kept.begin(), words.Kept.end(), [](const QString &w) {
        return w == QLatin1String("-pix_fmt") || w.startsWith(QLatin1String("-pix_fmt:"));
    });
    if (words.Dvd && !streams.Video.isEmpty() && words.VideoCodec != QLatin1String("copy") && !pixelFormatGiven)
        out << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    // With an Overlay the chain already runs inside the complex graph, so "-vf" must not be given
    // too.
    if (filters.Overlay.isEmpty() && !chain.isEmpty())
        out << QStringLiteral("-vf") << chain;
    if (!audio.Chain.isEmpty())
        out << QStringLiteral("-af") << audio.Chain.join(QLatin1Char(','));
    // The subtitle words carry their own "-map" and "-c:s:N" pairs, so they come last.
    out << frame.Words << subtitles.Words;
    return out;
}

// Each stream that goes into the output, what is left out, then the picture.
QStringList planNotes(const MediaInfo &media, const PlanWords &words, const StreamMap &streams,
                      const FramePlan &frame, const FilterPlan &filters, const AudioFilterPlan &audio,
                      const SubtitlePlan &subtitles)
{
    // The order of the notes is kept streams, subtitle decisions, left-out source streams, then
    // frame, filter and audio notes.
    QStringList notes;
    for (const MediaStream &s : streams.Video)
        notes << streamName(s) + (words.VideoCodec == QLatin1String("copy") ? QStringLiteral(": copied")
                                                                             : QStringLiteral(": converted"));
    for (const MediaStream &s : streams.Audio)
        notes << streamName(s) + QStringLiteral(": converted");
    notes << subtitles.Notes;
    // With maps of the user's own the plan cannot tell what the encoder keeps.
    const bool known = streams.UnknownMaps.isEmpty();
    // Cover art is noted even with unread maps. Other left-out notes need known, since unread maps
    // may keep those streams.
    for (const MediaStream &s : media.Streams) {
        if (s.Type == MediaStream::Video && s.AttachedPicture)
            notes << streamName(s) + QStringLiteral(" left out: cover art");
        // A second picture or sound track, or a font a subtitle needs: said, not dropped
        // silently.
        else if (known && s.Type == MediaStream::Video && !holds(streams.Video, s))
            notes << streamName(s) + (words.NoVideo ? QStringLiteral(" left out: the profile keeps no picture")
                                                    : QStringLiteral(" left out: the profile keeps one picture"));
        if (known && s.Type == MediaStream::Audio && !holds(streams.Audio, s))
            notes << streamName(s) + (words.NoAudio ? QStringLiteral(" left out: the profile keeps no sound")
                                                    : QStringLiteral(" left out: the profile keeps only the first sound track"));
        if (s.Type == MediaStream::Attachment)
            notes << streamName(s) + QStringLiteral(" left out: attachments are not kept");
        // A subtitle the profile does not map is not kept either.
        const bool burnt = streams.HasBurnIn && sameStream(s, streams.BurnIn);
        // A burnt subtitle is in the picture, not left out, so it gets no note here;
        // BuildFilterChain notes it.
        if (s.Type == MediaStream::Subtitle && known && !burnt
            && !holds(streams.Subtitles, s)) {
            const QString why = !streams.SubtitlesMapped || words.NoSubtitles
                                    ? QStringLiteral("the profile keeps no subtitles")
                                    : QStringLiteral("the profile keeps only the first subtitle");
            notes << streamName(s) + QStringLiteral(" left out: ") + why;
        }
    }
    // The notes from the frame, the filters and the audio come after the per-stream ones.
    return notes + frame.Notes + filters.Notes + audio.Notes;
}

}  // namespace

// Options start as the profile's words unchanged. An undescribed source or a refused plan returns
// with those words and no stream counts.
MediaPlan PlanConversion(const MediaInfo &media, const QStringList &wordList, const QString &outputExt,
                         const QString &source, double seekSecs)
{
    MediaPlan plan;
    plan.Options = wordList;
    if (!media.Described)
        return plan;
    const PlanWords words = ReadPlanWords(wordList, outputExt);
    // Refusal is decided before any mapping, so a refused plan carries no notes of its streams.
    plan.Reason = RefusalReason(media, words);
    plan.Refused = !plan.Reason.isEmpty();
    if (plan.Refused)
        return plan;
    const StreamMap streams = MapStreams(media, words);
    const SubtitlePlan subtitles = PlanSubtitles(streams.Subtitles, words);
    const bool encodesVideo = !streams.Video.isEmpty() && words.VideoCodec != QLatin1String("copy");
    // Copied or absent video gets no frame fitting, and FitFrame then passes any size and aspect
    // words on as they are.
    const FramePlan frame = FitFrame(encodesVideo ? media.mainVideo() : nullptr, words);
    const FilterPlan filters = BuildFilterChain(media, words, streams, frame.Filters, encodesVideo, source, seekSecs);
    const AudioFilterPlan audio = BuildAudioFilterChain(words, streams);
    plan.Options = optionWords(media, words, streams, frame, filters, audio, subtitles);
    plan.Notes = planNotes(media, words, streams, frame, filters, audio, subtitles);
    plan.Width = frame.Width;
    plan.Height = frame.Height;
    plan.FrameAspect = frame.FrameAspect;
    plan.PictureAspect = frame.PictureAspect;
    // With unread maps the stream counts are not known, so they are left at the plan's defaults.
    if (streams.UnknownMaps.isEmpty()) {
        plan.VideoStreams = streams.Video.size();
        plan.AudioStreams = streams.Audio.size();
        plan.SubtitleStreams = subtitles.Kept;
    }
    return plan;
}

// Only the refusal matters here, so no source path is given for the subtitle renderer.
QString PlanRefusal(const MediaInfo &media, const QStringList &words, const QString &outputExt)
{
    const MediaPlan plan = PlanConversion(media, words, outputExt, QString());
    return plan.Refused ? plan.Reason : QString();
}

// One message for the tasks a run will skip. Example: reasons {"a", "a", "b"} of 5 tasks give "3
// of 5 tasks will be skipped:" with the lines "a (2)" and "b (1)".
QString SkippedTasksText(const QStringList &reasons, int total)
{
    if (reasons.isEmpty())
        return QString();
    // Duplicates are dropped with the first-seen order kept, so the lines follow the order of the
    // tasks.
    QStringList distinct;
    for (const QString &r : reasons) {
        if (!distinct.contains(r))
            distinct << r;
    }
    const int n = reasons.size();
    // The heading differs when every task is skipped: a single task, or none of several can be
    // converted.
    const QString head = n == total ? (n == 1 ? QStringLiteral("The task cannot be converted")
                                              : QStringLiteral("None of the %1 tasks can be converted").arg(n))
                                    : QStringLiteral("%1 of %2 tasks will be skipped").arg(n).arg(total);
    // A single distinct reason fits on the heading's line with no count.
    if (distinct.size() == 1)
        return head + QStringLiteral(": ") + distinct.first() + QLatin1Char('.');
    QStringList lines{head + QLatin1Char(':')};
    for (const QString &r : distinct)
        lines << QStringLiteral("%1 (%2)").arg(r).arg(reasons.count(r));
    return lines.join(QLatin1Char('\n'));
}
