// Parameter synthesis by IC3 modulo theories: the parameters run as frozen
// state variables, and each counterexample, instead of ending the search,
// has the parameter values that allow it excluded for good from the back
// ends. The search ends with a proof for the remaining region (the
// witness, one clause of one literal) or a counterexample no value avoids.
#pragma once

#include <memory>

#include "zolv/ic3/ic3smt.h"
#include "zolv/ic3/paramregion.h"

namespace zolv::ic3 {

// With "param_monotonic", the back end branches on the parameters first,
// trying true.
class IC3SmtParamInitializer : public IC3SmtInitializer {
 public:
  explicit IC3SmtParamInitializer(IC3SolverFactory* f) : IC3SmtInitializer(f) {}
  void operator()() override;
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

 private:
  Logger* logger;
  SmtModelManager* model;
  OptionsManager* options;
  IC3SolverFactory* factory;
  IC3SmtParamInitializer initializer;
  IC3SmtModelExtractor model_extractor;
  IC3SmtModelGeneralizer model_generalizer;
  IC3SmtCubeGeneralizer cube_generalizer;
  IC3SmtParamCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtParamProgressPrinter progress_printer;
  std::unique_ptr<IC3Core> core;
};

Prover* new_ic3smtparam_prover(Logger* logger, SmtModelManager* model, OptionsManager* options);

}  // namespace zolv::ic3
