// The process-wide simulated network: scenario, radars and discovery.
#include "SimWorld.h"

#include "sensors/tSensorFeed.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

namespace {
// A port from the environment, over the scenario's; anything but a port
// number leaves the scenario's.
void PortFromEnvironment(const char* name, uint16_t& port)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return;
    // No digits at all leaves end at the start of the text, and trailing characters leave it on
    // the first of them, so both fail the test for the terminator. "0" passes and switches that
    // output off, even if the scenario gave it a port.
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end == '\0' && value >= 0 && value <= 65535)
        port = static_cast<uint16_t>(value);
    else
        std::cerr << "[QRVSim] " << name << "=" << text << " is not a UDP port; ignored" << std::endl;
}

tScenario LoadFromEnvironment()
{
    const char* path = std::getenv("QRV_SIM_SCENARIO");
    tScenario s = LoadScenario(path ? path : "");
    PortFromEnvironment("QRV_SIM_NMEA_UDP", s.sensors.nmeaPort);
    PortFromEnvironment("QRV_SIM_AIS_UDP", s.sensors.aisPort);
    for (const std::string& w : s.warnings)
        std::cerr << "[QRVSim] " << w << std::endl;
    return s;
}
} // namespace

// Built by the first caller and destroyed at process exit. The language makes concurrent first
// calls wait for the one construction.
tWorld& tWorld::Instance()
{
    static tWorld world;
    return world;
}

// The initialisers depend on the member order in the class: the scenario must be complete before
// the clock reads its time scale. Radar time starts only after the scenario is loaded.
tWorld::tWorld() : m_Scenario(LoadFromEnvironment()), m_Clock(m_Scenario.timeScale)
{
    for (const tRadarConfig& config : m_Scenario.radars)
        m_Radars.push_back(std::make_shared<tSimRadar>(*this, config, *FindModel(config.model)));
    const tSensorSettings& sensors = m_Scenario.sensors;
    // One port is enough to start the feed. It is built on the first radar of the scenario, so a
    // world without radars has no feed.
    if ((sensors.nmeaPort || sensors.aisPort) && !m_Radars.empty()) {
        std::cerr << "[QRVSim] ship's sensors: NMEA 0183 to udp://" << sensors.host << ":" << sensors.nmeaPort
                  << ", AIS to udp://" << sensors.host << ":" << sensors.aisPort << std::endl;
        m_Sensors = std::make_unique<tSensorFeed>(m_Clock, m_Scenario.scene, m_Radars.front(), sensors);
    }
}

tWorld::~tWorld()
{
    // The feed goes first, while the clock, scene and radar it was built on still exist.
    m_Sensors.reset();
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(m_DiscoveryMutex);
        m_DiscoveryStop = true;
        // Moved out under the lock but joined after it: DiscoveryRun needs this mutex to return
        // from its wait and see the stop flag.
        t = std::move(m_DiscoveryThread);
    }
    m_DiscoveryWake.notify_all();
    if (t.joinable())
        t.join();
}

// Takes no lock because the constructor alone fills m_Radars. An unknown serial gives nullptr.
std::shared_ptr<tSimRadar> tWorld::FindRadar(const std::string& serial) const
{
    for (const auto& r : m_Radars)
        if (r->Serial() == serial)
            return r;
    return nullptr;
}

// Connections are counted: the first starts the discovery thread, later ones only add to the
// count, and each needs its own DiscoveryDisconnect.
eClientError tWorld::DiscoveryConnect()
{
    std::lock_guard<std::mutex> lock(m_DiscoveryMutex);
    ++m_DiscoveryUsers;
    if (!m_DiscoveryThread.joinable()) {
        // The last disconnect left this true; without the reset the new thread would leave its
        // loop at once.
        m_DiscoveryStop = false;
        m_DiscoveryThread = std::thread([this] { DiscoveryRun(); });
    }
    return EOK;
}

// False means there was no connection to end. Only the last user stops the thread; m_Listed is
// left alone, so ListedRadars keeps its answer across a reconnect.
bool tWorld::DiscoveryDisconnect()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(m_DiscoveryMutex);
        if (m_DiscoveryUsers == 0)
            return false;
        if (--m_DiscoveryUsers > 0)
            return true;
        m_DiscoveryStop = true;
        // Requests still waiting are dropped, so that the next connection does not get notices
        // asked for by this one.
        m_QueryPending = false;
        m_ClearPending = false;
        t = std::move(m_DiscoveryThread);
    }
    m_DiscoveryWake.notify_all();
    // An observer may disconnect from inside UpdateRadarList, which runs on the discovery thread
    // itself; a thread joining itself would never finish.
    JoinUnlessSelf(t);
    return true;
}

bool tWorld::QueryRadars()
{
    {
        std::lock_guard<std::mutex> lock(m_DiscoveryMutex);
        if (m_DiscoveryUsers == 0)
            return false;
        m_QueryPending = true;
        // The delay is in real time, not scaled radar time. A repeated query restarts it: with 0.2
        // s, queries at 0, 0.1 and 0.2 s give one notice at 0.4 s.
        m_QueryDue = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(m_Scenario.discoveryDelay_s));
    }
    m_DiscoveryWake.notify_all();
    return true;
}

bool tWorld::ClearRadars()
{
    {
        std::lock_guard<std::mutex> lock(m_DiscoveryMutex);
        if (m_DiscoveryUsers == 0)
            return false;
        // The list is empty from here on, before the observers hear of it from the discovery
        // thread. A query made earlier is cancelled, while one made after the clear still counts.
        m_Listed = false;
        m_QueryPending = false;
        m_ClearPending = true;
    }
    m_DiscoveryWake.notify_all();
    return true;
}

