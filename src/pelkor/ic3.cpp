#include "pelkor/ic3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "pelkor/miscutils.h"
#include "pelkor/modelsim.h"

namespace pelkor {

namespace {

void release_solver(IC3Solver &s)
{
  delete s.cnf;
  s.cnf = nullptr;
  delete s.sat;
  s.sat = nullptr;
}

// Frees a solver made for one query on every path out of its scope.
struct TempSolver {
  IC3Solver s;
  ~TempSolver() { release_solver(s); }
};

// Plain clausification for one solver build; the option is back on every
// path, an exception too.
struct CnfAlgoOff {
  explicit CnfAlgoOff(Options &o) : opts(o), saved(o.cnf_algo) { o.cnf_algo = false; }
  ~CnfAlgoOff() { opts.cnf_algo = saved; }
  CnfAlgoOff(const CnfAlgoOff &) = delete;
  CnfAlgoOff &operator=(const CnfAlgoOff &) = delete;
  Options &opts;
  bool saved;
};

bool contains(const AigList &v, AigLit l) { return std::find(v.begin(), v.end(), l) != v.end(); }

AigList without(const AigList &v, AigLit l)
{
  AigList out;
  out.reserve(v.size());
  for (AigLit x : v)
    if (x != l) out.push_back(x);
  return out;
}

}  // namespace

IC3::IC3(const Options &o, Model *m, uint64_t idx)
    : opts(o), model(m), prop_index(idx), rng_state(static_cast<uint64_t>(static_cast<int64_t>(o.seed))),
      verbosity(o.verb), coi(m)
{
  // Frames would be asked for a property unrolled to a negative time.
  if (o.ic3_unroll < 0) throw error("negative value of -ic3-unroll: " + std::to_string(o.ic3_unroll));
  unroller = std::make_unique<ModelUnroll>(model, false);
}

IC3::~IC3()
{
  live_bmc.reset();
  for (IC3Solver &s : solvers) release_solver(s);
}

bool IC3::set_initial_clauses(const std::vector<AigList> &clauses)
{
  for (const AigList &c : clauses) {
    Cube cube;
    for (AigLit l : c) cube.push_back(aig_not(l));
    initial_cubes.push_back(cube);
  }
  return true;
}

AigLit IC3::prop_aig() const
{
  if (prop_kind() == Property::LIVENESS) return klive.signal;
  return model->properties()[prop_index].lit;
}

void IC3::say(const std::string &line) const { std::cout << line << std::endl; }

uint8_t &IC3::mark(AigLit a)
{
  const size_t i = static_cast<size_t>(aig_id(a));
  if (i >= lit_marks.size()) lit_marks.resize(i + 1, 0);
  return lit_marks[i];
}

uint32_t IC3::next_random()
{
  // A 64-bit linear congruential step; the high half is the draw.
  rng_state = rng_state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<uint32_t>(rng_state >> 32);
}

void IC3::collect_cone(IC3Solver &s, const Cube &roots, std::vector<SatLit> &out)
{
  if (++cone_stamp == 0) {
    std::fill(cone_stamps.begin(), cone_stamps.end(), 0);
    cone_stamp = 1;
  }
  // The whole cone, not only the labelled nodes: a label's clauses read
  // the labels of its cut leaves, which lie anywhere below it.
  cone_stack.clear();
  for (AigLit r : roots) cone_stack.push_back(aig_regular(r));
  while (!cone_stack.empty()) {
    const AigLit n = cone_stack.back();
    cone_stack.pop_back();
    const size_t i = static_cast<size_t>(aig_id(n));
    if (i >= cone_stamps.size()) cone_stamps.resize(i + 1, 0);
    if (cone_stamps[i] == cone_stamp) continue;
    cone_stamps[i] = cone_stamp;
    const SatLit x = s.cnf->lookup(n);
    if (x != satLit_Undef) out.push_back(std::abs(x));
    if (aig_is_and(n)) {
      cone_stack.push_back(aig_regular(aig_left(n)));
      cone_stack.push_back(aig_regular(aig_right(n)));
    }
  }
}

void IC3::add_base_decision(IC3Solver &s, AigLit l)
{
  // A gate's clauses need its cone decided too.
  if (aig_is_and(l)) {
    add_base_decisions(s, Cube{l});
    return;
  }
  const SatLit x = s.cnf->lookup(l);
  if (x == satLit_Undef) return;
  const size_t v = static_cast<size_t>(std::abs(x));
  if (v >= s.in_base.size()) s.in_base.resize(v + 1, 0);
  if (s.in_base[v] != 0) return;
  s.in_base[v] = 1;
  s.base_decisions.push_back(static_cast<SatLit>(v));
}

void IC3::add_base_decisions(IC3Solver &s, const Cube &roots)
{
  query_decisions.clear();
  collect_cone(s, roots, query_decisions);
  for (SatLit x : query_decisions) {
    const size_t v = static_cast<size_t>(x);
    if (v >= s.in_base.size()) s.in_base.resize(v + 1, 0);
    if (s.in_base[v] != 0) continue;
    s.in_base[v] = 1;
    s.base_decisions.push_back(x);
  }
}

void IC3::order_cube(const Cube &cube, Cube &order)
{
  order = cube;
  if (opts.ic3_indgen_order == 1) {
    std::stable_sort(order.begin(), order.end(), ActLt(this));
  } else if (opts.ic3_indgen_order == 2) {
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[next_random() % i]);
  }
}

// ---- solvers ----

void IC3::reset_solver(IC3Solver &s)
{
  release_solver(s);
  s.act_lits.clear();
  s.num_temp = 0;
  s.first_frame = 0;
  s.constraint_act = satLit_Undef;
  s.base_decisions.clear();
  s.in_base.clear();
  s.sat = sat_factory->new_satsolver(false);
  if (s.sat == nullptr) throw error("no solver available from " + opts.solver);
  s.sat->set_random_seed(opts.seed);
  s.cnf = new CnfConv(model->aig_manager, s.sat, opts.cnf_algo, false);
}

void IC3::delete_solver(IC3Solver &s) { release_solver(s); }

SatLit IC3::frozen_var(IC3Solver &s)
{
  const SatLit v = s.sat->new_var();
  s.sat->set_frozen(v, true);
  return v;
}

size_t IC3::frame_solver_index(unsigned long e) const
{
  size_t i;
  if (opts.ic3_max_solvers < 1) {
    i = static_cast<size_t>(e) + 1;
  } else {
    const long g = static_cast<long>(frames.size()) - static_cast<long>(solvers.size()) + 1;
    i = static_cast<long>(e) > g ? static_cast<size_t>(static_cast<long>(e) - g + 1) : 1;
  }
  if (i >= solvers.size()) i = solvers.size() - 1;
  return i;
}

IC3Solver &IC3::frame_solver(unsigned long e) { return solvers[frame_solver_index(e)]; }

IC3Solver &IC3::get_prop_solver(bool bad)
{
  prop_solver_unused = false;
  IC3Solver &p = solvers.back();
  if (bad) {
    assumptions.push_back(p.act_lits[0]);
    assumptions.push_back(-prop_lit);
  } else {
    assumptions.push_back(-p.act_lits[0]);
    assumptions.push_back(prop_lit);
  }
  return p;
}

