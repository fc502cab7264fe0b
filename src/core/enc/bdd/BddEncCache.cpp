// The BDD encoding cache: three node-keyed tables (constants with their
// commit counts, Boolean variables, evaluations). Keys are hash-consed
// nodes compared by identity and not owned.
#include "core/enc/bdd/BddEncCache.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/AddArray.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/node/node_containers.h"

namespace {

struct ConstantEntry {
  int count;
  add_ptr leaf;
};

// Symbols of every kind a cached value can depend on (state, next-state,
// input and frozen variables, defines and constants).
const int kDependencyKinds = DEPENDENCY_STATE_CURRENT | DEPENDENCY_STATE_NEXT | DEPENDENCY_INPUT |
                             DEPENDENCY_FROZEN | DEPENDENCY_DEFINE | DEPENDENCY_CONSTANT;

// The evaluations: open addressing with linear probing over a power-of-two
// table, so that the evaluator's one or two look-ups per expression touch
// one line of memory and no entry is allocated on its own. Erased slots
// become tombstones, dropped at the next rebuild. Keys are never null (a
// null key is kept apart).
class EvaluationTable {
 public:
  struct Slot {
    node_ptr key;
    AddArray_ptr value;
  };

  // The value held under the key, or null when absent.
  AddArray_ptr *find(node_ptr key)
  {
    if (key == nullptr) return has_null_ ? &null_value_ : nullptr;
    if (slots_.empty()) return nullptr;
    for (size_t i = home(key);; i = (i + 1) & mask()) {
      Slot &s = slots_[i];
      if (s.key == key) return &s.value;
      if (s.key == nullptr) return nullptr;
    }
  }

  // The key must be absent.
  void insert(node_ptr key, AddArray_ptr value)
  {
    if (key == nullptr) {
      has_null_ = true;
      null_value_ = value;
      ++size_;
      return;
    }
    if ((used_ + 1) * 4 > slots_.size() * 3) rebuild();
    size_t i = home(key);
    while (slots_[i].key != nullptr && slots_[i].key != tombstone()) i = (i + 1) & mask();
    if (slots_[i].key == nullptr) ++used_;
    slots_[i] = Slot{key, value};
    ++size_;
  }

  // Removes the key when present; its value is returned (or null).
  AddArray_ptr erase(node_ptr key)
  {
    AddArray_ptr *v = find(key);
    if (v == nullptr) return nullptr;
    AddArray_ptr value = *v;
    if (key == nullptr) {
      has_null_ = false;
      null_value_ = nullptr;
    } else {
      reinterpret_cast<Slot *>(reinterpret_cast<char *>(v) - offsetof(Slot, value))->key = tombstone();
    }
    --size_;
    return value;
  }

  size_t size() const { return size_; }

  template <class Visit>
  void for_each(Visit &&visit) const
  {
    if (has_null_) visit(static_cast<node_ptr>(nullptr), null_value_);
    for (const Slot &s : slots_)
      if (s.key != nullptr && s.key != tombstone()) visit(s.key, s.value);
  }

  void swap(EvaluationTable &other) noexcept
  {
    slots_.swap(other.slots_);
    std::swap(used_, other.used_);
    std::swap(size_, other.size_);
    std::swap(has_null_, other.has_null_);
    std::swap(null_value_, other.null_value_);
  }

 private:
  static node_ptr tombstone() { return reinterpret_cast<node_ptr>(uintptr_t{1}); }
  size_t mask() const { return slots_.size() - 1; }
  size_t home(node_ptr key) const
  {
    uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    x ^= x >> 29;
    x *= UINT64_C(0x9E3779B97F4A7C15);
    return static_cast<size_t>(x >> 20) & mask();
  }

