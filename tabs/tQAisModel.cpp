/*
 * Keeps a list of AIS targets sorted by MMSI and merges each new snapshot into it row by row.
 * SetTargets stores the snapshot's time along with the rows, because ages are worked out from it
 * whenever data is asked. data serves two forms of a cell, text for display and a number for
 * sorting, so a sorting proxy can order by value. RowOf relies on the same MMSI order that the
 * merge maintains.
 */
#include "tabs/tQAisModel.h"

#include "alarms/tAlarmMonitor.h"
#include "pagebase/OperatorUnits.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The order follows eColumn, since headerData indexes this table by section. The \xb0 byte is the
// Latin-1 degree sign, which is why the titles are read with fromLatin1.
const char* const kHeaders[tQAisModel::EColumns] = {
    "MMSI", "Name", "Range (NM)", "Bearing (\xb0T)", "COG (\xb0T)", "SOG (kn)", "CPA (NM)", "TCPA", "Age (s)",
};

// Gives a cell as rounded text when shown, or as the unrounded number for sorting: a bearing of
// 45.27 shows 45.3 but sorts as 45.27. A missing value shows blank and sorts as the largest
// double, which puts it last in ascending order.
QVariant Fixed(const std::optional<double>& value, double scale, int decimals, bool shown)
{
    if (!value)
        return shown ? QVariant(QString()) : QVariant(std::numeric_limits<double>::max());
    return shown ? QVariant(QString::number(*value * scale, 'f', decimals)) : QVariant(*value * scale);
}

} // namespace

tQAisModel::tQAisModel(QObject* parent) : QAbstractTableModel(parent) {}

int tQAisModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int tQAisModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : EColumns;
}

QVariant tQAisModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < EColumns)
        return QString::fromLatin1(kHeaders[section]);
    return QVariant();
}

QVariant tQAisModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= EColumns)
        return QVariant();
    const tAisTarget& t = m_rows[index.row()];
    switch (role) {
    case kMmsiRole: return qint64(t.mmsi);
    case Qt::TextAlignmentRole:
        return int((index.column() == EName ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return t.dangerous ? QVariant(QColor(255, 190, 190)) : QVariant();
    case Qt::ForegroundRole:
        // Danger is tested before loss here and in the tooltip, so a target that is both is
        // presented as dangerous.
        if (t.dangerous)
            return QColor(176, 0, 0);
        return t.lost ? QVariant(QColor(Qt::gray)) : QVariant();
    case Qt::ToolTipRole:
        if (t.dangerous)
            return QStringLiteral("Dangerous: CPA and TCPA within the limits");
        return t.lost ? QVariant(QStringLiteral("Lost: no position for a while")) : QVariant();
    // The display and sort roles are the two that go on to the column switch below; other roles
    // have been answered or get an empty value.
    case Qt::DisplayRole:
    case kSortRole: break;
    default: return QVariant();
    }
    const bool shown = role == Qt::DisplayRole;
    const double perNM = 1.0 / OperatorUnits::kMetresPerNM;
    switch (index.column()) {
    case EMmsi: return shown ? QVariant(QString::number(t.mmsi)) : QVariant(qint64(t.mmsi));
    case EName: return t.name;
    case ERange: return Fixed(t.range_m, perNM, 2, shown);
    case EBearing: return Fixed(t.bearing_deg, 1, 1, shown);
    case ECog: return Fixed(t.cog_deg, 1, 1, shown);
    case ESog: return Fixed(t.sog_kn, 1, 1, shown);
    case ECpa: return Fixed(t.cpa_m, perNM, 2, shown);
    case ETcpa:
        // An unknown time, or one wanted for sorting, takes the numeric path. A known one is
        // clamped to plus or minus 1e9 seconds before rounding, so that it fits the int32_t that
        // TcpaText is given.
        if (!t.tcpa_s || !shown)
            return Fixed(t.tcpa_s, 1, 0, shown);
        return tAlarmMonitor::TcpaText(int32_t(std::lround(std::clamp(*t.tcpa_s, -1e9, 1e9))));
    default: {
        // Whole seconds, rounded down: 2999 ms gives 2. A target heard after the stored time
        // counts as age 0 rather than negative.
        const qint64 age_s = std::max<qint64>(0, m_now_ms - t.heardAt_ms) / 1000;
        return shown ? QVariant(QString::number(age_s)) : QVariant(age_s);
    }
    }
}

void tQAisModel::SetTargets(QVector<tAisTarget> targets, qint64 now_ms)
{
    // The walk below compares the heads of two ascending lists, and RowOf does a binary search, so
    // both depend on this order.
    std::sort(targets.begin(), targets.end(),
              [](const tAisTarget& a, const tAisTarget& b) { return a.mmsi < b.mmsi; });
    // Set before any row signal goes out, because a proxy may read ages while it handles an
    // insertion.
    m_now_ms = now_ms;
    // One walk along both lists, in MMSI order: the view keeps what it
    // selected, by its persistent indexes.
    int row = 0;
    int next = 0;
    while (row < m_rows.size() || next < targets.size()) {
        // The smaller MMSI at the two heads decides the step: remove, insert or overwrite. With
        // rows 10, 20, 30 and targets 20, 25, 30, row 10 is removed, 20 is overwritten, 25 is
        // inserted before 30, and 30 is overwritten. Neighbouring removals or insertions are
        // gathered into one signal.
        if (next >= targets.size() || (row < m_rows.size() && m_rows[row].mmsi < targets[next].mmsi)) {
            int end = row + 1;
            while (end < m_rows.size() && (next >= targets.size() || m_rows[end].mmsi < targets[next].mmsi))
                ++end;
            // The last row is inclusive, hence end - 1. row itself stays put, as the rows behind
            // the gap move up into it.
            beginRemoveRows(QModelIndex(), row, end - 1);
            m_rows.remove(row, end - row);
            endRemoveRows();
        } else if (row >= m_rows.size() || m_rows[row].mmsi > targets[next].mmsi) {
            int end = next + 1;
            while (end < targets.size() && (row >= m_rows.size() || targets[end].mmsi < m_rows[row].mmsi))
                ++end;
            // The run holds end - next targets, so the last new row is row + (end - next) - 1.
            // These bounds must match the insertions that follow.
            beginInsertRows(QModelIndex(), row, row + end - next - 1);
            for (int i = next; i < end; ++i)
                m_rows.insert(row + i - next, targets[i]);
            endInsertRows();
            row += end - next;
            next = end;
        } else {
            m_rows[row++] = targets[next++];
        }
    }
    // Reported for the whole table, since a new time changes ages even where a target's own data
    // stayed the same.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, EColumns - 1));
}

// Binary search for the first row not below the MMSI; the equality test then tells a hit from a
// mere insertion point.
int tQAisModel::RowOf(uint32_t mmsi) const
{
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), mmsi,
                                     [](const tAisTarget& t, uint32_t key) { return t.mmsi < key; });
    return it != m_rows.cend() && it->mmsi == mmsi ? int(it - m_rows.cbegin()) : -1;
}

