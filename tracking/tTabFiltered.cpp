/*
 * Builds a page of buttons, a target table and value labels, and refills it from each tracker
 * snapshot. Every UpdateFilteredTargets call fills a new item model, swaps it into the table and
 * deletes the old one, while m_rowServerIDs maps the new rows back to server IDs. The selection
 * slot turns a chosen row into m_selectedServerID, which Acquire and Cancel send to the client and
 * the next snapshot uses to select the same target again. Each model brings its own selection
 * model, so the slot must be connected afresh after every swap.
 */
#include "tracking/tTabFiltered.h"
#include "tracking/tQTargetModel.h"

#include "fieldwidgets/ConnectByName.h"
#include "tracking/PageWidgets.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Vesmar::RadarSDK;
using namespace PageWidgets;

namespace {

// Lower-case hex, padded to at least two digits: 7 gives "07" and 10 gives "0a". The width is a
// minimum, so 0x1ff stays "1ff".
QString Hex2(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

QString OneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// Same order as the cells array in UpdateFilteredTargets. A column added, moved or removed here
// must change there too, and columns 4 and 5 are also addressed by number where the first widths
// are set.
const char* const kFilteredColumns[] = {"Index",        "ServerID",      "ClientID",     "Status",
                                "Acquired",     "Flags",         "CPA (m)",      "TCPA (s)",
                                "Distance (m)", "Bearing (deg)", "Course (deg)", "Speed (m/s)"};
constexpr int kColumnCount = int(sizeof(kFilteredColumns) / sizeof(kFilteredColumns[0]));

} // namespace

// The widgets must exist before ConnectByName can find them. The buttons' object names without
// "push" match the slot names, as in pushFilteredCancel and FilteredCancel_clicked, so renaming
// one side alone breaks the link. The page stays disabled until OnConnected brings a client.
tTabFiltered::tTabFiltered(QObject* parent, QWidget* page) : QObject(parent), m_page(page)
{
    BuildPage();
    m_page->setEnabled(false);
    ConnectByName(true, this, m_page);
}

// Uses both the table and the page, so the page must still exist when this object goes. The slot
// is detached before the model is emptied, so that the change cannot call back into an object
// being destroyed.
tTabFiltered::~tTabFiltered()
{
    if (m_table->model()) {
        ConnectSelection(false);
        m_model->clear();
    }
    ConnectByName(false, this, m_page);
}

void tTabFiltered::BuildPage()
{
    QWidget* p = m_page;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Push(p, QStringLiteral("pushFilteredAcquire"), QStringLiteral("Acquire"),
                            QStringLiteral("Acquire the selected target (by severID)")));
    buttons->addWidget(Push(p, QStringLiteral("pushFilteredCancel"), QStringLiteral("Cancel"),
                            QStringLiteral("Cancel the selected target")));
    buttons->addWidget(Push(p, QStringLiteral("pushFilteredClear"), QStringLiteral("Clear"),
                            QStringLiteral("Clear all alarms from the display")));
    buttons->addStretch();

    m_table = new QTableView(p);
    m_table->setObjectName(QStringLiteral("widgetRankingTable"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* totals = new QGridLayout;
    // Puts a caption in column 0 and an empty label in column 1, and returns the latter for the
    // snapshots to fill. The trailing underscore in a caption's name keeps it distinct from its
    // value label.
    auto line = [&](int row, const char* captionName, const char* caption, const char* valueName) {
        totals->addWidget(Label(p, QString::fromLatin1(captionName), QString::fromLatin1(caption)), row, 0);
        QLabel* value = Label(p, QString::fromLatin1(valueName), QString());
        totals->addWidget(value, row, 1);
        return value;
    };
    m_total = line(0, "labelFilteredTotal_", "Total:", "labelFilteredTotal");
    m_acquired = line(1, "labelFilteredManual_", "Acquired:", "labelFilteredAcquired");
    m_sequence = line(2, "labelFilteredSequence_", "Sequence Number:", "labelFilteredSequence");
    totals->addWidget(Label(p, QStringLiteral("labelFilteredOwnVessel"), QStringLiteral("Own Vessel -")), 3, 0);
    m_heading = line(4, "labelFilteredHeading_", "  Heading:", "labelFilteredHeading");
    m_course = line(5, "labelFilteredCourse_", "   Course:", "labelFilteredCourse");
    m_speed = line(6, "labelFilteredSpeed_", "   Speed:", "labelFilteredSpeed");
    m_adjustments = line(7, "labelFilteredAdjustments_", "   Adjustments:", "labelFilteredAdjustments");
    // The empty row 8 takes the spare height, which keeps the lines above it together at the top.
    totals->setRowStretch(8, 1);
    totals->setColumnMinimumWidth(1, 160);

    auto* body = new QHBoxLayout;
    body->addWidget(m_table, 1);
    body->addLayout(totals);

    // A page that already has a box layout gets these parts appended; a page without a layout gets
    // a vertical one.
    auto* column = qobject_cast<QBoxLayout*>(p->layout());
    if (!column)
        column = new QVBoxLayout(p);
    column->addLayout(buttons);
    column->addLayout(body, 1);
}

// A null client leaves the page disabled, just as a disconnect does.
void tTabFiltered::OnConnected(tTargetTrackingClient* client)
{
    m_client = client;
    m_page->setEnabled(client != nullptr);
}

// Forgets the client so that no button can use it after the connection ends. The last snapshot and
// its selection stay on display.
void tTabFiltered::OnDisconnected()
{
    m_page->setEnabled(false);
    m_client = nullptr;
}

// ---------------------------------------------------------------- value texts

QString tTabFiltered::HeadingTypeText(unsigned type)
{
    switch (type) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("Magnetic");
    case 2: return QStringLiteral("True");
    default: return QStringLiteral("Invalid Heading Type (0x%1)").arg(Hex2(type));
    }
}

QString tTabFiltered::SpeedReferenceText(unsigned type)
{
    switch (type) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("Ground");
    case 2: return QStringLiteral("Water");
    default: return QStringLiteral("Invalid CS Reference Type (0x%1)").arg(Hex2(type));
    }
}

