// Expansion into Buchi automata, determinisation, completion and complement:
// languages compared on every short lasso word by the test's own acceptance
// game for alternating Buchi automata (the translation's automaton is the
// reference), finite-word languages by the test's own runner, and the state
// names and edge orders the constructions promise on small hand-built inputs.
#include "sugar_support.h"

#include "addons/sugar/sugarExpand.h"
#include "addons/sugar/sugarTranslate.h"

namespace sugar_test {
namespace {

class Expand : public SugarEnv {
 protected:
  Sugar_Automaton_ptr gen_text(const std::string &text)
  {
    node_ptr f = nullptr;
    Sugar_Automaton_ptr a = nullptr;
    const bool ok = ErrorMgr_protect(fw.errmgr(), [&] {
      f = psl_get_formula_from_string(env, text.c_str());
      a = Sugar_TamrixAutomatonGenerate(env, f);
    });
    EXPECT_TRUE(ok && a != nullptr) << text;
    return ok ? a : nullptr;
  }

  // Acceptance of the lasso prefix.loop^omega as a Buchi game: at (q, p) the
  // automaton picks an edge of q whose label the letter at p satisfies, the
  // opponent picks one of its targets at the next position; the automaton
  // wins when every play visits accepting nodes infinitely often (an edge
  // without targets wins at once). W = nu Z. mu Y. (acc & Pre Z) | Pre Y.
  bool accepts_lasso(Sugar_Automaton_ptr a, const std::vector<unsigned> &word, size_t loop_start)
  {
    by_text_.clear();
    std::map<const SugarNode *, size_t> idx;
    for (SugarNode *n : a->nodes) idx[n] = idx.size();
    const size_t nn = idx.size(), len = word.size();
    std::vector<char> acc(nn, 0);
    for (SugarNode *n : a->accepting) acc[idx.at(n)] = 1;
    auto at = [&](size_t q, size_t p) { return q * len + p; };
    auto next = [&](size_t p) { return p + 1 < len ? p + 1 : loop_start; };
    // Enabled edges per (node, position), computed once.
    std::vector<std::vector<std::vector<size_t>>> moves(nn * len);
    for (SugarNode *n : a->nodes)
      for (size_t p = 0; p < len; ++p)
        for (SugarEdge *e : n->out_edges)
          if (label_holds(e->label, word[p])) {
            std::vector<size_t> t;
            for (SugarNode *x : e->targets) t.push_back(at(idx.at(x), next(p)));
            moves[at(idx.at(n), p)].push_back(t);
          }
    auto pre = [&](const std::vector<char> &X, size_t s) {
      for (const auto &t : moves[s]) {
        bool all = true;
        for (size_t y : t) all = all && X[y];
        if (all) return true;
      }
      return false;
    };
    std::vector<char> Z(nn * len, 1);
    for (;;) {
      std::vector<char> Y(nn * len, 0);
      for (bool grew = true; grew;) {
        grew = false;
        for (size_t s = 0; s < nn * len; ++s)
          if (!Y[s] && ((acc[s / len] && pre(Z, s)) || pre(Y, s))) Y[s] = grew = 1;
      }
      if (Y == Z) break;
      Z = Y;
    }
    for (const SugarTerm &t : a->initial) {
      bool all = true;
      for (SugarNode *x : t) all = all && Z[at(idx.at(x), 0)];
      if (all) return true;
    }
    return false;
  }

  // Every lasso with a prefix of at most max_prefix and a loop of 1..max_loop
  // letters over `letters` letters.
  void lassos(unsigned letters, size_t max_prefix, size_t max_loop,
              const std::function<void(const std::vector<unsigned> &, size_t)> &f)
  {
    for (size_t u = 0; u <= max_prefix; ++u)
      for (size_t v = 1; v <= max_loop; ++v) {
        std::vector<unsigned> w(u + v, 0);
        for (;;) {
          f(w, u);
          size_t i = 0;
          while (i < w.size() && ++w[i] == letters) w[i++] = 0;
          if (i == w.size()) break;
        }
      }
  }

  static std::string show(const std::vector<unsigned> &w, size_t u)
  {
    std::string s;
    for (size_t i = 0; i < w.size(); ++i) s += (i == u ? "(" : "") + std::to_string(w[i]) + " ";
    return s + ")^w";
  }

