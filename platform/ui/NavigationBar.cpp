/*
 * The navigation bar widget shows a back button, left and right buttons (or the items' custom
 * views) and a title, and it draws its own background and bottom line. display() takes the top
 * screen's values, hides or shows the buttons and views, and then calls layoutBar(), which sets
 * every position from the bar's width. applyAppearance() restyles the title and all three buttons
 * from the shared Appearance values and lays the bar out again. It runs from the constructor, on
 * Appearance::changed, and from layoutBar() whenever the current bar metrics differ from the ones
 * last applied (m_metrics).
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/foundation/DeviceInfo.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The plain bar button artwork of the platform: a rounded, lightly shaded capsule.
Image barButtonBackground(bool pressed, bool back)
{
    // The image has twice as many pixels as its logical size and declares a device pixel ratio of
    // 2. The plain capsule is 60×60 pixels and draws as 30×30; the back shape is 80×60 pixels and
    // draws as 40×30.
    const qreal scale = 2;
    const QSizeF size(back ? 40 : 30, 30);
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The outline is inset by half a unit so the 1-unit stroke drawn later falls on whole pixels
    // and is not clipped at the image edge. For the 30×30 capsule this gives (0.5, 0.5, 29, 29).
    const QRectF r(0.5, 0.5, size.width() - 1, size.height() - 1);
    // The back shape comes to a point at the left middle and slants out to 11 units in at the top
    // and bottom. Its right corners are rounded over 5 units with quadratic curves.
    if (back) {
        path.moveTo(r.left(), r.center().y());
        path.lineTo(r.left() + 11, r.top());
        path.lineTo(r.right() - 5, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + 5);
        path.lineTo(r.right(), r.bottom() - 5);
        path.quadTo(r.right(), r.bottom(), r.right() - 5, r.bottom());
        path.lineTo(r.left() + 11, r.bottom());
        path.closeSubpath();
    } else {
        path.addRoundedRect(r, 5, 5);
    }
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, pressed ? QColor(104, 111, 124) : QColor(252, 252, 253));
    fill.setColorAt(1, pressed ? QColor(72, 78, 90) : QColor(226, 229, 234));
    p.fillPath(path, fill);
    p.setPen(QPen(QColor(150, 156, 166), 1));
    p.drawPath(path);
    p.end();
    Image result(image);
    return back ? result.stretchable(14, 0) : result.stretchable(8, 0);
}

// The look of a bar button: the application's appearance values where they are set, the
// built-in artwork and colours otherwise.
void styleBarButton(Button *button, bool back, BarMetrics metrics)
{
    const Appearance &look = Appearance::shared();
    // Whether the appearance styles buttons at all is decided from the Normal state under Default
    // metrics only. The images themselves are then fetched for each state under the bar's current
    // metrics.
    const bool styled = back ? look.hasBackButtonBackgroundImage(ControlStateNormal, BarMetrics::Default)
                             : look.hasBarButtonBackgroundImage(ControlStateNormal, BarMetrics::Default);
    // Only the Normal and Highlighted states get a background here. Any state for which the
    // appearance yields a null image (for example no highlighted image, or none for the current
    // metrics) falls back to the built-in artwork for that state alone.
    for (unsigned state : {unsigned(ControlStateNormal), unsigned(ControlStateHighlighted)}) {
        Image image;
        if (styled)
            image = back ? look.backButtonBackgroundImage(state, metrics)
                         : look.barButtonBackgroundImage(state, metrics);
        if (image.isNull())
            image = barButtonBackground(state == ControlStateHighlighted, back);
        button->setBackgroundImage(image, state);
    }
    // The built-in font, colours and shadow are set first so that the appearance's title
    // attributes in the loop below can overwrite them state by state.
    button->titleLabel()->setFont(Fonts::boldSystemFont(12));
    button->setTitleColor(QColor(70, 76, 90), ControlStateNormal);
    button->setTitleColor(Qt::white, ControlStateHighlighted);
    button->setTitleColor(QColor(150, 154, 162), ControlStateDisabled);
    button->titleLabel()->setShadowOffset(QPointF(0, 1));
    button->setTitleShadowColor(QColor(255, 255, 255, 128), ControlStateNormal);
    button->setTitleShadowColor(QColor(40, 44, 52), ControlStateHighlighted);
    button->setTitleShadowColor(QColor(255, 255, 255, 128), ControlStateDisabled);
    for (unsigned state : {unsigned(ControlStateNormal), unsigned(ControlStateDisabled),
                           unsigned(ControlStateHighlighted)}) {
        const auto attributes = look.barButtonTitleTextAttributes(state);
        if (!attributes)
            continue;
        if (attributes->textColor.isValid())
            button->setTitleColor(attributes->textColor, state);
        if (attributes->shadowColor.isValid())
            button->setTitleShadowColor(attributes->shadowColor, state);
        // The label has a single font and a single shadow offset, so only the Normal state's
        // attributes set them. When Normal attributes exist, their shadow offset always replaces
        // the default (0, 1), whereas the font is replaced only when one is given.
        if (state == ControlStateNormal) {
            button->titleLabel()->setShadowOffset(attributes->shadowOffset);
            if (attributes->font)
                button->titleLabel()->setFont(*attributes->font);
        }
    }
    if (back)
        button->setTitleEdgeInsets(EdgeInsets{0, 6, 0, 0});
    button->update();
}

} // namespace

NavigationBar::NavigationBar(QWidget *parent) : QWidget(parent)
{
    m_title = new Label(this);
    m_title->setTextAlignment(Qt::AlignHCenter);
    m_title->setAdjustsFontSizeToFitWidth(true);
    m_title->setMinimumFontSize(kMinimumTitleSize);
    m_back = new Button(this);
    m_left = new Button(this);
    m_right = new Button(this);
    // applyAppearance() lays the bar out, so it needs the title and all three buttons to exist
    // before it runs.
    applyAppearance();
    connect(&Appearance::shared(), &Appearance::changed, this, &NavigationBar::applyAppearance);
    m_back->hide();
    m_left->hide();
    m_right->hide();
    // The left and right buttons trigger whatever item is current at the time of the click.
    // m_leftItem and m_rightItem are QPointers, so a click after the item has been deleted does
    // nothing.
    m_back->addTarget(this, [this](Button *) { emit backPressed(); });
    m_left->addTarget(this, [this](Button *) {
        if (m_leftItem)
            m_leftItem->trigger();
    });
    m_right->addTarget(this, [this](Button *) {
        if (m_rightItem)
            m_rightItem->trigger();
    });
    resize(320, kHeight);
}

// A null item hides the button. Otherwise the button shows the item's title (for the Normal state)
// and its enabled state.
void NavigationBar::configure(Button *button, BarButtonItem *item)
{
    if (!item) {
        button->hide();
        return;
    }
    button->setTitle(item->title(), ControlStateNormal);
    button->setEnabled(item->isEnabled());
    button->show();
}

void NavigationBar::display(const QString &backTitle, const QString &title, QWidget *titleView, BarButtonItem *left,
                         BarButtonItem *right)
{
    // The old title view is only hidden, never deleted or reparented, and only while it is still
    // this bar's child and is not the view being shown now.
    if (m_titleView && m_titleView != titleView && m_titleView->parentWidget() == this)
        m_titleView->hide();
    m_titleView = titleView;
    if (titleView) {
        titleView->setParent(this);
        titleView->show();
    }
    // With a title view the label text is cleared; layoutBar() then places the view and hides the
    // label.
    m_title->setText(titleView ? QString() : title);
    // The custom views of the items shown before (the screen below after a push) go.
    for (BarButtonItem *shown : {m_leftItem.data(), m_rightItem.data()}) {
        QWidget *view = shown ? shown->customView() : nullptr;
        const bool kept = (left && left->customView() == view) || (right && right->customView() == view);
        if (view && !kept && view->parentWidget() == this)
            view->hide();
    }
    m_leftItem = left;
    m_rightItem = right;
    // An item with a custom view gets no button; its view is reparented into the bar and shown by
    // the loop below instead.
    configure(m_left, left && !left->customView() ? left : nullptr);
    configure(m_right, right && !right->customView() ? right : nullptr);
    for (BarButtonItem *item : {left, right}) {
        if (item && item->customView()) {
            item->customView()->setParent(this);
            item->customView()->show();
        }
    }
    m_back->setTitle(backTitle, ControlStateNormal);
    // The back button shows only when it has a title and there is no left item, so the back and
    // left buttons never take the same slot at once.
    m_back->setVisible(!backTitle.isEmpty() && !left);
    layoutBar();
    update();
}

void NavigationBar::layoutBar()
{
    // applyAppearance() sets m_metrics before it calls layoutBar() again, so on that second call
    // this check fails and the two methods do not recurse.
    if (barMetrics() != m_metrics)
        applyAppearance();
    const int w = width();
    // A button's width is its Normal title width plus 20, but never less than the given minimum.
    // In the calls below the result is also capped at a third of the bar's width.
    auto fit = [](Button *button, int minimum) {
        const QSizeF text = TextMeasurer::shared().sizeWithFont(button->titleForState(ControlStateNormal),
                                                                 button->titleLabel()->font());
        return std::max(minimum, int(text.width()) + 20);
    };
    int leftEdge = 5;
    int rightEdge = w - 5;
    if (!m_back->isHidden()) {
        // Example, on a 320-wide bar with a 40-wide back title: fit gives max(50, 60) = 60, plus 6
        // makes 66, which is under the cap of 320 / 3 = 106. The button gets (5, 7, 66, 30) and
        // the title's left edge becomes 76.
        const int bw = std::min(fit(m_back, 50) + 6, w / 3);
        m_back->setGeometry(5, 7, bw, 30);
        leftEdge = 5 + bw + 5;
    }
    if (!m_left->isHidden()) {
        // The left button takes the back button's slot; display() never shows both. A custom view
        // instead keeps its own size and is centred vertically in the bar.
        const int bw = std::min(fit(m_left, 44), w / 3);
        m_left->setGeometry(5, 7, bw, 30);
        leftEdge = 5 + bw + 5;
    } else if (m_leftItem && m_leftItem->customView()) {
        QWidget *v = m_leftItem->customView();
        v->move(5, (kHeight - v->height()) / 2);
        leftEdge = 5 + v->width() + 5;
    }
    if (!m_right->isHidden()) {
        // The right side mirrors the left. Example: a 50-wide button on a 320-wide bar sits at x =
        // 265, and the right edge becomes 260.
        const int bw = std::min(fit(m_right, 44), w / 3);
        m_right->setGeometry(w - 5 - bw, 7, bw, 30);
        rightEdge = w - 5 - bw - 5;
    } else if (m_rightItem && m_rightItem->customView()) {
        QWidget *v = m_rightItem->customView();
        v->move(w - 5 - v->width(), (kHeight - v->height()) / 2);
        rightEdge = w - 5 - v->width() - 5;
    }
    // The title takes the room between the buttons: centred in the bar where it fits so, moved
    // towards the side with more room where it does not, and a title wider than the whole room
    // shrinks (down to kMinimumTitleSize) before it is cut.
    const int room = std::max(0, rightEdge - leftEdge);
    auto place = [&](int width) {
        // The title is centred in the bar, then clamped between leftEdge and rightEdge − width.
        // Example with edges 76 and 260: a 150-wide title centres at 85, inside the bounds. A
        // 200-wide title would centre at 60, is clamped to 76, and gets width min(200, 184) = 184,
        // which leaves the label to shrink its font.
        const int x = std::clamp(w / 2 - width / 2, leftEdge, std::max(leftEdge, rightEdge - width));
        return QRect(x, 0, std::min(width, room), kHeight);
    };
    if (m_titleView) {
        const QRect r = place(m_titleView->width());
        m_titleView->move(r.x(), (kHeight - m_titleView->height()) / 2);
        m_title->hide();
    } else {
        // The title's width is measured with the label's current font and rounded up, so the
        // label's rectangle is never narrower than its text when there is room.
        const int text = int(std::ceil(QFontMetricsF(m_title->font()).horizontalAdvance(m_title->text())));
        m_title->setGeometry(place(text));
        m_title->show();
    }
}

void NavigationBar::setBackgroundImage(const Image &image, BarMetrics metrics)
{
    // A null image removes this bar's entry for those metrics, so backgroundImage() returns null
    // and painting falls back to the application's image.
    if (image.isNull())
        m_ownBackgrounds.erase(metrics);
    else
        m_ownBackgrounds[metrics] = image;
    update();
}

Image NavigationBar::backgroundImage(BarMetrics metrics) const
{
    const auto it = m_ownBackgrounds.find(metrics);
    return it == m_ownBackgrounds.end() ? Image() : it->second;
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Appearance &look = Appearance::shared();
    const Image own = backgroundImage(barMetrics());
    // The background comes from the bar's own image for the current metrics, else the appearance's
    // image, else the built-in gradient.
    const Image background = own.isNull() ? look.navigationBarBackgroundImage(barMetrics()) : own;
    if (!background.isNull()) {
        background.drawInRect(p, rect());
    } else {
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, QColor(246, 247, 249));
        fill.setColorAt(1, QColor(214, 218, 224));
        p.fillRect(rect(), fill);
    }
    // The line along the bottom edge: the appearance's shadow image (none when it is empty),
    // else the bar's own hairline.
    if (const auto shadow = look.navigationBarShadowImage()) {
        if (!shadow->isNull())
            shadow->drawAsPattern(p, QRectF(0, height() - shadow->height(), width(), shadow->height()));
    } else {
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor(160, 166, 176));
    }
}

BarMetrics NavigationBar::barMetrics() const
{
    return Appearance::currentBarMetrics();
}

bool NavigationBar::respondsToShadowImage() const
{
    return DeviceInfo::systemVersionNumber() >= 6.0;
}

void NavigationBar::applyAppearance()
{
    // m_metrics is updated first, which keeps the metrics check in layoutBar() from calling back
    // here.
    m_metrics = barMetrics();
    m_title->setFont(Fonts::boldSystemFont(17));
    m_title->setTextColor(QColor(45, 50, 60));
    m_title->setShadowColor(QColor(255, 255, 255, 160));
    m_title->setShadowOffset(QPointF(0, 1));
    // When title attributes exist, their shadow colour and offset always replace the defaults,
    // while the font and text colour replace them only when they are set.
    if (const auto attributes = Appearance::shared().navigationBarTitleTextAttributes()) {
        if (attributes->font)
            m_title->setFont(*attributes->font);
        if (attributes->textColor.isValid())
            m_title->setTextColor(attributes->textColor);
        m_title->setShadowColor(attributes->shadowColor);
        m_title->setShadowOffset(attributes->shadowOffset);
    }
    styleBarButton(m_back, true, m_metrics);
    styleBarButton(m_left, false, m_metrics);
    styleBarButton(m_right, false, m_metrics);
    // Fonts and button titles may have changed, so positions and widths are computed again.
    layoutBar();
    update();
}

void NavigationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every position depends on width(), so each resize lays the bar out again.
    layoutBar();
}

} // namespace platform
