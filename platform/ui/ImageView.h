#pragma once

#include "platform/ui/Image.h"

#include <QWidget>

namespace platform {

// Shows one image stretched over its bounds. It takes no mouse input.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    const Image &image() const { return m_image; }
    void setImage(const Image &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Image m_image;
};

} // namespace platform