  // Random PSL text over a and b (the grammar of the PSL BMC tests).
  std::string bexpr(std::mt19937 &rng, int depth)
  {
    const char *names[] = {"a", "b"};
    if (depth <= 0 || rng() % 5 < 2) {
      std::string x = names[rng() % 2];
      return rng() % 3 == 0 ? "!" + x : x;
    }
    return "(" + bexpr(rng, depth - 1) + (rng() % 2 ? " & " : " | ") + bexpr(rng, depth - 1) + ")";
  }
  std::string sere_text(std::mt19937 &rng, int depth)
  {
    if (depth <= 0 || rng() % 10 < 3) return bexpr(rng, 1);
    switch (rng() % 6) {
      case 0:
      case 1: return sere_text(rng, depth - 1) + " ; " + sere_text(rng, depth - 1);
      case 2: return "{" + sere_text(rng, depth - 1) + "} | {" + sere_text(rng, depth - 1) + "}";
      case 3: return "{" + sere_text(rng, depth - 1) + "} && {" + sere_text(rng, depth - 1) + "}";
      case 4: return "{" + bexpr(rng, 1) + "}[*" + std::to_string(1 + rng() % 2) + "]";
      default: return bexpr(rng, 0) + "[*]";
    }
  }
  std::string formula(std::mt19937 &rng, int depth)
  {
    if (depth <= 0 || rng() % 5 == 0) return bexpr(rng, 1);
    auto f = [&] { return formula(rng, depth - 1); };
    switch (rng() % 14) {
      case 0: return "!(" + f() + ")";
      case 1:
      case 2: {
        const char *ops[] = {" & ", " | ", " -> "};
        return "(" + f() + ops[rng() % 3] + f() + ")";
      }
      case 3: return "always (" + f() + ")";
      case 4: return "eventually! (" + f() + ")";
      case 5: {
        const char *ops[] = {"next", "next!", "X", "X!"};
        return std::string(ops[rng() % 4]) + " (" + f() + ")";
      }
      case 6: return "(" + f() + (rng() % 2 ? " until " : " until! ") + f() + ")";
      case 7: return "(" + bexpr(rng, 1) + (rng() % 2 ? " before " : " before! ") + bexpr(rng, 1) + ")";
      case 8: return "never {" + sere_text(rng, 2) + "}";
      case 9:
        return "always ({" + sere_text(rng, 2) + "}" + (rng() % 2 ? " |-> " : " |=> ") + "{" + sere_text(rng, 1) +
               "})";
      case 10: return "always {" + sere_text(rng, 2) + "}";
      case 11: return "always (" + bexpr(rng, 1) + " -> eventually! (" + f() + "))";
      case 12: return "G (" + f() + ")";
      default: return "F (" + f() + ")";
    }
  }

  // Finite-word acceptance, the existential reading (one target per edge).
  bool nfa_accepts(Sugar_Automaton_ptr a, const std::vector<unsigned> &w)
  {
    by_text_.clear();
    std::set<const SugarNode *> cur;
    for (const SugarTerm &t : a->initial)
      if (!t.empty()) cur.insert(t[0]);
    for (unsigned letter : w) {
      std::set<const SugarNode *> nxt;
      for (const SugarNode *n : cur)
        for (SugarEdge *e : n->out_edges)
          if (label_holds(e->label, letter))
            for (SugarNode *x : e->targets) nxt.insert(x);
      cur = std::move(nxt);
    }
    for (const SugarNode *n : cur)
      if (std::find(a->accepting.begin(), a->accepting.end(), n) != a->accepting.end()) return true;
    return false;
  }

  void words(unsigned letters, size_t max_len, const std::function<void(const std::vector<unsigned> &)> &f)
  {
    for (size_t len = 0; len <= max_len; ++len) {
      std::vector<unsigned> w(len, 0);
      for (;;) {
        f(w);
        size_t i = 0;
        while (i < w.size() && ++w[i] == letters) w[i++] = 0;
        if (i == w.size()) break;
      }
    }
  }

