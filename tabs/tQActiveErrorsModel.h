// The radar's active errors as a two-column table: code and description, in
// the order the radar reported them.
#pragma once

#include "pagebase/tReportData.h"

#include <QAbstractTableModel>
#include <QVector>

#include <cstdint>

class tQActiveErrorsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum eColumn
    {
        kCode = 0,
        kDescription = 1,
        kColumns = 2,
    };
    static const int kColumnWidths[kColumns];

    explicit tQActiveErrorsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    void UpdateData(tActiveErrorsData::tPtr errors);
    void ClearData();

private:
    QVector<uint32_t> m_Errors;
};
