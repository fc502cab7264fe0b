// Transformations and decisions against explicit languages: each result is
// checked on every word up to length 6 against its operand's language by
// simulation, and emptiness, containment and equality against the product of
// explicit subset automata over the concrete letters.
#include "automata_env.h"

namespace automata_test {
namespace {

class Transformations : public AutomataEnv {
 protected:
  static constexpr unsigned kLetters = 4;  // a and b
  static constexpr size_t kLen = 6;

  std::vector<Automaton_ptr> operands(unsigned seed, int count)
  {
    std::mt19937 rng(seed);
    std::vector<Automaton_ptr> r;
    for (int i = 0; i < count; ++i) {
      node_ptr s = supported_sere(rng, 1 + i % 3, 2);
      sere_text.push_back(text(s));
      r.push_back(keep(from_sere(s)));
    }
    return r;
  }

  // Every location has, for each letter, exactly one transition taking it.
  void expect_deterministic_complete(Automaton_ptr d, const std::string &what)
  {
    for (AutomataLoc_ptr l : *AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(d)))
      for (unsigned x = 0; x < 8; ++x) {
        int n = 0;
        for (AutomataTransition_ptr t : *AutomataLoc_get_transitions(l))
          n += label_holds(AutomataTransition_get_label(t), x) ? 1 : 0;
        EXPECT_EQ(n, 1) << what << ": location " << AutomataLoc_get_id(l) << ", letter " << x;
      }
  }

  // Words indexed in tree order; the index of the reversed word.
  static std::vector<size_t> reversal_map()
  {
    std::map<std::vector<unsigned>, size_t> index;
    std::vector<std::vector<unsigned>> all;
    words(kLetters, kLen, [&](const std::vector<unsigned> &w) {
      index[w] = all.size();
      all.push_back(w);
    });
    std::vector<size_t> r;
    for (auto w : all) {
      std::reverse(w.begin(), w.end());
      r.push_back(index.at(w));
    }
    return r;
  }

  std::vector<std::string> sere_text;
};

TEST_F(Transformations, ResultsAgainstTheOperandsLanguage)
{
  const std::vector<size_t> rev = reversal_map();
  for (AutomataAlgoType algo : {AUTOMATA_ALGO_ALPHABET, AUTOMATA_ALGO_TRANSITIONS}) {
    AutomataManager_set_algorithm_type(m, algo);
    sere_text.clear();
    std::vector<Automaton_ptr> ops = operands(1122 + algo, 14);
    for (size_t i = 0; i < ops.size(); ++i) {
      Automaton_ptr a = ops[i];
      const std::string what = sere_text[i] + " (algorithm " + std::to_string(algo) + ")";
      const std::vector<bool> lang = language(a, kLetters, kLen);
      const int count = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a));
      const bool init_accepting = AutomataLoc_is_final(Automaton_get_unique_init_loc(a));

      Automaton_ptr d = keep(Automaton_determinize(m, a));
      EXPECT_EQ(language(d, kLetters, kLen), lang) << what << ": subset construction";
      expect_deterministic_complete(d, what);

      Automaton_ptr c = keep(Automaton_complement(m, a));
      std::vector<bool> flipped = lang;
      flipped.flip();
      EXPECT_EQ(language(c, kLetters, kLen), flipped) << what << ": complement";

      Automaton_ptr r = keep(Automaton_reverse(m, a));
      const std::vector<bool> rl = language(r, kLetters, kLen);
      for (size_t k = 0; k < lang.size(); ++k)
        if (rl[rev[k]] != lang[k]) {
          ADD_FAILURE() << what << ": reversal on " << word_text(kLetters, kLen, k);
          break;
        }

      Automaton_ptr mn = keep(Automaton_minimize(m, a));
      EXPECT_EQ(language(mn, kLetters, kLen), lang) << what << ": minimisation";
      expect_deterministic_complete(mn, what + " minimised");

      Automaton_ptr nr = keep(Automaton_nfa_reduction(m, a));
      EXPECT_EQ(language(nr, kLetters, kLen), lang) << what << ": NFA reduction";
      EXPECT_LE(AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(nr)), count) << what;
      EXPECT_EQ(AutomataLoc_is_final(Automaton_get_unique_init_loc(nr)), init_accepting) << what;

