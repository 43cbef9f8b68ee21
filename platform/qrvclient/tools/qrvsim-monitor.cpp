// qrvsim-monitor SERIAL [options]: a console view of one simulated radar.
//
//   --instance N    image stream (default 0)
//   --seconds S     how long to watch the spokes (default 5)
//   --range M       range in metres to set (default: leave)
//   --gain G        manual gain 0..255 (default: leave)
//   --sea S, --rain R, --ftc F
//                   manual sea clutter, rain and FTC levels 0..255 (default: leave)
//   --png FILE      draw one revolution into FILE (PPI picture)
//   --size N        picture size in pixels (default 2048: the PPI library draws a
//                   pixel per sample, so 2048 shows the whole range)
//   --acquire R,B   once transmitting, acquire the target at R metres and B
//                   degrees from the bow with the tracking client (repeatable)
//   --filtered 1    also print the tracker's filtered-targets snapshots
//
// It lists the radars found, connects, asks for everything, switches the radar
// on and to transmit, prints every report as it arrives (mode reports only
// when they change) and the spoke rate once a second.
#include <QRVClient/QRVClient.h>

#ifdef QRVSIM_MONITOR_PNG
#include <QRVPPI/tPPIController.h>
#include <QRVPPI/tRadarColourLookUpTablePalettes.h>
#include <QImage>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Vesmar::RadarSDK;

