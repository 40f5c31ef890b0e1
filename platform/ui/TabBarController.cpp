/*
 * Shows one of several child view controllers in a content area above a TabBar whose items come
 * from the given TabBarItems. With more than kMaxBarItems controllers, the bar's last slot is the
 * More item. A MoreList table, inside a navigation controller made on first use, lists the
 * controllers from that slot's index on, and choosing one goes through chooseFromMoreList to
 * setSelectedIndex. show() swaps the visible view and sends the appear and disappear callbacks,
 * and layout() splits the root between content and bar. An event filter on the root reruns layout
 * on each resize.
 */
#include "platform/ui/TabBarController.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QEvent>
#include <QWidget>

namespace platform {

// The list of the tabs that do not fit the bar.
class TabBarController::MoreList : public ViewController, public TableViewDataSource, public TableViewDelegate
{
public:
    explicit MoreList(TabBarController *owner) : m_owner(owner) { setTitle(localized(QStringLiteral("More"))); }

    void loadView() override
    {
        m_table = new TableView(TableViewStyle::Plain);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        setView(m_table);
    }

    void reload()
    {
        if (m_table)
            m_table->reloadData();
    }

    int numberOfRowsInSection(TableView *, int) override
    {
        // Rows count the controllers without a bar slot of their own: 8 controllers and 5 slots
        // give 8 - 4 = 4 rows, for indices 4 to 7.
        return std::max(0, int(m_owner->m_controllers.size()) - (kMaxBarItems - 1));
    }

    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &indexPath) override
    {
        TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("MoreCell"));
        if (!cell)
            cell = new TableViewCell(TableViewCellStyle::Default, QStringLiteral("MoreCell"));
        // Row r names the controller at index kMaxBarItems - 1 + r; value() yields an empty item
        // if the list has shrunk since the row was counted.
        const TabBarItem item = m_owner->m_items.value(kMaxBarItems - 1 + indexPath.row);
        cell->textLabel()->setText(item.title);
        cell->imageView()->setImage(item.image);
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }

    void didSelectRowAtIndexPath(TableView *table, const IndexPath &indexPath) override
    {
        // The row is deselected at once, so the list shows no selected row when the user comes
        // back to it.
        table->deselectRowAtIndexPath(indexPath, false);
        m_owner->chooseFromMoreList(kMaxBarItems - 1 + indexPath.row);
    }

private:
    TabBarController *m_owner;
    QPointer<TableView> m_table;
};

TabBarController::TabBarController(QObject *parent) : ViewController(parent)
{
    m_moreItem.title = localized(QStringLiteral("More"));
    m_moreItem.image = Image::named(QStringLiteral("more-icon.png"));
    m_moreItem.selectedImage = Image::named(QStringLiteral("more-icon-highlighted.png"));
}

TabBarController::~TabBarController() = default;

QList<ViewController *> TabBarController::viewControllers() const
{
    QList<ViewController *> out;
    for (const auto &c : m_controllers)
        if (c)
            out.append(c);
    return out;
}

void TabBarController::setViewControllers(const QList<ViewController *> &controllers, const QList<TabBarItem> &items)
{
    // Old controllers missing from the new list are deleted later; those passed again stay, and
    // setParent below takes ownership of each new one.
    for (const auto &old : m_controllers)
        if (old && !controllers.contains(old.data()))
            old->deleteLater();
    m_controllers.clear();
    m_items.clear();
    for (int i = 0; i < controllers.size(); ++i) {
        ViewController *c = controllers[i];
        if (!c)
            continue;
        c->setParent(this);
        m_controllers.append(c);
        // Items pair with controllers by position in the caller's list, so a null controller skips
        // its item too, and a missing item becomes an empty one.
        m_items.append(items.value(i));
    }
    // The selection is reset so setSelectedIndex(0) shows the first screen; with an empty list
    // that call returns early and the selection stays -1.
    m_selected = -1;
    m_showingMoreList = false;
    if (m_moreList)
        m_moreList->reload();
    if (isViewLoaded())
        rebuildBar();
    setSelectedIndex(0);
}

