// The "itp" engine. Only the interpolation solver needs proofs; the
// containment checks run on a plain solver over the model's manager.
#include "pelkor/itpmc.h"

#include <iostream>

#include "pelkor/miscutils.h"

namespace pelkor {

// Decides one property by trying growing bounds k, each with its own fixpoint loop in
// finite_run(). Two solvers share the work: itp_solver refutes paths and yields interpolants,
// while check_solver tests the initial states and whether an interpolant adds states. prove() must
// call reset_itp() before the first bound, since the constructor leaves the interpolation solver
// and manager empty. Literals of the two solvers are not interchangeable, so a state set needed in
// both is converted twice.
ItpMc::ItpMc(const Options &o, Model *m, uint64_t p) : opts(o), model(m), prop(p), verbosity(o.verb)
{
  factory = SatSolverFactory::get(opts.solver);
  if (factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  check_solver.reset(factory->new_satsolver(false));
  if (!check_solver) throw error("no solver available from " + opts.solver);
  check_conv = std::make_unique<CnfConv>(model->aig_manager, check_solver.get(), opts.cnf_algo, false);
  unroller = std::make_unique<ItpUnroll>(model);
}

// The manager goes before its solver.
ItpMc::~ItpMc()
{
  itp.reset();
  itp_solver.reset();
}

void ItpMc::setup_init_trans()
{
  if (init == 0) init = model->init_relation();
  if (trans == 0) trans = itp_detail::trans_current_constraint(model);
  bad = itp_detail::bad_states(model, prop);
}

SatLit ItpMc::clausify(AigLit a, int group)
{
  TimeKeeper tk(&clausify_time);
  return group < 0 ? check_conv->clausify(a) : itp->clausify(a, group);
}

AigLit ItpMc::interpolant(uint64_t proof, const std::vector<int> &b_groups)
{
  TimeKeeper tk(&itp_time);
  ++num_itp;
  return itp->interpolant_base(proof, b_groups, unroller.get());
}

bool ItpMc::solve(SatSolver &s)
{
  TimeKeeper tk(&solve_time);
  return s.solve(assumptions);
}

// The transition from frame 0 is a permanent clause in its own group. As only grp_b is ever named
// as B, it falls on the A side with the reachable states.
void ItpMc::reset_itp()
{
  itp.reset();
  itp_solver.reset();
  itp_solver.reset(new_proof_solver(opts));
  itp = std::make_unique<ItpManager>(&unroller->own_aig, itp_solver.get(), opts.cnf_algo);
  grp_t = itp->new_group();
  grp_a = itp->new_group();
  grp_b = itp->new_group();
  itp_solver->add_clause(std::vector<SatLit>{clausify(unroller->unroll(trans, 0), grp_t)});
}

int32_t ItpMc::prove()
{
  TimeKeeper tk(&prove_time);
  setup_init_trans();
  assumptions = {clausify(init, -1), clausify(bad, -1)};
  if (solve(*check_solver)) {
    extract_cex(false, 0);
    result = 0;
    return 0;
  }
  reset_itp();
  int64_t h = opts.ic3_sat_reset;
  const int32_t m = opts.maxdepth;
  for (int k = 1;; k++) {
    depth = k;
    result = finite_run(k);
    if (result != 2) return result;
    if (callback != nullptr) (*callback)(k);
    // With a limit of 100, bound 10 and 95 interpolants give 105, so the solver is rebuilt and the
    // next limit is 100 + 95 + 10 = 205. A limit of 0 or less turns this off.
    if (h > 0 && k + num_itp > h) {
      ++num_resets;
      h = static_cast<int64_t>(opts.ic3_sat_reset) + num_itp + k;
      reset_itp();
    }
    if (m > 0 && k + 1 > m) return 2;
  }
}

int32_t ItpMc::finite_run(int k)
{
  AigManager &om = unroller->own_aig;
  const int32_t w = opts.itp_bad_window;
  AigLit s = om.aig_true();
  for (int i = 1; i <= k - 1; i++) s = om.aig_and(s, unroller->unroll(trans, i));
  AigLit bd = unroller->unroll(bad, k);
  // Joins earlier bad frames to the one at k. For k = 5, a window of 2 adds frame 4 only, a window
  // of 1 adds none, and 0 adds frames 1 to 4.
  for (int i = 1; i <= k - 1; i++)
    if (w == 0 || k - i < w) bd = aig_not(om.aig_and(aig_not(bd), aig_not(unroller->unroll(bad, i))));
  const SatLit e = clausify(om.aig_and(s, bd), grp_b);
  // f switches on one version of the reachable set: assuming it forces some disjunct of its
  // clause. A wider set gets a new variable and a longer clause, and the older clause stays
  // harmless because its variable is no longer assumed.
  SatLit f = itp_solver->new_var();
  itp->set_group(f, grp_a);
  std::vector<SatLit> reach_clause{-f, clausify(unroller->unroll(init, 0), grp_a)};
  std::vector<SatLit> parts{clausify(init, -1)};
  itp_solver->add_clause(reach_clause);
  result = 2;
  if (verbosity != 0) std::cout << k << ": " << std::flush;
  for (bool first = true;; first = false) {
    if (verbosity != 0) std::cout << "." << std::flush;
    assumptions = {e, f};
    if (solve(*itp_solver)) {
      // Only the first pass starts from the exact initial states, so only its model is a real
      // path. Later passes start from an over-approximation, where a model just means that a
      // larger k is needed.
      if (first) {
        result = 0;
        extract_cex(true, k);
      } else {
        result = 2;
      }
      break;
    }
    const AigLit i = interpolant(get_proof(itp_solver.get(), opts), {grp_b});
    const SatLit x = clausify(i, -1);
    assumptions = {x};
    // Asks for a state of the interpolant outside all parts collected so far. If there is none,
    // the set is closed under the transition and the property holds.
    for (SatLit r : parts) assumptions.push_back(-r);
    if (!solve(*check_solver)) {
      result = 1;
      break;
    }
    reach_clause.push_back(clausify(unroller->unroll(i, 0), grp_a));
    f = itp_solver->new_var();
    itp->set_group(f, grp_a);
    reach_clause[0] = -f;
    itp_solver->add_clause(reach_clause);
    parts.push_back(x);
  }
  if (verbosity != 0) std::cout << std::endl;
  return result;
}

void ItpMc::extract_cex(bool from_itp, int n)
{
  trace.clear();
  for (int j = 0; j <= n; j++) {
    if (from_itp) {
      trace.push_back(itp_detail::read_step(model, itp_solver.get(), [&](AigLit v) {
        // Frame 0 is split between two groups: its state variables belong to the reachable set,
        // its inputs to the first transition. Later frames lie in grp_b.
        const int g = j > 0 ? grp_b : model->is_statevar(v) ? grp_a : grp_t;
        return itp_detail::leaf_lookup(*itp, unroller->unroll(v, j), g);
      }));
    } else {
      trace.push_back(
          itp_detail::read_step(model, check_solver.get(), [&](AigLit v) { return check_conv->lookup(v); }));
    }
  }
}

std::vector<std::pair<std::string, std::string>> ItpMc::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s;
  s.emplace_back("reached_depth", std::to_string(depth));
  s.emplace_back("num_interpolants", std::to_string(num_itp));
  s.emplace_back("num_resets", std::to_string(num_resets));
  s.emplace_back("clausify_time", fixed3(clausify_time));
  s.emplace_back("solve_time", fixed3(solve_time));
  s.emplace_back("itp_time", fixed3(itp_time));
  s.emplace_back("prove_time", fixed3(prove_time));
  s.emplace_back("memory_used_mb", std::to_string(get_mem_used_bytes() >> 20));
  return s;
}

// Returns -2 and leaves out untouched when no trace is stored, otherwise -1 with the whole trace
// copied.
int32_t ItpMc::get_counterexample_trace(std::vector<AigList> *out)
{
  if (trace.empty()) return -2;
  *out = trace;
  return -1;
}

}  // namespace pelkor