bool IC3::solve(IC3Solver &s, bool approx, bool sample)
{
  // One clock reading on each side serves solve_time and the SAT/UNSAT
  // split: a reading costs a system call, and the frame queries are many.
  const double start = get_cpu_time_sec();
  bool sat;
  const int32_t n = opts.ic3_sat_approx;
  const bool approximate = approx && n != 0;
  if (approximate) {
    ++num_solve_approx_calls;
    int64_t limit = n > 0 ? n : -static_cast<int64_t>(n);
    if (n < 0 && num_solve_unsat_calls > 0) {
      const double sd = num_solve_unsat_calls > 1 ? std::sqrt(unsat_decisions_sqdev / (num_solve_unsat_calls - 1)) : 0;
      limit = std::max<int64_t>(limit, static_cast<int64_t>(unsat_decisions_mean + 2 * sd));
    }
    sat = s.sat->solve_approx(assumptions, static_cast<uint64_t>(limit)) != SatValue_False;
  } else {
    sat = s.sat->solve(assumptions);
  }
  double spent = get_cpu_time_sec() - start;
  solve_time += spent;
  if (solve_time < 0) solve_time = 0;
  if (spent < 0) spent = 0;
  ++num_solve_calls;
  if (sat) {
    ++num_solve_sat_calls;
    solve_sat_time += spent;
  } else {
    solve_unsat_time += spent;
    if (approximate) {
      ++num_solve_approx_unsat_calls;
    } else if (!approx && sample) {
      ++num_solve_unsat_calls;
      const double x = static_cast<double>(s.sat->get_last_decisions());
      const double delta = x - unsat_decisions_mean;
      unsat_decisions_mean += delta / num_solve_unsat_calls;
      unsat_decisions_sqdev += (x - unsat_decisions_mean) * delta;
    }
  }
  num_solve_conflicts += s.sat->get_last_conflicts();
  num_solve_decisions += s.sat->get_last_decisions();
  num_solve_propagations += s.sat->get_last_propagations();
  return sat;
}

void IC3::send_statevars(IC3Solver &s)
{
  for (AigLit v : model->statevars()) s.sat->set_frozen(std::abs(s.cnf->clausify(v)), true);
}

void IC3::send_inputvars(IC3Solver &s)
{
  for (AigLit v : model->inputs()) s.sat->set_frozen(std::abs(s.cnf->clausify(v)), true);
}

void IC3::send_constraint(IC3Solver &s, int n, ModelUnroll *u)
{
  const AigLit c = model->constraint();
  if (c == model->aig_manager->aig_true()) return;
  ModelUnroll &un = u != nullptr ? *u : *unroller;
  for (int t = 0; t <= n; ++t) s.sat->add_clause(std::vector<SatLit>{s.cnf->clausify(un.unroll(c, t))});
}

void IC3::send_init(IC3Solver &s, SatLit act)
{
  TimeKeeper tk(&clausify_time);
  if (act != satLit_Undef) s.sat->set_frozen(std::abs(act), true);
  for (AigLit v : model->statevars()) {
    const SatLit c = s.cnf->clausify(model->init_formula(v));
    if (act != satLit_Undef)
      s.sat->add_clause(-act, c);
    else
      s.sat->add_clause(std::vector<SatLit>{c});
  }
}

void IC3::send_trans(IC3Solver &s, SatLit act)
{
  TimeKeeper tk(&clausify_time);
  if (act != satLit_Undef) s.sat->set_frozen(std::abs(act), true);
  for (AigLit v : model->statevars()) s.sat->set_frozen(std::abs(s.cnf->clausify(model->next_value(v))), true);
  if (prop_kind() == Property::LIVENESS) s.sat->set_frozen(std::abs(s.cnf->clausify(prop_aig())), true);
}

void IC3::send_frame(IC3Solver &s, const Frame &frame, SatLit act)
{
  std::vector<SatLit> clause;
  for (const FrameCube &c : frame) {
    if (!c.active) continue;
    clause.clear();
    if (act != satLit_Undef) clause.push_back(-act);
    for (AigLit l : c.lits) {
      clause.push_back(-s.cnf->clausify(l));
      add_base_decision(s, l);
    }
    s.sat->add_clause(clause);
  }
}

SatLit IC3::get_prop(IC3Solver &s, ModelUnroll &u, int n, bool assume_prefix)
{
  TimeKeeper tk(&clausify_time);
  AigLit p = prop_aig();
  if (n > 0) {
    if (assume_prefix && opts.ic3_relind) {
      for (int t = 0; t < n; ++t) {
        const SatLit x = s.cnf->clausify(u.unroll(p, t));
        s.sat->set_frozen(std::abs(x), true);
        s.sat->add_clause(std::vector<SatLit>{x});
      }
    }
    p = u.unroll(p, n);
  }
  const SatLit x = s.cnf->clausify(p);
  s.sat->set_frozen(std::abs(x), true);
  return x;
}

void IC3::add_cube_as_clause(IC3Solver &s, const Cube &cube, SatLit extra)
{
  std::vector<SatLit> clause;
  clause.reserve(cube.size() + 1);
  if (extra != satLit_Undef) clause.push_back(extra);
  for (AigLit l : cube) clause.push_back(-s.cnf->clausify(l));
  s.sat->add_clause(clause);
}

bool IC3::is_initial(const Cube &cube)
{
  IC3Solver &init = solvers[0];
  assumptions.clear();
  for (AigLit l : cube) assumptions.push_back(init.cnf->clausify(l));
  return solve(init, false, false);
}

void IC3::get_next(const Cube &cube, Cube *out, int)
{
  for (AigLit l : cube) {
    const AigLit n = model->next_value(aig_regular(l));
    out->push_back(aig_sign(l) ? aig_not(n) : n);
  }
}

void IC3::extract_model(unsigned long frame, Cube *latches, Cube *inputs)
{
  const bool from_prop = frame == depth;
  IC3Solver &s = from_prop ? solvers.back() : frame_solver(frame);
  auto read = [&](AigLit v, AigLit as, Cube *out) {
    const SatLit x = s.cnf->lookup(v);
    if (x == satLit_Undef) return;
    const SatValue val = s.sat->get_model_value(x);
    if (val == SatValue_True)
      out->push_back(as);
    else if (val == SatValue_False)
      out->push_back(aig_not(as));
  };
  for (AigLit v : model->statevars()) read(v, v, latches);
  if (!from_prop) {
    for (AigLit v : model->inputs()) read(v, v, inputs);
    return;
  }
  for (int t = 0; t <= unroll_depth(); ++t)
    for (AigLit v : model->inputs()) {
      const AigLit u = unroller->unroll(v, t);
      read(u, u, inputs);
    }
}

void IC3::build_prop_solver(IC3Solver &s)
{
  reset_solver(s);
  send_statevars(s);
  send_inputvars(s);
  send_constraint(s, unroll_depth(), nullptr);
  prop_lit = get_prop(s, *unroller, unroll_depth(), true);
  s.act_lits.push_back(frozen_var(s));
}

void IC3::build_frame_solver(IC3Solver &s, unsigned long ff, bool with_trans)
{
  reset_solver(s);
  for (uint64_t i = 0; i <= depth; ++i) s.act_lits.push_back(frozen_var(s));
  send_statevars(s);
  send_inputvars(s);
  const AigLit c = model->constraint();
  if (c != model->aig_manager->aig_true()) {
    s.constraint_act = frozen_var(s);
    const SatLit x = s.cnf->clausify(c);
    s.sat->set_frozen(std::abs(x), true);
    s.sat->add_clause(-s.constraint_act, x);
  }
  s.first_frame = ff;
  if (c != model->aig_manager->aig_true()) add_base_decisions(s, Cube{c});
  if (ff == 0) {
    send_init(s, s.act_lits[0]);
    Cube inits;
    for (AigLit v : model->statevars()) inits.push_back(model->init_formula(v));
    add_base_decisions(s, inits);
  }
  for (uint64_t i = ff; i <= depth; ++i) send_frame(s, frames[i], s.act_lits[i]);
  if (with_trans && opts.sat_preproc) {
    send_trans(s, satLit_Undef);
    TimeKeeper tk(&preprocess_time);
    s.sat->preprocess();
  }
  s.cnf->gc();
}

