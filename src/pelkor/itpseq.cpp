// The "itps" engine: frame j's group holds the transition from j (frame 0
// also the initial states); the bad states of bound k are only assumed.
#include "pelkor/itpseq.h"

#include <iostream>

#include "pelkor/miscutils.h"

namespace pelkor {

// Decides one property by unrolling it one frame per bound on a single proof-producing solver. For
// each refuted bound, update_reachable() cuts the same proof at every frame and uses the pieces to
// tighten reach, where reach[i] over-approximates the states after i + 1 transitions. fixpoint()
// then checks on the plain solver whether an element adds nothing to the earlier ones. The
// unrolling only grows during a proof, so bounds must be tried in order, starting from 1.
ItpSeq::ItpSeq(const Options &o, Model *m, uint64_t p) : opts(o), model(m), prop(p), verbosity(o.verb)
{
  factory = SatSolverFactory::get(opts.solver);
  if (factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  itp_solver.reset(new_proof_solver(opts));
  check_solver.reset(factory->new_satsolver(false));
  if (!check_solver) throw error("no solver available from " + opts.solver);
  unroller = std::make_unique<ItpUnroll>(model);
  check_conv = std::make_unique<CnfConv>(model->aig_manager, check_solver.get(), opts.cnf_algo, false);
  itp = std::make_unique<ItpManager>(&unroller->own_aig, itp_solver.get(), opts.cnf_algo);
}

// The manager holds a raw pointer to the solver, so it goes first.
ItpSeq::~ItpSeq()
{
  itp.reset();
  itp_solver.reset();
}

void ItpSeq::setup_init_trans()
{
  if (init == 0) init = model->init_relation();
  if (trans == 0) trans = itp_detail::trans_current_constraint(model);
  bad = itp_detail::bad_states(model, prop);
}

SatLit ItpSeq::clausify(AigLit a, int group)
{
  TimeKeeper tk(&clausify_time);
  return group < 0 ? check_conv->clausify(a) : itp->clausify(a, group);
}

bool ItpSeq::solve(SatSolver &s)
{
  TimeKeeper tk(&solve_time);
  ++num_sat;
  return s.solve(assumptions);
}

int32_t ItpSeq::prove()
{
  TimeKeeper tk(&prove_time);
  setup_init_trans();
  assumptions = {clausify(init, -1), clausify(bad, -1)};
  if (solve(*check_solver)) {
    extract_cex(0);
    result = 0;
    return 0;
  }
  // A repeated proof starts a new unrolling in fresh groups; the earlier
  // groups' clauses say the same of the same frame copies.
  reach.clear();
  frame_groups.clear();
  const int g0 = itp->new_group();
  frame_groups.push_back(g0);
  itp_solver->add_clause(std::vector<SatLit>{clausify(unroller->unroll(init, 0), g0)});
  itp_solver->add_clause(std::vector<SatLit>{clausify(unroller->unroll(trans, 0), g0)});
  if (verbosity != 0) std::cout << "." << std::flush;
  for (int k = 1;; k++) {
    if (verbosity != 0) std::cout << "." << std::flush;
    if (!update_reachable(k)) {
      result = 0;
      break;
    }
    depth = k;
    if (callback != nullptr) (*callback)(k);
    if (fixpoint()) {
      result = 1;
      break;
    }
    if (opts.maxdepth > 0 && k + 1 > opts.maxdepth) break;
  }
  if (verbosity != 0) std::cout << std::endl;
  return result;
}

// Returns false with the trace stored when a bad state is reachable in exactly k transitions.
// Otherwise reach grows from k - 1 to k elements and the transition from frame k is added for the
// next bound.
bool ItpSeq::update_reachable(int k)
{
  // When bounds rise by one this loop has nothing to do, because the previous call has already
  // made the group of frame k - 1.
  for (int j = static_cast<int>(frame_groups.size()); j <= k - 1; j++) {
    const int g = itp->new_group();
    frame_groups.push_back(g);
    itp_solver->add_clause(std::vector<SatLit>{clausify(unroller->unroll(trans, j), g)});
  }
  const int gb = itp->new_group();
  frame_groups.push_back(gb);
  assumptions = {clausify(unroller->unroll(bad, k), gb)};
  if (solve(*itp_solver)) {
    extract_cex(k);
    return false;
  }
  const uint64_t p = get_proof(itp_solver.get(), opts);
  // The groups are listed last frame first, so each pop_back() moves the earliest remaining frame
  // from B to A. For k = 2 the B sides are {g2, g1} and then {g2}: the first interpolant tightens
  // reach[0], the second is appended as reach[1]. Using one proof for all cuts makes each
  // interpolant, with the next transition, imply the following one.
  std::vector<int> l(frame_groups.rbegin(), frame_groups.rend());
  AigList j;
  for (;;) {
    l.pop_back();
    if (l.empty()) break;
    TimeKeeper tk(&itp_time);
    ++num_itp;
    j.push_back(itp->interpolant_base(p, l, unroller.get()));
  }
  AigManager &m = *model->aig_manager;
  for (size_t i = 0; i < reach.size(); i++) reach[i] = m.aig_and(reach[i], j[i]);
  reach.push_back(j[static_cast<size_t>(k - 1)]);
  // Added only after the query, so a bad state at frame k counts even if it has no successor. The
  // group that labelled the bad states now becomes the group of frame k.
  itp_solver->add_clause(std::vector<SatLit>{clausify(unroller->unroll(trans, k), gb)});
  return true;
}

// The first reach[i] that lies within the union of reach[0] to reach[i - 1] ends the proof. The
// initial states are not in reach; prove() has checked them separately. With fewer than two
// elements there is nothing to compare.
bool ItpSeq::fixpoint()
{
  TimeKeeper tk(&fixpoint_time);
  ++num_fix;
  if (reach.size() < 2) return false;
  assumptions = {-clausify(reach[0], -1)};
  for (size_t i = 1; i < reach.size(); i++) {
    assumptions.push_back(clausify(reach[i], -1));
    if (!solve(*check_solver)) return true;
    // The literal just tested is negated in place, so the next element is compared with this one
    // too.
    assumptions.back() = -assumptions.back();
  }
  return false;
}

void ItpSeq::extract_cex(int n)
{
  trace.clear();
  for (int j = 0; j <= n; j++) {
    if (n > 0) {
      trace.push_back(itp_detail::read_step(model, itp_solver.get(), [&](AigLit v) {
        // Group j is tried first for frame j, then the others. A variable that has no label in any
        // group is left out of the step.
        return itp_detail::leaf_lookup(*itp, unroller->unroll(v, j), frame_groups[static_cast<size_t>(j)]);
      }));
    } else {
      trace.push_back(
          itp_detail::read_step(model, check_solver.get(), [&](AigLit v) { return check_conv->lookup(v); }));
    }
  }
}

std::vector<std::pair<std::string, std::string>> ItpSeq::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s;
  s.emplace_back("reached_depth", std::to_string(depth));
  s.emplace_back("num_sat_checks", std::to_string(num_sat));
  s.emplace_back("num_fixpoint_checks", std::to_string(num_fix));
  s.emplace_back("num_interpolants", std::to_string(num_itp));
  s.emplace_back("clausify_time", fixed3(clausify_time));
  s.emplace_back("solve_time", fixed3(solve_time));
  s.emplace_back("itp_time", fixed3(itp_time));
  s.emplace_back("fixpoint_time", fixed3(fixpoint_time));
  s.emplace_back("prove_time", fixed3(prove_time));
  s.emplace_back("memory_used_mb", std::to_string(get_mem_used_bytes() >> 20));
  return s;
}

// Returns -2 and leaves out untouched when no trace is stored, otherwise -1 with the whole trace
// copied.
int32_t ItpSeq::get_counterexample_trace(std::vector<AigList> *out)
{
  if (trace.empty()) return -2;
  *out = trace;
  return -1;
}

}  // namespace pelkor
