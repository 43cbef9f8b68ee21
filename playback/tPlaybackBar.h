// The playback controls shown above the pages while a recording plays:
// play/pause, speed (1, 2, 4, 8, 16 times), a slider along the recording's
// time line to seek, loop, and the recording's time.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class tPlaybackRadar;

class tPlaybackBar : public QWidget
{
    Q_OBJECT
public:
    explicit tPlaybackBar(tPlaybackRadar* playback, QWidget* parent = nullptr);

    // Shows the bar for the recording now open (or hides it).
    void Attach(bool open);

    QPushButton* PlayButton() const { return m_Play; }
    QComboBox* SpeedBox() const { return m_Speed; }
    QSlider* Slider() const { return m_Slider; }
    QCheckBox* LoopBox() const { return m_Loop; }
    QLabel* TimeLabel() const { return m_Time; }

private slots:
    void Tick();

private:
    tPlaybackRadar* m_Playback;
    QPushButton* m_Play;
    QComboBox* m_Speed;
    QSlider* m_Slider;
    QCheckBox* m_Loop;
    QLabel* m_Time;
    QTimer* m_Timer;
};
