// Unsat cores, failed assumptions, interpolants and proofs through the C
// interface (cores and interpolants checked by enumeration and by z3), the
// API call traces (SMT-LIB 2 scripts replayed by z3 and by a runner over
// our own reader, C programs compiled and run), a caller's SAT engine
// against the built-in one, and the process helpers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "unit/zolv/sweep_seed.h"
#include "api_support.h"
#include "support/shared_data.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/api/apitracers.h"
#include "zolv/api/zolvane.h"
#include "zolv/env/environment.h"
#include "zolv/parser/smtlib2parser.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/configsetter.h"

extern char** environ;

namespace {

using api_test::Env;
using api_test::Formula;

std::string z3_path()
{
  static const std::string p = zolv_test::find_program("z3");
  return p;
}

std::string z3_answer(const std::string& script)
{
  std::string all;
  for (const std::string& l : zolv_test::run_script(z3_path(), {"-smt2", "-T:60"}, script)) all += l + "\n";
  return all;
}

std::string text_of(char* p)
{
  std::string s = p ? p : "";
  zolv_free(p);
  return s;
}

std::string read_file(const std::string& name)
{
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> answers_in(const std::vector<std::string>& lines)
{
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l == "sat" || l == "unsat" || l == "unknown") out.push_back(l);
  return out;
}

// A fresh temporary directory, removed with its files.
struct TempDir {
  TempDir()
  {
    char name[] = "/tmp/qorvy_trace_XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~TempDir()
  {
    for (const std::string& f : files) unlink(f.c_str());
    if (!path.empty()) rmdir(path.c_str());
  }
  std::string file(const std::string& name)
  {
    files.push_back(path + "/" + name);
    return files.back();
  }
  std::string path;
  std::vector<std::string> files;
};

// Runs argv (no shell), standard output to a file; the exit status.
int run_program(const std::vector<std::string>& args, const std::string& out_file)
{
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool eval_term(zolv_env env, zolv_term t, const std::map<std::string, bool>& values)
{
  if (zolv_term_is_true(env, t)) return true;
  if (zolv_term_is_false(env, t)) return false;
  if (zolv_term_is_constant(env, t)) return values.at(text_of(zolv_decl_get_name(zolv_term_get_decl(t))));
  if (zolv_term_is_not(env, t)) return !eval_term(env, zolv_term_get_arg(t, 0), values);
  bool a = eval_term(env, zolv_term_get_arg(t, 0), values);
  bool b = eval_term(env, zolv_term_get_arg(t, 1), values);
  if (zolv_term_is_and(env, t)) return a && b;
  if (zolv_term_is_or(env, t)) return a || b;
  if (zolv_term_is_iff(env, t)) return a == b;
  ADD_FAILURE() << "unexpected operator in " << text_of(zolv_term_repr(t));
  return false;
}

std::map<std::string, bool> assignment(std::uint32_t bits, int n)
{
  std::map<std::string, bool> m;
  for (int i = 0; i < n; ++i) m["v" + std::to_string(i)] = (bits >> i) & 1;
  return m;
}

// Random formulas over v0..v(n-1), asserted until the check is unsat.
struct UnsatProblem {
  std::vector<Formula> formulas;
  std::vector<zolv_term> terms;
};

bool make_unsat(Env& e, std::mt19937& rng, int nvars, UnsatProblem& p)
{
  std::vector<zolv_term> vars;
  for (int i = 0; i < nvars; ++i) vars.push_back(e.bool_const("v" + std::to_string(i)));
  for (int k = 0; k < 40; ++k) {
    Formula f = Formula::random(rng, nvars, 2);
    zolv_term t = f.build(e.env, vars);
    p.formulas.push_back(f);
    p.terms.push_back(t);
    if (zolv_assert_formula(e.env, t) != 0) return false;
    int r = zolv_solve(e.env);
    if (r == ZOLV_UNSAT) return true;
    if (r != ZOLV_SAT) return false;
  }
  return false;
}

bool conj_unsat_by_enumeration(zolv_env env, const std::vector<zolv_term>& ts, int nvars)
{
  for (std::uint32_t bits = 0; bits < (1u << nvars); ++bits) {
    auto m = assignment(bits, nvars);
    bool all = true;
    for (zolv_term t : ts) all = all && eval_term(env, t, m);
    if (all) return false;
  }
  return true;
}

zolv_term conjunction(zolv_env env, const std::vector<zolv_term>& ts)
{
  zolv_term c = zolv_make_true(env);
  for (zolv_term t : ts) c = zolv_make_and(env, c, t);
  return c;
}

// The caller's core extractor of the tests: the built-in SAT solver in a
// fresh environment, the assumptions its failed assumptions.
struct ExtractorLog {
  int calls = 0;
  bool zero_terminated = true;
  int answer = 0;
  std::size_t extra = 0;
};

int sat_core_extractor(int* clauses, int* assumptions, size_t* size, void* user)
{
  auto* log = static_cast<ExtractorLog*>(user);
  ++log->calls;
  std::size_t nclauses = *size;
  std::vector<std::vector<int>> cs(1);
  std::size_t zeros = 0;
  int maxvar = 0;
  for (std::size_t i = 0; zeros < nclauses; ++i) {
    if (clauses[i] == 0) {
      ++zeros;
      cs.emplace_back();
    } else {
      cs.back().push_back(clauses[i]);
      maxvar = std::max(maxvar, std::abs(clauses[i]));
    }
  }
  cs.pop_back();
  std::vector<int> given;
  for (int* a = assumptions; *a != 0; ++a) given.push_back(*a);
  if (log->answer != 0) return log->answer;
  Env s;
  std::vector<zolv_term> v(static_cast<std::size_t>(maxvar) + 1);
  for (int i = 1; i <= maxvar; ++i) v[i] = s.bool_const("x" + std::to_string(i));
  for (const auto& c : cs) {
    zolv_term d = zolv_make_false(s.env);
    for (int l : c) d = zolv_make_or(s.env, d, l > 0 ? v[l] : zolv_make_not(s.env, v[-l]));
    zolv_assert_formula(s.env, d);
  }
  std::vector<zolv_term> as;
  std::map<void*, int> back;
  for (int a : given) {
    as.push_back(a > 0 ? v[a] : zolv_make_not(s.env, v[-a]));
    back[as.back().repr] = a;
  }
  if (zolv_solve_with_assumptions(s.env, as.data(), as.size()) != ZOLV_UNSAT) return 1;
  size_t n = 0;
  zolv_term* failed = zolv_get_unsat_assumptions(s.env, &n);
  for (size_t i = 0; i < n; ++i) {
    if (!back.count(failed[i].repr)) {
      std::string all;
      for (int a : given) all += std::to_string(a) + " ";
      ADD_FAILURE() << "not an assumption: " << text_of(zolv_term_repr(failed[i])) << " given " << all;
      zolv_free(failed);
      return 1;
    }
    assumptions[i] = back.at(failed[i].repr);
  }
  zolv_free(failed);
  *size = log->extra ? given.size() + log->extra : n;
  return 0;
}

// ---------------------------------------------------------------------------
// Cores

TEST(ApiCores, CoresOfRandomProblemsAreUnsat)
{
  struct Row {
    const char* mode;
    bool external;
  };
  // Lemma lifting (2) needs a Boolean extractor: the caller's.
  const Row rows[] = {{"1", false}, {"1", true}, {"2", true}};
  for (const Row& row : rows) {
    std::mt19937 rng(zolv_test::sweep_seed(17));
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(std::string("mode ") + row.mode + (row.external ? " external" : "") + " round " +
                   std::to_string(round));
      Env e(api_test::Options{{"unsat_core_generation", row.mode}});
      UnsatProblem p;
      const int nvars = 5;
      if (!make_unsat(e, rng, nvars, p)) continue;
      ASSERT_TRUE(conj_unsat_by_enumeration(e.env, p.terms, nvars));
      size_t n = 0;
      ExtractorLog log;
      zolv_term* core = row.external ? zolv_get_unsat_core_ext(e.env, &n, sat_core_extractor, &log)
                                     : zolv_get_unsat_core(e.env, &n);
      ASSERT_NE(core, nullptr) << e.error();
      // Not called when the last formula alone simplified to false.
      if (row.external) {
        EXPECT_LE(log.calls, 1);
      }
      std::vector<zolv_term> cs(core, core + n);
      zolv_free(core);
      std::set<void*> asserted;
      for (zolv_term t : p.terms) asserted.insert(t.repr);
      for (zolv_term t : cs) EXPECT_TRUE(asserted.count(t.repr));
      EXPECT_TRUE(conj_unsat_by_enumeration(e.env, cs, nvars));
      if (!z3_path().empty() && !cs.empty()) {
        EXPECT_EQ(z3_answer(text_of(zolv_to_smtlib2(e.env, conjunction(e.env, cs))) + "(check-sat)\n"), "unsat\n");
      }
    }
  }
}

// The unsat seed files, each assertion (each top-level conjunct) asserted
// alone: z3 finds the core unsatisfiable.
TEST(ApiCores, CoresOfSeedFiles)
{
  const std::string root = qorvy_test::shared_data_dir() + "/smtlib-seeds";
  if (z3_path().empty()) GTEST_SKIP() << "z3 not installed";
  int checked = 0;
  // Quick ones of each logic (bit-vectors are left out: the eager solver
  // gives no proofs, and an environment with the lazy one and cores is
  // refused).
  const std::vector<std::pair<std::string, std::vector<std::string>>> files = {
      {"QF_LRA", {"CMOS-opamp-chunk-0024.smt2", "Chua-1-IL-L-chunk-0112.smt2"}},
      {"QF_LIA", {"v10_problem_2__012.smt2.slack.smt2", "v10_problem_2__016.smt2.slack.smt2"}},
      {"QF_AX", {"read5.smt2", "storeinv_t2_np_nf_ai_00004_001.cvc.smt2"}},
      {"QF_AUFLIA", {"smt1523369924372993649.smt2"}},
  };
  for (const auto& [logic, names] : files) {
    std::string dirname = root + "/" + logic + "/unsat";
    for (const std::string& n : names) {
      SCOPED_TRACE(dirname + "/" + n);
      Env e(api_test::Options{{"unsat_core_generation", "1"}});
      FILE* f = std::fopen((dirname + "/" + n).c_str(), "r");
      if (!f) continue;
      zolv_term all = zolv_from_smtlib2_file(e.env, f);
      std::fclose(f);
      ASSERT_FALSE(ZOLV_ERROR_TERM(all)) << e.error();
      std::vector<zolv_term> parts, todo{all};
      while (!todo.empty()) {
        zolv_term t = todo.back();
        todo.pop_back();
        if (zolv_term_is_and(e.env, t)) {
          todo.push_back(zolv_term_get_arg(t, 0));
          todo.push_back(zolv_term_get_arg(t, 1));
        } else {
          parts.push_back(t);
        }
      }
      for (zolv_term t : parts) ASSERT_EQ(zolv_assert_formula(e.env, t), 0) << e.error();
      ASSERT_EQ(zolv_solve(e.env), ZOLV_UNSAT) << e.error();
      size_t k = 0;
      zolv_term* core = zolv_get_unsat_core(e.env, &k);
      ASSERT_NE(core, nullptr) << e.error();
      std::vector<zolv_term> cs(core, core + k);
      zolv_free(core);
      EXPECT_LE(cs.size(), parts.size());
      std::string text = zolv_test::z3_spelling(text_of(zolv_to_smtlib2(e.env, conjunction(e.env, cs))));
      EXPECT_EQ(z3_answer(text + "(check-sat)\n"), "unsat\n") << text;
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "no seed files under " << root;
}

TEST(ApiCores, Refusals)
{
  {
    Env off;
    zolv_term a = off.bool_const("a");
    zolv_assert_formula(off.env, a);
    zolv_assert_formula(off.env, zolv_make_not(off.env, a));
    ASSERT_EQ(zolv_solve(off.env), ZOLV_UNSAT);
    size_t n = 0;
    EXPECT_EQ(zolv_get_unsat_core(off.env, &n), nullptr);
    EXPECT_EQ(off.error(), "unsat core generation not enabled");
  }
  struct Row {
    int answer;
    std::size_t extra;
  };
  for (const Row& row : {Row{1, 0}, Row{0, 1}, Row{0, 50}}) {
    Env e(api_test::Options{{"unsat_core_generation", "1"}});
    zolv_term a = e.bool_const("a"), b = e.bool_const("b"), c = e.bool_const("c");
    zolv_term na = zolv_make_not(e.env, a), nb = zolv_make_not(e.env, b);
    std::vector<zolv_term> four = {zolv_make_or(e.env, a, b), zolv_make_or(e.env, a, nb), zolv_make_or(e.env, na, b),
                                   zolv_make_or(e.env, na, nb)};
    zolv_assert_formula(e.env, c);
    for (zolv_term t : four) zolv_assert_formula(e.env, t);
    ASSERT_EQ(zolv_solve(e.env), ZOLV_UNSAT);
    ExtractorLog log;
    log.answer = row.answer;
    log.extra = row.extra;
    size_t n = 0;
    EXPECT_EQ(zolv_get_unsat_core_ext(e.env, &n, sat_core_extractor, &log), nullptr);
    EXPECT_EQ(e.error(), "failure in computing unsat core with external extractor");
    EXPECT_EQ(log.calls, 1);
    // The solver's own method again: the four clauses, not c.
    zolv_term* core = zolv_get_unsat_core(e.env, &n);
    ASSERT_NE(core, nullptr) << e.error();
    std::set<void*> got;
    for (size_t i = 0; i < n; ++i) got.insert(core[i].repr);
    zolv_free(core);
    std::set<void*> want;
    for (zolv_term t : four) want.insert(t.repr);
    EXPECT_EQ(got, want);
    EXPECT_EQ(log.calls, 1);
  }
}

// Integers tied to reals by equations, with proofs on (proofs, cores by
// proofs, interpolants): the integer layer kept the reals and branched on
// single integers, which never ends on x < r < x + 1 with r = i (some
// fractional i fits every x); the first row is the same with is_int. Every
// row must be answered before a stop far past the time it takes. Verdicts,
// cores and interpolants are checked by z3; where z3 runs out of time
// (the second row), by our default options, which take the reals out
// before the integers are branched on.
int stop_after_deadline(void* data)
{
  return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(data) ? 1 : 0;
}

std::string answer_of(const std::string& script)
{
  std::string z;
  // z3 answers these at once or not at all: a short limit keeps the run short.
  if (!z3_path().empty())
    for (const std::string& l : zolv_test::run_script(z3_path(), {"-smt2", "-T:3"}, script + "(check-sat)\n"))
      z += l + "\n";
  if (z == "sat\n" || z == "unsat\n") return z;
  Env e;
  zolv_term t = zolv_from_smtlib2(e.env, script.c_str());
  if (ZOLV_ERROR_TERM(t) || zolv_assert_formula(e.env, t) != 0) return "error: " + e.error();
  int r = zolv_solve(e.env);
  return r == ZOLV_SAT ? "sat\n" : r == ZOLV_UNSAT ? "unsat\n" : "unknown\n";
}

TEST(ApiCores, MixedIntegerRealEquationsEndUnderProofs)
{
  struct Row {
    const char* decls;
    std::vector<const char*> asserts;
    zolv_result verdict;
  } rows[] = {
      {"(declare-fun i0 () Int)(declare-fun p () Bool)", {"(not (is_int (ite p 1.5 (to_real i0))))"}, ZOLV_SAT},
      {"(declare-fun x () Int)(declare-fun i () Int)(declare-fun r () Real)",
       {"(< (to_real x) r)", "(< r (+ (to_real x) 1.0))", "(= r (to_real i))"},
       ZOLV_UNSAT},
      {"(declare-fun x () Int)(declare-fun i () Int)(declare-fun r () Real)",
       {"(<= (+ (to_real x) 0.25) r)", "(<= r (+ (to_real x) 0.75))", "(= r (to_real (* 3 i)))"},
       ZOLV_UNSAT},
      {"(declare-fun x () Int)(declare-fun i () Int)(declare-fun r () Real)",
       {"(< (to_real x) r)", "(< r (+ (to_real x) 2.0))", "(= r (to_real i))"},
       ZOLV_SAT},
      {"(declare-fun x () Int)(declare-fun i () Int)(declare-fun r () Real)(declare-fun s () Real)",
       {"(= r (+ s 0.5))", "(= (* 2.0 r) (to_real (* 2 x)))", "(= s (to_real i))"},
       ZOLV_UNSAT},
  };
  const char* modes[][2] = {{"proof_generation", "true"}, {"unsat_core_generation", "1"}, {"interpolation", "true"}};
  for (const Row& r : rows) {
    std::string all = r.decls;
    for (const char* a : r.asserts) all += std::string("(assert ") + a + ")";
    EXPECT_EQ(answer_of(all), r.verdict == ZOLV_SAT ? "sat\n" : "unsat\n") << all;
    for (const auto& mode : modes) {
      SCOPED_TRACE(all + " " + mode[0]);
      Env e(api_test::Options{{mode[0], mode[1]}});
      const bool itp = std::string(mode[0]) == "interpolation";
      int ga = itp ? zolv_create_itp_group(e.env) : 0, gb = itp ? zolv_create_itp_group(e.env) : 0;
      std::vector<zolv_term> A, B;
      for (std::size_t k = 0; k < r.asserts.size(); ++k) {
        std::string text = std::string(k == 0 ? r.decls : "") + "(assert " + r.asserts[k] + ")";
        zolv_term t = zolv_from_smtlib2(e.env, text.c_str());
        ASSERT_FALSE(ZOLV_ERROR_TERM(t)) << text << ": " << e.error();
        // The first assertion makes B, the others A: the integers a split
        // is on stay in A (a split over both groups has no interpolant).
        const bool in_b = k == 0 && r.asserts.size() > 1;
        if (itp) {
          ASSERT_EQ(zolv_set_itp_group(e.env, in_b ? gb : ga), 0);
        }
        ASSERT_EQ(zolv_assert_formula(e.env, t), 0) << e.error();
        (in_b ? B : A).push_back(t);
      }
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      ASSERT_EQ(zolv_set_termination_test(e.env, stop_after_deadline, &deadline), 0);
      ASSERT_EQ(zolv_solve(e.env), r.verdict) << e.error();
      ASSERT_EQ(zolv_set_termination_test(e.env, nullptr, nullptr), 0);
      if (r.verdict != ZOLV_UNSAT) continue;
      if (std::string(mode[0]) == "unsat_core_generation") {
        size_t n = 0;
        zolv_term* core = zolv_get_unsat_core(e.env, &n);
        ASSERT_NE(core, nullptr) << e.error();
        std::vector<zolv_term> cs(core, core + n);
        zolv_free(core);
        std::string text = zolv_test::z3_spelling(text_of(zolv_to_smtlib2(e.env, conjunction(e.env, cs))));
        EXPECT_EQ(answer_of(text), "unsat\n") << text;
      }
      if (itp && !B.empty()) {
        zolv_term i = zolv_get_interpolant(e.env, &ga, 1);
        ASSERT_FALSE(ZOLV_ERROR_TERM(i)) << e.error();
        zolv_term ca = conjunction(e.env, A), cb = conjunction(e.env, B);
        std::string a_not_i =
            zolv_test::z3_spelling(text_of(zolv_to_smtlib2(e.env, zolv_make_and(e.env, ca, zolv_make_not(e.env, i)))));
        std::string i_b = zolv_test::z3_spelling(text_of(zolv_to_smtlib2(e.env, zolv_make_and(e.env, i, cb))));
        EXPECT_EQ(answer_of(a_not_i), "unsat\n") << a_not_i;
        EXPECT_EQ(answer_of(i_b), "unsat\n") << i_b;
      }
    }
  }
}

TEST(ApiCores, UnsatAssumptions)
{
  {
    Env e;
    zolv_term a = e.bool_const("a");
    zolv_term as[] = {a, zolv_make_not(e.env, a)};
    ASSERT_EQ(zolv_solve_with_assumptions(e.env, as, 2), ZOLV_UNSAT);
    size_t n = 0;
    zolv_term* got = zolv_get_unsat_assumptions(e.env, &n);
    ASSERT_NE(got, nullptr) << e.error();
    ASSERT_GE(n, 1u);
    for (size_t i = 0; i < n; ++i) EXPECT_TRUE(got[i].repr == as[0].repr || got[i].repr == as[1].repr);
    zolv_free(got);
  }
  std::mt19937 rng(zolv_test::sweep_seed(5));
  for (int round = 0; round < 20; ++round) {
    Env e;
    std::vector<zolv_term> vars;
    for (int i = 0; i < 6; ++i) vars.push_back(e.bool_const("v" + std::to_string(i)));
    for (int k = 0; k < 3; ++k) zolv_assert_formula(e.env, Formula::random(rng, 6, 2).build(e.env, vars));
    std::vector<zolv_term> as;
    for (int i = 0; i < 6; ++i) as.push_back(rng() % 2 ? vars[i] : zolv_make_not(e.env, vars[i]));
    int r = zolv_solve_with_assumptions(e.env, as.data(), as.size());
    ASSERT_NE(r, -1) << e.error();
    if (r != ZOLV_UNSAT) continue;
    size_t n = 0;
    zolv_term* got = zolv_get_unsat_assumptions(e.env, &n);
    ASSERT_NE(got, nullptr);
    std::vector<zolv_term> used(got, got + n);
    zolv_free(got);
    for (zolv_term t : used) {
      bool found = false;
      for (zolv_term a : as) found = found || a.repr == t.repr;
      EXPECT_TRUE(found);
    }
    EXPECT_EQ(zolv_solve_with_assumptions(e.env, used.data(), used.size()), ZOLV_UNSAT);
  }
}

TEST(ApiCores, ProofGraph)
{
  Env e(api_test::Options{{"proof_generation", "true"}});
  zolv_term a = e.bool_const("a"), b = e.bool_const("b");
  zolv_term na = zolv_make_not(e.env, a), nb = zolv_make_not(e.env, b);
  zolv_assert_formula(e.env, zolv_make_or(e.env, a, b));
  zolv_assert_formula(e.env, zolv_make_or(e.env, na, b));
  ASSERT_EQ(zolv_solve(e.env), ZOLV_SAT);
  zolv_set_itp_group(e.env, 3);  // leaves a message
  std::string before = e.error();
  EXPECT_FALSE(before.empty());
  EXPECT_TRUE(ZOLV_ERROR_PROOF_MANAGER(zolv_get_proof_manager(e.env)));
  EXPECT_EQ(e.error(), before);
  // No unit clauses: the search, not preprocessing, refutes it.
  zolv_assert_formula(e.env, zolv_make_or(e.env, a, nb));
  zolv_assert_formula(e.env, zolv_make_or(e.env, na, nb));
  ASSERT_EQ(zolv_solve(e.env), ZOLV_UNSAT);
  zolv_proof_manager pm = zolv_get_proof_manager(e.env);
  ASSERT_FALSE(ZOLV_ERROR_PROOF_MANAGER(pm)) << e.error();
  zolv_proof root = zolv_get_proof(pm);
  ASSERT_FALSE(ZOLV_ERROR_PROOF(root));
  std::vector<zolv_proof> stack{root};
  std::set<std::size_t> seen;
  std::set<std::string> rules;
  while (!stack.empty()) {
    zolv_proof p = stack.back();
    stack.pop_back();
    if (!seen.insert(zolv_proof_id(p)).second) continue;
    size_t k = zolv_proof_get_arity(p);
    EXPECT_TRUE(ZOLV_ERROR_PROOF(zolv_proof_get_child(p, k)));
    if (zolv_proof_is_term(p)) {
      EXPECT_EQ(zolv_proof_get_name(p), nullptr);
      EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_proof_get_term(p)));
      EXPECT_EQ(k, 0u);
      continue;
    }
    ASSERT_NE(zolv_proof_get_name(p), nullptr);
    rules.insert(zolv_proof_get_name(p));
    for (size_t i = 0; i < k; ++i) stack.push_back(zolv_proof_get_child(p, i));
  }
  EXPECT_TRUE(rules.count("res-chain"));
  EXPECT_TRUE(rules.count("clause-hyp"));
  zolv_destroy_proof_manager(pm);
}

// ---------------------------------------------------------------------------
// Interpolants

void constants_of(zolv_env env, zolv_term t, std::set<std::string>& out)
{
  struct Ctx {
    std::set<std::string>* out;
  } ctx{&out};
  zolv_visit_term(
      env, t,
      [](zolv_env e, zolv_term u, int pre, void* user) {
        if (pre && zolv_term_is_constant(e, u) && !zolv_term_is_true(e, u) && !zolv_term_is_false(e, u))
          static_cast<Ctx*>(user)->out->insert(text_of(zolv_decl_get_name(zolv_term_get_decl(u))));
        return 0;
      },
      &ctx);
}

TEST(ApiItp, InterpolantsOfRandomProblems)
{
  std::mt19937 rng(zolv_test::sweep_seed(23));
  int checked = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Env e(api_test::Options{{"interpolation", "true"}});
    std::vector<zolv_term> vars;
    for (int i = 0; i < 7; ++i) vars.push_back(e.bool_const("v" + std::to_string(i)));
    // A over v0..v4, B over v2..v6.
    std::vector<zolv_term> va(vars.begin(), vars.begin() + 5), vb(vars.begin() + 2, vars.end());
    int ga = zolv_create_itp_group(e.env), gb = zolv_create_itp_group(e.env);
    std::vector<zolv_term> A, B;
    int r = ZOLV_SAT;
    for (int k = 0; k < 24 && r == ZOLV_SAT; ++k) {
      bool in_a = k % 2 == 0;
      zolv_term t = Formula::random(rng, 5, 2).build(e.env, in_a ? va : vb);
      ASSERT_EQ(zolv_set_itp_group(e.env, in_a ? ga : gb), 0);
      ASSERT_EQ(zolv_assert_formula(e.env, t), 0);
      (in_a ? A : B).push_back(t);
      r = zolv_solve(e.env);
    }
    if (r != ZOLV_UNSAT) continue;
    zolv_term itp = zolv_get_interpolant(e.env, &ga, 1);
    ASSERT_FALSE(ZOLV_ERROR_TERM(itp)) << e.error();
    std::set<std::string> sa, sb, si;
    for (zolv_term t : A) constants_of(e.env, t, sa);
    for (zolv_term t : B) constants_of(e.env, t, sb);
    constants_of(e.env, itp, si);
    for (const std::string& s : si) EXPECT_TRUE(sa.count(s) && sb.count(s)) << s;
    for (std::uint32_t bits = 0; bits < 128; ++bits) {
      auto m = assignment(bits, 7);
      bool a = true, b = true;
      for (zolv_term t : A) a = a && eval_term(e.env, t, m);
      for (zolv_term t : B) b = b && eval_term(e.env, t, m);
      bool i = eval_term(e.env, itp, m);
      EXPECT_TRUE(!a || i);
      EXPECT_FALSE(i && b);
    }
    if (!z3_path().empty()) {
      zolv_term ca = conjunction(e.env, A), cb = conjunction(e.env, B);
      EXPECT_EQ(z3_answer(text_of(zolv_to_smtlib2(e.env, zolv_make_and(e.env, ca, zolv_make_not(e.env, itp)))) +
                          "(check-sat)\n"),
                "unsat\n");
      EXPECT_EQ(z3_answer(text_of(zolv_to_smtlib2(e.env, zolv_make_and(e.env, itp, cb))) + "(check-sat)\n"),
                "unsat\n");
    }
    ++checked;
  }
  EXPECT_GT(checked, 5);
}

// ---------------------------------------------------------------------------
// Traces

// A random sequence of calls on a traced environment: the answers of its
// checks in order.
struct CallSequence {
  std::vector<std::string> answers;
};

std::string answer_text(int r) { return r == ZOLV_SAT ? "sat" : r == ZOLV_UNSAT ? "unsat" : "unknown"; }

CallSequence run_sequence(zolv_env env, std::uint32_t seed, bool with_ints)
{
  std::mt19937 rng(seed);
  CallSequence seq;
  zolv_type boolean = zolv_get_bool_type(env), integer = zolv_get_integer_type(env);
  std::vector<zolv_term> vars;
  for (int i = 0; i < 4; ++i)
    vars.push_back(zolv_make_constant(env, zolv_declare_function(env, ("b" + std::to_string(i)).c_str(), boolean)));
  // Declared twice: one declaration in the trace.
  zolv_declare_function(env, "b0", boolean);
  zolv_term x = zolv_make_constant(env, zolv_declare_function(env, "x", integer));
  zolv_term y = zolv_make_constant(env, zolv_declare_function(env, "y", integer));
  int depth = 0;
  bool model = false;
  int fresh = 0;
  for (int step = 0; step < 30; ++step) {
    int op = static_cast<int>(rng() % 9);
    if (op == 0) {
      zolv_push_backtrack_point(env);
      ++depth;
      model = false;
      // A symbol declared inside the scope, used again after the pop.
      zolv_term c = zolv_make_constant(
          env, zolv_declare_function(env, ("c" + std::to_string(fresh++ % 2)).c_str(), boolean));
      vars.push_back(c);
    } else if (op == 1 && depth > 0) {
      zolv_pop_backtrack_point(env);
      --depth;
      model = false;
    } else if (op <= 4) {
      zolv_term f = Formula::random(rng, static_cast<int>(vars.size()), 2).build(env, vars);
      if (with_ints && rng() % 2) {
        // Shared subterm x + y in several atoms.
        zolv_term s = zolv_make_plus(env, x, y);
        zolv_term atom = zolv_make_leq(env, s, zolv_make_number(env, std::to_string(rng() % 5).c_str()));
        zolv_term atom2 = zolv_make_leq(env, zolv_make_number(env, std::to_string(rng() % 5).c_str()), s);
        f = zolv_make_or(env, f, zolv_make_and(env, atom, rng() % 2 ? atom2 : zolv_make_not(env, atom2)));
      }
      zolv_assert_formula(env, f);
      model = false;
    } else if (op == 5) {
      int r = zolv_solve(env);
      seq.answers.push_back(answer_text(r));
      model = r == ZOLV_SAT;
    } else if (op == 6) {
      std::vector<zolv_term> as;
      for (int k = 0; k < 2; ++k) {
        zolv_term v = vars[rng() % vars.size()];
        as.push_back(rng() % 2 ? v : zolv_make_not(env, v));
      }
      int r = zolv_solve_with_assumptions(env, as.data(), as.size());
      seq.answers.push_back(answer_text(r));
      model = r == ZOLV_SAT;
    } else if (op == 7 && model) {
      EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_get_model_value(env, vars[rng() % vars.size()])));
      if (with_ints) {
        EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_get_model_value(env, zolv_make_plus(env, x, y))));
      }
    } else if (op == 8 && rng() % 3 == 0) {
      zolv_reset_env(env);
      depth = 0;
      model = false;
      vars.resize(4);
    }
  }
  int r = zolv_solve(env);
  seq.answers.push_back(answer_text(r));
  return seq;
}

