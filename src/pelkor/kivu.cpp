// The "kivu" engine. Time frame j's group holds the transition from j and
// the cubes asserted at j, all under j's activation literal, so a suffix
// of the unrolling is chosen by assumptions alone.
#include "pelkor/kivu.h"

#include <iostream>
#include <unordered_set>

#include "pelkor/miscutils.h"

namespace pelkor {

// ---- the IC3 part ----

KivuIC3::KivuIC3(const Options &o, Model *m, uint64_t p) : IC3(Options(o), m, p)
{
  opts.ic3_unroll = 0;
  opts.ic3_max_solvers = 1;
  keep_prop_solver = false;
  // Its frames come from interpolants and its depth moves under the
  // solvers: every query decides freely.
  cone_decisions = false;
  if (verbosity > 0) verbosity--;
}

// Frames are stored as differences: a cube kept in frames[i] is excluded from every level from 1
// up to i. With four frames, level 2 is the conjunction of the negated active cubes of frames[2]
// and frames[3]; with no cubes it is true.
AigLit KivuIC3::frame(size_t a)
{
  AigManager &m = *model->aig_manager;
  if (a == 0) return model->init_relation();
  AigLit r = m.aig_true();
  for (size_t i = a; i < frames.size(); i++)
    for (const FrameCube &c : frames[i]) {
      if (!c.active) continue;
      AigLit x = m.aig_true();
      for (AigLit l : c.lits) x = m.aig_and(x, l);
      r = m.aig_and(r, aig_not(x));
    }
  return r;
}

// Rebuilds the solver for level a so that its bad states are those outside both level a-1 and
// itps[a-1]. The target is the disjunction of the two, written with AND and NOT.
void KivuIC3::reset_prop_solver(size_t a, const AigList &itps)
{
  AigManager &m = *model->aig_manager;
  AigLit &lit = model->properties()[prop_index].lit;
  const AigLit target = aig_not(m.aig_and(aig_not(frame(a - 1)), aig_not(itps[a - 1])));
  // The model's property is the target only while the solver is built,
  // and back on every path.
  struct Restore {
    AigLit &slot;
    AigLit saved;
    ~Restore() { slot = saved; }
  } restore{lit, lit};
  lit = target;
  IC3Solver &s = solvers.back();
  reset_solver(s);
  send_statevars(s);
  send_inputvars(s);
  send_constraint(s, 0, nullptr);
  // Must run while the target still sits in the model's property slot; prop_lit keeps its encoding
  // after the slot is restored.
  prop_lit = get_prop(s, *unroller, 0, true);
  const SatLit act = frozen_var(s);
  s.act_lits.push_back(act);
  // Starts at a, since cubes stored below a do not hold at level a. One activation literal covers
  // them all.
  for (size_t i = a; i < frames.size(); i++) send_frame(s, frames[i], act);
  s.cnf->gc();
  depth = a;
}

// Tries to push the cubes of frames from..to-1 one level up each, in rising order, so a cube that
// moves can move on in the next round.
void KivuIC3::strengthen(size_t from, size_t to)
{
  depth = to;
  if (verbosity > 1) say("forward propagation");
  for (size_t i = from; i < to; i++) {
    std::vector<std::pair<Cube, int>> kept;
    // Walks a copy and gathers the successes in kept, so frames[i] can change without disturbing
    // the iteration. What gets added is the cube and level that try_blocking hands back, not the
    // source cube.
    const Frame cur = frames[i];
    for (const FrameCube &c : cur) {
      if (!c.active) continue;
      Cube g;
      int l = 0;
      if (try_blocking(c.lits, static_cast<int>(i + 1), &g, &l, false, nullptr)) kept.emplace_back(std::move(g), l);
    }
    if (kept.empty()) continue;
    if (verbosity > 1)
      say("propagating " + std::to_string(kept.size()) + "/" + std::to_string(frames[i].size()) + " cubes from " +
          std::to_string(i) + " to " + std::to_string(i + 1));
    for (const auto &p : kept) add_blocked_cube(p.first, p.second);
  }
}

// Brings the IC3 frames up to the number of kframes, blocks bad cubes level by level above g, and
// writes the result back into kframes. Levels up to g need no blocking, because the unrolling from
// frame g onwards was already unsatisfiable.
void KivuIC3::mksafe(std::vector<std::vector<AigList>> &kframes, int g, const AigList &itps)
{
  while (frames.size() < kframes.size()) {
    IC3::new_frame();
    depth = 0;
    const size_t idx = frames.size() - 1;
    for (const AigList &c : kframes[idx]) add_frame_clause(static_cast<int>(idx), FrameCube(c));
  }
  const size_t n = kframes.size();
  // Rising order matters: the target for level a is built from level a-1 as the previous round
  // left it. For g = 1 and n = 4 the levels are 2 and 3, using itps[1] and itps[2].
  for (size_t a = static_cast<size_t>(g + 1); a < n; a++) {
    reset_prop_solver(a, itps);
    Cube c;
    while (get_bad_cube(&c)) {
      if (!rec_block_cube(c, static_cast<int>(a))) break;
      c.clear();
    }
    strengthen(a, n - 1);
  }
  // Replaces the caller's cubes rather than adding to them, so a cube that moved up leaves its old
  // frame. prove() relies on this when it looks for an empty frame.
  for (size_t j = 1; j < n; j++) {
    kframes[j].clear();
    for (const FrameCube &c : frames[j])
      if (c.active) kframes[j].push_back(c.lits);
  }
}

// ---- the engine ----

Kivu::Kivu(const Options &o, Model *m, uint64_t p) : opts(o), model(m), prop(p), verbosity(o.verb)
{
  factory = SatSolverFactory::get(opts.solver);
  if (factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  unroller = std::make_unique<ItpUnroll>(model);
  itp_solver.reset(new_proof_solver(opts));
  itp = std::make_unique<ItpManager>(&unroller->own_aig, itp_solver.get(), opts.cnf_algo);
}

Kivu::~Kivu()
{
  // The interpolant manager was built on the solver's pointer, so it goes first.
  itp.reset();
  itp_solver.reset();
}

bool Kivu::solve()
{
  TimeKeeper tk(&solve_time);
  return itp_solver->solve(assumptions);
}

bool Kivu::init_has_inputs()
{
  std::unordered_set<AigLit> visited;
  AigList stack{aig_regular(init)};
  while (!stack.empty()) {
    const AigLit n = stack.back();
    stack.pop_back();
    // Shared nodes are expanded once, which keeps the walk linear in the size of the cone.
    if (!visited.insert(n).second) continue;
    if (model->is_inputvar(n)) return true;
    if (aig_is_and(n)) {
      stack.push_back(aig_regular(aig_left(n)));
      stack.push_back(aig_regular(aig_right(n)));
    }
  }
  return false;
}

bool Kivu::setup_init_trans()
{
  if (init == 0) {
    init = model->init_relation();
    if (init_has_inputs()) {
      if (verbosity != 0) std::cout << "Kivu does not support inputs in init" << std::endl;
      return false;
    }
  }
  if (trans == 0) trans = itp_detail::trans_current_constraint(model);
  property = aig_not(itp_detail::bad_states(model, prop));
  return true;
}

// Looks for a bad initial state with a plain solver of its own, leaving the interpolation solver
// untouched. True means there is none; otherwise the trace becomes that single step.
bool Kivu::check_init()
{
  TimeKeeper tk(&clausify_time);
  std::unique_ptr<SatSolver> s(factory->new_satsolver(false));
  if (!s) throw error("no solver available from " + opts.solver);
  CnfConv conv(model->aig_manager, s.get(), opts.cnf_algo, false);
  s->add_clause(std::vector<SatLit>{conv.clausify(init)});
  s->add_clause(std::vector<SatLit>{-conv.clausify(property)});
  bool sat;
  {
    TimeKeeper st(&solve_time);
    sat = s->solve({});
  }
  if (sat) {
    trace.clear();
    trace.push_back(itp_detail::read_step(model, s.get(), [&](AigLit v) { return conv.lookup(v); }));
  }
  return !sat;
}

// Grows the per-frame vectors together, so index j means the same time frame in each of them.
void Kivu::new_frame()
{
  frames.emplace_back();
  asserted.emplace_back();
  asserted_index.emplace_back();
  const int g = itp->new_group();
  frame_groups.push_back(g);
  const SatLit act = itp_solver->new_var();
  itp->set_group(act, g);
  frame_acts.push_back(act);
  const int n = static_cast<int>(frames.size());
  TimeKeeper tk(&clausify_time);
  itp_solver->add_clause(-act, cl(unroller->unroll(trans, n - 1), g));
}

bool Kivu::seen(const Cube &cube, size_t j)
{
  return asserted_index[j].count(cube) != 0;
}

void Kivu::unroll_frames()
{
  TimeKeeper tk(&clausify_time);
  // Frame 0 is skipped, as it is described by init and holds no cubes. At least one frame must
  // exist, or the unsigned start value would wrap around.
  for (size_t j = frames.size() - 1; j >= 1; j--) {
    for (const Cube &c : frames[j]) {
      if (seen(c, j)) continue;
      asserted[j].push_back(c);
      asserted_index[j].insert(c);
      // A cube of frame j is excluded from the earlier levels too, so it goes into time frames 1
      // to j. The cube {a, -b} in frame 3 yields three clauses, each saying -a or b unless that
      // frame's activation literal is off.
      for (size_t i = 1; i <= j; i++) {
        const int g = frame_groups[i];
        clause.clear();
        for (AigLit l : c) clause.push_back(-cl(unroller->unroll(l, static_cast<int>(i)), g));
        clause.push_back(-frame_acts[i]);
        itp_solver->add_clause(clause);
      }
    }
  }
}

// Returns the start i of the shortest unsatisfiable suffix of the unrolling and fills itps, or
// returns -1 with a trace when even the whole unrolling is satisfiable.
int Kivu::get_interpolants()
{
  unroll_frames();
  const size_t n = frames.size();
  const int last = frame_groups.back();
  SatLit p;
  {
    TimeKeeper tk(&clausify_time);
    p = cl(unroller->unroll(property, static_cast<int>(n - 1)), last);
  }
  // A fresh literal per call: the negated property of an earlier bound stays in the solver but is
  // inert once its literal is no longer assumed.
  const SatLit c = itp_solver->new_var();
  itp->set_group(c, last);
  itp_solver->add_clause(-c, -p);
  assumptions = {c};
  // Each round switches on one more frame, from the last towards the first. With n = 3 the queries
  // assume c with frame 2, then also frame 1, then also frame 0, where the initial states come in.
  for (size_t i = n; i-- > 0;) {
    assumptions.push_back(frame_acts[i]);
    if (solve()) continue;
    if (verbosity != 0) std::cout << "[" << i << "] " << std::flush;
    // Padding with true keeps the indexing fixed: itps[j-1] belongs to frame j. For n = 4 and i =
    // 1, itps[0] is padding and the loop adds itps[1] and itps[2].
    itps.assign(i, model->aig_manager->aig_true());
    std::vector<int> l;
    // Holds the groups of frames j to n-1, latest first, so pop_back() drops frame j as the cut
    // moves on. All cuts share one proof, which is what makes the interpolants a sequence.
    for (size_t j = n - 1; j > i; j--) l.push_back(frame_groups[j]);
    const uint64_t proof = get_proof(itp_solver.get(), opts);
    for (size_t j = i + 1; j < n; j++) {
      TimeKeeper tk(&itp_time);
      ++num_itp;
      itps.push_back(itp->interpolant_base(proof, l, unroller.get()));
      l.pop_back();
    }
    return static_cast<int>(i);
  }
  extract_cex();
  return -1;
}

void Kivu::extract_cex()
{
  trace.clear();
  for (size_t j = 0; j < frames.size(); j++)
    trace.push_back(itp_detail::read_step(model, itp_solver.get(), [&](AigLit v) {
      return itp_detail::leaf_lookup(*itp, unroller->unroll(v, static_cast<int>(j)), frame_groups[j]);
    }));
}

void Kivu::print_frames()
{
  for (const Frame &f : frames) std::cout << f.size() << " ";
  std::cout << std::flush;
}

int32_t Kivu::prove()
{
  TimeKeeper tk(&prove_time);
  if (model->properties().at(prop).type == Property::LIVENESS) {
    if (verbosity != 0) std::cout << "Kivu does not support liveness properties yet" << std::endl;
    return 2;
  }
  if (!setup_init_trans()) return 2;
  if (!check_init()) return 0;
  // Two frames, because check_init() has settled step 0 and the property is first tested at frame
  // 1.
  new_frame();
  new_frame();
  {
    TimeKeeper ck(&clausify_time);
    // Tied to frame 0's activation literal, so a suffix that leaves out frame 0 may start in any
    // state its cubes allow.
    itp_solver->add_clause(-frame_acts[0], cl(unroller->unroll(init, 0), frame_groups[0]));
  }
  result = 2;
  depth = 0;
  KivuIC3 ic3(opts, model, prop);
  ic3.init();
  while (result == 2) {
    if (verbosity != 0) std::cout << depth << ": " << std::flush;
    if (callback != nullptr) (*callback)(depth);
    ++depth;
    const int g = get_interpolants();
    if (g < 0) {
      if (verbosity != 0) std::cout << "*" << std::endl;
      result = 0;
      break;
    }
    {
      TimeKeeper it(&ic3_time);
      ic3.mksafe(frames, g, itps);
    }
    if (verbosity != 0) {
      print_frames();
      std::cout << std::endl;
    }
    if (frames.size() > 1) {
      // A cube still in frames[j] failed to move to j+1. If none is left, level j equals level j+1
      // and is closed under the transition: with only frames[2] empty out of three, levels 2 and 3
      // are both given by frames[3].
      for (size_t j = 1; j < frames.size(); j++)
        if (frames[j].empty()) result = 1;
    }
    new_frame();
  }
  return result;
}

bool Kivu::get_final_invariant(std::vector<AigList> *out)
{
  if (!trace.empty()) return false;
  if (frames.size() <= 1) return true;
  // Finds the empty frame that ended the proof. It has no cubes of its own, so the later frames
  // alone describe its level; the frame appended after the last round is empty and adds nothing.
  size_t e = 1;
  while (e < frames.size() && !frames[e].empty()) e++;
  for (size_t j = e + 1; j < frames.size(); j++)
    for (const Cube &c : frames[j]) {
      AigList cls;
      // A cube lists excluded states, so its negation is a clause: {a, -b} becomes {-a, b}.
      for (AigLit l : c) cls.push_back(aig_not(l));
      out->push_back(cls);
    }
  return true;
}

std::vector<std::pair<std::string, std::string>> Kivu::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s;
  s.emplace_back("reached_depth", std::to_string(depth));
  s.emplace_back("num_interpolants", std::to_string(num_itp));
  s.emplace_back("clausify_time", fixed3(clausify_time));
  s.emplace_back("solve_time", fixed3(solve_time));
  s.emplace_back("itp_time", fixed3(itp_time));
  s.emplace_back("ic3_time", fixed3(ic3_time));
  s.emplace_back("prove_time", fixed3(prove_time));
  s.emplace_back("memory_used_mb", std::to_string(get_mem_used_bytes() >> 20));
  return s;
}

int32_t Kivu::get_counterexample_trace(std::vector<AigList> *out)
{
  if (trace.empty()) return -2;
  *out = trace;
  return -1;
}

}  // namespace pelkor
