#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/Label.h"

// A warning banner of one or two lines, 33 pt high, that fits its width to its text and
// centres itself in its superview. A dismissable banner hides on a tap and remembers it.
class KVMapWarningOverlay : public QWidget
{
    Q_OBJECT
public:
    // Only the frame's origin is used: the banner is 250 x 33 until its text is set.
    explicit KVMapWarningOverlay(const QRect &frame, QWidget *parent = nullptr);

    void setText(const QString &text);

    platform::Label *textLabel() const { return m_textLabel; }
    void setTextLabel(platform::Label *label) { m_textLabel = label; }
    bool dismissableByTap() const { return m_dismissableByTap; }
    void setDismissableByTap(bool dismissable) { m_dismissableByTap = dismissable; }
    bool hasBeenDismissed() const { return m_hasBeenDismissed; }
    void setHasBeenDismissed(bool dismissed) { m_hasBeenDismissed = dismissed; }

    void handleTap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<platform::Label> m_textLabel;
    bool m_dismissableByTap = false;
    bool m_hasBeenDismissed = false;
    bool m_pressed = false;
};
