// One compiled COMPONENT block: its interface declared in its own symbol
// table (ports with directions, parameters, operation ports), its contracts
// and its refinement (sub-components, connections, contract refinements).
#include "addons/kesto/KestoSpec.h"

#include <cstdlib>
#include <string>

#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoInt.h"
#include "addons/kesto/walkers/walkers.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlNodes.h"
#include "core/compile/compile.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/MasterNodeWalker.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"

// Walks the symbols of one layer whose kind is in mask, with the caller's SymbLayerIterator as
// cursor. The step sits in the for header, so a continue in the body still moves on. Array
// elements turn up as symbols of their own, which is why print_symbols has to fold them back into
// their array.
#define KESTO_LAYER_FOREACH(layer, it, mask) \
  for (SymbLayer_gen_iter(layer, &it, mask); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it))

namespace {

// Makes the table's type checker understand KESTO nodes. It runs for a new table and again for a
// copied one, and the lookup by name keeps a second checker of the same name from being registered
// if one is already there.
void register_checker(TamrixEnv_ptr env, SymbTable_ptr st)
{
  MasterNodeWalker_ptr tc = MASTER_NODE_WALKER(SymbTable_get_type_checker(st));
  if (MasterNodeWalker_get_walker(tc, "KESTO Type Checker") == nullptr)
    MasterNodeWalker_register_walker(tc, NODE_WALKER(CheckerKesto_create(env)));
}

SymbLayer_ptr interface_layer(KestoComponent_ptr self)
{
  return SymbTable_get_layer(self->symb_table, KESTO_COMPONENT_LAYER);
}

// Looks through the array levels to the element type, so that "array 0..3 of event" counts as an
// event just as "event" does. It must see the type as declared: after convert_event_to_boolean no
// event is left to find.
bool is_event_type(node_ptr t)
{
  while (t != nullptr && node_get_type(t) == ARRAY_TYPE) t = cdr(t);
  return t != nullptr && node_get_type(t) == HRELTL_EVENT;
}

// Keeps keep_single_value_vars set while a declaration runs, and restores
// it on every way out.
struct SingleValueGuard {
  OptsHandler_ptr opts;
  bool was;
  explicit SingleValueGuard(OptsHandler_ptr o) : opts(o), was(opt_keep_single_value_vars(o))
  {
    set_keep_single_value_vars(opts);
  }
  ~SingleValueGuard()
  {
    // Cleared only if this guard was the one that set it, so a guard inside another one, or a user
    // who had the option on already, keeps the setting.
    if (!was) unset_keep_single_value_vars(opts);
  }
};

}  // namespace

// ---- Life cycle -------------------------------------------------------------

KestoComponent_ptr KestoComponent_create(TamrixEnv_ptr env)
{
  KestoComponent_ptr self = new KestoComponent_TAG();
  self->env = env;
  // True is the neutral start for the conjunctions of KestoComponent_add_constraint, and it is
  // also the value by which KestoComponent_print tells that there is no constraint to write.
  self->constraint = ExprMgr_true(kesto_exprs(env));
  // Kept as a plain atom, because KestoComponent_is_stutter_var compares node addresses with it
  // rather than text.
  self->stutter_var = kesto_atom(env, "stutter");
  self->symb_table = SymbTable_create(env);
  SymbTable_set_default_layers_class_name(self->symb_table, "Model Class");
  (void)SymbTable_create_layer_class(self->symb_table, "Model Class");
  // The interface layer holds the component's own ports and parameters. Keeping sub-component
  // symbols in a separate layer is what lets KestoComponent_is_local_var tell the two apart.
  for (const char *name : {KESTO_COMPONENT_LAYER, KESTO_SUB_COMPONENTS_LAYER}) {
    SymbTable_create_layer(self->symb_table, name, SYMB_LAYER_POS_DEFAULT);
    SymbTable_layer_add_to_class(self->symb_table, name, "Model Class");
  }
  register_checker(env, self->symb_table);
  return self;
}

// The component owns its contracts, operations and symbol table. Contracts and operations are
// freed through the maps alone: the lists hold the same pointers, and freeing through both would
// release each object twice. Nodes are not freed here. Null is accepted.
void KestoComponent_destroy(KestoComponent_ptr self)
{
  if (self == nullptr) return;
  for (node_ptr k : self->contract_assoc.keys) KestoContract_destroy(self->contract_assoc.map[k]);
  for (node_ptr k : self->operation_assoc.keys) KestoOperation_destroy(self->operation_assoc.map[k]);
  if (self->symb_table != nullptr) SymbTable_destroy(self->symb_table);
  delete self;
}

// The copy shares all nodes with the original but gets its own contracts, operations and symbol
// table, so the two components can be changed and destroyed separately. A field added to the
// component has to be added here too, since the members are copied one by one.
KestoComponent_ptr KestoComponent_copy(KestoComponent_ptr self)
{
  KestoComponent_ptr c = new KestoComponent_TAG();
  c->env = self->env;
  c->name = self->name;
  c->var_list = self->var_list;
  c->frozenvar_list = self->frozenvar_list;
  c->timer_list = self->timer_list;
  c->delay_list = self->delay_list;
  c->sub_list = self->sub_list;
  c->sub_type = self->sub_type;
  c->define_list = self->define_list;
  c->define_assoc = self->define_assoc;
  c->refine_assoc = self->refine_assoc;
  c->simple_symb_table = self->simple_symb_table;
  c->port_direction_hash = self->port_direction_hash;
  c->constraint = self->constraint;
  c->async = self->async;
  c->stutter_var = self->stutter_var;
  c->is_there_der = self->is_there_der;
  c->is_there_time_until = self->is_there_time_until;
  // The map and the list of the copy must hold the same new object, as they do in the original,
  // because KestoComponent_destroy frees through the map only. The list is filled in the order of
  // the map's keys.
  for (node_ptr k : self->contract_assoc.keys) {
    KestoContract_ptr copy = KestoContract_copy(self->contract_assoc.map[k]);
    c->contract_assoc.put(k, copy);
    c->contract_list.push_back(copy);
  }
  for (KestoOperation_ptr op : self->operation_list) {
    KestoOperation_ptr copy = KestoOperation_copy(op);
    c->operation_assoc.put(op->name, copy);
    c->operation_list.push_back(copy);
  }
  c->symb_table = SymbTable_copy(self->symb_table, nullptr);
  // The table has just been replaced by a copy, so the KESTO checker is asked for again on that
  // table's own type checker.
  register_checker(c->env, c->symb_table);
  return c;
}

