// The minimal deterministic automaton of a finite-word automaton: subsets of
// its nodes over the assignments of the atoms its labels read, then the
// partition refinement of those subsets by future.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/sugar/sugarAutomaton.h"

namespace {

struct SetHash {
  size_t operator()(const std::vector<int> &set) const
  {
    size_t h = set.size();
    for (int x : set) h = h * 1000003u ^ static_cast<size_t>(static_cast<unsigned>(x));
    return h;
  }
};

// Classes of states of equal future (Hopcroft's refinement): trans[s * L + x]
// is the target of s on letter x, every state having one. Blocks are
// segments of one array, a split moving the marked states to the front of
// theirs, so that a split costs what was marked, not the block's size.
std::vector<int> refine(const std::vector<int> &trans, const std::vector<char> &accepting, unsigned letters)
{
  const size_t n = accepting.size();
  // Predecessors per (state, letter), as offsets into one array.
  std::vector<int> first_pred((size_t)letters * n + 1, 0), preds(trans.size());
  for (size_t i = 0; i < trans.size(); ++i) ++first_pred[(size_t)trans[i] * letters + i % letters + 1];
  for (size_t i = 1; i < first_pred.size(); ++i) first_pred[i] += first_pred[i - 1];
  {
    std::vector<int> fill(first_pred.begin(), first_pred.end() - 1);
    for (size_t i = 0; i < trans.size(); ++i)
      preds[(size_t)fill[(size_t)trans[i] * letters + i % letters]++] = (int)(i / letters);
  }
  std::vector<int> elems(n), pos(n), block(n);
  std::vector<int> begin, end, marked;
  {
    size_t at = 0;
    for (int want = 1; want >= 0; --want) {
      const size_t from = at;
      for (size_t s = 0; s < n; ++s)
        if ((accepting[s] != 0) == (want != 0)) {
          elems[at] = (int)s;
          pos[s] = (int)at;
          block[s] = (int)begin.size();
          ++at;
        }
      if (at > from) {
        begin.push_back((int)from);
        end.push_back((int)at);
        marked.push_back(0);
      }
    }
  }
  std::vector<char> queued(begin.size(), 1);
  std::vector<int> work;
  for (size_t k = 0; k < begin.size(); ++k) work.push_back((int)k);
  std::vector<int> splitter, touched;
  while (!work.empty()) {
    const int k = work.back();
    work.pop_back();
    queued[(size_t)k] = 0;
    splitter.assign(elems.begin() + begin[(size_t)k], elems.begin() + end[(size_t)k]);
    for (unsigned x = 0; x < letters; ++x) {
      touched.clear();
      for (int t : splitter)
        for (int i = first_pred[(size_t)t * letters + x]; i < first_pred[(size_t)t * letters + x + 1]; ++i) {
          const int s = preds[(size_t)i];
          const int b = block[(size_t)s];
          const int front = begin[(size_t)b] + marked[(size_t)b];
          if (pos[(size_t)s] < front) continue;  // marked already
          if (marked[(size_t)b] == 0) touched.push_back(b);
          const int other = elems[(size_t)front];
          std::swap(elems[(size_t)front], elems[(size_t)pos[(size_t)s]]);
          pos[(size_t)other] = pos[(size_t)s];
          pos[(size_t)s] = front;
          ++marked[(size_t)b];
        }
      for (int b : touched) {
        const int m = marked[(size_t)b];
        marked[(size_t)b] = 0;
        if (m == end[(size_t)b] - begin[(size_t)b]) continue;
        const int fresh = (int)begin.size();
        begin.push_back(begin[(size_t)b]);
        end.push_back(begin[(size_t)b] + m);
        marked.push_back(0);
        begin[(size_t)b] += m;
        for (int i = begin[(size_t)fresh]; i < end[(size_t)fresh]; ++i) block[(size_t)elems[(size_t)i]] = fresh;
        queued.push_back(0);
        int add = fresh;
        if (!queued[(size_t)b] && end[(size_t)b] - begin[(size_t)b] < m) add = b;
        queued[(size_t)add] = 1;
        work.push_back(add);
      }
    }
  }
  return block;
}

}  // namespace

