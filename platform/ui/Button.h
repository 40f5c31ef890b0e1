#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/UIGeometry.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace platform {

class ImageView;
class Label;

// Control states; highlighted and selected combine.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

enum class ControlEvent { TouchDown, TouchUpInside };

// A button keeps its content mode (UIGeometry.h) for the owner; it draws its background
// stretched to its bounds in every mode.

// The platform's push button: a title, an image and a background image for each control state
// (a state without its own value shows the normal one), title colours and title shadow
// colours per state, and target-action pairs sent on a press released inside. The title label
// and the image view are child views that layoutSubviews() places; subclasses move them after
// the default layout. Every action goes out through sendAction(), which subclasses may wrap.
class Button : public QWidget
{
    Q_OBJECT
public:
    using Action = std::function<void(Button *)>;

    explicit Button(QWidget *parent = nullptr);
    ~Button() override;

    // Attaches an action; it is dropped if the target object goes away. A null target means an
    // action with no owner to outlive.
    void addTarget(QObject *target, Action action, ControlEvent event = ControlEvent::TouchUpInside);
    void removeAllTargets();

    void setTitle(const QString &title, unsigned state);
    QString titleForState(unsigned state) const;
    QString currentTitle() const { return titleForState(state()); }

    void setTitleColor(const QColor &color, unsigned state);
    QColor titleColorForState(unsigned state) const;
    void setTitleShadowColor(const QColor &color, unsigned state);
    QColor titleShadowColorForState(unsigned state) const;

    void setImage(const Image &image, unsigned state);
    Image imageForState(unsigned state) const;
    Image currentImage() const;

    void setBackgroundImage(const Image &image, unsigned state);
    Image backgroundImageForState(unsigned state) const;
    Image currentBackgroundImage() const { return backgroundImageForState(state()); }

    Label *titleLabel() const { return m_titleLabel; }
    ImageView *imageView() const { return m_imageView; }

    unsigned state() const;
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    bool showsTouchWhenHighlighted() const { return m_showsTouch; }
    void setShowsTouchWhenHighlighted(bool shows);
    bool adjustsImageWhenHighlighted() const { return m_adjustsHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return m_adjustsDisabled; }
    void setAdjustsImageWhenDisabled(bool adjusts);

    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets &insets);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode) { m_contentMode = mode; }

    // Places the image view and the title label; runs after every size or content change.
    virtual void layoutSubviews();
    void setNeedsLayout();
    void layoutIfNeeded();

    // Sends every action attached to the event, through sendAction().
    void sendActionsForControlEvents(ControlEvent event);

signals:
    void touchUpInside();

protected:
    // Sends one action to its target. Overrides do their work and then call this.
    virtual void sendAction(const Action &action, QObject *target);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Target
    {
        ControlEvent event;
        QPointer<QObject> target;
        bool hasTarget;
        Action action;
    };
    template <typename T> static T lookup(const QHash<unsigned, T> &table, unsigned state);
    void applyState();

    QHash<unsigned, QString> m_titles;
    QHash<unsigned, QColor> m_titleColors;
    QHash<unsigned, QColor> m_shadowColors;
    QHash<unsigned, Image> m_images;
    QHash<unsigned, Image> m_backgrounds;
    std::vector<Target> m_targets;
    Label *m_titleLabel = nullptr;
    ImageView *m_imageView = nullptr;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_tracking = false;
    bool m_showsTouch = false;
    bool m_adjustsHighlighted = true;
    bool m_adjustsDisabled = true;
    bool m_layoutPending = false;
    EdgeInsets m_titleInsets;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
};

} // namespace platform
