// Process utilities of the SAT solver: memory use, CPU time and resource
// limits. None of them touches signal handlers or floating-point state, and
// none ends the process; failures come back as results.
#pragma once

#include <cstdint>

namespace Rimsat {

// User CPU time of the process in seconds.
double cpuTime();

// Megabytes in use according to /proc/<pid>/statm; 0 when the file cannot
// be opened, -1 when its contents cannot be read.
double memUsed();

// Peak megabytes from the "VmPeak:" line of /proc/<pid>/status (0 when
// absent); when that is 0 and strictly_peak is off, memUsed instead.
double memUsedPeak(bool strictly_peak = false);

// Lower the soft CPU-time (seconds) or address-space (megabytes) limit; 0
// means no change. Returns false when the limit could not be set.
bool limitTime(uint32_t max_cpu_time);
bool limitMemory(uint64_t max_mem_mb);

}  // namespace Rimsat
