/*
 * Searches for a counterexample by growing one SAT formula frame by frame and solving it under
 * assumptions. BmcCnfUnroll supplies the frames either from time-indexed AIG copies through a
 * single converter, or by copying a clause template of the transition relation and starting a
 * fresh converter per frame. BMC calls get_init once, then at a bound get_target, the solver,
 * get_trans and next, in that order. Status stays 2 while the question is open and becomes 0 on a
 * hit, when the trace is read from the solver's model.
 */
#include "pelkor/bmc.h"

#include <cstdio>
#include <cstdlib>

#include "pelkor/miscutils.h"

namespace pelkor {

BmcCnfUnroll::BmcCnfUnroll(Model *m, SatSolver *s, bool incr, bool simple)
    : model(m), solver(s), incremental(incr), simple_cnf(simple)
{
  // One converter serves the whole run here and freezes the variables it makes, as later frames
  // may refer to nodes of earlier ones. The incremental mode gets its first converter in get_init.
  if (!incremental) {
    unroll = std::make_unique<ModelUnroll>(model, true);
    conv = std::make_unique<CnfConv>(unroll->target_aig(), solver, simple_cnf, true);
  }
}

BmcCnfUnroll::~BmcCnfUnroll() = default;

// Position k of frame_vars[v] is v's variable in frame k, so get_init and next must open each
// variable exactly once per frame. The label ties the model's own node to that frame.
void BmcCnfUnroll::open_var(AigLit v, SatLit x)
{
  frame_vars[v].push_back(x);
  conv->set_label(v, x);
  solver->set_frozen(x, true);
}

// The clauses say only that g implies the initial-state formulas; they bind once the caller
// asserts g.
SatLit BmcCnfUnroll::get_init()
{
  const SatLit g = solver->new_var();
  if (!incremental) {
    for (AigLit v : model->statevars()) {
      const SatLit c = conv->clausify(unroll->unroll(model->init_formula(v), 0));
      solver->add_clause(-g, c);
    }
    return g;
  }
  conv = std::make_unique<CnfConv>(model->aig_manager, solver, simple_cnf, false);
  frame_vars.resize(model->statevars().size() + model->inputs().size());
  for (AigLit v : model->statevars()) open_var(v, solver->new_var());
  for (AigLit v : model->inputs()) open_var(v, solver->new_var());
  for (AigLit v : model->statevars()) solver->add_clause(-g, conv->clausify(model->init_formula(v)));
  return g;
}

void BmcCnfUnroll::next()
{
  ++frame;
  if (!incremental) {
    conv->gc();
    return;
  }
  // The old converter stays alive until its labels of the next-state literals are read. get_trans
  // put them there, and they become the current state of the new frame, so get_trans must run
  // before next: a fresh variable made here is tied to no transition clause.
  std::unique_ptr<CnfConv> old = std::move(conv);
  conv = std::make_unique<CnfConv>(model->aig_manager, solver, simple_cnf, false);
  for (AigLit v : model->statevars()) {
    SatLit x = old->lookup(model->next(v));
    if (x == satLit_Undef) x = solver->new_var();
    open_var(v, std::abs(x));
  }
  for (AigLit v : model->inputs()) open_var(v, solver->new_var());
}

void BmcCnfUnroll::build_template()
{
  trans_sink = std::make_unique<BmcCnfSink>();
  BmcCnfSink &sink = *trans_sink;
  // Spends number 0, which var_map uses for "none yet" and which has no distinct negation.
  sink.new_var();
  CnfConv tmp(model->aig_manager, &sink, simple_cnf, false);
  auto tvar = [&](AigLit v) {
    int32_t &t = sink.var_map[aig_var_index(v)];
    if (t == 0) t = sink.new_var();
    tmp.set_label(v, t);
  };
  tmpl_next.clear();
  for (AigLit v : model->statevars()) {
    tvar(v);
    tvar(model->next(v));
    tmpl_next.push_back(model->next(v));
  }
  for (AigLit v : model->inputs()) tvar(v);
  const SatLit t = tmp.clausify(model->trans_relation());
  // The unit clause makes every copy of the template assert the transition relation, not just
  // define it.
  sink.clauses.push_back({t});
}

SatLit BmcCnfUnroll::get_trans()
{
  if (!incremental) return satLit_Undef;
  if (!trans_sink) build_template();
  BmcCnfSink &sink = *trans_sink;
  std::fill(sink.rename.begin(), sink.rename.end(), satLit_Undef);
  auto tv = [&](AigLit v) { return sink.var_map.at(aig_var_index(v)); };
  const AigList &sv = model->statevars();
  for (size_t i = 0; i < sv.size(); ++i) {
    sink.rename[static_cast<size_t>(tv(sv[i]))] = frame_vars[sv[i]].back();
    // Converting the next-state literal labels it in this frame's converter, where next() looks it
    // up.
    const SatLit x = std::abs(conv->clausify(tmpl_next[i]));
    solver->set_frozen(x, true);
    sink.rename[static_cast<size_t>(tv(tmpl_next[i]))] = x;
  }
  for (AigLit v : model->inputs()) sink.rename[static_cast<size_t>(tv(v))] = frame_vars[v].back();
  std::vector<SatLit> c;
  for (const std::vector<SatLit> &tc : sink.clauses) {
    c.clear();
    for (SatLit l : tc) {
      // A template variable not renamed above gets a solver variable on first sight and keeps it
      // throughout this copy, since r refers into rename. With 3 renamed to 17 and 5 to 40, the
      // clause (-3 5) becomes (-17 40).
      SatLit &r = sink.rename[static_cast<size_t>(std::abs(l))];
      if (r == satLit_Undef) r = solver->new_var();
      c.push_back(l < 0 ? -r : r);
    }
    solver->add_clause(c);
  }
  return satLit_Undef;
}

SatLit BmcCnfUnroll::get_target(AigLit a)
{
  if (incremental) return conv->clausify(a);
  return conv->clausify(unroll->unroll(a, frame));
}

// In incremental mode k must not exceed the current frame. In the other mode, do_clausify = false
// leaves the solver untouched and gives satLit_Undef for a copy that was not converted.
SatLit BmcCnfUnroll::lit(AigLit v, int32_t k, bool do_clausify)
{
  if (incremental) return frame_vars[v][static_cast<size_t>(k)];
  const AigLit u = unroll->unroll(v, k);
  return do_clausify ? conv->clausify(u) : conv->lookup(u);
}

BMC::BMC(const Options &o, Model *m, size_t idx)
    : opts(o),
      model(m),
      prop_index(idx),
      factory(SatSolverFactory::get(o.solver)),
      solver(Prover::new_satsolver(o, false)),
      assumptions(1, satLit_Undef),
      verbosity(o.verb),
      min_depth(o.bmc_mindepth),
      max_depth(o.maxdepth)
{
  unroller = std::make_unique<BmcCnfUnroll>(model, solver.get(), o.bmc_incr_unroll, o.cnf_algo);
}

// The unroller refers to the solver, so it goes first.
BMC::~BMC() { unroller.reset(); }

bool BMC::is_liveness() const { return model->properties()[prop_index].type == Property::LIVENESS; }

AigLit BMC::prop_target() const { return aig_not(model->properties()[prop_index].lit); }

int32_t BMC::prove() { return do_prove(prop_target(), is_liveness()); }

int32_t BMC::prove_step()
{
  const int32_t k = bound++;
  const bool live = is_liveness();
  const int32_t r = do_prove_step(prop_target(), k, live);
  // After a hit, further calls return 0 without solving while k keeps growing; the first trace is
  // kept because its length belongs to the bound of the hit.
  if (r == 0 && trace.empty()) extract_cex(k, live);
  return r;
}

int32_t BMC::do_prove(AigLit target, bool liveness)
{
  TimeKeeper tk(&prove_time);
  bound = 0;
  // A max_depth below 1 means no limit. The counter advances after a hit too, so a hit at bound 3
  // leaves bound at 4.
  while (max_depth < 1 || bound <= max_depth) {
    if (status != 2) break;
    if (bound >= min_depth && verbosity > 0) {
      std::printf("checking bound %d\n", bound);
      std::fflush(stdout);
    }
    const int32_t r = do_prove_step(target, bound, liveness);
    if (r == 0) extract_cex(bound, liveness);
    ++bound;
  }
  return status;
}

SatLit BMC::frozen_var()
{
  const SatLit v = solver->new_var();
  solver->set_frozen(v, true);
  return v;
}

int32_t BMC::do_prove_step(AigLit target, int32_t k, bool liveness)
{
  if (status != 2) return status;
  const bool preprocessing = opts.sat_preproc && opts.bmc_incr_unroll;
  SatLit t = satLit_Undef;
  {
    TimeKeeper tk(&clausify_time);
    if (k == 0 && !frame0_done) {
      frame0_done = true;
      const SatLit g = unroller->get_init();
      solver->add_clause(std::vector<SatLit>{g});
      if (liveness) init_liveness(target);
    }
    // The invariant constraint must hold in every frame of a trace, the
    // last one included; asserting it here keeps bound k sound even before
    // the transition relation of frame k is added.
    const AigLit c = model->constraint();
    if (c != model->aig_manager->aig_true()) {
      solver->add_clause(std::vector<SatLit>{unroller->get_target(c)});
    }
    assumptions.clear();
    if (!liveness) {
      t = unroller->get_target(target);
      assumptions.push_back(t);
    } else {
      // The first assumption makes frame k equal the saved state. The second holds only if an
      // earlier frame was marked as loop start and the target held after it. Together they close a
      // lasso.
      assumptions.push_back(loop_start.back());
      assumptions.push_back(target_seen);
    }
  }
  if (k >= min_depth) {
    if (solver->solve(assumptions)) {
      status = 0;
      return 0;
    }
    if (callback != nullptr) (*callback)(k);
    // Unsatisfiability showed that the target fails at frame k, so this clause excludes no trace
    // and later bounds can use it.
    if (!liveness) solver->add_clause(std::vector<SatLit>{-t});
  }
  {
    TimeKeeper tk(&clausify_time);
    const SatLit r = unroller->get_trans();
    if (r != satLit_Undef) solver->add_clause(std::vector<SatLit>{r});
    if (!liveness) {
      unroller->next();
    } else {
      step_liveness(target, k);
    }
  }
  // Preprocessing waits until next() has replaced the converter: the literals shared with later
  // frames are frozen, and the interior ones are not mentioned again.
  if (k >= min_depth && preprocessing) {
    TimeKeeper tk(&preprocess_time);
    solver->preprocess();
  }
  status = 2;
  return 2;
}

void BMC::init_liveness(AigLit)
{
  const AigList &sv = model->statevars();
  loop_state.clear();
  for (size_t i = 0; i < sv.size(); ++i) loop_state.push_back(frozen_var());
  const SatLit p0 = frozen_var();
  loop_start.assign(1, p0);
  const SatLit f = unroller->get_target(model->aig_manager->aig_false());
  solver->set_frozen(std::abs(f), true);
  in_loop = target_seen = f;
  for (size_t i = 0; i < sv.size(); ++i) {
    const SatLit x = unroller->lit(sv[i], 0, true);
    solver->set_frozen(std::abs(x), true);
    // The two clauses make p0 imply that frame 0 equals the saved state; nothing forces p0 itself.
    solver->add_clause(std::vector<SatLit>{-p0, -x, loop_state[i]});
    solver->add_clause(std::vector<SatLit>{-p0, x, -loop_state[i]});
  }
}

void BMC::step_liveness(AigLit target, int32_t k)
{
  // The target is converted before next(), while the converter still describes frame k; the states
  // compared below are those of frame k + 1.
  const SatLit f = unroller->get_target(target);
  unroller->next();
  const SatLit g = frozen_var();
  const SatLit e = frozen_var();
  const SatLit d = frozen_var();
  const AigList &sv = model->statevars();
  for (size_t i = 0; i < sv.size(); ++i) {
    const SatLit x = unroller->lit(sv[i], k + 1, true);
    solver->set_frozen(std::abs(x), true);
    solver->add_clause(std::vector<SatLit>{-g, -x, loop_state[i]});
    solver->add_clause(std::vector<SatLit>{-g, x, -loop_state[i]});
  }
  const SatLit L = in_loop, S = target_seen, p = loop_start.back();
  // The clauses define e = L or p, and d = S or (L and f). L is the flag from before this step, so
  // hits count from the frame after the loop start. With a start at frame 2, a hit at 3 and the
  // state repeated at 5, e turns true in step 2, d in step 3, and bound 5 is satisfiable.
  solver->add_clause(std::vector<SatLit>{-L, e});
  solver->add_clause(std::vector<SatLit>{-p, e});
  solver->add_clause(std::vector<SatLit>{-e, L, p});
  solver->add_clause(std::vector<SatLit>{-d, S, L});
  solver->add_clause(std::vector<SatLit>{-d, S, f});
  solver->add_clause(std::vector<SatLit>{d, -S});
  solver->add_clause(std::vector<SatLit>{d, -L, -f});
  loop_start.push_back(g);
  in_loop = e;
  target_seen = d;
}

void BMC::extract_cex(int32_t n, bool liveness)
{
  cex_loop = liveness ? -2 : -1;
  trace.clear();
  // A lasso leaves out frame n, whose state repeats the loop start: for n = 5 and a start at 2 the
  // trace holds frames 0 to 4 and cex_loop is 2.
  const int32_t steps = liveness ? n : n + 1;
  for (int32_t i = 0; i < steps; ++i) {
    trace.emplace_back();
    AigList &step = trace.back();
    auto add = [&](AigLit v) {
      // Looking up without converting adds no clause between the solve and the reading of its
      // model. Variables without a literal or value are skipped, so a step may be partial.
      const SatLit l = unroller->lit(v, i, false);
      if (l == satLit_Undef) return;
      const SatValue val = solver->get_model_value(l);
      if (val == SatValue_False) {
        step.push_back(aig_not(v));
      } else if (val == SatValue_True) {
        step.push_back(v);
      }
    };
    for (AigLit v : model->statevars()) add(v);
    for (AigLit v : model->inputs()) add(v);
    if (liveness && cex_loop == -2 && static_cast<size_t>(i) < loop_start.size() &&
        solver->get_model_value(loop_start[static_cast<size_t>(i)]) == SatValue_True) {
      cex_loop = i;
    }
    sort(step, aig_lt);
  }
}

bool BMC::check_reachable(const AigList &cube)
{
  // An empty cube stays true and matches any state. A false answer covers only the bounds up to
  // max_depth.
  AigLit t = model->aig_manager->aig_true();
  for (AigLit l : cube) t = model->aig_manager->aig_and(t, l);
  return do_prove(t, false) == 0;
}

std::vector<std::pair<std::string, std::string>> BMC::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s;
  s.emplace_back("reached_depth", fixed3(bound));
  s.emplace_back("clausify_time", fixed3(clausify_time));
  if (opts.sat_preproc && opts.bmc_incr_unroll) s.emplace_back("preprocess_time", fixed3(preprocess_time));
  s.emplace_back("prove_time", fixed3(prove_time));
  s.emplace_back("memory_used_mb", fixed3(static_cast<double>(get_mem_used_bytes() >> 20)));
  return s;
}

int32_t BMC::get_counterexample_trace(std::vector<AigList> *out)
{
  if (trace.empty()) return -2;
  *out = trace;
  return cex_loop;
}

}  // namespace pelkor