zolv_env traced_env(int mode, const std::string& file, bool dump = true, bool solver = true)
{
  zolv_config cfg = zolv_create_config();
  EXPECT_EQ(zolv_set_option(cfg, "debug.api_call_trace", std::to_string(mode).c_str()), 0);
  EXPECT_EQ(zolv_set_option(cfg, "debug.api_call_trace_filename", file.c_str()), 0);
  EXPECT_EQ(zolv_set_option(cfg, "debug.api_call_trace_dump_config", dump ? "true" : "false"), 0);
  EXPECT_EQ(zolv_set_option(cfg, "model_generation", "true"), 0);
  if (!solver) {
    EXPECT_EQ(zolv_set_option(cfg, "debug.solver_enabled", "false"), 0);
  }
  zolv_env env = zolv_create_env(cfg);
  zolv_destroy_config(cfg);
  return env;
}

// Our own reader as a script runner: declarations and definitions by the
// reader, the commands on an environment of the reader's term manager.
class ScriptRunner : public zolv::SmtLib2Parser {
 public:
  ScriptRunner(zolv::Environment* env) : SmtLib2Parser(env->get_term_manager(), false), env(env) {}
  void push(int n) override
  {
    for (int i = 0; i < n; ++i) env->push_backtrack_point();
  }
  void pop(int n) override
  {
    for (int i = 0; i < n; ++i) env->pop_backtrack_point();
  }
  void assert_formula(const zolv::Term* t) override { env->assert_formula(t); }
  void check_sat() override { answers.push_back(answer_text(env->check())); }
  void check_sat_assumptions(const std::vector<const zolv::Term*>& ts) override
  {
    std::vector<zolv::TheoryLit> lits;
    zolv::TermManager* m = env->get_term_manager();
    for (const zolv::Term* t : ts) {
      bool neg = m->get_tag(t->get_symbol()) == zolv::SymbolTag::NOT;
      lits.emplace_back(neg ? t->get_child(0) : t, neg);
    }
    answers.push_back(answer_text(env->check_with_assumptions(lits)));
  }
  void reset_assertions() override { env->reset_assertions(); }
  zolv::Environment* env;
  std::vector<std::string> answers;
};

