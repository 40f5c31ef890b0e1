/*
 * Draws one search result row. A read-only, non-wrapping QTextEdit shows the value in grey, with
 * the typed phrase in black and underlined. A label below it shows the detail, and two image views
 * sit at either side. The constructor builds the widgets once. setData fills the text, the
 * controller sets the images, and layoutSubviews places everything from the content width.
 */
#include "screens/search/QUILSearchViewCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {

const QColor kGrey(149, 157, 172);

} // namespace

QUILSearchViewCell::QUILSearchViewCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier, parent)
{
    // A QTextEdit is used so that one part of the text can have its own format. The settings below
    // make it behave like a static label: no frame, scroll bars, wrapping, focus or document
    // margin, and a transparent background.
    m_labelTextView = new QTextEdit(contentView());
    m_labelTextView->setReadOnly(true);
    m_labelTextView->setFrameStyle(0);
    m_labelTextView->setAcceptRichText(false);
    m_labelTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_labelTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_labelTextView->setLineWrapMode(QTextEdit::NoWrap);
    // Mouse events pass through to the cell, so tapping the text still selects the row.
    m_labelTextView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_labelTextView->setFocusPolicy(Qt::NoFocus);
    m_labelTextView->viewport()->setAutoFillBackground(false);
    m_labelTextView->setStyleSheet(QStringLiteral("background: transparent"));
    m_labelTextView->document()->setDocumentMargin(0);

    m_detailLabel = new platform::Label(contentView());
    m_detailLabel->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), 12));
    m_detailLabel->setTextColor(kGrey);
    m_detailLabel->setHighlightedTextColor(Qt::white);
    m_detailLabel->setBackgroundColor(Qt::transparent);

    m_icon = new platform::ImageView(contentView());
    m_colorIcon = new platform::ImageView(contentView());
    setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
}

std::pair<int, int> QUILSearchViewCell::underlinedRange(const QString &value, const QString &phrase)
{
    // An empty phrase, or one longer than the value, cannot match, so nothing is underlined.
    if (phrase.isEmpty() || value.size() < phrase.size())
        return {-1, 0};
    // Both strings are lowered to compare case-insensitively. Example: value "G-ABCD" with phrase
    // "abc" gives at = 2 and the range (2, 3).
    const int at = int(value.toLower().indexOf(phrase.toLower()));
    return at < 0 ? std::pair<int, int>{-1, 0} : std::pair<int, int>{at, int(phrase.size())};
}

void QUILSearchViewCell::setData(const KVSearchResult &result, const QString &phrase)
{
    // Only a null detail or value stops this. An empty but non-null string is still shown.
    if (result.detail.isNull() || result.value.isNull())
        return;
    QTextDocument *document = m_labelTextView->document();
    document->setDefaultFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), 14));
    m_labelTextView->setPlainText(result.value);
    QTextCursor cursor(document);
    // The whole text is made grey first. The underlined format is then merged over the matched
    // range only.
    cursor.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setForeground(kGrey);
    cursor.setCharFormat(plain);
    const auto [start, length] = underlinedRange(result.value, phrase);
    if (start >= 0) {
        QTextCursor match(document);
        match.setPosition(start);
        match.setPosition(start + length, QTextCursor::KeepAnchor);
        QTextCharFormat underlined;
        underlined.setForeground(Qt::black);
        underlined.setFontUnderline(true);
        underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        match.mergeCharFormat(underlined);
    }
    m_detailLabel->setText(result.detail);
}

void QUILSearchViewCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    // The text starts at x = 35, after the colour icon at x = 10 to 24, and leaves 45 px free on
    // the right. Widths are clamped so they never go below zero in narrow cells.
    m_labelTextView->setGeometry(35, 3, std::max(0, w - 80), 20);
    m_detailLabel->setGeometry(35, 22, std::max(0, w - 80), 16);
    m_icon->setGeometry(w - 50, 0, 50, 44);
    m_colorIcon->setGeometry(10, 0, 14, 44);
}
