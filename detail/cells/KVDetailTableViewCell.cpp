/*
 * Implements the shared detail cell: a backing view as its background, plus caption and value
 * label pairs that subclasses declare through addFields. Fields, captions and values are three
 * lists kept at the same index, so index i in setFieldTop, setFieldVisible and fillValues means
 * the i-th field added. layoutSubviews places each pair from its field's fractions and top, while
 * the base setData only refreshes the background.
 */
#include "detail/cells/KVDetailTableViewCell.h"

#include "detail/cells/KVDetailTableViewBackingView.h"
#include "detail/cells/KVDetailTypeLabel.h"
#include "detail/cells/KVDetailValueLabel.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"

#include <QFontMetrics>

KVDetailTableViewCell::KVDetailTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier, parent)
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    m_backing = new KVDetailTableViewBackingView;
    setBackgroundView(m_backing);
}

void KVDetailTableViewCell::setData(const QVariantList &)
{
    // The backing view is resized to the whole cell before it is redrawn.
    m_backing->setGeometry(rect());
    m_backing->update();
}

void KVDetailTableViewCell::setShowSeparator(bool show)
{
    m_backing->setDrawSeparator(show);
}

bool KVDetailTableViewCell::showsSeparator() const
{
    return m_backing->drawSeparator();
}

void KVDetailTableViewCell::addFields(const QList<Field> &fields)
{
    for (const Field &field : fields) {
        // Inline pairs get a 12-point caption and a 13-point value, stacked pairs 11 and 14; every
        // caption is its localized key followed by a colon.
        auto *caption = new KVDetailTypeLabel(field.inlineCaption ? 12 : 11, contentView());
        caption->setText(platform::format(QStringLiteral("%@:"), platform::localized(field.captionKey)));
        auto *value = new KVDetailValueLabel(field.inlineCaption ? 13 : 14, contentView());
        m_fields.append(field);
        m_captions.append(caption);
        m_values.append(value);
    }
    setNeedsLayout();
}

void KVDetailTableViewCell::setFieldTop(int index, qreal y)
{
    // Out-of-range indexes are ignored here and in setFieldVisible.
    if (index < 0 || index >= m_fields.size())
        return;
    m_fields[index].y = y;
    setNeedsLayout();
}

void KVDetailTableViewCell::setFieldVisible(int index, bool visible)
{
    if (index < 0 || index >= m_fields.size())
        return;
    m_captions[index]->setVisible(visible);
    m_values[index]->setVisible(visible);
}

QString KVDetailTableViewCell::textOf(const QVariant &value)
{
    // Null and empty values both show N/A, but a value such as 0 keeps its text "0".
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isEmpty() ? platform::localized(QStringLiteral("N/A")) : text;
}

void KVDetailTableViewCell::fillValues(const QVariantList &values)
{
    // Positions past the end of values give an invalid QVariant, so those labels show N/A; extra
    // values are ignored.
    for (int i = 0; i < m_values.size(); ++i)
        m_values[i]->setText(textOf(values.value(i)));
}

void KVDetailTableViewCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field &f = m_fields[i];
        // Fractions become points with a 10-point left margin and 14 points taken off the width.
        // For example, x 0.5 and width 0.5 in a 320-wide cell give left 170 and width 146. An
        // inline value takes whatever the caption's text width plus 4 leaves, never less than 0.
        const int left = int(f.x * w) + 10;
        const int width = int(f.width * w) - 14;
        if (f.inlineCaption) {
            const int captionWidth = QFontMetrics(m_captions[i]->font()).horizontalAdvance(m_captions[i]->text()) + 4;
            m_captions[i]->setGeometry(left, int(f.y), captionWidth, 18);
            m_values[i]->setGeometry(left + captionWidth, int(f.y), std::max(0, width - captionWidth), 18);
        } else {
            m_captions[i]->setGeometry(left, int(f.y), width, 14);
            m_values[i]->setGeometry(left, int(f.y) + 14, width, 18);
        }
    }
}
