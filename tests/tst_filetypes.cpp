// The source file types: one list, taken alike by a folder's intake, a file's intake and
// orvelle-cli's folder intake, and named by the desktop entry and the README. Each type
// is tried on a clip ffmpeg makes.
#include "tasks/filetypes.h"
#include "tasks/taskintake.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Ffmpeg = QStringLiteral(ORVELLE_FFMPEG);

// The rows an intake made, by source path: the frame size the probe found.
QHash<QString, QString> frameSizes(const TaskList &list)
{
    QHash<QString, QString> sizes;
    for (int r = 0; r < list.count(); ++r)
        sizes.insert(list.cell(r, ColCaption), list.cell(r, 1));
    return sizes;
}

bool waitDone(TaskIntake &intake) { return QTest::qWaitFor([&] { return !intake.isBusy(); }, 120000); }
}  // namespace

class TestFileTypes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_clips;                     // one clip of each type, and a file of no type
    QHash<QString, QString> m_folderAdd;  // what Add Directory's intake listed
    QHash<QString, QString> m_fileAdd;    // what the files' intake listed, each file named
    QString m_cliOut;                    // orvelle-cli --dry-run on the folder

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_clips = m_root.filePath(QStringLiteral("clips/"));
        QVERIFY(QDir().mkpath(m_clips));
        for (const QString &ext : DefaultInputExts())
            QVERIFY2(TestUtil::makeTypedClip(m_clips + QStringLiteral("clip") + ext, 1), qPrintable(ext));
        TestUtil::writeFile(m_clips + QStringLiteral("notes.txt"), "not a video");

        TaskList folderList;
        TaskIntake folderIntake(folderList);
        folderIntake.encoderPath = Ffmpeg;
        folderIntake.addFolder(m_clips);
        QVERIFY(waitDone(folderIntake));
        m_folderAdd = frameSizes(folderList);
        QCOMPARE(m_folderAdd.size(), DefaultInputExts().size());  // notes.txt is no video

        // Each file named by itself, as a drop or the command line names it.
        TaskList fileList;
        TaskIntake fileIntake(fileList);
        fileIntake.encoderPath = Ffmpeg;
        QStringList files;
        for (const QString &ext : DefaultInputExts())
            files << m_clips + QStringLiteral("clip") + ext;
        fileIntake.addDropped(files);
        QVERIFY(waitDone(fileIntake));
        QCOMPARE(fileIntake.takeSkipped().size(), 0);
        m_fileAdd = frameSizes(fileList);

        // The command-line tool in a program folder of its own, with the shipped data.
        QTemporaryDir programDir;
        const QString appDir = TestUtil::makeCliAppDir(programDir, true);
        QVERIFY(!appDir.isEmpty());
        int code = -1;
        m_cliOut = TestUtil::run(appDir + QStringLiteral("orvelle-cli"), {QStringLiteral("--dry-run"), m_clips}, &code);
        QVERIFY2(code == 0, qPrintable(m_cliOut));
    }

    // Each type's clip is listed, with the frame size ffmpeg reads from it, by Add
    // Directory, by a file's intake (dropped, or named on the command line), and by
    // orvelle-cli given the folder.
    void eachTypeIsTaken_data()
    {
        QTest::addColumn<QString>("ext");
        for (const QString &ext : DefaultInputExts())
            QTest::newRow(qPrintable(ext)) << ext;
    }
    void eachTypeIsTaken()
    {
        QFETCH(QString, ext);
        const QString clip = m_clips + QStringLiteral("clip") + ext;
        const QString size = TestUtil::typedClip(ext).size;

        QVERIFY2(m_folderAdd.contains(clip), qPrintable(QStringList(m_folderAdd.keys()).join(QLatin1Char('\n'))));
        QVERIFY2(m_folderAdd.value(clip).contains(size), qPrintable(m_folderAdd.value(clip)));

        QVERIFY(m_fileAdd.contains(clip));
        QVERIFY2(m_fileAdd.value(clip).contains(size), qPrintable(m_fileAdd.value(clip)));

        // The task's own lines follow its path: "  Size:  160x120 ...".
        const QRegularExpression task(QRegularExpression::escape(clip) + QStringLiteral("\n(  .*\n)*  Size: *")
                                      + QRegularExpression::escape(size));
        QVERIFY2(task.match(m_cliOut).hasMatch(), qPrintable(m_cliOut));
    }

    // The desktop entry offers the program for the types' MIME names, and no others.
    void desktopEntryNamesTheTypes()
    {
        const QString entry = QString::fromUtf8(TestUtil::readFile(
            QStringLiteral(ORVELLE_SOURCE_DIR "packaging/example.brindlewood_softworks.Orvelle.desktop")));
        const QRegularExpressionMatch line = QRegularExpression(QStringLiteral("^MimeType=(.*);$"),
                                                                QRegularExpression::MultilineOption)
                                                 .match(entry);
        QVERIFY(line.hasMatch());
        QCOMPARE(line.captured(1).split(QLatin1Char(';')), DesktopMimeTypes());
    }

    // The README's list of what is read is the list, in its order; what it says the
    // preview may not play is what the list says.
    void readmeNamesTheTypes()
    {
        const QString readme = QString::fromUtf8(TestUtil::readFile(QStringLiteral(ORVELLE_SOURCE_DIR "README.md")));
        const int from = readme.indexOf(QStringLiteral("- Read: "));
        const int to = readme.indexOf(QStringLiteral(" (from files"), from);
        QVERIFY(from >= 0 && to > from);
        QStringList listed;
        const QRegularExpression code(QStringLiteral("`([^`]+)`"));
        for (auto it = code.globalMatch(readme.mid(from, to - from)); it.hasNext();)
            listed << it.next().captured(1);
        QCOMPARE(listed, DefaultInputExts());

        const int previewFrom = readme.indexOf(QStringLiteral("the preview may not play"), to);
        QVERIFY(previewFrom >= 0);
        const QString preview = readme.mid(previewFrom, readme.indexOf(QStringLiteral(" ("), previewFrom) - previewFrom);
        QStringList mayNotPlay;
        for (auto it = code.globalMatch(preview); it.hasNext();)
            mayNotPlay << it.next().captured(1);
        QCOMPARE(mayNotPlay, PreviewMayNotPlayExts());
    }
};

QTEST_MAIN(TestFileTypes)
#include "tst_filetypes.moc"
