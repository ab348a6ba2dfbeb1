/*
 * Builds the encoder's command line for a task in two forms that must agree: the argument list
 * given to the process and the text shown to the user. TaskCutOptions turns the task's edited
 * times into seek and length texts for before and after "-i". SplitOptionWords breaks option text
 * into the list's words, and OptionWordsText writes words back as text. Both forms send each path
 * through EncoderPathArg, so they name the same absolute file.
 */
#include "conversion/encoderargs.h"

#include "conversion/encoderprocess.h"
#include "shell/strconv.h"
#include "tasks/timevalues.h"

#include <QDir>
#include <QFileInfo>

QString SecondsOptionText(double seconds)
{
    // The value is rounded to tenths first, then split. For example, 6.25 gives 62.5, which rounds
    // to the even 62, so whole is 6, tenth is 2 and the text is "6.2"; 20.0 gives "20".
    const long long tenths = RoundHalfEven(seconds * 10);
    const long long whole = tenths / 10, tenth = tenths % 10;
    QString text = QString::number(whole);
    if (tenth != 0)
        text += QLatin1Char('.') + QString::number(tenth < 0 ? -tenth : tenth);
    // Integer division truncates toward zero, so -0.5 gives whole 0 and would lose its sign here;
    // -1.5 already reads "-1" and only gets ".5".
    if (tenths < 0 && whole == 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

CutOptionTexts TaskCutOptions(const ltvItemData &task)
{
    // Compared as the editor shows the times: the probe's "00:00:11.26" and the editor's
    // "00:00:11.3" are one end, and a rename alone must not trim the clip.
    const auto shown = [](double secs) { return SecondsToTime(secs); };
    CutOptionTexts cut;
    if (shown(task.StartSecs) != shown(task.FullStartSecs)) {
        // With SeekLeadSecs 10, a start of 25.0 s gives tenths 250: the input seek goes to 15.0 s
        // and the output drops the next 10 s. A start under 11.0 s (tenths below 110) keeps a
        // single output seek.
        const long long tenths = RoundHalfEven(task.StartSecs * 10);
        // A seek to the file's first second is no gain, and lands badly in some AVI files
        // (packed B-frames: the pictures up to the next key frame come out grey).
        if (tenths < (SeekLeadSecs + 1) * 10) {
            cut.output = QStringLiteral(" -ss ") + task.StartTime;
        } else {
            cut.inputSeekSecs = (tenths - SeekLeadSecs * 10) / 10.0;
            cut.input = QStringLiteral(" -ss ") + SecondsToTime(cut.inputSeekSecs);
            cut.output = QStringLiteral(" -ss ") + QString::number(SeekLeadSecs);
        }
    }
    if (shown(task.EndSecs) != shown(task.FullEndSecs))
        cut.output += QStringLiteral(" -t ") + SecondsOptionText(task.ClipLengthSecs);
    return cut;
}

QStringList SplitOptionWords(const QString &options)
{
    QStringList words;
    QString word;
    bool inWord = false;  // a word has begun (a quote begins one even when it stays empty)
    bool quoted = false;
    for (const QChar c : options) {
        // A quote toggles quoting and is not kept, so title="a b" becomes the one word title=a b,
        // and an unclosed quote runs to the end of the text.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

QString EncoderPathArg(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QFileInfo(path).absoluteFilePath();
}

QString EncoderCommandLineText(const QString &source, const QString &inputOptions, const QString &taskOptions,
                               const QString &output)
{
    return QStringLiteral(" -y") + inputOptions + QStringLiteral(" -i ") + QuotePathArg(EncoderPathArg(source))
           + taskOptions + QLatin1Char(' ') + QuotePathArg(EncoderPathArg(output));
}

QStringList EncoderArguments(const QString &source, const QString &inputOptions, const QString &taskOptions,
                             const QString &output)
{
    QStringList args{QStringLiteral("-y")};
    args += SplitOptionWords(inputOptions);
    args += QStringList{QStringLiteral("-i"), EncoderPathArg(source)};
    args += SplitOptionWords(taskOptions);
    args.append(EncoderPathArg(output));
    return args;
}

QString OptionWordsText(const QStringList &words)
{
    QString text;
    for (const QString &w : words) {
        const bool quote = w.isEmpty() || w.contains(QLatin1Char(' ')) || w.contains(QLatin1Char('\t'));
        text += QLatin1Char(' ') + (quote ? QLatin1Char('"') + w + QLatin1Char('"') : w);
    }
    return text;
}

QStringList EncoderArgumentWords(const QString &source, const QStringList &inputWords, const QStringList &optionWords,
                                 const QString &output)
{
    // The words are used as given and are not split again.
    QStringList args{QStringLiteral("-y")};
    args += inputWords;
    args += QStringList{QStringLiteral("-i"), EncoderPathArg(source)};
    args += optionWords;
    args.append(EncoderPathArg(output));
    return args;
}
