/*
 * Runs two navigation updates side by side, each with its own entries, send button and timer kept
 * in one m_updates element. A button click or a timer tick ends in SendNavigation, which reads the
 * entries at that moment, converts them to tenths, passes them to the tracking client and emits
 * NavigationSent. SetSendRate decides whether the button toggles periodic sending or sends once
 * per click. Changed entries only refresh a text line that repeats them in knots and degrees.
 * Updates are numbered 1 and 2, but stored at 0 and 1.
 */
#include "tracking/tTabNavigation.h"

#include "fieldwidgets/ConnectByName.h"
#include "tracking/PageWidgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Vesmar::RadarSDK;
using namespace PageWidgets;

// Both updates are built first, because SetSendRate needs their timers and buttons. It is called
// here for the starting rates, as a new QTimer has interval 0 and would fire on every pass of the
// event loop. ConnectByName comes last, so the starting values set above it do not run the named
// slots.
tTabNavigation::tTabNavigation(Ui::GUIDemo* form, QObject* parent, QWidget* page) : tTabBase(form, parent, page)
{
    QGroupBox* first = BuildUpdate(1);
    QGroupBox* second = BuildUpdate(2);

    QGroupBox* protocol =
        Group(page, QStringLiteral("groupNavProtocol"), QStringLiteral("Navigation Protocol Settings"));
    auto* protocolGrid = new QGridLayout(protocol);
    QSpinBox* priority = Spin(protocol, QStringLiteral("spinNavN2KPriority"), 0, 7, QString());
    priority->setValue(5);
    protocolGrid->addWidget(
        Label(protocol, QStringLiteral("labelNavN2KPriority"), QStringLiteral("N2K Over Ethernet Priority")), 0, 0);
    protocolGrid->addWidget(priority, 0, 1);
    protocolGrid->setColumnStretch(2, 1);

    auto* updates = new QHBoxLayout;
    updates->addWidget(first);
    updates->addWidget(second);
    auto* column = qobject_cast<QBoxLayout*>(page->layout());
    if (!column)
        column = new QVBoxLayout(page);
    column->addLayout(updates);
    column->addWidget(protocol);
    column->addStretch();

    connect(m_updates[0].timer, &QTimer::timeout, this, &tTabNavigation::Nav1Send_timeout);
    connect(m_updates[1].timer, &QTimer::timeout, this, &tTabNavigation::Nav2Send_timeout);
    SetSendRate(1, m_updates[0].sendHz->value());
    SetSendRate(2, m_updates[1].sendHz->value());
    ConnectByName(true, this, m_page);
}

tTabNavigation::~tTabNavigation()
{
    ConnectByName(false, this, m_page);
}

QGroupBox* tTabNavigation::BuildUpdate(int n)
{
    tUpdate& u = m_updates[n - 1];
    // Builds object names such as "spinNav1SendHz". Without the kind in front they match the slot
    // names, here Nav1SendHz_valueChanged, so a changed base text needs the matching slot renamed.
    auto name = [n](const char* kind, const char* base) {
        return QStringLiteral("%1Nav%2%3").arg(QString::fromLatin1(kind)).arg(n).arg(QString::fromLatin1(base));
    };
    QGroupBox* g = Group(m_page, name("group", "Update"), QStringLiteral("Navigation Update %1").arg(n));
    auto* grid = new QGridLayout(g);

    // One row per value: caption, kind, value in its unit and the value's slider.
    auto row = [&](int r, const char* base, const QStringList& kinds, int kind, double min, double max,
                   const char* suffix, QComboBox*& combo, QDoubleSpinBox*& spin) {
        combo = Combo(g, name("combo", base), kinds);
        combo->setCurrentIndex(kind);
        spin = DoubleSpin(g, name("spin", base), min, max, 1.0, QString::fromLatin1(suffix));
        AddRow(grid, r, Label(g, name("label", base), QString::fromLatin1(base)), combo, spin,
               Slider(g, name("slider", base), int(min), int(max)));
    };
    // The position of each entry in a list is the number later cast to the client's enum, so the
    // order must not change. Update 1 starts as a true heading without speed, update 2 as COG with
    // SOG.
    row(0, "Direction", {" None", " COG", " Magnetic", " True"}, n == 1 ? 3 : 1, 0.0, 360.0, " deg", u.directionType,
        u.direction);
    row(1, "Speed", {" None", " SOG", " STW"}, n == 1 ? 0 : 1, 0.0, 100.0, " m/s", u.speedType, u.speed);
    row(2, "MagVar", {" None", " Valid"}, 0, -180.0, 360.0, " deg", u.magVarType, u.magVar);

    u.sendHz = DoubleSpin(g, name("spin", "SendHz"), 0.0, 100.0, 1.0, QStringLiteral(" Hz"));
    u.sendHz->setValue(1.0);
    u.send = Push(g, name("push", "Send"), QStringLiteral("Send"));
    u.send->setCheckable(true);
    grid->addWidget(u.sendHz, 3, 2);
    grid->addWidget(u.send, 3, 3);
    u.reading = Label(g, name("label", "Reading"), QString());
    grid->addWidget(u.reading, 4, 0, 1, 4);
    // Connected after the starting values are set and the reading label exists; the direct call
    // below then fills the label for the first time.
    for (QComboBox* combo : {u.directionType, u.speedType, u.magVarType})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, n] { UpdateReading(n); });
    for (QDoubleSpinBox* spin : {u.direction, u.speed, u.magVar})
        connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this, n] { UpdateReading(n); });
    UpdateReading(n);

    u.timer = new QTimer(this);
    return g;
}

