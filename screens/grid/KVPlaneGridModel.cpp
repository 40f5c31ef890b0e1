/*
 * Feeds a Qt table view from two vectors, the grid columns and the aircraft, and each setter
 * resets the whole model so the view asks for everything again. Display text is not stored: data()
 * reads it from the aircraft's feed row at draw time, formatted by the column's field under the
 * current measure setting. The other roles give data cells and header cells one shared look, with
 * light cells and a dark header.
 */
#include "screens/grid/KVPlaneGridModel.h"

#include "core/settings/kvSettingsManager.h"
#include "platform/ui/Fonts.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

const QColor kDataBackground(255, 255, 255);
const QColor kDataText(64, 64, 64);
const QColor kHeaderBackground(64, 64, 64);
const QColor kHeaderText(255, 255, 255);

// The look of a cell for a role: left aligned, its colours, the list font.
QVariant cellLook(int role, const QColor &background, const QColor &text)
{
    // Roles other than these four return an empty value, leaving the view's defaults in place.
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        return QBrush(background);
    case Qt::ForegroundRole:
        return QBrush(text);
    case Qt::FontRole:
        return KVPlaneGridModel::cellFont();
    default:
        return {};
    }
}

} // namespace

KVPlaneGridModel::KVPlaneGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void KVPlaneGridModel::setColumns(std::vector<QUILGridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void KVPlaneGridModel::setPlanes(std::vector<PlanePtr> planes)
{
    beginResetModel();
    m_planes = std::move(planes);
    endResetModel();
}

KVPlaneGridModel::PlanePtr KVPlaneGridModel::planeAt(int row) const
{
    // A negative row or one past the end gives null, so callers can pass view rows unchecked.
    if (row < 0 || std::size_t(row) >= m_planes.size())
        return nullptr;
    return m_planes[std::size_t(row)];
}

int KVPlaneGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent asks for children, and there are none.
    return parent.isValid() ? 0 : int(m_planes.size());
}

int KVPlaneGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QFont KVPlaneGridModel::cellFont()
{
    return platform::Fonts::fontWithName(QStringLiteral("Collator"), 14);
}

QVariant KVPlaneGridModel::data(const QModelIndex &index, int role) const
{
    // A column outside the list gives nothing; the row is checked below through planeAt.
    if (!index.isValid() || std::size_t(index.column()) >= m_columns.size())
        return {};
    // Every role but display gets the cell look, even for rows past the end.
    if (role != Qt::DisplayRole)
        return cellLook(role, kDataBackground, kDataText);
    const PlanePtr plane = planeAt(index.row());
    if (!plane)
        return {};
    const QUILGridColumn::Field field = m_columns[std::size_t(index.column())].referenceObject();
    const int measureType = kvSettingsManager::sharedInstance().MeasureType();
    // The text is made inside readRow from the aircraft's current feed row, so a redraw shows
    // updated values without a model reset.
    return plane->readRow([&](const FeedRow &row) { return QUILGridColumn::displayText(row, field, measureType); });
}

QVariant KVPlaneGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only column headers have data; row headers stay empty.
    if (orientation != Qt::Horizontal || section < 0 || std::size_t(section) >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[std::size_t(section)].columnTitle();
    return cellLook(role, kHeaderBackground, kHeaderText);
}

Qt::ItemFlags KVPlaneGridModel::flags(const QModelIndex &index) const
{
    // Cells are enabled but neither selectable nor editable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
