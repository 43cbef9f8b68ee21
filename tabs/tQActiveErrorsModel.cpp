/*
 * Presents the error codes of the latest report to a table view. UpdateData replaces the list
 * inside a model reset, and data turns a code into text when a view asks for it, as hex digits and
 * as the SDK's name for it. The raw codes are the one thing stored, so the text cannot drift from
 * them.
 */
#include "tabs/tQActiveErrorsModel.h"

#include <QRVClient/tRadarEnums.h>

#include <QCoreApplication>

const int tQActiveErrorsModel::kColumnWidths[kColumns] = {80, 100};

tQActiveErrorsModel::tQActiveErrorsModel(QObject* parent) : QAbstractTableModel(parent) {}

int tQActiveErrorsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_Errors.size();
}

int tQActiveErrorsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kColumns);
}

QVariant tQActiveErrorsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_Errors.size())
        return QVariant();
    const uint32_t type = m_Errors.at(index.row());
    if (role == Qt::DisplayRole) {
        // Upper case is applied to the padded digits before the prefix is joined on, so code
        // 0x1a2b reads 0x00001A2B with a small x.
        if (index.column() == kCode)
            return QStringLiteral("0x") + QStringLiteral("%1").arg(type, 8, 16, QLatin1Char('0')).toUpper();
        if (index.column() == kDescription)
            return QString::fromLatin1(Vesmar::RadarSDK::EnumCName(Vesmar::RadarSDK::eErrorType(type)));
    }
    if (role == Qt::TextAlignmentRole)
        return int(index.column() == kCode ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    return QVariant();
}

QVariant tQActiveErrorsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == kCode)
        return QCoreApplication::translate("TabErrors", "Code");
    if (section == kDescription)
        return QCoreApplication::translate("TabErrors", "Description");
    return QVariant();
}

void tQActiveErrorsModel::UpdateData(tActiveErrorsData::tPtr errors)
{
    // A reset makes attached views drop their selection and indexes. A null report empties the
    // table, as ClearData does.
    beginResetModel();
    m_Errors = errors ? errors->errorTypes : QVector<uint32_t>();
    endResetModel();
}

void tQActiveErrorsModel::ClearData()
{
    beginResetModel();
    m_Errors.clear();
    endResetModel();
}
