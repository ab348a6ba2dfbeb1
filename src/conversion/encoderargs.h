#pragma once
// The encoder's command line for one task: the task's cut, the option words and the paths
// as the encoder is given them, and the same line as text for the user.
#include "tasks/taskrecord.h"

#include <QString>
#include <QStringList>

// The task's own cut, as the output editor shows it (times to the tenth):
//   input  " -ss " + StartTime when the start differs from the file's start; it goes
//          before "-i", so the encoder seeks in the source and decodes only from the cut;
//   output " -t " + ClipLengthSecs with its tenth ("6.5", "20") when the end differs
//          from the file's end.
// A task whose times were not changed (a rename alone) gets neither.
struct CutOptionTexts
{
    QString input;
    QString output;
};
CutOptionTexts TaskCutOptions(const ltvItemData &task);

// Seconds as "-t" takes them: the tenth rounded half to even, written only when not 0.
QString SecondsOptionText(double seconds);

// The words of an option text: split at blanks; a double-quoted stretch stays inside one
// word and loses its quotes ("" gives an empty word).
QStringList SplitOptionWords(const QString &options);

// How the encoder sees a path: an absolute path stays as it is, a relative one is made
// absolute, so that no name can be read as an option ("-x") or a protocol ("pipe:").
QString EncoderPathArg(const QString &path);

// The command line as shown: " -y" + inputOptions + " -i \"src\"" + taskOptions + " \"out\"".
QString EncoderCommandLineText(const QString &source, const QString &inputOptions, const QString &taskOptions,
                               const QString &output);
inline QString EncoderCommandLineText(const QString &source, const QString &taskOptions, const QString &output)
{
    return EncoderCommandLineText(source, QString(), taskOptions, output);
}

// Option words as text again: a blank before each word, a word holding a blank (or none at
// all) in double quotes.
QString OptionWordsText(const QStringList &words);
// The encoder's arguments from words: "-y", inputWords, "-i", source, optionWords, output.
QStringList EncoderArgumentWords(const QString &source, const QStringList &inputWords, const QStringList &optionWords,
                                 const QString &output);

// The encoder's arguments: "-y", the words of inputOptions, "-i", source, the words of
// taskOptions, output.
QStringList EncoderArguments(const QString &source, const QString &inputOptions, const QString &taskOptions,
                             const QString &output);
inline QStringList EncoderArguments(const QString &source, const QString &taskOptions, const QString &output)
{
    return EncoderArguments(source, QString(), taskOptions, output);
}