std::vector<std::string> replay_with_reader(const std::string& script)
{
  zolv::Configuration cfg;
  zolv::ConfigurationSetter setter;
  setter.initialize_options();
  setter.update_config(&cfg);
  zolv::Environment env(&cfg);
  ScriptRunner runner(&env);
  std::istringstream in(script);
  try {
    runner.parse(in);
  } catch (const zolv::Exception& e) {
    ADD_FAILURE() << "our reader: " << e.get_msg();
  }
  return runner.answers;
}

std::string z3_spelling(std::string s)
{
  for (std::size_t at; (at = s.find("(check-sat-assumptions ")) != std::string::npos;)
    s.replace(at, 23, "(check-sat-assuming ");
  return s;
}

TEST(ApiTrace, SmtLib2TracesReplay)
{
  TempDir dir;
  for (int mode : {1, 3}) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " seed " + std::to_string(seed));
      std::string file = dir.file("t" + std::to_string(mode) + "_" + std::to_string(seed) + ".smt2");
      zolv_env env = traced_env(mode, file);
      ASSERT_FALSE(ZOLV_ERROR_ENV(env));
      CallSequence seq = run_sequence(env, seed, seed % 2 == 0);
      zolv_destroy_env(env);
      std::string script = read_file(file);
      auto lines = lines_of(script);
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[0], ";; Zolvane API call trace");
      int decls_b0 = 0;
      for (const std::string& l : lines) decls_b0 += l.rfind("(declare-fun b0 ", 0) == 0;
      EXPECT_EQ(decls_b0, 1);
      EXPECT_EQ(replay_with_reader(script), seq.answers) << script;
      if (!z3_path().empty()) {
        auto got = answers_in(zolv_test::run_script(z3_path(), {"-smt2"}, z3_spelling(script)));
        EXPECT_EQ(got, seq.answers) << script;
      }
    }
  }
}

