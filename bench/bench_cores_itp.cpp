// Unsat cores and interpolants against the plain check, and cores against
// z3's get-unsat-core over :named clauses, on the same problems in one run
// under one limit: generated pigeonhole and random 3-SAT formulas and the
// unsatisfiable files of sat-competition-cnf (one formula per clause).
// Every core of ours is checked unsatisfiable by z3 (a wrong core fails the
// run). Interpolants: time and size after AIG simplification per algorithm,
// A = the first half of the clauses. The unsatisfiable QF_LRA and QF_LIA
// seed files (top-level conjuncts, A = the first half): the solve time
// without interpolation (CPU time of this process), per algorithm the interpolation time and the
// interpolant's size, every interpolant checked by z3 (A => I, I and B
// unsatisfiable; a failed check fails the run), the integer seeds also
// without floor terms, generated unsatisfiable conjunctions over 3 to 12
// variables and integer problems refuted by rounding (both floor settings
// on integers); then the same on generated unsatisfiable QF_UF problems
// (equality interpolants).
//   bench_cores_itp [limit_seconds]   (QORVY_BENCH_FILES=0 skips the CNF files,
//   QORVY_BENCH_SEEDS=0 the SMT-LIB seeds and the QF_UF problems, QORVY_BENCH_Z3=0 z3 and every check (for profiling),
//   QORVY_BENCH_ONLY=text the problems whose name contains text, QORVY_BENCH_MODE=k only interpolation mode k on the
//   CNF problems; QORVY_BENCH_PART=plain, core or itp only that part of each CNF problem, QORVY_BENCH_REPEAT=n
//   its checks n times, best time shown (both for profiling by instruction counts); QORVY_BENCH_VERBOSE=1 prints
//   the z3 questions of a failed check)
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

#include "support/shared_data.h"
#include "unit/rimsat/cnf_support.h"
#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "unit/zolv/env/peer_forms.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/env/environment.h"
#include "zolv/terms/termmanager.h"

namespace {

typedef std::chrono::steady_clock Clock;
typedef std::vector<std::vector<int>> Cnf;

struct Deadline : zolv::TerminationTest {
  Clock::time_point end;
  void operator()() const override
  {
    if (Clock::now() > end) throw terminated("time limit");
  }
};

double limit_seconds = 60;

// Times are CPU seconds of this process (z3's: of the finished child), so
// that ratios measured in one run stay meaningful on a loaded machine.
struct CpuTime {
  double self = 0, children = 0;
};

CpuTime cpu_now()
{
  rusage s{}, c{};
  getrusage(RUSAGE_SELF, &s);
  getrusage(RUSAGE_CHILDREN, &c);
  auto sec = [](const rusage& r) {
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
  };
  return {sec(s), sec(c)};
}

double since(const CpuTime& t0) { return cpu_now().self - t0.self; }
double child_since(const CpuTime& t0) { return cpu_now().children - t0.children; }

// This process's CPU seconds: the solve and interpolation times of one
// problem are compared on a loaded machine.
double cpu_seconds()
{
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::vector<const zolv::Term*> clause_terms(zolv::TermManager& m, const Cnf& cnf, int vars)
{
  std::vector<const zolv::Term*> x;
  for (int i = 0; i <= vars; ++i) x.push_back(m.make_constant(m.make_symbol("x" + std::to_string(i), m.get_bool_type())));
  std::vector<const zolv::Term*> out;
  for (const auto& c : cnf) {
    const zolv::Term* t = m.make_false();
    for (int l : c) t = m.make_or(t, l > 0 ? x[static_cast<std::size_t>(l)] : m.make_not(x[static_cast<std::size_t>(-l)]));
    out.push_back(t);
  }
  return out;
}

std::string smt_script(const Cnf& cnf, int vars, const std::vector<std::size_t>* only, bool named)
{
  std::ostringstream s;
  s << "(set-option :produce-unsat-cores true)\n";
  for (int i = 1; i <= vars; ++i) s << "(declare-fun x" << i << " () Bool)\n";
  auto emit = [&](std::size_t i) {
    s << "(assert " << (named ? "(! " : "") << "(or false";
    for (int l : cnf[i]) s << (l > 0 ? " x" : " (not x") << std::abs(l) << (l > 0 ? "" : ")");
    s << ")" << (named ? " :named c" + std::to_string(i) + ")" : "") << ")\n";
  };
  if (only)
    for (std::size_t i : *only) emit(i);
  else
    for (std::size_t i = 0; i < cnf.size(); ++i) emit(i);
  s << "(check-sat)\n" << (named ? "(get-unsat-core)\n" : "");
  return s.str();
}

std::size_t dag_size(const zolv::Term* t)
{
  std::set<const zolv::Term*> seen;
  std::vector<const zolv::Term*> stack{t};
  while (!stack.empty()) {
    const zolv::Term* s = stack.back();
    stack.pop_back();
    if (!seen.insert(s).second) continue;
    for (std::uint64_t i = 0; i < s->get_arity(); ++i) stack.push_back(s->get_child(i));
  }
  return seen.size();
}

bool wrong = false;
bool checks = true;

// A Boolean term over the x_i as SMT-LIB 2: one define-fun per shared inner
// node (appended to defs), the root's name returned.
std::string bool_dag_text(zolv::TermManager& m, const zolv::Term* root, std::string& defs)
{
  std::map<const zolv::Term*, std::string> name;
  std::ostringstream out;
  std::vector<std::pair<const zolv::Term*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    if (name.count(t)) {
      stack.pop_back();
      continue;
    }
    if (!expanded && t->get_arity() > 0) {
      stack.back().second = true;
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.emplace_back(t->get_child(i), false);
      continue;
    }
    stack.pop_back();
    const char* op = nullptr;
    switch (m.get_tag(t->symbol)) {
      case zolv::SymbolTag::TRUE: name[t] = "true"; continue;
      case zolv::SymbolTag::FALSE: name[t] = "false"; continue;
      case zolv::SymbolTag::AND: op = "and"; break;
      case zolv::SymbolTag::OR: op = "or"; break;
      case zolv::SymbolTag::NOT: op = "not"; break;
      case zolv::SymbolTag::IFF: op = "="; break;
      case zolv::SymbolTag::ITE: op = "ite"; break;
      default:
        if (t->get_arity() != 0) throw std::runtime_error("unexpected operator in a Boolean interpolant");
        name[t] = t->symbol->name;
        continue;
    }
    std::string n = "i" + std::to_string(name.size());
    out << "(define-fun " << n << " () Bool (" << op;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) out << " " << name[t->get_child(i)];
    out << "))\n";
    name[t] = n;
  }
  defs += out.str();
  return name[root];
}

