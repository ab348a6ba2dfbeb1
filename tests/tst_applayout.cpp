// Where the program finds and keeps its files: the portable program folder and the
// installed layout (shared data under ../share/orvelle, the user's files in the XDG
// folders), the profile catalogue over several folders, and the window and orvelle-cli
// run from an installed tree.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "modalanswerer.h"
#include "profiles/profiles.h"
#include "profiles/ui/valuelisteditor.h"
#include "settings/preferences.h"
#include "settings/ui/settingform.h"
#include "shell/apperror.h"
#include "shell/applayout.h"
#include "testutil.h"

#include <QtTest>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <memory>
#include <sys/stat.h>

using TestUtil::readFile;
using TestUtil::writeFile;

namespace {

const QByteArray kShippedPrefs = "[Main]\r\nVersion=3.0\r\nProfile=1\r\nOverwrite=0\r\n"
                                 "[Default]\r\nOutput Path=\r\n";

// A profile of one pick-list parameter whose chosen caption is at index; type is its output type.
QByteArray profile(const QByteArray &type, int index = 0)
{
    return "[Main]\r\nType=" + type + "\r\nPara=1\r\n0=Video Size\r\n"
           "[Video Size]\r\nSort=1\r\ncmd=-s\r\nCaption=Original Size,320x240,\r\nValue=,320x240,\r\nIndex="
           + QByteArray::number(index) + "\r\n";
}

// Every file under folder with its inode and bytes, by path relative to folder: a file
// rewritten with the same bytes (a new file renamed over it) shows too.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st = {};
        ::stat(QFile::encodeName(path).constData(), &st);
        files.insert(path.mid(folder.size()), QByteArray::number(qulonglong(st.st_ino)) + ':' + readFile(path));
    }
    return files;
}

// An installed tree in a temporary folder: PREFIX/bin (with the encoder link),
// PREFIX/share/orvelle with profiles "A" and "B" and the preferences, and a home folder.
// HOME points at the home folder and the XDG variables are unset while it lives.
struct InstalledTree
{
    QTemporaryDir root;
    QString bin, share, home;
    QMap<QByteArray, QByteArray> savedEnv;

