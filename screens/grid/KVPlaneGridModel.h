#pragma once

#include "core/model/QUILPlane.h"
#include "core/search/QUILGridColumn.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

// The plane list's rows for the grid view: one row per aircraft of the list, one column per
// grid column. Nothing is stored per cell: a cell's text is read from its aircraft when the
// view draws it, so the values shown are the aircraft's present ones while the rows (the list)
// stay as they were loaded.
class KVPlaneGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;

    explicit KVPlaneGridModel(QObject *parent = nullptr);

    void setColumns(std::vector<QUILGridColumn> columns);
    const std::vector<QUILGridColumn> &columns() const { return m_columns; }
    // Replaces the rows (a reset of the view).
    void setPlanes(std::vector<PlanePtr> planes);
    const std::vector<PlanePtr> &planes() const { return m_planes; }
    // The aircraft of a row of this list, or null outside it.
    PlanePtr planeAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QFont cellFont();

private:
    std::vector<QUILGridColumn> m_columns;
    std::vector<PlanePtr> m_planes;
};
