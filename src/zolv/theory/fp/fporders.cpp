// Order cycles among floating-point literals (strongly connected
// components of the order graph).
#include "zolv/theory/fp/fporders.h"

#include <algorithm>
#include <utility>

#include "zolv/utils/hashmap.h"

namespace zolv {
namespace fp {

namespace {

struct Edge {
  std::size_t to;
  bool strict;
  std::size_t lit;
};

bool fp_term(const TermManager* tm, const Term* t)
{
  return tm->is_fp_type(t->get_symbol()->get_output_type(), nullptr, nullptr);
}

}  // namespace

bool find_order_cycle(const TermManager* tm, const std::vector<TheoryLit>& lits, bool negated, OrderCycle& out)
{
  out = OrderCycle();
  hsh::HashMap<const Term*, std::size_t> index;
  std::vector<const Term*> nodes;
  auto node = [&](const Term* t) {
    auto it = index.find(t);
    if (it != index.end()) return it->second;
    index[t] = nodes.size();
    nodes.push_back(t);
    return nodes.size() - 1;
  };
  // A literal that keeps the term from NaN: an order or fp.eq that holds,
  // or a false isNaN.
  hsh::HashMap<const Term*, std::size_t> not_nan;
  struct Pending {
    const Term* from;
    const Term* to;
    bool strict;
    std::size_t lit;
  };
  std::vector<Pending> edges, conditional;
  std::vector<std::size_t> disequal, same;
  for (std::size_t i = 0; i < lits.size(); ++i) {
    const Term* a = lits[i].atom();
    const SymbolTag::tag tag = tm->get_tag(a->get_symbol());
    const bool neg = lits[i].is_negated();
    if (tag == SymbolTag::FP_ISNAN) {
      if (neg && a->get_arity() == 1) not_nan.insert({a->get_child(0), i});
      continue;
    }
    if (a->get_arity() != 2) continue;
    const Term* x = a->get_child(0);
    const Term* y = a->get_child(1);
    if (!fp_term(tm, x)) continue;
    switch (tag) {
      case SymbolTag::FP_LT:
      case SymbolTag::FP_LE: {
        const bool strict = tag == SymbolTag::FP_LT;
        if (!neg) {
          edges.push_back({x, y, strict, i});
          not_nan.insert({x, i});
          not_nan.insert({y, i});
        } else if (negated) {
          // Not x < y: y <= x or one side NaN; not x <= y: y < x or NaN.
          conditional.push_back({y, x, !strict, i});
        }
        break;
      }
      case SymbolTag::FP_EQ:
        if (!neg) {
          edges.push_back({x, y, false, i});
          edges.push_back({y, x, false, i});
          not_nan.insert({x, i});
          not_nan.insert({y, i});
        } else if (negated) {
          disequal.push_back(i);
        }
        break;
      case SymbolTag::EQ:
        // The same value: the same place in the order, NaN or not.
        if (!neg) {
          edges.push_back({x, y, false, i});
          edges.push_back({y, x, false, i});
          same.push_back(i);
        }
        break;
      default: break;
    }
  }
  // One pattern is NaN for both sides or neither: a term = a term kept from
  // NaN is kept too, by the = literal and that term's own support.
  hsh::HashMap<const Term*, const Term*> nan_via;
  {
    hsh::HashMap<const Term*, std::vector<std::pair<const Term*, std::size_t>>> adj;
    for (std::size_t i : same) {
      const Term* x = lits[i].atom()->get_child(0);
      const Term* y = lits[i].atom()->get_child(1);
      adj[x].push_back({y, i});
      adj[y].push_back({x, i});
    }
    std::vector<const Term*> queue;
    for (auto it = adj.begin(); it != adj.end(); ++it)
      if (not_nan.find(it->first) != not_nan.end()) queue.push_back(it->first);
    for (std::size_t q = 0; q < queue.size(); ++q)
      for (const auto& [u, i] : adj[queue[q]])
        if (not_nan.find(u) == not_nan.end()) {
          not_nan[u] = i;
          nan_via[u] = queue[q];
          queue.push_back(u);
        }
  }
  auto supported = [&](const Term* t) { return not_nan.find(t) != not_nan.end(); };
  hsh::HashSet<const Term*> nan;
  for (const TheoryLit& l : lits)
    if (!l.is_negated() && tm->get_tag(l.atom()->get_symbol()) == SymbolTag::FP_ISNAN && l.atom()->get_arity() == 1)
      nan.insert(l.atom()->get_child(0));
  const std::size_t none = static_cast<std::size_t>(-1);
  std::size_t deq = none;
  // A cycle with a strict order among edges (or a disequality inside a
  // component, with_deq) into out.lits and out.nodes.
  auto attempt = [&](const std::vector<Pending>& edges, bool with_deq) {
    std::vector<std::vector<Edge>> graph;
    for (const Pending& e : edges) {
      const std::size_t u = node(e.from), v = node(e.to);
      if (graph.size() < nodes.size()) graph.resize(nodes.size());
      graph[u].push_back({v, e.strict, e.lit});
    }
    const std::size_t n = nodes.size();
    graph.resize(n);
    // Tarjan's components, iteratively (chains may be long).
    std::vector<std::size_t> order(n, none), low(n, 0), comp(n, none), stack;
    std::vector<bool> on_stack(n, false);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    std::size_t counter = 0, comps = 0;
    for (std::size_t root = 0; root < n; ++root) {
      if (order[root] != none) continue;
      calls.push_back({root, 0});
      order[root] = low[root] = counter++;
      stack.push_back(root);
      on_stack[root] = true;
      while (!calls.empty()) {
        auto& [u, k] = calls.back();
        if (k < graph[u].size()) {
          const std::size_t v = graph[u][k++].to;
          if (order[v] == none) {
            order[v] = low[v] = counter++;
            stack.push_back(v);
            on_stack[v] = true;
            calls.push_back({v, 0});
          } else if (on_stack[v]) {
            low[u] = std::min(low[u], order[v]);
          }
          continue;
        }
        const std::size_t done = u;
        calls.pop_back();
        if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
        if (low[done] == order[done]) {
          for (;;) {
            const std::size_t w = stack.back();
            stack.pop_back();
            on_stack[w] = false;
            comp[w] = comps;
            if (w == done) break;
          }
          ++comps;
        }
      }
    }
    // The shortest path from s to t inside their component, as edges.
    auto path = [&](std::size_t s, std::size_t t, std::vector<std::pair<std::size_t, const Edge*>>& steps) {
      std::vector<std::pair<std::size_t, const Edge*>> from(n, {none, nullptr});
      std::vector<std::size_t> queue{s};
      from[s] = {s, nullptr};
      for (std::size_t q = 0; q < queue.size() && from[t].first == none; ++q) {
        const std::size_t u = queue[q];
        for (const Edge& e : graph[u])
          if (comp[e.to] == comp[s] && from[e.to].first == none) {
            from[e.to] = {u, &e};
            queue.push_back(e.to);
          }
      }
      steps.clear();
      if (s == t) return;
      for (std::size_t v = t; v != s; v = from[v].first) steps.push_back({from[v].first, from[v].second});
      std::reverse(steps.begin(), steps.end());
    };
    std::vector<std::pair<std::size_t, const Edge*>> steps;
    bool found = false;
    for (std::size_t u = 0; u < n && !found; ++u)
      for (const Edge& e : graph[u]) {
        if (!e.strict || comp[e.to] != comp[u]) continue;
        // u -> e.to strictly, then back from e.to to u.
        out.nodes.push_back(nodes[u]);
        out.lits.push_back(e.lit);
        path(e.to, u, steps);
        for (const auto& st : steps) {
          out.nodes.push_back(nodes[st.first]);
          out.lits.push_back(st.second->lit);
        }
        found = true;
        break;
      }
    // Disequalities of terms kept from NaN first (a contradiction), then
    // those of terms that may be NaN, not known to be (the lemma that one
    // is; a term against itself is left to the search's own rewrite).
    for (std::size_t k = 0; with_deq && k < 2 * disequal.size() && !found; ++k) {
      const std::size_t d = k % disequal.size();
      const Term* a = lits[disequal[d]].atom();
      const Term* x = a->get_child(0);
      const Term* y = a->get_child(1);
      const bool kept = supported(x) && supported(y);
      if (k < disequal.size() ? !kept : kept || x == y || nan.find(x) != nan.end() || nan.find(y) != nan.end())
        continue;
      auto ix = index.find(x);
      auto iy = index.find(y);
      if (x != y && (ix == index.end() || iy == index.end() || comp[ix->second] != comp[iy->second])) continue;
      // x and y are equal as numbers, the literal says they are not: the
      // cycle through both, then the disequality.
      if (x != y)
        for (const std::size_t s : {ix->second, iy->second}) {
          path(s, s == ix->second ? iy->second : ix->second, steps);
          for (const auto& st : steps) {
            out.nodes.push_back(nodes[st.first]);
            out.lits.push_back(st.second->lit);
          }
        }
      deq = disequal[d];
      found = true;
    }
    return found;
  };
  std::vector<Pending> sure = edges;
  for (const Pending& c : conditional)
    if (supported(c.from) && supported(c.to)) sure.push_back(c);
  if (!attempt(sure, true)) {
    if (!negated) return false;
    // Then the negated orders whose terms may be NaN, unless one is: a
    // cycle among them says that one of those terms is NaN.
    std::vector<Pending> maybe = sure;
    for (const Pending& c : conditional)
      if (!(supported(c.from) && supported(c.to)) && nan.find(c.from) == nan.end() && nan.find(c.to) == nan.end()) maybe.push_back(c);
    if (maybe.size() == sure.size()) return false;
    out = OrderCycle();
    if (!attempt(maybe, false)) return false;
  }
  // Negated literals rest on their terms not being NaN.
  auto rest_on = [&](std::size_t l) {
    for (std::uint64_t c = 0; c < 2; ++c) {
      const Term* t = lits[l].atom()->get_child(c);
      auto w = not_nan.find(t);
      if (w != not_nan.end())
        for (;;) {
          out.support.push_back(not_nan[t]);
          auto v = nan_via.find(t);
          if (v == nan_via.end()) break;
          t = v->second;
        }
      else
        out.maybe_nan.push_back(t);
    }
  };
  for (std::size_t l : out.lits)
    if (lits[l].is_negated()) rest_on(l);
  if (deq != none) {
    out.support.push_back(deq);
    rest_on(deq);
  }
  std::sort(out.maybe_nan.begin(), out.maybe_nan.end(),
            [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
  out.maybe_nan.erase(std::unique(out.maybe_nan.begin(), out.maybe_nan.end()), out.maybe_nan.end());
  std::sort(out.support.begin(), out.support.end());
  out.support.erase(std::unique(out.support.begin(), out.support.end()), out.support.end());
  return true;
}

std::vector<ZeroPair> find_zero_pairs(const TermManager* tm, const std::vector<TheoryLit>& lits, std::size_t limit)
{
  std::vector<ZeroPair> out;
  hsh::HashMap<const Term*, std::size_t> index;
  std::vector<std::vector<Edge>> graph;
  auto node = [&](const Term* t) {
    auto it = index.find(t);
    if (it != index.end()) return it->second;
    index[t] = graph.size();
    graph.emplace_back();
    return graph.size() - 1;
  };
  std::vector<std::size_t> disequal;
  for (std::size_t i = 0; i < lits.size(); ++i) {
    const Term* a = lits[i].atom();
    if (a->get_arity() != 2 || !fp_term(tm, a->get_child(0))) continue;
    const SymbolTag::tag tag = tm->get_tag(a->get_symbol());
    const bool neg = lits[i].is_negated();
    if (tag == SymbolTag::EQ && neg) {
      if (a->get_child(0) != a->get_child(1)) disequal.push_back(i);
      continue;
    }
    const bool order = tag == SymbolTag::FP_LT || tag == SymbolTag::FP_LE;
    if (neg && !order) continue;
    const std::size_t u = node(a->get_child(0)), v = node(a->get_child(1));
    if (neg) {
      // Not x < y, not x <= y: y before x, or one side NaN.
      graph[v].push_back({u, false, i});
    } else if (order) {
      graph[u].push_back({v, false, i});
    } else if (tag == SymbolTag::FP_EQ || tag == SymbolTag::EQ) {
      graph[u].push_back({v, false, i});
      graph[v].push_back({u, false, i});
    }
  }
  const std::size_t none = static_cast<std::size_t>(-1);
  // The literals of a shortest path from s to t, false when there is none.
  auto path = [&](std::size_t s, std::size_t t, std::vector<std::size_t>& used) {
    std::vector<std::pair<std::size_t, std::size_t>> from(graph.size(), {none, none});
    std::vector<std::size_t> queue{s};
    from[s] = {s, none};
    for (std::size_t q = 0; q < queue.size() && from[t].first == none; ++q)
      for (const Edge& e : graph[queue[q]])
        if (from[e.to].first == none) {
          from[e.to] = {queue[q], e.lit};
          queue.push_back(e.to);
        }
    if (from[t].first == none) return false;
    for (std::size_t v = t; v != s; v = from[v].first) used.push_back(from[v].second);
    return true;
  };
  for (std::size_t d : disequal) {
    if (out.size() >= limit) break;
    const Term* a = lits[d].atom();
    auto ix = index.find(a->get_child(0));
    auto iy = index.find(a->get_child(1));
    if (ix == index.end() || iy == index.end()) continue;
    ZeroPair z{d, {}, a->get_child(0), a->get_child(1), {}};
    if (!path(ix->second, iy->second, z.lits) || !path(iy->second, ix->second, z.lits)) continue;
    std::sort(z.lits.begin(), z.lits.end());
    z.lits.erase(std::unique(z.lits.begin(), z.lits.end()), z.lits.end());
    for (std::size_t i : z.lits)
      if (lits[i].is_negated())
        for (std::uint64_t c = 0; c < 2; ++c) z.maybe_nan.push_back(lits[i].atom()->get_child(c));
    std::sort(z.maybe_nan.begin(), z.maybe_nan.end(),
              [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
    z.maybe_nan.erase(std::unique(z.maybe_nan.begin(), z.maybe_nan.end()), z.maybe_nan.end());
    out.push_back(std::move(z));
  }
  return out;
}

}  // namespace fp
}  // namespace zolv
