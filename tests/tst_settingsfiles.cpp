// The settings files as the program finds them on disk: special files in the place of
// the preferences or a profile, a user's profile that holds nothing in the place of a
// shipped one, and the chosen profile remembered by its name. The window and
// orvelle-cli are both tried.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "modalanswerer.h"
#include "profiles/newinifile.h"
#include "settings/preferences.h"
#include "shell/apperror.h"
#include "testutil.h"

#include <QtTest>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// A profile of one parameter whose output type is type.
QByteArray profile(const QByteArray &type)
{
    return "[Main]\r\nType=" + type + "\r\nPara=1\r\n0=Video Size\r\n"
           "[Video Size]\r\nSort=1\r\ncmd=-s\r\nCaption=Original Size,320x240,\r\nValue=,320x240,\r\nIndex=1\r\n";
}

using TestUtil::CliResult;

// Runs a copy of the built command in program folder bin (a link would make it look
// for its data beside the link's target).
CliResult runCli(const QString &bin, const QStringList &args, const QProcessEnvironment &env = {})
{
    const QString cli = bin + QStringLiteral("orvelle-cli");
    if (!QFileInfo::exists(cli)) {
        QFile::copy(TestUtil::builtAppDir() + QStringLiteral("orvelle-cli"), cli);
        QFile(cli).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return TestUtil::runCli(bin, args, 30000, env);
}

// Puts a special file (or a large one) at path.
bool makeSpecial(const QString &path, const QString &kind)
{
    if (kind == QLatin1String("UTF-16")) {
        // The same text saved as another editor's "Unicode": UTF-16 with its byte order mark.
        const QString text = QString::fromUtf8(TestUtil::readFile(path));
        return !writeFile(path, QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2))
                    .isEmpty();
    }
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0644) == 0;
    if (kind == QLatin1String("link to /dev/zero"))
        return ::symlink("/dev/zero", name.constData()) == 0;
    if (kind == QLatin1String("2 MB"))
        return !writeFile(path, "[Main]\r\n" + QByteArray(2 * 1024 * 1024, ';')).isEmpty();
    return false;
}

// An installed program: the command in usr/bin, shipped data in usr/share/orvelle, the
// user's files under home (the variables a child process needs are in env()).
struct InstalledTree
{
    QTemporaryDir root;
    QString bin, share, home;
    QMap<QByteArray, QByteArray> saved;

    InstalledTree()
    {
        bin = root.path() + QStringLiteral("/usr/bin/");
        share = root.path() + QStringLiteral("/usr/share/orvelle/");
        home = root.path() + QStringLiteral("/home/");
        QDir().mkpath(bin);
        QDir().mkpath(home);
        QFile::link(QStringLiteral(ORVELLE_FFMPEG), bin + QStringLiteral("wmaspi.dll"));
        writeFile(share + QStringLiteral("Profiles/A.apf"), profile("mp4"));
        writeFile(share + QStringLiteral("Profiles/B.apf"), profile("avi"));
        writeFile(share + QStringLiteral("Preferences.ini"), "[Main]\r\nVersion=3.0\r\nProfile=0\r\n");
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            saved.insert(name, qgetenv(name));
            qunsetenv(name);
        }
        qputenv("HOME", home.toLocal8Bit());
    }
    ~InstalledTree()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    QString userProfiles() const { return home + QStringLiteral(".local/share/orvelle/Profiles/"); }
    QString userPrefs() const { return home + QStringLiteral(".config/orvelle/Preferences.ini"); }
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            e.remove(QString::fromLatin1(name));
        e.insert(QStringLiteral("HOME"), home);
        return e;
    }
};
}  // namespace

class TestSettingsFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;
    ModalAnswerer *m_boxes = nullptr;

    std::unique_ptr<TMainForm> startWindow(const QString &appDir)
    {
        std::unique_ptr<TMainForm> f(CreateWindows(appDir, {}).MainForm);
        f->show();
        return f;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_boxes = new ModalAnswerer(QMessageBox::Ok, this);
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(TestUtil::makeClip(m_clip, 1));
    }
    void init() { m_boxes->clear(); }

    // A FIFO, a link to /dev/zero or a huge file where the preferences or a profile
    // should be: the store refuses it at once, the window starts and says so, and
    // orvelle-cli --dry-run ends with the same words instead of hanging or eating memory.
    void specialFiles_data()
    {
        QTest::addColumn<QString>("file");  // "Preferences.ini" or "Profiles/Only.apf"
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        for (const char *file : {"Preferences.ini", "Profiles/Only.apf"}) {
            QTest::addRow("%s, FIFO", file) << file << "fifo" << "it is not a regular file";
            QTest::addRow("%s, link to /dev/zero", file) << file << "link to /dev/zero" << "it is not a regular file";
            QTest::addRow("%s, 2 MB", file) << file << "2 MB" << "it is larger than 1 MB";
            // Read to its first NUL, it would be written back as three bytes.
            QTest::addRow("%s, UTF-16", file) << file << "UTF-16" << "it holds NUL bytes, as UTF-16 text or binary data does";
        }
    }
    void specialFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        writeFile(appDir + QStringLiteral("Profiles/Only.apf"), profile("mkv"));
        writeFile(appDir + QStringLiteral("Preferences.ini"), "[Main]\r\nProfile=0\r\n");
        const QString path = appDir + file;
        QVERIFY(makeSpecial(path, kind));
        const QByteArray before = kind == QLatin1String("UTF-16") ? TestUtil::readFile(path) : QByteArray();
        const QString said = QStringLiteral("The file \"%1\" is damaged: %2.").arg(path, why);

        // The store itself.
        try {
            TNewInifile store(path);
            QFAIL("the store read a special file");
        } catch (const DamagedFileError &e) {
            QCOMPARE(e.text(), said);
        }

        // The window.
        {
            auto f = startWindow(appDir);
            QTRY_VERIFY2(!m_boxes->boxes().isEmpty(), "no message");
            QVERIFY2(m_boxes->texts().contains(said), qPrintable(m_boxes->texts()));
            QVERIFY(f->close());
        }
        // Closing wrote nothing over it.
        QCOMPARE(QFileInfo(path).isSymLink(), kind == QLatin1String("link to /dev/zero"));
        if (!before.isEmpty())
            QCOMPARE(TestUtil::readFile(path), before);
        if (kind == QLatin1String("fifo")) {
            struct stat st;
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }

        // The command line.
        const CliResult r = runCli(appDir, {QStringLiteral("--dry-run"), m_clip});
        QVERIFY2(r.ended, "orvelle-cli --dry-run did not end");
        QVERIFY(r.exitCode > 0);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
    }

    // A user's profile in the place of a shipped one that holds no parameter is damaged:
    // reported when loaded, never converted with no options. One that holds parameters
    // is taken as it is.
    void userProfileWithoutParameters_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("blank lines") << QByteArray("\r\n\r\n") << true;
        QTest::newRow("Main without Para") << QByteArray("[Main]\r\nType=mkv\r\n") << true;
        QTest::newRow("Para=0") << QByteArray("[Main]\r\nType=mkv\r\nPara=0\r\n") << true;
        QTest::newRow("negative Para") << QByteArray("[Main]\r\nType=mkv\r\nPara=-3\r\n") << true;
        QTest::newRow("Para not a number") << QByteArray("[Main]\r\nType=mkv\r\nPara=many\r\n") << true;
        QTest::newRow("no Main section") << QByteArray("[Video Size]\r\nSort=1\r\n") << true;
        QTest::newRow("copy cut off before Para") << profile("mkv").left(20) << true;
        QTest::newRow("a whole profile") << profile("mkv") << false;
    }
    void userProfileWithoutParameters()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, damaged);
        InstalledTree t;
        writeFile(t.userProfiles() + QStringLiteral("A.apf"), text);
        writeFile(t.userPrefs(), "[Main]\r\nProfile=0\r\n");
        const QString said = QStringLiteral("The profile \"%1A.apf\" is damaged: it holds no parameters, and it takes "
                                            "the place of the shipped profile \"A\".")
                                 .arg(t.userProfiles());
        {
            auto f = startWindow(t.bin);
            QCOMPARE(f->cmbProfile->currentText(), QStringLiteral("A"));
            if (damaged) {
                QTRY_VERIFY2(m_boxes->texts().contains(said), qPrintable(m_boxes->texts()));
            } else {
                QCOMPARE(f->OutputExt, QStringLiteral(".mkv"));
                QVERIFY2(m_boxes->boxes().isEmpty(), qPrintable(m_boxes->texts()));
            }
            QVERIFY(f->close());
        }
        const CliResult r = runCli(t.bin, {QStringLiteral("--dry-run"), QStringLiteral("--profile"),
                                           QStringLiteral("A"), m_clip},
                                   t.env());
        QVERIFY(r.ended);
        if (damaged) {
            QVERIFY(r.exitCode > 0);
            QVERIFY2(r.err.contains(said), qPrintable(r.err));
        } else {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            // The user's profile is the one used: its frame size is in the plan.
            QVERIFY2(r.out.contains(QLatin1String("scale=320:240")), qPrintable(r.out));
        }
    }

    // The chosen profile is found by its name when a profile saved later sorts before
    // it; a file from before names only the position, which still counts.
    void chosenProfileByName_data()
    {
        QTest::addColumn<QStringList>("before");  // the profiles when the choice is saved
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("after");   // the profiles at the next start
        QTest::newRow("a profile sorting first saved later")
            << QStringList{"b", "c"} << "c" << QStringList{"a", "b", "c"};
        QTest::newRow("name with brackets, equals and percent")
            << QStringList{"b", "x [HD] =100%"} << "x [HD] =100%" << QStringList{"a", "b", "x [HD] =100%"};
        QTest::newRow("the chosen profile removed: the position stands")
            << QStringList{"a", "b", "c"} << "b" << QStringList{"a", "c"};
    }
    void chosenProfileByName()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, chosen);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        const QString out = dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(out);
        const auto profilePath = [&](const QString &name) {
            return appDir + QStringLiteral("Profiles/") + name + QStringLiteral(".apf");
        };
        for (const QString &name : before)
            writeFile(profilePath(name), profile(name.left(1).toUtf8()));
        writeFile(appDir + QStringLiteral("Preferences.ini"), "[Main]\r\nOutput Path=" + out.toUtf8() + "\r\n");
        {
            auto f = startWindow(appDir);
            f->cmbProfile->setCurrentIndex(f->cmbProfile->findText(chosen));
            QVERIFY(f->close());
        }
        const QByteArray saved = readFile(appDir + QStringLiteral("Preferences.ini"));
        QVERIFY2(saved.contains("\r\nProfile=" + QByteArray::number(before.indexOf(chosen)) + "\r\n"), saved);
        for (const QString &name : before)
            QFile::remove(profilePath(name));
        for (const QString &name : after)
            writeFile(profilePath(name), profile(name.left(1).toUtf8()));
        // Every other key still reads: the name did not cut the section short.
        QCOMPARE(ReadStoredPreferences(appDir).general.outputPath, out);
        const QString expected = after.contains(chosen) ? chosen : after.value(before.indexOf(chosen));
        {
            auto f = startWindow(appDir);
            QCOMPARE(f->cmbProfile->currentText(), expected);
            QVERIFY(f->close());
        }
        const CliResult r = runCli(appDir, {QStringLiteral("--dry-run"), m_clip});
        QVERIFY2(r.ended && r.exitCode == 0, qPrintable(r.err));
        // The output's type is the profile's (its name's first letter).
        const QString type = QLatin1Char('.') + expected.left(1);
        QVERIFY2(r.out.contains(QFileInfo(m_clip).completeBaseName() + type), qPrintable(r.out));
        QVERIFY2(m_boxes->boxes().isEmpty(), qPrintable(m_boxes->texts()));
    }
};

QTEST_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
