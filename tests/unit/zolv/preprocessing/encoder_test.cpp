// The constraint encoder checked by z3 (black box) on the printed terms:
// the encoding, with its operator terms abstracted to fresh constants,
// implies the input (the axioms pin the operators down), and the input
// implies the encoding with its fresh constants existentially quantified
// (the axioms are sound). Then the axiom counts of the edge cases, the
// term-ite simplifications and ite chains far deeper than any call stack.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/preprocessing/constraintencoder.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"

namespace {

using zolv::ConstraintEncoder;
using zolv::Term;
using zolv::TermManager;

struct EncoderFixture : ::testing::Test {
  TermManager m;
  zolv::StdTermSimplifier simp{&m};
  const zolv::DataType* I = m.get_int_type();
  const Term* x = var("x", I);
  const Term* y = var("y", I);
  const Term* z = var("z", I);
  const Term* c = var("c", m.get_bool_type());
  const Term* d = var("d", m.get_bool_type());
  const Term* e = var("e", m.get_bool_type());

  EncoderFixture()
  {
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
  }
  ~EncoderFixture() override { m.set_simplifier(nullptr); }

  const Term* var(const std::string& name, const zolv::DataType* type)
  {
    return m.make_constant(m.make_symbol(name, type));
  }
  const Term* num(int n) { return m.make_number(n); }
  ConstraintEncoder::config plain(bool removal = false)
  {
    ConstraintEncoder::config cfg;
    cfg.ite_removal = removal;
    return cfg;
  }
};

// --- z3 on both implications ------------------------------------------------------

bool opaque(TermManager& m, const Term* t)
{
  switch (m.get_tag(t->symbol)) {
    case zolv::SymbolTag::ITE:
    case zolv::SymbolTag::FLOOR:
    case zolv::SymbolTag::INT_MOD_CONGR:
    case zolv::SymbolTag::INT_FROM_UBV:
    case zolv::SymbolTag::INT_FROM_SBV:
    case zolv::SymbolTag::INT_TO_BV: return true;
    case zolv::SymbolTag::TIMES: {
      zolv::QNumber q;
      return !m.is_number(t->get_child(0)->symbol, &q) && !m.is_number(t->get_child(1)->symbol, &q);
    }
    default: return false;
  }
}

// Every encoded operator term replaced by a constant "abs_<id>", built raw.
const Term* abstract(TermManager& m, const Term* root)
{
  zolv::hsh::HashMap<const Term*, const Term*> memo;
  std::vector<const Term*> stack{root};
  while (!stack.empty()) {
    const Term* t = stack.back();
    if (memo.find(t) != memo.end()) {
      stack.pop_back();
      continue;
    }
    if (opaque(m, t)) {
      memo[t] = m.make_constant(m.make_symbol("abs_" + std::to_string(t->id), t->symbol->get_output_type()));
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      if (memo.find(t->get_child(i)) == memo.end()) ready = false, stack.push_back(t->get_child(i));
    if (!ready) continue;
    stack.pop_back();
    std::vector<const Term*> args;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) args.push_back(memo.find(t->get_child(i))->second);
    memo[t] = t->get_arity() == 0 ? t : m.do_make_term(t->symbol, args);
  }
  return memo.find(root)->second;
}

// z3 4.8.12 has no sbv_to_int: the 4-bit one is defined in the script.
std::string z3_text(std::string s)
{
  s = zolv_test::z3_spelling(s);
  for (std::size_t at; (at = s.find("(sbv_to_int ")) != std::string::npos;) s.replace(at, 12, "(sbv4 ");
  return s;
}
const char* kPrelude =
    "(define-fun sbv4 ((b (_ BitVec 4))) Int (ite (= ((_ extract 3 3) b) #b1) (- (bv2nat b) 16) (bv2nat b)))\n";

std::string text(zolv::SmtLib2TermPrinter& p, const Term* t)
{
  std::ostringstream out;
  p.print_term(out, t, false);
  return out.str();
}

// A value for a fresh constant of the encoding, in terms of the operator
// it was made for (found by the id in its name): the existential witness.
std::string witness(TermManager& m, zolv::SmtLib2TermPrinter& p, const std::string& name)
{
  auto id_after = [&](const std::string& prefix) {
    return m.debug_get_term(std::stoull(name.substr(prefix.size())));
  };
  if (name.rfind(".ite", 0) == 0) return z3_text(text(p, id_after(".ite")));
  if (name.rfind(".int_mod_", 0) == 0) {
    const Term* t = id_after(".int_mod_x_");
    zolv::QNumber k;
    m.is_int_modular_congruence(t->symbol, &k);
    std::string diff = "(- " + z3_text(text(p, t->get_child(0))) + " " + z3_text(text(p, t->get_child(1))) + ")";
    std::string mod = "(mod " + diff + " " + k.to_str() + ")";
    if (name[9] == 'x') return "(div " + diff + " " + k.to_str() + ")";
    return "(ite (= " + mod + " 0) 1 " + mod + ")";
  }
  const Term* t = id_after(".int2bv_y_");
  unsigned long w = 0;
  m.is_bv_type(t->symbol->get_output_type(), &w);
  std::string n = z3_text(text(p, t->get_child(0)));
  std::string pw = std::to_string(1ul << w);
  return "(ite (<= 0 " + n + ") (div " + n + " " + pw + ") (div (- " + n + ") " + pw + "))";
}

// Declarations of the uninterpreted symbols of t, leaving out the fresh
// ones when `bound` is given; it receives their let bindings to witnesses.
std::string declarations(TermManager& m, zolv::SmtLib2TermPrinter& p, const Term* t, std::string* bound)
{
  zolv::TermPrinter::SymbolSet symbols;
  zolv::TermPrinter::TypeSet types;
  zolv::TermPrinter::collect_symbols_and_types(t, symbols, types);
  std::ostringstream out;
  for (const zolv::Symbol* s : symbols) {
    if (m.is_interpreted(s)) continue;
    if (s->name[0] == '.' && bound) {
      *bound += "(" + p.to_smtlib(s) + " " + witness(m, p, s->name) + ") ";
      continue;
    }
    p.print_symbol_declaration(out, s);
  }
  return out.str();
}

TEST_F(EncoderFixture, Z3ProvesBothImplicationsForEachOperator)
{
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  const zolv::DataType* R = m.get_real_type();
  const zolv::DataType* B4 = m.get_bv_type(4);
  const Term* r = var("r", R);
  const Term* v = var("v", B4);
  const Term* w1 = var("w1", m.get_bv_type(1));
  struct Row {
    const char* what;
    const Term* f;
  };
  const Row rows[] = {
      {"term ite", m.make_equal(x, m.make_term_ite(c, num(1), num(2)))},
      {"nested ite chain",
       m.make_leq(m.make_plus(x, m.make_term_ite(c, m.make_term_ite(d, num(1), y), m.make_term_ite(e, z, num(3)))),
                  num(4))},
      {"product with an ite factor", m.make_leq(m.make_times(x, m.make_term_ite(c, num(2), num(3))), y)},
      {"product of two ite factors",
       m.make_equal(m.make_times(m.make_term_ite(c, num(2), num(-1)), m.make_term_ite(d, num(5), num(7))), x)},
      {"floor", m.make_and(m.make_leq(num(2), m.make_floor(r)), m.make_leq(r, m.make_number(zolv::QNumber(5L, 2L))))},
      {"congruence", m.make_or(m.make_int_modular_congruence(zolv::QNumber(3L), x, y), m.make_leq(x, y))},
      {"negated congruence", m.make_not(m.make_int_modular_congruence(zolv::QNumber(4L), x, m.make_plus(y, num(1))))},
      {"congruence modulo 1", m.make_int_modular_congruence(zolv::QNumber(1L), x, y)},
      {"unsigned bit-vector to integer", m.make_leq(m.make_plus(m.make_int_from_ubv(v), x), num(5))},
      {"one-bit unsigned to integer", m.make_equal(m.make_int_from_ubv(w1), x)},
      {"signed bit-vector to integer", m.make_equal(m.make_int_from_sbv(v), m.make_plus(x, num(-3)))},
      {"integer to bit-vector", m.make_equal(m.make_int_to_bv(4, x), m.make_bv_number(5, 4))},
      {"integer to bit-vector of a sum", m.make_bv_ult(m.make_int_to_bv(4, m.make_plus(x, y)), v)},
  };
  zolv::Configuration::Printer settings;
  std::string script = "(set-option :print-success false)\n";
  std::vector<std::string> what;
  for (bool removal : {false, true}) {
    ConstraintEncoder enc(&m, plain(removal));
    for (const Row& row : rows) {
      const Term* E = enc(row.f);
      zolv::SmtLib2TermPrinterNoDefines p(&m, &settings, "", "");
      // Encoded, operators abstracted, implies the input.
      const Term* Eabs = abstract(m, E);
      const Term* both = m.make_and(Eabs, row.f);
      script += "(push 1)\n" + std::string(kPrelude) + declarations(m, p, both, nullptr) + "(assert " +
                z3_text(text(p, Eabs)) + ")\n(assert (not " + z3_text(text(p, row.f)) + "))\n(check-sat)\n(pop 1)\n";
      what.push_back(std::string(row.what) + (removal ? " (ite removal)" : "") + ": encoding implies input\n  " +
                     E->to_str());
      // The input implies the encoding with its fresh constants bound to
      // witnesses (z3 gives up on the quantified form).
      std::string bound;
      std::string decls = declarations(m, p, m.make_and(E, row.f), &bound);
      std::string body = z3_text(text(p, E));
      script += "(push 1)\n" + std::string(kPrelude) + decls + "(assert " + z3_text(text(p, row.f)) + ")\n" +
                "(assert (not " + (bound.empty() ? body : "(let (" + bound + ") " + body + ")") +
                "))\n(check-sat)\n(pop 1)\n";
      what.push_back(std::string(row.what) + (removal ? " (ite removal)" : "") + ": input implies encoding\n  " +
                     E->to_str());
    }
  }
  std::vector<std::string> answers = zolv_test::run_script(z3, {"-smt2", "-T:120"}, script);
  std::string all;
  for (const std::string& a : answers) all += a + "\n";
  ASSERT_EQ(answers.size(), what.size()) << all << script.substr(0, 3000);
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "unsat") << what[i];
}

