// Craig interpolation from resolution proofs (McMillan's system): clause
// groups over one proof-producing solver, AIGs converted into a chosen
// group, interpolants for any split of the groups into A and B, and the
// relational unroller whose frame copies map back to the model's
// variables. Used by the "itp", "itps", "dar" and "kivu" engines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/cnf.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/satsolver.h"
#include "pelkor/unroll.h"

namespace pelkor {

// The clause sink of one group: clauses go to the shared solver, their
// variables into the group's set.
class ItpSatSolver : public SatSolver {
 public:
  ItpSatSolver(SatSolver *s, SatLitSet *v) : solver(s), vars(v) {}
  int32_t new_var() override { return solver->new_var(); }
  using SatSolver::add_clause;
  void add_clause(const std::vector<SatLit> &clause) override;
  void set_frozen(int32_t, bool) override {}
  bool solve(const std::vector<SatLit> &) override { return false; }
  SatValue get_model_value(SatLit) override { return SatValue_Undef; }
  void get_unsat_core(SatLitSet &) override {}
  void push() override {}
  void pop() override {}
  void set_all_frozen(bool) override {}
  void preprocess() override {}

  SatSolver *solver;
  SatLitSet *vars;
  int32_t max_var = 0;
  bool dump = false;
};

// Every frame has its own state and input variables; frame 0 keeps the
// model's indices, and a next-state variable at frame k is its state
// variable at frame k + 1. base maps any unrolled literal back.
class ItpUnroll : public ModelUnroll {
 public:
  explicit ItpUnroll(Model *m) : ModelUnroll(m, true) {}

  AigLit unroll(AigLit a, int frame);
  AigLit base(AigLit a);

  AigIdMap<AigLit> base_map;
};

class ItpManager {
 public:
  ItpManager(AigManager *aig, SatSolver *solver, bool simple_cnf);
  ~ItpManager();
  ItpManager(const ItpManager &) = delete;
  ItpManager &operator=(const ItpManager &) = delete;

  int new_group();
  void set_group(int32_t var, int group);
  SatLit clausify(AigLit a, int group);
  SatLit lookup(AigLit a, int group);
  bool solve(const std::vector<SatLit> &assumptions) { return solver->solve(assumptions); }
  // McMillan's interpolant of the refutation rooted at proof, the listed
  // groups as B; with an unroller in its model's manager over the model's
  // variables, else in aig.
  AigLit interpolant_base(uint64_t proof, const std::vector<int> &b_groups, ItpUnroll *unroller);
  AigLit interpolant(uint64_t proof, const std::vector<int> &b_groups)
  {
    return interpolant_base(proof, b_groups, nullptr);
  }
  int num_groups() const { return static_cast<int>(convs.size()); }
  void gc();

  AigManager *aig;
  SatSolver *solver;
  bool simple_cnf;
  std::vector<int32_t> node_var;
  std::unordered_map<int32_t, AigLit> var_node;
  AigList stack;
  std::vector<std::unique_ptr<CnfConv>> convs;
  std::vector<std::unique_ptr<SatLitSet>> group_vars;
  std::vector<std::unique_ptr<ItpSatSolver>> sinks;
  std::unordered_set<AigLit> visited;
  std::vector<bool> mask;
  int32_t max_var = 0;
  // Per group: the group's own variable standing for a leaf literal that
  // clausify returned (see clausify).
  std::vector<std::unordered_map<AigLit, SatLit>> leaf_proxy;

 private:
  void add_vars(AigLit a, int group);
  void setup_groups_mask(const std::vector<int> &groups);
  bool in_groups(SatLit l) const
  {
    const size_t v = static_cast<size_t>(l < 0 ? -static_cast<int64_t>(l) : l);
    return v < mask.size() && mask[v];
  }
  AigLit getvar(SatLit l, ItpUnroll *unroller);
};

// The source of the engines' proof-producing solvers: the factory named by
// "-s", or the one installed by set_proof_factory (the tests; the library
// itself installs none).
void set_proof_factory(SatSolverFactory *f);
// A new proof-producing solver; throws Prover::error "no proof generation
// available for solver NAME" when there is none.
SatSolver *new_proof_solver(const Options &opts);
// A proof root of the last unsatisfiable search; the same error when the
// solver gave none (root 0).
uint64_t get_proof(SatSolver *s, const Options &opts);

}  // namespace pelkor

namespace pelkor {

// Shared by the interpolation engines.
namespace itp_detail {

// The value of each state variable, then each input, in one step of a
// model of s; lit gives the solver literal of a variable (0: none).
template <class LitOf>
AigList read_step(Model *model, SatSolver *s, LitOf lit)
{
  AigList step;
  auto add = [&](AigLit v) {
    const SatLit l = lit(v);
    if (l == satLit_Undef) return;
    const SatValue x = s->get_model_value(l);
    if (x == SatValue_True)
      step.push_back(v);
    else if (x == SatValue_False)
      step.push_back(aig_not(v));
  };
  for (AigLit v : model->statevars()) add(v);
  for (AigLit v : model->inputs()) add(v);
  std::sort(step.begin(), step.end(), aig_lt);
  return step;
}

// The states violating the property where the constraint holds. The
// transition relation asserts the constraint of the next state under the
// current inputs only, so the last frame of an unrolling needs it here.
inline AigLit bad_states(Model *model, uint64_t prop)
{
  return model->aig_manager->aig_and(aig_not(model->properties().at(prop).lit), model->constraint());
}

// The transition relation with the constraint over the current state and
// inputs only. The model's relation also asserts it over the next state,
// which no unrolling needs (the next frame's own transition asserts it)
// and which would hide a bad last state without a successor.
inline AigLit trans_current_constraint(Model *model)
{
  AigManager &m = *model->aig_manager;
  AigLit t = model->constraint();
  for (AigLit sv : model->statevars()) {
    const AigLit a = model->next(sv), b = model->next_value(sv);
    t = m.aig_and(t, m.aig_and(aig_not(m.aig_and(a, aig_not(b))), aig_not(m.aig_and(aig_not(a), b))));
  }
  return t;
}

// A group's literal of a frame copy of a model variable; the variable is
// shared by every group, so another group's label serves when this one
// never saw it.
inline SatLit leaf_lookup(ItpManager &m, AigLit a, int group)
{
  SatLit l = m.lookup(a, group);
  for (int g = 0; l == satLit_Undef && g < m.num_groups(); g++) l = m.lookup(a, g);
  return l;
}

}  // namespace itp_detail

}  // namespace pelkor
