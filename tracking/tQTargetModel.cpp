/*
 * Keeps one table row per server ID, sorted by that ID, and turns it into text, sort values and
 * tooltips for a view. UpdateTarget() finds the row by binary search and refreshes it, or inserts
 * a new one, evicting an ended row when the table is full. A target that has ended is stamped with
 * the time from m_clock and stays readable until a call to RemoveExpired() finds its hold time
 * used up. Latitude and longitude are not stored: data() works them out from the own ship's
 * position at each request.
 */
#include "tracking/tQTargetModel.h"

#include "ownship/tOwnShipSource.h"
#include "pagebase/OperatorUnits.h"

#include <algorithm>
#include <cstdio>
#include <utility>

using namespace Vesmar::RadarSDK;

namespace {

struct tColumn
{
    const char* header;
    int width;
    Qt::Alignment alignment;
};

// The order is the column numbering that data() switches on, so a column moved here must move
// there too. Headers are Latin-1 bytes, with \xb0 as the degree sign, and headerData() decodes
// them as such.
const tColumn kColumns[tQTargetModel::kColumns] = {
    {"Updates", 55, Qt::AlignRight | Qt::AlignVCenter},
    {"ServerID", 65, Qt::AlignRight | Qt::AlignVCenter},
    {"ClientID", 60, Qt::AlignRight | Qt::AlignVCenter},
    {"State", 160, Qt::AlignHCenter | Qt::AlignVCenter},
    {"Range", 85, Qt::AlignRight | Qt::AlignVCenter},
    {"Bearing (\xb0T)", 85, Qt::AlignRight | Qt::AlignVCenter},
    {"Course (\xb0T)", 85, Qt::AlignRight | Qt::AlignVCenter},
    {"Speed (kn)", 85, Qt::AlignRight | Qt::AlignVCenter},
    {"CPA", 80, Qt::AlignRight | Qt::AlignVCenter},
    {"TCPA", 85, Qt::AlignRight | Qt::AlignVCenter},
    {"Lat", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"Lon", 105, Qt::AlignRight | Qt::AlignVCenter},
};

} // namespace

tQTargetModel::tQTargetModel(QObject* parent, tMonotonicClock clock)
    : QAbstractTableModel(parent), m_clock(std::move(clock))
{
    // UpdateTarget() holds the table to kMaxRows, so reserving that many up front spares it
    // reallocation while it fills.
    m_rows.reserve(kMaxRows);
}

int tQTargetModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int tQTargetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

int tQTargetModel::ColumnWidth(int column)
{
    // The leading :: picks the table above; inside the class, plain kColumns is the column count.
    return column >= 0 && column < kColumns ? ::kColumns[column].width : 0;
}

QString tQTargetModel::StateText(uint32_t state)
{
    if (state <= 17) {
        const auto value = eTargetState(state);
        // A number counts as a state only if it survives the trip to an index and back; gaps in
        // the enumeration fall through to the texts below.
        if (EnumAtIndex(value, EnumToIndex(value)) == value)
            if (const char* name = EnumCName(value))
                return QString::fromLatin1(name);
    }
    if (state == kTargetStateBad)
        return QStringLiteral("Bad-State");
    return QStringLiteral("Invalid State (%0)").arg(state);
}

QString tQTargetModel::DistanceText(uint32_t metres)
{
    return OperatorUnits::DistanceText(metres);
}

QString tQTargetModel::SpeedText(uint32_t speed_dmps)
{
    return OperatorUnits::SpeedText(speed_dmps);
}

QString tQTargetModel::DegreesText(uint32_t ddeg)
{
    return OperatorUnits::DegreesText(ddeg);
}