bool tWorld::ResetDeviceIDs()
{
    std::lock_guard<std::mutex> lock(m_DiscoveryMutex);
    return m_DiscoveryUsers > 0;
}

// The list is all or nothing: every radar of the scenario once a query has come due, none before
// that or after a clear.
std::vector<std::string> tWorld::ListedRadars() const
{
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(m_DiscoveryMutex);
    if (m_Listed)
        for (const auto& r : m_Radars)
            out.push_back(r->Serial());
    return out;
}

void tWorld::DiscoveryRun()
{
    std::unique_lock<std::mutex> lock(m_DiscoveryMutex);
    while (!m_DiscoveryStop) {
        // A clear is announced before a query that is also due, so observers see the list empty
        // before it fills again.
        if (m_ClearPending) {
            m_ClearPending = false;
        } else if (m_QueryPending && std::chrono::steady_clock::now() >= m_QueryDue) {
            m_QueryPending = false;
            m_Listed = true;
        } else {
            if (m_QueryPending)
                m_DiscoveryWake.wait_until(lock, m_QueryDue);
            else
                m_DiscoveryWake.wait(lock);
            // Any wake-up, even a spurious one, goes back to test the flags and the due time
            // again.
            continue;
        }
        // Observers may call back into discovery, for instance to fetch the list, and that takes
        // this non-recursive mutex. The flags were reset before the unlock, so a request made
        // meanwhile is kept for the next pass.
        lock.unlock();
        m_ListObservers.ForEach([](iRadarListObserver* o) { o->UpdateRadarList(); });
        lock.lock();
    }
}

tFeature tFeatureTable::Get(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Feature ids start at 1 and index the array directly, which is why it has one entry more than
    // kFeatureCount.
    if (id == 0 || id > kFeatureCount)
        return tFeature{};
    return m_Features[id];
}

void tFeatureTable::SetAll(const tFeature features[kFeatureCount + 1])
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The parameter is really a pointer, so the size must come from the member; the caller has to
    // supply all kFeatureCount + 1 entries.
    std::memcpy(m_Features, features, sizeof(m_Features));
}

void tFeatureTable::Set(uint32_t id, const tFeature& feature)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (id >= 1 && id <= kFeatureCount)
        m_Features[id] = feature;
}

void tFeatureTable::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::memset(m_Features, 0, sizeof(m_Features));
}

} // namespace Internal

// Discovery front end.

tMultiRadarClient::tMultiRadarClient() = default;
tMultiRadarClient::~tMultiRadarClient() = default;

tMultiRadarClient* tMultiRadarClient::GetInstance()
{
    static tMultiRadarClient instance;
    // Loads the scenario and creates the radars now, unless something has already done so.
    Internal::tWorld::Instance();
    return &instance;
}

void tMultiRadarClient::GetVersion(uint32_t& major, uint32_t& minor, uint32_t& build)
{
    major = 1;
    minor = 4;
    build = 27;
}

eClientError tMultiRadarClient::Connect() { return Internal::tWorld::Instance().DiscoveryConnect(); }
bool tMultiRadarClient::Disconnect() { return Internal::tWorld::Instance().DiscoveryDisconnect(); }
bool tMultiRadarClient::QueryRadars() { return Internal::tWorld::Instance().QueryRadars(); }
bool tMultiRadarClient::ClearRadars() { return Internal::tWorld::Instance().ClearRadars(); }
bool tMultiRadarClient::ResetDeviceIDs() { return Internal::tWorld::Instance().ResetDeviceIDs(); }

int tMultiRadarClient::GetRadars(char (*serials)[kSerialBytes], int maxRadars) const
{
    if (!serials || maxRadars <= 0)
        return 0;
    const std::vector<std::string> list = Internal::tWorld::Instance().ListedRadars();
    int n = 0;
    for (const std::string& s : list) {
        if (n >= maxRadars)
            break;
        // Zero filling and copying one byte less than the slot keeps each serial terminated; a
        // longer one is cut. The result counts the slots written, not the radars listed.
        std::memset(serials[n], 0, kSerialBytes);
        std::strncpy(serials[n], s.c_str(), kSerialBytes - 1);
        ++n;
    }
    return n;
}

int tMultiRadarClient::GetImageStreamCount(const char* serial) const
{
    if (!serial)
        return -1;
    // Only listed radars are considered, so a radar not yet discovered gives -1 like an unknown
    // one. FindRadar cannot fail here, since the listed serials come from the same radars.
    for (const std::string& s : Internal::tWorld::Instance().ListedRadars())
        if (s == serial)
            return Internal::tWorld::Instance().FindRadar(s)->Streams();
    return -1;
}

bool tMultiRadarClient::AddRadarListObserver(iRadarListObserver* observer)
{
    return Internal::tWorld::Instance().ListObservers().Add(observer);
}

bool tMultiRadarClient::RemoveRadarListObserver(iRadarListObserver* observer)
{
    return Internal::tWorld::Instance().ListObservers().Remove(observer);
}

// Feature manager.

tFeatureManager::tFeatureManager() : m_Table(new Internal::tFeatureTable) {}
tFeatureManager::~tFeatureManager() = default;

tFeature tFeatureManager::GetFeature(eFeature feature) const { return m_Table->Get(feature); }
bool tFeatureManager::AddObserver(iFeatureObserver* observer) { return m_Table->Observers().Add(observer); }
bool tFeatureManager::RemoveObserver(iFeatureObserver* observer) { return m_Table->Observers().Remove(observer); }
Internal::tFeatureTable& tFeatureManager::Table() { return *m_Table; }

} // namespace RadarSDK
} // namespace Vesmar