QString tTabNavigation::ReadingText(int speedType, double speed_mps, int directionType, double direction_deg,
                                    int magVarType, double magVar_deg)
{
    // Metres per second become knots by 3600 s per hour and 1852 m per nautical mile: 10 m/s reads
    // "19.4 kn". Any type other than 1 or 2 leaves "speed none".
    QString speed = QStringLiteral("speed none");
    if (speedType == 1 || speedType == 2)
        speed = QStringLiteral("%1 %2 kn")
                    .arg(speedType == 1 ? QStringLiteral("SOG") : QStringLiteral("STW"))
                    .arg(speed_mps * 3600.0 / 1852.0, 0, 'f', 1);
    // Brings an angle into 0.0 to 359.9. fmod keeps the sign of its input, so -20 needs the added
    // 360 to become 340.0.
    auto degrees = [](double d) {
        d = std::fmod(d, 360.0);
        if (d < 0)
            d += 360.0;
        // 359.96 reads 0.0, not 360.0.
        return QString::number(std::lround(d * 10.0) % 3600 / 10.0, 'f', 1);
    };
    const QString deg = QString::fromUtf8("\u00b0");
    QString direction = QStringLiteral("direction none");
    switch (directionType) {
    case 1: direction = QStringLiteral("COG ") + degrees(direction_deg) + deg + QStringLiteral("T"); break;
    // A magnetic heading becomes true by adding a valid variation: 350 plus 15 is 365 and reads
    // 5.0 with "T". Without one it stays magnetic, marked "M". The other direction types ignore
    // the variation.
    case 2:
        direction = magVarType == 1
                        ? QStringLiteral("HDG ") + degrees(direction_deg + magVar_deg) + deg + QStringLiteral("T")
                        : QStringLiteral("HDG ") + degrees(direction_deg) + deg + QStringLiteral("M");
        break;
    case 3: direction = QStringLiteral("HDG ") + degrees(direction_deg) + deg + QStringLiteral("T"); break;
    default: break;
    }
    return speed + QStringLiteral("  ") + direction;
}

void tTabNavigation::UpdateReading(int n)
{
    const tUpdate& u = m_updates[n - 1];
    if (!u.reading)
        return;
    u.reading->setText(ReadingText(u.speedType->currentIndex(), u.speed->value(), u.directionType->currentIndex(),
                                   u.direction->value(), u.magVarType->currentIndex(), u.magVar->value()));
}

void tTabNavigation::OnConnected(tTargetTrackingClient* client)
{
    m_trackingClient = client;
    if (m_page)
        m_page->setEnabled(client != nullptr);
}

// A running send timer is not stopped here. Its ticks end at the null check in SendNavigation, and
// periodic sending goes on once a new client is set.
void tTabNavigation::OnDisconnected()
{
    if (m_page)
        m_page->setEnabled(false);
    m_trackingClient = nullptr;
}