// Rewrites the stored nodes to their normal form in place. Only the values of the maps are
// changed: the keys were put through kesto_norm when they were added, and the lookups normalise
// their argument the same way, so the two still meet.
void KestoComponent_normalize(KestoComponent_ptr self)
{
  TamrixEnv_ptr env = self->env;
  self->name = kesto_norm(env, self->name);
  for (auto *l : {&self->var_list, &self->frozenvar_list, &self->timer_list, &self->delay_list,
                  &self->sub_list, &self->define_list})
    for (node_ptr &n : *l) n = kesto_norm(env, n);
  for (KestoContract_ptr c : self->contract_list) KestoContract_normalize(c);
  for (node_ptr k : self->sub_type.keys) self->sub_type.map[k] = kesto_norm(env, self->sub_type.map[k]);
  for (node_ptr k : self->simple_symb_table.keys)
    self->simple_symb_table.map[k] = kesto_norm(env, self->simple_symb_table.map[k]);
  for (node_ptr k : self->define_assoc.keys)
    self->define_assoc.map[k] = kesto_norm(env, self->define_assoc.map[k]);
  for (node_ptr k : self->refine_assoc.keys)
    for (node_ptr &n : self->refine_assoc.map[k]) n = kesto_norm(env, n);
  self->constraint = kesto_norm(env, self->constraint);
}

// The string is allocated for the caller, who releases it with std::free, as
// KestoComponent_declare_operation_events does with the text it gets from the same printer call.
char *KestoComponent_get_name_as_string(KestoComponent_ptr self)
{
  return sprint_node(kesto_printer(self->env), self->name);
}

// ---- Accessors --------------------------------------------------------------

node_ptr KestoComponent_get_name(KestoComponent_ptr self) { return self->name; }
void KestoComponent_set_name(KestoComponent_ptr self, node_ptr name) { self->name = kesto_norm(self->env, name); }
const std::vector<KestoContract_ptr> &KestoComponent_get_contract_list(KestoComponent_ptr self)
{
  return self->contract_list;
}
KestoContract_ptr KestoComponent_get_contract(KestoComponent_ptr self, node_ptr id)
{
  // The id is normalised first because the map is keyed by node and add_contract stored the normal
  // form. An id with no contract gives null.
  KestoContract_ptr *c = self->contract_assoc.find(kesto_norm(self->env, id));
  return c == nullptr ? nullptr : *c;
}
const std::vector<node_ptr> &KestoComponent_get_sub_list(KestoComponent_ptr self) { return self->sub_list; }
const std::vector<node_ptr> &KestoComponent_get_define_list(KestoComponent_ptr self) { return self->define_list; }
const std::vector<node_ptr> &KestoComponent_get_var_list(KestoComponent_ptr self) { return self->var_list; }
const std::vector<node_ptr> &KestoComponent_get_frozenvar_list(KestoComponent_ptr self)
{
  return self->frozenvar_list;
}
const std::vector<node_ptr> &KestoComponent_get_timer_list(KestoComponent_ptr self) { return self->timer_list; }
const std::vector<node_ptr> &KestoComponent_get_delay_list(KestoComponent_ptr self) { return self->delay_list; }
const std::vector<KestoOperation_ptr> &KestoComponent_get_operation_list(KestoComponent_ptr self)
{
  return self->operation_list;
}
std::vector<node_ptr> KestoComponent_get_refined_contracts(KestoComponent_ptr self)
{
  // Returns a copy of the keys, so a caller may change the refinements while going through the
  // result.
  return self->refine_assoc.keys;
}
SymbTable_ptr KestoComponent_get_symb_table(KestoComponent_ptr self) { return self->symb_table; }
node_ptr KestoComponent_get_constraint(KestoComponent_ptr self) { return self->constraint; }
void KestoComponent_set_constraint(KestoComponent_ptr self, node_ptr c) { self->constraint = c; }
bool KestoComponent_is_async(KestoComponent_ptr self) { return self->async; }
void KestoComponent_set_async(KestoComponent_ptr self) { self->async = true; }
void KestoComponent_unset_async(KestoComponent_ptr self) { self->async = false; }
node_ptr KestoComponent_get_stutter_var(KestoComponent_ptr self) { return self->stutter_var; }
bool KestoComponent_is_there_der(KestoComponent_ptr self) { return self->is_there_der; }
void KestoComponent_set_is_there_der(KestoComponent_ptr self) { self->is_there_der = true; }
bool KestoComponent_is_there_time_until(KestoComponent_ptr self) { return self->is_there_time_until; }
void KestoComponent_set_is_there_time_until(KestoComponent_ptr self) { self->is_there_time_until = true; }

// ---- Building ---------------------------------------------------------------

void KestoComponent_add_contract(KestoComponent_ptr self, KestoContract_ptr contract)
{
  // Takes ownership of the contract. A contract with the same id is replaced and destroyed, so
  // pointers to it held elsewhere go stale, and the argument must not be the very object already
  // stored under that id.
  node_ptr id = kesto_norm(self->env, contract->id);
  KestoContract_ptr *old = self->contract_assoc.find(id);
  if (old != nullptr) {
    // The replaced contract leaves the list too, so that nothing dangles.
    for (auto it = self->contract_list.begin(); it != self->contract_list.end(); ++it)
      if (*it == *old) {
        // The erase makes the loop's iterator invalid, so the loop has to end here. One removal is
        // enough, as a contract enters the list once per add.
        self->contract_list.erase(it);
        break;
      }
    // Destroyed only after the search above, which still compares list entries with *old. The put
    // below then overwrites the stale pointer in the map.
    KestoContract_destroy(*old);
  }
  self->contract_list.push_back(contract);
  self->contract_assoc.put(id, contract);
}

void KestoComponent_clear_contracts(KestoComponent_ptr self)
{
  // The list goes first, since its pointers are about to become stale. The refinements are dropped
  // as well, because their keys are ids of contracts that no longer exist afterwards.
  self->contract_list.clear();
  for (node_ptr k : self->contract_assoc.keys) KestoContract_destroy(self->contract_assoc.map[k]);
  self->contract_assoc.clear();
  self->refine_assoc.clear();
}

void KestoComponent_add_refinedby(KestoComponent_ptr self, node_ptr id, std::vector<node_ptr> names)
{
  // A later call with the same id goes to the same key, since the id is normalised first. Whether
  // the contract exists is not looked at here; KestoComponent_check_refinedby_symbol does that.
  self->refine_assoc.put(kesto_norm(self->env, id), std::move(names));
}

