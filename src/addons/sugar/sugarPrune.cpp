// Pruning and simulation reduction of automaton graphs: label normalisation,
// forward and backward reachability, edge merging per target set and the
// merge of nodes that simulate each other (a simulation grown as a least
// fixpoint, so every pair in it is justified).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "addons/sugar/sugarAutomaton.h"

namespace {

int s_mark;  // the visit mark written to aux

bool same_literal(const SugarLiteral &x, const SugarLiteral &y)
{
  if ((x.atom == nullptr) != (y.atom == nullptr)) return false;
  if (x.negated != y.negated) return false;
  return x.atom == nullptr || strcmp(x.atom, y.atom) == 0;
}

bool same_atom(const SugarLiteral &x, const SugarLiteral &y)
{
  if ((x.atom == nullptr) != (y.atom == nullptr)) return false;
  return x.atom == nullptr || strcmp(x.atom, y.atom) == 0;
}

bool is_true_label(const SugarLabel &l)
{
  return l.size() == 1 && l[0].atom == nullptr && l[0].negated == 0;
}

// Every literal of small found in big by one forward scan (both sorted).
bool forward_subset(const SugarLabel &small, const SugarLabel &big)
{
  size_t k = 0;
  for (const SugarLiteral &x : small) {
    while (k < big.size() && !same_literal(big[k], x)) ++k;
    if (k == big.size()) return false;
    ++k;
  }
  return true;
}

bool term_has(const SugarTerm &t, const SugarNode *n)
{
  return std::find(t.begin(), t.end(), n) != t.end();
}

void remove_from_accepting(Sugar_Automaton_ptr a, SugarNode *n)
{
  a->accepting.erase(std::remove(a->accepting.begin(), a->accepting.end(), n), a->accepting.end());
}

// Releases the node with every edge into or out of it.
void release_node(Sugar_Automaton_ptr a, SugarNode *n)
{
  while (!n->in_edges.empty()) SugarAutomatonFreeEdge(n->in_edges.back());
  while (!n->out_edges.empty()) SugarAutomatonFreeEdge(n->out_edges.back());
  remove_from_accepting(a, n);
  n->aux = nullptr;
  SugarAutomatonFreeNode(n);
}

typedef std::set<std::pair<SugarNode *, SugarNode *>> PairSet;

}  // namespace

SugarLabel SugarAutomatonMergeLabelArray(const SugarLabel &p, const SugarLabel &q)
{
  static const SugarLabel kFalse{{nullptr, 1}};
  SugarLabel r = q;
  for (const SugarLiteral &s : p) {
    if (s.atom != nullptr) {
      bool present = false;
      bool wrote = false;
      for (SugarLiteral &e : r) {
        if (e.atom != nullptr) {
          if (strcmp(e.atom, s.atom) != 0) continue;
          if (e.negated == s.negated) {
            present = true;
            break;
          }
          return kFalse;
        }
        if (e.negated == 1) return kFalse;
        if (!wrote) {
          e = s;
          wrote = true;
        }
      }
      if (!present && !wrote) r.push_back(s);
    } else if (s.negated == 1) {
      return kFalse;
    } else {
      for (const SugarLiteral &e : r)
        if (e.atom == nullptr && e.negated == 1) return kFalse;
    }
  }
  return r;
}

