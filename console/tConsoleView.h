// The watch officer's console: the radar picture (PPI or PPI TM) as large as
// the window allows, square and at a place that nothing else on screen can
// change, beside a side panel of fixed width: own ship with the source of
// each value, range with - and +, gain, sea and rain, vector mode and time,
// the CPA/TCPA limits, the EBL/VRM readouts, the data of the target last
// clicked on the picture, and the alarm list of fixed height. Day, dusk and
// night palettes for panel and picture.
//
// The picture is the main window's own frame with its operator's layer
// (one spoke path, one set of tracks), borrowed from its page while the
// console is shown and given back when it closes. The console sends no
// request itself: it asks through its signals, and the main window routes
// them. User-interface thread.
#pragma once

#include "alarms/MonotonicClock.h"
#include "console/tConsolePalette.h"
#include "pagebase/tReportData.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class tAlarmRecord;
class tConsoleAlarmList;
class tOwnShipMotion;
class tQCustomFrame;

class tConsoleView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 380;
    static constexpr int kMargin = 6;

    enum ePicture
    {
        EPicturePPI = 0,
        EPicturePPITM = 1,
    };

    // Own ship's values are read from the process's own-ship source at the
    // time `clock` gives.
    explicit tConsoleView(tAlarmRecord& record, QWidget* parent = nullptr, tMonotonicClock clock = SteadyClock());
    ~tConsoleView() override;

    // The two pictures the console may show, each on its page.
    void SetPictures(tQCustomFrame* ppi, tQCustomFrame* ppiTM);
    // Borrows the chosen picture from its page (and gives the other back).
    void ChoosePicture(ePicture picture);
    ePicture Picture() const { return m_picture; }
    tQCustomFrame* Frame() const { return m_frame; }
    // Gives the picture back to its page.
    void ReturnPicture();

    void SetPalette(eConsolePalette palette);
    eConsolePalette Palette() const { return m_palette; }

    // What the radar and the station say.
    void UpdateTarget(const tTargetPtr& target);
    void ForgetTargets();
    // Whether own ship's motion is known (the true-motion picture needs it);
    // the panel's own-ship values come from the own-ship source.
    void SetOwnShip(const tOwnShipMotion& motion);
    void SetRadarSettings(uint32_t range_m, int gainPercent, int seaPercent, int rainPercent);
    void SetLimits(uint32_t cpa_m, uint32_t tcpa_s);

    // The target whose data the panel shows (0: none).
    void SelectTarget(int32_t serverId);
    int32_t SelectedTarget() const { return m_selected; }
    // The panel's texts by name, for tests and scripts.
    QString Text(const QString& name) const;

    // Where the picture lies in the console.
    QRect PictureGeometry() const;
    tConsoleAlarmList* AlarmList() const { return m_alarms; }

signals:
    // -1 a shorter range, +1 a longer one.
    void RangeStepRequested(int step);
    void GainRequested(int percent);
    void SeaRequested(int percent);
    void RainRequested(int percent);
    void PaletteChanged(eConsolePalette palette);
    void PictureChosen(ePicture picture);
    // The operator wants the main window back.
    void LeaveRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* AddValue(QGroupBox* group, int row, const QString& name, const QString& caption, int column = 0);
    void Place();
    void Refresh();
    void RefreshTarget();

    tAlarmRecord& m_record;
    tMonotonicClock m_clock;
    QWidget* m_holder;
    QWidget* m_panel;
    tConsoleAlarmList* m_alarms;
    QPointer<tQCustomFrame> m_frames[2];
    QPointer<tQCustomFrame> m_frame;
    QPointer<QWidget> m_framePage;
    int m_frameIndex = 0;
    ePicture m_picture = EPicturePPI;
    eConsolePalette m_palette = eConsolePalette::Day;
    QHash<QString, QLabel*> m_values;
    QComboBox* m_pictureCombo = nullptr;
    QComboBox* m_paletteCombo = nullptr;
    QComboBox* m_vectorCombo = nullptr;
    QSlider* m_gain = nullptr;
    QSlider* m_sea = nullptr;
    QSlider* m_rain = nullptr;
    QTimer m_refresh;
    bool m_speedKnown = false;
    bool m_courseKnown = false;

    struct tSeen
    {
        tTargetPtr last;
        QElapsedTimer since;
    };
    QHash<int32_t, tSeen> m_targets;
    int32_t m_selected = 0;
};