// --- Axiom counts -------------------------------------------------------------------

TEST_F(EncoderFixture, AxiomCountsOfTheEdgeCases)
{
  ConstraintEncoder enc(&m, plain());
  std::vector<const Term*> ax;
  // No encoded operator: unchanged, no axiom.
  const Term* f = m.make_or(m.make_leq(x, y), c);
  EXPECT_EQ(enc.encode(f, &ax), f);
  EXPECT_TRUE(ax.empty());
  // One ite occurring twice: its axioms once.
  const Term* k = m.make_term_ite(c, num(1), y);
  const Term* twice = m.make_and(m.make_equal(x, k), m.make_leq(k, z));
  enc.encode(twice, &ax);
  EXPECT_EQ(ax.size(), 2u);
  // Encoded again by a separate call: the axioms come again.
  enc.encode(twice, &ax);
  EXPECT_EQ(ax.size(), 2u);
  const Term* once_more = enc(twice);
  EXPECT_NE(once_more, twice);
  EXPECT_EQ(enc(twice), once_more) << "the same axioms, conjoined the same way";
  // (x = ite(c, 1, 2)) gives the equation and its two axioms.
  const Term* k2 = m.make_term_ite(c, num(1), num(2));
  EXPECT_EQ(enc(m.make_equal(x, k2)),
            m.make_and(m.make_and(m.make_equal(x, k2), m.make_or(m.make_not(c), m.make_equal(k2, num(1)))),
                       m.make_or(c, m.make_equal(k2, num(2)))));
  // A weighted condition, 0 in either branch: its bounds too, the lesser
  // from below.
  const Term* k3 = m.make_term_ite(c, num(0), num(-3));
  enc.encode(m.make_leq(x, k3), &ax);
  ASSERT_EQ(ax.size(), 4u);
  EXPECT_EQ(ax[2], m.make_leq(num(-3), k3));
  EXPECT_EQ(ax[3], m.make_leq(k3, num(0)));
  enc.encode(m.make_leq(x, m.make_term_ite(c, num(7), num(0))), &ax);
  EXPECT_EQ(ax.size(), 4u);
  // Bit-vector leaves are numbers too, but no arithmetic bound applies.
  const Term* kb = m.make_term_ite(c, m.make_bv_number(1, 4), m.make_bv_number(0, 4));
  enc.encode(m.make_equal(kb, var("b4", m.get_bv_type(4))), &ax);
  EXPECT_EQ(ax.size(), 2u);
  // A product with ite(c, 2, 3): the else-leaf's axiom first.
  const Term* t = m.make_times(x, m.make_term_ite(c, num(2), num(3)));
  enc.encode(m.make_leq(t, y), &ax);
  ASSERT_EQ(ax.size(), 4u);  // two of the product, two of the ite
  std::set<const Term*> got(ax.begin(), ax.end());
  const Term* else_axiom = m.make_or(c, m.make_equal(t, m.make_times(num(3), x)));
  const Term* then_axiom = m.make_or(m.make_not(c), m.make_equal(t, m.make_times(num(2), x)));
  EXPECT_TRUE(got.count(else_axiom) && got.count(then_axiom));
  EXPECT_LT(std::find(ax.begin(), ax.end(), else_axiom), std::find(ax.begin(), ax.end(), then_axiom));
  // A leaf that is no numeral: no product axiom.
  enc.encode(m.make_leq(m.make_times(x, m.make_term_ite(c, num(2), y)), z), &ax);
  EXPECT_EQ(ax.size(), 2u) << "only the ite's own axioms";
  // floor: exactly the two bounds.
  const Term* r = var("r", m.get_real_type());
  enc.encode(m.make_leq(m.make_floor(r), num(3)), &ax);
  EXPECT_EQ(ax.size(), 2u);
  // ubv_to_int of a one-bit variable: the two of s0, its bounds and the
  // equation.
  const Term* w1 = var("w", m.get_bv_type(1));
  enc.encode(m.make_leq(m.make_int_from_ubv(w1), x), &ax);
  ASSERT_EQ(ax.size(), 5u);
  const Term* s0 = m.make_term_ite(m.make_equal(m.make_bv_extract(0, 0, w1), m.make_bv_number(1, 1)), num(1), num(0));
  EXPECT_EQ(ax[2], m.make_leq(num(0), s0));
  EXPECT_EQ(ax[3], m.make_leq(s0, num(1)));
  // int_to_bv of a numeral (built unfolded): (0 <= n) is a constant, so
  // only one of the two equations comes, the one for n's sign.
  ConstraintEncoder::config no_simpl = plain();
  no_simpl.term_ite_simplifications = false;
  ConstraintEncoder raw(&m, no_simpl);
  for (int n : {5, -5}) {
    m.enable_simplifications(false);
    const Term* tb = m.make_int_to_bv(4, num(n));
    const Term* f = m.make_equal(tb, var("bv", m.get_bv_type(4)));
    m.enable_simplifications(true);
    raw.encode(f, &ax);
    // (0 <= Y), two sums of four bits (two axioms and two bounds a bit), one equation.
    ASSERT_EQ(ax.size(), 1u + 16u + 16u + 1u) << n;
    std::string last = ax.back()->to_str();
    EXPECT_EQ(last.find("`not`") != std::string::npos, false) << "no guard is left: " << last;
  }
}

