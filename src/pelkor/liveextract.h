// Live-constraint extraction: signals that can only rise or only fall are
// constant on every loop; those and the signals stuck whenever the liveness
// property's bad event occurs make a stabilizing constraint that a
// counterexample must reach, added to the model as a guessed start input,
// two latches and a strengthened property.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/cnf.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/satsolver.h"
#include "pelkor/unroll.h"

namespace pelkor {

class LiveConstraintExtractor {
 public:
  LiveConstraintExtractor(const Options &opts, Model *model);
  ~LiveConstraintExtractor();
  LiveConstraintExtractor(const LiveConstraintExtractor &) = delete;
  LiveConstraintExtractor &operator=(const LiveConstraintExtractor &) = delete;

  void operator()(size_t prop) { add_stabilizing_constraint(prop, extract_stabilizing_constraint(prop)); }
  AigLit extract_stabilizing_constraint(size_t prop);
  void add_stabilizing_constraint(size_t prop, AigLit c);
  bool find_monotonic(AigList &cands, AigList &monotonic, bool neg);
  bool find_fixed(AigLit prop_lit, AigList &monotonic, AigList &fixed);

  Options opts;
  Model *model;
  std::unique_ptr<ModelUnroll> unroller;
  // The converter goes before the solver it writes into.
  std::unique_ptr<SatSolver> solver;
  std::unique_ptr<CnfConv> cnf;
  AigList candidates;
  std::vector<SatLit> assumptions;
  AigIdMap<std::pair<SatLit, SatLit>> lits;

 private:
  std::pair<SatLit, SatLit> pair_of(AigLit x);
};

}  // namespace pelkor
