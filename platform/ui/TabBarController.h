#pragma once

#include "platform/foundation/DelegatePointer.h"
#include "platform/ui/TabBarControllerDelegate.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QPointer>

namespace platform {

class NavigationController;
class TabBar;
class TableView;

// Screens side by side under a tab bar. Up to five tabs fit the bar; with more, the bar shows
// the first four and a "More" item whose list (in moreNavigationController()) names the rest.
// Choosing a tab from that list shows it with "More" highlighted; "More" again returns to the
// list. The controller owns the screens it is given.
class TabBarController : public ViewController
{
    Q_OBJECT

public:
    static constexpr int kMaxBarItems = 5;

    explicit TabBarController(QObject *parent = nullptr);
    ~TabBarController() override;

    // The screens in tab order with their items; replaces the earlier ones.
    void setViewControllers(const QList<ViewController *> &controllers, const QList<TabBarItem> &items);
    QList<ViewController *> viewControllers() const;
    TabBarItem itemAt(int index) const { return m_items.value(index); }

    // The index of the shown screen in viewControllers(), or -1.
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    ViewController *selectedViewController() const;

    // The More list's navigation controller and its bar item.
    NavigationController *moreNavigationController();
    void setMoreItem(const TabBarItem &item);
    // Whether the More list is what is shown now.
    bool isShowingMoreList() const { return m_showingMoreList; }

    TabBarControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(TabBarControllerDelegate *delegate) { m_delegate.reset(delegate); }

    TabBar *tabBar() const { return m_bar; }

    void loadView() override;

private:
    class MoreList;

    bool hasMore() const { return m_controllers.size() > kMaxBarItems; }
    int barCount() const;
    void rebuildBar();
    void show(ViewController *controller);
    void barItemPressed(int index);
    void chooseFromMoreList(int index);
    void layout();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QList<QPointer<ViewController>> m_controllers;
    QList<TabBarItem> m_items;
    TabBarItem m_moreItem;
    int m_selected = -1;
    bool m_showingMoreList = false;
    QPointer<ViewController> m_shown;
    NavigationController *m_more = nullptr;
    MoreList *m_moreList = nullptr;
    TabBar *m_bar = nullptr;
    QWidget *m_content = nullptr;
    DelegatePointer<TabBarControllerDelegate> m_delegate;
};

} // namespace platform