    InstalledTree()
    {
        bin = root.path() + "/usr/bin/";
        share = root.path() + "/usr/share/orvelle/";
        home = root.path() + "/home/";
        QDir().mkpath(bin);
        QDir().mkpath(home);
        QFile::link(QStringLiteral(ORVELLE_FFMPEG), bin + "wmaspi.dll");
        writeFile(share + "Profiles/A.apf", profile("mp4"));
        writeFile(share + "Profiles/B.apf", profile("avi"));
        writeFile(share + "Preferences.ini", kShippedPrefs);
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            savedEnv.insert(name, qgetenv(name));
        qputenv("HOME", home.toLocal8Bit());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qunsetenv(name);
    }
    ~InstalledTree()
    {
        for (auto it = savedEnv.cbegin(); it != savedEnv.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    QString userProfiles() const { return home + ".local/share/orvelle/Profiles/"; }
    QString userPrefs() const { return home + ".config/orvelle/Preferences.ini"; }
    AppLayout layout() const { return AppLayout::forProgramDir(bin); }
};

}  // namespace

class TestAppLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Which layout a program folder has, and where each kind of file goes.
    void layout_data()
    {
        QTest::addColumn<bool>("profilesBeside");
        QTest::addColumn<bool>("sharedData");
        QTest::addColumn<QString>("xdg");  // "", an absolute folder ("@" = inside the tree) or a relative one
        QTest::addColumn<bool>("videosExists");
        QTest::addColumn<bool>("portable");
        QTest::addRow("build tree (Profiles beside, shared data too)") << true << true << "" << true << true;
        QTest::addRow("bare folder without shared data") << false << false << "" << true << true;
        QTest::addRow("installed, XDG unset, no Videos") << false << true << "" << false << false;
        QTest::addRow("installed, XDG set, Videos") << false << true << "@" << true << false;
        QTest::addRow("installed, relative XDG ignored") << false << true << "rel/dir" << true << false;
    }
    void layout()
    {
        QFETCH(bool, profilesBeside);
        QFETCH(bool, sharedData);
        QFETCH(QString, xdg);
        QFETCH(bool, videosExists);
        QFETCH(bool, portable);
        InstalledTree t;
        if (!sharedData)
            QVERIFY(QDir(t.share).removeRecursively());
        if (profilesBeside)
            QVERIFY(QDir().mkpath(t.bin + "Profiles"));
        if (videosExists)
            QVERIFY(QDir().mkpath(t.home + "Videos"));
        const QString xdgBase = xdg == "@" ? t.root.path() + "/xdg" : xdg;
        if (!xdg.isEmpty()) {
            qputenv("XDG_CONFIG_HOME", (xdgBase + "/config").toLocal8Bit());
            qputenv("XDG_DATA_HOME", (xdgBase + "/data/").toLocal8Bit());
            qputenv("XDG_STATE_HOME", (xdgBase + "/state").toLocal8Bit());
        }
        const bool xdgUsed = xdg == "@";
        // The folder may be given without its trailing separator or with "..".
        const AppLayout l = AppLayout::forProgramDir(t.root.path() + "/usr/share/../bin");
        QCOMPARE(l.isPortable(), portable);
        QCOMPARE(l.appDir(), t.bin);
        if (portable) {
            for (const QString &dir : {l.dataDir(), l.configDir(), l.defaultOutputDir()})
                QCOMPARE(dir, t.bin);
            QCOMPARE(l.preferencesPath(), t.bin + "Preferences.ini");
            QCOMPARE(l.profileDirs(), QStringList{t.bin + "Profiles/"});
            QCOMPARE(l.userProfilesDir(), t.bin + "Profiles/");
            QCOMPARE(l.logDir(), t.bin + "logs/");
            QCOMPARE(l.readablePreferencesPath(), l.preferencesPath());
            QCOMPARE(l.previewModulePath(), t.bin + "orvelle-preview-media.so");
            return;
        }
        QCOMPARE(l.dataDir(), t.share);
        QCOMPARE(l.shippedPreferencesPath(), t.share + "Preferences.ini");
        QCOMPARE(l.manualPath(), t.share + "manual/index.html");
        QCOMPARE(l.previewModulePath(), t.root.path() + "/usr/lib/orvelle/orvelle-preview-media.so");
        const QString config = xdgUsed ? xdgBase + "/config/" : t.home + ".config/";
        const QString data = xdgUsed ? xdgBase + "/data/" : t.home + ".local/share/";
        const QString state = xdgUsed ? xdgBase + "/state/" : t.home + ".local/state/";
        QCOMPARE(l.preferencesPath(), config + "orvelle/Preferences.ini");
        QCOMPARE(l.userProfilesDir(), data + "orvelle/Profiles/");
        QCOMPARE(l.profileDirs(), (QStringList{t.share + "Profiles/", data + "orvelle/Profiles/"}));
        QCOMPARE(l.logDir(), state + "orvelle/logs/");
        QCOMPARE(l.defaultOutputDir(), videosExists ? t.home + "Videos/" : t.home);
        // Until the user has preferences, tools that only read take the shipped ones.
        QCOMPARE(l.readablePreferencesPath(), l.shippedPreferencesPath());
        writeFile(l.preferencesPath(), "[Main]\r\n");
        QCOMPARE(l.readablePreferencesPath(), l.preferencesPath());
    }

