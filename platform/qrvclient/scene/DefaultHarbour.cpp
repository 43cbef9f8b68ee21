// The built-in scene: own ship heading in towards a harbour entrance in the
// north, written in the same scenario lines a user would write.
#include "SimSceneImpl.h"

#include <sstream>

namespace QRVSim {

namespace {

// Positions are metres from the scene's origin, x to the east and y to the north. Lines split at
// white space, so a name must be one word, as in NordicTrader. Buoys and targets take their ids in
// the order of their lines, so moving or inserting one changes the ids and default MMSI numbers of
// those after it. The islands each give a shape, which keeps their outlines the same wherever
// their lines stand.
const char* const kHarbour = R"(
seed 1
ownship heading=15 course=16 speed=6 lat=57.62 lon=11.70 loop=1800
clutter sea=3 wind=225
# Mainland across the north and down the east side, with the harbour inlet
# north-north-east of the start.
land name=Mainland points=-25000,9500;-18000,10200;-12000,9000;-8000,9800;-5000,8600;-2500,8900;-300,8200;1000,7900;1650,7650;1700,8800;1300,9600;2000,10200;2900,9700;2500,8700;2350,7600;3500,7200;5200,7400;6500,6300;8000,5800;8600,4200;9800,2500;10200,0;11500,-2500;12000,-6000;14000,-12000;25000,-12000;25000,25000;-25000,25000
island name=Holm x=-3200 y=3800 radius=700 shape=3
island name=Skerry x=3600 y=3200 radius=450 sides=11 shape=7
island name=FlatRock x=-1100 y=1900 radius=150 sides=8 shape=11
island name=OuterIsle x=-5500 y=-4500 radius=1200 sides=18 shape=5
# The channel in, port buoys to the west, starboard buoys to the east.
buoy name=Fairway x=500 y=1100 size=4
buoy name=Port1 x=439 y=2469
buoy name=Stbd1 x=825 y=2367
buoy name=Port2 x=946 y=4403
buoy name=Stbd2 x=1332 y=4301
buoy name=Port3 x=1452 y=6337
buoy name=Stbd3 x=1838 y=6235
target name=NordicTrader x=-7000 y=5600 course=92 speed=12 size=140
target name=Ferry x=2500 y=7300 course=196 speed=9 size=90 shiptype=60
target name=PilotBoat x=-300 y=-1500 course=18 speed=15 size=20 shiptype=50
target name=AnchoredBulker x=-2800 y=1500 course=240 speed=0 size=180
target name=FishingVessel x=3800 y=-2500 course=310 speed=4 size=18 shiptype=30
target name=Tanker x=-12000 y=-12500 course=40 speed=13 size=230 shiptype=80
target name=Yacht x=900 y=700 course=150 speed=5 size=12 shiptype=37
target name=Coaster x=7000 y=1500 course=250 speed=10 size=70
rain x=-8000 y=2500 radius=1800 intensity=0.7 course=70 speed=8
rain x=6500 y=-6500 rx=2500 ry=1500 intensity=0.5 course=30 speed=6
)";

} // namespace

SimScene SimScene::DefaultHarbour()
{
    // A new scene is built on every call and handed back by value.
    SimScene s;
    std::istringstream in(kHarbour);
    std::string line, error;
    // Neither the result nor the error text is looked at, so a mistyped line in the text above
    // raises no message here.
    while (std::getline(in, line))
        s.ParseLine(line, error);
    return s;
}

} // namespace QRVSim