// Both names can appear: 0x03 gives "Antenna Offset, Vessel Size". Other bits are ignored, so 0x04
// alone reads "none".
QString tTabFiltered::AdjustmentsText(unsigned flags)
{
    QStringList names;
    if (flags & 0x01)
        names << QStringLiteral("Antenna Offset");
    if (flags & 0x02)
        names << QStringLiteral("Vessel Size");
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

QString tTabFiltered::StatusText(unsigned status)
{
    switch (status) {
    case 0: return QStringLiteral("Unknown");
    case 1: return QStringLiteral("Detecting");
    case 2: return QStringLiteral("Confirmed");
    case 3: return QStringLiteral("Trend");
    case 4: return QStringLiteral("Steady");
    case 5: return QStringLiteral("Lost");
    case 6: return QStringLiteral("Canceled");
    default: return QStringLiteral("Invalid Status (0x%1)").arg(Hex2(status));
    }
}

// Walks the low eight bits from the lowest up. Bits 4 to 7 are zones 0 to 3, so 0x21 gives
// "Manual, Auto Zone 1". With no bit set the text is empty.
QString tTabFiltered::SourcesText(unsigned sources)
{
    QStringList names;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!(sources & (1u << bit)))
            continue;
        switch (bit) {
        case 0: names << QStringLiteral("Manual"); break;
        case 1: names << QStringLiteral("Auto Danger"); break;
        case 2:
        case 3: names << QStringLiteral("Unknown (0x%1)").arg(Hex2(bit)); break;
        default: names << QStringLiteral("Auto Zone %1").arg(bit - 4); break;
        }
    }
    return names.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- snapshot