// QORVY_BENCH_ONLY=text runs only the problems whose name contains it.
bool selected(const std::string& name)
{
  const char* only = std::getenv("QORVY_BENCH_ONLY");
  return !only || name.find(only) != std::string::npos;
}

void run(const std::string& name, const Cnf& cnf, int vars, const std::string& z3)
{
  if (!selected(name)) return;
  zolv::Configuration base;
  zolv::Environment owner(&base);
  zolv::TermManager& m = *owner.get_term_manager();
  std::vector<const zolv::Term*> clauses = clause_terms(m, cnf, vars);
  std::map<const zolv::Term*, std::size_t> index;
  for (std::size_t i = 0; i < clauses.size(); ++i) index.emplace(clauses[i], i);
  Deadline deadline;
  auto timed = [&](zolv::Configuration cfg, const std::function<void(zolv::Environment&)>& after) -> double {
    zolv::Environment env(&cfg, &m);
    deadline.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds));
    env.set_termination_test(&deadline);
    for (const zolv::Term* c : clauses) env.assert_formula(c);
    CpuTime t0 = cpu_now();
    try {
      if (env.check() != 0) return -2;
      after(env);
    } catch (const zolv::TerminationTest::terminated&) {
      return -1;
    }
    return since(t0);
  };
  const char* repeat_text = std::getenv("QORVY_BENCH_REPEAT");
  const int repeat = std::max(1, repeat_text ? std::atoi(repeat_text) : 1);
  // Repeated for profiling: more digits, the checks of a small row take milliseconds.
  auto show = [repeat](double t) {
    char b[32];
    if (t == -1) return std::string("limit");
    if (t == -2) return std::string("SAT?");
    if (t == -3) return std::string("-");
    std::snprintf(b, sizeof b, repeat > 1 ? "%.5f" : "%.3f", t);
    return std::string(b);
  };
  const char* part = std::getenv("QORVY_BENCH_PART");
  auto wanted = [&](const char* p) { return !part || std::string(part) == p; };
  auto best_of = [&](const std::function<double()>& f) {
    double best = f();
    for (int i = 1; i < repeat && best >= 0; ++i) best = std::min(best, f());
    return best;
  };
  zolv::Configuration plain;
  double t_plain = wanted("plain") ? best_of([&] { return timed(plain, [](zolv::Environment&) {}); }) : -3;
  zolv::Configuration cores;
  cores.unsat_core_generation = 1;
  cores.proof_generation = true;
  cores.preprocessor.toplevel_propagation = false;
  std::vector<std::size_t> core;
  double t_core = !wanted("core") ? -3 : best_of([&] {
    core.clear();
    return timed(cores, [&](zolv::Environment& env) {
      for (auto it = env.unsat_core_begin(), e = env.unsat_core_end(); it != e; ++it) core.push_back(index.at(*it));
    });
  });
  std::string z3_time = "-", z3_size = "-", checked = "-";
  if (!z3.empty()) {
    CpuTime t0 = cpu_now();
    std::vector<std::string> out =
        zolv_test::run_script(z3, {"-smt2", "-T:" + std::to_string(static_cast<int>(limit_seconds))}, smt_script(cnf, vars, nullptr, true));
    double t = child_since(t0);
    if (!out.empty() && out[0] == "unsat" && out.size() > 1) {
      z3_time = show(t);
      std::size_t n = 0;
      for (const std::string& l : out)
        for (std::size_t p = l.find('c'); p != std::string::npos; p = l.find('c', p + 1)) ++n;
      z3_size = std::to_string(n);
    } else {
      z3_time = "limit";
    }
    if (t_core >= 0) {
      std::vector<std::string> v = zolv_test::run_script(z3, {"-smt2"}, smt_script(cnf, vars, &core, false));
      checked = v.empty() ? "?" : v[0];
      if (checked != "unsat") wrong = true;
    }
  }
  std::printf("%-44s %6zu %9s %9s %6zu %9s %6s  %s\n", name.substr(0, 44).c_str(), cnf.size(), show(t_plain).c_str(),
              show(t_core).c_str(), core.size(), z3_time.c_str(), z3_size.c_str(), checked.c_str());
  // Per algorithm the best of three runs (solve, interpolant); the first
  // interpolant is checked by z3: A => I and I & B unsatisfiable.
  const char* only_mode = std::getenv("QORVY_BENCH_MODE");
  for (int alg = 0; alg < 3; ++alg) {
    if ((only_mode && std::atoi(only_mode) != alg) || !wanted("itp")) continue;
    double solve = -1, interpolate = -1;
    std::size_t size = 0;
    std::string verdict = "-";
    for (int round = 0; round < std::max(3, repeat); ++round) {
      zolv::Configuration itp;
      itp.interpolation = true;
      itp.proof_generation = true;
      itp.preprocessor.toplevel_propagation = false;
      itp.dpll.interpolation_mode = alg;
      zolv::Environment env(&itp, &m);
      deadline.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds));
      env.set_termination_test(&deadline);
      int a = env.new_interpolation_group(), b = env.new_interpolation_group();
      for (std::size_t i = 0; i < clauses.size(); ++i) {
        env.set_interpolation_group(i < clauses.size() / 2 ? a : b);
        env.assert_formula(clauses[i]);
      }
      try {
        CpuTime t0 = cpu_now();
        if (env.check() != 0) break;
        double s = since(t0);
        t0 = cpu_now();
        const zolv::Term* I = env.get_interpolant({a});
        double t = since(t0);
        solve = solve < 0 ? s : std::min(solve, s);
        interpolate = interpolate < 0 ? t : std::min(interpolate, t);
        if (round > 0) continue;
        size = dag_size(I);
        if (!z3.empty()) {
          std::vector<std::size_t> half_a, half_b;
          for (std::size_t i = 0; i < clauses.size(); ++i) (i < clauses.size() / 2 ? half_a : half_b).push_back(i);
          std::string defs;
          std::string it = bool_dag_text(m, I, defs);
          auto body = [&](const std::vector<std::size_t>& part) {
            std::string sc = smt_script(cnf, vars, &part, false);
            return sc.substr(0, sc.rfind("(check-sat)"));
          };
          // z3 rarely decides the pigeonhole halves: a short limit.
          std::string limit = "-T:" + std::to_string(static_cast<int>(std::min(limit_seconds, 5.0)));
          auto r1 = zolv_test::run_script(z3, {"-smt2", limit}, body(half_a) + defs + "(assert (not " + it + "))\n(check-sat)\n");
          auto r2 = zolv_test::run_script(z3, {"-smt2", limit}, body(half_b) + defs + "(assert " + it + ")\n(check-sat)\n");
          auto answer = [](const std::vector<std::string>& r) { return r.empty() ? std::string("?") : r[0]; };
          bool ok = answer(r1) == "unsat" && answer(r2) == "unsat";
          bool refuted = answer(r1) == "sat" || answer(r2) == "sat";
          verdict = ok ? "z3 ok" : refuted ? "z3 WRONG" : "z3 " + answer(r1) + "/" + answer(r2);
          if (refuted) wrong = true;
        }
        // Our own plain check as well (z3 may not decide the pigeonhole halves).
        auto unsat_with = [&](std::size_t from, std::size_t to, const zolv::Term* extra) {
          zolv::Configuration c;
          zolv::Environment check(&c, &m);
          for (std::size_t i = from; i < to; ++i) check.assert_formula(clauses[i]);
          check.assert_formula(extra);
          return check.check() == 0;
        };
        if (!checks) continue;
        bool own = unsat_with(0, clauses.size() / 2, m.make_not(I)) && unsat_with(clauses.size() / 2, clauses.size(), I);
        verdict += own ? ", ours ok" : ", ours WRONG";
        if (!own) wrong = true;
      } catch (const zolv::TerminationTest::terminated&) {
        break;
      }
    }
    std::printf("    interpolation mode %d: solve %s, interpolant %s (%.2fx), size %zu, %s\n", alg, show(solve).c_str(),
                show(interpolate).c_str(), solve > 0 && interpolate >= 0 ? interpolate / solve : 0.0, size,
                verdict.c_str());
  }
  std::fflush(stdout);
}

