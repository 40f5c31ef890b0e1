#include "tests/support/TestSupport.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"
#include "ui/KVMapLabelOverlay.h"
#include "ui/KVMapWarningOverlay.h"
#include "ui/KVPopover.h"
#include "ui/KVPopoverItem.h"
#include "ui/KVToolbar.h"
#include "ui/KVToolbarItem.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A calm stand-in for the map under the controls: sea, two land masses, graticule.
class MapBackdrop : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(170, 203, 226));
        QPainterPath land;
        land.moveTo(-10, 180);
        land.cubicTo(120, 150, 170, 260, 240, 300);
        land.cubicTo(300, 340, 260, 470, 330, 520);
        land.cubicTo(380, 560, 420, 540, 420, 600);
        land.lineTo(420, 900);
        land.lineTo(-10, 900);
        land.closeSubpath();
        p.fillPath(land, QColor(236, 232, 220));
        p.setPen(QPen(QColor(150, 170, 190), 1));
        p.drawPath(land);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        for (int x = 0; x < width(); x += 65)
            p.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += 65)
            p.drawLine(0, y, width(), y);
        // A few aircraft as simple arrows.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(214, 64, 52));
        const QPointF planes[] = {{90, 260}, {210, 340}, {300, 610}, {140, 700}, {330, 230}, {60, 520}};
        int heading = 20;
        for (const QPointF &at : planes) {
            p.save();
            p.translate(at);
            p.rotate(heading += 47);
            QPainterPath arrow;
            arrow.moveTo(0, -8);
            arrow.lineTo(6, 7);
            arrow.lineTo(0, 4);
            arrow.lineTo(-6, 7);
            arrow.closeSubpath();
            p.drawPath(arrow);
            p.restore();
        }
    }
};

// Toolbar glyphs for the picture: white-on-slate line icons, 22 pt.
Image glyph(int kind, bool inverted)
{
    const qreal scale = 2;
    QImage image(QSize(22, 22) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(inverted ? QColor(Qt::white) : QColor(60, 66, 78), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0: p.drawEllipse(QPointF(9.5, 9.5), 6, 6); p.drawLine(QPointF(14, 14), QPointF(19, 19)); break;
    case 1: p.drawLine(4, 6, 18, 6); p.drawLine(6, 11, 16, 11); p.drawLine(8, 16, 14, 16); break;
    case 2: p.drawRect(QRectF(4, 4, 14, 14)); p.drawLine(4, 9, 18, 9); p.drawLine(9, 9, 9, 18); break;
    case 3: p.drawEllipse(QPointF(11, 11), 7, 7); p.drawLine(11, 1, 11, 5); p.drawLine(11, 17, 11, 21);
            p.drawLine(1, 11, 5, 11); p.drawLine(17, 11, 21, 11); break;
    default:
        p.setBrush(p.pen().color());
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(5 + i * 6, 11), 1.2, 1.2);
    }
    p.end();
    return Image(image);
}

} // namespace

TEST(Screenshot, MapScreenControls)
{
    DeviceInfo::setScreenScale(2);
    Image::clearCache();

    MapBackdrop window;
    window.resize(390, 844);

    const char *titles[] = {"Search", "Filter", "Airports", "Settings", "More"};
    QList<KVToolbarItem *> items;
    for (int i = 0; i < 5; ++i)
        items << new KVToolbarItem(QString::fromLatin1(titles[i]), glyph(i, false), glyph(i, true), nullptr,
                                   [](Button *) {});
    auto *toolbar = new KVToolbar(items, QRect(0, 0, 390, 44), &window);

    auto *count = new KVMapLabelOverlay(QRect(95, 812, 200, 17), &window);
    count->setText(platform::format(localized(QStringLiteral("%i of %i visible")), 128, 2341));

    auto *warning = new KVMapWarningOverlay(QRect(0, 184, 250, 33), &window);
    warning->setText(QStringLiteral("Filter active: only aircraft that match your filter are shown"));

    auto *button = new KVButton(&window);
    button->setTitle(QStringLiteral("Create Alert"), ControlStateNormal);
    button->setGeometry(135, 760, 120, 32);

    QList<KVPopoverItem *> menu;
    const char *names[][2] = {{"Current Alerts", "alert"}, {"Bookmark Location", "bookmark"},
                              {"Aviation Charts", "charts"}, {"Refresh Map", "refresh"}};
    for (auto &n : names) {
        const QString base = QStringLiteral("popover-%1-button-").arg(QString::fromLatin1(n[1]));
        menu << new KVPopoverItem(QString::fromLatin1(n[0]), Image::named(base + QStringLiteral("normal.png")),
                                  Image::named(base + QStringLiteral("highlighted.png")), nullptr, [](Button *) {});
    }
    items.last()->setSelected(true);
    auto *popover = new KVPopover(menu, 4, items.last(), &window);
    popover->view()->setParent(&window);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(alpha(popover->view()), 1.0);

    QImage shot(QSize(390, 844) * 2, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2);
    shot.fill(Qt::white);
    window.render(&shot);
    const QString path = QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("ui_kit_map_controls.png"));
    QDir().mkpath(korvane::test::artifactsDir());
    ASSERT_TRUE(shot.save(path));

    // The picture shows the artwork: the toolbar strip is light, the menu panel is light, the
    // label pill is dark.
    const QImage check = shot.convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(qGray(check.pixel(2 * 380, 2 * 20)), 200);
    const QRect menuRect = popover->view()->geometry();
    EXPECT_GT(qGray(check.pixel(2 * (menuRect.x() + 3), 2 * (menuRect.y() + 60))), 200);
    EXPECT_LT(qGray(check.pixel(2 * (count->x() + 100), 2 * (count->y() + 2))), 120);
    Q_UNUSED(toolbar);
    Q_UNUSED(warning);
    Q_UNUSED(button);
}
