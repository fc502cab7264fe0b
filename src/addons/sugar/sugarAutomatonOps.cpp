// SERE and temporal-operator constructions over the automaton graph: the base
// automata, concatenation and fusion through fresh start nodes, length-matching
// conjunction and union, the repetitions, eventually, always and until.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "addons/sugar/sugarAutomaton.h"

namespace {

bool term_has(const SugarTerm &t, const SugarNode *n)
{
  return std::find(t.begin(), t.end(), n) != t.end();
}

// The label with each atom re-pointed at (or copied into) a's texts, so that an
// edge added to a never points at texts another automaton releases.
SugarLabel intern_label(Sugar_Automaton_ptr a, SugarCube label)
{
  SugarLabel out = label.vec();
  for (SugarLiteral &l : out) l.atom = SugarAutomatonInternSymbol(a, l.atom);
  return out;
}

// One initial move: an outgoing edge of each node of a term.
typedef std::vector<SugarEdge *> Move;

std::vector<Move> initial_moves(const SugarTerm &term)
{
  std::vector<Move> combos{Move{}};
  for (SugarNode *n : term) {
    std::vector<Move> next;
    for (SugarEdge *e : n->out_edges)
      for (const Move &c : combos) {
        Move m = c;
        m.push_back(e);
        next.push_back(std::move(m));
      }
    combos = std::move(next);
  }
  return combos;
}

SugarTerm move_targets(const Move &m)
{
  SugarTerm t;
  for (SugarEdge *e : m) t.insert(t.end(), e->targets.begin(), e->targets.end());
  return t;
}

// The exact one-letter shape: two nodes, one edge from the single initial node
// to the other node, which is the only accepting node.
bool is_one_letter(Sugar_Automaton_ptr a)
{
  if (a->nodes.size() != 2 || a->edges.size() != 1) return false;
  if (a->initial.size() != 1 || a->initial[0].size() != 1) return false;
  SugarEdge *e = a->edges.front();
  SugarNode *q0 = a->initial[0][0];
  if (e->source != q0 || e->targets.size() != 1 || e->targets[0] == q0) return false;
  if (a->accepting.empty()) return false;
  for (SugarNode *n : a->accepting)
    if (n != e->targets[0]) return false;
  return true;
}

}  // namespace

Sugar_Automaton_ptr SugarAutomatonIdentifier(const char *atom, int negated, int loop)
{
  Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
  const char *text = SugarAutomatonInternSymbol(a, atom);
  SugarNode *q0 = SugarAutomatonNewNode(a);
  SugarNode *q1 = SugarAutomatonNewNode(a);
  a->initial.push_back(SugarTerm{q0});
  a->accepting.push_back(q1);
  SugarAutomatonNewEdge(a, q0, SugarTerm{q1}, SugarLabel{{text, negated}}, 0);
  if (loop != 0) SugarAutomatonNewEdgeLoop(a, q1);
  return a;
}

Sugar_Automaton_ptr SugarAutomatonSelfLoopIdentifier(const char *atom, int negated)
{
  Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
  const char *text = SugarAutomatonInternSymbol(a, atom);
  SugarNode *q0 = SugarAutomatonNewNode(a);
  a->initial.push_back(SugarTerm{q0});
  a->accepting.push_back(q0);
  SugarAutomatonNewEdge(a, q0, SugarTerm{q0}, SugarLabel{{text, negated}}, 0);
  return a;
}

Sugar_Automaton_ptr SugarAutomatonEpsilon(int ignored)
{
  (void)ignored;
  Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
  SugarNode *q0 = SugarAutomatonNewNode(a);
  a->initial.push_back(SugarTerm{q0});
  a->accepting.push_back(q0);
  return a;
}

Sugar_Automaton_ptr SugarAutomatonGoto(const char *atom)
{
  Sugar_Automaton_ptr a = SugarAutomatonIdentifier(atom, 1, 0);
  SugarAutomatonStar(a);
  SugarAutomatonConcat(a, SugarAutomatonIdentifier(atom, 0, 0), 0);
  return a;
}

