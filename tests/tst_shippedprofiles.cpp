// Every shipped profile converts a real clip with ffmpeg: with its defaults, and with each
// caption of each pick list chosen in turn. The output must decode and show what the
// options asked for (codec, size, frame rate, sample rate, channels, streams present) and
// keep what the source has: every audio track, the subtitles where the profile keeps
// them, the picture's displayed aspect.
#include "profiles/profiles.h"
#include "shell/apperror.h"
#include "testutil.h"

#include <QtTest>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <functional>
#include <memory>

namespace {

// What a source holds, as the checks compare it.
struct Source
{
    QString path;
    int audioTracks = 0;
    int subtitleTracks = 0;
    double aspect = 0;  // displayed width / height
};

struct Conversion
{
    QString label;        // profile | what was chosen
    QStringList options;  // the built options, split at blanks as the run does
    QString output;
    int exitCode = -1;
    QString encoderText;
    QString probeText;
};

// ffprobe's codec name for the encoders the profiles use.
QString CodecOf(const QString &encoder)
{
    static const QHash<QString, QString> names{
        {"libx264", "h264"},       {"libx265", "hevc"},   {"libvpx-vp9", "vp9"},   {"libvpx", "vp8"},
        {"mpeg4", "mpeg4"},        {"wmv1", "wmv1"},      {"wmv2", "wmv2"},        {"mpeg2video", "mpeg2video"},
        {"prores_ks", "prores"},   {"mjpeg", "mjpeg"},    {"gif", "gif"},          {"aac", "aac"},
        {"libmp3lame", "mp3"},     {"ac3", "ac3"},        {"mp2", "mp2"},          {"libopus", "opus"},
        {"libvorbis", "vorbis"},   {"wmav1", "wmav1"},    {"wmav2", "wmav2"},      {"pcm_s16le", "pcm_s16le"}};
    return names.value(encoder, QStringLiteral("(unknown encoder %1)").arg(encoder));
}

// "16:9", "64/45", "25": the ratio, 0 when there is none.
double Rate(const QString &text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        return Rate(text.left(colon) + QLatin1Char('/') + text.mid(colon + 1));
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return text.toDouble();
    const double den = text.mid(slash + 1).toDouble();
    return den == 0 ? 0 : text.left(slash).toDouble() / den;
}

// ffprobe's subtitle codec name for what "-c:s" asks.
QString SubtitleCodecOf(const QString &encoder)
{
    return encoder == QLatin1String("srt") ? QStringLiteral("subrip") : encoder;
}

// The streams of a probed file by type; a data stream (a DVD's navigation packets) is none.
struct Streams
{
    QJsonObject video;
    QList<QJsonObject> audio, subtitles;
};
Streams StreamsOf(const QString &probeText)
{
    Streams st;
    const QJsonObject probe = QJsonDocument::fromJson(probeText.toUtf8()).object();
    for (const QJsonValue &s : probe.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = s.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("video") && st.video.isEmpty())
            st.video = stream;
        else if (type == QLatin1String("audio"))
            st.audio << stream;
        else if (type == QLatin1String("subtitle"))
            st.subtitles << stream;
    }
    return st;
}

// The displayed width / height of a probed video stream (square pixels when unknown).
double DisplayAspect(const QJsonObject &video)
{
    const double height = video.value(QStringLiteral("height")).toInt();
    double sar = Rate(video.value(QStringLiteral("sample_aspect_ratio")).toString());
    if (sar <= 0)
        sar = 1;
    return height > 0 ? video.value(QStringLiteral("width")).toInt() * sar / height : 0;
}

