// The source's description read from the encoder's own text (ffmpeg 5.1 output, as printed),
// and the plan made from it and a profile's option words: streams mapped by index, subtitles
// converted, copied or left out, sizes the encoder takes, fixed frames padded, refusals.
#include "conversion/conversionplan.h"
#include "conversion/encoderargs.h"
#include "conversion/mediainfo.h"
#include "testutil.h"

#include <QtTest>

namespace {

// A description in one line: "index:type:codec[:WxH:sar:rotation][:cover]" per stream.
QString Summary(const MediaInfo &info)
{
    // Indexed by s.Type, so these names must follow the order of MediaStream's type values.
    static const char *const kinds[] = {"video", "audio", "subtitle", "data", "attachment", "other"};
    QStringList parts;
    for (const MediaStream &s : info.Streams) {
        // For example "1:video:mpeg2video:720x576:64/45:r0". Size, SAR, rotation and cover are
        // added only for video; default and forced only for subtitles.
        QString p = QStringLiteral("%1:%2:%3").arg(s.Index).arg(QLatin1String(kinds[s.Type]), s.Codec);
        if (s.Type == MediaStream::Video) {
            p += QStringLiteral(":%1x%2:%3/%4:r%5").arg(s.Width).arg(s.Height).arg(s.SarNum).arg(s.SarDen).arg(s.Rotation);
            if (s.AttachedPicture)
                p += QStringLiteral(":cover");
        }
        if (s.Type == MediaStream::Subtitle && s.Default)
            p += QStringLiteral(":default");
        if (s.Type == MediaStream::Subtitle && s.Forced)
            p += QStringLiteral(":forced");
        parts << p;
    }
    return parts.join(QLatin1Char(' '));
}

// ffmpeg 5.1's description of the fixtures the conversion test makes (trimmed to one input).
const char *const DvdVob = R"(Input #0, mpeg, from 'dvd.vob':
  Duration: 00:00:01.02, start: 0.534667, bitrate: 1456 kb/s
  Stream #0:0[0x1bf]: Data: dvd_nav_packet
  Stream #0:1[0x1e0]: Video: mpeg2video (Main), yuv420p(tv, progressive), 720x576 [SAR 64:45 DAR 16:9], 25 fps, 25 tbr, 90k tbn
    Side data:
      cpb: bitrate max/min/avg: 9000000/0/0 buffer size: 1835008 vbv_delay: N/A
  Stream #0:2[0x80]: Audio: ac3, 48000 Hz, mono, fltp, 448 kb/s
  Stream #0:3[0x20]: Subtitle: dvd_subtitle
At least one output file must be specified
)";

// The display matrix says -90 degrees, which the parser reads as a rotation of 270.
const char *const RotatedMov = R"(Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'rot.mov':
  Metadata:
    major_brand     : qt  
  Duration: 00:00:01.00, start: 0.000000, bitrate: 228 kb/s
  Stream #0:0[0x1]: Video: h264 (High 4:4:4 Predictive) (avc1 / 0x31637661), yuv444p(progressive), 160x120 [SAR 1:1 DAR 4:3], 139 kb/s, 25 fps, 25 tbr, 12800 tbn (default)
    Metadata:
      handler_name    : VideoHandler
    Side data:
      displaymatrix: rotation of -90.00 degrees
  Stream #0:1[0x2]: Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 70 kb/s (default)
)";

// A log line comes before "Input #0", and stream 1 is a PNG marked "(attached pic)".
const char *const CoverMp4 = R"([mov,mp4,m4a,3gp,3g2,mj2 @ 0x55db61ed5840] stream 0, timescale not set
Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'cover.mp4':
  Duration: 00:00:01.00, start: 0.000000, bitrate: 65 kb/s
  Stream #0:0[0x1](und): Video: h264 (High 4:4:4 Predictive) (avc1 / 0x31637661), yuv444p(progressive), 160x120 [SAR 1:1 DAR 4:3], 41 kb/s, 25 fps, 25 tbr, 12800 tbn (default)
  Stream #0:1[0x0]: Video: png, rgba(pc), 720x576 [SAR 1:1 DAR 5:4], 90k tbr, 90k tbn (attached pic)
  Stream #0:2[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 70 kb/s (default)
)";

// A second input of one batch probe, its streams numbered "#1:".
const char *const BatchSecond = R"(Input #0, mp3, from 'a.mp3':
  Duration: 00:00:01.04, start: 0.025057, bitrate: 65 kb/s
  Stream #0:0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s
[matroska,webm @ 0x556e56b2e340] Could not find codec parameters for stream 3 (Attachment: none): unknown codec
Input #1, matroska,webm, from 'text.mkv':
  Duration: 00:00:01.02, start: 0.000000, bitrate: 218 kb/s
  Stream #1:0: Video: h264 (High 4:4:4 Predictive), yuv444p(tv, progressive), 327x241 [SAR 1:1 DAR 327:241], 25 fps, 25 tbr, 1k tbn
  Stream #1:1: Audio: aac (LC), 44100 Hz, mono, fltp
  Stream #1:2: Subtitle: subrip
  Stream #1:3: Attachment: none
    Metadata:
      filename        : s.srt
At least one output file must be specified
)";

// A line comes before "Input #0", and the video line has no bracketed SAR, so the pixel shape
// reads as 0/0.
const char *const SquareAvi = R"(Guessed Channel Layout for Input Stream #0.1 : mono
Input #0, avi, from 'sq.avi':
  Duration: 00:00:01.00, start: 0.000000, bitrate: 1711 kb/s
  Stream #0:0: Video: cinepak (cvid / 0x64697663), rgb24, 320x240, 950 kb/s, 25 fps, 25 tbr, 25 tbn
  Stream #0:1: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, mono, s16, 705 kb/s
)";

// Parses one of the texts above.
MediaInfo Media(const char *text) { return ParseMediaInfo(QString::fromUtf8(text)); }