namespace {

// Reports are printed from library threads while main prints too; this lock keeps their lines
// whole.
std::mutex g_Print;
// Arguments are taken by value, which copies fields out of packed records that a reference could
// not bind to. The flush makes lines appear at once when the output goes to a pipe or file.
template <typename... A> void Print(const char* format, A... args)
{
    std::lock_guard<std::mutex> lock(g_Print);
    std::printf(format, args...);
    std::fflush(stdout);
}

// Stands in for a value that has no name in its table, since passing a null pointer to %s is
// undefined.
const char* Name(const char* n) { return n ? n : "?"; }

// Stops at a zero unit or after the given number of units, so a field filled to its end needs no
// terminator. A unit outside ASCII becomes one '?', which makes a surrogate pair two.
std::string Utf16(const char16_t* s, int units)
{
    std::string out;
    for (int i = 0; i < units && s[i]; ++i)
        out += s[i] < 128 ? static_cast<char>(s[i]) : '?';
    return out;
}

// Callbacks arrive on library threads while main waits in Wait. The plain fields they share are
// guarded by m, and the counters and the capture flag are atomic. Where both locks are needed, m
// is taken before g_Print; Print does not take m, so the order cannot turn round.
class tMonitor : public iImageClientStateObserver,
                 public iImageClientInstallationObserver,
                 public iImageClientSpokeObserver,
                 public iFeatureObserver,
                 public iRadarListObserver
{
public:
    void UpdateRadarList() override
    {
        std::lock_guard<std::mutex> lock(m);
        // Set under the lock, so the change cannot fall between main's test of the condition and
        // its going to sleep, where the wake-up would be lost.
        listed = true;
        cv.notify_all();
    }
    void UpdateMode(const tMode* p) override
    {
        std::lock_guard<std::mutex> lock(m);
        // Prints the first record and then only changes; a warm-up countdown therefore gives a
        // line for each new value. Without haveMode a first record equal to the zeroed initial one
        // would go unprinted.
        if (!haveMode || !RecordEquals(*p, mode))
            Print("[mode]       %s countdown %u\n", Name(EnumCName(static_cast<eScannerState>(p->state))),
                  p->warmupCountdown);
        mode = *p;
        haveMode = true;
        cv.notify_all();
    }
    void UpdateSetup(const tSetup* p) override
    {
        // The range arrives in decimetres and is cut to whole metres: 18520 prints as 1852.
        Print("[setup]      range %u m, gain %s %u, sea %u, rain %u, ftc %u, use mode %s, guard zones %u/%u\n",
              p->range_dm / 10, p->gainMode ? "auto" : "manual", p->gainLevel, p->seaLevel, p->rainLevel, p->ftcLevel,
              Name(EnumCName(static_cast<eUseMode>(p->useMode))), p->guardZoneEnabled[0], p->guardZoneEnabled[1]);
    }
    void UpdateSetupExtended(const tSetupExtended* p, int32_t level) override
    {
        Print("[extended]   level %d, rotation %.1f rpm, fast scan %u, doppler mode %u threshold %u cm/s, stc %u\n", level,
              p->rotationSpeed_drpm / 10.0, p->fastScan, p->dopplerMode, p->dopplerThreshold_cmps, p->stcCurveType);
    }
    void UpdateProperties(const tProperties* p) override
    {
        Print("[properties] scanner type %u, max range %d dm, software %u.%u.%u, built %s %s, %u h\n", p->scannerType,
              p->maxRange_dm, p->swVersionHigh, p->swVersionLow, p->swBuild,
              Utf16(p->buildDate, kBuildDateUnits).c_str(), Utf16(p->buildInfo, kBuildInfoUnits).c_str(),
              p->operationHours);
    }
    void UpdateLedConfiguration(uint8_t level) override { Print("[leds]       level %u\n", level); }
    void UpdateGuardZoneAlarm(const tGuardZoneAlarm* p) override
    {
        Print("[guard zone] zone %u %s %s\n", p->zone, Name(EnumCName(static_cast<eGZAlarmType>(p->alarmType))),
              Name(EnumCName(static_cast<eGZAlarmState>(p->alarmState))));
    }
    void UpdateRadarError(const tRadarError* p) override
    {
        Print("[error]      %s (%u, %u)\n", Name(EnumCName(static_cast<eErrorType>(p->errorType))), p->param1, p->param2);
    }
    void UpdateActiveErrors(uint8_t count, const uint32_t*) override { Print("[active]     %u errors\n", count); }
    void UpdateAdvancedState(const tAdvancedState* p) override
    {
        Print("[advanced]   range stc %.1f dB %.1f dB/dec, video aperture %.1f dB\n", p->rangeSTCTrim_dB,
              p->rangeSTCRate_dBpd, p->videoAperture_dB);
    }
    void UpdateReplayList(uint32_t count, const tReplayListEntry* list) override
    {
        for (uint32_t i = 0; i < count; ++i)
            Print("[replays]    %s, %d kB, %d s\n", list[i].name, list[i].size_kB, list[i].duration_s);
    }
    void UpdateReplayStatus(const tReplayStatus* p) override
    {
        Print("[replay]     '%s' %s %d\n", p->name, Name(EnumCName(static_cast<eSimulatorState>(p->state))), p->progress);
    }
    void UpdatePerformanceMonitorState(const tPerformanceMonitorState* p) override
    {
        Print("[perf mon]   mode %u, persistence %u, noise range %u m, ring %u m\n", p->mode, p->persistence,
              p->noiseRange_m, p->noiseRing_m);
    }
    void UpdateSafetyFlags(tTransmitSafety f) override { Print("[safety]     0x%02X\n", f.flags); }
    void UpdateAntennaConfiguration(const tAntennaConfiguration* p) override
    {
        Print("[antenna]    park %.1f deg, type %u\n", p->parkPosition_ddeg / 10.0, p->antennaType);
    }
    void UpdatePositionConfiguration(const tPositionConfiguration* p) override
    {
        const tPositionConfiguration c = *p; // packed record: copy before taking fields
        Print("[position]   height %u mm, zero bearing %.1f deg, offsets %d/%d mm\n", c.antennaHeight_mm,
              c.zeroBearingOffset_ddeg / 10.0, c.antennaXOffset_mm, c.antennaYOffset_mm);
    }
    void UpdatePulseConfiguration(const tPulseConfiguration* p) override
    {
        Print("[pulse]      zero range %u\n", p->zeroRangeOffset);
    }
    void UpdateBlankingConfiguration(uint8_t count, const tBlankingSector* s) override
    {
        int enabled = 0;
        for (int i = 0; i < count; ++i)
            enabled += s[i].enabled != 0;
        Print("[blanking]   %u sectors, %d enabled\n", count, enabled);
    }
    void UpdateHSCraftConfiguration(const tHSCraftConfiguration* p) override
    {
        Print("[hs craft]   mode %u, rpm %.1f\n", p->mode, p->rpmLimit_drpm / 10.0);
    }
    // One 32-bit value carries four settings, and SRTByte takes each of them out by its selector.
    void UpdateSRTConfiguration(uint32_t v) override
    {
        Print("[digital pots] %d %d %d %d\n", SRTByte(v, ESRTPreSTCAmplitude), SRTByte(v, ESRTPreSTCSlope),
              SRTByte(v, ESRTTuningIndication), SRTByte(v, ESRTTuneOffset));
    }
    // Only counted here; main prints the total after the watch.
    void UpdateFeature(eFeature) override { ++features; }

    // Runs for each spoke received, so it counts without a lock and leaves before taking the mutex
    // unless a picture is wanted.
    void UpdateSpoke(const Spoke::t9174Spoke* s) override
    {
        ++spokes;
        if (!capture)
            return;
        std::lock_guard<std::mutex> lock(m);
        // A capture starts at azimuth 0. If it is switched on as the spoke at azimuth 700 arrives,
        // that spoke and those after it are skipped until 0 comes round; from then on the vector
        // is no longer empty and this test lets them through.
        if (revolution.empty() && s->header.azimuth != 0)
            return;
        if (revolution.size() < 2048)
            revolution.push_back(*s);
        // The number of spokes ends the capture, not the azimuth. At 2048 nothing more is added,
        // which lets main read the vector without the lock.
        if (revolution.size() == 2048) {
            capture = false;
            cv.notify_all();
        }
    }

    // The condition is evaluated with m held, so it may read the guarded fields but must not lock
    // m itself. It is tested before sleeping, so a report that has already arrived counts. Returns
    // false if the time runs out first.
    template <typename P> bool Wait(P done, double seconds)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::duration<double>(seconds), done);
    }

    std::mutex m;
    std::condition_variable cv;
    bool listed = false;
    bool haveMode = false;
    tMode mode{};
    std::atomic<int> features{0};
    std::atomic<long> spokes{0};
    std::atomic<bool> capture{false};
    std::vector<Spoke::t9174Spoke> revolution;
};

