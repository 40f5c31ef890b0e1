#pragma once

#include "platform/foundation/DelegatePointer.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Image.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {

class ActivityIndicatorView;
class Label;
class ProgressHUD;

// What a progress overlay tells the screen that shows it. Not owned (see DelegatePointer).
class ProgressHUDDelegate
{
public:
    virtual ~ProgressHUDDelegate() = default;
    // The overlay has gone (after its fade). The usual answer removes it: hud->deleteLater().
    virtual void hudWasHidden(ProgressHUD *hud) = 0;
};

// What the panel shows above its labels: a spinner, or a view of the owner's (a check or a
// cross image after a request).
enum class ProgressHUDMode { Indeterminate, CustomView };

// A progress overlay ("HUD") over a view: a dark rounded panel in the middle of the view with a
// spinner or a custom view, a label and a smaller details label. While it is shown (until its
// fade-out has finished) it covers the view and takes every mouse, wheel, touch and key event
// meant for the view or anything in it.
//
// The overlay is a child of the view and goes with it; its delayed hide and its callbacks never
// outlive it. After each hide it emits hidden() once and tells its delegate once; with
// removeFromSuperViewOnHide it then deletes itself.
class ProgressHUD : public QWidget
{
    Q_OBJECT
public:
    // An overlay over the view, not yet shown.
    explicit ProgressHUD(QWidget *view);
    ~ProgressHUD() override;

    // Makes an overlay over the view and shows it.
    static ProgressHUD *showHUDAddedTo(QWidget *view, bool animated);

    ProgressHUDMode mode() const { return m_mode; }
    void setMode(ProgressHUDMode mode);
    QString labelText() const;
    void setLabelText(const QString &text);
    QString detailsLabelText() const;
    void setDetailsLabelText(const QString &text);
    // The view shown in CustomView mode; the overlay takes it and deletes the one it replaces.
    QWidget *customView() const { return m_customView; }
    void setCustomView(QWidget *view);
    // An image at its own size as the custom view ("check.png", "x.png").
    void setCustomView(const Image &image);

    ProgressHUDDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(ProgressHUDDelegate *delegate) { m_delegate.reset(delegate); }

    bool removeFromSuperViewOnHide() const { return m_removeOnHide; }
    void setRemoveFromSuperViewOnHide(bool remove) { m_removeOnHide = remove; }

    // Shows the overlay (fading in when animated). Showing a shown overlay does nothing.
    void show(bool animated);
    // Hides it (fading out when animated); a pending delayed hide is dropped.
    void hide(bool animated);
    // Hides it after the delay (seconds, on the platform's timers), unless it is hidden before.
    void hide(bool animated, double afterDelay);
    // From show() until the hide has finished.
    bool isShowing() const { return m_shown; }

    // Where the panel lies in the overlay.
    QRect panelRect() const { return m_panel; }

signals:
    // The overlay has gone after a hide.
    void hidden();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void layoutPanel();
    void finishHide();
    void cancelDelayedHide();
    bool blocks(QObject *receiver) const;

    ProgressHUDMode m_mode = ProgressHUDMode::Indeterminate;
    ActivityIndicatorView *m_spinner = nullptr;
    Label *m_label = nullptr;
    Label *m_details = nullptr;
    QPointer<QWidget> m_customView;
    DelegatePointer<ProgressHUDDelegate> m_delegate;
    TimerPtr m_delayedHide;
    QRect m_panel;
    bool m_removeOnHide = false;
    bool m_shown = false;
    bool m_hiding = false;
};

} // namespace platform