// What is wrong with a conversion's output, judged by its options and its source; empty
// when nothing is.
QString Check(const Conversion &c, const Source &source)
{
    if (c.exitCode != 0)
        return QStringLiteral("ffmpeg exited with %1: %2").arg(c.exitCode).arg(c.encoderText.right(600));
    const Streams streams = StreamsOf(c.probeText);
    const QJsonObject &video = streams.video;
    const QJsonObject audio = streams.audio.value(0);
    const QStringList &o = c.options;
    const auto option = [&](const QString &name) {
        const int i = o.indexOf(name);
        return i >= 0 && i + 1 < o.size() ? o[i + 1] : QString();
    };
    QStringList problems;
    const bool wantVideo = !o.contains(QStringLiteral("-vn"));
    // Without a map ffmpeg takes one audio track; "0:a?" maps them all.
    int wantAudio = o.contains(QStringLiteral("-an")) ? 0 : qMin(source.audioTracks, 1);
    if (wantAudio && o.contains(QStringLiteral("0:a?")))
        wantAudio = source.audioTracks;
    // Subtitles only where the profile maps them, in the codec it asks (or as they are).
    const int wantSubtitles = o.contains(QStringLiteral("0:s?")) ? source.subtitleTracks : 0;
    if (wantVideo != !video.isEmpty())
        problems << QStringLiteral("video stream %1").arg(wantVideo ? "missing" : "present");
    if (streams.audio.size() != wantAudio)
        problems << QStringLiteral("%1 audio tracks, wanted %2").arg(streams.audio.size()).arg(wantAudio);
    if (streams.subtitles.size() != wantSubtitles)
        problems << QStringLiteral("%1 subtitle tracks, wanted %2").arg(streams.subtitles.size()).arg(wantSubtitles);
    QList<QJsonObject> all = streams.audio + streams.subtitles;
    if (!video.isEmpty())
        all << video;
    for (const QJsonObject &s : all) {
        if (s.value(QStringLiteral("nb_read_frames")).toString().toInt() <= 0)
            problems << QStringLiteral("%1 does not decode").arg(s.value(QStringLiteral("codec_type")).toString());
    }
    const QString subtitleCodec = option(QStringLiteral("-c:s"));
    for (const QJsonObject &s : streams.subtitles) {
        const QString codec = s.value(QStringLiteral("codec_name")).toString();
        if (subtitleCodec != QLatin1String("copy") && codec != SubtitleCodecOf(subtitleCodec))
            problems << QStringLiteral("subtitle codec %1, wanted %2").arg(codec, subtitleCodec);
    }
    if (!video.isEmpty()) {
        const QString codec = option(QStringLiteral("-c:v"));
        if (!codec.isEmpty() && video.value(QStringLiteral("codec_name")).toString() != CodecOf(codec))
            problems << QStringLiteral("video codec %1, wanted %2").arg(video.value(QStringLiteral("codec_name")).toString(), codec);
        const QString size = option(QStringLiteral("-s"));
        const QString got = QStringLiteral("%1x%2").arg(video.value(QStringLiteral("width")).toInt())
                                .arg(video.value(QStringLiteral("height")).toInt());
        if (!size.isEmpty() && got != size)
            problems << QStringLiteral("size %1, wanted %2").arg(got, size);
        // The picture keeps its displayed shape unless an aspect is asked for.
        const QString aspect = option(QStringLiteral("-aspect"));
        const double wantAspect = aspect.isEmpty() ? source.aspect : Rate(aspect);
        const double gotAspect = DisplayAspect(video);
        if (qAbs(gotAspect - wantAspect) > wantAspect * 0.02)
            problems << QStringLiteral("displayed aspect %1 (%2x%3, pixels %4), wanted %5")
                            .arg(gotAspect, 0, 'f', 3)
                            .arg(video.value(QStringLiteral("width")).toInt())
                            .arg(video.value(QStringLiteral("height")).toInt())
                            .arg(video.value(QStringLiteral("sample_aspect_ratio")).toString())
                            .arg(wantAspect, 0, 'f', 3);
        const QString rate = option(QStringLiteral("-r"));
        if (!rate.isEmpty()) {
            const double want = Rate(rate);
            const double r = Rate(video.value(QStringLiteral("r_frame_rate")).toString());
            const double avg = Rate(video.value(QStringLiteral("avg_frame_rate")).toString());
            if (qAbs(r - want) > want * 0.01 && qAbs(avg - want) > want * 0.01)
                problems << QStringLiteral("frame rate %1, wanted %2")
                                .arg(video.value(QStringLiteral("r_frame_rate")).toString(), rate);
        }
    }
    if (!audio.isEmpty()) {
        const QString codec = option(QStringLiteral("-c:a"));
        if (!codec.isEmpty() && audio.value(QStringLiteral("codec_name")).toString() != CodecOf(codec))
            problems << QStringLiteral("audio codec %1, wanted %2").arg(audio.value(QStringLiteral("codec_name")).toString(), codec);
        const QString sampleRate = option(QStringLiteral("-ar"));
        if (!sampleRate.isEmpty() && audio.value(QStringLiteral("sample_rate")).toString() != sampleRate)
            problems << QStringLiteral("sample rate %1, wanted %2").arg(audio.value(QStringLiteral("sample_rate")).toString(), sampleRate);
        const QString channels = option(QStringLiteral("-ac"));
        if (!channels.isEmpty() && QString::number(audio.value(QStringLiteral("channels")).toInt()) != channels)
            problems << QStringLiteral("%1 channels, wanted %2").arg(audio.value(QStringLiteral("channels")).toInt()).arg(channels);
    }
    return problems.join(QStringLiteral("; "));
}