// Real terms beside integer ones: the trace says each number and each
// integer term at the sort of its place, so a strict reader replays it.
TEST(ApiTrace, MixedIntegerRealTracesReplayStrictly)
{
  if (z3_path().empty()) GTEST_SKIP() << "z3 not installed";
  TempDir dir;
  for (int mode : {1, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    std::string file = dir.file("mixed" + std::to_string(mode) + ".smt2");
    zolv_env env = traced_env(mode, file);
    ASSERT_FALSE(ZOLV_ERROR_ENV(env));
    zolv_type real = zolv_get_rational_type(env), integer = zolv_get_integer_type(env);
    zolv_term r = zolv_make_constant(env, zolv_declare_function(env, "r", real));
    zolv_term i = zolv_make_constant(env, zolv_declare_function(env, "i", integer));
    zolv_type arg[] = {real};
    zolv_decl f = zolv_declare_function(env, "f", zolv_get_function_type(env, arg, 1, real));
    zolv_term fr = zolv_make_uf(env, f, &r);
    auto num = [&](const char *n) { return zolv_make_number(env, n); };
    zolv_term parts[] = {
        zolv_make_equal(env, r, num("2")),
        zolv_make_equal(env, fr, num("-3")),
        zolv_make_equal(env, i, num("3")),
        zolv_make_leq(env, zolv_make_plus(env, r, zolv_make_times(env, num("-1"), i)), num("-1")),
        zolv_make_equal(env, zolv_make_plus(env, fr, i), num("0")),
    };
    std::vector<std::string> answers;
    for (zolv_term p : parts) {
      ASSERT_FALSE(ZOLV_ERROR_TERM(p));
      ASSERT_EQ(zolv_assert_formula(env, p), 0);
    }
    answers.push_back(answer_text(zolv_solve(env)));
    EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_get_model_value(env, fr)));
    zolv_assert_formula(env, zolv_make_leq(env, r, num("1")));
    answers.push_back(answer_text(zolv_solve(env)));
    zolv_destroy_env(env);
    EXPECT_EQ(answers, (std::vector<std::string>{"sat", "unsat"}));
    std::string script = read_file(file);
    auto lines = zolv_test::run_script(z3_path(), {"-smt2", "-T:20", "smtlib2_compliant=true"}, script);
    for (const std::string &l : lines) EXPECT_EQ(l.find("(error"), std::string::npos) << l << "\n" << script;
    EXPECT_EQ(answers_in(lines), answers) << script;
  }
}

