/*
 * Shows the AIS targets in a sorted table, with the selected one in detail, and keeps its
 * activation in step with the pictures. Refresh copies a snapshot of the targets into the model,
 * whose sort proxy feeds the view. A selection made in the table and a click on a picture both end
 * in SelectionChanged, which puts the earlier target to sleep and announces the new one;
 * m_fromPicture tells the two apart. The selection is remembered by MMSI, not by row, because rows
 * move as the table is sorted again.
 */
#include "tabs/tTabAis.h"

#include "ownship/tAisTargets.h"
#include "ownship/tAisWatch.h"
#include "pagebase/OperatorUnits.h"
#include "tabs/tQAisModel.h"
#include "ui_TabAis.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <utility>

namespace {

// Stands for a value the target has not given, as distinct from a blank field, which means that no
// target is selected.
const QString kUnknown = QStringLiteral("\u2014");

QString Degrees(const std::optional<double>& value, const char* suffix)
{
    return value ? QString::number(*value, 'f', 1) + QString::fromUtf8(suffix) : kUnknown;
}

} // namespace

// The clock must be the one behind the targets' heardAt_ms, since the model subtracts the two to
// get ages. targets is held by reference and has to outlive the page; watch may be null.
tTabAis::tTabAis(QObject* parent, QWidget* page, tAisTargets& targets, tAisWatch* watch, tMonotonicClock clock)
    : QObject(parent),
      m_targets(targets),
      m_watch(watch),
      m_clock(std::move(clock)),
      m_model(new tQAisModel(this)),
      m_proxy(new QSortFilterProxyModel(this))
{
    ui = new Ui::TabAis;
    ui->setupUi(page);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(tQAisModel::kSortRole);
    // Sorting follows the numbers as they change, not only at a click.
    m_proxy->setDynamicSortFilter(true);
    ui->aisTable->setModel(m_proxy);
    ui->aisTable->sortByColumn(tQAisModel::ERange, Qt::AscendingOrder);
    ui->aisTable->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for the header and the widest value, measured once: a
    // table of thousands of rows is never measured row by row.
    const char* const widest[tQAisModel::EColumns] = {"257000000", "NORDIC TRADER XXX", "100.00", "359.9", "359.9",
                                                      "102.2",     "100.00",            "-10:00:00", "360"};
    QFont bold = ui->aisTable->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics header(bold);
    const QFontMetrics cells(ui->aisTable->font());
    // A column takes the wider of its title, measured in bold plus 20 pixels, and its sample text
    // plus 12.
    for (int column = 0; column < tQAisModel::EColumns; ++column) {
        const QString title = m_model->headerData(column, Qt::Horizontal).toString();
        ui->aisTable->setColumnWidth(column, std::max(header.horizontalAdvance(title) + 20,
                                                      cells.horizontalAdvance(QLatin1String(widest[column])) + 12));
    }
    // Connected after setModel, because that call gives the view a new selection model and a
    // connection to the earlier one would be lost.
    connect(ui->aisTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &tTabAis::SelectionChanged);
    // The box is set before its signal is connected, so showing the present state does not write
    // it back to the watch.
    ui->aisAssociate->setChecked(m_watch && m_watch->Association().on);
    ui->aisAssociate->setEnabled(m_watch != nullptr);
    connect(ui->aisAssociate, &QCheckBox::toggled, this, &tTabAis::AssociateToggled);
    // Without a watch nothing here triggers a refresh, and the table changes when Refresh is
    // called from outside.
    if (m_watch)
        connect(m_watch, &tAisWatch::Updated, this, &tTabAis::Refresh);
    Refresh();
}

tTabAis::~tTabAis()
{
    delete ui;
}

void tTabAis::Refresh()
{
    // The model is updated first, so that RowOf below searches the new rows.
    m_model->SetTargets(m_targets.Snapshot(), m_clock());
    if (m_selected && m_model->RowOf(m_selected) < 0) {
        // Gone from the table, and from the pictures with it.
        m_selected = 0;
        m_activatedHere = 0;
    }
    const int count = m_model->rowCount();
    ui->aisCount->setText(count == 1 ? QStringLiteral("1 AIS target") : QStringLiteral("%1 AIS targets").arg(count));
    ShowDetails();
}

void tTabAis::ShowTarget(uint32_t mmsi, bool activated)
{
    const int row = m_model->RowOf(mmsi);
    if (row < 0)
        return;
    // Selecting the same row again would change no selection and so reach no SelectionChanged; the
    // activation is therefore announced from here.
    if (mmsi == m_selected) {
        // Selected already: only the click's activation to pass on.
        m_activatedHere = activated ? mmsi : 0;
        emit ActivationChanged(mmsi, activated);
        return;
    }
    // Both flags are set before selectRow, as SelectionChanged runs inside that call and reads
    // them. They describe this one selection, so m_fromPicture is cleared straight afterwards.
    m_fromPicture = true;
    m_fromPictureActivated = activated;
    // RowOf gives a model row, while the view counts rows in sorted order; mapFromSource converts
    // between them.
    ui->aisTable->selectRow(m_proxy->mapFromSource(m_model->index(row, 0)).row());
    ui->aisTable->scrollTo(m_proxy->mapFromSource(m_model->index(row, 0)));
    m_fromPicture = false;
}

