// Interpolants of bit-vector conflicts through the environment with the
// lazy bit-vector solver: random unsatisfiable pairs (A, B) of formulas
// over shared and local words (arithmetic, bitwise operations, shifts,
// comparisons; widths 8-32, 50-500 atoms). Per pair: the plain unsat check
// (no proofs), then for each "theory.bv.interpolation_mode" option the
// check with proofs, the interpolant's time and size (term nodes after AIG
// simplification), the conflicts answered by each engine, and z3's checks
// (A & !I unsat, I & B unsat; I over shared symbols). A failed check fails
// the run. The summary compares the bit level (option 2) with the plain
// check and the default option's sizes with the bit level's.
//   bench_bv_itp [pairs] [limit_seconds]   (QORVY_BENCH_SEED=n runs pair n only)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/env/environment.h"
#include "zolv/rewriting/aigsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bvinterpolator.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Term;
using zolv::TermManager;
// A steady clock is used because the deadlines compare time points, and a change of the system
// time would otherwise move them.
typedef std::chrono::steady_clock Clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The environment calls this test while it works, and the exception unwinds out of check() or
// get_interpolant() to the caller's handler. Set end before installing the test: a default time
// point is the clock's epoch, which has normally passed already.
struct Deadline : zolv::TerminationTest {
  Clock::time_point end;
  void operator()() const override
  {
    if (Clock::now() > end) throw terminated("time limit");
  }
};

double limit_seconds = 60;
// Once set it stays set, and main turns it into exit status 1. A verdict other than unsat, a
// solver exception, a failed z3 check and a non-shared symbol set it; running out of time does
// not.
bool wrong = false;

// Counts distinct nodes by pointer, so a shared subterm counts once: f(x, x) has size 2. The
// explicit stack keeps deep terms from using up the call stack.
std::size_t dag_size(const Term* f)
{
  std::set<const Term*> seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    // A child reached through several parents is pushed several times, so duplicates are dropped
    // here, when popped.
    if (!seen.insert(t).second) continue;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return seen.size();
}

