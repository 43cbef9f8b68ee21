// The page "Errors": the errors the radar reports as active, and requests
// that make the radar simulate an error, for testing the error paths of the
// radar and of its clients.
#pragma once

#include "pagebase/tReportData.h"
#include "pagebase/tTabBase.h"

#include <cstdint>

class tQActiveErrorsModel;
namespace Ui { class TabErrors; }

class tTabErrors : public tTabBase
{
    Q_OBJECT
public:
    tTabErrors(Ui::GUIDemo* form, QObject* parent, QWidget* page);
    ~tTabErrors() override;

    void SetClient(Vesmar::RadarSDK::tImageClient* client);
    // The radar's active-error list, from the main window.
    void UpdateActiveErrors(tActiveErrorsData::tPtr errors);

    tQActiveErrorsModel* Model() const { return m_Model; }

private slots:
    void Error_currentIndexChanged(int index);
    void Error_activated(int index);
    void Raise_clicked(bool checked);
    void Set_clicked(bool checked);
    void RaiseNSet_clicked(bool checked);
    void Clear_clicked(bool checked);
    void Recreate_clicked(bool checked);
    void UpdateSendEnable_();

private:
    void Simulate(uint8_t action);

    tQActiveErrorsModel* m_Model = nullptr;
    Ui::TabErrors* ui = nullptr;
};