void SugarAutomatonMoveRightToLeft(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right)
{
  for (SugarNode *n = right->nodes.front(); n != nullptr;) {
    SugarNode *next = n->next;
    left->nodes.push_back(n);
    n->id = left->next_id++;
    n->owner = left;
    n = next;
  }
  for (auto it = right->symbols.begin(); it != right->symbols.end();) {
    bool present = false;
    for (const std::string &s : left->symbols)
      if (s == *it) {
        present = true;
        break;
      }
    auto next = std::next(it);
    if (!present) left->symbols.splice(left->symbols.end(), right->symbols, it);
    it = next;
  }
  // The records and slices stay where they are, their blocks handed over;
  // each cube is interned again over left's texts, once per distinct cube.
  std::unordered_map<const SugarLiteral *, SugarCube> cube;
  SugarLabel l;
  std::vector<SugarEdge *> moved(right->edges.begin(), right->edges.end());
  for (SugarEdge *e : moved) {
    auto c = cube.find(e->label.data());
    if (c == cube.end()) {
      l = e->label.vec();
      for (SugarLiteral &x : l) x.atom = SugarAutomatonInternSymbol(left, x.atom);
      c = cube.emplace(e->label.data(), SugarAutomatonInternCube(left, l)).first;
    }
    e->label = c->second;
    left->edges.push_back(e);
  }
  SugarEdgeStore &from = right->store, &to = left->store;
  // Free records of right stay free in left.
  while (from.free_edges != nullptr) {
    SugarEdge *e = from.free_edges;
    from.free_edges = e->next;
    e->next = to.free_edges;
    to.free_edges = e;
  }
  while (from.free_nodes != nullptr) {
    SugarNode *n = from.free_nodes;
    from.free_nodes = n->next;
    n->next = to.free_nodes;
    to.free_nodes = n;
  }
  // Blocks go in front of left's, so left keeps filling its current one;
  // with none, left fills right's.
  auto hand_over = [](auto &src, auto &dst, size_t &src_used, size_t &dst_used) {
    if (dst.empty()) dst_used = src_used;
    src.insert(src.end(), std::make_move_iterator(dst.begin()), std::make_move_iterator(dst.end()));
    dst = std::move(src);
  };
  if (to.node_blocks.empty()) to.nodes_cap = from.nodes_cap;
  hand_over(from.node_blocks, to.node_blocks, from.nodes_used, to.nodes_used);
  if (to.edge_blocks.empty()) to.edges_cap = from.edges_cap;
  hand_over(from.edge_blocks, to.edge_blocks, from.edges_used, to.edges_used);
  if (to.target_blocks.empty()) to.targets_cap = from.targets_cap;
  hand_over(from.target_blocks, to.target_blocks, from.targets_used, to.targets_used);
  if (to.cube_blocks.empty()) to.cubes_cap = from.cubes_cap;
  hand_over(from.cube_blocks, to.cube_blocks, from.cubes_used, to.cubes_used);
  delete right->name;
  delete right;
}

void SugarAutomatonConcat(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right, int mode)
{
  // 1. Fresh start nodes, so that edges into right's start do not let a word
  // enter right in the middle.
  std::vector<SugarNode *> fresh;
  SugarTermArray new_initial;
  for (const SugarTerm &term : right->initial) {
    SugarTerm nt;
    for (SugarNode *n : term) {
      SugarNode *c = SugarAutomatonNewNode(right);
      if (term_has(right->accepting, n)) right->accepting.push_back(c);
      std::vector<SugarEdge *> outs = n->out_edges;
      for (SugarEdge *e : outs) SugarAutomatonNewEdge(right, c, e->targets, e->label, 0);
      fresh.push_back(c);
      nt.push_back(c);
    }
    new_initial.push_back(std::move(nt));
  }
  right->initial = std::move(new_initial);

  // 2. Initial moves of every new term.
  std::vector<Move> moves;
  for (const SugarTerm &term : right->initial) {
    std::vector<Move> m = initial_moves(term);
    moves.insert(moves.end(), m.begin(), m.end());
  }

  if (mode == 0) {
    // 3. Every accepting node of left may go on with a first letter of right.
    SugarTerm acc = left->accepting;
    for (SugarNode *f : acc)
      for (const Move &m : moves) {
        SugarLabel label{{nullptr, 0}};
        for (SugarEdge *e : m) label = SugarAutomatonMergeLabelArray(e->label, label);
        SugarAutomatonNewEdge(left, f, move_targets(m), intern_label(left, label), 2);
      }
  } else {
    // 4. The last letter of left is the first letter of right.
    std::set<SugarEdge *> added;
    SugarTerm acc = left->accepting;
    for (SugarNode *f : acc) {
      std::vector<SugarEdge *> taken;
      for (SugarEdge *e : f->in_edges)
        if (added.count(e) == 0 && std::find(taken.begin(), taken.end(), e) == taken.end())
          taken.push_back(e);
      for (SugarEdge *e : taken)
        for (const Move &m : moves) {
          SugarLabel label = e->label.vec();
          for (SugarEdge *x : m) label = SugarAutomatonMergeLabelArray(x->label, label);
          SugarTerm targets;
          if (mode != 1) targets = e->targets.vec();
          SugarTerm mt = move_targets(m);
          targets.insert(targets.end(), mt.begin(), mt.end());
          SugarEdge *ne =
              SugarAutomatonNewEdge(left, e->source, targets, intern_label(left, label), 2);
          if (ne != nullptr) added.insert(ne);
        }
      if (mode != 1)
        for (SugarEdge *e : taken) SugarAutomatonFreeEdge(e);
      if (f->out_edges.empty()) {
        while (!f->in_edges.empty()) {
          added.erase(f->in_edges.back());
          SugarAutomatonFreeEdge(f->in_edges.back());
        }
        SugarTermArray rest;
        for (const SugarTerm &t : left->initial)
          if (!term_has(t, f)) rest.push_back(t);
        if (!rest.empty() && rest.size() < left->initial.size()) left->initial = std::move(rest);
      }
    }
  }

  // 5. Whether right accepts the empty word, and its proper accepting nodes.
  bool empty_word = false;
  SugarTerm proper;
  for (SugarNode *n : right->accepting) {
    if (std::find(fresh.begin(), fresh.end(), n) != fresh.end())
      empty_word = true;
    else
      proper.push_back(n);
  }
  for (SugarNode *c : fresh) SugarAutomatonFreeNode(c);

  // 6. Accepting nodes of the result.
  if (mode == 0 && empty_word) {
    left->accepting.insert(left->accepting.end(), proper.begin(), proper.end());
  } else {
    left->accepting = std::move(proper);
  }
  right->initial.clear();
  right->accepting.clear();
  SugarAutomatonMoveRightToLeft(left, right);
}