void IC3::initialize()
{
  sat_factory = SatSolverFactory::get(opts.solver);
  if (sat_factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  if (prop_kind() == Property::LIVENESS) klive.init(model, model->properties()[prop_index].lit);

  solvers.emplace_back();
  IC3Solver &init = solvers.back();
  reset_solver(init);
  send_statevars(init);
  send_constraint(init, 0, nullptr);
  send_init(init, satLit_Undef);
  init.cnf->gc();

  solvers.emplace_back();
  build_prop_solver(solvers.back());
  solvers.back().cnf->gc();
  prop_solver_unused = true;

  reset_threshold = static_cast<uint64_t>(std::max(0, solvers.back().sat->reset_frequency()));
  if (opts.ic3_sat_reset >= 0) reset_threshold = static_cast<uint64_t>(opts.ic3_sat_reset);

  const AigList &sv = model->statevars();
  const size_t n = sv.size();
  for (size_t k = 0; k < n; ++k) activity[sv[k]] = static_cast<float>(n - 1 - k) / static_cast<float>(n);

  cex_complete = false;
  if (opts.ic3_klive_bmc) {
    Options bo = opts;
    bo.verb = 0;
    bo.bmc_mindepth = 0;
    bo.maxdepth = 0;
    bo.bmc_incr_unroll = false;
    // The complement runs on a copy taken before any counter stage: the
    // stages change the model under the engine, not the property.
    live_model = std::make_unique<Model>();
    model->copy_to(*live_model);
    live_bmc = std::make_unique<BMC>(bo, live_model.get(), static_cast<size_t>(prop_index));
  }
  cube_gen = opts.ic3_cubegen;
  lit_marks.assign(static_cast<size_t>(model->aig_manager->get_next_id()), 0);
}

void IC3::new_frame()
{
  frames.emplace_back();
  inactive_counts.push_back(0);
  depth = frames.size() - 1;
  for (size_t i = 1; i + 1 < solvers.size(); ++i) solvers[i].act_lits.push_back(frozen_var(solvers[i]));
  const int32_t m = opts.ic3_max_solvers;
  const size_t num_frame_solvers = solvers.size() - 2;
  if (m < 1 || num_frame_solvers < static_cast<size_t>(m)) {
    // The new frame solver takes the place before the property solver,
    // which then stays last: the same layout as turning the property
    // solver into the frame solver and building a new one after it.
    solvers.insert(solvers.end() - 1, IC3Solver());
    build_frame_solver(solvers[solvers.size() - 2], depth == 0 ? 0 : depth - 1, true);
  } else {
    for (int32_t j = 1; j <= m - 1; ++j)
      build_frame_solver(solvers[static_cast<size_t>(j) + 1], static_cast<unsigned long>(j) + depth - m, false);
  }
  renew_prop_solver();
}

// The property solver of a new top frame holds no frame clause. When the
// bad-state queries of the frame just finished were hard (many conflicts:
// the property is unrolled), the solver is kept instead of rebuilt: the
// clauses of the former top frame are switched off for good by a unit
// clause on their activation literal, a fresh one guards the new top frame,
// and what the solver learnt about the unrolling survives. When they were
// easy the new solver is better: its first models are the plain ones of an
// empty search, and blocking them converged faster on cal21,
// picorv32-check-p05 and qspiflash (kept there, they took 50x longer). A
// kept solver is rebuilt once its dead clauses reach the reset threshold.
namespace {
uint64_t keep_prop_conflicts = 2000;
}  // namespace

uint64_t set_ic3_keep_prop_conflicts(uint64_t n)
{
  const uint64_t before = keep_prop_conflicts;
  keep_prop_conflicts = n;
  return before;
}

void IC3::renew_prop_solver()
{
  IC3Solver &p = solvers.back();
  const uint64_t conflicts = prop_frame_conflicts;
  prop_frame_conflicts = 0;
  const bool fresh = !keep_prop_solver || p.sat == nullptr || p.act_lits.empty() || depth == 0 ||
                     (!keep_prop_solver_always && conflicts < keep_prop_conflicts);
  prop_solver_rebuilt = fresh || (reset_threshold != 0 && p.num_temp >= reset_threshold);
  if (prop_solver_rebuilt && prop_solver_unused) {
    // Built by initialize and never queried: a new build would be the same.
    prop_solver_unused = false;
    return;
  }
  prop_solver_unused = false;
  if (prop_solver_rebuilt) {
    build_prop_solver(p);
    p.cnf->gc();
    return;
  }
  p.sat->add_clause(std::vector<SatLit>{-p.act_lits[0]});
  p.sat->set_frozen(p.act_lits[0], false);
  p.num_temp += frames[depth - 1].size() - inactive_counts[depth - 1];
  p.act_lits[0] = frozen_var(p);
  p.sat->forget_activity();
}

void IC3::reset_trans_solver(IC3Solver &s, unsigned long frame)
{
  TimeKeeper tk(&reset_time);
  ++num_reset;
  if (verbosity > 1) say("resetting trans solver " + std::to_string(frame));
  build_frame_solver(s, s.first_frame, true);
}

bool IC3::check_init()
{
  TempSolver tmp;
  reset_solver(tmp.s);
  send_init(tmp.s, satLit_Undef);
  const AigLit c = model->constraint();
  for (int t = 0; t <= unroll_depth(); ++t) {
    // The constraint up to time t only: a path that violates the property
    // at t need not be extensible beyond it.
    if (c != model->aig_manager->aig_true())
      tmp.s.sat->add_clause(std::vector<SatLit>{tmp.s.cnf->clausify(unroller->unroll(c, t))});
    assumptions.clear();
    assumptions.push_back(-get_prop(tmp.s, *unroller, t, false));
    if (solve(tmp.s, false, false)) {
      build_init_cex(tmp.s, static_cast<unsigned long>(t));
      return false;
    }
  }
  return true;
}

bool IC3::get_bad_cube(Cube *out)
{
  TimeKeeper tk(&get_bad_cube_time);
  assumptions.clear();
  IC3Solver &p = get_prop_solver(true);
  const bool sat = solve(p, false, false);
  prop_frame_conflicts += p.sat->get_last_conflicts();
  if (!sat) return false;
  Cube latches, inputs;
  extract_model(depth, &latches, &inputs);
  generalize_model(static_cast<int>(depth), latches, inputs, nullptr, out);
  return true;
}

void IC3::add_frame_assumptions(IC3Solver &s, unsigned long e)
{
  for (size_t i = 0; i < s.act_lits.size(); ++i) assumptions.push_back(i < e ? -s.act_lits[i] : s.act_lits[i]);
  if (s.constraint_act != satLit_Undef) assumptions.push_back(s.constraint_act);
}

bool IC3::try_blocking(const Cube &cube_in, int k, Cube *gen, int *level, bool want_model, Cube *inputs)
{
  TimeKeeper tk(&try_blocking_time);
  ++num_try_blocking;
  // gen may be the cube itself.
  const Cube cube = cube_in;
  const unsigned long e = static_cast<unsigned long>(k - 1);
  IC3Solver &s = frame_solver(e);
  assumptions.clear();
  add_frame_assumptions(s, e);
  Cube next;
  get_next(cube, &next, static_cast<int>(e));
  std::vector<SatLit> next_sat;
  {
    TimeKeeper ck(&clausify_time);
    for (AigLit n : next) {
      next_sat.push_back(s.cnf->clausify(n));
      assumptions.push_back(next_sat.back());
    }
  }
  bool pushed = false;
  if (opts.ic3_relind) {
    s.sat->push();
    add_cube_as_clause(s, cube, satLit_Undef);
    ++s.num_temp;
    pushed = true;
  }
  // Only a frame solver: the property solver holds the unrolled property.
  // A lasso needs every input of every step, which a restricted model may
  // leave open: liveness queries decide freely.
  if (cone_decisions && prop_kind() != Property::LIVENESS && &s != &solvers.back() && &s != &solvers.front()) {
    // Outside the cone of the successor the frame solver holds only gates
    // defined over it, so any assignment of the cone, the frame clauses'
    // latches and the cube's own (the temporary clause) that satisfies the
    // clauses over them extends to a model: the search need not decide
    // elsewhere, and a model found leaves the rest open or implied.
    query_decisions.clear();
    collect_cone(s, next, query_decisions);
    collect_cone(s, cube, query_decisions);
    query_decisions.insert(query_decisions.end(), s.base_decisions.begin(), s.base_decisions.end());
    s.sat->set_next_decisions(query_decisions);
  }
  if (solve(s, !want_model, true)) {
    if (want_model) {
      Cube latches, ins;
      extract_model(e, &latches, &ins);
      if (pushed) s.sat->pop();
      Cube g;
      generalize_model(static_cast<int>(e), latches, ins, &next, &g);
      if (gen != nullptr) *gen = std::move(g);
      if (inputs != nullptr) *inputs = std::move(ins);
    } else if (pushed) {
      s.sat->pop();
    }
    return false;
  }
  if (gen == nullptr) {
    if (pushed) s.sat->pop();
    return true;
  }
  SatLitSet core;
  const bool cores = opts.ic3_indgen_core;
  if (cores) s.sat->get_unsat_core(core);
  if (pushed) s.sat->pop();
  auto in_core = [&](size_t i) { return core.count(-next_sat[i]) != 0; };
  Cube reduced;
  for (size_t i = 0; i < cube.size(); ++i)
    if (!cores || in_core(i)) reduced.push_back(cube[i]);
  IC3Solver &init = solvers[0];
  assumptions.clear();
  for (AigLit l : reduced) assumptions.push_back(init.cnf->clausify(l));
  if (solve(init, true, true)) {
    // The core meets the initial states: start again from the whole cube.
    // The scan drops a literal when the kept cube without it stays outside
    // the initial states, and then starts again from the first literal.
    // Two facts make it one pass without changing its outcome: a literal
    // found needed stays needed as others are dropped (a smaller cube only
    // meets more initial states), and while the kept cube still holds the
    // core of the last disjointness answer, dropping a literal outside that
    // core leaves it disjoint, so no solver call is needed for it. Every
    // literal before the scan position is then settled, so the scan goes
    // on where it was instead of from the first.
    std::vector<bool> kept(cube.size(), true), needed(cube.size(), false);
    std::vector<SatLit> init_lits;
    for (AigLit l : cube) init_lits.push_back(init.cnf->clausify(l));
    SatLitSet init_core;
    bool have_core = false;
    size_t i = 0;
    while (i < cube.size()) {
      if (!kept[i] || needed[i] || (cores && in_core(i))) {
        ++i;
        continue;
      }
      if (have_core && init_core.count(-init_lits[i]) == 0) {
        kept[i] = false;
        ++i;
        continue;
      }
      assumptions.clear();
      for (size_t j = 0; j < cube.size(); ++j)
        if (kept[j] && j != i) assumptions.push_back(init_lits[j]);
      if (!solve(init, true, true)) {
        kept[i] = false;
        init_core.clear();
        init.sat->get_unsat_core(init_core);
        have_core = true;
        ++i;
      } else {
        needed[i] = true;
        ++i;
      }
    }
    gen->clear();
    for (size_t j = 0; j < cube.size(); ++j)
      if (kept[j]) gen->push_back(cube[j]);
    *level = k;
  } else {
    *gen = std::move(reduced);
    if (cores) {
      int l = static_cast<int>(depth);
      for (uint64_t j = e; j + 1 <= depth; ++j) {
        if (j < s.act_lits.size() && core.count(-s.act_lits[j]) != 0) {
          l = static_cast<int>(std::min<uint64_t>(j + 1, depth));
          break;
        }
      }
      *level = l;
    } else {
      *level = k;
    }
  }
  return true;
}

bool IC3::is_cex(ProofObligationQueue &queue) { return queue.top()->level == 0; }

bool IC3::rec_block_cube(const Cube &bad, int k)
{
  TimeKeeper tk(&rec_block_cube_time);
  std::vector<std::unique_ptr<ProofObligation>> obligations;
  std::vector<std::unique_ptr<Cube>> cubes;
  cubes.push_back(std::make_unique<Cube>(bad));
  obligations.push_back(std::make_unique<ProofObligation>(cubes.back().get(), k, 1));
  ProofObligationQueue queue;
  queue.push(obligations.back().get());
  int32_t stamp = 2;
  bool first = true;
  while (!queue.empty()) {
    if (progress_count == 200) {
      progress_count = 0;
      print_frames(0);
    } else {
      ++progress_count;
    }
    if (reset_threshold != 0 && depth != 0) {
      for (uint64_t i = 0; i < depth; ++i) {
        IC3Solver &s = frame_solver(i);
        if (s.num_temp >= reset_threshold) reset_trans_solver(s, i);
      }
    }
    if (is_cex(queue)) {
      if (verbosity > 1) say("found counterexample");
      if (!cex_complete) {
        cex_trace.clear();
        const ProofObligation *o = queue.top();
        AigList step0 = *o->cube;
        step0.insert(step0.end(), o->inputs.begin(), o->inputs.end());
        cex_trace.push_back(step0);
        for (const ProofObligation *p = o->parent; p != nullptr; p = p->parent) cex_trace.push_back(p->inputs);
      }
      return false;
    }
    // A subclass may drop the chain (and empty the queue) instead.
    if (queue.empty()) break;
    ProofObligation *top = queue.top();
    if (!first && is_blocked(*top->cube, top->level)) {
      if (verbosity > 1)
        say("cube of size " + std::to_string(top->cube->size()) + " at depth " + std::to_string(top->level) +
            " is already blocked, dequeuing");
      queue.pop();
      continue;
    }
    first = false;
    cubes.push_back(std::make_unique<Cube>());
    Cube &g = *cubes.back();
    int l = 0;
    Cube inputs;
    if (try_blocking(*top->cube, top->level, &g, &l, true, &inputs)) {
      queue.pop();
      generalize_and_push_forward(g, l);
      add_blocked_cube(g, l);
      if (!opts.ic3_stack && top->level < static_cast<int>(depth)) {
        obligations.push_back(std::make_unique<ProofObligation>(top->cube, top->level + 1, stamp++));
        obligations.back()->parent = top->parent;
        obligations.back()->inputs = top->inputs;
        queue.push(obligations.back().get());
      }
    } else {
      if (verbosity > 1)
        say("enqueuing proof obligation for cube of size " + std::to_string(g.size()) + " at depth " +
            std::to_string(top->level - 1));
      obligations.push_back(std::make_unique<ProofObligation>(&g, top->level - 1, stamp++));
      obligations.back()->parent = top;
      obligations.back()->inputs = std::move(inputs);
      queue.push(obligations.back().get());
    }
  }
  return true;
}

bool IC3::is_blocked(const Cube &cube, int level)
{
  const FrameCube f(cube);
  for (uint64_t i = static_cast<uint64_t>(std::max(level, 0)); i <= depth; ++i)
    for (const FrameCube &c : frames[i])
      if (c.active && c.subsumes(f)) return true;
  return false;
}

void IC3::add_blocked_cube(const Cube &cube, int k)
{
  ++num_added_cubes;
  const FrameCube f(cube);
  for (uint64_t i = 1; i <= static_cast<uint64_t>(k); ++i) {
    for (FrameCube &c : frames[i]) {
      if (!c.active || !f.subsumes(c)) continue;
      c.active = false;
      ++num_subsumed_cubes;
      ++inactive_counts[i];
      for (uint64_t j = i; j <= depth; ++j) ++frame_solver(j).num_temp;
      for (AigLit l : c.lits) activity[aig_regular(l)] -= 1;
    }
    if (frame_gc && 2 * inactive_counts[i] >= frames[i].size()) gc_frame(i);
  }
  add_frame_clause(k, f);
}

void IC3::add_frame_clause(int k, const FrameCube &f)
{
  const uint64_t fk = static_cast<uint64_t>(k);
  frames[fk].push_back(f);
  for (size_t i = 1; i + 1 < solvers.size(); ++i)
    if (solvers[i].first_frame <= fk) {
      add_cube_as_clause(solvers[i], f.lits, -solvers[i].act_lits[fk]);
      for (AigLit l : f.lits) add_base_decision(solvers[i], l);
    }
  if (fk == depth) {
    prop_solver_unused = false;
    add_cube_as_clause(solvers.back(), f.lits, -solvers.back().act_lits[0]);
  }
  for (AigLit l : f.lits) activity[aig_regular(l)] += 1;
}

void IC3::gc_frame(unsigned long i)
{
  ++num_gc_frame;
  Frame &fr = frames[i];
  fr.erase(std::remove_if(fr.begin(), fr.end(), [](const FrameCube &c) { return !c.active; }), fr.end());
  inactive_counts[i] = 0;
}

void IC3::push_forward(Cube &cube, int &level)
{
  while (level < static_cast<int>(depth) - 1) {
    Cube g;
    int l = 0;
    if (!try_blocking(cube, level + 1, &g, &l, false, nullptr)) break;
    if (verbosity > 1)
      say("pushed forward from size " + std::to_string(cube.size()) + " at depth " + std::to_string(level) +
          " to size " + std::to_string(g.size()) + " at depth " + std::to_string(l));
    cube = std::move(g);
    level = l;
  }
}

bool IC3::propagate_blocked_cubes()
{
  TimeKeeper tk(&propagate_forward_time);
  if (verbosity > 1) say("forward propagation");
  if (depth < 2) return false;
  for (uint64_t i = 2; i - 1 < depth; ++i) {
    std::vector<std::pair<Cube, int>> kept;
    // Copies: blocking below may grow the frames.
    const Frame prev = frames[i - 1];
    for (const FrameCube &c : prev) {
      if (!c.active) continue;
      Cube g;
      int l = 0;
      if (try_blocking(c.lits, static_cast<int>(i), &g, &l, false, nullptr)) kept.emplace_back(std::move(g), l);
    }
    if (!kept.empty()) {
      if (verbosity > 1)
        say("propagating " + std::to_string(kept.size()) + "/" + std::to_string(frames[i - 1].size()) +
            " cubes from " + std::to_string(i - 1) + " to " + std::to_string(i));
      for (const auto &p : kept) add_blocked_cube(p.first, p.second);
    }
    if (inactive_counts[i - 1] >= frames[i - 1].size()) return true;
  }
  return false;
}

void IC3::print_frames(unsigned long n)
{
  if (verbosity <= 0) return;
  std::ostringstream line;
  if (n == 0)
    line << " ... :";
  else
    line << std::setw(4) << n << " :";
  for (uint64_t i = 1; i <= depth; ++i) line << " " << (frames[i].size() - inactive_counts[i]);
  if (prop_kind() == Property::LIVENESS) line << " (" << klive.k << ")";
  std::cout << line.str();
  print_frames_extra();
  std::cout << std::endl;
}

int32_t IC3::prove()
{
  TimeKeeper tk(&prove_time);
  const bool live = prop_kind() == Property::LIVENESS;
  initialize();
  new_frame();
  while (!check_init()) {
    int r = 0;
    if (live) r = extend_k_liveness();
    if (r == -1) return 2;
    if (r == 0) {
      if (verbosity > 1) say("property violated by initial states");
      return 0;
    }
  }
  if (search_bound_cb != nullptr) (*search_bound_cb)(unroll_depth());
  new_frame();
  for (const Cube &c : initial_cubes) add_frame_clause(1, FrameCube(c));
  for (;;) {
    if (opts.maxdepth != 0 && static_cast<int64_t>(opts.maxdepth) < static_cast<int64_t>(depth)) return 2;
    Cube c;
    if (get_bad_cube(&c)) {
      if (verbosity > 1) say("got bad cube of size " + std::to_string(c.size()) + " at depth " + std::to_string(depth));
      if (!rec_block_cube(c, static_cast<int>(depth))) {
        if (!live) return 0;
        const int r = extend_k_liveness();
        if (r == 0) return 0;
        if (r == -1) return 2;
      }
    } else {
      if (verbosity > 1) say("current frame satisfies the property, propagate forward");
      progress_count = 0;
      if (search_bound_cb != nullptr) (*search_bound_cb)(static_cast<int32_t>(depth) + unroll_depth());
      new_frame();
      const bool done = propagate_blocked_cubes();
      print_frames(depth);
      if (done) return 1;
    }
  }
}

// ---- generalisation ----

void IC3::generalize_model(int frame, const Cube &latches, const Cube &inputs, const Cube *successor, Cube *out)
{
  TimeKeeper tk(&generalize_model_time);
  if (cube_gen) {
    assumptions.clear();
    IC3Solver *sp;
    if (successor != nullptr) {
      sp = &frame_solver(static_cast<unsigned long>(frame));
      for (SatLit a : sp->act_lits) assumptions.push_back(-a);
      sp->sat->push();
      // States on which the constraint fails under these inputs are no
      // predecessors: lifting must keep the constraint as well.
      const SatLit c = sp->constraint_act != satLit_Undef ? -sp->cnf->clausify(model->constraint()) : satLit_Undef;
      add_cube_as_clause(*sp, *successor, c);
      ++sp->num_temp;
    } else {
      sp = &get_prop_solver(false);
    }
    IC3Solver &s = *sp;
    const size_t base = assumptions.size();
    const int maxfail = std::max(opts.ic3_cubegen_maxfail, 1);
    const int maxiter = std::max(opts.ic3_cubegen_maxiter, 1);
    Cube cur = latches;
    int fails = 0;
    SatLitSet core;
    for (int r = 0;; ++r) {
      assumptions.resize(base);
      for (AigLit l : inputs) {
        const SatLit x = s.cnf->lookup(l);
        if (x != satLit_Undef) assumptions.push_back(x);
      }
      for (AigLit l : cur) assumptions.push_back(s.cnf->clausify(l));
      if (solve(s, false, false)) break;
      core.clear();
      s.sat->get_unsat_core(core);
      Cube smaller;
      for (AigLit l : cur)
        if (core.count(-s.cnf->lookup(l)) != 0) smaller.push_back(l);
      if (smaller.size() >= cur.size()) ++fails;
      cur.swap(smaller);
      if (fails >= maxfail || r + 1 >= maxiter) break;
    }
    if (successor != nullptr) s.sat->pop();
    if (successor == nullptr) keep_constraint_support(latches, false, cur);
    std::sort(cur.begin(), cur.end(), cube_lt);
    *out = std::move(cur);
    return;
  }
  Cube cur;
  if (successor != nullptr) {
    coi_set.clear();
    for (AigLit l : *successor)
      for (AigLit v : coi.get_trans_coi(aig_regular(l))) coi_set.insert(v);
    for (AigLit l : latches)
      if (coi_set.count(aig_regular(l)) != 0) cur.push_back(l);
    keep_constraint_support(latches, true, cur);
  } else {
    cur = latches;
  }
  *out = std::move(cur);
}

void IC3::keep_constraint_support(const Cube &latches, bool one_step, Cube &cube)
{
  // The lifting queries hold the constraint as a clause, so a lifted cube
  // may contain states on which it fails under the model's inputs; such
  // states are no predecessors, and an initial one among them would be
  // blocked. Keeping the model's values of the latches the constraint
  // reads makes it hold on every state of the cube.
  const AigLit c = model->constraint();
  if (c == model->aig_manager->aig_true()) return;
  const int last = one_step ? 0 : unroll_depth();
  std::unordered_set<AigLit> support;
  for (int t = 0; t <= last; ++t)
    for (AigLit v : coi.get_trans_coi(aig_regular(unroller->unroll(c, t))))
      if (model->is_statevar(v)) support.insert(v);
  std::unordered_set<AigLit> have;
  for (AigLit l : cube) have.insert(aig_regular(l));
  for (AigLit l : latches)
    if (support.count(aig_regular(l)) != 0 && have.count(aig_regular(l)) == 0) cube.push_back(l);
}

void IC3::generalize_and_push_forward(Cube &cube, int &level)
{
  TimeKeeper tk(&generalize_and_push_time);
  if (opts.ic3_indgen_mic) {
    if (opts.ic3_indgen_mic_iter) {
      Cube copy = cube;
      generalize_iter(copy, level);
      push_forward(copy, level);
      add_blocked_cube(copy, level);
    }
    generalize_mic(cube, level, 0);
  } else {
    generalize_iter(cube, level);
  }
  push_forward(cube, level);
}

void IC3::generalize_iter(Cube &cube, int &level)
{
  Cube order;
  order_cube(cube, order);
  const size_t n = order.size();
  if (opts.ic3_indgen_mic_up >= 0 && n > 0) {
    Cube fixed, p;
    SatLitSet core;
    assumptions.clear();
    implicate_rec(solvers[0], fixed, order, order, p, core);
    std::sort(p.begin(), p.end(), cube_lt);
    for (AigLit l : p) mark(l) |= 1;
  }
  if (n > 0 && cube.size() >= 2) {
    size_t i = 0, start = 0;
    while (i < n && cube.size() >= 2) {
      const size_t pos = (i + start) % n;
      const AigLit lit = order[pos];
      if (mark(lit) != 0 || !contains(cube, lit)) {
        ++i;
        continue;
      }
      Cube cand = without(cube, lit);
      if (is_initial(cand)) {
        mark(lit) |= 1;
        ++i;
        continue;
      }
      int l = 0;
      if (try_blocking(cand, level, &cand, &l, false, nullptr)) {
        cube = std::move(cand);
        level = l;
        if (opts.ic3_indgen_iter_single) {
          ++i;
        } else {
          i = 1;
          start = pos;
        }
      } else {
        ++i;
      }
    }
  }
  for (AigLit l : order) mark(l) = 0;
}

void IC3::generalize_mic(Cube &cube, int &level, int depth_)
{
  up(cube, level);
  Cube order;
  order_cube(cube, order);
  const uint8_t bit = static_cast<uint8_t>(1u << (depth_ % 32));
  if (opts.ic3_indgen_mic_up == 0) {
    Cube p;
    implicate_init(order, p);
    for (AigLit l : p) mark(l) |= bit;
  }
  size_t pos = 0;
  int fails = 0;
  while (cube.size() >= 2 && pos < order.size()) {
    const AigLit lit = order[pos];
    if (!contains(cube, lit)) {
      ++pos;
      continue;
    }
    Cube cand = without(cube, lit);
    ++num_mic_down_calls;
    bool ok;
    if (opts.ic3_indgen_mic_ctg) {
      ok = do_ctg_down(cand, level, depth_, 3, 0);
    } else {
      int l = level;
      ok = do_ctg_down(cand, l, 0, 0, -1);
    }
    if (ok) {
      ++num_mic_down_good;
      cube = std::move(cand);
      up(cube, level);
      fails = 0;
    } else {
      mark(lit) |= bit;
      ++fails;
      ++pos;
      if (opts.ic3_indgen_mic_down != 0 && fails == opts.ic3_indgen_mic_down) {
        ++num_mic_abort;
        break;
      }
    }
  }
  for (AigLit l : order) mark(l) &= static_cast<uint8_t>(~bit);
}

bool IC3::do_ctg_down(Cube &cand, int &level, int depth_, int max_ctgs, int max_ctg_depth)
{
  const uint8_t bit = static_cast<uint8_t>(1u << (depth_ % 32));
  int ctgs = 0;
  for (;;) {
    if (is_initial(cand)) return false;
    const bool saved_gen = cube_gen;
    const int32_t saved_iter = opts.ic3_cubegen_maxiter;
    cube_gen = opts.ic3_indgen_mic_cubegen || (ctgs < max_ctgs && max_ctg_depth >= depth_ && level > 0);
    opts.ic3_cubegen_maxiter = 1;
    Cube cti;
    int l = 0;
    bool blocked;
    try {
      blocked = try_blocking(cand, level, &cti, &l, true, nullptr);
    } catch (...) {
      cube_gen = saved_gen;
      opts.ic3_cubegen_maxiter = saved_iter;
      throw;
    }
    cube_gen = saved_gen;
    opts.ic3_cubegen_maxiter = saved_iter;
    if (blocked) {
      cand = std::move(cti);
      level = l;
      return true;
    }
    if (max_ctg_depth < depth_) return false;
    if (ctgs < max_ctgs && level > 1) {
      TimeKeeper tk(&ctg_time);
      Cube g;
      int cl = 0;
      if (!is_initial(cti) && try_blocking(cti, level - 1, &g, &cl, false, nullptr)) {
        ++num_added_ctgs;
        push_forward(g, cl);
        generalize_mic(g, cl, depth_ + 1);
        add_blocked_cube(g, cl);
        ++ctgs;
        continue;
      }
    }
    // Join: keep the literals of cand that the predecessor shares.
    Cube joined;
    bool dropped = false;
    for (AigLit x : cand) {
      if (contains(cti, x)) {
        joined.push_back(x);
        continue;
      }
      dropped = true;
      if ((mark(x) & bit) != 0) return false;
    }
    // Nothing to drop (possible without relative induction): no progress.
    if (!dropped) return false;
    cand.swap(joined);
    ctgs = 0;
  }
}

void IC3::up(Cube &cube, int level)
{
  const int32_t t = opts.ic3_indgen_mic_up;
  if (t < 1 || cube.size() < static_cast<size_t>(t)) return;
  ++num_mic_up_calls;
  TimeKeeper tk(&mic_up_time);
  assumptions.clear();
  Cube fixed, seed;
  SatLitSet core;
  implicate_rec(solvers[0], fixed, cube, cube, seed, core);
  std::sort(seed.begin(), seed.end(), cube_lt);
  Cube r;
  for (;;) {
    r.clear();
    implicate(seed, cube, level, r);
    if (r.size() == seed.size()) break;
    seed = r;
  }
  if (r.size() < cube.size()) ++num_mic_up_good;
  cube = r;
}

void IC3::implicate(const Cube &seed, const Cube &cube, int level, Cube &out)
{
  const unsigned long e = static_cast<unsigned long>(level - 1);
  IC3Solver &s = frame_solver(e);
  assumptions.clear();
  add_frame_assumptions(s, e);
  s.sat->push();
  add_cube_as_clause(s, seed, satLit_Undef);
  ++s.num_temp;
  Cube seed_next;
  get_next(seed, &seed_next, level);
  out = seed;
  std::sort(out.begin(), out.end(), cube_lt);
  Cube rest;
  for (AigLit l : cube)
    if (!contains(out, l)) rest.push_back(l);
  if (!rest.empty()) {
    const size_t act_part = assumptions.size();
    for (AigLit l : seed_next) assumptions.push_back(s.cnf->clausify(l));
    if (solve(s, false, false)) {
      assumptions.resize(act_part);
      Cube rest_next;
      get_next(rest, &rest_next, level);
      SatLitSet core;
      implicate_rec(s, seed_next, rest, rest_next, out, core);
    }
  }
  s.sat->pop();
}

void IC3::implicate_init(const Cube &cube, Cube &out)
{
  assumptions.clear();
  out.clear();
  if (cube.empty()) return;
  Cube fixed;
  SatLitSet core;
  implicate_rec(solvers[0], fixed, cube, cube, out, core);
  std::sort(out.begin(), out.end(), cube_lt);
}

void IC3::implicate_rec(IC3Solver &s, Cube &fixed, const Cube &cands, const Cube &query, Cube &out,
                        SatLitSet &core)
{
  if (cands.empty()) return;
  if (cands.size() == 1) {
    out.push_back(cands[0]);
    return;
  }
  Cube c1, q1, c2, q2;
  for (size_t i = 0; i < cands.size(); ++i) {
    if (i % 2 == 1) {
      c1.push_back(cands[i]);
      q1.push_back(query[i]);
    } else {
      c2.push_back(cands[i]);
      q2.push_back(query[i]);
    }
  }
  const size_t base = assumptions.size();
  for (AigLit l : fixed) assumptions.push_back(s.cnf->clausify(l));
  const size_t after_fixed = assumptions.size();
  for (AigLit l : q1) assumptions.push_back(s.cnf->clausify(l));
  const bool cores = opts.ic3_indgen_core;
  auto narrow = [&](Cube &c, Cube &q) {
    assumptions.resize(base);
    if (cores) {
      core.clear();
      s.sat->get_unsat_core(core);
      implicate_filter(core, s, fixed, nullptr);
      implicate_filter(core, s, q, &c);
    }
    if (!c.empty()) implicate_rec(s, fixed, c, q, out, core);
  };
  if (!solve(s, false, false)) {
    narrow(c1, q1);
    return;
  }
  assumptions.resize(after_fixed);
  for (AigLit l : q2) assumptions.push_back(s.cnf->clausify(l));
  if (!solve(s, false, false)) {
    narrow(c2, q2);
    return;
  }
  assumptions.resize(base);
  const size_t fixed_before = fixed.size();
  fixed.insert(fixed.end(), q2.begin(), q2.end());
  const size_t out_before = out.size();
  implicate_rec(s, fixed, c1, q1, out, core);
  // The recursion may have shortened the list; drop what is left of q2.
  {
    Cube kept;
    for (size_t i = 0; i < fixed.size(); ++i)
      if (i < fixed_before || !contains(q2, fixed[i])) kept.push_back(fixed[i]);
    fixed.swap(kept);
  }
  for (size_t i = out_before; i < out.size(); ++i) {
    auto it = std::find(c1.begin(), c1.end(), out[i]);
    if (it != c1.end()) fixed.push_back(q1[static_cast<size_t>(it - c1.begin())]);
  }
  implicate_rec(s, fixed, c2, q2, out, core);
}

void IC3::implicate_filter(const SatLitSet &core, IC3Solver &s, Cube &list, Cube *companion)
{
  size_t k = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const SatLit x = s.cnf->lookup(list[i]);
    if (x == satLit_Undef || core.count(-x) == 0) continue;
    list[k] = list[i];
    if (companion != nullptr) (*companion)[k] = (*companion)[i];
    ++k;
  }
  list.resize(k);
  if (companion != nullptr) companion->resize(k);
}

