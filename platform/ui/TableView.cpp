/*
 * Implements a scrolling list of sections and rows that keeps only a model of heights and makes
 * widgets just for the rows and section views in sight. rebuildModel asks the data source and
 * delegate for counts and heights and stores, per section, running sums of row heights and a
 * stacked top, so rowTop, rowAtContentY and layoutRows work by binary search. layoutRows places
 * cells, recycles those that left the view into per-identifier pools and makes new ones through
 * the data source. Scrolling flows through a hidden scroll bar into moveContentTo, and batched
 * updates, reordering and deletion rewrite the map of visible cells and lay out again.
 */
#include "platform/ui/TableView.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform {

namespace {

// kGroupMargin insets a grouped table's cells from both sides; the two Empty values are the header
// and footer heights of an untitled section in a grouped table.
constexpr qreal kGroupMargin = 10;
constexpr qreal kGroupedEmptyHeader = 10;
constexpr qreal kGroupedEmptyFooter = 10;
constexpr qreal kPlainTitleHeight = 23;
constexpr qreal kGroupedTitleInset = 20;
constexpr qreal kPlainSeparatorInset = 10;
// Durations in seconds, turned into milliseconds where the animations are made.
constexpr double kRowAnimationSeconds = 0.25;
constexpr double kScrollAnimationSeconds = 0.3;
// kSwipeDistance is the horizontal drag in pixels that arms or cancels a swipe; the auto-scroll
// values set the edge band of a reorder drag and how far each move event scrolls.
constexpr int kSwipeDistance = 30;
constexpr int kAutoScrollMargin = 24;
constexpr int kAutoScrollStep = 12;

const QColor kPlainSeparator(224, 224, 224);
const QColor kGroupedSeparator(171, 175, 184);
const QColor kTitleGrey(109, 109, 114);

// Shared by every table: when false, updates, scrolls and deselections jump straight to their end
// state.
bool g_animationsEnabled = true;

// Headers use bold small caps; a footer's font is plain, and only a grouped footer asks for it.
QFont titleFont(bool footer)
{
    QFont font = footer ? Fonts::systemFont(14) : Fonts::boldSystemFont(14);
    if (!footer)
        font.setCapitalization(QFont::SmallCaps);
    return font;
}

// The built-in header or footer of a section: its title in small-caps grey, on a light bar in a
// plain table, on the table's background in a grouped one (left-aligned above the group, a
// footer centred below it).
class SectionTitleView : public QWidget
{
public:
    SectionTitleView(const QString &title, bool grouped, bool footer, QWidget *parent)
        : QWidget(parent), m_title(title), m_grouped(grouped), m_footer(footer)
    {
        // Mouse events go through to the viewport beneath, so presses on a title reach the table's
        // own handlers.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QFont font = titleFont(m_footer && m_grouped);
        p.setFont(font);
        if (!m_grouped) {
            QLinearGradient bar(0, 0, 0, height());
            bar.setColorAt(0, QColor(244, 245, 247));
            bar.setColorAt(1, QColor(228, 230, 235));
            p.fillRect(rect(), bar);
            p.fillRect(QRect(0, 0, width(), 1), QColor(250, 251, 252));
            p.fillRect(QRect(0, height() - 1, width(), 1), QColor(205, 208, 214));
            p.setPen(kTitleGrey);
            p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(font).elidedText(m_title, Qt::ElideRight, width() - 24));
            return;
        }
        // Grouped titles leave 6 pixels between the text and the group: below a header's text,
        // above a footer's.
        const int inset = int(kGroupedTitleInset);
        const QRect area = m_footer ? rect().adjusted(inset, 6, -inset, 0) : rect().adjusted(inset, 0, -inset, -6);
        const int flags =
            Qt::TextWordWrap | (m_footer ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignBottom);
        // A translucent white copy one pixel lower, drawn first, sits under the grey text as a
        // light shadow.
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(area.translated(0, 1), flags, m_title);
        p.setPen(kTitleGrey);
        p.drawText(area, flags, m_title);
    }

private:
    QString m_title;
    bool m_grouped;
    bool m_footer;
};

} // namespace

TableView::TableView(TableViewStyle style, QWidget *parent) : QAbstractScrollArea(parent), m_style(style)
{
    setFrameShape(QFrame::NoFrame);
    // The scroll area's own bar keeps the scroll position but stays hidden, so that rows take the
    // table's whole width; a thin indicator over the right edge mirrors it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(20);
    m_indicator = new QScrollBar(Qt::Vertical, viewport());
    m_indicator->setFocusPolicy(Qt::NoFocus);
    m_indicator->hide();
    // The indicator copies the range and shows only when there is something to scroll; raising
    // keeps it above cells added since.
    connect(bar, &QScrollBar::rangeChanged, m_indicator, [this](int min, int max) {
        m_indicator->setRange(min, max);
        m_indicator->setVisible(max > min);
        m_indicator->raise();
    });
    // Values flow both ways; QScrollBar::setValue emits nothing when the value is already equal,
    // so the pair settles instead of looping.
    connect(bar, &QScrollBar::valueChanged, m_indicator, &QScrollBar::setValue);
    connect(m_indicator, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    m_indicator->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 7px; margin: 2px 1px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 70); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // Grouped tables start on a patterned background over light grey, plain ones on white.
    if (style == TableViewStyle::Grouped) {
        m_backgroundPattern = Image::named(QStringLiteral("Cloth"));
        m_backgroundColor = QColor(233, 234, 237);
        m_separatorColor = kGroupedSeparator;
    } else {
        m_backgroundColor = Qt::white;
        m_separatorColor = kPlainSeparator;
    }
    updateOpaqueness();
    resize(320, 460);
}

TableView::~TableView()
{
    // Cells and views are children of the viewport and go with it; the animations too.
    m_ghosts.clear();
}

void TableView::setAnimationsEnabled(bool enabled)
{
    // A static setting: it changes the behaviour of every TableView, not only this one.
    g_animationsEnabled = enabled;
}

bool TableView::animationsEnabled()
{
    return g_animationsEnabled;
}

// --- configuration ------------------------------------------------------------------------------

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    // A new data source marks the model stale; a hidden table loads on first show or on the first
    // query through ensureLoaded.
    m_dataSource.reset(dataSource);
    m_loaded = false;
    if (isVisible())
        reloadData();
}

void TableView::setDelegate(TableViewDelegate *delegate)
{
    m_delegate.reset(delegate);
    m_loaded = false;
    if (isVisible())
        reloadData();
}

void TableView::setRowHeight(qreal height)
{
    // Negative heights clamp to 0. This height stands in for every row whose delegate height is
    // negative, so the model must be rebuilt.
    m_rowHeight = std::max<qreal>(0, height);
    m_loaded = false;
    if (isVisible())
        reloadData();
}

void TableView::setSeparatorStyle(TableViewSeparatorStyle style)
{
    m_separatorStyle = style;
    // Only the cells in view are restyled; cells made later get the new style in makeCell.
    for (auto &[path, cell] : m_visible)
        configureLook(cell, path);
}

void TableView::setSeparatorColor(const QColor &color)
{
    m_separatorColor = color;
    for (auto &[path, cell] : m_visible)
        configureLook(cell, path);
}

void TableView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    // A colour replaces the pattern entirely, which may make the viewport opaque or not again.
    m_backgroundPattern = Image();
    updateOpaqueness();
    viewport()->update();
}

void TableView::setBackgroundView(QWidget *view)
{
    if (view == m_backgroundView)
        return;
    // The previous background view is deleted, not handed back to the caller.
    delete m_backgroundView.data();
    m_backgroundView = view;
    if (view) {
        view->setParent(viewport());
        view->setGeometry(viewport()->rect());
        // Lowered beneath the cells and section views; paintEvent draws nothing while a background
        // view is set.
        view->lower();
        view->show();
    }
    updateOpaqueness();
    viewport()->update();
}

void TableView::setTableHeaderView(QWidget *view)
{
    if (view == m_tableHeaderView)
        return;
    delete m_tableHeaderView.data();
    m_tableHeaderView = view;
    if (view) {
        view->setParent(viewport());
        view->show();
    }
    // Every section's top includes the header's height, so all sections are restacked; before
    // loading, the next reload measures it anyway.
    if (m_loaded) {
        restackSections(0);
        updateScrollRange();
        layoutRows();
    }
}