std::string show(double t)
{
  char b[32];
  if (t < 0) return "-";
  std::snprintf(b, sizeof b, "%.6f", t);
  return b;
}

std::string read_text(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string term_text(zolv_env env, const zolv::Term* t)
{
  char* s = zolv_to_smtlib2_term(env, zolv_term{const_cast<zolv::Term*>(t)});
  std::string r = s ? s : "false";
  zolv_free(s);
  return r;
}

// One seed file: solve without interpolation, then per algorithm the
// interpolant of the first half of its conjuncts, checked by z3.
void run_text(const std::string& name, const std::string& text, const std::string& z3, std::vector<double>& ratios,
              std::vector<std::vector<std::size_t>>& sizes, bool floor = true);

void run_seed(const std::string& path, const std::string& z3, std::vector<double>& ratios,
              std::vector<std::vector<std::size_t>>& sizes)
{
  run_text(path.substr(path.rfind('/', path.rfind("/unsat") - 1) + 1), read_text(path), z3, ratios, sizes);
}

// A random QF_UF problem: constants of one sort, two unary functions, one
// binary one and a predicate nested to depth 4; literals, clauses and iffs.
std::string uf_problem(std::mt19937& rng, int constants, int formulas)
{
  std::ostringstream out;
  out << "(set-logic QF_UF)\n(declare-sort U 0)\n";
  for (int i = 0; i < constants; ++i) out << "(declare-fun k" << i << " () U)\n";
  out << "(declare-fun f (U) U)\n(declare-fun g (U) U)\n(declare-fun h (U U) U)\n(declare-fun p (U) Bool)\n";
  std::function<std::string(int)> term = [&](int depth) -> std::string {
    int k = std::uniform_int_distribution<int>(0, 5)(rng);
    if (depth <= 0 || k <= 1) return "k" + std::to_string(std::uniform_int_distribution<int>(0, constants - 1)(rng));
    if (k == 2) return "(f " + term(depth - 1) + ")";
    if (k == 3) return "(g " + term(depth - 1) + ")";
    return "(h " + term(depth - 1) + " " + term(depth - 1) + ")";
  };
  auto literal = [&] {
    int d = std::uniform_int_distribution<int>(0, 4)(rng);
    std::string a = std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? "(p " + term(d) + ")"
                                                                      : "(= " + term(d) + " " + term(d > 0 ? d - 1 : 0) + ")";
    return std::bernoulli_distribution(0.3)(rng) ? "(not " + a + ")" : a;
  };
  for (int i = 0; i < formulas; ++i) {
    int k = std::uniform_int_distribution<int>(0, 9)(rng);
    std::string f = k < 5 ? literal() : k < 9 ? "(or " + literal() + " " + literal() + ")"
                                              : "(= " + literal() + " " + literal() + ")";
    out << "(assert " << f << ")\n";
  }
  return out.str();
}

// n diamonds x_i = y_i = x_{i+1} or x_i = z_i = x_{i+1}, with f applied
// at the ends, and f(x_0) != f(x_n): unsatisfiable, with theory conflicts
// on every combination of branches the search tries.
std::string diamonds(int n)
{
  std::ostringstream out;
  out << "(set-logic QF_UF)\n(declare-sort U 0)\n(declare-fun f (U) U)\n";
  for (int i = 0; i <= n; ++i) out << "(declare-fun x" << i << " () U)\n";
  for (int i = 0; i < n; ++i) out << "(declare-fun y" << i << " () U)\n(declare-fun z" << i << " () U)\n";
  for (int i = 0; i < n; ++i)
    out << "(assert (or (and (= x" << i << " y" << i << ") (= y" << i << " x" << i + 1 << ")) (and (= x" << i << " z"
        << i << ") (= z" << i << " x" << i + 1 << "))))\n";
  out << "(assert (not (= (f x0) (f x" << n << "))))\n";
  return out.str();
}

// The constants without_floors made in f.
std::vector<const zolv::Term*> floor_constants(zolv::TermManager& m, const zolv::Term* f)
{
  std::vector<const zolv::Term*> out;
  std::set<const zolv::Term*> seen;
  std::vector<const zolv::Term*> stack{f};
  while (!stack.empty()) {
    const zolv::Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (t->get_arity() == 0 && !m.is_interpreted(t->symbol) && t->to_str().rfind("floor.k", 0) == 0) out.push_back(t);
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

// Random linear constraints over n variables of one type, a few shared and
// the others local to A or B, A's first: kept by the caller when
// unsatisfiable. Integer problems get even coefficients often.
std::string linear_problem(std::mt19937& rng, bool integers, int n)
{
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* sort = integers ? "Int" : "Real";
  std::ostringstream out;
  out << "(set-logic " << (integers ? "QF_LIA" : "QF_LRA") << ")\n";
  for (int i = 0; i < n; ++i) out << "(declare-fun v" << i << " () " << sort << ")\n";
  int shared = pick(1, std::max(1, n / 3));
  std::vector<int> side[2];
  for (int i = 0; i < n; ++i) {
    if (i < shared) {
      side[0].push_back(i);
      side[1].push_back(i);
    } else {
      side[(i - shared) % 2].push_back(i);
    }
  }
  auto constraint = [&](int s) {
    std::string sum = "(+ 0";
    for (int j = 0, k = pick(1, 3); j < k; ++j) {
      int c = pick(-3, 3);
      if (c == 0) c = 1;
      if (integers && pick(0, 1)) c *= 2;
      sum += " (* " + (c < 0 ? "(- " + std::to_string(-c) + ")" : std::to_string(c)) + " v" +
             std::to_string(side[s][static_cast<std::size_t>(pick(0, static_cast<int>(side[s].size()) - 1))]) + ")";
    }
    sum += ")";
    int k = pick(-4, 4);
    std::string rhs = k < 0 ? "(- " + std::to_string(-k) + ")" : std::to_string(k);
    switch (pick(0, 6)) {
      case 0: return "(= " + sum + " " + rhs + ")";
      case 1: return "(< " + sum + " " + rhs + ")";
      default: return "(<= " + sum + " " + rhs + ")";
    }
  };
  for (int s = 0; s < 2; ++s)
    for (int i = 0, m = pick(4, 10); i < m; ++i) out << "(assert " << constraint(s) << ")\n";
  return out.str();
}

// Shared x_i defined in A as g*(a + a') + c, narrow bounds on sums of them
// in B: refuted by rounding the bounds over the definitions.
std::string rounded_definitions(std::mt19937& rng)
{
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto num = [](long v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); };
  int ns = pick(2, 4), na = pick(2, 5);
  long g = pick(2, 4);
  std::ostringstream out;
  out << "(set-logic QF_LIA)\n";
  for (int i = 0; i < ns; ++i) out << "(declare-fun x" << i << " () Int)\n";
  for (int i = 0; i < na; ++i) out << "(declare-fun a" << i << " () Int)\n";
  for (int i = 0; i < ns; ++i)
    out << "(assert (= x" << i << " (+ (* " << g << " a" << pick(0, na - 1) << ") (* " << g << " a" << pick(0, na - 1)
        << ") " << num(pick(-4, 4)) << ")))\n";
  for (int i = 0; i < ns; ++i) {
    std::string sum = "(+ x" + std::to_string(i) + (pick(0, 1) ? " x" + std::to_string(pick(i, ns - 1)) : "") + ")";
    long lo = pick(-6, 6);
    out << "(assert (<= " << num(lo) << " " << sum << "))\n(assert (<= " << sum << " " << num(lo + pick(0, 1)) << "))\n";
  }
  return out.str();
}

// Our verdict on a script (1 sat, 0 unsat, -1 otherwise).
int verdict_of(const std::string& text)
{
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  zolv_term all = zolv_from_smtlib2(env, text.c_str());
  int r = -1;
  if (!ZOLV_ERROR_TERM(all) && zolv_assert_formula(env, all) == 0) r = zolv_solve(env);
  zolv_destroy_env(env);
  zolv_destroy_config(cfg);
  return r;
}

void run_text(const std::string& name, const std::string& text, const std::string& z3, std::vector<double>& ratios,
              std::vector<std::vector<std::size_t>>& sizes, bool floor)
{
  if (!selected(name)) return;
  const std::string& path = name;
  std::string decls;
  {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("(declare-", 0) == 0) decls += line + "\n";
  }
  zolv_config cfg = zolv_create_config();
  zolv_env api = zolv_create_env(cfg);
  zolv_term all = zolv_from_smtlib2(api, text.c_str());
  if (ZOLV_ERROR_TERM(all)) {
    std::printf("%-44s unreadable\n", path.c_str());
    zolv_destroy_env(api);
    zolv_destroy_config(cfg);
    return;
  }
  zolv::TermManager& m = *zolv::api::env_of(api)->get_term_manager();
  std::vector<const zolv::Term*> parts, stack{static_cast<const zolv::Term*>(all.repr)};
  while (!stack.empty()) {
    const zolv::Term* t = stack.back();
    stack.pop_back();
    if (m.get_tag(t->symbol) == zolv::SymbolTag::AND && t->get_arity() == 2) {
      stack.push_back(t->get_child(1));
      stack.push_back(t->get_child(0));
    } else {
      parts.push_back(t);
    }
  }
  Deadline deadline;
  // Times below a millisecond are the mean of repetitions (fresh
  // environments for the check, the same proof for the interpolant) that
  // add up to 50 ms.
  const double enough = 0.05;
  const int most = 200;
  double plain = -1;
  {
    double total = 0;
    int reps = 0;
    bool unsat = true;
    do {
      zolv::Configuration c;
      zolv::Environment env(&c, &m);
      deadline.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds));
      env.set_termination_test(&deadline);
      for (const zolv::Term* f : parts) env.assert_formula(f);
      try {
        double t0 = cpu_seconds();
        unsat = env.check() == 0;
        total += cpu_seconds() - t0;
      } catch (const zolv::TerminationTest::terminated&) {
        unsat = false;
      }
      ++reps;
    } while (unsat && total < enough && reps < most);
    if (unsat) plain = total / reps;
  }
  std::printf("%-44s %6zu %9s", name.substr(0, 44).c_str(), parts.size(), show(plain).c_str());
  std::vector<std::size_t> file_sizes;
  double worst = 0;
  for (int alg = 0; alg < 3; ++alg) {
    zolv::Configuration c;
    c.interpolation = true;
    c.proof_generation = true;
    c.preprocessor.toplevel_propagation = false;
    c.dpll.interpolation_mode = alg;
    c.theory.la.interpolation_laz_use_floor = floor;
    zolv::Environment env(&c, &m);
    deadline.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds));
    env.set_termination_test(&deadline);
    int a = env.new_interpolation_group(), b = env.new_interpolation_group();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      env.set_interpolation_group(2 * i < parts.size() ? a : b);
      env.assert_formula(parts[i]);
    }
    double t_itp = -1;
    std::size_t size = 0;
    std::string verdict = "-";
    try {
      if (env.check() == 0) {
        double t0 = cpu_seconds();
        const zolv::Term* itp = env.get_interpolant({a});
        t_itp = cpu_seconds() - t0;
        int reps = 1;
        for (double total = t_itp; total < enough && reps < most; ++reps) {
          double t1 = cpu_seconds();
          env.get_interpolant({a});
          total += cpu_seconds() - t1;
          t_itp = total / (reps + 1);
        }
        size = dag_size(itp);
        if (!z3.empty()) {
          // Floors go to z3 as fresh integers bounded by their arguments,
          // congruences as remainders.
          std::vector<const zolv::Term*> qa, qb;
          for (std::size_t i = 0; i < parts.size(); ++i) (2 * i < parts.size() ? qa : qb).push_back(parts[i]);
          qa.push_back(m.make_not(itp));
          qb.push_back(itp);
          auto script = [&](const std::vector<const zolv::Term*>& q) {
            std::vector<const zolv::Term*> plain = zolv_test::without_floors(m, q);
            std::string out = decls;
            std::set<std::string> declared;
            for (const zolv::Term* f : plain)
              for (const zolv::Term* k : floor_constants(m, f))
                if (declared.insert(k->to_str()).second) out += "(declare-fun " + k->to_str() + " () Int)\n";
            for (const zolv::Term* f : plain) out += "(assert " + zolv_test::without_divisible(term_text(api, f)) + ")\n";
            return out + "(check-sat)\n";
          };
          auto r1 = zolv_test::run_script(z3, {"-smt2"}, script(qa));
          auto r2 = zolv_test::run_script(z3, {"-smt2"}, script(qb));
          bool ok = !r1.empty() && r1[0] == "unsat" && !r2.empty() && r2[0] == "unsat";
          verdict = ok ? "ok" : "WRONG";
          if (!ok && std::getenv("QORVY_BENCH_VERBOSE")) {
            std::fprintf(stderr, "A:\n%s\n", script(qa).c_str());
            for (auto& l : r1) std::fprintf(stderr, "  r1 %s\n", l.c_str());
            std::fprintf(stderr, "B:\n%s\n", script(qb).c_str());
            for (auto& l : r2) std::fprintf(stderr, "  r2 %s\n", l.c_str());
          }
          if (!ok) wrong = true;
        }
      }
    } catch (const zolv::TerminationTest::terminated&) {
      verdict = "limit";
      t_itp = -1;
    } catch (const std::exception& e) {
      verdict = e.what();
      t_itp = -1;
    }
    std::printf("  m%d %9s %5zu %s", alg, show(t_itp).c_str(), size, verdict.c_str());
    if (t_itp >= 0) {
      file_sizes.push_back(size);
      if (plain > 0) worst = std::max(worst, t_itp / plain);
    }
  }
  // Ratios of problems solved in under 5 ms measure fixed costs only.
  if (plain >= 0.005) std::printf("  worst %.2fx", worst);
  std::printf("\n");
  if (file_sizes.size() == 3) sizes.push_back(file_sizes);
  if (plain >= 0.005) ratios.push_back(worst);
  std::fflush(stdout);
  zolv_destroy_env(api);
  zolv_destroy_config(cfg);
}

