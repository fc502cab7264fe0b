// Fields of the compiled specification's classes and the helpers their
// files share; for the add-on's own files only.
#ifndef QORVY_ADDONS_KESTO_KESTO_INT_H
#define QORVY_ADDONS_KESTO_KESTO_INT_H

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addons/kesto/KestoSpec.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"

typedef struct OptsHandler_TAG *OptsHandler_ptr;
typedef struct Logger_TAG *Logger_ptr;

#define KESTO_COMPONENT_LAYER "__kesto_component_layer__"
#define KESTO_SUB_COMPONENTS_LAYER "__kesto_sub_components_layer__"

// A node-keyed table that iterates in insertion order, so that printing and
// checking do not depend on addresses.
template <typename V>
struct KestoTable {
  std::vector<node_ptr> keys;
  std::unordered_map<node_ptr, V> map;

  bool has(node_ptr k) const { return map.count(k) != 0; }
  V *find(node_ptr k)
  {
    auto it = map.find(k);
    return it == map.end() ? nullptr : &it->second;
  }
  // A key already present keeps its place and gets the new value.
  void put(node_ptr k, V v)
  {
    auto it = map.find(k);
    if (it == map.end()) {
      keys.push_back(k);
      map.emplace(k, std::move(v));
    } else {
      it->second = std::move(v);
    }
  }
  void erase(node_ptr k)
  {
    if (map.erase(k) == 0) return;
    for (auto it = keys.begin(); it != keys.end(); ++it)
      if (*it == k) {
        keys.erase(it);
        break;
      }
  }
  void clear()
  {
    keys.clear();
    map.clear();
  }
  size_t size() const { return keys.size(); }
};

struct KestoContract_TAG {
  TamrixEnv_ptr env;
  node_ptr id = nullptr;
  node_ptr assumption = nullptr;
  node_ptr guarantee = nullptr;
};

struct KestoOperation_TAG {
  std::vector<node_ptr> generated_symbols;
  std::unordered_set<node_ptr> callee_controlled;
  std::vector<node_ptr> parameters;
  node_ptr name = nullptr;
  node_ptr return_type = nullptr;
  int type = 0;
};

struct KestoComponent_TAG {
  TamrixEnv_ptr env;
  node_ptr name = nullptr;
  std::vector<node_ptr> var_list;
  std::vector<node_ptr> frozenvar_list;
  std::vector<node_ptr> timer_list;
  std::vector<node_ptr> delay_list;
  std::vector<KestoContract_ptr> contract_list;
  KestoTable<KestoContract_ptr> contract_assoc;  // owns the contracts
  std::vector<node_ptr> sub_list;
  KestoTable<node_ptr> sub_type;
  std::vector<node_ptr> define_list;
  KestoTable<node_ptr> define_assoc;
  KestoTable<std::vector<node_ptr>> refine_assoc;
  std::vector<KestoOperation_ptr> operation_list;
  KestoTable<KestoOperation_ptr> operation_assoc;  // owns the operations
  KestoTable<node_ptr> simple_symb_table;
  std::unordered_map<node_ptr, int> port_direction_hash;
  node_ptr constraint = nullptr;
  bool async = false;
  node_ptr stutter_var = nullptr;
  SymbTable_ptr symb_table = nullptr;
  bool is_there_der = false;
  bool is_there_time_until = false;
};

struct KestoSpec_TAG {
  TamrixEnv_ptr env;
  KestoComponent_ptr system = nullptr;
  KestoTable<KestoComponent_ptr> component_assoc;  // owns the components
  std::unordered_set<node_ptr> checked_components;
  KestoTable<node_ptr> simple_symb_table;
  bool synchronous = true;
  bool uses_der = false;
  bool has_continuous = false;
  bool uses_time_until = false;
  bool has_infinite_domain = false;
  bool requires_discrete_time = false;
  bool requires_hybrid_time = false;
};

// The specification's tables. Setting the component table takes over its
// components; those of the previous table that the new one does not hold
// are destroyed (the table owns what it holds).
KestoComponent_ptr KestoSpec_get_system_component(KestoSpec_ptr self);
KestoTable<KestoComponent_ptr> &KestoSpec_get_component_assoc(KestoSpec_ptr self);
void KestoSpec_set_component_assoc(KestoSpec_ptr self, KestoTable<KestoComponent_ptr> table);
KestoTable<node_ptr> &KestoSpec_get_simple_symb_table(KestoSpec_ptr self);
void KestoSpec_set_simple_symb_table(KestoSpec_ptr self, KestoTable<node_ptr> table);

// Environment services.
NodeMgr_ptr kesto_nodes(TamrixEnv_ptr env);
ExprMgr_ptr kesto_exprs(TamrixEnv_ptr env);
StreamMgr_ptr kesto_streams(TamrixEnv_ptr env);
MasterPrinter_ptr kesto_printer(TamrixEnv_ptr env);
// A node and a type as the contract printer writes them ("unknown" for no type).
std::string kesto_node_text(TamrixEnv_ptr env, node_ptr n);
std::string kesto_type_text(TamrixEnv_ptr env, SymbType_ptr t);
ErrorMgr_ptr kesto_errmgr_of(TamrixEnv_ptr env);
OptsHandler_ptr kesto_opts(TamrixEnv_ptr env);
Logger_ptr kesto_logger(TamrixEnv_ptr env);
bool kesto_verbose(TamrixEnv_ptr env, int level);
bool kesto_opt(TamrixEnv_ptr env, const char *name);

// The master normaliser's shared form (null for null).
node_ptr kesto_norm(TamrixEnv_ptr env, node_ptr n);
node_ptr kesto_find(TamrixEnv_ptr env, int type, node_ptr l, node_ptr r);
node_ptr kesto_atom(TamrixEnv_ptr env, const char *text);

// Located error of a name the contract checks cannot handle (an indexed or
// bit-selected name where a port or contract name is expected).
[[noreturn]] void kesto_malformed_name(TamrixEnv_ptr env, const char *what, node_ptr name);

#endif
