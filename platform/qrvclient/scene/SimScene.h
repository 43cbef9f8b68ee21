// The world the simulated radars look at: coast, islands, buoys, ships, sea
// clutter, rain and receiver noise, rendered one spoke at a time.
//
// Plain C++17, no threads and no global state: RenderSpoke is const and may be
// called from several threads at once on the same scene as long as nobody
// changes the scene meanwhile (Advance, ParseLine, Set... are the writers).
//
// Coordinates: x east, y north, in metres. Scenario lines place things
// relative to own ship's START position; Echo, IsShadowed and IsLand work
// relative to own ship's CURRENT position (what the radar sees now).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QRVSim {

// Settings of the radar that change what a spoke shows. All levels in the radar's own 0..255 units.
struct SpokeSettings {
    uint32_t range_m = 1852;       // displayed range: sample 1023 is at this range
    uint8_t  gain = 128;  bool gainAuto = false;
    uint8_t  sea = 0;     bool seaAuto = false;
    uint8_t  rain = 0;
    uint8_t  ftc = 0;
    uint8_t  interferenceRejection = 0;   // 0 off .. 3 strongest
    bool     doppler = false;      // Doppler model with Doppler colouring on: approaching echoes 14, receding 15, other echoes 1..13
    double   beamWidth_deg = 1.8;  // horizontal beam width of the antenna
    struct Sector { bool enabled = false; double start_deg = 0, end_deg = 0; }; // relative to bow, clockwise, start->end
    std::vector<Sector> blanking;  // nothing is shown inside an enabled sector
    // Added: radial speed (relative to own ship) above which a Doppler radar
    // colours an echo; about one knot by default.
    double   dopplerThreshold_mps = 0.514;

    // The rest of a real radar's picture controls. The defaults change nothing.
    uint8_t  noiseRejection = 0;   // 0..3: raises the threshold over receiver speckle
    uint8_t  targetBoost = 0;      // 0..2: ship and buoy echoes 4.5 dB stronger a level
    uint8_t  targetStretch = 0;    // 0..3: ship and buoy echoes 15 m longer in range a level
    uint8_t  sideLobe = 255;  bool sideLobeAuto = false;   // side-lobe suppression: 0 none .. 255 all
    uint8_t  stcCurve = 1;         // sea curve: 0 calm (reaches 200 m), 1 moderate (300 m), 2 rough (450 m)
    int8_t   seaAutoOffset = 0;    // -50..50, added to the level that auto sea picks
    bool     antiClutter = false;  // sea clutter 5 dB weaker
    double   rangeTrim_dB = 0;     // whole picture weaker by this much
    double   rangeRate_dBpd = 30;  // near-range STC: (rate - 30) dB a decade closer than 1 nm
    double   seaTrim_dB = 0;       // more (or less) sea curve next to own ship
    double   seaRate1_dBpd = 10;   // steepness of the sea curve: 30 dB a decade at 10
    double   seaRate2_dBpd = 20;   // steepness of clutter past the critical range: 40 dB a decade at 20
    double   rainTrim_dB = 0;      // raises (or lowers) the rain threshold
    double   rainRate_dBpd = 10;   // rain threshold 5 % stronger a dB a decade above 10
    double   minSNR_dB = 3;        // display threshold above the noise
    double   tuneLoss_dB = 0;      // echoes (not noise) weaker through a mistuned receiver
    double   pulseLength_m = 12;   // range length of the transmitted pulse (80 ns)
    double   zeroRange_m = 0;      // every echo drawn this much nearer
    double   antennaHeight_m = 15; // how far the radar sees over hills (radar shadow)
};

struct Echo {               // a target of the scene as seen from own ship now
    int id = 0; std::string name; bool isBuoy = false;
    double x_m = 0, y_m = 0;        // east, north of own ship
    double range_m = 0, bearingTrue_deg = 0, bearingRel_deg = 0;
    double course_deg = 0, speed_kn = 0;   // over ground
    double vx_mps = 0, vy_mps = 0;  // east, north velocity over ground
    double length_m = 0;        // size, drives echo strength/extent
    char aisClass = 0;          // its AIS: 'A', 'B', 0 none (buoys never)
    uint32_t mmsi = 0;
    double aisDx_m = 0, aisDy_m = 0; // where its AIS puts it, from its echo
    int shipType = 70;          // AIS ship and cargo type its static reports give
    bool shadowed = false;      // hidden behind land
};

class SimScene {
public:
    SimScene();                                     // empty sea, own ship at origin heading 0, speed 0
    static SimScene DefaultHarbour();               // built-in default: a harbour approach (coast, islands, buoys, several ships)

    // Scenario-file lines that belong to the scene (own ship, land, targets,
    // buoys, clutter, rain, seed); returns false with a message for a
    // malformed line, and returns false with empty error for a keyword it
    // does not own. Blank and comment-only lines are not scene lines either
    // (false, empty error). A trailing "# ..." comment is ignored.
    bool ParseLine(const std::string& line, std::string& error);

    void SetSeed(uint32_t seed);
    uint32_t Seed() const;

    void Advance(double seconds);                   // moves own ship and targets
    double Time() const;                            // scene seconds since start

    void SetOwnShipMotion(double heading_deg, double course_deg, double speed_kn);
    double OwnHeading_deg() const; double OwnCourse_deg() const; double OwnSpeed_kn() const;
    // Added: own ship's geographic position now, when the scenario gave a
    // start position (ownship lat=.. lon=..); false otherwise.
    bool OwnPosition(double& lat_deg, double& lon_deg) const;
    // Latitude and longitude of a point x_m east, y_m north of own ship now
    // (the same flat earth); false without a start position.
    bool ToGeo(double x_m, double y_m, double& lat_deg, double& lon_deg) const;

    // Renders the spoke at azimuth (relative to bow, 1/4096 turn, clockwise) into out[0..1023] as 4-bit values 0..15.
    // Pure: same scene state + same arguments + same revolution => same output. `revolution` varies the noise from one turn to the next.
    void RenderSpoke(uint16_t azimuth4096, uint32_t revolution, const SpokeSettings& s, uint8_t out[1024]) const;

    std::vector<Echo> Targets() const;              // ships and buoys now
    bool IsShadowed(double x_m, double y_m) const;  // own ship cannot see that point (behind land)
    bool IsLand(double x_m, double y_m) const;

    struct Impl;                                    // scene contents; defined in SimSceneImpl.h
    SimScene(const SimScene&);
    SimScene& operator=(const SimScene&);
    SimScene(SimScene&&) noexcept;
    SimScene& operator=(SimScene&&) noexcept;
    ~SimScene();

private:
    std::unique_ptr<Impl> d;
};

} // namespace QRVSim