  // "source -label-> target" by ids, in edge order.
  static std::vector<std::string> edges_of(Sugar_Automaton_ptr a)
  {
    std::vector<std::string> out;
    for (SugarEdge *e : a->edges) {
      std::string s = std::to_string(e->source->id) + " -";
      for (size_t i = 0; i < e->label.size(); ++i) {
        const SugarLiteral &l = e->label[i];
        s += std::string(i ? "&" : "") + (l.negated ? "!" : "") + (l.atom != nullptr ? l.atom : "TRUE");
      }
      s += "->";
      for (SugarNode *t : e->targets) s += " " + std::to_string(t->id);
      out.push_back(s);
    }
    return out;
  }

  // Hand-built automata: nodes 0..n-1, accepting ids, initial terms, edges.
  struct Spec {
    int nodes;
    std::vector<int> accepting;
    std::vector<std::vector<int>> initial;
    struct E {
      int from;
      std::vector<std::pair<const char *, int>> label;  // (atom or null, negated)
      std::vector<int> to;
    };
    std::vector<E> edges;
  };
  Sugar_Automaton_ptr build(const Spec &s)
  {
    Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
    std::vector<SugarNode *> n;
    for (int i = 0; i < s.nodes; ++i) n.push_back(SugarAutomatonNewNode(a));
    for (int i : s.accepting) a->accepting.push_back(n[i]);
    for (const auto &t : s.initial) {
      SugarTerm term;
      for (int i : t) term.push_back(n[i]);
      a->initial.push_back(term);
    }
    for (const auto &e : s.edges) {
      SugarLabel l;
      for (const auto &[atom, neg] : e.label)
        l.push_back({atom != nullptr ? SugarAutomatonInternSymbol(a, atom) : nullptr, neg});
      SugarTerm t;
      for (int i : e.to) t.push_back(n[i]);
      SugarAutomatonNewEdge(a, n[e.from], t, l, 0);
    }
    return a;
  }
};

TEST_F(Expand, CounterWrapsAndCarries)
{
  struct Row {
    std::vector<int> before, bounds, after;
    int wrapped;
  };
  const std::vector<Row> table = {
      {{0, 0}, {2, 3}, {1, 0}, 0}, {{1, 0}, {2, 3}, {0, 1}, 0}, {{1, 2}, {2, 3}, {0, 0}, 1},
      {{0}, {1}, {0}, 1},          {{}, {}, {}, 1},
  };
  for (const Row &r : table) {
    std::vector<int> c = r.before;
    EXPECT_EQ(counter_array_incr(c.data(), r.bounds.data(), (int)c.size()), r.wrapped);
    EXPECT_EQ(c, r.after);
  }
}

// The expansion accepts exactly the lassos the alternating automaton accepts;
// every edge of it has one target and every initial term one node.
TEST_F(Expand, ExpansionKeepsTheLanguageOnLassos)
{
  std::mt19937 rng(110);
  const int n = generated(40, 400);
  for (int i = 0; i < n; ++i) {
    const std::string text = formula(rng, 1 + i % 3);
    Sugar_Automaton_ptr a = gen_text(text);
    ASSERT_NE(a, nullptr);
    Sugar_Automaton_ptr e = Sugar_AutomatonExpand(a);
    for (SugarEdge *x : e->edges) ASSERT_EQ(x->targets.size(), 1u) << text;
    for (const SugarTerm &t : e->initial) ASSERT_EQ(t.size(), 1u) << text;
    for (SugarNode *x : a->nodes) ASSERT_EQ(x->aux, nullptr);
    int reported = 0;
    lassos(4, std::getenv("QORVY_SWEEPS") ? 2 : 1, 3, [&](const std::vector<unsigned> &w, size_t u) {
      const bool want = accepts_lasso(a, w, u), got = accepts_lasso(e, w, u);
      if (want != got && reported++ < 3)
        ADD_FAILURE() << text << " on " << show(w, u) << ": automaton " << want << ", expansion " << got;
    });
    Sugar_AutomatonFree(e);
    Sugar_AutomatonFree(a);
  }
}

// Determinisation reads the expansion over finite words: a set accepts when a
// member does. Edges of one node that a letter enables lead to one node;
// completion adds an edge
// for every letter; the complement accepts exactly the other finite words.
TEST_F(Expand, DeterminisationCompletionAndComplementOnFiniteWords)
{
  std::mt19937 rng(112);
  const int n = generated(30, 300);
  for (int i = 0; i < n; ++i) {
    const std::string text = formula(rng, 1 + i % 3);
    Sugar_Automaton_ptr a = gen_text(text);
    ASSERT_NE(a, nullptr);
    Sugar_Automaton_ptr e = Sugar_AutomatonExpand(a);
    // The subset construction is exponential in the expansion's size.
    if (e->nodes.size() > 10) {
      Sugar_AutomatonFree(e);
      Sugar_AutomatonFree(a);
      continue;
    }
    Sugar_Automaton_ptr d = Sugar_AutomatonDeterministic(a);
    ASSERT_EQ(d->initial.size(), 1u);
    by_text_.clear();
    for (SugarNode *q : d->nodes)
      for (unsigned letter = 0; letter < 4; ++letter) {
        std::set<const SugarNode *> to;
        for (SugarEdge *x : q->out_edges)
          if (label_holds(x->label, letter)) to.insert(x->targets.at(0));
        ASSERT_LE(to.size(), 1u) << text << ": node " << q->id << " letter " << letter;
      }
    Sugar_Automaton_ptr neg = SugarAutomatonNegate(a);
    int reported = 0;
    words(4, 4, [&](const std::vector<unsigned> &w) {
      const bool want = nfa_accepts(e, w);
      const bool det = nfa_accepts(d, w), comp = nfa_accepts(neg, w);
      if ((det != want || comp == want) && reported++ < 3)
        ADD_FAILURE() << text << " on a word of " << w.size() << ": expansion " << want << ", determinised " << det
                      << ", complement " << comp;
    });
    SugarAutomatonImply(d);
    by_text_.clear();
    for (SugarNode *q : d->nodes)
      for (unsigned letter = 0; letter < 4; ++letter) {
        bool some = false;
        for (SugarEdge *x : q->out_edges) some = some || label_holds(x->label, letter);
        ASSERT_TRUE(some) << text << ": completed node " << q->id << " blocks letter " << letter;
      }
    Sugar_AutomatonFree(neg);
    Sugar_AutomatonFree(d);
    Sugar_AutomatonFree(e);
    Sugar_AutomatonFree(a);
  }
}

TEST_F(Expand, StartStateNames)
{
  struct Row {
    const char *what;
    Spec spec;
    std::vector<std::string> names;  // of the start states, in initial order
    std::vector<bool> accepting;
  };
  const std::vector<Row> table = {
      {"one accepting node", {1, {0}, {{0}}, {{0, {{"a", 0}}, {0}}}}, {"NODE_|_0"}, {true}},
      // Node 1 loops without accepting, node 2 accepts.
      {"obligation and accepting node",
       {3, {2}, {{1, 2}}, {{1, {{"a", 0}}, {1}}, {2, {{"b", 0}}, {2}}}},
       {"NODE_1_|_2"},
       {false}},
      // Node 0 is on no cycle and not accepting: transient, so it owes nothing.
      {"transient node", {2, {1}, {{0}}, {{0, {{"a", 0}}, {1}}, {1, {}, {1}}}}, {"NODE_|_0"}, {true}},
      {"two equal initial terms",
       {1, {}, {{0}, {0}}, {{0, {{"a", 0}}, {0}}}},
       {"NODE_0_|", "NODE_0_|"},
       {false, false}},
  };
  for (const Row &r : table) {
    Sugar_Automaton_ptr a = build(r.spec);
    std::vector<std::string> names;
    Sugar_Automaton_ptr e = Sugar_AutomatonExpand(a, &names);
    ASSERT_EQ(e->initial.size(), r.names.size()) << r.what;
    for (size_t i = 0; i < r.names.size(); ++i) {
      SugarNode *s = e->initial[i][0];
      EXPECT_EQ(names.at(s->id), r.names[i]) << r.what;
      EXPECT_EQ(SugarAutomatonLocIsAccepting(e, s) == 1, r.accepting[i]) << r.what;
    }
    Sugar_AutomatonFree(e);
    Sugar_AutomatonFree(a);
  }
}

TEST_F(Expand, ChoicesAndLabels)
{
  struct Row {
    const char *what;
    Spec spec;
    std::vector<std::string> edges;
  };
  const std::vector<Row> table = {
      {"a start node without edges", {2, {1}, {{0, 1}}, {{1, {}, {1}}}}, {}},
      // Two nodes taken together: a & !a is no letter, TRUE & b is b.
      {"contradiction dropped, TRUE absorbed",
       {2, {0, 1}, {{0, 1}}, {{0, {{"a", 0}}, {0}}, {1, {{"a", 1}}, {1}}, {1, {}, {1}}}},
       {"0 -a-> 0"}},
      {"TRUE and b",
       {2, {0, 1}, {{0, 1}}, {{0, {}, {0}}, {1, {{"b", 0}}, {1}}}},
       {"0 -b-> 0"}},
      // A non-accepting looping node 0 and an accepting node 1 visited again:
      // the label a covers a & b into the same state (both arrays non-empty),
      // whichever choice comes first.
      {"a covers a&b, a first",
       {2, {1}, {{0, 1}}, {{0, {{"a", 0}}, {0}}, {1, {{"a", 0}}, {1}}, {1, {{"a", 0}, {"b", 0}}, {1}}}},
       {"0 -a-> 0"}},
      {"a covers a&b, a&b first",
       {2, {1}, {{0, 1}}, {{0, {{"a", 0}}, {0}}, {1, {{"a", 0}, {"b", 0}}, {1}}, {1, {{"a", 0}}, {1}}}},
       {"0 -a-> 0"}},
      // Into an accepting state the exact form does not apply: both stay.
      {"accepting target keeps both",
       {1, {0}, {{0}}, {{0, {{"a", 0}}, {0}}, {0, {{"a", 0}, {"b", 0}}, {0}}}},
       {"0 -a-> 0", "0 -a&b-> 0"}},
  };
  for (const Row &r : table) {
    Sugar_Automaton_ptr a = build(r.spec);
    Sugar_Automaton_ptr e = Sugar_AutomatonExpand(a);
    EXPECT_EQ(edges_of(e), r.edges) << r.what;
    Sugar_AutomatonFree(e);
    Sugar_AutomatonFree(a);
  }
}

// A state that owes a node and an accepting state with the same nodes are
// both reached on one letter; the accepting one met the obligation and must
// not give way to the one that still owes it. Node 0 loops on b and goes to
// the accepting node 1 on !a; node 1 goes to both on b: (!a & b)^omega is
// accepted.
TEST_F(Expand, AnAcceptingTargetIsNotCoveredByOneThatOwes)
{
  const std::vector<Spec> table = {
      {2, {1}, {{0}}, {{0, {{"a", 1}}, {1}}, {0, {{"b", 0}}, {0}}, {1, {{"b", 0}}, {0, 1}}}},
      // The same with the two edges of node 0 the other way round.
      {2, {1}, {{0}}, {{0, {{"b", 0}}, {0}}, {0, {{"a", 1}}, {1}}, {1, {{"b", 0}}, {0, 1}}}},
  };
  for (size_t k = 0; k < table.size(); ++k) {
    Sugar_Automaton_ptr a = build(table[k]);
    Sugar_Automaton_ptr e = Sugar_AutomatonExpand(a);
    int accepted = 0;
    lassos(4, 2, 3, [&](const std::vector<unsigned> &w, size_t u) {
      const bool want = accepts_lasso(a, w, u);
      accepted += want ? 1 : 0;
      EXPECT_EQ(accepts_lasso(e, w, u), want) << k << " on " << show(w, u);
    });
    EXPECT_GT(accepted, 0) << k;
    Sugar_AutomatonFree(e);
    Sugar_AutomatonFree(a);
  }
}

TEST_F(Expand, DeterminisationPiecesInOrder)
{
  // q0 goes to q1 on a and to q2 on b; the expansion's start state keeps the
  // two edges, so the start set of the determinisation has that one member.
  Sugar_Automaton_ptr a =
      build({3, {1, 2}, {{0}}, {{0, {{"a", 0}}, {1}}, {0, {{"b", 0}}, {2}}, {1, {}, {1}}, {2, {}, {2}}}});
  std::vector<std::string> names;
  Sugar_Automaton_ptr d = Sugar_AutomatonDeterministic(a, &names);
  std::vector<std::string> first;
  for (SugarEdge *e : d->nodes.front()->out_edges) {
    std::string s;
    for (size_t i = 0; i < e->label.size(); ++i)
      s += std::string(i ? "&" : "") + (e->label[i].negated ? "!" : "") + e->label[i].atom;
    first.push_back(s);
  }
  EXPECT_EQ(first, (std::vector<std::string>{"b&a", "!b&a", "b&!a"}));
  Sugar_AutomatonFree(d);
  Sugar_AutomatonFree(a);
}

TEST_F(Expand, ComplementOfOneStep)
{
  // q0 -a-> q1, q1 accepting. The expansion treats q0 (on no cycle) as
  // accepting, so the determinised start node accepts too: only the sink
  // accepts in the complement, reached on !a first or on anything after a.
  Sugar_Automaton_ptr a = build({2, {1}, {{0}}, {{0, {{"a", 0}}, {1}}}});
  Sugar_Automaton_ptr n = SugarAutomatonNegate(a);
  ASSERT_EQ(n->accepting.size(), 1u);
  words(2, 3, [&](const std::vector<unsigned> &w) {
    const bool want = w.size() >= 2 || (w.size() == 1 && (w[0] & 1) == 0);
    EXPECT_EQ(nfa_accepts(n, w), want) << "word of " << w.size();
  });
  Sugar_AutomatonFree(n);
  Sugar_AutomatonFree(a);
}

TEST_F(Expand, SubsetConstructionEdgeCases)
{
  // {q0} and {q1}: two start nodes, each its own initial term.
  Sugar_Automaton_ptr a = build({2, {0}, {{0}, {1}}, {{0, {{"a", 0}}, {0}}, {1, {{"b", 0}}, {1}}}});
  Sugar_Automaton_ptr s = Sugar_AutomatonSubsetConstruction(a);
  ASSERT_EQ(s->initial.size(), 2u);
  EXPECT_NE(s->initial[0][0], s->initial[1][0]);
  EXPECT_EQ(SugarAutomatonLocIsAccepting(s, s->initial[0][0]), 1);
  EXPECT_EQ(SugarAutomatonLocIsAccepting(s, s->initial[1][0]), 0);
  Sugar_AutomatonFree(s);
  Sugar_AutomatonFree(a);
  // {q1, q0} is sorted in the input; the set accepts only when both do, and
  // the choice of a and !a adds no edge.
  for (const std::vector<int> &acc : {std::vector<int>{0}, std::vector<int>{0, 1}}) {
    Sugar_Automaton_ptr b = build({2, acc, {{1, 0}}, {{0, {{"a", 0}}, {0}}, {1, {{"a", 1}}, {1}}}});
    Sugar_Automaton_ptr t = Sugar_AutomatonSubsetConstruction(b);
    EXPECT_EQ(b->initial[0][0]->id, 0);
    EXPECT_EQ(b->initial[0][1]->id, 1);
    ASSERT_EQ(t->initial.size(), 1u);
    EXPECT_EQ(SugarAutomatonLocIsAccepting(t, t->initial[0][0]), acc.size() == 2 ? 1 : 0);
    EXPECT_TRUE(t->initial[0][0]->out_edges.empty());
    Sugar_AutomatonFree(t);
    Sugar_AutomatonFree(b);
  }
}

// Cycles of 3 and 2 nodes run in step reach every one of the 3 x 2 pairs:
// built within 6 nodes, refused (NULL, the input unchanged) within 5.
TEST_F(Expand, SubsetConstructionStopsAtItsBound)
{
  Sugar_Automaton_ptr a = build({5, {0, 3}, {{0, 3}},
                                 {{0, {{"a", 0}}, {1}},
                                  {1, {{"a", 0}}, {2}},
                                  {2, {{"a", 0}}, {0}},
                                  {3, {{"a", 0}}, {4}},
                                  {4, {{"a", 0}}, {3}}}});
  for (size_t bound : {6, 7, 100}) {
    Sugar_Automaton_ptr s = Sugar_AutomatonSubsetConstruction(a, bound);
    ASSERT_NE(s, nullptr) << bound;
    EXPECT_EQ(s->nodes.size(), 6u) << bound;
    EXPECT_EQ(s->edges.size(), 6u) << bound;
    Sugar_AutomatonFree(s);
  }
  for (size_t bound : {0, 1, 5}) EXPECT_EQ(Sugar_AutomatonSubsetConstruction(a, bound), nullptr) << bound;
  EXPECT_EQ(a->nodes.size(), 5u);
  EXPECT_EQ(a->edges.size(), 5u);
  Sugar_AutomatonFree(a);
}

}  // namespace
}  // namespace sugar_test