void TableView::setTableFooterView(QWidget *view)
{
    if (view == m_tableFooterView)
        return;
    delete m_tableFooterView.data();
    m_tableFooterView = view;
    if (view) {
        view->setParent(viewport());
        view->show();
    }
    // The footer sits after the last section, so only the scroll range and the placement change,
    // not the section tops.
    if (m_loaded) {
        updateScrollRange();
        layoutRows();
    }
}

void TableView::setContentInset(const EdgeInsets &insets)
{
    // Keeps the current offset through the inset change, clamped to the new range by
    // setContentOffset.
    const qreal offset = m_offset;
    m_contentInset = insets;
    updateScrollRange();
    setContentOffset(QPointF(0, offset));
}

// --- the model of heights -----------------------------------------------------------------------

void TableView::ensureLoaded()
{
    if (!m_loaded)
        reloadData();
}

// The automatic height of a section's header or footer: its view's, else its title's (a plain
// bar, or the wrapped text of a grouped table), else the style's gap.
qreal TableView::sectionTitleHeight(int section, QWidget *view, bool footer) const
{
    const Section &s = m_sections[size_t(section)];
    // A delegate's view decides its own height; only without one does the title count.
    if (view)
        return view->height();
    const QString &title = footer ? s.footerTitle : s.headerTitle;
    if (title.isEmpty())
        return m_style == TableViewStyle::Grouped ? (footer ? kGroupedEmptyFooter : kGroupedEmptyHeader) : 0;
    if (m_style == TableViewStyle::Plain)
        return kPlainTitleHeight;
    // Grouped titles wrap within the width minus 20 on each side, never under 40: a 320-wide
    // viewport gives 280, and two lines of, say, 17 pixels give 34 + 16 = 50 for a header.
    const qreal width = std::max<qreal>(40, viewport()->width() - 2 * kGroupedTitleInset);
    const QSizeF text = TextMeasurer::shared().sizeWithFont(title, titleFont(footer), QSizeF(width, 100000),
                                                            LineBreakMode::WordWrap);
    return std::ceil(text.height()) + (footer ? 14 : 16);
}

void TableView::rebuildModel()
{
    // Without a data source the table has no sections, and contentHeight is just the table header
    // and footer.
    m_sections.clear();
    TableViewDataSource *ds = dataSource();
    if (!ds)
        return;
    TableViewDelegate *dg = delegate();
    // Negative counts from the data source are treated as zero.
    const int count = std::max(0, ds->numberOfSectionsInTableView(this));
    m_sections.resize(size_t(count));
    for (int s = 0; s < count; ++s) {
        Section &sec = m_sections[size_t(s)];
        sec.headerTitle = ds->titleForHeaderInSection(this, s);
        sec.footerTitle = ds->titleForFooterInSection(this, s);
        const int rows = std::max(0, ds->numberOfRowsInSection(this, s));
        sec.rowEnds.resize(size_t(rows));
        qreal sum = 0;
        for (int r = 0; r < rows; ++r) {
            // A negative delegate height means automatic and takes the table's row height.
            // rowEnds[r] holds the sum of rows 0 to r: heights 44, 60, 44 give 44, 104, 148.
            qreal h = dg ? dg->heightForRowAtIndexPath(this, IndexPath{s, r}) : TableViewDelegate::kAutomaticHeight;
            if (h < 0)
                h = m_rowHeight;
            sum += h;
            sec.rowEnds[size_t(r)] = sum;
        }
        // Header and footer heights: the delegate's, else those of its views, else the titles'.
        qreal header = dg ? dg->heightForHeaderInSection(this, s) : TableViewDelegate::kAutomaticHeight;
        if (header < 0) {
            QWidget *view = dg ? dg->viewForHeaderInSection(this, s) : nullptr;
            // The view is fetched here only to measure it; it is kept so layoutSupplementary shows
            // it instead of asking the delegate again.
            if (view)
                keepSectionView(m_headers, s, view);
            header = sectionTitleHeight(s, view, false);
        }
        qreal footer = dg ? dg->heightForFooterInSection(this, s) : TableViewDelegate::kAutomaticHeight;
        if (footer < 0) {
            QWidget *view = dg ? dg->viewForFooterInSection(this, s) : nullptr;
            if (view)
                keepSectionView(m_footers, s, view);
            footer = sectionTitleHeight(s, view, true);
        }
        sec.headerHeight = header;
        sec.footerHeight = footer;
    }
    // Section tops depend on the header and footer heights just stored, so stacking comes last.
    restackSections(0);
}

// Holds a section view that the delegate made while its height was measured, until the section
// comes into view; a view held before for that section goes.
void TableView::keepSectionView(std::map<int, QPointer<QWidget>> &views, int section, QWidget *view)
{
    QPointer<QWidget> &slot = views[section];
    // A different view already held for the section is retired; the same view passed again is
    // simply kept.
    if (slot && slot != view) {
        slot->hide();
        slot->deleteLater();
    }
    view->setParent(viewport());
    // Hidden until layoutSupplementary positions it.
    view->hide();
    slot = view;
}

void TableView::restackSections(int from)
{
    // Restacking from section n starts right after section n - 1, which must already be stacked;
    // from 0 or an out-of-range value it starts below the table header.
    qreal y = from > 0 && from <= int(m_sections.size())
                  ? m_sections[size_t(from - 1)].top + m_sections[size_t(from - 1)].height()
                  : tableHeaderHeight();
    for (size_t s = size_t(std::max(0, from)); s < m_sections.size(); ++s) {
        m_sections[s].top = y;
        y += m_sections[s].height();
    }
}

qreal TableView::tableHeaderHeight() const
{
    return m_tableHeaderView ? m_tableHeaderView->height() : 0;
}

qreal TableView::contentHeight() const
{
    qreal h = tableHeaderHeight();
    // With sections, the content ends where the last one ends, and its top already includes the
    // table header.
    if (!m_sections.empty())
        h = m_sections.back().top + m_sections.back().height();
    return h + (m_tableFooterView ? m_tableFooterView->height() : 0);
}

bool TableView::isValid(const IndexPath &p) const
{
    return p.section >= 0 && p.section < int(m_sections.size()) && p.row >= 0
        && p.row < m_sections[size_t(p.section)].rows();
}

qreal TableView::rowTop(const IndexPath &p) const
{
    const Section &s = m_sections[size_t(p.section)];
    // rowsTop is where the section's first row starts, and row r begins at the end of row r - 1:
    // ends 44, 104, 148 put row 2 at rowsTop + 104.
    return s.rowsTop() + (p.row > 0 ? s.rowEnds[size_t(p.row - 1)] : 0);
}

qreal TableView::rowHeightAt(const IndexPath &p) const
{
    const Section &s = m_sections[size_t(p.section)];
    return s.rowEnds[size_t(p.row)] - (p.row > 0 ? s.rowEnds[size_t(p.row - 1)] : 0);
}

std::optional<IndexPath> TableView::rowAtContentY(qreal y) const
{
    // The last section starting at or above y, then the row by its running sum.
    auto it = std::upper_bound(m_sections.begin(), m_sections.end(), y,
                               [](qreal value, const Section &s) { return value < s.top; });
    if (it == m_sections.begin())
        return std::nullopt;
    --it;
    const qreal within = y - it->rowsTop();
    // Points in a section's header or footer band give no row.
    if (within < 0 || within >= it->rowsHeight())
        return std::nullopt;
    // upper_bound takes the first end strictly past the point, so a point exactly on a row's
    // bottom edge belongs to the next row: within 44 with ends 44, 104 gives row 1.
    const auto row = std::upper_bound(it->rowEnds.begin(), it->rowEnds.end(), within);
    return IndexPath{int(it - m_sections.begin()), int(row - it->rowEnds.begin())};
}

qreal TableView::maxOffset() const
{
    // The largest offset shows the content's end plus the bottom inset; for content shorter than
    // the view it falls back to the top-inset position, -top.
    return std::max(-m_contentInset.top, contentHeight() + m_contentInset.bottom - viewport()->height());
}

