// The AIS targets as a table, one row per MMSI in ascending order. A refresh
// changes rows in place, inserts the new and removes the gone ones, never
// resets: a view's selection and scroll position survive it.
#pragma once

#include "ownship/tAisTargets.h"

#include <QAbstractTableModel>
#include <QVector>

class tQAisModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum eColumn
    {
        EMmsi,
        EName,
        ERange,
        EBearing,
        ECog,
        ESog,
        ECpa,
        ETcpa,
        EAge,
        EColumns
    };
    // The role the table sorts by: plain numbers where the display shows
    // units; an unknown value sorts after every known one.
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr int kMmsiRole = Qt::UserRole + 1;

    explicit tQAisModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The table as it stands at `now_ms` (the steady clock of heardAt_ms).
    void SetTargets(QVector<tAisTarget> targets, qint64 now_ms);
    // The row of `mmsi`, -1 when it is not in the table.
    int RowOf(uint32_t mmsi) const;
    const tAisTarget& Target(int row) const { return m_rows[row]; }

    // AIS's codes in words: "Cargo", "Under way using engine", …
    static QString ShipTypeText(int type);
    static QString NavStatusText(int status);

private:
    QVector<tAisTarget> m_rows;
    qint64 m_now_ms = 0;
};
