// IC3 with implicit predicate abstraction for infinite-state systems: the
// unchanged IC3 core on an abstraction given by predicates that is never
// computed. The back ends hold the concrete transition relation towards
// abstract next-state copies and, per predicate, the constraint tying its
// value on the real next state to its value on the copies; every abstract
// counterexample is checked on the concrete system, and a spurious one
// gives new predicates from sequence interpolants (after Cimatti, Griggio,
// Mover and Tonetta, "IC3 modulo theories via implicit predicate
// abstraction", TACAS 2014).
#pragma once

#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "zolv/ic3/ic3smt.h"
#include "zolv/ic3/smtabsrefiner.h"
#include "zolv/ic3/smtabstractor.h"

namespace zolv::ic3 {

class IC3SmtAbsInitializer : public IC3SatInitializer {
 public:
  explicit IC3SmtAbsInitializer(IC3SolverFactory* f) : IC3SatInitializer(f) {}
  ~IC3SmtAbsInitializer() override;
  // Transforms the model when the options ask for it, prepares k-liveness,
  // makes the abstractor and the refiner.
  void init(IC3State* s) override;
  void do_initialize(IC3SatSolver* s, CnfManager* c, SatLit init, SatLit trans, SatLit bad, SatLit noinit) override;
  void add_abstraction_predicates(IC3SatSolver* s, CnfManager* c, SatLit trans, const Cube& predicates);

  unsigned num_predicates = 0;
  SmtAbstractor* abstractor = nullptr;
  SmtAbsRefiner* refiner = nullptr;
  hsh::HashSet<Expr> known_predicates;
  // Per back end, the floors of predicates whose bounds it was given.
  std::map<const IC3SatSolver*, std::unordered_set<const Term*>> floors_bounded;

 protected:
  // The refiner this engine checks counterexamples with.
  virtual SmtAbsRefiner* make_refiner();
};

class IC3SmtAbsModelExtractor : public IC3ModelExtractor {
 public:
  void operator()(int frame, Cube* state, Cube* inputs) override;
  IC3SmtAbsInitializer* initializer = nullptr;
};

class IC3SmtAbsModelGeneralizer : public IC3SatModelGeneralizer {
 public:
  // The abstract transition relation is relational whatever the concrete
  // one is.
  bool assume_relational_model() override { return true; }
};

class IC3SmtAbsCexHandler : public IC3SmtCexHandler {
 public:
  explicit IC3SmtAbsCexHandler(IC3SolverFactory* f) : IC3SmtCexHandler(f) {}
  bool operator()(ProofObligationQueue& queue) override;
  bool operator()(std::vector<Cube>* trace) override;
  // True when the chain ending at po was spurious and the abstraction grew.
  bool refine_abstraction(const ProofObligation* po);

  IC3SmtAbsInitializer* initializer = nullptr;
  unsigned num_refinements = 0;
  double refinement_time = 0;
  std::vector<Cube> abstract_trace;
};

class IC3SmtAbsKLiveHandler : public IC3SmtKLiveHandler {
 public:
  unsigned operator()() override;
  using IC3SmtKLiveHandler::operator();
  Expr getnext(Expr x) override;
  void add_to_trans(const Cube& constraints) override;

  IC3SmtAbsInitializer* initializer = nullptr;

 private:
  void add_predicates(const Cube& preds);
  void handle_klive();
  void handle_kzeno();
};

class IC3SmtAbsDebugger : public IC3Debugger {
 public:
  IC3SatSolver* new_satsolver() override;
  CnfManager* new_cnfmanager(IC3SatSolver* s) override;
  Expr at_time(Expr e, int time) override { return initializer->abstractor->at_time(e, time); }
  Expr get_init() override { return state->model->init_relation(); }
  Expr get_trans() override;

  IC3SmtAbsInitializer* initializer = nullptr;
};

class IC3SmtAbs : public Prover {
 public:
  IC3SmtAbs(Logger* logger, SmtModelManager* model, OptionsManager* options);
  ~IC3SmtAbs() override;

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
  IC3SmtAbsInitializer& get_initializer() { return initializer; }
  IC3SmtAbsCexHandler& get_cex_handler() { return cex_handler; }
  IC3SmtAbsKLiveHandler& get_klive_handler() { return klive_handler; }
  IC3SmtAbsDebugger& get_debugger() { return debugger; }

 private:
  IC3SolverFactory* factory;
  IC3SmtAbsInitializer initializer;
  IC3SmtAbsModelExtractor model_extractor;
  IC3SmtAbsModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  IC3SmtAbsCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtAbsKLiveHandler klive_handler;
  IC3SmtAbsDebugger debugger;
  std::unique_ptr<IC3Core> core;
};

// The maker the prover factory uses for mode 1 on term-level models.
Prover* new_ic3smtabs_prover(Logger* logger, SmtModelManager* model, OptionsManager* options);

}  // namespace zolv::ic3
