// The engine base of the AIG library: every verification engine decides
// one property of one model and then gives its trace or invariant and its
// statistics; Prover::get builds the engine named by the algorithm option.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/satsolver.h"

namespace pelkor {

class Prover {
 public:
  class error : public std::exception {
   public:
    explicit error(std::string msg) : msg_(std::move(msg)) {}
    const char *what() const noexcept override { return msg_.c_str(); }

   private:
    std::string msg_;
  };

  class SearchBoundCallback {
   public:
    virtual ~SearchBoundCallback() = default;
    virtual void operator()(int32_t bound) const = 0;
  };

  virtual ~Prover() = default;
  // 1 holds, 0 violated, 2 undecided.
  virtual int32_t prove() = 0;
  virtual std::vector<std::pair<std::string, std::string>> get_stats() = 0;
  virtual void set_search_bound_callback(SearchBoundCallback *) {}
  // -2 when there is no trace (the list is untouched); else the loop step
  // of a lasso, or -1.
  virtual int32_t get_counterexample_trace(std::vector<AigList> *trace) = 0;
  virtual bool get_final_invariant(std::vector<AigList> *clauses) = 0;
  virtual bool set_initial_clauses(const std::vector<AigList> &) { return false; }

  // A new engine owned by the caller, or none when the name is no engine's
  // (or its engine has not been built into this library yet).
  static Prover *get(const std::string &name, const Options &opts, Model *model, uint64_t prop_index);
  // The 18 algorithm names.
  static std::vector<std::string> getnames();

  // The engine of that name; throws Prover::error ("unknown algorithm")
  // where get gives none, so a proof never calls through a missing engine.
  static Prover *create(const std::string &name, const Options &opts, Model *model, uint64_t prop_index);
  // A solver of the factory named by the "-s" option; throws Prover::error
  // ("unknown solver" for a missing factory, "no proof generation
  // available for solver" when proofs are asked and not given).
  static SatSolver *new_satsolver(const Options &opts, bool with_proofs);
};

}  // namespace pelkor
