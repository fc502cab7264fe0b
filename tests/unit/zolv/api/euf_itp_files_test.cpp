// The equality interpolator's checking files: euf_a_imp_itp.NNN.smt and
// euf_b_and_itp.NNN.smt read back by our SMT-LIB 1.2 reader, and z3 finds
// their SMT-LIB 2 forms unsatisfiable (as they are for a right
// interpolant).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/env/environment.h"
#include "zolv/itp/eufinterpolator.h"
#include "zolv/terms/termmanager.h"
#include "unit/zolv/theory/table_classifier.h"

namespace {

using zolv::Term;

// Terms are classified by their uninterpreted leaves alone. mgr must be set and a and b filled
// before the first classify call, since the walk reads all three.
class SetClassifier : public zolv_test::TableClassifier {
 public:
  std::set<const Term*> a, b;
  zolv::TermManager* mgr = nullptr;
  int classify(const Term* t, bool) override
  {
    // Both flags start true and a leaf can only clear them, so a term with no uninterpreted leaf
    // comes out as AB_COMMON.
    bool in_a = true, in_b = true;
    std::vector<const Term*> stack{t};
    while (!stack.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      // An applied symbol such as f is never looked up, so it counts as shared: f(x) is A_LOCAL
      // through x, f(w) is B_LOCAL through w, and x = w clears both flags and is AB_MIXED.
      if (u->get_arity() == 0 && !mgr->is_interpreted(u->get_symbol())) {
        in_a = in_a && a.count(u);
        in_b = in_b && b.count(u);
      }
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
    }
    return in_a && in_b ? AB_COMMON : in_a ? A_LOCAL : in_b ? B_LOCAL : AB_MIXED;
  }
};

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const char* name)
{
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ApiEufInterpolation, CheckingFilesReadBack)
{
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  zolv::TermManager& m = *zolv::api::env_of(env)->get_term_manager();
  const zolv::DataType* u = m.get_simple_type("U", false);
  auto c = [&](const char* n) { return m.make_constant(m.make_symbol(n, u)); };
  const Term *x = c("x"), *y = c("y"), *z = c("z"), *w = c("w");
  const zolv::Symbol* f = m.make_symbol("f", m.get_function_type({u}, u));
  const Term* fx = m.make_uninterpreted_function(f, {x});
  const Term* fw = m.make_uninterpreted_function(f, {w});
  SetClassifier cls;
  cls.mgr = &m;
  cls.a = {x, y, z};
  cls.b = {y, z, w};
  // A: x = y, f(x) != z; B: y = w, f(w) = z.
  const Term *e1 = m.make_equal(x, y), *e2 = m.make_equal(y, w), *e3 = m.make_equal(fw, z), *d = m.make_equal(fx, z);
  cls.status = {{e1, 0}, {e2, 1}, {e3, 1}, {d, 0}};
  // x = w joins an A-only constant to a B-only one, so its proof has to pass through the shared y.
  auto* xw = new zolv::euf::EqTrans(x, w);
  xw->push_proof_back(new zolv::euf::EqHyp(x, y, e1));
  xw->push_proof_back(new zolv::euf::EqHyp(y, w, e2));
  // Congruence lifts x = w to f(x) = f(w); the chain below extends this to f(x) = z, which
  // contradicts A's disequality d.
  auto* cg = new zolv::euf::EqCongr(fx, fw);
  cg->push_arg(xw);
  auto* chain = new zolv::euf::EqTrans(fx, z);
  chain->push_proof_back(cg);
  chain->push_proof_back(new zolv::euf::EqHyp(fw, z, e3));
  auto* conflict = new zolv::euf::EqNeq(d, chain, nullptr);
  // The interpolator goes before the environment that owns its terms.
  auto* itp = new zolv::euf::Interpolator(&m, nullptr);
  const Term* I = itp->get_interpolant(&cls, conflict);
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char dir[] = "/tmp/qorvy_euf_files_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The dump call takes no path and its files are read by bare name, so the working directory
  // stays here until both are read and removed.
  ASSERT_EQ(chdir(dir), 0);
  itp->debug_dump_interpolation_check(conflict, I);
  delete itp;
  std::string a_text = read_file("euf_a_imp_itp.001.smt"), b_text = read_file("euf_b_and_itp.001.smt");
  std::remove("euf_a_imp_itp.001.smt");
  std::remove("euf_b_and_itp.001.smt");
  ASSERT_EQ(chdir(old), 0);
  // rmdir succeeds only on an empty directory, hence the removals first.
  rmdir(dir);
  zolv::euf::release(conflict);
  static const std::string z3 = zolv_test::find_program("z3");
  for (const std::string* text : {&a_text, &b_text}) {
    // Each text gets its own environment; otherwise the first, already unsatisfiable, assertion
    // would decide the second check too.
    zolv_config c2 = zolv_create_config();
    zolv_env fresh = zolv_create_env(c2);
    zolv_term f = zolv_from_smtlib1(fresh, text->c_str());
    ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << *text;
    EXPECT_EQ(zolv_assert_formula(fresh, f), 0);
    EXPECT_EQ(zolv_solve(fresh), ZOLV_UNSAT) << *text;
    // Without z3 installed only our own solver judges the files.
    if (!z3.empty()) {
      char* s2 = zolv_to_smtlib2(fresh, f);
      ASSERT_NE(s2, nullptr);
      std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2", "-T:30"}, std::string(s2) + "\n(check-sat)\n");
      zolv_free(s2);
      ASSERT_FALSE(lines.empty());
      // The verdict is the last line printed, as the check is appended at the end of the script.
      EXPECT_EQ(lines.back(), "unsat") << *text;
    }
    zolv_destroy_env(fresh);
    zolv_destroy_config(c2);
  }
  zolv_destroy_env(env);
  zolv_destroy_config(cfg);
}

}  // namespace
