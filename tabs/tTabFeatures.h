// The page "Features": a read-only overview of what the connected radar can
// do, one row per feature (label, availability box, limits or levels), read
// from the client's feature manager. The page sends nothing to the radar.
#pragma once

#include "pagebase/tTabBase.h"

#include <QRVClient/tFeatureManager.h>

#include <QString>
#include <QVector>

#include <Qt>

class QCheckBox;
class QLineEdit;
namespace Ui { class TabFeatures; }

class tTabFeatures : public tTabBase
{
    Q_OBJECT
public:
    tTabFeatures(Ui::GUIDemo* form, QObject* parent, QWidget* page);
    ~tTabFeatures() override;

    // Takes the client and, with a client, refreshes every row.
    void SetClient(Vesmar::RadarSDK::tImageClient* client);
    // Refreshes the row of this feature from the client's feature manager;
    // features without a row are ignored.
    void UpdateFeature(Vesmar::RadarSDK::eFeature feature);

    // What a row shows for a feature record: the box state and the line.
    // False for a feature that has no row.
    static bool FormatRow(uint32_t feature, const Vesmar::RadarSDK::tFeature& record, Qt::CheckState* check,
                          QString* text);

private:
    struct tRowWidgets
    {
        uint32_t feature = 0;
        QCheckBox* check = nullptr;
        QLineEdit* edit = nullptr;
    };
    Ui::TabFeatures* ui = nullptr;
    QVector<tRowWidgets> m_Rows;
};