// Specific codes are matched first, then the tens digit: 52 gives "Tug (52)", 74 gives "Cargo
// (74)", and 38 matches neither and gives "Not available (38)". The code stays visible in the text
// either way.
QString tQAisModel::ShipTypeText(int type)
{
    const int tens = type / 10;
    QString text;
    switch (type) {
    case 30: text = QStringLiteral("Fishing"); break;
    case 31:
    case 32: text = QStringLiteral("Towing"); break;
    case 33: text = QStringLiteral("Dredging or underwater operations"); break;
    case 34: text = QStringLiteral("Diving operations"); break;
    case 35: text = QStringLiteral("Military operations"); break;
    case 36: text = QStringLiteral("Sailing"); break;
    case 37: text = QStringLiteral("Pleasure craft"); break;
    case 50: text = QStringLiteral("Pilot vessel"); break;
    case 51: text = QStringLiteral("Search and rescue vessel"); break;
    case 52: text = QStringLiteral("Tug"); break;
    case 53: text = QStringLiteral("Port tender"); break;
    case 54: text = QStringLiteral("Anti-pollution equipment"); break;
    case 55: text = QStringLiteral("Law enforcement"); break;
    case 58: text = QStringLiteral("Medical transport"); break;
    default:
        switch (tens) {
        case 2: text = QStringLiteral("Wing in ground"); break;
        case 4: text = QStringLiteral("High speed craft"); break;
        case 6: text = QStringLiteral("Passenger"); break;
        case 7: text = QStringLiteral("Cargo"); break;
        case 8: text = QStringLiteral("Tanker"); break;
        case 9: text = QStringLiteral("Other"); break;
        default: text = QStringLiteral("Not available"); break;
        }
    }
    return QStringLiteral("%1 (%2)").arg(text).arg(type);
}

// Codes 0 to 8 index the table and 14 is handled apart; the rest, negative ones included, keep
// their number, as in "Not defined (15)".
QString tQAisModel::NavStatusText(int status)
{
    static const char* const kTexts[] = {
        "Under way using engine", "At anchor", "Not under command", "Restricted manoeuvrability",
        "Constrained by her draught", "Moored", "Aground", "Engaged in fishing", "Under way sailing",
    };
    if (status >= 0 && status < int(sizeof kTexts / sizeof kTexts[0]))
        return QString::fromLatin1(kTexts[status]);
    if (status == 14)
        return QStringLiteral("AIS-SART active");
    return QStringLiteral("Not defined (%1)").arg(status);
}
