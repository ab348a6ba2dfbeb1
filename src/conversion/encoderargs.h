#pragma once
// The encoder's command line for one task: the task's cut, the option words and the paths
// as the encoder is given them, and the same line as text for the user.
#include "tasks/taskrecord.h"

#include <QString>
#include <QStringList>

// The task's own cut, as the output editor shows it (times to the tenth):
//   start  when it differs from the file's start: within SeekLeadSecs (and a second) of
//          the file's start the encoder decodes from the start and drops what comes before the cut
//          (output " -ss " + StartTime); later, it first seeks in the source to
//          SeekLeadSecs before the cut (input " -ss ", before "-i"), then drops the lead
//          (output " -ss " + SeekLeadSecs). A seek lands on a picture's key frame: a cut
//          that starts before a late picture (a recording whose sound begins first) would
//          lose the sound up to it, and the frames of a sparse picture before the cut;
//   output " -t " + ClipLengthSecs with its tenth ("6.5", "20") when the end differs
//          from the file's end.
// A task whose times were not changed (a rename alone) gets neither.
inline constexpr int SeekLeadSecs = 10;
struct CutOptionTexts
{
    QString input;
    QString output;
    double inputSeekSecs = 0;  // how far the input " -ss " moves the source's clock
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
