/*
 * Shows a flight's code-share designators as up to fifteen stacked value labels under an inline
 * "Codeshares" caption. The field's own value label is hidden, because the lines made here show
 * the values instead. setData shows one line per designator and hides the rest, and heightWithData
 * gives the row height for a list.
 */
#include "detail/cells/KVPlaneOverviewDesignatorViewCell.h"

#include "detail/cells/KVDetailValueLabel.h"

#include <cmath>

KVPlaneOverviewDesignatorViewCell::KVPlaneOverviewDesignatorViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("DesignatorViewCell"), parent)
{
    contentView()->setAttribute(Qt::WA_NoSystemBackground);
    addFields({{QStringLiteral("Codeshares"), 0, 1, 5, true}});
    valueLabels()[0]->hide();
    for (int i = 0; i < kMaxLines; ++i) {
        auto *line = new KVDetailValueLabel(13, contentView());
        line->hide();
        m_lines.append(line);
    }
}

qreal KVPlaneOverviewDesignatorViewCell::heightWithData(const QStringList &designators)
{
    if (designators.isEmpty())
        return 0;
    // An empty list gives no row; for example, three designators give 28 + 48 = 76.
    return std::floor(28 + 16 * designators.size());
}

void KVPlaneOverviewDesignatorViewCell::setData(const QVariantList &values)
{
    const QStringList list = values.value(0).toStringList();
    // An empty list leaves the lines as they were.
    if (!list.isEmpty()) {
        for (int i = 0; i < kMaxLines; ++i) {
            const bool shown = i < list.size();
            if (shown)
                m_lines[i]->setText(list[i]);
            m_lines[i]->setVisible(shown);
        }
    }
    KVDetailTableViewCell::setData(values);
}

QStringList KVPlaneOverviewDesignatorViewCell::visibleLines() const
{
    QStringList out;
    for (platform::Label *line : m_lines)
        if (!line->isHidden())
            out.append(line->text());
    return out;
}

void KVPlaneOverviewDesignatorViewCell::layoutSubviews()
{
    // Line i sits at y 22 + 16i, so the third line is at 54 and the fifteenth at 246.
    KVDetailTableViewCell::layoutSubviews();
    // Clipped to the cell: the lines past its height stay out of sight.
    for (int i = 0; i < m_lines.size(); ++i)
        m_lines[i]->setGeometry(20, 22 + 16 * i, contentView()->width() - 30, 16);
}
