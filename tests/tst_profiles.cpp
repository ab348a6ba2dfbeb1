// The profile format: loading into the editors, the option builder and the writer side.
#include "profiles/optionsfingerprint.h"
#include "profiles/profiles.h"
#include "shell/apperror.h"
#include "editordump.h"
#include "testutil.h"

#include <QtTest>
#include <climits>
#include <functional>
#include <unistd.h>

using TestUtil::readFile;
using TestUtil::writeFile;

namespace {

// The example profile: a pick list with a custom entry, an option without argument and a
// read-only plain row.
const QByteArray Example = "[Main]\r\nType=mp4\r\nPara=3\r\n0=Video Size\r\n1=Disable Audio\r\n"
                           "2=Bit Exact Algorithms\r\n"
                           "[Video Size]\r\nSort=1\r\ncmd=-optA\r\nCaption=Original Size,320x240,Custom Size,\r\n"
                           "Value=,320x240,,\r\nIndex=0\r\n"
                           "[Disable Audio]\r\nSort=2\r\ncmd=-optB\r\nCaption=No,Yes,\r\nValue=,\\,\r\nIndex=0\r\n"
                           "[Bit Exact Algorithms]\r\nSort=3\r\nReadOnly=1\r\nList=0\r\ncmd=-optC\r\n"
                           "Caption=Yes\r\nValue=\\\r\n";

// A profile from "name|section lines" blocks: the first block's lines go into "Main".
QByteArray profile(const QStringList &blocks)
{
    // Each block is split on '|': the first item becomes the section header and every later item
    // becomes a line of that section, each ended with CR LF. For example, profile({"Main|Para=0"})
    // gives "[Main]\r\nPara=0\r\n". Any block, not only the first, can name its own section.
    QByteArray text;
    for (const QString &block : blocks) {
        const QStringList lines = block.split(QLatin1Char('|'));
        text += "[" + lines.first().toUtf8() + "]\r\n";
        for (int i = 1; i < lines.size(); ++i)
            text += lines[i].toUtf8() + "\r\n";
    }
    return text;
}


// Three editors standing in for the video, audio and advanced groups. all() builds a fresh
// ProfileEditors of pointers into this struct on every call, so the struct must outlive whatever
// the profile functions do with it.
struct Editors
{
    // Each test fills these through LoadProfileIntoEditors and then reads them back with dump(),
    // value() and height().
    EditorRows video, audio, advanced;
    ProfileEditors all() { return ProfileEditors{&video, &audio, &advanced}; }
    // The group number goes straight to ProfileEditors::bySort, so the tests address editors by
    // the same numbers a profile uses in Sort.
    EditorRows *byGroup(int g) { return all().bySort(g); }
    // "1:Key=value" sets a value in the editor of group 1.
    void apply(const QStringList &changes)
    {
        // The group is only the first character, so only one-digit groups can be named. The key
        // runs from index 2 up to the first '='. For example, "2:Disable Audio=Yes" has '=' at 15,
        // giving group 2, key mid(2, 13) = "Disable Audio" and value "Yes".
        for (const QString &c : changes) {
            const int eq = c.indexOf(QLatin1Char('='));
            byGroup(c.left(1).toInt())->setValue(c.mid(2, eq - 2), c.mid(eq + 1));
        }
    }
};

// Marks that no ListIndexError was raised. The expected indexes include -1, 0 and 2, so the marker
// must be a value no row expects.
constexpr int NoError = INT_MIN;

}  // namespace

