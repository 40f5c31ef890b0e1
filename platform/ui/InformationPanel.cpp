/*
 * Shows a coloured banner with an icon, a bold title and a wrapping subtitle. It slides down to a
 * given line of a host view and slides back up when tapped, when its timer fires, or when another
 * panel replaces it. The host keeps its current panel in a dynamic property, so panelInView()
 * answers with at most one panel, and a panel that has begun leaving no longer counts. The panel
 * follows its host's resizes to keep its width, and it deletes itself after the exit slide.
 */
#include "platform/ui/InformationPanel.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace platform {

namespace {

constexpr int kPadding = 10;
constexpr int kIconSize = 26;
constexpr double kSlideSeconds = 0.25;
// The name of the dynamic property on the host view that points at its current panel.
const char *const kPanelProperty = "platformInformationPanel";

struct Colours
{
    QColor top, bottom, edge;
    const char *icon;
};

Colours coloursFor(InformationPanelType type)
{
    switch (type) {
    case InformationPanelType::Notice:
        return {QColor(244, 170, 56), QColor(214, 124, 18), QColor(150, 82, 8), "info-panel-notice.png"};
    case InformationPanelType::Error:
        return {QColor(222, 74, 62), QColor(170, 34, 26), QColor(116, 18, 12), "info-panel-error.png"};
    case InformationPanelType::Information:
        break;
    }
    // Information, and any value not listed above, gets the blue scheme.
    return {QColor(86, 134, 204), QColor(44, 88, 160), QColor(26, 56, 110), "info-panel-information.png"};
}

} // namespace

InformationPanel::InformationPanel(QWidget *view, InformationPanelType type, const QString &title,
                                   const QString &subtitle, double hideAfter, int top)
    : QWidget(view), m_type(type), m_hideAfter(hideAfter), m_top(top)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_icon = new ImageView(this);
    const Image icon = Image::named(QString::fromLatin1(coloursFor(type).icon));
    m_icon->setImage(icon);
    m_title = new Label(this);
    m_title->setFont(Fonts::boldSystemFont(15));
    m_title->setTextColor(Qt::white);
    m_title->setShadowColor(QColor(0, 0, 0, 90));
    m_title->setShadowOffset(QPointF(0, -1));
    m_title->setText(title);
    m_subtitle = new Label(this);
    m_subtitle->setFont(Fonts::systemFont(13));
    m_subtitle->setTextColor(Qt::white);
    m_subtitle->setNumberOfLines(0);
    m_subtitle->setLineBreakMode(LineBreakMode::WordWrap);
    m_subtitle->setText(subtitle);
    // Filtering the host's events lets the panel follow the host's width; see eventFilter().
    view->installEventFilter(this);
}

InformationPanel::~InformationPanel()
{
    // Stops a pending auto-hide along with the panel.
    if (m_timer)
        m_timer->invalidate();
}

InformationPanel *InformationPanel::showPanelInView(QWidget *view, InformationPanelType type, const QString &title,
                                                    const QString &subtitle, double hideAfter, int top)
{
    if (!view)
        return nullptr;
    // An earlier panel starts sliding away first; the new panel then takes its place in the
    // property.
    if (InformationPanel *shown = panelInView(view))
        shown->hidePanel();
    auto *panel = new InformationPanel(view, type, title, subtitle, hideAfter, top);
    view->setProperty(kPanelProperty, QVariant::fromValue<QObject *>(panel));
    const int height = panel->layoutContent(view->width());
    // The panel starts exactly its own height above the line and slides down to it.
    panel->setGeometry(0, top - height, view->width(), height);
    panel->show();
    panel->raise();
    // Dropping from a line below the top, it slides out from under the bars above that line.
    if (top > 0) {
        for (QObject *child : view->children()) {
            auto *bar = qobject_cast<QWidget *>(child);
            // The panel goes beneath the first visible sibling that lies wholly above the line, in
            // child order.
            if (bar && bar != panel && bar->isVisible() && bar->geometry().bottom() < top) {
                panel->stackUnder(bar);
                break;
            }
        }
    }
    animateFrame(panel, QRect(0, top, view->width(), height), kSlideSeconds);
    // A hideAfter of 0 or less keeps the panel until it is tapped or replaced.
    if (hideAfter > 0)
        panel->m_timer = Timer::scheduledTimer(hideAfter, false, panel, [panel](Timer &) { panel->hidePanel(); });
    return panel;
}

InformationPanel *InformationPanel::panelInView(const QWidget *view)
{
    if (!view)
        return nullptr;
    auto *panel = qobject_cast<InformationPanel *>(view->property(kPanelProperty).value<QObject *>());
    return panel && !panel->m_leaving ? panel : nullptr;
}

QString InformationPanel::title() const
{
    return m_title->text();
}

QString InformationPanel::subtitle() const
{
    return m_subtitle->text();
}

// Places the icon and the texts for a panel of that width and answers the panel's height.
int InformationPanel::layoutContent(int width)
{
    const int textLeft = kPadding * 2 + kIconSize;
    // At width 320 the text starts at 46 and is 264 wide. A one-line title 18 high with no
    // subtitle gives max(46, 40) = 46, so the icon sits at y 10. The text is never narrower than
    // 40.
    const int textWidth = std::max(40, width - textLeft - kPadding);
    const int titleHeight = int(std::ceil(m_title->sizeThatFits(QSizeF(textWidth, 0)).height()));
    const int subtitleHeight = m_subtitle->text().isEmpty()
        ? 0
        : int(std::ceil(m_subtitle->sizeThatFits(QSizeF(textWidth, 0)).height()));
    const int height = std::max(kIconSize + 2 * kPadding, titleHeight + subtitleHeight + 2 * kPadding + 2);
    m_title->setGeometry(textLeft, kPadding, textWidth, titleHeight);
    m_subtitle->setGeometry(textLeft, kPadding + titleHeight + 2, textWidth, subtitleHeight);
    m_icon->setGeometry(kPadding, (height - kIconSize) / 2, kIconSize, kIconSize);
    return height;
}

void InformationPanel::hidePanel()
{
    if (m_leaving)
        return;
    m_leaving = true;
    if (m_timer)
        m_timer->invalidate();
    // The property is cleared only if it still names this panel, so hiding an old panel cannot
    // unlink its replacement.
    if (QWidget *view = parentWidget(); view && view->property(kPanelProperty).value<QObject *>() == this)
        view->setProperty(kPanelProperty, QVariant());
    QPointer<InformationPanel> self(this);
    // The slide may outlast the panel, for instance if the host is destroyed, so the guard is
    // checked before the panel is touched.
    animateFrame(this, geometry().translated(0, -height()), kSlideSeconds, [self](bool) {
        if (!self)
            return;
        self->hide();
        emit self->hidden();
        self->deleteLater();
    });
}

void InformationPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        hidePanel();
}

bool InformationPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Refits at the resting line m_top; this is skipped while leaving so the exit slide is not
    // pulled back.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !m_leaving) {
        const int width = parentWidget()->width();
        setGeometry(0, m_top, width, layoutContent(width));
    }
    // Events are passed on, never consumed.
    return QWidget::eventFilter(watched, event);
}

void InformationPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Colours colours = coloursFor(m_type);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, colours.top);
    fill.setColorAt(1, colours.bottom);
    p.fillRect(rect(), fill);
    // A lighter line along the top and the darker edge colour along the bottom frame the gradient.
    p.fillRect(QRect(0, 0, width(), 1), colours.top.lighter(125));
    p.fillRect(QRect(0, height() - 1, width(), 1), colours.edge);
}

} // namespace platform