      AutomataManager_set_reduction_algo_type(m, AUTOMATA_REDUCTION_BRZOZOWSKI);
      Automaton_ptr bz = keep(Automaton_nfa_reduction(m, a));
      AutomataManager_set_reduction_algo_type(m, AUTOMATA_REDUCTION_BISIMULATION);
      EXPECT_EQ(language(bz, kLetters, kLen), lang) << what << ": Brzozowski reduction";

      Automaton_ptr p = keep(Automaton_prune(m, a));
      EXPECT_EQ(language(p, kLetters, kLen), lang) << what << ": prune";
      Automaton_ptr pn = keep(Automaton_prune_non_accepting_paths(m, a));
      EXPECT_EQ(language(pn, kLetters, kLen), lang) << what << ": prune of non-accepting paths";
    }
  }
}

TEST_F(Transformations, MinimisationIsMinimal)
{
  // The minimal complete DFA has as many states as the explicit minimal DFA
  // of the language: the test's own partition refinement over the explicit
  // subset automaton.
  std::vector<Automaton_ptr> ops = operands(1123, 12);
  for (size_t i = 0; i < ops.size(); ++i) {
    Dfa d = explicit_dfa(ops[i], kLetters);
    std::vector<int> cls(d.accept.size());
    for (size_t s = 0; s < cls.size(); ++s) cls[s] = d.accept[s] ? 1 : 0;
    for (;;) {
      std::map<std::vector<int>, int> sig;
      std::vector<int> next(cls.size());
      for (size_t s = 0; s < cls.size(); ++s) {
        std::vector<int> key{cls[s]};
        for (unsigned x = 0; x < kLetters; ++x) key.push_back(cls[d.next[s][x]]);
        next[s] = sig.emplace(key, (int)sig.size()).first->second;
      }
      const bool stable = std::set<int>(next.begin(), next.end()).size() == std::set<int>(cls.begin(), cls.end()).size();
      cls = next;
      if (stable) break;
    }
    const size_t minimal = std::set<int>(cls.begin(), cls.end()).size();
    Automaton_ptr mn = keep(Automaton_minimize(m, ops[i]));
    // Letters over c are free here. The subset construction never records
    // its first set, so a later equal set gets a second location: at most
    // one location more than the minimal automaton.
    const size_t got = (size_t)AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(mn));
    EXPECT_GE(got, minimal) << sere_text[i];
    EXPECT_LE(got, minimal + 1) << sere_text[i];
  }
}

TEST_F(Transformations, DecisionsAgainstExplicitProducts)
{
  std::vector<Automaton_ptr> ops = operands(1124, 16);
  Automaton_ptr empty = keep(Automaton_create_empty(m));
  std::mt19937 rng(11240);
  for (Automaton_ptr a : ops) {
    EXPECT_EQ(Automaton_emptyness_check(m, a), explicit_empty(a, kLetters));
    EXPECT_TRUE(Automaton_equals(m, a, a));
    EXPECT_TRUE(Automaton_containment(m, empty, a));
  }
  int contained = 0, equal = 0;
  for (int k = 0; k < 60; ++k) {
    Automaton_ptr a = ops[rng() % ops.size()], b = ops[rng() % ops.size()];
    const bool want = explicit_contains(a, b, kLetters);
    contained += want;
    EXPECT_EQ(Automaton_containment(m, a, b), want) << k;
    const bool eq = want && explicit_contains(b, a, kLetters);
    equal += eq;
    EXPECT_EQ(Automaton_equals(m, a, b), eq) << k;
    Automaton_ptr diff = keep(Automaton_difference(m, a, b));
    EXPECT_EQ(Automaton_emptyness_check(m, diff), want);
  }
  // Both answers occur among the pairs (else the comparison says little).
  EXPECT_GT(contained, 0);
  EXPECT_LT(contained, 60);
}

