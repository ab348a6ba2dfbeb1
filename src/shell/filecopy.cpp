#include "shell/filecopy.h"

#include "shell/apperror.h"

#include <QFile>
#include <QSaveFile>

void WriteFileWhole(const QString &path, const QByteArray &bytes)
{
    const auto fail = [&](const QString &reason) {
        return FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    };
    QSaveFile out(path);
    // Without this, QSaveFile writes in place when the folder is not writable and the
    // file is; a crash would then leave half a file.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        throw fail(out.errorString());
    // QSaveFile buffers what is written and takes a failed write of the buffer at commit
    // (a full disk) for a whole one: the file would be replaced by an empty or cut one.
    // Flushed here, the failure is seen and the old file stays.
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        throw fail(reason);
    }
    if (!out.commit())
        throw fail(out.errorString());
}

void CopyFileWhole(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(source, in.errorString()));
    WriteFileWhole(target, in.readAll());
}