void TableView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    // While the range changes, a clamp of the bar's value must not reach moveContentTo; the offset
    // is brought up to date below instead, without laying out rows.
    m_settingScrollBar = true;
    bar->setPageStep(std::max(1, viewport()->height()));
    m_indicator->setPageStep(bar->pageStep());
    // The bar's value is the offset moved by the top inset so it never goes negative: top inset 64
    // and offset -64 give value 0.
    bar->setRange(0, std::max(0, int(std::ceil(maxOffset() + m_contentInset.top))));
    m_settingScrollBar = false;
    // If the new range clamped the bar, the offset follows and scroll listeners are told; rows are
    // not laid out here, so callers follow with layoutRows.
    const qreal offset = bar->value() - m_contentInset.top;
    if (offset != m_offset) {
        m_offset = offset;
        emit didScroll();
        if (TableViewDelegate *dg = delegate())
            dg->scrollViewDidScroll(this);
    }
}

// --- scrolling ----------------------------------------------------------------------------------

QPointF TableView::contentOffset() const
{
    return QPointF(0, m_offset);
}

QSizeF TableView::contentSize() const
{
    return QSizeF(viewport()->width(), contentHeight());
}

void TableView::setContentOffset(const QPointF &offset, bool animated)
{
    // A running scroll animation stops first, so a new offset, or a press, takes over from it.
    if (m_scrollAnimation) {
        m_scrollAnimation->stop();
        m_scrollAnimation->deleteLater();
        m_scrollAnimation = nullptr;
    }
    // Targets clamp to the scrollable range, from minus the top inset to maxOffset.
    const qreal target = std::clamp(offset.y(), -m_contentInset.top, maxOffset());
    if (animated && g_animationsEnabled && target != m_offset) {
        m_scrollAnimation = new QVariantAnimation(this);
        m_scrollAnimation->setStartValue(m_offset);
        m_scrollAnimation->setEndValue(target);
        m_scrollAnimation->setDuration(int(kScrollAnimationSeconds * 1000));
        m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
        QVariantAnimation *animation = m_scrollAnimation;
        connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant &value) {
            // Steps of an animation already replaced by a newer one are ignored.
            if (animation != m_scrollAnimation)
                return;
            QScrollBar *bar = verticalScrollBar();
            // Animated steps set the bar without the guard, so scrollContentsBy turns each step
            // into moveContentTo.
            bar->setValue(int(std::lround(value.toReal() + m_contentInset.top)));
        });
        connect(animation, &QVariantAnimation::finished, this, [this, animation] {
            if (animation == m_scrollAnimation)
                m_scrollAnimation = nullptr;
            animation->deleteLater();
        });
        animation->start();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    // The guard keeps scrollContentsBy out, and moveContentTo runs once with the offset the bar
    // actually took after rounding.
    m_settingScrollBar = true;
    bar->setValue(int(std::lround(target + m_contentInset.top)));
    m_settingScrollBar = false;
    moveContentTo(bar->value() - m_contentInset.top);
}

void TableView::scrollContentsBy(int, int)
{
    // Reached whenever the hidden bar's value changes, as through the indicator or an animated
    // scroll; changes made under the guard are handled by their caller.
    if (!m_settingScrollBar)
        moveContentTo(verticalScrollBar()->value() - m_contentInset.top);
}

// Moves the content under the view. On an opaque background the pixels already drawn move
// along and only the uncovered strip is drawn again.
void TableView::moveContentTo(qreal offset)
{
    const bool moved = offset != m_offset;
    // delta is the whole-pixel move of the drawn content: from offset 100 to 130 it is -30,
    // shifting the viewport's pixels up by 30.
    const int delta = int(std::lround(m_offset) - std::lround(offset));
    m_offset = offset;
    // Pixels can be reused only on an opaque viewport, and only when part of the old picture stays
    // on screen.
    if (moved && m_loaded && delta != 0 && std::abs(delta) < viewport()->height()
        && viewport()->testAttribute(Qt::WA_OpaquePaintEvent))
        viewport()->scroll(0, delta);
    // Rows are laid out on every call, even when the offset did not change.
    layoutRows();
    if (moved) {
        emit didScroll();
        if (TableViewDelegate *dg = delegate())
            dg->scrollViewDidScroll(this);
    }
}

void TableView::scrollToRowAtIndexPath(const IndexPath &indexPath, TableViewScrollPosition position, bool animated)
{
    ensureLoaded();
    if (!isValid(indexPath))
        return;
    const qreal top = rowTop(indexPath);
    const qreal bottom = top + rowHeightAt(indexPath);
    const qreal height = viewport()->height();
    qreal target = m_offset;
    switch (position) {
    case TableViewScrollPosition::Top: target = top; break;
    // Middle centres the row: top 200 and bottom 244 in a 400-high view give (444 - 400) / 2 = 22.
    case TableViewScrollPosition::Middle: target = (top + bottom - height) / 2; break;
    case TableViewScrollPosition::Bottom: target = bottom - height; break;
    // None scrolls only as far as needed to bring the row fully into view, and not at all if it
    // already is.
    case TableViewScrollPosition::None:
        if (top < m_offset)
            target = top;
        else if (bottom > m_offset + height)
            target = bottom - height;
        break;
    }
    setContentOffset(QPointF(0, target), animated);
}

// --- rows in view -------------------------------------------------------------------------------

QRect TableView::cellFrame(qreal contentY, qreal height) const
{
    // Both edges are rounded from content y separately, so neighbouring rows share an edge with no
    // gap or overlap.
    const int top = int(std::lround(contentY - m_offset));
    const int bottom = int(std::lround(contentY + height - m_offset));
    const int width = viewport()->width();
    if (m_style == TableViewStyle::Grouped)
        return QRect(int(kGroupMargin), top, std::max(0, width - 2 * int(kGroupMargin)), bottom - top);
    return QRect(0, top, width, bottom - top);
}

// How far an element moves while a row is dragged: everything after the dragged row closes up,
// everything at or after the proposed target opens a gap. `orderIndex` is the element's index as
// the table holds it, `removedIndex` its index with the dragged row taken out (-1 for a header,
// INT_MAX for a footer).
qreal TableView::moveShift(int section, int orderIndex, int removedIndex) const
{
    if (!m_move)
        return 0;
    qreal shift = 0;
    const IndexPath &src = m_move->source;
    const IndexPath &dst = m_move->target;
    // Elements after the source in (section, index) order close up by the dragged height; a
    // header's -1 and a footer's INT_MAX place them before or after every row of their section.
    if (std::pair(section, orderIndex) > std::pair(src.section, src.row))
        shift -= m_move->height;
    // Elements at or after the target, counted without the dragged row, open a gap: source (0, 1)
    // and target (0, 3) move rows 2 and 3 up by the height and leave row 4 in place.
    if (std::pair(section, removedIndex) >= std::pair(dst.section, dst.row))
        shift += m_move->height;
    return shift;
}