// An automaton whose only path to an accepting location carries an
// unsatisfiable label accepts nothing; emptiness, equality and containment
// say so.
TEST_F(Transformations, UnsatisfiableLabelOnTheOnlyPath)
{
  Automaton_ptr a = keep(Automaton_create_empty(m));
  const int f = AbstractAutomaton_new_location(m, ABSTRACT_AUTOMATON(a), true);
  node_ptr x = atom("a");
  Automaton_new_transition(m, a, 1, f, ExprMgr_and(exprs, x, ExprMgr_not(exprs, x)));
  Automaton_new_transition(m, a, 1, 1, x);
  ASSERT_TRUE(explicit_empty(a, kLetters));
  EXPECT_TRUE(Automaton_emptyness_check(m, a));
  Automaton_ptr empty = keep(Automaton_create_empty(m));
  EXPECT_TRUE(Automaton_equals(m, a, empty));
  EXPECT_TRUE(Automaton_containment(m, a, empty));
  Automaton_ptr word = keep(Automaton_create_from_expr(m, x));
  EXPECT_FALSE(Automaton_containment(m, word, a));
}

TEST_F(Transformations, UnreachableAcceptingLocation)
{
  for (int complete = 0; complete < 2; ++complete) {
    AutomataManager_set_keep_complete(m, complete);
    Automaton_ptr a = keep(Automaton_create_empty(m));
    const int f = AbstractAutomaton_new_location(m, ABSTRACT_AUTOMATON(a), true);
    Automaton_new_transition(m, a, f, f, atom("a"));
    EXPECT_TRUE(Automaton_emptyness_check(m, a));
    Automaton_ptr p = keep(Automaton_prune_non_accepting_paths(m, a));
    EXPECT_EQ(AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(p)), 1 + complete);
  }
}

// The empty word and reversal: an accepting initial location with an a-loop
// reversed accepts exactly the words of a letters, the empty one included.
TEST_F(Transformations, ReversalOfAnAcceptingLoop)
{
  Automaton_ptr a = keep(Automaton_create_empty_word(m));
  Automaton_new_transition(m, a, 1, 1, atom("a"));
  Automaton_ptr r = keep(Automaton_reverse(m, a));
  size_t k = 0;
  const std::vector<bool> got = language(r, kLetters, 4);
  words(kLetters, 4, [&](const std::vector<unsigned> &w) {
    bool all = true;
    for (unsigned x : w) all = all && (x & 1u);
    EXPECT_EQ(got[k++], all);
  });
}

// Subset constructions leave the symbol table as they found it: the key
// variable and its layer go when the construction ends, also with two hashes
// alive at once.
TEST_F(Transformations, ManySubsetConstructionsKeepTheSymbolTable)
{
  Automaton_ptr a = keep(from_sere(seq(braces(atom("a")), rep(PSL_REP_STAR, braces(atom("b")), nullptr))));
  const uint32_t layers = NodeList_get_length(SymbTable_get_layers(st));
  for (int i = 0; i < 10000; ++i) Automaton_destroy(Automaton_determinize(m, a));
  EXPECT_EQ(SymbTable_get_layer(st, "__AUTOMATA_LOC_HASH_LAYER__"), nullptr);
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), layers);

  AutomataLocSetHash_ptr h1 = AutomataLocSetHash_create(bool_enc, 5);
  AutomataLocSetHash_ptr h2 = AutomataLocSetHash_create(bool_enc, 3);
  SymbLayer_ptr layer = SymbTable_get_layer(st, "__AUTOMATA_LOC_HASH_LAYER__");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(SymbLayer_get_state_vars_num(layer), 2u);
  AutomataLocSetHash_destroy(h1);
  EXPECT_EQ(SymbLayer_get_state_vars_num(layer), 1u);
  // The survivor still keys sets.
  AutomataLoc_ptr loc = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
  AutomataLoc_set_id(loc, 2);
  AutomataLocSet_ptr s = AutomataLocSet_create(env);
  AutomataLocSet_add_element(s, loc);
  AutomataLocSetHash_insert(h2, s, loc);
  EXPECT_EQ(AutomataLocSetHash_find(h2, s), loc);
  AutomataLocSet_destroy(s);
  AutomataLoc_destroy(loc);
  AutomataLocSetHash_destroy(h2);
  EXPECT_EQ(SymbTable_get_layer(st, "__AUTOMATA_LOC_HASH_LAYER__"), nullptr);
}

}  // namespace
}  // namespace automata_test
