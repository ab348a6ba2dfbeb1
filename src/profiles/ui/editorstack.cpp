/*
 * Builds the fold groups of the profile panes in a scrolling column, each a THeaderBar with its
 * fold button over a TValueListEditor. addGroup appends one header and editor, fills the editor's
 * rows from the keys and sizes it to them. addProfileGroups makes the Video, Audio and Advanced
 * groups and hands their parts back through the caller's references. finish must follow the
 * groups: it adds the closing stretch and only then sets the column into the scroll area.
 * FoldEditor reads a group's state from its button's text.
 */
#include "profiles/ui/editorstack.h"

#include "profiles/profiles.h"
#include "profiles/ui/valuelisteditor.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The small fold button: a light rounded face with its "+" or "-" centred in black on the
// whole face, without the padding a push button keeps around its text.
class TFoldButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    // The face is a vertical gradient, darker while the button is held down; the half-pixel inset
    // keeps the one-pixel antialiased border on whole pixels.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient face(0, 0, 0, height());
        face.setColorAt(0, isDown() ? QColor(0xde, 0xde, 0xde) : QColor(0xfc, 0xfc, 0xfc));
        face.setColorAt(1, isDown() ? QColor(0xe8, 0xe8, 0xe8) : QColor(0xee, 0xee, 0xee));
        p.setPen(QColor(0xab, 0xab, 0xab));
        p.setBrush(face);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        DrawBoldText(p, rect().translated(0, -1), Qt::AlignCenter, text());
    }
};
}  // namespace

void DrawBoldText(QPainter &p, const QRect &r, int flags, const QString &text)
{
    // Bold by overstriking: the regular face drawn twice, a pixel apart. A bold face of its
    // own would be a second font engine, loaded and rendered while the window first
    // paints, for four short captions.
    p.setPen(Qt::black);
    p.drawText(r, flags, text);
    p.drawText(r.translated(1, 0), flags, text);
}

// The 12-pixel fold button at y 3 leaves 3 pixels above and below it in the 18-pixel bar. It
// starts as "-" (unfolded) and takes no focus, so clicking it leaves the focus where it was.
THeaderBar::THeaderBar(const QString &caption, QWidget *parent) : QFrame(parent), m_caption(caption)
{
    setFixedHeight(18);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
    setPalette(pal);
    m_button = new TFoldButton(QStringLiteral("-"), this);
    m_button->setGeometry(5, 3, 12, 12);
    m_button->setFocusPolicy(Qt::NoFocus);
}

void THeaderBar::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    DrawBoldText(p, QRect(0, 0, width() - 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}

void THeaderBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

TEditorStack::TEditorStack(QWidget *parent) : QScrollArea(parent), m_column(new QWidget), m_layout(new QVBoxLayout(m_column))
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Window);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

TValueListEditor *TEditorStack::addGroup(const QString &name, const QStringList &keys, THeaderBar **header,
                                         int keyColumnWidth)
{
    *header = new THeaderBar(QStringLiteral("      ") + name, m_column);
    auto *editor = new TValueListEditor(m_column);
    editor->setKeyColumnWidth(keyColumnWidth);
    {
        const EditorRows::Fill fill(editor->rows());
        for (const QString &k : keys)
            editor->rows()->appendRow(k);
    }
    // Each row takes RowHeight plus one grid pixel, so six keys make the editor 6 x (RowHeight +
    // 1) pixels high.
    editor->rows()->setHeight((EditorRows::RowHeight + 1) * editor->rows()->shownRowCount());
    m_layout->addWidget(*header);
    m_layout->addWidget(editor);
    return editor;
}

void TEditorStack::addProfileGroups(GroupParts video, GroupParts audio, GroupParts advanced, int keyColumnWidth)
{
    // The table binds each name to the caller's GroupParts, whose members are references, so the
    // assignments below write straight into the caller's variables even though the table is const.
    const struct
    {
        const char *name;
        QStringList keys;
        GroupParts &parts;
    } groups[] = {{"Video", DefaultVideoKeys(), video},
                  {"Audio", DefaultAudioKeys(), audio},
                  {"Advanced", DefaultAdvancedKeys(), advanced}};
    for (const auto &group : groups) {
        group.parts.editor = addGroup(QString::fromLatin1(group.name), group.keys, &group.parts.header, keyColumnWidth);
        group.parts.fold = group.parts.header->foldButton();
    }
}

void TEditorStack::finish()
{
    // The stretch after the groups keeps them at the top; the column goes into the scroll area
    // only once it holds them.
    m_layout->addStretch(1);
    setWidget(m_column);
}

// The button's text is the fold state, "+" meaning folded. With 6 shown rows, unfolding gives 6 x
// RowHeight + 7 pixels; folding keeps 1 pixel rather than 0.
void FoldEditor(QPushButton *button, TValueListEditor *editor)
{
    if (button->text() == QLatin1String("+")) {
        const int r = editor->rows()->shownRowCount();
        editor->rows()->setHeight(r * EditorRows::RowHeight + r + 1);
        button->setText(QStringLiteral("-"));
    } else {
        editor->rows()->setHeight(1);
        button->setText(QStringLiteral("+"));
    }
}
