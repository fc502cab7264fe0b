// The constructions' own edge cases: one-letter shortcuts of the conjunction
// and the union, the concatenation modes, until, eventually, always and the
// abort edge.
#include "sugar_support.h"

namespace sugar_test {
namespace {

class Constructions : public SugarEnv {
 protected:
  std::string label_text(const SugarLabel &l)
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
  size_t count(const SugarTerm &t, SugarNode *n) { return (size_t)std::count(t.begin(), t.end(), n); }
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

}  // namespace
}  // namespace sugar_test
