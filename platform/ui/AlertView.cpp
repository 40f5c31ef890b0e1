/*
 * Builds and shows alert views: a rounded AlertPanel centred on a covering widget, holding a
 * title, a message, an optional text field and a column or row of flat buttons. The setters update
 * the labels and call placePanel(), which recomputes every child's geometry and the panel's size,
 * so any change of content lays the whole panel out again. show() picks a host (the argument,
 * otherwise keyWindow()); with none, the alert becomes its own application-modal dialog. Shown
 * alerts are tracked in a shared list of guarded pointers, which visibleAlertViews() filters.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace platform {

namespace {

constexpr int kPanelWidth = 270;
constexpr int kPanelPadding = 16;
constexpr int kButtonHeight = 44;
constexpr double kFadeDuration = 0.2;

// A function-local static, made on first use. The QPointer goes null when that window is deleted,
// and keyWindow() then falls through to its other sources.
QPointer<QWidget> &keyWindowStore()
{
    static QPointer<QWidget> window;
    return window;
}

// show() adds each alert; willDismiss() and the destructor take it out. QPointer entries read as
// null once their alert is deleted.
QList<QPointer<AlertView>> &shownAlerts()
{
    static QList<QPointer<AlertView>> list;
    return list;
}

// Button titles go through QAbstractButton, which reads "&" as a mnemonic marker.
QString literalButtonText(const QString &title)
{
    QString text = title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

// The panel: a rounded light card.
class AlertPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel so the one-pixel outline lands on whole pixels instead of being
        // clipped at the edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
        p.fillPath(path, QColor(248, 249, 251));
        p.setPen(QPen(QColor(0, 0, 0, 30), 1));
        p.drawPath(path);
    }
};

} // namespace

AlertView::AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
                     const QString &cancelButtonTitle, const QStringList &otherButtonTitles, QWidget *parent)
    : ModalButtonPanel(parent)
{

    // The panel and labels must exist before setTitle() and setMessage() below, which write to the
    // labels and lay the panel out.
    m_panel = new AlertPanel(this);
    m_titleLabel = new QLabel(m_panel);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_titleLabel->setFont(Fonts::boldSystemFont(17));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(28, 30, 34); background: transparent;"));

    m_messageLabel = new QLabel(m_panel);
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_messageLabel->setFont(Fonts::systemFont(13));
    m_messageLabel->setStyleSheet(QStringLiteral("color: rgb(60, 63, 70); background: transparent;"));

    m_buttonRow = new QWidget(m_panel);

    setTitle(title);
    setMessage(message);
    setDelegate(delegate);
    // Only a null cancel title means no cancel button. A cancel button takes index 0 and the other
    // buttons follow it.
    if (!cancelButtonTitle.isNull()) {
        m_cancelIndex = 0;
        m_buttonTitles << cancelButtonTitle;
    }
    for (const QString &other : otherButtonTitles)
        m_buttonTitles << other;
    rebuildButtons();
}

AlertView::~AlertView()
{
    // Removes this alert, then any entries whose alert was already deleted, so the shared list
    // keeps no dead pointers.
    shownAlerts().removeAll(QPointer<AlertView>(this));
    shownAlerts().removeAll(QPointer<AlertView>());
}

void AlertView::setTitle(const QString &title)
{
    m_title = title;
    m_titleLabel->setText(title);
    m_titleLabel->setVisible(!title.isEmpty());
    placePanel();
}

void AlertView::setMessage(const QString &message)
{
    m_message = message;
    m_messageLabel->setText(message);
    m_messageLabel->setVisible(!message.isEmpty());
    placePanel();
}

AlertViewDelegate *AlertView::delegate() const
{
    return m_delegate.get();
}

void AlertView::setDelegate(AlertViewDelegate *delegate)
{
    m_delegate.reset(delegate);
}

void AlertView::setAlertViewStyle(AlertViewStyle style)
{
    m_style = style;
    // The text field is made once when switching to plain text input and deleted when switching
    // back to Default. Other style values leave it as it is.
    if (style == AlertViewStyle::PlainTextInput && !m_textField) {
        m_textField = new TextField(m_panel);
        m_textField->setFont(Fonts::systemFont(14));
        m_textField->setFixedHeight(30);
        connect(m_textField, &QLineEdit::returnPressed, this, [this] {
            // Return in the field presses the first other button, or the cancel button when there
            // is none. With no buttons it does nothing.
            const int index = firstOtherButtonIndex() >= 0 ? firstOtherButtonIndex() : m_cancelIndex;
            if (index >= 0)
                buttonPressed(index);
        });
        m_textField->show();
    } else if (style == AlertViewStyle::Default && m_textField) {
        delete m_textField;
        m_textField = nullptr;
    }
    placePanel();
}

QLineEdit *AlertView::textFieldAtIndex(int index) const
{
    // Only index 0 can have a field, and only while one exists.
    return index == 0 ? m_textField : nullptr;
}

int AlertView::addButtonWithTitle(const QString &title)
{
    m_buttonTitles << title;
    rebuildButtons();
    return int(m_buttonTitles.size()) - 1;
}

QString AlertView::buttonTitleAtIndex(int index) const
{
    return index >= 0 && index < m_buttonTitles.size() ? m_buttonTitles.at(index) : QString();
}

int AlertView::firstOtherButtonIndex() const
{
    // A cancel button, when present, holds index 0, so the other buttons start at 1. Cancel plus
    // two others gives 1; cancel alone gives -1.
    const int first = m_cancelIndex == 0 ? 1 : 0;
    return first < m_buttonTitles.size() ? first : -1;
}

QAbstractButton *AlertView::buttonAtIndex(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void AlertView::rebuildButtons()
{
    // All buttons are made anew so each lambda's index matches m_buttonTitles.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        auto *button = new QPushButton(literalButtonText(m_buttonTitles.at(i)), m_buttonRow);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        // The cancel button uses the regular weight; the others are bold.
        button->setFont(i == m_cancelIndex ? Fonts::systemFont(16) : Fonts::boldSystemFont(16));
        button->setStyleSheet(QStringLiteral(
            "QPushButton { color: rgb(38, 110, 190); background: transparent; border: none;"
            " border-top: 1px solid rgb(214, 216, 222); }"
            "QPushButton:pressed { background: rgb(226, 229, 235); }"));
        connect(button, &QPushButton::clicked, this, [this, i] { buttonPressed(i); });
        button->show();
        m_buttons << button;
    }
    placePanel();
}

// Lays the panel out: title, message, text field, then the buttons (side by side when there are
// two, the cancel button on the left; otherwise stacked, the cancel button last).
void AlertView::placePanel()
{
    // Returns early if the panel has not been created yet.
    if (!m_panel)
        return;
    const int inner = kPanelWidth - 2 * kPanelPadding;
    // Example: a title 22 high and a message 36 high, with no field, put the title at 20 and the
    // message at 46. The buttons start at 46 + 36 + 18 = 100.
    int y = 20;
    if (!m_title.isEmpty()) {
        const int h = m_titleLabel->heightForWidth(inner);
        m_titleLabel->setGeometry(kPanelPadding, y, inner, h);
        y += h + 4;
    }
    if (!m_message.isEmpty()) {
        const int h = m_messageLabel->heightForWidth(inner);
        m_messageLabel->setGeometry(kPanelPadding, y, inner, h);
        y += h;
    }
    if (m_textField) {
        y += 12;
        m_textField->setGeometry(kPanelPadding, y, inner, m_textField->height());
        y += m_textField->height();
    }
    y += 18;

    const int count = int(m_buttons.size());
    int rowHeight = 0;
    // Exactly two buttons share one row, 135 pixels each. Any other count is stacked at full
    // width.
    if (count == 2) {
        // Index 0 (the cancel button when there is one) on the left.
        const int half = kPanelWidth / 2;
        m_buttons.at(0)->setGeometry(0, 0, half, kButtonHeight);
        m_buttons.at(1)->setGeometry(half, 0, kPanelWidth - half, kButtonHeight);
        rowHeight = kButtonHeight;
    } else {
        int by = 0;
        for (int i = 0; i < count; ++i) {
            if (i == m_cancelIndex)
                continue;
            m_buttons.at(i)->setGeometry(0, by, kPanelWidth, kButtonHeight);
            by += kButtonHeight;
        }
        if (m_cancelIndex >= 0 && m_cancelIndex < count) {
            m_buttons.at(m_cancelIndex)->setGeometry(0, by, kPanelWidth, kButtonHeight);
            by += kButtonHeight;
        }
        rowHeight = by;
    }
    m_buttonRow->setGeometry(0, y, kPanelWidth, rowHeight);
    const int panelHeight = y + rowHeight;
    m_panel->resize(kPanelWidth, panelHeight);

    // A top-level alert with no host sizes its own window to the panel plus 20 pixels on each
    // side. A hosted alert keeps the size its host gives it.
    if (isWindow() && !host()) {
        resize(kPanelWidth + 40, panelHeight + 40);
    }
    // Centred, a little above the middle so a keyboard would not cover it.
    const int px = (width() - kPanelWidth) / 2;
    // The 40-pixel lift applies only when there is a text field. The top is held at 8 or more, so
    // a panel taller than the window starts near the top.
    const int py = std::max(8, (height() - panelHeight) / 2 - (m_textField ? 40 : 0));
    m_panel->move(px, py);
}

void AlertView::show(QWidget *window)
{
    if (isShown())
        return;
    // The key window is the fallback host, and an alert never hosts itself.
    QWidget *host = window ? window : keyWindow();
    if (host == this)
        host = nullptr;
    // With no host, the alert becomes its own application-modal dialog window, titled with the
    // alert's title.
    if (!host) {
        setParent(nullptr);
        setWindowFlags(Qt::Dialog);
        setWindowModality(Qt::ApplicationModal);
        setWindowTitle(m_title);
    }
    beginShowing(host);
    shownAlerts() << QPointer<AlertView>(this);
    placePanel();
    QWidget::show();
    raise();
    // The field takes focus so that typing goes into it. Otherwise the alert takes focus itself,
    // so Escape and Return reach keyPressEvent().
    if (m_textField)
        m_textField->setFocus();
    else
        setFocus();
    // Only hosted alerts fade in; a standalone dialog appears at once.
    if (host) {
        setAlpha(this, 0);
        animateAlpha(this, 1, kFadeDuration);
    }
}

void AlertView::tellDelegate(int buttonIndex)
{
    if (AlertViewDelegate *d = delegate())
        d->clickedButtonAtIndex(this, buttonIndex);
}

void AlertView::willDismiss()
{
    // The alert leaves the list as soon as dismissal begins, before the fade has ended.
    shownAlerts().removeAll(QPointer<AlertView>(this));
}

void AlertView::animateDismissal(std::function<void()> done)
{
    animateAlpha(this, 0, kFadeDuration, [done = std::move(done)](bool) { done(); });
}

void AlertView::hostResized()
{
    placePanel();
}

QList<AlertView *> AlertView::visibleAlertViews()
{
    QList<AlertView *> list;
    // Skips deleted alerts and alerts that are not shown or are fading out.
    for (const auto &alert : shownAlerts())
        if (alert && alert->isShown() && !alert->isDismissing())
            list << alert.data();
    return list;
}

void AlertView::setKeyWindow(QWidget *window)
{
    keyWindowStore() = window;
}

QWidget *AlertView::keyWindow()
{
    // The order of preference: the window given to setKeyWindow(), then Window's key window, then
    // the application's active window, then the first visible top-level widget that is not an
    // alert.
    if (QWidget *key = keyWindowStore())
        return key;
    if (Window *window = Window::keyWindow())
        return window;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops)
        if (top->isVisible() && !qobject_cast<AlertView *>(top) && !top->isHidden())
            return top;
    return nullptr;
}

void AlertView::keyPressEvent(QKeyEvent *event)
{
    // Escape presses cancel only when there is a cancel button; otherwise it goes on to QWidget.
    if (event->key() == Qt::Key_Escape && m_cancelIndex >= 0) {
        buttonPressed(m_cancelIndex);
        return;
    }
    // Return or Enter presses the first other button, falling back to cancel. With no buttons, the
    // key goes on to QWidget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int index = firstOtherButtonIndex() >= 0 ? firstOtherButtonIndex() : m_cancelIndex;
        if (index >= 0) {
            buttonPressed(index);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace platform
