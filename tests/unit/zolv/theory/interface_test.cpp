// The defaults of the theory-solver interface: harmless answers, and
// refusals with their exact texts.
#include <gtest/gtest.h>

#include <functional>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/theorysolver.h"

namespace {

using zolv::Term;
using zolv::TheoryLit;
using zolv::TheorySolver;

// Overrides nothing, so every call on it runs the base class's own default. A pure virtual added
// to TheorySolver would stop this from compiling.
struct Bare : TheorySolver {
  explicit Bare(zolv::TermManager* m) : TheorySolver(m) {}
};

TEST(TheorySolverDefaults, RefusalsCarryTheirTexts)
{
  zolv::TermManager m;
  Bare s(&m);
  // The names matter: the expected text for equal_in_model spells out "x and y".
  const Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));
  const Term* y = m.make_constant(m.make_symbol("y", m.get_int_type()));
  const Term* a = m.make_leq(x, y);
  std::vector<TheoryLit> out;
  struct Case {
    const char* what;
    // The lambdas capture the locals by reference and run only in the loop below, so building the
    // table calls nothing on the solver.
    std::function<void()> call;
    std::string text;
  };
  // The retract_atom text is built from the atom's own printed form, so it follows the printer
  // instead of fixing a spelling here.
  const Case cases[] = {
      {"retract_atom", [&] { s.retract_atom(a); }, "can't retract atom: " + a->to_shallow_str()},
      {"get_conflict", [&] { s.get_conflict(out); }, "can't be in conflict"},
      {"get_conflict_proof", [&] { s.get_conflict_proof(); }, "can't produce proofs"},
      {"get_implied_proof", [&] { s.get_implied_proof(TheoryLit(a)); }, "can't produce proofs"},
      {"get_lemma_proof", [&] { s.get_lemma_proof(nullptr); }, "can't produce proofs"},
      {"get_explanation", [&] { s.get_explanation(TheoryLit(a), true, out); }, "can't explain"},
      {"get_lemma", [&] { s.get_lemma(out); }, "can't generate lemmas"},
      {"retract_lemma", [&] { s.retract_lemma(nullptr); }, "can't retract lemmas"},
      {"build_abstract_model", [&] { s.build_abstract_model(); }, "can't build abstract model"},
      {"equal_in_model", [&] { s.equal_in_model(x, y); }, "can't check equality of x and y"},
      {"is_alien", [&] { s.is_alien(x); }, "can't detect alien terms"},
      {"get_theory_interpolant", [&] { s.get_theory_interpolant(nullptr, nullptr); }, ": interpolation not supported"},
      {"split_mixed_proof", [&] { s.split_mixed_proof(nullptr, nullptr, nullptr); },
       ": proof splitting not supported"},
  };
  for (const Case& c : cases) {
    // The try sits inside the loop so that one refusal does not end the table. An exception of
    // another type is not caught and fails the test.
    try {
      c.call();
      // Reached only when the call returns normally. It records a failure without leaving the
      // test, so the remaining cases still run.
      ADD_FAILURE() << c.what << " did not refuse";
    } catch (const TheorySolver::error& e) {
      EXPECT_EQ(e.get_msg(), c.text) << c.what;
    }
  }
}

TEST(TheorySolverDefaults, HarmlessAnswers)
{
  zolv::TermManager m;
  Bare s(&m);
  const Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));
  const Term* a = m.make_leq(x, m.make_number(1));
  EXPECT_STREQ(s.get_name(), "");
  EXPECT_FALSE(s.is_euf_extension());
  EXPECT_EQ(s.tell_atom(a), std::make_pair(false, false));
  // Accepted even though tell_atom has just declined the same atom.
  EXPECT_TRUE(s.assume(TheoryLit(a)));
  EXPECT_TRUE(s.check(true));
  EXPECT_TRUE(s.check(false));
  // tlit_Undef is the end marker for callers that drain implied literals in a loop.
  EXPECT_EQ(s.get_next_implied(), zolv::tlit_Undef);
  EXPECT_FALSE(s.has_lemmas());
  EXPECT_EQ(s.get_model_value(x), nullptr);
  EXPECT_EQ(s.get_model_value_hint(x), -1);
  EXPECT_FALSE(s.is_interesting_interface_equality(x, x));
  EXPECT_TRUE(s.get_stats().empty());
  EXPECT_EQ(s.get_external_proof(nullptr, nullptr), nullptr);
}

TEST(TheorySolverDefaults, SetLoggerTwiceDeletesOnlyTheOwnLogger)
{
  zolv::TermManager m;
  zolv::Logger first, second;
  std::ostringstream text;
  first.set_out(&text);
  first.set_verbosity(1);
  first.enable_all_sections(true);
  {
    // The inner scope destroys the solver before the first logger is written to, so its destructor
    // is covered as well as the second set_logger.
    Bare s(&m);
    s.set_logger(&first);
    s.set_logger(&second);
    EXPECT_EQ(s.get_logger(), &second);
  }
  // Both loggers are the test's own (on the stack): deleting either would
  // have crashed; the first still writes.
  first("X") << zolv::loglevel(1) << "still here" << zolv::endlog;
  EXPECT_NE(text.str().find("still here"), std::string::npos);
}

TEST(TheorySolverDefaults, LogWritesTheSectionPrefix)
{
  zolv::TermManager m;
  zolv::Logger l;
  std::ostringstream text;
  l.set_out(&text);
  // Verbosity 2 lets the level 2 message through and drops the level 3 one.
  l.set_verbosity(2);
  l.enable_all_sections(true);
  Bare s(&m);
  s.set_logger(&l);
  s.log(2, "LA") << "hello" << zolv::endlog;
  s.log(3, "LA") << "hidden" << zolv::endlog;
  // Comparing the whole text checks the prefix and also that the dropped message left nothing
  // behind, not even its section name.
  EXPECT_EQ(text.str(), "LA - hello\n");
}

}  // namespace
