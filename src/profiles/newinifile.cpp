#include "profiles/newinifile.h"

#include "shell/apperror.h"
#include "shell/filecopy.h"
#include "shell/strconv.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

QByteArray FoldAscii(const QByteArray &text)
{
    QByteArray out = text;
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

QList<QByteArray> TNewInifile::SplitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    const int nul = text.indexOf('\0');
    const int n = nul >= 0 ? nul : text.size();
    int start = 0;
    int i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start, n - start));
    return lines;
}

namespace {
QString SystemErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }
}  // namespace

TNewInifile::TNewInifile(const QString &fileName) : m_fileName(fileName)
{
    QFileInfo info(fileName);
    if (!info.exists() || info.isDir())
        return;
    // Opened without waiting (a FIFO would block here until a writer came) and examined
    // through the open file, so that what is read is what was examined.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SystemErrorText(errno)));
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SystemErrorText(errno)));
    if (!S_ISREG(st.st_mode))
        throw DamagedFileError(fileName, QStringLiteral("it is not a regular file"));
    if (st.st_size > MaxFileBytes)
        throw DamagedFileError(fileName, QStringLiteral("it is larger than 1 MB"));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // A file that grew since it was examined is read no further than the limit.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        throw DamagedFileError(fileName, QStringLiteral("it is larger than 1 MB"));
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    // The text ends at its first NUL byte. When more follows (UTF-16 text, binary data),
    // what the store would write back has lost it: such a file is damaged and left alone.
    // NUL bytes alone at the end (a file cut short by a crash) lose nothing.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        if (std::any_of(bytes.cbegin() + nul, bytes.cend(), [](char c) { return c != '\0'; }))
            throw DamagedFileError(fileName, QStringLiteral("it holds NUL bytes, as UTF-16 text or binary data does"));
    }
    m_lines = SplitLines(bytes);
}

