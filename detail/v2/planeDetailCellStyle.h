#pragma once

#include <QColor>

class QWidget;
namespace platform {
class Label;
}

// The look shared by the rows of the single-table detail design.
namespace planeDetailCellStyle {

// Row backgrounds: the drawing's row and every other row.
inline const QColor kImageRowColor = QColor::fromRgbF(0.071f, 0.231f, 0.49f);
inline const QColor kRowColor = QColor::fromRgbF(0.031f, 0.149f, 0.275f);

// A caption (small, light blue-grey) or a value (white) label in the view.
platform::Label *makeCaption(QWidget *parent);
platform::Label *makeValue(QWidget *parent);

} // namespace planeDetailCellStyle
