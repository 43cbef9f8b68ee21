/*
 * Builds the console's widgets once, then keeps them current by two paths: setters that take what
 * the caller passes in, and Refresh, which rereads the own-ship source and the borrowed picture's
 * operator layer. Readout labels live in m_values under short names; AddValue puts them there and
 * the refresh methods look them up without a null test, so a name must match in both places.
 * m_frame is the picture now on loan, null when there is none; SetPictures must name the frames
 * before ChoosePicture can borrow one. Range, vectors, EBL/VRM and video belong to the picture's
 * layer, and the panel mirrors them.
 */
#include "console/tConsoleView.h"

#include "alarms/tAlarmMonitor.h"
#include "console/tConsoleAlarmList.h"
#include "display/OverlayGeometry.h"
#include "display/PictureOrientation.h"
#include "display/tOperatorLayer.h"
#include "display/tOwnShipMotion.h"
#include "display/tQCustomFrame.h"
#include "display/tQPPITMFrame.h"
#include "ownship/tOwnShipSource.h"
#include "pagebase/OperatorUnits.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using Vesmar::RadarSDK::tTarget;

namespace {

// A report that ends its track (the tracker says it once).
bool Ended(const tTarget& target)
{
    // Either sign is enough: a valid flag of zero or a state above 3. UpdateTarget uses this to
    // refuse new entries, RefreshTarget to stop updating the readouts.
    return target.valid == 0 || target.state > 3u;
}

QString Degrees(double degrees)
{
    // Zero-filled to five characters, so 7.5 reads 007.5° and the text keeps its width.
    return QString::fromUtf8("%1\u00b0").arg(degrees, 5, 'f', 1, QLatin1Char('0'));
}

} // namespace