// A source described in short: "v:WxH[:sar][:rNN]" for a video stream, "a" audio,
// "s:codec[:default][:forced]" a subtitle, in stream order.
MediaInfo Made(const QString &description)
{
    // Described is set, so the planner works from these streams. The "no description" row shows
    // that a default MediaInfo leaves the option words untouched.
    MediaInfo info;
    info.Described = true;
    for (const QString &part : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char(':'));
        MediaStream s;
        // Indices follow position, so "v:160x120 a s:subrip" gives streams 0, 1 and 2.
        s.Index = info.Streams.size();
        if (f[0] == QLatin1String("v")) {
            s.Type = MediaStream::Video;
            s.Codec = QStringLiteral("h264");
            // A missing size gives 0x0, because value() returns an empty string that converts to
            // 0.
            const QStringList wh = f.value(1).split(QLatin1Char('x'));
            s.Width = wh.value(0).toInt();
            s.Height = wh.value(1).toInt();
            // Each extra field is either a rotation ("r90") or a SAR written "num/den": "64/45"
            // sets 64 and 45. A field without a slash sets the denominator to 0.
            for (const QString &extra : f.mid(2)) {
                if (extra.startsWith(QLatin1Char('r')))
                    s.Rotation = extra.mid(1).toInt();
                else {
                    s.SarNum = extra.section(QLatin1Char('/'), 0, 0).toInt();
                    s.SarDen = extra.section(QLatin1Char('/'), 1, 1).toInt();
                }
            }
        } else if (f[0] == QLatin1String("a")) {
            s.Type = MediaStream::Audio;
            s.Codec = QStringLiteral("aac");
        } else if (f[0] == QLatin1String("t")) {
            s.Type = MediaStream::Attachment;
            s.Codec = QStringLiteral("ttf");
        } else {
            s.Type = MediaStream::Subtitle;
            s.Codec = f.value(1);
            s.Default = f.mid(2).contains(QStringLiteral("default"));
            s.Forced = f.mid(2).contains(QStringLiteral("forced"));
        }
        info.Streams << s;
    }
    return info;
}

}  // namespace

// Lets MediaInfo be a column type in plans_data.
Q_DECLARE_METATYPE(MediaInfo)

