// Languages of the SERE automata against the meaning of SEREs: for generated
// SEREs of the supported operators over two and three variables, every word
// up to a length is accepted exactly when the test's matcher says so, under
// every algorithm type and with keep-complete on and off; and the PSL
// automata library's automaton of the same SERE accepts the same words.
#include "automata_env.h"

namespace automata_test {
namespace {

class SereLanguages : public AutomataEnv {
 protected:
  // Reports the first disagreements of a with the SERE's meaning.
  void agree(node_ptr sere, Automaton_ptr a, unsigned letters, size_t max_len, const std::string &config)
  {
    const std::vector<bool> want = meaning(sere, letters, max_len);
    const std::vector<bool> got = language(a, letters, max_len);
    ASSERT_EQ(want.size(), got.size());
    int reported = 0;
    for (size_t i = 0; i < want.size() && reported < 3; ++i)
      if (want[i] != got[i]) {
        ++reported;
        ADD_FAILURE() << text(sere) << " (" << config << ") on " << word_text(letters, max_len, i) << ": matcher "
                      << want[i] << ", automaton " << got[i];
      }
  }

  void sweep_configs(const std::vector<node_ptr> &seres, unsigned letters, size_t max_len)
  {
    const AutomataAlgoType algos[] = {AUTOMATA_ALGO_ALPHABET, AUTOMATA_ALGO_TRANSITIONS, AUTOMATA_ALGO_HEURISTIC};
    for (int complete = 0; complete < 2; ++complete)
      for (AutomataAlgoType algo : algos) {
        AutomataManager_set_keep_complete(m, complete);
        AutomataManager_set_algorithm_type(m, algo);
        const std::string config = "keep-complete " + std::to_string(complete) + ", algorithm " + std::to_string(algo);
        for (node_ptr r : seres) {
          Automaton_ptr a = from_sere(r);
          if (a == nullptr) continue;
          agree(r, a, letters, max_len, config);
          Automaton_destroy(a);
        }
      }
  }
};

TEST_F(SereLanguages, TableOfShapes)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  const std::vector<node_ptr> rows = {
      seq(a, b),
      fuse(a, b),
      seq(a, rep(PSL_REP_STAR, b, nullptr)),
      fuse(a, rep(PSL_REP_STAR, b, nullptr)),
      fuse(rep(PSL_REP_STAR, a, nullptr), b),
      rep(PSL_REP_STAR, a, nullptr),
      rep(PSL_REP_PLUS, a, nullptr),
      rep(PSL_REP_STAR, nullptr, nullptr),
      rep(PSL_REP_PLUS, nullptr, nullptr),
      comp(PSL_OP_MATCH_AND, seq(a, b), rep(PSL_REP_STAR, nullptr, nullptr)),
      comp(AND, a, seq(b, b)),
      comp(OR, a, braces(mk(NOT, atom("a")))),
      braces(mk(FALSE, nullptr)),
      mk(FALSE, nullptr),
      mk(TRUE, nullptr),
      // A star whose plus re-enters its initial location in mid-word.
      rep(PSL_REP_STAR, braces(seq(rep(PSL_REP_PLUS, braces(seq(a, b)), nullptr), braces(atom("c")))), nullptr),
      rep(PSL_REP_STAR, braces(seq(a, rep(PSL_REP_STAR, b, nullptr))), nullptr),
      rep(PSL_REP_PLUS, braces(fuse(rep(PSL_REP_PLUS, a, nullptr), b)), nullptr),
  };
  sweep_configs(rows, 8, 4);
}

TEST_F(SereLanguages, GeneratedOverTwoVariables)
{
  std::mt19937 rng(112);
  std::vector<node_ptr> seres;
  for (int i = 0; i < 16; ++i) seres.push_back(supported_sere(rng, 1 + i % 4, 2));
  sweep_configs(seres, 4, 6);
}

TEST_F(SereLanguages, GeneratedOverThreeVariables)
{
  std::mt19937 rng(1120);
  std::vector<node_ptr> seres;
  for (int i = 0; i < 12; ++i) seres.push_back(supported_sere(rng, 1 + i % 3, 3));
  sweep_configs(seres, 8, 4);
}

// The PSL automata library's automaton of the same SERE (composed from its
// constructions as its own tests do) accepts the same words.
TEST_F(SereLanguages, SameWordsAsThePslAutomataLibrary)
{
  std::mt19937 rng(1121);
  for (int i = 0; i < 20; ++i) {
    node_ptr r = supported_sere(rng, 1 + i % 4, 2);
    Automaton_ptr ours = from_sere(r);
    ASSERT_NE(ours, nullptr);
    Sugar_Automaton_ptr theirs = build(r);
    sugar_test::SugarEnv::Runner run = runner(theirs);
    const std::vector<bool> got = language(ours, 4, 6);
    size_t k = 0;
    int reported = 0;
    words(4, 6, [&](const std::vector<unsigned> &w) {
      const bool other = SugarEnv::accepts_word(run, w);
      if (other != got[k] && reported++ < 3)
        ADD_FAILURE() << text(r) << " on " << word_text(4, 6, k) << ": PSL automata " << other << ", here " << got[k];
      ++k;
    });
    Sugar_AutomatonFree(theirs);
    Automaton_destroy(ours);
  }
}

}  // namespace
}  // namespace automata_test
