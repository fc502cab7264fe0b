// The tableau modules of small formulas, section by section.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../wff/expr_env.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

namespace qorvy_test {
namespace {

// Builds tableau modules straight from formula nodes, without parsing or a model, and compares
// them as text. sections turns a module into lines, one per declaration, and joined puts them into
// one string for whole comparisons or searches. Two orders matter in the expected texts: sections
// stand in source order, but the entries inside one VAR or DEFINE section stand newest first.
// Fresh names end in a running number, so a change in the order in which subformulas are visited
// changes the expected strings as well.
class Ltl2SmvTest : public ExprEnv {
 protected:
  node_ptr p() { return sym_intern(env, "p"); }
  node_ptr q() { return sym_intern(env, "q"); }
  std::string text(node_ptr n)
  {
    char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    // The printed text belongs to the caller, so it is copied into a string before it is freed.
    std::string r = s;
    FREE(s);
    return r;
  }
  // The module's sections in source order, one line per entry (the
  // entries of one section as the list holds them, newest first).
  std::vector<std::string> sections(node_ptr module)
  {
    EXPECT_EQ(node_get_type(module), MODULE);
    std::vector<node_ptr> decls;
    // The list holds the newest section first; inserting at the front brings back the source
    // order.
    for (node_ptr l = cdr(module); l != nullptr; l = cdr(l)) decls.insert(decls.begin(), car(l));
    std::vector<std::string> out;
    out.push_back("MODULE " + text(car(car(module))));
    for (node_ptr d : decls) {
      switch (node_get_type(d)) {
        case VAR:
          for (node_ptr l = car(d); l != nullptr; l = cdr(l)) out.insert(out.end(), "VAR " + text(car(car(l))));
          break;
        case DEFINE:
          for (node_ptr l = car(d); l != nullptr; l = cdr(l))
            out.push_back("DEFINE " + text(car(car(l))) + " := " + text(cdr(car(l))));
          break;
        case INIT: out.push_back("INIT " + text(car(d))); break;
        case TRANS: out.push_back("TRANS " + text(car(d))); break;
        case JUSTICE: out.push_back("JUSTICE " + text(car(d))); break;
        // An unexpected section kind becomes a question mark, which makes the comparison fail
        // instead of passing unseen.
        default: out.push_back("?"); break;
      }
    }
    return out;
  }
  std::string joined(node_ptr module)
  {
    std::string all;
    for (const std::string &s : sections(module)) all += s + "\n";
    return all;
  }
};

// For F p, SPECF_0 means p now or SPECF_1, and TRANS makes SPECF_1 foretell the next value of
// SPECF_0. Without the justice a path could promise p forever and never reach it. Under a negation
// SPECF_0 starts false, so p is false and SPECF_1 too, which keeps it false from then on; no
// promise is open and no justice is needed. For X X p, SPECF_0 stands for the whole formula and
// SPECF_1 for X p.
TEST_F(Ltl2SmvTest, ModulesOfSmallFormulas)
{
  struct Case {
    const char *what;
    node_ptr formula;
    bool single;
    std::string expected;
  } cases[] = {
      {"X X p names the outer subformula first", node(X, node(X, p())), false,
       "MODULE ltl_spec_0\nVAR LTL_0_SPECF_1\nVAR LTL_0_SPECF_0\nINIT LTL_0_SPECF_0\n"
       "TRANS next(LTL_0_SPECF_1) = LTL_0_SPECF_0\nTRANS next(p) = LTL_0_SPECF_1\n"},
      {"F p: one until with its justice", node(::F, p()), false,
       "MODULE ltl_spec_0\nVAR LTL_0_SPECF_1\nDEFINE LTL_0_SPECF_0 := (p | LTL_0_SPECF_1)\n"
       "INIT LTL_0_SPECF_0\nJUSTICE (!LTL_0_SPECF_0 | p)\n"
       "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
      {"!F p: the until is negative, no justice", neg(node(::F, p())), false,
       "MODULE ltl_spec_0\nVAR LTL_0_SPECF_1\nDEFINE LTL_0_SPECF_0 := (p | LTL_0_SPECF_1)\n"
       "INIT !LTL_0_SPECF_0\nTRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
      {"Y p starts false", node(Y, p()), false,
       "MODULE ltl_spec_0\nVAR LTL_0_SPECF_0\nINIT LTL_0_SPECF_0\nINIT LTL_0_SPECF_0 = FALSE\n"
       "TRANS p = next(LTL_0_SPECF_0)\n"},
      {"single justice without untils", p(), true,
       "MODULE ltl_spec_0\nDEFINE LTL_0_SPECF__one_fairness := TRUE\nJUSTICE LTL_0_SPECF__one_fairness\n"
       "INIT p\n"},
  };
  // The null last argument selects the default prefixes, which is why the names begin with LTL_
  // and the module is ltl_spec_ with the number 0.
  for (const Case &c : cases) EXPECT_EQ(joined(ltl2smv_core(env, 0, c.formula, c.single, nullptr)), c.expected) << c.what;
}

TEST_F(Ltl2SmvTest, SharedSubformulasAndRenamedParts)
{
  // F p twice gets one until; names and module follow the given prefixes.
  const char *names[] = {"A_", "_B_", "mod_"};
  // The same node is used twice, once directly and once below X, so a second until would show up
  // as a second define.
  node_ptr fp = node(::F, p());
  // The third prefix and the number 3 form the module name, mod_3; the first two replace the parts
  // of the variable names.
  std::vector<std::string> s = sections(ltl2smv_core(env, 3, node(AND, fp, node(X, fp)), false, names));
  EXPECT_EQ(s[0], "MODULE mod_3");
  int defines = 0, justice = 0;
  for (const std::string &line : s) {
    // rfind with position 0 matches only at the start of the line, and the comparison adds 1 or 0.
    defines += line.rfind("DEFINE", 0) == 0;
    justice += line.rfind("JUSTICE", 0) == 0;
    EXPECT_EQ(line.find("LTL_"), std::string::npos) << line;
  }
  EXPECT_EQ(defines, 1);
  EXPECT_EQ(justice, 1);
}

TEST_F(Ltl2SmvTest, SingleJusticeFoldsEveryEventuality)
{
  // G F p & G F q under single justice: one JUSTICE section, one recorder
  // variable per eventuality.
  node_ptr f = node(AND, node(::G, node(::F, p())), node(::G, node(::F, q())));
  std::string all = joined(ltl2smv_single_justice(env, 0, f));
  size_t justices = 0;
  // The search goes on one character after the last hit, so each occurrence is counted once.
  for (size_t at = all.find("JUSTICE"); at != std::string::npos; at = all.find("JUSTICE", at + 1)) ++justices;
  EXPECT_EQ(justices, 1u) << all;
  // The opening bracket shows a real condition; without untils the same define is just TRUE, as in
  // the table of small formulas. The rest of its body is left open.
  EXPECT_NE(all.find("DEFINE LTL_0_SPECF__one_fairness := ("), std::string::npos) << all;
}

TEST_F(Ltl2SmvTest, ReleasesAndTriggeredBecomeUntilAndSince)
{
  // p V q equals !(!p U !q), so the define is the until of the negated operands: !q now, or !p now
  // with the until still true in the next state. The outer negation moves to INIT.
  std::string v = joined(ltl2smv(env, 0, node(V, p(), q())));
  EXPECT_NE(v.find("DEFINE LTL_0_SPECF_0 := (!q | (!p & LTL_0_SPECF_1))"), std::string::npos) << v;
  EXPECT_NE(v.find("INIT !LTL_0_SPECF_0"), std::string::npos) << v;
  std::string t = joined(ltl2smv(env, 0, node(::T, p(), q())));
  // p T q becomes !(!p S !q) in the same way, but looks back: SPECF_1 in the next state holds what
  // SPECF_0 is now.
  EXPECT_NE(t.find("TRANS LTL_0_SPECF_0 = next(LTL_0_SPECF_1)"), std::string::npos) << t;
}

TEST_F(Ltl2SmvTest, CtlOperatorsAreRefused)
{
  ErrorMgr_ptr errors_mgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // The EX node is built by hand and goes straight to the translation, so the refusal has to come
  // from there.
  EXPECT_FALSE(ErrorMgr_protect(errors_mgr, [&] { ltl2smv(env, 0, node(EX, p())); }));
  EXPECT_NE(err().find("unsupported operator"), std::string::npos) << err();
}

}  // namespace
}  // namespace qorvy_test