node_ptr KestoComponent_add_constraint(KestoComponent_ptr self, node_ptr expr)
{
  // Constraints pile up as one conjunction: after adding p and then q the component carries "p &
  // q". KestoComponent_set_constraint, by contrast, throws away what was gathered.
  self->constraint = ExprMgr_and(kesto_exprs(self->env), self->constraint, expr);
  return self->constraint;
}

void KestoComponent_add_operation(KestoComponent_ptr self, KestoOperation_ptr op)
{
  self->operation_list.push_back(op);
  // The key is op->name as it stands, while the lookups normalise the name they are given. The
  // operation's name must therefore be in normal form before it is added here.
  self->operation_assoc.put(op->name, op);
}

void KestoComponent_add_sub(KestoComponent_ptr self, node_ptr sub)
{
  self->sub_list.push_back(sub);
  // A sub node is a pair of instance name and component type. The list keeps the written pairs in
  // order for printing, and the map answers which type an instance has.
  self->sub_type.put(kesto_norm(self->env, car(sub)), kesto_norm(self->env, cdr(sub)));
}

void KestoComponent_add_define(KestoComponent_ptr self, node_ptr connection)
{
  self->define_list.push_back(connection);
  // A connection is a pair of target and expression. KestoComponent_apply_define and the printer
  // work from the list, so its order matters; the map is for lookup by target.
  self->define_assoc.put(kesto_norm(self->env, car(connection)), cdr(connection));
}

void KestoComponent_declare_symbol(KestoComponent_ptr self, node_ptr declaration)
{
  // Records the declaration as it was written, without touching the symbol table;
  // KestoComponent_declare_interface_var does that part from a parameter or a directed port. An
  // operation port joins none of the lists, yet its name still goes through the double definition
  // test below.
  switch (node_get_type(declaration)) {
    case KESTO_PORT: self->var_list.push_back(declaration); break;
    case KESTO_PARAMETER: self->frozenvar_list.push_back(declaration); break;
    case KESTO_TIMER: self->timer_list.push_back(declaration); break;
    case KESTO_DELAY: self->delay_list.push_back(declaration); break;
    case KESTO_OPERATION_PORT: break;
    default:
      ErrorMgr_internal_error(kesto_errmgr_of(self->env), "%s:%d:%s: reached invalid code\n",
                              __FILE__, __LINE__, __func__);
  }
  node_ptr name = kesto_norm(self->env, car(declaration));
  // The test has to come before the put, after which the name would be found in every case. All
  // kinds of declaration share this one name space, so a port and a parameter cannot have the same
  // name.
  kesto_check_for_double_definition(self->env, self->simple_symb_table.has(name), declaration);
  self->simple_symb_table.put(name, cdr(declaration));
  if (kesto_verbose(self->env, 5))
    StreamMgr_nprint_error(kesto_streams(self->env), kesto_printer(self->env),
                           "START %s Declared symbol %N with type %N\nEND\n",
                           "KestoComponent_declare_symbol", name, cdr(declaration));
}

// The symbol table gets events as booleans, and their being events survives only in the kind
// passed to Compile_DeclareVariable. Array levels are rebuilt around the converted element: "array
// 0..3 of event" becomes "array 0..3 of boolean". A type that is neither an event nor an array
// comes back as the same node.
static node_ptr convert_event_to_boolean(TamrixEnv_ptr env, node_ptr type)
{
  if (type == nullptr) return type;
  if (node_get_type(type) == HRELTL_EVENT)
    return NodeMgr_new_node(kesto_nodes(env), BOOLEAN, nullptr, nullptr);
  if (node_get_type(type) == ARRAY_TYPE)
    return NodeMgr_new_lined_node(kesto_nodes(env), ARRAY_TYPE, car(type),
                                  convert_event_to_boolean(env, cdr(type)), node_get_lineno(type));
  return type;
}

// A constant bound of a port's range, when it is written as one.
static bool constant_bound(node_ptr n, long long *v)
{
  if (n == nullptr) return false;
  if (node_get_type(n) == NUMBER) {
    *v = node_get_int(n);
    return true;
  }
  // A minus sign may stand before any bound that is itself constant, so -5 is read as 5 and then
  // negated, and - -5 gives 5 again. Names and sums are not evaluated and yield false, with *v
  // left untouched.
  if (node_get_type(n) == UMINUS && constant_bound(car(n), v)) {
    *v = -*v;
    return true;
  }
  return false;
}

// Every array element is a port of its own and a range is expanded into
// its values: sizes the framework refuses are refused here first, located in
// the kzs text (the framework's message would name no file).
static void check_port_size(TamrixEnv_ptr env, node_ptr declaration, node_ptr name, node_ptr type)
{
  // Holds the product over the array levels walked so far. For "array 0..9 of array 0..4 of
  // boolean" it is 10 after the first level and 50 after the second, and the walk then stops at
  // boolean.
  long long elements = 1;
  for (node_ptr t = type; t != nullptr; t = cdr(t)) {
    const int k = node_get_type(t);
    if (k != ARRAY_TYPE && k != TWODOTS) return;
    node_ptr range = k == TWODOTS ? t : car(t);
    long long low = 0, high = 0;
    // A bound that is not a literal number cannot be measured here, so the check gives up without
    // a message and leaves the type to Compile_InstantiateType.
    if (range == nullptr || node_get_type(range) != TWODOTS || !constant_bound(car(range), &low) ||
        !constant_bound(cdr(range), &high))
      return;
    // Both ends belong to the range, hence the + 1: 2..5 has 4 values and -1..1 has 3. Reversed
    // bounds such as 5..2 count as 0 and so raise no message here.
    const long long size = high >= low ? high - low + 1 : 0;
    // A range as element type is measured by itself and not multiplied with the array: "array 0..3
    // of 1..5" is checked as 4 elements and then as a range of 5 values.
    if (k == TWODOTS) {
      if (size > COMPILE_MAX_RANGE_VALUES)
        Kesto_warning_or_error_message(env, false, "Error at line %d: range %lld..%lld of %N is too large (at most %d values)\n",
                                       node_get_lineno(declaration), low, high, name, COMPILE_MAX_RANGE_VALUES);
      return;
    }
    elements *= size;
    if (elements > COMPILE_MAX_ARRAY_ELEMENTS)
      Kesto_warning_or_error_message(env, false, "Error at line %d: array size %lld of %N is too large (at most %d elements)\n",
                                     node_get_lineno(declaration), elements, name, COMPILE_MAX_ARRAY_ELEMENTS);
  }
}

