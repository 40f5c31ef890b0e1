#pragma once

#include <QWidget>

// The white background of a detail cell with the patterned separator along its bottom edge.
class KVDetailTableViewBackingView : public QWidget
{
    Q_OBJECT

public:
    explicit KVDetailTableViewBackingView(QWidget *parent = nullptr);

    bool drawSeparator() const { return m_drawSeparator; }
    void setDrawSeparator(bool draw);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_drawSeparator = true;
};
