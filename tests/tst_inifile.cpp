// The INI store: matching rules, typed reads, writes, line ends and safe saving.
#include "profiles/newinifile.h"
#include "shell/apperror.h"
#include "testutil.h"

#include <QtTest>
#include <memory>

using TestUtil::readFile;
using TestUtil::writeFile;

// Each test writes its own small INI file through file() and reads or saves it with TNewInifile;
// saved files are compared byte for byte.
class TestIniFile : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // A static counter gives each call its own name (f1.ini, f2.ini, …) for the whole run, so no
    // two rows or tests share a file.
    QString file(const QByteArray &text)
    {
        static int n = 0;
        return writeFile(m_dir.filePath(QStringLiteral("f%1.ini").arg(++n)), text);
    }

private Q_SLOTS:
    void readString_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        // CRLF line ends, as the store writes them itself.
        const QByteArray basic = "[Main]\r\nType=avi\r\nPara=2\r\n";
        QTest::newRow("plain") << basic << QByteArray("Main") << QByteArray("Type") << QByteArray("avi");
        // The default "x" marks that nothing was found; "empty value" shows that a key which is
        // found gives its own "", not the default.
        QTest::newRow("missing key") << basic << QByteArray("Main") << QByteArray("Name") << QByteArray("x");
        QTest::newRow("missing section") << basic << QByteArray("Other") << QByteArray("Type") << QByteArray("x");
        // Section and key names match whatever their case.
        QTest::newRow("case of names") << QByteArray("[MAIN]\nTYPE=avi\n") << QByteArray("Main") << QByteArray("Type")
                                       << QByteArray("avi");
        // The search for "a=" finds it at the end of "Data=5" first, so the earlier line wins over
        // "a=7".
        QTest::newRow("key inside longer key") << QByteArray("[S]\nData=5\na=7\n") << QByteArray("S") << QByteArray("a")
                                               << QByteArray("5");
        // Likewise "0=" is found inside "10=x" before the line "0=y".
        QTest::newRow("10 before 0") << QByteArray("[Main]\n10=x\n0=y\n") << QByteArray("Main") << QByteArray("0")
                                     << QByteArray("x");
        // A key name inside another key's value is found too: "Sort=" in "-opt Sort=9" comes
        // before the line "Sort=1".
        QTest::newRow("key in a value") << QByteArray("[S]\ncmd=-opt Sort=9\nSort=1\n") << QByteArray("S")
                                        << QByteArray("Sort") << QByteArray("9");
        // A blank before '=' makes the key in the file "Type ", which does not match "Type".
        QTest::newRow("blank before =") << QByteArray("[S]\nType = avi\n") << QByteArray("S") << QByteArray("Type")
                                        << QByteArray("x");
        // The value is not trimmed; its blanks are kept.
        QTest::newRow("blank after =") << QByteArray("[S]\nType= avi \n") << QByteArray("S") << QByteArray("Type")
                                       << QByteArray(" avi ");
        // A leading ';' does not make the line a comment: "Type=" is still found inside it.
        QTest::newRow("comment is a line") << QByteArray("[S]\n;Type=avi\n") << QByteArray("S") << QByteArray("Type")
                                           << QByteArray("avi");
        // A '[' inside a value ends the section's text, so the value is cut to "-x ".
        QTest::newRow("[ ends the section") << QByteArray("[S]\ncmd=-x [a]\nList=0\n") << QByteArray("S")
                                            << QByteArray("cmd") << QByteArray("-x ");
        // After the '[', the section's later keys can no longer be reached.
        QTest::newRow("[ hides later keys") << QByteArray("[S]\ncmd=-x [a]\nList=0\n") << QByteArray("S")
                                            << QByteArray("List") << QByteArray("x");
        // Only the first of two sections with the same name is read.
        QTest::newRow("duplicate section") << QByteArray("[S]\nk=1\n[S]\nk=2\n") << QByteArray("S") << QByteArray("k")
                                           << QByteArray("1");
        QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << QByteArray("S") << QByteArray("k") << QByteArray("");
        // A lone CR counts as a line end, and the last line needs no end.
        QTest::newRow("CR only") << QByteArray("[S]\rk=1\rj=2") << QByteArray("S") << QByteArray("j") << QByteArray("2");
        // A file cut short by a crash may end in NUL bytes; text after a NUL makes a file
        // damaged (UTF-16, binary data: see specialFiles in tst_settingsfiles).
        static const char nulText[] = "[S]\nk=1\0\0\0";  // the literal's bytes, its terminator left out
        QTest::newRow("stops at NUL") << QByteArray(nulText, sizeof nulText - 1) << QByteArray("S") << QByteArray("k")
                                      << QByteArray("1");
        QTest::newRow("bytes kept") << QByteArray("[S]\nk=\xe9t\xc3\xa9\n") << QByteArray("S") << QByteArray("k")
                                    << QByteArray("\xe9t\xc3\xa9");
        // A header in the middle of a line still opens the section, and the text right after it
        // counts as its first line.
        QTest::newRow("header mid-line") << QByteArray("x=[S]k=1\nk=2\n") << QByteArray("S") << QByteArray("k")
                                         << QByteArray("1");
        QTest::newRow("empty lines") << QByteArray("[S]\n\n\nk=1\n") << QByteArray("S") << QByteArray("k")
                                     << QByteArray("1");
        QTest::newRow("last line, no end") << QByteArray("[S]\nj=0\nk=1") << QByteArray("S") << QByteArray("k")
                                           << QByteArray("1");
        // A key spanning two lines is never matched, even one written with CRLF.
        QTest::newRow("key spans lines") << QByteArray("[S]\na\nb=1\n") << QByteArray("S") << QByteArray("a\r\nb")
                                         << QByteArray("x");
        // Only ASCII letters are compared without case; the two UTF-8 forms of the letter here
        // differ in bytes, so no match is found.
        QTest::newRow("only A-Z fold") << QByteArray("[S]\n\xc3\x89t=1\n") << QByteArray("S") << QByteArray("\xc3\xa9t")
                                       << QByteArray("x");
    }
    void readString()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        TNewInifile store(file(text));
        // Each row also checks that the full read and the line-by-line lookup agree.
        QCOMPARE(store.ReadString(section, key, QByteArray("x")), expected);
        // The quick read gives what the section's lines give, one by one.
        QCOMPARE(TNewInifile::FindKeyValue(key, TNewInifile::SplitLines(store.GetSectionText(section)), "x"), expected);
    }

    // Reads between writes see each write, also reads of the same key before and after.
    void readsFollowWrites()
    {
        // Two sections with the same key, so a write to S has to leave T's k alone.
        TNewInifile store(file("[S]\r\nk=1\r\n[T]\r\nk=9\r\n"));
        QCOMPARE(store.ReadString("S", "k", "x"), QByteArray("1"));
        store.WriteString("S", "k", "2");
        QCOMPARE(store.ReadString("S", "k", "x"), QByteArray("2"));
        store.WriteString("S", "new", "3");
        QCOMPARE(store.ReadString("S", "new", "x"), QByteArray("3"));
        // The value "[a]" is stored as it is, but a read stops at its '[' and gives "", as in the
        // "[ ends the section" row.
        store.WriteString("U", "k", "[a]");
        QCOMPARE(store.ReadString("U", "k", "x"), QByteArray(""));
        QCOMPARE(store.ReadString("T", "k", "x"), QByteArray("9"));
        // The QString overload reads the same value as the byte overload.
        QCOMPARE(store.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("2"));
        // A new key goes right after its section's header (new before k), and a new section is
        // added at the end.
        QCOMPARE(store.WholeText(), QByteArray("[S]\r\nnew=3\r\nk=2\r\n[T]\r\nk=9\r\n[U]\r\nk=[a]\r\n"));
    }

    void typedReads_data()
    {
        QTest::addColumn<QByteArray>("value");
        // A value that is not a whole number gives the default, 99.
        QTest::addColumn<int>("asInt");    // default 99
        QTest::addColumn<int>("asBool");   // -1 = the default (tested with both defaults)
        QTest::newRow("12") << QByteArray("12") << 12 << 1;
        // A leading blank is accepted and a trailing one is not: " 12" gives 12, "12 " gives 99.
        QTest::newRow("lead blank") << QByteArray(" 12") << 12 << 1;
        // Hexadecimal is read both with '$' and with '0x': 1F is 31.
        QTest::newRow("hex $") << QByteArray("$1F") << 31 << -1;
        QTest::newRow("hex 0x") << QByteArray("0x1f") << 31 << -1;
        QTest::newRow("trail blank") << QByteArray("12 ") << 99 << 1;
        QTest::newRow("letters") << QByteArray("12abc") << 99 << -1;
        QTest::newRow("empty") << QByteArray("") << 99 << -1;
        // 4294967296 is 2^32, more than an int holds, so the default is returned.
        QTest::newRow("too big") << QByteArray("4294967296") << 99 << 1;
        QTest::newRow("minus one") << QByteArray("-1") << -1 << 1;
        QTest::newRow("zero") << QByteArray("0") << 0 << 0;
        QTest::newRow("two") << QByteArray("2") << 2 << 1;
        // The words True, true and FALSE are read as booleans with no regard to case, although as
        // integers they give the default; "yes" gives the default.
        QTest::newRow("True") << QByteArray("True") << 99 << 1;
        QTest::newRow("true") << QByteArray("true") << 99 << 1;
        QTest::newRow("FALSE") << QByteArray("FALSE") << 99 << 0;
        QTest::newRow("yes") << QByteArray("yes") << 99 << -1;
    }
    void typedReads()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, asInt);
        QFETCH(int, asBool);
        TNewInifile store(file("[S]\r\nk=" + value + "\r\n"));
        QCOMPARE(store.ReadInteger("S", "k", 99), asInt);
        // For a value with no boolean meaning, both defaults are tried, and each must come back
        // unchanged.
        if (asBool < 0) {
            QCOMPARE(store.ReadBool("S", "k", true), true);
            QCOMPARE(store.ReadBool("S", "k", false), false);
        } else {
            // The default passed is the opposite of the expected result, so the result cannot come
            // from falling back: for asBool 1 the default is false and true must come back.
            QCOMPARE(store.ReadBool("S", "k", asBool == 0), asBool == 1);
        }
        // A missing key gives the caller's default in both typed reads.
        QCOMPARE(store.ReadInteger("S", "missing", 7), 7);
        QCOMPARE(store.ReadBool("S", "missing", true), true);
    }

    void writes()
    {
        // A missing section is appended; new keys go right after the header; an existing
        // key's whole line is replaced with the caller's spelling.
        const QString path = file("[S]\r\nold=1\r\ntype=avi\r\n");
        auto *store = new TNewInifile(path);
        store->WriteString("S", "A", "a");
        // Each new key goes right after the header, so B, written last, ends up before A.
        store->WriteString("S", "B", "b");
        // The line "type=avi" is replaced whole, with the caller's spelling "Type".
        store->WriteString("S", "Type", "mp4");
        // Section T is added at the end; its three keys come out in reverse order, with the
        // integer -1 and the booleans as 1 and 0.
        store->WriteInteger("T", "n", -1);
        store->WriteBool("T", "yes", true);
        store->WriteBool("T", "no", false);
        SaveAndFree(store);
        QVERIFY(store == nullptr);
        QCOMPARE(readFile(path), QByteArray("[S]\r\nB=b\r\nA=a\r\nold=1\r\nType=mp4\r\n[T]\r\nno=0\r\nyes=1\r\nn=-1\r\n"));
    }

    // A value (or name) with a line break or a NUL is stored on one line, blanks in their
    // place; the writes after it still land on their own lines.
    void writesKeepOneLine_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("expected");  // the whole saved file
        const QByteArray rest = "j=x\r\n";
        // Each LF becomes one blank.
        QTest::newRow("LF") << QByteArray("k") << QByteArray("line1\nline2")
                            << "[S]\r\nValue=v\r\nk=line1 line2\r\n" + rest;
        // CR and LF each become a blank, so "a\r\nb\r\n" gives "a  b  ".
        QTest::newRow("CR LF") << QByteArray("k") << QByteArray("a\r\nb\r\n")
                               << "[S]\r\nValue=v\r\nk=a  b  \r\n" + rest;
        QTest::newRow("lone CR") << QByteArray("k") << QByteArray("\ra") << "[S]\r\nValue=v\r\nk= a\r\n" + rest;
        // Eight LFs become eight blanks, not one.
        QTest::newRow("many breaks") << QByteArray("k") << QByteArray("\n\n\n\n\n\n\n\n")
                                     << "[S]\r\nValue=v\r\nk=        \r\n" + rest;
        // The length 3 is given because the literal's NUL would otherwise end the array at "a".
        QTest::newRow("NUL") << QByteArray("k") << QByteArray("a\0b", 3) << "[S]\r\nValue=v\r\nk=a b\r\n" + rest;
        // The key "n\new" is 'n', LF, "ew", so it is stored as "n ew"; as a new key it goes after
        // the header, below "Value", which is written later.
        QTest::newRow("new key with LF") << QByteArray("n\new") << QByteArray("1\n2")
                                         << "[S]\r\nValue=v\r\nn ew=1 2\r\nk=1\r\n" + rest;
    }
    void writesKeepOneLine()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, expected);
        // The rest of the file stays "k=…", "j=…", so a broken line would show in the following
        // write to j.
        const QString path = file("[S]\r\nk=1\r\nj=2\r\n");
        auto *store = new TNewInifile(path);
        store->WriteString(QByteArray("S"), key, value);
        store->WriteString("S", "j", "x");
        store->WriteString("S", "Value", "v");
        // The store's line count equals the count after splitting its whole text again, so no
        // stored line holds a break.
        QCOMPARE(store->Lines().size(), TNewInifile::SplitLines(store->WholeText()).size());
        SaveAndFree(store);
        QCOMPARE(readFile(path), expected);
        // Reading the saved file again finds j=x, so the row's value did not swallow the next
        // line.
        QCOMPARE(TNewInifile(path).ReadString(QByteArray("S"), QByteArray("j"), QByteArray()), QByteArray("x"));
    }

    // Writing text that the stored value already reads as keeps the stored bytes; any
    // other text is stored as UTF-8.
    void textWritesKeepUnchangedBytes_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("expected");
        // The stored byte is not valid UTF-8 and reads as U+FFFD; writing that same text back
        // keeps the original byte.
        QTest::newRow("Latin-1 byte, same text") << QByteArray("/srv/caf\xe9/") << QString::fromUtf8("/srv/caf\xef\xbf\xbd/")
                                                 << QByteArray("/srv/caf\xe9/");
        // Text different from what the stored bytes read as is stored as UTF-8.
        QTest::newRow("Latin-1 byte, new text") << QByteArray("/srv/caf\xe9/") << QString::fromUtf8("/srv/caf\xc3\xa9/")
                                                << QByteArray("/srv/caf\xc3\xa9/");
        QTest::newRow("UTF-8, same text") << QByteArray("/srv/\xc3\xa9") << QString::fromUtf8("/srv/\xc3\xa9")
                                          << QByteArray("/srv/\xc3\xa9");
        // "a\xc3" reads as 'a' followed by U+FFFD, the same text as the one written, so the
        // truncated bytes stay.
        QTest::newRow("truncated sequence") << QByteArray("a\xc3") << QString::fromUtf8("a\xc3") << QByteArray("a\xc3");
        // Shorter text is not the stored value's reading, so it replaces the value.
        QTest::newRow("shorter text") << QByteArray("a\xe9") << QStringLiteral("a") << QByteArray("a");
    }
    void textWritesKeepUnchangedBytes()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, written);
        QFETCH(QByteArray, expected);
        const QString path = file("[Main]\r\nOutput Path=" + stored + "\r\n");
        auto *store = new TNewInifile(path);
        store->WriteString(QStringLiteral("Main"), QStringLiteral("Output Path"), written);
        // A key that is not there yet is written as UTF-8.
        store->WriteString(QStringLiteral("Main"), QStringLiteral("New"), written);
        SaveAndFree(store);
        // The new key holds written.toUtf8(), e.g. the replacement character's UTF-8 bytes for the
        // first row, while Output Path keeps the row's expected bytes.
        QCOMPARE(readFile(path), "[Main]\r\nNew=" + written.toUtf8() + "\r\nOutput Path=" + expected + "\r\n");
    }

    void saveRewritesLineEnds()
    {
        // LF, CR and CRLF line ends, an empty line and a last line with no end.
        const QString path = file("a\nb\rc\r\n\r\nd");
        auto *store = new TNewInifile(path);
        SaveAndFree(store);
        // Every line ends in CRLF on saving, the last one included, and the empty line is kept.
        QCOMPARE(readFile(path), QByteArray("a\r\nb\r\nc\r\n\r\nd\r\n"));
    }

    // Saving writes the file only when its bytes would change: a file that already holds
    // the text keeps its modification time; any difference (a value, a line end) rewrites it.
    void saveWritesOnlyChanges_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("value");  // written to [Main] Overwrite; empty: nothing
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("untouched") << QByteArray("[Main]\r\nOverwrite=1\r\n") << QByteArray()
                                   << QByteArray("[Main]\r\nOverwrite=1\r\n");
        QTest::newRow("same value") << QByteArray("[Main]\r\nOverwrite=1\r\n") << QByteArray("1")
                                    << QByteArray("[Main]\r\nOverwrite=1\r\n");
        QTest::newRow("new value") << QByteArray("[Main]\r\nOverwrite=1\r\n") << QByteArray("0")
                                   << QByteArray("[Main]\r\nOverwrite=0\r\n");
        QTest::newRow("line ends") << QByteArray("[Main]\nOverwrite=1\n") << QByteArray()
                                   << QByteArray("[Main]\r\nOverwrite=1\r\n");
        QTest::newRow("same length") << QByteArray("[Main]\r\nOverwrite=1\r\n") << QByteArray("2")
                                     << QByteArray("[Main]\r\nOverwrite=2\r\n");
    }
    void saveWritesOnlyChanges()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, after);
        const QString path = file(before);
        // The time is set three days back, so a rewrite shows as a clearly different time.
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        auto *store = new TNewInifile(path);
        // An empty value in the row means nothing is written before saving.
        if (!value.isEmpty())
            store->WriteString(QByteArray("Main"), QByteArray("Overwrite"), value);
        SaveAndFree(store);
        QCOMPARE(readFile(path), after);
        // The file counts as kept when its modification time is still the old one, to the second.
        const bool kept = QFileInfo(path).lastModified().secsTo(old) == 0;
        // The file keeps its time exactly when its bytes stay the same; the "same length" row
        // shows that a change of equal size is still written.
        QCOMPARE(kept, before == after);
    }

    void missingFileGivesEmptyFile()
    {
        // The file does not exist before the store opens it.
        const QString path = m_dir.filePath(QStringLiteral("new.ini"));
        auto *store = new TNewInifile(path);
        // Reading a missing file gives the default and adds nothing to the text.
        QCOMPARE(store->ReadString("Main", "Version", "3.0"), QByteArray("3.0"));
        SaveAndFree(store);
        QVERIFY(QFileInfo::exists(path));
        // Saving creates the file, empty, since nothing was written.
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void unwritableFileKeepsItsContents()
    {
        const QByteArray old = "[Main]\r\nOverwrite=1\r\n";
        const QString path = file(old);
        // Only read permission is left, so the save cannot replace the file.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        auto *store = new TNewInifile(path);
        store->WriteString("Main", "Overwrite", "0");
        // SaveAndFree throws FileError, and its text names the path.
        try {
            SaveAndFree(store);
            QFAIL("saving a read-only file must fail");
        } catch (const FileError &e) {
            QVERIFY2(e.text().contains(path), qPrintable(e.text()));
        }
        // The pointer is nulled even though the save failed, so the store is freed either way.
        QVERIFY(store == nullptr);
        // The failed save leaves the old bytes in the file.
        QCOMPARE(readFile(path), old);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

        // A folder that does not exist: the error names the path; nothing is left behind.
        const QString lost = m_dir.filePath(QStringLiteral("no/such/dir/p.ini"));
        // The folder chain does not exist, so the save cannot create any file there.
        auto *other = new TNewInifile(lost);
        other->WriteString("A", "b", "c");
        QVERIFY_THROWS_EXCEPTION(FileError, SaveAndFree(other));
        QVERIFY(!QFileInfo::exists(lost));
    }

    void saveLeavesNoTemporaryFiles()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("p.ini")), "[A]\r\n");
        auto *store = new TNewInifile(path);
        store->WriteString("A", "k", "v");
        SaveAndFree(store);
        // QDir::Hidden also lists dot-named files, so a hidden temporary file from the save would
        // show up too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.ini")});
    }
};

// A core application is enough, since the store only reads and writes files.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
