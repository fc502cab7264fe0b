// The trail dumps: level by level, and as an SMT-LIB script that z3 reads.
#include <gtest/gtest.h>

#include <sstream>

#include "dpll_support.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/terms/termmanager.h"

namespace zolv {
namespace {

using dpll::Lit;
using dpll::make_lit;

// Text of the pieces in order (keeps clear of string + string chains).
template <class... T>
std::string cat(const T&... parts)
{
  // The fold streams the arguments left to right, so cat("~", 3, ": ") gives "~3: ".
  std::ostringstream o;
  (o << ... << parts);
  return o.str();
}

// Terms for a small problem that each test loads into its own engine. The member order matters:
// the terms are created through tm while the fixture is constructed, so tm has to stay declared
// above them.
struct Proxies : ::testing::Test {
  Configuration cfg;
  TermManager tm;
  const Term* a = tm.make_constant(tm.make_symbol("a", tm.get_bool_type()));
  const Term* b = tm.make_constant(tm.make_symbol("b", tm.get_bool_type()));
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
  const Term* atom = tm.make_leq(x, tm.make_number(3));
  const Term* conj = tm.make_and(a, b);
  int va = -1, vb = -1, vc = -1, vatom = -1;

  // conj <-> a & b, the Tseitin clauses, and the unit conj.
  void build(DpllSolver& e)
  {
    // make_proxy returns true when it creates a variable and false when the term already has one;
    // in the second case it still reports that variable, as the repeated call for a shows.
    EXPECT_TRUE(e.make_proxy(a, &va));
    EXPECT_TRUE(e.make_proxy(b, &vb));
    EXPECT_TRUE(e.make_proxy(conj, &vc));
    EXPECT_TRUE(e.make_proxy(atom, &vatom));
    int again = -1;
    EXPECT_FALSE(e.make_proxy(a, &again));
    EXPECT_EQ(again, va);
    // The whole problem is decided by propagation at the root: the unit conj forces a and b
    // through the first two clauses, and a then forces the atom false through the last. The tests
    // rely on these four assignments and on a having the first clause as its reason.
    std::vector<std::vector<Lit>> clauses = {{make_lit(vc, true), make_lit(va, false)},
                                             {make_lit(vc, true), make_lit(vb, false)},
                                             {make_lit(vc, false), make_lit(va, true), make_lit(vb, true)},
                                             {make_lit(vc, false)},
                                             {make_lit(vatom, true), make_lit(va, true)}};
    for (auto& c : clauses) e.add_clause_inplace(c, false, true);
  }
};

TEST_F(Proxies, TrailByLevels)
{
  DpllSolver e(&cfg.dpll, &tm);
  EXPECT_EQ(e.proxy_for_term(a), -1);
  build(e);
  EXPECT_EQ(e.proxy_for_term(conj), vc);
  // A variable made without a term has no text, so the trail prints <NULL> for it. The dump
  // restricted to atoms must then leave it out.
  int plain = e.new_var();
  std::vector<Lit> u{make_lit(plain, false)};
  e.add_clause_inplace(u, false, true);
  std::ostringstream out;
  e.dump_trail(out, false);
  std::string text = out.str();
  EXPECT_EQ(text.rfind("----- 0 -----\n", 0), 0u) << text;
  EXPECT_EQ(text.find("----- 1"), std::string::npos) << "no decision levels: one header";
  EXPECT_NE(text.find(cat(" ", vc, ": ", tm.to_shallow_str_literal(conj), "\n")), std::string::npos)
      << text;
  EXPECT_NE(text.find(cat(" ", va, ": a <- C0(")), std::string::npos) << text;
  EXPECT_NE(text.find(cat("~", vatom, ": ")), std::string::npos) << text;
  EXPECT_NE(text.find(cat(" ", plain, ": <NULL>\n")), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
  std::ostringstream atoms;
  e.dump_trail(atoms, true);
  EXPECT_EQ(atoms.str().find("<NULL>"), std::string::npos);

  // With a decision level the levels get their own headers.
  DpllSolver d(&cfg.dpll, &tm);
  for (int i = 0; i < 3; ++i) d.new_var();
  std::vector<Lit> c{make_lit(0, true), make_lit(1, false)}, one{make_lit(2, false)};
  d.add_clause_inplace(c, false, true);
  d.add_clause_inplace(one, false, true);
  // A subclass that opens the engine's search steps, so the test can place a decision by hand and
  // get a predictable trail.
  struct Open : DpllSolver {
    using DpllSolver::DpllSolver;
    void decide(Lit p)
    {
      // The level is opened before the literal is enqueued, so the decision belongs to the new
      // level and not to the one below.
      new_decision_level();
      unchecked_enqueue(p, nullptr);
      propagate();
    }
  };
  Open o(&cfg.dpll, &tm);
  for (int i = 0; i < 3; ++i) o.new_var();
  o.add_clause_inplace(c, false, true);
  o.add_clause_inplace(one, false, true);
  o.decide(make_lit(0, false));
  std::ostringstream lv;
  o.dump_trail(lv, false);
  // Variable 2 is the root unit. Deciding 0 opens level 1, where the clause (~0 1) forces 1; that
  // entry therefore names its reason, while the decision and the unit show none.
  EXPECT_EQ(lv.str(),
            "----- 0 -----\n 2: <NULL>\n----- 1 -----\n 0: <NULL>\n 1: <NULL> <- C0(~0 1 S:A L:-1 lrnt:0)\n\n");
}

TEST_F(Proxies, SmtLibDumpOfTheTrail)
{
  DpllSolver empty(&cfg.dpll, &tm);
  std::ostringstream none;
  empty.dump_trail_smtlib(none, false, false);
  // An empty trail still yields a valid script, made of the final check alone.
  EXPECT_EQ(none.str(), "(check-sat)\n");
  DpllSolver bare(&cfg.dpll, nullptr);
  bare.new_var();
  std::vector<Lit> u{make_lit(0, false)};
  bare.add_clause_inplace(u, false, true);
  std::ostringstream no_terms;
  bare.dump_trail_smtlib(no_terms, false, true);
  EXPECT_EQ(no_terms.str(), "(check-sat)\n") << "an engine without a term manager";

  DpllSolver e(&cfg.dpll, &tm);
  build(e);
  std::ostringstream out;
  e.dump_trail_smtlib(out, false, false);
  std::string text = out.str();
  EXPECT_NE(text.find("(declare-fun _v_"), std::string::npos) << text;
  // The comment line ties a term's id to its engine literal, so a dumped assertion can be traced
  // back to the trail.
  EXPECT_NE(text.find(cat(";;  id: ", conj->get_id(), ", lit: ", vc, "\n")),
            std::string::npos)
      << text;
  // A literal assigned false is marked with ~ in the comment line, and its assertion follows on
  // the next line.
  EXPECT_NE(text.find(cat(", lit: ~", vatom, "\n(assert ")), std::string::npos) << text;
  // The last 12 characters are "(check-sat)" and its newline, so nothing follows the check.
  EXPECT_EQ(text.substr(text.size() - 12), "(check-sat)\n");
  EXPECT_EQ(text.find("GHOST"), std::string::npos);

  std::ostringstream atoms;
  e.dump_trail_smtlib(atoms, true, false);
  EXPECT_EQ(atoms.str().find("_v_"), std::string::npos) << "connectives and Boolean variables left out";
  EXPECT_EQ(atoms.str().find(cat("lit: ", va)), std::string::npos);
  // The atom is the one entry that must survive this filter, which shows that the dump was
  // narrowed and not emptied.
  EXPECT_NE(atoms.str().find(cat("lit: ~", vatom)), std::string::npos) << atoms.str();

  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  for (const std::string& script : {text, atoms.str()}) {
    std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
    ASSERT_FALSE(lines.empty()) << script;
    // Both scripts must be satisfiable: the trail says that a and b hold and that x <= 3 does not,
    // which x = 4 meets.
    EXPECT_EQ(lines[0], "sat") << script;
  }
}

TEST_F(Proxies, GhostLiteralsAreCommentedOut)
{
  struct Open : DpllSolver {
    using DpllSolver::backjump_and_learn;
    using DpllSolver::DpllSolver;
    // This version does not propagate, so the test controls the exact order b, not a, not c on
    // levels 1, 2 and 3.
    void decide(Lit p)
    {
      new_decision_level();
      unchecked_enqueue(p, nullptr);
    }
  };
  // Set before the engine is built and before the clause is added, so filtering applies from the
  // start.
  cfg.dpll.ghost_filtering = true;
  Open e(&cfg.dpll, &tm);
  const Term* c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
  EXPECT_TRUE(e.make_proxy(a, &va));
  EXPECT_TRUE(e.make_proxy(b, &vb));
  int vcc = -1;
  EXPECT_TRUE(e.make_proxy(c, &vcc));
  std::vector<Lit> told{make_lit(vcc, false), make_lit(vb, false)};
  e.add_clause_inplace(told, false, true);
  e.decide(make_lit(vb, false));
  e.decide(make_lit(va, true));
  e.decide(make_lit(vcc, true));
  // c is then asserted by the learnt (c a), and its only clause was already
  // satisfied by b, assigned before it.
  std::vector<Lit> both{make_lit(va, false), make_lit(vcc, false)};
  // Both literals are false, a since level 2 and c since level 3. Level 3 holds a single literal
  // of the clause, so c can be asserted after a backjump to level 2, with b and not a still in
  // place.
  dpll::Clause* conflict = dpll::Clause_new(false, 70, both, false, false);
  ASSERT_TRUE(e.backjump_and_learn(conflict, false));
  ASSERT_EQ(e.var_value(vcc), l_True);
  std::ostringstream out;
  e.dump_trail_smtlib(out, false, true);
  // The ghost's assertion is kept as a comment, so the script remains readable by a solver while
  // the reader still sees the literal. The assertion of b stays active.
  EXPECT_NE(out.str().find(cat(";; GHOST id: ", c->get_id(), ", lit: ", vcc, "\n;; (assert c)\n")),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find(cat(";;  id: ", b->get_id(), ", lit: ", vb, "\n(assert b)\n")), std::string::npos)
      << out.str();
  std::ostringstream plain;
  e.dump_trail_smtlib(plain, false, false);
  // The last argument asks for the ghost marking; without it the same trail is written with no
  // such marks.
  EXPECT_EQ(plain.str().find("GHOST"), std::string::npos);
}

TEST_F(Proxies, BooleanModelInTheLog)
{
  // Logger and stream are declared before the engine, which is handed a pointer to the logger, so
  // both outlive it.
  Logger logger;
  std::ostringstream text;
  logger.set_out(&text);
  logger.set_verbosity(4);
  logger.enable_section("DPLL");
  DpllSolver e(&cfg.dpll, &tm);
  e.set_logger(&logger, "DPLL", "pre: ");
  build(e);
  int hidden = e.new_var();
  // hidden is in no clause and may not be decided, so it serves as the variable that the model
  // listing has to omit.
  e.set_decision_var(hidden, false);
  ASSERT_TRUE(e.solve());
  std::string log = text.str();
  std::size_t at = log.find("pre: BOOLEAN MODEL:\n");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find(cat("pre:   ", va, " : a\n"), at), std::string::npos) << log;
  // The search starts at the heading, since the same text may occur earlier in the log. A false
  // variable is shown as ~ and the negated term, with the sign taking the place of a space.
  EXPECT_NE(log.find(cat("pre:  ~", vatom, " : (not ", tm.to_shallow_str_literal(atom), ")\n"), at),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(cat(" ", hidden, " : "), at), std::string::npos) << "not a decision variable";
}

}  // namespace
}  // namespace zolv
