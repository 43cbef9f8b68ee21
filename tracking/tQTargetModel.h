// The tracked targets, one row per server ID in ascending order. A busy
// tracker only ever changes single rows: rows are found by bisection and an
// update signals one row, never a reset.
#pragma once

#include "pagebase/tReportData.h"

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QVector>

class tQTargetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 150;
    static constexpr int kColumns = 10;

    explicit tQTargetModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void Clear();
    // Server IDs of the model rows under these indexes, each once.
    QVector<int32_t> SelectedServerIds(const QModelIndexList& indexes) const;

    static int ColumnWidth(int column);
    static QString StateText(uint32_t state);
    static QString TimeText(int32_t seconds);

public slots:
    void UpdateTarget(tTargetPtr target);

private:
    struct tRow
    {
        tTargetPtr target;
        int updates = 0;
    };
    QVector<tRow> m_rows;
};
