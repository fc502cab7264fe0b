#include "pelkor/aic3.h"

#include <cstdlib>
#include <unordered_map>

#include "pelkor/miscutils.h"

namespace pelkor {

namespace {

AigLit iff(AigManager &m, AigLit a, AigLit b)
{
  return m.aig_and(aig_not(m.aig_and(a, aig_not(b))), aig_not(m.aig_and(aig_not(a), b)));
}

// The concrete engine of the IC3-based refinement: quiet, one frame
// solver and no garbage collection of frames, so that the cubes it adds
// stay where the refinement looks for them. It keeps the abstract
// engine's unrolling of the property: the chain ends in a state that
// fails the property within that many steps, and a concrete run that
// looked at the top frame alone would call every such chain spurious
// without learning anything, so the same chain would come back forever.
class RefIC3 : public IC3 {
 public:
  RefIC3(const Options &o, Model *m, uint64_t idx) : IC3(o, m, idx)
  {
    verbosity = 0;
    opts.verb = 0;
    opts.ic3_max_solvers = 1;
    opts.ic3_klive_bmc = false;
    frame_gc = false;
    keep_prop_solver = false;
  }
  ~RefIC3() override = default;

  using IC3::add_blocked_cube;
  using IC3::extend_k_liveness;
  using IC3::initialize;
  using IC3::rec_block_cube;
};

}  // namespace

// The abstraction lives in get_next alone and the property solver is IC3's:
// a hard frame's property solver may serve the next one, as in IC3.
AbsIC3::AbsIC3(const Options &o, Model *m, uint64_t idx) : IC3(o, m, idx) {}

AbsIC3::~AbsIC3() = default;

void AbsIC3::new_frame()
{
  IC3::new_frame();
  if (refinement_vars.empty())
    refinement_vars.emplace_back();
  else
    refinement_vars.push_back(refinement_vars.back());
}

void AbsIC3::get_next(const Cube &cube, Cube *out, int frame)
{
  const std::unordered_set<AigLit> *visible = nullptr;
  if (!refinement_vars.empty()) {
    size_t f = frame < 0 ? 0 : static_cast<size_t>(frame);
    if (f >= refinement_vars.size()) f = refinement_vars.size() - 1;
    visible = &refinement_vars[f];
  }
  for (AigLit l : cube) {
    const AigLit v = aig_regular(l);
    if (visible != nullptr && visible->count(v) != 0) {
      const AigLit n = model->next_value(v);
      out->push_back(aig_sign(l) ? aig_not(n) : n);
    } else {
      out->push_back(model->aig_manager->aig_true());
    }
  }
}

bool AbsIC3::is_cex(ProofObligationQueue &queue)
{
  // A predecessor of a cube whose latches are not visible is lifted to
  // few literals, down to the empty cube, and may meet the initial states
  // above frame 0; blocking it there would cut initial states out of the
  // frames. Such a chain is checked like one that reached frame 0.
  if (queue.top()->level != 0 && !is_initial(*queue.top()->cube)) return false;
  const uint64_t len = queue.top()->length();
  if (len > depth + 1) {
    queue.clear();
    return false;
  }
  if (refine_cex(*queue.top())) {
    queue.clear();
    return false;
  }
  return true;
}

bool AbsIC3::refine_cex(const ProofObligation &o)
{
  // A nested IC3 on a liveness property would add counter stages of its
  // own to the model this engine works on; such chains get the bounded
  // refinement.
  if (opts.aic3_ref_bmc || prop_kind() == Property::LIVENESS) return refine_cex_bmc(o);
  return refine_cex_ic3(o);
}

void AbsIC3::make_visible(AigLit latch, size_t from)
{
  for (size_t i = from; i < refinement_vars.size(); ++i) refinement_vars[i].insert(latch);
}

void AbsIC3::find_cone()
{
  const AigList &sv = model->statevars();
  std::unordered_map<AigLit, size_t> index;
  for (size_t j = 0; j < sv.size(); ++j) index.emplace(sv[j], j);
  in_cone.assign(sv.size(), false);
  AigIdMap<uint8_t> seen;
  AigList stack{aig_regular(prop_aig()), aig_regular(model->constraint())};
  while (!stack.empty()) {
    const AigLit n = stack.back();
    stack.pop_back();
    uint8_t &s = seen[n];
    if (s != 0) continue;
    s = 1;
    if (aig_is_and(n)) {
      stack.push_back(aig_regular(aig_left(n)));
      stack.push_back(aig_regular(aig_right(n)));
      continue;
    }
    auto it = index.find(n);
    if (it == index.end()) continue;
    in_cone[it->second] = true;
    stack.push_back(aig_regular(model->next_value(n)));
  }
}

void AbsIC3::init_bmc_sink()
{
  // Counter stages of k-liveness add latches during the run: the template
  // follows them.
  if (bmc_sink && bmc_trans_lits.size() == model->statevars().size()) return;
  bmc_trans_lits.clear();
  bmc_sink = std::make_unique<BmcCnfSink>();
  BmcCnfSink &sink = *bmc_sink;
  sink.new_var();
  CnfConv conv(model->aig_manager, &sink, opts.cnf_algo, false);
  auto label = [&](AigLit v) {
    const size_t i = static_cast<size_t>(aig_var_index(v));
    int32_t &t = sink.var_map[static_cast<int32_t>(i)];
    if (t == 0) t = sink.new_var();
    conv.set_label(v, t);
  };
  for (AigLit v : model->statevars()) {
    label(v);
    label(model->next(v));
  }
  for (AigLit v : model->inputs()) label(v);
  // Only the latches the property depends on get their transition: no
  // path to a violation constrains the others, so a refutation never
  // needs them and a path of the cone extends to the whole model.
  find_cone();
  AigManager &m = *model->aig_manager;
  const AigList &sv = model->statevars();
  for (size_t j = 0; j < sv.size(); ++j)
    bmc_trans_lits.push_back(in_cone[j] ? conv.clausify(iff(m, model->next(sv[j]), model->next_value(sv[j])))
                                        : satLit_Undef);
}

void AbsIC3::refine_bmc_add_frame(SatSolver &solver, CnfConv &conv, int t)
{
  if (t == 0) {
    for (AigLit v : model->statevars()) solver.add_clause(std::vector<SatLit>{conv.clausify(model->init_formula(v))});
    return;
  }
  if (static_cast<uint64_t>(t) > depth) return;
  std::vector<SatLit> clause;
  for (uint64_t j = static_cast<uint64_t>(t); j <= depth; ++j)
    for (const FrameCube &c : frames[j]) {
      if (!c.active) continue;
      clause.clear();
      for (AigLit l : c.lits) clause.push_back(-conv.clausify(l));
      solver.add_clause(clause);
    }
}

bool AbsIC3::refine_cex_bmc(const ProofObligation &o)
{
  TimeKeeper tk(&refinement_time);
  ++num_refinements;
  std::unique_ptr<SatSolver> solver(sat_factory->new_satsolver(false));
  if (!solver) throw error("no solver available from " + opts.solver);
  init_bmc_sink();
  BmcCnfSink &sink = *bmc_sink;
  const AigList &sv = model->statevars();
  const AigList &in = model->inputs();
  AigManager &m = *model->aig_manager;
  const AigLit constraint = model->constraint();
  const int D = static_cast<int>(o.length()) - 1 + unroll_depth();
  const int k = static_cast<int>(depth);
  const int L = o.level;
  auto frozen = [&]() {
    const SatLit v = solver->new_var();
    solver->set_frozen(v, true);
    return v;
  };
  // Latch and input variables of every time frame, for the trace.
  std::vector<std::vector<SatLit>> latch_vars(static_cast<size_t>(D) + 1), input_vars(static_cast<size_t>(D) + 1);
  {
    CnfConv conv(model->aig_manager, solver.get(), opts.cnf_algo, true);
    for (AigLit v : sv) {
      latch_vars[static_cast<size_t>(D)].push_back(frozen());
      conv.set_label(v, latch_vars[static_cast<size_t>(D)].back());
    }
    for (AigLit v : in) {
      input_vars[static_cast<size_t>(D)].push_back(frozen());
      conv.set_label(v, input_vars[static_cast<size_t>(D)].back());
    }
    solver->add_clause(std::vector<SatLit>{-conv.clausify(prop_aig())});
    if (constraint != m.aig_true()) solver->add_clause(std::vector<SatLit>{conv.clausify(constraint)});
  }
  assumptions.clear();
  struct Assumed {
    int frame;
    size_t latch;
    SatLit lit;
  };
  std::vector<Assumed> assumed;
  auto mapped = [&](SatLit l) {
    SatLit &r = sink.rename[static_cast<size_t>(std::abs(l))];
    if (r == satLit_Undef) r = solver->new_var();
    return l < 0 ? -r : r;
  };
  auto tvar = [&](AigLit v) { return static_cast<size_t>(sink.var_map.at(aig_var_index(v))); };
  // A path from the initial states that fails the property before time D
  // fails it within depth - 1 + U steps, which the initial check and the
  // bad-state queries of the lower frames have ruled out. So every path
  // this check may find holds the property before D; said as unit clauses
  // it prunes the search (on deep checks the unrolled property is what
  // makes them hard). Liveness counter stages change the property with
  // the depth, so not for them.
  const bool hold_prop = prop_kind() != Property::LIVENESS;
  bool spurious = false;
  for (int d = D; d >= 1 && !spurious; --d) {
    const int t = d - 1;
    const size_t ts = static_cast<size_t>(t);
    CnfConv conv(model->aig_manager, solver.get(), opts.cnf_algo, true);
    std::fill(sink.rename.begin(), sink.rename.end(), satLit_Undef);
    for (size_t j = 0; j < sv.size(); ++j) {
      sink.rename[tvar(model->next(sv[j]))] = latch_vars[ts + 1][j];
      latch_vars[ts].push_back(frozen());
      sink.rename[tvar(sv[j])] = latch_vars[ts].back();
      conv.set_label(sv[j], latch_vars[ts].back());
    }
    for (AigLit v : in) {
      input_vars[ts].push_back(frozen());
      sink.rename[tvar(v)] = input_vars[ts].back();
      conv.set_label(v, input_vars[ts].back());
    }
    // Time t of a chain that starts at level L is in frame L + t.
    const int f = t == 0 ? 0 : L + t;
    refine_bmc_add_frame(*solver, conv, f);
    if (hold_prop) solver->add_clause(std::vector<SatLit>{conv.clausify(prop_aig())});
    if (constraint != m.aig_true()) solver->add_clause(std::vector<SatLit>{conv.clausify(constraint)});
    std::vector<SatLit> c;
    for (const std::vector<SatLit> &tc : sink.clauses) {
      c.clear();
      for (SatLit l : tc) c.push_back(mapped(l));
      solver->add_clause(c);
    }
    for (size_t j = 0; j < sv.size(); ++j) {
      if (bmc_trans_lits[j] == satLit_Undef) continue;
      const SatLit u = mapped(bmc_trans_lits[j]);
      const int g = L + t;
      if (g < k && refinement_vars[static_cast<size_t>(g)].count(sv[j]) == 0) {
        solver->set_frozen(std::abs(u), true);
        assumptions.push_back(u);
        assumed.push_back({g, j, u});
      } else {
        solver->add_clause(std::vector<SatLit>{u});
      }
    }
    if (!solver->solve(assumptions)) spurious = true;
  }
  if (!spurious) {
    if (solver->solve(assumptions)) {
      cex_trace.clear();
      for (int t = 0; t <= D; ++t) {
        const size_t ts = static_cast<size_t>(t);
        AigList step;
        auto read = [&](AigLit v, SatLit x) {
          const SatValue val = solver->get_model_value(x);
          if (val == SatValue_True)
            step.push_back(v);
          else if (val == SatValue_False)
            step.push_back(aig_not(v));
        };
        for (size_t i = 0; i < in.size(); ++i) read(in[i], input_vars[ts][i]);
        // Latches outside the cone follow no transition here: their
        // values after the initial step are left out.
        for (size_t j = 0; j < sv.size(); ++j)
          if (t == 0 || in_cone[j]) read(sv[j], latch_vars[ts][j]);
        sort(step, aig_lt);
        cex_trace.push_back(std::move(step));
      }
      cex_complete = true;
      cex_loop = -1;
      return false;
    }
  }
  SatLitSet core;
  solver->get_unsat_core(core);
  for (int i = 1; opts.aic3_ref_bmc_maxiter <= 0 || i < opts.aic3_ref_bmc_maxiter; ++i) {
    std::vector<SatLit> kept;
    for (SatLit a : assumptions)
      if (core.count(-a) != 0) kept.push_back(a);
    if (kept.size() == assumptions.size()) break;
    assumptions.swap(kept);
    core.clear();
    // Fewer assumptions than an unsatisfiable set's core stay unsatisfiable.
    solver->solve(assumptions);
    solver->get_unsat_core(core);
  }
  bool refined = false;
  for (const Assumed &a : assumed)
    if (core.count(-a.lit) != 0 && refinement_vars[static_cast<size_t>(a.frame)].count(sv[a.latch]) == 0) {
      make_visible(sv[a.latch], static_cast<size_t>(a.frame));
      refined = true;
    }
  // A refutation that needs no abstract transition would bring the same
  // chain back: then every latch of the cone becomes visible everywhere
  // (with those concrete, a chain that reaches frame 0 is real).
  if (!refined)
    for (size_t j = 0; j < sv.size(); ++j)
      if (in_cone[j]) make_visible(sv[j], 0);
  return true;
}

AigLit AbsIC3::get_frame_formula(const std::vector<Frame> &fr, size_t start, bool primed)
{
  AigManager &m = *model->aig_manager;
  AigLit r = m.aig_true();
  if (start == 0) {
    for (AigLit v : model->statevars()) r = m.aig_and(r, model->init_formula(v));
    return r;
  }
  for (size_t j = start; j < fr.size(); ++j)
    for (const FrameCube &c : fr[j]) {
      if (!c.active) continue;
      AigLit cl = m.aig_false();
      for (AigLit l : c.lits) {
        AigLit x = primed ? model->next(aig_regular(l)) : aig_regular(l);
        if (aig_sign(l)) x = aig_not(x);
        cl = aig_not(m.aig_and(aig_not(cl), x));  // cl | !l
      }
      r = m.aig_and(r, cl);
    }
  return r;
}

bool AbsIC3::refine_cex_ic3(const ProofObligation &)
{
  TimeKeeper tk(&refinement_time);
  ++num_refinements;
  RefIC3 ref(opts, model, prop_index);
  ref.initialize();
  if (prop_kind() == Property::LIVENESS)
    for (int32_t i = 0; i < klive.k; ++i) ref.extend_k_liveness();
  for (size_t i = 0; i < frames.size(); ++i) ref.new_frame();
  for (size_t i = 1; i < frames.size(); ++i)
    for (const FrameCube &c : frames[i])
      if (c.active) ref.add_blocked_cube(c.lits, static_cast<int>(i));
  std::vector<size_t> counts;
  for (const Frame &f : ref.frames) counts.push_back(f.size());
  for (;;) {
    Cube c;
    if (!ref.get_bad_cube(&c)) break;
    if (!ref.rec_block_cube(c, static_cast<int>(ref.depth))) {
      cex_trace.clear();
      cex_loop = ref.get_counterexample_trace(&cex_trace);
      cex_complete = true;
      return false;
    }
  }
  std::unique_ptr<SatSolver> solver(sat_factory->new_satsolver(false));
  if (!solver) throw error("no solver available from " + opts.solver);
  solver->set_random_seed(opts.seed);
  CnfConv conv(model->aig_manager, solver.get(), opts.cnf_algo, false);
  AigManager &m = *model->aig_manager;
  const AigList &sv = model->statevars();
  assumptions.clear();
  for (AigLit v : sv) {
    solver->set_frozen(std::abs(conv.clausify(v)), true);
    solver->set_frozen(std::abs(conv.clausify(model->next(v))), true);
    const SatLit t = conv.clausify(iff(m, model->next(v), model->next_value(v)));
    solver->set_frozen(std::abs(t), true);
    assumptions.push_back(t);
  }
  const size_t n = assumptions.size();
  SatLitSet core_set, core;
  for (size_t c = ref.frames.size(); c-- > 1;) {
    if (ref.frames[c].size() <= counts[c]) continue;
    const SatLit from = conv.clausify(get_frame_formula(ref.frames, c - 1, false));
    const SatLit to = -conv.clausify(get_frame_formula(ref.frames, c, true));
    solver->set_frozen(std::abs(from), true);
    solver->set_frozen(std::abs(to), true);
    assumptions.push_back(from);
    assumptions.push_back(to);
    if (!solver->solve(assumptions)) {
      core.clear();
      solver->get_unsat_core(core);
      core_set.insert(core.begin(), core.end());
    }
    assumptions.resize(n);
    for (size_t j = 0; j < sv.size(); ++j)
      if (core_set.count(-assumptions[j]) != 0) make_visible(sv[j], c - 1);
    for (size_t i = counts[c]; i < ref.frames[c].size(); ++i)
      if (ref.frames[c][i].active) add_blocked_cube(ref.frames[c][i].lits, static_cast<int>(c));
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> AbsIC3::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s = IC3::get_stats();
  std::vector<std::pair<std::string, std::string>> tail;
  for (int i = 0; i < 2 && !s.empty(); ++i) {
    tail.insert(tail.begin(), s.back());
    s.pop_back();
  }
  s.emplace_back("num_refinements", std::to_string(num_refinements));
  s.emplace_back("refinement_time", fixed3(refinement_time));
  uint64_t mn = 0, mx = 0, avg = 0;
  if (!refinement_vars.empty()) {
    mn = refinement_vars.front().size();
    mx = refinement_vars.back().size();
    uint64_t sum = 0;
    for (const auto &r : refinement_vars) sum += r.size();
    avg = (sum + refinement_vars.size() - 1) / refinement_vars.size();
  }
  s.emplace_back("min_refinement_vars", std::to_string(mn));
  s.emplace_back("max_refinement_vars", std::to_string(mx));
  s.emplace_back("avg_refinement_vars", std::to_string(avg));
  s.insert(s.end(), tail.begin(), tail.end());
  return s;
}

}  // namespace pelkor