// Qt Test runs each private slot as a test; a slot named X_data supplies the rows for slot X.
class TestProfiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The fingerprint a plan line carries: the same options pass; other options are
    // refused, naming the parameters whose values differ where the planner's had as many.
    void optionsFingerprint_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("options");
        // The values are paired by position with the two keys built in the test function, so a row
        // lists at most two.
        QTest::addColumn<QStringList>("values");  // of "Video Size", "Channels", in order
        QTest::addColumn<QStringList>("differences");  // empty: the same
        // The planned fingerprint is always made from ".mp4", " -s 320x240 -ac 2", "320x240" and
        // "Stereo"; each row changes some of these.
        QTest::newRow("same") << ".mp4" << " -s 320x240 -ac 2" << QStringList{"320x240", "Stereo"} << QStringList();
        QTest::newRow("a value differs")
            << ".mp4" << " -s 1280x720 -ac 2" << QStringList{"1280x720", "Stereo"}
            << QStringList{"Video Size is \"1280x720\" here"};
        QTest::newRow("two values differ")
            << ".mp4" << " -s 1280x720 -ac 1" << QStringList{"1280x720", "Mono"}
            << QStringList{"Video Size is \"1280x720\" here", "Channels is \"Mono\" here"};
        // Same parameter values but different option text: no parameter can be named, so a single
        // general difference is reported.
        QTest::newRow("the same values build other options")
            << ".mp4" << " -vf scale=320:240 -ac 2" << QStringList{"320x240", "Stereo"}
            << QStringList{"the profile builds other options from the same parameter values"};
        // A different output extension is reported with the same general text as different
        // options.
        QTest::newRow("another output type") << ".mkv" << " -s 320x240 -ac 2" << QStringList{"320x240", "Stereo"}
                                             << QStringList{"the profile builds other options from the same "
                                                            "parameter values"};
        // A different count of parameters gets its own message, giving both counts instead of
        // naming values.
        QTest::newRow("another number of parameters")
            << ".mp4" << " -s 320x240" << QStringList{"320x240"}
            << QStringList{"the profile has 1 parameter here, 2 parameters where the plan was made"};
    }
    void optionsFingerprint()
    {
        QFETCH(QString, ext);
        QFETCH(QString, options);
        QFETCH(QStringList, values);
        QFETCH(QStringList, differences);
        const QStringList keys{QStringLiteral("Video Size"), QStringLiteral("Channels")};
        // Builds ProfileParameter entries by pairing keys[i] with v[i].
        const auto parameters = [&keys](const QStringList &v) {
            QList<ProfileParameter> list;
            for (int i = 0; i < v.size(); ++i)
                list.append({keys[i], v[i]});
            return list;
        };
        const QString planned =
            OptionsFingerprint(QStringLiteral(".mp4"), QStringLiteral(" -s 320x240 -ac 2"), parameters({"320x240", "Stereo"}));
        QVERIFY(IsOptionsFingerprint(planned));
        // The fingerprint is compared against the current extension, options and parameters. An
        // empty optional means nothing differs.
        const auto found = FingerprintDifferences(planned, ext, options, parameters(values));
        // Both checks are needed: value_or alone cannot tell an absent result from a present but
        // empty list.
        QCOMPARE(found.value_or(QStringList()), differences);
        QCOMPARE(found.has_value(), !differences.isEmpty());
    }

    void fingerprintForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The rows accept only a leading "1", lowercase hex in the middle part and no trailing
        // line break. A parameter part is accepted at six characters but refused at two.
        QTest::newRow("no parameters") << "1-0123456789abcdef-" << true;
        QTest::newRow("two parameters") << "1-0123456789abcdef-abc012" << true;
        QTest::newRow("another form") << "2-0123456789abcdef-abc" << false;
        QTest::newRow("a parameter cut short") << "1-0123456789abcdef-ab" << false;
        QTest::newRow("capitals") << "1-0123456789ABCDEF-" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("trailing line break") << "1-0123456789abcdef-\n" << false;
    }
    void fingerprintForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsOptionsFingerprint(text), valid);
    }

    void splitCommaList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        // An item counts only when a comma ends it, so text after the last comma is dropped. For
        // example, "a,b,c" gives a and b, and text with no comma at all gives nothing.
        QTest::newRow("terminated") << "a,b,c," << QStringList{"a", "b", "c"};
        QTest::newRow("last item unterminated") << "a,b,c" << QStringList{"a", "b"};
        QTest::newRow("no comma") << "abc" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        // Empty items and surrounding blanks are kept as they stand; nothing is trimmed.
        QTest::newRow("empty items kept") << ",x,," << QStringList{"", "x", ""};
        QTest::newRow("blanks kept") << " x , y," << QStringList{" x ", " y"};
        // A lone backslash is an ordinary item here; its meaning is given by the loader and
        // builder tests below.
        QTest::newRow("backslash item") << ",\\," << QStringList{"", "\\"};
    }
    void splitCommaList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SplitCommaList(text), items);
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The video, audio and advanced columns hold dump() output of each editor after the load.
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("advanced");
        // Expected editor heights. Across the rows, each loaded row adds 18 and an empty editor is
        // still 18, while -1 is the value the test sets before loading.
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<QString>("ext");
        // The index carried by a raised ListIndexError, or NoError.
        QTest::addColumn<int>("error");

        // In the dumps, pick-list rows and read-only rows show "ro" and list their caption items
        // in braces. Sort 1, 2 and 3 place the three parameters in the video, audio and advanced
        // editors.
        QTest::newRow("example") << Example << "Video Size=Original Size ro {Original Size|320x240|Custom Size}"
                                 << "Disable Audio=No ro {No|Yes}" << "Bit Exact Algorithms=Yes ro"
                                 << QList<int>{18, 18, 18} << ".mp4" << NoError;
        // The caption "a,b,c" yields only a and b, because "c" has no closing comma. Index=1
        // selects b, and Type=avi makes the extension ".avi".
        QTest::newRow("unterminated caption, Index 1, Type avi")
            << profile({"Main|Type=avi|Para=1|0=Codec", "Codec|Sort=1|Caption=a,b,c|Index=1"}) << "Codec=b ro {a|b}"
            << "" << "" << QList<int>{18, 18, 18} << ".avi" << NoError;
        // With no Type the extension is ".mp4". Both "List=False" and "List=0" make a plain row,
        // and "ReadOnly=True" is honoured. Two audio rows give height 36.
        QTest::newRow("no Type; plain editable row; List=False")
            << profile({"Main|Para=2|0=Name|1=Rate", "Name|Sort=2|List=False|Caption=x y|Value=z",
                        "Rate|Sort=2|List=0|ReadOnly=True|Caption=25|Value=25"})
            << "" << "Name=x y; Rate=25 ro" << "" << QList<int>{18, 36, 18} << ".mp4" << NoError;
        // The extension is "." followed by Type, so an empty Type leaves just ".".
        QTest::newRow("empty Type") << profile({"Main|Type=|Para=0"}) << "" << "" << "" << QList<int>{18, 18, 18}
                                    << "." << NoError;
        // Without a Main section the old rows are still cleared and the heights are still set to
        // 18.
        QTest::newRow("no Main section") << QByteArray("[Other]\r\nx=1\r\n") << "" << "" << ""
                                         << QList<int>{18, 18, 18} << ".mp4" << NoError;
        // Sort=7 still lands in the third editor, and C, which has no Sort, follows B. Three rows
        // give height 54.
        QTest::newRow("Sort carries over")
            << profile({"Main|Para=3|0=A|1=B|2=C", "A|Sort=3|Caption=1,", "B|Sort=7|Caption=2,", "C|Caption=3,"})
            << "" << "" << "A=1 ro {1}; B=2 ro {2}; C=3 ro {3}" << QList<int>{18, 18, 54} << ".mp4" << NoError;
        // A parameter whose Sort is missing, with no earlier Sort to follow, is left out of every
        // editor.
        QTest::newRow("first parameter without editor is skipped")
            << profile({"Main|Para=2|0=A|1=B", "A|Caption=1,", "B|Sort=1|Caption=2,"}) << "B=2 ro {2}" << "" << ""
            << QList<int>{18, 18, 18} << ".mp4" << NoError;
        // Both rows named A are added, but only the first takes the selection, so the second dumps
        // as "A=" with an empty value.
        QTest::newRow("duplicate names: settings go to the first row")
            << profile({"Main|Para=2|0=A|1=A", "A|Sort=1|Caption=x,y,|Index=1"}) << "A=y ro {x|y}; A=" << ""
            << "" << QList<int>{36, 18, 18} << ".mp4" << NoError;
        // ReadOnly on a parameter with a caption list keeps it a pick list. With no Index given,
        // the first item is shown.
        QTest::newRow("ReadOnly list row stays a pick list")
            << profile({"Main|Para=1|0=A", "A|Sort=2|ReadOnly=1|Caption=x,y,"}) << "" << "A=x ro {x|y}" << ""
            << QList<int>{18, 18, 18} << ".mp4" << NoError;
        // A bad Index stops the load: earlier rows stay, heights and file are left alone.
        QTest::newRow("Index beyond the list")
            << profile({"Main|Type=mkv|Para=3|0=A|1=B|2=C", "A|Sort=1|Caption=x,", "B|Sort=2|Caption=x,y,|Index=2",
                        "C|Sort=3|Caption=z,"})
            << "A=x ro {x}" << "B= {x|y}" << "" << QList<int>{-1, -1, -1} << ".mkv" << 2;
        // A negative Index is refused as well, with -1 as the index reported.
        QTest::newRow("negative Index") << profile({"Main|Para=1|0=A", "A|Sort=1|Caption=x,|Index=-1"}) << "A= {x}"
                                        << "" << "" << QList<int>{-1, -1, -1} << ".mp4" << -1;
        // A name with no section of its own still gets an empty row, and the load then stops with
        // index 0.
        QTest::newRow("missing section") << profile({"Main|Para=2|0=A|1=Gone", "A|Sort=2|Caption=x,"}) << ""
                                         << "A=x ro {x}; Gone= {}" << "" << QList<int>{-1, -1, -1} << ".mp4" << 0;
        // Para counts two names but only name 0 exists, so an unnamed, empty row follows A and the
        // load stops with index 0.
        QTest::newRow("Para beyond the names") << profile({"Main|Para=2|0=A", "A|Sort=1|List=0|Caption=t"})
                                               << "A=t; = {}" << "" << "" << QList<int>{-1, -1, -1} << ".mp4" << 0;
    }
    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(QString, advanced);
        QFETCH(QList<int>, heights);
        QFETCH(QString, ext);
        QFETCH(int, error);
        QTemporaryDir dir;
        // LF line ends: a completed load rewrites the file with CR LF.
        const QByteArray lf = QByteArray(file).replace("\r\n", "\n");
        const QString path = writeFile(dir.filePath("p.apf"), lf);
        Editors e;
        // Each editor starts with a stale row and height -1. This shows that a load clears old
        // rows, and that a failed load leaves the heights alone.
        for (EditorRows *rows : {&e.video, &e.audio, &e.advanced}) {
            rows->appendRow(QStringLiteral("Old"), QStringLiteral("x"));
            rows->setHeight(-1);
        }
        // Starting from "unset" shows the extension is written even when the load later fails, as
        // the ".mkv" row shows.
        QString outputExt = QStringLiteral("unset");
        int raised = NoError;
        try {
            LoadProfileIntoEditors(path, e.all(), &outputExt);
        } catch (const ListIndexError &x) {
            raised = x.index();
            // The message embeds the same index the exception carries.
            QCOMPARE(x.text(), QStringLiteral("List index out of bounds (%1)").arg(x.index()));
        }
        QCOMPARE(raised, error);
        QCOMPARE(dump(e.video), video);
        QCOMPARE(dump(e.audio), audio);
        QCOMPARE(dump(e.advanced), advanced);
        QCOMPARE((QList<int>{e.video.height(), e.audio.height(), e.advanced.height()}), heights);
        QCOMPARE(outputExt, ext);
        // Only a completed load leaves the CR LF form in the file; a failed one leaves the LF
        // bytes.
        QCOMPARE(readFile(path), error == NoError ? file : lf);
    }

    void loadWithoutRewriteOrFile()
    {
        // Loading a file that does not exist changes no editor, leaves the extension empty and
        // does not create the file.
        QTemporaryDir dir;
        Editors e;
        e.video.appendRow(QStringLiteral("Keep"), QStringLiteral("me"));
        QString ext;
        LoadProfileIntoEditors(dir.filePath("missing.apf"), e.all(), &ext);
        QCOMPARE(dump(e.video), QStringLiteral("Keep=me"));
        QVERIFY(ext.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("missing.apf")));
        // Reading without the rewrite leaves the file's bytes alone; no extension asked for.
        const QByteArray lf = QByteArray(Example).replace("\r\n", "\n");
        const QString path = writeFile(dir.filePath("p.apf"), lf);
        // A null extension pointer means no extension is asked for, and false turns off the
        // rewrite.
        LoadProfileIntoEditors(path, e.all(), nullptr, false);
        QCOMPARE(e.video.value(QStringLiteral("Video Size")), QStringLiteral("Original Size"));
        QCOMPARE(readFile(path), lf);
        QString options;
        // With the default choices, the two pick lists select empty value items and send nothing.
        // The read-only row's lone backslash value sends "-optC" with an empty argument.
        BuildEncoderOptions(path, e.all(), options, false);
        QCOMPARE(options, QStringLiteral(" -optC "));
        QCOMPARE(readFile(path), lf);
        // The default rewrite turns the LF file back into the CR LF bytes of Example.
        BuildEncoderOptions(path, e.all(), options);
        QCOMPARE(readFile(path), Example);
    }

    void buildOptions_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("changes");  // made in the editors after loading
        // Each sent option is appended as a blank, the cmd, a blank and the argument, so an empty
        // argument leaves a trailing blank.
        QTest::addColumn<QString>("options");      // appended to "pre"
        QTest::addColumn<int>("error");

        QTest::newRow("example defaults") << Example << QStringList() << "pre -optC " << NoError;
        // 320x240 picks the value item "320x240". "Yes" picks the backslash item, which sends
        // -optB with an empty argument, hence the double blank.
        QTest::newRow("example picks") << Example << QStringList{"1:Video Size=320x240", "2:Disable Audio=Yes"}
                                       << "pre -optA 320x240 -optB  -optC " << NoError;
        // Text matching no caption goes out as the argument itself, even though the "Custom Size"
        // item's value is empty.
        QTest::newRow("custom size sent as it stands")
            << Example << QStringList{"1:Video Size=640x480"} << "pre -optA 640x480 -optC " << NoError;
        // Captions are matched to the shown text without regard to letter case.
        QTest::newRow("caption in other letter case")
            << Example << QStringList{"2:Disable Audio=YES"} << "pre -optB  -optC " << NoError;
        // A read-only plain row sends its Value item text whole, commas included, whatever the
        // editor shows.
        QTest::newRow("read-only plain sends Value whatever shows")
            << QByteArray(Example).replace("Value=\\\r\n", "Value=1,2,\r\n")
            << QStringList{"1:Video Size=320x240", "3:Bit Exact Algorithms=No"} << "pre -optA 320x240 -optC 1,2,"
            << NoError;
        // With no parameters, nothing at all is appended to "pre".
        QTest::newRow("Para=0") << profile({"Main|Para=0"}) << QStringList() << "pre" << NoError;
        // Text and NoCmd are plain rows; NoCmd has no cmd and is never sent. The changes below
        // address Pick in group 3, so Pick, with Sort=-1, sits with the earlier parameters.
        const QByteArray plain = profile({"Main|Para=3|0=Text|1=NoCmd|2=Pick", "Text|Sort=3|List=0|cmd=-optD|Caption=t",
                                          "NoCmd|Sort=3|List=0|Caption=u", "Pick|Sort=-1|cmd=-optE|Caption=a,b,|Value=1,2,"});
        QTest::newRow("plain text, unsent parameter, Sort carried over")
            << plain << QStringList() << "pre -optD t -optE 1" << NoError;
        // Blanks in plain text are sent as they stand, without quoting.
        QTest::newRow("plain text with blanks") << plain << QStringList{"3:Text=a b", "3:Pick=b"}
                                                << "pre -optD a b -optE 2" << NoError;
        // A cleared plain row sends neither its cmd nor an argument.
        QTest::newRow("plain text cleared") << plain << QStringList{"3:Text="} << "pre -optE 1" << NoError;
        // Short has three captions but one value item, so choosing z (index 2) raises index 2.
        // Nothing is appended, not even Ok's option that was built before it.
        QTest::newRow("pick without value item")
            << profile({"Main|Para=2|0=Ok|1=Short", "Ok|Sort=1|cmd=-a|Caption=x,|Value=1,",
                        "Short|Sort=1|cmd=-b|Caption=x,y,z,|Value=1,"})
            << QStringList{"1:Short=z"} << "pre" << 2;
    }
    void buildOptions()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, changes);
        QFETCH(QString, options);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath("p.apf"), file);
        Editors e;
        LoadProfileIntoEditors(path, e.all(), nullptr);
        e.apply(changes);
        QString built = QStringLiteral("pre");
        int raised = NoError;
        try {
            BuildEncoderOptions(path, e.all(), built);
        } catch (const ListIndexError &x) {
            raised = x.index();
        }
        QCOMPARE(raised, error);
        QCOMPARE(built, options);
        // A missing profile gives nothing, whatever the editors show.
        QString none;
        // The editors still hold the loaded rows, yet a missing file adds nothing to the options.
        BuildEncoderOptions(dir.filePath("missing.apf"), e.all(), none);
        QVERIFY(none.isEmpty());
    }

    void saveEditors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QByteArray>("expected");  // the file after saving

        // Only the changed pick's Index line differs; every other byte of the file is kept.
        QTest::newRow("only the changed pick") << Example << QStringList{"2:Disable Audio=Yes"}
                                               << QByteArray(Example).replace("Value=,\\,\r\nIndex=0", "Value=,\\,\r\nIndex=1");
        // The editors were changed, but read-only parameters are skipped, so the file comes back
        // byte for byte.
        QTest::newRow("read-only parameters are never written")
            << profile({"Main|Para=2|0=A|1=B", "A|Sort=1|ReadOnly=1|Caption=x,y,", "B|Sort=1|ReadOnly=1|List=0|Caption=c"})
            << QStringList{"1:A=y", "1:B=changed"}
            << profile({"Main|Para=2|0=A|1=B", "A|Sort=1|ReadOnly=1|Caption=x,y,", "B|Sort=1|ReadOnly=1|List=0|Caption=c"});
        // A plain row saves its text to both Caption and Value. A key the section lacks is
        // inserted at the top of that section.
        QTest::newRow("plain row: Caption and Value; missing keys go first")
            << profile({"Main|Para=1|0=T", "T|Sort=2|List=0|Caption=old"}) << QStringList{"2:T=new text"}
            << profile({"Main|Para=1|0=T", "T|Value=new text|Sort=2|List=0|Caption=new text"});
        // "Y" matches caption y at index 1. B, which has no Sort, follows A into group 3. A value
        // with no matching caption is stored as Index -1.
        QTest::newRow("pick matched without case; unknown value gives -1")
            << profile({"Main|Para=2|0=A|1=B", "A|Sort=3|Caption=x,y,|Index=0", "B|Caption=p,q,|Index=1"})
            << QStringList{"3:A=Y", "3:B=other"}
            << profile({"Main|Para=2|0=A|1=B", "A|Sort=3|Caption=x,y,|Index=1", "B|Caption=p,q,|Index=-1"});
        // Each CR and LF becomes one blank, so "line1\nline2\r\n" is saved as "line1 line2"
        // followed by two blanks.
        QTest::newRow("line breaks in a plain row become blanks")
            << profile({"Main|Para=2|0=T|1=U", "T|Sort=2|List=0|Caption=old", "U|Sort=2|List=0|Caption=u"})
            << QStringList{"2:T=line1\nline2\r\n", "2:U=v"}
            << profile({"Main|Para=2|0=T|1=U", "T|Value=line1 line2  |Sort=2|List=0|Caption=line1 line2  ",
                        "U|Value=v|Sort=2|List=0|Caption=v"});
        // The non-ASCII byte in Caption survives unchanged, and Value is set to the same bytes, as
        // the shown text was written back.
        QTest::newRow("unchanged plain row keeps its bytes")
            << QByteArray("[Main]\r\nPara=1\r\n0=T\r\n[T]\r\nSort=2\r\nList=0\r\nCaption=caf\xe9\r\nValue=x\r\n")
            << QStringList()
            << QByteArray("[Main]\r\nPara=1\r\n0=T\r\n[T]\r\nSort=2\r\nList=0\r\nCaption=caf\xe9\r\nValue=caf\xe9\r\n");
        // A skipped read-only parameter still moves the editor on, as the loader does.
        QTest::newRow("Sort carried over a read-only parameter")
            << profile({"Main|Para=3|0=A|1=R|2=B", "A|Sort=1|Caption=x,y,", "R|Sort=2|ReadOnly=1|List=0|Caption=r",
                        "B|Caption=p,q,"})
            << QStringList{"1:A=y", "2:B=q"}
            << profile({"Main|Para=3|0=A|1=R|2=B", "A|Index=1|Sort=1|Caption=x,y,", "R|Sort=2|ReadOnly=1|List=0|Caption=r",
                        "B|Index=1|Caption=p,q,"});
    }
    void saveEditors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, changes);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath("p.apf"), file);
        Editors e;
        LoadProfileIntoEditors(path, e.all(), nullptr);
        e.apply(changes);
        SaveEditorsToProfile(path, e.all());
        QCOMPARE(readFile(path), expected);
    }

    // A profile declaring more parameters than a profile can hold is damaged: every
    // operation on it says so at once (2,000,000,000 names used to take hours) and leaves
    // the file as it was.
    void parameterCountIsBounded_data()
    {
        QTest::addColumn<QByteArray>("para");
        QTest::addColumn<bool>("damaged");
        // 1000 is the largest accepted count. The hexadecimal form is read as INT_MAX, and a
        // negative count is not treated as damaged.
        QTest::newRow("1000") << QByteArray("1000") << false;
        QTest::newRow("1001") << QByteArray("1001") << true;
        QTest::newRow("2000000000") << QByteArray("2000000000") << true;
        QTest::newRow("INT_MAX") << QByteArray("2147483647") << true;
        QTest::newRow("hexadecimal") << QByteArray("$7FFFFFFF") << true;
        QTest::newRow("negative") << QByteArray("-2147483648") << false;
    }
    void parameterCountIsBounded()
    {
        QFETCH(QByteArray, para);
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        const QByteArray text = profile({"Main|Type=avi|Para=" + QString::fromLatin1(para) + "|0=A",
                                         "A|Sort=1|List=0|cmd=-a|Caption=x|Value=x"});
        const QString path = writeFile(dir.filePath("p.apf"), text);
        // Load, save and build are each checked; each runs on fresh editors so earlier calls
        // cannot affect the next.
        const std::function<void(Editors &)> operations[] = {
            [&](Editors &e) { LoadProfileIntoEditors(path, e.all(), nullptr); },
            [&](Editors &e) { SaveEditorsToProfile(path, e.all()); },
            [&](Editors &e) {
                QString options;
                BuildEncoderOptions(path, e.all(), options);
            },
        };
        for (const auto &operation : operations) {
            Editors e;
            // The pre-seeded row "A" gives save and build something to work on, even though
            // nothing is loaded first.
            e.video.appendRow(QStringLiteral("A"), QStringLiteral("x"));
            QString error;
            try {
                operation(e);
            } catch (const DamagedProfileError &err) {
                error = err.text();
            } catch (const AppError &) {
                // Other faults of this small profile (a pick without items) are not the point.
            }
            if (damaged) {
                QCOMPARE(error, QStringLiteral("The profile \"%1\" is damaged: it declares %2 parameters, more than "
                                               "the 1000 a profile can hold.")
                                    .arg(path, QString::number(para.startsWith('$') ? INT_MAX : para.toInt())));
                // Each refused operation must leave the file byte for byte as written.
                QCOMPARE(readFile(path), text);
            } else {
                // QVERIFY2 prints the unexpected message if an accepted count is refused.
                QVERIFY2(error.isEmpty(), qPrintable(error));
            }
        }
    }

    void saveProfileAs()
    {
        QTemporaryDir dir;
        const QString source = writeFile(dir.filePath("Profiles/src.apf"), Example);
        Editors e;
        LoadProfileIntoEditors(source, e.all(), nullptr);
        e.apply({"1:Video Size=Custom Size", "2:Disable Audio=Yes"});
        // "Custom Size" is item 2 and "Yes" is item 1, so the saved copy differs from Example only
        // in these two Index lines.
        const QByteArray chosen = QByteArray(Example)
                                      .replace("Value=,320x240,,\r\nIndex=0", "Value=,320x240,,\r\nIndex=2")
                                      .replace("Value=,\\,\r\nIndex=0", "Value=,\\,\r\nIndex=1");
        // A new file, and an existing one replaced; the source stays as it was.
        const QString target = dir.filePath("Profiles/new.apf");
        SaveProfileAs(source, target, e.all());
        QCOMPARE(readFile(target), chosen);
        // The target's own content, with its unrelated keys, is replaced completely by the
        // source's structure.
        const QString existing = writeFile(dir.filePath("other.apf"), "[Main]\r\nPara=9\r\nJunk=1\r\n");
        SaveProfileAs(source, existing, e.all());
        QCOMPARE(readFile(existing), chosen);
        QCOMPARE(readFile(source), Example);
        // Onto itself: the profile keeps its structure and takes the choices.
        SaveProfileAs(source, source, e.all());
        QCOMPARE(readFile(source), chosen);
        // A missing source does nothing.
        SaveProfileAs(dir.filePath("missing.apf"), dir.filePath("none.apf"), e.all());
        // With no source, no target file is created.
        QVERIFY(!QFileInfo::exists(dir.filePath("none.apf")));
        // A target that cannot be written is reported, and nothing is written anywhere.
        QVERIFY_THROWS_EXCEPTION(FileError, SaveProfileAs(source, dir.filePath("no/such/dir/x.apf"), e.all()));
    }

    // A full disk fails the save with its reason: the profile keeps what it held (it used
    // to be left empty, the failed write taken for a whole one) and "Save as" leaves no file.
    void saveOnFullDisk()
    {
        // Mounting tmpfs needs root, so the test is skipped for other users.
        if (::geteuid() != 0)
            QSKIP("mounting a full file system needs root");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Profiles"));
        QVERIFY(QDir().mkpath(folder));
        // A 64 KiB tmpfs is mounted over the profile folder, so filling it is quick.
        const TestUtil::TmpfsMount disk(folder, QStringLiteral("size=64k"));
        if (!disk.error().isEmpty())
            QSKIP(qPrintable(disk.error()));
        const QString path = writeFile(folder + QStringLiteral("/p.apf"), Example);
        // After the profile is written, the disk is filled, so the save has no room left.
        disk.fill();
        Editors e;
        // No rewrite is asked for, so the load itself writes nothing to the full disk.
        LoadProfileIntoEditors(path, e.all(), nullptr, false);
        e.apply({"2:Disable Audio=Yes"});
        // The save must fail with FileError and leave the earlier content in place.
        QVERIFY_THROWS_EXCEPTION(FileError, SaveEditorsToProfile(path, e.all()));
        QCOMPARE(readFile(path), Example);
        const QString copy = folder + QStringLiteral("/copy.apf");
        QVERIFY_THROWS_EXCEPTION(FileError, SaveProfileAs(path, copy, e.all()));
        QVERIFY(!QFileInfo::exists(copy));
        // Hidden files are listed too, so a left-behind temporary file from either save would fail
        // this check; only the filler and the profile may remain.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "p.apf"}));
    }
};

// Builds main() without a GUI application object. The moc include supplies the Q_OBJECT code for
// the test class.
QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