std::vector<SugarLabel> SugarAutomatonLetterCubes(uint64_t letters, const std::vector<const char *> &atoms)
{
  const unsigned k = (unsigned)atoms.size();
  const uint64_t all = k == 6 ? ~uint64_t{0} : (uint64_t{1} << (1u << k)) - 1;
  std::vector<uint64_t> holds(k, 0);
  for (unsigned i = 0; i < k; ++i)
    for (unsigned x = 0; x < (1u << k); ++x)
      if ((x >> i) & 1u) holds[i] |= uint64_t{1} << x;
  // Split on the atoms in order until a cube lies inside the set or outside
  // it, skipping an atom the set does not depend on within the cube.
  std::vector<SugarLabel> cubes;
  SugarLabel cube;
  auto cover = [&](auto &&self, uint64_t space, unsigned i) -> void {
    const uint64_t m = letters & space;
    if (m == 0) return;
    if (m == space) {
      cubes.push_back(cube.empty() ? SugarLabel{{nullptr, 0}} : cube);
      return;
    }
    const uint64_t on = m & holds[i], off = m & ~holds[i];
    if ((on >> (1u << i)) == off) {
      self(self, space, i + 1);
      return;
    }
    for (int negated = 1; negated >= 0; --negated) {
      cube.push_back({atoms[i], negated});
      self(self, space & (negated != 0 ? ~holds[i] : holds[i]), i + 1);
      cube.pop_back();
    }
  };
  cover(cover, all, 0);
  return cubes;
}