void tTabNavigation::SendNavigation(int n)
{
    if (!m_trackingClient)
        return;
    const tUpdate& u = m_updates[n - 1];
    // Tenths, rounded to the nearest with halves away from zero.
    auto tenths = [](double v) { return std::lround(v * 10.0); };
    // Speed and direction entries start at 0, so their unsigned casts never see a negative value.
    // The variation can go down to -180 and stays signed: -7.5 degrees is sent as -75.
    m_trackingClient->SetOwnVesselNavigation(eSpeedType(u.speedType->currentIndex()), uint32_t(tenths(u.speed->value())),
                                             eDirectionType(u.directionType->currentIndex()),
                                             uint32_t(tenths(u.direction->value())),
                                             eMagVar(u.magVarType->currentIndex()), int32_t(tenths(u.magVar->value())));
    emit NavigationSent(n, u.speedType->currentIndex(), unsigned(tenths(u.speed->value())),
                        u.directionType->currentIndex(), unsigned(tenths(u.direction->value())),
                        u.magVarType->currentIndex(), int(tenths(u.magVar->value())));
}

// A rate of 4 Hz gives an interval of 250 ms; fractions are cut, so 3 Hz gives 333 ms. Changing
// the rate of a running timer takes effect at once, but a stopped one is not started. Rate 0 means
// single sending and avoids the division.
void tTabNavigation::SetSendRate(int n, double rate_Hz)
{
    tUpdate& u = m_updates[n - 1];
    if (rate_Hz != 0.0) {
        u.timer->setInterval(int(1000.0 / rate_Hz));
        u.send->setCheckable(true);
        return;
    }
    // The button must be released while it is still checkable, as setChecked does nothing
    // afterwards. Releasing it from code emits no clicked signal, so Send does not run and the
    // timer has to be stopped here.
    u.send->setChecked(false);
    u.send->setCheckable(false);
    u.timer->stop();
}

// An uncheckable button means rate 0, and each click sends one update. Otherwise the click
// switches the timer, and the first update goes out one interval later, not at the click.
void tTabNavigation::Send(int n, bool checked)
{
    tUpdate& u = m_updates[n - 1];
    if (!u.send->isCheckable()) {
        SendNavigation(n);
        return;
    }
    if (checked)
        u.timer->start();
    else
        u.timer->stop();
}

// Sent at a change only, and dropped without a client. The spin box keeps the value within 0 to 7,
// so it fits the byte.
void tTabNavigation::NavN2KPriority_valueChanged(int priority)
{
    if (m_trackingClient)
        m_trackingClient->SetN2KOverEthernetPriority(uint8_t(priority));
}

// Direction, speed and variation are read when an update goes out.
void tTabNavigation::Nav1Direction_currentIndexChanged(int) {}
// The reading line follows the entries through the lambdas connected in BuildUpdate, so these
// slots have nothing to do.
void tTabNavigation::Nav1Direction_valueChanged(double) {}
void tTabNavigation::Nav1Speed_currentIndexChanged(int) {}
void tTabNavigation::Nav1Speed_valueChanged(double) {}
void tTabNavigation::Nav1MagVar_currentIndexChanged(int) {}
void tTabNavigation::Nav1MagVar_valueChanged(double) {}
void tTabNavigation::Nav2Direction_currentIndexChanged(int) {}
void tTabNavigation::Nav2Direction_valueChanged(double) {}
void tTabNavigation::Nav2Speed_currentIndexChanged(int) {}
void tTabNavigation::Nav2Speed_valueChanged(double) {}
void tTabNavigation::Nav2MagVar_currentIndexChanged(int) {}
void tTabNavigation::Nav2MagVar_valueChanged(double) {}

void tTabNavigation::Nav1SendHz_valueChanged(double rate)
{
    SetSendRate(1, rate);
}

void tTabNavigation::Nav2SendHz_valueChanged(double rate)
{
    SetSendRate(2, rate);
}

void tTabNavigation::Nav1Send_clicked(bool checked)
{
    Send(1, checked);
}

void tTabNavigation::Nav2Send_clicked(bool checked)
{
    Send(2, checked);
}

// The timers have no object name, so the constructor connects the two timeout slots itself instead
// of leaving them to ConnectByName.
void tTabNavigation::Nav1Send_timeout()
{
    SendNavigation(1);
}

void tTabNavigation::Nav2Send_timeout()
{
    SendNavigation(2);
}
