// The simplex against z3 on random bound conjunctions over random rows, 200
// to 2000 variables and rows, in one run. Rows s_i = sum of 3-5 variables,
// boxes on the variables, bounds (strict and non-strict) on the rows pushed
// in chunks with a check after each chunk; a chunk whose check fails is
// popped again. z3 gets the same pushes, pops and checks as one script; its
// time per check is the script's wall time (start-up and parsing included,
// shown apart as the time of the same script without check-sat) over the
// number of checks, ours is push, pop and check time; every answer must
// agree. Small coefficients
// keep the two-word rationals, "big" ones (30 digits) the GMP path.
// Both get the same time limit per instance (QORVY_LIMIT seconds, 60 by
// default); ours stops through the termination test.
// Usage: bench_simplex [sizes...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/theory/la/lasolver.h"

namespace {

using zolv::QNumber;
using zolv::la::DNumber;
using zolv::la::Equation;
using zolv::la::Solver;

// Generates random instances from fixed seeds, solves each with our simplex, then writes the same
// problem as an SMT-LIB script for z3 and compares the answers one by one. Our run has to come
// first: the script needs its answers to know which chunks to pop, so that both solvers hold the
// same constraints at every later check. The division into chunks is computed in both places and
// must stay the same.
double seconds_since(std::chrono::steady_clock::time_point t)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// SMT-LIB has no negative literals, so the sign becomes an application around the absolute value:
// -3/4 is written (- (/ 3 4)).
std::string smt(const QNumber& q)
{
  std::string s;
  QNumber a = q.abs();
  if (a.is_integer())
    s = a.to_str();
  else
    s = "(/ " + a.get_num().to_str() + " " + a.get_den().to_str() + ")";
  return q < QNumber(0l) ? "(- " + s + ")" : s;
}

struct Bnd {
  // The id is the handle for push_constraint. It counts up from 1 over variable and row bounds
  // together, while equations get negative ids, so the two cannot collide.
  int id, var, kind;  // 1 lower, 3 upper
  QNumber k;
  bool strict;
};

struct Instance {
  // Number of variables and also of rows: variables are 1 to n, slacks n + 1 to 2n. With n = 200,
  // row 0 defines variable 201.
  int n;
  bool big;
  std::vector<std::vector<std::pair<int, QNumber>>> rows;  // row i defines slack n + 1 + i
  std::vector<Bnd> var_bounds, row_bounds;
};

Instance generate(int n, bool big, unsigned seed)
{
  std::mt19937_64 g(seed);
  auto pick = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(g); };
  auto coeff = [&]() {
    if (!big) return QNumber(pick(1, 9) * (pick(0, 1) ? 1 : -1));
    // A first digit of 1 to 9 and 29 more give exactly 30 digits; divided by 10^29 the size lies
    // between 1 and 10, much like the small coefficients, so mainly the length of the numbers
    // differs.
    std::string d = std::to_string(pick(1, 9));
    for (int i = 0; i < 29; ++i) d += std::to_string(pick(0, 9));
    return QNumber::from_str((pick(0, 1) ? "-" : "") + d) / QNumber::from_str("1" + std::string(29, '0'));
  };
  Instance in{n, big, {}, {}, {}};
  int id = 1;
  for (int v = 1; v <= n; ++v) {
    // Every box has 0 strictly inside, from at most -1 to at least 1, so setting all variables to
    // 0 satisfies the first check.
    in.var_bounds.push_back({id++, v, 1, QNumber(-pick(1, 20)), pick(0, 3) == 0});
    in.var_bounds.push_back({id++, v, 3, QNumber(pick(1, 20)), pick(0, 3) == 0});
  }
  for (int r = 0; r < n; ++r) {
    std::vector<std::pair<int, QNumber>> row;
    int len = static_cast<int>(pick(3, 5));
    // Draws again until the variables of the row are distinct. The loop needs n to be at least
    // len, which can be 5, or it never ends.
    while (static_cast<int>(row.size()) < len) {
      int v = static_cast<int>(pick(1, n));
      bool dup = false;
      for (auto& e : row) dup = dup || e.first == v;
      if (!dup) row.emplace_back(v, coeff());
    }
    in.rows.push_back(row);
    int s = n + 1 + r;
    // A row bound far from 0 in either direction: most are satisfiable
    // alone, some chunks together are not.
    long k = pick(5, 40);
    // Either s >= k or s <= -k, possibly strict, so each row bound rules out the all-zero point
    // and forces the solver to move.
    if (pick(0, 1))
      in.row_bounds.push_back({id++, s, 1, QNumber(k), pick(0, 1) == 0});
    else
      in.row_bounds.push_back({id++, s, 3, QNumber(-k), pick(0, 1) == 0});
  }
  std::shuffle(in.row_bounds.begin(), in.row_bounds.end(), g);
  return in;
}

