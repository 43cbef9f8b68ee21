// The requests the radar received, one line each ("SetGain(0,100)"), appended
// to the file named by QRV_SIM_REQUEST_LOG when it is set: what a test or a
// developer reads to see exactly what a station sent, through either client.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

class tRequestLog
{
public:
    static tRequestLog& Instance()
    {
        static tRequestLog log;
        return log;
    }
    bool Enabled() const { return !m_Path.empty(); }
    void Append(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (FILE* f = std::fopen(m_Path.c_str(), "a")) {
            std::fputs(line.c_str(), f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }

private:
    tRequestLog()
    {
        if (const char* path = std::getenv("QRV_SIM_REQUEST_LOG"))
            m_Path = path;
    }
    std::mutex m_Mutex;
    std::string m_Path;
};

inline std::string LogArg(const char* v) { return v ? v : ""; }
inline std::string LogArg(bool v) { return v ? "1" : "0"; }
inline std::string LogArg(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}
template <typename T> std::string LogArg(T v) { return std::to_string(static_cast<long long>(v)); }

template <typename... Args> void AppendRequest(const char* name, Args... args)
{
    tRequestLog& log = tRequestLog::Instance();
    if (!log.Enabled())
        return;
    std::string line = name;
    line += '(';
    const char* separator = "";
    ((line += separator, line += LogArg(args), separator = ","), ...);
    (void)separator;
    line += ')';
    log.Append(line);
}

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
