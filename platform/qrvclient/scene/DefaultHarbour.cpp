#include "SimSceneImpl.h"

namespace QRVSim {

SimScene SimScene::DefaultHarbour()
{
    SimScene s;
    return s;
}

} // namespace QRVSim
