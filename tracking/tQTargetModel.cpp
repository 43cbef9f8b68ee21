#include "tracking/tQTargetModel.h"

#include <algorithm>
#include <cstdio>

using namespace Vesmar::RadarSDK;

namespace {

struct tColumn
{
    const char* header;
    int width;
    Qt::Alignment alignment;
};

const tColumn kColumns[tQTargetModel::kColumns] = {
    {"Updates", 55, Qt::AlignRight | Qt::AlignVCenter},
    {"ServerID", 65, Qt::AlignRight | Qt::AlignVCenter},
    {"ClientID", 60, Qt::AlignRight | Qt::AlignVCenter},
    {"State", 160, Qt::AlignHCenter | Qt::AlignVCenter},
    {"Range (m)", 85, Qt::AlignRight | Qt::AlignVCenter},
    {"Bearing (deg)", 85, Qt::AlignRight | Qt::AlignVCenter},
    {"Course (deg)", 85, Qt::AlignRight | Qt::AlignVCenter},
    {"Speed (m/s)", 85, Qt::AlignRight | Qt::AlignVCenter},
    {"CPA (m)", 80, Qt::AlignRight | Qt::AlignVCenter},
    {"TCPA", 85, Qt::AlignRight | Qt::AlignVCenter},
};

} // namespace

tQTargetModel::tQTargetModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_rows.reserve(kMaxRows);
}

int tQTargetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int tQTargetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

int tQTargetModel::ColumnWidth(int column)
{
    return column >= 0 && column < kColumns ? ::kColumns[column].width : 0;
}

QString tQTargetModel::StateText(uint32_t state)
{
    if (state <= 17) {
        const auto value = eTargetState(state);
        if (EnumAtIndex(value, EnumToIndex(value)) == value)
            if (const char* name = EnumCName(value))
                return QString::fromLatin1(name);
    }
    if (state == kTargetStateBad)
        return QStringLiteral("Bad-State");
    return QStringLiteral("Invalid State (%0)").arg(state);
}

QString tQTargetModel::TimeText(int32_t seconds)
{
    if (seconds < 0)
        return QStringLiteral("-") + TimeText(int32_t(-int64_t(seconds) > INT32_MAX ? INT32_MAX : -seconds));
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
    if (role != Qt::DisplayRole)
        return QVariant();
    const tRow& row = m_rows[index.row()];
    const tTarget& t = *row.target;
    switch (index.column()) {
    case 0: return row.updates;
    case 1: return t.serverID;
    case 2: return t.clientID;
    case 3: return StateText(t.state);
    case 4: return t.range_m;
    case 5: return t.bearing_ddeg / 10.0;
    case 6: return t.course_ddeg / 10.0;
    case 7: return t.speed_dmps / 10.0;
    case 8: return t.cpa_m;
    default: return TimeText(t.tcpa_s);
    }
}

QVariant tQTargetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return QString::fromLatin1(::kColumns[section].header);
    return QVariant();
}

void tQTargetModel::UpdateTarget(tTargetPtr target)
{
    if (!target)
        return;
    const int32_t id = target->serverID;
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), id,
                                     [](const tRow& row, int32_t key) { return row.target->serverID < key; });
    const int position = int(it - m_rows.begin());
    if (it != m_rows.end() && it->target->serverID == id) {
        it->target = target;
        it->updates += 1;
        emit dataChanged(index(position, 0), index(position, kColumns - 1));
        return;
    }
    if (m_rows.size() >= kMaxRows) {
        std::printf("Tracking: too many targets, ignoring target with ID %d\n", id);
        std::fflush(stdout);
        return;
    }
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(position, tRow{target, 0});
    endInsertRows();
}

void tQTargetModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QVector<int32_t> tQTargetModel::SelectedServerIds(const QModelIndexList& indexes) const
{
    QVector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() >= 0 && index.row() < m_rows.size() && !rows.contains(index.row()))
            rows.append(index.row());
    QVector<int32_t> ids;
    for (int row : rows)
        ids.append(m_rows[row].target->serverID);
    return ids;
}
