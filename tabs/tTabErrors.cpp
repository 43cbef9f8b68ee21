/*
 * Shows the radar's active errors in a table and lets the operator ask the radar to simulate one.
 * The constructor builds the page, fills the list of error types and hands the table its model;
 * reports then arrive through UpdateActiveErrors, which stamps the time and passes them on to that
 * model. In the other direction each button slot calls Simulate with its own action code, and
 * Simulate gathers the error type and two parameters from the page at that moment.
 */
#include "tabs/tTabErrors.h"

#include "fieldwidgets/ConnectByName.h"
#include "tabs/tQActiveErrorsModel.h"
#include "ui_TabErrors.h"

#include <QRVClient/tImageClient.h>

#include <QDateTime>
#include <QHeaderView>

using namespace Vesmar::RadarSDK;

namespace {

// Accepts what C would read as an unsigned number: decimal, 0x hexadecimal or
// 0-prefixed octal.
bool IsUnsignedNumber(const QString& text)
{
    // Base 0 lets the prefix choose the base, so "08" fails as octal. An empty text and a number
    // above 32 bits fail too.
    bool ok = false;
    text.toUInt(&ok, 0);
    return ok;
}

} // namespace

tTabErrors::tTabErrors(Ui::GUIDemo* form, QObject* parent, QWidget* page) : tTabBase(form, parent, page)
{
    m_Model = new tQActiveErrorsModel(this);
    // setupUi creates the widgets, so it has to run before the connecting and before any access
    // through ui.
    ui = new Ui::TabErrors;
    ui->setupUi(page);
    ConnectByName(true, this, page);

    // The item's data holds the error value, which Simulate reads back; the position in the list
    // need not equal it.
    const int last = EnumToIndex(EErrPerformanceMonitor);
    for (int i = 0; i <= last; ++i)
        ui->comboError->addItem(QString::fromLatin1(EnumCNameAtIndex(eErrorType(), i)),
                                int(EnumAtIndex(eErrorType(), i)));

    ui->editParam1->SetValidator(IsUnsignedNumber);
    ui->editParam2->SetValidator(IsUnsignedNumber);
    connect(ui->editParam1, &tQLineEdit::ValidStatusChanged, this, &tTabErrors::UpdateSendEnable_);
    connect(ui->editParam2, &tQLineEdit::ValidStatusChanged, this, &tTabErrors::UpdateSendEnable_);

    ui->tableView->setModel(m_Model);
    ui->tableView->verticalHeader()->hide();
    for (int c = 0; c < tQActiveErrorsModel::kColumns; ++c)
        ui->tableView->setColumnWidth(c, tQActiveErrorsModel::kColumnWidths[c]);
    // A code is never elided: with a large screen font the column grows to
    // fit one.
    const int codeWidth = ui->tableView->fontMetrics().horizontalAdvance(QStringLiteral("0x00000000")) + 12;
    if (codeWidth > ui->tableView->columnWidth(tQActiveErrorsModel::kCode))
        ui->tableView->setColumnWidth(tQActiveErrorsModel::kCode, codeWidth);
}

tTabErrors::~tTabErrors()
{
    // The links are cut while ui still holds the pointers. Deleting ui frees only that structure,
    // as the widgets belong to the page.
    disconnect(ui->editParam1, &tQLineEdit::ValidStatusChanged, this, &tTabErrors::UpdateSendEnable_);
    disconnect(ui->editParam2, &tQLineEdit::ValidStatusChanged, this, &tTabErrors::UpdateSendEnable_);
    ConnectByName(false, this, m_page);
    delete ui;
}

void tTabErrors::SetClient(tImageClient* client)
{
    tTabBase::SetClient(client);
    // The time shown belonged to the previous client.
    ui->labelLastActiveUpdate->clear();
}

void tTabErrors::UpdateActiveErrors(tActiveErrorsData::tPtr errors)
{
    ui->labelLastActiveUpdate->setText(QStringLiteral("last updated ") + QDateTime::currentDateTime().toString());
    m_Model->UpdateData(errors);
}

// Choosing a type sends nothing; the choice is read when a button is clicked.
void tTabErrors::Error_currentIndexChanged(int) {}
void tTabErrors::Error_activated(int) {}
void tTabErrors::Raise_clicked(bool) { Simulate(ESimErrRaise); }
void tTabErrors::Set_clicked(bool) { Simulate(ESimErrSet); }
void tTabErrors::RaiseNSet_clicked(bool) { Simulate(ESimErrRaiseAndSet); }
void tTabErrors::Clear_clicked(bool) { Simulate(ESimErrClear); }
void tTabErrors::Recreate_clicked(bool) { Simulate(ESimErrRecreate); }

void tTabErrors::UpdateSendEnable_()
{
    ui->pushRaise->setEnabled(ui->editParam1->IsValid() && ui->editParam2->IsValid());
}

void tTabErrors::Simulate(uint8_t action)
{
    if (!m_client)
        return;
    // Read exactly as the fields accept them: C forms, so "0x10" sends 16
    // and "010" sends 8.
    const uint32_t param1 = ui->editParam1->text().toUInt(nullptr, 0);
    const uint32_t param2 = ui->editParam2->text().toUInt(nullptr, 0);
    const auto type = eErrorType(ui->comboError->currentData().toUInt());
    m_client->SimulateRadarError(type, param1, param2, action);
}