void SugarAutomatonAndEq(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right)
{
  if (is_one_letter(left) && is_one_letter(right)) {
    SugarEdge *le = left->edges.front();
    SugarLabel ll = le->label.vec();
    const SugarCube rl = right->edges.front()->label;
    if (rl.size() == 1) {
      SugarLiteral &L = ll[0];
      const SugarLiteral &R = rl[0];
      if (L.atom != nullptr && R.atom != nullptr) {
        if (strcmp(L.atom, R.atom) != 0)
          ll.push_back({SugarAutomatonInternSymbol(left, R.atom), R.negated});
        else if (L.negated != R.negated)
          L = {nullptr, 1};
      } else if (L.atom != nullptr) {
        if (R.negated == 1) L = {nullptr, 1};
      } else if (L.negated == 0) {
        L = {SugarAutomatonInternSymbol(left, R.atom), R.negated};
      }
    } else {
      // A label of several literals: the letter must satisfy all of them.
      for (const SugarLiteral &R : rl) ll.push_back({SugarAutomatonInternSymbol(left, R.atom), R.negated});
    }
    SugarAutomatonSetLabel(left, le, ll);
    Sugar_AutomatonFree(right);
    return;
  }
  SugarTermArray joint;
  for (const SugarTerm &t : left->initial)
    for (const SugarTerm &u : right->initial) {
      SugarTerm j = t;
      j.insert(j.end(), u.begin(), u.end());
      joint.push_back(std::move(j));
    }
  left->initial = std::move(joint);
  left->accepting.insert(left->accepting.end(), right->accepting.begin(), right->accepting.end());
  right->initial.clear();
  right->accepting.clear();
  SugarAutomatonMoveRightToLeft(left, right);
}

void SugarAutomatonOr(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right)
{
  if (is_one_letter(left) && is_one_letter(right)) {
    SugarEdge *le = left->edges.front();
    SugarLabel ll = le->label.vec();
    const SugarCube rl = right->edges.front()->label;
    if (ll.size() == 1 && rl.size() == 1) {
      SugarLiteral &L = ll[0];
      const SugarLiteral &R = rl[0];
      if (L.atom != nullptr && R.atom != nullptr) {
        if (strcmp(L.atom, R.atom) != 0)
          SugarAutomatonNewEdge(left, left->initial[0][0], SugarTerm{left->accepting[0]},
                                SugarLabel{{SugarAutomatonInternSymbol(left, R.atom), R.negated}},
                                0);
        else if (L.negated != R.negated)
          L = {nullptr, 0};
      } else if (L.atom != nullptr) {
        if (R.negated == 0) L = {nullptr, 0};
      } else if (L.negated == 1) {
        L = {SugarAutomatonInternSymbol(left, R.atom), R.negated};
      }
    } else {
      // Labels of several literals do not combine into one literal.
      SugarAutomatonNewEdge(left, left->initial[0][0], SugarTerm{left->accepting[0]},
                            intern_label(left, rl), 0);
    }
    SugarAutomatonSetLabel(left, le, ll);
    Sugar_AutomatonFree(right);
    return;
  }
  left->initial.insert(left->initial.end(), right->initial.begin(), right->initial.end());
  left->accepting.insert(left->accepting.end(), right->accepting.begin(), right->accepting.end());
  right->initial.clear();
  right->accepting.clear();
  SugarAutomatonMoveRightToLeft(left, right);
}