// The option rows other than the three tracing options.
std::size_t traced_option_count()
{
  struct Count : zolv::ConfigurationSetter::ConfigEntryPrinter {
    mutable std::size_t n = 0;
    void count(const std::string& name) const { n += name.rfind("debug.api_call_trace", 0) != 0; }
    void operator()(std::ostream&, const std::string& name, bool) const override { count(name); }
    void operator()(std::ostream&, const std::string& name, int) const override { count(name); }
    void operator()(std::ostream&, const std::string& name, unsigned int) const override { count(name); }
    void operator()(std::ostream&, const std::string& name, double) const override { count(name); }
    void operator()(std::ostream&, const std::string& name, const std::string&) const override { count(name); }
  } c;
  zolv::Configuration cfg;
  zolv::ConfigurationSetter setter;
  std::ostringstream sink;
  setter.dump(&cfg, sink, c);
  return c.n;
}

TEST(ApiTrace, HeadersAndEdgeCases)
{
  // Standard output, header with the configuration.
  testing::internal::CaptureStdout();
  zolv_env env = traced_env(1, "");
  zolv_term a = zolv_make_constant(env, zolv_declare_function(env, "a", zolv_get_bool_type(env)));
  zolv_assert_formula(env, a);
  zolv_destroy_env(env);
  auto lines = lines_of(testing::internal::GetCapturedStdout());
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[0], ";; Zolvane API call trace");
  EXPECT_EQ(lines[1].rfind(";; generated on ", 0), 0u);
  EXPECT_EQ(lines[2], "(set-option :global-decls true)");
  std::size_t k = 3, n = 0;
  // The configuration as comments, which every SMT-LIB 2 reader skips.
  for (; k < lines.size() && lines[k].rfind("; config ", 0) == 0; ++k, ++n)
    EXPECT_EQ(lines[k].find("debug.api_call_trace"), std::string::npos);
  EXPECT_EQ(n, traced_option_count());
  ASSERT_LT(k, lines.size());
  EXPECT_EQ(lines[k], "");
  if (!z3_path().empty()) {
    // Another reader replays the trace without an error line.
    std::string script;
    for (const std::string& l : lines) script += l + "\n";
    for (const std::string& l : zolv_test::run_script(z3_path(), {"-smt2", "-T:10"}, script + "(check-sat)\n"))
      EXPECT_EQ(l.find("(error"), std::string::npos) << l;
  }

  // No dump: the commands follow the header at once.
  TempDir dir;
  std::string f = dir.file("nodump.smt2");
  env = traced_env(3, f, false, false);
  zolv_term b = zolv_make_constant(env, zolv_declare_function(env, "b", zolv_get_bool_type(env)));
  // A pop without a push reaches the tracer first; its records stay.
  EXPECT_EQ(zolv_pop_backtrack_point(env), -1);
  zolv_assert_formula(env, b);
  // Solving disabled: traced, answered -1.
  EXPECT_EQ(zolv_solve(env), -1);
  zolv_push_backtrack_point(env);
  zolv_term c = zolv_make_constant(env, zolv_declare_function(env, "c", zolv_get_bool_type(env)));
  zolv_assert_formula(env, zolv_make_and(env, b, c));
  zolv_pop_backtrack_point(env);
  zolv_assert_formula(env, c);
  EXPECT_EQ(zolv_solve(env), -1);
  zolv_destroy_env(env);
  lines = lines_of(read_file(f));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], ";; Zolvane API call trace");
  EXPECT_EQ(lines[2], "(declare-fun b () Bool)");
  EXPECT_EQ(lines[3], "(pop 1)");
  int decl_b = 0, decl_c = 0, checks = 0;
  for (const std::string& l : lines) {
    decl_b += l == "(declare-fun b () Bool)";
    decl_c += l == "(declare-fun c () Bool)";
    checks += l == "(check-sat)";
  }
  EXPECT_EQ(decl_b, 1);
  EXPECT_EQ(decl_c, 2);  // again after the pop of its scope
  EXPECT_EQ(checks, 2);

  // A file that cannot be opened: one warning, a working environment.
  testing::internal::CaptureStdout();
  zolv_config cfg = zolv_create_config();
  zolv_set_option(cfg, "debug.api_call_trace", "1");
  zolv_set_option(cfg, "debug.api_call_trace_filename", "/nonexistent-dir/trace.smt2");
  zolv_set_option(cfg, "verbosity", "1");
  zolv_set_option(cfg, "debug.log_sections", "ENV");
  env = zolv_create_env(cfg);
  zolv_destroy_config(cfg);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(ZOLV_ERROR_ENV(env));
  int warnings = 0;
  for (const std::string& l : lines_of(out))
    warnings += l.find("WARNING: can't open file `/nonexistent-dir/trace.smt2' for writing, tracing of API calls "
                       "disabled") != std::string::npos;
  EXPECT_EQ(warnings, 1) << out;
  zolv_term d = zolv_make_constant(env, zolv_declare_function(env, "d", zolv_get_bool_type(env)));
  zolv_assert_formula(env, d);
  EXPECT_EQ(zolv_solve(env), ZOLV_SAT);
  zolv_destroy_env(env);

  // While a tracer is attached garbage collection frees no term.
  f = dir.file("gc.smt2");
  env = traced_env(1, f);
  zolv_term x = zolv_make_constant(env, zolv_declare_function(env, "x", zolv_get_integer_type(env)));
  zolv_term t = zolv_make_leq(env, zolv_make_plus(env, x, x), zolv_make_number(env, "3"));
  std::size_t id = zolv_term_id(t);
  ASSERT_EQ(zolv_gc_env(env, nullptr, 0), 0);
  zolv_term again = zolv_make_leq(env, zolv_make_plus(env, x, x), zolv_make_number(env, "3"));
  EXPECT_EQ(again.repr, t.repr);
  EXPECT_EQ(zolv_term_id(again), id);
  zolv_destroy_env(env);
}

