// The array model builder: classes of array terms from the E-graph, base
// values from the constant arrays they stand on, entries from their reads.
#include "zolv/theory/arr/arrmodelcomputer.h"

#include <algorithm>

#include "zolv/terms/termmanager.h"

namespace zolv::arr {

namespace {

typedef std::pair<const Term*, const Term*> Entry;

// Index values ordered by the id of their symbol (the one made first ends
// outermost), the term id breaking ties so that the order is total.
bool read_idx_lt(const Entry& x, const Entry& y)
{
  std::uint64_t a = x.first->get_symbol()->id, b = y.first->get_symbol()->id;
  if (a != b) return a < b;
  return x.first->get_id() < y.first->get_id();
}

}  // namespace

ModelBuilder::ModelBuilder(TermManager* mgr, ModelComputer* computer, euf::Solver* egraph)
    : mgr(mgr), computer(computer), egraph(egraph)
{
}

bool ModelBuilder::is_array(const Term* t) const
{
  return mgr->is_array_type(t->get_symbol()->get_output_type(), nullptr, nullptr);
}

void ModelBuilder::add_read(const Term* read, const Term* array)
{
  auto it = reads_of.find(array);
  if (it == reads_of.end()) {
    it = reads_of.insert({array, {}}).first;
    read_arrays.push_back(array);
  }
  it->second.push_back(read);
}

const Term* ModelBuilder::get_base_value(const std::vector<const Term*>& members)
{
  for (const Term* m : members) {
    if (mgr->is_array_const(m->get_symbol(), nullptr, nullptr)) return m;
    if (mgr->is_array_write(m->get_symbol(), nullptr, nullptr)) {
      const Term* t = m->get_child(0);
      while (mgr->is_array_write(t->get_symbol(), nullptr, nullptr)) t = t->get_child(0);
      if (mgr->is_array_const(t->get_symbol(), nullptr, nullptr)) return t;
    }
  }
  return nullptr;
}

void ModelBuilder::build_model()
{
  class_of.clear();
  classes.clear();
  base_values.clear();
  scalar_values.clear();
  class_values.clear();
  structured = false;
  std::vector<const Term*> reps, members;
  if (egraph) egraph->get_all_representatives(&reps);
  for (const Term* r : reps) {
    if (!is_array(r)) continue;
    egraph->get_congruence_class(r, members);
    std::uint64_t k = classes.size();
    for (const Term* m : members) class_of[m] = k;
    classes.push_back(members);
  }
  for (const Term* a : read_arrays) {
    if (class_of.find(a) != class_of.end()) continue;
    class_of[a] = classes.size();
    classes.push_back({a});
  }
  base_values.assign(classes.size(), nullptr);
  for (std::uint64_t k = 0; k < classes.size(); ++k)
    for (const Term* m : classes[k])
      if (mgr->is_array_const(m->get_symbol(), nullptr, nullptr)) {
        base_values[k] = m;
        break;
      }
}

void ModelBuilder::build_structure()
{
  structured = true;
  const std::uint64_t n = classes.size();
  const std::uint64_t none = n;
  def_write.assign(n, nullptr);
  parent.assign(n, none);
  def_index.assign(n, nullptr);
  reverse_edge.assign(n, 0);
  edge_read.assign(n, nullptr);
  root_entries.assign(n, {});
  // A write w = write(a, i, v) ties the class of a and the class of w: they
  // agree away from i, whichever of the two is known first. So each class
  // hangs on a neighbour by one such write, in either direction: below
  // the class it writes into (w's class is a's value written at i), or
  // below the class that writes into it (a's class is w's value, with
  // what a holds at i). A class on a constant array is a root, and the
  // classes reached from it take its default; the classes left over
  // (no constant array among them) get roots of their own. Breadth
  // first over a worklist, so long chains cost linear time.
  struct Edge {
    std::uint64_t to;
    const Term* write;
    const Term* index;
    bool reverse;
  };
  std::vector<std::vector<Edge>> edges(n);
  for (std::uint64_t k = 0; k < n; ++k)
    for (const Term* m : classes[k]) {
      if (!mgr->is_array_write(m->get_symbol(), nullptr, nullptr)) continue;
      auto b = class_of.find(m->get_child(0));
      if (b == class_of.end() || b->second == k) continue;
      const Term* iv = scalar_value(m->get_child(1));
      if (!iv) continue;
      edges[b->second].push_back({k, m, iv, false});
      edges[k].push_back({b->second, m, iv, true});
    }
  std::vector<char> placed(n, 0);
  std::vector<std::uint64_t> work;
  auto grow = [&](std::uint64_t root) {
    placed[root] = 1;
    work.assign(1, root);
    for (std::size_t at = 0; at < work.size(); ++at) {
      std::uint64_t b = work[at];
      for (const Edge& e : edges[b]) {
        if (placed[e.to] || base_values[e.to]) continue;
        placed[e.to] = 1;
        def_write[e.to] = e.write;
        parent[e.to] = b;
        def_index[e.to] = e.index;
        reverse_edge[e.to] = e.reverse;
        work.push_back(e.to);
      }
    }
  };
  for (std::uint64_t k = 0; k < n; ++k)
    if (base_values[k] && !placed[k]) grow(k);
  for (std::uint64_t k = 0; k < n; ++k)
    if (!placed[k]) grow(k);
  // Each read says what its array holds at its index: away from the index
  // of the write that ties a class to its parent it is what the parent
  // holds there. A read of class k reaches the root of k's tree unless a
  // tie on the way (k's included) is at its index value; the nearest such
  // tie takes it, as what the class below holds there when the tie is a
  // write into that class (a write's own element says it otherwise). One
  // walk over the forest with, per index value, the ties above that are
  // at it, not one walk per read.
  std::vector<std::vector<std::uint64_t>> children(n);
  for (std::uint64_t k = 0; k < n; ++k)
    if (def_write[k]) children[parent[k]].push_back(k);
  std::vector<std::uint64_t>& root_of = tree_root;
  root_of.assign(n, none);
  // Per class and read: the root it reaches, none when a tie stops it.
  std::vector<std::vector<char>> reaches(n);
  hsh::HashMap<const Term*, std::vector<std::uint64_t>> ties_above;
  std::vector<std::pair<std::uint64_t, std::size_t>> walk;  // class, next child
  for (std::uint64_t r = 0; r < n; ++r) {
    if (def_write[r]) continue;
    walk.push_back({r, 0});
    while (!walk.empty()) {
      auto& [c, next] = walk.back();
      if (next == 0) {
        root_of[c] = r;
        if (def_write[c]) ties_above[def_index[c]].push_back(c);
        for (const Term* m : classes[c]) {
          auto rd = reads_of.find(m);
          if (rd == reads_of.end()) continue;
          for (const Term* read : rd->second) {
            const Term* iv = scalar_value(read->get_child(1));
            auto w = iv ? ties_above.find(iv) : ties_above.end();
            bool free = iv && (w == ties_above.end() || w->second.empty());
            reaches[c].push_back(free);
            if (free || !iv) continue;
            std::uint64_t t = w->second.back();
            if (reverse_edge[t] && !edge_read[t]) edge_read[t] = read;
          }
        }
      }
      if (next < children[c].size()) {
        std::uint64_t child = children[c][next++];
        walk.push_back({child, 0});
        continue;
      }
      if (def_write[c]) ties_above[def_index[c]].pop_back();
      walk.pop_back();
    }
  }
  std::vector<hsh::HashSet<const Term*>> seen(n);
  for (std::uint64_t k = 0; k < n; ++k) {
    std::size_t pos = 0;
    for (const Term* m : classes[k]) {
      auto r = reads_of.find(m);
      if (r == reads_of.end()) continue;
      for (const Term* read : r->second) {
        if (!reaches[k][pos++]) continue;
        const Term* iv = scalar_value(read->get_child(1));
        std::uint64_t c = root_of[k];
        if (seen[c].insert(iv).second) root_entries[c].push_back({iv, read});
      }
    }
  }
}

const Term* ModelBuilder::get_value(const Term* t)
{
  if (!computer || !is_array(t)) return nullptr;
  auto it = class_of.find(t);
  if (it == class_of.end()) return nullptr;
  if (!structured) build_structure();
  return class_value(it->second);
}

const Term* ModelBuilder::scalar_value(const Term* t)
{
  auto known = scalar_values.find(t);
  if (known != scalar_values.end()) return known->second;
  auto unfolds = [this](const Term* u) {
    if (u->get_arity() == 0 || is_array(u)) return false;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      if (is_array(u->get_child(i))) return false;
    return true;
  };
  // Explicit stack: the parts first, each valued once.
  // An expanded entry keeps the theories' answer asked on its first visit.
  struct Entry {
    const Term* term;
    bool expanded;
    const Term* asked;
  };
  std::vector<Entry> stack{{t, false, nullptr}};
  std::vector<const Term*> args;
  while (!stack.empty()) {
    auto [u, expanded, v] = stack.back();
    stack.pop_back();
    if (!expanded && scalar_values.find(u) != scalar_values.end()) continue;
    if (!expanded) v = mgr->is_number(u->get_symbol(), nullptr) ? u : (*computer)(u);
    if (!expanded && (!v || mgr->is_number(v->get_symbol(), nullptr) || !unfolds(u))) {
      scalar_values[u] = v;
      continue;
    }
    if (!expanded) {
      stack.push_back({u, true, v});
      for (std::uint64_t i = u->get_arity(); i-- > 0;)
        if (scalar_values.find(u->get_child(i)) == scalar_values.end()) stack.push_back({u->get_child(i), false, nullptr});
      continue;
    }
    args.clear();
    bool all = true;
    for (std::uint64_t i = 0; i < u->get_arity() && all; ++i) {
      const Term* c = scalar_values[u->get_child(i)];
      all = c != nullptr;
      args.push_back(c);
    }
    const Term* folded = all ? mgr->make_term(u->get_symbol(), args) : nullptr;
    scalar_values[u] = folded && mgr->is_number(folded->get_symbol(), nullptr) ? folded : v;
  }
  return scalar_values[t];
}

const Term* ModelBuilder::element_value(const Term* e, hsh::HashMap<std::uint64_t, const Term*>& done)
{
  if (!is_array(e)) return scalar_value(e);
  auto c = class_of.find(e);
  if (c == class_of.end()) return nullptr;
  auto d = done.find(c->second);
  return d == done.end() ? nullptr : d->second;
}

const Term* ModelBuilder::class_value(std::size_t k)
{
  // The classes a value is made of first: the written-into class, and the
  // classes of array elements (of a smaller sort), so this ends; an
  // explicit stack, so depth costs no native stack. Values are kept until
  // the next build: a chain's classes share their lower parts, and asking
  // each afresh made the values of a chain quadratic in its depth.
  hsh::HashMap<std::uint64_t, const Term*>& done = class_values;
  std::vector<std::size_t> stack{k};
  std::vector<const Term*> parts;
  while (!stack.empty()) {
    std::size_t top = stack.back();
    if (done.find(top) != done.end()) {
      stack.pop_back();
      continue;
    }
    parts.clear();
    if (def_write[top]) {
      parts.push_back(nullptr);
      if (!reverse_edge[top]) parts.push_back(def_write[top]->get_child(2));
      else if (edge_read[top]) parts.push_back(edge_read[top]);
    } else {
      for (auto& [iv, read] : root_entries[top]) parts.push_back(read);
    }
    bool pending = false;
    for (const Term* e : parts) {
      std::uint64_t c;
      if (!e) {
        c = parent[top];
      } else {
        if (!is_array(e)) continue;
        auto f = class_of.find(e);
        if (f == class_of.end()) continue;
        c = f->second;
      }
      if (done.find(c) == done.end()) {
        stack.push_back(c);
        pending = true;
      }
    }
    if (pending) continue;
    stack.pop_back();
    done[top] = assemble(top, done);
  }
  return done[k];
}

const Term* ModelBuilder::root_base(std::size_t root)
{
  const Term* base = base_values[root];
  return base ? base : computer->get_base_array_value(classes[root][0]->get_symbol()->get_output_type());
}

const Term* ModelBuilder::default_element(std::size_t root)
{
  const Term* base = root_base(root);
  return mgr->is_array_const(base->get_symbol(), nullptr, nullptr) ? base->get_child(0) : nullptr;
}

const Term* ModelBuilder::assemble(std::size_t k, hsh::HashMap<std::uint64_t, const Term*>& done)
{
  if (def_write[k]) {
    const Term* below = done[parent[k]];
    // Written into by its parent: the parent's value, with what this class
    // holds at the write's index when a read says it.
    const Term* e = reverse_edge[k] ? edge_read[k] : def_write[k]->get_child(2);
    const Term* ev = e ? element_value(e, done) : nullptr;
    // Written into with no read saying what this class holds at the index:
    // the parent's element there is no fact about this class, and other
    // classes tied to it around a cycle of writes and equalities, which
    // the tree leaves out, take the default at that index. So does it.
    if (!e && reverse_edge[k]) ev = default_element(tree_root[k]);
    if (!below || !ev) return below;
    return mgr->make_array_write(below, def_index[k], ev);
  }
  const Term* base = root_base(k);
  const Term* dflt = mgr->is_array_const(base->get_symbol(), nullptr, nullptr) ? base->get_child(0) : nullptr;
  std::vector<Entry> entries;
  for (auto& [iv, read] : root_entries[k]) {
    const Term* ev = element_value(read, done);
    if (ev && ev != dflt) entries.push_back({iv, ev});
  }
  std::stable_sort(entries.begin(), entries.end(), read_idx_lt);
  const Term* value = base;
  const Term* last = nullptr;
  for (std::size_t n = entries.size(); n-- > 0;) {
    if (entries[n].first == last) continue;
    last = entries[n].first;
    value = mgr->make_array_write(value, entries[n].first, entries[n].second);
  }
  return value;
}

}  // namespace zolv::arr
