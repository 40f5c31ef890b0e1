#pragma once

#include "platform/ui/ViewController.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

class ActivityIndicatorView;


// The application's window, standing in for the phone's screen: it shows the root view
// controller's view over its whole area, keeps platform::Screen's bounds and orientation in step
// with its size (the bounds in portrait, the orientation landscape while the window is wider than
// tall), and shows the network activity indicator (a small spinner in its lower right corner)
// while HTTP requests run (platform::NetworkActivity). It can be resized freely. Where the
// platform draws with OpenGL it is composed with it from the start, so that a web page entering
// it keeps its native window (its place on screen and its picture).
class Window : public QMainWindow
{
    Q_OBJECT
public:
    // A phone's screen and a tablet's, in points.
    static constexpr QSize kPhoneSize{390, 844};
    static constexpr QSize kTabletSize{768, 1024};

    explicit Window(const QSize &size = kPhoneSize, QWidget *parent = nullptr);
    ~Window() override;

    // The size named by a device-size option value: "phone" or "tablet" (case-insensitive);
    // nullopt for anything else.
    static std::optional<QSize> sizeForDeviceName(const QString &name);
    // Sets the main screen's bounds (platform::Screen) from "--device-size phone|tablet" in the
    // arguments, else from the environment's KORVANE_DEVICE_SIZE; neither leaves them as they
    // are. An unknown name is reported in the log and ignored.
    static void configureDeviceSize(const QStringList &arguments);

    // The controller whose view fills the window. Not owned: the controller keeps its view,
    // which the window shows while both exist.
    ViewController *rootViewController() const { return m_root; }
    void setRootViewController(ViewController *controller);

    // Makes this the key window (the one that alerts and modal views cover) and shows it.
    void makeKeyAndVisible();
    static Window *keyWindow();

    ActivityIndicatorView *networkActivityIndicator() const { return m_spinner; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateScreen();
    void updateActivity(bool active);
    void placeBadge();
    void rootAppears();

    QPointer<ViewController> m_root;
    QWidget *m_badge = nullptr;
    ActivityIndicatorView *m_spinner = nullptr;
    bool m_rootAppeared = false;
};

} // namespace platform
