// The page "AIS": the AIS targets in a sortable table refreshed with every
// pass of the watch (once a second), dangerous ones marked; the target
// selected here, or clicked on a picture, shown in full beside it; and the
// switch that makes AIS targets and radar tracks one target or never.
// Selecting a row activates that target's symbol on the pictures (and
// puts the one selected before back to sleep); the pages say so through
// ActivationChanged, the pictures are not known here.
#pragma once

#include "alarms/MonotonicClock.h"

#include <QObject>

#include <cstdint>

class QItemSelection;
class QSortFilterProxyModel;
class QWidget;
class tAisTargets;
class tAisWatch;
class tQAisModel;
struct tAisTarget;
namespace Ui { class TabAis; }

class tTabAis : public QObject
{
    Q_OBJECT
public:
    tTabAis(QObject* parent, QWidget* page, tAisTargets& targets, tAisWatch* watch, tMonotonicClock clock);
    ~tTabAis() override;

    // Reads the table again (the watch's Updated does it once a second).
    void Refresh();
    // A target clicked on a picture, and whether the click left it
    // activated: its row is selected and its details shown.
    void ShowTarget(uint32_t mmsi, bool activated);
    // The selected target's MMSI, 0 when none.
    uint32_t Selected() const { return m_selected; }

    tQAisModel* Model() const { return m_model; }
    QSortFilterProxyModel* Proxy() const { return m_proxy; }
    // The details as the page shows them, one "Label: value" line each.
    QString DetailsText() const;

signals:
    // Draw this target's symbol activated (or asleep again).
    void ActivationChanged(uint32_t mmsi, bool activated);

private slots:
    void SelectionChanged();
    void AssociateToggled(bool on);

private:
    void ShowDetails();

    Ui::TabAis* ui = nullptr;
    tAisTargets& m_targets;
    tAisWatch* m_watch;
    tMonotonicClock m_clock;
    tQAisModel* m_model;
    QSortFilterProxyModel* m_proxy;
    uint32_t m_selected = 0;
    // The target this page activated by selecting it, 0 when none.
    uint32_t m_activatedHere = 0;
    // A picture's click is selecting the row: it set the activation itself.
    bool m_fromPicture = false;
    bool m_fromPictureActivated = false;
};