QString tQTargetModel::TimeText(int32_t seconds)
{
    // Negative times are formatted as their magnitude behind a minus sign: -75 gives "-0:01:15".
    // INT32_MIN has no positive counterpart in 32 bits, so it is compared in 64 bits and clamped
    // to INT32_MAX.
    if (seconds < 0)
        return QStringLiteral("-") + TimeText(int32_t(-int64_t(seconds) > INT32_MAX ? INT32_MAX : -seconds));
    // Hours are neither padded nor wrapped at a day: 3725 gives "1:02:05" and 90000 gives
    // "25:00:00".
    return QStringLiteral("%0:%1:%2")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QVariant tQTargetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0
        || index.column() >= kColumns)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(::kColumns[index.column()].alignment);
    const tRow& row = m_rows[index.row()];
    if (role == Qt::ToolTipRole && index.column() == 3) {
        // An empty reason becomes a null QVariant, so a target without one shows no tooltip.
        const QString reason = EndReason(row.target->state);
        return reason.isEmpty() ? QVariant() : QVariant(reason);
    }
    if (role != Qt::DisplayRole && role != kSortRole)
        return QVariant();
    const tTarget& t = *row.target;
    // What the operator reads: distances in NM (metres below one), bearings
    // and courses true to a tenth of a degree, speeds in knots. The sort
    // role gives the plain numbers (metres, degrees, metres a second).
    const bool shown = role == Qt::DisplayRole;
    switch (index.column()) {
    case 0: return row.updates;
    case 1: return t.serverID;
    case 2: return t.clientID;
    case 3: return StateText(t.state);
    case 4: return shown ? QVariant(DistanceText(t.range_m)) : QVariant(t.range_m);
    // Angles and speeds arrive in tenths: 1234 sorts as 123.4 degrees. Dividing by 10.0 keeps the
    // fraction that an integer division would lose.
    case 5: return shown ? QVariant(DegreesText(t.trueBearing_ddeg)) : QVariant(t.trueBearing_ddeg / 10.0);
    case 6: return shown ? QVariant(DegreesText(t.course_ddeg)) : QVariant(t.course_ddeg / 10.0);
    case 7: return shown ? QVariant(SpeedText(t.speed_dmps)) : QVariant(t.speed_dmps / 10.0);
    case 8: return shown ? QVariant(DistanceText(t.cpa_m)) : QVariant(t.cpa_m);
    case 9: return shown ? QVariant(TimeText(t.tcpa_s)) : QVariant(t.tcpa_s);
    default: {
        double lat = 0;
        double lon = 0;
        // The target is known by range and bearing only, so its position is projected from the own
        // ship as seen now, not when the target was reported. If that yields no position, both
        // cells stay empty.
        const tOwnShipView own = tOwnShipSource::instance().View(m_clock());
        if (!own.PositionOf(t.range_m, t.trueBearing_ddeg / 10.0, lat, lon))
            return QVariant();
        if (index.column() == 10)
            return shown ? QVariant(OperatorUnits::LatitudeText(lat)) : QVariant(lat);
        return shown ? QVariant(OperatorUnits::LongitudeText(lon)) : QVariant(lon);
    }
    }
}

QVariant tQTargetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return QString::fromLatin1(::kColumns[section].header);
    return QVariant();
}

// Takes a new report for a target, identified by its server ID; a null pointer is ignored. Rows
// must stay in ascending ID order, since the binary search relies on it.
void tQTargetModel::UpdateTarget(tTargetPtr target)
{
    if (!target)
        return;
    const int32_t id = target->serverID;
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), id,
                                     [](const tRow& row, int32_t key) { return row.target->serverID < key; });
    // Kept as an index because removing a row further down invalidates the iterator.
    const int position = int(it - m_rows.begin());
    const bool ended = Ended(*target);
    if (it != m_rows.end() && it->target->serverID == id) {
        it->target = target;
        it->updates += 1;
        // endedAt_ms is -1 while the target lives. The first ended report sets it and later ones
        // leave it alone, so repeated reports don't prolong the hold; a report of the target alive
        // again clears it.
        if (!ended)
            it->endedAt_ms = -1;
        else if (it->endedAt_ms < 0)
            it->endedAt_ms = m_clock();
        emit dataChanged(index(position, 0), index(position, kColumns - 1));
        return;
    }
    int insertAt = position;
    if (m_rows.size() >= kMaxRows) {
        // Only ended rows may make way. When every row is still live, the new target is turned
        // away instead.
        const int oldest = OldestEndedRow();
        if (oldest < 0) {
            std::printf("Tracking: too many targets, ignoring target with ID %d\n", id);
            std::fflush(stdout);
            return;
        }
        RemoveRow(oldest);
        // Removing a row before the insertion point shifts that point down by one: with the oldest
        // at 2, an insertion at 5 becomes 4. If the removed row stood at or after it, nothing
        // shifts.
        if (oldest < insertAt)
            --insertAt;
    }
    beginInsertRows(QModelIndex(), insertAt, insertAt);
    // The update count starts at 0, so it counts the reports after the first. A target may arrive
    // already ended, such as a failed acquisition, and its hold then starts at once.
    m_rows.insert(insertAt, tRow{target, 0, ended ? m_clock() : -1});
    endInsertRows();
}