// The C tracer's texts, on a tracer of its own.
TEST(ApiTrace, CProgramTexts)
{
  zolv::TermManager m;
  zolv::Configuration cfg;
  auto text = [&](auto&& body) {
    std::ostringstream out;
    {
      zolv::CApiTracer tr(&cfg, &m, out, false);
      body(tr);
    }
    return out.str();
  };
  std::string s = text([](zolv::CApiTracer&) {});
  EXPECT_NE(s.find("static void set_config(zolv_config cfg)\n{\n    /* set config settings here */\n}\n"),
            std::string::npos);
  const zolv::Symbol* x = m.make_symbol("x", m.get_int_type());
  s = text([&](zolv::CApiTracer& t) { t.trace_symbol_declaration(x); });
  EXPECT_NE(s.find("    zolv_type tp1 = zolv_get_integer_type(env);\n    zolv_decl d" + std::to_string(x->id) +
                   " = zolv_declare_function(env, \"x\", tp1);\n"),
            std::string::npos);
  const zolv::Symbol* f = m.make_symbol("f", m.get_function_type({m.get_int_type()}, m.get_bool_type()));
  s = text([&](zolv::CApiTracer& t) { t.trace_symbol_declaration(f); });
  EXPECT_NE(s.find("    zolv_type tp2 = zolv_get_bool_type(env);\n    zolv_type tp3 = zolv_get_integer_type(env);\n"
                   "    if (tps) { free(tps); }\n    tps = (zolv_type *)malloc(sizeof(zolv_type) * 1);\n"
                   "    tps[0] = tp3;\n    zolv_type tp4 = zolv_get_function_type(env, tps, 1, tp2);\n"),
            std::string::npos)
      << s;
  const zolv::DataType* u = m.get_simple_type("U", false);
  s = text([&](zolv::CApiTracer& t) { t.trace_type_declaration(u); });
  EXPECT_NE(s.find("    zolv_type tp1 = zolv_get_simple_type(env, \"U\");\n"), std::string::npos);
  const zolv::Symbol* q = m.make_symbol("q\"uote", m.get_bool_type());
  s = text([&](zolv::CApiTracer& t) { t.trace_assert_formula(m.make_not(m.make_constant(q))); });
  EXPECT_NE(s.find("zolv_declare_function(env, \"q\\\"uote\", tp1);"), std::string::npos) << s;
  s = text([&](zolv::CApiTracer& t) { t.trace_get_interpolant({0, 1}); });
  EXPECT_NE(s.find("{\n        int groups_of_a[2] = {\n            0,\n            1\n        };\n"), std::string::npos)
      << s;
  const zolv::Term* xt = m.make_constant(x);
  s = text([&](zolv::CApiTracer& t) {
    t.trace_check_with_assumptions({zolv::TheoryLit(m.make_leq(xt, m.make_number(1)), true)});
  });
  EXPECT_NE(s.find("important[0] = zolv_make_not(env, t"), std::string::npos);
  const zolv::Term* fx = m.make_term(f, {xt});
  s = text([&](zolv::CApiTracer& t) {
    t.trace_assert_formula(fx);
    t.trace_assert_formula(fx);
  });
  EXPECT_EQ(s.find("zolv_term t" + std::to_string(fx->get_id()) + " = "),
            s.rfind("zolv_term t" + std::to_string(fx->get_id()) + " = "));
  EXPECT_NE(s.find("args[0] = t" + std::to_string(xt->get_id()) + ";\n    zolv_term t" +
                   std::to_string(fx->get_id()) + " = zolv_make_function(env, d" + std::to_string(f->id) + ", args);"),
            std::string::npos)
      << s;
}

// Floating point and the conversions go through their own builders; an
// operator the interface cannot build stops the program, never a stand-in.
TEST(ApiTrace, CProgramOperators)
{
  zolv::TermManager m;
  zolv::Configuration cfg;
  std::ostringstream out;
  const zolv::Term* r = m.make_fprounding_even();
  const zolv::Term* a = m.make_constant(m.make_symbol("a", m.get_fp_type(8, 23)));
  const zolv::Term* n = m.make_constant(m.make_symbol("n", m.get_int_type()));
  const zolv::Term* away = m.make_fprounding_away();
  const zolv::Term* sum = m.make_fp_add(r, a, m.make_fp_add(away, a, a));
  const zolv::Term* lt = m.make_fp_lt(sum, a);
  const zolv::Term* bv = m.make_int_to_bv(8, n);
  const zolv::Term* back = m.make_int_from_ubv(bv);
  const zolv::Symbol* odd = m.add_interpreted_symbol("odd_op", m.get_function_type({m.get_int_type()}, m.get_bool_type()),
                                                     zolv::SymbolTag::UNKNOWN);
  const zolv::Term* o = m.make_term(odd, {n});
  {
    zolv::CApiTracer tr(&cfg, &m, out, false);
    tr.trace_assert_formula(m.make_and(lt, m.make_leq(back, n)));
    tr.trace_assert_formula(o);
  }
  std::string s = out.str();
  auto id = [](const zolv::Term* t) { return "t" + std::to_string(t->get_id()); };
  EXPECT_NE(s.find(" = zolv_get_fp_type(env, 8, 23);"), std::string::npos) << s;
  EXPECT_NE(s.find(id(r) + " = zolv_make_fp_roundingmode_nearest_even(env);"), std::string::npos) << s;
  EXPECT_NE(s.find(id(away) + " = zolv_make_fp_roundingmode_nearest_away(env);"), std::string::npos) << s;
  const zolv::Term* inner = sum->get_child(2);
  EXPECT_NE(s.find(id(inner) + " = zolv_make_fp_plus(env, " + id(away) + ", " + id(a) + ", " + id(a) + ");"),
            std::string::npos) << s;
  EXPECT_NE(s.find(id(sum) + " = zolv_make_fp_plus(env, " + id(r) + ", " + id(a) + ", " + id(inner) + ");"),
            std::string::npos) << s;
  EXPECT_NE(s.find(id(lt) + " = zolv_make_fp_lt(env, " + id(sum) + ", " + id(a) + ");"), std::string::npos) << s;
  EXPECT_NE(s.find(id(bv) + " = zolv_make_int_to_bv(env, 8, " + id(n) + ");"), std::string::npos) << s;
  EXPECT_NE(s.find(id(back) + " = zolv_make_int_from_ubv(env, " + id(bv) + ");"), std::string::npos) << s;
  EXPECT_EQ(s.find("zolv_declare_function(env, \"fp"), std::string::npos) << s;
  EXPECT_EQ(s.find("zolv_declare_function(env, \"odd_op"), std::string::npos) << s;
  std::size_t stop = s.find("no builder for the operator `%s'");
  ASSERT_NE(stop, std::string::npos) << s;
  EXPECT_NE(s.find("odd_op", stop), std::string::npos);
  EXPECT_LT(s.find("exit(1);", stop), s.find(id(o) + " = ", stop));
}

// Compiles a C trace with the system compiler against the solver library;
// the exit status of the compiler and the linker.
int compile_trace(const std::string& source, const std::string& exe, const std::string& log)
{
  std::vector<std::string> cc{"cc", "-std=c99", "-I", QORVY_TRACE_INCLUDE_DIR, "-o", exe, source};
  // The faster linker where it is installed.
  if (!zolv_test::find_program("ld.lld").empty()) cc.push_back("-fuse-ld=lld");
  if (std::string(QORVY_TRACE_SANITIZE).size()) cc.push_back(QORVY_TRACE_SANITIZE);
  cc.push_back("-Wl,--start-group");
  for (const std::string& l : lines_of(read_file(QORVY_TRACE_LINK_ITEMS)))
    if (!l.empty()) cc.push_back(l);
  cc.push_back("-Wl,--end-group");
  cc.push_back("-lgmp");
  cc.push_back("-lstdc++");
  cc.push_back("-lm");
  return run_program(cc, log);
}