std::set<const zolv::Symbol*> symbols_of(TermManager& m, const Term* f)
{
  std::set<const zolv::Symbol*> out;
  std::set<const Term*> seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    // Interpreted symbols and numerals may occur in an interpolant whatever the two sides share,
    // so they are left out of the set.
    if (!m.is_interpreted(t->get_symbol()) && !m.is_number(t->get_symbol(), nullptr)) out.insert(t->get_symbol());
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

// Prints the conjunction of fs as SMT-LIB text by asserting the formulas in a fresh environment
// over the same manager. The dump goes to a named file, so the text takes a detour through a
// temporary one; the result is empty if that file can't be created.
std::string dump(TermManager& m, const std::vector<const Term*>& fs)
{
  Configuration plain;
  Environment env(&plain, &m);
  for (const Term* f : fs) env.assert_formula(f);
  // mkstemp overwrites the X characters in place, so this must be a writable array. Only the
  // unique name is needed, hence the immediate close of the descriptor.
  char name[] = "/tmp/qorvy_bvitp_bench_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return "";
  close(fd);
  env.dump_assertion_stack_smtlib(name);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  unlink(name);
  return text.str();
}

// Random formulas for one pair; side 0 is A and side 1 is B. Call plant() before holds() or
// kept_formula(), which evaluate candidates under the planted values. All draws come from one
// generator, so adding or reordering a draw changes everything generated after it.
class PairGen {
 public:
  PairGen(TermManager& m, unsigned seed, unsigned w) : m(m), rng(seed), w(w)
  {
    // The seed is part of each name because all pairs live in one term manager; without it,
    // different pairs would share symbols.
    const std::string tag = std::to_string(seed);
    for (int i = 0; i < 3; ++i) {
      shared.push_back(m.make_constant(m.make_symbol("s" + tag + "_" + std::to_string(i), m.get_bv_type(w))));
      local[0].push_back(m.make_constant(m.make_symbol("a" + tag + "_" + std::to_string(i), m.get_bv_type(w))));
      local[1].push_back(m.make_constant(m.make_symbol("b" + tag + "_" + std::to_string(i), m.get_bv_type(w))));
    }
  }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  // Values stay below 2^min(w, 16): up to 255 at width 8, but only up to 65535 at width 32.
  // Planted words come from here too, so at width 32 their upper 16 bits are zero.
  const Term* number() { return m.make_bv_number(zolv::QNumber(static_cast<long>(rng() % (1u << std::min(w, 16u)))), w); }
  const Term* leaf(int side)
  {
    // One leaf in five is a constant, two in five are shared words and two in five are the side's
    // own.
    int k = below(5);
    if (k == 0) return number();
    if (k <= 2) return shared[static_cast<std::size_t>(below(3))];
    return local[side][static_cast<std::size_t>(below(3))];
  }
  const Term* term(int side, int depth)
  {
    // The depth bounds the nesting, and one call in four stops early, so term shapes vary.
    if (depth <= 0 || below(4) == 0) return leaf(side);
    const Term* x = term(side, depth - 1);
    switch (below(10)) {
      case 0: return m.make_bv_add(x, term(side, depth - 1));
      case 1: return m.make_bv_sub(x, term(side, depth - 1));
      case 2: return m.make_bv_mul(x, number());
      case 3: return m.make_bv_and(x, below(2) ? number() : term(side, depth - 1));
      case 4: return m.make_bv_or(x, term(side, depth - 1));
      case 5: return m.make_bv_xor(x, term(side, depth - 1));
      case 6: return m.make_bv_not(x);
      // Shift amounts are constants from 0 to w - 1, so a shift never moves the whole word out.
      case 7: return m.make_bv_lshl(x, m.make_bv_number(below(static_cast<int>(w)), w));
      case 8: return m.make_bv_lshr(x, m.make_bv_number(below(static_cast<int>(w)), w));
      default: return m.make_bv_add(x, number());
    }
  }
  const Term* atom(int side)
  {
    const Term* x = term(side, 2);
    const Term* y = term(side, 1);
    switch (below(4)) {
      case 0: return m.make_bv_ult(x, y);
      case 1: return m.make_bv_ule(x, y);
      case 2: return m.make_bv_slt(x, y);
      default: return m.make_equal(x, y);
    }
  }
  // Two atoms per formula (a disjunction, so that unsat comes late).
  const Term* formula(int side)
  {
    const Term* a = atom(side);
    if (below(3) == 0) a = m.make_not(a);
    return m.make_or(a, atom(side));
  }

  // A planted model of each side: the shared words differ between them.
  void plant()
  {
    // The same three shared words get separately drawn values for the two sides, which is what
    // lets A and B conflict. Entry i of vars belongs to entry i of values, so both lists must be
    // filled in step.
    for (int side = 0; side < 2; ++side) {
      vars[side].clear();
      values[side].clear();
      for (const Term* v : shared) {
        vars[side].push_back(v);
        values[side].push_back(number());
      }
      for (const Term* v : local[side]) {
        vars[side].push_back(v);
        values[side].push_back(number());
      }
    }
  }
  bool holds(int side, const Term* f)
  {
    // With all of the side's words replaced by numbers, the term manager folds the formula to a
    // constant, and the test is a pointer comparison with the true term. A formula that didn't
    // fold would count as not holding.
    return m.substitute(f, vars[side], values[side]) == m.make_true();
  }
  // A formula true in the side's planted model.
  const Term* kept_formula(int side, bool single)
  {
    // Rejection sampling: candidates are drawn until one holds, with no bound on the attempts.
    for (;;) {
      const Term* f = single ? atom(side) : formula(side);
      if (holds(side, f)) return f;
    }
  }

  TermManager& m;
  std::mt19937 rng;
  unsigned w;
  std::vector<const Term*> shared, local[2];
  std::vector<const Term*> vars[2], values[2];
};

// The plain and the interpolating runs share the first two settings and differ only in proofs and
// interpolation, which keeps their times comparable. Without itp the option is ignored.
Configuration lazy_config(bool itp, int option)
{
  Configuration c;
  c.theory.bv.eager = false;
  c.preprocessor.toplevel_propagation = false;
  if (itp) {
    c.interpolation = true;
    c.proof_generation = true;
    c.theory.bv.interpolation_mode = option;
  }
  return c;
}

// The plain check's verdict and time, under the limit (-1 when it ran out).
int plain_check(TermManager& m, const std::vector<const Term*>& a, const std::vector<const Term*>& b, double* secs)
{
  Configuration c = lazy_config(false, 0);
  Environment env(&c, &m);
  Deadline d;
  d.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds));
  env.set_termination_test(&d);
  for (const Term* f : a) env.assert_formula(f);
  for (const Term* f : b) env.assert_formula(f);
  // Timing starts after the assertions, while the deadline above was set before them.
  auto t0 = Clock::now();
  int r = -1;
  try {
    r = env.check();
  } catch (const zolv::TerminationTest::terminated&) {
    r = -1;
  }
  *secs = since(t0);
  return r;
}

