// Random bit-vector formulas decided by the direct clausifier in a fresh DPLL
// engine, against z3 and boolector run as black boxes on the SMT-LIB 2 text
// the printer writes (define-fun mode off: boolector refuses define-fun).
// Every verdict agrees, and every model, with the value of every bit-blasted
// sub-term, satisfies the formula according to z3. Skipped when a peer is
// absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <fstream>
#include <sstream>

#include "unit/zolv/sweep_seed.h"
#include "bv_peers.h"
#include "bv_random.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/terms/smtlibprinter.h"

namespace bv_test {
namespace {

std::string smt2(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_BV", "").print_formula(out, f);
  return out.str();
}

// The script without the set- lines, which cannot stand inside push/pop.
std::string without_header(const std::string& script)
{
  std::istringstream in(script);
  std::string out;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("(set-", 0) != 0) out += l + "\n";
  return out;
}

// f together with the value of every bit-blasted bit-vector sub-term and
// Boolean variable that the model evaluator reads.
const Term* with_model(Driver& d, const Term* f)
{
  TermManager& tm = d.tm;
  const Term* g = f;
  std::set<const Term*> seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    if (!d.wc.is_cached(t)) continue;
    if (tm.is_bv_type(t->get_symbol()->get_output_type(), nullptr)) {
      const Term* v = d.eval(t, false, true);
      if (v) g = tm.make_and(g, tm.make_equal(t, v));
    } else if (t->get_arity() == 0 && t->get_symbol()->get_output_type() == tm.get_bool_type()) {
      g = tm.make_and(g, d.bool_value(t) ? t : tm.make_not(t));
    }
  }
  return g;
}

TEST(BitBlastDifferential, RandomFormulasAgreeWithZ3AndBoolector)
{
  std::string z3 = zolv_test::find_program("z3");
  std::string btor = zolv_test::find_program("boolector");
  if (z3.empty() || btor.empty()) GTEST_SKIP() << "z3 or boolector is not installed";
  TermManager tm;
  BvGen gen(tm, zolv_test::sweep_seed(20240517));
  const int formulas = 250;
  struct Row {
    std::string text, ours, btor;
    bool model_check = false;
  };
  std::vector<Row> rows;
  std::string script = "(set-option :print-success false)\n(set-option :timeout 20000)\n";
  int undecided = 0;
  // A seed may draw too few of one answer: more formulas then, up to four
  // times as many.
  int drawn[2] = {0, 0};
  const auto short_of_one = [&] { return drawn[0] <= formulas / 10 || drawn[1] <= formulas / 10; };
  for (int k = 0; k < formulas || (short_of_one() && k < 4 * formulas); ++k) {
    const Term* f = gen.formula(3);
    Row row;
    row.text = smt2(tm, f);
    Driver d(tm);
    d.assert_formula(f);
    zolv::lbool a = d.solve(200000);
    if (a & 2) {
      ++undecided;
      continue;
    }
    row.ours = a == zolv::l_True ? "sat" : "unsat";
    ++drawn[a == zolv::l_True];
    script += "(push 1)\n" + without_header(row.text) + "(check-sat)\n(pop 1)\n";
    if (a == zolv::l_True) {
      row.model_check = true;
      script += "(push 1)\n" + without_header(smt2(tm, with_model(d, f))) + "(check-sat)\n(pop 1)\n";
    }
    rows.push_back(row);
  }
  std::vector<std::string> btor_scripts;
  for (const Row& r : rows) btor_scripts.push_back(r.text + "(check-sat)\n(exit)\n");
  std::vector<std::string> btor_answers = first_lines(btor, {"--smt2"}, btor_scripts);
  for (std::size_t k = 0; k < rows.size(); ++k) rows[k].btor = btor_answers[k];
  if (const char* dump = std::getenv("QORVY_DUMP_SMT")) std::ofstream(dump) << script;
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  for (const std::string& l : lines) ASSERT_EQ(l.find("(error"), std::string::npos) << l;
  std::size_t at = 0;
  int sat = 0, unsat = 0;
  for (const Row& r : rows) {
    ASSERT_LT(at, lines.size());
    const std::string& z = lines[at++];
    if (z != "unknown") {
      EXPECT_EQ(r.ours, z) << r.text;
    }
    if (r.btor == "sat" || r.btor == "unsat") {
      EXPECT_EQ(r.ours, r.btor) << r.text;
    } else {
      ADD_FAILURE() << "boolector: " << r.btor << "\n" << r.text;
    }
    if (r.model_check) {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at++], "sat") << "model refuted\n" << r.text;
    }
    (r.ours == "sat" ? sat : unsat)++;
  }
  EXPECT_EQ(at, lines.size());
  EXPECT_LE(undecided, formulas / 20);
  EXPECT_GT(sat, formulas / 10);
  EXPECT_GT(unsat, formulas / 10);
}

}  // namespace
}  // namespace bv_test