TEST(ApiTrace, CProgramsReplay)
{
  if (zolv_test::find_program("cc").empty()) GTEST_SKIP() << "no C compiler";
  TempDir dir;
  struct Case {
    std::uint32_t seed;
    bool ints;
    bool out_of_order;
    bool fp;
  };
  // One program for all: compiling and linking is the slow part.
  for (const Case& c : {Case{3, true, true, true}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    std::string src = dir.file("trace" + std::to_string(c.seed) + ".c");
    std::string exe = dir.file("trace" + std::to_string(c.seed));
    std::string out = dir.file("out" + std::to_string(c.seed));
    zolv_env env = traced_env(2, src);
    CallSequence seq = run_sequence(env, c.seed, c.ints);
    if (c.out_of_order) {
      // f first met inside a formula (declared in an untraced sibling),
      // by a term with a larger id than another user of f: the program
      // must declare d_f before both.
      zolv_config plain = zolv_create_config();
      zolv_env sib = zolv_create_shared_env(plain, env);
      zolv_destroy_config(plain);
      zolv_type i = zolv_get_integer_type(sib);
      zolv_type fi = zolv_get_function_type(sib, &i, 1, i);
      zolv_decl f = zolv_declare_function(sib, "f", fi);
      zolv_term p = zolv_make_constant(sib, zolv_declare_function(sib, "p", i));
      zolv_term q = zolv_make_constant(sib, zolv_declare_function(sib, "q", i));
      zolv_term fp = zolv_make_uf(sib, f, &p);
      zolv_term fq = zolv_make_uf(sib, f, &q);
      zolv_term low = zolv_make_leq(sib, fp, zolv_make_number(sib, "0"));
      zolv_term high = zolv_make_leq(sib, zolv_make_number(sib, "1"), fq);
      zolv_term same = zolv_make_equal(sib, p, q);
      zolv_destroy_env(sib);
      zolv_reset_env(env);
      zolv_assert_formula(env, zolv_make_and(env, low, zolv_make_and(env, same, high)));
      seq.answers.push_back(answer_text(zolv_solve(env)));
      EXPECT_EQ(seq.answers.back(), "unsat");
    }
    if (c.fp) {
      // Replayed as uninterpreted functions these would be satisfiable.
      zolv_reset_env(env);
      zolv_term rm = zolv_make_fp_roundingmode_nearest_even(env);
      zolv_term a = zolv_make_constant(env, zolv_declare_function(env, "a", zolv_get_fp_type(env, 5, 10)));
      zolv_term one = zolv_make_fp_rat_number(env, "1", 5, 10, rm);
      zolv_term sum = zolv_make_fp_plus(env, rm, a, one);
      zolv_assert_formula(env, zolv_make_fp_equal(env, a, one));
      zolv_assert_formula(env, zolv_make_fp_lt(env, sum, a));
      seq.answers.push_back(answer_text(zolv_solve(env)));
      EXPECT_EQ(seq.answers.back(), "unsat") << zolv_last_error_message(env);
      zolv_term n = zolv_make_constant(env, zolv_declare_function(env, "n", zolv_get_integer_type(env)));
      zolv_term bv = zolv_make_int_to_bv(env, 4, n);
      zolv_reset_env(env);
      zolv_assert_formula(env, zolv_make_equal(env, n, zolv_make_number(env, "18")));
      zolv_assert_formula(env, zolv_make_not(env, zolv_make_equal(env, bv, zolv_make_bv_number(env, "2", 4, 10))));
      seq.answers.push_back(answer_text(zolv_solve(env)));
      EXPECT_EQ(seq.answers.back(), "unsat") << zolv_last_error_message(env);
    }
    zolv_destroy_env(env);
    std::string log = dir.file("cc" + std::to_string(c.seed) + ".log");
    ASSERT_EQ(compile_trace(src, exe, log), 0) << read_file(log) << read_file(src);
    EXPECT_EQ(run_program({exe}, out), 0) << read_file(src);
    EXPECT_EQ(answers_in(lines_of(read_file(out))), seq.answers) << read_file(src);
  }
}

// ---------------------------------------------------------------------------
// A caller's SAT engine: chronological backtracking over its clauses,
// talking to the solver only through the callback entry points.

struct CEngine {
  zolv_ext_dpll_interface base;  // first: the solver passes its address
  zolv_dpll_callback cb;
  std::vector<std::vector<int>> clauses;
  std::vector<int> value;  // per variable: 1, -1, 0
  std::vector<int> enqueued;
  std::vector<int> conflict_out{0};
  int vars = 0;
  int resets = 0;
  bool terminated = true;
  int answer_override = 2;  // 2: search; else the answer of solve
  bool forget_root = false;
  struct Level {
    int decision;
    bool fixed;
    std::size_t start;
  };
  std::vector<Level> levels;
  std::vector<int> trail;

  static CEngine* of(zolv_ext_dpll_interface* s) { return reinterpret_cast<CEngine*>(s); }
  int val(int l) const { return l > 0 ? value[l] : -value[-l]; }
  void assign(int l)
  {
    value[std::abs(l)] = l > 0 ? 1 : -1;
    trail.push_back(l);
    zolv_dpll_callback_notify_assignment(cb, l);
  }
  void open_level(int l, bool fixed)
  {
    levels.push_back({l, fixed, trail.size()});
    zolv_dpll_callback_notify_new_level(cb);
    assign(l);
  }
  void undo_to(std::size_t level)
  {
    while (trail.size() > levels[level].start) {
      value[std::abs(trail.back())] = 0;
      trail.pop_back();
    }
    levels.resize(level);
    zolv_dpll_callback_notify_backtrack(cb, static_cast<int>(level));
  }
  bool backtrack()
  {
    while (!levels.empty() && levels.back().fixed) undo_to(levels.size() - 1);
    if (levels.empty()) return false;
    int d = levels.back().decision;
    undo_to(levels.size() - 1);
    open_level(-d, true);
    return true;
  }
  void add(const int* lits)
  {
    std::vector<int> c;
    for (; *lits; ++lits) c.push_back(*lits);
    clauses.push_back(c);
  }
  bool propagate()
  {
    for (bool changed = true; changed;) {
      changed = false;
      std::vector<int> pending;
      pending.swap(enqueued);
      for (int l : pending) {
        if (val(l) == 1) continue;
        if (val(l) == -1) {
          int* reason = nullptr;
          if (zolv_dpll_callback_ask_theory_reason(cb, l, &reason) != 0) return false;
          add(reason);
          return false;
        }
        assign(l);
        changed = true;
      }
      for (const auto& c : clauses) {
        int unassigned = 0, last = 0;
        bool sat = false;
        for (int x : c) {
          if (val(x) == 1) sat = true;
          if (val(x) == 0) ++unassigned, last = x;
        }
        if (sat) continue;
        if (unassigned == 0) return false;
        if (unassigned == 1) {
          assign(last);
          changed = true;
        }
      }
    }
    return true;
  }
  int solve(const int* assumptions)
  {
    if (!levels.empty()) undo_to(0);
    // The root's assignments stay: among them the theory's implications,
    // which no clause gives back (forget_root drops them, as a faulty
    // engine would).
    if (forget_root) {
      value.assign(static_cast<std::size_t>(vars) + 1, 0);
      trail.clear();
    }
    value.resize(static_cast<std::size_t>(vars) + 1, 0);
    enqueued.clear();
    std::size_t next = 0;
    for (;;) {
      bool conflicting = !propagate();
      if (!conflicting) {
        int status = 0;
        int* extra = nullptr;
        if (zolv_dpll_callback_no_conflict_after_bcp(cb, &status, &extra) != 0) return -1;
        if (status == 0) {
          add(extra);
          conflicting = true;
        } else if (status == -1) {
          continue;
        }
      }
      if (conflicting) {
        if (!backtrack()) return 0;
        continue;
      }
      if (assumptions[next] != 0) {
        int l = assumptions[next++];
        if (val(l) == -1) return 0;
        if (val(l) == 0) open_level(l, true);
        continue;
      }
      int pick = 0;
      for (int v = 1; v <= vars && !pick; ++v)
        if (value[v] == 0) pick = -v;
      if (pick) {
        open_level(pick, false);
        continue;
      }
      int status = 0;
      int* extra = nullptr;
      if (zolv_dpll_callback_model_found(cb, &status, &extra) != 0) return -1;
      if (status == 1) return 1;
      if (status == 0) {
        add(extra);
        if (!backtrack()) return 0;
      }
    }
  }

  CEngine()
  {
    base.new_var = [](zolv_ext_dpll_interface* s, int, int) {
      CEngine* e = of(s);
      e->value.resize(static_cast<std::size_t>(++e->vars) + 1, 0);
      return e->vars;
    };
    base.set_decision_var = [](zolv_ext_dpll_interface*, int, int) { return 0; };
    base.set_frozen = [](zolv_ext_dpll_interface*, int, int) { return 0; };
    base.add_clause = [](zolv_ext_dpll_interface* s, int* c, int, int) {
      CEngine* e = of(s);
      std::size_t n = 0;
      while (c[n] != 0) {
        if (std::abs(c[n]) > e->vars) e->terminated = false;
        ++n;
      }
      e->add(c);
      return 0;
    };
    base.solve = [](zolv_ext_dpll_interface* s, int* as, int** conflict) {
      CEngine* e = of(s);
      *conflict = e->conflict_out.data();
      if (e->answer_override != 2) return e->answer_override;
      return e->solve(as);
    };
    base.model_value = [](zolv_ext_dpll_interface* s, int v) {
      CEngine* e = of(s);
      return v <= e->vars && e->value[v] != 0 ? (e->value[v] > 0 ? 1 : 0) : 2;
    };
    base.enqueue_assignment = [](zolv_ext_dpll_interface* s, int l) {
      of(s)->enqueued.push_back(l);
      return 0;
    };
    base.remove_clauses_containing = [](zolv_ext_dpll_interface* s, int v) {
      auto& cs = of(s)->clauses;
      std::vector<std::vector<int>> kept;
      for (auto& c : cs) {
        bool has = false;
        for (int x : c) has = has || std::abs(x) == v;
        if (!has) kept.push_back(c);
      }
      cs.swap(kept);
      return 0;
    };
    base.reset = [](zolv_ext_dpll_interface* s) {
      ++of(s)->resets;
      return 0;
    };
    base.set_callback = [](zolv_ext_dpll_interface* s, zolv_dpll_callback cb) {
      of(s)->cb = cb;
      return 0;
    };
  }
};

TEST(ApiExternalDpll, SameAnswersAsTheBuiltInEngine)
{
  std::mt19937 rng(zolv_test::sweep_seed(41));
  int seen[2] = {0, 0};
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CEngine engine;
    Env ext, own;
    ASSERT_EQ(zolv_set_external_dpll_engine(ext.env, &engine.base), 0) << ext.error();
    const bool ints = round % 2 == 1;
    std::vector<zolv_term> va, vo;
    for (int i = 0; i < 5; ++i) {
      va.push_back(ext.bool_const("v" + std::to_string(i)));
      vo.push_back(own.bool_const("v" + std::to_string(i)));
    }
    zolv_term xa = ext.int_const("x"), ya = ext.int_const("y");
    zolv_term xo = own.int_const("x"), yo = own.int_const("y");
    for (int k = 0; k < 6; ++k) {
      Formula f = Formula::random(rng, 5, 2);
      zolv_term fa = f.build(ext.env, va), fo = f.build(own.env, vo);
      if (ints) {
        std::string n = std::to_string(rng() % 4);
        bool flip = rng() % 2;
        auto atom = [&](zolv_env e, zolv_term x, zolv_term y) {
          zolv_term a = zolv_make_leq(e, zolv_make_plus(e, x, y), zolv_make_number(e, n.c_str()));
          return flip ? zolv_make_not(e, a) : a;
        };
        zolv_term ga = zolv_make_leq(ext.env, zolv_make_number(ext.env, "2"), xa);
        zolv_term go = zolv_make_leq(own.env, zolv_make_number(own.env, "2"), xo);
        fa = zolv_make_and(ext.env, zolv_make_or(ext.env, fa, atom(ext.env, xa, ya)), zolv_make_or(ext.env, va[k % 5], ga));
        fo = zolv_make_and(own.env, zolv_make_or(own.env, fo, atom(own.env, xo, yo)), zolv_make_or(own.env, vo[k % 5], go));
      }
      ASSERT_EQ(zolv_assert_formula(ext.env, fa), 0);
      ASSERT_EQ(zolv_assert_formula(own.env, fo), 0);
      int r_own = zolv_solve(own.env);
      int r_ext = zolv_solve(ext.env);
      ASSERT_NE(r_own, -1) << own.error();
      EXPECT_EQ(r_ext, r_own) << ext.error();
      seen[r_own == ZOLV_SAT] += 1;
      if (r_own == ZOLV_UNSAT) break;
    }
    EXPECT_TRUE(engine.terminated);
    int before = engine.resets;
    EXPECT_EQ(zolv_reset_env(ext.env), 0);
    EXPECT_GT(engine.resets, before);
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

// x + y <= 0 at the root makes the theory imply x + y <= 3 there, which the
// engine assigns; v false then forces the implication's negation by a
// clause. An engine that keeps its root answers unsat; one that forgot the
// implication reports the negation against it, and the solve fails rather
// than answer sat over a trail the theories never heard.
TEST(ApiExternalDpll, RootImplicationsForgottenByTheEngine)
{
  for (bool forget : {false, true}) {
    SCOPED_TRACE(forget ? "forgetting" : "keeping");
    CEngine engine;
    engine.forget_root = forget;
    Env e;
    ASSERT_EQ(zolv_set_external_dpll_engine(e.env, &engine.base), 0) << e.error();
    zolv_term v = e.bool_const("v");
    zolv_term x = e.int_const("x"), y = e.int_const("y");
    zolv_term sum = zolv_make_plus(e.env, x, y);
    zolv_term le3 = zolv_make_leq(e.env, sum, zolv_make_number(e.env, "3"));
    ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_or(e.env, v, zolv_make_not(e.env, le3))), 0);
    ASSERT_EQ(zolv_solve(e.env), ZOLV_SAT) << e.error();
    ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_leq(e.env, sum, zolv_make_number(e.env, "0"))), 0);
    ASSERT_EQ(zolv_solve(e.env), ZOLV_SAT) << e.error();
    ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_not(e.env, v)), 0);
    const int r = zolv_solve(e.env);
    if (!forget) {
      EXPECT_EQ(r, ZOLV_UNSAT) << e.error();
    } else {
      EXPECT_EQ(r, ZOLV_UNKNOWN);
      EXPECT_NE(e.error().find("while its negation held"), std::string::npos) << e.error();
    }
  }
}