void KestoComponent_declare_interface_var(KestoComponent_ptr self, node_ptr declaration)
{
  TamrixEnv_ptr env = self->env;
  // Set before the type is instantiated and held until the variable is declared. Being an object,
  // it also restores the option on the early return for timers and delays.
  SingleValueGuard guard(kesto_opts(env));
  node_ptr name = nullptr, type = nullptr;
  int direction = KESTO_PORT_NONE;
  bool parameter = false;
  switch (node_get_type(declaration)) {
    case KESTO_PARAMETER:
      name = car(declaration);
      type = cdr(declaration);
      direction = KESTO_PORT_INPUT;
      parameter = true;
      break;
    case KESTO_DIRECTED_PORT:
      // A directed port is a pair whose left side is the direction packed as an integer and whose
      // right side is the plain port, itself a pair of name and type.
      name = car(cdr(declaration));
      type = cdr(cdr(declaration));
      direction = NODE_TO_INT(car(declaration));
      break;
    case KESTO_TIMER: case KESTO_DELAY:
      Kesto_warning_or_error_message(env, false,
                                     "Error: support to 'timer' and 'delay' has been discontinued.\n");
      return;
    default:
      ErrorMgr_internal_error(kesto_errmgr_of(env), "%s:%d:%s: reached invalid code\n", __FILE__,
                              __LINE__, __func__);
  }
  name = kesto_norm(env, name);
  int kind;
  if (parameter) {
    if (type != nullptr && node_get_type(type) == HRELTL_EVENT)
      Kesto_warning_or_error_message(env, false, "Error: parameter %N declared of type event\n", name);
    if (type != nullptr && node_get_type(type) == CONTINUOUS)
      Kesto_warning_or_error_message(env, false, "Error: parameter %N declared of type continuous\n",
                                     name);
    kind = 1;
  } else {
    // The kinds 0, 1 and 2 are what the queries further down rely on: ports are looked up as state
    // or input variables, parameters as frozen variables, and an input variable is taken to be an
    // event. It is worked out from the type as declared, before the conversion to boolean hides
    // events.
    kind = is_event_type(type) ? 2 : 0;
  }
  // Must come before Compile_InstantiateType, which is where the framework would otherwise meet an
  // oversized type.
  check_port_size(env, declaration, name, type);
  node_ptr converted = convert_event_to_boolean(env, type);
  SymbLayer_ptr layer = interface_layer(self);
  SymbType_ptr st = Compile_InstantiateType(self->symb_table, layer, name, converted, nullptr, true);
  // A parameter or port of function type is declared as a function and not as a variable, so the
  // kind worked out above plays no part for it.
  if (st != nullptr && SymbType_is_function(st))
    Compile_DeclareFunction(self->symb_table, layer, name, st, nullptr, 1);
  else
    Compile_DeclareVariable(self->symb_table, layer, name, st, nullptr, kind);
  // Comes last because the direction is stored under the resolved name, which the table can give
  // only once the symbol has been declared.
  KestoComponent_set_var_direction(self, name, direction);
}

node_ptr KestoComponent_resolve(KestoComponent_ptr self, node_ptr name)
{
  // Turns a name as written into the node under which the symbol table knows it. Nearly all
  // queries below start with this call and treat null as "no such symbol", so a null or unknown
  // name gives a plain negative answer instead of an error.
  if (name == nullptr) return nullptr;
  node_ptr n = kesto_norm(self->env, name);
  node_ptr r = nullptr;
  // A name whose context cannot be qualified is a located error of the
  // resolver; here it only means "not a symbol of this component".
  if (!ErrorMgr_protect(kesto_errmgr_of(self->env), [&] {
        r = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(self->symb_table, n, nullptr));
      }))
    return nullptr;
  return r;
}

static void set_direction_rec(KestoComponent_ptr self, node_ptr r, int direction)
{
  // Array types nest only as deep as the declaration wrote them.
  self->port_direction_hash[r] = direction;
  // An array gets an entry for itself and one for each element, so both "p" and "p[2]" can be
  // asked for. With "p: array 0..1 of array 0..2 of boolean" that makes 1 + 2 + 6 = 9 entries. A
  // scalar ends the recursion here.
  if (!SymbTable_is_symbol_variable_array(self->symb_table, r)) return;
  SymbType_ptr t = SymbTable_get_variable_array_type(self->symb_table, r);
  for (int k = SymbType_get_array_lower_bound(t); k <= SymbType_get_array_upper_bound(t); ++k)
    set_direction_rec(self, kesto_find(self->env, ARRAY, r, kesto_find(self->env, NUMBER, NODE_FROM_INT(k), nullptr)),
                      direction);
}

void KestoComponent_set_var_direction(KestoComponent_ptr self, node_ptr name, int direction)
{
  // A name that does not resolve is ignored, and asking for its direction later gives 0.
  node_ptr r = KestoComponent_resolve(self, name);
  if (r != nullptr) set_direction_rec(self, r, direction);
}

void KestoComponent_declare_operation_events(KestoComponent_ptr self, KestoOperation_ptr op)
{
  // Turns one operation into ordinary ports: a call event, a return event, one data port for each
  // parameter and, unless the operation returns void, one for the returned value. For a parameter
  // x the suffixes are "_call", "_ret", "_x_param" and "_ret_value". Each generated name is also
  // noted in the operation.
  TamrixEnv_ptr env = self->env;
  node_ptr event = kesto_find(env, HRELTL_EVENT, nullptr, nullptr);
  struct Port {
    std::string suffix;
    node_ptr type;
  };
  std::vector<Port> ports{{"_call", event}, {"_ret", event}};
  for (node_ptr p : op->parameters) {
    // A parameter may come with a direction of its own, which is stripped here. The direction of
    // the generated port follows only from the kind of operation and from which side controls the
    // port.
    node_ptr port = node_get_type(p) == KESTO_DIRECTED_PORT ? cdr(p) : p;
    char *pname = sprint_node(kesto_printer(env), car(port));
    std::string suffix = "_";
    suffix += pname;
    suffix += "_param";
    ports.push_back({suffix, cdr(port)});
    std::free(pname);
  }
  if (!KestoOperation_ret_type_is(op, KESTO_VOID)) ports.push_back({"_ret_value", op->return_type});
  for (const Port &p : ports) {
    node_ptr name = Compile_Util_symbol_from_expr(env, op->name, "", p.suffix.c_str());
    KestoOperation_add_generated_symbol(op, name);
    // The callee controls the return event and the returned value, the caller the rest. A
    // parameter cannot be mistaken for either, whatever its name, because its suffix ends in
    // "_param".
    const bool callee = p.suffix == "_ret" || p.suffix == "_ret_value";
    if (callee) KestoOperation_add_callee_controlled(op, name);
    // A required operation is called by this component, so its call and parameters are outputs and
    // its return ports are inputs. For a provided operation it is the other way round: "_call" is
    // an input and "_ret" an output.
    const bool out = (op->type == KESTO_REQUIRED && !callee) || (op->type == KESTO_PROVIDED && callee);
    node_ptr port = NodeMgr_new_node(kesto_nodes(env), KESTO_PORT, name, p.type);
    node_ptr directed = NodeMgr_new_node(kesto_nodes(env), KESTO_DIRECTED_PORT,
                                         NODE_FROM_INT(out ? KESTO_PORT_OUTPUT : KESTO_PORT_INPUT), port);
    KestoComponent_declare_interface_var(self, directed);
  }
}

