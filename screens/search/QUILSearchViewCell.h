#pragma once

#include "core/search/KVSearchResult.h"
#include "platform/ui/TableViewCell.h"

class QTextEdit;

namespace platform {
class ImageView;
class Label;
}

// One row of the search results: the matched value with the typed part underlined, the detail
// line under it, the narrow kind icon at the left and the aircraft's marker or the airport image
// at the right.
class QUILSearchViewCell : public platform::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("SearchViewCell");

    explicit QUILSearchViewCell(QWidget *parent = nullptr);

    // Shows the result for the phrase typed. A result without a detail or a value leaves the
    // row as it was.
    void setData(const KVSearchResult &result, const QString &phrase);

    platform::ImageView *icon() const { return m_icon; }
    platform::ImageView *colorIcon() const { return m_colorIcon; }
    QTextEdit *labelTextView() const { return m_labelTextView; }
    platform::Label *detailLabel() const { return m_detailLabel; }

    // The part of the value drawn underlined for a phrase: where the lower-cased phrase first
    // occurs in the lower-cased value, or an empty range (start -1).
    static std::pair<int, int> underlinedRange(const QString &value, const QString &phrase);

protected:
    void layoutSubviews() override;

private:
    QTextEdit *m_labelTextView = nullptr;
    platform::Label *m_detailLabel = nullptr;
    platform::ImageView *m_icon = nullptr;
    platform::ImageView *m_colorIcon = nullptr;
};