// The alarm list takes m_panel as its parent in the initialiser list, so m_panel must stay
// declared before m_alarms in the class. The body then adds the groups in the order they stand in
// the panel, top to bottom.
tConsoleView::tConsoleView(tAlarmRecord& record, QWidget* parent, tMonotonicClock clock)
    : QWidget(parent), m_record(record), m_clock(std::move(clock)), m_holder(new QWidget(this)), m_panel(new QWidget(this)),
      m_alarms(new tConsoleAlarmList(record, m_panel))
{
    setObjectName(QStringLiteral("consoleView"));
    setWindowTitle(QStringLiteral("Radar console"));
    // A QWidget subclass draws a background from a style sheet only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    m_holder->setObjectName(QStringLiteral("consolePicture"));
    m_panel->setObjectName(QStringLiteral("consolePanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    // The picture, the palette and the way back.
    auto* top = new QHBoxLayout;
    m_pictureCombo = new QComboBox(m_panel);
    m_pictureCombo->setObjectName(QStringLiteral("comboConsolePicture"));
    // Items stand in the order of ePicture because the index is cast straight to the enum and
    // back. The palette combo below follows eConsolePalette in the same way.
    m_pictureCombo->addItems({QStringLiteral("PPI"), QStringLiteral("PPI TM")});
    m_paletteCombo = new QComboBox(m_panel);
    m_paletteCombo->setObjectName(QStringLiteral("comboConsolePalette"));
    for (const eConsolePalette p : {eConsolePalette::Day, eConsolePalette::Dusk, eConsolePalette::Night})
        m_paletteCombo->addItem(ConsolePalette::Name(p));
    auto* leave = new QPushButton(QStringLiteral("Main window"), m_panel);
    leave->setObjectName(QStringLiteral("pushConsoleLeave"));
    leave->setToolTip(QStringLiteral("Back to the main window (F11)"));
    top->addWidget(m_pictureCombo);
    top->addWidget(m_paletteCombo);
    top->addWidget(leave);
    column->addLayout(top);
    // activated comes from the operator's own choice, so a ChoosePicture call from code moves the
    // combo without emitting PictureChosen.
    connect(m_pictureCombo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        ChoosePicture(ePicture(index));
        emit PictureChosen(ePicture(index));
    });
    connect(m_paletteCombo, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { SetPalette(eConsolePalette(index)); });
    connect(leave, &QPushButton::clicked, this, &tConsoleView::LeaveRequested);

    // Own ship, each value with where it comes from.
    auto* own = new QGroupBox(QStringLiteral("Own ship"), m_panel);
    // The grid must be there before the first AddValue, which takes the group's layout as a
    // QGridLayout by an unchecked cast.
    new QGridLayout(own);
    AddValue(own, 0, QStringLiteral("hdg"), QStringLiteral("HDG"));
    AddValue(own, 1, QStringLiteral("cog"), QStringLiteral("COG"));
    AddValue(own, 2, QStringLiteral("sog"), QStringLiteral("SOG"));
    AddValue(own, 3, QStringLiteral("posn"), QStringLiteral("POSN"));
    column->addWidget(own);

    // Range and the picture's controls.
    auto* radar = new QGroupBox(QStringLiteral("Radar"), m_panel);
    auto* radarGrid = new QGridLayout(radar);
    AddValue(radar, 0, QStringLiteral("range"), QStringLiteral("Range"));
    auto* shorter = new QPushButton(QStringLiteral("-"), radar);
    shorter->setObjectName(QStringLiteral("pushConsoleRangeDown"));
    auto* longer = new QPushButton(QStringLiteral("+"), radar);
    longer->setObjectName(QStringLiteral("pushConsoleRangeUp"));
    auto* steps = new QHBoxLayout;
    steps->addWidget(shorter);
    steps->addWidget(longer);
    radarGrid->addLayout(steps, 0, 2);
    connect(shorter, &QPushButton::clicked, this, [this] { emit RangeStepRequested(-1); });
    connect(longer, &QPushButton::clicked, this, [this] { emit RangeStepRequested(+1); });
    auto slider = [this, radar, radarGrid](int row, const QString& name, const QString& caption) {
        auto* label = new QLabel(caption, radar);
        auto* s = new QSlider(Qt::Horizontal, radar);
        s->setObjectName(QStringLiteral("sliderConsole") + name);
        s->setRange(0, 100);
        radarGrid->addWidget(label, row, 0);
        radarGrid->addWidget(s, row, 1, 1, 2);
        return s;
    };
    m_gain = slider(1, QStringLiteral("Gain"), QStringLiteral("Gain"));
    m_sea = slider(2, QStringLiteral("Sea"), QStringLiteral("Sea"));
    m_rain = slider(3, QStringLiteral("Rain"), QStringLiteral("Rain"));
    // Sent when let go, not at every step of a drag.
    connect(m_gain, &QSlider::sliderReleased, this, [this] { emit GainRequested(m_gain->value()); });
    connect(m_sea, &QSlider::sliderReleased, this, [this] { emit SeaRequested(m_sea->value()); });
    connect(m_rain, &QSlider::sliderReleased, this, [this] { emit RainRequested(m_rain->value()); });
    for (QSlider* s : {m_gain, m_sea, m_rain})
        connect(s, &QSlider::actionTriggered, this, [this, s](int action) {
            // Key steps and page clicks in the groove do not raise sliderReleased, so they are
            // sent from here; a drag arrives as SliderMove and is left to the release above.
            // actionTriggered comes before the slider takes its new value, hence the zero-delay
            // timer: value() read at once would give the old one.
            if (action != QAbstractSlider::SliderMove && !s->isSliderDown())
                QTimer::singleShot(0, this, [this, s] {
                    if (s == m_gain)
                        emit GainRequested(s->value());
                    else if (s == m_sea)
                        emit SeaRequested(s->value());
                    else
                        emit RainRequested(s->value());
                });
        });
    column->addWidget(radar);

    // Vectors, limits, EBL/VRM.
    auto* watch = new QGroupBox(QStringLiteral("Vectors and limits"), m_panel);
    auto* watchGrid = new QGridLayout(watch);
    AddValue(watch, 0, QStringLiteral("vectors"), QStringLiteral("Vectors"));
    m_vectorCombo = new QComboBox(watch);
    m_vectorCombo->setObjectName(QStringLiteral("comboConsoleVectors"));
    m_vectorCombo->addItems({QStringLiteral("Off"), QStringLiteral("T 3 min"), QStringLiteral("T 6 min"),
                             QStringLiteral("T 12 min"), QStringLiteral("R 3 min"), QStringLiteral("R 6 min"),
                             QStringLiteral("R 12 min")});
    watchGrid->addWidget(m_vectorCombo, 0, 2);
    connect(m_vectorCombo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!m_frame)
            return;
        // Runs parallel to the combo's items: index 5 is "R 6 min", which gives 6 minutes and,
        // being 4 or more, relative mode. Refresh holds the inverse of this table, so the items,
        // the table and that formula change together.
        const int minutes[] = {0, 3, 6, 12, 3, 6, 12};
        m_frame->OperatorLayer()->SetVectors(
            minutes[index], index >= 4 ? tOperatorLayer::EVectorRelative : tOperatorLayer::EVectorTrue);
        Refresh();
    });
    AddValue(watch, 1, QStringLiteral("limits"), QStringLiteral("CPA/TCPA"));
    AddValue(watch, 2, QStringLiteral("ebl1"), QStringLiteral("EBL/VRM 1"));
    AddValue(watch, 3, QStringLiteral("ebl2"), QStringLiteral("EBL/VRM 2"));
    AddValue(watch, 4, QStringLiteral("video"), QStringLiteral("Video"));
    column->addWidget(watch);

    // The target clicked on the picture.
    auto* target = new QGroupBox(QStringLiteral("Selected target"), m_panel);
    new QGridLayout(target);
    // Names and captions pair by position, and RefreshTarget repeats the names as its own list; a
    // new row needs an entry in all three.
    const QStringList names{QStringLiteral("id"), QStringLiteral("trange"), QStringLiteral("tbearing"),
                            QStringLiteral("tcourse"), QStringLiteral("tspeed"), QStringLiteral("tcpa"),
                            QStringLiteral("ttcpa"), QStringLiteral("tage")};
    const QStringList captions{QStringLiteral("ID"),     QStringLiteral("Range"), QStringLiteral("Bearing"),
                               QStringLiteral("Course"), QStringLiteral("Speed"), QStringLiteral("CPA"),
                               QStringLiteral("TCPA"),   QStringLiteral("Age")};
    // Two columns of four: the panel keeps to the height of a 1280 x 800
    // screen with the alarm list whole.
    for (int i = 0; i < names.size(); ++i)
        AddValue(target, i % 4, names[i], captions[i], i / 4);
    column->addWidget(target);

    auto* alarms = new QGroupBox(QStringLiteral("Alarms"), m_panel);
    auto* alarmsLayout = new QVBoxLayout(alarms);
    alarmsLayout->addWidget(m_alarms);
    column->addWidget(alarms);
    column->addStretch(1);

    // Ages and readouts move on with time.
    connect(&m_refresh, &QTimer::timeout, this, &tConsoleView::Refresh);
    m_refresh.start(500);
    // These two come last because SetPalette needs the palette combo, and Refresh needs the labels
    // it looks up to be in m_values already.
    SetPalette(eConsolePalette::Day);
    Refresh();
}

