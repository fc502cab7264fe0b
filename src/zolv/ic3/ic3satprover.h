// The Boolean IC3 engine: the IC3 core over the Boolean strategy modules.
// Predecessors are lifted by three-valued simulation on a dual-rail copy
// of the system (the ternary lifting of Een, Mishchenko and Brayton) or by
// the unsat core of a consecution query (Chockler et al.); liveness is
// reduced to safety by k-liveness (Claessen and Sorensson), with bounded
// lasso search for the refuting side.
#pragma once

#include <memory>
#include <vector>

#include "zolv/ic3/bmc.h"
#include "zolv/ic3/ic3core.h"
#include "zolv/ic3/unroller.h"

namespace zolv::ic3 {

// Owns what the initializer of the last prove made.
struct IC3SatBackEnds {
  std::unique_ptr<CnfManager> cnf, gen_cnf;
  std::unique_ptr<IC3SatSolver> solver, gen_solver;
  void clear()
  {
    cnf.reset();
    solver.reset();
    gen_cnf.reset();
    gen_solver.reset();
  }
};

class IC3SatInitializer : public IC3Initializer {
 public:
  explicit IC3SatInitializer(IC3SolverFactory* f) : factory(f) {}
  void operator()() override;
  // Loads the system into one back end, each part under its label;
  // noinit satLit_Undef: no clause for the complement of init.
  virtual void do_initialize(IC3SatSolver* s, CnfManager* c, SatLit init, SatLit trans, SatLit bad, SatLit noinit);

  // Set when every graph leaf is a free Boolean variable of the back end:
  // initial-state checks of a cube-shaped init then look for a clash
  // instead of querying, and both back ends branch on leaves only (a
  // satisfiable query then assigns a few hundred variables by decision
  // instead of every gate of the system).
  bool boolean_leaves = false;

 protected:
  IC3SolverFactory* factory;
  // The back ends of the last prove: kept for the witness, replaced by the
  // next prove.
  IC3SatBackEnds owned;
};

class IC3SatModelExtractor : public IC3ModelExtractor {
 public:
  void operator()(int frame, Cube* st, Cube* inputs) override;
};

class IC3SatModelGeneralizer : public IC3ModelGeneralizer {
 public:
  void init(IC3State* s) override;
  void operator()(int frame, const Cube& st, const Cube& inputs, const Cube* target, Cube* out) override;
  virtual bool assume_relational_model();
  virtual bool dr_add_frames() { return true; }

  void generalize_model_dr(int frame, const Cube& st, const Cube& inputs, const Cube* target, Cube* out);
  void generalize_model_uc(int frame, const Cube& st, const Cube& inputs, const Cube* target, Cube* out);

 protected:
  unsigned long maxfail = 0, maxiter = 0;
  hsh::HashSet<SatLit> d_core;

 private:
  // Reads the shape of the transition relation when it changed (k-liveness
  // adds latches to it).
  void analyse_trans();
  // The relation analysed; whether it is a conjunction of next-state
  // definitions x' <-> g(current, inputs), one per next-state variable, and
  // of constraints over the current state and inputs. Then every state and
  // input have a successor once the constraints hold, so a cube lifted by
  // the unsat core holds only real predecessors when it keeps the state
  // variables the constraints read.
  Expr d_trans = 0;
  bool d_defining = false;
  hsh::HashSet<Expr> d_defined;
  hsh::HashSet<Expr> d_constraint_support;
};

class IC3SatCubeGeneralizer : public IC3CubeGeneralizer {
 public:
  void operator()(Cube&, int&) override {}
};

class IC3SatCexHandler : public IC3CexHandler {
 public:
  explicit IC3SatCexHandler(IC3SolverFactory* f) : factory(f) {}
  bool operator()(ProofObligationQueue&) override { return true; }
  bool operator()(std::vector<Cube>* trace) override;
  virtual void get_cex_state(Unroller* u, CnfManager* cnf, IC3SatSolver* s, int time, Cube* out);
  virtual void get_cex_inputs(const Cube& c, Unroller* u, CnfManager* cnf, IC3SatSolver* s, int time, Cube* out);

 protected:
  IC3SolverFactory* factory;
};

class IC3SatCubeBlocker : public IC3CubeBlocker {
 public:
  bool operator()(const Cube&, int) override { return false; }
};

class IC3SatKLiveHandler : public IC3KLiveHandler {
 public:
  ~IC3SatKLiveHandler() override;
  void init(IC3State* s) override;
  unsigned operator()() override;
  bool operator()(int frame) override;
  bool operator()(std::vector<Cube>* trace) override;
  virtual Expr getnext(Expr x);
  virtual void add_new_bad(Expr b);

  void increment();
  void increment_klive();
  void add(Expr s, Expr s_next, Expr init, Expr next);

  unsigned k = 0;
  Expr signal = 0;
  BmcProver* bmc = nullptr;
};

class IC3SatDebugger : public IC3Debugger {
 public:
  ~IC3SatDebugger() override { delete unroller; }
  void init(IC3State* s) override;
  IC3SatSolver* new_satsolver() override;
  CnfManager* new_cnfmanager(IC3SatSolver* s) override;
  Expr at_time(Expr e, int time) override { return unroller->at_time(e, time); }
  Expr get_init() override { return state->model->init_relation(); }
  Expr get_trans() override { return state->model->trans_relation(); }
  virtual IC3SolverFactory* get_factory();

  Unroller* unroller = nullptr;
};

class IC3Sat : public Prover {
 public:
  // Throws "no back end named " NAME when "ic3core.sat_solver" names a back
  // end without a factory.
  IC3Sat(Logger* logger, ModelManager* model, OptionsManager* options);
  ~IC3Sat() override;

  lbool prove(int prop) override { return core.prove(prop); }
  bool get_counterexample_trace(Witness& out) override { return core.get_counterexample_trace(out); }
  bool get_final_invariant(Witness& out) override { return core.get_final_invariant(out); }
  Stats get_stats() override { return core.get_stats(); }
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core.set_search_bound_callback(cb); }

  IC3Core& get_core() { return core; }
  IC3SatModelGeneralizer& get_model_generalizer() { return model_generalizer; }
  IC3SatKLiveHandler& get_klive_handler() { return klive_handler; }
  IC3SatCexHandler& get_cex_handler() { return cex_handler; }

 private:
  IC3SolverFactory* factory;
  IC3SatInitializer initializer;
  IC3SatModelExtractor model_extractor;
  IC3SatModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  IC3SatCexHandler cex_handler;
  IC3SatCubeBlocker cube_blocker;
  IC3SatKLiveHandler klive_handler;
  IC3SatDebugger debugger;
  IC3Core core;
};

// The maker the prover factory uses for the Boolean engine.
Prover* new_ic3sat_prover(Logger* logger, SmtModelManager* model, OptionsManager* options);

}  // namespace zolv::ic3
