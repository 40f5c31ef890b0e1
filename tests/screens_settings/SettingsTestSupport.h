#pragma once

// The settings, bookmark and filter screens in a phone-sized window, presented modally inside a
// navigation controller from a plain screen, as the map screens present them.

#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>

namespace settings::test {

using korvane::test::spinUntil;

// A window whose root screen presents the screen under test in a navigation controller.
class PresentedScreen
{
public:
    ~PresentedScreen()
    {
        if (window)
            window->setRootViewController(nullptr);
        root.reset();
        window.reset();
    }

    // Presents `screen` (the presenter owns it from then on) and waits until it is in place.
    void present(platform::ViewController *screen)
    {
        window = std::make_unique<platform::Window>();
        root = std::make_unique<platform::ViewController>();
        window->setRootViewController(root.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        navigation = new platform::NavigationController(screen);
        bool shown = false;
        root->presentViewController(navigation, false, [&] { shown = true; });
        ASSERT_TRUE(spinUntil([&] { return shown; }));
    }

    bool dismissed() const { return !root->presentedViewController(); }

    // Saves a picture of the presented screen under the build's artifacts.
    void screenshot(const QString &name)
    {
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(QDir(korvane::test::artifactsDir()).filePath(name)));
    }

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::ViewController> root;
    platform::NavigationController *navigation = nullptr;
};

// The cell of a row, scrolled into view.
inline platform::TableViewCell *cellAt(platform::TableView *table, platform::IndexPath indexPath)
{
    table->scrollToRowAtIndexPath(indexPath, platform::TableViewScrollPosition::Middle, false);
    QCoreApplication::processEvents();
    return table->cellForRowAtIndexPath(indexPath);
}

// Clicks a switch the way a user does.
inline void click(platform::Switch *control)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

// Clicks a segment of a control.
inline void clickSegment(platform::SegmentedControl *control, int index)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
}

} // namespace settings::test
