// Complement of a finite-word automaton as a universal automaton (every run of
// the original tracked at once, over full assignments of the atoms a node
// reads), and the suffix implication built on it.
#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

#include "addons/sugar/sugarAutomaton.h"

namespace {

bool term_has(const SugarTerm &t, const SugarNode *n)
{
  return std::find(t.begin(), t.end(), n) != t.end();
}

bool flag_of(const SugarNode *n) { return n->aux != nullptr; }

void *kAccepting = reinterpret_cast<void *>(1);

void mark_accepting(Sugar_Automaton_ptr a)
{
  for (SugarNode *n : a->nodes) n->aux = nullptr;
  for (SugarNode *n : a->accepting) n->aux = kAccepting;
}

SugarNode *counterpart(const SugarNode *n) { return static_cast<SugarNode *>(n->work_set); }

// Each edge's targets once, ordered by id. Every edge leaves and re-enters
// its targets' in-edge lists in the automaton's edge order, so the lists are
// rebuilt in that order in one pass (removal edge by edge searched a sink's
// list of as many edges as the premise has letters, once per edge).
void sort_all_targets(Sugar_Automaton_ptr a)
{
  for (SugarNode *x : a->nodes) x->in_edges.clear();
  for (SugarEdge *e : a->edges) {
    std::sort(e->targets.begin(), e->targets.end(),
              [](const SugarNode *x, const SugarNode *y) { return x->id < y->id; });
    e->targets.erase(std::unique(e->targets.begin(), e->targets.end()), e->targets.end());
    for (SugarNode *t : e->targets) t->in_edges.push_back(e);
  }
}

}  // namespace

int conflictc(SugarCube first, SugarCube second, SugarLabel *out)
{
  SugarLabel all = first.vec();
  all.insert(all.end(), second.begin(), second.end());
  std::stable_sort(all.begin(), all.end(), [](const SugarLiteral &x, const SugarLiteral &y) {
    return compareLabelNew(x, y) < 0;
  });
  all.erase(std::unique(all.begin(), all.end(),
                        [](const SugarLiteral &x, const SugarLiteral &y) {
                          return compareLabelNew(x, y) == 0;
                        }),
            all.end());
  const SugarLiteral *prev = nullptr;
  size_t first_out = out != nullptr ? out->size() : 0;
  for (const SugarLiteral &l : all) {
    if (l.atom == nullptr) {
      if (l.negated == 1) return 1;
      continue;
    }
    if (prev != nullptr && strcmp(prev->atom, l.atom) == 0) return 1;
    prev = &l;
    if (out != nullptr) out->push_back(l);
  }
  if (out != nullptr && out->size() == first_out) out->push_back({nullptr, 0});
  return 0;
}

Sugar_Automaton_ptr SugarAutomatonNegateNFA(TamrixEnv_ptr env, Sugar_Automaton_ptr a)
{
  (void)env;
  Sugar_Automaton_ptr n = Sugar_AutomatonCreate();
  for (SugarNode *x : a->nodes) x->work_set = SugarAutomatonNewNode(n);
  SugarNode *sink = SugarAutomatonNewNode(n);
  const SugarLabel kTrue{{nullptr, 0}};
  SugarAutomatonNewEdge(n, sink, SugarTerm{sink}, kTrue, 0);
  mark_accepting(a);
  n->accepting.push_back(sink);
  for (SugarNode *x : a->nodes)
    if (!flag_of(x)) n->accepting.push_back(counterpart(x));

  for (SugarNode *x : a->nodes) {
    SugarNode *xc = counterpart(x);
    if (x->out_edges.empty()) {
      // Every run of the original in x dies on the next letter, accepting or
      // not, so the complement accepts whatever follows.
      SugarAutomatonNewEdge(n, xc, SugarTerm{sink}, kTrue, 0);
      continue;
    }
    SugarLabel vars;
    for (SugarEdge *e : x->out_edges) vars.insert(vars.end(), e->label.begin(), e->label.end());
    std::stable_sort(vars.begin(), vars.end(), [](const SugarLiteral &p, const SugarLiteral &q) {
      return compareLabel(p, q) < 0;
    });
    vars.erase(std::unique(vars.begin(), vars.end(),
                           [](const SugarLiteral &p, const SugarLiteral &q) {
                             return compareLabel(p, q) == 0;
                           }),
               vars.end());
    if (vars.size() >= 2 && vars[0].atom == nullptr) vars.erase(vars.begin());
    const size_t k = vars.size();
    for (unsigned long i = 0; i < (1ul << k); ++i) {
      SugarLabel label;
      for (size_t j = k; j-- > 0;) label.push_back({vars[j].atom, ((i >> j) & 1ul) ? 0 : 1});
      SugarTerm targets;
      for (SugarEdge *e : x->out_edges)
        if (conflictc(label, e->label, nullptr) == 0) {
          SugarNode *t = counterpart(e->targets[0]);
          if (!term_has(targets, t)) targets.push_back(t);
        }
      if (targets.empty()) targets.push_back(sink);
      SugarAutomatonNewEdge(n, xc, targets, label, 0);
    }
  }
  SugarTerm start;
  for (const SugarTerm &t : a->initial)
    for (SugarNode *x : t)
      if (!term_has(start, counterpart(x))) start.push_back(counterpart(x));
  std::sort(start.begin(), start.end(),
            [](const SugarNode *p, const SugarNode *q) { return p->id < q->id; });
  n->initial.push_back(start);
  return n;
}

