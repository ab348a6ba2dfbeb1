/*
 * Keeps the editor's rows as key and value pairs, found by key regardless of case. Each value is
 * flattened to one line. Value changes emit changed, and appending or clearing also bumps m_shape.
 * A Fill object held on the stack defers changed: nested Fills emit it only once, when the
 * outermost one ends, and only if something changed.
 */
#include "profiles/editorrows.h"

QString OneLineValue(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // CR and LF are replaced one for one, so "a\r\nb" becomes "a  b" with two spaces.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return out;
}

void EditorRows::clear()
{
    // Clearing an empty list emits nothing.
    if (m_rows.isEmpty())
        return;
    m_rows.clear();
    m_current = -1;
    ++m_shape;
    announce();
}

int EditorRows::appendRow(const QString &key, const QString &value)
{
    Row r;
    r.key = key;
    r.value = OneLineValue(value);
    m_rows.append(r);
    ++m_shape;
    announce();
    // Returns the new row's index, the last one.
    return m_rows.size() - 1;
}

int EditorRows::findRow(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // The first match wins, so a later row with the same key in another case is never found.
        if (m_rows[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString EditorRows::value(const QString &key) const
{
    const int i = findRow(key);
    return i < 0 ? QString() : m_rows[i].value;
}

void EditorRows::setValue(const QString &key, const QString &value)
{
    const int i = findRow(key);
    if (i < 0) {
        // An unknown key adds a new row, which bumps m_shape and announces the change.
        appendRow(key, value);
        return;
    }
    setValueAt(i, value);
}

void EditorRows::setValueAt(int row, const QString &value)
{
    // Only the value changes, so m_shape stays as it was.
    m_rows[row].value = OneLineValue(value);
    announce();
}

void EditorRows::setReadOnly(const QString &key, bool readOnly)
{
    const int i = findRow(key);
    // Read-only and pick-list settings do not announce a change. An unknown key is ignored.
    if (i >= 0)
        m_rows[i].readOnly = readOnly;
}

void EditorRows::setPickList(const QString &key, const QStringList &items)
{
    const int i = findRow(key);
    if (i >= 0) {
        m_rows[i].pickList = true;
        m_rows[i].items = items;
    }
}

QStringList EditorRows::pickItems(const QString &key) const
{
    const int i = findRow(key);
    return i < 0 ? QStringList() : m_rows[i].items;
}

void EditorRows::setHeight(int px)
{
    // heightChanged is emitted even when the height is the same.
    m_height = px;
    Q_EMIT heightChanged(px);
}

void EditorRows::announce()
{
    // Inside a Fill the change is only noted, and the outermost Fill emits for it.
    if (m_fills > 0)
        m_changedInFill = true;
    else
        Q_EMIT changed();
}

EditorRows::Fill::Fill(EditorRows *rows) : m_rows(rows)
{
    if (m_rows)
        ++m_rows->m_fills;
}

EditorRows::Fill::~Fill()
{
    // A null Fill, an inner Fill, or a fill that changed nothing emits nothing.
    if (!m_rows || --m_rows->m_fills > 0 || !m_rows->m_changedInFill)
        return;
    // The flag is reset before emitting, so the next fill starts clean.
    m_rows->m_changedInFill = false;
    Q_EMIT m_rows->changed();
}
