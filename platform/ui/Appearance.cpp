/*
 * Holds the app-wide appearance values in one lazily created shared object, using one store per
 * kind of value: hashes keyed by bar metrics or by control state for values that vary, and
 * std::optional or null/invalid values for single ones. Every setter stores its value and then
 * calls touch(), which marks the object as set and emits changed() so views on screen can restyle.
 * Getters for bar-button and back-button images fall back through lookupButtonImage; title
 * attributes only match an exact state. reset() clears everything and also emits changed().
 */
#include "platform/ui/Appearance.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {
constexpr qreal kPhoneShortSideLimit = 600;
}

Appearance &Appearance::shared()
{
    // Created on the first call and never deleted here; function-local static initialisation runs
    // only once even if first calls race.
    static Appearance *instance = new Appearance;
    return *instance;
}

BarMetrics Appearance::currentBarMetrics()
{
    const QRectF bounds = Screen::mainBounds();
    // Using the short side makes the size test independent of orientation; the orientation itself
    // comes from the status bar.
    const qreal shortSide = std::min(bounds.width(), bounds.height());
    if (isLandscape(Screen::statusBarOrientation()) && shortSide < kPhoneShortSideLimit)
        return BarMetrics::LandscapePhone;
    return BarMetrics::Default;
}

quint64 Appearance::key(unsigned state, BarMetrics metrics)
{
    // The control state fills the low 32 bits and the metrics flag sits at bit 32, so the two
    // never collide. For example, normal state (0) with LandscapePhone gives 1 << 32 = 4294967296,
    // while the same state with Default gives 0.
    return (quint64(metrics == BarMetrics::LandscapePhone ? 1 : 0) << 32) | state;
}

void Appearance::touch()
{
    // Fires on every set, even when the new value equals the old one, and m_set never goes back to
    // false except in reset().
    m_set = true;
    emit changed();
}

void Appearance::setNavigationBarBackgroundImage(const Image &image, BarMetrics metrics)
{
    m_navBackground.insert(int(metrics), image);
    touch();
}

Image Appearance::navigationBarBackgroundImage(BarMetrics metrics) const
{
    const auto it = m_navBackground.constFind(int(metrics));
    if (it != m_navBackground.constEnd())
        return *it;
    // value() yields a default-constructed, null Image when the default metrics have no entry
    // either.
    return m_navBackground.value(int(BarMetrics::Default));
}

void Appearance::setNavigationBarTitleTextAttributes(const TextAttributes &attributes)
{
    m_navTitle = attributes;
    touch();
}

std::optional<TextAttributes> Appearance::navigationBarTitleTextAttributes() const
{
    return m_navTitle;
}

void Appearance::setNavigationBarShadowImage(const Image &image)
{
    m_navShadow = image;
    touch();
}

std::optional<Image> Appearance::navigationBarShadowImage() const
{
    return m_navShadow;
}

namespace {

// The value for (state, metrics), else (state, default metrics), else the same two for the
// normal state: the state matters more than the size.
template <typename Key> Image lookupButtonImage(const QHash<quint64, Image> &table, unsigned state, BarMetrics metrics,
                                                Key key)
{
    // Tries the keys in this order: (state, metrics), (state, Default), (Normal, metrics),
    // (Normal, Default). For a highlighted LandscapePhone request with only a normal Default image
    // set, the first three miss and the fourth returns it. When state is already normal, the later
    // tries just repeat the earlier ones.
    for (unsigned s : {state, unsigned(ControlStateNormal)}) {
        for (BarMetrics m : {metrics, BarMetrics::Default}) {
            const auto it = table.constFind(key(s, m));
            if (it != table.constEnd())
                return *it;
        }
    }
    return {};
}

} // namespace

void Appearance::setBarButtonBackgroundImage(const Image &image, unsigned state, BarMetrics metrics)
{
    m_barButton.insert(key(state, metrics), image);
    touch();
}