// ---- k-liveness ----

bool IC3::is_liveness_cex()
{
  if (!opts.ic3_klive_bmc || !live_bmc) return false;
  while (static_cast<int64_t>(live_bmc->bound) < static_cast<int64_t>(depth) + unroll_depth()) {
    if (live_bmc->prove_step() == 0) {
      std::vector<AigList> t;
      const int32_t loop = live_bmc->get_counterexample_trace(&t);
      // The complement's literals name variables of its own copy.
      cex_trace.clear();
      for (const AigList &step : t) {
        cex_trace.emplace_back();
        for (AigLit l : step) {
          const AigLit v = model->aig_manager->aig_var(aig_var_index(l));
          cex_trace.back().push_back(aig_sign(l) ? aig_not(v) : v);
        }
        std::sort(cex_trace.back().begin(), cex_trace.back().end(), cube_lt);
      }
      cex_loop = loop;
      cex_complete = true;
      return true;
    }
  }
  return false;
}

int IC3::extend_k_liveness()
{
  prop_solver_unused = false;
  if (is_liveness_cex()) {
    if (verbosity > 1) say("found lasso-shape cex for liveness property " + std::to_string(prop_index));
    return 0;
  }
  cex_complete = false;
  if (opts.ic3_klive_max < 1 || klive.k < opts.ic3_klive_max) {
    if (verbosity > 1)
      say("extending k counter for liveness property " + std::to_string(prop_index) + " to " +
          std::to_string(klive.k + 1));
    const AigLit v = klive.increment(model);
    for (size_t i = 0; i < solvers.size(); ++i) {
      IC3Solver &s = solvers[i];
      TimeKeeper tk(&clausify_time);
      s.sat->set_frozen(std::abs(s.cnf->clausify(v)), true);
      if (i != 0 && i + 1 != solvers.size())
        s.sat->set_frozen(std::abs(s.cnf->clausify(model->next_value(v))), true);
      if (s.first_frame == 0) {
        const SatLit c = s.cnf->clausify(model->init_formula(v));
        if (i == 0)
          s.sat->add_clause(std::vector<SatLit>{c});
        else
          s.sat->add_clause(-s.act_lits[0], c);
      }
    }
    IC3Solver &p = solvers.back();
    build_prop_solver(p);
    send_frame(p, frames[depth], p.act_lits[0]);
    p.cnf->gc();
    return 1;
  }
  if (verbosity > 1)
    say("reached bound on k counter for liveness property " + std::to_string(prop_index) + ": " +
        std::to_string(opts.ic3_klive_max));
  return -1;
}

