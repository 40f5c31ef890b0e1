#pragma once

class KVPopover;

// Told when a popover menu has finished closing.
class KVPopoverDelegate
{
public:
    virtual ~KVPopoverDelegate() = default;
    // Called once the closing fade has finished; the owner removes the menu.
    virtual void popoverDidClose(KVPopover *popover) = 0;
};
