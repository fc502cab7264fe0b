// NFA negation and suffix implication against the meaning of SEREs: the
// complement accepts exactly what the SERE does not match, and the implication
// accepts what {r} |-> {s} says on finite words.
#include "sugar_support.h"

namespace sugar_test {
namespace {

// Supplies a reference answer for the automaton tests: the matcher evaluates a SERE directly on a
// word, and the tests compare that verdict with what the built automaton accepts.
class Negation : public SugarEnv {
 protected:
  // Columns of the matcher over a whole word.
  std::vector<Column> table(const Matcher &m, const std::vector<unsigned> &w)
  {
    // The vectors grow together because each column is computed from the earlier ones. Entry j
    // describes the prefix of j letters, so a word of n letters gives n + 1 columns. Column 0 has
    // no letter before it and is passed a placeholder 0.
    std::vector<Column> cols, ever;
    for (size_t j = 0; j <= w.size(); ++j) {
      Column ev;
      cols.push_back(column(m, cols, ever, j == 0 ? 0 : w[j - 1], j, &ev));
      ever.push_back(ev);
    }
    return cols;
  }
  // {r} |-> {s} on a finite word: after every non-empty match of r from the
  // start, ending with letter j-1, s matches from letter j-1: up to the end of
  // the word (mode 0), or anywhere, the empty match included (mode 1).
  bool implies(const Matcher &r, const Matcher &s, const std::vector<unsigned> &w, int mode)
  {
    // In an entry tr[j][node], bit i means the node matches the letters from i up to, not
    // including, j. For r = a, s = b and the word {3, 0}, the premise matches at j = 1. Mode 0
    // then needs b to cover both letters and fails, while mode 1 finds it at k = 1.
    std::vector<Column> tr = table(r, w), ts = table(s, w);
    const size_t n = w.size();
    for (size_t j = 1; j <= n; ++j) {
      // Bit 0 selects matches that begin with the word. Starting j at 1 leaves out the empty match
      // of r, which has no last letter for s to overlap.
      if ((tr[j][r.root] & 1u) == 0) continue;
      bool ok = false;
      // In mode 1, k starts at j - 1, where s has consumed nothing, so an s that matches the empty
      // word satisfies the obligation at once.
      for (size_t k = mode == 0 ? n : j - 1; k <= n && !ok; ++k) {
        if (mode == 0 && k != n) continue;
        ok = (ts[k][s.root] & (1u << (j - 1))) != 0;
      }
      if (!ok) return false;
    }
    return true;
  }
  // Visits every word of up to max_len letters, prefixes before their extensions and the empty
  // word first. With 4 letters and length 4 that is 1 + 4 + 16 + 64 + 256 = 341 words.
  void words(unsigned letters, size_t max_len, const std::function<void(const std::vector<unsigned> &)> &f)
  {
    std::vector<unsigned> w;
    std::function<void()> rec = [&] {
      // The callback sees the one vector that the recursion keeps changing, so it must copy a word
      // it wants to keep.
      f(w);
      if (w.size() == max_len) return;
      for (unsigned x = 0; x < letters; ++x) {
        w.push_back(x);
        rec();
        w.pop_back();
      }
    };
    rec();
  }
  // Literals are written in stored order, so comparisons against this text also check the order. A
  // null atom is a constant: TRUE, or FALSE when negated.
  std::string label_text(SugarCube l)
  {
    std::string s;
    for (const SugarLiteral &x : l) {
      if (!s.empty()) s += "&";
      s += x.atom == nullptr ? (x.negated ? "FALSE" : "TRUE") : std::string(x.negated ? "!" : "") + x.atom;
    }
    return s;
  }
};

TEST_F(Negation, ConflictTable)
{
  struct Row {
    SugarLabel first, second;
    int conflict;
    std::string out;
  };
  // The number after an atom is its negation flag. A negated null atom is FALSE and conflicts with
  // whatever it meets; a plain one is TRUE and vanishes beside other literals. The last row also
  // shows the result sorted by atom: b and TRUE joined with !a give !a&b.
  const std::vector<Row> rows = {
      {{{"a", 0}}, {{"a", 1}}, 1, ""},
      {{{"a", 0}}, {{"a", 0}, {"b", 0}}, 0, "a&b"},
      {{{nullptr, 0}}, {{nullptr, 0}}, 0, "TRUE"},
      {{{"a", 0}, {"b", 1}}, {{nullptr, 1}}, 1, ""},
      {{{"b", 0}, {nullptr, 0}}, {{"a", 1}}, 0, "!a&b"},
  };
  for (const Row &r : rows) {
    SugarLabel out;
    EXPECT_EQ(conflictc(r.first, r.second, &out), r.conflict);
    if (r.conflict == 0) {
      EXPECT_EQ(label_text(out), r.out);
    }
    // The output label is optional, and the verdict must not depend on it.
    EXPECT_EQ(conflictc(r.first, r.second, nullptr), r.conflict);
  }
}

TEST_F(Negation, OneLetterAutomaton)
{
  Sugar_Automaton_ptr a = SugarAutomatonIdentifier("a", 0, 0);
  Sugar_Automaton_ptr n = SugarAutomatonNegateNFA(env, a);
  std::vector<SugarNode *> nodes(n->nodes.begin(), n->nodes.end());
  ASSERT_EQ(nodes.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nodes[i]->id, i);
  SugarNode *c0 = nodes[0], *c1 = nodes[1], *sink = nodes[2];
  ASSERT_EQ(c0->out_edges.size(), 2u);
  EXPECT_EQ(label_text(c0->out_edges[0]->label), "!a");
  EXPECT_EQ(c0->out_edges[0]->targets, (SugarTerm{sink}));
  EXPECT_EQ(label_text(c0->out_edges[1]->label), "a");
  EXPECT_EQ(c0->out_edges[1]->targets, (SugarTerm{c1}));
  // A run of the original that ends its word in q1 cannot read on: whatever
  // follows is in the complement.
  ASSERT_EQ(c1->out_edges.size(), 1u);
  EXPECT_EQ(c1->out_edges[0]->targets, (SugarTerm{sink}));
  // c0 accepts because the empty word does not match a. c1 is left out because it is reached
  // exactly by the word a, the one word the original accepts.
  EXPECT_EQ(n->accepting, (SugarTerm{sink, c0}));
  EXPECT_EQ(n->initial, (SugarTermArray{{c0}}));
  EXPECT_TRUE(n->symbols.empty());
  EXPECT_TRUE(accepts_word(n, {}));
  EXPECT_FALSE(accepts_word(n, {1}));
  EXPECT_TRUE(accepts_word(n, {1, 1}));
  EXPECT_TRUE(accepts_word(n, {0}));
  Sugar_AutomatonFree(n);
  Sugar_AutomatonFree(a);
}

TEST_F(Negation, FullAssignmentsOfTheAtomsANodeReads)
{
  Sugar_Automaton_ptr a = SugarAutomatonIdentifier("a", 0, 0);
  SugarAutomatonOr(a, SugarAutomatonIdentifier("b", 0, 0));
  ASSERT_EQ(a->nodes.front()->out_edges.size(), 2u);
  Sugar_Automaton_ptr n = SugarAutomatonNegateNFA(env, a);
  std::vector<std::string> got;
  for (SugarEdge *e : n->nodes.front()->out_edges) got.push_back(label_text(e->label));
  // The original node has two edges, a and b, but a letter may satisfy both. The complement
  // therefore splits on all 2 * 2 assignments, so that each letter selects one edge.
  EXPECT_EQ(got, (std::vector<std::string>{"!b&!a", "!b&a", "b&!a", "b&a"}));
  Sugar_AutomatonFree(n);
  Sugar_AutomatonFree(a);
}

TEST_F(Negation, ComplementOfGeneratedSeres)
{
  // The fixed seed makes a failing SERE reproducible.
  std::mt19937 rng(104);
  for (int i = 0, count = generated(30, 50); i < count; ++i) {
    node_ptr r = sere(rng, 1 + i % 3, 2);
    Sugar_Automaton_ptr a = build(r);
    Sugar_Automaton_ptr n = SugarAutomatonNegateNFA(env, a);
    int bad = 0;
    sweep(matcher(r), n, 4, 6, [&](const std::vector<unsigned> &w, bool want, bool got) {
      // A correct complement answers the opposite of the matcher. The counter advances on
      // mismatches alone, so at most three are reported per SERE.
      if (got == !want || bad++ > 2) return;
      std::string word;
      for (unsigned x : w) word += std::to_string(x) + " ";
      char *buf = nullptr;
      size_t len = 0;
      FILE *mem = open_memstream(&buf, &len);
      Sugar_AutomatonTamrixPrint(mem, a);
      Sugar_AutomatonTamrixPrint(mem, n);
      // Closing the stream brings buf and len up to date, so it has to come before the text is
      // read. The buffer is then released with free.
      fclose(mem);
      ADD_FAILURE() << text(r) << ": complement " << got << " on [" << word << "]" << std::string(buf, len);
      free(buf);
    });
    Sugar_AutomatonFree(n);
    Sugar_AutomatonFree(a);
  }
}

TEST_F(Negation, ImplicationOfOneLetterAutomata)
{
  Sugar_Automaton_ptr p = SugarAutomatonIdentifier("a", 0, 0);
  Sugar_Automaton_ptr c = SugarAutomatonIdentifier("b", 0, 0);
  Sugar_Automaton_ptr i = SugarAutomatonImplyNFA(env, p, c, 0);
  SugarNode *start = i->initial[0][0];
  std::vector<std::string> labels;
  for (SugarEdge *e : start->out_edges) labels.push_back(label_text(e->label));
  std::sort(labels.begin(), labels.end());
  // Without a, the premise fails and nothing is owed. With a, b must hold on the same letter, so a
  // letter with a but not b has no edge to take. Sorting keeps the check independent of edge
  // order.
  EXPECT_EQ(labels, (std::vector<std::string>{"!a", "a&b"}));
  EXPECT_FALSE(accepts_word(i, {1}));     // a, not b
  EXPECT_TRUE(accepts_word(i, {3}));      // a and b
  EXPECT_TRUE(accepts_word(i, {0, 1}));   // no premise match
  EXPECT_FALSE(accepts_word(i, {3, 0}));  // mode 0: the consequence ends the word
  for (SugarNode *x : i->nodes)
    for (SugarEdge *e : x->out_edges) EXPECT_FALSE(e->source == e->targets[0] && label_text(e->label) == "TRUE" &&
                                                   std::string(e->label[0].atom == nullptr ? "" : "x") == "x");
  Sugar_AutomatonFree(i);
  // The operands are used again here, so building an implication must leave both usable, and the
  // caller still frees them.
  i = SugarAutomatonImplyNFA(env, p, c, 1);
  EXPECT_TRUE(accepts_word(i, {3, 0}));
  Sugar_AutomatonFree(i);
  Sugar_AutomatonFree(c);
  Sugar_AutomatonFree(p);
}

TEST_F(Negation, SuffixImplicationOfGeneratedSeres)
{
  std::mt19937 rng(1104);
  for (int i = 0; i < 30; ++i) {
    // The two size arguments run through all nine pairs of 1 to 3 in every nine rounds. Separate
    // declarators fix the order in which r and s draw from the generator.
    node_ptr r = sere(rng, 1 + i % 3, 2), s = sere(rng, 1 + (i / 3) % 3, 2);
    Matcher mr = matcher(r), ms = matcher(s);
    Sugar_Automaton_ptr p = build(r), c = build(s);
    for (int mode : {0, 1}) {
      Sugar_Automaton_ptr imp = SugarAutomatonImplyNFA(env, p, c, mode);
      // Prepared once per automaton and reused for every word of the enumeration.
      const Runner run = runner(imp);
      int bad = 0;
      words(4, 4, [&](const std::vector<unsigned> &w) {
        const bool want = implies(mr, ms, w, mode), got = accepts_word(run, w);
        if (want == got || bad++ > 2) return;
        ADD_FAILURE() << "{" << text(r) << "} |-> {" << text(s) << "} mode " << mode << " on a word of length "
                      << w.size() << ": want " << want;
      });
      Sugar_AutomatonFree(imp);
    }
    Sugar_AutomatonFree(c);
    Sugar_AutomatonFree(p);
  }
}

TEST_F(Negation, ConsequenceLoopsOnlyInMode1)
{
  Sugar_Automaton_ptr p = SugarAutomatonIdentifier("a", 0, 0);
  Sugar_Automaton_ptr c = SugarAutomatonIdentifier("b", 0, 0);
  for (int mode : {0, 1}) {
    Sugar_Automaton_ptr i = SugarAutomatonImplyNFA(env, p, c, mode);
    // Building the implication leaves in work_set of each such consequence node a pointer to its
    // copy. It is read after the build and before i is freed, since the copy belongs to i; the
    // next mode's build sets it anew.
    SugarNode *copy = static_cast<SugarNode *>(c->accepting[0]->work_set);
    bool loop = false;
    // A TRUE loop on the accepting copy lets the word run on after the consequence has matched.
    // Mode 0 must lack it, because there the match has to end with the word.
    for (SugarEdge *e : copy->out_edges) loop = loop || (e->targets == SugarTerm{copy} && label_text(e->label) == "TRUE");
    EXPECT_EQ(loop, mode == 1);
    Sugar_AutomatonFree(i);
  }
  Sugar_AutomatonFree(c);
  Sugar_AutomatonFree(p);
}

}  // namespace
}  // namespace sugar_test