// ---- counterexamples, invariants, statistics ----

unsigned long IC3::build_init_cex(IC3Solver &s, unsigned long k)
{
  cex_trace.clear();
  for (unsigned long t = 0; t <= k; ++t) {
    AigList step;
    auto read = [&](AigLit v) {
      const SatLit x = s.cnf->lookup(unroller->unroll(v, static_cast<int>(t)));
      if (x == satLit_Undef) return;
      const SatValue val = s.sat->get_model_value(x);
      if (val == SatValue_True)
        step.push_back(v);
      else if (val == SatValue_False)
        step.push_back(aig_not(v));
    };
    for (AigLit v : model->statevars()) read(v);
    for (AigLit v : model->inputs()) read(v);
    std::sort(step.begin(), step.end(), cube_lt);
    cex_trace.push_back(std::move(step));
  }
  cex_complete = true;
  cex_loop = -1;
  return k + 1;
}

int32_t IC3::get_counterexample_trace(std::vector<AigList> *trace)
{
  if (cex_trace.empty()) return -2;
  if (cex_complete) {
    *trace = cex_trace;
    return cex_loop;
  }
  const AigList &sv = model->statevars();
  const AigList &in = model->inputs();
  AigManager &m = *model->aig_manager;
  std::unordered_map<AigLit, xbool::value> step0;
  for (AigLit l : cex_trace[0]) step0[aig_regular(l)] = aig_sign(l) ? xbool::F : xbool::T;
  std::vector<xbool::value> state(sv.size()), inputs(in.size());
  for (size_t i = 0; i < sv.size(); ++i) {
    auto it = step0.find(sv[i]);
    const AigLit iv = model->init_value(sv[i]);
    state[i] = it != step0.end() ? it->second : iv == m.aig_false() ? xbool::F : iv == m.aig_true() ? xbool::T : xbool::X;
  }
  for (size_t i = 0; i < in.size(); ++i) {
    auto it = step0.find(in[i]);
    inputs[i] = it != step0.end() ? it->second : xbool::X;
  }
  ModelSim sim(model);
  sim.init(state, inputs);
  std::vector<AigList> out;
  for (size_t w = 0; w < cex_trace.size(); ++w) {
    AigList step;
    for (size_t i = 0; i < sv.size(); ++i) {
      const xbool::value v = sim.cur_state[i];
      if (v != xbool::X) step.push_back(v == xbool::T ? sv[i] : aig_not(sv[i]));
    }
    std::unordered_map<AigLit, xbool::value> given;
    for (AigLit l : cex_trace[w]) {
      if (w == 0 && !model->is_inputvar(aig_regular(l))) continue;
      step.push_back(l);
      given[aig_regular(l)] = aig_sign(l) ? xbool::F : xbool::T;
    }
    std::sort(step.begin(), step.end(), cube_lt);
    out.push_back(std::move(step));
    for (size_t i = 0; i < in.size(); ++i) {
      auto it = given.find(in[i]);
      inputs[i] = it != given.end() ? it->second : xbool::X;
    }
    sim.step(inputs);
  }
  // The tail: from the simulated bad state to the violation, by SAT.
  sat_factory = SatSolverFactory::get(opts.solver);
  if (sat_factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  ModelUnroll tu(model, false);
  const AigLit c = model->constraint();
  std::unique_ptr<TempSolver> tmp;
  int t = 0;
  bool found = false;
  // With relative induction the tail first looks for the violation at u
  // with the property held before it. The lifted bad cube also holds
  // states that violate the property earlier under the lifting's inputs,
  // and the simulated state can be one of them: then nothing violates at
  // u, and the first violating time from 0 is searched instead.
  const int first_start = opts.ic3_relind ? unroll_depth() : 0;
  for (int start = first_start; !found && start >= 0; start = start > 0 ? 0 : -1) {
    tmp = std::make_unique<TempSolver>();
    {
      const CnfAlgoOff plain(opts);
      reset_solver(tmp->s);
    }
    IC3Solver &ts = tmp->s;
    for (AigLit l : out.back())
      if (model->is_statevar(aig_regular(l))) ts.sat->add_clause(std::vector<SatLit>{ts.cnf->clausify(tu.unroll(l, 0))});
    // As in check_init: the constraint holds up to the violating time only.
    if (c != m.aig_true())
      for (int k = 0; k < start; ++k) ts.sat->add_clause(std::vector<SatLit>{ts.cnf->clausify(tu.unroll(c, k))});
    for (t = start; t <= unroll_depth(); ++t) {
      if (c != m.aig_true()) ts.sat->add_clause(std::vector<SatLit>{ts.cnf->clausify(tu.unroll(c, t))});
      const SatLit p = get_prop(ts, tu, t, true);
      if (ts.sat->solve(std::vector<SatLit>{-p})) {
        found = true;
        break;
      }
    }
  }
  // No violation within the unrolling from that state: a trace completed
  // from the last model would violate nothing.
  if (!found) return -2;
  IC3Solver &ts = tmp->s;
  out.pop_back();
  for (int k = 0; k <= t; ++k) {
    AigList step;
    auto read = [&](AigLit v) {
      const SatLit x = ts.cnf->lookup(tu.unroll(v, k));
      if (x == satLit_Undef) return;
      const SatValue val = ts.sat->get_model_value(x);
      if (val == SatValue_True)
        step.push_back(v);
      else if (val == SatValue_False)
        step.push_back(aig_not(v));
    };
    for (AigLit v : sv) read(v);
    for (AigLit v : in) read(v);
    std::sort(step.begin(), step.end(), cube_lt);
    out.push_back(std::move(step));
  }
  *trace = std::move(out);
  cex_loop = -1;
  return -1;
}

bool IC3::get_final_invariant(std::vector<AigList> *clauses)
{
  if (!cex_trace.empty()) return false;
  if (frames.size() >= 2) {
    size_t i = 1;
    while (i < frames.size() && frames[i].size() > inactive_counts[i]) ++i;
    for (size_t j = i + 1; j < frames.size(); ++j)
      for (const FrameCube &c : frames[j]) {
        if (!c.active) continue;
        AigList cl;
        for (AigLit l : c.lits) cl.push_back(aig_not(l));
        clauses->push_back(std::move(cl));
      }
  }
  if (unroll_depth() > 0) {
    sat_factory = SatSolverFactory::get(opts.solver);
    if (sat_factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
    bool incomplete;
    {
      TempSolver tmp;
      {
        const CnfAlgoOff plain(opts);
        reset_solver(tmp.s);
      }
      std::vector<SatLit> cl;
      for (const AigList &c : *clauses) {
        cl.clear();
        for (AigLit l : c) cl.push_back(tmp.s.cnf->clausify(l));
        tmp.s.sat->add_clause(cl);
      }
      if (model->constraint() != model->aig_manager->aig_true())
        tmp.s.sat->add_clause(std::vector<SatLit>{tmp.s.cnf->clausify(model->constraint())});
      tmp.s.sat->add_clause(std::vector<SatLit>{-tmp.s.cnf->clausify(prop_aig())});
      incomplete = tmp.s.sat->solve(std::vector<SatLit>{});
    }
    if (incomplete) {
      if (verbosity != 0) say("completing final invariant with sub-IC3 call...");
      // The property holds, so the nested run ends with a proof unless a
      // bound stops it: it gets none, and what it leaves without a proof
      // is no invariant.
      Options so = opts;
      so.verb = 0;
      so.ic3_unroll = 0;
      so.maxdepth = 0;
      IC3 sub(so, model, prop_index);
      sub.set_initial_clauses(*clauses);
      const int32_t r = sub.prove();
      clauses->clear();
      if (r != 1) return false;
      return sub.get_final_invariant(clauses);
    }
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> IC3::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s;
  auto num = [&](const char *name, uint64_t v) { s.emplace_back(name, std::to_string(v)); };
  auto tm = [&](const char *name, double v) { s.emplace_back(name, fixed3(v)); };
  if (prop_kind() == Property::LIVENESS) num("live_reached_k", static_cast<uint64_t>(klive.k));
  num("num_solve_calls", num_solve_calls);
  num("num_solve_sat_calls", num_solve_sat_calls);
  num("num_solve_unsat_calls", num_solve_unsat_calls);
  if (num_solve_calls != 0) {
    if (opts.ic3_sat_approx != 0) {
      num("num_solve_approx_calls", num_solve_approx_calls);
      num("num_solve_approx_unsat_calls", num_solve_approx_unsat_calls);
    }
    num("num_solve_conflicts", num_solve_conflicts);
    num("num_solve_decisions", num_solve_decisions);
    num("num_solve_propagations", num_solve_propagations);
    auto avg = [&](uint64_t total) { return (total + num_solve_calls - 1) / num_solve_calls; };
    num("avg_solve_conflicts", avg(num_solve_conflicts));
    num("avg_solve_decisions", avg(num_solve_decisions));
    num("avg_solve_propagations", avg(num_solve_propagations));
    if (opts.ic3_sat_approx != 0) {
      num("avg_solve_unsat_decisions", static_cast<uint64_t>(unsat_decisions_mean));
      const double d = num_solve_unsat_calls < 2 ? 1.0 : static_cast<double>(num_solve_unsat_calls - 1);
      num("stddev_solve_unsat_decisions", static_cast<uint64_t>(std::sqrt(unsat_decisions_sqdev / d)));
    }
  }
  num("num_added_cubes", num_added_cubes);
  num("num_subsumed_cubes", num_subsumed_cubes);
  if (opts.ic3_indgen_mic) {
    num("num_mic_down_calls", num_mic_down_calls);
    num("num_mic_down_good", num_mic_down_good);
    if (opts.ic3_indgen_mic_up != 0) {
      num("num_mic_up_calls", num_mic_up_calls);
      num("num_mic_up_good", num_mic_up_good);
    }
    if (opts.ic3_indgen_mic_down > 0) num("num_mic_abort", num_mic_abort);
    if (opts.ic3_indgen_mic_ctg) num("num_added_ctgs", num_added_ctgs);
  }
  num("num_gc_frame", num_gc_frame);
  num("num_reset", num_reset);
  num("num_try_blocking", num_try_blocking);
  tm("get_bad_cube_time", get_bad_cube_time);
  tm("rec_block_cube_time", rec_block_cube_time);
  tm("propagate_forward_time", propagate_forward_time);
  tm("generalize_model_time", generalize_model_time);
  tm("generalize_and_push_time", generalize_and_push_time);
  if (opts.ic3_indgen_mic && opts.ic3_indgen_mic_up != 0) tm("mic_up_time", mic_up_time);
  if (opts.ic3_indgen_mic && opts.ic3_indgen_mic_ctg) tm("ctg_time", ctg_time);
  tm("try_blocking_time", try_blocking_time);
  tm("reset_time", reset_time);
  tm("clausify_time", clausify_time);
  if (opts.sat_preproc) tm("preprocess_time", preprocess_time);
  tm("solve_time", solve_time);
  tm("solve_sat_time", solve_sat_time);
  tm("solve_unsat_time", solve_unsat_time);
  tm("prove_time", prove_time);
  num("memory_used_mb", get_mem_used_bytes() >> 20);
  return s;
}

}  // namespace pelkor
