// IC3 with counterexample-to-induction guided abstraction refinement for
// infinite-state systems: the unchanged IC3 core over abstract cubes of a
// growing predicate set. An obligation keeps the concrete state it stands
// for; when its abstract cube has a predecessor but its concrete state has
// none (a consecution abstraction failure), the failure is counted and,
// past a threshold, the cube is refined with the conjuncts of an
// interpolant. A counterexample whose chain met such failures is spurious:
// the failure points are refined and the search goes on (after Birgmeier,
// Bradley and Weissenbacher, "Counterexample to induction-guided
// abstraction-refinement", CAV 2014).
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zolv/ic3/ic3satprover.h"
#include "zolv/ic3/ic3smt.h"

namespace zolv {
class Environment;
}

namespace zolv::ic3 {

class CTIGARProofObligationManager;
class CTIGARCexHandler;

struct CTIGARProofObligation : ProofObligation {
  CTIGARProofObligation(const Cube* c, int f, int s) : ProofObligation(c, f, s) {}
  Cube concrete;
  int caf = 0;
};

class CTIGARInitializer : public IC3SatInitializer {
 public:
  explicit CTIGARInitializer(IC3SolverFactory* f) : IC3SatInitializer(f) {}
  void init(IC3State* s) override;
  void operator()() override;
  // Each literal without its negation bit; true when one was new.
  bool add_predicates(const Cube& lits);
  const std::vector<Expr>& get_predicates() const { return pred_list; }
  bool is_predicate(Expr p) const { return preds.find(p & ~Expr(1)) != preds.end(); }
  unsigned num_predicates = 0;

 private:
  hsh::HashSet<Expr> preds;
  std::vector<Expr> pred_list;
};

class CTIGARModelExtractor : public IC3ModelExtractor {
 public:
  void operator()(int frame, Cube* st, Cube* inputs) override;
  CTIGARInitializer* initializer = nullptr;
};

class CTIGARModelGeneralizer : public IC3ModelGeneralizer {
 public:
  ~CTIGARModelGeneralizer() override;
  // A prove may have changed the model: the lifting solver is made anew.
  void init(IC3State* s) override;
  void operator()(int frame, const Cube& st, const Cube& inputs, const Cube* target, Cube* out) override;
  void reset_solver();
  void extract_abstract_cube(const Cube& concrete, Cube* out);

  CTIGARInitializer* initializer = nullptr;
  CTIGARProofObligationManager* po_manager = nullptr;
  CTIGARCexHandler* cex_handler = nullptr;
  unsigned num_lifting_abstraction_successes = 0, num_lifting_abstraction_failures = 0;

 private:
  std::unique_ptr<IC3SatSolver> solver;
  std::unique_ptr<CnfManager> cnf;
  SatLit trans_lit = satLit_Undef, prop_lit = satLit_Undef;
  unsigned uses = 0;
  std::vector<SatLit> assumptions;
  hsh::HashSet<SatLit> core;
};

class CTIGARCexHandler : public IC3SmtCexHandler {
 public:
  explicit CTIGARCexHandler(IC3SolverFactory* f) : IC3SmtCexHandler(f) {}
  bool operator()(ProofObligationQueue& queue) override;
  using IC3SmtCexHandler::operator();
  // Interpolant predicates (P) and their atoms (X, may be null) that
  // separate the concrete cube from the frame below level; false when the
  // cube is reachable from it.
  bool refine_step(const Cube& concrete, int level, Cube* preds, Cube* extra);
  bool refine_abstraction(const ProofObligation* po);
  // Makes the literals of c that name a state's array value decisions of
  // solver, or takes them out of its search.
  void set_value_literals_active(IC3SatSolver* solver, CnfManager* cnf, const Cube& c, bool active);

  CTIGARInitializer* initializer = nullptr;
  unsigned num_refinements = 0;
  double refinement_time = 0;
  // Interpolant atoms left out because they name an array value that only
  // a concrete state has.
  unsigned num_array_values_dropped = 0;

 private:
  // Whether t holds an array term without variables that no formula of the
  // system has: a model's value from a concrete state.
  bool names_model_array(const Term* t);
  bool is_ground_array(const Term* t);
  // The interpolant itp, which env's frame and transition contradict, with
  // each rational bound moved towards the frame while the contradiction
  // stays: to the frame's own extreme value where the checks find it, else
  // to the simplest rational between a frame state and the old bound. The
  // cube's interpolant passes through the concrete point, so over the
  // reals its constants are the point's (x >= 415/64 where the frame has
  // x <= 0), and each refinement would cut off one point a little closer
  // to what the frame reaches, with ever larger denominators.
  const Term* simpler_bounds(Environment* env, const Term* itp);

  // What a spurious counterexample's refinement found last time: the same
  // predicates and frames again would repeat the same search for ever.
  unsigned last_predicates = ~0u, last_cubes = ~0u;
  std::unordered_map<const Term*, bool> ground;
  std::unordered_map<Expr, bool> value_literals;
  std::unordered_set<const Term*> system_arrays;
  bool system_scanned = false;
};

class CTIGARProofObligationManager : public IC3ProofObligationManager {
 public:
  ProofObligation* operator()(const Cube* c, int frame, int seq, ProofObligation* parent) override;
  lbool operator()(const ProofObligation* po, int level, Cube* state, Cube* inputs, Cube* next) override;
  void operator()(const ProofObligation* po, int level) override;

  void set_info(const Cube* c, int count);
  void set_concrete_cube(const Cube* c);
  // True when cc is inductive relative to frame level - 1; otherwise p,
  // inputs and succ hold a concrete predecessor and cc in next-state form.
  bool try_concrete_consecution(const Cube& cc, int level, Cube* p, Cube* inputs, Cube* succ);
  // False when no predicate was found or the result is not blocked at level.
  bool refine_cube(int level, const Cube& cube, const Cube& cc, Cube* out);
  bool debug_is_refined(int level, const Cube& cube);

  CTIGARInitializer* initializer = nullptr;
  CTIGARModelExtractor* model_extractor = nullptr;
  CTIGARCexHandler* cex_handler = nullptr;
  unsigned num_consecution_abstraction_failures = 0;

 private:
  bool is_blocked_at(const Cube& c, int level);
  Cube pending;
  int pending_count = 0;
};

class CTIGAR : public Prover {
 public:
  CTIGAR(Logger* logger, SmtModelManager* model, OptionsManager* options);
  ~CTIGAR() override;

  lbool prove(int prop) override { return core->prove(prop); }
  bool get_counterexample_trace(Witness& out) override
  {
    out.clear();
    return core->get_counterexample_trace(out);
  }
  bool get_final_invariant(Witness& out) override { return core->get_final_invariant(out); }
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core->set_search_bound_callback(cb); }

  IC3Core& get_core() { return *core; }
  CTIGARInitializer& get_initializer() { return initializer; }
  CTIGARModelGeneralizer& get_model_generalizer() { return model_generalizer; }
  CTIGARCexHandler& get_cex_handler() { return cex_handler; }
  CTIGARProofObligationManager& get_po_manager() { return po_manager; }

 private:
  IC3SolverFactory* factory;
  CTIGARInitializer initializer;
  CTIGARModelExtractor model_extractor;
  CTIGARModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  CTIGARCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  CTIGARProofObligationManager po_manager;
  std::unique_ptr<IC3Core> core;
};

// The maker the prover factory uses for mode 5 on term-level models.
Prover* new_ctigar_prover(Logger* logger, SmtModelManager* model, OptionsManager* options);

}  // namespace zolv::ic3
