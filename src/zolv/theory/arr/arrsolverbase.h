// The configuration record and message levels shared by the array front
// and the axiom-instantiation array solver.
#pragma once

#include <cstdint>

#include "zolv/utils/configuration.h"

namespace zolv {
class Term;
class TermManager;
}  // namespace zolv

namespace zolv::arr {

// The argument positions [from, to) of t where an array is foreign to the
// array theory: every argument of an uninterpreted function, the index of a
// read or a write. False when t has none.
bool foreign_argument_range(TermManager* mgr, const Term* t, std::uint64_t* from, std::uint64_t* to);

class ArrSolverBase {
 public:
  // Both users pass the levels 3, 4, 6, 9, 10; the first is for summary
  // lines, the second for detail lines.
  ArrSolverBase(Configuration::Theory::Arr* config, int l0, int l1, int l2, int l3, int l4)
      : config(config), log_levels{l0, l1, l2, l3, l4}
  {
  }
  virtual ~ArrSolverBase() { config = nullptr; }
  ArrSolverBase(const ArrSolverBase&) = delete;
  ArrSolverBase& operator=(const ArrSolverBase&) = delete;

  Configuration::Theory::Arr* get_config() const { return config; }

 protected:
  Configuration::Theory::Arr* config;
  int log_levels[5];
};

// True when model generation is on for the solver that holds config.
inline bool model_generation_on(const Configuration::Theory::Arr* config)
{
  return config && config->parent && config->parent->parent && config->parent->parent->model_generation;
}

}  // namespace zolv::arr
