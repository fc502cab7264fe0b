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
  root_entries.assign(n, {});
  // A class on a constant array is a root; so is one whose writes all
  // write into itself or into nothing known. The others hang on the class
  // their write writes into, once that one is placed (worklist, so long
  // chains cost linear time); classes left over lie on cycles of writes,
  // one of them becomes a root and the rest follow.
  std::vector<std::vector<std::pair<std::uint64_t, const Term*>>> dependents(n);
  std::vector<char> placed(n, 0);
  std::vector<std::uint64_t> work;
  for (std::uint64_t k = 0; k < n; ++k) {
    bool has_edge = false;
    if (!base_values[k]) {
      for (const Term* m : classes[k]) {
        if (!mgr->is_array_write(m->get_symbol(), nullptr, nullptr)) continue;
        auto b = class_of.find(m->get_child(0));
        if (b == class_of.end() || b->second == k) continue;
        const Term* iv = (*computer)(m->get_child(1));
        if (!iv) continue;
        dependents[b->second].push_back({k, m});
        has_edge = true;
      }
    }
    if (!has_edge) {
      placed[k] = 1;
      work.push_back(k);
    }
  }
  for (std::uint64_t next = 0;;) {
    while (!work.empty()) {
      std::uint64_t b = work.back();
      work.pop_back();
      for (auto& [k, m] : dependents[b]) {
        if (placed[k]) continue;
        placed[k] = 1;
        def_write[k] = m;
        parent[k] = b;
        def_index[k] = (*computer)(m->get_child(1));
        work.push_back(k);
      }
    }
    while (next < n && placed[next]) ++next;
    if (next == n) break;
    placed[next] = 1;
    work.push_back(next);
  }
  // Each read says what its array holds at its index: away from the index
  // of a class's write it is what the written-into class holds there. A
  // read of class k reaches the root of k's tree unless a class on the way
  // (k included) writes at its index value: one walk over the forest with
  // a count per index value of the writes above, not one walk per read.
  std::vector<std::vector<std::uint64_t>> children(n);
  for (std::uint64_t k = 0; k < n; ++k)
    if (def_write[k]) children[parent[k]].push_back(k);
  std::vector<std::uint64_t> root_of(n, none);
  std::vector<std::vector<char>> reaches(n);
  hsh::HashMap<const Term*, std::uint64_t> writes_above;
  std::vector<std::pair<std::uint64_t, std::size_t>> walk;  // class, next child
  for (std::uint64_t r = 0; r < n; ++r) {
    if (def_write[r]) continue;
    walk.push_back({r, 0});
    while (!walk.empty()) {
      auto& [c, next] = walk.back();
      if (next == 0) {
        root_of[c] = r;
        if (def_write[c]) ++writes_above[def_index[c]];
        for (const Term* m : classes[c]) {
          auto rd = reads_of.find(m);
          if (rd == reads_of.end()) continue;
          for (const Term* read : rd->second) {
            const Term* iv = (*computer)(read->get_child(1));
            auto w = iv ? writes_above.find(iv) : writes_above.end();
            reaches[c].push_back(iv && (w == writes_above.end() || w->second == 0));
          }
        }
      }
      if (next < children[c].size()) {
        std::uint64_t child = children[c][next++];
        walk.push_back({child, 0});
        continue;
      }
      if (def_write[c]) --writes_above[def_index[c]];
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
        const Term* iv = (*computer)(read->get_child(1));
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

const Term* ModelBuilder::element_value(const Term* e, hsh::HashMap<std::uint64_t, const Term*>& done)
{
  if (!is_array(e)) return (*computer)(e);
  auto c = class_of.find(e);
  if (c == class_of.end()) return nullptr;
  auto d = done.find(c->second);
  return d == done.end() ? nullptr : d->second;
}

const Term* ModelBuilder::class_value(std::size_t k)
{
  // The classes a value is made of first: the written-into class, and the
  // classes of array elements (of a smaller sort), so this ends; an
  // explicit stack, so depth costs no native stack.
  hsh::HashMap<std::uint64_t, const Term*> done;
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
      parts.push_back(def_write[top]->get_child(2));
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

const Term* ModelBuilder::assemble(std::size_t k, hsh::HashMap<std::uint64_t, const Term*>& done)
{
  if (def_write[k]) {
    const Term* below = done[parent[k]];
    const Term* ev = element_value(def_write[k]->get_child(2), done);
    if (!below || !ev) return below;
    return mgr->make_array_write(below, def_index[k], ev);
  }
  const Term* base = base_values[k];
  if (!base) base = computer->get_base_array_value(classes[k][0]->get_symbol()->get_output_type());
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