// The borrowed frame is a child of m_holder and would be deleted with it when the QWidget base
// destroys its children, so it goes back to its page first.
tConsoleView::~tConsoleView()
{
    ReturnPicture();
}

// A caption and its value take two grid columns, so `column` counts pairs: "tspeed", index 4 in
// the target group, gets row 0 and column 1 and lands in grid columns 2 and 3. Names must differ
// across all groups, since a repeated one would replace the earlier label in m_values; hence
// "trange" beside "range".
QLabel* tConsoleView::AddValue(QGroupBox* group, int row, const QString& name, const QString& caption, int column)
{
    auto* grid = static_cast<QGridLayout*>(group->layout());
    grid->setVerticalSpacing(2);
    auto* label = new QLabel(caption, group);
    auto* value = new QLabel(QStringLiteral("---"), group);
    value->setObjectName(QStringLiteral("labelConsole_") + name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(label, row, 2 * column);
    grid->addWidget(value, row, 2 * column + 1);
    grid->setColumnStretch(2 * column + 1, 1);
    m_values.insert(name, value);
    return value;
}

QString tConsoleView::Text(const QString& name) const
{
    // An unknown name yields a null pointer from the hash and so an empty text.
    const QLabel* label = m_values.value(name);
    return label ? label->text() : QString();
}

void tConsoleView::SetPictures(tQCustomFrame* ppi, tQCustomFrame* ppiTM)
{
    // The loan ends before the frames are replaced, while m_framePage and m_frameIndex still
    // describe the old one. No picture is borrowed after this until ChoosePicture is called.
    ReturnPicture();
    m_frames[EPicturePPI] = ppi;
    m_frames[EPicturePPITM] = ppiTM;
    for (tQCustomFrame* frame : {ppi, ppiTM})
        if (frame) {
            connect(frame->OperatorLayer(), &tOperatorLayer::ReadoutsChanged, this, &tConsoleView::Refresh);
            connect(frame->OperatorLayer(), &tOperatorLayer::TargetClicked, this, [this, frame](int32_t id) {
                // Both frames are connected, but a click counts only on the one the console holds;
                // a click on a picture still on its page leaves the selection alone.
                if (frame == m_frame)
                    SelectTarget(id);
            });
        }
}

void tConsoleView::ChoosePicture(ePicture picture)
{
    tQCustomFrame* chosen = m_frames[picture];
    m_picture = picture;
    {
        const QSignalBlocker blocker(m_pictureCombo);
        m_pictureCombo->setCurrentIndex(int(picture));
    }
    // Borrowing the same frame twice would record m_holder as its page, and the way back would be
    // lost.
    if (chosen == m_frame)
        return;
    // There is one m_framePage and one m_frameIndex, so the old loan is settled before the new one
    // is noted. If no frame was set for the chosen picture, the console is left without one.
    ReturnPicture();
    if (!chosen)
        return;
    // Remembered where it sat on its page, to go back there.
    m_framePage = chosen->parentWidget();
    // Read before setParent below, which takes the frame out of the page's layout. -1 means that
    // no place in a layout was found.
    m_frameIndex = m_framePage && m_framePage->layout() ? m_framePage->layout()->indexOf(chosen) : -1;
    m_frame = chosen;
    chosen->OperatorLayer()->SetColours(ConsolePalette::OverlayColours(m_palette));
    // Changing the parent hides a widget, hence the show() below. m_holder has no layout, so the
    // frame's size is set by hand here and again in Place.
    chosen->setParent(m_holder);
    chosen->setGeometry(m_holder->rect());
    chosen->show();
    // True motion whenever own ship's motion is known: the console's
    // picture shows the sea as it is.
    if (auto* tm = qobject_cast<tQPPITMFrame*>(chosen))
        if (m_speedKnown && m_courseKnown)
            tm->SetMotionMode(EMotionTrue);
    Refresh();
}

void tConsoleView::ReturnPicture()
{
    if (!m_frame)
        return;
    tQCustomFrame* frame = m_frame;
    // Cleared before the frame is touched, so a Refresh set off by the steps below finds no
    // borrowed picture.
    m_frame = nullptr;
    // The layer leaves in day colours whatever the console's palette; ChoosePicture applies
    // m_palette again at the next loan.
    frame->OperatorLayer()->SetColours(tOverlayColours::Day());
    if (m_framePage) {
        frame->setParent(m_framePage);
        // QBoxLayout reads a negative index as "append", so an unknown place of -1 is raised to 0
        // and the frame goes to the front.
        if (auto* box = qobject_cast<QBoxLayout*>(m_framePage->layout()))
            box->insertWidget(std::max(0, m_frameIndex), frame);
        frame->show();
    }
    m_framePage = nullptr;
}

// Recolours the borrowed picture alone and keeps the palette for later loans. PaletteChanged goes
// out on each call, also when the palette is unchanged or was set from code.
void tConsoleView::SetPalette(eConsolePalette palette)
{
    m_palette = palette;
    {
        const QSignalBlocker blocker(m_paletteCombo);
        m_paletteCombo->setCurrentIndex(int(palette));
    }
    setStyleSheet(ConsolePalette::StyleSheet(palette));
    if (m_frame)
        m_frame->OperatorLayer()->SetColours(ConsolePalette::OverlayColours(palette));
    emit PaletteChanged(palette);
}

void tConsoleView::UpdateTarget(const tTargetPtr& target)
{
    // Ids start at 1 here, because 0 means "no target" in m_selected.
    if (!target || target->serverID <= 0)
        return;
    auto it = m_targets.find(target->serverID);
    if (it == m_targets.end()) {
        // An ended report of a target never seen live is no target.
        if (Ended(*target))
            return;
        it = m_targets.insert(target->serverID, tSeen());
        // Started at the first live report and not restarted by later ones, so the Age readout
        // counts from when the target was first seen.
        it->since.start();
    }
    it->last = target;
    if (target->serverID == m_selected)
        RefreshTarget();
}

void tConsoleView::ForgetTargets()
{
    m_targets.clear();
    // Dropped with the targets, so that a later one with the same id does not come up already
    // selected.
    m_selected = 0;
    RefreshTarget();
}

void tConsoleView::SetOwnShip(const tOwnShipMotion& motion)
{
    // Kept for ChoosePicture, which sets true motion only when both are known. A picture already
    // on loan keeps its motion mode when these change.
    m_speedKnown = motion.SpeedKnown();
    m_courseKnown = motion.CourseKnown();
    Refresh();
}

void tConsoleView::SetRadarSettings(uint32_t range_m, int gainPercent, int seaPercent, int rainPercent)
{
    // The range readout comes from the layer's RangeText in Refresh, not from this value.
    Q_UNUSED(range_m)
    for (const auto& pair : {std::make_pair(m_gain, gainPercent), std::make_pair(m_sea, seaPercent),
                             std::make_pair(m_rain, rainPercent)}) {
        // A slider the operator is holding must not jump away under the hand; its value is sent
        // when it is let go.
        if (pair.first->isSliderDown())
            continue;
        const QSignalBlocker blocker(pair.first);
        pair.first->setValue(pair.second);
    }
    Refresh();
}

void tConsoleView::SetLimits(uint32_t cpa_m, uint32_t tcpa_s)
{
    // Refresh does not touch this row: it shows "---" until the first call and then the limits
    // last given.
    m_values.value(QStringLiteral("limits"))
        ->setText(QStringLiteral("%1  %2").arg(OperatorUnits::DistanceText(cpa_m), tAlarmMonitor::TcpaText(int32_t(tcpa_s))));
}

void tConsoleView::SelectTarget(int32_t serverId)
{
    // An id that is not in m_targets clears the selection instead of waiting for that target to
    // appear.
    m_selected = m_targets.contains(serverId) ? serverId : 0;
    RefreshTarget();
}

void tConsoleView::RefreshTarget()
{
    const auto it = m_targets.constFind(m_selected);
    if (m_selected == 0 || it == m_targets.cend() || !it->last) {
        for (const char* name : {"id", "trange", "tbearing", "tcourse", "tspeed", "tcpa", "ttcpa", "tage"})
            m_values.value(QLatin1String(name))->setText(QStringLiteral("---"));
        return;
    }
    const tTarget& t = *it->last;
    const bool ended = Ended(t);
    // An ended track shows its id with the reason, or plain "ended" where LostReason has no text
    // for the state.
    m_values.value(QStringLiteral("id"))
        ->setText(ended ? QStringLiteral("%1  %2").arg(t.serverID).arg((tAlarmMonitor::LostReason(t.state).isEmpty() ? QStringLiteral("ended") : QStringLiteral("lost: ") + tAlarmMonitor::LostReason(t.state)))
                        : QString::number(t.serverID));
    if (ended)
        return; // the last live values stay as they were
    m_values.value(QStringLiteral("trange"))->setText(OperatorUnits::DistanceText(t.range_m));
    m_values.value(QStringLiteral("tbearing"))->setText(OperatorUnits::DegreesText(t.trueBearing_ddeg) +
                                                        QString::fromUtf8("\u00b0T"));
    m_values.value(QStringLiteral("tcourse"))->setText(OperatorUnits::DegreesText(t.course_ddeg) +
                                                       QString::fromUtf8("\u00b0T"));
    m_values.value(QStringLiteral("tspeed"))->setText(OperatorUnits::SpeedText(t.speed_dmps) + QStringLiteral(" kn"));
    m_values.value(QStringLiteral("tcpa"))->setText(OperatorUnits::DistanceText(t.cpa_m));
    m_values.value(QStringLiteral("ttcpa"))->setText(tAlarmMonitor::TcpaText(t.tcpa_s));
    // Whole seconds, cut and not rounded: 7999 ms reads "7 s".
    m_values.value(QStringLiteral("tage"))->setText(QStringLiteral("%1 s").arg(it->since.elapsed() / 1000));
}

// Runs on the half-second timer, on the layer's ReadoutsChanged and from several setters, so it
// must stay cheap and may be called at any time, with or without a picture.
void tConsoleView::Refresh()
{
    // The values the pictures are drawn with, each with where it came from:
    // a sensor value gone stale is never shown as if it were live.
    const QString none = QStringLiteral("---  (no source)");
    const tOwnShipView own = tOwnShipSource::instance().View(m_clock());
    // One source is named for COG, SOG and position together, and whatever is not Gpsd is shown as
    // the Navigation page. Heading carries a source of its own.
    const QString source = own.source == tOwnShipView::eSource::Gpsd ? QStringLiteral("  (gpsd)")
                                                                        : QStringLiteral("  (Navigation page)");
    // The radar's heading is offered only while the borrowed frame has an image; the result tells
    // which of the two was taken.
    const PictureOrientation::tHeading heading = PictureOrientation::PickHeading(
        own.heading_deg, m_frame && m_frame->Image() ? m_frame->RadarHeading() : std::nullopt);
    m_values.value(QStringLiteral("hdg"))
        ->setText(!heading.degrees ? none
                  : Degrees(*heading.degrees) + (heading.source == PictureOrientation::eHeadingSource::Sensors
                                                      ? QStringLiteral("T  (gpsd)")
                                                      : QStringLiteral("T  (radar)")));
    m_values.value(QStringLiteral("cog"))->setText(own.cog_deg ? Degrees(*own.cog_deg) + QLatin1Char('T') + source : none);
    m_values.value(QStringLiteral("sog"))
        ->setText(own.sog_kn ? QStringLiteral("%1 kn").arg(*own.sog_kn, 0, 'f', 1) + source : none);
    // Both halves are needed for a position. The test is for presence, not value, so a latitude of
    // 0.0 is still shown.
    m_values.value(QStringLiteral("posn"))
        ->setText(own.lat_deg && own.lon_deg ? OperatorUnits::LatitudeText(*own.lat_deg) + QStringLiteral("  ") +
                                                   OperatorUnits::LongitudeText(*own.lon_deg) + source
                                             : none);
    // With no picture on loan these rows and the vector combo keep what they last showed.
    if (m_frame) {
        tOperatorLayer* layer = m_frame->OperatorLayer();
        m_values.value(QStringLiteral("range"))->setText(layer->RangeText());
        m_values.value(QStringLiteral("vectors"))->setText(layer->VectorText());
        // Drops the first ten characters of the layer's text, as the row has its own caption. The
        // count is tied to the wording of EblVrmText.
        m_values.value(QStringLiteral("ebl1"))->setText(layer->EblVrmText(0).mid(10));
        m_values.value(QStringLiteral("ebl2"))->setText(layer->EblVrmText(1).mid(10));
        const QString video = layer->VideoText();
        m_values.value(QStringLiteral("video"))->setText(video.isEmpty() ? QStringLiteral("whole") : video);
        const int minutes = layer->VectorMinutes();
        const bool relative = layer->VectorMode() == tOperatorLayer::EVectorRelative;
        // The inverse of the combo's table: relative with 6 minutes gives 3 + 2 = 5, true with 3
        // minutes gives 1. A time other than 0, 3 or 6 falls to the 12 minute entry.
        const int index = minutes == 0 ? 0 : (relative ? 3 : 0) + (minutes == 3 ? 1 : minutes == 6 ? 2 : 3);
        const QSignalBlocker blocker(m_vectorCombo);
        m_vectorCombo->setCurrentIndex(index);
    }
    RefreshTarget();
}

QRect tConsoleView::PictureGeometry() const
{
    return m_holder->geometry();
}

void tConsoleView::Place()
{
    // The panel has its width; the picture takes the largest square left.
    // Nothing else decides either: the alarm list and the texts live inside
    // the panel.
    const int panelLeft = width() - kPanelWidth - kMargin;
    // At 1280 x 800 panelLeft is 1280 - 380 - 6 = 894 and the side is min(788, 882) = 788, which
    // puts the square at x = 6 + (894 - 6 - 788) / 2 = 56 and y = 6. In a window too small for any
    // picture the side stops at 0 instead of going negative.
    const int side = std::max(0, std::min(height() - 2 * kMargin, panelLeft - 2 * kMargin));
    m_holder->setGeometry(kMargin + (panelLeft - kMargin - side) / 2, (height() - side) / 2, side, side);
    m_panel->setGeometry(panelLeft, kMargin, kPanelWidth, height() - 2 * kMargin);
    if (m_frame)
        m_frame->setGeometry(m_holder->rect());
}

void tConsoleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Place();
}

void tConsoleView::keyPressEvent(QKeyEvent* event)
{
    // Used up here; other keys go on to QWidget, which lets the parent have them.
    if (event->key() == Qt::Key_F11) {
        emit LeaveRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