void TableView::layoutRows()
{
    if (!m_loaded)
        return;
    const qreal top = m_offset;
    const qreal bottom = m_offset + viewport()->height();
    // During a drag the search reaches one dragged-row height past each edge, since shifted rows
    // can come into view from there.
    const qreal reach = m_move ? m_move->height : 0;

    // The rows in view, by binary search over the sections and their running sums.
    std::vector<IndexPath> wanted;
    auto section = std::upper_bound(m_sections.begin(), m_sections.end(), top - reach,
                                    [](qreal value, const Section &s) { return value < s.top; });
    // Starts from the section holding the upper edge, which may begin above it.
    if (section != m_sections.begin())
        --section;
    for (; section != m_sections.end() && section->top < bottom + reach; ++section) {
        const int s = int(section - m_sections.begin());
        const qreal rowsTop = section->rowsTop();
        const auto &ends = section->rowEnds;
        // The first row taken is the first whose end lies below the upper edge; rows stop once one
        // starts at or past the lower edge.
        for (auto r = std::upper_bound(ends.begin(), ends.end(), top - reach - rowsTop); r != ends.end(); ++r) {
            const int row = int(r - ends.begin());
            if (rowsTop + (row > 0 ? *(r - 1) : 0) >= bottom + reach)
                break;
            // Collected in increasing section, then row, order for the binary_search below.
            wanted.push_back(IndexPath{s, row});
        }
    }

    // Rows that left the view give their cells back for reuse.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // The dragged row's cell is never recycled here, even off screen, because m_move still
        // points at it.
        const bool moving = m_move && it->first == m_move->source;
        if (!moving && !std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            recycle(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }

    for (const IndexPath &path : wanted) {
        // The dragged cell is placed by its own y after this loop.
        if (m_move && path == m_move->source)
            continue;
        TableViewCell *cell = nullptr;
        bool made = false;
        if (auto found = m_visible.find(path); found != m_visible.end()) {
            cell = found->second;
        } else {
            cell = makeCell(path);
            made = true;
        }
        qreal y = rowTop(path);
        if (m_move) {
            // removed is the row's index with the dragged row taken out of its section, as
            // moveShift expects.
            const int removed = path.row - (path.section == m_move->source.section && path.row > m_move->source.row);
            y += moveShift(path.section, path.row, removed);
        }
        // During an update animation a kept cell slides from its old top: at progress 0.25, a cell
        // going from 100 to 144 stands at 144 - 44 × 0.75 = 111.
        if (auto from = m_shiftFrom.constFind(cell); from != m_shiftFrom.constEnd())
            y += (*from - y) * (1 - m_updateProgress);
        cell->setGeometry(cellFrame(y, rowHeightAt(path)));
        // New cells are shown and laid out once; cells already shown only move.
        if (made) {
            cell->show();
            cell->layoutSubviews();
        }
    }
    if (m_move && m_move->cell) {
        m_move->cell->setGeometry(cellFrame(m_move->y, m_move->height));
        // Raised so the dragged cell passes over the rows it crosses.
        m_move->cell->raise();
    }
    // Ghosts are cells of deleted or reloaded rows kept at their old top while they fade; a Right
    // animation also slides them out by their width as progress goes to 1.
    for (const Ghost &ghost : std::as_const(m_ghosts)) {
        if (!ghost.cell)
            continue;
        QRect frame = cellFrame(ghost.y, ghost.cell->height());
        if (ghost.animation == TableViewRowAnimation::Right)
            frame.translate(int(std::lround(frame.width() * m_updateProgress)), 0);
        ghost.cell->setGeometry(frame);
    }
    layoutSupplementary(top, bottom);
}

void TableView::layoutSupplementary(qreal top, qreal bottom)
{
    const int width = viewport()->width();
    auto place = [&](std::map<int, QPointer<QWidget>> &views, bool footer) {
        // Views placed in this pass; any held view left out is deleted below, and makeHeaderView
        // makes it again when its section returns.
        std::map<int, QPointer<QWidget>> kept;
        for (int s = 0; s < int(m_sections.size()); ++s) {
            const Section &sec = m_sections[size_t(s)];
            const qreal height = footer ? sec.footerHeight : sec.headerHeight;
            // Sections whose header or footer height is 0 or less get no view.
            if (height <= 0)
                continue;
            qreal y = footer ? sec.rowsTop() + sec.rowsHeight() : sec.top;
            // Section views shift with a dragged row like elements before or after every row of
            // their section.
            y += moveShift(s, footer ? INT_MAX : -1, footer ? INT_MAX : -1);
            // A plain table pins the header of the section at the top of the view until the
            // section's end pushes it out.
            if (!footer && m_style == TableViewStyle::Plain && y < top && sec.top + sec.height() > top)
                y = std::min(top, sec.top + sec.height() - height);
            // Views wholly outside the visible range are skipped, and so dropped below.
            if (y + height <= top || y >= bottom)
                continue;
            QPointer<QWidget> view;
            if (auto it = views.find(s); it != views.end())
                view = it->second;
            if (!view)
                view = makeHeaderView(s, footer);
            if (!view)
                continue;
            // Section views take the full width even in a grouped table, unlike the cells.
            view->setGeometry(0, int(std::lround(y - m_offset)), width, int(std::lround(height)));
            view->show();
            // Raised above the cells, so a pinned header covers the rows scrolling under it.
            view->raise();
            kept[s] = view;
        }
        for (auto &[s, view] : views) {
            if (view && kept.find(s) == kept.end()) {
                view->hide();
                view->deleteLater();
            }
        }
        views = std::move(kept);
    };
    place(m_headers, false);
    place(m_footers, true);
    placeTableHeaderAndFooter();
    // Raised again so the dragged row stays above the section views just raised.
    if (m_move && m_move->cell)
        m_move->cell->raise();
}

void TableView::placeTableHeaderAndFooter()
{
    const int width = viewport()->width();
    // The indicator is an 8-pixel strip over the right edge, placed and raised on every layout so
    // no cell covers it.
    m_indicator->setGeometry(width - 8, 0, 8, viewport()->height());
    m_indicator->raise();
    // The table header scrolls with the content from content y 0.
    if (m_tableHeaderView)
        m_tableHeaderView->setGeometry(0, int(std::lround(-m_offset)), width, m_tableHeaderView->height());
    if (m_tableFooterView) {
        // The table footer ends where the content ends.
        const qreal y = contentHeight() - m_tableFooterView->height();
        m_tableFooterView->setGeometry(0, int(std::lround(y - m_offset)), width, m_tableFooterView->height());
    }
}

QWidget *TableView::makeHeaderView(int section, bool footer)
{
    QWidget *view = nullptr;
    if (TableViewDelegate *dg = delegate())
        view = footer ? dg->viewForFooterInSection(this, section) : dg->viewForHeaderInSection(this, section);
    if (!view) {
        const Section &sec = m_sections[size_t(section)];
        const QString &title = footer ? sec.footerTitle : sec.headerTitle;
        // With no delegate view and no title there is nothing to show, and the caller skips the
        // section.
        if (title.isEmpty())
            return nullptr;
        view = new SectionTitleView(title, m_style == TableViewStyle::Grouped, footer, viewport());
    }
    // Delegate views are reparented into the viewport whatever parent they came with.
    view->setParent(viewport());
    return view;
}

TableViewCell *TableView::makeCell(const IndexPath &path)
{
    TableViewCell *cell = dataSource() ? dataSource()->cellForRowAtIndexPath(this, path) : nullptr;
    if (!cell) {
        // A missing cell is logged and replaced by a blank one, so the row still fills its place.
        qWarning("TableView: the data source gave no cell for row %d of section %d", path.row, path.section);
        cell = new TableViewCell();
    }
    adopt(cell);
    configureLook(cell, path);
    // Table state is applied to every new or reused cell, so a recycled cell carries no other
    // row's selection or pending deletion.
    cell->setSelected(m_selected == path);
    cell->setDeleteConfirmation(m_confirming == path);
    m_visible[path] = cell;
    return cell;
}

void TableView::adopt(TableViewCell *cell)
{
    // Cells already in the viewport were wired before; recycled cells stay its children, so a
    // reused cell is not connected twice.
    if (cell->parentWidget() == viewport())
        return;
    cell->setParent(viewport());
    connect(cell, &TableViewCell::accessoryButtonTapped, this, [this, cell] {
        // The path is looked up when the signal arrives, since a reused cell changes rows; a cell
        // out of view gives no path and the signal is dropped.
        const auto path = indexPathForCell(cell);
        if (TableViewDelegate *dg = delegate(); path && dg)
            dg->accessoryButtonTappedForRowWithIndexPath(this, *path);
    });
    connect(cell, &TableViewCell::deleteConfirmed, this, [this, cell] {
        if (const auto path = indexPathForCell(cell))
            commitDelete(*path);
    });
}

void TableView::configureLook(TableViewCell *cell, const IndexPath &path)
{
    TableViewCell::TableLook look;
    const int rows = m_sections[size_t(path.section)].rows();
    const bool last = path.row == rows - 1;
    if (m_style == TableViewStyle::Grouped) {
        using Position = TableViewCell::GroupPosition;
        // Grouped cells learn their place in the group: a lone row is Single, otherwise the first
        // is Top, the last Bottom and the rest Middle.
        look.position = rows == 1 ? Position::Single : path.row == 0 ? Position::Top : last ? Position::Bottom
                                                                                          : Position::Middle;
        // In a grouped table the last row has no separator; a plain table gives every row one,
        // inset 10 pixels.
        look.separator = m_separatorStyle != TableViewSeparatorStyle::None && !last;
        look.separatorInset = 0;
    } else {
        look.separator = m_separatorStyle != TableViewSeparatorStyle::None;
        look.separatorInset = kPlainSeparatorInset;
    }
    look.separatorColor = m_separatorColor;
    if (TableViewDataSource *ds = dataSource()) {
        look.deleteControl = canDelete(path);
        look.reorderControl = ds->canMoveRowAtIndexPath(this, path);
        TableViewDelegate *dg = delegate();
        // Rows with a delete control indent while editing unless the delegate says not to.
        look.indent = look.deleteControl && (!dg || dg->shouldIndentWhileEditingRowAtIndexPath(this, path));
    }
    cell->setTableLook(look);
    cell->setEditing(m_editing);
}

void TableView::recycle(TableViewCell *cell)
{
    if (!cell)
        return;
    cell->hide();
    // A recycled cell drops its pending slide and any fade effect, so it comes back opaque and
    // unshifted.
    m_shiftFrom.remove(cell);
    if (cell->graphicsEffect())
        cell->setGraphicsEffect(nullptr);
    // Cells without a reuse identifier are not pooled but deleted later.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater();
        return;
    }
    QList<TableViewCell *> &pool = m_reusePool[cell->reuseIdentifier()];
    // The contains check keeps a cell recycled twice from entering the pool twice.
    if (!pool.contains(cell))
        pool.append(cell);
}