// ---- Queries ----------------------------------------------------------------

bool KestoComponent_is_leaf(KestoComponent_ptr self) { return self->sub_list.empty(); }
// KestoComponent_add_sub fills sub_list and sub_type together, so this is the opposite of
// KestoComponent_is_leaf.
bool KestoComponent_is_refined(KestoComponent_ptr self) { return self->sub_type.size() > 0; }

const std::vector<node_ptr> *KestoComponent_get_contract_refinement(KestoComponent_ptr self,
                                                                    KestoContract_ptr c)
{
  // Null means that no REFINEDBY was given for the contract, which differs from a refinement with
  // an empty list of names. The pointer leads into the component's own map and must not be kept
  // across changes to the refinements.
  return self->refine_assoc.find(kesto_norm(self->env, c->id));
}
bool KestoComponent_is_contract_refined(KestoComponent_ptr self, KestoContract_ptr c)
{
  return KestoComponent_get_contract_refinement(self, c) != nullptr;
}
bool KestoComponent_is_contract_defined(KestoComponent_ptr self, node_ptr id)
{
  return self->contract_assoc.has(kesto_norm(self->env, id));
}

void KestoComponent_check_refinedby_symbol(KestoComponent_ptr self, node_ptr id)
{
  // Returns quietly if the contract exists. Otherwise it reports the id together with the
  // component's name and ends the run through the error manager with status 1.
  if (KestoComponent_is_contract_defined(self, id)) return;
  StreamMgr_nprint_error(kesto_streams(self->env), kesto_printer(self->env),
                         "Error: refined contract %N has not been defined in component %N\n", id,
                         self->name);
  ErrorMgr_tamrix_exit(kesto_errmgr_of(self->env), 1);
}

static int direction_of(KestoComponent_ptr self, node_ptr name)
{
  node_ptr r = KestoComponent_resolve(self, name);
  // 0 stands both for a name that does not resolve and for a symbol without a recorded direction.
  // Callers that must tell the two apart have to resolve the name themselves.
  if (r == nullptr) return 0;
  auto it = self->port_direction_hash.find(r);
  return it == self->port_direction_hash.end() ? 0 : it->second;
}

bool KestoComponent_does_var_have_direction(KestoComponent_ptr self, node_ptr name)
{
  return direction_of(self, name) != 0;
}
int KestoComponent_get_var_direction(KestoComponent_ptr self, node_ptr name) { return direction_of(self, name); }
const char *KestoComponent_get_var_direction_as_string(KestoComponent_ptr self, node_ptr name)
{
  return Kesto_port_direction_to_str(direction_of(self, name));
}
bool KestoComponent_is_var_direction_eq(KestoComponent_ptr self, node_ptr name, int direction)
{
  return direction_of(self, name) == direction;
}

static int count_direction(KestoComponent_ptr self, int direction)
{
  int n = 0;
  // Counts entries, not declarations: arrays have one for themselves and one per element, so a
  // single input port "p: array 0..3 of boolean" adds 5 to the number of inputs.
  for (const auto &e : self->port_direction_hash) n += e.second == direction;
  return n;
}
int KestoComponent_get_input_symbols_num(KestoComponent_ptr self) { return count_direction(self, KESTO_PORT_INPUT); }
int KestoComponent_get_output_symbols_num(KestoComponent_ptr self) { return count_direction(self, KESTO_PORT_OUTPUT); }
size_t KestoComponent_get_direction_entries_num(KestoComponent_ptr self) { return self->port_direction_hash.size(); }

bool KestoComponent_is_symbol_parameter(KestoComponent_ptr self, node_ptr name)
{
  node_ptr r = KestoComponent_resolve(self, name);
  // Holds for a whole array parameter as well as for a single element. It rests on parameters
  // being declared with kind 1.
  return r != nullptr && (SymbTable_is_symbol_frozen_var(self->symb_table, r) ||
                          SymbTable_is_symbol_frozen_var_array(self->symb_table, r));
}
bool KestoComponent_is_symbol_port(KestoComponent_ptr self, node_ptr name)
{
  node_ptr r = KestoComponent_resolve(self, name);
  // Covers data ports, which are state variables, and event ports, which are input variables, each
  // as a scalar or as an array.
  return r != nullptr && (SymbTable_is_symbol_state_var(self->symb_table, r) ||
                          SymbTable_is_symbol_input_var(self->symb_table, r) ||
                          SymbTable_is_symbol_state_var_array(self->symb_table, r) ||
                          SymbTable_is_symbol_input_var_array(self->symb_table, r));
}
bool KestoComponent_is_port_event(KestoComponent_ptr self, node_ptr name)
{
  node_ptr r = KestoComponent_resolve(self, name);
  // The declared type in the table is boolean even for an event, so the type cannot answer this.
  // Being an input variable can, as kind 2 is given to event ports alone.
  return r != nullptr && (SymbTable_is_symbol_input_var(self->symb_table, r) ||
                          SymbTable_is_symbol_input_var_array(self->symb_table, r));
}
bool KestoComponent_is_local_var(KestoComponent_ptr self, node_ptr name)
{
  node_ptr r = KestoComponent_resolve(self, name);
  if (r == nullptr || !SymbTable_is_symbol_declared(self->symb_table, r)) return false;
  // A symbol that resolves may still belong to a sub-component, so it is the layer that decides
  // and not mere presence in the table.
  return SymbTable_symbol_get_layer(self->symb_table, r) == interface_layer(self);
}

