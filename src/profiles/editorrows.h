#pragma once
// The rows of one key/value editor: key, value, read-only flag, plain or pick-list style
// and the pick-list items. The profile loader, the option builder and the writer work on
// these rows; the window's editor widget shows them. Rows are found by key without regard
// to case, the first row answering.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

// A value as the rows hold it: one line, every CR and LF replaced by a blank.
QString OneLineValue(const QString &text);

class EditorRows : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        QString key;
        QString value;
        bool readOnly = false;
        bool pickList = false;
        QStringList items;
    };

    static constexpr int RowHeight = 17;  // plus a 1-pixel grid line

    explicit EditorRows(QObject *parent = nullptr) : QObject(parent) {}

    int rowCount() const { return m_rows.size(); }
    // Rows shown: an editor without rows still shows one empty row.
    int shownRowCount() const { return m_rows.isEmpty() ? 1 : m_rows.size(); }
    const Row &row(int i) const { return m_rows[i]; }
    const QVector<Row> &rows() const { return m_rows; }

    void clear();
    int appendRow(const QString &key, const QString &value = QString());
    int findRow(const QString &key) const;  // -1 when no row has that key
    QString value(const QString &key) const;  // empty when no row has that key
    // Values are stored one line (OneLineValue), whoever sets them.
    // Sets the first row with that key; appends a row when there is none.
    void setValue(const QString &key, const QString &value);
    void setValueAt(int row, const QString &value);
    void setReadOnly(const QString &key, bool readOnly);
    void setPickList(const QString &key, const QStringList &items);
    QStringList pickItems(const QString &key) const;

    // Counts the changes of the rows themselves (added or cleared, not a value set): an
    // editor showing them rebuilds its view when it differs from what it last saw.
    int shape() const { return m_shape; }

    // The editor's height in pixels as the profile loader and the fold buttons set it.
    int height() const { return m_height; }
    void setHeight(int px);

    // The row the user is on (-1 when none); the custom-size test looks at it.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row) { m_current = row; }

    // While a fill is open, the changes to the rows are announced once, when the last
    // fill closes: an editor showing them takes all the new rows in one reset rather
    // than one for each row.
    class Fill
    {
    public:
        explicit Fill(EditorRows *rows);
        ~Fill();
        Fill(const Fill &) = delete;
        Fill &operator=(const Fill &) = delete;

    private:
        EditorRows *m_rows;
    };

Q_SIGNALS:
    void changed();  // any key or value set, by the program or the user
    void heightChanged(int px);

private:
    void announce();  // changed(), now or when the open fills close
    QVector<Row> m_rows;
    int m_height = 0;
    int m_current = -1;
    int m_shape = 0;
    int m_fills = 0;
    bool m_changedInFill = false;
};
