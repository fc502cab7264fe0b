// IC3 modulo theories for term-level systems over linear arithmetic: the
// IC3 core on the model's Boolean abstraction (every theory atom a graph
// variable) with the SMT back end, predecessors lifted and then projected
// by the SMT preimage, blocked cubes widened by interpolation, semantic
// frame subsumption, theory-valued traces, and k-liveness with an integer
// counter and k-zeno bounds on timed systems (after Cimatti and Griggio,
// "Software model checking via IC3", CAV 2012, and Claessen and Sorensson's
// k-liveness).
#pragma once

#include <memory>
#include <vector>

#include "zolv/ic3/ic3satprover.h"
#include "zolv/ic3/smtgeneralizer.h"
#include "zolv/ic3/smtpreimage.h"
#include "zolv/utils/qnumber.h"

namespace zolv::ic3 {

class IC3SmtInitializer : public IC3SatInitializer {
 public:
  explicit IC3SmtInitializer(IC3SolverFactory* f) : IC3SatInitializer(f) {}
  void init(IC3State* s) override;
};

class IC3SmtModelExtractor : public IC3ModelExtractor {
 public:
  void operator()(int frame, Cube* st, Cube* inputs) override;
  virtual bool is_state(const Term* t);
  virtual bool is_input(const Term* t);
};

class IC3SmtModelGeneralizer : public IC3SatModelGeneralizer {
 public:
  ~IC3SmtModelGeneralizer() override;
  void init(IC3State* s) override;
  void operator()(int frame, const Cube& st, const Cube& inputs, const Cube* target, Cube* out) override;
  bool assume_relational_model() override { return true; }
  // A fresh preimage: the model may have gained variables.
  void reset();
  // Whether the cube implies lit, by a fresh back end; for debugging.
  bool debug_check_implicant(const Cube& c, Expr lit);

  SmtPreimage* get_preimage() const { return preimage; }
  double preimage_time = 0;
  unsigned num_preimages = 0;

 protected:
  void ensure_cube(const Cube& c, bool with_next, bool as_proxy, Cube* new_literals = nullptr);
  void forget_cube(const Cube& c, bool with_next);

  SmtPreimage* preimage = nullptr;
};

class IC3SmtCubeGeneralizer : public IC3CubeGeneralizer {
 public:
  explicit IC3SmtCubeGeneralizer(bool enabled) : enabled(enabled) {}
  ~IC3SmtCubeGeneralizer() override;
  void init(IC3State* s) override;
  void operator()(Cube& c, int& level) override;

  SmtGeneralizer* get_generalizer() const { return generalizer; }
  bool enabled;
  double generalization_time = 0;
  unsigned num_generalizations = 0;

 protected:
  SmtGeneralizer* generalizer = nullptr;
};

class IC3SmtCubeBlocker : public IC3CubeBlocker {
 public:
  explicit IC3SmtCubeBlocker(bool enabled) : enabled(enabled) {}
  bool operator()(const Cube& c, int level) override;
  bool enabled;
};

class IC3SmtCexHandler : public IC3SatCexHandler {
 public:
  explicit IC3SmtCexHandler(IC3SolverFactory* f) : IC3SatCexHandler(f) {}
  bool operator()(ProofObligationQueue& q) override { return IC3SatCexHandler::operator()(q); }
  bool operator()(std::vector<Cube>* trace) override;
  void get_cex_state(Unroller* u, CnfManager* cnf, IC3SatSolver* s, int time, Cube* out) override;
  void get_cex_inputs(const Cube& c, Unroller* u, CnfManager* cnf, IC3SatSolver* s, int time, Cube* out) override;
  // The equivalence (Boolean) or equality of the variable and its value.
  Expr make_model_equal(const Term* var, const Term* value);

 protected:
  bool model_built = false;
};

class IC3SmtKLiveHandler : public IC3SatKLiveHandler {
 public:
  void init(IC3State* s) override;
  unsigned operator()() override;
  using IC3SatKLiveHandler::operator();
  void add_new_bad(Expr b) override;
  virtual void add_to_trans(const Cube& constraints);

  Expr increment_klive();
  Expr increment_kzeno();
  bool check_time_bound_violation(QNumber& t_last, QNumber& bound);

  IC3SmtCexHandler* cex_handler = nullptr;
  IC3SmtModelGeneralizer* model_generalizer = nullptr;
  SmtModelManager::KLiveData data;
  bool first_call = true;
  QNumber multiplier = QNumber(0);
  int call_counter = 0;
  Expr activation = 0;
  std::vector<Cube> trace;
  // The system the search ran on beyond the model's: every constraint
  // given to the transitions and every activation literal switched off,
  // so that an invariant can be checked on it.
  Cube trans_constraints;
  Cube disabled;

 protected:
  void install_bound();
  SmtModelManager* smt_model() const;
};

class IC3SmtDebugger : public IC3SatDebugger {
 public:
  IC3SolverFactory* get_factory() override { return IC3SolverFactory::get("zolvane-smt"); }
};

class IC3Smt : public Prover {
 public:
  IC3Smt(Logger* logger, SmtModelManager* model, OptionsManager* options);
  ~IC3Smt() override;

  lbool prove(int prop) override;
  bool get_counterexample_trace(Witness& out) override { return core->get_counterexample_trace(out); }
  bool get_final_invariant(Witness& out) override { return core->get_final_invariant(out); }
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core->set_search_bound_callback(cb); }

  IC3Core& get_core() { return *core; }
  IC3SmtModelGeneralizer& get_model_generalizer() { return model_generalizer; }
  IC3SmtCubeGeneralizer& get_cube_generalizer() { return cube_generalizer; }
  IC3SmtCubeBlocker& get_cube_blocker() { return cube_blocker; }
  IC3SmtCexHandler& get_cex_handler() { return cex_handler; }
  IC3SmtKLiveHandler& get_klive_handler() { return klive_handler; }

 private:
  Logger* logger;
  SmtModelManager* model;
  OptionsManager* options;
  IC3SolverFactory* factory;
  IC3SmtInitializer initializer;
  IC3SmtModelExtractor model_extractor;
  IC3SmtModelGeneralizer model_generalizer;
  IC3SmtCubeGeneralizer cube_generalizer;
  IC3SmtCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtKLiveHandler klive_handler;
  IC3SmtDebugger debugger;
  std::unique_ptr<IC3Core> core;
};

// The maker the prover factory uses for mode 0 on term-level models.
Prover* new_ic3smt_prover(Logger* logger, SmtModelManager* model, OptionsManager* options);

}  // namespace zolv::ic3
