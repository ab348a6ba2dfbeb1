// The INI store: any file text, then reads and writes whose names and value come from the
// input. Every stored line stays one line, and a saved file reads back as the same lines.
#include "fuzzutil.h"
#include "profiles/newinifile.h"
#include "shell/apperror.h"

#include <QList>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = InputBytes(data, size);
    // The input is the file text; after a "\x1f" mark, the rest gives section, key and
    // value of the writes ("\x1e" between them).
    const int mark = input.indexOf('\x1f');
    const QByteArray text = mark < 0 ? input : input.left(mark);
    const QList<QByteArray> words = mark < 0 ? QList<QByteArray>() : input.mid(mark + 1).split('\x1e');
    const QByteArray section = words.value(0, "S");
    const QByteArray key = words.value(1, "k");
    const QByteArray value = words.value(2, "v");

    const QString path = ScratchFile(QStringLiteral("f.ini"), text);
    std::unique_ptr<TNewInifile> opened;
    try {
        opened = std::make_unique<TNewInifile>(path);
    } catch (const DamagedFileError &) {
        // Only text after a NUL byte (UTF-16, binary data) makes a file damaged.
        const int nul = text.indexOf('\0');
        Require(nul >= 0 && text.mid(nul).count('\0') < text.size() - nul, "damaged only for text after a NUL");
        return 0;
    }
    TNewInifile &store = *opened;
    Require(store.Lines() == TNewInifile::SplitLines(store.WholeText()), "read lines match their text");
    store.ReadString(section, key, QByteArray("d"));
    store.ReadInteger(section, key, 7);
    store.ReadBool(section, key, true);
    store.ReadFloat(section, key, 1.5);
    store.ReadString(QString::fromUtf8(section), QString::fromUtf8(key), QStringLiteral("d"));

    store.WriteString(section, key, value);
    store.WriteString(QString::fromUtf8(section), QString::fromUtf8(key + "2"), QString::fromUtf8(value));
    store.WriteInteger(section, key + "3", -5);
    store.WriteString(section, key, value + value);
    for (const QByteArray &line : store.Lines())
        Require(OneLine(line) == line, "no stored line holds CR, LF or NUL");
    Require(store.Lines() == TNewInifile::SplitLines(store.WholeText()), "written lines match their text");

    store.Save();
    Require(TNewInifile(path).Lines() == store.Lines(), "a saved file reads back as the same lines");
    return 0;
}
