// Anonymised copies of a specification: every name the user chose
// replaced, consistently, by the anonymiser's generated name.
#include <utility>
#include <vector>

#include "addons/kesto/kestoAnonymize.h"
#include "addons/kesto/kestoInt.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/utils/Set.h"

namespace {

// Rewrites a specification's names by passing its nodes through one anonymiser, from the
// specification down to components, contracts and operations. The component, contract and
// operation steps work in place, so the entry point for a whole specification first makes a copy
// and hands out only that. Tables keyed by a name are built anew beside the old ones and then
// moved over them, because renaming changes the keys. Using the same anonymiser throughout is what
// keeps a name consistent between declarations, connections, refinements and the symbol table.
node_ptr m(NodeAnonymizerBase_ptr a, node_ptr x) { return NodeAnonymizerBase_map_expr(a, x); }

}  // namespace

int Kesto_Anonymize_contract(KestoContract_ptr self, NodeAnonymizerBase_ptr anonymizer)
{
  self->id = m(anonymizer, self->id);
  self->assumption = m(anonymizer, self->assumption);
  self->guarantee = m(anonymizer, self->guarantee);
  return 0;
}

int Kesto_Anonymize_operation(KestoOperation_ptr self, NodeAnonymizerBase_ptr anonymizer)
{
  self->name = m(anonymizer, self->name);
  self->return_type = m(anonymizer, self->return_type);
  return 0;
}

int Kesto_Anonymize_component(KestoComponent_ptr self, NodeAnonymizerBase_ptr anonymizer)
{
  TamrixEnv_ptr env = self->env;
  // The node is compared by identity with the atom for "system", so that one component can still
  // be found by its name afterwards.
  if (self->name != kesto_atom(env, "system")) self->name = m(anonymizer, self->name);
  KestoTable<KestoContract_ptr> contracts;
  for (node_ptr k : self->contract_assoc.keys) {
    KestoContract_ptr c = self->contract_assoc.map[k];
    Kesto_Anonymize_contract(c, anonymizer);
    // The key comes from the id that the line above has just changed, so the old key would no
    // longer match the contract.
    contracts.put(kesto_norm(env, c->id), c);
  }
  self->contract_assoc = std::move(contracts);
  std::vector<node_ptr> subs;
  KestoTable<node_ptr> sub_type;
  for (node_ptr i : self->sub_type.keys) {
    node_ptr mi = m(anonymizer, i), mt = m(anonymizer, self->sub_type.map[i]);
    // The list keeps the mapped nodes as they are, while the table below stores the normalised
    // forms of both name and type.
    subs.push_back(kesto_find(env, KESTO_SUB, mi, mt));
    sub_type.put(kesto_norm(env, mi), kesto_norm(env, mt));
  }
  self->sub_list = std::move(subs);
  self->sub_type = std::move(sub_type);
  std::vector<node_ptr> defines;
  KestoTable<node_ptr> define_assoc;
  for (node_ptr d : self->define_list) {
    node_ptr t = m(anonymizer, car(d)), e = m(anonymizer, cdr(d));
    defines.push_back(kesto_find(env, KESTO_CONNECTION, t, e));
    // Only the target is normalised, as it is the key; the expression is stored as mapped.
    define_assoc.put(kesto_norm(env, t), e);
  }
  self->define_list = std::move(defines);
  self->define_assoc = std::move(define_assoc);
  KestoTable<std::vector<node_ptr>> refine;
  for (node_ptr k : self->refine_assoc.keys) {
    std::vector<node_ptr> names;
    for (node_ptr n : self->refine_assoc.map[k]) names.push_back(m(anonymizer, n));
    refine.put(kesto_norm(env, m(anonymizer, k)), std::move(names));
  }
  self->refine_assoc = std::move(refine);
  std::vector<KestoOperation_ptr> ops;
  KestoTable<KestoOperation_ptr> op_assoc;
  for (node_ptr k : self->operation_assoc.keys) {
    KestoOperation_ptr op = self->operation_assoc.map[k];
    Kesto_Anonymize_operation(op, anonymizer);
    ops.push_back(op);
    op_assoc.put(op->name, op);
  }
  self->operation_list = std::move(ops);
  self->operation_assoc = std::move(op_assoc);
  std::unordered_map<node_ptr, int> directions;
  for (auto &[symbol, direction] : self->port_direction_hash) directions[m(anonymizer, symbol)] = direction;
  self->port_direction_hash = std::move(directions);
  self->constraint = m(anonymizer, self->constraint);
  Set_t skip = Set_MakeEmpty();
  SymbTable_ptr st = SymbTable_anonymize(self->symb_table, skip, anonymizer);
  Set_ReleaseSet(skip);
  // The new table is made from the old one, which can therefore go only now.
  SymbTable_destroy(self->symb_table);
  self->symb_table = st;
  return 0;
}

KestoSpec_ptr Kesto_Anonymize_spec(KestoSpec_ptr spec, NodeAnonymizerBase_ptr anonymizer)
{
  // The component step overwrites fields and destroys symbol tables, so it must run on a copy for
  // the caller's specification to survive.
  KestoSpec_ptr copy = KestoSpec_copy(spec);
  KestoTable<KestoComponent_ptr> table;
  for (node_ptr k : copy->component_assoc.keys) {
    KestoComponent_ptr c = copy->component_assoc.map[k];
    Kesto_Anonymize_component(c, anonymizer);
    table.put(kesto_norm(copy->env, c->name), c);
  }
  KestoSpec_set_component_assoc(copy, std::move(table));
  return copy;
}