node_ptr KestoComponent_get_symbol_comp_instance(KestoComponent_ptr self, node_ptr name)
{
  node_ptr r = KestoComponent_resolve(self, name);
  if (r == nullptr) return nullptr;
  while (node_get_type(r) == ARRAY) r = car(r);
  // Indices were peeled off first, so "sub.p[2]" is seen as "sub.p" and yields the atom sub. The
  // component's own symbols have an empty context, a dot with nothing on its left, and give null.
  if (node_get_type(r) != DOT || car(r) == nullptr) return nullptr;
  return Kesto_get_atom_from_symbol(car(r));
}

node_ptr KestoComponent_get_sub_type_name(KestoComponent_ptr self, node_ptr instance)
{
  node_ptr *t = self->sub_type.find(kesto_norm(self->env, instance));
  return t == nullptr ? nullptr : *t;
}

node_ptr KestoComponent_get_var_type(KestoComponent_ptr self, node_ptr name)
{
  // Gives the type as written in the declaration, where events are still events, and not the
  // converted type in the symbol table. The printer depends on this.
  node_ptr *t = self->simple_symb_table.find(kesto_norm(self->env, name));
  return t == nullptr ? nullptr : *t;
}

bool KestoComponent_is_local_operation(KestoComponent_ptr self, node_ptr name)
{
  return self->operation_assoc.has(kesto_norm(self->env, name));
}

KestoOperation_ptr KestoComponent_get_operation(KestoComponent_ptr self, node_ptr name)
{
  // Operations are named by a simple atom. A dotted or indexed name is turned down before any
  // lookup.
  if (name == nullptr || node_get_type(name) != ATOM) return nullptr;
  KestoOperation_ptr *op = self->operation_assoc.find(kesto_norm(self->env, name));
  return op == nullptr ? nullptr : *op;
}

bool KestoComponent_is_stutter_var(KestoComponent_ptr self, node_ptr name)
{
  node_ptr r = KestoComponent_resolve(self, name);
  // Resolving adds a context to the name, so the bare atom is taken out again before the
  // comparison with stutter_var, which is by address.
  return r != nullptr && Kesto_get_atom_from_symbol(r) == self->stutter_var;
}

node_ptr KestoComponent_apply_define(KestoComponent_ptr self, node_ptr expr)
{
  // The definitions are applied one after another, each to the result of the one before, so the
  // order counts. With "a := b" listed before "b := c" the expression a ends as c; with the two
  // swapped it ends as b.
  for (node_ptr d : self->define_list) expr = Kesto_substitute(self->env, expr, car(d), cdr(d));
  return expr;
}

// ---- HRELTL -----------------------------------------------------------------

static node_ptr with_context(TamrixEnv_ptr env, node_ptr name, node_ptr context)
{
  name = Kesto_remove_nil_context_from_symbol(env, name);
  if (context != nullptr) {
    // The context has to go inside the index: with context c the name "p[2]" must become "c.p[2]",
    // an element of the array c.p, and not a dot whose right side is an indexed name.
    if (node_get_type(name) == ARRAY)
      name = kesto_find(env, ARRAY, kesto_find(env, DOT, context, car(name)), cdr(name));
    else
      name = kesto_find(env, DOT, context, name);
  }
  return kesto_norm(env, name);
}

void KestoComponent_remove_defined_vars_from_hreltl(KestoComponent_ptr self, Hreltl_ptr h)
{
  TamrixEnv_ptr env = self->env;
  for (node_ptr d : self->define_list) {
    // The problem's names carry no nil context, as they were added.
    node_ptr r = KestoComponent_resolve(self, car(d));
    // The name has to be spelled as KestoComponent_add_symbols_to_hreltl spelled it, or nothing is
    // removed. A target "sub.p" meets what was added with context sub, and an own port "p" what
    // was added without context. If the target does not resolve, the name as written is used.
    node_ptr name = kesto_norm(env, Kesto_remove_nil_context_from_symbol(env, r != nullptr ? r : car(d)));
    // Both removals are tried because the target's kind is not looked up here; it may be a port or
    // a parameter.
    Hreltl_remove_var(h, name);
    Hreltl_remove_frozenvar(h, name);
  }
}

