#include "conversion/conversionplan.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <numeric>

QStringList MediaPlan::lines() const
{
    if (Refused)
        return {QStringLiteral("refused: ") + Reason};
    return Notes;
}

void NearestEvenSize(int w, int h, int *outW, int *outH)
{
    const auto choices = [](int v) {
        if (v % 2 == 0)
            return QList<int>{v};
        return v <= 1 ? QList<int>{2} : QList<int>{v - 1, v + 1};
    };
    const double shape = h > 0 ? double(w) / h : 1;
    int bestW = w, bestH = h;
    double bestError = -1;
    for (int cw : choices(w)) {
        for (int ch : choices(h)) {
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
    return escape(escape(path, QStringLiteral("\\':")), QStringLiteral("\\'[],;"));
}

namespace {

struct Word
{
    QString name;
    QString value;
    bool flag = false;  // an option without argument
};

bool isFlag(const QString &name)
{
    static const QSet<QString> flags{"-vn", "-an", "-sn", "-dn", "-y", "-n", "-shortest", "-copyts", "-nostdin"};
    return flags.contains(name);
}

QList<Word> parseWords(const QStringList &words)
{
    QList<Word> out;
    for (int i = 0; i < words.size(); ++i) {
        Word w;
        w.name = words[i];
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
    for (const QChar sep : {QLatin1Char(':'), QLatin1Char('/')}) {
        const int at = text.indexOf(sep);
        if (at > 0) {
            bool ok1 = false, ok2 = false;
            *num = text.left(at).toLongLong(&ok1);
            *den = text.mid(at + 1).toLongLong(&ok2);
            return ok1 && ok2 && *num > 0 && *den > 0;
        }
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v <= 0)
        return false;
    *num = std::llround(v * 10000);
    *den = 10000;
    return true;
}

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

QString containerName(const QString &ext)
{
    static const QHash<QString, QString> names{{".webm", "WebM"}, {".mpg", "DVD"}, {".vob", "DVD"}};
    const QString e = ext.toLower();
    return names.value(e, e.mid(1).toUpper());
}

// The text codec a container takes subtitles in when asked to keep them as they are.
QString containerTextCodec(const QString &ext)
{
    const QString e = ext.toLower();
    if (e == QLatin1String(".mkv"))
        return QStringLiteral("srt");
    if (e == QLatin1String(".webm"))
        return QStringLiteral("webvtt");
    if (QStringList{".mp4", ".m4v", ".mov", ".3gp", ".3g2"}.contains(e))
        return QStringLiteral("mov_text");
    return QString();
}

bool holdsPicture(const QString &ext, bool dvd, const QString &codec)
{
    const QString e = ext.toLower();
    if (e == QLatin1String(".mkv"))
        return codec == QLatin1String("dvd_subtitle") || codec == QLatin1String("dvb_subtitle")
               || codec == QLatin1String("hdmv_pgs_subtitle");
    if (dvd || e == QLatin1String(".vob"))
        return codec == QLatin1String("dvd_subtitle");
    return false;
}

// Text subtitles the Matroska muxer takes as they are.
bool mkvHoldsText(const QString &codec)
{
    return QStringList{"subrip", "ass", "ssa", "webvtt"}.contains(codec);
}

QString ratioText(qint64 num, qint64 den)
{
    const qint64 g = std::gcd(num, den);
    if (g > 0) {
        num /= g;
        den /= g;
    }
    return den == 1 ? QString::number(num) : QStringLiteral("%1/%2").arg(num).arg(den);
}

int roundTo(double v, bool even)
{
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
    const QString name = filter.section(QLatin1Char('='), 0, 0);
    return QStringList{"yadif", "bwdif", "w3fdif", "kerndeint", "estdif"}.contains(name);
}

}  // namespace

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

MediaPlan PlanConversion(const MediaInfo &media, const QStringList &wordList, const QString &outputExt,
                         const QString &source)
{
    MediaPlan plan;
    if (!media.Described) {
        plan.Options = wordList;
        return plan;
    }
    const QList<Word> words = parseWords(wordList);
    QStringList maps, filters;
    QString subtitleCodec, size, aspect, videoCodec, format;
    bool noVideo = false, noAudio = false, noSubtitles = false;
    QList<Word> kept;
    for (const Word &w : words) {
        const QString &n = w.name;
        if (n == QLatin1String("-map"))
            maps << w.value;
        else if (n == QLatin1String("-c:s") || n == QLatin1String("-scodec"))
            subtitleCodec = w.value;
        else if (n == QLatin1String("-vf") || n == QLatin1String("-filter:v"))
            filters << w.value;
        else if (n == QLatin1String("-s"))
            size = w.value;
        else if (n == QLatin1String("-aspect"))
            aspect = w.value;
        else {
            if (n == QLatin1String("-vn"))
                noVideo = true;
            else if (n == QLatin1String("-an"))
                noAudio = true;
            else if (n == QLatin1String("-sn"))
                noSubtitles = true;
            else if ((n == QLatin1String("-c:v") || n == QLatin1String("-vcodec")) && videoCodec.isEmpty())
                videoCodec = w.value;
            else if (n == QLatin1String("-f"))
                format = w.value;
            kept << w;
        }
    }
    const QString ext = outputExt.toLower();
    const bool gif = ext == QLatin1String(".gif") || videoCodec == QLatin1String("gif");
    const bool dvd = format == QLatin1String("dvd") || format == QLatin1String("vob");
    const QString container = containerName(ext);
    const MediaStream *video = media.mainVideo();
    const QList<MediaStream> audio = media.streamsOf(MediaStream::Audio);
    const QList<MediaStream> subtitles = media.streamsOf(MediaStream::Subtitle);

    // ---- what cannot be done
    const bool wantVideo = !noVideo;
    if (noVideo && !noAudio && audio.isEmpty()) {
        plan.Refused = true;
        plan.Reason = QStringLiteral("the source has no audio track");
    } else if (wantVideo && !video && (noAudio || gif || audio.isEmpty())) {
        plan.Refused = true;
        plan.Reason = QStringLiteral("the source has no video track");
    }
    if (plan.Refused) {
        plan.Options = wordList;
        return plan;
    }

    // ---- streams, by their index in the source
    QList<const MediaStream *> videoOut, audioOut;
    QList<QPair<const MediaStream *, QString>> subtitleOut;  // stream, codec for it
    const MediaStream *burn = nullptr;
    QStringList unknownMaps;
    bool subtitlesMapped = false;
    const auto addAudio = [&](const MediaStream &s) {
        if (!audioOut.contains(&s))
            audioOut << &s;
    };
    const bool burnIn = subtitleCodec == QLatin1String(BurnInCodec);
    const auto mapSubtitles = [&](bool firstOnly) {
        subtitlesMapped = true;
        // Burning in: the stream a player would show goes into the picture, every other
        // one stays a subtitle of its own.
        if (burnIn) {
            const int pick = BurnInPick(subtitles);
            if (pick >= 0)
                burn = &subtitles[pick];
        }
        for (const MediaStream &s : subtitles) {
            if (!burnIn && firstOnly && &s != &subtitles.first())
                break;
            if (&s != burn)
                subtitleOut << qMakePair(&s, QString());
        }
    };
    if (maps.isEmpty()) {
        if (wantVideo && video)
            videoOut << video;
        if (!noAudio && !audio.isEmpty())
            addAudio(audio.first());
    }
    for (const QString &m : maps) {
        // The stream selector of one "-map" (its "?" only makes it optional).
        QString selector = m;
        if (selector.endsWith(QLatin1Char('?')))
            selector.chop(1);
        if (selector == QLatin1String("0:V:0") || selector == QLatin1String("0:v:0")) {
            if (wantVideo && video && !videoOut.contains(video))
                videoOut << video;
        } else if (selector == QLatin1String("0:V") || selector == QLatin1String("0:v")) {
            for (const MediaStream &s : media.Streams) {
                if (wantVideo && s.Type == MediaStream::Video && !s.AttachedPicture)
                    videoOut << &s;
            }
        } else if (selector == QLatin1String("0:a")) {
            if (!noAudio) {
                for (const MediaStream &s : audio)
                    addAudio(s);
            }
        } else if (selector == QLatin1String("0:a:0")) {
            if (!noAudio && !audio.isEmpty())
                addAudio(audio.first());
        } else if (selector == QLatin1String("0:s") || selector == QLatin1String("0:s:0")) {
            if (!noSubtitles)
                mapSubtitles(selector.endsWith(QLatin1String(":0")));
        } else {
            unknownMaps << m;
        }
    }

    // What each subtitle becomes.
    QStringList streamNotes, subtitleWords;
    int subtitleIndex = 0;
    QList<const MediaStream *> subtitleKept;
    for (auto &entry : subtitleOut) {
        const MediaStream &s = *entry.first;
        const bool copy = subtitleCodec.isEmpty() || subtitleCodec == QLatin1String("copy") || burnIn;
        QString target, why;
        if (IsTextSubtitle(s.Codec)) {
            if (copy && ext == QLatin1String(".mkv") && mkvHoldsText(s.Codec))
                target = QStringLiteral("copy");
            else if (!copy)
                target = subtitleCodec;
            else
                target = containerTextCodec(ext);
            if (target.isEmpty())
                why = container + QStringLiteral(" cannot hold text subtitles");
        } else if (IsPictureSubtitle(s.Codec)) {
            if (holdsPicture(ext, dvd, s.Codec))
                target = QStringLiteral("copy");
            else
                why = container + QStringLiteral(" cannot hold picture subtitles");
        } else {
            why = QStringLiteral("it is neither text nor pictures the program can convert");
        }
        if (target.isEmpty()) {
            streamNotes << QStringLiteral("subtitle #%1 (%2) left out: %3").arg(s.Index).arg(s.Codec, why);
            continue;
        }
        subtitleWords << QStringLiteral("-map") << QStringLiteral("0:%1").arg(s.Index)
                      << QStringLiteral("-c:s:%1").arg(subtitleIndex++) << target;
        subtitleKept << &s;
        streamNotes << (target == QLatin1String("copy")
                           ? QStringLiteral("subtitle #%1 (%2): copied").arg(s.Index).arg(s.Codec)
                           : QStringLiteral("subtitle #%1 (%2): converted to %3").arg(s.Index).arg(s.Codec, target));
    }

    // ---- the picture
    QStringList deinterlace, otherFilters, sizeFilters, aspectWords;
    for (const QString &f : std::as_const(filters)) {
        (isDeinterlace(f) ? deinterlace : otherFilters) << f;
    }
    const bool encodesVideo = !videoOut.isEmpty() && videoCodec != QLatin1String("copy");
    QString sizeWordValue = size;  // "-s" kept only when it is not understood
    if (encodesVideo && video->Width > 0 && video->Height > 0) {
        const bool even = !gif;
        const double shape = video->displayAspect();
        const int sw = video->uprightWidth(), sh = video->uprightHeight();
        int fw = 0, fh = 0;
        if (!size.isEmpty() && parseSize(size, &fw, &fh)) {
            sizeWordValue.clear();
            if (even && (fw % 2 || fh % 2)) {
                int ew, eh;
                NearestEvenSize(fw, fh, &ew, &eh);
                plan.Notes << QStringLiteral("size %1x%2 rounded to %3x%4").arg(fw).arg(fh).arg(ew).arg(eh);
                fw = ew;
                fh = eh;
            }
            // The frame's shape: the aspect asked for, a DVD's flag, or square pixels.
            qint64 an = fw, ad = fh;
            if (!aspect.isEmpty() && parseRatio(aspect, &an, &ad)) {
                aspectWords << QStringLiteral("-aspect") << aspect;
            } else if (dvd) {
                const bool wide = std::abs(std::log(shape / (16.0 / 9))) < std::abs(std::log(shape / (4.0 / 3)));
                an = wide ? 16 : 4;
                ad = wide ? 9 : 3;
                aspectWords << QStringLiteral("-aspect") << (wide ? QStringLiteral("16:9") : QStringLiteral("4:3"));
                plan.Notes << QStringLiteral("DVD picture shape %1 (the closer to the source's)")
                                  .arg(wide ? QStringLiteral("16:9") : QStringLiteral("4:3"));
            } else {
                an = fw;
                ad = fh;
            }
            const double frameShape = double(an) / ad;
            const double pixel = frameShape * fh / fw;  // the frame's pixel shape
            const double inPixels = shape / pixel;      // the picture's width / height in pixels
            int pw = fw, ph = fh;
            QString padding;
            if (std::abs(std::log(inPixels / (double(fw) / fh))) > 0.01) {
                if (inPixels > double(fw) / fh) {
                    ph = std::min(fh, roundTo(fw / inPixels, even));
                    padding = QStringLiteral("letterbox");
                } else {
                    pw = std::min(fw, roundTo(fh * inPixels, even));
                    padding = QStringLiteral("pillarbox");
                }
            }
            sizeFilters << QStringLiteral("scale=%1:%2").arg(pw).arg(ph);
            if (!padding.isEmpty()) {
                const int x = ((fw - pw) / 2) & ~1, y = ((fh - ph) / 2) & ~1;
                sizeFilters << QStringLiteral("pad=%1:%2:%3:%4").arg(fw).arg(fh).arg(x).arg(y);
                plan.Notes << QStringLiteral("padded to %1x%2 (%3)").arg(fw).arg(fh).arg(padding);
            } else if (fw != sw || fh != sh) {
                plan.Notes << QStringLiteral("scaled to %1x%2").arg(fw).arg(fh);
            }
            sizeFilters << QStringLiteral("setsar=%1").arg(ratioText(an * fh, ad * fw));
            plan.Width = fw;
            plan.Height = fh;
            plan.FrameAspect = frameShape;
            plan.PictureAspect = double(pw) * pixel / ph;
        } else if (size.isEmpty()) {
            qint64 an = 0, ad = 0;
            const bool asked = !aspect.isEmpty() && parseRatio(aspect, &an, &ad);
            if (asked)
                aspectWords << QStringLiteral("-aspect") << aspect;
            int w = sw, h = sh;
            if (even && (w % 2 || h % 2)) {
                NearestEvenSize(sw, sh, &w, &h);
                // The scale filter keeps the shape shown by adjusting the pixel shape.
                sizeFilters << QStringLiteral("scale=%1:%2").arg(w).arg(h);
                plan.Notes << QStringLiteral("size %1x%2 rounded to %3x%4").arg(sw).arg(sh).arg(w).arg(h);
            }
            if (!gif) {
                plan.Width = w;
                plan.Height = h;
            }
            plan.FrameAspect = asked ? double(an) / ad : shape;
            plan.PictureAspect = plan.FrameAspect;
        }
        if (video->Rotation != 0)
            plan.Notes << streamName(*video) + QStringLiteral(": turned upright (rotated %1 degrees)").arg(video->Rotation);
    } else if (!aspect.isEmpty()) {
        aspectWords << QStringLiteral("-aspect") << aspect;
    }

    // Burning a subtitle in: text through the subtitle renderer, pictures laid over.
    QString complexChain;
    if (burn && encodesVideo) {
        if (IsTextSubtitle(burn->Codec)) {
            int si = 0;  // its place among the subtitle streams, as the renderer counts them
            while (si < subtitles.size() && &subtitles[si] != burn)
                ++si;
            deinterlace << QStringLiteral("subtitles=filename=%1:si=%2").arg(FilterPathValue(source)).arg(si);
            plan.Notes << BurnInNote(*burn);
        } else if (IsPictureSubtitle(burn->Codec)) {
            // A picture subtitle lasts until its own end time (a DVB one often 30 s on): the
            // picture ends with the video.
            complexChain = QStringLiteral("[0:%1][0:%2]overlay=(W-w)/2:(H-h)/2:shortest=1").arg(video->Index).arg(burn->Index);
            plan.Notes << BurnInNote(*burn);
        } else {
            plan.Notes << QStringLiteral("subtitle #%1 (%2) left out: it cannot be burnt in").arg(burn->Index).arg(burn->Codec);
        }
    } else if (subtitlesMapped && subtitleCodec == QLatin1String(BurnInCodec) && subtitles.isEmpty()) {
        plan.Notes << QStringLiteral("no subtitle to burn in");
    }
    const QStringList chain = deinterlace + otherFilters + sizeFilters;

    // ---- the words
    QStringList out;
    for (const MediaStream *s : std::as_const(videoOut)) {
        if (!complexChain.isEmpty() && s == video)
            continue;
        out << QStringLiteral("-map") << QStringLiteral("0:%1").arg(s->Index);
    }
    if (!complexChain.isEmpty()) {
        const QString graph = complexChain + (chain.isEmpty() ? QString() : QLatin1Char(',') + chain.join(QLatin1Char(',')))
                              + QStringLiteral("[v]");
        out << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[v]");
    }
    for (const MediaStream *s : std::as_const(audioOut))
        out << QStringLiteral("-map") << QStringLiteral("0:%1").arg(s->Index);
    for (const QString &m : std::as_const(unknownMaps))
        out << QStringLiteral("-map") << m;
    for (const Word &w : std::as_const(kept)) {
        out << w.name;
        if (!w.flag)
            out << w.value;
    }
    if (complexChain.isEmpty() && !chain.isEmpty())
        out << QStringLiteral("-vf") << chain.join(QLatin1Char(','));
    if (!sizeWordValue.isEmpty())
        out << QStringLiteral("-s") << sizeWordValue;
    out << aspectWords << subtitleWords;
    plan.Options = out;

    // The notes: each stream that goes into the output, what is left out, then the picture.
    QStringList notes;
    for (const MediaStream *s : std::as_const(videoOut))
        notes << streamName(*s) + (videoCodec == QLatin1String("copy") ? QStringLiteral(": copied")
                                                                       : QStringLiteral(": converted"));
    for (const MediaStream *s : std::as_const(audioOut))
        notes << streamName(*s) + QStringLiteral(": converted");
    notes << streamNotes;
    for (const MediaStream &s : media.Streams) {
        if (s.Type == MediaStream::Video && s.AttachedPicture)
            notes << streamName(s) + QStringLiteral(" left out: cover art");
    }
    plan.Notes = notes + plan.Notes;
    if (unknownMaps.isEmpty()) {
        plan.VideoStreams = videoOut.size();
        plan.AudioStreams = audioOut.size();
        plan.SubtitleStreams = subtitleKept.size();
    }
    return plan;
}

QString PlanRefusal(const MediaInfo &media, const QStringList &words, const QString &outputExt)
{
    const MediaPlan plan = PlanConversion(media, words, outputExt, QString());
    return plan.Refused ? plan.Reason : QString();
}

QString SkippedTasksText(const QStringList &reasons, int total)
{
    if (reasons.isEmpty())
        return QString();
    QStringList distinct;
    for (const QString &r : reasons) {
        if (!distinct.contains(r))
            distinct << r;
    }
    const int n = reasons.size();
    const QString head = n == total ? (n == 1 ? QStringLiteral("The task cannot be converted")
                                              : QStringLiteral("None of the %1 tasks can be converted").arg(n))
                                    : QStringLiteral("%1 of %2 tasks will be skipped").arg(n).arg(total);
    if (distinct.size() == 1)
        return head + QStringLiteral(": ") + distinct.first() + QLatin1Char('.');
    QStringList lines{head + QLatin1Char(':')};
    for (const QString &r : distinct)
        lines << QStringLiteral("%1 (%2)").arg(r).arg(reasons.count(r));
    return lines.join(QLatin1Char('\n'));
}
