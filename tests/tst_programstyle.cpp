// The program's look where it puts shapes together from pieces drawn once (progress bars,
// the group frame): the pixels must be those of the shape drawn whole, for every size and
// value, or the shape is drawn whole.
#include "app/ui/programstyle.h"

#include <QtTest>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <memory>

namespace {
// The largest difference of any channel between two images of one size.
int LargestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

template <typename Draw> QImage Painted(QSize size, Draw draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xef, 0xef, 0xef));
    QPainter p(&image);
    draw(p);
    return image;
}
}  // namespace

class TestProgramStyle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A bar as the run panel shows it (groove, then the filled part) is the bar Fusion
    // draws, at every value of its range; most values go through the pieces.
    void barsAsFusionDrawsThem_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("run panel") << QSize(430, 17) << 100 << true;
        QTest::newRow("disabled") << QSize(430, 17) << 100 << false;
        QTest::newRow("narrow, fine range") << QSize(60, 12) << 1000 << true;
        QTest::newRow("wide, tall") << QSize(1200, 40) << 7 << true;
    }
    void barsAsFusionDrawsThem()
    {
        QFETCH(QSize, size);
        QFETCH(int, maximum);
        QFETCH(bool, enabled);
        ProgramStyle style;
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QProgressBar widget;
        widget.setEnabled(enabled);
        QStyleOptionProgressBar bar;
        bar.initFrom(&widget);
        bar.rect = QRect(QPoint(3, 2), size);
        bar.state |= QStyle::State_Horizontal;
        bar.minimum = 0;
        bar.maximum = maximum;
        bar.textVisible = false;
        const QSize canvas = size + QSize(6, 4);
        int fromPieces = 0, values = 0;
        for (int value = 0; value <= maximum; value += std::max(1, maximum / 120)) {
            bar.progress = value;
            ++values;
            fromPieces += style.drawsBarFromPieces(bar) ? 1 : 0;
            const auto draw = [&](const QStyle &s) {
                return Painted(canvas, [&](QPainter &p) {
                    s.drawControl(QStyle::CE_ProgressBarGroove, &bar, &p, nullptr);
                    s.drawControl(QStyle::CE_ProgressBarContents, &bar, &p, nullptr);
                });
            };
            const int difference = LargestDifference(draw(style), draw(*fusion));
            QVERIFY2(difference <= 1, qPrintable(QStringLiteral("value %1: differs by %2").arg(value).arg(difference)));
        }
        if (maximum >= 100)  // the ends of the range are drawn whole
            QVERIFY2(fromPieces * 2 > values, qPrintable(QStringLiteral("%1 of %2").arg(fromPieces).arg(values)));
    }

    // The group frame from its piece is the frame drawn whole, at any size.
    void groupFrameAsDrawnWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(11, 11);
        QTest::newRow("narrow") << QSize(12, 300);
        QTest::newRow("profile pane") << QSize(281, 457);
        QTest::newRow("flat") << QSize(700, 14);
        QTest::newRow("too small for the piece") << QSize(8, 9);
    }
    void groupFrameAsDrawnWhole()
    {
        QFETCH(QSize, size);
        ProgramStyle style;
        QStyleOption option;
        option.rect = QRect(QPoint(2, 1), size);
        const QSize canvas = size + QSize(4, 2);
        const QImage pieces = Painted(canvas, [&](QPainter &p) { style.drawPrimitive(QStyle::PE_FrameGroupBox, &option, &p, nullptr); });
        // Without a group box the frame starts below the room for a title.
        const int top = 3 + std::max(style.pixelMetric(QStyle::PM_ExclusiveIndicatorHeight), option.fontMetrics.height());
        const QImage whole = Painted(canvas, [&](QPainter &p) { ProgramStyle::DrawGroupFrameWhole(&p, option.rect.adjusted(0, top, 0, 0)); });
        QVERIFY(LargestDifference(pieces, whole) <= 1);
    }

    // A message box's icon is the program's own, drawn once and kept: a theme that has the
    // icon is not searched (each box would read it again), and every box shows the same.
    void messageBoxIconsKept_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("themeName");
        QTest::newRow("information") << int(QMessageBox::Information) << "dialog-information";
        QTest::newRow("warning") << int(QMessageBox::Warning) << "dialog-warning";
        QTest::newRow("critical") << int(QMessageBox::Critical) << "dialog-error";
        QTest::newRow("question") << int(QMessageBox::Question) << "dialog-question";
    }
    void messageBoxIconsKept()
    {
        QFETCH(int, icon);
        QFETCH(QString, themeName);
        // A theme holding the icon in plain magenta.
        QTemporaryDir themes;
        const QString folder = themes.filePath(QStringLiteral("plain/48x48/status"));
        QVERIFY(QDir().mkpath(folder));
        QFile index(themes.filePath(QStringLiteral("plain/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=plain\nDirectories=48x48/status\n[48x48/status]\nSize=48\nType=Fixed\n");
        index.close();
        QImage magenta(48, 48, QImage::Format_ARGB32);
        magenta.fill(Qt::magenta);
        QVERIFY(magenta.save(folder + QLatin1Char('/') + themeName + QStringLiteral(".png")));
        const QStringList paths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("plain"));
        QVERIFY(QIcon::hasThemeIcon(themeName));

        const auto style = std::make_unique<ProgramStyle>();
        const auto shown = [&] {
            QMessageBox box(QMessageBox::Icon(icon), QStringLiteral("Complete"), QStringLiteral("Done."),
                            QMessageBox::Ok);
            box.setStyle(style.get());
            box.setIcon(QMessageBox::Icon(icon));
            return box.iconPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        };
        const QImage first = shown(), second = shown();
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);

        QVERIFY(!first.isNull());
        QCOMPARE(first, second);
        QVERIFY(first.pixelColor(first.width() / 2, first.height() / 2) != QColor(Qt::magenta));
        const auto standard = QStyle::StandardPixmap(QStyle::SP_MessageBoxInformation + icon - QMessageBox::Information);
        const QStyle *asStyle = style.get();
        QCOMPARE(asStyle->standardIcon(standard).cacheKey(), asStyle->standardIcon(standard).cacheKey());
    }
};

QTEST_MAIN(TestProgramStyle)
#include "tst_programstyle.moc"
