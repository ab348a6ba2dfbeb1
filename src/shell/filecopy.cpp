#include "shell/filecopy.h"

#include "shell/apperror.h"

#include <QFile>
#include <QSaveFile>

void CopyFileWhole(const QString &source, const QString &target)
{
    const auto fail = [&](const QString &reason) {
        return FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, reason));
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(source, in.errorString()));
    const QByteArray bytes = in.readAll();
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        throw fail(out.errorString());
    if (out.write(bytes) != bytes.size()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        throw fail(reason);
    }
    if (!out.commit())
        throw fail(out.errorString());
}
