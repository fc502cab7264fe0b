// The automaton graph, flushing, pruning and simulation reduction on small
// hand-built automata, and the golden texts of the two printers.
#include "sugar_support.h"

namespace sugar_test {
namespace {

class Graph : public SugarEnv {
 protected:
  // Nodes q0..q(n-1), q0 initial.
  Sugar_Automaton_ptr make(int n)
  {
    Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
    for (int i = 0; i < n; ++i) q.push_back(SugarAutomatonNewNode(a));
    a->initial.push_back(SugarTerm{q[0]});
    return a;
  }
  const char *sym(Sugar_Automaton_ptr a, const char *t) { return SugarAutomatonInternSymbol(a, t); }
  bool alive(Sugar_Automaton_ptr a, SugarNode *n)
  {
    return std::find(a->nodes.begin(), a->nodes.end(), n) != a->nodes.end();
  }
  std::string label_text(SugarCube l)
  {
    std::string s;
    for (const SugarLiteral &x : l) {
      if (!s.empty()) s += "&";
      s += x.atom == nullptr ? (x.negated ? "FALSE" : "TRUE") : std::string(x.negated ? "!" : "") + x.atom;
    }
    return s;
  }
  std::vector<std::string> labels_from(SugarNode *n)
  {
    std::vector<std::string> out;
    for (SugarEdge *e : n->out_edges) out.push_back(label_text(e->label));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<SugarNode *> q;
  // Two chains of a's of the given length, both initial, each accepting at
  // its last node.
  void two_chains(Sugar_Automaton_ptr a, int length, std::vector<SugarNode *> &first, std::vector<SugarNode *> &second)
  {
    const char *x = sym(a, "a");
    for (int i = 0; i < length; ++i) {
      first.push_back(SugarAutomatonNewNode(a));
      second.push_back(SugarAutomatonNewNode(a));
    }
    for (int i = 0; i + 1 < length; ++i) {
      SugarAutomatonNewEdge(a, first[i], {first[i + 1]}, {{x, 0}}, 0);
      SugarAutomatonNewEdge(a, second[i], {second[i + 1]}, {{x, 0}}, 0);
    }
    a->initial = {{first[0]}, {second[0]}};
    a->accepting = {first.back(), second.back()};
  }
  // What reducing two_chains of the given length leaves: one chain, from the
  // second chain's head, accepting exactly the words of length - 1 letters.
  void expect_one_chain(Sugar_Automaton_ptr a, int length, SugarNode *head)
  {
    EXPECT_EQ(a->nodes.size(), (size_t)length);
    EXPECT_EQ(a->initial, (SugarTermArray{{head}}));
    Runner r = runner(a);
    for (int len = length - 2; len <= length; ++len)
      EXPECT_EQ(accepts_word(r, std::vector<unsigned>((size_t)len, 1u)), len == length - 1) << len;
  }
};

TEST_F(Graph, AbsorptionOfInitialTerms)
{
  Sugar_Automaton_ptr a = make(5);
  SugarNode *n1 = q[1], *n2 = q[2], *n3 = q[3], *n4 = q[4];
  EXPECT_EQ(SugarAutomatonMinimizeTermArray({{n1, n2}, {n1}}), (SugarTermArray{{n1}}));
  EXPECT_EQ(SugarAutomatonMinimizeTermArray({{n1, n2, n3}, {n1, n4}, {n1, n2}}),
            (SugarTermArray{{n1, n2, n3}, {n1, n4}, {n1, n2}}));
  EXPECT_EQ(SugarAutomatonMinimizeTermArray({{n1}, {n1}}), (SugarTermArray{{n1}, {n1}}));
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, EdgeModes)
{
  Sugar_Automaton_ptr a = make(3);
  SugarEdge *e = SugarAutomatonNewEdge(a, q[0], {q[1]}, {}, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(label_text(e->label), "TRUE");
  EXPECT_EQ(SugarAutomatonNewEdge(a, q[0], {q[1]}, {}, 1), nullptr);
  EXPECT_EQ(a->edges.size(), 1u);
  SugarEdge *e2 = SugarAutomatonNewEdge(a, q[0], {q[1], q[1], q[2]}, {}, 2);
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(e2->targets, (SugarTerm{q[1], q[2]}));
  SugarEdge *e0 = SugarAutomatonNewEdge(a, q[2], {q[1], q[1], q[2]}, {}, 0);
  EXPECT_EQ(e0->targets.size(), 3u);
  EXPECT_EQ(std::count(q[1]->in_edges.begin(), q[1]->in_edges.end(), e0), 2);
  SugarAutomatonFreeEdge(e0);
  EXPECT_EQ(std::count(q[1]->in_edges.begin(), q[1]->in_edges.end(), e0), 0);
  // A repeated target never stands in for a missing one.
  EXPECT_NE(SugarAutomatonNewEdge(a, q[0], {q[1], q[1]}, {}, 1), nullptr);
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, LabelEquality)
{
  struct Row {
    SugarLabel first, second;
    bool equal;
  };
  Sugar_Automaton_ptr a = make(2);
  const char *x = sym(a, "a"), *y = sym(a, "b");
  const std::vector<Row> rows = {
      {{{x, 0}, {y, 1}}, {{y, 1}, {x, 0}}, true},
      {{{x, 0}}, {{x, 1}}, false},
      {{{nullptr, 0}}, {{nullptr, 0}}, true},
      {{{nullptr, 0}}, {{nullptr, 1}}, false},
      {{{x, 0}, {x, 0}}, {{x, 0}, {y, 0}}, false},
  };
  for (const Row &r : rows) {
    SugarNode *s = SugarAutomatonNewNode(a);
    ASSERT_NE(SugarAutomatonNewEdge(a, s, {q[1]}, r.first, 1), nullptr);
    EXPECT_EQ(SugarAutomatonNewEdge(a, s, {q[1]}, r.second, 1) == nullptr, r.equal)
        << label_text(r.first) << " vs " << label_text(r.second);
  }
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, FlushingRemovesFalseEdgesAndUnreachedNodes)
{
  Sugar_Automaton_ptr a = make(3);
  SugarAutomatonNewEdge(a, q[0], {q[1]}, {{nullptr, 1}}, 0);
  SugarAutomatonNewEdge(a, q[1], {q[2]}, {{sym(a, "p"), 0}}, 0);
  a->accepting = {q[2], q[1], q[2]};
  SugarNode *q0 = q[0];
  SugarAutomatonFlush(a);
  EXPECT_EQ(a->nodes.size(), 1u);
  EXPECT_EQ(a->nodes.front(), q0);
  EXPECT_TRUE(a->accepting.empty());
  EXPECT_TRUE(a->edges.empty());
  EXPECT_EQ(q0->aux, nullptr);
  Sugar_AutomatonFree(a);

  q.clear();
  a = make(2);
  SugarAutomatonNewEdge(a, q[0], {q[1]}, {}, 0);
  a->accepting = {q[1], q[1]};
  SugarAutomatonFlush(a);
  EXPECT_EQ(a->accepting, (SugarTerm{q[1], q[1]}));
  a->initial.clear();
  SugarAutomatonFlush(a);
  EXPECT_TRUE(a->nodes.empty());
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, FreeNodeKeepsANodeWithIncomingEdges)
{
  Sugar_Automaton_ptr a = make(2);
  SugarAutomatonNewEdge(a, q[0], {q[1]}, {}, 0);
  SugarAutomatonFreeNode(q[1]);
  EXPECT_TRUE(alive(a, q[1]));
  EXPECT_EQ(a->edges.size(), 1u);
  SugarAutomatonFreeNode(q[0]);
  EXPECT_FALSE(alive(a, q[0]));
  EXPECT_TRUE(a->edges.empty());
  EXPECT_TRUE(q[1]->in_edges.empty());
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, LabelMerges)
{
  Sugar_Automaton_ptr a = make(1);
  const char *x = sym(a, "a"), *y = sym(a, "b");
  struct Row {
    SugarLabel p, q;
    std::string want;
  };
  const std::vector<Row> rows = {
      {{{x, 0}}, {{x, 1}}, "FALSE"},  {{{x, 0}}, {{x, 0}}, "a"},       {{{nullptr, 0}}, {{y, 0}}, "b"},
      {{{nullptr, 0}}, {}, ""},       {{{y, 0}}, {{nullptr, 0}}, "b"}, {{{x, 0}, {y, 1}}, {{y, 0}}, "FALSE"},
      {{{nullptr, 1}}, {{x, 0}}, "FALSE"},
  };
  for (const Row &r : rows)
    EXPECT_EQ(label_text(SugarAutomatonMergeLabelArray(r.p, r.q)), r.want) << label_text(r.p) << " with " << label_text(r.q);
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, PruningNormalisesLabels)
{
  Sugar_Automaton_ptr a = make(4);
  const char *x = sym(a, "a");
  SugarAutomatonNewEdge(a, q[0], {q[1]}, {{x, 0}, {x, 1}}, 0);
  SugarAutomatonNewEdge(a, q[0], {q[2]}, {{nullptr, 1}}, 0);
  SugarAutomatonNewEdge(a, q[0], {q[3]}, {{nullptr, 0}, {x, 0}}, 0);
  a->accepting = {q[1], q[2], q[3]};
  SugarAutomatonPruneLocs(a);
  EXPECT_FALSE(alive(a, q[1]));
  EXPECT_FALSE(alive(a, q[2]));
  EXPECT_EQ(labels_from(q[0]), (std::vector<std::string>{"a"}));
  Sugar_AutomatonFree(a);
}

// A run may take the self-keeping edge finitely often and then leave by b (the
// loop of a strong until): the edge stays whether q0 accepts or not.
TEST_F(Graph, PruningKeepsSelfKeepingConjunctions)
{
  for (bool accepting : {false, true}) {
    q.clear();
    Sugar_Automaton_ptr a = make(2);
    SugarAutomatonNewEdge(a, q[0], {q[0], q[1]}, {{sym(a, "a"), 0}}, 0);
    SugarAutomatonNewEdge(a, q[0], {q[1]}, {{sym(a, "b"), 0}}, 0);
    a->accepting = {q[1]};
    if (accepting) a->accepting.push_back(q[0]);
    SugarAutomatonPruneLocs(a);
    EXPECT_EQ(labels_from(q[0]), (std::vector<std::string>{"a", "b"}));
    Sugar_AutomatonFree(a);
  }
}

TEST_F(Graph, EdgesToOneTargetMerge)
{
  struct Row {
    std::vector<SugarLabel> labels;
    std::vector<std::string> want;
  };
  Sugar_Automaton_ptr names = make(1);
  const char *x = sym(names, "a"), *y = sym(names, "b");
  const std::vector<Row> rows = {
      {{{{x, 0}}, {{x, 1}}}, {"TRUE"}},
      {{{{x, 0}, {y, 0}}, {{x, 0}, {y, 1}}}, {"a"}},
      {{{{x, 0}}, {{x, 0}, {y, 0}}}, {"a"}},
      {{{{x, 0}}, {{y, 0}}}, {"a", "b"}},
  };
  for (const Row &r : rows) {
    q.clear();
    Sugar_Automaton_ptr a = make(2);
    for (const SugarLabel &l : r.labels) {
      SugarLabel own = l;
      for (SugarLiteral &lit : own) lit.atom = sym(a, lit.atom);
      SugarAutomatonNewEdge(a, q[0], {q[1]}, own, 0);
    }
    a->accepting = {q[1]};
    SugarAutomatonPruneLocs(a);
    EXPECT_EQ(labels_from(q[0]), r.want);
    Sugar_AutomatonFree(a);
  }
  Sugar_AutomatonFree(names);
}

TEST_F(Graph, SimulationMergesTheSmallerIdIntoTheLarger)
{
  // q1 and q2 behave alike; q3 accepting, q4 a dead end that is not accepting.
  Sugar_Automaton_ptr a = make(4);
  const char *x = sym(a, "a"), *y = sym(a, "b");
  SugarAutomatonNewEdge(a, q[0], {q[1]}, {{x, 0}}, 0);
  SugarAutomatonNewEdge(a, q[0], {q[2]}, {{y, 0}}, 0);
  SugarAutomatonNewEdge(a, q[1], {q[3]}, {{y, 0}}, 0);
  SugarAutomatonNewEdge(a, q[2], {q[3]}, {{y, 0}}, 0);
  a->accepting = {q[3]};
  SugarSimRel rel = SugarAutomatonComputeSimRel(a);
  auto has = [&](SugarNode *s, SugarNode *t) {
    for (const SugarSimPair &p : rel)
      if (p.first == s && p.second == t) return true;
    return false;
  };
  EXPECT_TRUE(has(q[1], q[2]) && has(q[2], q[1]));
  EXPECT_FALSE(has(q[1], q[3]));  // q3 accepts, q1 does not
  EXPECT_FALSE(has(q[1], q[0]));  // q0 takes a, which q1 cannot
  SugarAutomatonPruneLocs(a);
  EXPECT_FALSE(alive(a, q[1]));
  EXPECT_TRUE(alive(a, q[2]));
  EXPECT_EQ(labels_from(q[0]), (std::vector<std::string>{"a", "b"}));
  for (SugarEdge *e : q[0]->out_edges) EXPECT_EQ(e->targets, (SugarTerm{q[2]}));
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, ADeadEndIsSimulatedByEveryNodeOfTheSameAcceptance)
{
  Sugar_Automaton_ptr a = make(3);
  SugarAutomatonNewEdge(a, q[0], {q[1]}, {{sym(a, "a"), 0}}, 0);
  a->accepting = {q[1], q[2]};
  SugarSimRel rel = SugarAutomatonComputeSimRel(a);
  auto has = [&](SugarNode *s, SugarNode *t) {
    for (const SugarSimPair &p : rel)
      if (p.first == s && p.second == t) return true;
    return false;
  };
  EXPECT_TRUE(has(q[1], q[2]));
  EXPECT_TRUE(has(q[2], q[1]));
  EXPECT_FALSE(has(q[0], q[2]));
  EXPECT_FALSE(has(q[2], q[0]));  // q0's edge is not offered by q2
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, SimulationNeedsTheWeakerMove)
{
  // q1 reads a&c, q2 reads a: q2 offers every move of q1, not the reverse.
  // q3 goes to the conjunction q5 & q6, q4 to q5 alone: q4 accepts more.
  Sugar_Automaton_ptr a = make(7);
  const char *x = sym(a, "a"), *c = sym(a, "c");
  SugarAutomatonNewEdge(a, q[1], {q[5]}, {{x, 0}, {c, 0}}, 0);
  SugarAutomatonNewEdge(a, q[2], {q[5]}, {{x, 0}}, 0);
  SugarAutomatonNewEdge(a, q[3], {q[5], q[6]}, {{x, 0}}, 0);
  SugarAutomatonNewEdge(a, q[4], {q[5]}, {{x, 0}}, 0);
  SugarAutomatonNewEdge(a, q[6], {q[5]}, {{c, 0}}, 0);
  a->accepting = {q[5]};
  SugarSimRel rel = SugarAutomatonComputeSimRel(a);
  auto has = [&](SugarNode *s, SugarNode *t) {
    for (const SugarSimPair &p : rel)
      if (p.first == s && p.second == t) return true;
    return false;
  };
  EXPECT_TRUE(has(q[2], q[1]));
  EXPECT_FALSE(has(q[1], q[2]));
  EXPECT_TRUE(has(q[4], q[3]));
  EXPECT_FALSE(has(q[3], q[4]));
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, PrunedToNothing)
{
  Sugar_Automaton_ptr a = make(2);
  SugarAutomatonNewEdge(a, q[0], {q[1]}, {{sym(a, "a"), 0}}, 0);
  SugarAutomatonPruneLocs(a);
  ASSERT_EQ(a->nodes.size(), 2u);
  ASSERT_EQ(a->edges.size(), 1u);
  EXPECT_TRUE(a->accepting.empty());
  SugarNode *start = a->nodes.front(), *end = a->nodes.back();
  EXPECT_EQ(a->initial, (SugarTermArray{{start}}));
  EXPECT_EQ(a->edges.front()->source, start);
  EXPECT_EQ(a->edges.front()->targets, (SugarTerm{end}));
  EXPECT_EQ(label_text(a->edges.front()->label), "TRUE");
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, DumpsAtEveryLevelAndCompactText)
{
  FILE *out = fw.capture_output();
  ASSERT_NE(out, nullptr);
  Sugar_Automaton_ptr a = SugarAutomatonIdentifier("p", 0, 0);
  SugarNode *q0 = a->nodes.front(), *q1 = a->nodes.back();
  const std::string s0 = "(" + std::to_string(q0->serial) + ")", s1 = "(" + std::to_string(q1->serial) + ")";
  const std::string dashes = "-----------------------------------------------\n";
  const std::string head = "\nAutomaton:\n" + dashes + dashes;
  const std::string stats =
      "\nNumber of states:         2\nNumber of symbols:        1\nNumber of arcs:           1\n"
      "Number of initial states: {1}\nNumber of accept states:  1\n\n";
  const std::string arcs = "\nArcs:\n -> q0" + s0 + "\n    q0 -> q1  Label: 'p'\n\nAccept States:\n  {q1" + s1 + "}\n";
  const std::string states = "\nStates:\n  q0:   IN 0 / OUT 1 " + s0 + "\n  q1:   IN 1 / OUT 0 " + s1 + "\n";
  const std::vector<std::string> want = {head, head + stats, head + arcs + stats, head + states + arcs + stats};
  size_t seen = 0;
  for (int level = 0; level <= 3; ++level) {
    Sugar_AutomatonPrint(a, fw.streams(), level);
    fflush(out);
    const std::string all = qorvy_test::FrameworkEnv::read_file(out);
    EXPECT_EQ(all.substr(seen), want[level]) << "level " << level;
    seen = all.size();
  }
  Sugar_AutomatonPrint(nullptr, fw.streams(), 3);
  fflush(out);
  EXPECT_EQ(qorvy_test::FrameworkEnv::read_file(out).size(), seen);
  a->name = new std::string("phi");
  Sugar_AutomatonPrint(a, fw.streams(), 0);
  fflush(out);
  EXPECT_EQ(qorvy_test::FrameworkEnv::read_file(out).substr(seen), "\nAutomaton:\n" + dashes + "Name: phi \n" + dashes);
  seen = qorvy_test::FrameworkEnv::read_file(out).size();

  char *buf = nullptr;
  size_t len = 0;
  FILE *mem = open_memstream(&buf, &len);
  Sugar_AutomatonTamrixPrint(mem, a);
  Sugar_AutomatonTamrixPrint(mem, nullptr);
  fclose(mem);
  EXPECT_EQ(std::string(buf, len), "\n -> q0\nq0 -> q1\t\t Label \"p\"\nAcceptStates  q1\n");
  free(buf);
  Sugar_AutomatonFree(a);
}

TEST_F(Graph, CompactTextOfAConjunction)
{
  Sugar_Automaton_ptr a = make(3);
  a->initial = {{q[0], q[1]}};
  SugarAutomatonNewEdge(a, q[0], {q[1], q[2]}, {{sym(a, "a"), 1}, {nullptr, 0}}, 0);
  a->accepting = {q[1], q[2]};
  char *buf = nullptr;
  size_t len = 0;
  FILE *mem = open_memstream(&buf, &len);
  Sugar_AutomatonTamrixPrint(mem, a);
  fclose(mem);
  EXPECT_EQ(std::string(buf, len), "\n -> q0  &  q1\nq0 -> q1,q2\t\t Label \"!aTRUE\"\nAcceptStates  q1,q2\n");
  free(buf);
  Sugar_AutomatonFree(a);
}

// Random automata over a and b for the relation and the whole reduction: up
// to n nodes, edges to one or two targets (or none), labels of up to two
// literals, some of them contradictory.
class RandomGraph : public Graph {
 protected:
  Sugar_Automaton_ptr random_automaton(std::mt19937 &rng, int n)
  {
    q.clear();
    Sugar_Automaton_ptr a = make(n);
    const char *atoms[] = {sym(a, "a"), sym(a, "b")};
    auto literal = [&]() { return SugarLiteral{atoms[rng() % 2], (int)(rng() % 2)}; };
    for (int i = 0; i < n; ++i) {
      const int edges = (int)(rng() % 4);
      for (int k = 0; k < edges; ++k) {
        SugarLabel label;
        switch (rng() % 4) {
          case 0: label = {{nullptr, 0}}; break;
          case 1: label = {literal()}; break;
          default: label = {literal(), literal()}; break;
        }
        SugarTerm targets;
        const int count = rng() % 8 == 0 ? 0 : 1 + (int)(rng() % 2);
        for (int t = 0; t < count; ++t) targets.push_back(q[rng() % n]);
        SugarAutomatonNewEdge(a, q[i], targets, label, 0);
      }
      if (rng() % 3 == 0) a->accepting.push_back(q[i]);
    }
    if (rng() % 3 == 0) a->initial.push_back(SugarTerm{q[rng() % n], q[rng() % n]});
    return a;
  }
  // The relation by its definition, in the order its pairs are found: passes
  // over every pair of nodes until one adds nothing. A label is weaker when
  // its literals are among the other's.
  std::vector<std::pair<SugarNode *, SugarNode *>> by_passes(Sugar_Automaton_ptr a)
  {
    std::vector<SugarNode *> nodes(a->nodes.begin(), a->nodes.end());
    auto accepting = [&](SugarNode *x) {
      return std::find(a->accepting.begin(), a->accepting.end(), x) != a->accepting.end();
    };
    auto literals = [](SugarCube l) {
      std::set<std::pair<std::string, int>> out;
      if (l.size() == 1 && l[0].atom == nullptr && l[0].negated == 0) return out;
      for (const SugarLiteral &x : l) out.insert({x.atom == nullptr ? "" : x.atom, x.negated});
      return out;
    };
    std::set<std::pair<SugarNode *, SugarNode *>> rel;
    std::vector<std::pair<SugarNode *, SugarNode *>> order;
    auto holds = [&](SugarNode *x, SugarNode *y) { return x == y || rel.count({x, y}) != 0; };
    auto matches = [&](SugarEdge *ea, SugarEdge *eb) {
      const auto la = literals(ea->label), lb = literals(eb->label);
      if (!std::includes(lb.begin(), lb.end(), la.begin(), la.end())) return false;
      for (SugarNode *ta : ea->targets) {
        bool found = false;
        for (SugarNode *tb : eb->targets) found = found || holds(ta, tb);
        if (!found) return false;
      }
      return true;
    };
    for (bool added = true; added;) {
      added = false;
      for (SugarNode *x : nodes)
        for (SugarNode *y : nodes) {
          if (x == y || rel.count({x, y}) != 0 || (accepting(y) && !accepting(x))) continue;
          bool all = true;
          for (SugarEdge *eb : y->out_edges) {
            bool found = false;
            for (SugarEdge *ea : x->out_edges) found = found || matches(ea, eb);
            all = all && found;
          }
          if (all) {
            rel.insert({x, y});
            order.push_back({x, y});
            added = true;
          }
        }
    }
    return order;
  }
  // Whether r accepts each word over the four letters of a and b up to
  // max_len, shortest first and by letters within a length (word k's
  // configurations are its prefix's stepped once).
  std::vector<bool> accepts_words(const Runner &r, size_t max_len)
  {
    std::vector<std::set<std::vector<int>>> configs{r.start};
    std::vector<size_t> length{0};
    for (size_t k = 0; k < configs.size(); ++k)
      if (length[k] < max_len)
        for (unsigned x = 0; x < 4; ++x) {
          configs.push_back(step(r, configs[k], x));
          length.push_back(length[k] + 1);
        }
    std::vector<bool> out;
    for (const auto &c : configs) out.push_back(accepts(r, c));
    return out;
  }
};

TEST_F(RandomGraph, SimulationIsTheLeastFixpointAndSound)
{
  std::mt19937 rng(1111);
  for (int round = 0; round < 200; ++round) {
    Sugar_Automaton_ptr a = random_automaton(rng, 2 + round % 9);
    const SugarSimRel rel = SugarAutomatonComputeSimRel(a);
    std::vector<std::pair<SugarNode *, SugarNode *>> got;
    for (const SugarSimPair &p : rel) got.push_back({p.first, p.second});
    ASSERT_EQ(got, by_passes(a)) << "round " << round;  // same pairs, in the same order
    // x simulating y accepts every word y accepts, from that node alone.
    Runner r = runner(a);
    for (const auto &[x, y] : got) {
      Runner from_x = r, from_y = r;
      from_x.start = {{r.index.at(x)}};
      from_y.start = {{r.index.at(y)}};
      const std::vector<bool> by_x = accepts_words(from_x, 3), by_y = accepts_words(from_y, 3);
      for (size_t k = 0; k < by_y.size(); ++k)
        if (by_y[k]) {
          ASSERT_TRUE(by_x[k]) << "round " << round << ", word " << k;
        }
    }
    Sugar_AutomatonFree(a);
  }
}

TEST_F(RandomGraph, ReductionKeepsTheWords)
{
  std::mt19937 rng(1112);
  for (int round = 0; round < 200; ++round) {
    Sugar_Automaton_ptr a = random_automaton(rng, 2 + round % 9);
    const std::vector<bool> before = accepts_words(runner(a), 4);
    const size_t nodes = a->nodes.size();
    SugarAutomatonPruneLocs(a);
    const bool empty = std::find(before.begin(), before.end(), true) == before.end();
    // Only the canonical automaton of the empty language may have more nodes.
    if (!(empty && a->accepting.empty() && a->nodes.size() == 2)) {
      EXPECT_LE(a->nodes.size(), nodes);
    }
    const std::vector<bool> after = accepts_words(runner(a), 4);
    for (size_t k = 0; k < after.size(); ++k)
      ASSERT_EQ(after[k], before[k]) << "round " << round << ", word " << k;
    Sugar_AutomatonFree(a);
  }
}

// A search stopped by its budget keeps the first pairs of the full relation
// in their order (each sound by the test above), and a reduction that merges
// only those keeps the words. Budgets from none to past the whole search.
TEST_F(RandomGraph, SimulationStoppedByItsBudgetIsAPrefixAndKeepsTheWords)
{
  std::mt19937 rng(1113);
  size_t proper = 0;  // budgets that stopped the search after some pair
  for (int round = 0; round < 150; ++round) {
    for (size_t budget : {0, 1, 2, 3, 5, 8, 13, 40, 200}) {
      std::mt19937 shape(5000 + round);
      Sugar_Automaton_ptr a = random_automaton(shape, 2 + round % 9);
      std::vector<std::pair<SugarNode *, SugarNode *>> full, part;
      for (const SugarSimPair &p : SugarAutomatonComputeSimRel(a)) full.push_back({p.first, p.second});
      for (const SugarSimPair &p : SugarAutomatonComputeSimRel(a, budget)) part.push_back({p.first, p.second});
      ASSERT_LE(part.size(), full.size()) << "round " << round << ", budget " << budget;
      ASSERT_TRUE(std::equal(part.begin(), part.end(), full.begin())) << "round " << round << ", budget " << budget;
      if (!part.empty() && part.size() < full.size()) ++proper;
      const std::vector<bool> before = accepts_words(runner(a), 4);
      SugarAutomatonPruneLocsWithin(a, budget);
      const std::vector<bool> after = accepts_words(runner(a), 4);
      for (size_t k = 0; k < after.size(); ++k)
        ASSERT_EQ(after[k], before[k]) << "round " << round << ", budget " << budget << ", word " << k;
      Sugar_AutomatonFree(a);
    }
  }
  EXPECT_GT(proper, 50u);
}

// Releasing edges together leaves every list (the automaton's edges, each
// node's in- and out-edges, repeats of a target included) as releasing them
// one by one does, in the same order; a repeat in the array counts once.
TEST_F(RandomGraph, EdgesReleasedTogetherAsOneByOne)
{
  // Lists as edge numbers in the automaton's edge order, node by node.
  auto shape = [this](Sugar_Automaton_ptr a) {
    std::map<const SugarEdge *, size_t> number;
    std::string s;
    for (SugarEdge *e : a->edges) {
      number.emplace(e, number.size());
      s += std::to_string(e->source->id) + ">";
      for (SugarNode *t : e->targets) s += std::to_string(t->id) + ",";
      s += label_text(e->label) + ";";
    }
    for (SugarNode *n : a->nodes) {
      s += "\n" + std::to_string(n->id) + " in";
      for (SugarEdge *e : n->in_edges) s += " " + std::to_string(number.at(e));
      s += " out";
      for (SugarEdge *e : n->out_edges) s += " " + std::to_string(number.at(e));
    }
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    std::mt19937 rng_one(3000 + round), rng_all(3000 + round);
    Sugar_Automaton_ptr one = random_automaton(rng_one, 2 + round % 12);
    Sugar_Automaton_ptr all = random_automaton(rng_all, 2 + round % 12);
    ASSERT_EQ(shape(one), shape(all));
    std::vector<SugarEdge *> edges_one(one->edges.begin(), one->edges.end());
    std::vector<SugarEdge *> edges_all(all->edges.begin(), all->edges.end());
    std::vector<SugarEdge *> batch;
    std::vector<bool> taken(edges_one.size(), false);
    for (size_t k = 0; k < edges_one.size(); ++k) {
      if (rng_one() % 2 == 0) continue;
      const size_t pick = rng_one() % edges_one.size();
      batch.push_back(edges_all[pick]);
      if (rng_one() % 4 == 0) batch.push_back(edges_all[pick]);
      if (!taken[pick]) SugarAutomatonFreeEdge(edges_one[pick]);
      taken[pick] = true;
    }
    SugarAutomatonFreeEdges(batch);
    EXPECT_EQ(shape(one), shape(all)) << "round " << round;
    Sugar_AutomatonFree(one);
    Sugar_AutomatonFree(all);
  }
}

// Edges live in blocks of their automaton's store: records and target
// slices are handed over when one automaton moves into another, released
// records are taken again, and labels are shared per distinct cube. Every
// edge must keep what it was given through all of that, and the lists of
// the nodes must stay those of the edges. Each edge is checked against a
// description of its own, written when it was made.
TEST_F(Graph, EdgesKeepWhatTheyWereGivenThroughMovesAndReuse)
{
  struct Want {
    SugarNode *source;
    SugarTerm targets;
    std::string label;
  };
  const char *texts[] = {"a", "b", "c"};
  std::mt19937 rng(7);
  auto add_edges = [&](Sugar_Automaton_ptr a, const std::vector<SugarNode *> &nodes, size_t count,
                       std::map<SugarEdge *, Want> &want) {
    for (size_t k = 0; k < count; ++k) {
      SugarLabel label;
      for (size_t lits = rng() % 3; lits > 0; --lits)
        label.push_back({sym(a, texts[rng() % 3]), (int)(rng() % 2)});
      SugarTerm targets;
      for (size_t t = 1 + rng() % 3; t > 0; --t) targets.push_back(nodes[rng() % nodes.size()]);
      SugarNode *source = nodes[rng() % nodes.size()];
      SugarEdge *e = SugarAutomatonNewEdge(a, source, targets, label, 0);
      ASSERT_NE(e, nullptr);
      want[e] = {source, targets, label.empty() ? "TRUE" : label_text(label)};
    }
  };
  // left's store empty or not at the move; right's blocks full or not.
  for (const auto &[left_edges, right_edges] : {std::pair<size_t, size_t>{0, 700}, {300, 256}, {5, 0}}) {
    std::map<SugarEdge *, Want> want;
    Sugar_Automaton_ptr left = Sugar_AutomatonCreate();
    Sugar_Automaton_ptr right = Sugar_AutomatonCreate();
    std::vector<SugarNode *> ln, rn;
    for (int i = 0; i < 6; ++i) ln.push_back(SugarAutomatonNewNode(left));
    for (int i = 0; i < 9; ++i) rn.push_back(SugarAutomatonNewNode(right));
    sym(right, "c");  // right's texts in another order than left's
    add_edges(left, ln, left_edges, want);
    add_edges(right, rn, right_edges, want);
    // Released node records of both sides, also taken again after the move.
    SugarAutomatonFreeNode(SugarAutomatonNewNode(left));
    SugarAutomatonFreeNode(SugarAutomatonNewNode(right));
    SugarAutomatonFreeNode(SugarAutomatonNewNode(right));
    // Released records of both sides, to be taken again after the move.
    for (Sugar_Automaton_ptr a : {left, right}) {
      std::vector<SugarEdge *> all(a->edges.begin(), a->edges.end());
      for (size_t k = 0; k < all.size(); k += 3) {
        SugarAutomatonFreeEdge(all[k]);
        want.erase(all[k]);
      }
    }
    SugarAutomatonMoveRightToLeft(left, right);
    std::vector<SugarNode *> nodes = ln;
    nodes.insert(nodes.end(), rn.begin(), rn.end());
    for (int i = 0; i < 300; ++i) nodes.push_back(SugarAutomatonNewNode(left));
    EXPECT_EQ(std::vector<SugarNode *>(left->nodes.begin(), left->nodes.end()), nodes);
    EXPECT_EQ(left->nodes.size(), nodes.size());
    std::set<int> ids;
    for (SugarNode *n : nodes) {
      EXPECT_EQ(n->owner, left);
      ids.insert(n->id);
    }
    EXPECT_EQ(ids.size(), nodes.size());
    add_edges(left, nodes, 1500, want);
    // Labels rewritten in place must not reach another edge of the same cube.
    std::vector<SugarEdge *> all(left->edges.begin(), left->edges.end());
    for (size_t k = 0; k < all.size(); k += 5) {
      SugarLabel l{{sym(left, "b"), 1}, {sym(left, "a"), 0}};
      SugarAutomatonSetLabel(left, all[k], l);
      want[all[k]].label = "!b&a";
    }
    std::set<const char *> own;
    for (const std::string &s : left->symbols) own.insert(s.c_str());
    size_t listed = 0;
    std::map<const SugarEdge *, int> in_count;
    for (SugarEdge *e : left->edges) {
      ++listed;
      ASSERT_EQ(want.count(e), 1u);
      const Want &w = want.at(e);
      EXPECT_EQ(e->source, w.source);
      EXPECT_EQ(e->targets.vec(), w.targets);
      EXPECT_EQ(label_text(e->label), w.label);
      for (const SugarLiteral &l : e->label) EXPECT_TRUE(l.atom == nullptr || own.count(l.atom) == 1);
      EXPECT_EQ(std::count(e->source->out_edges.begin(), e->source->out_edges.end(), e), 1);
      in_count[e] = (int)e->targets.size();
    }
    EXPECT_EQ(listed, want.size());
    EXPECT_EQ(left->edges.size(), want.size());
    for (SugarNode *n : nodes)
      for (SugarEdge *e : n->in_edges) EXPECT_EQ(want.count(e), 1u);
    size_t ins = 0, targets = 0;
    for (SugarNode *n : nodes) ins += n->in_edges.size();
    for (const auto &[e, c] : in_count) targets += (size_t)c;
    EXPECT_EQ(ins, targets);
    Sugar_AutomatonFree(left);
  }
}

// Where the simulation stops at its budget, nodes of one future still merge
// (each into the largest id of its kind): two like cycles, which the least
// fixpoint never pairs at any budget, and two long like chains, whose pairs
// lie far past a small budget. The words stay.
TEST_F(Graph, NodesOfOneFutureMergeWhereTheSimulationStops)
{
  {
    Sugar_Automaton_ptr a = make(5);
    const char *x = sym(a, "a");
    SugarAutomatonNewEdge(a, q[0], {q[1]}, {{x, 0}}, 0);
    SugarAutomatonNewEdge(a, q[0], {q[2]}, {{x, 1}}, 0);
    SugarAutomatonNewEdge(a, q[1], {q[3]}, {{x, 0}}, 0);
    SugarAutomatonNewEdge(a, q[3], {q[1]}, {{x, 0}}, 0);
    SugarAutomatonNewEdge(a, q[2], {q[4]}, {{x, 0}}, 0);
    SugarAutomatonNewEdge(a, q[4], {q[2]}, {{x, 0}}, 0);
    a->accepting = {q[1], q[2]};
    std::vector<std::vector<unsigned>> words;
    for (unsigned first : {0u, 1u, 2u, 3u})
      for (size_t len = 0; len < 6; ++len) {
        words.push_back(std::vector<unsigned>(len + 1, 1u));
        words.back()[0] = first;
      }
    std::vector<bool> before;
    for (const auto &w : words) before.push_back(accepts_word(a, w));
    SugarAutomatonPruneLocsWithin(a, 1);
    EXPECT_FALSE(alive(a, q[1]));
    EXPECT_FALSE(alive(a, q[3]));
    EXPECT_TRUE(alive(a, q[2]));
    EXPECT_TRUE(alive(a, q[4]));
    EXPECT_EQ(a->nodes.size(), 3u);
    for (size_t k = 0; k < words.size(); ++k) EXPECT_EQ(accepts_word(a, words[k]), before[k]) << k;
    Sugar_AutomatonFree(a);
  }
  {
    const int length = 600;
    Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
    std::vector<SugarNode *> first, second;
    two_chains(a, length, first, second);
    SugarAutomatonPruneLocsWithin(a, 10);
    expect_one_chain(a, length, second[0]);
    Sugar_AutomatonFree(a);
  }
}

// Two chains of a's, each accepting after n - 1 letters: the k-th nodes of the
// chains simulate each other and nothing else holds, so the reduction keeps
// one chain. Large enough for the relation's pair table to be hashed; a run
// of released nodes before makes the ids sparse.
TEST_F(Graph, SimulationOfLongChains)
{
  for (const auto &[length, released] : {std::pair<int, int>{1100, 0}, {30, 5000}}) {
    Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
    for (int i = 0; i < released; ++i) SugarAutomatonFreeNode(SugarAutomatonNewNode(a));
    std::vector<SugarNode *> first, second;
    two_chains(a, length, first, second);
    std::set<std::pair<SugarNode *, SugarNode *>> want, got;
    for (int i = 0; i < length; ++i) {
      want.insert({first[i], second[i]});
      want.insert({second[i], first[i]});
    }
    for (const SugarSimPair &p : SugarAutomatonComputeSimRel(a)) got.insert({p.first, p.second});
    EXPECT_EQ(got, want) << length;
    SugarAutomatonPruneLocs(a);
    expect_one_chain(a, length, second[0]);
    Sugar_AutomatonFree(a);
  }
}

}  // namespace
}  // namespace sugar_test
