/*
 * Finds numbered widgets by name and builds one record per row around them. Bind creates a first
 * record to learn the registered names, lets the first name fix the number of rows, and then hands
 * the records their widgets name by name.
 */
#include "fieldwidgets/tFieldTable.h"

#include <QRegularExpression>
#include <QWidget>

namespace {

constexpr int kMaxRows = 30;

} // namespace

QVector<QObject*> FindIndexedWidgets(QObject* container, const QString& base)
{
    // Anchoring and escaping keep the match exact: "spinTZWidth" finds "spinTZWidth_1" but not
    // "spinTZWidthMin_1".
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(base) + QStringLiteral("_\\d+$"));
    QVector<QObject*> rows;
    const QList<QWidget*> found = container->findChildren<QWidget*>(pattern, Qt::FindChildrenRecursively);
    for (QWidget* w : found) {
        const QString name = w->objectName();
        const int underscore = name.lastIndexOf(QLatin1Char('_'));
        if (underscore <= 0)
            continue;
        bool ok = false;
        const uint n = name.mid(underscore + 1).toUInt(&ok, 10);
        // Suffixes such as 0, 31 or one too large to parse are skipped and do not spoil the other
        // rows.
        if (!ok || n < 1 || n > uint(kMaxRows))
            continue;
        const int slot = int(n) - 1;
        if (rows.size() <= slot)
            rows.resize(slot + 1);
        rows[slot] = w;
    }
    // Suffixes 1 and 3 alone leave a null in slot 1, and the whole result is dropped.
    if (rows.contains(nullptr))
        return {};
    return rows;
}

void tFieldTableBase::Clear()
{
    m_columns.clear();
    m_records.clear();
}

bool tFieldTableBase::Bind(QObject* container, QObject* receiver)
{
    Clear();

    tFieldRegister first;
    m_records.push_back(CreateRecord(first));
    m_records.front()->fields = first.fields;

    for (int k = 0; k < first.names.size(); ++k) {
        const QString& name = first.names.at(k);
        const QVector<QObject*> found = FindIndexedWidgets(container, name);
        QVector<QWidget*> widgets;
        for (QObject* o : found)
            widgets.append(static_cast<QWidget*>(o));

        // With no widgets the loop adds nothing, so the check below compares 0 with the one
        // existing record and Bind fails.
        if (k == 0) {
            while (!widgets.isEmpty() && m_records.size() < static_cast<std::size_t>(widgets.size())) {
                tFieldRegister more;
                m_records.push_back(CreateRecord(more));
                m_records.back()->fields = more.fields;
            }
        }
        if (static_cast<std::size_t>(widgets.size()) != m_records.size()) {
            Clear();
            return false;
        }
        for (std::size_t i = 0; i < m_records.size(); ++i)
            m_records[i]->fields.at(static_cast<std::size_t>(k))->SetWidget(widgets[int(i)]);
        if (receiver)
            m_columns.push_back(first.fields.at(static_cast<std::size_t>(k))->CreateColumn(name, widgets));
    }

    for (std::size_t i = 0; i < m_records.size(); ++i)
        m_records[i]->index = static_cast<int>(i);

    // Connecting waits until all names have matched, so a failed Bind leaves the receiver unwired.
    // Columns were added one per name, hence the shared index k.
    if (receiver)
        for (std::size_t k = 0; k < m_columns.size(); ++k)
            if (first.connectTypes[k] != 0)
                m_columns[k]->Connect(receiver, first.connectTypes[k]);
    return true;
}
