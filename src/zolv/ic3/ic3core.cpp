// The IC3 core: frames, obligations, relative induction, generalisation and
// forward propagation, over the strategy modules of the engine.
#include "zolv/ic3/ic3core.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/utils/os.h"
#include "zolv/utils/sort.h"

namespace zolv::ic3 {

// Proves or refutes one property by IC3, from setup through blocking to the invariant or trace. A
// blocked cube is stored only in the highest frame it is known for, so frame i means the clauses
// of frames i and up, switched on by assuming their labels. prove alternates get_bad_cube,
// rec_block_cube and propagate_blocked_cubes until a frame empties or an obligation reaches the
// initial states. Nearly every step rests on try_blocking, which fills the shared assumption
// vector in state, so a solver query made in between overwrites it. Frame clauses are added with
// the solver's temporary-clause bracket closed.
#define IC3_LOG(op) (*logger)("IC3") << loglevel(4) << "[" << op << ":" << __LINE__ << "] "

namespace {

std::uint64_t var_id(Expr l) { return AigManager::aig_node(l)->id; }

void sort_cube(Cube& c) { zolv::sort(c, expr_lt); }

bool cube_has(const Cube& c, Expr l) { return std::find(c.begin(), c.end(), l) != c.end(); }

Cube cube_without(const Cube& c, Expr l)
{
  Cube r;
  r.reserve(c.size());
  for (Expr x : c)
    if (x != l) r.push_back(x);
  return r;
}

}  // namespace

// FrameCube, obligations, queue

void FrameCube::calc_abstraction()
{
  // One bit per variable id modulo 32, with polarity ignored. Ids 3 and 35 both set bit 3, so the
  // mask can rule a subset out but cannot prove one.
  abstraction = 0;
  for (Expr l : cube) abstraction |= std::uint32_t(1) << (var_id(l) % 32);
}

// True if this cube's literals are a subset of the other's. The smaller cube describes more
// states, so blocking it also blocks the other.
bool FrameCube::subsumes(const FrameCube& other) const
{
  if (other.cube.size() < cube.size()) return false;
  // A bit set here and clear in the other means some variable of this cube is absent there, which
  // spares the quadratic literal search below.
  if (abstraction & ~other.abstraction) return false;
  for (Expr l : cube)
    if (!cube_has(other.cube, l)) return false;
  return true;
}

// Checks strictly ascending variable ids, which also excludes a variable occurring twice or in
// both polarities. The merge in ctg_down relies on this order.
bool FrameCube::debug_check_good() const
{
  for (std::size_t i = 1; i < cube.size(); ++i)
    if (var_id(cube[i - 1]) >= var_id(cube[i])) return false;
  return true;
}

// Counts this obligation and its ancestors, so an obligation without a parent has length 1.
int ProofObligation::length() const
{
  int n = 0;
  for (const ProofObligation* p = this; p; p = p->parent) ++n;
  return n;
}

void ProofObligationQueue::push(ProofObligation* po)
{
  push_back(po);
  std::push_heap(begin(), end(), ProofObligation_lt);
}

// Removes the entry from the heap without freeing it; rec_block_cube keeps the obligations alive
// in its own list because children still point to their parents.
void ProofObligationQueue::pop()
{
  std::pop_heap(begin(), end(), ProofObligation_lt);
  pop_back();
}

// IC3State

bool IC3State::solve(const std::vector<SatLit>& a, bool approx)
{
  ++num_solve_calls;
  const double t0 = get_cpu_time_sec();
  bool sat = true, done = false;
  // Books the time on every exit. If the solver throws, done is still false, so the total time
  // grows but neither the sat nor the unsat figures do.
  struct Guard {
    IC3State* s;
    double t0;
    const bool* sat;
    const bool* done;
    ~Guard()
    {
      const double dt = get_cpu_time_sec() - t0;
      s->solve_time += dt;
      if (!*done) return;
      if (*sat) {
        s->solve_sat_time += dt;
        ++s->num_solve_sat_calls;
      } else {
        s->solve_unsat_time += dt;
        ++s->num_solve_unsat_calls;
      }
    }
  } guard{this, t0, &sat, &done};
  const int limit = options->ic3core.solve_approx_limit;
  if (approx && limit != 0) {
    // A negative limit widens to a practically unbounded one.
    const unsigned long lim = static_cast<unsigned long>(static_cast<long>(limit));
    sat = solver->solve_approx(a, lim) != l_False;
  } else {
    sat = solver->solve(a);
  }
  done = true;
  return sat;
}

// Adds label or not-c as one clause. Callers pass a negated frame label, so assuming the frame
// label enforces the clause and assuming its negation satisfies it trivially. The returned handle
// is what gc_frame later hands back to the solver.
const void* IC3State::add_cube_as_clause(const Cube& c, SatLit label)
{
  std::vector<SatLit> cl;
  cl.reserve(c.size() + 1);
  cl.push_back(label);
  for (Expr l : c) cl.push_back(-cnf->lookup(l));
  return solver->add_clause(cl);
}

// Records the initial states as one literal per variable, which lets is_initial answer without the
// solver. Returns false if the literals contradict each other.
bool IC3State::set_init_cube(const Cube& lits)
{
  clear_init_cube();
  for (Expr l : lits) {
    // The key is the literal with its low bit cleared, the value the literal itself. Literals 6
    // and 7 share key 6, so seeing both is a conflict, while a repeated 6 is harmless.
    auto [it, fresh] = init_values.insert({l & ~Expr(1), l});
    if (!fresh && it->second != l) {
      clear_init_cube();
      return false;
    }
  }
  init_is_cube = true;
  return true;
}

// Extends the recorded initial cube. A contradicting literal discards the whole record, since a
// single value per variable can no longer describe the initial states.
void IC3State::add_init_literal(Expr lit)
{
  if (!init_is_cube) return;
  auto [it, fresh] = init_values.insert({lit & ~Expr(1), lit});
  if (!fresh && it->second != lit) clear_init_cube();
}

// Tells whether the cube meets the initial states. A variable without a recorded value cannot
// exclude anything, and an empty cube meets them under the recorded form. This form leaves the
// shared assumptions untouched; the solver form below overwrites them.
bool IC3State::is_initial(const Cube& c)
{
  if (init_is_cube) {
    // Independent variables: the cube meets the initial states unless one
    // of its literals contradicts an initial value.
    for (Expr l : c) {
      auto it = init_values.find(l & ~Expr(1));
      if (it != init_values.end() && it->second != l) return false;
    }
    return true;
  }
  // Only the initial-state constraints are switched on; transition, bad states and every frame are
  // switched off so that they cannot make the query unsatisfiable.
  assumptions.clear();
  assumptions.push_back(init_label);
  assumptions.push_back(-trans_label);
  assumptions.push_back(-bad_label);
  for (SatLit l : frame_labels) assumptions.push_back(-l);
  for (Expr l : c) assumptions.push_back(cnf->lookup(l));
  return solve(assumptions, false);
}

std::string IC3State::cube2str(const Cube& c) const
{
  std::ostringstream out;
  out << "[ ";
  SmtModelManager* smt = dynamic_cast<SmtModelManager*>(model);
  for (Expr l : c) {
    if (AigManager::aig_is_negated(l)) out << "~";
    out << var_id(l);
    if (smt) {
      const Term* t = smt->term(l & ~Expr(1));
      out << "{" << (t ? t->to_str() : std::string("?")) << "}";
    }
    out << " ";
  }
  out << "]";
  return out.str();
}

// IC3Core

IC3Core::IC3Core(Logger* l, ModelManager* m, OptionsManager* o, IC3Initializer* ini, IC3ModelExtractor* ex,
                 IC3ModelGeneralizer* mg, IC3CubeGeneralizer* cg, IC3CexHandler* ch, IC3CubeBlocker* cb,
                 IC3KLiveHandler* kl, IC3ProofObligationManager* pm, IC3ProgressPrinter* pp, IC3Debugger* dbg)
    : logger(l), model(m), options(o), initializer(ini), model_extractor(ex), model_generalizer(mg),
      cube_generalizer(cg), cex_handler(ch), cube_blocker(cb), klive_handler(kl), po_manager(pm),
      progress_printer(pp), debugger(dbg), state(l, m, o)
{
}

bool IC3Core::is_liveness() const
{
  return model->properties().at(static_cast<std::size_t>(state.prop_idx)).prop_kind == Property::LIVENESS;
}

// The caller owns the result: both users put it in a unique_ptr. The cube is handed over by
// pointer, so it has to outlive the obligation.
ProofObligation* IC3Core::new_obligation(const Cube* c, int frame, int seq, ProofObligation* parent)
{
  if (po_manager) return (*po_manager)(c, frame, seq, parent);
  ProofObligation* po = new ProofObligation(c, frame, seq);
  po->parent = parent;
  return po;
}

void IC3Core::initialize(int prop)
{
  state.prop_idx = prop;
  // A second prove starts from no frames: the new back end knows none of
  // the old labels.
  state.frames.clear();
  state.frame_labels.clear();
  state.frame_inactive.clear();
  state.cex.clear();
  state.live_reached_k = 0;
  state.clear_init_cube();
  // Each module present gets the state before the initializer runs, because the initializer may
  // already work on it. Optional modules may be null, but the initializer is called
  // unconditionally and must exist.
  IC3Module* mods[] = {initializer, model_extractor, model_generalizer, cube_generalizer, cex_handler,
                       cube_blocker, klive_handler, po_manager, debugger};
  for (IC3Module* m : mods)
    if (m) m->init(&state);
  (*initializer)();
}

void IC3Core::reset_main()
{
  ++state.num_reset_main;
  state.solver->reset_heuristics();
  state.num_temp_clauses = 0;
}

// Only an obligation at frame 0 can end a counterexample, and the handler has the last word on it.
// The handler receives the queue itself, so rec_block_cube tests for an empty queue afterwards.
bool IC3Core::is_cex(ProofObligationQueue& queue)
{
  if (queue.top()->frame != 0) return false;
  return (*cex_handler)(queue);
}

// Returns l_True once a frame becomes inductive, l_False on a violation and l_Undef when the frame
// limit is passed. For a liveness property a reached bad state is first offered to
// extend_k_liveness, and the search goes on with the existing frames if the counter could be
// raised.
lbool IC3Core::prove(int prop)
{
  TimeKeeper tk(&state.prove_time);
  initialize(prop);
  const bool live = is_liveness();
  if (live && klive_handler && options->klive.min_k > 0) {
    unsigned k;
    // Raises the counter to the configured minimum before any frame exists, so that small bounds
    // are not searched one by one.
    do {
      k = (*klive_handler)();
      state.live_reached_k = k;
    } while (k < static_cast<unsigned>(options->klive.min_k));
  }
  // Frame 0 stands for the initial states. The first round of the loop therefore queries with the
  // initial label on, and frame 1 is opened only when that round finds no bad cube.
  new_frame();
  bool violated = false;
  if (!live) {
    violated = !check_init();
  } else {
    while (!check_init())
      if (!extend_k_liveness()) {
        violated = true;
        break;
      }
  }
  if (violated) {
    IC3_LOG("prove") << "property violated by initial states" << endlog;
    return l_False;
  }
  for (;;) {
    Cube bad;
    if (get_bad_cube(&bad)) {
      IC3_LOG("prove") << "got bad cube of size " << bad.size() << " at depth " << (num_frames() - 1) << endlog;
      if (!rec_block_cube(bad, num_frames() - 1)) {
        if (!live) return l_False;
        if (!extend_k_liveness()) return l_False;
      }
    } else {
      IC3_LOG("prove") << "current frame satisfies the property, "
                       << "propagate forward" << endlog;
      state.num_block_iters = 0;
      if (search_bound_cb) (*search_bound_cb)(num_frames() - 1);
      new_frame();
      const bool fixpoint = propagate_blocked_cubes();
      print_frames(num_frames() - 1);
      if (fixpoint) return l_True;
    }
    const int maxf = options->ic3core.max_frames;
    // The count includes frame 0: with a limit of 5 the search gives up when the sixth frame
    // exists.
    if (maxf > 0 && maxf < num_frames()) return l_Undef;
  }
}

// True if no initial state is bad. Otherwise the negated property becomes a one-cube trace, and
// the counterexample handler decides whether it stands; if rejected, the trace is cleared and the
// check passes.
bool IC3Core::check_init()
{
  auto& a = state.assumptions;
  a.clear();
  a.push_back(-state.trans_label);
  a.push_back(state.init_label);
  a.push_back(state.bad_label);
  if (!state.solve(a, false)) return true;
  state.cex.clear();
  const Expr p = model->properties().at(static_cast<std::size_t>(state.prop_idx)).expr;
  state.cex.push_back(Cube{AigManager::aig_not(p)});
  std::unique_ptr<ProofObligation> po(new_obligation(&state.cex[0], 0, 0, nullptr));
  ProofObligationQueue q;
  q.push(po.get());
  const bool r = is_cex(q);
  if (!r) state.cex.clear();
  return !r;
}

// Looks for a bad state in the newest frame. That frame has nothing above it, so its own label is
// enough and the lower ones are turned off. On success the model is shrunk to a cube in out;
// otherwise out is left alone.
bool IC3Core::get_bad_cube(Cube* out)
{
  auto& a = state.assumptions;
  a.clear();
  const int n = num_frames();
  for (int i = 0; i + 1 < n; ++i) a.push_back(-state.frame_labels[static_cast<std::size_t>(i)]);
  a.push_back(-state.trans_label);
  a.push_back(n == 1 ? state.init_label : -state.init_label);
  a.push_back(state.frame_labels[static_cast<std::size_t>(n - 1)]);
  a.push_back(state.bad_label);
  if (!state.solve(a, false)) return false;
  Cube s, in;
  extract_model(n - 1, &s, &in);
  generalize_model(n - 1, s, in, nullptr, out);
  return true;
}

// Returns false if the handler confirms a real counterexample at this depth. Otherwise it raises
// the counter and returns true, or throws if a positive maximum is exceeded: with a maximum of 3,
// reaching 4 throws.
bool IC3Core::extend_k_liveness()
{
  if (!klive_handler) throw Exception("K-liveness not supported in ") << typeid(*this).name();
  if ((*klive_handler)(num_frames() - 1)) {
    IC3_LOG("extend_k_liveness") << "found lasso-shape cex for liveness property" << endlog;
    return false;
  }
  const unsigned k = (*klive_handler)();
  const int maxk = options->klive.max_k;
  if (maxk > 0 && static_cast<unsigned>(maxk) < k)
    throw Prover::error("exceeded maximum K for K-liveness: " + std::to_string(k), -4);
  state.live_reached_k = k;
  // rec_block_cube has appended a trace that no longer counts. Left in place, it would mix with a
  // later trace and make get_final_invariant refuse an answer.
  state.cex.clear();
  IC3_LOG("extend_k_liveness") << "extending k counter for liveness property to " << k << endlog;
  return true;
}

bool IC3Core::get_counterexample_trace(std::vector<Cube>& out)
{
  if (state.prop_idx < 0) return false;
  if (is_liveness()) return klive_handler && (*klive_handler)(&out);
  return (*cex_handler)(&out);
}

// Appends the invariant as clauses, each inner vector holding negated cube literals to be read as
// a disjunction. Returns false while a counterexample is stored.
bool IC3Core::get_final_invariant(std::vector<Cube>& out)
{
  if (!state.cex.empty()) return false;
  const int n = num_frames();
  if (n <= 1) return true;
  // Finds the first empty frame i. Since frame i then equals frame i+1, the clauses of the frames
  // above it are the inductive set. If no frame is empty, nothing is appended.
  int i = 1;
  while (i < n && !state.frames[static_cast<std::size_t>(i)].empty()) ++i;
  for (int j = i + 1; j < n; ++j)
    for (const FrameCube& fc : state.frames[static_cast<std::size_t>(j)]) {
      if (!fc.active) continue;
      Cube cl;
      for (Expr l : fc.cube) cl.push_back(AigManager::aig_not(l));
      out.push_back(cl);
    }
  return true;
}

Stats IC3Core::get_stats()
{
  Stats s;
  const bool ctg = options->ic3core.use_ctg;
  if (state.prop_idx >= 0 && is_liveness()) add_stat(s, "live_reached_k", state.live_reached_k);
  add_stat(s, "num_solve_calls", state.num_solve_calls);
  add_stat(s, "num_solve_sat_calls", state.num_solve_sat_calls);
  add_stat(s, "num_solve_unsat_calls", state.num_solve_unsat_calls);
  add_stat(s, "num_added_cubes", state.num_added_cubes);
  add_stat(s, "num_subsumed_cubes", state.num_subsumed_cubes);
  if (ctg) add_stat(s, "num_added_ctgs", state.num_added_ctgs);
  add_stat(s, "num_gc_frame", state.num_gc_frame);
  add_stat(s, "num_reset_main", state.num_reset_main);
  add_stat(s, "num_try_blocking", state.num_try_blocking);
  add_stat(s, "rec_block_cube_time", state.rec_block_cube_time);
  add_stat(s, "propagate_forward_time", state.propagate_forward_time);
  add_stat(s, "generalize_model_time", state.generalize_model_time);
  add_stat(s, "generalize_and_push_time", state.generalize_and_push_time);
  if (ctg) add_stat(s, "ctg_time", state.ctg_time);
  add_stat(s, "try_blocking_time", state.try_blocking_time);
  add_stat(s, "gc_frame_time", state.gc_frame_time);
  add_stat(s, "solve_time", state.solve_time);
  add_stat(s, "solve_sat_time", state.solve_sat_time);
  add_stat(s, "solve_unsat_time", state.solve_unsat_time);
  add_stat(s, "prove_time", state.prove_time);
  return s;
}

// Prints the number of active cubes per frame. A k of 0 stands for an intermediate line while
// rec_block_cube is still working and prints dots instead of a depth.
void IC3Core::print_frames(int k)
{
  if (logger->verbosity() <= 2) return;
  Logger& log = (*logger)("IC3");
  std::ostringstream head;
  if (k != 0) {
    head.width(4);
    head << k;
    head << " :";
  } else {
    head << " ... :";
  }
  log << head.str();
  for (std::size_t i = 0; i < state.frames.size(); ++i)
    log << " " << static_cast<unsigned long>(state.frames[i].size() - state.frame_inactive[i]);
  if (state.prop_idx >= 0 && is_liveness()) log << " (" << state.live_reached_k << ")";
  if (progress_printer) (*progress_printer)(log);
  log << endlog;
}

// Frames and propagation

void IC3Core::new_frame()
{
  state.frames.emplace_back();
  state.frame_inactive.push_back(0);
  state.frame_labels.push_back(state.solver->new_var());
}

void IC3Core::add_frame_clause(int i, FrameCube& fc)
{
  fc.clause = state.add_cube_as_clause(fc.cube, -state.frame_labels[static_cast<std::size_t>(i)]);
  state.frames[static_cast<std::size_t>(i)].push_back(fc);
}

// Stores the cube at the given level after retiring the cubes in frames 1 to level that it
// subsumes. Frames above keep their cubes, as those hold for longer than the new one.
void IC3Core::add_blocked_cube(const Cube& c, int level)
{
  FrameCube fc(c);
  for (int i = 1; i <= level; ++i) {
    std::vector<FrameCube>& f = state.frames[static_cast<std::size_t>(i)];
    for (FrameCube& g : f)
      if (g.active && fc.subsumes(g)) {
        g.active = false;
        ++state.num_subsumed_cubes;
        ++state.frame_inactive[static_cast<std::size_t>(i)];
      }
    // Collects once at least half the entries are inactive: 3 of 5 triggers it, 2 of 5 does not. A
    // fully inactive frame is thus emptied at once, which get_final_invariant needs to find the
    // fixpoint frame.
    if (f.empty() || 2 * state.frame_inactive[static_cast<std::size_t>(i)] >= f.size()) gc_frame(i);
  }
  add_frame_clause(level, fc);
  ++state.num_added_cubes;
}

// Passes each clause of the frame to the solver with its active flag, then compacts the frame in
// order. Active cubes must take over the new handle.
void IC3Core::gc_frame(int i)
{
  TimeKeeper tk(&state.gc_frame_time);
  ++state.num_gc_frame;
  const std::size_t fi = static_cast<std::size_t>(i);
  state.solver->begin_gc_clauses(state.frame_labels[fi]);
  std::vector<FrameCube>& f = state.frames[fi];
  std::size_t j = 0;
  std::vector<SatLit> lits;
  for (std::size_t k = 0; k < f.size(); ++k) {
    const std::vector<SatLit>* lp = nullptr;
    // Without a handle the solver cannot find the clause by itself, so its literals are rebuilt
    // from the cube, leaving out the frame label.
    if (!f[k].clause) {
      lits.clear();
      for (Expr l : f[k].cube) lits.push_back(-state.cnf->lookup(l));
      lp = &lits;
    }
    const void* h = state.solver->gc_mark_clause(f[k].clause, lp, f[k].active);
    if (f[k].active) {
      f[k].clause = h;
      if (j != k) f[j] = f[k];
      ++j;
    }
  }
  f.resize(j);
  state.frame_inactive[fi] = 0;
  // The solver may move the surviving clauses to a fresh label. Later queries must then assume
  // that one; satLit_Undef means the old label stays valid.
  const SatLit l = state.solver->end_gc_clauses();
  if (l != satLit_Undef) state.frame_labels[fi] = l;
}

// Tries to move each active cube one frame up, and returns true if a frame loses all its cubes.
// That frame then equals the next one and is inductive.
bool IC3Core::propagate_blocked_cubes()
{
  TimeKeeper tk(&state.propagate_forward_time);
  IC3_LOG("propagate_blocked_cubes") << "forward propagation" << endlog;
  IC3SatSolver* s = state.solver;
  s->begin_temp_clauses();
  // With frames 0 and 1 alone there is no higher frame to push into.
  if (num_frames() - 1 < 2) {
    s->end_temp_clauses();
    return false;
  }
  std::vector<std::pair<Cube, int>> pushed;
  for (int i = 1;;) {
    pushed.clear();
    const std::size_t fi = static_cast<std::size_t>(i);
    const std::vector<FrameCube>& f = state.frames[fi];
    for (const FrameCube& c : f) {
      if (!c.active) continue;
      Cube r;
      int l = 0;
      if (try_blocking(c.cube, i + 1, &r, &l, false, nullptr) != l_False) pushed.emplace_back(std::move(r), l);
    }
    if (!pushed.empty()) {
      IC3_LOG("propagate_blocked_cubes") << "propagating " << pushed.size() << "/" << f.size() << " cubes from " << i
                                         << " to " << (i + 1) << endlog;
      // f may be collected while the cubes are added.
      s->end_temp_clauses();
      // The returned cube is a subset of the one it came from and its level is at least i+1, so
      // add_blocked_cube retires the old copy in frame i. This is how the frame runs empty.
      for (const auto& [r, l] : pushed) add_blocked_cube(r, l);
      s->begin_temp_clauses();
    }
    if (state.frame_inactive[fi] >= state.frames[fi].size()) {
      s->end_temp_clauses();
      return true;
    }
    ++i;
    if (i >= num_frames() - 1) {
      s->end_temp_clauses();
      return false;
    }
  }
}

// Blocking

bool IC3Core::is_blocked(const Cube& c, int level)
{
  FrameCube fc(c);
  for (int i = level; i < num_frames(); ++i)
    for (const FrameCube& g : state.frames[static_cast<std::size_t>(i)])
      if (g.active && g.subsumes(fc)) return true;
  return (*cube_blocker)(c, level);
}

// Asks whether c can be reached in one step from frame k-1. Returns l_False if so, with a
// generalised predecessor in out when want_cti is set; otherwise out is not written. A blocked
// cube gives l_Undef, a shrunken subset in out and the highest level shown by the proof. The input
// should miss the initial states. The manager of obligations can also step in with a verdict of
// its own.
lbool IC3Core::try_blocking(const Cube& c, int k, Cube* out, int* out_level, bool want_cti,
                            const ProofObligation* po)
{
  TimeKeeper tk(&state.try_blocking_time);
  ++state.num_try_blocking;
  IC3SatSolver* s = state.solver;
  CnfManager* cnf = state.cnf;
  auto& a = state.assumptions;
  a.clear();
  a.push_back(-state.bad_label);
  a.push_back(k == 1 ? state.init_label : -state.init_label);
  a.push_back(state.trans_label);
  // Frame k-1 consists of the clauses at k-1 and above. With k = 2 and four frames, label 0 is off
  // and labels 1 to 3 are on.
  for (std::size_t i = 0; i < state.frame_labels.size(); ++i)
    a.push_back(static_cast<int>(i) < k - 1 ? -state.frame_labels[i] : state.frame_labels[i]);
  // Working on a copy lets callers pass the same cube as input and output, as generalize does.
  Cube cc = c;
  sort_cube(cc);
  Cube nc;
  nc.reserve(cc.size());
  for (Expr l : cc) {
    const Expr n = model->next(l & ~Expr(1));
    nc.push_back(AigManager::aig_is_negated(l) ? AigManager::aig_not(n) : n);
  }
  for (Expr n : nc) a.push_back(cnf->lookup(n));
  SatLit act = satLit_Undef;
  bool blocked;
  const bool relind = options->ic3core.use_relind;
  if (!relind) {
    blocked = !state.solve(a, false);
  } else {
    bool decided = false;
    blocked = false;
    if (options->ic3core.try_norelind) {
      for (Expr l : cc) {
        const SatLit v = cnf->lookup(l);
        s->set_polarity_hint(v < 0 ? -v : v, AigManager::aig_is_negated(l) ? l_False : l_True);
      }
      const bool sat = state.solve(a, false);
      bool inside = false;
      if (sat)
        for (Expr l : cc)
          if (s->get_model_value(cnf->lookup(l)) == l_True) inside = true;
      for (Expr l : cc) {
        const SatLit v = cnf->lookup(l);
        s->set_polarity_hint(v < 0 ? -v : v, l_Undef);
      }
      // Without the cube's own clause the query has fewer constraints, so unsatisfiable here means
      // unsatisfiable with it too and the second query is not needed.
      if (!sat) {
        blocked = true;
        decided = true;
      } else if (inside) {
        decided = true;
      }
    }
    if (!decided) {
      // Relative induction: the predecessor must lie outside the cube. The clause holds only under
      // a fresh literal, which is set false after the query so that it does not affect later ones.
      act = s->new_var();
      std::vector<SatLit> cl;
      cl.reserve(cc.size() + 1);
      cl.push_back(-act);
      for (Expr l : cc) cl.push_back(-cnf->lookup(l));
      s->add_clause(cl);
      ++state.num_temp_clauses;
      a.push_back(act);
      // The quick query is used only if no predecessor is wanted. Extracting one needs a real
      // model, which an undecided result does not provide.
      blocked = !state.solve(a, !want_cti);
    }
  }

  if (!blocked) {
    if (want_cti) {
      Cube st, in;
      // The model is read before the next clause is added, since changing the solver may
      // invalidate it.
      extract_model(k - 1, &st, &in);
      if (act != satLit_Undef) s->add_clause(-act);
      if (po && po_manager) {
        const lbool r = (*po_manager)(po, k, &st, &in, &nc);
        // A verdict other than l_False ends the attempt as if blocked, with the full state in out.
        // rec_block_cube then learns that cube at k.
        if (r != l_False) {
          *out = st;
          *out_level = k;
          return r;
        }
      }
      out->clear();
      generalize_model(k - 1, st, in, &nc, out);
      return l_False;
    }
    if (act != satLit_Undef) s->add_clause(-act);
    return l_False;
  }

  if (!out) {
    if (act != satLit_Undef) s->add_clause(-act);
    return l_Undef;
  }
  d_core.clear();
  // The core is copied out now because the initial-state queries below replace the solver's own,
  // and the frame labels in it are still needed to choose the level.
  s->get_unsat_core(d_core);
  if (act != satLit_Undef) s->add_clause(-act);
  std::vector<bool> in_core(cc.size());
  Cube r;
  for (std::size_t j = 0; j < cc.size(); ++j) {
    // The core holds failed assumptions negated. A literal whose next-state form is missing from
    // it played no part in the proof and can go.
    in_core[j] = d_core.find(-cnf->lookup(nc[j])) != d_core.end();
    if (in_core[j]) r.push_back(cc[j]);
  }
  // Initial-state check of the core cube.
  a.clear();
  a.push_back(-state.trans_label);
  a.push_back(-state.bad_label);
  for (SatLit l : state.frame_labels) a.push_back(-l);
  a.push_back(state.init_label);
  const std::size_t base = a.size();
  // An undecided answer counts as meeting the initial states, so a cube is never shortened on
  // doubt. The recorded-cube path leaves the assumption prefix intact.
  auto meets_init = [&](const Cube& q) {
    if (state.init_is_cube) return state.is_initial(q);
    a.resize(base);
    for (Expr l : q) a.push_back(cnf->lookup(l));
    const bool sat = state.solve(a, true);
    a.resize(base);
    return sat;
  };
  if (meets_init(r)) {
    // Repair: literals of the input cube come back until the initial
    // states are missed; the cube is then blocked exactly at k.
    std::vector<bool> kept(cc.size(), true);
    Cube q;
    std::size_t j = 0;
    // Starts from the full cube and removes one non-core literal at a time while the rest still
    // misses the initial states. Take {a,b,c,d} with core {a} and initial states not-b, not-c: b
    // goes, c must stay because {a,d} meets them, d goes, and {a,c} remains.
    while (j < cc.size()) {
      if (!kept[j] || in_core[j]) {
        ++j;
        continue;
      }
      q.clear();
      for (std::size_t x = 0; x < cc.size(); ++x)
        if (kept[x] && x != j) q.push_back(cc[x]);
      if (!meets_init(q)) {
        kept[j] = false;
        j = 0;
      } else {
        ++j;
      }
    }
    out->clear();
    for (std::size_t x = 0; x < cc.size(); ++x)
      if (kept[x]) out->push_back(cc[x]);
    sort_cube(*out);
    *out_level = k;
  } else {
    *out = r;
    sort_cube(*out);
    // The lowest frame label in the core limits the result. With five frames and k = 2, a core
    // using labels 2 and 4 gives level 3; one using only label 4, or none, gives level 4.
    const int n = num_frames();
    *out_level = n - 1;
    for (int i = k - 1; i < n - 1; ++i) {
      if (d_core.find(-state.frame_labels[static_cast<std::size_t>(i)]) != d_core.end()) {
        *out_level = i + 1;
        break;
      }
      if (i == 0 && d_core.find(-state.init_label) != d_core.end()) {
        *out_level = 1;
        break;
      }
    }
  }
  if (po && po_manager) (*po_manager)(po, *out_level);
  return l_Undef;
}

// Blocks the bad cube at the given level by working through its predecessors. Returns false with
// the trace appended to state.cex if the handler accepts a counterexample, true if the queue runs
// out.
bool IC3Core::rec_block_cube(const Cube& bad, int level)
{
  TimeKeeper tk(&state.rec_block_cube_time);
  IC3SatSolver* s = state.solver;
  std::vector<std::unique_ptr<ProofObligation>> listed;
  // Cubes are held by pointer so that their addresses stay fixed while the vector grows;
  // obligations refer to them.
  std::vector<std::unique_ptr<Cube>> cubes;
  ProofObligationQueue queue;
  listed.emplace_back(new_obligation(&bad, level, 0, nullptr));
  queue.push(listed.back().get());
  s->begin_temp_clauses();
  // The bracket closes on every exit, exceptions included.
  struct Close {
    IC3SatSolver* s;
    std::vector<std::unique_ptr<ProofObligation>>* listed;
    // Obligations go in reverse order of creation, so children are freed before the parents they
    // point to.
    ~Close()
    {
      while (!listed->empty()) listed->pop_back();
      s->end_temp_clauses();
    }
  } close{s, &listed};
  int seq = 1;
  bool result = true;
  bool first = true;
  while (!queue.empty()) {
    if (state.num_block_iters == 200) {
      state.num_block_iters = 0;
      print_frames(0);
    } else {
      ++state.num_block_iters;
    }
    // The bracket is closed around the solver reset and reopened after it. A frequency of 0 turns
    // this off.
    if (state.reset_frequency != 0 && state.num_temp_clauses >= state.reset_frequency) {
      s->end_temp_clauses();
      reset_main();
      s->begin_temp_clauses();
    }
    if (is_cex(queue)) {
      IC3_LOG("rec_block_cube") << "found counterexample" << endlog;
      // Following the parents from the frame 0 obligation yields the trace in forward order,
      // ending in the bad cube.
      for (const ProofObligation* p = queue.top(); p; p = p->parent) state.cex.push_back(*p->cube);
      result = false;
      break;
    }
    if (queue.empty()) break;
    ProofObligation* z = queue.top();
    // The starting cube was just found as a state of the newest frame, so testing it for being
    // blocked would be wasted.
    if (!first && is_blocked(*z->cube, z->frame)) {
      IC3_LOG("rec_block_cube") << "cube of size " << z->cube->size() << " at depth " << z->frame
                                << " is already blocked, dequeuing" << endlog;
      queue.pop();
      continue;
    }
    first = false;
    cubes.emplace_back(new Cube());
    Cube* m = cubes.back().get();
    int l = 0;
    const lbool r = try_blocking(*z->cube, z->frame, m, &l, true, z);
    if (r == l_False) {
      IC3_LOG("rec_block_cube") << "enqueuing proof obligation for cube of size " << m->size() << " at depth "
                                << (z->frame - 1) << endlog;
      listed.emplace_back(new_obligation(m, z->frame - 1, seq++, z));
      // The obligation z stays queued below its predecessor and is tried again once that has been
      // dealt with.
      queue.push(listed.back().get());
      continue;
    }
    queue.pop();
    generalize_and_push_forward(*m, l);
    s->end_temp_clauses();
    add_blocked_cube(*m, l);
    s->begin_temp_clauses();
    // No obligation was created for m in this round, so its storage can be released.
    cubes.pop_back();
    // An l_True verdict drops all remaining obligations; prove then looks for a bad cube afresh.
    if (r == l_True) {
      queue.clear();
    } else if (!options->ic3core.short_cex && z->frame < num_frames() - 1) {
      listed.emplace_back(new_obligation(z->cube, z->frame + 1, seq++, z->parent));
      queue.push(listed.back().get());
    }
  }
  return result;
}

// Generalisation

void IC3Core::generalize_and_push_forward(Cube& c, int& level)
{
  TimeKeeper tk(&state.generalize_and_push_time);
  (*cube_generalizer)(c, level);
  if (options->ic3core.use_ctg)
    generalize_ctg(c, level, 1);
  else
    generalize(c, level);
  push_forward(c, level);
}

// Drops literals one by one while the rest stays blocked and misses the initial states. A step may
// lose several literals through the core and may raise the level. It ends after a full round
// without success or at the iteration limit; a limit of 0 or less means none.
void IC3Core::generalize(Cube& c, int& level)
{
  const Cube orig = c;
  const int maxiter = options->ic3core.indgen_maxiter;
  const long limit = maxiter <= 0 ? -1 : maxiter;
  std::size_t start = 0;
  long iterations = 0;
  while (c.size() >= 2 && (limit < 0 || iterations < limit) && !orig.empty()) {
    bool ok = false;
    std::size_t p = 0;
    Cube cand;
    int l2 = 0;
    for (std::size_t i = 0; i < orig.size(); ++i) {
      p = (i + start) % orig.size();
      const Expr lit = orig[p];
      if (required[lit] || !cube_has(c, lit)) continue;
      cand = cube_without(c, lit);
      if (is_initial(cand)) {
        // A smaller cube would meet the initial states as well, so this literal need not be tried
        // again. A failed blocking query sets no such mark.
        required[lit] = true;
        continue;
      }
      if (try_blocking(cand, level, &cand, &l2, false, nullptr) != l_False) {
        ok = true;
        break;
      }
    }
    if (!ok) break;
    IC3_LOG("generalize") << "generalized from size " << c.size() << " at depth " << level << " to size "
                          << cand.size() << " at depth " << l2 << endlog;
    // The next round resumes behind the dropped literal: after dropping position 1 of four, the
    // order is 2, 3, 0, 1.
    start = p + 1;
    ++iterations;
    c = cand;
    level = l2;
  }
  for (Expr l : orig) required.erase(l);
}

// Drops literals like generalize, but lets ctg_down deal with the predecessors that stand in the
// way. On success the index stays put; the literal is then gone from c and is skipped next time.
void IC3Core::generalize_ctg(Cube& c, int& level, int depth)
{
  const Cube orig = c;
  int fails = 0;
  const int maxfail = options->ic3core.indgen_down_maxfail;
  std::size_t i = 0;
  while (c.size() >= 2 && i < orig.size()) {
    const Expr lit = orig[i];
    if (!cube_has(c, lit)) {
      ++i;
      continue;
    }
    Cube cand = cube_without(c, lit);
    if (ctg_down(cand, level, depth)) {
      IC3_LOG("generalize_ctg") << "generalized from size " << c.size() << " at depth " << level << " to size "
                                << cand.size() << " at depth " << level << endlog;
      c = cand;
      fails = 0;
    } else {
      // Keeps the join in ctg_down from dropping a literal already found necessary.
      required[lit] = true;
      ++fails;
      ++i;
      // Counts consecutive failures. The counter is at least 1 here, so a maximum of 0 or less
      // sets no bound.
      if (fails == maxfail) break;
    }
  }
  for (Expr l : orig) required.erase(l);
}

// Tries to turn the candidate into a blocked cube, either by blocking its predecessors one frame
// lower or by shrinking it. On success c and level hold the result. On failure c may already be
// shrunken, which is why the caller passes a copy.
bool IC3Core::ctg_down(Cube& c, int& level, int depth)
{
  int ctgs = 0;
  IC3SatSolver* sv = state.solver;
  for (;;) {
    // Step 1.
    if (is_initial(c)) return false;
    for (;;) {
      // Step 2.
      Cube s;
      int l2 = 0;
      const lbool r = try_blocking(c, level, &s, &l2, true, nullptr);
      if (r != l_False) {
        c = s;
        level = l2;
        return true;
      }
      // Nested calls make a single query, which bounds the recursion.
      if (depth > 1) return false;
      // At level 1 the predecessor meets the initial states; no lower frame.
      if (ctgs <= 2 && level > 1) {
        TimeKeeper tk(&state.ctg_time);
        int ls = 0;
        Cube t;
        // A predecessor that meets the initial states is truly reachable and must not be blocked.
        if (!is_initial(s) && try_blocking(s, level - 1, &t, &ls, false, nullptr) != l_False) {
          ++state.num_added_ctgs;
          ++ctgs;
          push_forward(t, ls);
          generalize_ctg(t, ls, depth + 1);
          sv->end_temp_clauses();
          add_blocked_cube(t, ls);
          sv->begin_temp_clauses();
          break;  // back to step 1 with the same cube
        }
      }
      // Join: keep the literals the cube shares with the predecessor.
      Cube sorted_s = s;
      sort_cube(sorted_s);
      Cube kept;
      bool dropped = false;
      std::size_t a = 0, b = 0;
      // Both cubes must be sorted by variable. For c = {2, 5, 9} and predecessor {2, ~5, 7, 9}, 2
      // is kept, ~5 is passed over, 5 is dropped on reaching 7, and 9 is kept, leaving {2, 9}.
      while (a < c.size() && b < sorted_s.size()) {
        if (c[a] == sorted_s[b]) {
          kept.push_back(c[a]);
          ++a;
          ++b;
        } else if (var_id(c[a]) < var_id(sorted_s[b])) {
          // Not in the predecessor: dropped.
          if (required[c[a]]) return false;
          dropped = true;
          ++a;
        } else {
          ++b;
        }
      }
      if (a < c.size()) dropped = true;
      ctgs = 0;
      if (!dropped) {
        // The predecessor lies inside the cube (possible without relative
        // induction): the same query would come back for ever.
        return false;
      }
      c = kept;
      // Dropping literals widens the cube, so it may now meet the initial states and could not be
      // blocked at all.
      if (is_initial(c)) return false;
      // Continue at step 2.
    }
  }
}

// Raises the level while the cube stays blocked, taking over any shorter cube on the way. The
// newest frame is not asked for directly, but the level returned by try_blocking can reach it.
void IC3Core::push_forward(Cube& c, int& level)
{
  while (level < num_frames() - 2) {
    Cube t;
    int l2 = 0;
    if (try_blocking(c, level + 1, &t, &l2, false, nullptr) == l_False) break;
    IC3_LOG("push_forward") << "pushed forward from size " << c.size() << " at depth " << level << " to size "
                            << t.size() << " at depth " << l2 << endlog;
    c = t;
    level = l2;
  }
}

}  // namespace zolv::ic3
