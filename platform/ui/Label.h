#pragma once

#include "platform/ui/UIGeometry.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QWidget>

namespace platform {

// A text label: plain text (never rich text) in one font and colour, with an optional text
// shadow, aligned within its frame and centred vertically like the platform's label. It takes
// no mouse input; presses go to whatever holds it.
class Label : public QWidget
{
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    QFont font() const { return QWidget::font(); }
    void setFont(const QFont &font);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    // The colour used while the label is highlighted (a selected table row); invalid keeps the
    // text colour.
    QColor highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(const QColor &color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // An invalid colour means no shadow.
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color);
    QPointF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QPointF &offset);

    // Horizontal alignment: Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);

    // 0 means as many lines as fit.
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_lineBreak; }
    void setLineBreakMode(LineBreakMode mode);

    // Background fill; transparent by default.
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);

    // The size the text needs at most within the given size.
    QSizeF sizeThatFits(const QSizeF &size) const;

    // A one-line text wider than the label is drawn in a smaller font, down to the minimum
    // size (in pixels, as the fonts are sized), before it is cut. Off by default.
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    qreal minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(qreal size);
    // The font the text is drawn in at the label's present width: font(), or a smaller one
    // when it shrinks to fit.
    QFont drawnFont() const;
    // Whether the text, as drawn at the label's present size, is cut (elided or left without
    // its last lines).
    bool isTruncated() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawText(class QPainter &painter, const QRectF &rect, const QColor &color, const QFont &font) const;

    QString m_text;
    QColor m_textColor = Qt::black;
    QColor m_highlightedTextColor;
    bool m_highlighted = false;
    QColor m_shadowColor;
    QPointF m_shadowOffset{0, -1};
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_lines = 1;
    LineBreakMode m_lineBreak = LineBreakMode::TruncateTail;
    QColor m_background = Qt::transparent;
    bool m_adjustsFontSize = false;
    qreal m_minimumFontSize = 0;
};

} // namespace platform