// The tracking side: prints the tracker's reports while the spokes are watched.
class tTrackMonitor : public iTargetTrackingObserver, public iTargetTrackingStateObserver
{
public:
    void UpdateTarget(const tTarget* p) override
    {
        const tTarget t = *p;
        // The sign is split off so that the divisions work on a positive number: -75 s prints as
        // -0:01:15, where the remainders of a negative value would put a minus into the minutes
        // and seconds.
        const int32_t tcpa = t.tcpa_s < 0 ? -t.tcpa_s : t.tcpa_s;
        Print("[target]     id %d client %u %s%s: range %u m, bearing %.1f deg (true %.1f), course %.1f deg, "
              "speed %.1f m/s, CPA %u m, TCPA %s%d:%02d:%02d, scan %u\n",
              t.serverID, t.clientID, Name(EnumCName(static_cast<eTargetState>(t.state))), t.valid ? "" : " (ended)",
              t.range_m, t.bearing_ddeg / 10.0, t.trueBearing_ddeg / 10.0, t.course_ddeg / 10.0, t.speed_dmps / 10.0,
              t.cpa_m, t.tcpa_s < 0 ? "-" : "", tcpa / 3600, tcpa % 3600 / 60, tcpa % 60, t.scanNumber);
    }
    void UpdateInstall(const tTTStateInstall* p) override
    {
        const tTTStateInstall c = *p; // packed record: copy before taking fields
        Print("[tt install] adjustments 0x%02X, input range %.1f..%.1f m\n", c.targetAdjustments,
              c.minInputRange_dm / 10.0, c.maxInputRange_dm / 10.0);
    }
    void UpdateAlarmSetup(const tTTAlarmSetup* p) override
    {
        Print("[tt alarm]   danger within %u m and %u s\n", p->dangerDistance_m, p->dangerTime_s);
    }
    void UpdateTargetProperties(const tTTTargetProperties* p) override
    {
        Print("[tt props]   %u of %u targets tracked\n", p->trackedTargets, p->maxTargets);
    }
    void UpdateAlarmState(const tTTAlarmState* p) override
    {
        Print("[tt alarms]  danger %u (%u targets), zones %s/%s, target %d\n", p->dangerAlarm, p->dangerousTargets,
              Name(EnumCName(static_cast<eTTZoneAlarm>(p->zoneAlarm[0]))),
              Name(EnumCName(static_cast<eTTZoneAlarm>(p->zoneAlarm[1]))), p->serverID);
    }
    void UpdateTrackingZonesEnabled(bool on) override { Print("[tt zones]   %s\n", on ? "enabled" : "disabled"); }
    void UpdateFilteredTargetsEnabled(bool on) override { Print("[tt filter]  %s\n", on ? "enabled" : "disabled"); }
    void UpdateTrackingZones(uint8_t count, const tTTrackingZone* z) override
    {
        for (uint8_t i = 0; i < count; ++i)
            Print("[tt zone %u]  auto %u, alarms %u (%s), %u..%u m, bearing %.1f width %.1f deg (%s)\n", i,
                  z[i].autoAcquire, z[i].alarmsEnabled, Name(EnumCName(static_cast<eGZAlarmType>(z[i].alarmTypes))),
                  z[i].rangeStart_m, z[i].rangeEnd_m, z[i].bearing_ddeg / 10.0, z[i].width_ddeg / 10.0,
                  Name(EnumCName(static_cast<eBearingReference>(z[i].bearingType))));
    }
    void UpdateFilteredTargets(const tTTFilteredTargets& f) override
    {
        // The counts are cast because %llu needs exactly unsigned long long, whatever integer type
        // the getters return.
        Print("[filtered]   scan %u: %llu targets, %llu acquired; own heading %.1f deg (%s), course %.1f deg, "
              "speed %.1f m/s (%s)\n",
              f.ScanNumber(), static_cast<unsigned long long>(f.size()),
              static_cast<unsigned long long>(f.AcquiredTargetCount()), f.VesselHeading_ddeg() / 10.0,
              Name(EnumCName(f.VesselHeadingType())), f.VesselCourse_ddeg() / 10.0, f.VesselSpeed_dmps() / 10.0,
              Name(EnumCName(f.VesselCSReferenceType())));
        for (std::size_t i = 0; i < f.size(); ++i) {
            const tTTFilteredTarget t = f[i];
            // The getters fill these through references. Distances in a snapshot are in
            // decimetres, while UpdateTarget gets metres: a CPA of 18520 here prints as 1852.0 m.
            uint32_t cpa = 0, distance = 0;
            int16_t tcpa = 0;
            uint16_t bearing = 0, speed = 0, course = 0;
            t.CPA(cpa, tcpa);
            t.Position(distance, bearing);
            t.Velocity(speed, course);
            Print("[filtered]     #%zu id %u %s%s%s: %.1f m at %.1f deg, %.1f m/s on %.1f deg, CPA %.1f m in %d s\n", i,
                  t.ServerID(), Name(EnumCName(t.Status())), t.IsConsideredDangerous() ? " dangerous" : "",
                  t.AcquisitionSources() ? " acquired" : "", distance / 10.0, bearing / 10.0, speed / 10.0,
                  course / 10.0, cpa / 10.0, tcpa);
        }
    }
};

