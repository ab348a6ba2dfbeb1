// Every shipped profile at its defaults (and its "Burn In" subtitle pick) over a set of small
// real sources with what trips converters up: picture subtitles (DVD, DVB), text subtitles,
// odd frame sizes, no stored pixel shape, anamorphic 16:9, a rotated phone clip, no audio, no
// video. Each task runs through the batch run with real ffmpeg and either completes with an
// output that decodes, lasts as long as its source and holds the streams and the shape its
// plan names, or is refused before the encoder starts for a reason that is true of its source.
#include "conversion/batchrun.h"
#include "conversion/encoderargs.h"
#include "conversion/conversionplan.h"
#include "conversion/mediainfo.h"
#include "profiles/editorrows.h"
#include "profiles/profiles.h"
#include "runhelpers.h"
#include "shell/apperror.h"
#include "testutil.h"

#include <QtTest>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One source of the set as both tools see it. `media` comes from ffmpeg's text and drives the
// plan. The counts and `seconds` come from ffprobe, and the refusal and length checks use them.
struct Fixture
{
    QString path;
    MediaInfo media;   // as the encoder describes it
    int videos = 0, audios = 0;  // as ffprobe counts them
    double seconds = 0;
};

// "16:9", "64/45": the ratio; 0 when there is none.
double Ratio(const QString &text)
{
    // The colon becomes a slash so that "16:9" and "64/45" split alike: "16:9" gives 16/9, about
    // 1.778. Anything that is not two parts, or has a zero second part, gives 0. A stored "0:1"
    // also gives 0, which CheckOutput then treats as square pixels.
    const QStringList p = QString(text).replace(QLatin1Char(':'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (p.size() != 2 || p[1].toDouble() == 0)
        return 0;
    return p[0].toDouble() / p[1].toDouble();
}

// The streams of one ffprobe run as raw JSON objects, sorted by type. ProbeFile always overwrites
// `seconds`, and a missing format duration reads as 0.
struct Probed
{
    QList<QJsonObject> video, audio, subtitles;
    double seconds = -1;
};

// With `countFrames`, ffprobe decodes the whole file to fill nb_read_frames and nb_read_packets.
// That is slower, so it is only asked for when checking outputs; the fixtures are probed without
// it.
Probed ProbeFile(const QString &path, bool countFrames)
{
    QStringList args{"-v", "error"};
    if (countFrames)
        args << "-count_frames" << "-count_packets";
    // Only what the checks read is asked for: each stream's codec, size and sample aspect ratio,
    // its frame and packet counts, the attached_pic flag, and the container's duration.
    args << "-show_entries"
         << "stream=codec_type,codec_name,width,height,sample_aspect_ratio,nb_read_frames,nb_read_packets:stream_disposition=attached_pic:"
            "format=duration"
         << "-of" << "json" << path;
    const QJsonObject o = QJsonDocument::fromJson(TestUtil::run(QStringLiteral(ORVELLE_FFPROBE), args).toUtf8()).object();
    Probed p;
    for (const QJsonValue &v : o.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = v.toObject();
        const QString type = s.value(QStringLiteral("codec_type")).toString();
        // A video stream flagged attached_pic (cover art) is not counted as a picture stream. Data
        // and attachment streams land in no list at all.
        if (type == QLatin1String("video")
            && s.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 0)
            p.video << s;
        else if (type == QLatin1String("audio"))
            p.audio << s;
        else if (type == QLatin1String("subtitle"))
            p.subtitles << s;
    }
    p.seconds = o.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return p;
}

// What is wrong with a completed cell; empty when nothing is.
QString CheckOutput(const QString &output, const Fixture &source, const MediaPlan &plan)
{
    // Every later check probes the file, so a missing output ends the check here with a single
    // problem.
    if (!QFileInfo(output).isFile())
        return QStringLiteral("no output file");
    const Probed out = ProbeFile(output, true);
    QStringList problems;
    // A planned count below zero means the plan names no number for that type, and it is not
    // checked. For example, a plan with AudioStreams 1 and an output with none gives "0 audio
    // streams, planned 1".
    const auto count = [&](const char *what, int got, int want) {
        if (want >= 0 && got != want)
            problems << QStringLiteral("%1 %2 streams, planned %3").arg(got).arg(QLatin1String(what)).arg(want);
    };
    count("video", out.video.size(), plan.VideoStreams);
    count("audio", out.audio.size(), plan.AudioStreams);
    count("subtitle", out.subtitles.size(), plan.SubtitleStreams);
    // Each stream in the output must yield at least one frame when decoded. A stream that reads as
    // N/A or 0 counts as not decoding.
    for (const QList<QJsonObject> *list : {&out.video, &out.audio, &out.subtitles}) {
        for (const QJsonObject &s : *list) {
            // ffprobe counts no frames of picture subtitles (it leaves the count out): their
            // packets then.
            const QString frames = s.value(QStringLiteral("nb_read_frames")).toString();
            // The packet count stands in only for subtitles. A video or audio stream with no frame
            // count still fails, because an empty string converts to 0.
            const QString counted = (frames.isEmpty() || frames == QLatin1String("N/A")) && list == &out.subtitles
                                        ? s.value(QStringLiteral("nb_read_packets")).toString()
                                        : frames;
            if (counted.toInt() <= 0)
                problems << s.value(QStringLiteral("codec_name")).toString() + QStringLiteral(" does not decode");
        }
    }
    // The allowed gap is the larger of 0.3 s and a tenth of the source. For the one-second
    // fixtures that is 0.3 s, so a 1.02 s source accepts 0.72 to 1.32 s.
    if (qAbs(out.seconds - source.seconds) > qMax(0.3, source.seconds * 0.1))
        problems << QStringLiteral("lasts %1 s, the source %2 s").arg(out.seconds).arg(source.seconds);
    // The shape is checked only when the output has video and the plan fixed a frame shape. Plans
    // that leave the frame alone carry no FrameAspect above zero.
    if (!out.video.isEmpty() && plan.FrameAspect > 0) {
        const QJsonObject &v = out.video.first();
        double sar = Ratio(v.value(QStringLiteral("sample_aspect_ratio")).toString());
        // A stream with no stored pixel shape, or a zero one, is taken as square.
        if (sar <= 0)
            sar = 1;
        // The shown shape is width × SAR / height. For 720x576 at SAR 64/45: 720 × 1.4222 / 576 ≈
        // 1.778, which is 16:9.
        const double shown = v.value(QStringLiteral("width")).toInt() * sar / v.value(QStringLiteral("height")).toInt();
        // The tolerance is 2 % either way, which absorbs the even-size rounding, for instance
        // 720x405 becoming 720x406.
        if (qAbs(shown / plan.FrameAspect - 1) > 0.02)
            problems << QStringLiteral("shown at %1 (%2x%3 SAR %4), planned %5")
                            .arg(shown, 0, 'f', 3)
                            .arg(v.value(QStringLiteral("width")).toInt())
                            .arg(v.value(QStringLiteral("height")).toInt())
                            .arg(v.value(QStringLiteral("sample_aspect_ratio")).toString())
                            .arg(plan.FrameAspect, 0, 'f', 3);
        // The picture inside the frame keeps the source's upright shape.
        const double want = source.media.mainVideo()->displayAspect();
        // The check is against the source's upright display shape, so a phone clip turned by 90
        // degrees must keep its tall shape inside a wide frame.
        if (qAbs(plan.PictureAspect / want - 1) > 0.02)
            problems << QStringLiteral("picture planned at %1, the source is %2").arg(plan.PictureAspect).arg(want);
    }
    // An empty string means no problem; everyProfileOverTheSet counts that cell as clean.
    return problems.join(QStringLiteral("; "));
}

}  // namespace

// initTestCase builds the fixture set once, and everyProfileOverTheSet then picks sources by their
// position in m_set. The order of the names in initTestCase therefore fixes the indices used in
// both places.
class TestMediaConversions : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The application folder TestUtil makes inside m_dir. Its Profiles folder supplies the .apf
    // files, and it holds the file given to the run as EncoderPath.
    QString m_appDir;
    QString m_fixtures;  // a folder whose name needs escaping in a filter chain
    // Filled in the order of the name list in initTestCase. Index 0 is the DVD source, 1 the TV
    // recording and 2 the text subtitles, which are the three the "Burn In" pick runs over.
    QList<Fixture> m_set;

    // Runs ffmpeg without the banner, printing errors only and overwriting outputs. On a nonzero
    // exit it prints ffmpeg's text as a warning, so a failing QVERIFY shows why the fixture could
    // not be made.
    bool ffmpeg(const QStringList &args)
    {
        int code = -1;
        const QString text = TestUtil::run(QStringLiteral(ORVELLE_FFMPEG),
                                           QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args, &code);
        if (code != 0)
            qWarning("%s", qPrintable(text));
        return code == 0;
    }
    // m_fixtures ends in a slash, so a bare file name can be appended.
    QString at(const QString &name) const { return m_fixtures + name; }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, so without spumux the conversions
        // are not run at all.
        if (QStandardPaths::findExecutable(QStringLiteral("spumux")).isEmpty())
            QSKIP("spumux (Debian package dvdauthor) is needed for the DVD subtitle source");
        m_appDir = TestUtil::makeAppDir(m_dir, true);
        // The apostrophe, comma and brackets all have meaning in a filter chain. Any burnt-in
        // subtitle path from this folder must therefore be escaped correctly, or the run fails.
        m_fixtures = m_dir.filePath(QStringLiteral("it's a, [set]")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(m_fixtures));
        // A one-second 440 Hz tone at 48 kHz; each fixture lasts about one second, which the
        // duration check relies on.
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};
        const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        // `extra` is appended inside the lavfi source's argument, so it can chain a filter such as
        // ",setsar=0" onto the test picture.
        const auto picture = [](const QString &size, const QString &extra = QString()) {
            return QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=25:duration=1%2").arg(size, extra)};
        };
        // One text cue from 0 to 0.8 s, inside the one-second clip.
        const QString srt = TestUtil::writeFile(at("words.srt"), "1\n00:00:00,000 --> 00:00:00,800\nFirst words\n\n");

        // A DVD title set's video with a picture subtitle added by spumux.
        QVERIFY(ffmpeg(picture("720x576") + tone + QStringList{"-target", "pal-dvd", "-aspect", "4:3", at("plain.mpg")}));
        // A white bar on black, black made transparent: a subtitle the decoder draws.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=black:size=720x576,drawbox=x=100:y=450:w=300:h=40:color=white:t=fill",
                        "-frames:v", "1", "-pix_fmt", "rgb24", at("sub.png")}));
        // The subtitle is shown from 0 to 0.8 s from sub.png, with black as the transparent
        // colour.
        TestUtil::writeFile(at("sub.xml"), "<subpictures><stream><spu start=\"00:00:00.00\" end=\"00:00:00.80\" "
                                           "image=\"sub.png\" transparent=\"000000\"/></stream></subpictures>\n");
        // spumux reads the MPEG stream from standard input and writes the muxed result to standard
        // output. The working folder is the fixture folder so that the relative sub.xml and
        // sub.png names resolve.
        QProcess spumux;
        spumux.setWorkingDirectory(m_fixtures);
        spumux.setStandardInputFile(at("plain.mpg"));
        spumux.setStandardOutputFile(at("dvd.vob"));
        spumux.start(QStringLiteral("spumux"), {"-s", "0", "sub.xml"});
        // The step fails both on a timeout of 60 s and on a nonzero exit.
        QVERIFY(spumux.waitForFinished(60000) && spumux.exitCode() == 0);
        // A TV recording: the same pictures as a DVB subtitle in a transport stream.
        QVERIFY(ffmpeg({"-i", at("dvd.vob"), "-map", "0:v", "-map", "0:a", "-map", "0:s", "-c:v", "copy", "-c:a", "copy",
                        "-c:s", "dvbsub", at("tv.ts")}));
        // Three inputs (test picture, tone, SRT file), each mapped, so the MKV holds video, audio
        // and a SubRip stream.
        QVERIFY(ffmpeg(picture("160x120") + tone + QStringList{"-i", srt, "-map", "0", "-map", "1", "-map", "2"} + h264
                       + QStringList{"-c:a", "aac", "-c:s", "srt", at("text subtitles.mkv")}));
        // MPEG-2 at 720x405: an odd height, which even-size encoders need rounded.
        QVERIFY(ffmpeg(picture("720x405") + tone + QStringList{"-map", "0", "-map", "1", "-c:v", "mpeg2video", "-c:a", "mp2", at("odd 720x405.mkv")}));
        // Both sides odd.
        QVERIFY(ffmpeg(picture("327x241") + tone + QStringList{"-map", "0", "-map", "1", "-c:v", "mpeg2video", "-c:a", "mp2", at("odd 327x241.mkv")}));
        // Cinepak in AVI stores no pixel shape: square pixels.
        QVERIFY(ffmpeg(picture("320x240", ",setsar=0") + tone + QStringList{"-map", "0", "-map", "1", "-c:v", "cinepak", "-c:a", "pcm_s16le", at("no aspect.avi")}));
        // 720x576 at SAR 64/45 displays as 16:9, the anamorphic case.
        QVERIFY(ffmpeg(picture("720x576", ",setsar=64/45") + tone + QStringList{"-map", "0", "-map", "1"} + h264
                       + QStringList{"-c:a", "aac", at("anamorphic.mkv")}));
        QVERIFY(ffmpeg(picture("160x120") + tone + QStringList{"-map", "0", "-map", "1"} + h264 + QStringList{"-c:a", "aac", at("upright.mp4")}));
        // The streams are copied, so only the rotate tag of 90 is added. The check below accepts
        // any rotation that turns the picture sideways.
        QVERIFY(ffmpeg({"-i", at("upright.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", at("phone.mov")}));
        // No tone input: a source with no audio, for the audio-only profiles' refusal.
        QVERIFY(ffmpeg(picture("160x120") + h264 + QStringList{at("video only.mp4")}));
        // Only the tone: a source with no video.
        QVERIFY(ffmpeg(tone + QStringList{"-c:a", "libmp3lame", at("audio only.mp3")}));

        // This order sets the indices 0 to 9 that the checks below and the "Burn In" pick refer
        // to.
        for (const QString name : {"dvd.vob", "tv.ts", "text subtitles.mkv", "odd 720x405.mkv", "odd 327x241.mkv",
                                   "no aspect.avi", "anamorphic.mkv", "phone.mov", "video only.mp4", "audio only.mp3"}) {
            Fixture f;
            f.path = at(name);
            // ffmpeg's own description from "-i" with no output. The exit code is not checked,
            // only whether ParseMediaInfo could read a description.
            f.media = ParseMediaInfo(TestUtil::run(QStringLiteral(ORVELLE_FFMPEG), {"-hide_banner", "-i", f.path}));
            QVERIFY2(f.media.Described, qPrintable(name));
            // Frames are not counted here; only the stream counts and duration are needed.
            const Probed p = ProbeFile(f.path, false);
            f.videos = p.video.size();
            f.audios = p.audio.size();
            f.seconds = p.seconds;
            m_set << f;
        }
        // The set holds what it is meant to.
        QCOMPARE(m_set[0].media.streamsOf(MediaStream::Subtitle).value(0).Codec, QStringLiteral("dvd_subtitle"));
        QCOMPARE(m_set[1].media.streamsOf(MediaStream::Subtitle).value(0).Codec, QStringLiteral("dvb_subtitle"));
        QCOMPARE(m_set[2].media.streamsOf(MediaStream::Subtitle).value(0).Codec, QStringLiteral("subrip"));
        QCOMPARE(m_set[5].media.mainVideo()->SarNum, 0);
        QCOMPARE(m_set[6].media.mainVideo()->SarNum, 64);
        // Modulo 180 accepts both 90 and 270, since a rotation stored as side data can read back
        // as its negative.
        QCOMPARE(m_set[7].media.mainVideo()->Rotation % 180, 90);
        QCOMPARE(m_set[8].audios, 0);
        QCOMPARE(m_set[9].videos, 0);
    }

    // Each profile runs once at its defaults over all ten sources, and again with "Burn In" where
    // its advanced rows offer it. Every cell is collected as clean, refused or failed, and all
    // failures are reported together at the end instead of stopping at the first.
    void everyProfileOverTheSet()
    {
        const QString folder = m_appDir + QStringLiteral("Profiles/");
        const QStringList files = ListFilesByExt(folder, QStringLiteral(".apf"));
        // The test expects at least 11 shipped profiles.
        QVERIFY(files.size() >= 11);
        int clean = 0, refused = 0;
        QStringList failures;
        for (const QString &file : files) {
            // The three editors are filled from the profile file, and `ext` receives its output
            // extension.
            EditorRows video, audio, advanced;
            const ProfileEditors editors{&video, &audio, &advanced};
            QString ext;
            try {
                LoadProfileIntoEditors(folder + file, editors, &ext, false);
            } catch (const AppError &e) {
                // A profile that cannot load fails the whole test at once, since none of its cells
                // could be built.
                QFAIL(qPrintable(e.text()));
            }
            // The defaults over the whole set; "Burn In" over the sources with subtitles.
            QList<QPair<QString, QList<int>>> picks{{QString(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
            // The defaults pick comes first in the list. The Subtitles value set for "Burn In"
            // below therefore never leaks into the default run.
            for (int r = 0; r < advanced.rowCount(); ++r) {
                if (advanced.row(r).items.contains(QStringLiteral("Burn In")))
                    picks.append({QStringLiteral("Burn In"), {0, 1, 2}});
            }
            for (const auto &pick : picks) {
                if (!pick.first.isEmpty())
                    advanced.setValue(QStringLiteral("Subtitles"), pick.first);
                QString options;
                // The option words are rebuilt from the editors for each pick, so the "Burn In"
                // value set just above is included.
                BuildEncoderOptions(folder + file, editors, options, false);
                const QString label = file + (pick.first.isEmpty() ? QString() : QStringLiteral(" | Subtitles = ") + pick.first);
                // Each profile and pick gets its own output folder, named by the profile's index
                // with "b" for "Burn In". Outputs of the same source and extension then never
                // overwrite each other.
                const QString out = m_dir.filePath(QStringLiteral("out/%1%2/").arg(files.indexOf(file)).arg(pick.first.isEmpty() ? "" : "b"));
                QVERIFY(QDir().mkpath(out));

                TaskList tasks;
                // Tasks are added in the order of pick.second, so task row r belongs to
                // m_set[pick.second[r]], as the check loop assumes.
                for (int i : pick.second)
                    RunHelpers::addTask(tasks, m_set[i].path, RunHelpers::probeDurationText(m_set[i].path), ext);
                BatchRun run(tasks);
                QHash<int, QString> outputs;
                QEventLoop loop;
                // Outputs are kept by task row, as taskFinished reports them.
                connect(&run, &BatchRun::taskFinished, &loop,
                        [&](int row, const QString &, const QString &output) { outputs[row] = output; });
                // loop.exec() below blocks until runFinished, so every task has ended before the
                // cells are checked.
                connect(&run, &BatchRun::runFinished, &loop, [&] { loop.quit(); });
                BatchRunConfig config;
                config.EncoderPath = m_appDir + QStringLiteral("wmaspi.dll");
                config.OutputFolder = out;
                config.OutputExt = ext;
                config.RunOptions = options;
                config.RenameSetting = [] { return true; };
                // With PlanStreams on, the run makes its own plan for each task; its log is
                // compared with the plan made here.
                config.PlanStreams = true;
                QVERIFY(run.start(config));
                loop.exec();

                for (int row = 0; row < tasks.count(); ++row) {
                    const Fixture &source = m_set[pick.second[row]];
                    const QString cell = label + QStringLiteral(" | ") + QFileInfo(source.path).fileName();
                    // The test makes the same plan the run should: same description, same option
                    // words, same extension, and the source path passed through EncoderPathArg.
                    const MediaPlan plan = PlanConversion(source.media, SplitOptionWords(options), ext,
                                                          EncoderPathArg(source.path));
                    // The status is read from column 2 of the task list.
                    const QString status = tasks.cell(row, 2);
                    const TaskLogRecord *log = run.taskLog(source.path);
                    // A refusal counts only if all of these hold: the task ended in Error, the run
                    // gave the plan's reason, the reason is true of the source's stream counts, no
                    // output file exists, and the log holds no ffmpeg version banner, which shows
                    // the encoder never started. A missing log also fails the cell.
                    if (plan.Refused) {
                        // Refused before the encoder started, for a reason true of the source.
                        const bool trueReason =
                            (plan.Reason == QLatin1String("the source has no audio track") && source.audios == 0)
                            || (plan.Reason == QLatin1String("the source has no video track") && source.videos == 0);
                        if (status == TaskStatus::Error && run.failureReason(source.path) == plan.Reason && trueReason
                            && !QFileInfo::exists(outputs.value(row)) && log && !log->Output.text().contains("ffmpeg version"))
                            ++refused;
                        else
                            failures << cell + QStringLiteral(": refusal \"%1\" not kept: %2").arg(plan.Reason, status);
                        continue;
                    }
                    // Any status other than Complete is a failure in itself, reported with the
                    // run's reason.
                    QString problem = status == TaskStatus::Complete ? CheckOutput(outputs.value(row), source, plan)
                                                                     : status + QStringLiteral(": ") + run.failureReason(source.path);
                    // A good output is not enough: the run's logged plan lines must also equal the
                    // plan made here.
                    if (problem.isEmpty() && log && log->Plan != plan.lines())
                        problem = QStringLiteral("the run planned otherwise: ") + log->Plan.join(QStringLiteral("; "));
                    if (problem.isEmpty())
                        ++clean;
                    else
                        failures << cell + QStringLiteral(": ") + problem + QStringLiteral("\n    ")
                                        + (log ? log->CommandLine : QString()) + QStringLiteral("\n    ")
                                        + plan.lines().join(QStringLiteral("; "));
                }
            }
        }
        qInfo("conversions: %d clean, %d refused, %d failed", clean, refused, int(failures.size()));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY(refused >= 2);  // MP3 of the silent clip, the animated picture of the sound
    }
};

int main(int argc, char **argv)
{
    // QTEST_FUNCTION_TIMEOUT is in milliseconds, so this is 40 minutes for the whole profile
    // sweep, unless the environment already sets a value.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "2400000");
    // The application object provides the event loop that BatchRun and the ffmpeg processes need.
    QCoreApplication app(argc, argv);
    TestMediaConversions test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mediaconversions.moc"
