/*
 * Parses or picks three CPU numbers, lists them in shown and sets the caller's affinity to them;
 * anything but three entries fails.
 */
#include "CorePinning.h"

#include <sched.h>

#include <cstdlib>
#include <sstream>
#include <vector>

bool pinToThreeCores(const std::string& given, std::string* shown)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    std::vector<int> cores;
    std::stringstream list(given);
    for (std::string item; std::getline(list, item, ',');)
        cores.push_back(std::atoi(item.c_str()));
    // Counts down from the highest CPU and inserts in front, so the list stays ascending: with 0
    // to 7 allowed it becomes 5, 6, 7.
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && given.empty() && cores.size() < 3; --cpu)
        if (CPU_ISSET(cpu, &allowed))
            cores.insert(cores.begin(), cpu);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (int cpu : cores) {
        CPU_SET(cpu, &pinned);
        *shown += (shown->empty() ? "" : ",") + std::to_string(cpu);
    }
    return cores.size() == 3 && sched_setaffinity(0, sizeof pinned, &pinned) == 0;
}
