#pragma once
// Writing and copying the files the program keeps.
#include <QByteArray>
#include <QString>

// Writes bytes to path whole or not at all: a temporary file beside it, renamed onto it
// when complete. Raises FileError ("Cannot create file ...") naming the file and the
// reason; on failure whatever was at path stays as it was.
void WriteFileWhole(const QString &path, const QByteArray &bytes);

// Copies source to target whole or not at all: a temporary file beside target, renamed
// onto it when complete. Raises FileError naming the file and the reason; on failure
// whatever was at target stays as it was.
void CopyFileWhole(const QString &source, const QString &target);
