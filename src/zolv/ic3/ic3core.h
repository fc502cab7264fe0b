// The IC3 algorithm (property-directed reachability, after Bradley, "SAT-based
// model checking without unrolling", with the refinements of Een, Mishchenko
// and Brayton, "Efficient implementation of property directed reachability",
// and counterexamples to generalisation after Hassan, Bradley and Somenzi)
// shared by every IC3 engine: the state record the core and its strategy
// modules share, the delta-encoded frames of label-guarded clauses, proof
// obligations and their queue, the module interfaces, and the core itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zolv/ic3/cnfmanager.h"
#include "zolv/ic3/ic3sat.h"
#include "zolv/ic3/modelmanager.h"
#include "zolv/ic3/optionsmanager.h"
#include "zolv/ic3/prover.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/lbool.h"
#include "zolv/utils/logger.h"

namespace zolv::ic3 {

typedef Cube cube;

// Orders literals by the identifier of their node, negation ignored.
inline bool expr_lt(Expr a, Expr b) { return aig_lt(a, b); }

struct FrameCube {
  FrameCube() = default;
  explicit FrameCube(const Cube& c) : cube(c) { calc_abstraction(); }

  void calc_abstraction();
  // Whether this (weaker) cube subsumes other: blocking it blocks other.
  bool subsumes(const FrameCube& other) const;
  // Identifiers strictly increasing.
  bool debug_check_good() const;

  Cube cube;
  std::uint32_t abstraction = 0;
  const void* clause = nullptr;
  bool active = true;
};

struct ProofObligation {
  ProofObligation(const Cube* c, int f, int s) : cube(c), frame(f), seq(s) {}
  virtual ~ProofObligation() = default;
  int length() const;

  const Cube* cube;
  int frame;
  int seq;
  ProofObligation* parent = nullptr;
};

// A binary heap whose top (index 0) is the obligation of the lowest frame,
// the latest created among those. It does not own its obligations.
class ProofObligationQueue : public std::vector<ProofObligation*> {
 public:
  static bool ProofObligation_lt(const ProofObligation* a, const ProofObligation* b)
  {
    return a->frame > b->frame || (a->frame == b->frame && a->seq < b->seq);
  }
  void push(ProofObligation* po);
  ProofObligation* top() const { return front(); }
  void pop();
};

struct IC3State {
  IC3State(Logger* l, ModelManager* m, OptionsManager* o) : logger(l), model(m), options(o) {}

  // One query of the main back end; approximate queries that run out of
  // their budget count as satisfiable.
  bool solve(const std::vector<SatLit>& assumptions, bool approx);
  // [label, not lookup(l1), ..., not lookup(ln)]; the back end's handle.
  const void* add_cube_as_clause(const Cube& c, SatLit label);
  // Whether the cube meets the initial states.
  bool is_initial(const Cube& c);
  // Records that the initial states are exactly the conjunction of the
  // given literals over independent Boolean state variables: is_initial
  // then looks for a clash instead of asking the back end. False (and
  // nothing recorded) when the literals clash among themselves.
  bool set_init_cube(const Cube& lits);
  // One more state variable with a constant initial value (true/false).
  void add_init_literal(Expr lit);
  void clear_init_cube() { init_is_cube = false; init_values.clear(); }
  std::string cube2str(const Cube& c) const;

  std::uint64_t rng_state = 42;
  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  int prop_idx = -1;
  IC3SatSolver* solver = nullptr;
  CnfManager* cnf = nullptr;
  std::vector<std::vector<FrameCube>> frames;
  std::vector<SatLit> frame_labels;
  std::vector<std::uint64_t> frame_inactive;
  SatLit init_label = satLit_Undef, trans_label = satLit_Undef, bad_label = satLit_Undef;
  // The condition under bad_label: the negated property, widened by each
  // k-liveness bound raise.
  Expr bad_expr = 0;
  IC3SatSolver* gen_solver = nullptr;
  CnfManager* gen_cnf = nullptr;
  SatLit gen_noinit_label = satLit_Undef, gen_trans_label = satLit_Undef, gen_bad_label = satLit_Undef,
         gen_init_label = satLit_Undef;
  std::vector<SatLit> assumptions;
  bool init_is_cube = false;
  hsh::HashMap<Expr, Expr> init_values;
  std::uint64_t num_temp_clauses = 0;
  std::uint64_t num_block_iters = 0;
  std::uint64_t reset_frequency = 0;
  std::vector<Cube> cex;
  unsigned num_solve_calls = 0, num_solve_sat_calls = 0, num_solve_unsat_calls = 0;
  unsigned num_added_cubes = 0, num_subsumed_cubes = 0, num_added_ctgs = 0, num_reset_main = 0, num_gc_frame = 0,
           num_try_blocking = 0;
  unsigned live_reached_k = 0;
  double solve_time = 0, solve_sat_time = 0, solve_unsat_time = 0;
  double rec_block_cube_time = 0, generalize_model_time = 0, generalize_and_push_time = 0, ctg_time = 0,
         propagate_forward_time = 0, try_blocking_time = 0, gc_frame_time = 0, prove_time = 0;
};

// The modules are owned by the engine; the core borrows them.
class IC3Module {
 public:
  virtual ~IC3Module() = default;
  virtual void init(IC3State* s) { state = s; }