// Per set: the worst interpolation time over the solve time of each
// problem, and per algorithm the median of its size over the smallest of
// the three.
void summary(const char* set, std::vector<double> ratios, const std::vector<std::vector<std::size_t>>& sizes)
{
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  std::printf("%s: interpolation / solve time: median %.2f, worst %.2f\n", set, ratios[ratios.size() / 2], ratios.back());
  for (int alg = 0; alg < 3; ++alg) {
    std::vector<double> r;
    for (const auto& s : sizes) {
      std::size_t least = std::min({s[0], s[1], s[2]});
      r.push_back(least ? static_cast<double>(s[alg]) / static_cast<double>(least) : 1.0);
    }
    std::sort(r.begin(), r.end());
    if (!r.empty())
      std::printf("%s: algorithm %d: median size over the smallest of the three %.2f\n", set, alg, r[r.size() / 2]);
  }
}

// The unsatisfiable seed files of a logic, sorted.
std::vector<std::string> unsat_seeds(const std::string& base, const char* logic)
{
  std::vector<std::string> files;
  std::string dir = base + "/" + logic + "/unsat";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.substr(n.size() - 5) == ".smt2") files.push_back(dir + "/" + n);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void run_seeds(const std::string& z3)
{
  std::string base = qorvy_test::shared_data_dir() + "/smtlib-seeds";
  std::printf("\n%-44s %6s %9s  per algorithm: interpolation s, size, z3 check\n", "seed file", "parts", "solve s");
  std::vector<double> ratios;
  std::vector<std::vector<std::size_t>> sizes;
  for (const char* logic : {"QF_LRA", "QF_LIA", "QF_AX"})
    for (const std::string& f : unsat_seeds(base, logic)) run_seed(f, z3, ratios, sizes);
  // Where each set starts in ratios and sizes.
  std::vector<std::pair<std::size_t, std::size_t>> marks{{ratios.size(), sizes.size()}};
  summary("seed files", ratios, sizes);
  // The integer seeds again without floor terms in the interpolants.
  for (const std::string& f : unsat_seeds(base, "QF_LIA"))
    run_text("no floor " + f.substr(f.rfind('/') + 1), read_text(f), z3, ratios, sizes, false);
  // Generated unsatisfiable conjunctions over 3 to 12 variables, and the
  // rounded definitions, whose conflicts go through tightened bounds.
  std::mt19937 lrng(9107);
  for (int integers = 0; integers < 2; ++integers) {
    int kept = 0;
    for (int tries = 0; tries < 600 && kept < 12; ++tries) {
      int n = 3 + kept % 10;
      std::string text = linear_problem(lrng, integers == 1, n);
      if (verdict_of(text) != 0) continue;
      ++kept;
      std::string name = std::string(integers ? "QF_LIA" : "QF_LRA") + " generated " + std::to_string(n) + " vars";
      for (int floor = 1; floor >= (integers ? 0 : 1); --floor)
        run_text(name + (floor ? "" : " no floor"), text, z3, ratios, sizes, floor == 1);
    }
  }
  for (int kept = 0, tries = 0; tries < 200 && kept < 12; ++tries) {
    std::string text = rounded_definitions(lrng);
    if (verdict_of(text) != 0) continue;
    ++kept;
    for (int floor = 1; floor >= 0; --floor)
      run_text("rounded definitions " + std::to_string(kept) + (floor ? "" : " no floor"), text, z3, ratios, sizes, floor == 1);
  }
  summary("integer seeds without floor, generated arithmetic", std::vector<double>(ratios.begin() + static_cast<long>(marks[0].first), ratios.end()),
          std::vector<std::vector<std::size_t>>(sizes.begin() + static_cast<long>(marks[0].second), sizes.end()));
  marks.emplace_back(ratios.size(), sizes.size());
  for (int n : {4, 6, 8, 10, 12, 14}) run_text("QF_UF diamonds " + std::to_string(n), diamonds(n), z3, ratios, sizes);
  // Generated QF_UF problems, kept when unsatisfiable, growing in size.
  std::mt19937 rng(9105);
  int kept = 0;
  for (int tries = 0; tries < 400 && kept < 24; ++tries) {
    int constants = 3 + kept % 6;
    int formulas = 8 + 8 * kept;
    std::string text = uf_problem(rng, constants, formulas);
    if (verdict_of(text) != 0) continue;
    ++kept;
    run_text("QF_UF generated " + std::to_string(constants) + "x" + std::to_string(formulas), text, z3, ratios, sizes);
  }
  summary("QF_UF", std::vector<double>(ratios.begin() + static_cast<long>(marks[1].first), ratios.end()),
          std::vector<std::vector<std::size_t>>(sizes.begin() + static_cast<long>(marks[1].second), sizes.end()));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1) limit_seconds = std::atof(argv[1]);
  const char* use_z3 = std::getenv("QORVY_BENCH_Z3");
  checks = !(use_z3 && std::string(use_z3) == "0");
  std::string z3 = checks ? zolv_test::find_program("z3") : "";
  std::printf("limit %.0f s; z3: %s\n", limit_seconds, z3.empty() ? "not installed" : z3.c_str());
  std::printf("%-44s %6s %9s %9s %6s %9s %6s  %s\n", "problem", "cls", "plain s", "core s", "core", "z3 s", "z3core",
              "z3 on ours");
  for (int holes : {6, 7, 8}) {
    rimsat_test::Cnf p = rimsat_test::pigeonhole(holes + 1, holes);
    run("pigeonhole " + std::to_string(holes + 1) + "/" + std::to_string(holes), p.clauses, p.vars, z3);
  }
  for (int vars : {100, 150, 200})
    for (std::uint32_t seed = 1; seed <= 2; ++seed) {
      rimsat_test::Cnf c = rimsat_test::randomKSat(vars, vars * 5, 3, seed);
      run("random 3-SAT " + std::to_string(vars) + " seed " + std::to_string(seed), c.clauses, c.vars, z3);
    }
  const char* files = std::getenv("QORVY_BENCH_FILES");
  std::string dir = std::string(QORVY_SHARED_DATA_BESIDE) + "/sat-competition-cnf";
  std::ifstream expected(dir + "/expected.csv");
  if (!(files && std::string(files) == "0") && expected) {
    std::string line;
    while (std::getline(expected, line)) {
      std::string file = line.substr(0, line.find(','));
      if (line.find(",UNSATISFIABLE,") == std::string::npos) continue;
      rimsat_test::Cnf cnf;
      std::string error;
      if (!rimsat_test::readDimacs(dir + "/" + file, cnf, error)) continue;
      run(file, cnf.clauses, cnf.vars, z3);
    }
  }
  const char* seeds = std::getenv("QORVY_BENCH_SEEDS");
  if (!(seeds && std::string(seeds) == "0")) run_seeds(z3);
  if (wrong) std::printf("WRONG: a core or an interpolant of ours failed its z3 check\n");
  return wrong ? 1 : 0;
}
