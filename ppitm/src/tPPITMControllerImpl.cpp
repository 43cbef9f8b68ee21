#include <QRVPPITM/tPPITMControllerImpl.h>

#include <QRVClient/t9174Spoke.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "tTrailLayout.h"
#include "tTrailRule.h"
#include "tWalkTable.h"

#if defined(_MSC_VER)
#define PPITM_RESTRICT __restrict
#else
#define PPITM_RESTRICT __restrict__
#endif

namespace Vesmar {
namespace RadarSDK {
namespace Image {

namespace {

constexpr unsigned kVersionMajor = 4;
constexpr unsigned kVersionMinor = 1;
constexpr unsigned kVersionRevision = 5;
constexpr int kCells = 2048;
constexpr uint32_t kTrailStateClearedBySetTrailsTime =
    TrailRule::kTrailsOnBit | TrailRule::kDecayMask | (1u << 17);

uint32_t SteadyMilliseconds(void*)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return uint32_t(uint64_t(ns / 1000000));
}

} // namespace

// Working storage of one controller, rebuilt from the controller's state and
// never part of it: the current spoke resampled onto range cells, and the
// per-pixel table that folds the trail rule and the colour look-up into one
// read for the current trail state.
struct tPPITMDrawCache
{
    // Samples of the current spoke, one per byte, after a leading 0 that stands
    // for "no sample taken yet".
    uint8_t samples[1 + Spoke::kSpokeMaxSamples];
    // Maximum (or repeated) sample of each range cell for the current spoke.
    uint8_t spokeCells[kCells];
    // First sample of each cell for the current sample and cell counts.
    uint16_t cellStart[kCells + 1];
    int cellStartSamples = -1;
    int cellStartCells = -1;
    int cells = 0;
    int valid = 0;
    int bound = 0;
    // The trail rule for the current trail state, indexed by sample << 8 |
    // old trail byte, and the colour of each new trail byte (whose low nibble
    // is the sample). Small enough to stay in the first-level cache beside
    // the lines the walk streams through.
    uint8_t trailTable[16 * 256];
    uint32_t displayColours[256];
    uint32_t pixelTableKey = 0;
    bool pixelTableValid = false;
};

tPPITMControllerImpl::tPPITMControllerImpl()
    : tPPITMControllerImpl(nullptr, nullptr)
{
}

tPPITMControllerImpl::tPPITMControllerImpl(tMillisecondClock clock, void* context)
    : m_trailsTime(0)
    , m_peakDetectBuffer{}
    , m_frameBuffer(nullptr)
    , m_frameWidth(0)
    , m_frameHeight(0)
    , m_frameBitsPerPixel(0)
    , m_trailBuffer(nullptr)
    , m_trailWidth(kTrailSize)
    , m_trailHeight(kTrailSize)
    , m_trailBitsPerPixel(8)
    , m_trailClockDefault(true)
    , m_eraseMargin(50)
    , m_colours{}
    , m_orientationOffset(0)
    , m_headUp(true)
    , m_trailClockActive(false)
    , m_showTrails(false)
    , m_infiniteTrails(false)
    , m_lastRevolution_ms(0)
    , m_decayRate(0.0f)
    , m_decayCarry(0.0f)
    , m_lastQuadrant(-1)
    , m_trailState(0)
    , m_lastAngle(-1)
    , m_centreX(0)
    , m_centreY(0)
    , m_rangeResolution(0.0f)
    , m_drawToFrame(true)
    , m_maxGapSteps(64)
    , m_clock(clock ? clock : &SteadyMilliseconds)
    , m_clockContext(clock ? context : nullptr)
    , m_drawCache(nullptr)
{
    // The first controller builds the shared walk table.
    WalkTable::Get();
    std::unique_ptr<uint8_t[]> trail(new uint8_t[kTrailBytes]);
    std::unique_ptr<tPPITMDrawCache> cache(new tPPITMDrawCache());
    m_trailBuffer = trail.release();
    m_drawCache = cache.release();
    ClearImage();
    ClearTrails();
}

tPPITMControllerImpl::~tPPITMControllerImpl()
{
    delete[] m_trailBuffer;
    delete m_drawCache;
}

void tPPITMControllerImpl::GetVersion(unsigned& major, unsigned& minor, unsigned& revision) const
{
    major = kVersionMajor;
    minor = kVersionMinor;
    revision = kVersionRevision;
}

void tPPITMControllerImpl::SetFrameBuffer(uint32_t* frameBuffer, unsigned width, unsigned height,
                                          const tRadarColourLookUpTable*, unsigned centreX, unsigned centreY)
{
    m_centreX = centreX;
    m_centreY = centreY;
    m_frameBuffer = frameBuffer;
    m_frameWidth = width;
    m_frameHeight = height;
    m_frameBitsPerPixel = 32;
}

void tPPITMControllerImpl::SetColourLookUpTable(const tRadarColourLookUpTable* colourTable)
{
    if (!colourTable || !colourTable->GetLookUpTablePointer())
        return;
    for (unsigned i = 0; i < 256; ++i)
        m_colours[i] = colourTable->GetColour(i);
    m_drawCache->pixelTableValid = false;
}

void tPPITMControllerImpl::SetCentre(unsigned x, unsigned y)
{
    m_centreX = x;
    m_centreY = y;
}

unsigned tPPITMControllerImpl::GetCentreX() const
{
    return m_centreX;
}

unsigned tPPITMControllerImpl::GetCentreY() const
{
    return m_centreY;
}

void tPPITMControllerImpl::SetOrientation(bool headUp, unsigned offset)
{
    m_headUp = headUp;
    m_orientationOffset = offset;
}

void tPPITMControllerImpl::SetRangeResolution(float metresPerPixel)
{
    m_rangeResolution = metresPerPixel < 0.001f ? 0.001f : metresPerPixel;
}

float tPPITMControllerImpl::GetRangeResolution() const
{
    return m_rangeResolution;
}

// ---------------------------------------------------------------------------
// Trails

void tPPITMControllerImpl::SetTrailsTime(int seconds)
{
    m_trailsTime = seconds;
    if (seconds < 0) {
        m_decayRate = 0.0f;
        m_decayCarry = 0.0f;
        m_infiniteTrails = true;
    } else if (seconds == 0) {
        m_infiniteTrails = false;
        m_trailClockActive = m_trailClockDefault;
        m_showTrails = false;
        m_trailState &= ~kTrailStateClearedBySetTrailsTime;
        m_decayRate = 0.0f;
        m_decayCarry = 0.0f;
        return;
    } else {
        m_infiniteTrails = false;
        // 13.5 decay levels per trails time; the product is formed without
        // overflow for any trails time.
        m_decayRate = 13.5f / float(int64_t(seconds) * 1000);
    }
    m_trailState = (m_trailState & ~kTrailStateClearedBySetTrailsTime) | TrailRule::kTrailsOnBit;
    m_trailClockActive = true;
    m_showTrails = true;
}

int tPPITMControllerImpl::GetTrailsTime() const
{
    return m_trailsTime;
}

bool tPPITMControllerImpl::GetTrailsOn() const
{
    return (m_trailState & TrailRule::kTrailsOnBit) != 0;
}

void tPPITMControllerImpl::RunRevolutionClock(uint32_t azimuth)
{
    if (!m_trailClockActive)
        return;
    const int quadrant = azimuth < 1024 ? 0 : azimuth < 2048 ? 1 : azimuth < 3072 ? 2 : 3;
    if (quadrant == m_lastQuadrant)
        return;
    if (quadrant == 0 && !m_infiniteTrails) {
        const uint32_t now = m_clock(m_clockContext);
        const uint32_t elapsed = now - m_lastRevolution_ms;
        m_lastRevolution_ms = now;
        float v = float(elapsed) * m_decayRate + m_decayCarry;
        bool trailsOn = true;
        // More levels fell due than a trail has: the antenna or the spokes
        // stopped for longer than the trails time. Drop every trail.
        if (v > 14.0f) {
            v = 0.0f;
            trailsOn = false;
        }
        const uint32_t level = std::min(uint32_t(v), 3u);
        m_trailState &= ~(TrailRule::kTrailsOnBit | TrailRule::kDecayMask);
        if (trailsOn)
            m_trailState |= TrailRule::kTrailsOnBit;
        m_trailState |= level << TrailRule::kDecayShift;
        m_decayCarry = v - float(level);
    }
    m_lastQuadrant = quadrant;
}

// ---------------------------------------------------------------------------
// Clearing

void tPPITMControllerImpl::ClearPeakDetectBuffer()
{
    std::memset(m_peakDetectBuffer, 0, sizeof m_peakDetectBuffer);
}

void tPPITMControllerImpl::ClearImage()
{
    if (m_frameBuffer) {
        const size_t count = size_t(m_frameWidth) * m_frameHeight;
        std::fill(m_frameBuffer, m_frameBuffer + count, m_colours[0]);
    }
    ClearPeakDetectBuffer();
}

void tPPITMControllerImpl::ClearTrails()
{
    if (m_trailBuffer)
        std::memset(m_trailBuffer, 0, kTrailBytes);
}

// ---------------------------------------------------------------------------
// Shift and scale

namespace {

template <typename T>
void FillRaster(T* raster, uint32_t width, uint32_t height, size_t stride, T fill)
{
    if (stride == width) {
        std::fill(raster, raster + size_t(width) * height, fill);
        return;
    }
    for (uint32_t y = 0; y < height; ++y)
        std::fill(raster + y * stride, raster + y * stride + width, fill);
}

// Rows are `stride` elements apart (the frame's stride is its width).
template <typename T>
void ShiftRaster(T* raster, uint32_t width, uint32_t height, size_t stride, int dx, int dy, T fill)
{
    if (dx == 0 && dy == 0)
        return;
    const int64_t w = width;
    const int64_t h = height;
    if (dx <= -w || dx >= w || dy <= -h || dy >= h) {
        FillRaster(raster, width, height, stride, fill);
        return;
    }
    const int64_t keep = w - (dx < 0 ? -int64_t(dx) : int64_t(dx));
    const int64_t dstColumn = dx > 0 ? dx : 0;
    const int64_t srcColumn = dx < 0 ? -int64_t(dx) : 0;
    auto moveRow = [&](int64_t y) {
        T* dst = raster + size_t(y) * stride;
        const T* src = raster + size_t(y - dy) * stride;
        std::memmove(dst + dstColumn, src + srcColumn, size_t(keep) * sizeof(T));
        // Columns that received no moved pixel.
        if (dx > 0)
            std::fill(dst, dst + dx, fill);
        else if (dx < 0)
            std::fill(dst + keep, dst + w, fill);
    };
    // Rows are moved in the order that never overwrites a row still to be read.
    if (dy > 0) {
        for (int64_t y = h - 1; y >= dy; --y)
            moveRow(y);
        FillRaster(raster, width, uint32_t(dy), stride, fill);
    } else {
        for (int64_t y = 0; y < h + dy; ++y)
            moveRow(y);
        FillRaster(raster + size_t(h + dy) * stride, width, uint32_t(-dy), stride, fill);
    }
}

// Nearest-neighbour resampling about (cx, cy) in single precision. Every test
// is written so that a NaN coordinate gives the fill value.
template <typename T>
void ScaleRaster(T* raster, uint32_t width, uint32_t height, size_t stride, float factor, uint32_t cx, uint32_t cy,
                 T fill)
{
    // At factor 1 every pixel maps onto itself. The main window rescales with
    // every setup report, most of which leave the range alone, and resampling
    // the frame would only stall the spoke thread on the image lock.
    if (width == 0 || height == 0 || factor == 1.0f)
        return;
    const size_t count = size_t(width) * height;
    std::vector<T> scaled(count);
    std::vector<int64_t> sourceColumn(width);
    const float inv = 1.0f / factor;
    const float ox = float(cx) * (1.0f - inv);
    const float oy = float(cy) * (1.0f - inv);
    const float w = float(width);
    const float h = float(height);
    for (uint32_t j = 0; j < width; ++j) {
        const float sx = float(j) * inv + ox;
        sourceColumn[j] = (sx >= 0.0f && sx < w) ? int64_t(sx) : -1;
    }
    for (uint32_t i = 0; i < height; ++i) {
        T* dst = scaled.data() + size_t(i) * width;
        const float sy = float(i) * inv + oy;
        if (!(sy >= 0.0f && sy < h)) {
            std::fill(dst, dst + width, fill);
            continue;
        }
        const T* src = raster + size_t(sy) * stride;
        for (uint32_t j = 0; j < width; ++j)
            dst[j] = sourceColumn[j] >= 0 ? src[sourceColumn[j]] : fill;
    }
    for (uint32_t i = 0; i < height; ++i)
        std::memcpy(raster + i * stride, scaled.data() + size_t(i) * width, width * sizeof(T));
}

bool ScaleClears(float factor)
{
    return factor < 0.01f || factor > 100.0f;
}

} // namespace

void tPPITMControllerImpl::ShiftImage(int dx, int dy)
{
    if (m_frameBuffer)
        ShiftRaster<uint32_t>(m_frameBuffer, m_frameWidth, m_frameHeight, m_frameWidth, dx, dy, m_colours[0]);
}

void tPPITMControllerImpl::ShiftTrails(int dx, int dy)
{
    if (m_trailBuffer)
        ShiftRaster<uint8_t>(m_trailBuffer, m_trailWidth, m_trailHeight, kTrailStride, dx, dy, 0);
}

void tPPITMControllerImpl::ScaleImage(float factor)
{
    if (m_frameBuffer) {
        if (ScaleClears(factor))
            std::fill(m_frameBuffer, m_frameBuffer + size_t(m_frameWidth) * m_frameHeight, m_colours[0]);
        else
            ScaleRaster<uint32_t>(m_frameBuffer, m_frameWidth, m_frameHeight, m_frameWidth, factor, m_centreX,
                                  m_centreY, m_colours[0]);
    }
    ClearPeakDetectBuffer();
}

void tPPITMControllerImpl::ScaleTrails(float factor)
{
    if (!m_trailBuffer)
        return;
    if (ScaleClears(factor))
        ClearTrails();
    else
        ScaleRaster<uint8_t>(m_trailBuffer, m_trailWidth, m_trailHeight, kTrailStride, factor, m_centreX, m_centreY,
                             0);
}

namespace {

// Fills every pixel of each row that lies farther than `radius` from
// (cx, cy); rows are `stride` elements apart.
template <typename T>
void FillOutside(T* raster, uint32_t width, uint32_t height, size_t stride, double cx, double cy, double radius,
                 T fill)
{
    for (uint32_t y = 0; y < height; ++y) {
        T* row = raster + y * stride;
        const double dy = double(y) - cy;
        if (radius <= 0 || std::fabs(dy) > radius) {
            std::fill(row, row + width, fill);
            continue;
        }
        const double half = std::sqrt(radius * radius - dy * dy);
        const long first = std::lround(std::ceil(cx - half));
        const long last = std::lround(std::floor(cx + half));
        const long left = std::min<long>(std::max<long>(first, 0), long(width));
        const long right = std::min<long>(std::max<long>(last + 1, 0), long(width));
        std::fill(row, row + left, fill);
        if (right > left)
            std::fill(row + right, row + width, fill);
        else
            std::fill(row + left, row + width, fill);
    }
}

} // namespace

void tPPITMControllerImpl::ClearOutside(float radius)
{
    if (m_frameBuffer)
        FillOutside<uint32_t>(m_frameBuffer, m_frameWidth, m_frameHeight, m_frameWidth, m_centreX, m_centreY, radius,
                              m_colours[0]);
    if (m_trailBuffer)
        FillOutside<uint8_t>(m_trailBuffer, m_trailWidth, m_trailHeight, kTrailStride, m_centreX, m_centreY, radius,
                             0);
    ClearPeakDetectBuffer();
}

// ---------------------------------------------------------------------------
// Spoke drawing

void tPPITMControllerImpl::Process(const Spoke::t9174Spoke* spoke)
{
    if (!spoke || !m_frameBuffer)
        return;

    const uint32_t word4 = Spoke::SpokeWord(*spoke, 4);
    const uint32_t word8 = Spoke::SpokeWord(*spoke, 8);
    const uint32_t word12 = Spoke::SpokeWord(*spoke, 12);
    const int sampleCount = int(std::min<uint32_t>(word4 & 0xFFF, Spoke::kSpokeMaxSamples));
    const uint32_t heading = int32_t(word8) < 0 ? 0 : (word8 >> 16) & 0x3FFF;
    const uint32_t azimuth = word8 & 0x1FFF;
    const uint32_t range_mm = 2u * (word4 >> 16) * (word12 & 0xFFFF);
    const float range_m = float(range_mm) / 1000.0f;

    RunRevolutionClock(azimuth);

    const int angle = int(((m_headUp ? 0 : heading) + azimuth - m_orientationOffset) & 4095);

    int d = m_lastAngle;
    int f = 0;
    int g = 0;
    int h = 1;
    if (d != -1) {
        f = ((angle - d) >> 1) & 2047;
        g = ((d - angle) >> 1) & 2047;
        h = f < g ? f : g;
        // A spoke one unit ahead of the last drawn angle waits for the next.
        if (f < g && h == 0)
            return;
    }

    // Resample the spoke onto range cells once; every slot it is drawn into
    // merges the same cells.
    tPPITMDrawCache& cache = *m_drawCache;
    {
        const float r = m_rangeResolution == 0.0f ? 1.0f : m_rangeResolution;
        const float q = range_m / r;
        // Clamped in floating point first, so that no value (NaN included)
        // reaches an out-of-range conversion; NaN gives 0 cells.
        const int cells = q >= float(kCells) ? kCells : (q > 0.0f ? int(q) : 0);
        cache.cells = cells;
        cache.valid = cells;
        cache.bound = cells + m_eraseMargin;
        if (cache.bound > kCells) {
            cache.valid -= cache.bound - kCells;
            cache.bound = kCells;
        }

        const uint8_t* PPITM_RESTRICT packed = spoke->samples;
        uint8_t* PPITM_RESTRICT x = cache.samples;
        x[0] = 0;
        for (unsigned k = 0; k < Spoke::kSpokeSampleBytes; ++k) {
            x[1 + 2 * k] = packed[k] & 0x0F;
            x[2 + 2 * k] = packed[k] >> 4;
        }
        if (cache.cellStartSamples != sampleCount || cache.cellStartCells != cells) {
            // Cell i takes samples ceil(i n / N) .. ceil((i + 1) n / N) - 1: the
            // same split as an error accumulator stepping n samples over N cells.
            for (int i = 0; i <= cells; ++i)
                cache.cellStart[i] = uint16_t((uint64_t(i) * uint64_t(sampleCount) + uint64_t(cells) - 1) /
                                              uint64_t(cells ? cells : 1));
            cache.cellStartSamples = sampleCount;
            cache.cellStartCells = cells;
        }
        // A cell without a sample of its own repeats the last sample taken
        // (x[start], which is 0 before the first sample).
        // Cells beyond the farthest pixel of any ray can never be drawn; their
        // peaks would only be emptied again by the walk's margin.
        const int drawable = std::min(cells, WalkTable::kMaxCell + 1);
        const uint16_t* PPITM_RESTRICT start = cache.cellStart;
        uint8_t* PPITM_RESTRICT out = cache.spokeCells;
        if (cells >= sampleCount) {
            // At most one sample per cell.
            for (int i = 0; i < drawable; ++i)
                out[i] = x[start[i + 1]];
        } else {
            for (int i = 0; i < drawable; ++i) {
                const int first = start[i];
                const int end = start[i + 1];
                uint8_t m = x[end];
                for (int k = first + 1; k < end; ++k)
                    m = std::max(m, x[k]);
                out[i] = m;
            }
        }
        std::memset(out + drawable, 0, size_t(kCells - drawable));
    }

    if (d == -1) {
        PeakDetect();
        DrawRay(uint32_t(angle));
        m_lastAngle = angle;
        return;
    }
    if (h > m_maxGapSteps) {
        d = (angle - 2) & 0xFFE;
        m_lastAngle = d;
        h = 1;
    }
    if (f < g) {
        for (int i = 0; i < h; ++i) {
            PeakDetect();
            d = (d + 2) & 0xFFE;
            DrawRay(uint32_t(d));
        }
        m_lastAngle = d;
    } else {
        PeakDetect();
    }
}

void tPPITMControllerImpl::PeakDetect()
{
    const tPPITMDrawCache& cache = *m_drawCache;
    // Peak bytes only ever hold a sample (0-15) between walks, so "raise the
    // low nibble" is a plain maximum.
    // Cells the spoke does not cover hold 0 in spokeCells, so the merge runs
    // over a fixed length (every drawable cell) that the compiler turns into
    // vector code.
    uint8_t* PPITM_RESTRICT peak = m_peakDetectBuffer;
    const uint8_t* PPITM_RESTRICT spokeCells = cache.spokeCells;
    constexpr int kMergedCells = (WalkTable::kMaxCell + 1 + 63) / 64 * 64;
    for (int i = 0; i < kMergedCells; ++i)
        peak[i] = peak[i] > spokeCells[i] ? peak[i] : spokeCells[i];
    std::memset(m_peakDetectBuffer + cache.valid, 0, size_t(kCells - cache.valid));
}

void tPPITMControllerImpl::RefreshPixelTable()
{
    tPPITMDrawCache& cache = *m_drawCache;
    const uint32_t key = (m_trailState & TrailRule::kRuleStateMask) | (m_showTrails ? 1u : 0u);
    if (cache.pixelTableValid && cache.pixelTableKey == key)
        return;
    const uint32_t state = m_trailState & TrailRule::kRuleStateMask;
    for (uint32_t index = 0; index < 16 * 256; ++index)
        cache.trailTable[index] = TrailRule::Apply(state | index);
    for (uint32_t t = 0; t < 256; ++t)
        cache.displayColours[t] = m_colours[m_showTrails ? t : (t & 0x0F)];
    cache.pixelTableKey = key;
    cache.pixelTableValid = true;
}

namespace {

// Number of entries of a ray whose cell is at most `cell`.
uint32_t CountUpToCell(const WalkTable::tEntry* entries, uint32_t count, int cell)
{
    if (cell < 0)
        return 0;
    return uint32_t(std::upper_bound(entries, entries + count, cell,
                                     [](int c, const WalkTable::tEntry& e) { return c < int(e.cell); }) -
                    entries);
}

} // namespace

namespace {

struct tWalk
{
    const WalkTable::tEntry* entries;
    uint32_t nDrawn;
    uint32_t nTotal;
    uint32_t* frame;
    uint8_t* trail;
    ptrdiff_t frameStride;
    ptrdiff_t trailRow; // signed
    const uint8_t* peak;
    const uint8_t* trailTable;
    const uint32_t* displayColours;
    uint32_t clearColour;
};

// The inner walk: per pixel one step, one peak read, one trail
// read-modify-write through the rule table and one frame write. The column
// direction is a template argument so the step needs no multiply for it.
template <int kColumn, int kRow>
void WalkRay(tWalk& w)
{
    const WalkTable::tEntry* PPITM_RESTRICT entries = w.entries;
    uint32_t* PPITM_RESTRICT frame = w.frame;
    uint8_t* PPITM_RESTRICT trail = w.trail;
    const uint8_t* PPITM_RESTRICT peak = w.peak;
    const uint8_t* PPITM_RESTRICT trailTable = w.trailTable;
    const uint32_t* PPITM_RESTRICT displayColours = w.displayColours;
    const ptrdiff_t frameRow = kRow * w.frameStride;
    constexpr ptrdiff_t trailRow = kRow * ptrdiff_t(kTrailStride);
    uint32_t k = 0;
    for (; k < w.nDrawn; ++k) {
        const WalkTable::tEntry& e = entries[k];
        const ptrdiff_t du = kColumn * ptrdiff_t(WalkTable::EntryDu(e));
        const ptrdiff_t dv = WalkTable::EntryDv(e);
        frame += du + dv * frameRow;
        trail += du + dv * trailRow;
        const uint32_t index = uint32_t(peak[e.cell]) << 8 | *trail;
        const uint8_t t = trailTable[index];
        *trail = t;
        *frame = displayColours[t];
    }
    const uint32_t clear = w.clearColour;
    for (; k < w.nTotal; ++k) {
        const WalkTable::tEntry& e = entries[k];
        const ptrdiff_t du = kColumn * ptrdiff_t(WalkTable::EntryDu(e));
        const ptrdiff_t dv = WalkTable::EntryDv(e);
        frame += du + dv * frameRow;
        trail += du + dv * trailRow;
        *trail = 0;
        *frame = clear;
    }
}

void WalkTrailOnly(tWalk& w, bool right)
{
    const ptrdiff_t column = right ? 1 : -1;
    uint8_t* trail = w.trail;
    uint32_t k = 0;
    for (; k < w.nDrawn; ++k) {
        const WalkTable::tEntry& e = w.entries[k];
        trail += column * WalkTable::EntryDu(e) + WalkTable::EntryDv(e) * w.trailRow;
        *trail = w.trailTable[uint32_t(w.peak[e.cell]) << 8 | *trail];
    }
    for (; k < w.nTotal; ++k) {
        const WalkTable::tEntry& e = w.entries[k];
        trail += column * WalkTable::EntryDu(e) + WalkTable::EntryDv(e) * w.trailRow;
        *trail = 0;
    }
}

} // namespace

void tPPITMControllerImpl::DrawRay(uint32_t angle)
{
    const WalkTable::tTable& table = WalkTable::Get();
    const uint32_t quadrant = angle >> 10;
    const uint32_t slot = (angle >> 1) & 511;
    const WalkTable::tRay& ray = table.rays[(quadrant & 1) ? 511 - slot : slot];
    const bool right = quadrant < 2;
    const bool down = quadrant == 1 || quadrant == 2;
    const int64_t colSign = right ? 1 : -1;
    const int64_t rowSign = down ? 1 : -1;
    const int64_t x0 = right ? int64_t(m_centreX) + ray.firstU : int64_t(m_centreX) - 1 - ray.firstU;
    const int64_t y0 = down ? int64_t(m_centreY) + ray.firstV : int64_t(m_centreY) - 1 - ray.firstV;
    const int64_t clipW = std::min<uint32_t>(m_frameWidth, kTrailSize);
    const int64_t clipH = std::min<uint32_t>(m_frameHeight, kTrailSize);

    tPPITMDrawCache& cache = *m_drawCache;
    const int valid = cache.valid;
    const int bound = cache.bound;
    const WalkTable::tEntry* entries = table.entries.data() + ray.firstEntry;
    const uint32_t count = uint32_t(ray.stepCount) + 1;

    // Cells never decrease along a ray: the drawn pixels (cell <= valid) and
    // the erased ones (valid < cell < bound) are two runs found by search.
    const uint32_t nDraw = CountUpToCell(entries, count, valid);
    uint32_t nTotal = CountUpToCell(entries, count, bound - 1);

    // The walk stops at the first pixel outside the frame. Rays whose box lies
    // inside need no test; others are traced once to find that pixel.
    const int64_t xa = right ? x0 - ray.firstU + ray.minU : x0 + ray.firstU - ray.maxU;
    const int64_t xb = right ? x0 - ray.firstU + ray.maxU : x0 + ray.firstU - ray.minU;
    const int64_t ya = down ? y0 - ray.firstV + ray.minV : y0 + ray.firstV - ray.maxV;
    const int64_t yb = down ? y0 - ray.firstV + ray.maxV : y0 + ray.firstV - ray.minV;
    if (!(xa >= 0 && xb < clipW && ya >= 0 && yb < clipH)) {
        int64_t x = x0;
        int64_t y = y0;
        uint32_t k = 0;
        for (; k < nTotal; ++k) {
            x += WalkTable::EntryDu(entries[k]) * colSign;
            y += WalkTable::EntryDv(entries[k]) * rowSign;
            if (x < 0 || x >= clipW || y < 0 || y >= clipH)
                break;
        }
        nTotal = k;
    }
    const uint32_t nDrawn = std::min(nDraw, nTotal);

    if (nTotal > 0) {
        RefreshPixelTable();
        const int64_t frameStride = int64_t(m_frameWidth);
        const ptrdiff_t trailRow = ptrdiff_t(rowSign * int64_t(kTrailStride));
        uint32_t* frame = m_frameBuffer + (y0 * frameStride + x0);
        uint8_t* trail = m_trailBuffer + (y0 * int64_t(kTrailStride) + x0);
        const uint8_t* peak = m_peakDetectBuffer;
        tWalk walk{entries, nDrawn, nTotal, frame, trail, frameStride, trailRow, peak, cache.trailTable,
                   cache.displayColours, m_colours[0]};
        if (!m_drawToFrame)
            WalkTrailOnly(walk, right);
        else if (quadrant == 0)
            WalkRay<1, -1>(walk);
        else if (quadrant == 1)
            WalkRay<1, 1>(walk);
        else if (quadrant == 2)
            WalkRay<-1, 1>(walk);
        else
            WalkRay<-1, -1>(walk);
    }

    // The axis rays are drawn twice in a row, mirrored: the last slot of a
    // quadrant and the first of the next walk the same pixels' cells on either
    // side of the axis. Near the centre few rays reach a cell, so its peak
    // holds echoes of many spokes; emptied by the first walk, the second
    // column would show only its own spoke, a dark line along each axis. The
    // first walk leaves the peaks to the second, which empties them.
    if (slot == 511)
        return;

    // Every cell the walk passed is emptied, and so is everything from the
    // last pixel's cell to the end of the margin. Cells the ray skips keep
    // collecting peaks for the rays that reach them.
    const uint32_t sparse = std::min<uint32_t>(ray.denseFrom, nDrawn);
    for (uint32_t k = 0; k < sparse; ++k)
        m_peakDetectBuffer[entries[k].cell] = 0;
    if (nDrawn > sparse) {
        const int from = WalkTable::EntryCell(entries[sparse]);
        const int to = WalkTable::EntryCell(entries[nDrawn - 1]);
        std::memset(m_peakDetectBuffer + from, 0, size_t(to - from + 1));
    }
    const int lastCell = nTotal > 0 ? WalkTable::EntryCell(entries[nTotal - 1]) : ray.firstCell;
    if (lastCell < bound)
        std::memset(m_peakDetectBuffer + lastCell, 0, size_t(bound - lastCell));
}

} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
