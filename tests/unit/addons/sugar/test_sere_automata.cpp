// SERE automata against the meaning of SEREs: for generated SEREs, the
// automaton composed from the library's constructions (reduced after every
// step) accepts exactly the words the direct matcher accepts.
#include "sugar_support.h"

#include "addons/sugar/sugarSere.h"

namespace sugar_test {
namespace {

class SereAutomata : public SugarEnv {
 protected:
  // Every word over `letters` letters up to max_len; reports the first few
  // disagreements with the SERE's text.
  void agree(node_ptr sere, Sugar_Automaton_ptr a, unsigned letters, size_t max_len)
  {
    Matcher m = matcher(sere);
    int reported = 0;
    sweep(m, a, letters, max_len, [&](const std::vector<unsigned> &w, bool want, bool got) {
      if (want == got || reported >= 3) return;
      ++reported;
      std::string word;
      for (unsigned x : w) word += std::to_string(x) + " ";
      ADD_FAILURE() << text(sere) << " on [" << word << "]: matcher " << want << ", automaton " << got;
    });
  }
};

TEST_F(SereAutomata, TableOfShapes)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  const std::vector<node_ptr> rows = {
      seq(a, b),                                              // concatenation
      fuse(a, b),                                             // fusion
      seq(a, rep(PSL_REP_STAR, b, nullptr)),                  // right operand with the empty word
      fuse(a, rep(PSL_REP_STAR, b, nullptr)),                 // fusion drops the empty word
      rep(PSL_REP_STAR, a, nullptr),                          // the star's empty word
      rep(PSL_REP_GOTO, atom("b"), nullptr),                  // goto rejects the empty word
      rep(PSL_REP_GOTO, atom("b"), num(2)),
      rep(PSL_REP_EQUAL, atom("b"), num(2)),
      rep(PSL_REP_EQUAL, atom("b"), range(0, 1)),
      rep(PSL_REP_STAR, seq(a, b), range(1, 2)),
      rep(PSL_REP_STAR, a, range(2, -1)),
      comp(PSL_OP_MATCH_AND, seq(a, b), rep(PSL_REP_STAR, nullptr, nullptr)),
      comp(AND, a, seq(b, b)),
      comp(OR, a, braces(mk(NOT, atom("a")))),
      rep(PSL_REP_PLUS, nullptr, nullptr),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_GOTO, mk(NOT, atom("a")), range(1, 2))), nullptr),  // a start re-entered
  };
  for (node_ptr r : rows) {
    Sugar_Automaton_ptr aut = build(r);
    agree(r, aut, 4, 6);
    Sugar_AutomatonFree(aut);
  }
}

TEST_F(SereAutomata, GeneratedSeresOverTwoAtoms)
{
  std::mt19937 rng(110);
  for (int i = 0, n = generated(50, 100); i < n; ++i) {
    node_ptr r = sere(rng, 1 + i % 4, 2);
    Sugar_Automaton_ptr aut = build(r);
    agree(r, aut, 4, 6);
    Sugar_AutomatonFree(aut);
  }
}

TEST_F(SereAutomata, GeneratedSeresOverThreeAtoms)
{
  std::mt19937 rng(1100);
  for (int i = 0; i < 40; ++i) {
    node_ptr r = sere(rng, 1 + i % 4, 3);
    Sugar_Automaton_ptr aut = build(r);
    agree(r, aut, 8, 4);
    Sugar_AutomatonFree(aut);
  }
}

// The same SEREs after rewriting: the rewritten SERE's automaton accepts what
// the original SERE matches.
TEST_F(SereAutomata, GeneratedSeresAfterRewriting)
{
  std::mt19937 rng(110);
  for (int i = 0, count = generated(60, 120); i < count; ++i) {
    node_ptr r = sere(rng, 1 + i % 4, 2);
    node_ptr n = PSL_rewrite_sere(env, r);
    ASSERT_NE(n, nullptr);
    if (getenv("SUGAR_DEBUG") && i < 40) printf("%s  ==>  %s\n", text(r).c_str(), text(n).c_str());
    Sugar_Automaton_ptr aut = build(n);
    Matcher m = matcher(r);
    int reported = 0;
    sweep(m, aut, 4, 6, [&](const std::vector<unsigned> &w, bool want, bool got) {
      if (want == got || reported >= 3) return;
      ++reported;
      std::string word;
      for (unsigned x : w) word += std::to_string(x) + " ";
      ADD_FAILURE() << text(r) << " rewritten " << text(n) << " on [" << word << "]: matcher " << want
                    << ", automaton " << got;
    });
    Sugar_AutomatonFree(aut);
  }
}

}  // namespace
}  // namespace sugar_test
