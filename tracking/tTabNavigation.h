// The page "Navigation": two independent own-vessel navigation updates for
// the radar's tracker (speed, direction and magnetic variation), each sent
// once or periodically at its own rate, and the priority of navigation data
// taken over Ethernet. Direction, speed and variation are read only when an
// update is sent.
#pragma once

#include "pagebase/tTabBase.h"

#include <QRVClient/tTargetTrackingClient.h>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QLabel;
class QTimer;

class tTabNavigation : public tTabBase
{
    Q_OBJECT
public:
    tTabNavigation(Ui::GUIDemo* form, QObject* parent, QWidget* page);
    ~tTabNavigation() override;

    void OnConnected(Vesmar::RadarSDK::tTargetTrackingClient* client);
    void OnDisconnected();

    Vesmar::RadarSDK::tTargetTrackingClient* TrackingClient() const { return m_trackingClient; }
    // Update n (1 or 2): its send timer.
    const QTimer* SendTimer(int n) const { return m_updates[n - 1].timer; }

signals:
    // An update went to the tracker (n = 1 or 2), in the tracker's units:
    // tenths of a metre per second and tenths of a degree.
    void NavigationSent(int n, int speedType, unsigned speed_dmps, int directionType, unsigned direction_ddeg,
                        int magVarType, int magVar_ddeg);

private slots:
    void NavN2KPriority_valueChanged(int priority);
    void Nav1Direction_currentIndexChanged(int);
    void Nav1Direction_valueChanged(double);
    void Nav1Speed_currentIndexChanged(int);
    void Nav1Speed_valueChanged(double);
    void Nav1MagVar_currentIndexChanged(int);
    void Nav1MagVar_valueChanged(double);
    void Nav1SendHz_valueChanged(double rate);
    void Nav1Send_clicked(bool checked);
    void Nav2Direction_currentIndexChanged(int);
    void Nav2Direction_valueChanged(double);
    void Nav2Speed_currentIndexChanged(int);
    void Nav2Speed_valueChanged(double);
    void Nav2MagVar_currentIndexChanged(int);
    void Nav2MagVar_valueChanged(double);
    void Nav2SendHz_valueChanged(double rate);
    void Nav2Send_clicked(bool checked);
    void Nav1Send_timeout();
    void Nav2Send_timeout();

private:
    struct tUpdate
    {
        QComboBox* directionType = nullptr;
        QDoubleSpinBox* direction = nullptr;
        QComboBox* speedType = nullptr;
        QDoubleSpinBox* speed = nullptr;
        QComboBox* magVarType = nullptr;
        QDoubleSpinBox* magVar = nullptr;
        QDoubleSpinBox* sendHz = nullptr;
        QPushButton* send = nullptr;
        QTimer* timer = nullptr; // child of the tab
        QLabel* reading = nullptr;
    };
    // What update `n` says in the operator's units, beside the entry's own.
    void UpdateReading(int n);

    QGroupBox* BuildUpdate(int n);
public:
    // "SOG 9.9 kn  COG 45.0°T": the speed in knots, the direction true
    // (magnetic made true by a valid variation, else marked °M).
    static QString ReadingText(int speedType, double speed_mps, int directionType, double direction_deg,
                               int magVarType, double magVar_deg);
private:
    void SendNavigation(int n);
    void SetSendRate(int n, double rate_Hz);
    void Send(int n, bool checked);

    Vesmar::RadarSDK::tTargetTrackingClient* m_trackingClient = nullptr;
    tUpdate m_updates[2];
};
