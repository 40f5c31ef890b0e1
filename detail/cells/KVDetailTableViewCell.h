#pragma once

#include "platform/ui/TableViewCell.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class KVDetailTableViewBackingView;
class KVDetailTypeLabel;
class KVDetailValueLabel;

// The base of the cells of the detail tables. Captions are set once when the cell is made,
// values arrive later as a list by position (setData), and each cell class answers its own
// height. The cell lays out its caption and value pairs from a table of fields.
class KVDetailTableViewCell : public platform::TableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 45;

    explicit KVDetailTableViewCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    // Lays the background out again and redraws it; subclasses put the values into their labels.
    virtual void setData(const QVariantList &values);
    void setShowSeparator(bool show);
    bool showsSeparator() const;
    static qreal height() { return kHeight; }
    // A value of a value list from an optional text (null when there is none, shown "N/A").
    static QVariant valueOf(const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); }

    // The value labels in their positions (what the cell shows, for tests and subclasses).
    const QList<KVDetailValueLabel *> &valueLabels() const { return m_values; }
    const QList<KVDetailTypeLabel *> &captionLabels() const { return m_captions; }

    void layoutSubviews() override;

protected:
    // One caption and value pair: its left edge and width as fractions of the cell's width, its
    // top in points; an inline field shows its value right of the caption on one line.
    struct Field
    {
        QString captionKey;
        qreal x = 0;
        qreal width = 1;
        qreal y = 0;
        bool inlineCaption = false;
    };
    void addFields(const QList<Field> &fields);
    void setFieldTop(int index, qreal y);
    void setFieldVisible(int index, bool visible);
    // The value at each position as plain text, "N/A" (localized) when missing or empty.
    void fillValues(const QVariantList &values);
    static QString textOf(const QVariant &value);

private:
    KVDetailTableViewBackingView *m_backing = nullptr;
    QList<Field> m_fields;
    QList<KVDetailTypeLabel *> m_captions;
    QList<KVDetailValueLabel *> m_values;
};
