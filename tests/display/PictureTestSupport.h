// Spokes and a main-window form for the picture tests.
#pragma once

#include "display/tQCustomFrame.h"
#include "display/tVideoBanner.h"
#include "pagebase/tZoneOverlay.h"
#include "FormSetup.h"
#include "ui_GUIDemo.h"

#include <QRVClient/t9174Spoke.h>

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QMenu>

#include <cstring>
#include <memory>

namespace PictureTest {

using Vesmar::RadarSDK::Spoke::SetSpokeWord;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

// A spoke of `samples` samples all of `value`, cell size rangeMultiplier x
// rangeFactor / (samples / 2) mm.
inline t9174Spoke MakeSpoke(unsigned azimuth, unsigned value, unsigned samples = 1024, unsigned rangeFactor = 100,
                            unsigned rangeMultiplier = 1000, int heading = -1)
{
    t9174Spoke spoke;
    std::memset(&spoke, 0, sizeof spoke);
    SetSpokeWord(spoke, 4, (rangeFactor << 16) | samples);
    const uint32_t headingBits = heading < 0 ? 0x80000000u : (uint32_t(heading) & 0x3FFF) << 16;
    SetSpokeWord(spoke, 8, headingBits | (azimuth & 0x1FFF));
    SetSpokeWord(spoke, 12, rangeMultiplier & 0xFFFF);
    std::memset(spoke.samples, int(value | (value << 4)), sizeof spoke.samples);
    return spoke;
}

// Pixels in the video banner's text colour: words written across the picture.
inline int BannerPixels(const QImage& shot)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const QRgb text = tVideoBanner::TextColour().rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += row[x] == text ? 1 : 0;
    }
    return count;
}

// The main window's form on a plain window, as the picture tabs find it.
struct tForm
{
    tForm()
    {
        setupGuiDemoForm(ui, &window);
        ClearZoneOverlays(zones);
    }
    QMainWindow window;
    Ui::GUIDemo ui;
    tZoneOverlayTable zones{};
};

// The entry of a context menu at "Submenu/Action" or "Action".
inline QAction* FindAction(QMenu& menu, const QString& path)
{
    const QStringList parts = path.split('/');
    QMenu* current = &menu;
    for (int i = 0; i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : current->actions())
            if (a->text() == parts[i])
                found = a;
        if (!found)
            return nullptr;
        if (i + 1 == parts.size())
            return found;
        current = found->menu();
        if (!current)
            return nullptr;
    }
    return nullptr;
}

// Chooses a context-menu entry as the operator would, at a widget point.
inline bool Choose(tQCustomFrame* frame, const QString& path, QPoint at = QPoint())
{
    QMenu menu;
    if (!frame->BuildContextMenu(menu))
        return false;
    QAction* action = FindAction(menu, path);
    if (!action)
        return false;
    frame->ContextMenuChosen(action, at);
    return true;
}

inline bool Checked(tQCustomFrame* frame, const QString& path)
{
    QMenu menu;
    frame->BuildContextMenu(menu);
    QAction* action = FindAction(menu, path);
    return action && action->isChecked();
}

} // namespace PictureTest