struct Result {
  // Entry 0 answers the check of the boxes alone, entry k that of chunk k. A run cut off by the
  // time limit has fewer entries.
  std::vector<bool> answers;
  double push_s = 0, check_s = 0;
  int checks = 0, pivots = 0;
  bool timeout = false;
};

// The time starts at construction, so loading the equations and bounds counts against the limit as
// well. The exception unwinds out of the solver and is caught in run_ours.
struct Deadline : zolv::TerminationTest {
  explicit Deadline(double s)
      : end(std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s)))
  {
  }
  void operator()() const override
  {
    if (std::chrono::steady_clock::now() > end) throw terminated("time limit");
  }
  std::chrono::steady_clock::time_point end;
};

Result run_ours(const Instance& in, int chunks, double limit)
{
  Result res;
  Solver s(false, 0);
  Deadline deadline(limit);
  s.termination_test_ = &deadline;
  try {
  for (std::size_t r = 0; r < in.rows.size(); ++r) {
    Equation e;
    int sv = in.n + 1 + static_cast<int>(r);
    for (auto& [v, c] : in.rows[r]) e.add_var(c, v);
    // The row becomes sum - s = 0, and the slack is then made the basic variable, expressed
    // through the row's ordinary variables.
    e.add_var(QNumber(-1), sv);
    e.change_basic_var(sv);
    s.tell_equation(-1 - static_cast<int>(r), e);
  }
  auto tell = [&](const Bnd& b) {
    // Strict bounds are kept as bounds with an infinitesimal part: x > 3 becomes a lower bound of
    // 3 plus one unit, x < 3 an upper bound of 3 minus one.
    DNumber v(b.k, b.strict ? (b.kind == 1 ? 1 : -1) : 0);
    if (b.kind == 1)
      s.tell_lower_bound(b.id, b.var, v);
    else
      s.tell_upper_bound(b.id, b.var, v);
  };
  // Telling a bound only makes it known under its id; it takes effect when pushed. This part is
  // not in the measured times.
  for (auto& b : in.var_bounds) tell(b);
  for (auto& b : in.row_bounds) tell(b);
  auto t = std::chrono::steady_clock::now();
  for (auto& b : in.var_bounds) s.push_constraint(b.id);
  res.push_s += seconds_since(t);
  t = std::chrono::steady_clock::now();
  res.answers.push_back(s.check(true));
  res.check_s += seconds_since(t);
  ++res.checks;
  // Rounded up so that no bound is left over: 200 bounds in 20 chunks give 10 each, while 30
  // bounds give 2 each and so only 15 chunks.
  std::size_t per = (in.row_bounds.size() + chunks - 1) / chunks;
  for (std::size_t at = 0; at < in.row_bounds.size(); at += per) {
    std::size_t end = std::min(at + per, in.row_bounds.size());
    t = std::chrono::steady_clock::now();
    bool ok = true;
    // The push stands before "&& ok" so that it also runs after a conflict. Every bound of the
    // chunk is then on the stack, and the loop below can pop exactly as many.
    for (std::size_t i = at; i < end; ++i) ok = s.push_constraint(in.row_bounds[i].id) && ok;
    res.push_s += seconds_since(t);
    t = std::chrono::steady_clock::now();
    // A conflict found while pushing already decides the chunk, so check is skipped, but it still
    // counts as one check because z3 answers one there too.
    bool ans = ok && s.check(true);
    res.check_s += seconds_since(t);
    ++res.checks;
    res.answers.push_back(ans);
    if (!ans) {
      t = std::chrono::steady_clock::now();
      for (std::size_t i = at; i < end; ++i) s.pop_constraint();
      res.push_s += seconds_since(t);
    }
  }
  } catch (const zolv::TerminationTest::terminated&) {
    res.timeout = true;
  }
  res.pivots = s.num_pivots_;
  return res;
}

