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
  // A class without a constant array of its own stands on the base of the
  // array its writes write into (store(a, i, v) agrees with a away from i),
  // found through the classes rather than the syntax. Worklist over the
  // dependencies, so long chains of writes cost linear time.
  base_values.assign(classes.size(), nullptr);
  std::vector<std::vector<std::uint64_t>> dependents(classes.size());
  std::vector<std::uint64_t> work;
  for (std::uint64_t k = 0; k < classes.size(); ++k) {
    for (const Term* m : classes[k]) {
      if (mgr->is_array_const(m->get_symbol(), nullptr, nullptr)) {
        base_values[k] = m;
        break;
      }
    }
    if (base_values[k]) {
      work.push_back(k);
      continue;
    }
    for (const Term* m : classes[k]) {
      if (!mgr->is_array_write(m->get_symbol(), nullptr, nullptr)) continue;
      auto b = class_of.find(m->get_child(0));
      if (b != class_of.end() && b->second != k) dependents[b->second].push_back(k);
    }
  }
  while (!work.empty()) {
    std::uint64_t k = work.back();
    work.pop_back();
    for (std::uint64_t d : dependents[k]) {
      if (base_values[d]) continue;
      base_values[d] = base_values[k];
      work.push_back(d);
    }
  }
}

const Term* ModelBuilder::get_value(const Term* t)
{
  if (!computer || !is_array(t)) return nullptr;
  auto it = class_of.find(t);
  if (it == class_of.end()) return nullptr;
  return class_value(it->second);
}

const Term* ModelBuilder::class_value(std::size_t k)
{
  // Values of inner array classes first: the element sort of an array is
  // smaller than the array's, so this ends.
  hsh::HashMap<const Term*, const Term*> inner;  // array read -> its value
  std::vector<std::size_t> stack{k};
  hsh::HashMap<std::uint64_t, const Term*> done;
  while (!stack.empty()) {
    std::size_t top = stack.back();
    bool pending = false;
    for (const Term* m : classes[top]) {
      auto r = reads_of.find(m);
      if (r == reads_of.end()) continue;
      for (const Term* read : r->second) {
        if (!is_array(read) || inner.find(read) != inner.end()) continue;
        auto c = class_of.find(read);
        if (c == class_of.end()) {
          inner[read] = nullptr;
          continue;
        }
        auto d = done.find(c->second);
        if (d != done.end()) {
          inner[read] = d->second;
          continue;
        }
        stack.push_back(c->second);
        pending = true;
      }
    }
    if (pending) continue;
    stack.pop_back();
    if (done.find(top) == done.end()) done[top] = assemble(top, inner);
  }
  return done[k];
}

const Term* ModelBuilder::assemble(std::size_t k, hsh::HashMap<const Term*, const Term*>& inner)
{
  const Term* base = base_values[k];
  if (!base) base = computer->get_base_array_value(classes[k][0]->get_symbol()->get_output_type());
  const Term* dflt = mgr->is_array_const(base->get_symbol(), nullptr, nullptr) ? base->get_child(0) : nullptr;
  std::vector<Entry> entries;
  for (const Term* m : classes[k]) {
    auto r = reads_of.find(m);
    if (r == reads_of.end()) continue;
    for (const Term* read : r->second) {
      const Term* iv = (*computer)(read->get_child(1));
      const Term* ev = is_array(read) ? inner[read] : (*computer)(read);
      if (iv && ev && ev != dflt) entries.push_back({iv, ev});
    }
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