    // The encoder: the link beside the program, else ffmpeg on PATH, else none.
    void encoder_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("onPath");
        QTest::addColumn<QString>("expected");  // "beside", "path" or ""
        QTest::addRow("both") << true << true << "beside";
        QTest::addRow("only on PATH") << false << true << "path";
        QTest::addRow("none") << false << false << "";
    }
    void encoder()
    {
        QFETCH(bool, beside);
        QFETCH(bool, onPath);
        QFETCH(QString, expected);
        InstalledTree t;
        if (!beside)
            QVERIFY(QFile::remove(t.bin + "wmaspi.dll"));
        const QString pathDir = t.root.path() + "/path/";
        QDir().mkpath(pathDir);
        if (onPath)
            QVERIFY(QFile::link(QStringLiteral(ORVELLE_FFMPEG), pathDir + "ffmpeg"));
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", pathDir.toLocal8Bit());
        const AppLayout l = t.layout();
        const QString found = l.encoderPath();
        const QString fallback = l.encoderPathOrDefault();
        qputenv("PATH", savedPath);
        const QString want = expected == "beside" ? t.bin + "wmaspi.dll" : expected == "path" ? pathDir + "ffmpeg" : "";
        QCOMPARE(found, want);
        QCOMPARE(fallback, want.isEmpty() ? t.bin + "wmaspi.dll" : want);
    }

    // No encoder anywhere: the window says so once it shows, orvelle-cli stops with 1
    // before probing, and names what is missing.
    void noEncoder()
    {
        InstalledTree t;
        QVERIFY(QFile::remove(t.bin + "wmaspi.dll"));
        const QString cli = t.bin + "orvelle-cli";
        QVERIFY(QFile::copy(TestUtil::builtAppDir() + "orvelle-cli", cli));
        QFile(cli).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QDir().mkpath(t.home + "Videos"));
        const QString clip = writeFile(t.root.path() + "/clip.mp4", "not probed");
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", (t.root.path() + "/empty").toLocal8Bit());
        int code = -1;
        const QString out = TestUtil::run(cli, {clip}, &code);
        ModalAnswerer boxes(QMessageBox::Ok);
        {
            std::unique_ptr<TMainForm> f(CreateWindows(t.bin, {}).MainForm);
            QCOMPARE(f->EncoderPath, t.bin + "wmaspi.dll");
            f->show();
            QTRY_COMPARE(boxes.boxes().size(), 1);
        }
        qputenv("PATH", savedPath);
        QCOMPARE(code, 1);
        QVERIFY2(out.contains("no encoder found") && out.contains("ffmpeg"), qPrintable(out));
        QVERIFY(boxes.boxes().first().text.startsWith("No encoder was found"));
    }

    // The catalogue over the shipped and the user's folder: order, the user's file
    // winning, and the extension in any letter case found by the loader too.
    void catalogue_data()
    {
        QTest::addColumn<QStringList>("shipped");  // file names
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("pickFile");  // "s/NAME" or "u/NAME"
        QTest::addRow("user's file wins in the shipped place")
            << QStringList{"a.apf", "B.apf", "c.apf"} << QStringList{"B.apf", "Mine.apf"}
            << QStringList{"a", "B", "c", "Mine"} << "B" << "u/B.apf";
        QTest::addRow("shipped file when the user has none")
            << QStringList{"a.apf", "B.apf"} << QStringList{"Mine.apf"} << QStringList{"a", "B", "Mine"} << "a"
            << "s/a.apf";
        QTest::addRow("upper-case extension listed and loaded")
            << QStringList{"Up.APF"} << QStringList{} << QStringList{"Up"} << "Up" << "s/Up.APF";
        QTest::addRow("user's upper-case file wins")
            << QStringList{"Up.apf"} << QStringList{"Up.Apf"} << QStringList{"Up"} << "Up" << "u/Up.Apf";
        QTest::addRow("names differing in case are two profiles")
            << QStringList{"x.apf"} << QStringList{"X.apf"} << QStringList{"x", "X"} << "X" << "u/X.apf";
        QTest::addRow("other extensions and folders are not profiles")
            << QStringList{"a.apf", "notes.txt", "d.apf/", "e.apf.bak"} << QStringList{} << QStringList{"a"}
            << "missing" << "u/missing.apf";
        QTest::addRow("no user folder yet") << QStringList{"a.apf"} << QStringList{"-"} << QStringList{"a"}
                                            << "a" << "s/a.apf";
    }
    void catalogue()
    {
        QFETCH(QStringList, shipped);
        QFETCH(QStringList, user);
        QFETCH(QStringList, names);
        QFETCH(QString, pick);
        QFETCH(QString, pickFile);
        QTemporaryDir dir;
        const QString s = dir.path() + "/shipped/", u = dir.path() + "/user/";
        QDir().mkpath(s);
        if (user != QStringList{"-"})
            QDir().mkpath(u);
        for (const auto &[folder, files] : {std::pair{s, shipped}, std::pair{u, user}}) {
            for (const QString &f : files) {
                if (f == "-")
                    continue;
                if (f.endsWith('/'))
                    QDir().mkpath(folder + f);
                else
                    writeFile(folder + f, profile(f.toUtf8()));
            }
        }
        QCOMPARE(ProfileNamesIn({s, u}), names);
        const QString path = ProfilePathIn({s, u}, pick);
        QCOMPARE(path, (pickFile.startsWith("s/") ? s : u) + pickFile.mid(2));
        // The profile that is listed is the one loaded: its type comes from its own file.
        if (QFileInfo(path).isFile()) {
            EditorRows video, audio, advanced;
            QString ext;
            LoadProfileIntoEditors(path, ProfileEditors{&video, &audio, &advanced}, &ext, false);
            QCOMPARE(ext, "." + pickFile.mid(2));
        }
    }

    // A program folder's chooser lists "Name.APF" and the window loads it: the type of
    // the profile becomes the output extension.
    void upperCaseProfileInTheWindow()
    {
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        writeFile(appDir + "Profiles/Loud.APF", profile("mkv", 1));
        writeFile(appDir + "Preferences.ini", "[Main]\r\nProfile=0\r\n");
        std::unique_ptr<TMainForm> f(CreateWindows(appDir, {}).MainForm);
        f->show();
        QCOMPARE(f->cmbProfile->currentText(), "Loud");
        QCOMPARE(f->OutputExt, ".mkv");
        QCOMPARE(f->vleVideo->rows()->value("Video Size"), "320x240");
        QString options;
        BuildEncoderOptions(ProfilePathIn(f->Layout.profileDirs(), "Loud"), f->editors(), options, false);
        QCOMPARE(options, " -s 320x240");
    }

    // OK of the settings dialog: a shipped profile of an installed program is never
    // written; changed choices go into the user's copy, unchanged ones leave no copy.
    void userProfileWrites_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("userCopyBefore");
        QTest::addColumn<QString>("written");  // "shipped", "user" or "none"
        QTest::addRow("portable writes in place") << false << true << false << "shipped";
        QTest::addRow("installed, changed: user's copy") << true << true << false << "user";
        QTest::addRow("installed, unchanged: no copy") << true << false << false << "none";
        QTest::addRow("installed, user's copy written in place") << true << false << true << "user";
    }
    void userProfileWrites()
    {
        QFETCH(bool, installed);
        QFETCH(bool, change);
        QFETCH(bool, userCopyBefore);
        QFETCH(QString, written);
        InstalledTree t;
        if (!installed)
            QVERIFY(QFile::rename(t.share + "Profiles", t.bin + "Profiles"));
        const AppLayout l = t.layout();
        QCOMPARE(l.isPortable(), !installed);
        if (userCopyBefore)
            writeFile(t.userProfiles() + "A.apf", profile("mp4", 1));
        const QString shippedFile = l.shippedProfilesDir() + "A.apf";
        const QByteArray shippedBytes = readFile(shippedFile);
        const QString path = ProfilePathIn(l.profileDirs(), "A");
        EditorRows video, audio, advanced;
        const ProfileEditors editors{&video, &audio, &advanced};
        LoadProfileIntoEditors(path, editors, nullptr, false);
        if (change)
            video.setValue("Video Size", "320x240");
        const QString result = SaveEditorsToUserProfile(l, path, editors);
        const QString userFile = t.userProfiles() + "A.apf";
        if (written == "shipped") {
            QCOMPARE(result, shippedFile);
            QVERIFY(readFile(shippedFile).contains("Index=1"));
            return;
        }
        QCOMPARE(readFile(shippedFile), shippedBytes);
        QCOMPARE(result, written == "user" ? userFile : shippedFile);
        QCOMPARE(QFileInfo::exists(userFile), written == "user");
        if (written == "user") {
            QVERIFY(readFile(userFile).contains("Index=1"));
            QCOMPARE(ProfilePathIn(l.profileDirs(), "A"), userFile);
        }
    }

    // "Save as" aimed into the shipped folder of an installed program lands in the user's.
    void saveAsTarget()
    {
        InstalledTree t;
        const AppLayout l = t.layout();
        QCOMPARE(UserProfileTarget(l, t.share + "Profiles/New.apf"), t.userProfiles() + "New.apf");
        QVERIFY(QFileInfo(t.userProfiles()).isDir());
        QCOMPARE(UserProfileTarget(l, t.home + "elsewhere/New.apf"), t.home + "elsewhere/New.apf");
        QVERIFY(QFile::rename(t.share + "Profiles", t.bin + "Profiles"));
        const AppLayout portable = t.layout();
        QCOMPARE(UserProfileTarget(portable, t.bin + "Profiles/New.apf"), t.bin + "Profiles/New.apf");
    }

    // The first start of an installed program copies the shipped preferences, once.
    void seedPreferences()
    {
        InstalledTree t;
        const AppLayout l = t.layout();
        SeedPreferences(l);
        QCOMPARE(readFile(t.userPrefs()), kShippedPrefs);
        writeFile(t.userPrefs(), "[Main]\r\nProfile=0\r\n");
        SeedPreferences(l);
        QCOMPARE(readFile(t.userPrefs()), QByteArray("[Main]\r\nProfile=0\r\n"));
        // Portable: nothing is made anywhere.
        QVERIFY(QFile::rename(t.share + "Profiles", t.bin + "Profiles"));
        const auto before = snapshot(t.root.path());
        SeedPreferences(t.layout());
        QCOMPARE(snapshot(t.root.path()), before);
    }

    // A configuration folder that cannot be made is reported, not ignored.
    void seedPreferencesFailure()
    {
        InstalledTree t;
        writeFile(t.root.path() + "/file", "x");
        qputenv("XDG_CONFIG_HOME", (t.root.path() + "/file/sub").toLocal8Bit());
        QVERIFY_THROWS_EXCEPTION(FileError, SeedPreferences(t.layout()));
    }

    // The window run from an installed tree: the Videos folder, both profile folders,
    // the preferences seeded and written to the user's configuration folder, the
    // settings dialog's OK writing the user's copy; the shared folder never changes.
    void installedWindow()
    {
        InstalledTree t;
        QVERIFY(QDir().mkpath(t.home + "Videos"));
        writeFile(t.userProfiles() + "Mine.apf", profile("mkv"));
        const auto shared = snapshot(t.root.path() + "/usr/");
        ModalAnswerer boxes(QMessageBox::Ok);
        {
            OrvelleWindows w = CreateWindows(t.bin, {});
            std::unique_ptr<TMainForm> f(w.MainForm);
            QCOMPARE(f->Layout.isPortable(), false);
            QCOMPARE(f->EncoderPath, t.bin + "wmaspi.dll");
            QCOMPARE(f->edtOutputdir->text(), t.home + "Videos/");
            QCOMPARE(readFile(t.userPrefs()), kShippedPrefs);
            f->show();
            QStringList items;
            for (int i = 0; i < f->cmbProfile->count(); ++i)
                items.append(f->cmbProfile->itemText(i));
            QCOMPARE(items, (QStringList{"A", "B", "Mine"}));
            QCOMPARE(f->cmbProfile->currentText(), "B");  // the shipped preferences' choice
            QCOMPARE(f->OutputExt, ".avi");

            // The settings dialog changes the shipped profile B shown in the window.
            f->bbtnSettingClick();
            TSettingForm *s = f->SettingForm;
            QCOMPARE(s->cmbProfile->currentText(), "B");
            s->vleVideo->rows()->setValue("Video Size", "320x240");
            s->btnOKClick();
            QVERIFY(readFile(t.userProfiles() + "B.apf").contains("Index=1"));
            QCOMPARE(f->vleVideo->rows()->value("Video Size"), "320x240");
            f->close();
        }
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(snapshot(t.root.path() + "/usr/"), shared);
        const QByteArray prefs = readFile(t.userPrefs());
        QVERIFY(prefs.contains("Profile=1"));
        QVERIFY(prefs.contains("Output Path=" + (t.home + "Videos/").toUtf8()));
    }

    // orvelle-cli from an installed tree: reads the shipped and the user's profiles and
    // the shipped preferences, converts into the Videos folder, writes nothing else.
    void installedCli()
    {
        InstalledTree t;
        QVERIFY(QDir().mkpath(t.home + "Videos"));
        const QString cli = t.bin + "orvelle-cli";
        QVERIFY(QFile::copy(TestUtil::builtAppDir() + "orvelle-cli", cli));
        QFile(cli).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A real profile of the program, and the user's copy of A with its own type.
        QVERIFY(QFile::copy(QStringLiteral(ORVELLE_SOURCE_DIR) + "data/Profiles/MP4 - H.264 Video + AAC Audio.apf",
                            t.share + "Profiles/Real.APF"));
        writeFile(t.userProfiles() + "A.apf", profile("mkv"));
        const QString clip = t.root.path() + "/clip.mp4";
        QVERIFY(TestUtil::makeClip(clip, 1));
        const auto before = snapshot(t.root.path() + "/usr/");
        int code = -1;
        QString out = TestUtil::run(cli, {"--list-profiles"}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(out.contains("A\n  Output type: mkv") && out.contains("Real\n  Output type: mp4"), qPrintable(out));
        out = TestUtil::run(cli, {"--profile", "Real", "--overwrite", clip}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        const QString made = t.home + "Videos/clip.mp4";
        QVERIFY2(QFileInfo(made).size() > 0, qPrintable(out));
        QCOMPARE(TestUtil::probeEntry(made, "v:0", "codec_name"), "h264");
        QCOMPARE(snapshot(t.root.path() + "/usr/"), before);
        QVERIFY(!QFileInfo::exists(t.home + ".config"));
    }
};

QTEST_MAIN(TestAppLayout)
#include "tst_applayout.moc"
