/*
 * Builds the fixed texts the run writes into a task's output and log, and the message shown when
 * the encoder cannot start. Each one is a literal, with the reason, the output name or the check's
 * failure joined in where given.
 */
#include "conversion/runnotes.h"

QString RefusedNote(const QString &reason) { return QStringLiteral("Refused: ") + reason; }

QString RenamedOutputNote(const QString &output)
{
    return QStringLiteral("The output name was taken meanwhile: written as \"%1\".").arg(output);
}

QString VerifyStartNote() { return QStringLiteral("Check: decoding the output whole"); }

QString VerifyResultNote(const QString &failure)
{
    return failure.isEmpty() ? QStringLiteral("Check: the output decodes whole") : QStringLiteral("Check: ") + failure;
}

QString VerifierNotStartedReason() { return QStringLiteral("the output could not be checked: the decoder cannot be started"); }

QString EncoderNotStartedReason() { return QStringLiteral("the encoder cannot be started"); }

QString StartFailedMessage() { return QStringLiteral("Error on CreateProcess()"); }