void TableView::recycleAll()
{
    for (auto &[path, cell] : m_visible)
        recycle(cell);
    m_visible.clear();
    // Section views are not pooled: they are deleted and made again on demand.
    for (auto *views : {&m_headers, &m_footers}) {
        for (auto &[s, view] : *views) {
            if (view) {
                view->hide();
                view->deleteLater();
            }
        }
        views->clear();
    }
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    auto it = m_reusePool.find(identifier);
    if (it == m_reusePool.end() || it->isEmpty())
        return nullptr;
    // Takes the most recently recycled cell; it is still a hidden child of the viewport until
    // layoutRows shows it.
    TableViewCell *cell = it->takeLast();
    cell->prepareForReuse();
    return cell;
}

// --- queries ------------------------------------------------------------------------------------

void TableView::reloadData()
{
    // Any update animation ends first, so its ghosts are recycled before the visible cells are.
    finishPendingAnimation();
    m_move.reset();
    m_press = Press::None;
    recycleAll();
    // Selection and pending deletion are cleared, since their index paths may no longer mean the
    // same rows.
    m_selected.reset();
    m_confirming.reset();
    // Set before rebuilding, because layoutRows does nothing while the table is not loaded.
    m_loaded = true;
    rebuildModel();
    updateScrollRange();
    layoutRows();
}

int TableView::numberOfSections()
{
    ensureLoaded();
    return int(m_sections.size());
}

int TableView::numberOfRowsInSection(int section)
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return m_sections[size_t(section)].rows();
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &indexPath)
{
    ensureLoaded();
    const auto it = m_visible.find(indexPath);
    return it == m_visible.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell *cell) const
{
    // A linear scan over the cells in view; cells off screen or in the reuse pool have no path.
    for (const auto &[path, shown] : m_visible)
        if (shown == cell)
            return path;
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF &point)
{
    ensureLoaded();
    const auto path = rowAtContentY(point.y());
    if (!path)
        return std::nullopt;
    const QRect frame = cellFrame(rowTop(*path), rowHeightAt(*path));
    // The x test uses the cell frame, so a grouped table's side margins hit no row.
    if (point.x() < frame.left() || point.x() >= frame.right() + 1)
        return std::nullopt;
    return path;
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath &indexPath)
{
    ensureLoaded();
    if (!isValid(indexPath))
        return {};
    const qreal x = m_style == TableViewStyle::Grouped ? kGroupMargin : 0;
    return QRectF(x, rowTop(indexPath), viewport()->width() - 2 * x, rowHeightAt(indexPath));
}

QList<IndexPath> TableView::indexPathsForVisibleRows()
{
    ensureLoaded();
    QList<IndexPath> list;
    // Cells may be kept past the viewport edges during a drag; only those that overlap it are
    // reported.
    const qreal bottom = m_offset + viewport()->height();
    for (const auto &[path, cell] : m_visible) {
        const qreal top = rowTop(path);
        if (top < bottom && top + rowHeightAt(path) > m_offset)
            list << path;
    }
    return list;
}

QList<TableViewCell *> TableView::visibleCells()
{
    QList<TableViewCell *> cells;
    const auto paths = indexPathsForVisibleRows();
    for (const IndexPath &path : paths)
        cells << m_visible.at(path);
    return cells;
}

// --- selection ----------------------------------------------------------------------------------

void TableView::selectRowAtIndexPath(const IndexPath &indexPath, bool animated, TableViewScrollPosition position)
{
    ensureLoaded();
    if (!isValid(indexPath))
        return;
    // Programmatic selection moves the highlight without calling any delegate method.
    if (m_selected && *m_selected != indexPath) {
        if (TableViewCell *old = cellForRowAtIndexPath(*m_selected))
            old->setSelected(false);
    }
    m_selected = indexPath;
    if (TableViewCell *cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(true);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath &indexPath, bool animated)
{
    // Only the currently selected path is deselected; any other path is ignored.
    if (m_selected != indexPath)
        return;
    m_selected.reset();
    if (TableViewCell *cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated && g_animationsEnabled);
}

void TableView::userSelect(const IndexPath &path)
{
    if (!m_allowsSelection || (m_editing && !m_allowsSelectionDuringEditing) || !isValid(path))
        return;
    // The delegate may destroy the table inside its callbacks; self then turns null and the method
    // stops.
    QPointer<TableView> self(this);
    std::optional<IndexPath> target = path;
    if (TableViewDelegate *dg = delegate()) {
        if (!dg->shouldHighlightRowAtIndexPath(this, path))
            return;
        // The delegate may redirect the selection to another row or cancel it by returning no
        // value.
        target = dg->willSelectRowAtIndexPath(this, path);
        if (!self)
            return;
    }
    if (!target || !isValid(*target))
        return;
    if (m_selected && *m_selected != *target) {
        const IndexPath old = *m_selected;
        m_selected.reset();
        if (TableViewCell *cell = cellForRowAtIndexPath(old))
            cell->setSelected(false);
        if (TableViewDelegate *dg = delegate())
            dg->didDeselectRowAtIndexPath(this, old);
        // The deselect callback may have changed the data, so the target is checked again before
        // it is selected.
        if (!self || !isValid(*target))
            return;
    }
    m_selected = *target;
    if (TableViewCell *cell = cellForRowAtIndexPath(*target))
        cell->setSelected(true);
    if (TableViewDelegate *dg = delegate())
        dg->didSelectRowAtIndexPath(this, *target);
}

// --- editing ------------------------------------------------------------------------------------

void TableView::setEditing(bool editing, bool)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    // Entering or leaving edit mode ends any drag and pending deletion, then restyles every
    // visible cell with its edit controls.
    m_move.reset();
    setConfirmingDelete(std::nullopt);
    for (auto &[path, cell] : m_visible)
        configureLook(cell, path);
    layoutRows();
}

bool TableView::canDelete(const IndexPath &path)
{
    TableViewDataSource *ds = dataSource();
    if (!ds || !isValid(path) || !ds->canEditRowAtIndexPath(this, path))
        return false;
    TableViewDelegate *dg = delegate();
    // Without a delegate an editable row counts as deletable; other editing styles do not.
    const auto style = dg ? dg->editingStyleForRowAtIndexPath(this, path) : TableViewCellEditingStyle::Delete;
    return style == TableViewCellEditingStyle::Delete;
}

void TableView::commitDelete(const IndexPath &path)
{
    // The table removes nothing itself here; the row goes only if the data source removes it and
    // updates the table.
    setConfirmingDelete(std::nullopt);
    if (!canDelete(path))
        return;
    dataSource()->commitEditingStyle(this, TableViewCellEditingStyle::Delete, path);
}

void TableView::setConfirmingDelete(std::optional<IndexPath> path)
{
    if (path == m_confirming)
        return;
    // At most one row waits for confirmation: the previous cell drops its button before the new
    // one shows it, and rows off screen pick it up in makeCell.
    if (m_confirming)
        if (TableViewCell *cell = cellForRowAtIndexPath(*m_confirming))
            cell->setDeleteConfirmation(false);
    m_confirming = path;
    if (path)
        if (TableViewCell *cell = cellForRowAtIndexPath(*path))
            cell->setDeleteConfirmation(true);
}

// --- reordering ---------------------------------------------------------------------------------

