#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {

// Hides a visible top-level window's change of native window from the user.
//
// The first web page (or any widget drawn into a texture) that enters a window drawn in software
// makes Qt replace the window's native window with one it composes with OpenGL. Between the old
// native window's end and the new one's first composed frame, which takes from a tenth of a second
// to a second without a GPU, the window's area shows black. While that change runs, a borderless
// window above it shows the picture the window had just before; it goes once the new native window
// has drawn its first frame (and after two seconds at most, whatever happens).
//
// The cover takes no input and no focus. Nothing is shown for a window that is hidden or not on
// screen, while the application shuts down, or on Wayland (where an application cannot place a
// window over another).
class NativeWindowCover : public QObject
{
    Q_OBJECT
public:
    // Watches `window`, a top-level widget whose native window exists. Owned by the window.
    explicit NativeWindowCover(QWidget *window);
    ~NativeWindowCover() override;

    // How long the cover stays at most (kLongestCoverMs unless set), and after the new native
    // window's first frame.
    static constexpr int kLongestCoverMs = 2000;
    static constexpr int kAfterFirstFrameMs = 50;
    void setLongestCoverMs(int ms) { m_longestCoverMs = ms; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void coverWindow();
    // The window is drawing its first frame in its new native window.
    void uncoverAfterFirstFrame();
    void uncover();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_cover;
    bool m_replaced = false; // the new native window exists
    bool m_drawn = false;    // and has been asked to draw
    int m_longestCoverMs = kLongestCoverMs;
};

} // namespace platform
