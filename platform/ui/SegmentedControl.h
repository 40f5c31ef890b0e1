#pragma once

#include "platform/ui/Image.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace platform {

// Bordered: the standard 44-point control in light, toolbar-like segments with a blue selected
// segment. Bar: the compact 30-point control of bars and table rows, selected in slate.
enum class SegmentedControlStyle { Bordered, Bar };

// A row of equally wide segments, each showing a title or an image, of which at most one is
// selected. A click (or the arrow keys while it has focus) selects an enabled segment and emits
// valueChanged(); setting the selection in code emits nothing. In momentary mode a segment
// shows selected only while pressed, and every click emits valueChanged().
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    // The selection when no segment is selected.
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(QWidget *parent = nullptr);
    // A control with one title segment per text, none selected.
    explicit SegmentedControl(const QStringList &titles, QWidget *parent = nullptr);

    int numberOfSegments() const { return int(m_segments.size()); }
    // Inserts a segment before `index` (an index past the end appends). The selected segment
    // stays selected.
    void insertSegmentWithTitle(const QString &title, int index, bool animated = false);
    void insertSegmentWithImage(const Image &image, int index, bool animated = false);
    // Removing the selected segment leaves none selected.
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();

    // A segment shows its image when it has one, else its title.
    QString titleForSegmentAtIndex(int index) const;
    void setTitle(const QString &title, int index);
    Image imageForSegmentAtIndex(int index) const;
    void setImage(const Image &image, int index);
    bool isEnabledForSegmentAtIndex(int index) const;
    void setEnabled(bool enabled, int index);
    using QWidget::setEnabled;

    // kNoSegment (-1) when none is selected; an index out of range selects none.
    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);

    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary);

    SegmentedControlStyle segmentedControlStyle() const { return m_style; }
    void setSegmentedControlStyle(SegmentedControlStyle style);

    // The segment under a point of the control, or kNoSegment.
    int segmentAt(const QPoint &point) const;
    // Where a segment lies in the control.
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;

signals:
    // The user selected a segment (in momentary mode: clicked one).
    void valueChanged(int selectedSegmentIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Segment
    {
        QString title;
        Image image;
        bool enabled = true;
    };
    void insertSegment(const Segment &segment, int index);
    void choose(int index);

    QList<Segment> m_segments;
    int m_selected = kNoSegment;
    int m_pressed = kNoSegment;
    bool m_pressInside = false;
    bool m_momentary = false;
    SegmentedControlStyle m_style = SegmentedControlStyle::Bordered;
};

} // namespace platform