// The place a dragged row would take with its top at `top`, in index paths after the move: the
// slot nearest to it as the rows lie without the dragged one. Slot k starts where row k (counted
// without the dragged row) starts, so the boundary between slots k and k + 1 is row k's middle.
IndexPath TableView::proposedMoveTarget(qreal top) const
{
    const IndexPath src = m_move->source;
    const qreal h = m_move->height;
    const int count = int(m_sections.size());
    // Section tops and heights as if the dragged row were gone: sections after the source move up
    // by its height, and the source section shrinks by it.
    auto topWithout = [&](int s) { return m_sections[size_t(s)].top - (s > src.section ? h : 0); };
    auto heightWithout = [&](int s) { return m_sections[size_t(s)].height() - (s == src.section ? h : 0); };
    int s = 0;
    // Walks to the first section whose end, measured that way, lies below top; the last section
    // takes everything further down.
    while (s + 1 < count && top >= topWithout(s) + heightWithout(s))
        ++s;
    const Section &sec = m_sections[size_t(s)];
    const int rows = sec.rows() - (s == src.section ? 1 : 0);
    const qreal rowsTop = topWithout(s) + sec.headerHeight;
    // The middle of row r (counted without the dragged row) as laid out without it.
    auto middle = [&](int r) {
        // original maps an index counted without the dragged row back to the section's own rows,
        // skipping the source.
        const int original = (s == src.section && r >= src.row) ? r + 1 : r;
        const qreal start = original > 0 ? sec.rowEnds[size_t(original - 1)] : 0;
        const qreal end = sec.rowEnds[size_t(original)];
        const qreal lift = (s == src.section && original > src.row) ? h : 0;
        return rowsTop + (start + end) / 2 - lift;
    };
    // Finds the first row whose middle is at or below top; lo equal to rows means the slot after
    // the last row. Middles 22, 66, 110 with top 70 give slot 2.
    int lo = 0, hi = rows;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (middle(mid) < top)
            lo = mid + 1;
        else
            hi = mid;
    }
    return IndexPath{s, lo};
}

void TableView::finishMove()
{
    if (!m_move)
        return;
    // The move is copied and cleared first, so layoutRows below treats the dragged row like any
    // other.
    const RowMove move = *m_move;
    m_move.reset();
    const IndexPath src = move.source;
    const IndexPath dst = move.target;
    if (dst != src) {
        // Move the row's height in the model and the cells in view to their new index paths.
        Section &from = m_sections[size_t(src.section)];
        std::vector<qreal> heights;
        auto takeHeights = [](const Section &s) {
            std::vector<qreal> list(s.rowEnds.size());
            for (size_t r = 0; r < list.size(); ++r)
                list[r] = s.rowEnds[r] - (r > 0 ? s.rowEnds[r - 1] : 0);
            return list;
        };
        auto putHeights = [](Section &s, const std::vector<qreal> &list) {
            s.rowEnds.resize(list.size());
            qreal sum = 0;
            for (size_t r = 0; r < list.size(); ++r)
                s.rowEnds[r] = sum += list[r];
        };
        std::vector<qreal> source = takeHeights(from);
        // Heights are turned into a list, the dragged height taken out and put back at the target,
        // then turned into running sums again.
        source.erase(source.begin() + src.row);
        if (dst.section == src.section) {
            source.insert(source.begin() + dst.row, move.height);
            putHeights(from, source);
        } else {
            putHeights(from, source);
            Section &to = m_sections[size_t(dst.section)];
            std::vector<qreal> target = takeHeights(to);
            // The index is clamped to the target section's length, so a target one past its last
            // row appends.
            target.insert(target.begin() + std::min<size_t>(size_t(dst.row), target.size()), move.height);
            putHeights(to, target);
        }
        // Only sections from the lower of the two onward change their tops.
        restackSections(std::min(src.section, dst.section));

        // remap applies the same removal and insertion to each visible path: source (0, 1) and
        // target (0, 3) send (0, 2) to (0, 1) and (0, 3) to (0, 2), while (0, 4) keeps its index.
        auto remap = [&](const IndexPath &p) {
            if (p == src)
                return dst;
            int r = p.row - (p.section == src.section && p.row > src.row ? 1 : 0);
            if (p.section == dst.section && r >= dst.row)
                ++r;
            return IndexPath{p.section, r};
        };
        std::map<IndexPath, TableViewCell *> moved;
        for (auto &[path, cell] : m_visible)
            moved[remap(path)] = cell;
        m_visible = std::move(moved);
        if (m_selected)
            m_selected = remap(*m_selected);
        // Group positions and controls follow the new paths, so every visible cell is restyled.
        for (auto &[path, cell] : m_visible)
            configureLook(cell, path);
    }
    layoutRows();
    // The data source hears of the move only after the table already shows the row in its new
    // place.
    if (dst != src) {
        QPointer<TableView> self(this);
        if (TableViewDataSource *ds = dataSource())
            ds->moveRowAtIndexPath(this, src, dst);
        if (!self)
            return;
    }
}

// --- batch updates ------------------------------------------------------------------------------

void TableView::beginUpdates()
{
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    // An endUpdates with no matching beginUpdates is ignored.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth > 0)
        return;
    // Only the outermost endUpdates applies the batch, taking the pending lists out and leaving
    // them empty.
    const PendingUpdates updates = std::exchange(m_pending, PendingUpdates{});
    applyUpdates(updates);
}

void TableView::insertRowsAtIndexPaths(const QList<IndexPath> &indexPaths, TableViewRowAnimation animation)
{
    addUpdates(&PendingUpdates::inserted, indexPaths, animation);
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath> &indexPaths, TableViewRowAnimation animation)
{
    addUpdates(&PendingUpdates::deleted, indexPaths, animation);
}

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath> &indexPaths, TableViewRowAnimation animation)
{
    addUpdates(&PendingUpdates::reloaded, indexPaths, animation);
}

// Adds rows to the batch in progress; outside a batch they make one of their own.
void TableView::addUpdates(QList<IndexPath> PendingUpdates::*kind, const QList<IndexPath> &indexPaths,
                           TableViewRowAnimation animation)
{
    beginUpdates();
    m_pending.*kind << indexPaths;
    // A batch keeps the last animation other than None given to it, so a later None call does not
    // cancel an earlier animation.
    if (animation != TableViewRowAnimation::None)
        m_pending.animation = animation;
    endUpdates();
}