  // Twice the room when more than half the slots hold values, otherwise
  // the same room without the tombstones.
  void rebuild()
  {
    const size_t live = size_ - (has_null_ ? 1 : 0);
    size_t capacity = slots_.empty() ? 64 : slots_.size();
    while ((live + 1) * 2 > capacity) capacity *= 2;
    std::vector<Slot> old(capacity, Slot{nullptr, nullptr});
    old.swap(slots_);
    used_ = 0;
    for (const Slot &s : old) {
      if (s.key == nullptr || s.key == tombstone()) continue;
      size_t i = home(s.key);
      while (slots_[i].key != nullptr) i = (i + 1) & mask();
      slots_[i] = s;
      ++used_;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;  // slots holding a value or a tombstone
  size_t size_ = 0;
  bool has_null_ = false;
  AddArray_ptr null_value_ = nullptr;
};

}  // namespace

typedef struct BddEncCache_TAG {
  SymbTable_ptr symb_table;
  DDMgr_ptr dd;
  std::unordered_map<node_ptr, ConstantEntry> constants;
  std::unordered_map<node_ptr, add_ptr> vars;
  EvaluationTable evaluations;
  // Which evaluations depend on which symbol, so that removing a layer
  // costs its own symbols and their evaluations, not the whole table.
  // Keys are filed lazily (at the next removal) with a stamp; an entry
  // whose stamp is no longer the key's is stale. Keys whose dependencies
  // cannot be computed go with every removal.
  struct Filed {
    node_ptr key;
    unsigned long stamp;
  };
  std::unordered_map<node_ptr, std::vector<Filed>> by_symbol;
  std::unordered_map<node_ptr, unsigned long> stamps;
  std::vector<node_ptr> unfiled;
  std::vector<node_ptr> undetermined;
  // An evaluation stored before a symbol was encoded cannot mention it, so
  // removing a layer files only the keys younger than its symbols: the
  // first removal after building a model need not compute the dependencies
  // of everything the model building evaluated. Sequence numbers of the
  // stored keys and, by name, of the first encoding of each variable and
  // constant.
  unsigned long insert_seq = 0;
  std::unordered_map<node_ptr, unsigned long> inserted;
  std::unordered_map<node_ptr, unsigned long> registered;
  unsigned long last_stamp = 0;
  size_t filed_keys = 0;  // since the index was last built
  // Evaluations answered from the memory, for statistics.
  unsigned long hits = 0;
} BddEncCache;

namespace {

TamrixEnv_ptr env_of(const BddEncCache_ptr self) { return SymbTable_get_environment(self->symb_table); }

bool verbose_above(const BddEncCache_ptr self, int level)
{
  return opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env_of(self), ENV_OPTS_HANDLER)), level);
}

Logger_ptr logger_of(const BddEncCache_ptr self) { return LOGGER(TamrixEnv_get_value(env_of(self), ENV_LOGGER)); }

MasterPrinter_ptr printer_of(const BddEncCache_ptr self)
{
  return MASTER_PRINTER(TamrixEnv_get_value(env_of(self), ENV_WFF_PRINTER));
}

ErrorMgr_ptr errors_of(const BddEncCache_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER));
}

void release_value(BddEncCache_ptr self, AddArray_ptr value)
{
  if (value != nullptr && value != BDD_ENC_EVALUATING) AddArray_destroy(self->dd, value);
}

void log_symbols(BddEncCache_ptr self, bool done, NodeList_ptr symbols)
{
  Logger_ptr logger = logger_of(self);
  const unsigned address = static_cast<unsigned>(reinterpret_cast<uintptr_t>(self));
  const int count = static_cast<int>(NodeList_get_length(symbols));
  if (done) Logger_log(logger, "BddEncCache %x: done removal of evaluation of symbols (%d)\n", address, count);
  else Logger_log(logger, "BddEncCache %x: removing evaluation of symbols (%d):\n", address, count);
  NodeList_print_nodes(symbols, printer_of(self), Logger_get_stream(logger));
  Logger_log(logger, "\n");
}

// Files the key under every symbol its evaluation depends on.
void file_key(BddEncCache_ptr self, node_ptr key)
{
  Set_t deps = nullptr;
  // A key whose dependencies cannot be computed (an expression whose
  // undefined part was never evaluated) is dropped to be safe.
  if (!ErrorMgr_protect(errors_of(self), [&] {
        deps = Formula_GetDependenciesByType(self->symb_table, key, nullptr, kDependencyKinds, false);
      })) {
    self->stamps.erase(key);
    self->undetermined.push_back(key);
    return;
  }
  ++self->filed_keys;
  const unsigned long stamp = ++self->last_stamp;
  self->stamps[key] = stamp;
  if (Set_IsEmpty(deps)) {
    self->by_symbol[key].push_back({key, stamp});
    if (key != nullptr && node_get_type(key) == CONTEXT && car(key) == nullptr) {
      self->by_symbol[cdr(key)].push_back({key, stamp});
    }
  } else {
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      self->by_symbol[static_cast<node_ptr>(Set_GetMember(deps, it))].push_back({key, stamp});
    }
  }
  Set_ReleaseSet(deps);
}

void forget_index(BddEncCache_ptr self)
{
  self->by_symbol.clear();
  self->stamps.clear();
  self->unfiled.clear();
  self->undetermined.clear();
  self->filed_keys = 0;
}

