#pragma once
// Copying a file the program keeps.
#include <QString>

// Copies source to target whole or not at all: a temporary file beside target, renamed
// onto it when complete. Raises FileError naming the file and the reason; on failure
// whatever was at target stays as it was.
void CopyFileWhole(const QString &source, const QString &target);
