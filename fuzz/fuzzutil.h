#pragma once
// Helpers of the fuzz targets.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The input as bytes.
inline QByteArray InputBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

// Writes bytes to the file name in this process's scratch folder (removed at exit) and
// returns its path.
QString ScratchFile(const QString &name, const QByteArray &bytes);

// Ends the program with what failed when a property does not hold; libFuzzer then keeps
// the input that broke it.
void Require(bool holds, const char *what);