// Files the keys inserted since the last removal, except those stored no
// later than `older`: they stay pending. Stale entries pile up as keys come
// and go: once the filed keys outnumber twice the live ones, the index is
// built again from the table.
void file_pending(BddEncCache_ptr self, unsigned long older)
{
  if (self->filed_keys + self->unfiled.size() > 2 * self->evaluations.size() + 1024) {
    forget_index(self);
    self->evaluations.for_each([self](node_ptr key, AddArray_ptr) { self->unfiled.push_back(key); });
  }
  std::vector<node_ptr> pending;
  pending.swap(self->unfiled);
  for (node_ptr key : pending) {
    if (self->evaluations.find(key) == nullptr) continue;
    auto seq = self->inserted.find(key);
    if (older > 0 && seq != self->inserted.end() && seq->second <= older) self->unfiled.push_back(key);
    else file_key(self, key);
  }
}

}  // namespace

BddEncCache_ptr BddEncCache_create(SymbTable_ptr symb_table, DDMgr_ptr dd)
{
  BddEncCache_ptr self = new BddEncCache;
  self->symb_table = symb_table;
  self->dd = dd;
  return self;
}

void BddEncCache_destroy(BddEncCache_ptr self)
{
  for (auto &c : self->constants) add_free(self->dd, c.second.leaf);
  for (auto &v : self->vars) add_free(self->dd, v.second);
  self->evaluations.for_each([self](node_ptr, AddArray_ptr v) { release_value(self, v); });
  delete self;
}

void BddEncCache_new_constant(BddEncCache_ptr self, node_ptr name, add_ptr leaf)
{
  auto it = self->constants.find(name);
  if (it != self->constants.end() && it->second.count > 0) {
    it->second.count += 1;
    return;
  }
  self->constants[name] = ConstantEntry{1, add_dup(leaf)};
  self->registered.emplace(name, self->insert_seq);
}

bool BddEncCache_is_constant_encoded(const BddEncCache_ptr self, node_ptr name)
{
  auto it = self->constants.find(name);
  return it != self->constants.end() && it->second.count > 0;
}

add_ptr BddEncCache_lookup_constant(const BddEncCache_ptr self, node_ptr name)
{
  auto it = self->constants.find(name);
  if (it == self->constants.end()) return nullptr;
  return add_dup(it->second.leaf);
}

void BddEncCache_remove_constant(BddEncCache_ptr self, node_ptr name)
{
  auto it = self->constants.find(name);
  if (it == self->constants.end()) {
    ErrorMgr_internal_error(errors_of(self), "BddEncCache: removing a constant that is not encoded\n");
  }
  if (it->second.count > 1) {
    it->second.count -= 1;
    return;
  }
  add_free(self->dd, it->second.leaf);
  self->constants.erase(it);
}

void BddEncCache_new_boolean_var(BddEncCache_ptr self, node_ptr name, add_ptr var)
{
  const bool declared = SymbTable_is_symbol_var(self->symb_table, name) ||
                        (node_get_type(name) == NEXT && SymbTable_is_symbol_var(self->symb_table, car(name)));
  if (!declared) {
    ErrorMgr_internal_error(errors_of(self), "BddEncCache: trying to encode a new var not previously declared\n");
  }
  add_ptr held = add_dup(var);
  auto it = self->vars.find(name);
  if (it != self->vars.end()) {
    add_free(self->dd, it->second);
    it->second = held;
  } else {
    self->vars.emplace(name, held);
  }
  self->registered.emplace(name, self->insert_seq);
}

void BddEncCache_reserve_boolean_vars(BddEncCache_ptr self, size_t n)
{
  self->vars.reserve(self->vars.size() + n);
  self->registered.reserve(self->registered.size() + n);
}

void BddEncCache_register_symbol(BddEncCache_ptr self, node_ptr name) { self->registered.emplace(name, self->insert_seq); }

bool BddEncCache_is_boolean_var_encoded(const BddEncCache_ptr self, node_ptr name)
{
  return self->vars.find(name) != self->vars.end();
}

add_ptr BddEncCache_lookup_boolean_var(const BddEncCache_ptr self, node_ptr name)
{
  auto it = self->vars.find(name);
  if (it == self->vars.end()) return nullptr;
  return add_dup(it->second);
}

void BddEncCache_remove_boolean_var(BddEncCache_ptr self, node_ptr name)
{
  auto it = self->vars.find(name);
  if (it == self->vars.end()) {
    ErrorMgr_internal_error(errors_of(self), "BddEncCache: removing a variable that is not encoded\n");
  }
  add_free(self->dd, it->second);
  self->vars.erase(it);
}