bool tQTargetModel::Ended(const tTarget& target)
{
    // Depends on the enumeration's order: every state numbered above ETargetConfirming counts as
    // ended, as does any target marked not valid.
    return target.valid == 0 || target.state > ETargetConfirming;
}

qint64 tQTargetModel::HoldTime_ms(uint32_t state)
{
    // A range test, so the failed acquisition states must stay contiguous between these two.
    // Everything else, including a target that ended by losing its valid mark, gets the ended
    // track's time.
    return state >= ETargetAcquireFailed && state <= ETargetAcquireFailedBadParameter ? kFailedAcquisitionHold_ms
                                                                                      : kEndedTrackHold_ms;
}

QString tQTargetModel::EndReason(uint32_t state)
{
    switch (state) {
    case ETargetLost: return QStringLiteral("Lost: the echo is gone");
    case ETargetLostOutOfRange: return QStringLiteral("Lost: out of range");
    case ETargetLostShadowed: return QStringLiteral("Lost: hidden behind land");
    case ETargetLostNotTransmitting: return QStringLiteral("Lost: the radar stopped transmitting");
    case ETargetAcquireFailed: return QStringLiteral("Not acquired: no echo at that point");
    case ETargetAcquireFailedOutOfRange: return QStringLiteral("Not acquired: out of range");
    case ETargetAcquireFailedShadowed: return QStringLiteral("Not acquired: hidden behind land");
    case ETargetAcquireFailedLand: return QStringLiteral("Not acquired: the point is on land");
    case ETargetAcquireFailedNotTransmitting: return QStringLiteral("Not acquired: the radar is not transmitting");
    case ETargetAcquireFailedDuplicate: return QStringLiteral("Not acquired: the echo is tracked already");
    case ETargetAcquireFailedTooMany: return QStringLiteral("Not acquired: the tracker is full");
    case ETargetAcquireFailedBadParameter: return QStringLiteral("Not acquired: bad bearing or target");
    case ETargetCancelled:
    case ETargetCancelledAll: return QStringLiteral("Cancelled");
    default: return QString();
    }
}

int tQTargetModel::OldestEndedRow() const
{
    // Returns -1 when no row has ended. On equal times the strict comparison keeps the earlier
    // row, which is the one with the lower server ID.
    int oldest = -1;
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].endedAt_ms >= 0 && (oldest < 0 || m_rows[row].endedAt_ms < m_rows[oldest].endedAt_ms))
            oldest = row;
    return oldest;
}

void tQTargetModel::RemoveRow(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.remove(row);
    endRemoveRows();
}

void tQTargetModel::RemoveExpired()
{
    const qint64 now = m_clock();
    // Backwards, so that the rows still to look at keep their positions.
    for (int row = m_rows.size() - 1; row >= 0; --row) {
        const tRow& entry = m_rows[row];
        // The hold is looked up from the latest state, so a row whose end state changes is
        // measured by the new state's time from the original end.
        if (entry.endedAt_ms >= 0 && now - entry.endedAt_ms >= HoldTime_ms(entry.target->state))
            RemoveRow(row);
    }
}

void tQTargetModel::Clear()
{
    // A reset rather than row removals: attached views drop their selection and persistent
    // indexes.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QVector<int32_t> tQTargetModel::SelectedServerIds(const QModelIndexList& indexes) const
{
    // A selection of whole rows brings one index per column, so rows are gathered without
    // duplicates, in order of first appearance. Stale indexes beyond the table are skipped. The
    // result holds IDs because row numbers shift as targets come and go.
    QVector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() >= 0 && index.row() < m_rows.size() && !rows.contains(index.row()))
            rows.append(index.row());
    QVector<int32_t> ids;
    for (int row : rows)
        ids.append(m_rows[row].target->serverID);
    return ids;
}
