// Bounded model checking: one incremental SAT solver receives one time frame
// of the model per bound and is asked whether the target holds at that frame
// (a bad state, or a lasso on which a liveness target recurs).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/cnf.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/prover.h"
#include "pelkor/satsolver.h"
#include "pelkor/unroll.h"

namespace pelkor {

inline void sort(AigList &v, bool (*cmp)(AigLit, AigLit)) { std::sort(v.begin(), v.end(), cmp); }

// Per-variable data keyed by the variable index of a literal's node; an
// entry is made on first access. A hash map, not a vector: a record may
// declare a largest index far above the variables it defines, and the
// table must cost what is defined, not that index.
template <class T>
class AigVarMap {
 public:
  T &operator[](AigLit a) { return data[aig_var_index(a)]; }
  // Room for n variables (a hint; nothing is created).
  void resize(size_t n) { data.reserve(n); }
  size_t size() const { return data.size(); }

  std::unordered_map<int, T> data;
};

// Records clauses instead of solving them: a CNF template over its own
// variable numbers, copied with renaming into a solver frame by frame.
class BmcCnfSink : public CnfSink {
 public:
  ~BmcCnfSink() override = default;
  int32_t new_var() override
  {
    rename.push_back(satLit_Undef);
    return next_var++;
  }
  void add_clause(const std::vector<SatLit> &clause) override { clauses.push_back(clause); }
  void set_frozen(int32_t, bool) override {}

  int32_t next_var = 0;
  // Template variable of an AIG variable index (0 = none yet); keyed by the
  // variables labelled, which are far fewer than the largest index.
  std::unordered_map<int32_t, int32_t> var_map;
  std::vector<SatLit> rename;
  std::vector<std::vector<SatLit>> clauses;
};

class BmcCnfUnroll {
 public:
  BmcCnfUnroll(Model *model, SatSolver *solver, bool incremental, bool simple_cnf);
  ~BmcCnfUnroll();
  BmcCnfUnroll(const BmcCnfUnroll &) = delete;
  BmcCnfUnroll &operator=(const BmcCnfUnroll &) = delete;

  SatLit get_init();
  SatLit get_trans();
  void next();
  SatLit get_target(AigLit a);
  SatLit get_prop(size_t i) { return get_target(model->properties()[i].lit); }
  SatLit lit(AigLit v, int32_t k, bool clausify);

  Model *model;
  SatSolver *solver;
  bool incremental;
  bool simple_cnf;
  std::unique_ptr<CnfConv> conv;
  std::unique_ptr<ModelUnroll> unroll;
  std::unique_ptr<BmcCnfSink> trans_sink;
  int32_t frame = 0;
  AigVarMap<std::vector<int32_t>> frame_vars;

 private:
  void open_var(AigLit v, SatLit x);
  void build_template();
  AigList tmpl_next;  // next-state copies in statevars() order
};

class BMC : public Prover {
 public:
  BMC(const Options &opts, Model *model, size_t prop_index);
  ~BMC() override;

  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { callback = cb; }
  int32_t get_counterexample_trace(std::vector<AigList> *out) override;
  bool get_final_invariant(std::vector<AigList> *) override { return false; }

  int32_t prove_step();
  int32_t do_prove(AigLit target, bool liveness);
  int32_t do_prove_step(AigLit target, int32_t k, bool liveness);
  void extract_cex(int32_t n, bool liveness);
  void init_liveness(AigLit target);
  void step_liveness(AigLit target, int32_t k);
  bool check_reachable(const AigList &cube);

  Options opts;
  Model *model;
  size_t prop_index;
  SatSolverFactory *factory;
  std::unique_ptr<SatSolver> solver;
  std::unique_ptr<BmcCnfUnroll> unroller;
  int32_t status = 2;
  std::vector<SatLit> clause;
  std::vector<SatLit> assumptions;
  SearchBoundCallback *callback = nullptr;
  std::vector<AigList> trace;
  int32_t cex_loop = -2;
  int32_t verbosity, min_depth, max_depth;
  std::vector<SatLit> loop_state;
  std::vector<SatLit> loop_start;
  SatLit in_loop = satLit_Undef;
  SatLit target_seen = satLit_Undef;
  int32_t bound = 0;
  // Frame 0 is built once, also when bound 0 is asked again.
  bool frame0_done = false;
  double prove_time = 0, clausify_time = 0, preprocess_time = 0;

 private:
  SatLit frozen_var();
  bool is_liveness() const;
  AigLit prop_target() const;
};

}  // namespace pelkor
