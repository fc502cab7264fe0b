// Quantifier elimination against z3's qe tactic: generated formulas at three
// sizes (the unit tests' generator: real variables, some eliminated, strict
// and non-strict bounds, equalities and disequalities, Booleans) and the
// QF_LRA seed files with half their variables eliminated. Per formula the
// times of Fourier-Motzkin all-SMT, virtual term substitution and
// "(apply (then qe simplify))", the models enumerated and the result atoms;
// every result of ours and of z3 is proved equivalent to the closure by
// z3 (both implications, each with a limit of its own), and a wrong one
// fails the run. The generated formulas
// come from each seed of QELIM_SEEDS (a comma-separated list, default
// 20261217,424242,8675309), reported per seed against the target: within 3x
// of z3's time on small and medium, at least as many solved.
//
// usage: bench_qelim [--limit SECONDS] [--count N] [--quick] [--only NAME]
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/shared_data.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/parser/smtlib2parser.h"
#include "zolv/qelim/existelim.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/utils/os.h"

namespace {

using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;
using Clock = std::chrono::steady_clock;

// Elapsed wall time, which also covers child processes such as z3. Deadline below counts CPU time
// instead, so the two can disagree slightly about the limit.
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The terms in phi and elim belong to the manager m, so a Problem is usable only while that
// manager lives; main keeps the managers in owned until it returns.
struct Problem {
  TermManager* m;
  std::string name;
  int size;          // 0 small, 1 medium, 2 large, 3 seed file
  std::size_t seed;  // index into the seeds; the seed files have none
  const Term* phi;
  std::vector<const Term*> elim;
};

// All choices come from one random stream, so a formula depends on everything drawn before it.
// With another count the medium formulas of a seed change, although their names stay the same.
class Gen {
 public:
  Gen(TermManager* m, unsigned seed) : m(m), rng(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // The tag goes into every symbol name, which keeps formulas that share a manager from sharing
  // variables. size indexes the tables below and must be 0, 1 or 2.
  Problem make(const std::string& name, int size, int tag)
  {
    static const int vars_lo[] = {3, 6, 8}, vars_hi[] = {8, 10, 12}, depth[] = {3, 5, 6};
    int n = pick(vars_lo[size], vars_hi[size]);
    // At least one real variable stays free: with n = 3 and a draw of 4, min(4, 2) eliminates two.
    // The draw goes up to 4, 6 or 8 by size.
    int e = std::min(pick(1, 4 + 2 * size), n - 1);
    reals.clear();
    bools.clear();
    for (int i = 0; i < n; ++i)
      reals.push_back(m->make_constant(
          m->make_symbol("x" + std::to_string(tag) + "_" + std::to_string(i), m->get_real_type())));
    for (int i = 0; i < 2; ++i)
      bools.push_back(m->make_constant(
          m->make_symbol("b" + std::to_string(tag) + "_" + std::to_string(i), m->get_bool_type())));
    // formula() picks from reals and bools, so both must be filled by now. The seed index 0 is a
    // placeholder that main overwrites.
    Problem p{m, name, size, 0, formula(depth[size]), {}};
    for (int i = 0; i < e; ++i) p.elim.push_back(reals[static_cast<std::size_t>(i)]);
    // One Boolean is eliminated and the other stays free. Neither it nor a chosen real need occur
    // in the formula; closure() leaves absent ones out of the quantifier.
    p.elim.push_back(bools[0]);
    return p;
  }

 private:
  const Term* num(long p, long q) { return m->make_number(QNumber(p, q)); }
  const Term* atom()
  {
    if (pick(0, 9) == 0) return bools[static_cast<std::size_t>(pick(0, 1))];
    const Term* sum = num(0, 1);
    for (int i = 0, k = pick(1, 3); i < k; ++i) {
      // A zero coefficient becomes 1, so no summand vanishes by itself: c = 0 with denominator 3
      // gives x/3. The same variable may still be drawn twice, and its coefficients then add up.
      long c = pick(-4, 4);
      const Term* x = reals[static_cast<std::size_t>(pick(0, static_cast<int>(reals.size()) - 1))];
      sum = m->make_plus(sum, m->make_times(num(c ? c : 1, pick(1, 3)), x));
    }
    const Term* c = num(pick(-6, 6), pick(1, 2));
    // Strict bounds are built as negated non-strict ones: case 0, not (c <= sum), means sum < c,
    // and the default, not (sum <= c), means sum > c.
    switch (pick(0, 5)) {
      case 0: return m->make_not(m->make_leq(c, sum));
      case 1: return m->make_leq(sum, c);
      case 2: return m->make_equal(sum, c);
      case 3: return m->make_not(m->make_equal(sum, c));
      case 4: return m->make_leq(c, sum);
      default: return m->make_not(m->make_leq(sum, c));
    }
  }
  // Each level uses up one unit of d, so every leaf lies exactly d levels down and a formula has
  // at most 2^d atoms: 8, 32 or 64 for the depths 3, 5 and 6. Conjunction and disjunction are each
  // twice as likely as negation.
  const Term* formula(int d)
  {
    if (d == 0) return atom();
    switch (pick(0, 4)) {
      case 0: return m->make_not(formula(d - 1));
      case 1:
      case 2: return m->make_and(formula(d - 1), formula(d - 1));
      default: return m->make_or(formula(d - 1), formula(d - 1));
    }
  }
  TermManager* m;
  std::mt19937 rng;
  std::vector<const Term*> reals, bools;
};

// Collects the constants and the arithmetic atoms of a term. Both are sets of term pointers, so a
// term met again counts once.
class Consts : public zolv::TermVisitorCallback {
 public:
  Consts(TermManager* m) : m(m) {}
  int visit(const Term* t, bool pre) override
  {
    // Terms are recorded on the visit after their children; the visit before only lets the
    // traversal go on.
    if (!pre) return zolv::TV_PROCESS;
    if (m->is_constant(t->get_symbol())) vars.insert(t);
    // An equality between Booleans is a connective, not an atom, so the argument type decides
    // whether it is counted.
    const zolv::DataType* ty = nullptr;
    if (m->get_tag(t->get_symbol()) == zolv::SymbolTag::LEQ ||
        (m->is_equality(t->get_symbol(), &ty) && ty && ty != m->get_bool_type()))
      atoms.insert(t);
    return zolv::TV_PROCESS;
  }
  TermManager* m;
  std::set<const Term*> vars, atoms;
};

Consts walk(TermManager* m, const Term* t)
{
  Consts c(m);
  zolv::TermVisitor<Consts> v(&c);
  v.visit(t, true);
  return c;
}

std::string text(TermManager* m, const Term* t)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinter p(m, nullptr, "", "", true, nullptr);
  p.print_term(out, t, false);
  std::string s = out.str();
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

std::string sort_of(TermManager* m, const Term* v)
{
  const zolv::DataType* t = v->get_symbol()->get_output_type();
  return t == m->get_bool_type() ? "Bool" : t == m->get_int_type() ? "Int" : "Real";
}

std::string declarations(TermManager* m, const std::set<const Term*>& vars)
{
  std::vector<const Term*> v(vars.begin(), vars.end());
  // The set is ordered by address, which may change from run to run. Sorting by term id gives the
  // declarations a stable order.
  std::sort(v.begin(), v.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
  std::string out;
  for (const Term* c : v) out += "(declare-fun " + text(m, c) + " () " + sort_of(m, c) + ")\n";
  return out;
}

// Writes the formula with its eliminated variables bound by exists. Variables not in the set are
// left out, and with none left the plain formula is returned, since SMT-LIB does not allow an
// empty binder list. The binders shadow the declarations of the same names.
std::string closure(TermManager* m, const Problem& p, const std::set<const Term*>& in)
{
  std::string binders;
  for (const Term* v : p.elim)
    if (in.count(v)) binders += "(" + text(m, v) + " " + sort_of(m, v) + ")";
  return binders.empty() ? text(m, p.phi) : "(exists (" + binders + ") " + text(m, p.phi) + ")";
}

// Stops an elimination past the time limit.
struct Deadline : zolv::TerminationTest {
  // An absolute point in CPU time, fixed on construction, so a Deadline must be created right
  // before the run it limits.
  double end;
  mutable unsigned polls = 0;
  explicit Deadline(double limit) : end(zolv::get_cpu_time_sec() + limit) {}
  // The clock is read at every 256th poll: polls are frequent.
  void operator()() const override
  {
    // The test holds at polls 256, 512 and so on, so a run can go past the limit by up to 255
    // polls. The exception unwinds the elimination and is caught in ours().
    if ((++polls & 255) == 0 && zolv::get_cpu_time_sec() > end) throw terminated("time limit");
  }
};

// Only solved says whether a result counts: time is filled in for unsolved runs too, and models
// stays -1 where nothing was enumerated or counted.
struct Run {
  bool solved = false;
  double time = 0;
  int models = -1;
  std::size_t atoms = 0;
  std::string result;  // SMT-LIB 2 text
};

// Runs one elimination under the limit; alg is the numeric value of the library's algorithm enum,
// 0 or 1 in main. Running out of time is a normal outcome, returned with solved false.
Run ours(TermManager* m, const Problem& p, int alg, double limit)
{
  Run r;
  zolv::Logger quiet;
  // The default setting: AIG simplification on, models minimised (the
  // enumeration dominates otherwise); QELIM_NOAIG and QELIM_NOMIN change
  // these two.
  const zolv::existelim::ExistElimOptions o{false, std::getenv("QELIM_NOAIG") == nullptr, false,
                                            std::getenv("QELIM_NOMIN") == nullptr, 0, false};
  Deadline d(limit);
  auto t0 = Clock::now();
  try {
    auto a = static_cast<zolv::existelim::ExistElimAlgorithm>(alg);
    const Term* psi = zolv::existelim::exist_elim(m, &quiet, p.phi, p.elim, a, o, nullptr, &d);
    // The time is taken before the result is walked and printed, so neither is charged to the
    // algorithm. A run that ends between two clock polls but past the limit still counts as
    // unsolved.
    r.time = seconds_since(t0);
    r.solved = r.time <= limit;
    r.atoms = walk(m, psi).atoms.size();
    r.result = text(m, psi);
  } catch (const zolv::TerminationTest::terminated&) {
    r.time = seconds_since(t0);
    return r;
  }
  if (alg == 0) {
    // The models, counted from the log lines of an untimed second run.
    zolv::Logger counting;
    // The count depends on the exact marker text searched for below, on verbosity 4 and on the
    // section name. If the library's log message changes, models becomes 0 without an error.
    std::ostringstream log;
    counting.set_out(&log);
    counting.set_verbosity(4);
    counting.enable_section("EXISTELIM");
    zolv::existelim::exist_elim(m, &counting, p.phi, p.elim, zolv::existelim::EXISTELIM_FM_ALLSMT, o);
    r.models = 0;
    const std::string lines = log.str();
    for (std::size_t at = lines.find("; projecting model: "); at != std::string::npos;
         at = lines.find("; projecting model: ", at + 1))
      ++r.models;
  }
  return r;
}

Run z3_qe(const std::string& z3, const std::string& decls, const std::string& quantified, double limit)
{
  Run r;
  std::string script = decls + "(assert " + quantified + ")\n(apply (then qe simplify))\n";
  auto t0 = Clock::now();
  // z3's -T option takes whole seconds, so the limit is rounded up: 2.5 becomes 3 and 20 stays 20.
  // The exact limit is applied to the measured time afterwards. That time includes starting z3 and
  // parsing the script.
  std::vector<std::string> lines =
      zolv_test::run_script(z3, {"-smt2", "-T:" + std::to_string(static_cast<int>(limit + 0.999))}, script);
  r.time = seconds_since(t0);
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  // The goal's formulas stand between the "(goal" line and ":precision". The first marker is 7
  // characters long with its two newlines, hence the offset g + 7 below.
  std::size_t g = all.find("\n(goal\n");
  std::size_t e = all.find(":precision");
  if (g == std::string::npos || e == std::string::npos || e < g || r.time > limit) return r;
  std::string body = all.substr(g + 7, e - g - 7);
  r.solved = true;
  // A goal is a list of zero or more formulas meaning their conjunction. The leading true makes
  // one term of it in each case: an empty body gives "(and true )".
  r.result = "(and true " + body + ")";
  // Counted in the text, where "(<" also matches "(<=". Repeated atoms and Boolean equalities
  // count here, unlike in ours(), so the two columns are only roughly comparable.
  for (std::size_t at = body.find("(<"); at != std::string::npos; at = body.find("(<", at + 1)) ++r.atoms;
  for (std::size_t at = body.find("(>"); at != std::string::npos; at = body.find("(>", at + 1)) ++r.atoms;
  for (std::size_t at = body.find("(= "); at != std::string::npos; at = body.find("(= ", at + 1)) ++r.atoms;
  return r;
}

}  // namespace

int main(int argc, char** argv)
{
  double limit = 20;
  int count = 10;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--limit") && i + 1 < argc)
      limit = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
      count = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--quick"))
      count = 3;
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
      only = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--limit SECONDS] [--count N] [--quick] [--only NAME]\n", argv[0]);
      return 2;
    }
  }
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) {
    std::fprintf(stderr, "z3 is not installed: nothing to compare with\n");
    return 0;
  }
  std::vector<unsigned> seeds;
  {
    const char* env = std::getenv("QELIM_SEEDS");
    std::string list = env && *env ? env : "20261217,424242,8675309";
    // The bound is <= so that a trailing comma is noticed: in "1,2," the last round starts at 4,
    // the length, finds an empty item and rejects the list.
    for (std::size_t at = 0; at <= list.size();) {
      std::size_t end = std::min(list.find(',', at), list.size());
      std::string item = list.substr(at, end - at);
      char* stop = nullptr;
      unsigned long v = std::strtoul(item.c_str(), &stop, 10);
      if (item.empty() || *stop || v > 0xffffffffUL) {
        std::fprintf(stderr, "QELIM_SEEDS: not a list of seeds: %s\n", list.c_str());
        return 2;
      }
      seeds.push_back(static_cast<unsigned>(v));
      at = end + 1;
    }
  }
  // Each seed file and each seed's formulas get a term manager of their
  // own: their names clash.
  struct Own {
    // The simplifier is built from the manager, so it is declared second and destroyed first. The
    // destructor detaches it before that, so the manager is never left with a pointer to a
    // destroyed simplifier.
    std::unique_ptr<TermManager> tm = std::make_unique<TermManager>();
    std::unique_ptr<zolv::StdTermSimplifier> simp = std::make_unique<zolv::StdTermSimplifier>(tm.get());
    Own()
    {
      tm->set_simplifier(simp.get());
      tm->enable_simplifications(true);
    }
    ~Own() { tm->set_simplifier(nullptr); }
  };
  std::vector<std::unique_ptr<Own>> owned;

  std::vector<Problem> ps;
  static const char* size_names[] = {"small", "medium", "large", "seeds"};
  for (std::size_t s = 0; s < seeds.size(); ++s) {
    owned.push_back(std::make_unique<Own>());
    Gen gen(owned.back()->tm.get(), seeds[s]);
    const std::string prefix = seeds.size() > 1 ? std::to_string(seeds[s]) + "/" : "";
    for (int size = 0; size < 3; ++size)
      for (int k = 0; k < count; ++k) {
        // The tag is size * 1000 + k, for example 1003 for medium-3, which is unique for up to
        // 1000 formulas per size.
        ps.push_back(gen.make(prefix + size_names[size] + "-" + std::to_string(k), size, size * 1000 + k));
        ps.back().seed = s;
      }
  }
  std::string dir = qorvy_test::shared_data_dir();
  std::vector<std::string> files;
  for (const char* sub : {"/smtlib-seeds/QF_LRA/sat", "/smtlib-seeds/QF_LRA/unsat"}) {
    std::string d = dir + sub;
    if (DIR* h = opendir(d.c_str())) {
      while (dirent* e = readdir(h)) {
        std::string n = e->d_name;
        if (n.size() > 5 && n.substr(n.size() - 5) == ".smt2") files.push_back(d + "/" + n);
      }
      closedir(h);
    }
  }
  // readdir gives no fixed order; sorting keeps the rows the same between runs.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    owned.push_back(std::make_unique<Own>());
    TermManager* fm = owned.back()->tm.get();
    zolv::SmtLib2Parser parser(fm, false);
    std::ifstream in(f);
    const Term* phi;
    try {
      phi = parser.parse(in);
    } catch (const zolv::Exception& e) {
      std::printf("skipped %s: %s\n", f.c_str(), e.what());
      continue;
    }
    Consts c = walk(fm, phi);
    std::vector<const Term*> vars(c.vars.begin(), c.vars.end());
    std::sort(vars.begin(), vars.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
    // The half with the lower ids is eliminated, rounded down: of five variables two go, and of a
    // single one none.
    vars.resize(vars.size() / 2);
    ps.push_back({fm, f.substr(f.rfind('/') + 1), 3, 0, phi, vars});
  }

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("quantifier elimination, limit %.0f s per run; peer: %s (apply (then qe simplify))\n", limit, z3.c_str());
  std::printf("%-40s %9s %6s %6s %9s %6s %9s %6s\n", "formula", "fm", "models", "atoms", "vts", "atoms", "z3 qe",
              "atoms");
  struct Totals {
    int n = 0, fm = 0, vts = 0, z3 = 0;
    double t_fm = 0, t_vts = 0, t_z3 = 0;
  };
  std::vector<std::array<Totals, 4>> tot(seeds.size());
  int wrong = 0;
  for (const Problem& p : ps) {
    if (!only.empty() && p.name != only) continue;
    TermManager* m = p.m;
    Consts c = walk(m, p.phi);
    std::string decls = declarations(m, c.vars);
    std::string quantified = closure(m, p, c.vars);
    Run fm = ours(m, p, 0, limit);
    Run vts = ours(m, p, 1, limit);
    Run qe = z3_qe(z3, decls, quantified, limit);
    // Each result is checked in its two directions, each by a z3 run of
    // its own: implied by the formula (the eliminated variables free) and
    // implying the closure. z3 takes minutes over the one equivalence of
    // both, or over either under push and pop, where these take seconds.
    std::vector<std::string> texts;
    std::vector<std::string> who;
    const std::string body = text(m, p.phi);
    for (auto [name, r] : {std::pair<const char*, Run*>{"fm", &fm}, {"vts", &vts}, {"z3", &qe}})
      if (r->solved) {
        // Both scripts look for a counterexample, so unsat is the good answer. The first asks for
        // a point of the formula outside the result, the second for a point of the result outside
        // the closure.
        texts.push_back(decls + "(assert (and " + body + " (not " + r->result + ")))\n");
        who.push_back(std::string(name) + " (misses part of the projection)");
        texts.push_back(decls + "(assert (and " + r->result + " (not " + quantified + ")))\n");
        who.push_back(std::string(name) + " (goes past the projection)");
      }
    std::vector<std::string> answers;
    for (const std::string& t : texts) {
      std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2", "-T:300"}, t + "(check-sat)\n");
      answers.push_back(lines.empty() ? "nothing" : lines[0]);
    }
    for (std::size_t i = 0; i < who.size(); ++i) {
      // A timeout, unknown, an error message or no output fails the run just as sat does.
      if (answers[i] != "unsat") {
        std::printf("WRONG or unchecked result of %s on %s: %s\n", who[i].c_str(), p.name.c_str(),
                    answers[i].c_str());
        if (std::getenv("QELIM_BENCH_SHOW")) std::printf("%s\n", texts[i].c_str());
        ++wrong;
      }
    }
    auto cell = [](const Run& r) {
      char b[32];
      if (r.solved)
        std::snprintf(b, sizeof b, "%9.3f", r.time);
      else
        std::snprintf(b, sizeof b, "%9s", "limit");
      return std::string(b);
    };
    std::printf("%-40s %s %6d %6zu %s %6zu %s %6zu\n", p.name.c_str(), cell(fm).c_str(), fm.models, fm.atoms,
                cell(vts).c_str(), vts.atoms, cell(qe).c_str(), qe.atoms);
    Totals& t = tot[p.seed][static_cast<std::size_t>(p.size)];
    ++t.n;
    t.fm += fm.solved;
    t.vts += vts.solved;
    t.z3 += qe.solved;
    // An unsolved run is charged the full limit, so giving up does not improve the ratio: unsolved
    // at 20 s against 2 s of z3 gives 10.
    t.t_fm += fm.solved ? fm.time : limit;
    t.t_vts += vts.solved ? vts.time : limit;
    t.t_z3 += qe.solved ? qe.time : limit;
  }
  std::printf("\n%-10s %-8s %5s %10s %10s %10s %12s %12s %7s\n", "seed", "size", "n", "fm solved", "vts solved",
              "z3 solved", "fm/z3 time", "vts/z3 time", "target");
  for (std::size_t k = 0; k < seeds.size(); ++k)
    for (int s = 0; s < 4; ++s) {
      const Totals& t = tot[k][static_cast<std::size_t>(s)];
      if (!t.n) continue;
      // The target holds for small and medium: fm within 3x of z3, solving
      // at least as many.
      const char* target = s > 1 ? "" : t.fm >= t.z3 && t.t_fm <= 3 * t.t_z3 ? "met" : "MISSED";
      // Seed files carry seed index 0, so their totals are kept in the first seed's row and are
      // shown under "-".
      std::printf("%-10s %-8s %5d %10d %10d %10d %12.2f %12.2f %7s\n", s == 3 ? "-" : std::to_string(seeds[k]).c_str(),
                  size_names[s], t.n, t.fm, t.vts, t.z3, t.t_fm / t.t_z3, t.t_vts / t.t_z3, target);
    }
  // Only unproved results decide the exit status; a missed target is just printed.
  if (wrong) std::printf("%d wrong or unchecked results\n", wrong);
  return wrong ? 1 : 0;
}
