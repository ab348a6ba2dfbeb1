#pragma once
// The run's own words about a task, for the task's output and log, and its messages.
#include <QString>

// "Refused: <reason>": a task whose plan refuses it, before any encoder starts.
QString RefusedNote(const QString &reason);
// A finished task whose output name was taken meanwhile, written under the next free one.
QString RenamedOutputNote(const QString &output);
// The check of a finished output begins, and how it ended (failure empty: it decoded).
QString VerifyStartNote();
QString VerifyResultNote(const QString &failure);
// The reasons of a task whose decoder, or encoder, could not be started.
QString VerifierNotStartedReason();
QString EncoderNotStartedReason();
// The message of a run that ended because the encoder could not be started.
QString StartFailedMessage();
