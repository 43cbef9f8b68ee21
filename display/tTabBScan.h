// The "B-Scan" page: every spoke overwrites its column of the latest revolution.
#pragma once

#include "display/tTabBaseSpokes.h"
#include "pagebase/tZoneOverlay.h"

#include <cstdint>
#include <vector>

class QImage;
class QWidget;
class tQBScanFrame;

class tTabBScan : public tTabBaseSpokes
{
    Q_OBJECT
public:
    tTabBScan(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones);
    ~tTabBScan() override;

    void ProcessSpoke(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke) override;
    void ClearPicture() override;

protected:
    QRegion ChangedArea() override;

public:
    // The picture with every spoke received drawn: bearing across, range down.
    QImage* Picture();

    // Bearing steps across the picture: a spoke's azimuth in 13-bit units, halved.
    static constexpr int kColumns = 2048;

private:
    // Writes the spokes received since the last call into their columns of
    // the picture; the caller holds the image mutex.
    void FlushPending();
    // Image mutex held: the frame's strips showing the columns changed since
    // they were last painted (`andForget`: and count them as painted now).
    QRegion UnpaintedArea(bool andForget);
    // Image mutex held: the picture at `size`, as the frame shows it, with
    // the spokes received since the last call written in.
    const QImage* ShownPicture(const QSize& size);
    // Writes `columns` (sorted) of the kept spokes into the shown picture.
    void WriteShown(const std::vector<int>& columns);

    // Columns marked since the set was last emptied: as flags, so that each
    // is listed once, and as a list, so that only those are visited.
    struct tColumnSet
    {
        std::vector<uint8_t> marked = std::vector<uint8_t>(kColumns, 0);
        std::vector<int> list;

        void Add(int column)
        {
            if (!marked[size_t(column)]) {
                marked[size_t(column)] = 1;
                list.push_back(column);
            }
        }
        void AddAll()
        {
            for (int column = 0; column < kColumns; ++column)
                Add(column);
        }
        void Clear()
        {
            for (int column : list)
                marked[size_t(column)] = 0;
            list.clear();
        }
    };

    QImage* m_image = nullptr;
    uint32_t m_sampleRows = 0;

    // A column of a row-major picture touches a new cache line, and a new
    // page, in every row: written a spoke at a time, that is a thousand pages
    // per spoke. Spokes are therefore kept as they come, a spoke's bytes in a
    // row of their own (one page per spoke), and written into the picture's
    // columns only when the picture is wanted: a paint, or Picture(). Then
    // every row of the picture is touched once for all the spokes since the
    // last paint, and a picture nobody looks at costs the spoke path a copy.
    std::vector<uint8_t> m_spokes;     // kColumns rows of m_sampleRows bytes
    tColumnSet m_pending;   // written since the last flush into the picture
    tColumnSet m_unpainted; // changed since the frame last painted them
    std::vector<uint8_t> m_received; // per column: a spoke came since the picture was cleared

    // The picture at the frame's size, nearest neighbour: what a paint
    // draws. Spokes are written into it straight from the kept rows, so a
    // paint neither transposes the full picture nor scales it.
    QImage m_shown;
    tColumnSet m_pendingShown;     // received since last written into m_shown
    std::vector<int> m_shownRows;  // per row of m_shown: the picture's row
    std::vector<int> m_shownFirst; // per column: the first of m_shown's columns showing it
    std::vector<int> m_shownLast;  // and the last (below the first: none)
};
