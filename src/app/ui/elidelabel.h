#pragma once
// A one-line label for texts that may be longer than its room (a file name): it keeps
// its whole text (text(), the tool tip) and draws as much as fits, with "..." in the
// middle where it has to leave characters out. A name followed by figures (" — "
// between them) loses characters of the name first.
#include <QLabel>

class TElideLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TElideLabel(const QString &text = QString(), QWidget *parent = nullptr);
    // The text as drawn at the label's present width.
    QString shownText() const;
    // Any width will do: the text is shortened to fit.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