int TabBarController::barCount() const
{
    return hasMore() ? kMaxBarItems : int(m_controllers.size());
}

void TabBarController::setMoreItem(const TabBarItem &item)
{
    m_moreItem = item;
    if (isViewLoaded())
        rebuildBar();
}

NavigationController *TabBarController::moreNavigationController()
{
    if (!m_more) {
        m_moreList = new MoreList(this);
        m_more = new NavigationController(m_moreList, this);
    }
    return m_more;
}

ViewController *TabBarController::selectedViewController() const
{
    return m_selected >= 0 && m_selected < m_controllers.size() ? m_controllers[m_selected].data() : nullptr;
}

void TabBarController::setSelectedIndex(int index)
{
    // Out-of-range indices are ignored and leave the current screen showing.
    if (index < 0 || index >= m_controllers.size())
        return;
    m_selected = index;
    m_showingMoreList = false;
    if (isViewLoaded()) {
        show(m_controllers[index]);
        // A controller without its own slot lights the More slot instead: index 6 with 8
        // controllers marks slot 4.
        m_bar->setSelectedIndex(hasMore() && index >= kMaxBarItems - 1 ? kMaxBarItems - 1 : index);
    }
}

void TabBarController::loadView()
{
    auto *root = new QWidget;
    root->resize(320, 460);
    m_content = new QWidget(root);
    m_bar = new TabBar(root);
    // The filter lets eventFilter see the root's resizes and keep the content and the bar laid
    // out.
    root->installEventFilter(this);
    connect(m_bar, &TabBar::itemPressed, this, [this](int index) { barItemPressed(index); });
    setView(root);
    rebuildBar();
    layout();
    // A selection made before the view existed is applied now that there is a content area to show
    // it in.
    if (m_selected >= 0)
        setSelectedIndex(m_selected);
}

void TabBarController::rebuildBar()
{
    QList<TabBarItem> shown;
    const int count = barCount();
    for (int i = 0; i < count; ++i)
        shown.append(hasMore() && i == kMaxBarItems - 1 ? m_moreItem : m_items.value(i));
    m_bar->setItems(shown);
}

void TabBarController::barItemPressed(int index)
{
    // Pressing More shows the list without changing selectedIndex and without telling the
    // delegate.
    if (hasMore() && index == kMaxBarItems - 1) {
        m_showingMoreList = true;
        show(moreNavigationController());
        m_bar->setSelectedIndex(index);
        return;
    }
    setSelectedIndex(index);
    // The delegate hears of a bar choice only after the new screen is already shown.
    if (auto *d = m_delegate.get())
        d->didSelectViewController(this, selectedViewController());
}

void TabBarController::chooseFromMoreList(int index)
{
    setSelectedIndex(index);
    if (auto *d = m_delegate.get())
        d->didSelectViewController(this, selectedViewController());
}

void TabBarController::show(ViewController *controller)
{
    if (!controller || !m_content)
        return;
    // The outgoing view is hidden only if it is loaded and differs, so showing the same controller
    // again just repeats its appear callbacks.
    if (m_shown && m_shown != controller && m_shown->isViewLoaded()) {
        m_shown->viewWillDisappear(false);
        m_shown->view()->hide();
        m_shown->viewDidDisappear(false);
    }
    QWidget *v = controller->view();
    // Reparenting into the content area makes the shown view fill it; layout() keeps it sized
    // after that.
    v->setParent(m_content);
    v->setGeometry(m_content->rect());
    controller->viewWillAppear(false);
    v->show();
    v->raise();
    controller->viewDidAppear(false);
    m_shown = controller;
}

void TabBarController::layout()
{
    QWidget *root = view();
    // The content takes everything above the bar; on a root shorter than the bar its height clamps
    // to zero.
    m_content->setGeometry(0, 0, root->width(), std::max(0, root->height() - TabBar::kHeight));
    m_bar->setGeometry(0, root->height() - TabBar::kHeight, root->width(), TabBar::kHeight);
    if (m_shown && m_shown->isViewLoaded())
        m_shown->view()->setGeometry(m_content->rect());
}

bool TabBarController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layout();
    return ViewController::eventFilter(watched, event);
}

} // namespace platform
