/*
 * Holds the two markers and carries them to and from the settings. Place and Load both keep ranges
 * at zero or above and pass bearings through Normalised, so drawing code meets the same form from
 * either source.
 */
#include "display/tEblVrm.h"

#include "display/OverlayGeometry.h"

#include <QSettings>

void tEblVrm::Place(int index, double range_m, double true_deg)
{
    if (index < 0 || index >= kPairs)
        return;
    m_markers[index].visible = true;
    // A negative range becomes 0, and so does NaN, since its comparison is false.
    m_markers[index].range_m = range_m > 0 ? range_m : 0;
    m_markers[index].true_deg = OverlayGeometry::Normalised(true_deg);
}

void tEblVrm::Clear()
{
    // Only hides the pairs: range and bearing stay, and Save still writes them.
    for (tMarker& marker : m_markers)
        marker.visible = false;
}

void tEblVrm::Save(QSettings& settings, const QString& group) const
{
    settings.beginGroup(group);
    for (int i = 0; i < kPairs; ++i) {
        // Keys count from 1: index 0 is stored under "ebl1/".
        const QString prefix = QStringLiteral("ebl%1/").arg(i + 1);
        settings.setValue(prefix + QStringLiteral("visible"), m_markers[i].visible);
        settings.setValue(prefix + QStringLiteral("range_m"), m_markers[i].range_m);
        settings.setValue(prefix + QStringLiteral("true_deg"), m_markers[i].true_deg);
    }
    settings.endGroup();
}

void tEblVrm::Load(QSettings& settings, const QString& group)
{
    settings.beginGroup(group);
    for (int i = 0; i < kPairs; ++i) {
        const QString prefix = QStringLiteral("ebl%1/").arg(i + 1);
        // Missing keys give a hidden marker at zero, replacing whatever the pair held.
        tMarker marker;
        marker.visible = settings.value(prefix + QStringLiteral("visible"), false).toBool();
        marker.range_m = qMax(0.0, settings.value(prefix + QStringLiteral("range_m"), 0.0).toDouble());
        marker.true_deg = OverlayGeometry::Normalised(settings.value(prefix + QStringLiteral("true_deg"), 0.0).toDouble());
        m_markers[i] = marker;
    }
    settings.endGroup();
}
