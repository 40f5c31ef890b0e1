/*
 * The progress overlay is a child widget that covers its parent view and draws a dark rounded
 * panel holding the spinner or a custom view, a label and details text. A filter on the parent
 * keeps the overlay sized to it. While shown, an application-wide filter swallows input aimed at
 * the covered view. show() and hide() fade the overlay's alpha, and a hide ends in finishHide(),
 * which emits hidden(), tells the delegate and may delete the overlay. m_shown and m_hiding
 * together let a show cancel a hide still in progress.
 */
#include "platform/ui/ProgressHUD.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace platform {

namespace {
constexpr int kMargin = 20;
constexpr int kSpacing = 8;
constexpr int kMinPanel = 110;
constexpr int kSpinnerSize = 37;
constexpr double kFadeSeconds = 0.3;
} // namespace

ProgressHUD::ProgressHUD(QWidget *view) : QWidget(view)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The base QWidget::hide() is called, not this class's hide(bool). The overlay starts
    // invisible and only show() reveals it.
    QWidget::hide();
    m_spinner = new ActivityIndicatorView(this);
    m_spinner->resize(kSpinnerSize, kSpinnerSize);
    m_spinner->setColor(Qt::white);
    m_label = new Label(this);
    m_label->setFont(Fonts::boldSystemFont(16));
    m_label->setTextColor(Qt::white);
    m_label->setTextAlignment(Qt::AlignHCenter);
    m_details = new Label(this);
    m_details->setFont(Fonts::boldSystemFont(12));
    m_details->setTextColor(Qt::white);
    m_details->setTextAlignment(Qt::AlignHCenter);
    m_details->setNumberOfLines(0);
    m_details->setLineBreakMode(LineBreakMode::WordWrap);
    if (view) {
        // With a parent, the overlay spans the parent's rectangle and watches it for resizes.
        setGeometry(view->rect());
        view->installEventFilter(this);
    }
    layoutPanel();
}

ProgressHUD::~ProgressHUD()
{
    // The application-wide input filter installed by show() is removed so no events arrive after
    // destruction, and a pending delayed hide is stopped.
    qApp->removeEventFilter(this);
    if (m_delayedHide)
        m_delayedHide->invalidate();
}

ProgressHUD *ProgressHUD::showHUDAddedTo(QWidget *view, bool animated)
{
    auto *hud = new ProgressHUD(view);
    hud->show(animated);
    return hud;
}

void ProgressHUD::setMode(ProgressHUDMode mode)
{
    m_mode = mode;
    layoutPanel();
}

QString ProgressHUD::labelText() const
{
    return m_label->text();
}

void ProgressHUD::setLabelText(const QString &text)
{
    m_label->setText(text);
    layoutPanel();
}

QString ProgressHUD::detailsLabelText() const
{
    return m_details->text();
}

void ProgressHUD::setDetailsLabelText(const QString &text)
{
    m_details->setText(text);
    layoutPanel();
}

