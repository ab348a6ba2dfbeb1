// orvelle-bake-icons OUT.cpp: writes the source of BakedDrawnIcon, the program's icons drawn
// at the tool bar's size, as tables of premultiplied ARGB pixels.
#include "shell/ui/paint/drawniconpaint.h"

#include <QByteArray>
#include <QSaveFile>
#include <cstdio>

// Build tool: renders every icon at the DrawnIconBox size and writes a C++ source file that holds
// their pixels and defines BakedDrawnIcon over them. It exits with 2 on a wrong argument count and
// with 1 when the file cannot be written.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvelle-bake-icons OUT.cpp\n");
        return 2;
    }
    const int side = DrawnIconBox;
    QByteArray text = "// Written by orvelle-bake-icons when the program is built.\n"
                      "#include \"shell/ui/paint/bakedicons.h\"\n\nnamespace {\n";
    // Casting k to DrawnIcon relies on the enum values running from 0 to DrawnIconCount − 1
    // without gaps.
    for (int k = 0; k < DrawnIconCount; ++k) {
        const QImage image = RenderDrawnIcon(DrawnIcon(k), QSize(side, side));
        text += "const quint32 icon" + QByteArray::number(k) + "[] = {";
        for (int y = 0; y < side; ++y) {
            // Each premultiplied ARGB pixel is one 32-bit word, so a row is read as side quint32
            // values and written out as hex literals.
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            text += "\n   ";
            for (int x = 0; x < side; ++x)
                text += " 0x" + QByteArray::number(line[x], 16) + ",";
        }
        text += "\n};\n";
    }
    text += "const quint32 *const icons[] = {";
    for (int k = 0; k < DrawnIconCount; ++k)
        text += "icon" + QByteArray::number(k) + ", ";
    // The generated function returns a null image for any other size or icon number, which makes
    // the caller draw the icon instead. Its QImage wraps the static table with a line stride of
    // side × 4 bytes.
    text += "};\n}  // namespace\n\n"
            "QImage BakedDrawnIcon(DrawnIcon kind, QSize pixels)\n{\n"
            "    const int k = int(kind);\n"
            "    if (pixels != QSize(" + QByteArray::number(side) + ", " + QByteArray::number(side) + ") || k < 0 || k >= "
            + QByteArray::number(DrawnIconCount) + ")\n"
            "        return QImage();\n"
            "    return QImage(reinterpret_cast<const uchar *>(icons[k]), " + QByteArray::number(side) + ", "
            + QByteArray::number(side) + ", " + QByteArray::number(side * 4) + ", QImage::Format_ARGB32_Premultiplied);\n}\n";
    // QSaveFile renames onto OUT only on commit, so a failed write never leaves a half-written
    // source for the build to compile.
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        std::fprintf(stderr, "orvelle-bake-icons: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
