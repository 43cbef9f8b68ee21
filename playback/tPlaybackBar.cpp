/*
 * Connects a row of Qt controls to the player that m_Playback currently holds. User actions go
 * straight to the player, while a 250 ms timer polls it and writes its state back to the button,
 * slider and label. The player is fetched anew and tested for null at each use, so no pointer to
 * it is kept between calls. Attach loads the controls from the player and starts the polling, or
 * stops it and hides the bar.
 */
#include "playback/tPlaybackBar.h"

#include "playback/tPlaybackRadar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace {
// The slider counts tenths of a second from the recording's start.
constexpr int64_t kSliderStep_us = 100000;
} // namespace

tPlaybackBar::tPlaybackBar(tPlaybackRadar* playback, QWidget* parent)
    : QWidget(parent)
    , m_Playback(playback)
    , m_Play(new QPushButton(QStringLiteral("Pause"), this))
    , m_Speed(new QComboBox(this))
    , m_Slider(new QSlider(Qt::Horizontal, this))
    , m_Loop(new QCheckBox(QStringLiteral("Loop"), this))
    , m_Time(new QLabel(this))
    , m_Timer(new QTimer(this))
{
    setObjectName(QStringLiteral("playbackBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* mark = new QLabel(QStringLiteral("PLAYBACK"), this);
    mark->setStyleSheet(QStringLiteral("color: rgb(0, 90, 200); font-weight: bold;"));
    layout->addWidget(mark);
    layout->addWidget(m_Play);
    // The factor travels as item data: the speed handler reads it back and Attach searches for it,
    // so neither depends on the label text.
    for (int factor : {1, 2, 4, 8, 16})
        m_Speed->addItem(QStringLiteral("%1x").arg(factor), factor);
    m_Speed->setAccessibleName(QStringLiteral("Playback speed"));
    layout->addWidget(m_Speed);
    m_Slider->setAccessibleName(QStringLiteral("Recording time line"));
    layout->addWidget(m_Slider, 1);
    layout->addWidget(m_Loop);
    layout->addWidget(m_Time);

    connect(m_Play, &QPushButton::clicked, this, [this] {
        auto* player = m_Playback->Player();
        if (!player)
            return;
        player->playing() ? player->pause() : player->play();
        Tick();
    });
    connect(m_Speed, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (auto* player = m_Playback->Player())
            player->setSpeed(m_Speed->itemData(index).toUInt());
    });
    connect(m_Loop, &QCheckBox::toggled, this, [this](bool on) {
        if (auto* player = m_Playback->Player())
            player->setLoop(on);
    });
    // Seeks where the slider is let go (or moved by the keyboard), not on
    // every step of a drag.
    connect(m_Slider, &QSlider::sliderReleased, this, [this] {
        if (auto* player = m_Playback->Player())
            player->seek(player->start_us() + int64_t(m_Slider->value()) * kSliderStep_us);
    });
    connect(m_Slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove)
            return;
        // actionTriggered is emitted before value() takes the new position, so the seek waits for
        // a later event loop turn. With this as context, it is dropped if the bar is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            if (auto* player = m_Playback->Player())
                player->seek(player->start_us() + int64_t(m_Slider->value()) * kSliderStep_us);
        });
    });
    connect(m_Timer, &QTimer::timeout, this, &tPlaybackBar::Tick);
    m_Timer->setInterval(250);
    setVisible(false);
}

void tPlaybackBar::Attach(bool open)
{
    auto* player = m_Playback->Player();
    if (!open || !player) {
        m_Timer->stop();
        setVisible(false);
        return;
    }
    // The blockers keep this loading from passing for user input: setChecked, for one, could
    // otherwise emit toggled and call setLoop.
    const QSignalBlocker blockSlider(m_Slider);
    // Whole tenths, remainder dropped: a recording of 61.25 s gives a maximum of 612, and value
    // 125 means 12.5 s after the start.
    m_Slider->setRange(0, int((player->end_us() - player->start_us()) / kSliderStep_us));
    m_Slider->setPageStep(100);
    const QSignalBlocker blockSpeed(m_Speed);
    // findData gives -1 for a speed not in the list, which leaves the box without a selection.
    m_Speed->setCurrentIndex(m_Speed->findData(player->speed()));
    const QSignalBlocker blockLoop(m_Loop);
    m_Loop->setChecked(player->loop());
    setVisible(true);
    m_Timer->start();
    Tick();
}

void tPlaybackBar::Tick()
{
    auto* player = m_Playback->Player();
    if (!player)
        return;
    m_Play->setText(player->playing() ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // While the user holds the handle, playback must not pull it away; the time label still
    // follows the player.
    if (!m_Slider->isSliderDown()) {
        const QSignalBlocker block(m_Slider);
        m_Slider->setValue(int((player->position_us() - player->start_us()) / kSliderStep_us));
    }
    QString text = m_Playback->PositionUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
    if (player->behind())
        text += QStringLiteral(" (cannot keep up)");
    m_Time->setText(text);
}