Image Appearance::barButtonBackgroundImage(unsigned state, BarMetrics metrics) const
{
    return lookupButtonImage(m_barButton, state, metrics, &Appearance::key);
}

bool Appearance::hasBarButtonBackgroundImage(unsigned state, BarMetrics metrics) const
{
    // Unlike the getter, this checks only the exact key with no fallback, so it tells whether a
    // value was set for precisely this state and metrics.
    return m_barButton.contains(key(state, metrics));
}

void Appearance::setBackButtonBackgroundImage(const Image &image, unsigned state, BarMetrics metrics)
{
    m_backButton.insert(key(state, metrics), image);
    touch();
}

Image Appearance::backButtonBackgroundImage(unsigned state, BarMetrics metrics) const
{
    return lookupButtonImage(m_backButton, state, metrics, &Appearance::key);
}

bool Appearance::hasBackButtonBackgroundImage(unsigned state, BarMetrics metrics) const
{
    return m_backButton.contains(key(state, metrics));
}

void Appearance::setBarButtonTitleTextAttributes(const TextAttributes &attributes, unsigned state)
{
    m_barButtonTitle.insert(state, attributes);
    touch();
}

std::optional<TextAttributes> Appearance::barButtonTitleTextAttributes(unsigned state) const
{
    const auto it = m_barButtonTitle.constFind(state);
    // No fallback to the normal state here, unlike the button images.
    if (it == m_barButtonTitle.constEnd())
        return std::nullopt;
    return *it;
}

void Appearance::setTabBarBackgroundImage(const Image &image)
{
    m_tabBackground = image;
    touch();
}

Image Appearance::tabBarBackgroundImage() const
{
    return m_tabBackground;
}

void Appearance::setTabBarSelectionIndicatorImage(const Image &image)
{
    m_tabSelection = image;
    touch();
}

Image Appearance::tabBarSelectionIndicatorImage() const
{
    return m_tabSelection;
}

void Appearance::setTabBarShadowImage(const Image &image)
{
    m_tabShadow = image;
    touch();
}

std::optional<Image> Appearance::tabBarShadowImage() const
{
    // Kept as an optional, like the navigation shadow, so that "unset" stays distinct from "set to
    // a null image".
    return m_tabShadow;
}

void Appearance::setTabBarItemTitleTextAttributes(const TextAttributes &attributes, unsigned state)
{
    m_tabItemTitle.insert(state, attributes);
    touch();
}

std::optional<TextAttributes> Appearance::tabBarItemTitleTextAttributes(unsigned state) const
{
    const auto it = m_tabItemTitle.constFind(state);
    if (it == m_tabItemTitle.constEnd())
        return std::nullopt;
    return *it;
}

void Appearance::setSwitchOnTintColor(const QColor &color)
{
    m_switchOn = color;
    touch();
}

QColor Appearance::switchOnTintColor() const
{
    return m_switchOn;
}

void Appearance::setSwitchTintColor(const QColor &color)
{
    m_switchTint = color;
    touch();
}

QColor Appearance::switchTintColor() const
{
    return m_switchTint;
}

bool Appearance::switchesAcceptTintColor()
{
    // Compares against DeviceInfo's numeric system version, so every version from 6.0 upward
    // counts.
    return DeviceInfo::systemVersionNumber() >= 6.0;
}

bool Appearance::isEmpty() const
{
    return !m_set;
}

void Appearance::reset()
{
    m_navBackground.clear();
    m_navTitle.reset();
    m_navShadow.reset();
    m_barButton.clear();
    m_backButton.clear();
    m_barButtonTitle.clear();
    m_tabBackground = Image();
    m_tabSelection = Image();
    m_tabShadow.reset();
    m_tabItemTitle.clear();
    m_switchOn = QColor();
    m_switchTint = QColor();
    m_set = false;
    // Emitted even though nothing is set afterwards, so views already on screen go back to their
    // built-in look.
    emit changed();
}

} // namespace platform