// Result of one option on one pair. ok means that the check and the interpolant both finished, not
// that z3 confirmed the interpolant; the summary counts only such rows.
struct Row {
  double solve = 0, itp = 0;
  std::size_t size = 0;
  std::uint64_t engines[3] = {0, 0, 0};
  bool ok = false;
};

}  // namespace

int main(int argc, char** argv)
{
  const int wanted = argc > 1 ? std::atoi(argv[1]) : 12;
  if (argc > 2) limit_seconds = std::atof(argv[2]);
  const std::string z3 = zolv_test::find_program("z3");
  std::printf("limit %.0f s; z3: %s\n", limit_seconds, z3.empty() ? "not installed" : z3.c_str());
  std::printf("%-18s %5s %9s |%s\n", "pair", "atoms", "plain s",
              " per option: solve s / itp s / size / answered eqsubst,lia,bit / z3");
  Configuration c0;
  Environment owner(&c0);
  TermManager& m = *owner.get_term_manager();
  const unsigned widths[] = {8, 16, 32};
  const int sizes[] = {50, 100, 200, 500};
  int pairs = 0, bit_within3 = 0, bit_within15 = 0, bit_rows = 0, default_not_larger = 0, size_rows = 0;
  const char* only = std::getenv("QORVY_BENCH_SEED");
  // Seeds that give no unsat pair are skipped without being counted, so the run ends after the
  // wanted number of pairs or at seed 199, whichever comes first.
  for (unsigned seed = 1; pairs < wanted && seed < 200; ++seed) {
    if (only && std::to_string(seed) != only) continue;
    // Width changes with each seed and size with every third: seed 7 gives width 16 (7 % 3 = 1)
    // and 200 atoms (7 / 3 % 4 = 2).
    const unsigned w = widths[seed % 3];
    const int atoms = sizes[(seed / 3) % 4];
    PairGen gen(m, 9100 + seed, w);
    gen.plant();
    // Each side holds in its own planted model, so only the two together
    // can be unsatisfiable.
    std::vector<const Term*> a, b;
    // Formulas alternate between the sides. For 50 atoms there are 25 formulas of two atoms, 13 in
    // A and 12 in B.
    for (int i = 0; i < atoms / 2; ++i) (i % 2 ? b : a).push_back(gen.kept_formula(i % 2, false));
    int n_atoms = 2 * static_cast<int>(a.size() + b.size());
    double plain = 0;
    int verdict = plain_check(m, a, b, &plain);
    // Single atoms until unsat, a few at a time.
    for (int extra = 0; verdict == 1 && extra < atoms; extra += 4) {
      // Two atoms go to each side per round, so both grow evenly and each still holds in its own
      // planted model.
      for (int k = 0; k < 4; ++k) (k % 2 ? b : a).push_back(gen.kept_formula(k % 2, true));
      n_atoms += 4;
      // The time is overwritten each round, so the one reported belongs to the last check, on the
      // final pair.
      verdict = plain_check(m, a, b, &plain);
    }
    // Pairs still satisfiable, and those that hit the limit, are dropped before they count.
    if (verdict != 0) continue;
    ++pairs;
    std::set<const zolv::Symbol*> in_a, in_b;
    for (const Term* f : a)
      for (auto* s : symbols_of(m, f)) in_a.insert(s);
    for (const Term* f : b)
      for (auto* s : symbols_of(m, f)) in_b.insert(s);
    std::printf("w%-2u seed %-9u %5d %9.3f |", w, seed, n_atoms, plain);
    Row rows[5];
    for (int option = 0; option <= 4; ++option) {
      Row& r = rows[option];
      Configuration c = lazy_config(true, option);
      Environment env(&c, &m);
      Deadline d;
      // One deadline covers both the check and the interpolant of this option.
      d.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds));
      env.set_termination_test(&d);
      // The two groups are addressed below as 0 for A and 1 for B, and the interpolant is asked
      // for with group 0 as its A part.
      env.new_interpolation_group();
      env.new_interpolation_group();
      env.set_interpolation_group(0);
      for (const Term* f : a) env.assert_formula(f);
      env.set_interpolation_group(1);
      for (const Term* f : b) env.assert_formula(f);
      std::uint64_t before[3];
      // The counters are static and keep growing over the whole run, so this option's share is the
      // difference from this snapshot.
      for (int k = 0; k < 3; ++k) before[k] = zolv::bv::lazy::Interpolator::answered[k];
      const Term* itp = nullptr;
      try {
        auto t0 = Clock::now();
        // The plain check already found this pair unsat, so another verdict with proofs on is an
        // error.
        if (env.check() != 0) {
          std::printf(" [%d: not unsat]", option);
          wrong = true;
          continue;
        }
        r.solve = since(t0);
        t0 = Clock::now();
        itp = env.get_interpolant({0});
        r.itp = since(t0);
      } catch (const zolv::TerminationTest::terminated&) {
        std::printf(" [%d: limit]", option);
        continue;
      } catch (const zolv::Exception& e) {
        std::printf(" [%d: error %s]", option, e.what());
        wrong = true;
        continue;
      }
      for (int k = 0; k < 3; ++k) r.engines[k] = zolv::bv::lazy::Interpolator::answered[k] - before[k];
      zolv::TermAigSimplifier simp(&m, nullptr);
      // Only the size uses the simplified term; the symbol test and z3 below work on the
      // interpolant as returned.
      r.size = dag_size(simp(itp));
      std::string verdict_z3 = "-";
      bool local_ok = true;
      for (const zolv::Symbol* s : symbols_of(m, itp))
        if (!in_a.count(s) || !in_b.count(s)) local_ok = false;
      if (!z3.empty()) {
        std::vector<const Term*> q1(a), q2(b);
        q1.push_back(m.make_not(itp));
        q2.push_back(itp);
        // The reset between the queries drops the first one's declarations, so the second can
        // declare the same symbols again.
        const std::string script = dump(m, q1) + "(check-sat)\n(reset)\n" + dump(m, q2) + "(check-sat)\n";
        const auto answers = zolv_test::run_script(z3, {"-smt2", "-T:120"}, script);
        // Exactly two unsat answers are required; an error line, a timeout or a missing answer
        // fails the check.
        const bool good = answers.size() == 2 && answers[0] == "unsat" && answers[1] == "unsat";
        verdict_z3 = good ? "ok" : "FAIL";
        if (!good) wrong = true;
      }
      if (!local_ok) {
        verdict_z3 += ",NONLOCAL";
        wrong = true;
      }
      r.ok = true;
      std::printf(" [%d: %.3f/%.3f/%zu/%llu,%llu,%llu/%s]", option, r.solve, r.itp, r.size,
                  static_cast<unsigned long long>(r.engines[0]), static_cast<unsigned long long>(r.engines[1]),
                  static_cast<unsigned long long>(r.engines[2]), verdict_z3.c_str());
      std::fflush(stdout);
    }
    std::printf("\n");
    if (rows[2].ok) {
      ++bit_rows;
      // With a plain check of 2 s, an interpolant taking 5 s counts as within 3x (6 s) but not
      // within 1.5x (3 s).
      if (rows[2].itp <= 3 * plain) ++bit_within3;
      if (rows[2].itp <= 1.5 * plain) ++bit_within15;
    }
    if (rows[0].ok && rows[2].ok) {
      ++size_rows;
      if (rows[0].size <= rows[2].size) ++default_not_larger;
    }
  }
  std::printf("pairs %d; bit level (option 2) interpolant time within 3x the plain check on %d of %d, within 1.5x on %d;"
              " default option's interpolant no larger than the bit level's on %d of %d\n",
              pairs, bit_within3, bit_rows, bit_within15, default_not_larger, size_rows);
  if (wrong) std::printf("WRONG: an interpolant failed its check\n");
  return wrong ? 1 : 0;
}
