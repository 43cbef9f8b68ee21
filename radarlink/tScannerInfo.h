// The "Scanner" and "Information" groups: power, transmit, range, the client
// watchdog, and what the radar says about itself.
#pragma once

#include <QRVClient/tImageClientRecords.h>

#include <QObject>

namespace Ui { class GUIDemo; }
namespace Vesmar { namespace RadarSDK { class tImageClient; } }

class tScannerInfo : public QObject
{
    Q_OBJECT
public:
    tScannerInfo(Ui::GUIDemo* form, QObject* parent);
    ~tScannerInfo() override;

    void SetClient(Vesmar::RadarSDK::tImageClient* client);
    void ClearClient();

    void UpdateMode(const Vesmar::RadarSDK::tMode& mode);
    void UpdateSetup(const Vesmar::RadarSDK::tSetup& setup);
    void UpdateProperties(const Vesmar::RadarSDK::tProperties& properties);
    void UpdateRadarError(const Vesmar::RadarSDK::tRadarError& error);

    // Display name of a scanner type code; "Type <raw>" for codes we do not know.
    static QString ScannerTypeName(uint32_t scannerType, uint32_t rawScannerType);

public slots:
    void ScannerPower_clicked(bool checked);
    void ScannerTransmit_clicked(bool checked);
    void ScannerKickRadar_clicked(bool checked);
    void ScannerQuery_clicked(bool checked);
    void ScannerError_clicked(bool checked);
    void ScannerRange_valueChanged(int value);
    void ScannerRange_currentIndexChanged(int index);
    // Invoked by name from the command port (blocking queued): runs here, on
    // the user-interface thread.
    void ApplyKickRadarFromRemote(bool checked);

private:
    // Offers the ranges up to the radar's furthest one (all of them while
    // that is not known), keeping the selected one where it is still offered.
    void FillRanges(int maxRange_m);
    // Points the range controls at the radar's range, silently.
    void ShowRange(int range_m);
    // What the panel shows without a radar: no state, range or versions.
    void ShowNoRadar();

    Vesmar::RadarSDK::tImageClient* m_client = nullptr;
    Ui::GUIDemo* m_form;
    // The first range report after a connection moves the range controls.
    bool m_RangeRefresh = false;
    uint32_t m_ReportedRange_dm = 0; // the range of the last setup report
};
