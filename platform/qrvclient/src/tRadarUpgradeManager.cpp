// Software upgrade of a simulated radar: the package is checked and the radar
// goes through the upgrade stages on a thread of the manager's own.
#include "SimWorld.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

// Runs one upgrade at a time on a worker thread. Start reads the package and launches Run, which
// reports stages and progress to the observers and pauses in Wait between steps. Stop raises
// m_Stop and wakes that pause, so Run leaves early through Finish, which lets the next Start in.
class tUpgradeJob : public std::enable_shared_from_this<tUpgradeJob>
{
public:
    ~tUpgradeJob() { Stop(); }

    tObserverList<iUpgradeObserver> m_Observers;

    eClientError Start(const char* serial, const char* path)
    {
        // These checks come before m_Running is touched, so a bad argument, unknown serial or
        // unreadable file leaves an upgrade in progress undisturbed.
        if (!serial || !path)
            return EBadParameter;
        std::shared_ptr<tSimRadar> radar = tWorld::Instance().FindRadar(serial);
        if (!radar)
            return EUnknownRadar;
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return EBadParameter;
        std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::thread previous;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Running)
                return EBusy;
            // Claimed under the same lock as the test above, so two simultaneous calls cannot both
            // start a worker.
            m_Running = true;
            m_Stop = false;
            previous = std::move(m_Thread);
        }
        // The last worker has cleared m_Running but its thread object may still be joinable, and
        // assigning over a joinable std::thread terminates the program.
        if (previous.joinable())
            previous.join();
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The captured shared pointer keeps the radar alive for the whole run, and the package
        // bytes are copied into the thread.
        m_Thread = std::thread([this, radar, data] { Run(*radar, data); });
        return EOK;
    }

    void Stop()
    {
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the mutex so that Wait cannot miss the wake-up between testing the flag
            // and going to sleep.
            m_Stop = true;
            t = std::move(m_Thread);
        }
        m_Wake.notify_all();
        JoinUnlessSelf(t);
    }

private:
    // Waits `seconds` of radar time; false when the manager is going away.
    bool Wait(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + tWorld::Instance().Clock().RealFor(seconds);
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate overload returns the final value of m_Stop, so a timeout gives true here
        // and spurious wake-ups are ignored.
        return !m_Wake.wait_until(lock, until, [this] { return m_Stop; });
    }
    void Stage(eUpgradeStage stage, const std::string& message)
    {
        m_Observers.ForEach([&](iUpgradeObserver* o) { o->UpdateStage(stage, message.c_str()); });
    }
    void Progress(uint8_t p)
    {
        m_Observers.ForEach([&](iUpgradeObserver* o) { o->UpdateProgress(p); });
    }
    // Sends 0, 10, ... 100 with a tenth of the time between values: Steps(2.0) makes ten waits of
    // 0.2 s and none after 100.
    bool Steps(double seconds)
    {
        for (int p = 0; p <= 100; p += 10) {
            Progress(static_cast<uint8_t>(p));
            if (p < 100 && !Wait(seconds / 10))
                return false;
        }
        return true;
    }
    void Finish()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Running = false;
    }

    void Run(tSimRadar& radar, const std::vector<char>& data)
    {
        Stage(EUpgradeUploading, "Uploading upgrade package...");
        if (!Steps(2.0))
            return Finish();
        tUpgradePackageHeader header{};
        std::string problem;
        // Besides protecting the memcpy, this keeps the unsigned subtraction in the payload check
        // from wrapping.
        if (data.size() < sizeof(header))
            problem = "file too short for a package header";
        else {
            std::memcpy(&header, data.data(), sizeof(header));
            // Eight bytes are compared: the seven characters and the terminating zero.
            if (std::memcmp(header.magic, "QRVPKG1", 8) != 0)
                problem = "not an upgrade package (bad magic)";
            else if (data.size() - sizeof(header) < header.payloadSize)
                problem = "package truncated";
            else {
                // The field comes from the file and may lack a terminator. An empty model name
                // skips the radar check.
                header.model[sizeof(header.model) - 1] = 0;
                if (header.model[0] && radar.Model().name != header.model)
                    problem = std::string("package is for model ") + header.model + ", radar is " + radar.Model().name;
            }
        }
        if (!problem.empty()) {
            Stage(EUpgradeError, "Upgrade failed: " + problem);
            return Finish();
        }
        Stage(EUpgradeConfiguring, "Configuring radar for upgrade");
        if (!Wait(1.0))
            return Finish();
        Stage(EUpgradeInstalling, "Installing software");
        if (!Steps(2.0))
            return Finish();
        Stage(EUpgradeUpgrading, "Writing flash");
        if (!Steps(2.0))
            return Finish();
        Stage(EUpgradeRebooting, "Radar restarting");
        radar.Reboot();
        if (!Wait(2.0))
            return Finish();
        // Reached only after the restart wait, so a Stop before then leaves this call out.
        radar.FinishUpgrade(header.swVersionHigh, header.swVersionLow, header.swBuild);
        std::ostringstream done;
        // Only the low 16 bits of the build are shown: 65541 prints as 5.
        done << "Upgrade complete, software " << header.swVersionHigh << "." << header.swVersionLow << "."
             << (header.swBuild & 0xFFFFu);
        Stage(EUpgradeFinished, done.str());
        Finish();
    }

    // Guards m_Running, m_Stop and m_Thread.
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Running = false;
    bool m_Stop = false;
    std::thread m_Thread;
};

} // namespace Internal

tRadarUpgradeManager::tRadarUpgradeManager() : m_Job(std::make_shared<Internal::tUpgradeJob>()) {}
tRadarUpgradeManager::~tRadarUpgradeManager() { m_Job->Stop(); }

bool tRadarUpgradeManager::AddObserver(iUpgradeObserver* observer) { return m_Job->m_Observers.Add(observer); }
bool tRadarUpgradeManager::RemoveObserver(iUpgradeObserver* observer) { return m_Job->m_Observers.Remove(observer); }

eClientError tRadarUpgradeManager::StartUpgrade(const char* serial, const char* path)
{
    return m_Job->Start(serial, path);
}

} // namespace RadarSDK
} // namespace Vesmar
