/*
 * A table row widget that builds its labels, image view, accessory, editing controls and selection
 * band only when they are first needed, and places them all in layoutSubviews from the cell style,
 * the editing state and the look the table passes to setTableLook. Selection and highlight both
 * feed isLit, which shows or fades the selection band, switches labels and the built-in accessory
 * image to their highlighted variants and hides the separator. Layout runs on resize, after
 * accessory, editing, look or delete-confirmation changes, and through a posted LayoutRequest
 * event when a label or image view is first created. Painting fills plain rows with the background
 * colour and grouped rows with the rounded outline from shapePath, unless a background view covers
 * the cell.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace platform {

namespace {

constexpr int kContentPadding = 10;
// Width kept free on the left in editing mode for the delete control; kReorderWidth is the
// matching strip on the right for the reorder handle.
constexpr int kEditingIndent = 38;
constexpr int kReorderWidth = 38;
constexpr int kAccessoryMargin = 10;
constexpr int kValue2Column = 67;
constexpr qreal kGroupRadius = 8;
// Length of the fade passed to animateAlpha when a deselection or unhighlight is animated.
constexpr double kDeselectFade = 0.3;

const QColor kGroupBorder(171, 175, 184);
const QColor kDetailGrey(128, 128, 128);
const QColor kValueBlue(56, 84, 135);
const QColor kValue2Blue(82, 102, 145);

// The band behind a selected or highlighted row, filling the cell's shape.
class SelectionBand : public QWidget
{
public:
    SelectionBand(TableViewCellSelectionStyle style, QWidget *parent) : QWidget(parent), m_style(style)
    {
        // Presses pass through the band to the cell and its controls beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setShape(const QPainterPath &shape)
    {
        m_shape = shape;
        update();
    }
    void setStyle(TableViewCellSelectionStyle style)
    {
        m_style = style;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient spans the band's full height, and fillPath clips it to the cell's shape, so
        // grouped rows get rounded corners. Grey gets its own colours and every other style gets
        // blue.
        QLinearGradient fill(0, 0, 0, height());
        if (m_style == TableViewCellSelectionStyle::Gray) {
            fill.setColorAt(0, QColor(187, 190, 196));
            fill.setColorAt(1, QColor(154, 158, 166));
        } else {
            fill.setColorAt(0, QColor(5, 140, 245));
            fill.setColorAt(1, QColor(1, 93, 230));
        }
        p.fillPath(m_shape, fill);
    }

private:
    TableViewCellSelectionStyle m_style;
    QPainterPath m_shape;
};

// A one-point line under the row.
class SeparatorLine : public QWidget
{
public:
    explicit SeparatorLine(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor &color)
    {
        // layoutSubviews calls this on every layout, so an unchanged colour skips the repaint.
        if (color == m_color)
            return;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_color);
    }

private:
    QColor m_color = QColor(224, 224, 224);
};

ImageView *imageViewFor(const QString &name, QWidget *parent)
{
    auto *view = new ImageView(parent);
    const Image image = Image::named(name);
    view->setImage(image);
    // The view takes the image's natural size, so centreVertically and the accessory placement can
    // work from the widget's width and height.
    view->resize(image.size().toSize());
    return view;
}

void centreVertically(QWidget *view, int x, int height)
{
    // Integer division: a 20-high view in a 44-high cell lands at y 12.
    view->move(x, (height - view->height()) / 2);
}

} // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent), m_style(style), m_reuseIdentifier(reuseIdentifier)
{
    // The separator stays hidden until a layout sees a look that asks for one.
    m_separator = new SeparatorLine(this);
    m_separator->hide();
    m_contentView = new QWidget(this);
    // No look has been set yet, so the cell starts as a plain row, and it is opaque when the
    // background colour is.
    updateOpaqueness();
    resize(320, 44);
}

TableViewCell::~TableViewCell() = default;

Label *TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = new Label(m_contentView);
        // Value2 puts a small, bold, blue, right-aligned title in a fixed left column; every other
        // style uses a 17-point bold title.
        switch (m_style) {
        case TableViewCellStyle::Value2:
            m_textLabel->setFont(Fonts::boldSystemFont(12));
            m_textLabel->setTextColor(kValue2Blue);
            m_textLabel->setTextAlignment(Qt::AlignRight);
            break;
        default:
            m_textLabel->setFont(Fonts::boldSystemFont(17));
            break;
        }
        m_textLabel->setHighlightedTextColor(Qt::white);
        // A label created while the row is lit must start in its highlighted colours, because
        // updateLabelHighlight only reaches labels that already exist.
        m_textLabel->setHighlighted(m_highlighted || m_selected);
        m_textLabel->show();
        // The layout is posted rather than run here, so the caller can set the text first; the
        // Subtitle and Value1 layouts depend on the text.
        setNeedsLayout();
    }
    return m_textLabel;
}

Label *TableViewCell::detailTextLabel()
{
    // Default-style cells have no detail label, so callers must handle null.
    if (m_style == TableViewCellStyle::Default)
        return nullptr;
    if (!m_detailTextLabel) {
        m_detailTextLabel = new Label(m_contentView);
        switch (m_style) {
        case TableViewCellStyle::Value1:
            m_detailTextLabel->setFont(Fonts::systemFont(17));
            m_detailTextLabel->setTextColor(kValueBlue);
            m_detailTextLabel->setTextAlignment(Qt::AlignRight);
            break;
        case TableViewCellStyle::Value2:
            m_detailTextLabel->setFont(Fonts::boldSystemFont(15));
            break;
        default:
            m_detailTextLabel->setFont(Fonts::systemFont(14));
            m_detailTextLabel->setTextColor(kDetailGrey);
            break;
        }
        m_detailTextLabel->setHighlightedTextColor(Qt::white);
        m_detailTextLabel->setHighlighted(m_highlighted || m_selected);
        m_detailTextLabel->show();
        setNeedsLayout();
    }
    return m_detailTextLabel;
}

ImageView *TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = new ImageView(m_contentView);
        m_imageView->show();
        setNeedsLayout();
    }
    return m_imageView;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    if (type == m_accessoryType)
        return;
    m_accessoryType = type;
    updateAccessory();
}

void TableViewCell::setAccessoryView(QWidget *view)
{
    if (view == m_accessoryView)
        return;
    // The cell owns its custom accessory view and deletes the one being replaced.
    delete m_accessoryView.data();
    m_accessoryView = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    updateAccessory();
}

void TableViewCell::updateAccessory()
{
    // The built-in accessory is rebuilt from scratch on every call. A custom accessory view
    // suppresses it whatever the accessory type is.
    delete m_builtinAccessory;
    m_builtinAccessory = nullptr;
    if (!m_accessoryView) {
        switch (m_accessoryType) {
        case TableViewCellAccessoryType::None:
            break;
        case TableViewCellAccessoryType::DisclosureIndicator:
            m_builtinAccessory = imageViewFor(accessoryImageName(QStringLiteral("table-disclosure")), this);
            break;
        case TableViewCellAccessoryType::Checkmark:
            m_builtinAccessory = imageViewFor(accessoryImageName(QStringLiteral("table-checkmark")), this);
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton: {
            auto *button = new Button(this);
            const Image image = Image::named(QStringLiteral("table-detail-button.png"));
            button->setImage(image, ControlStateNormal);
            // The detail button is 8 points wider and taller than its image, which gives it a
            // larger hit area.
            button->resize(image.size().toSize() + QSize(8, 8));
            button->addTarget(this, [this](Button *) { emit accessoryButtonTapped(); });
            m_builtinAccessory = button;
            break;
        }
        }
        if (m_builtinAccessory)
            m_builtinAccessory->show();
    }
    layoutSubviews();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style)
{
    m_selectionStyle = style;
    // m_selectionView is only ever created as a SelectionBand, which is what makes this cast hold.
    if (auto *band = static_cast<SelectionBand *>(m_selectionView))
        band->setStyle(style);
    // Runs unanimated, so switching to None hides a showing band at once, since isLit turns false.
    updateSelectionView(false);
}

void TableViewCell::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    updateOpaqueness();
    update();
}

// A plain row that fills itself with an opaque colour spares the table drawing beneath it.
void TableViewCell::updateOpaqueness()
{
    // WA_OpaquePaintEvent promises Qt that paintEvent covers every pixel. That holds only for a
    // plain row filled with a fully opaque colour: a background view, grouped rounded corners or a
    // translucent colour all let the content beneath show.
    const bool opaque = !m_backgroundView && m_look.position == GroupPosition::Plain
        && m_backgroundColor.alpha() == 255;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void TableViewCell::setBackgroundView(QWidget *view)
{
    if (view == m_backgroundView)
        return;
    // The cell owns its background view and deletes the old one. lower() keeps the new view
    // beneath the band, separator and content, and paintEvent then draws nothing itself.
    delete m_backgroundView.data();
    m_backgroundView = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->lower();
        view->show();
    }
    updateOpaqueness();
    update();
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Only the way off can be animated: a row being lit shows its band at once, while turning off
    // may fade.
    updateSelectionView(animated && !selected);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    // Same rule as setSelected: a highlight appears at once and only its removal may fade.
    updateSelectionView(animated && !highlighted);
}

void TableViewCell::updateSelectionView(bool animated)
{
    if (isLit()) {
        if (!m_selectionView)
            m_selectionView = new SelectionBand(m_selectionStyle, this);
        auto *band = static_cast<SelectionBand *>(m_selectionView);
        band->setGeometry(rect());
        band->setShape(shapePath());
        // Above any background view, below the separator and the content.
        band->stackUnder(m_separator);
        // Drops the opacity effect left by an unfinished fade, so a row that is lit again mid-fade
        // shows its band at full strength.
        if (band->graphicsEffect())
            band->setGraphicsEffect(nullptr);
        band->show();
    } else if (m_selectionView && !m_selectionView->isHidden()) {
        // isHidden, not isVisible: a cell waiting for reuse is hidden itself, and its band must
        // still go before the cell shows another row.
        if (animated) {
            QPointer<QWidget> band(m_selectionView);
            QPointer<TableViewCell> self(this);
            // Either the band or the cell may be destroyed before the fade ends, and an
            // interrupted fade must not hide anything, so the callback checks both pointers and
            // the finished flag.
            animateAlpha(band, 0, kDeselectFade, [band, self](bool finished) {
                if (!band || !self || !finished)
                    return;
                band->setGraphicsEffect(nullptr);
                // A selection that came back during the fade keeps its band.
                if (!self->isLit())
                    band->hide();
            });
        } else {
            m_selectionView->setGraphicsEffect(nullptr);
            m_selectionView->hide();
        }
    }
    updateLabelHighlight();
}

bool TableViewCell::isLit() const
{
    // A None selection style never lights the row, even when it is selected or highlighted.
    return (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
}

// The chevron and the check mark turn white on the selection band.
QString TableViewCell::accessoryImageName(const QString &base) const
{
    return base + (isLit() ? QStringLiteral("-highlighted.png") : QStringLiteral(".png"));
}

// The labels take their highlighted colours on the selection band, the built-in accessory its
// white image, and the separator hides under the band.
void TableViewCell::updateLabelHighlight()
{
    const bool lit = isLit();
    // This finds every Label under the content view, including any that callers added themselves,
    // not just the two built-in ones.
    const auto labels = m_contentView->findChildren<Label *>();
    for (Label *label : labels)
        label->setHighlighted(lit);
    // Only image accessories (the disclosure chevron and the check mark) have highlighted
    // variants; the detail button is left unchanged.
    if (auto *image = dynamic_cast<ImageView *>(m_builtinAccessory)) {
        const bool check = m_accessoryType == TableViewCellAccessoryType::Checkmark;
        image->setImage(Image::named(accessoryImageName(check ? QStringLiteral("table-checkmark")
                                                              : QStringLiteral("table-disclosure"))));
    }
    m_separator->setVisible(!lit && m_look.separator && m_look.separatorColor.alpha() > 0);
}

// The animated flag is ignored. Leaving editing mode also withdraws a pending delete confirmation,
// so the Delete button cannot outlive editing.
void TableViewCell::setEditing(bool editing, bool)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (!editing)
        setDeleteConfirmation(false);
    layoutSubviews();
}

void TableViewCell::setTableLook(const TableLook &look)
{
    if (look == m_look)
        return;
    // Opaqueness, the painted outline and the band's shape depend only on the group position;
    // other look changes just need a layout.
    const bool shapeChanged = look.position != m_look.position;
    m_look = look;
    if (shapeChanged) {
        updateOpaqueness();
        update();
        if (m_selectionView)
            static_cast<SelectionBand *>(m_selectionView)->setShape(shapePath());
    }
    layoutSubviews();
}

void TableViewCell::setDeleteConfirmation(bool showing)
{
    if (showing == m_confirmingDelete)
        return;
    m_confirmingDelete = showing;
    // The Delete button is created once and then only shown or hidden. It is as wide as its title
    // plus 24 and 30 high, and the 6-point side caps keep its rounded ends unstretched when it is
    // resized.
    if (showing && !m_deleteButton) {
        auto *button = new Button(this);
        button->setBackgroundImage(Image::named(QStringLiteral("table-delete-button.png")).resizable({0, 6, 0, 6}),
                                   ControlStateNormal);
        button->setTitle(localized(QStringLiteral("Delete")), ControlStateNormal);
        button->titleLabel()->setFont(Fonts::boldSystemFont(13));
        button->titleLabel()->setShadowColor(QColor(0, 0, 0, 90));
        button->titleLabel()->setShadowOffset(QPointF(0, -1));
        const qreal textWidth = button->titleLabel()->sizeThatFits(QSizeF()).width();
        button->resize(int(std::ceil(textWidth)) + 24, 30);
        button->addTarget(this, [this](Button *) { emit deleteConfirmed(); });
        m_deleteButton = button;
    }
    if (m_deleteButton)
        m_deleteButton->setVisible(showing);
    layoutSubviews();
}

void TableViewCell::prepareForReuse()
{
    // Each setter returns early when nothing changes, so resetting an already-clean cell does no
    // work. Clearing the state drops the band before the cell shows another row.
    setDeleteConfirmation(false);
    setHighlighted(false);
    setSelected(false);
}

QRect TableViewCell::reorderControlRect() const
{
    // An empty rect means no control is showing. The rects are in cell coordinates: the reorder
    // strip is the right 38 points, and the delete control's strip is the left 38.
    if (!m_reorderControl || !m_reorderControl->isVisible())
        return {};
    return QRect(width() - kReorderWidth, 0, kReorderWidth, height());
}

QRect TableViewCell::deleteControlRect() const
{
    if (!m_deleteControl || !m_deleteControl->isVisible())
        return {};
    return QRect(0, 0, kEditingIndent, height());
}

// Narrows the content span given by left and right. On a 320-wide editing cell with a reorder
// handle, right becomes 282. While a deletion is pending the handle hides, and a 60-wide Delete
// button sits at x 250, leaving right at 246.
void TableViewCell::placeEditingControls(int &left, int &right)
{
    const int h = height();
    const bool deleteControl = m_editing && m_look.deleteControl;
    if (deleteControl && !m_deleteControl)
        m_deleteControl = imageViewFor(QStringLiteral("table-delete-control.png"), this);
    if (m_deleteControl) {
        m_deleteControl->setVisible(deleteControl);
        centreVertically(m_deleteControl, (kEditingIndent - m_deleteControl->width()) / 2 + 1, h);
    }
    // A look with indent keeps rows lined up with deletable ones in editing mode, even when they
    // show no delete control themselves.
    if (m_editing && (m_look.indent || deleteControl))
        left = kEditingIndent;

    const bool reorder = m_editing && m_look.reorderControl && !m_confirmingDelete;
    if (reorder && !m_reorderControl)
        m_reorderControl = imageViewFor(QStringLiteral("table-reorder-control.png"), this);
    if (m_reorderControl) {
        m_reorderControl->setVisible(reorder);
        const int x = width() - kReorderWidth + (kReorderWidth - m_reorderControl->width()) / 2;
        centreVertically(m_reorderControl, x, h);
    }
    if (reorder)
        right = width() - kReorderWidth;

    if (m_confirmingDelete && m_deleteButton) {
        const int x = width() - kAccessoryMargin - m_deleteButton->width();
        centreVertically(m_deleteButton, x, h);
        m_deleteButton->raise();
        right = x - 4;
    }
}

void TableViewCell::layoutSubviews()
{
    // Layout order matters: editing controls claim their edges first, the accessory then takes
    // room from what is left on the right, and the content view and labels get the rest.
    const int w = width();
    const int h = height();
    if (m_backgroundView)
        m_backgroundView->setGeometry(rect());
    if (m_selectionView) {
        m_selectionView->setGeometry(rect());
        static_cast<SelectionBand *>(m_selectionView)->setShape(shapePath());
    }

    // The separator runs along the bottom edge, from the inset to the right edge.
    auto *separator = static_cast<SeparatorLine *>(m_separator);
    separator->setVisible(!isLit() && m_look.separator && m_look.separatorColor.alpha() > 0);
    separator->setColor(m_look.separatorColor);
    const int inset = int(m_look.separatorInset);
    // A separator inset of 10 on a 320×44 cell gives a line at x 10, y 43, 310 wide.
    separator->setGeometry(inset, h - 1, std::max(0, w - inset), 1);

    int left = 0;
    int right = w;
    placeEditingControls(left, right);

    // The accessory sits at the right edge, centred vertically; editing mode and a pending
    // deletion hide it.
    QWidget *accessory = m_accessoryView ? m_accessoryView.data() : m_builtinAccessory;
    if (accessory) {
        const bool shown = !m_editing && !m_confirmingDelete;
        accessory->setVisible(shown);
        if (shown) {
            const int x = right - kAccessoryMargin - accessory->width();
            centreVertically(accessory, x, h);
            right = x;
        }
    }

    m_contentView->setGeometry(left, 0, std::max(0, right - left), h);
    const int cw = m_contentView->width();
    const int ch = h;

    int x = kContentPadding;
    if (m_imageView) {
        const QSizeF natural = m_imageView->image().size();
        const bool hasImage = !m_imageView->image().isNull();
        m_imageView->setVisible(hasImage);
        if (hasImage) {
            qreal iw = natural.width();
            qreal ih = natural.height();
            // Tall images shrink to the content height and keep their aspect ratio: 60×88 in a
            // 44-high row becomes 30×44. Images that fit keep their natural size.
            if (ih > ch) {
                iw = iw * ch / ih;
                ih = ch;
            }
            m_imageView->setGeometry(kContentPadding, int((ch - ih) / 2), int(std::round(iw)), int(std::round(ih)));
            // The text starts one padding past the image, or at the padding alone when there is no
            // image or it is empty.
            x = kContentPadding + m_imageView->width() + kContentPadding;
        }
    }
    const int avail = std::max(0, cw - x - kContentPadding);
    // An existing detail label with empty text counts as absent, so Subtitle centres the title
    // alone and Value1 gives the title the full width.
    const bool hasDetail = m_detailTextLabel && !m_detailTextLabel->text().isEmpty();

    switch (m_style) {
    case TableViewCellStyle::Default:
        if (m_textLabel)
            m_textLabel->setGeometry(x, 0, avail, ch);
        break;
    case TableViewCellStyle::Subtitle: {
        // Title and detail are stacked at one font line each and centred as a pair: 20 and 17 high
        // in 44 gives a top of 3, with the detail at 23.
        const int th = m_textLabel ? int(std::ceil(QFontMetricsF(m_textLabel->font()).height())) : 0;
        const int dh = hasDetail ? int(std::ceil(QFontMetricsF(m_detailTextLabel->font()).height())) : 0;
        const int top = (ch - th - dh) / 2;
        if (m_textLabel)
            m_textLabel->setGeometry(x, top, avail, th);
        if (m_detailTextLabel)
            m_detailTextLabel->setGeometry(x, top + th, avail, dh);
        break;
    }
    case TableViewCellStyle::Value1: {
        // The detail takes its natural width at the right edge, capped at avail. The title gets
        // the rest, minus an 8-point gap when there is a detail.
        int dw = 0;
        if (hasDetail)
            dw = std::min(avail, int(std::ceil(m_detailTextLabel->sizeThatFits(QSizeF()).width())));
        if (m_detailTextLabel)
            m_detailTextLabel->setGeometry(x + avail - dw, 0, dw, ch);
        if (m_textLabel)
            m_textLabel->setGeometry(x, 0, std::max(0, avail - dw - (dw > 0 ? 8 : 0)), ch);
        break;
    }
    case TableViewCellStyle::Value2: {
        // Value2 uses fixed columns measured from the content view's left edge and ignores any
        // image: the title fills x 10 to 77, and the detail starts at 83.
        if (m_textLabel)
            m_textLabel->setGeometry(kContentPadding, 0, kValue2Column, ch);
        const int dx = kContentPadding + kValue2Column + 6;
        if (m_detailTextLabel)
            m_detailTextLabel->setGeometry(dx, 0, std::max(0, cw - dx - kContentPadding), ch);
        break;
    }
    }
}

void TableViewCell::setNeedsLayout()
{
    // Each call posts its own event, and event() answers it with a full layout.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool TableViewCell::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        layoutSubviews();
        return true;
    }
    return QWidget::event(event);
}

void TableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

QPainterPath TableViewCell::shapePath() const
{
    QPainterPath path;
    const QRectF r = QRectF(rect());
    // d is the diameter of each corner arc.
    const qreal d = 2 * kGroupRadius;
    bool roundTop = false, roundBottom = false;
    switch (m_look.position) {
    case GroupPosition::Top: roundTop = true; break;
    case GroupPosition::Bottom: roundBottom = true; break;
    case GroupPosition::Single: roundTop = roundBottom = true; break;
    default: break;
    }
    // Plain rows are the bare rectangle. Grouped rows round only the corners their position puts
    // on the group's outer edge, so a Middle row stays square.
    if (m_look.position == GroupPosition::Plain) {
        path.addRect(r);
        return path;
    }
    // Grouped rows: the outline runs along pixel centres so that its stroke is crisp.
    const QRectF s = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (!roundTop && !roundBottom) {
        path.addRect(s);
        return path;
    }
    // The path is traced clockwise from the left edge: along the top, down the right side, then
    // back along the bottom. arcTo draws a straight line to each arc's start, which joins the
    // corners.
    if (roundTop) {
        path.moveTo(s.left(), s.top() + kGroupRadius);
        path.arcTo(QRectF(s.left(), s.top(), d, d), 180, -90);
        path.arcTo(QRectF(s.right() - d, s.top(), d, d), 90, -90);
    } else {
        path.moveTo(s.left(), s.top());
        path.lineTo(s.right(), s.top());
    }
    if (roundBottom) {
        path.arcTo(QRectF(s.right() - d, s.bottom() - d, d, d), 0, -90);
        path.arcTo(QRectF(s.left(), s.bottom() - d, d, d), 270, -90);
    } else {
        path.lineTo(s.right(), s.bottom());
        path.lineTo(s.left(), s.bottom());
    }
    // Closing the path runs up the left side back to the start point.
    path.closeSubpath();
    return path;
}

void TableViewCell::paintEvent(QPaintEvent *)
{
    // A background view, lowered beneath everything, draws the whole row instead.
    if (m_backgroundView)
        return;
    const bool grouped = m_look.position != GroupPosition::Plain;
    // A transparent plain row draws nothing, so the table shows through. Grouped rows always draw
    // their outline, even over a transparent fill.
    if (m_backgroundColor.alpha() == 0 && !grouped)
        return;
    QPainter p(this);
    if (!grouped) {
        p.fillRect(rect(), m_backgroundColor);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shapePath();
    p.fillPath(shape, m_backgroundColor);
    // A row under another row leaves its top edge to the separator above it.
    if (m_look.position == GroupPosition::Middle || m_look.position == GroupPosition::Bottom)
        p.setClipRect(QRect(0, 1, width(), height() - 1));
    p.setPen(QPen(kGroupBorder, 1));
    p.drawPath(shape);
}

} // namespace platform
