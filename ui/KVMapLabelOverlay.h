#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A pill-shaped label over a map or content area, optionally with an icon before its text,
// drawn on a horizontally stretched background. It takes no input.
class KVMapLabelOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit KVMapLabelOverlay(const QRect &frame, QWidget *parent = nullptr);
    ~KVMapLabelOverlay() override;

    void setText(const QString &text);
    void setImage(const platform::Image &image);

    platform::Label *textLabel() const { return m_textLabel; }
    void setTextLabel(platform::Label *label) { m_textLabel = label; }
    platform::ImageView *imageView() const { return m_imageView; }
    void setImageView(platform::ImageView *view) { m_imageView = view; }

    // The pill drawn behind the text, in the overlay's coordinates.
    QRectF pillRect() const;

    void layoutSubviews();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<platform::Label> m_textLabel;
    QPointer<platform::ImageView> m_imageView;
};
