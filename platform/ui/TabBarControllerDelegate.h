#pragma once

namespace platform {

class TabBarController;
class ViewController;

// What a tab bar controller tells about the user's choices. Held without ownership.
class TabBarControllerDelegate
{
public:
    virtual ~TabBarControllerDelegate() = default;
    // The user chose a tab (from the bar or from the More list).
    virtual void didSelectViewController(TabBarController *, ViewController *) {}
};

} // namespace platform
