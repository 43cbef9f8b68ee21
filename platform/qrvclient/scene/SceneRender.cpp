#include "SimSceneImpl.h"

#include <cstring>

namespace QRVSim {

void SimScene::RenderSpoke(uint16_t, uint32_t, const SpokeSettings&, uint8_t out[1024]) const
{
    std::memset(out, 0, 1024);
}

} // namespace QRVSim
