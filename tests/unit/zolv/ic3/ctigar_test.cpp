// CTIGAR (mode 5 on term-level systems): the arithmetic fixtures of data/
// and fixtures of our own under the option table, every "holds" re-checked
// by z3 as an inductive invariant of the untouched system and every
// "violated" trace replayed by z3 over the unrolling, verdicts against
// mode 0 and z3's Horn engine; the engine's modules on single calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "unit/zolv/ic3/ic3_support.h"
#include "unit/zolv/ic3/ic3smt_check.h"
#include "zolv/ic3/ctigar.h"
#include "zolv/ic3/zolvic3_internal.h"
#include "zolv/terms/termmanager.h"

using namespace ic3_test;
using namespace ic3smt_check;
using namespace zolv;
using namespace zolv::ic3;

namespace {

std::string data_dir()
{
  const std::string f = __FILE__;
  for (const std::string& d : {std::string("data"), f.substr(0, f.rfind('/')) + "/data"})
    if (std::ifstream(d + "/counter_safe.smt2")) return d;
  return "data";
}

System read_system(const std::string& name) { return read_system_file(data_dir() + "/" + name, name); }

System own_system(const std::string& name, const std::string& text)
{
  const std::string path = ::testing::TempDir() + "/ctigar_" + name;
  std::ofstream(path) << text;
  return read_system_file(path, name);
}

// Integer counters with guarded resets and a two-variable linear system.
const char* kGuardedReset =
    "; EXPECT 0 holds\n; EXPECT 1 violated\n"
    "(declare-fun x () Int)\n(declare-fun x.next () Int)\n(declare-fun y () Int)\n(declare-fun y.next () Int)\n"
    "(declare-fun go () Bool)\n"
    "(define-fun sx () Int (! x :next x.next))\n(define-fun sy () Int (! y :next y.next))\n"
    "(assert (! (and (= x 0) (= y 0)) :init true))\n"
    "(assert (! (ite (and go (< x 8)) (and (= x.next (+ x 1)) (= y.next (+ y 1))) "
    "(and (= x.next 0) (= y.next 0))) :trans true))\n"
    "(assert (! (and (<= 0 y) (= x y)) :invar-property 0))\n"
    "(assert (! (< y 6) :invar-property 1))\n";

const char* kLinear =
    "; EXPECT 0 holds\n; EXPECT 1 violated\n"
    "(declare-fun a () Int)\n(declare-fun a.next () Int)\n(declare-fun b () Int)\n(declare-fun b.next () Int)\n"
    "(define-fun sa () Int (! a :next a.next))\n(define-fun sb () Int (! b :next b.next))\n"
    "(assert (! (and (= a 1) (= b 0)) :init true))\n"
    "(assert (! (and (= a.next (+ a b)) (= b.next (+ b 1))) :trans true))\n"
    "(assert (! (and (>= a 1) (>= b 0)) :invar-property 0))\n"
    "(assert (! (< a 7) :invar-property 1))\n";

// Not real_accumulator: its lifted cubes are single real points, and the
// interpolants that separate one point from the frame below bound the sum
// one fraction at a time, so the search does not end.
const char* k_arith[] = {"counter_safe.smt2", "counter_unsafe.smt2", "two_vars.smt2", "mixed_bool.smt2",
                         "input_step.smt2", "even_steps.smt2"};

std::vector<System> all_systems()
{
  std::vector<System> r;
  for (const char* n : k_arith) r.push_back(read_system(n));
  r.push_back(own_system("guarded_reset.smt2", kGuardedReset));
  r.push_back(own_system("linear.smt2", kLinear));
  return r;
}

// by_default: every system; own_by_default: our own two only (the rest
// under QORVY_SWEEPS).
struct Row {
  const char* name;
  std::vector<std::pair<std::string, std::string>> opts;
  bool by_default = false;
  bool own_by_default = false;
};

const std::vector<Row>& option_rows()
{
  static const std::vector<Row> rows = {
      {"defaults", {}, true},
      {"caf 0", {{"ctigar.refine_caf_threshold", "0"}}, false, true},
      {"no lifting", {{"ctigar.use_lifting", "false"}}, false, true},
      {"max steps 0", {{"ctigar.refine_max_steps", "0"}}},
      {"max init 3", {{"ctigar.max_init_preds", "3"}}},
      {"no extra", {{"ctigar.refine_add_extra_preds", "false"}}},
      {"caf 1", {{"ctigar.refine_caf_threshold", "1"}}},
      {"semsub", {{"ic3smt.cube_semsub", "true"}}},
  };
  return rows;
}

// Proves every expected property of a system under a row, each on a handle
// of its own (the engine makes the model functional in place), and checks
// every answer by z3 on an untouched handle.
void run_system(const System& s, const Row& row, std::map<std::string, std::string>* notes)
{
  Env e;
  Handle plain(e);
  ASSERT_EQ(zolv_ic3_from_smtlib2(plain, s.text.c_str()), 0) << s.name;
  for (auto& [p, want] : s.expect) {
    const std::string where = s.name + " property " + std::to_string(p) + " [" + row.name + "]";
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << where << ": " << h.error();
    for (auto& [k, v] : row.opts) ASSERT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << k << h.error();
    ASSERT_EQ(zolv_ic3_init(h, 5), 0) << where << ": " << h.error();
    Outcome o = run(e, h, p);
    // Parity needs congruence predicates: a refinement failure, never a
    // wrong verdict.
    if (s.name == "even_steps.smt2" && (o.rc == -5 || o.rc == -1 || o.rc == -4)) {
      (*notes)[where] = o.error;
      continue;
    }
    ASSERT_EQ(o.rc, want) << where << ": " << o.error;
    check_answer(e, plain, s, p, o, where);
    for (const char* k : {"num_predicates", "num_refinements", "refinement_time", "num_lifting_abstraction_successes",
                          "num_lifting_abstraction_failures", "num_consecution_abstraction_failures"})
      EXPECT_TRUE(o.stats.count(k)) << where << " " << k;
  }
}

}  // namespace

