// Parameter synthesis by IC3 modulo theories: the parameters run as frozen
// state variables, and each counterexample, instead of ending the search,
// has the parameter values that allow it excluded for good from the back
// ends. The search ends with a proof for the remaining region (the
// witness, one clause of one literal) or a counterexample no value avoids.
#pragma once

#include <memory>

#include "zolv/ic3/ic3smt.h"
#include "zolv/ic3/ic3smtabs.h"
#include "zolv/ic3/paramregion.h"

namespace zolv::ic3 {

// With "param_monotonic", the back end branches on the parameters first,
// trying true.
class IC3SmtParamInitializer : public IC3SmtInitializer {
 public:
  explicit IC3SmtParamInitializer(IC3SolverFactory* f) : IC3SmtInitializer(f) {}
  void operator()() override;
};

// The interpolating generaliser that also knows the blocked regions: each
// sits beside the transition relation, so later interpolants may assume it.
class SmtParamGeneralizer : public SmtGeneralizer {
 public:
  using SmtGeneralizer::SmtGeneralizer;
  void block_param_region(Expr r);
};

class IC3SmtParamCubeGeneralizer : public IC3SmtCubeGeneralizer {
 public:
  explicit IC3SmtParamCubeGeneralizer(bool enabled) : IC3SmtCubeGeneralizer(enabled) {}
  void init(IC3State* s) override;
  void block_param_region(Expr r);
};

class ParamCexHandler : public IC3Module {
 public:
  ParamCexHandler();
  ~ParamCexHandler() override;
  void init(IC3State* s) override;
  // True when the top obligation's counterexample stands for every value.
  bool operator()(ProofObligationQueue& queue);
  // The region of good values (minimised with "param_minreg").
  Expr get_param_region();

  int bad_regions = 0;
  int bad_traces = 0;
  double region_time = 0, trace_time = 0, minimization_time = 0;
  // Receives every blocked region; may be null.
  IC3SmtParamCubeGeneralizer* cube_generalizer = nullptr;
  ParamRegionExtractor* get_extractor() const { return extractor.get(); }

 private:
  bool block(ProofObligation* o, bool region);
  void do_add_region(Expr r);
  SmtModelManager* smt() const { return static_cast<SmtModelManager*>(state->model); }

  std::unique_ptr<ParamRegionExtractor> extractor;
};

class IC3SmtParamCexHandler : public IC3SmtCexHandler {
 public:
  explicit IC3SmtParamCexHandler(IC3SolverFactory* f) : IC3SmtCexHandler(f) {}
  void init(IC3State* s) override
  {
    IC3SmtCexHandler::init(s);
    param.init(s);
  }
  bool operator()(ProofObligationQueue& q) override { return param(q); }
  using IC3SmtCexHandler::operator();

  ParamCexHandler param;
};

// Appends " [regions/traces]" to the core's frames line.
class IC3SmtParamProgressPrinter : public IC3ProgressPrinter {
 public:
  void operator()(Logger& logger) override;
  const ParamCexHandler* handler = nullptr;
};

class IC3SmtParam : public Prover {
 public:
  IC3SmtParam(Logger* logger, SmtModelManager* model, OptionsManager* options);
  ~IC3SmtParam() override;

  lbool prove(int prop) override { return core->prove(prop); }
  bool get_counterexample_trace(Witness& out) override { return core->get_counterexample_trace(out); }
  // The region as one clause of one literal; false before a region exists.
  bool get_final_invariant(Witness& out) override;
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core->set_search_bound_callback(cb); }

  IC3Core& get_core() { return *core; }
  IC3SmtParamCexHandler& get_cex_handler() { return cex_handler; }
  IC3SmtParamProgressPrinter& get_progress_printer() { return progress_printer; }
  IC3SmtParamCubeGeneralizer& get_cube_generalizer() { return cube_generalizer; }

 private:
  Logger* logger;
  SmtModelManager* model;
  OptionsManager* options;
  IC3SolverFactory* factory;
  IC3SmtParamInitializer initializer;
  IC3SmtModelExtractor model_extractor;
  IC3SmtModelGeneralizer model_generalizer;
  IC3SmtParamCubeGeneralizer cube_generalizer;
  IC3SmtParamCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtParamProgressPrinter progress_printer;
  std::unique_ptr<IC3Core> core;
};

Prover* new_ic3smtparam_prover(Logger* logger, SmtModelManager* model, OptionsManager* options);

// Parameter synthesis by IC3 with implicit predicate abstraction, for
// Boolean parameters: every parameter is a predicate, so each abstract
// counterexample found real carries the parameter values it needs.
class IC3SmtAbsParamInitializer : public IC3SmtAbsInitializer {
 public:
  explicit IC3SmtAbsParamInitializer(IC3SolverFactory* f) : IC3SmtAbsInitializer(f) {}
  void operator()() override;
};

class IC3SmtAbsParamCexHandler : public IC3SmtAbsCexHandler {
 public:
  explicit IC3SmtAbsParamCexHandler(IC3SolverFactory* f) : IC3SmtAbsCexHandler(f) {}
  // Throws "Only Boolean parameters allowed with implicit abstraction".
  void init(IC3State* s) override;
  bool operator()(ProofObligationQueue& q) override;
  using IC3SmtAbsCexHandler::operator();

  ParamCexHandler param;
};

class IC3SmtAbsParam : public Prover {
 public:
  IC3SmtAbsParam(Logger* logger, SmtModelManager* model, OptionsManager* options);
  ~IC3SmtAbsParam() override;

  lbool prove(int prop) override { return core->prove(prop); }
  bool get_counterexample_trace(Witness& out) override
  {
    out.clear();
    return core->get_counterexample_trace(out);
  }
  bool get_final_invariant(Witness& out) override;
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core->set_search_bound_callback(cb); }

  IC3Core& get_core() { return *core; }
  IC3SmtAbsParamCexHandler& get_cex_handler() { return cex_handler; }

 private:
  IC3SolverFactory* factory;
  IC3SmtAbsParamInitializer initializer;
  IC3SmtAbsModelExtractor model_extractor;
  IC3SmtAbsModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  IC3SmtAbsParamCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtAbsKLiveHandler klive_handler;
  IC3SmtParamProgressPrinter progress_printer;
  std::unique_ptr<IC3Core> core;
};

Prover* new_ic3smtabsparam_prover(Logger* logger, SmtModelManager* model, OptionsManager* options);

}  // namespace zolv::ic3
