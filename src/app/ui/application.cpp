#include "app/ui/application.h"

#include "app/ui/mainform.h"
#include "profiles/ui/sizeform.h"
#include "settings/ui/settingform.h"
#include "shell/product.h"
#include "shell/ui/aboutform.h"
#include "shell/ui/drawnicons.h"
#include "shell/ui/processform.h"

#include <QGroupBox>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace {
class ProgramStyle : public QProxyStyle
{
public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return MakeDrawnIcon(DrawnIcon::More);
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    // A group box's frame, as Fusion shows it (a faint rounded outline), drawn rather than
    // read from Fusion's image: the one image a window of group boxes would load.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        constexpr int GroupBoxTopMargin = 3;
        const auto *box = qobject_cast<const QGroupBox *>(widget);
        int top = GroupBoxTopMargin;
        if (!box || box->isCheckable() || !box->title().isEmpty())
            top += std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget), option->fontMetrics.height());
        const QRectF frame = QRectF(option->rect.adjusted(0, top, 0, 0)).adjusted(1.5, 1.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0x75, 0x75, 0x75, 0x32), 1));
        painter->setBrush(QColor(0, 0, 0, 3));
        painter->drawRoundedRect(frame, 2, 2);
        painter->restore();
    }
    // A progress bar's groove, as Fusion draws it, kept as a picture: it does not change with
    // the value, and Fusion's antialiased outline costs far more than the copy. The bars are
    // painted twice a second during a run.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
        if (element != CE_ProgressBarGroove || !bar || option->rect.isEmpty() || option->rect.width() > 4096
            || option->rect.height() > 256) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QString key = QStringLiteral("orvelle-groove-%1x%2-%3-%4-%5-%6")
                                .arg(option->rect.width())
                                .arg(option->rect.height())
                                .arg(ratio)
                                .arg(option->palette.cacheKey())
                                .arg(uint(option->state))
                                .arg(int(option->direction));
        QPixmap groove;
        if (!QPixmapCache::find(key, &groove)) {
            groove = QPixmap((QSizeF(option->rect.size()) * ratio).toSize());
            groove.setDevicePixelRatio(ratio);
            groove.fill(Qt::transparent);
            QPainter p(&groove);
            QStyleOptionProgressBar local(*bar);
            local.rect = QRect(QPoint(0, 0), option->rect.size());
            QProxyStyle::drawControl(element, &local, &p, widget);
            p.end();
            QPixmapCache::insert(key, groove);
        }
        painter->drawPixmap(option->rect.topLeft(), groove);
    }
};
}  // namespace

OrvelleApplication::OrvelleApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool OrvelleApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError &e) {
        ShowErrorMessage(e.text());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("An unknown error occurred."));
    }
    return false;
}

void UseProgramStyle() { QApplication::setStyle(new ProgramStyle); }

void ShowErrorMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, Product::Name, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

OrvelleWindows CreateWindows(const QString &appDir, const QStringList &args)
{
    OrvelleWindows w;
    w.MainForm = new TMainForm(appDir, args);
    w.ProcessForm = new TProcessForm(w.MainForm);
    w.AboutForm = new TAboutForm(w.MainForm);
    w.SettingForm = new TSettingForm(w.MainForm);
    w.SizeForm = new TSizeForm(w.MainForm);
    w.MainForm->ProcessForm = w.ProcessForm;
    w.MainForm->AboutForm = w.AboutForm;
    w.MainForm->SettingForm = w.SettingForm;
    w.MainForm->SizeForm = w.SizeForm;
    return w;
}
