// The IC3 engine (Bradley, "SAT-based model checking without unrolling",
// 2011; in the form of Een, Mishchenko and Brayton's property directed
// reachability): frames of blocked cubes kept as activation-guarded clauses
// in incremental SAT solvers, blocking through a queue of proof
// obligations, inductive generalisation and forward propagation until two
// frames coincide. Liveness properties are proved by k-liveness with a
// bounded-model-checking complement for lassos.
//
// The subclass contract: the virtual operations after those of Prover
// (send_init, reset_trans_solver, new_frame, check_init, get_bad_cube,
// get_next, is_cex, print_frames_extra) and the protected operations.
// Exceptions of the SAT solver or of allocation pass through prove; the
// engine stays destructible.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/bmc.h"
#include "pelkor/cnf.h"
#include "pelkor/ic3helpers.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/prover.h"
#include "pelkor/satsolver.h"
#include "pelkor/unroll.h"

namespace pelkor {

// One incremental solver with its converter; both owned.
struct IC3Solver {
  SatSolver *sat = nullptr;
  CnfConv *cnf = nullptr;
  std::vector<SatLit> act_lits;
  uint64_t num_temp = 0;
  uint64_t first_frame = 0;
  // Frame solvers: the constraint holds under this frozen literal, which
  // every query assumes but model lifting, so that lifting keeps the
  // latches the constraint needs.
  SatLit constraint_act = satLit_Undef;
  // Frame solvers: the variables every restricted query decides on besides
  // its cone (those of the frame, initial and constraint clauses), once each.
  std::vector<SatLit> base_decisions;
  std::vector<uint8_t> in_base;
};

class IC3 : public Prover {
 public:
  typedef AigList Cube;
  typedef std::vector<FrameCube> Frame;

  // Throws Prover::error for a negative "-ic3-unroll".
  IC3(const Options &opts, Model *model, uint64_t prop_index);
  ~IC3() override;
  IC3(const IC3 &) = delete;
  IC3 &operator=(const IC3 &) = delete;

  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { search_bound_cb = cb; }
  // Off: the blocking queries decide on every variable (see cone_decisions).
  void set_cone_decisions(bool on) { cone_decisions = on; }
  int32_t get_counterexample_trace(std::vector<AigList> *trace) override;
  bool get_final_invariant(std::vector<AigList> *clauses) override;
  bool set_initial_clauses(const std::vector<AigList> &clauses) override;

  virtual void send_init(IC3Solver &solver, SatLit act);
  virtual void reset_trans_solver(IC3Solver &solver, unsigned long frame);
  virtual void new_frame();
  virtual bool check_init();
  virtual bool get_bad_cube(Cube *out);
  virtual void get_next(const Cube &cube, Cube *out, int frame);
  virtual bool is_cex(ProofObligationQueue &queue);
  virtual void print_frames_extra() {}

  // Comparator of generalisation: the least active variable first.
  struct ActLt {
    explicit ActLt(IC3 *e) : engine(e) {}
    bool operator()(AigLit a, AigLit b) const
    {
      return engine->activity[aig_regular(a)] < engine->activity[aig_regular(b)];
    }
    IC3 *engine;
  };

 protected:
  bool solve(IC3Solver &solver, bool approx, bool sample);
  void send_statevars(IC3Solver &solver);
  void send_inputvars(IC3Solver &solver);
  void send_constraint(IC3Solver &solver, int n, ModelUnroll *u);
  void send_trans(IC3Solver &solver, SatLit act);
  void send_frame(IC3Solver &solver, const Frame &frame, SatLit act);
  SatLit get_prop(IC3Solver &solver, ModelUnroll &u, int n, bool assume_prefix);
  void add_cube_as_clause(IC3Solver &solver, const Cube &cube, SatLit extra);
  bool is_initial(const Cube &cube);
  void extract_model(unsigned long frame, Cube *latches, Cube *inputs);
  Property::kind prop_kind() const { return model->properties()[prop_index].type; }
  AigLit prop_aig() const;
  static std::string cube2str(const Cube &cube) { return aiglist2str(cube); }
  static bool cube_lt(AigLit a, AigLit b) { return aig_lt(a, b); }
  IC3Solver &get_prop_solver(bool bad);
  IC3Solver &frame_solver(unsigned long e);

  void initialize();
  bool try_blocking(const Cube &cube, int k, Cube *gen, int *level, bool want_model, Cube *inputs);
  bool rec_block_cube(const Cube &cube, int k);
  bool is_blocked(const Cube &cube, int level);
  void add_blocked_cube(const Cube &cube, int k);
  void add_frame_clause(int k, const FrameCube &f);
  void gc_frame(unsigned long i);
  void push_forward(Cube &cube, int &level);
  bool propagate_blocked_cubes();
  void print_frames(unsigned long n);

  // Generalisation.
  void generalize_model(int frame, const Cube &latches, const Cube &inputs, const Cube *successor, Cube *out);
  void generalize_and_push_forward(Cube &cube, int &level);
  void generalize_iter(Cube &cube, int &level);
  void generalize_mic(Cube &cube, int &level, int depth);
  bool do_ctg_down(Cube &cand, int &level, int depth, int max_ctgs, int max_ctg_depth);
  void up(Cube &cube, int level);
  void implicate(const Cube &seed, const Cube &cube, int level, Cube &out);
  void implicate_init(const Cube &cube, Cube &out);
  void implicate_rec(IC3Solver &solver, Cube &fixed, const Cube &cands, const Cube &query, Cube &out,
                     SatLitSet &core);
  void implicate_filter(const SatLitSet &core, IC3Solver &solver, Cube &list, Cube *companion);

