// Binds the copies of a group of controls, one copy per row, to records: the
// designer names the copies with a common base and a row suffix
// ("spinTZRangeStart_1", "spinTZRangeStart_2"); a record type registers one
// tFieldWidget member per base name; Bind creates one record per row, gives
// each its row's widgets and, with a receiver, one column per name whose
// indexed signal reaches the receiver's slot named after the control
// (TZRangeStart_valueChanged(int index, int value)).
#pragma once

#include "fieldwidgets/tFieldColumn.h"
#include "fieldwidgets/tFieldRegister.h"
#include "fieldwidgets/tFieldWidget.h"

#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QObject;

// What a record type begins with. Its constructor takes an iFieldRegister&
// and registers its tFieldWidget members there, in member order.
struct tFieldRecord
{
    virtual ~tFieldRecord() = default;
    std::vector<iFieldWidget*> fields; // this record's registered members, in registration order
    int index = 0;                      // row number, from 0
};

// The widgets below the container named base + "_" + n, n from 1 to 30, at
// slot n - 1 (suffix 1 first). Empty when the numbering has a gap.
QVector<QObject*> FindIndexedWidgets(QObject* container, const QString& base);

class iFieldTable
{
public:
    virtual ~iFieldTable() = default;
    virtual std::unique_ptr<tFieldRecord> CreateRecord(iFieldRegister& reg) = 0;
};

class tFieldTableBase : public iFieldTable
{
public:
    // Rebuilds the table from the widgets below the container. The first
    // registered name decides the number of rows; every other name must have
    // as many. On any mismatch the table is left empty and false returned.
    // A null receiver binds the widgets but creates no columns.
    bool Bind(QObject* container, QObject* receiver);
    void Clear();

    int RowCount() const { return static_cast<int>(m_records.size()); }
    const std::vector<std::unique_ptr<iFieldColumn>>& Columns() const { return m_columns; }

protected:
    std::vector<std::unique_ptr<iFieldColumn>> m_columns;
    std::vector<std::unique_ptr<tFieldRecord>> m_records;
};

template <typename T> class tFieldTable : public tFieldTableBase
{
public:
    std::unique_ptr<tFieldRecord> CreateRecord(iFieldRegister& reg) override { return std::make_unique<T>(reg); }

    // Row i's record; i below RowCount().
    T& Record(int i) const { return static_cast<T&>(*m_records.at(static_cast<std::size_t>(i))); }
};