void SugarAutomatonPlus(Sugar_Automaton_ptr a)
{
  std::vector<std::pair<SugarTerm, SugarLabel>> starts;
  for (const SugarTerm &t : a->initial)
    for (SugarNode *n : t)
      for (SugarEdge *e : n->out_edges) starts.emplace_back(e->targets.vec(), e->label.vec());
  SugarTerm acc = a->accepting;
  for (SugarNode *f : acc)
    for (const auto &s : starts) SugarAutomatonNewEdge(a, f, s.first, s.second, 1);
}

void SugarAutomatonStar(Sugar_Automaton_ptr a)
{
  // The empty word is accepted by making the start accepting; a start that
  // edges lead back into (as reduction leaves loops) would then accept the
  // words that return to it, so such a start is first replaced by a fresh copy.
  for (SugarTerm &t : a->initial)
    for (SugarNode *&n : t) {
      if (n->in_edges.empty()) continue;
      SugarNode *c = SugarAutomatonNewNode(a);
      if (term_has(a->accepting, n)) a->accepting.push_back(c);
      std::vector<SugarEdge *> outs = n->out_edges;
      for (SugarEdge *e : outs) SugarAutomatonNewEdge(a, c, e->targets, e->label, 0);
      n = c;
    }
  SugarAutomatonPlus(a);
  SugarTermArray init = a->initial;
  for (const SugarTerm &t : init)
    for (SugarNode *n : t) a->accepting.push_back(n);
}

Sugar_Automaton_ptr SugarAutomatonEventually(Sugar_Automaton_ptr a)
{
  SugarNode *r = SugarAutomatonNewNode(a);
  SugarAutomatonNewEdgeLoop(a, r);
  for (const SugarTerm &t : a->initial) SugarAutomatonNewEdge(a, r, t, SugarLabel{}, 0);
  a->initial.push_back(SugarTerm{r});
  return a;
}

Sugar_Automaton_ptr SugarAutomatonAlways(Sugar_Automaton_ptr a)
{
  SugarNode *r = SugarAutomatonNewNode(a);
  for (SugarTerm &t : a->initial) {
    t.push_back(r);
    SugarAutomatonNewEdge(a, r, t, SugarLabel{}, 0);
  }
  a->accepting.push_back(r);
  return a;
}

Sugar_Automaton_ptr SugarAutomatonUntil(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right,
                                        int strong)
{
  Sugar_Automaton_ptr u = SugarAutomatonIdentifier(nullptr, 0, 0);
  SugarAutomatonPlus(u);
  SugarNode *q0 = u->initial[0][0];
  SugarNode *q1 = u->accepting[0];
  SugarAutomatonConcat(u, left, 2);
  SugarTerm kept = u->accepting;
  u->accepting = SugarTerm{q0, q1};
  SugarAutomatonConcat(u, right, 0);
  SugarTerm final_acc;
  for (const SugarTerm *part : {&kept, &u->accepting})
    for (SugarNode *n : *part) {
      if (n == q0) continue;
      if (strong != 0 && n == q1) continue;
      final_acc.push_back(n);
    }
  if (strong == 0 && !term_has(final_acc, q1)) final_acc.push_back(q1);
  u->accepting = std::move(final_acc);
  return u;
}

void SugarAutomatonAddAbortEdge(Sugar_Automaton_ptr a, SugarNode *node, SugarNode *target)
{
  std::vector<SugarLabel> set{SugarLabel{}};
  for (SugarEdge *e : node->out_edges) {
    // Contradictory and repeated cubes are dropped as they appear: they add
    // no letter, and keeping them made the set grow with every edge.
    std::vector<SugarLabel> next;
    std::set<std::vector<std::pair<std::string, int>>> seen;
    for (const SugarLiteral &l : e->label)
      for (const SugarLabel &c : set) {
        SugarLabel m = SugarAutomatonMergeLabelArray(SugarLabel{{l.atom, 1 - l.negated}}, c);
        if (m.size() == 1 && m[0].atom == nullptr && m[0].negated == 1) continue;
        std::vector<std::pair<std::string, int>> key;
        for (const SugarLiteral &x : m) key.emplace_back(x.atom != nullptr ? x.atom : "", x.negated);
        std::sort(key.begin(), key.end());
        if (seen.insert(std::move(key)).second) next.push_back(std::move(m));
      }
    set = std::move(next);
  }
  for (const SugarLabel &c : set) SugarAutomatonNewEdge(a, node, SugarTerm{target}, c, 1);
}
