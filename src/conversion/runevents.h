#pragma once
// A run told to other programs: one JSON object a line, one function per event. Every
// function is pure: the line it returns (with its "\n") depends on its arguments only.
//
// Texts are JSON strings: quotes, backslashes and control characters (line breaks too)
// are escaped, everything else is written as UTF-8, so every line is valid UTF-8 and a
// name comes back exactly when the line is parsed. A text that held bytes which are not
// UTF-8 (part of an encoder message) reached the program with U+FFFD in their place and is
// written with that mark; so is a lone UTF-16 surrogate. Unknown numbers are null.
//
// Every event has "time": when it happened, in UTC, ISO 8601 with milliseconds
// ("2026-05-04T09:30:12.250Z"). This is format 1 of the events (run-start tells it):
// keys may be added to an event within a format, none is removed or changes meaning.
#include "conversion/taskplan.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace RunEvents {

// One task as the run plans it.
struct PlannedTask
{
    int Index = 0;  // from 1, in run order
    double Duration = -1;  // the seconds the task converts; < 0 when unknown
    QString Source;
    QString Output;
    QString Plan;     // what the run decided for the task's streams and frame, a line each
    QString Command;  // the encoder's command line
};

// The plan of a task as the events show it: what the run does with each stream of the
// source and with its frame, a line each (empty when the source was not described).
QString TaskPlanText(const TaskPlan &plan);

// The format of the events that run-start tells.
constexpr int Format = 1;

// The program that writes the events.
struct Program
{
    QString Name;
    QString Version;
};

// {"event":"run-start","format":1,"program":{"name","version"},"profile":…,"output":<folder>,
//  "tasks":[{"index","duration","source","output","plan","command"},…]}
QByteArray RunStart(const QDateTime &time, const Program &program, const QString &profile,
                    const QString &outputFolder, const QList<PlannedTask> &tasks);
// {"event":"skipped","path","reason"}: an input that did not become a task, and why.
QByteArray Skipped(const QDateTime &time, const QString &path, const QString &reason);
// {"event":"task-start","index":…,"source":…}; index counts from 1, in run order.
QByteArray TaskStart(const QDateTime &time, int index, const QString &source);
// {"event":"progress","index","seconds","percent","total-percent","speed","left"}: seconds
// of output written, the task's percentage, the run's, the encoder's speed (null while
// unknown, i.e. <= 0) and the seconds left at that speed (null while unknown, i.e. < 0).
QByteArray Progress(const QDateTime &time, int index, double seconds, int percent, int totalPercent, double speed,
                    int left);
// What a task was to convert and what its encoder converted, in seconds (each -1 when
// unknown), and why a complete task is not a plain success.
struct TaskEndCheck
{
    double Duration = -1;
    double Converted = -1;
    QStringList Warnings;
};
// {"event":"task-end","index","status","reason","output","bytes","elapsed","duration",
// "converted","warnings"}: status is "complete", "error" or "stop"; reason null unless the
// task failed; output null unless an output was written; bytes of the output file (0
// unless complete); elapsed seconds; duration the seconds the task was to convert and
// converted the seconds its encoder converted (null when unknown); warnings a list of
// texts, empty unless a complete task's source ended early or held damage.
QByteArray TaskEnd(const QDateTime &time, int index, const QString &status, const QString &reason,
                   const QString &output, qint64 bytes, double elapsedSeconds, const TaskEndCheck &check = {});
// {"event":"run-end","complete","failed","stopped","elapsed","log"}: log null when the run
// wrote none.
QByteArray RunEnd(const QDateTime &time, int complete, int failed, int stopped, double elapsedSeconds,
                  const QString &log);

// The status word of a task status of the run ("Complete" -> "complete", "Stop" ->
// "stop", anything else -> "error").
QString StatusWord(const QString &taskStatus);

}  // namespace RunEvents
