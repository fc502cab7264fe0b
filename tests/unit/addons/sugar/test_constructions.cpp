// The constructions' own edge cases: one-letter shortcuts of the conjunction
// and the union, the concatenation modes, until, eventually, always and the
// abort edge; the minimal deterministic form and the cubes of its labels.
#include "sugar_support.h"

namespace sugar_test {
namespace {

class Constructions : public SugarEnv {
 protected:
  std::string label_text(SugarCube l)
  {
    std::string s;
    for (const SugarLiteral &x : l) {
      if (!s.empty()) s += "&";
      s += x.atom == nullptr ? (x.negated ? "FALSE" : "TRUE") : std::string(x.negated ? "!" : "") + x.atom;
    }
    return s;
  }
  std::vector<std::string> labels(Sugar_Automaton_ptr a)
  {
    std::vector<std::string> out;
    for (SugarEdge *e : a->edges) out.push_back(label_text(e->label));
    std::sort(out.begin(), out.end());
    return out;
  }
  size_t count(SugarNodes t, SugarNode *n) { return (size_t)std::count(t.begin(), t.end(), n); }
};

TEST_F(Constructions, OneLetterConjunctionAndUnion)
{
  struct Row {
    const char *l;
    int ln;
    const char *r;
    int rn;
    bool conj;
    std::vector<std::string> want;
  };
  const std::vector<Row> rows = {
      {"a", 0, "a", 1, true, {"FALSE"}},  {"a", 0, "b", 0, true, {"a&b"}},
      {"a", 0, nullptr, 0, true, {"a"}},  {nullptr, 0, "b", 1, true, {"!b"}},
      {"a", 0, "a", 1, false, {"TRUE"}},  {"a", 0, "b", 0, false, {"a", "b"}},
      {"a", 0, nullptr, 0, false, {"TRUE"}}, {nullptr, 1, "b", 0, false, {"b"}},
  };
  for (const Row &r : rows) {
    Sugar_Automaton_ptr x = SugarAutomatonIdentifier(r.l, r.ln, 0);
    Sugar_Automaton_ptr y = SugarAutomatonIdentifier(r.r, r.rn, 0);
    if (r.conj) SugarAutomatonAndEq(x, y);
    else SugarAutomatonOr(x, y);
    EXPECT_EQ(labels(x), r.want);
    EXPECT_EQ(x->nodes.size(), 2u);
    Sugar_AutomatonFree(x);
  }
  // A FALSE letter disappears on flushing, all but its start.
  Sugar_Automaton_ptr x = SugarAutomatonIdentifier("a", 0, 0);
  SugarAutomatonAndEq(x, SugarAutomatonIdentifier("a", 1, 0));
  SugarAutomatonFlush(x);
  EXPECT_EQ(x->nodes.size(), 1u);
  Sugar_AutomatonFree(x);
}

TEST_F(Constructions, ConcatenationModes)
{
  Sugar_Automaton_ptr c = SugarAutomatonIdentifier("a", 0, 0);
  Sugar_Automaton_ptr b = SugarAutomatonIdentifier("b", 0, 0);
  SugarNode *b_end = b->accepting[0];
  SugarAutomatonConcat(c, b, 0);
  EXPECT_EQ(c->accepting, (SugarTerm{b_end}));
  EXPECT_TRUE(accepts_word(c, {1, 2}));
  EXPECT_FALSE(accepts_word(c, {3}));
  Sugar_AutomatonFree(c);

  Sugar_Automaton_ptr f = SugarAutomatonIdentifier("a", 0, 0);
  SugarAutomatonConcat(f, SugarAutomatonIdentifier("b", 0, 0), 1);
  EXPECT_TRUE(accepts_word(f, {3}));
  EXPECT_FALSE(accepts_word(f, {1}));
  EXPECT_FALSE(accepts_word(f, {1, 2}));
  Sugar_AutomatonFree(f);

  for (int mode : {0, 1}) {
    Sugar_Automaton_ptr l = SugarAutomatonIdentifier("a", 0, 0);
    SugarNode *l_end = l->accepting[0];
    Sugar_Automaton_ptr s = SugarAutomatonIdentifier("b", 0, 0);
    SugarAutomatonStar(s);
    SugarAutomatonConcat(l, s, mode);
    EXPECT_EQ(count(l->accepting, l_end) != 0, mode == 0);
    Sugar_AutomatonFree(l);
  }
}

TEST_F(Constructions, StarAcceptsTheEmptyWordAndGotoDoesNot)
{
  Sugar_Automaton_ptr s = SugarAutomatonIdentifier("a", 0, 0);
  SugarAutomatonStar(s);
  EXPECT_EQ(count(s->accepting, s->initial[0][0]), 1u);
  EXPECT_TRUE(accepts_word(s, {}));
  EXPECT_TRUE(accepts_word(s, {1, 1, 1}));
  Sugar_AutomatonFree(s);
  Sugar_Automaton_ptr g = SugarAutomatonGoto("b");
  EXPECT_FALSE(accepts_word(g, {}));
  EXPECT_TRUE(accepts_word(g, {2}));
  EXPECT_TRUE(accepts_word(g, {0, 2}));
  EXPECT_TRUE(accepts_word(g, {1, 0, 3}));
  EXPECT_FALSE(accepts_word(g, {2, 2}));
  EXPECT_FALSE(accepts_word(g, {0, 1}));
  Sugar_AutomatonFree(g);
}

TEST_F(Constructions, UntilStrongAndWeak)
{
  for (int strong : {1, 0}) {
    Sugar_Automaton_ptr u =
        SugarAutomatonUntil(SugarAutomatonIdentifier("p", 0, 1), SugarAutomatonIdentifier("q", 0, 1), strong);
    // q1 is the node with a TRUE self-loop whose edges lead back to it.
    SugarNode *q1 = nullptr;
    for (SugarNode *n : u->nodes)
      for (SugarEdge *e : n->out_edges)
        if (e->targets.size() == 2 && count(e->targets, n) == 1 && e->source == n) q1 = n;
    ASSERT_NE(q1, nullptr);
    EXPECT_EQ(count(u->accepting, q1), strong ? 0u : 1u);
    EXPECT_EQ(count(u->accepting, u->initial[0][0]), 0u);
    Sugar_AutomatonFree(u);
  }
}

TEST_F(Constructions, EventuallyAndAlways)
{
  Sugar_Automaton_ptr e = SugarAutomatonEventually(SugarAutomatonIdentifier("p", 0, 1));
  ASSERT_EQ(e->initial.size(), 2u);
  SugarNode *r = e->initial[1][0];
  EXPECT_EQ(count(e->accepting, r), 0u);
  ASSERT_EQ(r->out_edges.size(), 2u);
  EXPECT_EQ(r->out_edges[0]->targets, (SugarTerm{r}));
  Sugar_AutomatonFree(e);

  Sugar_Automaton_ptr g = SugarAutomatonAlways(SugarAutomatonIdentifier("p", 0, 1));
  ASSERT_EQ(g->initial.size(), 1u);
  ASSERT_EQ(g->initial[0].size(), 2u);
  SugarNode *ra = g->initial[0][1];
  EXPECT_EQ(count(g->accepting, ra), 1u);
  ASSERT_EQ(ra->out_edges.size(), 1u);
  EXPECT_EQ(ra->out_edges[0]->targets, g->initial[0]);
  Sugar_AutomatonFree(g);
}

TEST_F(Constructions, AbortEdge)
{
  Sugar_Automaton_ptr a = SugarAutomatonIdentifier("a", 0, 0);
  SugarAutomatonAndEq(a, SugarAutomatonIdentifier("b", 0, 0));
  SugarNode *start = a->initial[0][0];
  SugarNode *sink = SugarAutomatonNewNode(a);
  SugarAutomatonAddAbortEdge(a, start, sink);
  std::vector<std::string> got;
  for (SugarEdge *e : start->out_edges)
    if (e->targets == SugarTerm{sink}) got.push_back(label_text(e->label));
  EXPECT_EQ(got, (std::vector<std::string>{"!a", "!b"}));
  SugarAutomatonAddAbortEdge(a, sink, start);
  ASSERT_EQ(sink->out_edges.size(), 1u);
  EXPECT_EQ(label_text(sink->out_edges[0]->label), "TRUE");
  Sugar_AutomatonFree(a);
}

// The minimal deterministic form of random finite-word automata over a and
// b: on every word up to five letters it accepts what the original does (both
// run as they are, letter by letter); on every letter a node has at most one
// edge and there is one start; each node accepts some word and, in forms of
// up to six nodes, no two nodes accept the same words up to one letter fewer
// than there are nodes (enough to tell apart two states of a deterministic
// automaton of that size with its dead state).
TEST_F(Constructions, MinimalDeterministicForm)
{
  std::mt19937 rng(3301);
  const SugarLabel kLabels[] = {{{"a", 0}}, {{"a", 1}}, {{"b", 0}}, {{"b", 1}}, {{"a", 0}, {"b", 1}}, {{nullptr, 0}}};
  auto words = [&](const Runner &r, std::set<std::vector<int>> from, size_t len) {
    // The accepted words up to len letters, as a set of letter strings.
    std::set<std::vector<unsigned>> out;
    std::vector<unsigned> w;
    std::function<void(const std::set<std::vector<int>> &)> walk = [&](const std::set<std::vector<int>> &c) {
      if (accepts(r, c)) out.insert(w);
      if (w.size() == len || c.empty()) return;
      for (unsigned x = 0; x < 4; ++x) {
        w.push_back(x);
        walk(step(r, c, x));
        w.pop_back();
      }
    };
    walk(from);
    return out;
  };
  for (int round = 0; round < 40; ++round) {
    Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
    const int n = 2 + (int)(rng() % 4);
    std::vector<SugarNode *> q;
    for (int i = 0; i < n; ++i) q.push_back(SugarAutomatonNewNode(a));
    for (int i = 0, m = n + (int)(rng() % (2 * n)); i < m; ++i) {
      SugarLabel l = kLabels[rng() % 6];
      for (SugarLiteral &x : l)
        if (x.atom != nullptr) x.atom = SugarAutomatonInternSymbol(a, x.atom);
      SugarAutomatonNewEdge(a, q[rng() % n], SugarTerm{q[rng() % n]}, l, 0);
    }
    a->initial.push_back(SugarTerm{q[0]});
    if (rng() % 3 == 0) a->initial.push_back(SugarTerm{q[1]});
    for (int i = 0; i < n; ++i)
      if (rng() % 3 == 0) a->accepting.push_back(q[i]);
    Sugar_Automaton_ptr d = SugarAutomatonMinimalDfa(a, 1000);
    ASSERT_NE(d, nullptr);
    const Runner ra = runner(a);
    const std::set<std::vector<unsigned>> want = words(ra, ra.start, 5);
    const Runner rd = runner(d);
    EXPECT_EQ(words(rd, rd.start, 5), want) << "round " << round;
    EXPECT_EQ(d->initial.size(), 1u) << "round " << round;
    if (want.empty()) {
      // Nothing accepted: a start node alone.
      EXPECT_EQ(d->nodes.size(), 1u) << "round " << round;
      EXPECT_TRUE(d->edges.empty()) << "round " << round;
      Sugar_AutomatonFree(d);
      Sugar_AutomatonFree(a);
      continue;
    }
    std::vector<std::set<std::vector<unsigned>>> futures;
    for (SugarNode *x : d->nodes) {
      for (unsigned letter = 0; letter < 4; ++letter) {
        int taken = 0;
        for (SugarEdge *e : x->out_edges) taken += label_holds(e->label, letter) ? 1 : 0;
        EXPECT_LE(taken, 1) << "round " << round << ": node " << x->id << " on letter " << letter;
      }
      if (d->nodes.size() > 6) continue;
      futures.push_back(words(rd, {{rd.index.at(x)}}, d->nodes.size()));
      EXPECT_FALSE(futures.back().empty()) << "round " << round << ": node " << x->id << " accepts nothing";
    }
    for (size_t i = 0; i < futures.size(); ++i)
      for (size_t j = i + 1; j < futures.size(); ++j)
        EXPECT_NE(futures[i], futures[j]) << "round " << round << ": two nodes of one future";
    Sugar_AutomatonFree(d);
    Sugar_AutomatonFree(a);
  }
}

// The letters of a set as disjoint cubes: each letter of the set lies in
// exactly one cube and no other letter in any; an atom the set does not
// depend on is not read.
TEST_F(Constructions, LetterCubes)
{
  const std::vector<const char *> atoms = {"a", "b"};
  for (uint64_t set = 0; set < 16; ++set) {
    const std::vector<SugarLabel> cubes = SugarAutomatonLetterCubes(set, atoms);
    for (unsigned x = 0; x < 4; ++x) {
      int in = 0;
      for (const SugarLabel &c : cubes) in += label_holds(c, x) ? 1 : 0;
      EXPECT_EQ(in, (int)((set >> x) & 1u)) << "set " << set << ", letter " << x;
    }
  }
  // Letters where a holds (bit 0): one cube, a alone.
  const std::vector<SugarLabel> only_a = SugarAutomatonLetterCubes(0xA, atoms);
  ASSERT_EQ(only_a.size(), 1u);
  ASSERT_EQ(only_a[0].size(), 1u);
  EXPECT_STREQ(only_a[0][0].atom, "a");
  EXPECT_EQ(only_a[0][0].negated, 0);
}

}  // namespace
}  // namespace sugar_test