node_ptr KestoComponent_add_symbols_to_hreltl(KestoComponent_ptr self, Hreltl_ptr h, node_ptr context)
{
  // Adds the interface symbols, timers and delays of this component to the problem, each name
  // prefixed with context unless that is null. Sub-components are not followed, so each needs a
  // call of its own with its instance as context. The returned formula fixes how timers and delays
  // evolve; it is true if there are none, and it is not added to the problem here.
  TamrixEnv_ptr env = self->env;
  SymbLayer_ptr layer = interface_layer(self);
  NodeMgr_ptr nm = kesto_nodes(env);
  SymbLayerIterator it;
  KESTO_LAYER_FOREACH(layer, it, STT_STATE_VAR | STT_INPUT_VAR) {
    node_ptr s = SymbLayer_iter_get_symbol(layer, &it);
    // Undoes the conversion made at declaration: the table says boolean for an event port, but the
    // problem needs it as an event.
    node_ptr type = SymbTable_is_symbol_input_var(self->symb_table, s)
                        ? Hreltl_find_event_type(env)
                        : SymbType_to_node(SymbTable_get_var_type(self->symb_table, s), nm);
    node_ptr name = with_context(env, s, context);
    Hreltl_add_state_var(h, name, type);
  }
  KESTO_LAYER_FOREACH(layer, it, STT_FROZEN_VAR | STT_FUNCTION) {
    node_ptr s = SymbLayer_iter_get_symbol(layer, &it);
    // Only frozen variables are added in this loop; a function symbol gets through the mask and is
    // skipped here.
    if (!SymbTable_is_symbol_frozen_var(self->symb_table, s)) continue;
    node_ptr name = with_context(env, s, context);
    Hreltl_add_frozen_var(h, name, SymbType_to_node(SymbTable_get_var_type(self->symb_table, s), nm));
  }
  ExprMgr_ptr e = kesto_exprs(env);
  node_ptr result = ExprMgr_true(e);
  node_ptr zero = kesto_find(env, NUMBER, NODE_FROM_INT(0), nullptr);
  node_ptr one = kesto_find(env, NUMBER, NODE_FROM_INT(1), nullptr);
  // The component's own table does not know the prefixed names, so the
  // prefix is put on syntactically rather than by flattening.
  auto prefixed = [&](node_ptr expr) {
    if (context == nullptr) return expr;
    return kesto_prefix_symbols(self, context, expr);
  };
  auto der = [&](node_ptr t) { return kesto_find(env, HRELTL_DER, t, nullptr); };
  auto next = [&](node_ptr t) { return kesto_find(env, NEXT, t, nullptr); };
  auto always = [&](node_ptr f) { return kesto_find(env, G, f, nullptr); };
  // A timer is a continuous variable that starts at 0, grows with slope 1 and goes back to 0 when
  // its reset condition holds. Reset at time 3, it reads 0 just after and 2 at time 5.
  for (node_ptr t : self->timer_list) {
    node_ptr name = with_context(env, car(t), context);
    node_ptr reset = prefixed(cdr(t));
    Hreltl_add_state_var(h, name, Hreltl_find_continuous_type(env));
    result = ExprMgr_and(e, result, kesto_find(env, EQUAL, name, zero));
    result = ExprMgr_and(e, result, always(kesto_find(env, EQUAL, der(name), one)));
    result = ExprMgr_and(e, result, always(kesto_find(env, IMPLIES, reset, kesto_find(env, EQUAL, next(name), zero))));
    // The converse of the line above: a discrete change of the timer is allowed only under reset.
    // Without it the timer could jump to any value at a discrete step, as the slope only binds it
    // while time passes.
    result = ExprMgr_and(e, result, always(kesto_find(env, IMPLIES, kesto_find(env, NOTEQUAL, next(name), name), reset)));
  }
  auto releases = [&](node_ptr p, node_ptr q) {
    // "p releases q", written as !(!p U !q): q must hold up to and including the first point where
    // p holds, and for ever if p never does.
    return kesto_find(env, NOT, kesto_find(env, U, kesto_find(env, NOT, p, nullptr),
                                           kesto_find(env, NOT, q, nullptr)), nullptr);
  };
  for (node_ptr d : self->delay_list) {
    node_ptr name = with_context(env, car(d), context);
    // A delay is stored as a name and a pair: a is the condition that starts the measurement and b
    // the one that ends it, in the order in which KestoComponent_print writes them after "delay
    // between".
    node_ptr a = prefixed(car(cdr(d))), b = prefixed(cdr(cdr(d)));
    Hreltl_add_state_var(h, name, Hreltl_find_continuous_type(env));
    node_ptr Z = kesto_find(env, EQUAL, name, zero);
    node_ptr D = kesto_find(env, AND, kesto_find(env, EQUAL, der(name), one),
                            kesto_find(env, IMPLIES, kesto_find(env, HRELTL_STEP, nullptr, nullptr),
                                       kesto_find(env, EQUAL, next(name), name)));
    // Pins the delay at 0 from the start until a first holds. If a never holds, it stays 0
    // throughout.
    result = ExprMgr_and(e, result, releases(a, Z));
    result = ExprMgr_and(e, result, always(kesto_find(env, IMPLIES, a, releases(b, D))));
    result = ExprMgr_and(e, result, always(kesto_find(env, IMPLIES, b, kesto_find(env, X, releases(a, Z), nullptr))));
  }
  return result;
}

void KestoComponent_check_for_stutter_var(KestoComponent_ptr self)
{
  for (node_ptr k : self->contract_assoc.keys) {
    KestoContract_ptr c = self->contract_assoc.map[k];
    for (node_ptr f : {c->assumption, c->guarantee}) {
      // An explicit stack takes the place of recursion, so a deeply nested formula does not use up
      // the call stack.
      std::vector<node_ptr> stack{f};
      while (!stack.empty()) {
        node_ptr n = stack.back();
        stack.pop_back();
        if (n == nullptr || node_is_leaf(n)) continue;
        const int t = node_get_type(n);
        if (t == ATOM || t == DOT || t == ARRAY || t == BIT) {
          if (kesto_norm(self->env, n) == self->stutter_var)
            Kesto_warning_or_error_message(self->env, false,
                                           "Error: it is not allowed to refer to variable \"stutter\" in a "
                                           "contract of a component involved in an asynchronous refinement");
          continue;
        }
        // The right child is pushed first so that the left one is popped first and the formula is
        // read from left to right.
        stack.push_back(cdr(n));
        stack.push_back(car(n));
      }
    }
  }
}

// ---- Printing ---------------------------------------------------------------

void KestoComponent_print_type(TamrixEnv_ptr env, FILE *file, node_ptr type)
{
  // Array types nest as deep as the declaration wrote them.
  switch (node_get_type(type)) {
    case BOOLEAN: std::fputs("boolean", file); return;
    case INTEGER: std::fputs("integer", file); return;
    case REAL: std::fputs("real", file); return;
    case CONTINUOUS: std::fputs("continuous", file); return;
    case HRELTL_EVENT: std::fputs("event", file); return;
    case UNSIGNED_WORD: case SIGNED_WORD:
      std::fputs(node_get_type(type) == SIGNED_WORD ? "signed word[" : "unsigned word[", file);
      print_node(kesto_printer(env), file, car(type));
      std::fputs("]", file);
      return;
    case ARRAY_TYPE:
      std::fputs("array ", file);
      print_node(kesto_printer(env), file, car(type));
      std::fputs(" of ", file);
      KestoComponent_print_type(env, file, cdr(type));
      return;
    case NFUNCTION_TYPE: {
      // The reader keeps the argument types last first.
      std::vector<node_ptr> args;
      // Collects the arguments so that they can be written in reverse. For a list read as C, B, A
      // the loop below prints "A * B * C", putting the separator after each but the last one
      // written, at k = 0.
      for (node_ptr l = car(type); l != nullptr; l = cdr(l)) args.push_back(car(l));
      for (size_t k = args.size(); k-- > 0;) {
        KestoComponent_print_type(env, file, args[k]);
        if (k > 0) std::fputs(" * ", file);
      }
      std::fputs(" -> ", file);
      KestoComponent_print_type(env, file, cdr(type));
      return;
    }
    default: print_node(kesto_printer(env), file, type);
  }
}

// The declared type of a port or parameter, found through its name.
static node_ptr declared_type(KestoComponent_ptr self, node_ptr symbol)
{
  return KestoComponent_get_var_type(self, Kesto_remove_nil_context_from_symbol(self->env, symbol));
}