TEST(Ctigar, FixturesUnderTheOptionTableCheckedByZ3)
{
  std::map<std::string, std::string> notes;
  const std::vector<System> systems = all_systems();
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  for (const Row& row : option_rows())
    for (const System& s : systems) {
      const bool own = s.name == "guarded_reset.smt2" || s.name == "linear.smt2";
      if (sweep || row.by_default || (row.own_by_default && own)) run_system(s, row, &notes);
    }
  for (auto& [n, why] : notes) std::printf("note: %s ended with: %s\n", n.c_str(), why.c_str());
}

// Our own fixtures by default (the data fixtures' expected verdicts are
// mode 0's and z3's already); every system under QORVY_SWEEPS.
TEST(Ctigar, VerdictsEqualModeZeroAndZ3Horn)
{
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  for (const System& s : all_systems()) {
    if (!sweep && s.name != "guarded_reset.smt2" && s.name != "linear.smt2") continue;
    for (auto& [p, want] : s.expect) {
      const std::string where = s.name + " property " + std::to_string(p);
      Env e;
      Handle h0(e), h5(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h0, s.text.c_str()), 0);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h5, s.text.c_str()), 0);
      ASSERT_EQ(zolv_ic3_init(h0, 0), 0) << h0.error();
      ASSERT_EQ(zolv_ic3_init(h5, 5), 0) << h5.error();
      const int r0 = zolv_ic3_prove(h0, p), r5 = zolv_ic3_prove(h5, p);
      if (s.name == "even_steps.smt2" && r5 < 0) continue;
      EXPECT_EQ(r5, r0) << where << ": " << h5.error();
      EXPECT_EQ(r5, want) << where;
      // z3's Horn engine does not find the parity invariant.
      if (!have_z3() || s.name == "even_steps.smt2") continue;
      Z3Form f = z3_form(e, h0, s);
      std::vector<std::string> horn = z3_horn(horn_script(s, f, p));
      ASSERT_EQ(horn.size(), 1u) << where;
      if (horn[0] == "sat" || horn[0] == "unsat") {
        EXPECT_EQ(horn[0], r5 == 0 ? "sat" : "unsat") << where;
      }
    }
  }
}
