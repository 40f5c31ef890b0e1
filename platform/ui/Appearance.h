#pragma once

#include "platform/ui/Image.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointF>

#include <optional>

namespace platform {

// Which bar size an appearance value is for: the standard bars, or the compact bars of a phone
// held in landscape.
enum class BarMetrics { Default, LandscapePhone };

// The look of a bar's text: colour, shadow colour and shadow offset, and a font when one is
// given (otherwise the bar's own font stands).
struct TextAttributes
{
    std::optional<QFont> font;
    QColor textColor;
    QColor shadowColor;
    QPointF shadowOffset;

    friend bool operator==(const TextAttributes &, const TextAttributes &) = default;
};

// The application-wide look of bars, bar buttons, tab bars and switches, set once at start-up
// and read by those views whenever they lay themselves out or draw. Every value starts unset;
// an unset value leaves the view's built-in look. Main thread only.
//
// Button states are the ControlState bits of platform/ui/Button.h (normal 0, highlighted,
// disabled, selected).
class Appearance : public QObject
{
    Q_OBJECT
public:
    static Appearance &shared();

    // The metrics that bars use now: landscape-phone while the screen (platform::Screen) is in a
    // landscape orientation and is phone-sized (its short side below 600 points).
    static BarMetrics currentBarMetrics();

    // Navigation bar.
    void setNavigationBarBackgroundImage(const Image &image, BarMetrics metrics);
    // The value for the metrics, falling back to the default metrics' one (null when neither).
    Image navigationBarBackgroundImage(BarMetrics metrics) const;
    void setNavigationBarTitleTextAttributes(const TextAttributes &attributes);
    std::optional<TextAttributes> navigationBarTitleTextAttributes() const;
    // The line under the bar: unset draws the bar's own hairline, a null image draws none.
    void setNavigationBarShadowImage(const Image &image);
    std::optional<Image> navigationBarShadowImage() const;

    // Bar button items (the bordered buttons of a navigation bar).
    void setBarButtonBackgroundImage(const Image &image, unsigned state, BarMetrics metrics);
    // The value for the state and metrics; landscape metrics without their own value fall back
    // to the default metrics of the same state, then a state without any to the normal state.
    Image barButtonBackgroundImage(unsigned state, BarMetrics metrics) const;
    bool hasBarButtonBackgroundImage(unsigned state, BarMetrics metrics) const;
    void setBackButtonBackgroundImage(const Image &image, unsigned state, BarMetrics metrics);
    Image backButtonBackgroundImage(unsigned state, BarMetrics metrics) const;
    bool hasBackButtonBackgroundImage(unsigned state, BarMetrics metrics) const;
    void setBarButtonTitleTextAttributes(const TextAttributes &attributes, unsigned state);
    // Only the value set for exactly that state.
    std::optional<TextAttributes> barButtonTitleTextAttributes(unsigned state) const;

    // Tab bar.
    void setTabBarBackgroundImage(const Image &image);
    Image tabBarBackgroundImage() const;
    void setTabBarSelectionIndicatorImage(const Image &image);
    Image tabBarSelectionIndicatorImage() const;
    void setTabBarShadowImage(const Image &image);
    std::optional<Image> tabBarShadowImage() const;
    void setTabBarItemTitleTextAttributes(const TextAttributes &attributes, unsigned state);
    std::optional<TextAttributes> tabBarItemTitleTextAttributes(unsigned state) const;

    // Switches.
    void setSwitchOnTintColor(const QColor &color);
    QColor switchOnTintColor() const; // invalid when unset
    void setSwitchTintColor(const QColor &color);
    QColor switchTintColor() const; // invalid when unset
    // Whether the system's switches take a tint colour besides the on colour (systems 6.0 and
    // later, by DeviceInfo's system version).
    static bool switchesAcceptTintColor();

    // Whether nothing at all has been set.
    bool isEmpty() const;
    // Forgets every value (tests).
    void reset();

signals:
    // Any value changed; views that are already on screen restyle themselves.
    void changed();

private:
    Appearance() = default;
    static quint64 key(unsigned state, BarMetrics metrics);
    void touch();

    QHash<int, Image> m_navBackground;
    std::optional<TextAttributes> m_navTitle;
    std::optional<Image> m_navShadow;
    QHash<quint64, Image> m_barButton;
    QHash<quint64, Image> m_backButton;
    QHash<unsigned, TextAttributes> m_barButtonTitle;
    Image m_tabBackground;
    Image m_tabSelection;
    std::optional<Image> m_tabShadow;
    QHash<unsigned, TextAttributes> m_tabItemTitle;
    QColor m_switchOn;
    QColor m_switchTint;
    bool m_set = false;
};

} // namespace platform
