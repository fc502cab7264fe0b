// The "dar" engine. Forward elements live over frame-0 copies, backward
// ones over frame-1 copies, both in the unroller's manager; checks that
// need no proof run on a plain solver.
#include "pelkor/itpdar.h"

#include <algorithm>
#include <iostream>

#include "pelkor/miscutils.h"

namespace pelkor {

// Decides one property by growing two sequences of state sets, fwd from the initial states and bwd
// from the bad ones, until one stops gaining states or a real path is found. prove() seeds both
// with one element, and a successful round adds one to both, through loc_strengthen() or, failing
// that, glb_strengthen(). Queries pass through the shared assumptions vector. Interpolants read a
// solver's last refutation and traces its last model, so no other query on that solver may come
// between.
ItpDar::ItpDar(const Options &o, Model *m, size_t p) : opts(o), model(m), prop_index(p), verbosity(o.verb)
{
  factory = SatSolverFactory::get(opts.solver);
  if (factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  loc_solver.reset(new_proof_solver(opts));
  check_solver.reset(factory->new_satsolver(false));
  if (!check_solver) throw error("no solver available from " + opts.solver);
  unroller = std::make_unique<ItpUnroll>(model);
  conv = std::make_unique<CnfConv>(&unroller->own_aig, check_solver.get(), opts.cnf_algo, false);
  loc_itp = std::make_unique<ItpManager>(&unroller->own_aig, loc_solver.get(), opts.cnf_algo);
}

ItpDar::~ItpDar()
{
  glb_itp.reset();
  glb_solver.reset();
  loc_itp.reset();
  unroller.reset();
  conv.reset();
  check_solver.reset();
  loc_solver.reset();
}

// A negative group selects the plain converter, whatever global says. The literal has meaning only
// in the solver behind the chosen converter, so assumption lists must not mix them.
SatLit ItpDar::clausify(AigLit a, int group, bool global)
{
  TimeKeeper tk(&clausify_time);
  if (group < 0) return conv->clausify(a);
  return (global ? glb_itp : loc_itp)->clausify(a, group);
}

bool ItpDar::solve(SatSolver &s)
{
  TimeKeeper tk(&solve_time);
  ++num_sat;
  return s.solve(assumptions);
}

// The manager holds a raw pointer to its solver, so it is dropped first. Group numbers and
// literals taken before this call are void afterwards.
void ItpDar::reset_loc()
{
  loc_itp.reset();
  loc_solver.reset();
  loc_solver.reset(new_proof_solver(opts));
  loc_itp = std::make_unique<ItpManager>(&unroller->own_aig, loc_solver.get(), opts.cnf_algo);
  grp_trans = loc_itp->new_group();
  grp_fwd = loc_itp->new_group();
  grp_bwd = loc_itp->new_group();
}

void ItpDar::reset_glb()
{
  glb_itp.reset();
  glb_solver.reset();
  glb_solver.reset(new_proof_solver(opts));
  glb_itp = std::make_unique<ItpManager>(&unroller->own_aig, glb_solver.get(), opts.cnf_algo);
  glb_groups.clear();
}

void ItpDar::setup_init_trans()
{
  if (init == 0) init = model->init_relation();
  if (trans == 0) trans = itp_detail::trans_current_constraint(model);
  bad = itp_detail::bad_states(model, prop_index);
}

// The splits used here share state variables of a single frame, so the interpolant can be mapped
// to the model's variables and placed at the wanted frame without mixing steps.
AigLit ItpDar::itp(ItpManager &m, SatSolver *s, const std::vector<int> &b_groups, int frame)
{
  TimeKeeper tk(&itp_time);
  ++num_itp;
  const AigLit i = m.interpolant_base(get_proof(s, opts), b_groups, unroller.get());
  return unroller->unroll(i, frame);
}

int32_t ItpDar::prove()
{
  TimeKeeper tk(&prove_time);
  setup_init_trans();
  const AigLit i0 = unroller->unroll(init, 0);
  assumptions = {clausify(i0, -1, false), clausify(unroller->unroll(bad, 0), -1, false)};
  if (solve(*check_solver)) {
    extract_cex(0);
    status = 0;
    return 0;
  }
  fwd.clear();
  bwd.clear();
  grp_trans = loc_itp->new_group();
  grp_fwd = loc_itp->new_group();
  grp_bwd = loc_itp->new_group();
  fwd.push_back(i0);
  bwd.push_back(unroller->unroll(bad, 1));
  trans0 = unroller->unroll(trans, 0);
  if (verbosity != 0) std::cout << "0: " << std::flush;
  for (int d = 0;; d++) {
    depth = d;
    // Both calls return false only when glb_strengthen() has stored a counterexample. Round d
    // starts with d + 1 elements in each sequence.
    if (!loc_strengthen() && !glb_strengthen()) {
      status = 0;
      break;
    }
    if (callback != nullptr) (*callback)(depth);
    if (fixpoint(true) || fixpoint(false)) {
      status = 1;
      break;
    }
  }
  if (verbosity != 0) std::cout << std::endl;
  return status;
}

// (F_f, B_b) through the local solver: true when a transition connects them.
bool ItpDar::check_pair(int f, int b)
{
  assumptions.resize(3);
  assumptions[0] = clausify(trans0, grp_trans, false);
  assumptions[1] = clausify(fwd[static_cast<size_t>(f)], grp_fwd, false);
  assumptions[2] = clausify(bwd[static_cast<size_t>(b)], grp_bwd, false);
  return solve(*loc_solver);
}

// Tries the pairs whose indices sum to n - 1, newest forward element first: (2, 0), (1, 1), (0, 2)
// for n = 3. Stopping at the first refuted pair leaves its proof as the one iter_ls() reads.
int ItpDar::find_strengthen()
{
  const int n = static_cast<int>(fwd.size());
  for (int i = n - 1; i >= 0; i--)
    if (!check_pair(i, n - 1 - i)) return i;
  return -1;
}

bool ItpDar::loc_strengthen()
{
  const int a = find_strengthen();
  if (a < 0) return false;
  ++num_loc;
  iter_ls(a, false);
  return true;
}

// Spreads one refuted pair along the sequences. The interpolant of F_c and the transition contains
// the successors of F_c, so it may tighten F_(c+1); it also excludes B_(n-1-c), which disconnects
// the pair (c + 1, n - 2 - c) in turn. With n = 3 and a = 1, pairs (1, 1) and (2, 0) tighten F_2
// and append F_3, then (1, 1) and (0, 2) tighten B_2 and append B_3.
void ItpDar::iter_ls(int a, bool forward_only)
{
  const int n = static_cast<int>(fwd.size());
  // Every check below is unsatisfiable by the sequences' invariants; a
  // satisfiable one would leave no proof to read.
  auto recheck = [&](int f, int b) {
    if (check_pair(f, b)) throw std::logic_error("dar: a pair of elements is connected after all");
  };
  for (int c = a; c <= n - 1; c++) {
    // find_strengthen() has just refuted the first pair, so its proof is ready. A forward-only
    // call comes with a new solver that has no proof yet.
    if (c != a || forward_only) recheck(c, n - 1 - c);
    const AigLit g = itp(*loc_itp, loc_solver.get(), {grp_bwd}, 0);
    if (c == n - 1)
      fwd.push_back(g);
    else
      fwd[static_cast<size_t>(c + 1)] = conj(fwd[static_cast<size_t>(c + 1)], g);
    if (verbosity != 0) std::cout << "+" << std::flush;
  }
  if (!forward_only) {
    for (int m = n - 1 - a; m <= n - 1; m++) {
      recheck(n - 1 - m, m);
      const AigLit k = itp(*loc_itp, loc_solver.get(), {grp_fwd}, 1);
      if (m == n - 1)
        bwd.push_back(k);
      else
        bwd[static_cast<size_t>(m + 1)] = conj(bwd[static_cast<size_t>(m + 1)], k);
      if (verbosity != 0) std::cout << "-" << std::flush;
    }
  }
  if (verbosity != 0 && static_cast<int>(fwd.size()) > n) std::cout << std::endl << fwd.size() << ": " << std::flush;
}

// Asks whether the initial states reach B_(n-i) in i transitions, for i = 2 up to n. A model at i
// = n ends in B_0, the bad states themselves, so it is a real counterexample; a refutation at any
// i tightens both sequences. Group 0 holds the initial states and group x + 1 the transition from
// frame x.
bool ItpDar::glb_strengthen()
{
  reset_glb();
  ++num_glb;
  const int n = static_cast<int>(fwd.size());
  auto unit = [&](AigLit a, int g) { glb_solver->add_clause(std::vector<SatLit>{clausify(a, g, true)}); };
  glb_groups.push_back(glb_itp->new_group());
  unit(unroller->unroll(init, 0), glb_groups.back());
  glb_groups.push_back(glb_itp->new_group());
  unit(trans0, glb_groups.back());
  glb_groups.push_back(glb_itp->new_group());
  if (n <= 1) {
    // The initial states reach a bad state in one transition: the path is
    // read from a model of that question, without the transition from
    // frame 1 (under a constraint the bad state may have no successor).
    glb_groups.push_back(glb_itp->new_group());
    assumptions = {clausify(unroller->unroll(unroller->base(bwd[0]), 1), glb_groups.back(), true)};
    if (!solve(*glb_solver)) throw std::logic_error("dar: no path to the bad states after all");
    extract_cex(1);
    return false;
  }
  unit(unroller->unroll(trans, 1), glb_groups.back());
  // One transition needs no query: find_strengthen() found (0, n - 1) connected, and F_0 is never
  // tightened, so it is still exactly the initial states.
  int i = 2;
  for (;; i++) {
    glb_groups.push_back(glb_itp->new_group());
    const int g = glb_groups.back();
    assumptions = {clausify(unroller->unroll(unroller->base(bwd[static_cast<size_t>(n - i)]), i), g, true)};
    if (!solve(*glb_solver)) break;
    if (i == n) {
      extract_cex(n);
      return false;
    }
    unit(unroller->unroll(trans, i), g);
  }
  if (verbosity != 0) std::cout << "[" << i << "]" << std::flush;
  get_proof(glb_solver.get(), opts);
  AigList j, k;
  {
    // Each pass moves one more group from B to A, so j[x - 1] describes the states at frame x. For
    // i = 2 the B sides are groups {3, 2} and then {3}, which serve F_1 and F_2.
    std::vector<int> g(glb_groups.rbegin(), glb_groups.rend() - 2);
    while (!g.empty()) {
      j.push_back(itp(*glb_itp, glb_solver.get(), g, 0));
      g.pop_back();
    }
  }
  for (int x = 1; x <= std::min(n - 1, i); x++)
    fwd[static_cast<size_t>(x)] = conj(fwd[static_cast<size_t>(x)], j[static_cast<size_t>(x - 1)]);
  if (i == n) fwd.push_back(j[static_cast<size_t>(n - 1)]);
  {
    // Now the end of the path is the A side, so k[0] contains the predecessors of B_(n-i). With n
    // = 3 and i = 2, k[0] tightens B_2 and k[1] becomes B_3.
    std::vector<int> g(glb_groups.begin(), glb_groups.end() - 2);
    while (!g.empty()) {
      k.push_back(itp(*glb_itp, glb_solver.get(), g, 1));
      g.pop_back();
    }
  }
  for (int m = 1; m <= i - 1; m++)
    bwd[static_cast<size_t>(n - i + m)] = conj(bwd[static_cast<size_t>(n - i + m)], k[static_cast<size_t>(m - 1)]);
  bwd.push_back(k[static_cast<size_t>(i - 1)]);
  // A path shorter than n gave no F_n. The refutation has disconnected F_(i-1) from B_(n-i), so a
  // forward pass from there appends it; a backward pass would give bwd a second new element.
  if (i < n) {
    reset_loc();
    iter_ls(i - 1, true);
  }
  return true;
}

// Looks for an element contained in the union of the earlier ones: for s[2] the query is s[2] with
// s[0] and s[1] negated, and having no model means it adds no state.
bool ItpDar::fixpoint(bool forward)
{
  TimeKeeper tk(&fixpoint_time);
  ++num_fix;
  const AigList &s = forward ? fwd : bwd;
  if (s.size() <= 1) return false;
  assumptions = {-clausify(s[0], -1, false)};
  for (size_t i = 1; i < s.size(); i++) {
    assumptions.push_back(clausify(s[i], -1, false));
    if (!solve(*check_solver)) return true;
    assumptions.back() = -assumptions.back();
  }
  return false;
}

void ItpDar::extract_cex(int length)
{
  trace.clear();
  for (int s = 0; s <= length; s++) {
    if (length == 0) {
      trace.push_back(itp_detail::read_step(model, check_solver.get(),
                                            [&](AigLit v) { return conv->lookup(unroller->unroll(v, 0)); }));
      continue;
    }
    trace.push_back(itp_detail::read_step(model, glb_solver.get(), [&](AigLit v) {
      // Frame 0 state variables are looked up first under the initial states, other variables of
      // frame s under group s + 1, where the transition from s is placed.
      const int g = s == 0 && model->is_statevar(v) ? glb_groups[0] : glb_groups[static_cast<size_t>(s + 1)];
      return itp_detail::leaf_lookup(*glb_itp, unroller->unroll(v, s), g);
    }));
  }
}

std::vector<std::pair<std::string, std::string>> ItpDar::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s;
  s.emplace_back("reached_depth", std::to_string(depth));
  s.emplace_back("num_sat_checks", std::to_string(num_sat));
  s.emplace_back("num_fixpoint_checks", std::to_string(num_fix));
  s.emplace_back("num_loc_strengthen", std::to_string(num_loc));
  s.emplace_back("num_glb_strengthen", std::to_string(num_glb));
  s.emplace_back("num_interpolants", std::to_string(num_itp));
  s.emplace_back("clausify_time", fixed3(clausify_time));
  s.emplace_back("solve_time", fixed3(solve_time));
  s.emplace_back("itp_time", fixed3(itp_time));
  s.emplace_back("fixpoint_time", fixed3(fixpoint_time));
  s.emplace_back("prove_time", fixed3(prove_time));
  s.emplace_back("memory_used_mb", std::to_string(get_mem_used_bytes() >> 20));
  return s;
}

int32_t ItpDar::get_counterexample_trace(std::vector<AigList> *out)
{
  if (trace.empty()) return -2;
  *out = trace;
  return -1;
}

}  // namespace pelkor
