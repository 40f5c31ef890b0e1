#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPainterPath;

namespace platform {

class ImageView;
class Label;

// The built-in layouts of a cell's labels:
// - Default: an optional image and one label (textLabel); no detailTextLabel.
// - Value1: textLabel on the left, detailTextLabel right-aligned in blue-grey on the right.
// - Value2: textLabel small, blue and right-aligned in a narrow column on the left, then
//   detailTextLabel left-aligned in dark text.
// - Subtitle: textLabel with detailTextLabel in smaller grey text on a second line.
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };

// What the cell shows at its right edge.
enum class TableViewCellAccessoryType {
    None,
    DisclosureIndicator,    // a grey chevron: a tap on the row opens more
    DetailDisclosureButton, // a round blue button: its own tap tells the delegate (accessoryButtonTapped)
    Checkmark,              // a blue check mark
};

// How a selected or highlighted cell looks: a blue or grey band, or no change.
enum class TableViewCellSelectionStyle { None, Blue, Gray };

// What editing a row offers: nothing or deletion.
enum class TableViewCellEditingStyle { None, Delete };

// One row of a TableView: a content view holding an optional image view and the labels of its
// style, an accessory (a built-in type or a view of the owner's), a background, and the looks of
// selection, editing (a delete control on the left, a reorder handle on the right) and a pending
// deletion (a red "Delete" button).
//
// Cells are made by the table's data source, usually after asking the table for one to reuse
// (TableView::dequeueReusableCellWithIdentifier) under the cell's reuseIdentifier. The table
// owns every cell it has been given. A cell that leaves the visible area is kept for reuse and
// gets prepareForReuse() before it is handed out again.
//
// Subclasses add their own views to contentView() and place them in layoutSubviews() after
// calling the base, which places the built-in parts.
class TableViewCell : public QWidget
{
    Q_OBJECT
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
    ~TableViewCell() override;

    TableViewCellStyle style() const { return m_style; }
    QString reuseIdentifier() const { return m_reuseIdentifier; }

    // The view holding the cell's content, inset for the editing controls and the accessory.
    QWidget *contentView() const { return m_contentView; }
    // The main label (made on first use).
    Label *textLabel();
    // The second label; null for the default style.
    Label *detailTextLabel();
    // The image at the left of the content (made on first use; shown while it holds an image,
    // at the image's size, centred vertically).
    ImageView *imageView();

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // A view of the owner's shown instead of the accessory type (a switch, a button). The cell
    // takes it; the view it replaces is deleted. Null removes it. Accessories hide while the
    // cell is in editing mode.
    QWidget *accessoryView() const { return m_accessoryView; }
    void setAccessoryView(QWidget *view);

    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style);

    // The fill behind the content where there is no background view: white by default;
    // transparent lets the table's background show.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // A view drawn behind everything instead of the built-in background, stretched over the
    // cell. The cell takes it; the view it replaces is deleted.
    QWidget *backgroundView() const { return m_backgroundView; }
    void setBackgroundView(QWidget *view);

    bool isSelected() const { return m_selected; }
    // The selected look (and the highlighted text colour of the labels). Animated, the band
    // fades out when the cell is deselected.
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    // The look of a row under a press that has not yet become a selection.
    virtual void setHighlighted(bool highlighted, bool animated = false);

    bool isEditing() const { return m_editing; }
    // The table sets this while it is in editing mode; the cell then shows the editing controls
    // that the table allowed for its row.
    virtual void setEditing(bool editing, bool animated = false);
    // Whether the red "Delete" button of a pending deletion shows.
    bool isShowingDeleteConfirmation() const { return m_confirmingDelete; }

    // Resets the cell for its next row: selection, highlight, editing look and a pending
    // deletion. Overrides call the base first. Texts, images and accessories stay as they were;
    // the data source sets them again.
    virtual void prepareForReuse();

    // Places the content view, the image view, the labels, the accessory and the editing
    // controls. Runs on every size change and after the table has configured the cell;
    // overrides call the base first.
    virtual void layoutSubviews();
    // Asks for layoutSubviews() on the next pass of the event loop.
    void setNeedsLayout();

    // Where the reorder handle sits (cell coordinates); empty while it is not shown.
    QRect reorderControlRect() const;
    // Where the delete control sits (cell coordinates); empty while it is not shown.
    QRect deleteControlRect() const;

signals:
    // The round accessory button was pressed (the table tells its delegate).
    void accessoryButtonTapped();
    // The red "Delete" button of a pending deletion was pressed (the table commits it).
    void deleteConfirmed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class TableView;

    // Where the cell sits in a group of a grouped table; plain tables use Plain.
    enum class GroupPosition { Plain, Top, Middle, Bottom, Single };
    struct TableLook
    {
        GroupPosition position = GroupPosition::Plain;
        bool separator = true;
        QColor separatorColor;
        qreal separatorInset = 0;
        bool deleteControl = false;
        bool reorderControl = false;
        bool indent = false;
        friend bool operator==(const TableLook &, const TableLook &) = default;
    };
    // Set by the table before the cell shows.
    void setTableLook(const TableLook &look);
    void setDeleteConfirmation(bool showing);

    QPainterPath shapePath() const;
    bool isLit() const;
    void updateOpaqueness();
    QString accessoryImageName(const QString &base) const;
    void updateLabelHighlight();
    void updateSelectionView(bool animated);
    void updateAccessory();
    void placeEditingControls(int &left, int &right);

    TableViewCellStyle m_style;
    QString m_reuseIdentifier;
    QWidget *m_contentView = nullptr;
    Label *m_textLabel = nullptr;
    Label *m_detailTextLabel = nullptr;
    ImageView *m_imageView = nullptr;
    TableViewCellAccessoryType m_accessoryType = TableViewCellAccessoryType::None;
    QPointer<QWidget> m_accessoryView;
    QWidget *m_builtinAccessory = nullptr;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Blue;
    QColor m_backgroundColor = Qt::white;
    QPointer<QWidget> m_backgroundView;
    QWidget *m_selectionView = nullptr;
    QWidget *m_separator = nullptr;
    ImageView *m_deleteControl = nullptr;
    ImageView *m_reorderControl = nullptr;
    QWidget *m_deleteButton = nullptr;
    TableLook m_look;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    bool m_confirmingDelete = false;
};

} // namespace platform