void TableView::applyUpdates(const PendingUpdates &updates)
{
    finishPendingAnimation();
    // Before loading, or without a data source, there is no old model to update, so everything
    // reloads.
    if (!m_loaded || !dataSource()) {
        reloadData();
        return;
    }
    TableViewDataSource *ds = dataSource();
    const int sections = int(m_sections.size());
    // Section counts must stay the same; a change in them is handled only by a full reload.
    if (std::max(0, ds->numberOfSectionsInTableView(this)) != sections) {
        reloadData();
        return;
    }

    // Per section: deleted and reloaded rows as they were, inserted rows as they are now.
    const auto perSection = static_cast<size_t>(sections);
    std::vector<std::vector<int>> deleted(perSection), inserted(perSection), reloaded(perSection);
    // Rows in sections out of range are dropped, and duplicates removed so the counts below are
    // not inflated.
    auto collect = [&](const QList<IndexPath> &list, std::vector<std::vector<int>> &into) {
        for (const IndexPath &p : list)
            if (p.section >= 0 && p.section < sections)
                into[size_t(p.section)].push_back(p.row);
        for (auto &rows : into) {
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        }
    };
    collect(updates.deleted, deleted);
    collect(updates.inserted, inserted);
    collect(updates.reloaded, reloaded);
    for (int s = 0; s < sections; ++s) {
        const int before = m_sections[size_t(s)].rows();
        // Each section's new count must equal old rows minus deleted plus inserted: 10 rows with 2
        // deleted and 3 inserted must leave the data source at 11, else the table reloads.
        const int expected = before - int(deleted[size_t(s)].size()) + int(inserted[size_t(s)].size());
        const bool inRange = std::all_of(deleted[size_t(s)].begin(), deleted[size_t(s)].end(),
                                         [before](int r) { return r >= 0 && r < before; });
        if (!inRange || expected != std::max(0, ds->numberOfRowsInSection(this, s))) {
            qWarning("TableView: the row updates of section %d do not match the data source; reloading", s);
            reloadData();
            return;
        }
    }
    // mapRow turns an old path into a new one: deleted rows map to nothing, the rest move up by
    // the deletions before them, then down by each insertion at or before the running index.
    // Deletions {1} and insertions {0} take old row 3 to 2, then 3.
    auto mapRow = [&](const IndexPath &p) -> std::optional<IndexPath> {
        const auto &gone = deleted[size_t(p.section)];
        if (std::binary_search(gone.begin(), gone.end(), p.row))
            return std::nullopt;
        int r = p.row - int(std::lower_bound(gone.begin(), gone.end(), p.row) - gone.begin());
        for (int added : inserted[size_t(p.section)])
            if (added <= r)
                ++r;
        return IndexPath{p.section, r};
    };

    // Hidden tables and updates with no animation go straight to the end state.
    const bool animate = g_animationsEnabled && updates.animation != TableViewRowAnimation::None && isVisible();
    std::map<IndexPath, qreal> oldTops;
    // Old tops are taken before rebuildModel changes the heights.
    for (auto &[path, cell] : m_visible)
        oldTops[path] = rowTop(path);

    // Inserted rows and the new paths of reloaded rows are the ones that fade in.
    QList<IndexPath> fresh;
    for (int s = 0; s < sections; ++s) {
        for (int r : inserted[size_t(s)])
            fresh << IndexPath{s, r};
        for (int r : reloaded[size_t(s)])
            if (auto mapped = mapRow(IndexPath{s, r}))
                fresh << *mapped;
    }

    // Keep the header and footer views that the model build does not replace.
    rebuildModel();

    std::map<IndexPath, TableViewCell *> kept;
    for (auto &[path, cell] : m_visible) {
        const auto mapped = mapRow(path);
        const auto &again = reloaded[size_t(path.section)];
        // Deleted and reloaded rows give up their cells; a reloaded row gets a fresh cell from the
        // data source in layoutRows.
        if (!mapped || std::binary_search(again.begin(), again.end(), path.row)) {
            if (animate) {
                // When animating, the old cell stays as a ghost at its old top and is recycled
                // when the animation finishes.
                m_ghosts << Ghost{cell, oldTops[path], updates.animation};
                cell->setDeleteConfirmation(false);
                // Lowered so ghosts pass under the cells that stay.
                cell->lower();
            } else {
                recycle(cell);
            }
            continue;
        }
        kept[*mapped] = cell;
        // Kept cells slide from their old top to the new one.
        if (animate)
            m_shiftFrom[cell] = oldTops[path];
    }
    // The background view goes back to the bottom, beneath the ghosts just lowered.
    if (m_backgroundView)
        m_backgroundView->lower();
    m_visible = std::move(kept);
    if (m_selected)
        m_selected = mapRow(*m_selected);
    // Pending deletion and any drag end, since their paths may now name different rows.
    m_confirming.reset();
    m_move.reset();
    for (auto &[path, cell] : m_visible) {
        configureLook(cell, path);
        cell->setDeleteConfirmation(false);
    }

    // Progress 0 puts moving cells at their old tops for the first layout.
    m_updateProgress = animate ? 0 : 1;
    updateScrollRange();
    layoutRows();
    if (!animate)
        return;
    for (const IndexPath &path : std::as_const(fresh)) {
        if (auto it = m_visible.find(path); it != m_visible.end()) {
            // New cells start transparent and animationStep fades them in.
            setAlpha(it->second, 0);
            m_appearing << QPointer<TableViewCell>(it->second);
        }
    }
    m_updateAnimation = new QVariantAnimation(this);
    m_updateAnimation->setStartValue(0.0);
    m_updateAnimation->setEndValue(1.0);
    m_updateAnimation->setDuration(int(kRowAnimationSeconds * 1000));
    m_updateAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    QVariantAnimation *animation = m_updateAnimation;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant &value) {
        if (animation == m_updateAnimation)
            animationStep(value.toReal());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation] {
        if (animation == m_updateAnimation)
            finishPendingAnimation();
    });
    animation->start();
}

void TableView::animationStep(qreal progress)
{
    m_updateProgress = progress;
    // Ghosts fade out while new rows fade in over the same progress, and layoutRows moves the kept
    // cells along.
    for (const Ghost &ghost : std::as_const(m_ghosts))
        if (ghost.cell)
            setAlpha(ghost.cell, 1 - progress);
    for (const auto &cell : std::as_const(m_appearing))
        if (cell)
            setAlpha(cell, progress);
    layoutRows();
}

void TableView::finishPendingAnimation()
{
    if (m_updateAnimation) {
        QVariantAnimation *animation = m_updateAnimation;
        // Cleared before stopping, so the handlers, which compare against m_updateAnimation,
        // ignore any signal still to come.
        m_updateAnimation = nullptr;
        animation->stop();
        animation->deleteLater();
    }
    // Rows are laid out again only when animation state was left over, to put every cell at its
    // final place.
    const bool pending = !m_ghosts.isEmpty() || !m_appearing.isEmpty() || !m_shiftFrom.isEmpty();
    m_updateProgress = 1;
    const QList<Ghost> ghosts = std::exchange(m_ghosts, {});
    // Ghosts are recycled only now, when they are no longer drawn.
    for (const Ghost &ghost : ghosts)
        recycle(ghost.cell);
    const auto appearing = std::exchange(m_appearing, {});
    // Removing the fade effect leaves the new cells fully opaque.
    for (const auto &cell : appearing)
        if (cell)
            cell->setGraphicsEffect(nullptr);
    m_shiftFrom.clear();
    if (pending)
        layoutRows();
}

// --- input --------------------------------------------------------------------------------------

void TableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A press stops a running scroll where it is.
    if (m_scrollAnimation)
        setContentOffset(contentOffset());
    m_pressPos = event->position().toPoint();
    m_pressOffset = m_offset;
    // Presses synthesized from touch may scroll by dragging; real mouse presses may not.
    m_pressFromTouch = event->source() != Qt::MouseEventNotSynthesized;
    m_pressRow.reset();
    event->accept();
    // Cancelled makes the rest of this press, including its release, do nothing.
    if (m_confirming) {
        // A press anywhere but on the "Delete" button gives up the pending deletion.
        setConfirmingDelete(std::nullopt);
        m_press = Press::Cancelled;
        return;
    }
    m_press = Press::Row;
    // Viewport points become content points by adding the offset.
    const auto path = indexPathForRowAtPoint(QPointF(m_pressPos.x(), m_pressPos.y() + m_offset));
    if (!path)
        return;
    TableViewCell *cell = cellForRowAtIndexPath(*path);
    // A row without a cell in view gets no press row; the press stays a Row press that may still
    // become a scroll.
    if (!cell)
        return;
    m_pressRow = path;
    const QPoint local = cell->mapFrom(viewport(), m_pressPos);
    if (m_editing && cell->reorderControlRect().contains(local)) {
        const qreal top = rowTop(*path);
        // grabOffset is where in the row it was grabbed: viewport y 30 at offset 100 on a row
        // whose top is 120 gives 10, and the drag keeps that point under the pointer.
        m_move = RowMove{*path, *path, cell, m_pressPos.y() + m_offset - top, top, rowHeightAt(*path)};
        m_press = Press::Reorder;
        layoutRows();
        return;
    }
    // The delete control only shows the Delete button; deleting waits for the cell's
    // deleteConfirmed.
    if (m_editing && cell->deleteControlRect().contains(local)) {
        setConfirmingDelete(*path);
        m_press = Press::Cancelled;
        return;
    }
    const bool selectable = m_allowsSelection && (!m_editing || m_allowsSelectionDuringEditing);
    TableViewDelegate *dg = delegate();
    // Highlighting is only visual here; selection happens on release.
    if (selectable && (!dg || dg->shouldHighlightRowAtIndexPath(this, *path)))
        cell->setHighlighted(true);
}

