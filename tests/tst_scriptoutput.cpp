// Text for other programs: the run's JSON event lines parsed back, and shell command
// lines run by real shells, each with names chosen to break careless quoting.
#include "conversion/runevents.h"
#include "conversion/shellcommand.h"

#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Parses one event line into an object; on a parse error or non-object input it only warns and
// returns an empty object, so the test fails at the first field comparison rather than here.
QJsonObject parseLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning() << "not a JSON object:" << line << error.errorString();
    return doc.object();
}

// The output of sh -c line, and its exit status.
QByteArray runShell(const QString &shell, const QString &line, int *exitCode)
{
    QProcess p;
    // Gives the shell an empty standard input, so a command that reads input gets end-of-file at
    // once instead of waiting on the test's own input.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(shell, {QStringLiteral("-c"), line});
    // After ten seconds the marker text is returned and exitCode is left as the caller set it, so
    // the caller's exit check fails and prints the marker.
    if (!p.waitForFinished(10000))
        return QByteArray("(did not end)");
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Standard error is appended after standard output, so any shell complaint also makes the
    // output differ from what the caller expects.
    return p.readAllStandardOutput() + p.readAllStandardError();
}
}  // namespace

// Checks the JSON event lines from RunEvents by parsing them back, and the quoting of
// ShellCommandLine by running its result through the sh, dash and bash found on the system.
class TestScriptOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Names that a hand-made JSON writer gets wrong; each must come back as it went in,
    // except what UTF-8 cannot carry, which comes back as U+FFFD.
    void jsonEventsCarryHostileTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Adds a row whose expected result is the input text unchanged.
        const auto same = [](const char *row, const QString &t) { QTest::newRow(row) << t << t; };
        same("quotes", QStringLiteral("say \"cheese\" it's.mp4"));
        same("backslashes", QStringLiteral("C:\\clips\\\\x\\\".mp4"));
        same("line breaks", QStringLiteral("one\ntwo\r\nthree.mp4"));
        same("control characters", QString::fromUtf8("tab\there\x01\x1b[31mred\x7f.mp4"));
        // QString is stored with its length, so the NUL stays inside a three-character string
        // rather than ending it.
        same("NUL inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        same("unicode line separators", QString::fromUtf8("a\u2028b\u2029c"));
        same("non-latin and emoji", QString::fromUtf8("Überfahrt 東京 🎬.mkv"));
        // If the writer left quotes or line breaks unescaped, this text would close the string and
        // start a second, forged event.
        same("JSON-looking text", QStringLiteral("\",\"event\":\"run-end\"}\n{\"x\":\"/*"));
        same("empty", QString());
        // QString::fromUtf8 replaces each invalid byte with U+FFFD, so the expected column spells
        // the replacement character's UTF-8 bytes once for each of the two bad bytes.
        QTest::newRow("bytes that are not UTF-8") << QString::fromUtf8("bad\xff\xfe.avi")
                                                  << QString::fromUtf8("bad\xef\xbf\xbd\xef\xbf\xbd.avi");
        // A lone high surrogate has no UTF-8 form, so it must come back as a single replacement
        // character.
        QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
                                        << QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b");
    }
    void jsonEventsCarryHostileTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QDateTime time = QDateTime::currentDateTimeUtc();
        // Puts the same hostile text into every string field of every kind of event except
        // Progress, which has no text field.
        const QList<QByteArray> lines{
            RunEvents::RunStart(time, {text, text}, text, text,
                                {{1, 2.5, text, text, text, text}, {2, -1, QStringLiteral("x"), text, QString(), QString()}}),
            RunEvents::TaskStart(time, 3, text),
            RunEvents::TaskEnd(time, 3, QStringLiteral("error"), text, text, 0, 1.5),
            RunEvents::RunEnd(time, 1, 2, 0, 9.25, text),
            RunEvents::Skipped(time, text, text),
        };
        for (const QByteArray &line : lines) {
            // One line of valid UTF-8 per event.
            QVERIFY(line.endsWith('\n'));
            QCOMPARE(line.count('\n'), 1);
            // Decoding and re-encoding gives back the same bytes only when the line is valid
            // UTF-8, because fromUtf8 turns invalid bytes into U+FFFD.
            QCOMPARE(QString::fromUtf8(line).toUtf8(), line);
        }
        const QJsonObject start = parseLine(lines[0]);
        QCOMPARE(start.value(QStringLiteral("event")).toString(), QStringLiteral("run-start"));
        QCOMPARE(start.value(QStringLiteral("profile")).toString(), expected);
        QCOMPARE(start.value(QStringLiteral("output")).toString(), expected);
        QCOMPARE(start.value(QStringLiteral("program")).toObject().value(QStringLiteral("name")).toString(), expected);
        QCOMPARE(start.value(QStringLiteral("program")).toObject().value(QStringLiteral("version")).toString(), expected);
        const QJsonArray tasks = start.value(QStringLiteral("tasks")).toArray();
        QCOMPARE(tasks.size(), 2);
        // The first planned task carries the text in all four string fields; the second carries it
        // only in its output, with empty plan and command.
        for (const char *key : {"source", "output", "plan", "command"})
            QCOMPARE(tasks[0].toObject().value(QLatin1String(key)).toString(), expected);
        QCOMPARE(tasks[1].toObject().value(QStringLiteral("output")).toString(), expected);

        const QJsonObject taskStart = parseLine(lines[1]);
        QCOMPARE(taskStart.value(QStringLiteral("event")).toString(), QStringLiteral("task-start"));
        QCOMPARE(taskStart.value(QStringLiteral("index")).toInt(), 3);
        QCOMPARE(taskStart.value(QStringLiteral("source")).toString(), expected);

        // An empty reason, output or log is null, not "".
        const QJsonObject taskEnd = parseLine(lines[2]);
        QCOMPARE(taskEnd.value(QStringLiteral("event")).toString(), QStringLiteral("task-end"));
        // For the empty row the reason is null, and toString on null gives an empty string, which
        // equals the empty expected value on the next line.
        QCOMPARE(taskEnd.value(QStringLiteral("reason")).isNull(), text.isEmpty());
        QCOMPARE(taskEnd.value(QStringLiteral("reason")).toString(), expected);
        QCOMPARE(taskEnd.value(QStringLiteral("output")).toString(), expected);
        QCOMPARE(taskEnd.value(QStringLiteral("elapsed")).toDouble(), 1.5);

        const QJsonObject runEnd = parseLine(lines[3]);
        QCOMPARE(runEnd.value(QStringLiteral("event")).toString(), QStringLiteral("run-end"));
        QCOMPARE(runEnd.value(QStringLiteral("log")).isNull(), text.isEmpty());
        QCOMPARE(runEnd.value(QStringLiteral("log")).toString(), expected);
        QCOMPARE(runEnd.value(QStringLiteral("failed")).toInt(), 2);

        const QJsonObject skipped = parseLine(lines[4]);
        QCOMPARE(skipped.value(QStringLiteral("event")).toString(), QStringLiteral("skipped"));
        QCOMPARE(skipped.value(QStringLiteral("path")).toString(), expected);
        QCOMPARE(skipped.value(QStringLiteral("reason")).toString(), expected);
    }

    // What a reader of format 1 relies on: run-start tells the format and the program, every
    // event its time in UTC to the millisecond (whatever zone the time was given in), each
    // planned task its index and the seconds it converts (null when unknown).
    void jsonEventsFormatOne()
    {
        // 11:30:12.250 at an offset of 7200 seconds (two hours east of UTC) is 09:30:12.250 in
        // UTC, the value on the next line.
        const QDateTime time(QDate(2026, 5, 4), QTime(11, 30, 12, 250), Qt::OffsetFromUTC, 7200);
        const QString utc = QStringLiteral("2026-05-04T09:30:12.250Z");
        const QList<QByteArray> lines{
            RunEvents::RunStart(time, {QStringLiteral("orvelle-cli"), QStringLiteral("3.0")}, QStringLiteral("P"),
                                QStringLiteral("/o/"),
                                {{1, 12.3456, QStringLiteral("/a"), QStringLiteral("/o/a"), QString(), QString()},
                                 {2, -1, QStringLiteral("/b"), QStringLiteral("/o/b"), QString(), QString()}}),
            RunEvents::Skipped(time, QStringLiteral("/c.txt"), QStringLiteral("unsupported type")),
            RunEvents::TaskStart(time, 1, QStringLiteral("/a")),
            RunEvents::Progress(time, 1, 1, 10, 5, 1, 9),
            RunEvents::TaskEnd(time, 1, QStringLiteral("complete"), QString(), QStringLiteral("/o/a"), 10, 1),
            RunEvents::RunEnd(time, 1, 0, 0, 1, QString()),
        };
        // Skipped and Progress lines are included, so every kind of event written here must carry
        // the same UTC time.
        for (const QByteArray &line : lines)
            QCOMPARE(parseLine(line).value(QStringLiteral("time")).toString(), utc);
        const QJsonObject start = parseLine(lines[0]);
        QCOMPARE(start.value(QStringLiteral("format")).toInt(), 1);
        // Comparing whole objects also requires that program holds no keys other than name and
        // version.
        QCOMPARE(start.value(QStringLiteral("program")).toObject(),
                 QJsonObject({{"name", "orvelle-cli"}, {"version", "3.0"}}));
        const QJsonArray tasks = start.value(QStringLiteral("tasks")).toArray();
        QCOMPARE(tasks[0].toObject().value(QStringLiteral("index")).toInt(), 1);
        // A duration of 12.3456 seconds is rounded to the millisecond, giving 12.346.
        QCOMPARE(tasks[0].toObject().value(QStringLiteral("duration")).toDouble(), 12.346);
        QCOMPARE(tasks[1].toObject().value(QStringLiteral("index")).toInt(), 2);
        // A duration of -1 means unknown and must appear as JSON null.
        QVERIFY(tasks[1].toObject().value(QStringLiteral("duration")).isNull());
        // In Progress the fifth argument is the total percent, 5 here, as opposed to the task's
        // own percent of 10.
        QCOMPARE(parseLine(lines[3]).value(QStringLiteral("total-percent")).toInt(), 5);
    }

    // Numbers: what is not known yet is null, never 0 or -1; seconds to the millisecond.
    void jsonProgressNumbers()
    {
        const QDateTime time = QDateTime::currentDateTimeUtc();
        // The arguments are index, seconds, percent, total percent, speed and seconds left,
        // judging by the fields checked below.
        const QJsonObject known = parseLine(RunEvents::Progress(time, 2, 12.34567, 41, 20, 2.5, 17));
        QCOMPARE(known.value(QStringLiteral("event")).toString(), QStringLiteral("progress"));
        QCOMPARE(known.value(QStringLiteral("index")).toInt(), 2);
        QCOMPARE(known.value(QStringLiteral("seconds")).toDouble(), 12.346);
        QCOMPARE(known.value(QStringLiteral("percent")).toInt(), 41);
        QCOMPARE(known.value(QStringLiteral("speed")).toDouble(), 2.5);
        QCOMPARE(known.value(QStringLiteral("left")).toInt(), 17);
        // A speed of 0 and a remaining time of -1 both count as unknown and become null, while
        // elapsed seconds of 0 stay a real 0.
        const QJsonObject unknown = parseLine(RunEvents::Progress(time, 1, 0, 0, 0, 0, -1));
        QVERIFY(unknown.value(QStringLiteral("speed")).isNull());
        QVERIFY(unknown.value(QStringLiteral("left")).isNull());
        QCOMPARE(unknown.value(QStringLiteral("seconds")).toDouble(), 0.0);
        // 5 << 40 is 5497558138880 bytes, well beyond 32 bits, so the byte count must be written
        // as a full 64-bit integer.
        const QJsonObject big = parseLine(RunEvents::TaskEnd(time, 1, QStringLiteral("complete"), QString(), QStringLiteral("/o"),
                                                             qint64(5) << 40, 0));
        QCOMPARE(big.value(QStringLiteral("bytes")).toInteger(), qint64(5) << 40);
    }

    // The shell gives the command exactly the words it was given, from one line.
    void shellCommandLineGivesTheWords_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << QStringList{QStringLiteral("clip.avi"), QStringLiteral("two words")};
        QTest::newRow("quotes") << QStringList{QStringLiteral("it's"), QStringLiteral("''"), QStringLiteral("'"),
                                               QStringLiteral("\"double\"")};
        QTest::newRow("expansions") << QStringList{QStringLiteral("$HOME"), QStringLiteral("`id`"), QStringLiteral("$(id)"),
                                                   QStringLiteral("*"), QStringLiteral("~"), QStringLiteral("a;b|c&d"),
                                                   QStringLiteral("!x")};
        QTest::newRow("backslashes and printf escapes")
            << QStringList{QStringLiteral("\\"), QStringLiteral("a\\nb"), QStringLiteral("%b %s \\c"),
                           QStringLiteral("\\0101")};
        // An empty word must still reach printf as an argument and print as <>, and -n and -- must
        // not be taken as options.
        QTest::newRow("option-like and empty") << QStringList{QStringLiteral("-n"), QString(), QStringLiteral("--")};
        // These rows are why the single-line check below matters: the words hold line feeds, yet
        // the command line itself must not.
        QTest::newRow("line feed") << QStringList{QStringLiteral("one\ntwo"), QStringLiteral("\n")};
        QTest::newRow("line feed with backslashes and quotes")
            << QStringList{QStringLiteral("a\\\nb'c\\n"), QStringLiteral("$(id)\n`id`")};
        QTest::newRow("carriage return and tab") << QStringList{QStringLiteral("a\rb"), QStringLiteral("\tc\t")};
        QTest::newRow("unicode") << QStringList{QString::fromUtf8("Überfahrt 東京 🎬")};
    }
    void shellCommandLineGivesTheWords()
    {
        QFETCH(QStringList, words);
        // printf reuses the <%s> format for each argument, so every word prints as itself between
        // angle brackets, with no escapes or % directives in it interpreted.
        const QString line = ShellCommandLine(QStringList{QStringLiteral("printf"), QStringLiteral("<%s>")} + words);
        // The command line must stay on one line, so any line feed or carriage return in a word
        // has to be written without a raw LF or CR character.
        QVERIFY(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
        // Builds the exact bytes printf should produce: each word's UTF-8 wrapped in < and >, with
        // no separator.
        QByteArray expected;
        for (const QString &w : words)
            expected += '<' + w.toUtf8() + '>';
        int shells = 0;
        // Each shell that is present is run with the same line; on systems where sh is dash, dash
        // is simply tested twice.
        for (const QString &name : {QStringLiteral("sh"), QStringLiteral("dash"), QStringLiteral("bash")}) {
            const QString shell = QStandardPaths::findExecutable(name);
            // A shell that is not installed is skipped rather than failed.
            if (shell.isEmpty())
                continue;
            ++shells;
            int exitCode = -1;
            const QByteArray out = runShell(shell, line, &exitCode);
            // On a nonzero exit or a timeout, the message shows what the shell printed, which
            // usually includes its syntax error.
            QVERIFY2(exitCode == 0, qPrintable(name + QStringLiteral(": ") + QString::fromUtf8(out)));
            QVERIFY2(out == expected, qPrintable(name + QStringLiteral(": ") + line));
        }
        // Fails if none of the three shells was found, so a run that tested no shell cannot pass.
        QVERIFY(shells > 0);
    }
};

// Builds main on QCoreApplication without a GUI; the moc include below is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestScriptOutput)
#include "tst_scriptoutput.moc"