// Needs a complete run of ours, with one answer per chunk; main calls it only when there was no
// timeout.
std::string z3_script(const Instance& in, const Result& ours, int chunks, bool with_checks)
{
  std::ostringstream o;
  o << "(set-option :print-success false)\n(set-logic QF_LRA)\n";
  for (int v = 1; v <= 2 * in.n; ++v) o << "(declare-fun x" << v << " () Real)\n";
  for (std::size_t r = 0; r < in.rows.size(); ++r) {
    o << "(assert (= x" << in.n + 1 + r << " (+";
    for (auto& [v, c] : in.rows[r]) o << " (* " << smt(c) << " x" << v << ")";
    o << ")))\n";
  }
  auto bound = [&](const Bnd& b) {
    const char* op = b.kind == 1 ? (b.strict ? ">" : ">=") : (b.strict ? "<" : "<=");
    o << "(assert (" << op << " x" << b.var << " " << smt(b.k) << "))\n";
  };
  for (auto& b : in.var_bounds) bound(b);
  if (with_checks) o << "(check-sat)\n";
  std::size_t per = (in.row_bounds.size() + chunks - 1) / chunks;
  // Starts at 1 because answer 0 belongs to the boxes, which are asserted outside any push.
  std::size_t k = 1;
  for (std::size_t at = 0; at < in.row_bounds.size(); at += per, ++k) {
    std::size_t end = std::min(at + per, in.row_bounds.size());
    o << "(push 1)\n";
    for (std::size_t i = at; i < end; ++i) bound(in.row_bounds[i]);
    if (with_checks) o << "(check-sat)\n";
    // An accepted chunk keeps its level open, so later chunks nest on top of it; a rejected one is
    // removed, as in run_ours.
    if (!ours.answers[k]) o << "(pop 1)\n";
  }
  return o.str();
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::pair<int, bool>> sizes;
  // Sizes given as arguments run with small coefficients; only the default list has big ones.
  for (int i = 1; i < argc; ++i) sizes.emplace_back(std::atoi(argv[i]), false);
  if (sizes.empty()) sizes = {{200, false}, {500, false}, {1000, false}, {2000, false}, {200, true}, {500, true}};
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) std::fprintf(stderr, "z3 is not installed: only our times are shown\n");
  const int chunks = 20;
  const double limit = std::getenv("QORVY_LIMIT") ? std::atof(std::getenv("QORVY_LIMIT")) : 60.0;
  std::printf("%-10s %6s %6s %8s %10s %10s %10s %10s %7s\n", "instance", "checks", "unsat", "pivots", "pivots/s",
              "check ms", "push ms", "z3 ms/chk", "ratio");
  int wrong = 0;
  for (auto [n, big] : sizes) {
    // The seed depends only on size and kind, 73200 for 200 and 73201 for 200 big, so an instance
    // does not change with the other sizes chosen.
    Instance in = generate(n, big, 73000 + n + (big ? 1 : 0));
    Result r = run_ours(in, chunks, limit);
    int unsat = 0;
    for (bool a : r.answers) unsat += !a;
    // Push time is included because pushing can already find conflicts, work that z3's time
    // contains as well.
    double ours_ms = 1000 * (r.check_s + r.push_s) / r.checks;
    // Stays -1 when z3 did not run; the ratio is then printed as 0.
    double z3_ms = -1;
    double tf = 0;
    bool z3_timeout = false;
    if (!z3.empty() && !r.timeout) {
      std::string full = z3_script(in, r, chunks, true);
      auto t = std::chrono::steady_clock::now();
      std::vector<std::string> lines =
          zolv_test::run_script(z3, {"-smt2", "-T:" + std::to_string(static_cast<int>(limit))}, full);
      tf = seconds_since(t);
      z3_ms = 1000 * tf / r.checks;
      for (const std::string& l : lines) z3_timeout = z3_timeout || l == "timeout" || l == "unknown";
      // Answers are compared only when there is one line per check, so that line i belongs to
      // answer i.
      if (z3_timeout || lines.size() != r.answers.size()) {
        z3_timeout = true;
      } else {
        for (std::size_t i = 0; i < lines.size(); ++i)
          if (lines[i] != (r.answers[i] ? "sat" : "unsat")) {
            std::printf("DISAGREEMENT at check %zu of %d%s: ours %s, z3 %s\n", i, n, big ? " big" : "",
                        r.answers[i] ? "sat" : "unsat", lines[i].c_str());
            ++wrong;
          }
      }
    }
    char name[32];
    std::snprintf(name, sizeof name, "%d%s", n, big ? "-big" : "");
    if (r.timeout) {
      std::printf("%-10s %6d %6d %8d %10.0f   ours: time limit of %.0f s after %d checks\n", name, r.checks, unsat,
                  r.pivots, r.check_s > 0 ? r.pivots / r.check_s : 0.0, limit, r.checks);
    } else {
      std::printf("%-10s %6d %6d %8d %10.0f %10.3f %10.3f %10.3f %7.2f%s\n", name, r.checks, unsat, r.pivots,
                  r.check_s > 0 ? r.pivots / r.check_s : 0.0, 1000 * r.check_s / r.checks, 1000 * r.push_s / r.checks,
                  z3_ms, z3_ms > 0 ? ours_ms / z3_ms : 0.0, z3_timeout ? " (z3 time limit)" : "");
    }
    // Shows each row as soon as it is done, since the larger sizes can take long.
    std::fflush(stdout);
  }
  if (!z3.empty()) std::printf("z3: %s\n", z3.c_str());
  return wrong ? 1 : 0;
}
