// Breakpoint expansion of alternating automata, determinisation over the
// expansion, completion and the finite-word complement.
#include "addons/sugar/sugarExpand.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/sugar/sugarSfts.h"

namespace {

// Small sets of nodes kept as plain vectors: has() tests membership before an insert, and by_id
// sorts them before they are turned into a state name.
typedef std::vector<SugarNode *> Nodes;

bool by_id(const SugarNode *p, const SugarNode *q) { return p->id < q->id; }

bool has(const Nodes &v, const SugarNode *x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Compares atoms by their text, not by pointer. A null atom marks a constant, so it equals only
// another null atom with the same negated value.
bool same_literal(const SugarLiteral &a, const SugarLiteral &b)
{
  if (a.negated != b.negated) return false;
  if (a.atom == nullptr || b.atom == nullptr) return a.atom == b.atom;
  return std::strcmp(a.atom, b.atom) == 0;
}

bool is_true_literal(const SugarLiteral &l) { return l.atom == nullptr && l.negated == 0; }

// Every literal of small occurs in big, by one forward scan of big; both are
// sorted by compareLabelNew. A constant of big matches nothing.
bool literals_within(SugarCube small, SugarCube big)
{
  // A cheap rejection: small would need more distinct literals than big can offer.
  if (small.size() > big.size()) return false;
  // The true label asks for nothing, so it lies within every non-empty label.
  if (small.size() == 1 && is_true_literal(small[0])) return true;
  size_t j = 0;
  for (const SugarLiteral &l : small) {
    while (j < big.size() && !(big[j].atom != nullptr && same_literal(big[j], l))) ++j;
    if (j == big.size()) return false;
    ++j;
  }
  return true;
}

// The name is the identity of a state, so callers sort both sets by id first; {1,5} and {5,1}
// would otherwise give two states. The bar keeps obligations apart from the others, so moving a
// node across it changes the name.
std::string state_name(const Nodes &a, const Nodes &b)
{
  std::string s = "NODE";
  for (SugarNode *x : a) s += "_" + std::to_string(x->id);
  s += "_|";
  for (SugarNode *x : b) s += "_" + std::to_string(x->id);
  return s;
}

// Builds the expansion from the initial terms with a work stack. expand() picks one out-edge for
// each node of a state and hands every combination to choice(), which merges the labels, splits
// the targets into owed and other nodes, shrinks both sets by simulation and adds one edge.
// make(), drop_state() and choice() must keep states, by_name, work and out->accepting in step,
// since a freed node left in one of them would be used again.
struct Expansion {
  Sugar_Automaton_ptr in;
  Sugar_Automaton_ptr out;
  std::set<const SugarNode *> accepting;
  std::set<const SugarNode *> transient;
  std::set<std::pair<const SugarNode *, const SugarNode *>> sim;  // (x, y): x simulates y

  // An accepting state holds all its nodes in work_set and none in work_groups: the obligations
  // were just met, so the next round starts with every node owed. In other states work_set is what
  // is still owed.
  struct State {
    Nodes work_set;
    Nodes work_groups;
    std::string name;
    bool accepting = false;
  };
  std::unordered_map<const SugarNode *, State> states;
  std::unordered_map<std::string, std::vector<SugarNode *>> by_name;  // creation order
  std::vector<SugarNode *> work;

  // Reads as "y being asked makes x redundant": x simulates y, so what y accepts x accepts too.
  bool R(const SugarNode *x, const SugarNode *y) const { return sim.count({x, y}) != 0; }
  // A target of this kind discharges an obligation on arrival: it goes to the others even when its
  // source was owed.
  bool final_kind(const SugarNode *x) const { return accepting.count(x) != 0 || transient.count(x) != 0; }

  // Registers a new state everywhere at once and queues it for expansion. It doesn't look the name
  // up, so a caller that wants reuse searches by_name first; run() does not, and two equal initial
  // terms get two states.
  SugarNode *make(Nodes a, Nodes b, const std::string &name)
  {
    SugarNode *n = SugarAutomatonNewNode(out);
    State &s = states[n];
    s.name = name;
    // No obligation left is the breakpoint: the state accepts and the others become the new
    // obligations. With a = {} and b = {1,5}, work_set is {1,5} and work_groups is empty, while
    // the name keeps the form NODE_|_1_5.
    if (a.empty()) {
      out->accepting.push_back(n);
      s.accepting = true;
      s.work_set = std::move(b);
      s.work_groups = std::move(a);
    } else {
      s.work_set = std::move(a);
      s.work_groups = std::move(b);
    }
    by_name[name].push_back(n);
    work.push_back(n);
    return n;
  }

  // T asks no more than the pair (ws, wg) with the exact or the simulation form.
  bool asks_no_more(const State &t, const Nodes &ws, const Nodes &wg) const
  {
    // The exact form needs a non-empty work_groups; a state without others has to pass the
    // simulation form below.
    bool exact = !t.work_groups.empty();
    for (SugarNode *x : t.work_set) exact = exact && has(ws, x);
    for (SugarNode *x : t.work_groups) exact = exact && (has(ws, x) || has(wg, x));
    if (exact) return true;
    if (t.work_set.empty()) return false;
    // Each obligation of T must be implied by an obligation of the pair. One implied only by a
    // node of wg doesn't count, since that node is not owed.
    for (SugarNode *x : t.work_set) {
      bool found = false;
      for (SugarNode *y : ws) found = found || R(x, y);
      if (!found) return false;
    }
    // For the others of T the implying node may come from either set.
    for (SugarNode *x : t.work_groups) {
      bool found = false;
      for (SugarNode *y : ws) found = found || R(x, y);
      for (SugarNode *y : wg) found = found || R(x, y);
      if (!found) return false;
    }
    return true;
  }

  // Every node of the expansion is made by make(), which keeps the flag.
  bool is_accepting_state(const SugarNode *n) const
  {
    auto it = states.find(n);
    return it != states.end() && it->second.accepting;
  }

  bool is_initial_node(const SugarNode *n) const
  {
    for (const SugarTerm &t : out->initial)
      if (!t.empty() && t[0] == n) return true;
    return false;
  }

  void drop_state(SugarNode *n)
  {
    // A dropped state may still be waiting for expansion; popping it later would read a freed
    // node.
    work.erase(std::remove(work.begin(), work.end(), n), work.end());
    out->accepting.erase(std::remove(out->accepting.begin(), out->accepting.end(), n), out->accepting.end());
    auto it = states.find(n);
    // The name is read through the iterator, so this comes before the erase from states. The
    // vector may be left empty in by_name, which is why choice() tests for that after a successful
    // find.
    std::vector<SugarNode *> &same = by_name[it->second.name];
    same.erase(std::remove(same.begin(), same.end(), n), same.end());
    states.erase(it);
    SugarAutomatonFreeNode(n);
  }

  void choice(SugarNode *N, const std::vector<SugarEdge *> &chosen)
  {
    // a. The label.
    SugarLabel L;
    // The edges are taken together, so the new label is the conjunction of theirs.
    for (SugarEdge *e : chosen) L.insert(L.end(), e->label.begin(), e->label.end());
    // Sorting brings equal literals and both polarities of one atom side by side, which the unique
    // step, the contradiction test and literals_within() depend on.
    std::stable_sort(L.begin(), L.end(),
                     [](const SugarLiteral &x, const SugarLiteral &y) { return compareLabelNew(x, y) < 0; });
    L.erase(std::unique(L.begin(), L.end(), same_literal), L.end());
    // An empty conjunction is written as the true constant, so labels in the expansion have at
    // least one literal.
    if (L.empty()) L.push_back({nullptr, 0});
    if (L[0].atom == nullptr && L[0].negated == 1) return;
    if (is_true_literal(L[0]) && L.size() > 1) L.erase(L.begin());
    // Duplicates are gone, so two neighbours with the same atom differ in polarity: a and not a
    // can't both hold and no edge is made.
    for (size_t i = 1; i < L.size(); ++i)
      if (L[i].atom != nullptr && L[i - 1].atom != nullptr && std::strcmp(L[i].atom, L[i - 1].atom) == 0) return;
    // b. Targets.
    const State &ns = states[N];
    Nodes A, B;
    for (SugarEdge *e : chosen) {
      // A target inherits the debt of its source. From an accepting state every source is in
      // work_set, so every target starts as owed unless it is of final kind.
      const bool owed = has(ns.work_set, e->source);
      for (SugarNode *t : e->targets) {
        Nodes &into = (owed && !final_kind(t)) ? A : B;
        if (!has(into, t)) into.push_back(t);
      }
    }
    // c. Obligations implied by other obligations.
    std::vector<char> gone(A.size(), 0);
    // The test of gone[j] keeps one node of a pair that simulate each other. For A = {3,5} related
    // both ways, 3 is dropped because of 5, then 5 stays because 3 is already gone.
    for (size_t i = 0; i < A.size(); ++i)
      for (size_t j = 0; j < A.size() && !gone[i]; ++j)
        if (j != i && !gone[j] && R(A[i], A[j])) gone[i] = 1;
    Nodes A2;
    for (size_t i = 0; i < A.size(); ++i)
      if (!gone[i]) A2.push_back(A[i]);
    // d. Others implied by an obligation or by another other.
    std::vector<char> bgone(B.size(), 0);
    for (size_t i = 0; i < B.size(); ++i) {
      // A node both owed and not owed is kept as owed, the stronger demand.
      if (has(A2, B[i])) bgone[i] = 1;
      for (SugarNode *a : A2)
        if (!bgone[i] && R(B[i], a)) bgone[i] = 1;
      for (size_t j = 0; j < B.size() && !bgone[i]; ++j)
        if (j != i && !bgone[j] && R(B[i], B[j])) bgone[i] = 1;
    }
    Nodes B2;
    for (size_t i = 0; i < B.size(); ++i)
      if (!bgone[i]) B2.push_back(B[i]);
    // Sorted so that equal sets give the same name in the lookup below.
    std::sort(A2.begin(), A2.end(), by_id);
    std::sort(B2.begin(), B2.end(), by_id);
    // e. Covered by a transition already built. A target that is not
    // accepting never stands in for one that is: the accepting one has just
    // met every obligation, which asking for fewer later does not make up for.
    const bool accepting_target = A2.empty();
    for (SugarEdge *e : N->out_edges)
      if (literals_within(e->label, L) && (!accepting_target || is_accepting_state(e->targets[0])) &&
          asks_no_more(states[e->targets[0]], A2, B2))
        return;
    // f. The target state.
    const std::string name = state_name(A2, B2);
    SugarNode *target = nullptr;
    auto found = by_name.find(name);
    // The oldest state still alive with this name is reused, which lets cycles close and bounds
    // the expansion.
    if (found != by_name.end() && !found->second.empty()) target = found->second.front();
    if (target == nullptr) target = make(A2, B2, name);
    // g. The edge.
    SugarLabel label = L;
    // The atoms came from the edges of the input automaton; the new edge gets the pointers that
    // out's own symbol table returns.
    for (SugarLiteral &l : label)
      if (l.atom != nullptr) l.atom = SugarAutomatonInternSymbol(out, l.atom);
    SugarEdge *E = SugarAutomatonNewEdge(out, N, SugarTerm{target}, label, 1);
    if (E == nullptr) return;
    // h. Transitions the new one covers.
    const State &te = states[target];
    // The mirror of step e, with the same rule that a non-accepting target can't replace an
    // accepting one.
    const bool target_accepting = te.accepting;
    // Edges are gathered first and freed afterwards, so the walk over N->out_edges isn't disturbed
    // by the frees.
    std::vector<SugarEdge *> covered;
    for (SugarEdge *e : N->out_edges) {
      if (e == E) continue;
      if (e->label.size() < L.size() || !literals_within(E->label, e->label)) continue;
      if (!target_accepting && is_accepting_state(e->targets[0])) continue;
      const State &other = states[e->targets[0]];
      if (asks_no_more(te, other.work_set, other.work_groups)) covered.push_back(e);
    }
    for (SugarEdge *e : covered) {
      SugarNode *t = e->targets[0];
      // The edge goes first, because only then does in_edges show whether another edge still leads
      // to t. The new target can't be dropped here, as E enters it.
      SugarAutomatonFreeEdge(e);
      // The state under expansion stays: its edges are being built.
      if (t != N && t->in_edges.empty() && !is_initial_node(t)) drop_state(t);
    }
  }

  void expand(SugarNode *N)
  {
    const State &ns = states[N];
    Nodes S = ns.work_set;
    for (SugarNode *x : ns.work_groups)
      if (!has(S, x)) S.push_back(x);
    // The conjunction of no nodes holds on every word.
    if (S.empty()) {
      SugarAutomatonNewEdgeLoop(out, N);
      return;
    }
    // One node without a way forward blocks the whole conjunction, so the state gets no edges. It
    // also guarantees bounds of at least 1 for the counter.
    for (SugarNode *x : S)
      if (x->out_edges.empty()) return;
    std::vector<int> pos(S.size(), 0), bound(S.size());
    for (size_t i = 0; i < S.size(); ++i) bound[i] = (int)S[i]->out_edges.size();
    std::vector<SugarEdge *> chosen(S.size());
    // Visits the product of the choices: nodes with 2 and 3 edges give six calls, with positions
    // (0,0), (1,0), (0,1), (1,1), (0,2), (1,2), before the counter wraps and ends the loop.
    do {
      for (size_t i = 0; i < S.size(); ++i) chosen[i] = S[i]->out_edges[pos[i]];
      choice(N, chosen);
    } while (counter_array_incr(pos.data(), bound.data(), (int)S.size()) == 0);
  }

  void run(std::vector<std::string> *names)
  {
    for (const std::string &s : in->symbols) SugarAutomatonInternSymbol(out, s.c_str());
    for (SugarNode *x : in->accepting) accepting.insert(x);
    SugarSccClasses *c = SugarAutomatonFindSCCs(in);
    // Keeps just the nodes that the accepting array doesn't list; final_kind() treats both sets
    // alike.
    for (SugarNode *x : c->weak_accepting)
      if (accepting.count(x) == 0) transient.insert(x);
    delete c;
    for (const SugarSimPair &p : SugarAutomatonComputeSimRel(in)) sim.insert({p.first, p.second});
    for (const SugarTerm &term : in->initial) {
      Nodes A, B;
      for (SugarNode *x : term) {
        Nodes &into = final_kind(x) ? B : A;
        if (!has(into, x)) into.push_back(x);
      }
      std::sort(A.begin(), A.end(), by_id);
      std::sort(B.begin(), B.end(), by_id);
      const std::string name = state_name(A, B);
      SugarNode *n = make(A, B, name);
      out->initial.push_back(SugarTerm{n});
    }
    while (!work.empty()) {
      SugarNode *N = work.back();
      work.pop_back();
      expand(N);
    }
    if (names != nullptr) {
      // Sized by next_id, not by the number of states, so ids of dropped states keep an empty
      // name.
      names->assign(out->next_id, std::string());
      for (const auto &[n, s] : states) (*names)[n->id] = s.name;
    }
    for (SugarNode *n : in->nodes) n->aux = nullptr;
  }
};

bool accepting_in(Sugar_Automaton_ptr a, const SugarNode *x) { return SugarAutomatonLocIsAccepting(a, x) != 0; }

bool is_false_label(SugarCube l) { return l.size() == 1 && l[0].atom == nullptr && l[0].negated == 1; }

}  // namespace

int SugarAutomatonLocIsAccepting(Sugar_Automaton_ptr a, const SugarNode *node)
{
  return std::find(a->accepting.begin(), a->accepting.end(), node) != a->accepting.end() ? 1 : 0;
}

int counter_array_incr(int *counters, const int *bounds, int digits)
{
  // The increment enters as a carry into digit 0. With counters {1,0} and bounds {2,3}, digit 0
  // reaches 2, resets to 0 and carries, and digit 1 becomes 1; the result is 0, as no carry is
  // left.
  int carry = 1;
  for (int i = 0; i < digits; ++i) {
    const int sum = counters[i] + carry;
    if (sum < bounds[i]) {
      counters[i] = sum;
      carry = 0;
    } else {
      counters[i] = 0;
      carry = 1;
    }
  }
  return carry;
}

Sugar_Automaton_ptr Sugar_AutomatonExpand(Sugar_Automaton_ptr a, std::vector<std::string> *names)
{
  Expansion x;
  x.in = a;
  x.out = Sugar_AutomatonCreate();
  x.run(names);
  return x.out;
}

// Subset construction with a queue. E is a private intermediate, freed before the return, so D
// must keep nothing that points into it.
Sugar_Automaton_ptr Sugar_AutomatonDeterministic(Sugar_Automaton_ptr a, std::vector<std::string> *names)
{
  Sugar_Automaton_ptr E = Sugar_AutomatonExpand(a);
  Sugar_Automaton_ptr D = Sugar_AutomatonCreate();
  for (const std::string &s : E->symbols) SugarAutomatonInternSymbol(D, s.c_str());
  std::unordered_map<std::string, SugarNode *> by_name;
  std::unordered_map<const SugarNode *, Nodes> sets;
  std::deque<SugarNode *> work;
  if (names != nullptr) names->clear();
  // Returns the state of a set, creating and queueing it on first sight. Sorting and removing
  // duplicates make the name canonical, so the same members in another order find the same state.
  auto find_or_make = [&](Nodes set) -> SugarNode * {
    std::sort(set.begin(), set.end(), by_id);
    set.erase(std::unique(set.begin(), set.end()), set.end());
    std::string name = "NODE";
    for (SugarNode *x : set) name += "_" + std::to_string(x->id);
    auto it = by_name.find(name);
    if (it != by_name.end()) return it->second;
    SugarNode *q = SugarAutomatonNewNode(D);
    bool acc = false;
    for (SugarNode *x : set) acc = acc || accepting_in(E, x);
    if (acc) D->accepting.push_back(q);
    by_name.emplace(name, q);
    if (names != nullptr) {
      if ((int)names->size() <= q->id) names->resize(q->id + 1);
      (*names)[q->id] = name;
    }
    sets[q] = std::move(set);
    work.push_back(q);
    return q;
  };
  Nodes start;
  for (const SugarTerm &t : E->initial)
    if (!t.empty()) start.push_back(t[0]);
  // With no initial term the start set is empty: the state is named NODE, doesn't accept and gets
  // no edges.
  D->initial.push_back(SugarTerm{find_or_make(start)});
  struct Piece {
    SugarLabel label;
    Nodes targets;
  };
  while (!work.empty()) {
    SugarNode *Q = work.front();
    work.pop_front();
    // Moved out and erased before any edge is built, since find_or_make() adds entries to the same
    // map.
    const Nodes S = std::move(sets[Q]);
    sets.erase(Q);
    // Starts with one piece that covers all letters and enables nothing.
    std::vector<Piece> pieces{{SugarLabel{{nullptr, 0}}, {}}};
    for (SugarNode *s : S)
      for (SugarEdge *e : s->out_edges) {
        SugarNode *t = e->targets[0];
        std::vector<Piece> next;
        for (Piece &p : pieces) {
          // Each edge splits each piece. Label a & b to t turns the true piece into a & b with
          // {t}, not a with {} and not b with {}. Afterwards a piece either implies or excludes
          // the edge's label, so pieces that share a letter carry the same targets.
          Piece taken{SugarAutomatonMergeLabelArray(p.label, e->label), p.targets};
          if (!has(taken.targets, t)) taken.targets.push_back(t);
          next.push_back(std::move(taken));
          for (const SugarLiteral &l : e->label)
            next.push_back({SugarAutomatonMergeLabelArray(p.label, SugarLabel{{l.atom, 1 - l.negated}}), p.targets});
        }
        // Pieces with the same literals hold the same targets (the targets of
        // a piece are those its letters enable), so one of them is kept: the
        // count stays below 3^atoms instead of growing with every edge.
        pieces.clear();
        std::set<std::vector<std::pair<std::string, int>>> seen;
        for (Piece &p : next) {
          if (is_false_label(p.label)) continue;
          std::vector<std::pair<std::string, int>> key;
          // The key uses atom text and sorted order, so neither pointers nor the order of merging
          // make two equal pieces look different.
          for (const SugarLiteral &l : p.label) key.emplace_back(l.atom != nullptr ? l.atom : "", l.negated);
          std::sort(key.begin(), key.end());
          if (seen.insert(std::move(key)).second) pieces.push_back(std::move(p));
        }
      }
    for (Piece &p : pieces) {
      // Letters that enable no edge get none here; SugarAutomatonImply adds the way to the sink
      // for callers that need a complete automaton.
      if (p.targets.empty()) continue;
      SugarNode *to = find_or_make(p.targets);
      for (SugarLiteral &l : p.label)
        if (l.atom != nullptr) l.atom = SugarAutomatonInternSymbol(D, l.atom);
      SugarAutomatonNewEdge(D, Q, SugarTerm{to}, p.label, 1);
    }
  }
  Sugar_AutomatonFree(E);
  return D;
}

Sugar_Automaton_ptr SugarAutomatonImply(Sugar_Automaton_ptr a)
{
  // Copied before the sink exists, so the sink gets its own loop but no abort edge to itself.
  const Nodes noted(a->nodes.begin(), a->nodes.end());
  SugarNode *sink = SugarAutomatonNewNode(a);
  SugarAutomatonNewEdgeLoop(a, sink);
  for (SugarNode *n : noted) SugarAutomatonAddAbortEdge(a, n, sink);
  // The sink goes last in the accepting array; SugarAutomatonNegate finds it there with back().
  a->accepting.push_back(sink);
  return a;
}

// Swaps accepting and rejecting states, which gives the complement only because the automaton is
// deterministic and completed.
Sugar_Automaton_ptr SugarAutomatonNegate(Sugar_Automaton_ptr a)
{
  Sugar_Automaton_ptr D = Sugar_AutomatonDeterministic(a);
  // Collected before the completion, while the sink isn't yet among the nodes. If state 0 accepts
  // and state 1 doesn't, flipped is {1} and then gains the sink, where words without a run end.
  SugarTerm flipped;
  for (SugarNode *n : D->nodes)
    if (!accepting_in(D, n)) flipped.push_back(n);
  SugarAutomatonImply(D);
  flipped.push_back(D->accepting.back());
  D->accepting = std::move(flipped);
  SugarAutomatonFlush(D);
  return D;
}