SugarSimRel SugarAutomatonComputeSimRel(Sugar_Automaton_ptr a)
{
  std::vector<SugarNode *> nodes(a->nodes.begin(), a->nodes.end());
  const size_t n = nodes.size();
  std::unordered_map<const SugarNode *, size_t> index;
  for (size_t i = 0; i < n; ++i) index[nodes[i]] = i;
  std::vector<char> acc(n, 0);
  for (SugarNode *x : a->accepting) {
    auto it = index.find(x);
    if (it != index.end()) acc[it->second] = 1;
  }
  // Edges by node with their targets as indices (a target outside the node
  // list, which no live automaton has, is kept as n and simulates only itself).
  // Labels as literal codes (atom number, sign), the atoms numbered by text
  // once, so the many label comparisons below compare integers.
  struct Out {
    size_t label;  // number of the distinct label
    std::vector<size_t> targets;
  };
  std::unordered_map<std::string, int> atom_number;
  auto code = [&](const SugarLiteral &l) {
    int atom = l.atom == nullptr ? 0 : atom_number.emplace(l.atom, (int)atom_number.size() + 1).first->second;
    return 2 * atom + (l.negated != 0 ? 1 : 0);
  };
  std::map<std::vector<int>, size_t> label_number;
  std::vector<std::vector<int>> labels;  // by number; empty is TRUE
  std::vector<std::vector<Out>> outs(n);
  for (size_t i = 0; i < n; ++i)
    for (SugarEdge *e : nodes[i]->out_edges) {
      std::vector<int> lits;
      if (!is_true_label(e->label))
        for (const SugarLiteral &l : e->label) lits.push_back(code(l));
      std::sort(lits.begin(), lits.end());
      auto [it, fresh] = label_number.emplace(lits, labels.size());
      if (fresh) labels.push_back(lits);
      Out o{it->second, {}};
      for (SugarNode *t : e->targets) {
        auto ti = index.find(t);
        o.targets.push_back(ti == index.end() ? n : ti->second);
      }
      outs[i].push_back(std::move(o));
    }
  // weaker[a * L + b]: label a holds wherever b does (a's literals are among
  // b's). Automata here have few distinct labels; the table is skipped, and
  // labels compared directly, when they have many.
  const size_t L = labels.size();
  auto weaker_direct = [&](size_t a, size_t b) {
    return std::includes(labels[b].begin(), labels[b].end(), labels[a].begin(), labels[a].end());
  };
  const bool tabled = L <= 1024;
  std::vector<char> weaker;
  if (tabled) {
    weaker.resize(L * L);
    for (size_t a = 0; a < L; ++a)
      for (size_t b = 0; b < L; ++b) weaker[a * L + b] = weaker_direct(a, b) ? 1 : 0;
  }
  auto is_weaker = [&](size_t a, size_t b) { return tabled ? weaker[a * L + b] != 0 : weaker_direct(a, b); };
  std::vector<char> rel(n * n, 0);
  auto holds = [&](size_t x, size_t y) { return x == y || (x < n && y < n && rel[x * n + y] != 0); };
  // ea offers what eb offers: its label is weaker and its conjunction of
  // targets accepts at least what eb's does.
  auto matches = [&](const Out &ea, const Out &eb) {
    if (!is_weaker(ea.label, eb.label)) return false;
    for (size_t ta : ea.targets) {
      bool found = false;
      for (size_t tb : eb.targets)
        if (holds(ta, tb)) {
          found = true;
          break;
        }
      if (!found) return false;
    }
    return true;
  };
  // A pair whose labels alone fail (some edge of j has no edge of i with a
  // weaker label) never holds: with at most 64 distinct labels this is a test
  // on label sets, made before a pair is queued.
  const bool masked = L <= 64;
  std::vector<std::uint64_t> label_set(n, 0), covered_by(masked ? L : 0, 0);
  if (masked) {
    for (size_t i = 0; i < n; ++i)
      for (const Out &o : outs[i]) label_set[i] |= std::uint64_t{1} << o.label;
    for (size_t b = 0; b < L; ++b)
      for (size_t a = 0; a < L; ++a)
        if (is_weaker(a, b)) covered_by[b] |= std::uint64_t{1} << a;
  }
  auto labels_fit = [&](size_t i, size_t j) {
    if (!masked) return true;
    for (const Out &eb : outs[j])
      if ((covered_by[eb.label] & label_set[i]) == 0) return false;
    return true;
  };
  // The least fixpoint by a worklist: a pair is checked again only when a pair
  // of successors it may rest on has been added.
  std::vector<std::vector<size_t>> preds(n);
  for (size_t i = 0; i < n; ++i)
    for (SugarEdge *e : nodes[i]->in_edges) {
      auto it = index.find(e->source);
      if (it == index.end()) continue;
      size_t p = it->second;
      if (std::find(preds[i].begin(), preds[i].end(), p) == preds[i].end()) preds[i].push_back(p);
    }
  std::vector<char> queued(n * n, 0);
  // Pairs that can never hold (a node by itself, an accepting node simulated
  // by a rejecting one) are not queued; the order of the rest decides the
  // order of the result, which the merges follow.
  std::deque<std::pair<size_t, size_t>> work;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (i != j && (!acc[j] || acc[i]) && labels_fit(i, j)) {
        queued[i * n + j] = 1;
        work.emplace_back(i, j);
      }
  SugarSimRel result;
  while (!work.empty()) {
    auto [i, j] = work.front();
    work.pop_front();
    queued[i * n + j] = 0;
    if (rel[i * n + j] != 0) continue;
    bool all = true;
    for (const Out &eb : outs[j]) {
      bool found = false;
      for (const Out &ea : outs[i])
        if (matches(ea, eb)) {
          found = true;
          break;
        }
      if (!found) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    rel[i * n + j] = 1;
    result.push_back({nodes[i], nodes[j]});
    for (size_t p : preds[i])
      for (size_t q : preds[j])
        if (p != q && rel[p * n + q] == 0 && queued[p * n + q] == 0 && (!acc[q] || acc[p]) && labels_fit(p, q)) {
          queued[p * n + q] = 1;
          work.emplace_back(p, q);
        }
  }
  return result;
}

void SugarAutomatonPruneLocsOptMethod4(Sugar_Automaton_ptr a)
{
  for (SugarNode *n : a->nodes) n->aux = nullptr;
  std::vector<SugarNode *> frontier;
  for (const SugarTerm &t : a->initial)
    for (SugarNode *n : t)
      if (n->aux == nullptr) {
        n->aux = &s_mark;
        frontier.push_back(n);
      }
  while (!frontier.empty()) {
    std::vector<SugarNode *> next;
    for (SugarNode *n : frontier)
      for (SugarEdge *e : n->out_edges)
        for (SugarNode *t : e->targets)
          if (t->aux == nullptr) {
            t->aux = &s_mark;
            next.push_back(t);
          }
    frontier = std::move(next);
  }
  std::vector<SugarNode *> dead;
  for (SugarNode *n : a->nodes)
    if (n->aux == nullptr) dead.push_back(n);
  for (SugarNode *n : dead) release_node(a, n);
  for (SugarNode *n : a->nodes) n->aux = nullptr;
}

void SugarAutomatonPruneLocsOptMethod5(Sugar_Automaton_ptr a)
{
  std::vector<SugarNode *> nodes(a->nodes.begin(), a->nodes.end());
  for (SugarNode *n : nodes) {
    std::vector<SugarTerm> sets;
    std::vector<std::vector<SugarEdge *>> groups;
    std::vector<SugarEdge *> outs = n->out_edges;
    for (SugarEdge *e : outs) {
      std::stable_sort(e->targets.begin(), e->targets.end(),
                       [](const SugarNode *x, const SugarNode *y) { return x->id < y->id; });
      SugarTerm uniq;
      for (SugarNode *t : e->targets) {
        if (!uniq.empty() && uniq.back() == t) {
          auto it = std::find(t->in_edges.begin(), t->in_edges.end(), e);
          if (it != t->in_edges.end()) t->in_edges.erase(it);
        } else {
          uniq.push_back(t);
        }
      }
      e->targets = uniq;
      size_t g = 0;
      while (g < sets.size() && sets[g] != uniq) ++g;
      if (g == sets.size()) {
        sets.push_back(uniq);
        groups.emplace_back();
      }
      groups[g].push_back(e);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      std::vector<SugarEdge *> &slots = groups[g];
      const SugarTerm &T = sets[g];
      SugarEdge *true_edge = nullptr;
      for (SugarEdge *e : slots)
        if (is_true_label(e->label)) {
          true_edge = e;
          break;
        }
      if (true_edge != nullptr) {
        for (SugarEdge *e : slots)
          if (e != true_edge) SugarAutomatonFreeEdge(e);
        continue;
      }
      bool again = true;
      bool replaced = false;
      while (again && !replaced) {
        again = false;
        for (size_t i = 0; i < slots.size() && !replaced; ++i) {
          for (size_t j = i + 1; j < slots.size() && !replaced; ++j) {
            if (slots[i] == nullptr) break;
            if (slots[j] == nullptr) continue;
            const SugarLabel &li = slots[i]->label;
            const SugarLabel &lj = slots[j]->label;
            if (li.size() == 1 && lj.size() == 1) {
              if (!same_atom(li[0], lj[0])) continue;
              if (li[0].negated == lj[0].negated) {
                SugarAutomatonFreeEdge(slots[i]);
                slots[i] = nullptr;
              } else {
                // Complementary literals: the group is taken on every letter.
                for (SugarEdge *&e : slots)
                  if (e != nullptr) {
                    SugarAutomatonFreeEdge(e);
                    e = nullptr;
                  }
                SugarAutomatonNewEdge(a, n, T, SugarLabel{{nullptr, 0}}, 0);
                replaced = true;
              }
            } else if (li.size() < lj.size() && forward_subset(li, lj)) {
              SugarAutomatonFreeEdge(slots[j]);
              slots[j] = nullptr;
            } else if (lj.size() < li.size() && forward_subset(lj, li)) {
              SugarAutomatonFreeEdge(slots[i]);
              slots[i] = nullptr;
            } else if (li.size() == lj.size()) {
              bool atoms_differ = false;
              size_t diffs = 0, pos = 0;
              for (size_t k = 0; k < li.size(); ++k) {
                if (!same_atom(li[k], lj[k])) {
                  atoms_differ = true;
                  break;
                }
                if (li[k].negated != lj[k].negated) {
                  ++diffs;
                  pos = k;
                }
              }
              if (atoms_differ || diffs >= 2) continue;
              if (diffs == 1) {
                SugarLabel resolved;
                for (size_t k = 0; k < lj.size(); ++k)
                  if (k != pos) resolved.push_back(lj[k]);
                SugarAutomatonFreeEdge(slots[i]);
                slots[i] = SugarAutomatonNewEdge(a, n, T, resolved, 0);
                SugarAutomatonFreeEdge(slots[j]);
                slots[j] = nullptr;
                again = true;
              } else {
                SugarAutomatonFreeEdge(slots[i]);
                slots[i] = nullptr;
              }
            }
          }
        }
      }
    }
    n->work_set = nullptr;
    n->work_groups = nullptr;
  }
}

void SugarAutomatonPruneLocs(Sugar_Automaton_ptr a)
{
  // A. Sorted labels without repeats, contradictions and redundant TRUE.
  {
    std::vector<SugarEdge *> dead;
    for (SugarEdge *e : a->edges) {
      SugarLabel &l = e->label;
      std::stable_sort(l.begin(), l.end(), [](const SugarLiteral &x, const SugarLiteral &y) {
        return compareLabelNew(x, y) < 0;
      });
      l.erase(std::unique(l.begin(), l.end(),
                          [](const SugarLiteral &x, const SugarLiteral &y) {
                            return compareLabelNew(x, y) == 0;
                          }),
              l.end());
      if (l[0].atom == nullptr && l[0].negated == 1) {
        dead.push_back(e);
        continue;
      }
      if (l[0].atom == nullptr && l.size() >= 2) l.erase(l.begin());
      for (size_t k = 1; k < l.size(); ++k)
        if (same_atom(l[k - 1], l[k])) {
          dead.push_back(e);
          break;
        }
    }
    for (SugarEdge *e : dead) SugarAutomatonFreeEdge(e);
  }
  // B. An edge from a non-accepting node back to a conjunction holding itself
  // is kept: a run may take it finitely often and leave later (the loop of a
  // strong until), so dropping it would lose accepted words.
  // C. Nodes from which no accepting node is reached.
  {
    for (SugarNode *n : a->nodes) n->aux = nullptr;
    std::vector<SugarNode *> level;
    for (SugarNode *n : a->accepting)
      if (n->aux == nullptr) {
        n->aux = &s_mark;
        level.push_back(n);
      }
    while (!level.empty()) {
      std::vector<SugarNode *> next;
      for (SugarNode *n : level)
        for (SugarEdge *e : n->in_edges)
          if (e->source->aux == nullptr) {
            e->source->aux = &s_mark;
            next.push_back(e->source);
          }
      level = std::move(next);
    }
    std::vector<SugarNode *> dead;
    for (SugarNode *n : a->nodes)
      if (n->aux == nullptr) dead.push_back(n);
    for (SugarNode *n : dead) {
      SugarTermArray rest;
      for (const SugarTerm &t : a->initial)
        if (!term_has(t, n)) rest.push_back(t);
      a->initial = std::move(rest);
      release_node(a, n);
    }
    for (SugarNode *n : a->nodes) n->aux = nullptr;
    if (a->initial.empty()) {
      // Nothing is accepted: the canonical two-node automaton says so.
      a->accepting.clear();
      while (!a->edges.empty()) SugarAutomatonFreeEdge(a->edges.back());
      while (!a->nodes.empty()) SugarAutomatonFreeNode(a->nodes.back());
      SugarNode *start = SugarAutomatonNewNode(a);
      SugarNode *end = SugarAutomatonNewNode(a);
      a->initial.push_back(SugarTerm{start});
      SugarAutomatonNewEdge(a, start, SugarTerm{end}, SugarLabel{{nullptr, 0}}, 0);
      return;
    }
  }
  // D.
  SugarAutomatonPruneLocsOptMethod4(a);
  SugarAutomatonPruneLocsOptMethod5(a);
  // E. Nodes that simulate each other accept the same words: merge the smaller
  // id into the larger.
  SugarSimRel rel = SugarAutomatonComputeSimRel(a);
  PairSet in_rel;
  for (const SugarSimPair &p : rel) in_rel.insert({p.first, p.second});
  std::set<SugarNode *> merged;
  for (const SugarSimPair &p : rel) {
    SugarNode *x = p.first, *y = p.second;
    if (x->id >= y->id || merged.count(x) != 0 || merged.count(y) != 0) continue;
    if (in_rel.count({y, x}) == 0) continue;
    merged.insert(x);
    std::vector<SugarEdge *> ins = x->in_edges;
    std::vector<SugarEdge *> unique_ins;
    for (SugarEdge *e : ins)
      if (std::find(unique_ins.begin(), unique_ins.end(), e) == unique_ins.end())
        unique_ins.push_back(e);
    for (SugarEdge *e : unique_ins) {
      SugarTerm t;
      for (SugarNode *z : e->targets)
        if (z != x) t.push_back(z);
      if (!term_has(t, y)) t.push_back(y);
      SugarAutomatonNewEdge(a, e->source, t, e->label, 0);
    }
    for (SugarEdge *e : unique_ins) SugarAutomatonFreeEdge(e);
    bool single_y = false;
    for (const SugarTerm &t : a->initial)
      if (t.size() == 1 && t[0] == y) single_y = true;
    SugarTermArray init;
    for (const SugarTerm &t : a->initial) {
      if (t.size() == 1 && t[0] == x) {
        if (!single_y) {
          init.push_back(SugarTerm{y});
          single_y = true;
        }
        continue;
      }
      if (t.size() > 1 && term_has(t, x)) {
        SugarTerm nt;
        if (term_has(t, y)) {
          for (SugarNode *z : t)
            if (z != x) nt.push_back(z);
        } else {
          nt = t;
          *std::find(nt.begin(), nt.end(), x) = y;
        }
        init.push_back(std::move(nt));
        continue;
      }
      init.push_back(t);
    }
    a->initial = std::move(init);
  }
  // F.
  SugarAutomatonPruneLocsOptMethod4(a);
  SugarAutomatonPruneLocsOptMethod5(a);
  // The relation still speaks of nodes released above; keep only live pairs.
  std::set<SugarNode *> alive(a->nodes.begin(), a->nodes.end());
  SugarSimRel live;
  for (const SugarSimPair &p : rel)
    if (alive.count(p.first) != 0 && alive.count(p.second) != 0) live.push_back(p);
  PairSet live_set;
  for (const SugarSimPair &p : live) live_set.insert({p.first, p.second});
  // G. In a conjunction holding x and a node y that x simulates, x is implied.
  // Edges are independent of each other here, so each edge takes the pairs
  // among its own targets, in the relation's order.
  {
    std::map<std::pair<SugarNode *, SugarNode *>, size_t> position;
    size_t k = 0;
    for (const SugarSimPair &p : live) position.emplace(std::make_pair(p.first, p.second), k++);
    std::vector<std::pair<size_t, std::pair<SugarNode *, SugarNode *>>> pairs;
    for (SugarEdge *e : a->edges) {
      if (e->targets.size() < 2) continue;
      pairs.clear();
      for (SugarNode *x : e->targets)
        for (SugarNode *y : e->targets) {
          if (x == y) continue;
          auto it = position.find({x, y});
          if (it != position.end()) pairs.push_back({it->second, it->first});
        }
      std::sort(pairs.begin(), pairs.end());
      for (const auto &[pos, p] : pairs) {
        (void)pos;
        SugarNode *x = p.first, *y = p.second;
        if (!term_has(e->targets, x) || !term_has(e->targets, y)) continue;
        e->targets.erase(std::remove(e->targets.begin(), e->targets.end(), x), e->targets.end());
        x->in_edges.erase(std::remove(x->in_edges.begin(), x->in_edges.end(), e), x->in_edges.end());
      }
    }
  }
  // H. An edge whose every word another edge of the node also takes.
  for (SugarNode *n : a->nodes) {
    std::vector<SugarEdge *> redundant;
    auto is_redundant = [&](SugarEdge *e) {
      return std::find(redundant.begin(), redundant.end(), e) != redundant.end();
    };
    for (SugarEdge *e1 : n->out_edges) {
      for (SugarEdge *e2 : n->out_edges) {
        if (e2 == e1 || is_redundant(e2)) continue;
        const SugarLabel &l1 = e1->label, &l2 = e2->label;
        bool stronger = l2[0].atom == nullptr ||
                        (l1[0].atom != nullptr && l1.size() >= l2.size() && forward_subset(l2, l1));
        if (!stronger) continue;
        bool covered = false;
        for (SugarNode *t1 : e1->targets) {
          bool all = true;
          for (SugarNode *t2 : e2->targets)
            if (live_set.count({t2, t1}) == 0) {
              all = false;
              break;
            }
          if (all) {
            covered = true;
            break;
          }
        }
        if (covered) {
          redundant.push_back(e1);
          break;
        }
      }
    }
    for (SugarEdge *e : redundant) SugarAutomatonFreeEdge(e);
  }
  // I.
  SugarAutomatonPruneLocsOptMethod4(a);
}
