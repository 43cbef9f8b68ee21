// The tracked targets, one row per server ID in ascending order. A busy
// tracker only ever changes single rows: rows are found by bisection and an
// update signals one row, never a reset.
//
// A track that has ended (lost, cancelled, or an acquisition that failed)
// stays for a while so that the operator reads why, then leaves: a failed
// acquisition after 30 s, any other ending after 60 s. When the table is
// full, the row that ended first makes room for a new target; a live target
// is never pushed out.
//
// Its last two columns place each track on the chart (latitude and
// longitude) from own ship's position and the track's range and true
// bearing; empty while own ship's position is not known.
#pragma once

#include "alarms/MonotonicClock.h"
#include "pagebase/tReportData.h"

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QVector>

class tQTargetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 150;
    static constexpr int kColumns = 12;
    // The role the table sorts by: plain numbers where the display shows units.
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr qint64 kFailedAcquisitionHold_ms = 30000;
    static constexpr qint64 kEndedTrackHold_ms = 60000;

    explicit tQTargetModel(QObject* parent = nullptr, tMonotonicClock clock = SteadyClock());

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
    // "850 m" below a nautical mile, "1.62 NM" from one.
    static QString DistanceText(uint32_t metres);
    // Knots to a tenth, from tenths of a metre a second.
    static QString SpeedText(uint32_t speed_dmps);
    // Degrees to a tenth, from tenths of a degree.
    static QString DegreesText(uint32_t ddeg);
    // Whether a report ends its track (any state but the four live ones).
    static bool Ended(const Vesmar::RadarSDK::tTarget& target);
    // How long a row stays after its track ended in this state.
    static qint64 HoldTime_ms(uint32_t state);
    // Why a track ended, in words; empty for a live track.
    static QString EndReason(uint32_t state);

    // Removes the rows whose hold time has passed; the tab runs it every second.
    void RemoveExpired();

public slots:
    void UpdateTarget(tTargetPtr target);

private:
    struct tRow
    {
        tTargetPtr target;
        int updates = 0;
        qint64 endedAt_ms = -1; // when the track's ending was first reported; -1 live
    };
    // The ended row that ended first, -1 when every row is live.
    int OldestEndedRow() const;
    void RemoveRow(int row);

    tMonotonicClock m_clock;
    QVector<tRow> m_rows;
};
