// Drives one true-motion controller with arbitrary spoke bytes and arbitrary
// sequences of operations with arbitrary arguments. Built into the libFuzzer
// binary and into the replay test that runs the committed corpus under CTest.
#include <QRVClient/t9174Spoke.h>
#include <QRVPPITM/tPPITMControllerImpl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Vesmar::RadarSDK::Image::tPPITMControllerImpl;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

// Hands out the input front to back, one cursor for all readers. Past the end it yields zeros
// instead of failing, so an operation begun on the last bytes still gets a full set of arguments.
class tReader
{
public:
    tReader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t U32()
    {
        // The lowest byte comes first whatever the host's byte order: 01 02 00 00 reads as 513.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    uint16_t U16() { return uint16_t(Byte() | Byte() << 8); }
    float Float()
    {
        // The raw bits are kept, so NaN, infinities, negatives and denormals all reach the calls
        // that take a float.
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    void Bytes(void* out, size_t n)
    {
        auto* o = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            o[i] = Byte();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class tTable : public Vesmar::RadarSDK::tRadarColourLookUpTable
{
public:
    explicit tTable(tReader& in)
    {
        const uint32_t base = in.U32();
        // The multiplier is odd, so the 256 products stay distinct modulo 2^32, and so do the
        // entries after the XOR. One four-byte base therefore makes a whole table.
        for (uint32_t i = 0; i < 256; ++i)
            m_colours[i] = base ^ (i * 0x9E3779B9u);
        SetLookUpTablePointer(m_colours);
    }

private:
    uint32_t m_colours[256];
};

// Time stands still unless an operation moves it, and wraps at 2^32.
struct tClock
{
    uint32_t now = 0;
    static uint32_t Read(void* c) { return static_cast<tClock*>(c)->now; }
};

// Frame sizes: mostly small, sometimes up to and past 2048 on a side, and
// long thin frames far past it.
uint32_t Side(tReader& in)
{
    // Three bytes go into a side whichever range is chosen. Mode 3 gives 0 to 8, mode 0x83 gives 0
    // to 4499; every range includes 0.
    const uint8_t mode = in.Byte();
    const uint16_t v = in.U16();
    switch (mode % 4) {
    case 0: return v % 70;
    case 1: return v % 300;
    case 2: return v % 2200;
    default: return mode & 0x80 ? v % 4500 : v % 9;
    }
}

} // namespace

// Clock and controller are new for each input, so no state carries over from one input to the
// next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tReader in(data, size);
    tClock clock;
    tPPITMControllerImpl controller(&tClock::Read, &clock);
    std::vector<uint32_t> frame;
    t9174Spoke spoke;
    std::memset(&spoke, 0, sizeof spoke);

    // Every pass uses at least its selector byte; the limit of 48 bounds the time a long input can
    // take.
    for (int op = 0; op < 48 && !in.Empty(); ++op) {
        switch (in.Byte() % 16) {
        case 0: {
            const uint32_t w = Side(in);
            uint32_t h = Side(in);
            // Keep the frame within memory a test can afford.
            if (uint64_t(w) * h > 2200u * 2200u)
                h = 2200u * 2200u / std::max<uint32_t>(w, 1);
            // At least one pixel is allocated, so a frame with a zero side still has a real
            // address.
            std::vector<uint32_t> next(std::max<size_t>(1, size_t(w) * h), in.U32());
            const uint32_t cx = in.U32(), cy = in.U32();
            // Centres mostly near the frame, sometimes anywhere.
            const bool wild = (cx & 1) != 0;
            controller.SetFrameBuffer(next.data(), w, h, nullptr, wild ? cx : cx % (w + 2),
                                      wild ? cy : cy % (h + 2));
            // Swapping keeps the pixels where they are, so the pointer just given to the
            // controller stays good. The previous frame is freed only after it has been replaced.
            frame.swap(next);
            break;
        }
        case 1: controller.SetCentre(in.U32(), in.U32()); break;
        case 2: {
            const bool headUp = in.Byte() & 1;
            controller.SetOrientation(headUp, in.U32());
            break;
        }
        case 3: controller.SetRangeResolution(in.Float()); break;
        case 4: in.Bytes(&spoke, sizeof spoke); controller.Process(&spoke); break;
        case 5: {
            // A run of spokes from one header with an azimuth step: gaps, merges
            // and revolutions.
            in.Bytes(&spoke.header, sizeof spoke.header);
            const uint8_t count = in.Byte();
            const uint16_t step = in.U16();
            const uint8_t fill = in.Byte();
            std::memset(spoke.samples, fill, sizeof spoke.samples);
            uint32_t w8 = Vesmar::RadarSDK::Spoke::SpokeWord(spoke, 8);
            for (unsigned i = 0; i < count % 64; ++i) {
                // Only the 13 azimuth bits advance, wrapping at 8192: 8190 with step 5 becomes 3.
                // The heading bits above them stay as read.
                w8 = (w8 & ~0x1FFFu) | ((w8 + step) & 0x1FFFu);
                Vesmar::RadarSDK::Spoke::SetSpokeWord(spoke, 8, w8);
                // The same step drives the clock, so wide azimuth gaps come with long pauses.
                clock.now += step;
                controller.Process(&spoke);
            }
            break;
        }
        case 6: controller.SetTrailsTime(int32_t(in.U32())); break;
        case 7: controller.ClearImage(); break;
        case 8: controller.ClearTrails(); break;
        case 9: controller.ShiftImage(int32_t(in.U32()), int32_t(in.U32())); break;
        case 10: controller.ShiftTrails(int32_t(in.U32()), int32_t(in.U32())); break;
        case 11: controller.ScaleImage(in.Float()); break;
        case 12: controller.ScaleTrails(in.Float()); break;
        case 13: {
            tTable table(in);
            controller.SetColourLookUpTable(&table);
            break;
        }
        case 14: clock.now += in.U32(); break;
        default: controller.Process(nullptr); break;
        }
    }
    unsigned a, b, c;
    controller.GetVersion(a, b, c);
    return controller.GetCentreX() == 0xFFFFFFFFu && a == 0 ? 1 : 0;
}
