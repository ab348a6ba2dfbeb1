#pragma once
// TNewInifile: the program's own reader and writer of INI text (preferences and
// profiles). The file is kept as a list of byte lines; sections and keys are found by
// substring search with only A-Z folded. Nothing is decoded, trimmed or reordered.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class TNewInifile
{
public:
    // The largest file a store reads: preferences and profiles are a few kilobytes.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // Reads the file when it exists (a missing file gives an empty store). A file that
    // exists but cannot be read raises FileError naming the path and the reason; one that
    // is not a regular file (a FIFO, a device, a link to one) or is larger than
    // MaxFileBytes raises DamagedFileError, without waiting on it or reading it; so does
    // one with text after a NUL byte (UTF-16 text, binary data), which the store would
    // lose when it writes the file back.
    explicit TNewInifile(const QString &fileName);

    QString FileName() const { return m_fileName; }
    const QList<QByteArray> &Lines() const { return m_lines; }

    // A section's or a key's name: bytes as they are, a literal, or a text (in UTF-8).
    struct Name
    {
        QByteArray bytes;
        Name(const QByteArray &b) : bytes(b) {}
        Name(const char *literal) : bytes(literal) {}
        Name(const QString &text) : bytes(text.toUtf8()) {}
    };

    QByteArray ReadString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const;
    int ReadInteger(const Name &section, const Name &key, int def) const;
    bool ReadBool(const Name &section, const Name &key, bool def) const;
    double ReadFloat(const Name &section, const Name &key, double def) const;
    // CR, LF and NUL bytes in the section, key or value are stored as blanks.
    void WriteString(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    void WriteInteger(const Name &section, const Name &key, int value);
    void WriteBool(const Name &section, const Name &key, bool value);

    // Text (UTF-8) conveniences over the byte operations above. Writing a text that the
    // stored value already reads as leaves the stored bytes as they are.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    void WriteString(const QString &section, const QString &key, const QString &value);

    // Literal names and values read as bytes.
    QByteArray ReadString(const char *section, const char *key, const char *def) const
    {
        return ReadString(QByteArray(section), QByteArray(key), QByteArray(def));
    }
    void WriteString(const char *section, const char *key, const char *value)
    {
        WriteString(QByteArray(section), QByteArray(key), QByteArray(value));
    }

    // The whole text: every line followed by CR LF.
    QByteArray WholeText() const;

    // Writes the whole text to the file, whole or not at all (a temporary file beside it,
    // then a rename). On failure raises FileError naming the path and the reason; the
    // old file is left as it was. A file that already holds the text is not written.
    void Save() const;

    // Splitting rule: lines end at CR LF, lone CR or lone LF; a trailing terminator
    // starts no extra line; splitting stops at the first NUL byte.
    static QList<QByteArray> SplitLines(const QByteArray &text);

    // Internal operations, public for the tests.
    QByteArray GetSectionText(const QByteArray &section) const;
    static QByteArray FindKeyValue(const QByteArray &key, const QList<QByteArray> &lines, const QByteArray &def);
    int FindSectionLine(const QByteArray &section) const;
    int FindKeyLine(const QByteArray &section, const QByteArray &key) const;

private:
    // Where a section's text lies in the whole text: from after its header to the next
    // '[' (or the end); start is -1 when there is no such section.
    struct Span
    {
        int start, end;
    };
    Span SectionSpan(const QByteArray &section) const;
    // The whole text with A-Z folded, kept (with the whole text in m_text) until a write.
    const QByteArray &FoldedText() const;

    QString m_fileName;
    QList<QByteArray> m_lines;
    mutable QByteArray m_text, m_folded;
    mutable bool m_textValid = false;
    // The section SectionSpan found last and its span, valid with the kept text.
    mutable std::optional<std::pair<QByteArray, Span>> m_lastSection;
};

// Writes the store's file and releases it: the store's end of life. A null store is
// ignored. The store is released even when the write fails (the FileError then reaches
// the caller).
void SaveAndFree(TNewInifile *&store);

// The text with every CR, LF and NUL byte replaced by a blank: what a stored line may hold.
QByteArray OneLine(const QByteArray &text);

// Folds "A".."Z" to lower case and leaves every other byte as it is.
QByteArray FoldAscii(const QByteArray &text);