Sugar_Automaton_ptr SugarAutomatonMinimalDfa(Sugar_Automaton_ptr a, size_t max_nodes)
{
  const unsigned kMaxAtoms = 6;
  std::vector<std::string> atoms;
  for (SugarEdge *e : a->edges) {
    if (e->targets.size() != 1) return nullptr;
    for (const SugarLiteral &l : e->label)
      if (l.atom != nullptr && std::find(atoms.begin(), atoms.end(), l.atom) == atoms.end()) {
        if (atoms.size() == kMaxAtoms) return nullptr;
        atoms.emplace_back(l.atom);
      }
  }
  if (a->initial.empty()) return nullptr;
  for (const SugarTerm &t : a->initial)
    if (t.size() != 1) return nullptr;
  // In text order, so that the labels do not depend on the edge order.
  std::sort(atoms.begin(), atoms.end());
  const unsigned k = (unsigned)atoms.size(), letters = 1u << k;
  const uint64_t all = letters == 64 ? ~uint64_t{0} : (uint64_t{1} << letters) - 1;
  // holds[i]: the letters where atom i is true (bit i of the letter).
  std::vector<uint64_t> holds(k, 0);
  for (unsigned i = 0; i < k; ++i)
    for (unsigned x = 0; x < letters; ++x)
      if ((x >> i) & 1u) holds[i] |= uint64_t{1} << x;
  auto letters_of = [&](SugarCube label) {
    uint64_t m = all;
    for (const SugarLiteral &l : label) {
      if (l.atom == nullptr) {
        if (l.negated != 0) m = 0;
        continue;
      }
      const size_t i = (size_t)(std::find(atoms.begin(), atoms.end(), l.atom) - atoms.begin());
      m &= l.negated != 0 ? ~holds[i] : holds[i];
    }
    return m & all;
  };
  std::unordered_map<const SugarNode *, int> index;
  std::vector<const SugarNode *> nodes;
  for (SugarNode *x : a->nodes) {
    index.emplace(x, (int)nodes.size());
    nodes.push_back(x);
  }
  std::vector<std::vector<std::pair<uint64_t, int>>> outs(nodes.size());
  for (SugarEdge *e : a->edges) {
    const uint64_t m = letters_of(e->label);
    if (m != 0) outs[(size_t)index.at(e->source)].emplace_back(m, index.at(e->targets[0]));
  }
  std::vector<char> accepting_node(nodes.size(), 0);
  for (SugarNode *x : a->accepting) accepting_node[(size_t)index.at(x)] = 1;

  // Subsets; state 0 is the empty one (nothing accepted from it).
  std::vector<std::vector<int>> sets{{}};
  std::unordered_map<std::vector<int>, int, SetHash> id_of{{{}, 0}};
  auto find_or_make = [&](std::vector<int> set) {
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    auto it = id_of.find(set);
    if (it != id_of.end()) return it->second;
    if (sets.size() > max_nodes) return -1;
    const int id = (int)sets.size();
    id_of.emplace(set, id);
    sets.push_back(std::move(set));
    return id;
  };
  std::vector<int> start;
  for (const SugarTerm &t : a->initial) start.push_back(index.at(t[0]));
  if (find_or_make(start) < 0) return nullptr;
  std::vector<int> trans;
  std::vector<int> target;
  // Large subsets cost more than their number: the reading of their edges
  // is bounded too, at a few times what a deterministic a would take.
  const size_t budget = 4 * (size_t)letters * (a->edges.size() + nodes.size()) + 4096;
  size_t work = 0;
  for (size_t s = 0; s < sets.size(); ++s) {
    for (unsigned x = 0; x < letters; ++x) {
      target.clear();
      for (int q : sets[s]) {
        work += 1 + outs[(size_t)q].size();
        for (const auto &[m, t] : outs[(size_t)q])
          if ((m >> x) & 1u) target.push_back(t);
      }
      if (work > budget) return nullptr;
      const int t = find_or_make(target);
      if (t < 0) return nullptr;
      trans.push_back(t);
    }
  }
  const size_t n = sets.size();
  std::vector<char> accepting(n, 0);
  for (size_t s = 0; s < n; ++s)
    for (int q : sets[s]) accepting[s] = accepting[s] || accepting_node[(size_t)q];
  const std::vector<int> block = refine(trans, accepting, letters);
  // The classes that reach an accepting one are kept.
  const int classes = 1 + *std::max_element(block.begin(), block.end());
  std::vector<std::vector<int>> class_preds((size_t)classes);
  std::vector<int> member((size_t)classes, -1);
  for (size_t s = 0; s < n; ++s) {
    if (member[(size_t)block[s]] < 0) member[(size_t)block[s]] = (int)s;
    for (unsigned x = 0; x < letters; ++x) class_preds[(size_t)block[(size_t)trans[s * letters + x]]].push_back(block[s]);
  }
  std::vector<char> live((size_t)classes, 0);
  std::vector<int> todo;
  for (size_t s = 0; s < n; ++s)
    if (accepting[s] && !live[(size_t)block[s]]) {
      live[(size_t)block[s]] = 1;
      todo.push_back(block[s]);
    }
  while (!todo.empty()) {
    const int c = todo.back();
    todo.pop_back();
    for (int p : class_preds[(size_t)c])
      if (!live[(size_t)p]) {
        live[(size_t)p] = 1;
        todo.push_back(p);
      }
  }

  Sugar_Automaton_ptr d = Sugar_AutomatonCreate();
  std::vector<const char *> texts;
  for (const std::string &t : atoms) texts.push_back(SugarAutomatonInternSymbol(d, t.c_str()));
  const int start_class = block[1];
  if (!live[(size_t)start_class]) {
    // Nothing accepted: one start node without edges.
    d->initial.push_back(SugarTerm{SugarAutomatonNewNode(d)});
    return d;
  }
  // Nodes in the order the start reaches them.
  std::vector<SugarNode *> node_of((size_t)classes, nullptr);
  std::vector<int> order{start_class};
  node_of[(size_t)start_class] = SugarAutomatonNewNode(d);
  for (size_t i = 0; i < order.size(); ++i) {
    const int s = member[(size_t)order[i]];
    for (unsigned x = 0; x < letters; ++x) {
      const int c = block[(size_t)trans[(size_t)s * letters + x]];
      if (live[(size_t)c] && node_of[(size_t)c] == nullptr) {
        node_of[(size_t)c] = SugarAutomatonNewNode(d);
        order.push_back(c);
      }
    }
  }
  d->initial.push_back(SugarTerm{node_of[(size_t)start_class]});
  for (int c : order) {
    const int s = member[(size_t)c];
    std::vector<std::pair<int, uint64_t>> to;
    for (unsigned x = 0; x < letters; ++x) {
      const int t = block[(size_t)trans[(size_t)s * letters + x]];
      if (!live[(size_t)t]) continue;
      auto it = std::find_if(to.begin(), to.end(), [&](const auto &p) { return p.first == t; });
      if (it == to.end()) {
        to.emplace_back(t, uint64_t{1} << x);
      } else {
        it->second |= uint64_t{1} << x;
      }
    }
    for (const auto &[t, m] : to)
      for (const SugarLabel &l : SugarAutomatonLetterCubes(m, texts))
        SugarAutomatonNewEdge(d, node_of[(size_t)c], SugarTerm{node_of[(size_t)t]}, l, 0);
    if (accepting[(size_t)s]) d->accepting.push_back(node_of[(size_t)c]);
  }
  return d;
}