// Runs the conversions, two at a time: ffmpeg, then ffprobe on its output.
class Runner : public QObject
{
public:
    explicit Runner(QList<Conversion> &jobs, const QString &source) : m_jobs(jobs), m_source(source) {}
    void run()
    {
        QEventLoop loop;
        m_done = [&loop] { loop.quit(); };
        for (int i = 0; i < 2; ++i)
            next();
        if (m_running > 0)
            loop.exec();
    }

private:
    void next()
    {
        if (m_next >= m_jobs.size()) {
            if (m_running == 0)
                m_done();
            return;
        }
        const int i = m_next++;
        ++m_running;
        Conversion &c = m_jobs[i];
        QStringList args{"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", m_source};
        args << c.options << c.output;
        start(QStringLiteral(ORVELLE_FFMPEG), args, [this, i](int code, const QString &text) {
            Conversion &c = m_jobs[i];
            c.exitCode = code;
            c.encoderText = text;
            if (code != 0) {
                finish();
                return;
            }
            start(QStringLiteral(ORVELLE_FFPROBE),
                  {"-v", "error", "-count_frames", "-show_entries",
                   "stream=codec_type,codec_name,width,height,sample_aspect_ratio,r_frame_rate,avg_frame_rate,"
                   "sample_rate,channels,nb_read_frames",
                   "-of", "json", c.output},
                  [this, i](int, const QString &probe) {
                      m_jobs[i].probeText = probe;
                      QFile::remove(m_jobs[i].output);
                      finish();
                  });
        });
    }
    void finish()
    {
        --m_running;
        next();
        if (m_running == 0 && m_next >= m_jobs.size())
            m_done();
    }
    void start(const QString &program, const QStringList &args, std::function<void(int, const QString &)> then)
    {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setStandardInputFile(QProcess::nullDevice());
        connect(p, &QProcess::finished, this, [p, then](int code, QProcess::ExitStatus status) {
            const QString text = QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError());
            p->deleteLater();
            then(status == QProcess::NormalExit ? code : -1, text);
        });
        connect(p, &QProcess::errorOccurred, this, [p, then](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) {
                p->deleteLater();
                then(-1, QStringLiteral("could not start"));
            }
        });
        p->start(program, args);
    }

    QList<Conversion> &m_jobs;
    QString m_source;
    int m_next = 0;
    int m_running = 0;
    std::function<void()> m_done;
};

}  // namespace

