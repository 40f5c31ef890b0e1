#pragma once

#include "platform/foundation/Timer.h"

#include <QString>
#include <QWidget>

namespace platform {

class ImageView;
class Label;

// The kinds of panel, with the platform's numbers: 0 an information (blue), 1 a notice or
// warning (amber), 2 an error (red).
enum class InformationPanelType { Information = 0, Notice = 1, Error = 2 };

// A drop-down information panel: a band across the top of a view with an icon, a bold title and
// a subtitle (plain text, as many lines as it has), that slides down from under the view's top
// edge (or from a given line, below a toolbar), stays for a while and slides back up. A click on
// it sends it away early. A view shows one panel at a time: a new one sends the one shown away.
// The panel is a child of the view, goes with it, and deletes itself once it has gone.
class InformationPanel : public QWidget
{
    Q_OBJECT
public:
    // Shows a panel in the view. `hideAfter` in seconds; 0 or less keeps it until it is clicked
    // or hidden. `top` is the line in the view that it drops from.
    static InformationPanel *showPanelInView(QWidget *view, InformationPanelType type, const QString &title,
                                             const QString &subtitle, double hideAfter, int top = 0);
    // The panel the view shows now, or null.
    static InformationPanel *panelInView(const QWidget *view);

    InformationPanelType type() const { return m_type; }
    QString title() const;
    QString subtitle() const;
    double hideAfter() const { return m_hideAfter; }

    // Slides the panel away; it is deleted afterwards.
    void hidePanel();

signals:
    // The panel has gone (it is deleted right after).
    void hidden();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ~InformationPanel() override;
    InformationPanel(QWidget *view, InformationPanelType type, const QString &title, const QString &subtitle,
                     double hideAfter, int top);
    int layoutContent(int width);

    InformationPanelType m_type;
    double m_hideAfter;
    int m_top;
    ImageView *m_icon = nullptr;
    Label *m_title = nullptr;
    Label *m_subtitle = nullptr;
    TimerPtr m_timer;
    bool m_leaving = false;
};

} // namespace platform