void ProgressHUD::setCustomView(QWidget *view)
{
    if (view == m_customView)
        return;
    // The previous custom view is deleted even if the caller still holds it. The new view lets
    // mouse events pass through it to the overlay.
    delete m_customView.data();
    m_customView = view;
    if (view) {
        view->setParent(this);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    layoutPanel();
}

void ProgressHUD::setCustomView(const Image &image)
{
    auto *view = new ImageView;
    view->setImage(image);
    // The image view is sized to the image, and layoutPanel() positions it by that size.
    view->resize(image.size().toSize());
    setCustomView(view);
}

// The panel holds, top to bottom: the spinner or the custom view, the label, the details; it is
// centred in the overlay and never narrower than it is tall for a single line.
void ProgressHUD::layoutPanel()
{
    // Text may be as wide as the overlay minus four margins, but never less than 60. A 320-wide
    // overlay gives 240.
    const int maxText = std::max(60, width() - 4 * kMargin);
    // The custom view is used only in CustomView mode and only when one is set; otherwise the
    // spinner's size drives the layout.
    const bool custom = m_mode == ProgressHUDMode::CustomView && m_customView;
    QWidget *indicator = custom ? m_customView.data() : m_spinner;
    if (m_customView)
        m_customView->setVisible(custom);
    // The spinner animates only in Indeterminate mode while shown, so each call to this method
    // also starts or stops it.
    if (m_mode == ProgressHUDMode::Indeterminate && m_shown)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();

    const QSize indicatorSize = indicator->size();
    const QSizeF label = m_label->text().isEmpty() ? QSizeF() : m_label->sizeThatFits(QSizeF(maxText, 0));
    const QSizeF details = m_details->text().isEmpty() ? QSizeF() : m_details->sizeThatFits(QSizeF(maxText, 0));
    const int contentWidth = int(std::ceil(std::max({qreal(indicatorSize.width()), label.width(), details.width()})));
    int contentHeight = indicatorSize.height();
    if (!label.isEmpty())
        contentHeight += kSpacing + int(std::ceil(label.height()));
    if (!details.isEmpty())
        contentHeight += kSpacing / 2 + int(std::ceil(details.height()));
    // Example: a 37×37 spinner and a 100×20 label, with no details, give content of 100×65. The
    // panel is max(110, 140) = 140 wide and max(110, 105) = 110 high, and its content starts (110
    // − 65) / 2 = 22 below the panel's top.
    const int panelWidth = std::max(kMinPanel, contentWidth + 2 * kMargin);
    const int panelHeight = std::max(kMinPanel, contentHeight + 2 * kMargin);
    m_panel = QRect((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);

    int y = m_panel.top() + (panelHeight - contentHeight) / 2;
    indicator->move(m_panel.center().x() - indicatorSize.width() / 2 + 1, y);
    y += indicatorSize.height();
    m_label->setVisible(!label.isEmpty());
    if (!label.isEmpty()) {
        y += kSpacing;
        m_label->setGeometry(m_panel.left() + kMargin, y, panelWidth - 2 * kMargin, int(std::ceil(label.height())));
        y += m_label->height();
    }
    m_details->setVisible(!details.isEmpty());
    if (!details.isEmpty()) {
        y += kSpacing / 2;
        m_details->setGeometry(m_panel.left() + kMargin, y, panelWidth - 2 * kMargin, int(std::ceil(details.height())));
    }
    update();
}

void ProgressHUD::cancelDelayedHide()
{
    if (m_delayedHide)
        m_delayedHide->invalidate();
    m_delayedHide.reset();
}

void ProgressHUD::show(bool animated)
{
    cancelDelayedHide();
    // A second show while fully shown does nothing. A show during a hide clears m_hiding, so the
    // fade or timer already running will not finish the hide.
    if (m_shown && !m_hiding)
        return;
    m_shown = true;
    m_hiding = false;
    if (QWidget *view = parentWidget())
        setGeometry(view->rect());
    qApp->installEventFilter(this);
    layoutPanel();
    QWidget::show();
    raise();
    if (animated) {
        // A fade starts from the current alpha when the overlay is partly faded, and from 0
        // otherwise.
        setAlpha(this, alpha(this) < 1 ? alpha(this) : 0);
        animateAlpha(this, 1, kFadeSeconds);
    } else {
        setAlpha(this, 1);
    }
}

void ProgressHUD::hide(bool animated)
{
    cancelDelayedHide();
    // Hiding an overlay that is not shown, or is already hiding, does nothing.
    if (!m_shown || m_hiding)
        return;
    m_hiding = true;
    if (animated) {
        QPointer<ProgressHUD> self(this);
        animateAlpha(this, 0, kFadeSeconds, [self](bool finished) {
            // The hide completes only if the fade ran to the end and no show() has cleared
            // m_hiding in the meantime.
            if (self && finished && self->m_hiding)
                self->finishHide();
        });
    } else {
        // Completion on the next pass of the event loop, as after a fade.
        QTimer::singleShot(0, this, [this] {
            if (m_hiding)
                finishHide();
        });
    }
}

void ProgressHUD::hide(bool animated, double afterDelay)
{
    if (!m_shown || m_hiding)
        return;
    cancelDelayedHide();
    // A negative delay is treated as 0. The timer calls hide(animated), which then applies its own
    // checks.
    m_delayedHide = Timer::scheduledTimer(std::max(0.0, afterDelay), false, this,
                                          [this, animated](Timer &) { hide(animated); });
}

void ProgressHUD::finishHide()
{
    m_hiding = false;
    m_shown = false;
    m_spinner->stopAnimating();
    qApp->removeEventFilter(this);
    QWidget::hide();
    // A slot connected to hidden() may delete the overlay, so the QPointer is checked before the
    // delegate is called and before deleteLater().
    QPointer<ProgressHUD> self(this);
    emit hidden();
    if (!self)
        return;
    if (ProgressHUDDelegate *d = delegate())
        d->hudWasHidden(this);
    if (self && m_removeOnHide)
        deleteLater();
}

// Input for the covered view or anything in it, other than the overlay's own.
bool ProgressHUD::blocks(QObject *receiver) const
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    QWidget *view = parentWidget();
    // Input for the overlay itself or its children is never blocked, and nothing is blocked
    // without a parent view.
    if (!widget || !view || widget == this || isAncestorOf(widget))
        return false;
    return widget == view || view->isAncestorOf(widget);
}

bool ProgressHUD::eventFilter(QObject *watched, QEvent *event)
{
    // Resizes are followed even while the overlay is hidden, so a later show() already has the
    // right layout.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutPanel();
        return false;
    }
    if (!m_shown)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        // Input aimed at the covered view is accepted and consumed, so it never reaches it. All
        // other events pass through unchanged.
        if (blocks(watched)) {
            event->accept();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void ProgressHUD::mousePressEvent(QMouseEvent *event)
{
    // Input on the overlay itself is accepted so it does not propagate to the parent view
    // underneath.
    event->accept();
}

void ProgressHUD::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ProgressHUD::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void ProgressHUD::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void ProgressHUD::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(m_panel), 10, 10);
    // The panel is black at alpha 204 of 255, about 80% opaque, with corners rounded at a radius
    // of 10.
    p.fillPath(panel, QColor(0, 0, 0, 204));
}

} // namespace platform