QByteArray TNewInifile::WholeText() const
{
    QByteArray text;
    for (const QByteArray &line : m_lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

const QByteArray &TNewInifile::FoldedText() const
{
    if (!m_textValid) {
        m_text = WholeText();
        m_folded = FoldAscii(m_text);
        m_textValid = true;
        m_lastSection.reset();
    }
    return m_folded;
}

TNewInifile::Span TNewInifile::SectionSpan(const QByteArray &section) const
{
    const QByteArray &folded = FoldedText();
    // A profile is read key by key, a section at a time: the last section found is kept.
    if (m_lastSection && m_lastSection->first == section)
        return m_lastSection->second;
    const QByteArray header = FoldAscii("[" + section + "]");
    const int at = folded.indexOf(header);
    Span span{-1, -1};
    if (at >= 0) {
        const int start = at + header.size();
        const int bracket = folded.indexOf('[', start);
        span = {start, bracket >= 0 ? bracket : int(folded.size())};
    }
    m_lastSection.emplace(section, span);
    return span;
}

QByteArray TNewInifile::GetSectionText(const QByteArray &section) const
{
    const Span span = SectionSpan(section);
    return span.start < 0 ? QByteArray() : m_text.mid(span.start, span.end - span.start);
}

QByteArray TNewInifile::FindKeyValue(const QByteArray &key, const QList<QByteArray> &lines, const QByteArray &def)
{
    const QByteArray needle = FoldAscii(key + "=");
    for (const QByteArray &line : lines) {
        const int p = FoldAscii(line).indexOf(needle);
        if (p >= 0)
            return line.mid(p + needle.size());
    }
    return def;
}

int TNewInifile::FindSectionLine(const QByteArray &section) const
{
    const QByteArray header = FoldAscii("[" + section + "]");
    for (int i = 0; i < m_lines.size(); ++i) {
        if (FoldAscii(m_lines[i]).contains(header))
            return i;
    }
    return -1;
}

int TNewInifile::FindKeyLine(const QByteArray &section, const QByteArray &key) const
{
    const QList<QByteArray> lines = SplitLines(GetSectionText(section));
    const QByteArray needle = FoldAscii(key + "=");
    for (int i = 0; i < lines.size(); ++i) {
        if (FoldAscii(lines[i]).contains(needle))
            return i;
    }
    return -1;
}

QByteArray TNewInifile::ReadString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const
{
    // The same answer as FindKeyValue over the section's lines, found in the folded text
    // kept between reads: a profile is read key by key, ninety reads when it is loaded.
    // The section's text holds no '[' and its lines are joined by CR LF (a stored line
    // holds neither CR nor LF), so each line is the stretch between two CR LFs.
    const Span span = SectionSpan(section);
    if (span.start < 0)
        return def;
    const QByteArrayView folded(m_folded);
    const QByteArray needle = FoldAscii(key + "=");
    for (qsizetype pos = span.start; pos < span.end;) {
        qsizetype lineEnd = folded.indexOf(QByteArrayView("\r\n"), pos);
        if (lineEnd < 0 || lineEnd > span.end)
            lineEnd = span.end;
        const qsizetype p = folded.sliced(pos, lineEnd - pos).indexOf(needle);
        if (p >= 0) {
            const qsizetype from = pos + p + needle.size();
            return m_text.mid(from, lineEnd - from);
        }
        pos = lineEnd + 2;
    }
    return def;
}

int TNewInifile::ReadInteger(const Name &section, const Name &key, int def) const
{
    const auto v = StrToIntStrict(ReadString(section.bytes, key.bytes, QByteArray::number(def)));
    return v ? *v : def;
}

bool TNewInifile::ReadBool(const Name &section, const Name &key, bool def) const
{
    const QByteArray text = ReadString(section.bytes, key.bytes, QByteArray(def ? "-1" : "0"));
    if (const auto number = StrToFloatStrict(text))
        return *number != 0.0;
    const QByteArray folded = FoldAscii(text);
    if (folded == "true")
        return true;
    if (folded == "false")
        return false;
    return def;
}

double TNewInifile::ReadFloat(const Name &section, const Name &key, double def) const
{
    const auto v = StrToFloatStrict(ReadString(section.bytes, key.bytes, QByteArray::number(def, 'g', 17)));
    return v ? *v : def;
}

QByteArray OneLine(const QByteArray &text)
{
    QByteArray out = text;
    for (char &c : out) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }
    return out;
}

void TNewInifile::WriteString(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    // Every stored line stays one line: a line break (or a NUL, which ends the text when
    // the file is read again) inside a name or value would split or cut the file, and
    // the section's key lines would no longer match the store's lines one for one.
    const QByteArray name = OneLine(section);
    const QByteArray line = OneLine(key) + "=" + OneLine(value);
    const int a = FindSectionLine(name);
    const int k = a < 0 ? -1 : FindKeyLine(name, OneLine(key));
    m_textValid = false;
    if (a < 0) {
        m_lines.append("[" + name + "]");
        m_lines.append(line);
        return;
    }
    if (k < 0 || a + k >= m_lines.size())
        m_lines.insert(a + 1, line);
    else
        m_lines[a + k] = line;
}

void TNewInifile::WriteInteger(const Name &section, const Name &key, int value)
{
    WriteString(section.bytes, key.bytes, QByteArray::number(value));
}

void TNewInifile::WriteBool(const Name &section, const Name &key, bool value)
{
    WriteString(section.bytes, key.bytes, QByteArray(value ? "1" : "0"));
}

QString TNewInifile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    return QString::fromUtf8(ReadString(section.toUtf8(), key.toUtf8(), def.toUtf8()));
}

void TNewInifile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    // A stored value that reads as this text is kept byte for byte: bytes that are not
    // UTF-8 (a folder name in another encoding) read as replacement characters, and
    // writing the text back would replace the bytes the user had.
    if (FindSectionLine(s) >= 0 && FindKeyLine(s, k) >= 0) {
        const QByteArray stored = ReadString(s, k, QByteArray());
        if (QString::fromUtf8(stored) == value) {
            WriteString(s, k, stored);
            return;
        }
    }
    WriteString(s, k, value.toUtf8());
}

void TNewInifile::Save() const
{
    // A file marked read-only stays as it is, even for a user (root) whom the system
    // would let write it: the rename of the whole write would otherwise replace it.
    const QFileInfo info(m_fileName);
    if (info.exists() && !info.isDir() && !(info.permissions() & QFileDevice::WriteOwner))
        throw FileError(QStringLiteral("Cannot create file \"%1\". The file is read-only.").arg(m_fileName));
    const QByteArray text = WholeText();
    // A file that already holds exactly this text is left alone: the preferences are
    // saved several times at every start, and each write would wait for the disk.
    if (info.isFile() && info.size() == text.size()) {
        QFile current(m_fileName);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
            return;
    }
    WriteFileWhole(m_fileName, text);
}

void SaveAndFree(TNewInifile *&store)
{
    if (!store)
        return;
    std::unique_ptr<TNewInifile> owned(store);
    store = nullptr;
    owned->Save();
}
