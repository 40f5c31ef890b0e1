/*
 * Builds and lays out the action sheet: a panel widget along the bottom of the covering widget,
 * holding an optional title label and one push button per title. The constructor fixes the order
 * of m_titles (destructive, then others, then cancel) and records the two special indexes.
 * rebuild() recreates every button from m_titles whenever the titles or the style change, and
 * layoutSheet() places them and returns the panel's resting rectangle. Showing, dismissal,
 * delegate notice and host resizing go through the ModalButtonPanel overrides, which slide the
 * panel up from below and back down over kSlideSeconds.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ViewSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace platform {

namespace {

// Pixel sizes shared by sheetHeight() and layoutSheet(). Both must use them the same way, or the
// computed height would not match where the last button ends.
constexpr int kButtonHeight = 44;
constexpr int kButtonGap = 8;
// The cancel button sits kCancelGap below the button above it instead of kButtonGap. Both
// sheetHeight() and layoutSheet() add the difference only when some other button exists.
constexpr int kCancelGap = 16;
constexpr int kPadding = 16;
constexpr int kMaxSheetWidth = 420;
// One duration for both the slide in and the slide out.
constexpr double kSlideSeconds = 0.3;

// The panel behind the buttons, drawn by the sheet's style.
class SheetPanel : public QWidget
{
public:
    SheetPanel(ActionSheetStyle style, QWidget *parent) : QWidget(parent), m_style(style) {}
    void setStyle(ActionSheetStyle style)
    {
        m_style = style;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A vertical gradient over the panel's full height. The dark style's colours carry alpha
        // 235, so the dimmed window shows faintly through.
        QLinearGradient fill(0, 0, 0, height());
        if (m_style == ActionSheetStyle::BlackTranslucent) {
            fill.setColorAt(0, QColor(46, 50, 60, 235));
            fill.setColorAt(1, QColor(18, 20, 26, 235));
        } else {
            fill.setColorAt(0, QColor(236, 238, 242));
            fill.setColorAt(1, QColor(214, 218, 225));
        }
        p.fillRect(rect(), fill);
        // A one-pixel line along the top edge marks the panel off from the dimmed area.
        p.fillRect(QRect(0, 0, width(), 1),
                   m_style == ActionSheetStyle::BlackTranslucent ? QColor(0, 0, 0) : QColor(158, 165, 176));
    }

private:
    ActionSheetStyle m_style;
};

// The destructive colours are checked first, so the destructive button looks the same in both
// styles. The pressed look is shared by every button.
QString buttonStyle(ActionSheetStyle style, bool destructive, bool cancel)
{
    QString top, bottom, text, border;
    if (destructive) {
        top = QStringLiteral("rgb(239, 106, 94)");
        bottom = QStringLiteral("rgb(184, 35, 26)");
        text = QStringLiteral("white");
        border = QStringLiteral("rgb(140, 23, 16)");
    } else if (style == ActionSheetStyle::BlackTranslucent) {
        top = cancel ? QStringLiteral("rgb(70, 74, 84)") : QStringLiteral("rgb(104, 110, 124)");
        bottom = cancel ? QStringLiteral("rgb(40, 43, 50)") : QStringLiteral("rgb(62, 66, 76)");
        text = QStringLiteral("white");
        border = QStringLiteral("rgb(10, 11, 14)");
    } else {
        top = cancel ? QStringLiteral("rgb(148, 156, 170)") : QStringLiteral("rgb(253, 253, 254)");
        bottom = cancel ? QStringLiteral("rgb(100, 108, 124)") : QStringLiteral("rgb(225, 228, 233)");
        text = cancel ? QStringLiteral("white") : QStringLiteral("rgb(40, 44, 52)");
        border = QStringLiteral("rgb(150, 157, 168)");
    }
    return QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 9px;"
                          " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %3, stop:1 %4); }"
                          "QPushButton:pressed { background: rgb(40, 102, 204); color: white; }")
        .arg(text, border, top, bottom);
}

} // namespace

ActionSheet::ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                         const QString &destructiveButtonTitle, const QStringList &otherButtonTitles)
    : m_title(title), m_delegate(delegate)
{
    // The label and buttons are children of the panel, so they move with it while it slides. The
    // panel starts with m_style at Default; setActionSheetStyle() changes it later.
    m_sheet = new SheetPanel(m_style, this);
    m_titleLabel = new QLabel(m_sheet);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(Fonts::systemFont(13));
    m_titleLabel->setText(title);
    // Only a null title means no button. An empty but non-null title still gets a button.
    if (!destructiveButtonTitle.isNull()) {
        // Example: destructive "Delete", others {"A", "B"} and cancel "Cancel" give m_titles
        // Delete, A, B, Cancel, with destructive index 0 and cancel index 3.
        m_destructiveIndex = 0;
        m_titles << destructiveButtonTitle;
    }
    m_titles << otherButtonTitles;
    if (!cancelButtonTitle.isNull()) {
        m_cancelIndex = int(m_titles.size());
        m_titles << cancelButtonTitle;
    }
    rebuild();
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::setActionSheetStyle(ActionSheetStyle style)
{
    m_style = style;
    // m_sheet is the SheetPanel made in the constructor, so the cast holds. rebuild() then
    // recolours the title and remakes the buttons in the new style.
    static_cast<SheetPanel *>(m_sheet)->setStyle(style);
    rebuild();
}

// Added titles go after the cancel button, and the cancel index stays as it was. layoutSheet()
// still places the cancel button last.
int ActionSheet::addButtonWithTitle(const QString &title)
{
    m_titles << title;
    rebuild();
    return int(m_titles.size()) - 1;
}

QString ActionSheet::buttonTitleAtIndex(int index) const
{
    return index >= 0 && index < m_titles.size() ? m_titles.at(index) : QString();
}

int ActionSheet::firstOtherButtonIndex() const
{
    // Returns the first index that is neither cancel nor destructive. With a destructive button
    // this is usually 1; it is -1 when only special buttons exist.
    for (int i = 0; i < m_titles.size(); ++i)
        if (i != m_cancelIndex && i != m_destructiveIndex)
            return i;
    return -1;
}

QAbstractButton *ActionSheet::buttonAtIndex(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void ActionSheet::rebuild()
{
    // Every button is deleted and made anew, so m_buttons always lines up with m_titles and each
    // lambda below captures its current index.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    const bool dark = m_style == ActionSheetStyle::BlackTranslucent;
    m_titleLabel->setStyleSheet(dark ? QStringLiteral("color: rgb(210, 214, 222); background: transparent;")
                                     : QStringLiteral("color: rgb(84, 90, 102); background: transparent;"));
    m_titleLabel->setVisible(!m_title.isEmpty());
    for (int i = 0; i < m_titles.size(); ++i) {
        QString text = m_titles.at(i);
        // Doubling '&' keeps QPushButton from reading it as a mnemonic marker, so the title shows
        // literally.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto *button = new QPushButton(text, m_sheet);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Fonts::boldSystemFont(18));
        button->setStyleSheet(buttonStyle(m_style, i == m_destructiveIndex, i == m_cancelIndex));
        connect(button, &QPushButton::clicked, this, [this, i] { buttonPressed(i); });
        button->show();
        m_buttons << button;
    }
    // While shown and not sliding out, the panel is laid out again at once, since the new titles
    // may change its height. Before showing, showInView() does the layout.
    if (isShown() && !isDismissing())
        m_sheet->setGeometry(layoutSheet());
}

int ActionSheet::sheetHeight() const
{
    // The width follows the host's width, capped at kMaxSheetWidth; with no host it is
    // kMaxSheetWidth.
    const int width = std::min(kMaxSheetWidth, host() ? host()->width() : kMaxSheetWidth);
    int h = kPadding;
    if (!m_title.isEmpty())
        h += m_titleLabel->heightForWidth(width - 2 * kPadding) + kButtonGap;
    const int count = int(m_titles.size());
    // Example: no title and three buttons, one of them cancel, give 16 + 3*44 + 2*8 + (16-8) + 16
    // = 188 pixels.
    h += count * kButtonHeight + std::max(0, count - 1) * kButtonGap;
    if (m_cancelIndex >= 0 && count > 1)
        h += kCancelGap - kButtonGap;
    return h + kPadding;
}

// The sheet at rest: along the bottom edge, at most kMaxSheetWidth wide, centred.
QRect ActionSheet::restingRect() const
{
    // On a cover 800 pixels wide, the sheet is 420 wide at x = (800-420)/2 = 190. It sits flush
    // with the bottom edge.
    const int width = std::min(kMaxSheetWidth, this->width());
    const int height = sheetHeight();
    return QRect((this->width() - width) / 2, this->height() - height, width, height);
}

QRect ActionSheet::sheetRect() const
{
    return m_sheet->geometry();
}

// Lays the sheet out at rest and answers where that is: the title, the buttons in index order,
// the cancel button last and set apart.
QRect ActionSheet::layoutSheet()
{
    const QRect rest = restingRect();
    int y = kPadding;
    // The title and buttons span the sheet's width less the padding on both sides.
    const int inner = rest.width() - 2 * kPadding;
    if (!m_title.isEmpty()) {
        const int h = m_titleLabel->heightForWidth(inner);
        m_titleLabel->setGeometry(kPadding, y, inner, h);
        y += h + kButtonGap;
    }
    for (int i = 0; i < m_buttons.size(); ++i) {
        // The cancel button is skipped here so that it always comes last, even when buttons were
        // added after it.
        if (i == m_cancelIndex)
            continue;
        m_buttons.at(i)->setGeometry(kPadding, y, inner, kButtonHeight);
        y += kButtonHeight + kButtonGap;
    }
    if (m_cancelIndex >= 0 && m_cancelIndex < m_buttons.size()) {
        // The loop already moved y down one kButtonGap after the last button, so only the extra
        // amount is added. This matches sheetHeight().
        if (m_buttons.size() > 1)
            y += kCancelGap - kButtonGap;
        m_buttons.at(m_cancelIndex)->setGeometry(kPadding, y, inner, kButtonHeight);
    }
    return rest;
}

void ActionSheet::showInView(QWidget *view)
{
    // A null view or an already shown sheet leaves everything as it is.
    if (isShown() || !view)
        return;
    // The sheet covers the view's top-level window, not the view itself.
    beginShowing(view->window());
    const QRect rest = layoutSheet();
    // The panel starts one sheet height below its resting place, just off the bottom edge, then
    // slides up into place.
    m_sheet->setGeometry(rest.translated(0, rest.height()));
    QWidget::show();
    raise();
    // Focus lets Escape reach keyPressEvent().
    setFocus();
    animateFrame(m_sheet, rest, kSlideSeconds);
}

void ActionSheet::tellDelegate(int buttonIndex)
{
    if (ActionSheetDelegate *d = delegate())
        d->clickedButtonAtIndex(this, buttonIndex);
}

void ActionSheet::animateDismissal(std::function<void()> done)
{
    // Slides the panel down by its own height from wherever it is, then calls done however the
    // animation ends.
    animateFrame(m_sheet, m_sheet->geometry().translated(0, m_sheet->height()), kSlideSeconds,
                 [done = std::move(done)](bool) { done(); });
}

void ActionSheet::hostResized()
{
    // During dismissal the panel is left to its slide-out rather than snapped back to rest.
    if (!isDismissing())
        m_sheet->setGeometry(layoutSheet());
}

void ActionSheet::mousePressEvent(QMouseEvent *event)
{
    // A press on the dimmed area cancels, when the sheet can be cancelled.
    if (!m_sheet->geometry().contains(event->position().toPoint()) && m_cancelIndex >= 0)
        buttonPressed(m_cancelIndex);
    // Every press is accepted, including ones inside the panel and presses on the dimmed area when
    // there is no cancel button, so none pass to the widget beneath.
    event->accept();
}

void ActionSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_cancelIndex >= 0) {
        buttonPressed(m_cancelIndex);
        return;
    }
    // Other keys are accepted and dropped, and so is Escape when there is no cancel button.
    // Nothing behind the sheet sees them.
    event->accept();
}

} // namespace platform
