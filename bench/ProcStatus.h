#pragma once

#include <cstring>
#include <fstream>
#include <string>

// A figure in kB of this process's /proc status (VmRSS, VmHWM, ...); -1 when
// the line is missing.
inline long ProcStatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    }
    return -1;
}