 protected:
  IC3State* state = nullptr;
};

// Creates both back ends' contents for the property of the state.
class IC3Initializer : public IC3Module {
 public:
  virtual void operator()() = 0;
};

class IC3ModelExtractor : public IC3Module {
 public:
  virtual void operator()(int frame, Cube* state, Cube* inputs) = 0;
};

class IC3ModelGeneralizer : public IC3Module {
 public:
  // target null: every state of out violates the property.
  virtual void operator()(int frame, const Cube& state, const Cube& inputs, const Cube* target, Cube* out) = 0;
};

class IC3CubeGeneralizer : public IC3Module {
 public:
  virtual void operator()(Cube& c, int& level) = 0;
};

class IC3CexHandler : public IC3Module {
 public:
  // A frame-0 obligation on top: true for a genuine counterexample; on
  // false the top was popped or the queue emptied.
  virtual bool operator()(ProofObligationQueue& queue) = 0;
  virtual bool operator()(std::vector<Cube>* trace) = 0;
};

class IC3CubeBlocker : public IC3Module {
 public:
  virtual bool operator()(const Cube& c, int level) = 0;
};

class IC3KLiveHandler : public IC3Module {
 public:
  // Raises the bound by one; the new bound.
  virtual unsigned operator()() = 0;
  // A lasso-shaped counterexample within frame steps.
  virtual bool operator()(int frame) = 0;
  virtual bool operator()(std::vector<Cube>* trace) = 0;
};

class IC3ProofObligationManager : public IC3Module {
 public:
  virtual ProofObligation* operator()(const Cube* c, int frame, int seq, ProofObligation* parent) = 0;
  virtual lbool operator()(const ProofObligation* po, int level, Cube* state, Cube* inputs, Cube* next) = 0;
  virtual void operator()(const ProofObligation* po, int level) = 0;
};

class IC3ProgressPrinter : public IC3Module {
 public:
  virtual void operator()(Logger& logger) = 0;
};

class IC3Debugger : public IC3Module {
 public:
  virtual IC3SatSolver* new_satsolver() = 0;
  virtual CnfManager* new_cnfmanager(IC3SatSolver* s) = 0;
  virtual Expr at_time(Expr e, int time) = 0;
  virtual Expr get_init() = 0;
  virtual Expr get_trans() = 0;
};

class IC3Core {
 public:
  IC3Core(Logger* logger, ModelManager* model, OptionsManager* options, IC3Initializer* initializer,
          IC3ModelExtractor* model_extractor, IC3ModelGeneralizer* model_generalizer,
          IC3CubeGeneralizer* cube_generalizer, IC3CexHandler* cex_handler, IC3CubeBlocker* cube_blocker,
          IC3KLiveHandler* klive_handler, IC3ProofObligationManager* po_manager, IC3ProgressPrinter* progress_printer,
          IC3Debugger* debugger);
  virtual ~IC3Core() = default;
  IC3Core(const IC3Core&) = delete;
  IC3Core& operator=(const IC3Core&) = delete;

  // True: holds; false: violated; undefined: gave up at max_frames.
  lbool prove(int prop);
  bool get_counterexample_trace(std::vector<Cube>& out);
  bool get_final_invariant(std::vector<Cube>& out);
  Stats get_stats();
  void set_search_bound_callback(const Prover::SearchBoundCallback* cb) { search_bound_cb = cb; }
  virtual std::string cube2str(const Cube& c) { return state.cube2str(c); }

  IC3State& get_state() { return state; }

  // The steps of the algorithm, public for the engines built on the core
  // and for tests of single steps.
  void initialize(int prop);
  void reset_main();
  void extract_model(int frame, Cube* s, Cube* inputs) { (*model_extractor)(frame, s, inputs); }
  void generalize_model(int frame, const Cube& s, const Cube& inputs, const Cube* target, Cube* out)
  {
    (*model_generalizer)(frame, s, inputs, target, out);
  }
  bool is_cex(ProofObligationQueue& queue);
  bool is_initial(const Cube& c) { return state.is_initial(c); }
  bool check_init();
  bool get_bad_cube(Cube* out);
  bool extend_k_liveness();

  void new_frame();
  void add_frame_clause(int i, FrameCube& fc);
  void add_blocked_cube(const Cube& c, int level);
  void gc_frame(int i);
  bool propagate_blocked_cubes();

  bool is_blocked(const Cube& c, int level);
  lbool try_blocking(const Cube& c, int k, Cube* out, int* out_level, bool want_cti, const ProofObligation* po);
  bool rec_block_cube(const Cube& bad, int level);

  void generalize_and_push_forward(Cube& c, int& level);
  void generalize(Cube& c, int& level);
  void generalize_ctg(Cube& c, int& level, int depth);
  bool ctg_down(Cube& c, int& level, int depth);
  void push_forward(Cube& c, int& level);
  void print_frames(int k);

  int num_frames() const { return static_cast<int>(state.frames.size()); }

 protected:
  bool is_liveness() const;
  ProofObligation* new_obligation(const Cube* c, int frame, int seq, ProofObligation* parent);

  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  IC3Initializer* initializer;
  IC3ModelExtractor* model_extractor;
  IC3ModelGeneralizer* model_generalizer;
  IC3CubeGeneralizer* cube_generalizer;
  IC3CexHandler* cex_handler;
  IC3CubeBlocker* cube_blocker;
  IC3KLiveHandler* klive_handler;
  IC3ProofObligationManager* po_manager;
  IC3ProgressPrinter* progress_printer;
  IC3Debugger* debugger;
  const Prover::SearchBoundCallback* search_bound_cb = nullptr;
  IC3State state;
  hsh::HashMap<Expr, bool> required;
  hsh::HashSet<SatLit> d_core;
};

}  // namespace zolv::ic3