Sugar_Automaton_ptr SugarAutomatonImplyNFA(TamrixEnv_ptr env, Sugar_Automaton_ptr premise,
                                           Sugar_Automaton_ptr consequence, int mode)
{
  Sugar_Automaton_ptr n = SugarAutomatonNegateNFA(env, premise);
  // Sets, not scans: a long premise has as many accepting nodes and edges
  // as letters, and a scan per node was quadratic.
  std::unordered_set<const SugarNode *> accepting(n->accepting.begin(), n->accepting.end());
  std::vector<SugarNode *> match;
  for (SugarNode *x : n->nodes)
    if (accepting.count(x) == 0) match.push_back(x);
  n->accepting.assign(n->nodes.begin(), n->nodes.end());

  mark_accepting(consequence);
  for (SugarNode *c : consequence->nodes) c->work_set = SugarAutomatonNewNode(n);
  if (mode == 1)
    for (SugarNode *c : consequence->accepting) SugarAutomatonNewEdgeLoop(n, counterpart(c));
  for (SugarEdge *e : consequence->edges) {
    SugarTerm targets;
    for (SugarNode *t : e->targets) targets.push_back(counterpart(t));
    SugarLabel label = e->label.vec();
    for (SugarLiteral &l : label) l.atom = SugarAutomatonInternSymbol(n, l.atom);
    SugarAutomatonNewEdge(n, counterpart(e->source), targets, label, 0);
  }

  // The consequence's initial condition is a disjunction: the moves of all its
  // terms are alternatives for one premise match, never combined.
  std::vector<std::pair<SugarLabel, SugarTerm>> moves;
  for (const SugarTerm &term : consequence->initial) {
    std::vector<std::pair<SugarLabel, SugarTerm>> tm;
    for (size_t k = 0; k < term.size(); ++k) {
      SugarNode *c = counterpart(term[k]);
      if (k == 0) {
        for (SugarEdge *e : c->out_edges) tm.emplace_back(e->label.vec(), e->targets.vec());
        continue;
      }
      std::vector<std::pair<SugarLabel, SugarTerm>> next;
      for (const auto &m : tm)
        for (SugarEdge *e : c->out_edges) {
          SugarLabel joint;
          if (conflictc(m.first, e->label, &joint) != 0) continue;
          SugarTerm t = m.second;
          t.insert(t.end(), e->targets.begin(), e->targets.end());
          next.emplace_back(std::move(joint), std::move(t));
        }
      tm = std::move(next);
    }
    moves.insert(moves.end(), tm.begin(), tm.end());
  }

  std::vector<SugarEdge *> scheduled;
  std::unordered_set<const SugarEdge *> is_scheduled, added;
  for (SugarNode *x : match) {
    std::vector<SugarEdge *> ins;
    for (SugarEdge *f : x->in_edges)
      if (std::find(ins.begin(), ins.end(), f) == ins.end()) ins.push_back(f);
    for (SugarEdge *f : ins) {
      if (added.count(f) != 0) continue;
      for (const auto &m : moves) {
        SugarLabel joint;
        if (conflictc(f->label, m.first, &joint) != 0) continue;
        SugarTerm t = m.second;
        for (SugarNode *z : f->targets)
          if (z != x || !x->out_edges.empty()) t.push_back(z);
        added.insert(SugarAutomatonNewEdge(n, f->source, t, joint, 0));
      }
      if (is_scheduled.insert(f).second) scheduled.push_back(f);
    }
  }
  sort_all_targets(n);
  for (SugarEdge *f : scheduled) SugarAutomatonFreeEdge(f);
  for (SugarNode *c : consequence->accepting) n->accepting.push_back(counterpart(c));
  return n;
}
