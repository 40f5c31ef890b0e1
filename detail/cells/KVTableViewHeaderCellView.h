#pragma once

#include <QWidget>

namespace platform {
class ImageView;
class Label;
}

// The section header of the detail tables: the separator artwork with a centred title.
class KVTableViewHeaderCellView : public QWidget
{
    Q_OBJECT

public:
    explicit KVTableViewHeaderCellView(const QRect &frame, QWidget *parent = nullptr);

    platform::Label *textLabel() const { return m_textLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    platform::ImageView *m_background = nullptr;
    platform::Label *m_textLabel = nullptr;
};