static void print_symbols(KestoComponent_ptr self, FILE *file, unsigned mask, bool ports)
{
  TamrixEnv_ptr env = self->env;
  SymbLayer_ptr layer = interface_layer(self);
  MasterPrinter_ptr p = kesto_printer(env);
  std::unordered_set<node_ptr> printed;
  SymbLayerIterator it;
  KESTO_LAYER_FOREACH(layer, it, mask) {
    node_ptr s = SymbLayer_iter_get_symbol(layer, &it);
    // For parameters only frozen variables and functions are let through; whatever else the mask
    // may bring up is skipped.
    if (!ports && !SymbTable_is_symbol_frozen_var(self->symb_table, s) &&
        !SymbTable_is_symbol_function(self->symb_table, s))
      continue;
    // An array element stands for its array, printed once.
    node_ptr top = s;
    // Climbs from an element to the outermost array, so "p[1][2]" leads to p. It goes up only
    // while the table knows the parent as an array variable.
    while (node_get_type(top) == ARRAY && SymbTable_is_symbol_variable_array(self->symb_table, car(top)))
      top = car(top);
    // The set is keyed by the array's node, so the first element met prints the whole array and
    // the others are skipped.
    if (!printed.insert(top).second) continue;
    node_ptr name = Kesto_remove_nil_context_from_symbol(env, top);
    if (ports) {
      // Looking up the array itself works because set_direction_rec stores an entry for the array
      // next to those of its elements. Without a recorded direction the port is printed with
      // neither IN nor OUT.
      auto d = self->port_direction_hash.find(top);
      if (d != self->port_direction_hash.end() && d->second == KESTO_PORT_INPUT) std::fputs("IN ", file);
      if (d != self->port_direction_hash.end() && d->second == KESTO_PORT_OUTPUT) std::fputs("OUT ", file);
      std::fputs("PORT ", file);
    } else {
      std::fputs("PARAMETER ", file);
    }
    print_node(p, file, name);
    std::fputs(": ", file);
    node_ptr declared = declared_type(self, top);
    const bool event = SymbTable_is_symbol_input_var(self->symb_table, s);
    // The type as written comes first, since the table would show boolean for events. Generated
    // operation ports are not entered through KestoComponent_declare_symbol, so they can lack such
    // an entry and fall to the branches below.
    if (declared != nullptr) {
      KestoComponent_print_type(env, file, declared);
    } else if (event) {
      std::fputs("event", file);
    } else {
      SymbType_ptr t = SymbTable_is_symbol_variable_array(self->symb_table, top)
                           ? SymbTable_get_variable_array_type(self->symb_table, top)
                           : SymbTable_get_var_type(self->symb_table, top);
      if (t != nullptr) SymbType_print(t, p, file);
      else if (declared != nullptr) print_node(p, file, declared);
    }
    std::fputs(";\n", file);
  }
}

void KestoComponent_print(KestoComponent_ptr self, FILE *file)
{
  MasterPrinter_ptr p = kesto_printer(self->env);
  std::fputs("INTERFACE\n", file);
  print_symbols(self, file, STT_STATE_VAR | STT_INPUT_VAR, true);
  print_symbols(self, file, STT_FROZEN_VAR | STT_FUNCTION, false);
  for (node_ptr t : self->timer_list) {
    std::fputs("TIMER ", file);
    print_node(p, file, car(t));
    std::fputs(": time elapsed since (", file);
    print_node(p, file, cdr(t));
    std::fputs(");\n", file);
  }
  for (node_ptr d : self->delay_list) {
    std::fputs("DELAY ", file);
    print_node(p, file, car(d));
    std::fputs(": delay between (", file);
    print_node(p, file, car(cdr(d)));
    std::fputs(", ", file);
    print_node(p, file, cdr(cdr(d)));
    std::fputs(");\n", file);
  }
  std::fputs("\n", file);
  for (KestoContract_ptr c : self->contract_list) {
    KestoContract_print(c, file);
    std::fputs("\n", file);
  }
  // Written in the reader's own syntax, so that the file reads back.
  const bool constrained = self->constraint != nullptr && node_get_type(self->constraint) != TRUE;
  // The section is left out if it would be empty. A constraint that is still the initial true does
  // not count as content, so a plain leaf component prints its interface and contracts only.
  if (self->sub_list.empty() && self->define_list.empty() && self->refine_assoc.size() == 0 && !constrained)
    return;
  std::fputs("REFINEMENT\n", file);
  for (node_ptr s : self->sub_list) {
    std::fputs("SUB ", file);
    print_node(p, file, car(s));
    std::fputs(": ", file);
    print_node(p, file, cdr(s));
    std::fputs(";\n", file);
  }
  for (node_ptr d : self->define_list) {
    std::fputs("DEFINE ", file);
    print_node(p, file, car(d));
    std::fputs(" := ", file);
    print_node(p, file, cdr(d));
    std::fputs(";\n", file);
  }
  if (constrained) {
    std::fputs("\nCONSTRAINT\n", file);
    print_node(p, file, self->constraint);
    std::fputs(";\n", file);
  }
  for (node_ptr k : self->refine_assoc.keys) {
    std::fputs("CONTRACT ", file);
    print_node(p, file, k);
    std::fputs(" REFINEDBY ", file);
    const auto &names = self->refine_assoc.map[k];
    for (size_t i = 0; i < names.size(); ++i) {
      print_node(p, file, names[i]);
      // Names are separated by commas, and the last one closes the statement with a semicolon.
      std::fputs(i + 1 < names.size() ? ", " : ";\n", file);
    }
  }
}

node_ptr KestoComponent_rewrite_next_to_X_in_expr(KestoComponent_ptr self, node_ptr expr, bool *ok)
{
  // The types of next's operands are the interface's, declared without
  // context as the contracts name them.
  Hreltl_ptr h = Hreltl_create(self->env);
  // Releases the temporary problem on every way out, also when an exception leaves the function.
  // The result of the rewriting is therefore handed back after h is gone.
  struct Guard {
    Hreltl_ptr h;
    ~Guard() { Hreltl_destroy(h); }
  } guard{h};
  (void)KestoComponent_add_symbols_to_hreltl(self, h, nullptr);
  // The problem now holds the interface declarations and this one expression. The formula for
  // timers and delays was dropped above, as only the declared types are needed for the rewriting.
  Hreltl_add_constraint(h, expr);
  return hreltl_utils_rewrite_next_to_X(h, expr, ok);
}
