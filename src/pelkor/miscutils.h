// Small shared helpers of the library: the hash functor family, process
// CPU time and memory for statistics, a scope timer, the text of a list
// of AIG literals and of a figure with three decimals.
#pragma once

#include <cstdint>
#include <string>

#include "pelkor/aig.h"

namespace pelkor {

// Hash functors of the library's key types; each module specialises it.
template <class T>
struct Hasher;

template <>
struct Hasher<AigList> {
  size_t operator()(const AigList &c) const
  {
    uint64_t h = 0;
    for (AigLit l : c) h = h * 0x9e3779b97f4a7c15ULL + l;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// User plus system CPU time of the process, in seconds.
double get_cpu_time_sec();
// Resident size of the process in bytes; 0 when /proc cannot be read.
uint64_t get_mem_used_bytes();

// "[ v3 ~v5 ~{12} <ERR>]": variables by index, AND nodes by id, null
// literals as <ERR>.
std::string aiglist2str(const AigList &lits);
// v with three decimals, for statistics.
std::string fixed3(double v);

// Adds the CPU seconds of its scope to an accumulator (clamped at 0).
class TimeKeeper {
 public:
  explicit TimeKeeper(double *acc) : acc_(acc), start_(get_cpu_time_sec()), end_(start_) {}
  ~TimeKeeper()
  {
    end_ = get_cpu_time_sec();
    *acc_ += end_ - start_;
    if (*acc_ < 0) *acc_ = 0;
  }
  TimeKeeper(const TimeKeeper &) = delete;
  TimeKeeper &operator=(const TimeKeeper &) = delete;

 private:
  double *acc_;
  double start_, end_;
};

}  // namespace pelkor