void tTabAis::SelectionChanged()
{
    const QModelIndexList rows = ui->aisTable->selectionModel()->selectedRows();
    const uint32_t mmsi =
        rows.isEmpty() ? 0 : uint32_t(rows.first().data(tQAisModel::kMmsiRole).toLongLong());
    // Compared by MMSI, so a signal that leaves the same target selected does not announce it
    // twice.
    if (mmsi == m_selected)
        return;
    // The old target is put to sleep before the new one is announced. Picking A and then B in the
    // table emits (A, false) and then (B, true). The exchange clears the field before the signal
    // goes out, so a listener that calls back does not find the old target still marked.
    if (m_activatedHere && m_activatedHere != mmsi)
        emit ActivationChanged(std::exchange(m_activatedHere, 0), false);
    m_selected = mmsi;
    if (m_fromPicture) {
        // The click already woke or put it to sleep; the other picture follows.
        m_activatedHere = m_fromPictureActivated ? mmsi : 0;
        emit ActivationChanged(mmsi, m_fromPictureActivated);
    } else if (mmsi) {
        m_activatedHere = mmsi;
        emit ActivationChanged(mmsi, true);
    }
    ShowDetails();
}

void tTabAis::AssociateToggled(bool on)
{
    if (!m_watch)
        return;
    // The whole setting is read, one member changed and the rest handed back, so its other values
    // are kept.
    tAisTargets::tAssociation association = m_watch->Association();
    association.on = on;
    // Works the table out again at once: shown now, not at the next pass.
    m_watch->SetAssociation(association);
}

// With no selected row the fields are blanked: t is then a default target and set ignores the text
// built from it. This also covers a selected target that has left the table.
void tTabAis::ShowDetails()
{
    const int row = m_selected ? m_model->RowOf(m_selected) : -1;
    const bool known = row >= 0;
    const tAisTarget t = known ? m_model->Target(row) : tAisTarget();
    auto set = [known](QLabel* label, const QString& text) { label->setText(known ? text : QString()); };
    set(ui->aisDetailMmsi, QString::number(t.mmsi));
    set(ui->aisDetailName, t.name.isEmpty() ? kUnknown : t.name);
    set(ui->aisDetailCallSign, t.callSign.isEmpty() ? kUnknown : t.callSign);
    set(ui->aisDetailClass, QString(QLatin1Char(t.shipClass)));
    set(ui->aisDetailShipType, t.shipType ? tQAisModel::ShipTypeText(*t.shipType) : kUnknown);
    set(ui->aisDetailSize, t.length_m && t.beam_m ? QStringLiteral("%1 x %2 m").arg(*t.length_m).arg(*t.beam_m)
                                                  : kUnknown);
    set(ui->aisDetailNavStatus, t.navStatus ? tQAisModel::NavStatusText(*t.navStatus) : kUnknown);
    set(ui->aisDetailHeading, Degrees(t.heading_deg, "\u00b0T"));
    set(ui->aisDetailRot, t.rot_degpm ? QStringLiteral("%1%2\u00b0/min")
                                            .arg(*t.rot_degpm > 0 ? QStringLiteral("+") : QString())
                                            .arg(*t.rot_degpm, 0, 'f', 1)
                                      : kUnknown);
    set(ui->aisDetailLat, t.lat_deg ? OperatorUnits::LatitudeText(*t.lat_deg) : kUnknown);
    set(ui->aisDetailLon, t.lon_deg ? OperatorUnits::LongitudeText(*t.lon_deg) : kUnknown);
    QString track = t.trackId ? QString::number(*t.trackId) : QStringLiteral("none");
    // With the association switched off this text replaces even a track id the target still
    // carries.
    if (m_watch && !m_watch->Association().on)
        track = QStringLiteral("association off");
    set(ui->aisDetailTrack, track);
}

QString tTabAis::DetailsText() const
{
    QString text;
    // Walks the form's own rows, so a row added to the form appears here without a change. Rows
    // whose field is not a QLabel are passed over.
    for (int row = 0; row < ui->formLayout_aisDetails->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(ui->formLayout_aisDetails->itemAt(row, QFormLayout::LabelRole)->widget());
        auto* value = qobject_cast<QLabel*>(ui->formLayout_aisDetails->itemAt(row, QFormLayout::FieldRole)->widget());
        if (label && value)
            text += label->text() + QStringLiteral(": ") + value->text() + QLatin1Char('\n');
    }
    return text;
}
