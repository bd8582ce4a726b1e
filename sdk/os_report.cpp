// The host program's messages: one line each on stderr, written whole by one
// call so that lines of two threads never interleave.
#include "sdk/os.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

extern char* program_invocation_short_name;

namespace {

void ReportLine(char const* pFormat, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, pFormat, args);
    std::string line = program_invocation_short_name;
    line += ": ";
    line += text;
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void OSHostReport(char const* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    ReportLine(pFormat, args);
    va_end(args);
}

void OSHostReportOnce(char const* pKey, char const* pFormat, ...)
{
    static std::mutex s_lock;
    static std::set<std::string> s_reported;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        if (!s_reported.insert(pKey ? pKey : "").second)
            return;
    }
    va_list args;
    va_start(args, pFormat);
    ReportLine(pFormat, args);
    va_end(args);
}