// --- Term-ite simplifications -----------------------------------------------------

TEST_F(EncoderFixture, MinimisationAndItsCallLimit)
{
  m.enable_simplifications(false);
  const Term* inner = m.make_term_ite(c, x, y);
  const Term* then_nested = m.make_term_ite(c, inner, z);
  const Term* else_nested = m.make_term_ite(c, z, inner);
  const Term* under_plus = m.make_term_ite(c, m.make_plus(inner, num(1)), z);
  m.enable_simplifications(true);
  struct Row {
    const Term* in;
    std::uint64_t limit;
    const Term* out;
  };
  const Row rows[] = {
      {then_nested, 0, m.make_term_ite(c, x, z)},
      {else_nested, 0, else_nested},
      {under_plus, 0, m.make_term_ite(c, m.make_plus(x, num(1)), z)},
      {then_nested, 1, then_nested},
      {then_nested, 2, then_nested},
  };
  for (const Row& row : rows) {
    zolv::TermIteEncoder ite(&m, true, 0, false);
    ite.set_call_limit(row.limit);
    EXPECT_EQ(ite.simplify(row.in), row.out) << row.in->to_str() << " limit " << row.limit;
  }
}

TEST_F(EncoderFixture, BasicSimplifications)
{
  m.enable_simplifications(false);
  const Term* not_c = m.make_not(c);
  const Term* rows_in[] = {
      m.make_term_ite(c, m.make_term_ite(c, x, y), z),
      m.make_term_ite(c, x, m.make_term_ite(not_c, y, z)),
      m.make_term_ite(c, x, m.make_term_ite(c, y, z)),
      m.make_leq(m.make_term_ite(c, num(1), num(2)), num(2)),
      m.make_equal(m.make_term_ite(c, num(1), num(3)), m.make_term_ite(d, num(1), num(2))),
      m.make_leq(m.make_term_ite(c, num(1), x), num(2)),
  };
  m.enable_simplifications(true);
  const Term* rows_out[] = {
      m.make_term_ite(c, x, z),
      m.make_term_ite(c, x, y),
      m.make_term_ite(c, x, z),
      m.make_true(),
      m.make_and(c, d),
      rows_in[5],
  };
  for (std::size_t i = 0; i < std::size(rows_in); ++i) {
    zolv::TermIteEncoder ite(&m, false, 0, true);
    EXPECT_EQ(ite.simplify(rows_in[i]), rows_out[i]) << rows_in[i]->to_str();
  }
  // Without the manager's simplifications the step refuses to run.
  zolv::TermIteEncoder ite(&m, false, 0, true);
  m.enable_simplifications(false);
  try {
    ite.simplify(rows_in[0]);
    ADD_FAILURE() << "ran without the manager's simplifications";
  } catch (const ConstraintEncoder::error& err) {
    EXPECT_STREQ(err.what(), "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
  }
  m.enable_simplifications(true);
}

TEST_F(EncoderFixture, IteChainsDeeperThanTheCallStack)
{
  const int n = 100000;
  std::vector<const Term*> conds;
  for (int i = 0; i < n; ++i) conds.push_back(var("k" + std::to_string(i), m.get_bool_type()));
  // An else-chain over numerals: the comparison becomes Boolean structure.
  const Term* chain = num(0);
  for (int i = n; i-- > 0;) chain = m.make_term_ite(conds[static_cast<std::size_t>(i)], num(i + 1), chain);
  ConstraintEncoder enc(&m, plain());
  const Term* f = enc(m.make_leq(chain, num(5)));
  EXPECT_FALSE(m.is_atom(f)) << "the comparison of constants was not converted";
  // A then-chain whose innermost ite repeats the outermost condition.
  const Term* then_chain = m.make_term_ite(conds[0], num(7), num(8));
  for (int i = n; i-- > 1;) then_chain = m.make_term_ite(conds[static_cast<std::size_t>(i)], then_chain, x);
  then_chain = m.make_term_ite(conds[0], then_chain, x);
  ConstraintEncoder::config cfg = plain();
  cfg.ite_minimization = true;
  ConstraintEncoder minimizing(&m, cfg);
  std::vector<const Term*> ax;
  const Term* g = minimizing.encode(m.make_equal(y, then_chain), &ax);
  const Term* t = g->get_child(0) == y ? g->get_child(1) : g->get_child(0);
  for (int i = 0; i < n; ++i) t = t->get_child(1);
  EXPECT_EQ(t, num(7)) << "the repeated condition was not decided by the outer one";
  EXPECT_EQ(ax.size(), 2u * static_cast<std::size_t>(n));
}

}  // namespace
