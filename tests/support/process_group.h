#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/types.h>

namespace lumora::test {

/// A process of the group that has not ended. A dead one waiting to be reaped
/// does not count: an orphan is reaped by init, whenever init gets to it.
inline bool GroupHasLiveProcess(pid_t group) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // "pid (name) state ppid pgrp ...", the name possibly holding spaces.
        std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0, processGroup = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &processGroup) != 3) continue;
        if (processGroup == group && state != 'Z' && state != 'X') return true;
    }
    return false;
}

}  // namespace lumora::test