void tTabFiltered::UpdateFilteredTargets(const tTTFilteredTargets& snapshot)
{
    m_total->setText(QString::number(snapshot.size()));
    m_acquired->setText(QString::number(snapshot.AcquiredTargetCount()));
    m_sequence->setText(QString::number(snapshot.ScanNumber()));
    // Heading, course and speed arrive in tenths: a heading of 1234 with type 2 reads "123.4 deg,
    // True".
    m_heading->setText(QStringLiteral("%1 deg, %2")
                           .arg(OneDecimal(snapshot.VesselHeading_ddeg() / 10.0),
                                HeadingTypeText(snapshot.VesselHeadingType())));
    m_course->setText(QStringLiteral("%1 deg").arg(OneDecimal(snapshot.VesselCourse_ddeg() / 10.0)));
    m_speed->setText(QStringLiteral("%1 m/s, %2")
                         .arg(OneDecimal(snapshot.VesselSpeed_dmps() / 10.0),
                              SpeedReferenceText(snapshot.VesselCSReferenceType())));
    m_adjustments->setText(AdjustmentsText(snapshot.TargetAdjustments()));

    const int rows = int(snapshot.size());
    // The table is the parent, so the last model goes with it. Earlier ones are deleted below, or
    // one would pile up with every snapshot.
    auto* model = new QStandardItemModel(rows, kColumnCount, m_table);
    QStringList headers;
    for (const char* h : kFilteredColumns)
        headers << QString::fromLatin1(h);
    model->setHorizontalHeaderLabels(headers);
    m_rowServerIDs.clear();
    int reselect = -1;
    for (int i = 0; i < rows; ++i) {
        const tTTFilteredTarget t = snapshot[std::size_t(i)];
        QStringList flags;
        if (t.IsConsideredDangerous())
            flags << QStringLiteral("Dangerous");
        if (t.IsConsideredInteresting())
            flags << QStringLiteral("Interesting");
        // Stored for every row without exception, so that entry i belongs to row i;
        // Table_selectionChanged looks the ID up by row number.
        m_rowServerIDs.push_back(t.ServerID());
        if (t.ServerID() == m_selectedServerID)
            reselect = i;

        // Filled by the three calls below. Velocity yields speed before course while the table
        // shows course first, so match the cells to the column titles and not to the call order.
        uint32_t cpa_dm = 0, distance_dm = 0;
        int16_t tcpa_s = 0;
        uint16_t bearing_ddeg = 0, speed_dmps = 0, course_ddeg = 0;
        t.CPA(cpa_dm, tcpa_s);
        t.Position(distance_dm, bearing_ddeg);
        t.Velocity(speed_dmps, course_ddeg);
        // The status is cut to its low byte, so an invalid one prints exactly two hex digits.
        // Lengths come in decimetres: 1234 shows as 123.4 m.
        const QString cells[kColumnCount] = {
            QString::number(i),
            QString::number(t.ServerID()),
            QString::number(t.ClientID()),
            StatusText(unsigned(t.Status()) & 0xFFu),
            SourcesText(t.AcquisitionSources()),
            flags.join(QStringLiteral(", ")),
            OneDecimal(cpa_dm / 10.0),
            tQTargetModel::TimeText(tcpa_s),
            OneDecimal(distance_dm / 10.0),
            OneDecimal(bearing_ddeg / 10.0),
            OneDecimal(course_ddeg / 10.0),
            OneDecimal(speed_dmps / 10.0),
        };
        for (int c = 0; c < kColumnCount; ++c)
            model->setItem(i, c, new QStandardItem(cells[c]));
    }

    const bool firstModel = m_table->model() == nullptr;
    QItemSelectionModel* oldSelection = m_table->selectionModel();
    QStandardItemModel* oldModel = m_model;
    // setModel gives the view a new selection model but does not delete the old one. The old pair
    // is therefore fetched beforehand and deleted only after the swap, since the view uses it
    // until then. On the first snapshot both pointers are null and the deletes do nothing.
    m_table->setModel(model);
    m_model = model;
    m_table->verticalHeader()->hide();
    delete oldSelection;
    delete oldModel;
    // Widths are fitted for the first model only, so later snapshots do not refit columns that the
    // operator has resized.
    if (firstModel) {
        m_table->resizeColumnsToContents();
        // The first snapshot often holds no acquired or flagged target yet:
        // leave room for the usual texts of those two columns all the same.
        const QFontMetrics metrics = m_table->fontMetrics();
        const int padding = 2 * metrics.averageCharWidth();
        const struct { int column; const char* text; } room[] = {{4, "Auto Zone 0"}, {5, "Interesting"}};
        for (const auto& r : room)
            m_table->setColumnWidth(r.column, std::max(m_table->columnWidth(r.column),
                                                       metrics.horizontalAdvance(QString::fromLatin1(r.text)) + padding));
    }

    // Done before the slot is connected, so this selection does not run Table_selectionChanged;
    // m_selectedServerID already holds the right ID. If the target has left the list the ID
    // becomes 0, and the buttons no longer act on it.
    if (reselect >= 0)
        m_table->selectRow(reselect);
    else
        m_selectedServerID = 0;
    ConnectSelection(true);
}

// Works on the table's current selection model, which is null until the first snapshot. The unique
// connection keeps a repeated connect from running the slot twice per change.
void tTabFiltered::ConnectSelection(bool connect)
{
    QItemSelectionModel* selection = m_table->selectionModel();
    if (!selection)
        return;
    if (connect)
        QObject::connect(selection, &QItemSelectionModel::selectionChanged, this,
                         &tTabFiltered::Table_selectionChanged, Qt::UniqueConnection);
    else
        QObject::disconnect(selection, &QItemSelectionModel::selectionChanged, this,
                            &tTabFiltered::Table_selectionChanged);
}

// An empty selection means that the row was deselected. With single selection of whole rows, all
// new indexes share one row, so the first is enough. A row outside the ID list counts as no
// selection.
void tTabFiltered::Table_selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty()) {
        m_selectedServerID = 0;
        return;
    }
    const int row = indexes.first().row();
    m_selectedServerID = row >= 0 && std::size_t(row) < m_rowServerIDs.size() ? m_rowServerIDs[std::size_t(row)] : 0;
}

// ---------------------------------------------------------------- buttons

void tTabFiltered::FilteredAcquire_clicked(bool)
{
    // Server ID 0 stands for "nothing selected", so it is never sent.
    if (m_client && m_selectedServerID != 0)
        m_client->Acquire(m_selectedServerID, 0u);
}

void tTabFiltered::FilteredCancel_clicked(bool)
{
    if (m_client && m_selectedServerID != 0)
        m_client->Cancel(m_selectedServerID);
}

void tTabFiltered::FilteredClear_clicked(bool)
{
    if (!m_table->model())
        return;
    // The slot stays detached until the next snapshot installs a new model and connects it again.
    // Clearing also drops the column headers, which that snapshot sets anew; the totals beside the
    // table are left as they are.
    ConnectSelection(false);
    m_model->clear();
    m_selectedServerID = 0;
    m_rowServerIDs.clear();
}
