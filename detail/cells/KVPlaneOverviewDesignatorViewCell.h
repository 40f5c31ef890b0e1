#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

#include <QStringList>

namespace platform {
class Label;
}

// The code-share designators of a flight, one per line (up to fifteen); no row without any.
class KVPlaneOverviewDesignatorViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr int kMaxLines = 15;

    explicit KVPlaneOverviewDesignatorViewCell(QWidget *parent = nullptr);

    // [designator list]
    void setData(const QVariantList &values) override;
    static qreal heightWithData(const QStringList &designators);

    QStringList visibleLines() const;
    void layoutSubviews() override;

private:
    QList<platform::Label *> m_lines;
};