void TableView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - m_pressPos;
    switch (m_press) {
    case Press::Reorder: {
        if (!m_move)
            break;
        // Near the top or bottom edge the content scrolls along.
        if (pos.y() < kAutoScrollMargin)
            setContentOffset(QPointF(0, m_offset - kAutoScrollStep));
        else if (pos.y() > viewport()->height() - kAutoScrollMargin)
            setContentOffset(QPointF(0, m_offset + kAutoScrollStep));
        // The dragged row's top stays between content 0 and the content's end minus its height.
        const qreal limit = std::max<qreal>(0, contentHeight() - m_move->height);
        m_move->y = std::clamp(pos.y() + m_offset - m_move->grabOffset, 0.0, limit);
        IndexPath target = proposedMoveTarget(m_move->y);
        // The delegate may redirect the proposed target.
        if (TableViewDelegate *dg = delegate())
            target = dg->targetIndexPathForMoveFromRowAtIndexPath(this, m_move->source, target);
        // A target outside the table keeps the row where it was.
        const bool valid = target.section >= 0 && target.section < int(m_sections.size()) && target.row >= 0
            && target.row <= m_sections[size_t(target.section)].rows()
                    - (target.section == m_move->source.section ? 1 : 0);
        m_move->target = valid ? target : m_move->source;
        layoutRows();
        break;
    }
    case Press::Row:
        // Movement under the platform's drag distance keeps the press a tap.
        if (delta.manhattanLength() < QApplication::startDragDistance())
            break;
        if (m_pressRow)
            if (TableViewCell *cell = cellForRowAtIndexPath(*m_pressRow))
                cell->setHighlighted(false);
        // Ties go to the vertical branch, so a move of 10 by 10 is never a swipe.
        if (std::abs(delta.x()) <= std::abs(delta.y())) {
            // A vertical drag scrolls on touch; a mouse drag only gives up the press.
            m_press = m_pressFromTouch ? Press::Scroll : Press::Cancelled;
            if (m_press == Press::Scroll)
                setContentOffset(QPointF(0, m_pressOffset - delta.y()));
        } else if (delta.x() <= -kSwipeDistance && m_pressRow && !m_editing && canDelete(*m_pressRow)) {
            // A leftward drag of at least 30 pixels on a deletable row outside edit mode shows its
            // Delete button; a smaller horizontal move leaves it a Row press.
            setConfirmingDelete(*m_pressRow);
            m_press = Press::Swipe;
        } else if (std::abs(delta.x()) >= kSwipeDistance) {
            // Any other horizontal move of 30 pixels or more gives the press up.
            m_press = Press::Cancelled;
        }
        break;
    case Press::Scroll:
        // Scrolling follows the pointer from where the press began, so the content tracks it one
        // to one.
        setContentOffset(QPointF(0, m_pressOffset - delta.y()));
        break;
    default:
        break;
    }
    event->accept();
}

void TableView::mouseReleaseEvent(QMouseEvent *event)
{
    // Press state is taken and reset first, so anything the release calls sees no press in
    // progress.
    const Press press = std::exchange(m_press, Press::None);
    const auto row = std::exchange(m_pressRow, std::nullopt);
    event->accept();
    if (press == Press::Reorder) {
        finishMove();
        return;
    }
    if (press != Press::Row || !row)
        return;
    TableViewCell *cell = cellForRowAtIndexPath(*row);
    if (!cell)
        return;
    cell->setHighlighted(false);
    // Selection needs the release inside the pressed row's cell; both the cell geometry and the
    // event are in viewport coordinates.
    if (cell->geometry().contains(event->position().toPoint()))
        userSelect(*row);
}

void TableView::contextMenuEvent(QContextMenuEvent *event)
{
    const auto path = indexPathForRowAtPoint(QPointF(event->pos().x(), event->pos().y() + m_offset));
    // Ignored events pass on to the parent when the point has no deletable row.
    if (!path || !canDelete(*path)) {
        event->ignore();
        return;
    }
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const IndexPath target = *path;
    // The menu keeps the path from when it was built; commitDelete checks canDelete again when the
    // action runs.
    menu->addAction(localized(QStringLiteral("Delete")), this, [this, target] { commitDelete(target); });
    menu->popup(event->globalPos());
    event->accept();
}

void TableView::keyPressEvent(QKeyEvent *event)
{
    // Delete and Backspace remove the selected row at once, with no confirmation step.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_selected
        && canDelete(*m_selected)) {
        commitDelete(*m_selected);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_confirming) {
        setConfirmingDelete(std::nullopt);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// --- painting and sizes -------------------------------------------------------------------------

// Fills an area whose top edge lies at content y `contentTop`; the pattern moves with the content.
void TableView::paintBackground(QPainter &painter, const QRectF &area, qreal contentTop)
{
    if (!m_backgroundPattern.isNull()) {
        painter.fillRect(area, m_backgroundColor);
        const qreal tile = m_backgroundPattern.height();
        // The pattern is shifted by contentTop modulo its tile height so it scrolls with the rows:
        // 64-pixel tiles at content y 150 give a shift of 22.
        const qreal shift = tile > 0 ? std::fmod(contentTop, tile) : 0;
        painter.save();
        painter.translate(0, -shift);
        m_backgroundPattern.drawAsPattern(painter, area.translated(0, shift));
        painter.restore();
    } else if (m_backgroundColor.alpha() > 0) {
        painter.fillRect(area, m_backgroundColor);
    }
}

void TableView::updateOpaqueness()
{
    // Opaque only when the table paints every pixel itself, with a pattern or a fully opaque
    // colour and no background view; moveContentTo reuses pixels only then.
    const bool opaque = !m_backgroundView && (!m_backgroundPattern.isNull() || m_backgroundColor.alpha() == 255);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void TableView::paintEvent(QPaintEvent *event)
{
    // A background view covers the viewport, so nothing is painted under it.
    if (m_backgroundView)
        return;
    QPainter painter(viewport());
    paintBackground(painter, QRectF(event->rect()), m_offset);
}

void TableView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_backgroundView)
        m_backgroundView->setGeometry(viewport()->rect());
    if (m_loaded) {
        updateScrollRange();
        layoutRows();
    }
}

void TableView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The first show loads data that was set while the table was hidden.
    ensureLoaded();
    updateScrollRange();
    layoutRows();
}

QImage TableView::renderToImage(qreal scale)
{
    ensureLoaded();
    // Ends any update animation so ghosts and half-faded cells are not drawn.
    finishPendingAnimation();
    // A non-positive scale means the screen's scale, at least 1.
    if (scale <= 0)
        scale = std::max<qreal>(1, DeviceInfo::screenScale());
    const int width = std::max(1, viewport()->width());
    const qreal height = std::max<qreal>(1, contentHeight());
    // The image holds the whole content height, not just the view: 300 points of content at scale
    // 2 give 600 pixel rows.
    QImage image(int(std::ceil(width * scale)), int(std::ceil(height * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintBackground(painter, QRectF(0, 0, width, height), 0);

    auto draw = [&](QWidget *view, const QRect &frame) {
        view->setGeometry(frame);
        view->render(&painter, frame.topLeft(), QRegion(), QWidget::DrawChildren);
    };
    // Views in view are drawn where they are and put back; the others are made for the drawing.
    const qreal offset = m_offset;
    // With the offset at 0, cellFrame yields content coordinates, which are the image's
    // coordinates.
    m_offset = 0;
    if (m_tableHeaderView)
        draw(m_tableHeaderView, QRect(0, 0, width, m_tableHeaderView->height()));
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const Section &sec = m_sections[size_t(s)];
        for (const bool footer : {false, true}) {
            const qreal h = footer ? sec.footerHeight : sec.headerHeight;
            if (h <= 0)
                continue;
            auto &views = footer ? m_footers : m_headers;
            QWidget *view = views.count(s) ? views[s].data() : nullptr;
            // Section views not currently held are made just for the drawing and deleted right
            // after.
            const bool made = !view;
            if (made)
                view = makeHeaderView(s, footer);
            if (!view)
                continue;
            const qreal y = footer ? sec.rowsTop() + sec.rowsHeight() : sec.top;
            draw(view, QRect(0, int(std::lround(y)), width, int(std::lround(h))));
            if (made)
                delete view;
        }
        for (int r = 0; r < sec.rows(); ++r) {
            const IndexPath path{s, r};
            TableViewCell *cell = nullptr;
            bool made = false;
            if (auto it = m_visible.find(path); it != m_visible.end()) {
                cell = it->second;
            } else {
                // Rows out of view get cells from the data source just for the image; they are
                // recycled after, ending in the reuse pool or deleted.
                cell = dataSource() ? dataSource()->cellForRowAtIndexPath(this, path) : nullptr;
                if (!cell)
                    continue;
                adopt(cell);
                configureLook(cell, path);
                cell->setSelected(m_selected == path);
                made = true;
            }
            const QRect frame = cellFrame(rowTop(path), rowHeightAt(path));
            cell->setGeometry(frame);
            cell->layoutSubviews();
            draw(cell, frame);
            if (made)
                recycle(cell);
        }
    }
    if (m_tableFooterView)
        draw(m_tableFooterView, QRect(0, int(std::lround(height - m_tableFooterView->height())), width,
                                      m_tableFooterView->height()));
    painter.end();
    // The real offset comes back, and layoutRows puts every view drawn here back in its place on
    // screen.
    m_offset = offset;
    layoutRows();
    return image;
}

} // namespace platform