class TestShippedProfiles : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_folder;
    Source m_tracks;       // two audio tracks and a text subtitle track
    Source m_anamorphic;   // 720x576 shown at 16:9, one audio track
    Source m_videoOnly;    // no audio, no subtitles

    // A source made by ffmpeg from its inputs (each "-f lavfi -i ..." or a file), all mapped;
    // it lasts as long as its longest input.
    bool makeSource(Source &source, const QString &name, const QStringList &inputs, const QStringList &options)
    {
        source.path = m_dir.filePath(name);
        QStringList args{"-hide_banner", "-loglevel", "error", "-y"};
        args << inputs;
        for (int i = 0; i < inputs.count(QStringLiteral("-i")); ++i)
            args << "-map" << QString::number(i);
        args << options << source.path;
        int code = -1;
        const QString text = TestUtil::run(QStringLiteral(ORVELLE_FFMPEG), args, &code);
        if (code != 0) {
            qWarning("%s", qPrintable(text));
            return false;
        }
        const Streams st = StreamsOf(TestUtil::run(
            QStringLiteral(ORVELLE_FFPROBE),
            {"-v", "error", "-show_entries", "stream=codec_type,width,height,sample_aspect_ratio", "-of", "json",
             source.path}));
        source.audioTracks = st.audio.size();
        source.subtitleTracks = st.subtitles.size();
        source.aspect = DisplayAspect(st.video);
        return true;
    }

    // The options of a profile with the editors as they stand, as a conversion into the
    // work folder; false (and a failure noted) when the build fails.
    bool addJob(QList<Conversion> &jobs, QStringList &failures, const QString &path, const ProfileEditors &editors,
                const QString &ext, const QString &what)
    {
        Conversion c;
        c.label = what;
        try {
            QString options;
            BuildEncoderOptions(path, editors, options);
            c.options = options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } catch (const AppError &e) {
            failures << what + QStringLiteral(": ") + e.text();
            return false;
        }
        c.output = m_dir.filePath(QStringLiteral("out%1%2").arg(jobs.size()).arg(ext));
        jobs << c;
        return true;
    }

    // A shipped profile loaded into three editors, as the window loads it.
    struct Loaded
    {
        EditorRows video, audio, advanced;
        ProfileEditors editors{&video, &audio, &advanced};
        QString ext;
        QString error;  // why it could not be loaded
    };
    static std::unique_ptr<Loaded> load(const QString &path)
    {
        auto loaded = std::make_unique<Loaded>();
        try {
            LoadProfileIntoEditors(path, loaded->editors, &loaded->ext);
        } catch (const AppError &e) {
            loaded->error = e.text();
        }
        return loaded;
    }

    static QStringList problems(const QList<Conversion> &jobs, const Source &source)
    {
        QStringList failures;
        for (const Conversion &c : jobs) {
            const QString problem = Check(c, source);
            if (!problem.isEmpty())
                failures << c.label + QStringLiteral(" [") + c.options.join(QLatin1Char(' ')) + QStringLiteral("]: ")
                                + problem;
        }
        return failures;
    }

    void profileRows()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = ListFilesByExt(m_folder, QStringLiteral(".apf"));
        QVERIFY2(files.size() >= 11, qPrintable(files.join(", ")));
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = TestUtil::makeAppDir(m_dir, true) + QStringLiteral("Profiles/");
        const QString srt = TestUtil::writeFile(m_dir.filePath(QStringLiteral("words.srt")),
                                                "1\n00:00:00,000 --> 00:00:00,800\nFirst words\n\n");
        const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        QVERIFY(makeSource(m_tracks, QStringLiteral("tracks.mkv"),
                           {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=44100:duration=1", "-f", "lavfi", "-i",
                            "sine=frequency=880:sample_rate=48000:duration=1", "-i", srt},
                           h264 + QStringList{"-c:a", "aac", "-c:s", "srt"}));
        QCOMPARE(m_tracks.audioTracks, 2);
        QCOMPARE(m_tracks.subtitleTracks, 1);
        QVERIFY(makeSource(m_anamorphic, QStringLiteral("anamorphic.mkv"),
                           {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=1,setsar=64/45", "-f", "lavfi",
                            "-i", "sine=frequency=440:sample_rate=48000:duration=1"},
                           h264 + QStringList{"-c:a", "aac"}));
        QVERIFY(qAbs(m_anamorphic.aspect - 16.0 / 9) < 0.01);
        QVERIFY(makeSource(m_videoOnly, QStringLiteral("video only.mp4"),
                           {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1"}, h264));
        QCOMPARE(m_videoOnly.audioTracks, 0);
    }

    // Every pick of every profile, on the source with two audio tracks and subtitles.
    void everyPickConverts_data() { profileRows(); }
    void everyPickConverts()
    {
        QFETCH(QString, file);
        const QString path = m_folder + file;
        const auto loaded = load(path);
        QVERIFY2(loaded->error.isEmpty(), qPrintable(loaded->error));
        const ProfileEditors &editors = loaded->editors;
        const QString &ext = loaded->ext;
        QVERIFY(ext.size() > 1);
        // The defaults, then each other caption of each pick list in turn.
        QList<Conversion> jobs;
        QStringList failures;
        const auto add = [&](const QString &what) { addJob(jobs, failures, path, editors, ext, what); };
        add(QStringLiteral("defaults"));
        for (EditorRows *rows : {&loaded->video, &loaded->audio, &loaded->advanced}) {
            for (int r = 0; r < rows->rowCount(); ++r) {
                const EditorRows::Row row = rows->row(r);
                if (!row.pickList)
                    continue;
                for (const QString &item : row.items) {
                    // "Burn In" names no encoder: the run plans it from the source (tst_mediaplan).
                    if (item == row.value || item == QLatin1String("Custom Size") || item == QLatin1String("Burn In"))
                        continue;
                    rows->setValueAt(r, item);
                    add(row.key + QStringLiteral(" = ") + item);
                }
                // What the size dialog leaves in the row: a size that is not a caption.
                if (row.key == QLatin1String("Video Size") && row.items.contains(QStringLiteral("Custom Size"))) {
                    rows->setValueAt(r, QStringLiteral("200x150"));
                    add(QStringLiteral("Video Size = 200x150 (custom)"));
                }
                rows->setValueAt(r, row.value);
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

        Runner(jobs, m_tracks.path).run();
        failures = problems(jobs, m_tracks);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // The defaults of every profile keep what the source has: every audio track and, where
    // the container holds them, the subtitles; a 16:9 picture stored in 4:3 pixels is not
    // squeezed; a source without audio or subtitles still converts.
    void defaultsKeepWhatTheSourceHas_data() { profileRows(); }
    void defaultsKeepWhatTheSourceHas()
    {
        QFETCH(QString, file);
        const QString path = m_folder + file;
        const auto loaded = load(path);
        QVERIFY2(loaded->error.isEmpty(), qPrintable(loaded->error));
        const ProfileEditors &editors = loaded->editors;
        const QString &ext = loaded->ext;
        for (const Source *source : {&m_tracks, &m_anamorphic, &m_videoOnly}) {
            QList<Conversion> jobs;
            QStringList failures;
            QVERIFY(addJob(jobs, failures, path, editors, ext, QFileInfo(source->path).fileName()));
            Runner(jobs, source->path).run();
            // Audio only from a source without audio: the encoder refuses, nothing is written.
            if (source->audioTracks == 0 && jobs.first().options.contains(QStringLiteral("-vn"))) {
                QVERIFY(jobs.first().exitCode != 0);
                QVERIFY(!QFileInfo::exists(jobs.first().output));
                continue;
            }
            failures = problems(jobs, *source);
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
            const Streams out = StreamsOf(jobs.first().probeText);
            if (source == &m_tracks) {
                // An MP3 holds one audio track, an animated picture none.
                const int audioTracks = ext == QLatin1String(".gif") ? 0
                                        : ext == QLatin1String(".mp3") ? 1
                                                                       : source->audioTracks;
                QCOMPARE(out.audio.size(), audioTracks);
                const bool subtitles = QStringList{".mkv", ".mp4", ".mov", ".3gp", ".webm"}.contains(ext);
                QCOMPARE(out.subtitles.size(), subtitles ? source->subtitleTracks : 0);
            }
            // A picture, not a film: the default animation stays small.
            if (ext == QLatin1String(".gif") && source == &m_anamorphic)
                QCOMPARE(out.video.value(QStringLiteral("width")).toInt(), 480);
        }
    }
};

// Hundreds of conversions in one test function: on a shared machine they take longer than
// Qt Test's five minutes for a function, so the limit is the whole test's (ctest's) own.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "2400000");
    QCoreApplication app(argc, argv);
    TestShippedProfiles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shippedprofiles.moc"