  // k-liveness.
  bool is_liveness_cex();
  int extend_k_liveness();

  unsigned long build_init_cex(IC3Solver &solver, unsigned long k);

 public:
  // Fields, in the order of the engine's record.
  Options opts;
  Model *model;
  uint64_t prop_index;
  SatSolverFactory *sat_factory = nullptr;
  uint64_t rng_state;
  std::vector<IC3Solver> solvers;
  std::unique_ptr<ModelUnroll> unroller;
  std::vector<Frame> frames;
  std::vector<uint64_t> inactive_counts;
  uint64_t depth = 0;
  bool frame_gc = true;
  bool cube_gen = true;
  SatLit prop_lit = satLit_Undef;
  std::vector<SatLit> assumptions;
  KLivenessCounter klive;
  // The complement's own copy of the model (see initialize).
  std::unique_ptr<Model> live_model;
  std::unique_ptr<BMC> live_bmc;
  uint64_t progress_count = 0;
  uint64_t reset_threshold = 0;
  std::vector<AigList> cex_trace;
  bool cex_complete = false;
  int32_t cex_loop = -2;
  int32_t verbosity;
  std::unordered_map<AigLit, float> activity;
  COIManager coi;
  std::unordered_set<AigLit> coi_set;
  SearchBoundCallback *search_bound_cb = nullptr;
  std::vector<Cube> initial_cubes;
  // Marks of generalisation by node id (the ids are dense, variable
  // indices need not be).
  std::vector<uint8_t> lit_marks;
  // Stamps of collect_cone by node id, and the decisions of a query.
  std::vector<uint32_t> cone_stamps;
  uint32_t cone_stamp = 0;
  AigList cone_stack;
  std::vector<SatLit> query_decisions;

  uint32_t num_solve_calls = 0, num_solve_sat_calls = 0, num_solve_unsat_calls = 0, num_solve_approx_calls = 0,
           num_solve_approx_unsat_calls = 0, num_added_cubes = 0, num_subsumed_cubes = 0, num_reset = 0,
           num_gc_frame = 0, num_try_blocking = 0, num_added_ctgs = 0, num_mic_down_calls = 0,
           num_mic_down_good = 0, num_mic_up_calls = 0, num_mic_up_good = 0, num_mic_abort = 0;
  uint64_t num_solve_conflicts = 0, num_solve_propagations = 0, num_solve_decisions = 0;
  double unsat_decisions_sqdev = 0, unsat_decisions_mean = 0;
  double solve_time = 0, solve_sat_time = 0, solve_unsat_time = 0, get_bad_cube_time = 0, rec_block_cube_time = 0,
         generalize_model_time = 0, generalize_and_push_time = 0, propagate_forward_time = 0,
         try_blocking_time = 0, reset_time = 0, clausify_time = 0, preprocess_time = 0, ctg_time = 0,
         mic_up_time = 0, prove_time = 0;

 protected:
  // Builds (or rebuilds) a solver: converter and solver deleted, fresh ones.
  void reset_solver(IC3Solver &solver);
  void build_prop_solver(IC3Solver &solver);
  void renew_prop_solver();
  void build_frame_solver(IC3Solver &solver, unsigned long first_frame, bool with_trans);
  void delete_solver(IC3Solver &solver);
  void keep_constraint_support(const Cube &latches, bool one_step, Cube &cube);
  SatLit frozen_var(IC3Solver &solver);
  void add_frame_assumptions(IC3Solver &solver, unsigned long e);
  uint8_t &mark(AigLit a);
  // The labels in s of the nodes of the roots' cones (AND nodes expanded,
  // any other node a leaf), appended to out; nodes without a label are
  // skipped. Each label once per call.
  void collect_cone(IC3Solver &s, const Cube &roots, std::vector<SatLit> &out);
  void add_base_decisions(IC3Solver &s, const Cube &roots);
  void add_base_decision(IC3Solver &s, AigLit l);
  void order_cube(const Cube &cube, Cube &order);
  uint32_t next_random();
  size_t frame_solver_index(unsigned long e) const;
  void say(const std::string &line) const;
  int32_t unroll_depth() const { return opts.ic3_unroll; }

 protected:
  // Whether a hard frame's property solver may serve the next frame (see
  // renew_prop_solver). Subclasses that add clauses of their own to the
  // property solver (parameter bounds, regions, targets) clear it.
  bool keep_prop_solver = true;
  // Whether the blocking queries may decide on their cone only: true while
  // the frame solvers hold no clause beyond the transition relation and the
  // frame, initial and constraint clauses. Subclasses that add clauses of
  // their own to them clear it.
  bool cone_decisions = true;
  // Keep it whatever the frame's conflicts, for subclasses whose own
  // clauses stay valid from frame to frame (parameter regions).
  bool keep_prop_solver_always = false;
  // Whether the last renew_prop_solver built the solver afresh.
  bool prop_solver_rebuilt = true;
  // The property solver initialize built has served no query yet: the
  // first frame's renewal keeps it instead of building the same again.
  bool prop_solver_unused = false;

 private:
  // Conflicts of the bad-state queries at the current top frame.
  uint64_t prop_frame_conflicts = 0;
};

// The conflicts of a frame's bad-state queries from which IC3 keeps its
// property solver for the next frame (2000). Tests lower it so that small
// models take the kept path; the library never changes it. Returns the
// value it replaces.
uint64_t set_ic3_keep_prop_conflicts(uint64_t n);

}  // namespace pelkor
