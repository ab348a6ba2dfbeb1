/*
 * Builds the about dialog by hand at fixed pixel positions: an upper band on the base colour with
 * the logo and product texts, a rule, then related-product links and three buttons. TLinkLabel
 * turns a left click into a clicked signal, which the constructor wires to openTarget so each link
 * or button opens a page or a mail address. The constructor creates every widget before it calls
 * FormCreate, which fills in the texts from Product and the host's version once.
 */
#include "shell/ui/aboutform.h"

#include "shell/product.h"
#include "shell/ui/drawnicons.h"
#include "shell/ui/placedbutton.h"

#include <QDesktopServices>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>

// Blue comes from the palette's WindowText role, so it overrides the style's text colour only for
// this label.
TLinkLabel::TLinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    setPalette(pal);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A click counts only if the button is released inside the label, so pressing and then
    // dragging off the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

namespace {
// Hands the string to the desktop as a URL, so a web address opens the browser and a "mailto:"
// address opens the mail program.
void openTarget(const QString &target) { QDesktopServices::openUrl(QUrl(target)); }
}  // namespace

TAboutForm::TAboutForm(TDialogHost *host) : THostedDialog(host)
{
    MakeFixedDialog(QStringLiteral("About"), 503, 290);

    // Upper band: the picture and the program's texts on the window colour.
    auto *upper = new QFrame(this);
    // The band is 150 pixels high, and the sunken line below starts at y 150, right where the band
    // ends.
    upper->setGeometry(0, 0, 503, 150);
    upper->setAutoFillBackground(true);
    upper->setBackgroundRole(QPalette::Base);
    imgLogo = new QLabel(upper);
    imgLogo->setGeometry(20, 20, 96, 96);
    imgLogo->setAlignment(Qt::AlignCenter);
    // The icon is drawn at 64 × 64 and centred in a 96 × 96 label, which leaves a margin around
    // the picture.
    imgLogo->setPixmap(MakeDrawnIcon(DrawnIcon::Video).pixmap(64, 64));
    labProgramName = new QLabel(upper);
    labProgramName->setGeometry(136, 22, 350, 26);
    QFont big = font();
    big.setPointSize(14);
    big.setBold(true);
    labProgramName->setFont(big);
    labVersion = new QLabel(upper);
    labVersion->setGeometry(136, 56, 350, 18);
    labCopyright = new QLabel(upper);
    labCopyright->setGeometry(136, 78, 350, 32);
    labWebsite = new TLinkLabel(QString(), upper);
    labWebsite->setGeometry(136, 116, 350, 18);
    auto *line = new QFrame(this);
    line->setGeometry(0, 150, 503, 2);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // Lower band: related products and the buttons.
    labMoreCaption = new QLabel(QStringLiteral("More video converting softwares"), this);
    labMoreCaption->adjustSize();
    labMoreCaption->move(20, 162);
    labMore = new TLinkLabel(QStringLiteral("(More)"), this);
    labMore->adjustSize();
    // adjustSize must run first so that the caption's width is its text width; "(More)" then sits
    // 6 pixels after the caption's end.
    labMore->move(labMoreCaption->x() + labMoreCaption->width() + 6, 162);
    // The related products, a link each, one under the other.
    TLinkLabel **related[] = {&Label8, &Label9, &Label10};
    for (int i = 0; i < 3; ++i) {
        TLinkLabel *label = *related[i] = new TLinkLabel(QString(), this);
        // The rows sit 18 pixels apart: y 184, 202 and 220.
        label->setGeometry(36, 184 + 18 * i, 300, 16);
        // i is captured by value, so each label opens the page at its own index and not the loop's
        // final value.
        connect(label, &TLinkLabel::clicked, this, [i] { openTarget(Product::RelatedPages.value(i)); });
    }
    btnTech = PlacedButton(QStringLiteral("Tech Support"), this, 20, 252, 95);
    btnSales = PlacedButton(QStringLiteral("Sales Support"), this, 125, 252, 95);
    btnOK = PlacedButton(QStringLiteral("&OK"), this, 408, 252);
    btnOK->setDefault(true);

    // close() on a visible QDialog goes through reject() and so through THostedDialog::done, which
    // runs FormClose and enables the window again.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::close);
    // Each link opens its page, each support button a mail to its box.
    connect(labWebsite, &TLinkLabel::clicked, this, [this] { openTarget(labWebsite->text()); });
    connect(labMore, &TLinkLabel::clicked, this, [] { openTarget(Product::WebSite); });
    connect(btnTech, &QPushButton::clicked, this, [] { openTarget(QStringLiteral("mailto:") + Product::SupportMail); });
    connect(btnSales, &QPushButton::clicked, this, [] { openTarget(QStringLiteral("mailto:") + Product::SalesMail); });
    // FormCreate runs last because it writes into labels that the lines above create.
    FormCreate();
}

void TAboutForm::FormCreate()
{
    // Set once: the labels are not refreshed when the dialog is shown again.
    labProgramName->setText(Product::Name);
    // When there is no host, or its window is gone, the version falls back to the built-in
    // default.
    labVersion->setText(QStringLiteral("Version ") + (host() ? host()->hostVersionText() : Product::DefaultVersion));
    labCopyright->setText(QStringLiteral("Copyright (C) %1 %2.\nAll rights reserved.").arg(Product::Years, Product::Maker));
    labWebsite->setText(Product::WebSite);
    Label8->setText(Product::RelatedNames.value(0));
    Label9->setText(Product::RelatedNames.value(1));
    Label10->setText(Product::RelatedNames.value(2));
}