class TestMediaPlan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesDescriptions_data()
    {
        // Rows whose text has no "Duration:" line expect -1, the value DurationSecs keeps when
        // none is read. "00:00:01.02" reads as 1.02.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<double>("duration");
        // The navigation data comes first, so the main video is stream 1, not 0.
        QTest::newRow("DVD: navigation data first, anamorphic, picture subtitle")
            << DvdVob << "0:data:dvd_nav_packet 1:video:mpeg2video:720x576:64/45:r0 2:audio:ac3 3:subtitle:dvd_subtitle"
            << 1.02;
        // A display matrix of -90 degrees becomes r270.
        QTest::newRow("rotated by side data") << RotatedMov << "0:video:h264:160x120:1/1:r270 1:audio:aac" << 1.0;
        // "(attached pic)" marks the PNG as cover art; it stays in the list of streams.
        QTest::newRow("cover art") << CoverMp4 << "0:video:h264:160x120:1/1:r0 1:video:png:720x576:1/1:r0:cover 2:audio:aac"
                                   << 1.0;
        // With no bracketed SAR, the pixel shape is 0/0.
        QTest::newRow("no pixel shape stored") << SquareAvi << "0:video:cinepak:320x240:0/0:r0 1:audio:pcm_s16le" << 1.0;
        // Only the first input is read: the "Input #1" streams are not added, and the duration is
        // that of the first input.
        QTest::newRow("batch probe: the first input only") << BatchSecond << "0:audio:mp3" << 1.04;
        // The older "rotate" metadata line gives r90 when there is no display matrix.
        QTest::newRow("rotate tag of older files")
            << "Input #0, mov, from 'x':\n  Stream #0:0: Video: h264, yuv420p, 1920x1080, 25 fps\n    Metadata:\n"
               "      rotate          : 90\n"
            << "0:video:h264:1920x1080:0/0:r90" << -1.0;
        // "(defaults)" does not set the default flag, so flags are matched as whole words. Stream
        // 2 shows that both flags can be read on one line.
        QTest::newRow("subtitle flags: default, forced, both, none")
            << "Input #0, matroska,webm, from 'x.mkv':\n  Stream #0:0: Subtitle: subrip (default)\n"
               "  Stream #0:1(eng): Subtitle: ass (forced)\n  Stream #0:2: Subtitle: dvd_subtitle, 720x576 (default) (forced)\n"
               "  Stream #0:3: Subtitle: subrip (defaults)\n"
            << "0:subtitle:subrip:default 1:subtitle:ass:forced 2:subtitle:dvd_subtitle:default:forced 3:subtitle:subrip"
            << -1.0;
        // Text without stream lines leaves Described false and the summary empty.
        QTest::newRow("not a description") << "x.avi: Invalid data found when processing input\n" << "" << -1.0;
    }
    void parsesDescriptions()
    {
        QFETCH(QString, text);
        QFETCH(QString, summary);
        QFETCH(double, duration);
        const MediaInfo info = ParseMediaInfo(text);
        QCOMPARE(Summary(info), summary);
        // In every row, Described is true exactly when at least one stream was read.
        QCOMPARE(info.Described, !summary.isEmpty());
        QCOMPARE(info.DurationSecs, duration);
    }

    // What the run was told of a source holds while the file stays as it was; a file written
    // again (even to the same size) or removed is described anew.
    void cachedDescriptionFollowsTheFile()
    {
        // A stored description must follow the file's modification time, its size and its
        // existence.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.avi"));
        const auto write = [&](const QByteArray &bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        };
        write("12345678");
        // A single stream line with no "Input" header is still read as a description.
        const MediaInfo told = ParseMediaInfo(QStringLiteral("  Stream #0:0: Audio: mp3, 44100 Hz\n"));
        StoreMediaInfo(path, told);
        QVERIFY(CachedMediaInfo(path).has_value());
        QCOMPARE(Summary(*CachedMediaInfo(path)), QStringLiteral("0:audio:mp3"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Moving the modification time back an hour, without changing the bytes, makes the
            // stored description stale.
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        QVERIFY(!CachedMediaInfo(path).has_value());
        StoreMediaInfo(path, told);
        QVERIFY(CachedMediaInfo(path).has_value());
        // A write of one byte fewer also invalidates it.
        write("1234567");
        QVERIFY(!CachedMediaInfo(path).has_value());
        QFile::remove(path);
        QVERIFY(!CachedMediaInfo(path).has_value());
        // Clears the store so that no later test sees this file's entry.
        ForgetMediaInfo();
    }

    void batchSectionOfSecondInput()
    {
        // A batch's section for input #1 describes the second file with its own numbers.
        const QString output = QString::fromUtf8(BatchSecond);
        // The text is cut at "Input #1". Its streams, numbered "#1:n", are read with their own
        // numbers n, so the second file appears as if probed alone.
        const QString section = output.mid(output.indexOf(QStringLiteral("Input #1")));
        QCOMPARE(Summary(ParseMediaInfo(section)),
                 QStringLiteral("0:video:h264:327x241:1/1:r0 1:audio:aac 2:subtitle:subrip 3:attachment:none"));
    }

    void shapes()
    {
        // 160x120 turned by 270 degrees stands as 120x160, and 120/160 gives the display shape
        // 0.75.
        const MediaInfo rotated = Media(RotatedMov);
        QCOMPARE(rotated.mainVideo()->uprightWidth(), 120);
        QCOMPARE(rotated.mainVideo()->uprightHeight(), 160);
        QVERIFY(qAbs(rotated.mainVideo()->displayAspect() - 0.75) < 1e-9);
        // 720 × 64/45 / 576 = 16/9.
        QVERIFY(qAbs(Media(DvdVob).mainVideo()->displayAspect() - 16.0 / 9) < 1e-9);
        // A missing pixel shape is taken as square: 320/240 = 4/3.
        QVERIFY(qAbs(Media(SquareAvi).mainVideo()->displayAspect() - 4.0 / 3) < 1e-9);
        // The cover PNG (stream 1) is never the main video, and count(Video) leaves it out.
        QCOMPARE(Media(CoverMp4).mainVideo()->Index, 0);
        QCOMPARE(Media(CoverMp4).count(MediaStream::Video), 1);
    }

    void nearestEvenSize_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("even");
        // An odd side is rounded up. 720x405 becomes 720x406, and the shape changes from 1.7778 to
        // 1.7734, about 0.25 %.
        QTest::newRow("even stays") << 720 << 576 << "720x576";
        QTest::newRow("odd height") << 720 << 405 << "720x406";
        QTest::newRow("both odd") << 327 << 241 << "328x242";
        // A single pixel becomes 2, the smallest even size.
        QTest::newRow("one pixel") << 1 << 1 << "2x2";
        QTest::newRow("odd width") << 201 << 150 << "202x150";
    }
    void nearestEvenSize()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, even);
        int ew = 0, eh = 0;
        NearestEvenSize(w, h, &ew, &eh);
        QCOMPARE(QStringLiteral("%1x%2").arg(ew).arg(eh), even);
        // Never more than one pixel away on a side, and the shape kept within 0.5 %.
        QVERIFY(qAbs(ew - w) <= 1 && qAbs(eh - h) <= 1);
        // The shape kept within 0.5 % holds for all the rows above, the worst being 1x1 against
        // 2x2, which is exactly the same shape.
        QVERIFY(qAbs((double(ew) / eh) / (double(w) / h) - 1) < 0.005);
    }

    // The plan's option words (as text) and notes for a source and a profile's words.
    void plans_data()
    {
        QTest::addColumn<MediaInfo>("media");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("planned");  // the words as text, or "refused: reason"
        QTest::addColumn<QStringList>("notes");  // notes the plan must hold (among others)
        // The MP4 profile's words, with "?" selectors that the plan replaces by stream indices.
        const QString mp4 = QStringLiteral("-c:v libx264 -map 0:V:0? -map 0:a? -map 0:s? -c:s mov_text");
        // The data stream 0 is not mapped and the DVD subtitle is left out. With no subtitle kept,
        // "-c:s mov_text" goes too.
        QTest::newRow("DVD into MP4: picture subtitle left out, maps by index")
            << Media(DvdVob) << mp4 << ".mp4" << "-map 0:1 -map 0:2 -c:v libx264"
            << QStringList{"subtitle #3 (dvd_subtitle) left out: MP4 cannot hold picture subtitles",
                           "video #1 (mpeg2video): converted", "audio #2 (ac3): converted"};
        // Each kept subtitle gets "-c:s:N", where N counts it among the output's subtitles rather
        // than the source's streams.
        QTest::newRow("text subtitle into MP4")
            << Made("v:160x120 a s:subrip") << mp4 << ".mp4" << "-map 0:0 -map 0:1 -c:v libx264 -map 0:2 -c:s:0 mov_text"
            << QStringList{"subtitle #2 (subrip): converted to mov_text"};
        // The DVD pictures are copied and MP4 text becomes SRT, which is why it is "-c:s:1".
        // eia_608 is left out with its reason.
        QTest::newRow("MKV keeps pictures, converts text it cannot take as it is")
            << Made("v:160x120 s:dvd_subtitle s:mov_text s:eia_608") << "-map 0:V:0? -map 0:s? -c:s copy" << ".mkv"
            << "-map 0:0 -map 0:1 -c:s:0 copy -map 0:2 -c:s:1 srt"
            << QStringList{"subtitle #1 (dvd_subtitle): copied", "subtitle #2 (mov_text): converted to srt",
                           "subtitle #3 (eia_608) left out: it is neither text nor pictures the program can convert"};
        // An asked-for text codec applies only to text; picture subtitles are copied as they are.
        QTest::newRow("MKV as SRT keeps pictures as pictures")
            << Made("v:160x120 s:hdmv_pgs_subtitle") << "-map 0:s? -c:s srt" << ".mkv" << "-map 0:1 -c:s:0 copy"
            << QStringList{"subtitle #1 (hdmv_pgs_subtitle): copied"};
        // The profile's yadif and the rounding scale are joined into one "-vf" after -pix_fmt,
        // with the deinterlacer first.
        QTest::newRow("odd size rounded, deinterlace joined before it")
            << Made("v:720x405 a") << "-c:v libx264 -vf yadif -pix_fmt yuv420p" << ".mp4"
            << "-map 0:0 -map 0:1 -c:v libx264 -pix_fmt yuv420p -vf yadif,scale=720:406"
            << QStringList{"size 720x405 rounded to 720x406"};
        // GIF takes odd sizes, so no rounding is added and the profile's own scale stands.
        QTest::newRow("GIF needs no even size, its own scale kept")
            << Made("v:327x241") << "-c:v gif -vf scale=320:-1 -an" << ".gif" << "-map 0:0 -c:v gif -an -vf scale=320:-1"
            << QStringList{};
        // "-s" is dropped and the size comes from the filter instead. SAR 16/15 makes 720x576 show
        // at 720 × 16/15 / 576 = 4/3, matching the square 4:3 source. yuv420p is added for the DVD
        // stream.
        QTest::newRow("square 4:3 into DVD: 4:3 flag, whole frame")
            << Made("v:320x240 a") << "-c:v mpeg2video -s 720x576 -f dvd" << ".mpg"
            << "-map 0:0 -map 0:1 -c:v mpeg2video -f dvd -pix_fmt yuv420p -vf scale=720:576,setsar=16/15 -aspect 4:3"
            << QStringList{"DVD picture shape 4:3 (the closer to the source's)", "scaled to 720x576"};
        // 720x576 at SAR 64/45 shows at 16/9, already the DVD's 16:9 shape, so that flag is
        // chosen.
        QTest::newRow("anamorphic 16:9 into DVD: 16:9 flag")
            << Made("v:720x576:64/45 a") << "-c:v mpeg2video -s 720x576 -f dvd" << ".mpg"
            << "-map 0:0 -map 0:1 -c:v mpeg2video -f dvd -pix_fmt yuv420p -vf scale=720:576,setsar=64/45 -aspect 16:9"
            << QStringList{"DVD picture shape 16:9 (the closer to the source's)"};
        // 1920x1080 turned 90 degrees shows at 0.5625. In a 4:3 frame of 576 lines it is 324 shown
        // pixels wide, which at SAR 16/15 is 303.75 stored pixels, made even as 304. The padding
        // is (720 − 304) / 2 = 208 on each side.
        QTest::newRow("portrait phone video into DVD: turned, pillarboxed")
            << Made("v:1920x1080:r90 a") << "-c:v mpeg2video -s 720x576 -f dvd" << ".mpg"
            << "-map 0:0 -map 0:1 -c:v mpeg2video -f dvd -pix_fmt yuv420p -vf scale=304:576,pad=720:576:208:0,setsar=16/15 -aspect 4:3"
            << QStringList{"padded to 720x576 (pillarbox)", "video #0 (h264): turned upright (rotated 90 degrees)"};
        // In 176x144 with square pixels, a 4:3 picture 176 wide is 132 high, leaving (144 − 132) /
        // 2 = 6 lines of padding above and below.
        QTest::newRow("4:3 into 3GP's 11:9 frame: letterbox")
            << Made("v:320x240 a") << "-c:v mpeg4 -s 176x144" << ".3gp"
            << "-map 0:0 -map 0:1 -c:v mpeg4 -vf scale=176:132,pad=176:144:0:6,setsar=1"
            << QStringList{"padded to 176x144 (letterbox)"};
        // The typed 201x151 is rounded to 202x152 first. The 4:3 source then fills that frame
        // without padding.
        QTest::newRow("typed odd custom size rounded, then fitted")
            << Made("v:320x240") << "-c:v libx264 -s 201x151" << ".mp4"
            << "-map 0:0 -c:v libx264 -vf scale=202:152,setsar=1" << QStringList{"size 201x151 rounded to 202x152"};
        // Shown at 16:9, the 640x480 frame needs SAR (16/9) / (640/480) = 4/3. The 4:3 picture is
        // 640 shown pixels wide, which is 480 stored, padded by 80 on each side.
        QTest::newRow("aspect chosen by the user is the frame's shape")
            << Made("v:320x240") << "-c:v libx264 -s 640x480 -aspect 16:9" << ".mp4"
            << "-map 0:0 -c:v libx264 -vf scale=480:480,pad=640:480:80:0,setsar=4/3 -aspect 16:9"
            << QStringList{"padded to 640x480 (pillarbox)"};
        // The GIF is made from stream 0; the cover PNG is only noted as left out.
        QTest::newRow("cover art is never the picture")
            << Media(CoverMp4) << "-c:v gif -an" << ".gif" << "-map 0:0 -c:v gif -an"
            << QStringList{"video #1 (png) left out: cover art"};
        // Without a map, only the first audio is kept, and the second is named as left out.
        QTest::newRow("audio only from a video source")
            << Made("v:160x120 a a") << "-vn -c:a libmp3lame" << ".mp3" << "-map 0:1 -vn -c:a libmp3lame"
            << QStringList{"video #0 (h264) left out: the profile keeps no picture",
                           "audio #2 (aac) left out: the profile keeps only the first sound track"};
        // What the profile's maps do not take is named, not dropped silently: a second
        // picture, further sound tracks, a subtitle's font.
        QTest::newRow("second picture, sound tracks and a font are said to be left out")
            << Made("v:160x120 v:160x120 a a s:ass t") << "-c:v libx264 -map 0:V:0? -map 0:a:0? -map 0:s? -c:s copy"
            << ".mkv" << "-map 0:0 -map 0:2 -c:v libx264 -map 0:4 -c:s:0 copy"
            << QStringList{"video #1 (h264) left out: the profile keeps one picture",
                           "audio #3 (aac) left out: the profile keeps only the first sound track",
                           "attachment #5 (ttf) left out: attachments are not kept"};
        // -an leaves the sound out with a note rather than a refusal, because the source does have
        // video.
        QTest::newRow("animated picture: no sound") << Made("v:160x120 a") << "-c:v gif -an" << ".gif" << "-map 0:0 -c:v gif -an"
                                                    << QStringList{"audio #1 (aac) left out: the profile keeps no sound"};
        QTest::newRow("audio profile, no audio") << Made("v:160x120") << "-vn -c:a libmp3lame" << ".mp3"
                                                 << "refused: the source has no audio track" << QStringList{};
        QTest::newRow("video without audio, no video") << Made("a") << "-c:v libx264 -an" << ".mp4"
                                                       << "refused: the source has no video track" << QStringList{};
        QTest::newRow("animated picture of a sound") << Made("a") << "-c:v gif -an" << ".gif"
                                                     << "refused: the source has no video track" << QStringList{};
        // Not refused: the profile also keeps sound, so the output gets only the audio stream.
        QTest::newRow("video profile keeps a sound alone") << Made("a") << "-c:v libx264 -map 0:V:0? -map 0:a?" << ".mp4"
                                                           << "-map 0:0 -c:v libx264" << QStringList{};
        // The subtitles filter follows the profile's yadif, its source path escaped for the filter
        // chain. si=0 picks the first subtitle stream. The whole -vf is quoted because the path
        // holds spaces.
        QTest::newRow("text burnt in, path escaped for the chain")
            << Made("v:160x120 a s:subrip") << "-c:v libx264 -vf yadif -map 0:V:0? -map 0:a? -map 0:s:0? -c:s burn-in"
            << ".mp4"
            << "-map 0:0 -map 0:1 -c:v libx264 -vf \"yadif,subtitles=filename=/v/it\\\\\\'s a\\, b\\\\\\\\\\\\:c.mkv:si=0\""
            << QStringList{"subtitle #2 (subrip): burnt into the picture (the first)"};
        // A picture subtitle cannot go through the subtitles filter. It is laid centred over
        // stream 1 in a filter graph, scaled to the asked size, labelled [v] and mapped in place
        // of the video.
        QTest::newRow("picture burnt in through one graph")
            << Media(DvdVob) << "-c:v libx264 -s 640x360 -map 0:V:0? -map 0:a? -map 0:s:0? -c:s burn-in" << ".mp4"
            << "-filter_complex [0:1][0:3]overlay=(W-w)/2:(H-h)/2:shortest=1,scale=640:360,setsar=1[v] -map [v] -map 0:2 -c:v libx264"
            << QStringList{"subtitle #3 (dvd_subtitle): burnt into the picture (the first)"};
        // The stream a player would show is burnt in; the others stay subtitles where the
        // container holds them.
        QTest::newRow("burn in: the default one, the first kept as text")
            << Made("v:160x120 s:subrip s:subrip:default") << "-c:v libx264 -map 0:V:0? -map 0:s:0? -c:s burn-in" << ".mp4"
            << "-map 0:0 -c:v libx264 -vf \"subtitles=filename=/v/it\\\\\\'s a\\, b\\\\\\\\\\\\:c.mkv:si=1\" -map 0:1 -c:s:0 mov_text"
            << QStringList{"subtitle #2 (subrip): burnt into the picture (the one flagged default)",
                           "subtitle #1 (subrip): converted to mov_text"};
        // Default beats forced: the ASS stream, third among the subtitles, is burnt with si=2.
        // Both others stay as mov_text.
        QTest::newRow("burn in: default wins over forced")
            << Made("v:160x120 s:subrip:forced s:subrip s:ass:default") << "-c:v libx264 -map 0:V:0? -map 0:s:0? -c:s burn-in" << ".mp4"
            << "-map 0:0 -c:v libx264 -vf \"subtitles=filename=/v/it\\\\\\'s a\\, b\\\\\\\\\\\\:c.mkv:si=2\" -map 0:1 -c:s:0 mov_text -map 0:2 -c:s:1 mov_text"
            << QStringList{"subtitle #3 (ass): burnt into the picture (the one flagged default)"};
        // WebM keeps the other subtitle as webvtt.
        QTest::newRow("burn in: forced without a default")
            << Made("v:160x120 s:subrip s:subrip:forced") << "-c:v libx264 -map 0:V:0? -map 0:s:0? -c:s burn-in" << ".webm"
            << "-map 0:0 -c:v libx264 -vf \"subtitles=filename=/v/it\\\\\\'s a\\, b\\\\\\\\\\\\:c.mkv:si=1\" -map 0:1 -c:s:0 webvtt"
            << QStringList{"subtitle #2 (subrip): burnt into the picture (the one flagged forced)"};
        // The DVD subtitle beside the burnt one cannot stay in MP4, so the output holds no
        // subtitle stream.
        QTest::newRow("burn in: a picture subtitle beside it is left out of MP4")
            << Made("v:160x120 s:dvd_subtitle s:subrip:default") << "-c:v libx264 -map 0:V:0? -map 0:s:0? -c:s burn-in" << ".mp4"
            << "-map 0:0 -c:v libx264 -vf \"subtitles=filename=/v/it\\\\\\'s a\\, b\\\\\\\\\\\\:c.mkv:si=1\""
            << QStringList{"subtitle #1 (dvd_subtitle) left out: MP4 cannot hold picture subtitles"};
        // A subtitle the profile does not map is named in the plan, not dropped silently.
        QTest::newRow("DVD profile, no subtitle row: the DVD subtitle is said to be left out")
            << Media(DvdVob) << "-c:v mpeg2video -s 720x576 -f dvd -map 0:V:0? -map 0:a?" << ".mpg"
            << "-map 0:1 -map 0:2 -c:v mpeg2video -f dvd -pix_fmt yuv420p -vf scale=720:576,setsar=64/45 -aspect 16:9"
            << QStringList{"subtitle #3 (dvd_subtitle) left out: the profile keeps no subtitles"};
        QTest::newRow("first subtitle only: the others are said to be left out")
            << Made("v:160x120 s:subrip s:ass") << "-c:v libx264 -map 0:V:0? -map 0:s:0? -c:s mov_text" << ".mp4"
            << "-map 0:0 -c:v libx264 -map 0:1 -c:s:0 mov_text"
            << QStringList{"subtitle #1 (subrip): converted to mov_text",
                           "subtitle #2 (ass) left out: the profile keeps only the first subtitle"};
        // AVI stores no start time for sound: a late sound is led in with silence, before
        // the profile's own audio filter; a copied sound cannot be filtered.
        QTest::newRow("AVI: sound led in, the volume after it")
            << Made("v:160x120 a") << "-c:v mpeg4 -c:a libmp3lame -af volume=0.5" << ".avi"
            << "-map 0:0 -map 0:1 -c:v mpeg4 -c:a libmp3lame -af aresample=async=1:first_pts=0,volume=0.5"
            << QStringList{"sound held in step with the picture: AVI stores no start time for sound, "
                           "so a sound that starts late is led in with silence"};
        // A copied sound cannot be filtered, so no lead-in is added.
        QTest::newRow("AVI copying its sound: no filter") << Made("v:160x120 a") << "-c:v mpeg4 -c:a copy" << ".avi"
                                                         << "-map 0:0 -map 0:1 -c:v mpeg4 -c:a copy" << QStringList{};
        // MP4 keeps a start time for sound, so only the profile's own -af stays.
        QTest::newRow("MP4 keeps the volume alone") << Made("v:160x120 a") << "-c:v libx264 -af volume=2" << ".mp4"
                                                    << "-map 0:0 -map 0:1 -c:v libx264 -af volume=2" << QStringList{};
        // A default MediaInfo is not Described, so the words pass through unchanged.
        QTest::newRow("no description: the words as they are")
            << MediaInfo() << "-c:v libx264 -map 0:s? -c:s mov_text" << ".mp4" << "-c:v libx264 -map 0:s? -c:s mov_text"
            << QStringList{};
        // An unknown selector is kept where it stood, and the planner's maps go in front of it.
        QTest::newRow("unknown map kept") << Made("v:160x120 a") << "-map 0:d? -c:v libx264" << ".mp4"
                                          << "-map 0:d? -c:v libx264" << QStringList{};
    }
    void plans()
    {
        QFETCH(MediaInfo, media);
        QFETCH(QString, options);
        QFETCH(QString, ext);
        QFETCH(QString, planned);
        QFETCH(QStringList, notes);
        // Every row plans with the same source path. Its apostrophe, comma, backslash and colon
        // all need escaping when a burn-in puts the path in a filter chain.
        const MediaPlan plan = PlanConversion(media, SplitOptionWords(options), ext, QStringLiteral("/v/it's a, b\\:c.mkv"));
        if (plan.Refused)
            QCOMPARE(QStringLiteral("refused: ") + plan.Reason, planned);
        else
            QCOMPARE(OptionWordsText(plan.Options).mid(1), planned);
        // The notes listed must be among the plan's notes; the plan may hold others.
        for (const QString &note : notes)
            QVERIFY2(plan.Notes.contains(note), qPrintable(plan.Notes.join(QLatin1Char('\n'))));
    }

    // A real MKV with two text subtitles and their flags, converted by the MP4 profile's
    // "Burn In": the stream the flags pick goes into the picture, the other one stays as
    // the MP4's own text subtitle.
    void burnInOfARealSource_data()
    {
        QTest::addColumn<QStringList>("flags");  // the two subtitle streams' dispositions
        QTest::addColumn<int>("burnt");          // its stream index in the source
        QTest::addColumn<QString>("kept");       // the text of the subtitle left in the output
        // Each row names the stream the flags should pick (its source index) and the text of the
        // other one, which must remain.
        QTest::newRow("second flagged default") << QStringList{"0", "default"} << 2 << "first line";
        QTest::newRow("first flagged forced") << QStringList{"forced", "0"} << 1 << "second line";
        QTest::newRow("no flags: the first") << QStringList{"0", "0"} << 1 << "second line";
        QTest::newRow("default wins over forced") << QStringList{"forced", "default"} << 2 << "first line";
    }
    void burnInOfARealSource()
    {
        QFETCH(QStringList, flags);
        QFETCH(int, burnt);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        // Each file holds one cue spanning the whole second, so whichever stream stays, its text
        // is found.
        const QString a = TestUtil::writeFile(dir.filePath("a.srt"), "1\n00:00:00,000 --> 00:00:01,000\nfirst line\n");
        const QString b = TestUtil::writeFile(dir.filePath("b.srt"), "1\n00:00:00,000 --> 00:00:01,000\nsecond line\n");
        const QString source = dir.filePath("two.mkv");
        int code = -1;
        // The dispositions are set per subtitle stream; "0" clears them.
        const QString made = TestUtil::run(QStringLiteral(ORVELLE_FFMPEG),
                                           {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:d=1", "-i", a,
                                            "-i", b, "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-c:s", "srt",
                                            "-disposition:s:0", flags[0], "-disposition:s:1", flags[1], source},
                                           &code);
        QVERIFY2(code == 0, qPrintable(made));
        const MediaInfo media = ParseMediaInfo(TestUtil::run(QStringLiteral(ORVELLE_FFMPEG), {"-hide_banner", "-i", source}));
        const MediaPlan plan = PlanConversion(
            media, SplitOptionWords("-c:v libx264 -map 0:V:0? -map 0:a? -map 0:s:0? -c:s burn-in"), ".mp4", source);
        QVERIFY(!plan.Refused);
        // Exactly one note says which stream was burnt in, and it must be the expected one.
        QVERIFY2(plan.Notes.filter(QStringLiteral("subtitle #%1 (subrip): burnt into the picture").arg(burnt)).size() == 1,
                 qPrintable(plan.Notes.join(QLatin1Char('\n'))));
        const QString output = dir.filePath("out.mp4");
        // The plan's own words are given to ffmpeg directly, so this checks that they actually
        // run.
        const QString converted = TestUtil::run(QStringLiteral(ORVELLE_FFMPEG),
                                                QStringList{"-v", "error", "-y", "-i", source} + plan.Options + QStringList{output},
                                                &code);
        QVERIFY2(code == 0, qPrintable(converted));
        QCOMPARE(TestUtil::probeEntry(output, "s", "codec_name"), QStringLiteral("mov_text"));
        // The kept subtitle is written as SRT to standard output. "line" appears once, so the
        // burnt stream was not also kept as text.
        const QString text = TestUtil::run(QStringLiteral(ORVELLE_FFMPEG), {"-v", "error", "-i", output, "-map", "0:s", "-f", "srt", "-"});
        QVERIFY2(text.contains(kept) && text.count("line") == 1, qPrintable(text));
    }

    // What Start says of the tasks it skips: how many of all, each reason once.
    void skippedTasksText_data()
    {
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        const QString audio = QStringLiteral("the source has no audio track");
        const QString video = QStringLiteral("the source has no video track");
        QTest::newRow("none") << QStringList{} << 3 << "";
        QTest::newRow("one of three") << QStringList{audio} << 3 << "1 of 3 tasks will be skipped: the source has no audio track.";
        QTest::newRow("two, one reason") << QStringList{audio, audio} << 5
                                         << "2 of 5 tasks will be skipped: the source has no audio track.";
        // With more than one reason, each is listed with its count, in order of first appearance.
        QTest::newRow("two reasons, counted") << QStringList{video, audio, video} << 4
                                              << "3 of 4 tasks will be skipped:\nthe source has no video track (2)\n"
                                                 "the source has no audio track (1)";
        // A single task and "every task" use their own wording.
        QTest::newRow("the only task") << QStringList{audio} << 1 << "The task cannot be converted: the source has no audio track.";
        QTest::newRow("every task") << QStringList{audio, audio} << 2
                                    << "None of the 2 tasks can be converted: the source has no audio track.";
    }
    void skippedTasksText()
    {
        QFETCH(QStringList, reasons);
        QFETCH(int, total);
        QTEST(SkippedTasksText(reasons, total), "text");
    }

    // Every fixed frame keeps the picture's shape: frame shape x picture share = source shape.
    void fittedPictureKeepsItsShape_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("options");
        // 6 sources across 7 frames make 42 rows, including two rotated sources and one with no
        // fixed size.
        const QStringList sources{"v:320x240", "v:720x576:64/45", "v:720x405", "v:327x241", "v:1920x1080:r90",
                                  "v:720x576:16/15:r270"};
        const QStringList frames{"-c:v mpeg2video -s 720x576 -f dvd", "-c:v mpeg4 -s 176x144", "-c:v libx264 -s 854x480",
                                 "-c:v libx264 -s 320x240", "-c:v mpeg2video -s 352x480 -f dvd",
                                 "-c:v wmv2 -s 640x360 -aspect 4:3", "-c:v libx264"};
        for (const QString &s : sources)
            for (const QString &f : frames)
                QTest::newRow(qPrintable(s + QStringLiteral(" | ") + f)) << s << f;
    }
    void fittedPictureKeepsItsShape()
    {
        QFETCH(QString, source);
        QFETCH(QString, options);
        const MediaInfo media = Made(source);
        const MediaPlan plan = PlanConversion(media, SplitOptionWords(options), QStringLiteral(".mp4"), QString());
        QVERIFY(!plan.Refused);
        const double shape = media.mainVideo()->displayAspect();
        QVERIFY2(qAbs(plan.PictureAspect / shape - 1) < 0.02,
                     qPrintable(QStringLiteral("%1 against %2: %3").arg(plan.PictureAspect).arg(shape).arg(plan.Notes.join("; "))));
        // Every planned size is even and not zero, for MP4's encoders.
        QVERIFY(plan.Width % 2 == 0 && plan.Height % 2 == 0);
        QVERIFY(plan.Width > 0);
        // The size the encoder is given is the planned one, and only once.
        QCOMPARE(plan.Options.count(QStringLiteral("-vf")), plan.Width == media.mainVideo()->uprightWidth()
                                                                     && plan.Height == media.mainVideo()->uprightHeight()
                                                                     && !options.contains(QLatin1String("-s "))
                                                                 ? 0
                                                                 : 1);
        // The size reaches the encoder only through the filter; "-s" never passes on.
        QVERIFY(!plan.Options.contains(QStringLiteral("-s")));
    }

    // ---- The plan's steps, each on its own.

    void refusalReason_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("reason");
        QTest::newRow("audio profile, video only") << "v:160x120" << "-vn -c:a libmp3lame" << ".mp3" << "the source has no audio track";
        // A profile asking for neither video nor audio is not refused.
        QTest::newRow("neither video nor audio asked for") << "v:160x120" << "-vn -an" << ".mkv" << "";
        QTest::newRow("video profile, a sound alone") << "a" << "-c:v libx264" << ".mp4" << "";
        QTest::newRow("video profile without its audio") << "a" << "-c:v libx264 -an" << ".mp4" << "the source has no video track";
        // The extension is matched without regard to case.
        QTest::newRow("animated picture by extension") << "a" << "-c:v libx264" << ".GIF" << "the source has no video track";
        QTest::newRow("animated picture by codec") << "a" << "-c:v gif" << ".mkv" << "the source has no video track";
        // Subtitle streams alone do not count as video.
        QTest::newRow("subtitles only") << "s:subrip" << "-c:v libx264" << ".mp4" << "the source has no video track";
    }
    void refusalReason()
    {
        QFETCH(QString, source);
        QFETCH(QString, options);
        QFETCH(QString, ext);
        QFETCH(QString, reason);
        QCOMPARE(RefusalReason(Made(source), ReadPlanWords(SplitOptionWords(options), ext)), reason);
    }

    void mapStreams_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("options");
        // Video, then audio, then subtitles, then the burnt stream and unknown maps, each in its
        // own list's order, not in the order of the maps.
        QTest::addColumn<QString>("mapped");  // "v.. a.. s.. burn.. ?.." by stream index
        QTest::newRow("no map: the first video and audio") << "v:160x120 a a s:subrip" << "-c:v libx264" << "v0 a1";
        // Each stream is mapped once, however many maps select it.
        QTest::newRow("every audio once") << "v:160x120 a a" << "-map 0:a:0 -map 0:a? -map 0:v:0 -map 0:V:0" << "v0 a1 a2";
        QTest::newRow("no video, no audio") << "v:160x120 a" << "-vn -an -map 0:V? -map 0:a?" << "";
        QTest::newRow("first subtitle") << "v:160x120 s:subrip s:ass" << "-map 0:s:0?" << "s1";
        QTest::newRow("every subtitle") << "v:160x120 s:subrip s:ass" << "-map 0:s?" << "s1 s2";
        // -sn wins over a subtitle map.
        QTest::newRow("no subtitles") << "v:160x120 s:subrip" << "-sn -map 0:s?" << "";
        // The ASS stream flagged default (index 2) is burnt in; the other two are kept.
        QTest::newRow("burn in: the default one, the rest kept")
            << "v:160x120 s:subrip s:ass:default s:subrip" << "-map 0:s:0? -c:s burn-in" << "s1 s3 burn2";
        QTest::newRow("burn in: nothing to burn") << "v:160x120" << "-map 0:s? -c:s burn-in" << "";
        // "-map 0:a" without "?" still maps the audio. The unknown "0:d?" is kept as written, and
        // the test adds "?" in front of it.
        QTest::newRow("unknown selector passed on") << "v:160x120 a" << "-map 0:d? -map 0:a" << "a1 ?0:d?";
    }
    void mapStreams()
    {
        QFETCH(QString, source);
        QFETCH(QString, options);
        QFETCH(QString, mapped);
        const StreamMap map = MapStreams(Made(source), ReadPlanWords(SplitOptionWords(options), QStringLiteral(".mkv")));
        QStringList text;
        for (const MediaStream &s : map.Video)
            text << QStringLiteral("v%1").arg(s.Index);
        for (const MediaStream &s : map.Audio)
            text << QStringLiteral("a%1").arg(s.Index);
        for (const MediaStream &s : map.Subtitles)
            text << QStringLiteral("s%1").arg(s.Index);
        if (map.HasBurnIn)
            text << QStringLiteral("burn%1").arg(map.BurnIn.Index);
        for (const QString &m : map.UnknownMaps)
            text << QLatin1Char('?') + m;
        QCOMPARE(text.join(QLatin1Char(' ')), mapped);
        // Subtitles count as mapped when a "0:s" selector is present and -sn is absent, even when
        // the source has none to take.
        QCOMPARE(map.SubtitlesMapped, options.contains(QLatin1String("0:s")) && !options.contains(QLatin1String("-sn")));
    }

    void planSubtitles_data()
    {
        QTest::addColumn<QString>("subtitles");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("notes");
        QTest::newRow("MKV takes SubRip as it is") << "s:subrip" << "-c:s copy" << ".mkv" << "-map 0:0 -c:s:0 copy"
                                                   << "subtitle #0 (subrip): copied";
        // ".MKV" in capitals is read like ".mkv", and MP4 text is converted to SRT.
        QTest::newRow("MKV converts MP4 text") << "s:mov_text" << "" << ".MKV" << "-map 0:0 -c:s:0 srt"
                                               << "subtitle #0 (mov_text): converted to srt";
        QTest::newRow("the codec asked for") << "s:subrip s:ass" << "-c:s ass" << ".mkv"
                                             << "-map 0:0 -c:s:0 ass -map 0:1 -c:s:1 ass"
                                             << "subtitle #0 (subrip): converted to ass|subtitle #1 (ass): converted to ass";
        // In the subtitle step, burn-in only keeps the stream as the container's text; the burning
        // itself is done in the filter chain.
        QTest::newRow("burning in keeps the others as the container's text")
            << "s:subrip" << "-c:s burn-in" << ".webm" << "-map 0:0 -c:s:0 webvtt" << "subtitle #0 (subrip): converted to webvtt";
        QTest::newRow("AVI holds no text") << "s:subrip" << "" << ".avi" << ""
                                           << "subtitle #0 (subrip) left out: AVI cannot hold text subtitles";
        // DVD pictures are copied; PGS pictures cannot go into a DVD stream.
        QTest::newRow("DVD stream holds DVD pictures") << "s:dvd_subtitle s:hdmv_pgs_subtitle" << "-f dvd" << ".mpg"
                                                       << "-map 0:0 -c:s:0 copy"
                                                       << "subtitle #0 (dvd_subtitle): copied|subtitle #1 (hdmv_pgs_subtitle) "
                                                          "left out: DVD cannot hold picture subtitles";
        QTest::newRow("neither text nor pictures") << "s:eia_608" << "" << ".mkv" << ""
                                                   << "subtitle #0 (eia_608) left out: it is neither text nor pictures "
                                                      "the program can convert";
    }
    void planSubtitles()
    {
        QFETCH(QString, subtitles);
        QFETCH(QString, options);
        QFETCH(QString, ext);
        QFETCH(QString, words);
        QFETCH(QString, notes);
        const QList<MediaStream> streams = Made(subtitles).streamsOf(MediaStream::Subtitle);
        const SubtitlePlan plan = PlanSubtitles(streams, ReadPlanWords(SplitOptionWords(options), ext));
        QCOMPARE(plan.Words.join(QLatin1Char(' ')), words);
        QCOMPARE(plan.Notes.join(QLatin1Char('|')), notes);
        // Each kept subtitle adds four words ("-map", "0:N", "-c:s:K", codec), so Kept is the word
        // count divided by 4.
        QCOMPARE(plan.Kept, int(plan.Words.size() / 4));
    }

    void fitFrame_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("encoded");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("frame");  // "WxH frame-shape picture-shape"
        // With no video to encode, the words are kept and the sizes and shapes stay 0.
        QTest::newRow("video not encoded: the words as they are")
            << "v:320x240" << "-s 640x480 -aspect 4:3" << false << "" << "-s 640x480 -aspect 4:3" << "0x0 0.00 0.00";
        // A named size such as hd720 is not read, so it passes on as it stands.
        QTest::newRow("a size the plan does not read") << "v:320x240" << "-s hd720" << true << "" << "-s hd720" << "0x0 0.00 0.00";
        // An aspect alone adds no filter; the source's size is kept and both shapes read 16:9.
        QTest::newRow("the source's size, the aspect asked for")
            << "v:320x240" << "-aspect 16:9" << true << "" << "-aspect 16:9" << "320x240 1.78 1.78";
        QTest::newRow("odd source made even") << "v:720x405" << "" << true << "scale=720:406" << "" << "720x406 1.78 1.78";
        // GIF plans no size (0x0) but still reports the shape 327/241 ≈ 1.36.
        QTest::newRow("GIF keeps an odd size") << "v:327x241" << "-c:v gif" << true << "" << "" << "0x0 1.36 1.36";
        // The frame is 176/144 ≈ 1.22 and the picture 4:3, letterboxed by 6 lines.
        QTest::newRow("letterbox") << "v:320x240" << "-s 176x144" << true << "scale=176:132,pad=176:144:0:6,setsar=1" << ""
                                   << "176x144 1.22 1.33";
        QTest::newRow("DVD: the closer flag, whole frame") << "v:320x240" << "-s 720x576 -f dvd" << true
                                                          << "scale=720:576,setsar=16/15" << "-aspect 4:3" << "720x576 1.33 1.33";
        // The same 304-wide picture as in plans_data, at a shape of 0.56 inside the 4:3 frame.
        QTest::newRow("turned upright, pillarboxed") << "v:1920x1080:r90" << "-s 720x576 -f dvd" << true
                                                     << "scale=304:576,pad=720:576:208:0,setsar=16/15" << "-aspect 4:3"
                                                     << "720x576 1.33 0.56";
    }
    void fitFrame()
    {
        QFETCH(QString, source);
        QFETCH(QString, options);
        QFETCH(bool, encoded);
        QFETCH(QString, filters);
        QFETCH(QString, words);
        QFETCH(QString, frame);
        const MediaInfo media = Made(source);
        const FramePlan plan = FitFrame(encoded ? media.mainVideo() : nullptr,
                                        ReadPlanWords(SplitOptionWords(options), QStringLiteral(".mp4")));
        QCOMPARE(plan.Filters.join(QLatin1Char(',')), filters);
        QCOMPARE(plan.Words.join(QLatin1Char(' ')), words);
        QCOMPARE(QStringLiteral("%1x%2 %3 %4").arg(plan.Width).arg(plan.Height).arg(plan.FrameAspect, 0, 'f', 2)
                     .arg(plan.PictureAspect, 0, 'f', 2),
                 frame);
    }

    void buildFilterChain_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("encodesVideo");
        QTest::addColumn<QString>("chain");    // with the frame's "setsar=1" at its end
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("notes");
        // Both -vf values are joined. yadif is moved first though given second, and the frame's
        // filters go last.
        QTest::newRow("deinterlacing first") << "v:160x120" << "-vf hue=s=0 -vf yadif" << true << "yadif,hue=s=0,setsar=1" << ""
                                             << "";
        // bwdif also goes first. si=1 is the forced stream, counted among subtitle streams, and it
        // burns in before hue.
        QTest::newRow("text burnt in after deinterlacing")
            << "v:160x120 s:ass s:subrip:forced" << "-vf hue=s=0 -vf bwdif -map 0:s? -c:s burn-in" << true
            << "bwdif,subtitles=filename=/v/a.mkv:si=1,hue=s=0,setsar=1" << ""
            << "subtitle #2 (subrip): burnt into the picture (the one flagged forced)";
        // Picture subtitles produce an overlay instead of a chain entry; the chain keeps only the
        // frame's filter.
        QTest::newRow("pictures laid over") << "v:160x120 a s:dvd_subtitle" << "-map 0:s:0 -c:s burn-in" << true << "setsar=1"
                                            << "[0:0][0:2]overlay=(W-w)/2:(H-h)/2:shortest=1"
                                            << "subtitle #2 (dvd_subtitle): burnt into the picture (the first)";
        QTest::newRow("neither text nor pictures") << "v:160x120 s:eia_608" << "-map 0:s -c:s burn-in" << true << "setsar=1"
                                                   << "" << "subtitle #1 (eia_608) left out: it cannot be burnt in";
        QTest::newRow("nothing to burn in") << "v:160x120" << "-map 0:s? -c:s burn-in" << true << "setsar=1" << ""
                                            << "no subtitle to burn in";
        // With the video copied, nothing is burnt and no note is written.
        QTest::newRow("video copied: nothing burnt") << "v:160x120 s:subrip" << "-map 0:s -c:s burn-in" << false << "setsar=1"
                                                     << "" << "";
    }
    void buildFilterChain()
    {
        QFETCH(QString, source);
        QFETCH(QString, options);
        QFETCH(bool, encodesVideo);
        QFETCH(QString, chain);
        QFETCH(QString, overlay);
        QFETCH(QString, notes);
        const MediaInfo media = Made(source);
        const PlanWords words = ReadPlanWords(SplitOptionWords(options), QStringLiteral(".mkv"));
        // The frame's filters are given as "setsar=1", which is why each expected chain ends with
        // it.
        const FilterPlan plan = BuildFilterChain(media, words, MapStreams(media, words), {QStringLiteral("setsar=1")},
                                                 encodesVideo, QStringLiteral("/v/a.mkv"));
        QCOMPARE(plan.Chain.join(QLatin1Char(',')), chain);
        QCOMPARE(plan.Overlay, overlay);
        QCOMPARE(plan.Notes.join(QLatin1Char('|')), notes);
    }
};

QTEST_GUILESS_MAIN(TestMediaPlan)
#include "tst_mediaplan.moc"
