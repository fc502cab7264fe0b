// The BDD encoding cache: three node-keyed tables (constants with their
// commit counts, Boolean variables, evaluations). Keys are hash-consed
// nodes compared by identity and not owned.
#include "core/enc/bdd/BddEncCache.h"

#include <unordered_map>
#include <vector>

#include "core/cinit/TamrixEnv.h"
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

namespace {

struct ConstantEntry {
  int count;
  add_ptr leaf;
};

// Symbols of every kind a cached value can depend on (state, next-state,
// input and frozen variables, defines and constants).
const int kDependencyKinds = DEPENDENCY_STATE_CURRENT | DEPENDENCY_STATE_NEXT | DEPENDENCY_INPUT |
                             DEPENDENCY_FROZEN | DEPENDENCY_DEFINE | DEPENDENCY_CONSTANT;

}  // namespace

typedef struct BddEncCache_TAG {
  SymbTable_ptr symb_table;
  DDMgr_ptr dd;
  std::unordered_map<node_ptr, ConstantEntry> constants;
  std::unordered_map<node_ptr, add_ptr> vars;
  std::unordered_map<node_ptr, AddArray_ptr> evaluations;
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

// Whether the evaluation under key depends on one of the symbols.
bool concerns(BddEncCache_ptr self, node_ptr key, NodeList_ptr symbols)
{
  Set_t deps = nullptr;
  // A key whose dependencies cannot be computed (an expression whose
  // undefined part was never evaluated) is dropped to be safe.
  if (!ErrorMgr_protect(errors_of(self), [&] {
        deps = Formula_GetDependenciesByType(self->symb_table, key, nullptr, kDependencyKinds, false);
      })) {
    return true;
  }
  bool hit = false;
  if (Set_IsEmpty(deps)) {
    hit = NodeList_belongs_to(symbols, key) ||
          (node_get_type(key) == CONTEXT && car(key) == nullptr && NodeList_belongs_to(symbols, cdr(key)));
  } else {
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      if (NodeList_belongs_to(symbols, static_cast<node_ptr>(Set_GetMember(deps, it)))) {
        hit = true;
        break;
      }
    }
  }
  Set_ReleaseSet(deps);
  return hit;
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
  for (auto &e : self->evaluations) release_value(self, e.second);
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
}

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
  auto it = self->evaluations.find(key);
  if (!caching && value != BDD_ENC_EVALUATING) {
    release_value(self, value);
    if (it != self->evaluations.end()) {
      release_value(self, it->second);
      self->evaluations.erase(it);
    }
    return;
  }
  if (verbose_above(self, 4)) {
    Logger_nlog(logger_of(self), printer_of(self), "BddEncCache %x: inserting evaluation of expression: \n--->  '%N'\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(self)), key);
  }
  if (it != self->evaluations.end()) {
    release_value(self, it->second);
    it->second = value;
  } else {
    self->evaluations.emplace(key, value);
  }
}

AddArray_ptr BddEncCache_get_evaluation(BddEncCache_ptr self, node_ptr key)
{
  auto it = self->evaluations.find(key);
  if (it == self->evaluations.end()) return nullptr;
  if (it->second == BDD_ENC_EVALUATING) return BDD_ENC_EVALUATING;
  return AddArray_duplicate(it->second);
}

void BddEncCache_remove_evaluation(BddEncCache_ptr self, node_ptr key)
{
  auto it = self->evaluations.find(key);
  if (it == self->evaluations.end()) return;
  if (verbose_above(self, 4)) {
    Logger_nlog(logger_of(self), printer_of(self), "BddEncCache %x: removing evaluation of expression: \n--->  '%N'\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(self)), key);
  }
  AddArray_ptr value = it->second;
  self->evaluations.erase(it);
  release_value(self, value);
}

void BddEncCache_clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols)
{
  if (verbose_above(self, 3)) log_symbols(self, false, symbols);
  std::vector<node_ptr> keys;
  keys.reserve(self->evaluations.size());
  for (auto &e : self->evaluations) keys.push_back(e.first);
  std::vector<node_ptr> marked;
  for (node_ptr key : keys) {
    if (concerns(self, key, symbols)) marked.push_back(key);
  }
  for (node_ptr key : marked) BddEncCache_remove_evaluation(self, key);
  if (verbose_above(self, 3)) log_symbols(self, true, symbols);
}

void BddEncCache_clean_evaluation(BddEncCache_ptr self)
{
  std::unordered_map<node_ptr, AddArray_ptr> old;
  old.swap(self->evaluations);
  for (auto &e : old) release_value(self, e.second);
}