void BddEncCache_set_evaluation(BddEncCache_ptr self, node_ptr key, AddArray_ptr value)
{
  const bool caching = opt_enable_sexp2bdd_caching(OPTS_HANDLER(TamrixEnv_get_value(env_of(self), ENV_OPTS_HANDLER)));
  if (!caching && value != BDD_ENC_EVALUATING) {
    release_value(self, value);
    if (self->evaluations.find(key) != nullptr) release_value(self, self->evaluations.erase(key));
    return;
  }
  if (verbose_above(self, 4)) {
    Logger_nlog(logger_of(self), printer_of(self), "BddEncCache %x: inserting evaluation of expression: \n--->  '%N'\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(self)), key);
  }
  if (AddArray_ptr *held = self->evaluations.find(key)) {
    release_value(self, *held);
    *held = value;
  } else {
    self->evaluations.insert(key, value);
    self->unfiled.push_back(key);
    self->inserted[key] = ++self->insert_seq;
  }
}

AddArray_ptr BddEncCache_get_evaluation(BddEncCache_ptr self, node_ptr key)
{
  AddArray_ptr *held = self->evaluations.find(key);
  if (held == nullptr) return nullptr;
  if (*held == BDD_ENC_EVALUATING) return BDD_ENC_EVALUATING;
  ++self->hits;
  return AddArray_duplicate(*held);
}

unsigned long BddEncCache_get_evaluation_hits(const BddEncCache_ptr self) { return self->hits; }

void BddEncCache_remove_evaluation(BddEncCache_ptr self, node_ptr key)
{
  if (self->evaluations.find(key) == nullptr) return;
  if (verbose_above(self, 4)) {
    Logger_nlog(logger_of(self), printer_of(self), "BddEncCache %x: removing evaluation of expression: \n--->  '%N'\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(self)), key);
  }
  self->inserted.erase(key);
  release_value(self, self->evaluations.erase(key));
}

void BddEncCache_clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols)
{
  if (verbose_above(self, 3)) log_symbols(self, false, symbols);
  // The youngest key that cannot depend on any of the symbols. Variables
  // and constants are registered when encoded, defines and scalar
  // variables when first evaluated. A define never evaluated here is in no
  // evaluation's value: every value read from a define went through its
  // evaluation (an operand cut short by a constant left it unread). Any
  // other symbol not registered (an array define, read by flattening):
  // 0, every key is filed. No symbols: nothing to look up, nothing filed.
  unsigned long older = ~0UL;
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr symbol = NodeList_get_elem_at(symbols, it);
    auto r = self->registered.find(symbol);
    if (r != self->registered.end()) {
      older = std::min(older, r->second);
      continue;
    }
    if (SymbTable_is_symbol_define(self->symb_table, symbol)) continue;
    older = 0;
    break;
  }
  file_pending(self, older);
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it))
    self->registered.erase(NodeList_get_elem_at(symbols, it));
  std::vector<node_ptr> marked;
  for (node_ptr key : self->undetermined) {
    if (self->evaluations.find(key) != nullptr) marked.push_back(key);
  }
  self->undetermined.clear();
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto bucket = self->by_symbol.find(NodeList_get_elem_at(symbols, it));
    if (bucket == self->by_symbol.end()) continue;
    for (const auto &entry : bucket->second) {
      auto stamp = self->stamps.find(entry.key);
      if (stamp == self->stamps.end() || stamp->second != entry.stamp) continue;
      self->stamps.erase(stamp);  // marked once
      if (self->evaluations.find(entry.key) != nullptr) marked.push_back(entry.key);
    }
    self->by_symbol.erase(bucket);
  }
  if (verbose_above(self, 4)) {
    // The removals are logged one by one: in the table's order.
    std::unordered_set<node_ptr> chosen(marked.begin(), marked.end());
    marked.clear();
    self->evaluations.for_each([&](node_ptr key, AddArray_ptr) {
      if (chosen.count(key) != 0) marked.push_back(key);
    });
  }
  for (node_ptr key : marked) BddEncCache_remove_evaluation(self, key);
  if (verbose_above(self, 3)) log_symbols(self, true, symbols);
}

void BddEncCache_clean_evaluation(BddEncCache_ptr self)
{
  EvaluationTable old;
  old.swap(self->evaluations);
  forget_index(self);
  self->inserted.clear();
  old.for_each([self](node_ptr, AddArray_ptr v) { release_value(self, v); });
}