TEST(ApiExternalDpll, Refusals)
{
  {
    CEngine engine;
    Env e;
    zolv_assert_formula(e.env, e.bool_const("a"));
    EXPECT_EQ(zolv_set_external_dpll_engine(e.env, &engine.base), -1);
    EXPECT_EQ(e.error(), "can't set external solver, assertion stack is not empty");
  }
  {
    CEngine engine;
    Env e(api_test::Options{{"proof_generation", "true"}});
    EXPECT_EQ(zolv_set_external_dpll_engine(e.env, &engine.base), -1);
    EXPECT_EQ(e.error(), "proof generation is not compatible with external SAT solvers");
    // Still a working environment with its own engine.
    zolv_assert_formula(e.env, e.bool_const("a"));
    EXPECT_EQ(zolv_solve(e.env), ZOLV_SAT);
  }
  {
    CEngine engine;
    engine.answer_override = -1;
    Env e;
    ASSERT_EQ(zolv_set_external_dpll_engine(e.env, &engine.base), 0);
    zolv_term a = e.bool_const("a"), b = e.bool_const("b");
    zolv_assert_formula(e.env, zolv_make_or(e.env, a, b));
    EXPECT_EQ(zolv_solve(e.env), -1);
    EXPECT_EQ(e.error(), "external SAT solver returned unknown");
    engine.answer_override = 0;  // unsat with an empty conflict
    EXPECT_EQ(zolv_solve(e.env), ZOLV_UNSAT) << e.error();
    int* out = nullptr;
    EXPECT_EQ(zolv_dpll_callback_model_found(engine.cb, nullptr, &out), -1);
    EXPECT_EQ(out, nullptr);
    int status = 5;
    EXPECT_EQ(zolv_dpll_callback_no_conflict_after_bcp(engine.cb, &status, nullptr), -1);
    EXPECT_EQ(status, 5);
  }
}

// ---------------------------------------------------------------------------
// Process helpers

struct CommLog {
  int in = -2, out = -2, err = -2;
  int answer = 0;
  std::string read;
  bool close_out = false;
};

int communicate(int in, int out, int err, void* user)
{
  auto* log = static_cast<CommLog*>(user);
  log->in = in, log->out = out, log->err = err;
  if (log->close_out) {
    close(out);
    return log->answer;
  }
  if (in >= 0) {
    const char msg[] = "hello\n";
    if (write(in, msg, sizeof msg - 1) != static_cast<ssize_t>(sizeof msg - 1)) return 99;
    close(in);
  }
  if (out >= 0) {
    // A stream on a copy: the helper closes the end itself.
    int copy = dup(out);
    FILE* f = zolv_open_fd(copy, "r");
    if (!f) return 98;
    EXPECT_EQ(zolv_get_fd(f), copy);
    char buf[64];
    while (std::fgets(buf, sizeof buf, f)) log->read += buf;
    std::fclose(f);
  }
  return log->answer;
}

TEST(ApiProcess, Subprocesses)
{
  struct Row {
    std::vector<std::string> argv;
    int flags;
    int answer;
    bool close_out;
    int expected;
  };
  const Row rows[] = {
      {{"/bin/false"}, 0, 0, false, 1},
      {{"/bin/true"}, 0, 7, false, 7},
      {{"/bin/cat"}, 3, 0, false, 0},
      {{"/nonexistent/program"}, 0, 0, false, 127},
      // Killed by the broken pipe: 128 plus SIGPIPE, never 0.
      {{"/usr/bin/yes"}, 2, 0, true, 128 + 13},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argv[0]);
    std::vector<std::string> a = row.argv;
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    CommLog log;
    log.answer = row.answer;
    log.close_out = row.close_out;
    zolv_subprocess_options opts = {row.flags, nullptr};
    int r = zolv_subprocess_popen(argv[0], argv.data(), communicate, &log, opts);
    EXPECT_EQ(r, row.expected);
    if (row.flags == 0) {
      EXPECT_EQ(log.in, -1);
      EXPECT_EQ(log.out, -1);
      EXPECT_EQ(log.err, -1);
    }
    if (row.flags == 3) {
      EXPECT_GE(log.in, 0);
      EXPECT_GE(log.out, 0);
      EXPECT_EQ(log.err, -1);
      EXPECT_EQ(log.read, "hello\n");
    }
  }
  EXPECT_EQ(zolv_close_fd(-1), -1);
}

}  // namespace