// Goes to stderr and gives exit code 2, which sets a wrong command line apart from a run that
// failed, code 1.
int Usage()
{
    std::fprintf(stderr, "usage: qrvsim-monitor SERIAL [--instance N] [--seconds S] [--range M] [--gain G] "
                         "[--sea S] [--rain R] [--ftc F] [--png FILE] [--size N] [--acquire RANGE_M,BEARING_DEG]... [--filtered 1]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // A leading dash means the serial was left out and an option stands in its place.
    if (argc < 2 || argv[1][0] == '-')
        return Usage();
    const std::string serial = argv[1];
    uint32_t instance = 0, size = 2048;
    double seconds = 5;
    // -1 means the option was not given. For the levels 0 is a real setting, so they are tested
    // with >= 0; a range of 0 is treated as not given.
    long range = -1, gain = -1, sea = -1, rain = -1, ftc = -1;
    std::string png;
    std::vector<std::pair<uint32_t, uint16_t>> acquire;
    bool filtered = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Options come in pairs, so even --filtered needs a value, and a name at the end of the
        // line without one is a usage error.
        if (i + 1 >= argc)
            return Usage();
        const char* v = argv[++i];
        if (a == "--instance") instance = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        else if (a == "--seconds") seconds = std::strtod(v, nullptr);
        else if (a == "--range") range = std::strtol(v, nullptr, 10);
        else if (a == "--gain") gain = std::strtol(v, nullptr, 10);
        else if (a == "--sea") sea = std::strtol(v, nullptr, 10);
        else if (a == "--rain") rain = std::strtol(v, nullptr, 10);
        else if (a == "--ftc") ftc = std::strtol(v, nullptr, 10);
        else if (a == "--png") png = v;
        else if (a == "--size") size = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        else if (a == "--acquire") {
            // strtoul leaves the pointer at the first character it did not use. For "1850,45" that
            // is the comma and 45 is read from behind it; for "1850" it is the terminator and the
            // usage text is shown.
            char* comma = nullptr;
            const unsigned long r = std::strtoul(v, &comma, 10);
            if (!comma || *comma != ',')
                return Usage();
            acquire.emplace_back(static_cast<uint32_t>(r), static_cast<uint16_t>(std::strtoul(comma + 1, nullptr, 10)));
        }
        else if (a == "--filtered") filtered = std::strtol(v, nullptr, 10) != 0;
        else return Usage();
    }
#ifndef QRVSIM_MONITOR_PNG
    // Refused before anything is connected, so the radar's settings stay untouched.
    if (!png.empty()) {
        std::fprintf(stderr, "this build has no PNG output (needs the PPI library and Qt5 Gui)\n");
        return 2;
    }
#endif

    // Declared before the client, so it is destroyed after it and outlives what calls it.
    tMonitor monitor;
    uint32_t major = 0, minor = 0, build = 0;
    tMultiRadarClient::GetVersion(major, minor, build);
    Print("QRVClient %u.%u.%u\n", major, minor, build);
    tMultiRadarClient* discovery = tMultiRadarClient::GetInstance();
    // Added before connecting, so a list that arrives at once is not missed.
    discovery->AddRadarListObserver(&monitor);
    discovery->Connect();
    discovery->QueryRadars();
    // The result is not used: after five seconds without a list, whatever is known by then is
    // printed and the connection is tried all the same.
    monitor.Wait([&] { return monitor.listed; }, 5);
    char serials[kMaxRadars][kSerialBytes];
    const int n = discovery->GetRadars(serials, kMaxRadars);
    for (int i = 0; i < n; ++i)
        Print("radar %s: %d image stream(s)\n", serials[i], discovery->GetImageStreamCount(serials[i]));

    tImageClient client;
    // The same object is added once per interface, before Connect, so the first reports already
    // reach it.
    client.AddStateObserver(&monitor);
    client.AddInstallationObserver(&monitor);
    client.AddSpokeObserver(&monitor);
    client.GetFeatureManager().AddObserver(&monitor);
    const eClientError result = client.Connect(serial.c_str(), instance);
    Print("connect %s/%u: %s\n", serial.c_str(), instance, Name(EnumCName(result)));
    int exitCode = 0;
    if (result == EOK) {
        client.QueryAll();
        // Settings are sent before the radar is switched on; the ones not given on the command
        // line are left as they are.
        if (range > 0)
            client.SetRange(static_cast<uint32_t>(range));
        if (gain >= 0)
            client.SetGain(EGainManual, static_cast<uint8_t>(gain));
        if (sea >= 0)
            client.SetSeaClutter(EGainManual, static_cast<uint8_t>(sea));
        if (rain >= 0)
            client.SetRain(static_cast<uint8_t>(rain));
        if (ftc >= 0)
            client.SetFTC(static_cast<uint8_t>(ftc));
        client.SetPower(true);
        // A cold radar has to warm up, hence the long wait. A radar that is already transmitting
        // does not pass through standby, so that state ends the wait too. A timeout is not handled
        // here: the wait for transmission below decides.
        monitor.Wait([&] { return monitor.haveMode && (monitor.mode.state == EScannerStandby || monitor.mode.state == EScannerTransmit); }, 60);
        client.SetTransmit(true);
        // A failure sets the exit code but does not stop the run, so the spoke counts and reports
        // are still shown.
        if (!monitor.Wait([&] { return monitor.haveMode && monitor.mode.state == EScannerTransmit; }, 10)) {
            Print("the radar did not start transmitting\n");
            exitCode = 1;
        }
        // Declared before the tracking client, whose destructor disconnects, so the observer still
        // exists while reports may come in.
        tTrackMonitor trackMonitor;
        tTargetTrackingClient tracking;
        const bool track = !acquire.empty() || filtered;
        if (track) {
            tracking.AddStateObserver(&trackMonitor);
            tracking.AddTargetTrackingObserver(&trackMonitor);
            // A failed connection is printed and nothing more; the requests that follow then
            // return false without effect.
            Print("tracking connect %s/%u: %s\n", serial.c_str(), instance,
                  Name(EnumCName(tracking.Connect(serial.c_str(), instance))));
            if (filtered)
                tracking.SetFilteredTargetsEnable(true);
            uint32_t clientID = 0;
            for (const auto& p : acquire) {
                // The ID is raised inside this argument and used by the call below, so the first
                // target gets 1. It comes back in the target reports, which lets a line be matched
                // with its request.
                Print("acquire %u m at %u deg (client ID %u)\n", p.first, p.second, ++clientID);
                tracking.Acquire(clientID, p.first, p.second, EBearingVessel);
            }
        }
        const auto start = std::chrono::steady_clock::now();
        // Taken before the first interval, so the first line leaves out the spokes that arrived
        // earlier.
        long last = monitor.spokes;
        // The time is rounded to whole seconds: 2.4 gives two lines, 2.5 gives three and 0.4 none.
        // Sleeping until a time reckoned from the start keeps the delay of printing from adding
        // up.
        for (int s = 1; s <= static_cast<int>(seconds + 0.5); ++s) {
            std::this_thread::sleep_until(start + std::chrono::seconds(s));
            const long now = monitor.spokes;
            Print("[spokes]     %ld per second (%ld in all)\n", now - last, now);
            last = now;
        }
        Print("features reported: %d\n", monitor.features.load());
#ifdef QRVSIM_MONITOR_PNG
        if (!png.empty()) {
            monitor.capture = true;
            // Allows for the wait until azimuth 0 and then a full turn; the picture is given up
            // after 30 seconds.
            if (!monitor.Wait([&] { return monitor.revolution.size() == 2048; }, 30)) {
                Print("no whole revolution arrived\n");
                exitCode = 1;
            } else {
                // Opaque black to begin with. The cast makes the product size_t: in 32 bits a size
                // of 65536 would multiply to 0.
                std::vector<uint32_t> pixels(static_cast<std::size_t>(size) * size, 0xFF000000u);
                tRadarColourLookUpTableVesmar palette;
                Image::tPPIController ppi;
                // The controller gets the buffer's address as an integer, so the vector must not
                // be resized while it draws. The last two arguments are the middle of the picture,
                // 1024 and 1024 by default.
                ppi.SetFrameBuffer(static_cast<int64_t>(reinterpret_cast<intptr_t>(pixels.data())), size, size, &palette,
                                   size / 2, size / 2);
                for (const Spoke::t9174Spoke& s : monitor.revolution)
                    ppi.Process(&s);
                // QImage uses this memory without copying it, so pixels has to stay alive until
                // the file is saved.
                QImage image(reinterpret_cast<const uchar*>(pixels.data()), static_cast<int>(size),
                             static_cast<int>(size), QImage::Format_ARGB32);
                if (image.save(QString::fromStdString(png), "PNG")) {
                    Print("one revolution drawn into %s (%ux%u)\n", png.c_str(), size, size);
                } else {
                    Print("could not write %s\n", png.c_str());
                    exitCode = 1;
                }
            }
        }
#endif
        if (track) {
            // The observers go first, so no more tracker reports are printed while the connection
            // closes.
            tracking.RemoveStateObserver(&trackMonitor);
            tracking.RemoveTargetTrackingObserver(&trackMonitor);
            tracking.Disconnect();
        }
        client.Disconnect();
    } else {
        exitCode = 1;
    }
    // Reached after a failed connection as well, since the observers were added before the
    // attempt.
    client.RemoveStateObserver(&monitor);
    client.RemoveInstallationObserver(&monitor);
    client.RemoveSpokeObserver(&monitor);
    client.GetFeatureManager().RemoveObserver(&monitor);
    discovery->Disconnect();
    discovery->RemoveRadarListObserver(&monitor);
    return exitCode;
}
