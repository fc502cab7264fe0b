// The compiled specification: its components by name, the system component
// at the root of their tree, the flags of the time model it needs, and the
// look-ups across one level of the hierarchy that the checks share.
#include "addons/kesto/KestoSpec.h"

#include <unordered_set>

#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoInt.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/node/node_contexts.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"

// The new specification has no root yet. Components are handed over with KestoSpec_add_component,
// and the root is chosen separately with KestoSpec_set_system.
KestoSpec_ptr KestoSpec_create(TamrixEnv_ptr env)
{
  KestoSpec_ptr self = new KestoSpec_TAG();
  self->env = env;
  return self;
}

// The specification owns the components in its table and destroys them with itself. The system
// pointer is only an alias of one of them, so it is cleared and not destroyed a second time.
void KestoSpec_destroy(KestoSpec_ptr self)
{
  if (self == nullptr) return;
  self->system = nullptr;
  for (node_ptr k : self->component_assoc.keys) KestoComponent_destroy(self->component_assoc.map[k]);
  delete self;
}

// Components are copied deeply, so neither specification can free those of the other.
KestoSpec_ptr KestoSpec_copy(KestoSpec_ptr self)
{
  KestoSpec_ptr c = KestoSpec_create(self->env);
  for (node_ptr k : self->component_assoc.keys)
    c->component_assoc.put(k, KestoComponent_copy(self->component_assoc.map[k]));
  // The root has to point into the new table, so it is looked up by name among the copies. Copying
  // the pointer would leave the new specification tied to a component the old one destroys.
  if (self->system != nullptr) c->system = KestoSpec_get_component(c, self->system->name);
  c->checked_components = self->checked_components;
  c->simple_symb_table = self->simple_symb_table;
  c->synchronous = self->synchronous;
  c->uses_der = self->uses_der;
  c->has_continuous = self->has_continuous;
  c->uses_time_until = self->uses_time_until;
  c->has_infinite_domain = self->has_infinite_domain;
  c->requires_discrete_time = self->requires_discrete_time;
  c->requires_hybrid_time = self->requires_hybrid_time;
  return c;
}

TamrixEnv_ptr KestoSpec_get_environment(KestoSpec_ptr self) { return self->env; }
std::unordered_set<node_ptr> &KestoSpec_get_checked_components(KestoSpec_ptr self) { return self->checked_components; }
void KestoSpec_set_checked_components(KestoSpec_ptr self, std::unordered_set<node_ptr> set)
{
  self->checked_components = std::move(set);
}
std::unordered_set<node_ptr> &KestoSpec_reset_checked_components(KestoSpec_ptr self)
{
  self->checked_components = std::unordered_set<node_ptr>();
  return self->checked_components;
}
KestoComponent_ptr KestoSpec_get_system(KestoSpec_ptr self) { return self->system; }
KestoComponent_ptr KestoSpec_get_system_component(KestoSpec_ptr self) { return self->system; }
KestoTable<KestoComponent_ptr> &KestoSpec_get_component_assoc(KestoSpec_ptr self) { return self->component_assoc; }
void KestoSpec_set_component_assoc(KestoSpec_ptr self, KestoTable<KestoComponent_ptr> table)
{
  // Components that appear in both tables must survive the swap, so the new table's pointers are
  // collected before anything is destroyed. With old components A and B and a new table holding B
  // and C, only A is destroyed.
  std::unordered_set<KestoComponent_ptr> kept;
  for (node_ptr k : table.keys) kept.insert(table.map[k]);
  for (node_ptr k : self->component_assoc.keys) {
    KestoComponent_ptr c = self->component_assoc.map[k];
    if (kept.count(c) == 0) {
      // The root is dropped together with its component, so it never points to freed memory. The
      // caller then has to set a new one.
      if (self->system == c) self->system = nullptr;
      KestoComponent_destroy(c);
    }
  }
  self->component_assoc = std::move(table);
}
KestoTable<node_ptr> &KestoSpec_get_simple_symb_table(KestoSpec_ptr self) { return self->simple_symb_table; }
void KestoSpec_set_simple_symb_table(KestoSpec_ptr self, KestoTable<node_ptr> table)
{
  self->simple_symb_table = std::move(table);
}
// Ownership does not move here: the component should also be in the table, since destruction walks
// the table alone.
void KestoSpec_set_system(KestoSpec_ptr self, KestoComponent_ptr c) { self->system = c; }
std::vector<KestoComponent_ptr> KestoSpec_get_components(KestoSpec_ptr self)
{
  std::vector<KestoComponent_ptr> r;
  for (node_ptr k : self->component_assoc.keys) r.push_back(self->component_assoc.map[k]);
  return r;
}
bool KestoSpec_is_synchronous(KestoSpec_ptr self) { return self->synchronous; }
void KestoSpec_set_synchronous(KestoSpec_ptr self) { self->synchronous = true; }
void KestoSpec_unset_synchronous(KestoSpec_ptr self) { self->synchronous = false; }
bool KestoSpec_is_refined(KestoSpec_ptr self) { return self->component_assoc.size() != 1; }
// Wider than the language test below: derivatives and time-until count here even when each
// declared type is finite. A specification with only Boolean variables that uses der is infinite
// precision by this test but not by the other.
bool KestoSpec_is_infinite_precision(KestoSpec_ptr self)
{
  return self->has_infinite_domain || self->has_continuous || self->uses_der || self->uses_time_until;
}
bool KestoSpec_is_language_infinite_precision(KestoSpec_ptr self)
{
  return self->has_infinite_domain || self->has_continuous;
}
// An infinite domain does not matter here: integers and reals can still be read at discrete steps,
// while continuous variables, derivatives and time-until cannot.
bool KestoSpec_is_interpretable_over_discrete_time(KestoSpec_ptr self)
{
  return !self->has_continuous && !self->uses_der && !self->uses_time_until;
}
// Looks for types that rule out hybrid time in both layers of each component: its own symbols and
// those brought in from its sub-components. One variable array, word, word array or array is
// enough for false.
bool KestoSpec_is_interpretable_over_hybrid_time(KestoSpec_ptr self)
{
  for (node_ptr k : self->component_assoc.keys) {
    KestoComponent_ptr c = self->component_assoc.map[k];
    SymbTable_ptr st = c->symb_table;
    for (const char *name : {KESTO_COMPONENT_LAYER, KESTO_SUB_COMPONENTS_LAYER}) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, name);
      SymbLayerIterator it;
      for (SymbLayer_gen_iter(layer, &it, STT_VAR | STT_VARIABLE_ARRAY); !SymbLayer_iter_is_end(layer, &it);
           SymbLayer_iter_next(layer, &it)) {
        node_ptr s = SymbLayer_iter_get_symbol(layer, &it);
        // Variable arrays are tested before the type is fetched, because the query that follows is
        // for the type of a plain variable.
        if (SymbTable_is_symbol_variable_array(st, s)) return false;
        SymbType_ptr t = SymbTable_get_var_type(st, s);
        if (t != nullptr && (SymbType_is_word(t) || SymbType_is_wordarray(t) || SymbType_is_array(t)))
          return false;
      }
    }
  }
  return true;
}
// The choice follows the broad precision test, so a use of der or time-until changes the default
// even if no variable has an infinite domain.
int KestoSpec_get_default_algorithm(KestoSpec_ptr self) { return KestoSpec_is_infinite_precision(self) ? 0 : 3; }
bool KestoSpec_requires_discrete_time(KestoSpec_ptr self) { return self->requires_discrete_time; }
bool KestoSpec_requires_hybrid_time(KestoSpec_ptr self) { return self->requires_hybrid_time; }
void KestoSpec_set_requires_discrete_time(KestoSpec_ptr self) { self->requires_discrete_time = true; }
void KestoSpec_set_requires_hybrid_time(KestoSpec_ptr self) { self->requires_hybrid_time = true; }
void KestoSpec_set_uses_der(KestoSpec_ptr self) { self->uses_der = true; }
void KestoSpec_set_uses_time_until(KestoSpec_ptr self) { self->uses_time_until = true; }

// Takes ownership of the component. Another component under the same name is destroyed and
// replaced, and if it was the root the root becomes null. Adding the same pointer again destroys
// nothing.
void KestoSpec_add_component(KestoSpec_ptr self, KestoComponent_ptr c)
{
  KestoComponent_ptr *old = self->component_assoc.find(c->name);
  if (old != nullptr && *old != c) {
    if (self->system == *old) self->system = nullptr;
    KestoComponent_destroy(*old);
  }
  self->component_assoc.put(c->name, c);
}

KestoComponent_ptr KestoSpec_get_component(KestoSpec_ptr self, node_ptr name)
{
  node_ptr n = kesto_norm(self->env, name);
  // The word system is an alias for the root whatever its real name. With a root called Main, both
  // "Main" and "system" find it. While no root is set, "system" is looked up in the table like
  // other names.
  if (n == kesto_atom(self->env, "system") && self->system != nullptr) return self->system;
  KestoComponent_ptr *c = self->component_assoc.find(n);
  return c == nullptr ? nullptr : *c;
}

// Goes from instance name to component type to component. Null means either that c has no such
// instance or that its type names no known component; callers that must tell these apart have to
// check themselves.
KestoComponent_ptr KestoSpec_get_subcomponent(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr instance)
{
  node_ptr type = KestoComponent_get_sub_type_name(c, instance);
  return type == nullptr ? nullptr : KestoSpec_get_component(self, type);
}

bool KestoSpec_is_component_system(KestoSpec_ptr self, KestoComponent_ptr c)
{
  // Names are compared, not pointers, so a copy of the root component also counts as the system.
  return self->system != nullptr && c->name == self->system->name;
}

void KestoSpec_normalize(KestoSpec_ptr self)
{
  for (node_ptr k : self->component_assoc.keys) KestoComponent_normalize(self->component_assoc.map[k]);
}

void KestoSpec_print(KestoSpec_ptr self, FILE *file)
{
  // At most one time requirement is printed. If both flags are set, discrete time wins.
  if (self->requires_discrete_time) std::fputs("@requires discrete-time\n\n", file);
  else if (self->requires_hybrid_time) std::fputs("@requires hybrid-time\n\n", file);
  for (node_ptr k : self->component_assoc.keys) {
    KestoComponent_ptr c = self->component_assoc.map[k];
    std::fputs("COMPONENT ", file);
    print_node(kesto_printer(self->env), file, c->name);
    // The marker is needed only when the name does not already say it: a root called Main prints
    // as "COMPONENT Main system", one called system as "COMPONENT system".
    if (c == self->system && c->name != kesto_atom(self->env, "system")) std::fputs(" system", file);
    std::fputs("\n", file);
    KestoComponent_print(c, file);
    std::fputs("\n", file);
  }
}

// ---- Symbols ------------------------------------------------------------------

void KestoSpec_declare_symbol(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr declaration)
{
  // The declaration pairs a name with its type. The type is inspected before the component gets
  // the declaration, so that the flags of the whole specification follow from the declarations.
  // This function only raises flags and never clears them.
  node_ptr type = cdr(declaration);
  if (type != nullptr) {
    switch (node_get_type(type)) {
      case CONTINUOUS: self->has_continuous = true; break;
      case INTEGER: case REAL: self->has_infinite_domain = true; break;
      case SCALAR:
        // The symbolic values of an enumeration are recorded as constants, so that
        // KestoSpec_is_expr_symb_constant can tell them from variables. For {idle, busy, 3}, idle
        // and busy are entered and 3 is skipped because it is not an atom.
        for (node_ptr l = car(type); l != nullptr; l = cdr(l))
          if (node_get_type(car(l)) == ATOM)
            self->simple_symb_table.put(kesto_norm(self->env, car(l)),
                                        kesto_find(self->env, HRELTL_CONSTANT, nullptr, nullptr));
        break;
      default: break;
    }
  }
  KestoComponent_declare_symbol(c, declaration);
}

bool KestoSpec_is_var_defined(KestoSpec_ptr self, node_ptr name)
{
  // Only the specification's simple symbol table is consulted, under the normalised name.
  // Variables declared in a component are not searched.
  return self->simple_symb_table.has(kesto_norm(self->env, name));
}

bool KestoSpec_is_expr_symb_constant(KestoSpec_ptr self, node_ptr expr)
{
  return expr != nullptr && node_get_type(expr) == ATOM && KestoSpec_is_var_defined(self, expr);
}

bool KestoSpec_is_stutter_var(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name)
{
  (void)self;
  return KestoComponent_is_stutter_var(c, name);
}

// The instance and the name inside it of a qualified resolved name.
static bool split_instance(node_ptr r, node_ptr *instance, node_ptr *rest)
{
  // A name whose context is null belongs to the component itself and is not split. The outputs are
  // left unset on false, so callers must test the result before reading them.
  if (r == nullptr || node_get_type(r) != DOT || car(r) == nullptr) return false;
  *instance = Kesto_get_atom_from_symbol(car(r));
  *rest = cdr(r);
  return true;
}

// Finds a direction for a local name or for one inside a direct sub-component. Zero stands for no
// direction, and is also the answer when the name does not resolve or its instance has no
// component.
static int spec_direction(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name)
{
  node_ptr r = KestoComponent_resolve(c, name);
  if (r == nullptr) return 0;
  r = Kesto_remove_nil_context_from_symbol(self->env, r);
  if (KestoComponent_is_local_var(c, r)) return KestoComponent_get_var_direction(c, r);
  node_ptr base = r;
  node_ptr index = nullptr;
  // An index sits outside the qualified name, so it is taken off before the split and put back
  // afterwards. For b.v[2] the base is b.v, the instance is b, and the sub-component is asked
  // about v[2].
  if (node_get_type(base) == ARRAY) {
    index = cdr(base);
    base = car(base);
  }
  node_ptr instance, rest;
  if (!split_instance(base, &instance, &rest)) return KestoComponent_get_var_direction(c, r);
  KestoComponent_ptr sub = KestoSpec_get_subcomponent(self, c, instance);
  if (sub == nullptr) return 0;
  node_ptr inner = index == nullptr ? rest : kesto_find(self->env, ARRAY, rest, index);
  return KestoComponent_get_var_direction(sub, inner);
}

bool KestoSpec_does_var_have_direction(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name)
{
  return spec_direction(self, c, name) != 0;
}
int KestoSpec_get_var_direction(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name)
{
  return spec_direction(self, c, name);
}

// Accepts a plain name, one with a null context, or one qualified with an instance. Other shapes,
// indexed names among them, end in the error exit, so a caller holding an array element must not
// pass it here.
node_ptr KestoSpec_get_var_type(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name)
{
  switch (node_get_type(name)) {
    case ATOM: return KestoComponent_get_var_type(c, name);
    case DOT: {
      if (car(name) == nullptr) return KestoComponent_get_var_type(c, cdr(name));
      KestoComponent_ptr sub = KestoSpec_get_subcomponent(self, c, Kesto_get_atom_from_symbol(car(name)));
      return sub == nullptr ? nullptr : KestoComponent_get_var_type(sub, cdr(name));
    }
    default: kesto_malformed_name(self->env, "variable", name);
  }
}

// The strict look-up: a name of the wrong shape ends in the error exit.
// KestoSpec_get_component_operation is the one to use for names that may turn out not to be
// operations.
KestoOperation_ptr KestoSpec_get_operation(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name)
{
  switch (node_get_type(name)) {
    case ATOM: return KestoComponent_get_operation(c, name);
    case DOT: {
      if (car(name) == nullptr) return KestoComponent_get_operation(c, cdr(name));
      KestoComponent_ptr sub = KestoSpec_get_subcomponent(self, c, Kesto_get_atom_from_symbol(car(name)));
      return sub == nullptr ? nullptr : KestoComponent_get_operation(sub, cdr(name));
    }
    default: kesto_malformed_name(self->env, "operation", name);
  }
}

// A probing look-up that answers null for whatever is not an operation, so it can be tried on
// either side of a definition.
KestoOperation_ptr KestoSpec_get_component_operation(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name)
{
  node_ptr n = kesto_norm(self->env, name);
  if (n == nullptr) return nullptr;
  if (node_get_type(n) == ATOM) return KestoComponent_get_operation(c, n);
  if (node_get_type(n) != DOT || car(n) == nullptr) return nullptr;
  // A qualified name that is already declared as a symbol in the table of c is a variable there,
  // so it is ruled out before the sub-component is asked for an operation.
  if (KestoComponent_resolve(c, n) != nullptr && SymbTable_is_symbol_declared(c->symb_table, KestoComponent_resolve(c, n)))
    return nullptr;
  KestoComponent_ptr sub = KestoSpec_get_subcomponent(self, c, Kesto_get_atom_from_symbol(car(n)));
  if (sub == nullptr || node_get_type(cdr(n)) != ATOM) return nullptr;
  return KestoComponent_get_operation(sub, cdr(n));
}

bool KestoSpec_is_symbol_operation(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name)
{
  return KestoSpec_get_component_operation(self, c, name) != nullptr;
}

// ---- Refinement symbols -------------------------------------------------------

void KestoSpec_declare_component_refinement_vars(KestoSpec_ptr self, KestoComponent_ptr c, bool skip_existing)
{
  TamrixEnv_ptr env = self->env;
  if (kesto_verbose(env, 3)) {
    Logger_log(kesto_logger(env), "%s: ", "KestoSpec_declare_component_refinement_vars");
    Logger_nlog(kesto_logger(env), kesto_printer(env), "Declaring refinement symbols for component %N\n",
                c->name);
  }
  // Each instance contributes the symbols of its own component layer, prefixed with the instance:
  // x of instance b is entered as b.x. Since the sub-component's second layer is not read, only
  // one level of the hierarchy is brought in. Two instances of one type give two separate sets of
  // symbols.
  for (node_ptr instance : c->sub_type.keys) {
    KestoComponent_ptr sub = KestoSpec_get_subcomponent(self, c, instance);
    // An unknown component type is passed over here; KestoSpec_check_tree_of_components is what
    // reports it.
    if (sub == nullptr) continue;
    node_ptr prefix = CompileFlatten_concat_contexts(env, nullptr, instance);
    Kesto_merge_symb_tables(c->symb_table, sub->symb_table, KESTO_COMPONENT_LAYER,
                            KESTO_SUB_COMPONENTS_LAYER, prefix, skip_existing);
    // Sub-component directions are read through the sub-component itself.
  }
}

void KestoSpec_declare_refinement_vars(KestoSpec_ptr self)
{
  OptsHandler_ptr opts = kesto_opts(self->env);
  // The old setting is read before it is changed, so that the guard below can put it back. The
  // option has to be on for the whole merge, and the destructor restores it on an early exit too.
  const bool was = opt_keep_single_value_vars(opts);
  set_keep_single_value_vars(opts);
  struct Restore {
    OptsHandler_ptr o;
    bool was;
    ~Restore()
    {
      if (!was) unset_keep_single_value_vars(o);
    }
  } restore{opts, was};
  for (node_ptr k : self->component_assoc.keys) {
    KestoComponent_ptr c = self->component_assoc.map[k];
    // Existing symbols are not skipped on this path, unlike in KestoSpec_build_flat_hierarchy,
    // which may repeat the declaration for a component already treated.
    if (KestoComponent_is_refined(c)) KestoSpec_declare_component_refinement_vars(self, c, false);
  }
}

// Replaces each definition between two operations with one connection per generated symbol. The
// generated symbols of both operations must therefore be in place before this runs. Definitions
// between ordinary symbols stay as they are, and one that mixes an operation with something else
// is an error.
void KestoSpec_declare_operation_defines(KestoSpec_ptr self)
{
  TamrixEnv_ptr env = self->env;
  for (node_ptr k : self->component_assoc.keys) {
    KestoComponent_ptr c = self->component_assoc.map[k];
    std::vector<node_ptr> removed;
    // The loop appends to define_list, which could invalidate its iterators, so it walks a copy.
    // The new connections are thus not examined as definitions themselves.
    std::vector<node_ptr> original = c->define_list;
    for (node_ptr d : original) {
      KestoOperation_ptr lop = KestoSpec_get_component_operation(self, c, car(d));
      // Only a symbol can name an operation. For a compound expression on the right the look-up is
      // skipped, and with an operation on the left this leads to the error below.
      const bool right_symbol = Node_is_symbol(cdr(d)) || node_get_type(cdr(d)) == ATOM;
      KestoOperation_ptr rop = right_symbol ? KestoSpec_get_component_operation(self, c, cdr(d)) : nullptr;
      if (lop != nullptr && rop != nullptr) {
        node_ptr lname = kesto_norm(env, car(d)), rname = kesto_norm(env, cdr(d));
        // The instance prefix is kept aside because generated symbols are stored without it. For
        // b.op the prefix b is put back on each of them when the connection is built.
        node_ptr linst = node_get_type(lname) == DOT ? car(lname) : nullptr;
        node_ptr rinst = node_get_type(rname) == DOT ? car(rname) : nullptr;
        const auto &ls = lop->generated_symbols;
        const auto &rs = rop->generated_symbols;
        // Symbols are paired by position, so both operations must have generated theirs in the
        // same order. Take op := b.op with op_call and op_ret, of which the callee controls
        // op_ret: the results are b.op_call := op_call and op_ret := b.op_ret. The sides are
        // swapped for the call because it flows down to the sub-component.
        for (size_t i = 0; i < ls.size() && i < rs.size(); ++i) {
          node_ptr l = linst != nullptr ? kesto_find(env, DOT, linst, ls[i]) : ls[i];
          node_ptr r = rinst != nullptr ? kesto_find(env, DOT, rinst, rs[i]) : rs[i];
          // The callee drives its return and return value; the caller the rest.
          node_ptr conn = KestoOperation_is_callee_controlled(lop, ls[i])
                              ? NodeMgr_new_lined_node(kesto_nodes(env), KESTO_CONNECTION, l, r, node_get_lineno(d))
                              : NodeMgr_new_lined_node(kesto_nodes(env), KESTO_CONNECTION, r, l, node_get_lineno(d));
          c->define_list.push_back(conn);
          // The list and the table must stay in step. The key is the left side of the connection,
          // which after a swap comes from the right side of the definition.
          c->define_assoc.put(kesto_norm(env, car(conn)), cdr(conn));
          if (kesto_verbose(env, 5))
            StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env), "%s Added define \n%N\n",
                                   "KestoSpec_declare_operation_defines", conn);
        }
        // Removal waits until the loop is over. The original definition goes because its names are
        // operations, not variables.
        removed.push_back(d);
      } else if (lop != nullptr) {
        StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env),
                               "Error: definition over an operation and another symbol at line %d:\n%N\n",
                               node_get_lineno(d), d);
        ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
      } else if (rop != nullptr) {
        StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env),
                               "Error: definition over a non-operation an operation at line %d:\n%N\n",
                               node_get_lineno(d), d);
        ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
      }
    }
    for (node_ptr d : removed) {
      // The entry is found by pointer, so another definition with equal text is not taken for it.
      // The search stops right after the erase, as the iterator is no longer valid then.
      for (auto it = c->define_list.begin(); it != c->define_list.end(); ++it)
        if (*it == d) {
          c->define_list.erase(it);
          break;
        }
      c->define_assoc.erase(kesto_norm(env, car(d)));
    }
  }
}

// ---- Checks -------------------------------------------------------------------

void KestoSpec_check_tree_of_components(KestoSpec_ptr self)
{
  TamrixEnv_ptr env = self->env;
  // The root is dereferenced on the next line, so this report has to end the run when there is
  // none.
  if (self->system == nullptr) Kesto_warning_or_error_message(env, false, "Error: missing system component\n");
  // The path holds the components between the root and the current one, and an entry leaves it
  // when its frame is popped. A component used in two separate branches is therefore legal; only
  // one found again below itself is circular.
  std::unordered_set<node_ptr> path{self->system->name};
  std::unordered_set<node_ptr> unreached;
  for (node_ptr k : self->component_assoc.keys)
    if (self->component_assoc.map[k] != self->system) unreached.insert(k);
  // An explicit stack: the tree is as deep as the file makes it.
  struct Frame {
    KestoComponent_ptr c;
    size_t next;
    std::unordered_set<node_ptr> used;
  };
  std::vector<Frame> stack;
  stack.push_back({self->system, 0, {}});
  while (!stack.empty()) {
    Frame &f = stack.back();
    // Each instance of this component has been handled, so it leaves the path before its parent
    // goes on with the next instance.
    if (f.next == f.c->sub_type.keys.size()) {
      path.erase(f.c->name);
      stack.pop_back();
      continue;
    }
    node_ptr instance = f.c->sub_type.keys[f.next++];
    node_ptr type = kesto_norm(env, f.c->sub_type.map[instance]);
    // Several instances of one type under the same parent lead to the same subtree, so it is
    // walked once per parent.
    if (!f.used.insert(type).second) continue;
    if (path.count(type) != 0)
      Kesto_warning_or_error_message(env, false, "Error: circular definition of component %N.\n", type);
    KestoComponent_ptr sub = KestoSpec_get_component(self, type);
    if (sub == nullptr)
      Kesto_warning_or_error_message(env, false, "Error: SUB definition of %N over non existing component %N\n",
                                     instance, type);
    path.insert(sub->name);
    unreached.erase(sub->name);
    // Pushing may move the stack's storage and leave f dangling, so f must not be used after this
    // line. The next round takes a new reference.
    stack.push_back({sub, 0, {}});
  }
  // A component that was declared but not reached from the root is an error. The table's keys are
  // walked again so that the names appear in table order, not in the arbitrary order of the set.
  if (unreached.size() > 0) {
    StreamMgr_ptr s = kesto_streams(env);
    StreamMgr_print_error(s, "Error: the following component(s) do(es) not belong to the tree rooted in system:\n");
    for (node_ptr k : self->component_assoc.keys)
      if (unreached.count(k) != 0) StreamMgr_nprint_error(s, kesto_printer(env), "%N\n", k);
    Kesto_warning_or_error_message(env, false, "");
  }
}

// Resolves a contract named in a refinement: a plain name is a contract of c itself, b.k is
// contract k of its instance b. The instance must be a single atom with a known component, and a
// failed look-up is reported as an error.
KestoContract_ptr KestoSpec_check_refinedby_decl(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name)
{
  TamrixEnv_ptr env = self->env;
  switch (node_get_type(name)) {
    case ATOM: {
      KestoContract_ptr k = KestoComponent_get_contract(c, name);
      if (k == nullptr)
        Kesto_warning_or_error_message(env, false, "Error: reference to non existing contract \"%N\" in component %N.\n",
                                       name, c->name);
      return k;
    }
    case DOT: {
      node_ptr instance = car(name);
      KestoComponent_ptr sub = instance == nullptr ? nullptr
                               : node_get_type(instance) == ATOM ? KestoSpec_get_subcomponent(self, c, instance)
                                                                 : nullptr;
      if (sub == nullptr)
        Kesto_warning_or_error_message(env, false,
                                       "Error: at line %d: subcomponent \"%N\" has not been defined in component %N.\n",
                                       node_get_lineno(name), instance, c->name);
      KestoContract_ptr k = node_get_type(cdr(name)) == ATOM ? KestoComponent_get_contract(sub, cdr(name)) : nullptr;
      if (k == nullptr)
        Kesto_warning_or_error_message(env, false,
                                       "Error: at line %d: reference to non existing contract \"%N\" in component %N.\n",
                                       node_get_lineno(name), name, c->name);
      return k;
    }
    default: kesto_malformed_name(env, "contract", name);
  }
}

// Definitions and the constraint get the refinement check, since they connect a component with its
// parts. Assumptions and guarantees get the local one, since a contract speaks about the
// component's own interface.
void KestoSpec_check_declarations(KestoSpec_ptr self)
{
  for (node_ptr k : self->component_assoc.keys) {
    KestoComponent_ptr c = self->component_assoc.map[k];
    for (node_ptr d : c->define_list) KestoSyntacticCheck_check_refinement_var_decls(self, c, d);
    for (node_ptr r : c->refine_assoc.keys) {
      // The contract being refined is checked before the contracts that refine it.
      KestoComponent_check_refinedby_symbol(c, r);
      for (node_ptr n : c->refine_assoc.map[r]) KestoSpec_check_refinedby_decl(self, c, n);
    }
    for (KestoContract_ptr ct : c->contract_list) {
      KestoSyntacticCheck_check_local_var_decls(self, c, ct->assumption);
      KestoSyntacticCheck_check_local_var_decls(self, c, ct->guarantee);
    }
    KestoSyntacticCheck_check_refinement_var_decls(self, c, c->constraint);
  }
}

// Reaches the component and its direct sub-components, not deeper levels. The timing formulas
// returned on the way are dropped, so a caller who needs them should use
// KestoSpec_build_hybrid_reltl.
void KestoSpec_add_symbols_to_hreltl_rec(KestoSpec_ptr self, KestoComponent_ptr c, Hreltl_ptr h)
{
  (void)KestoComponent_add_symbols_to_hreltl(c, h, nullptr);
  for (node_ptr s : c->sub_list) {
    KestoComponent_ptr sub = KestoSpec_get_component(self, cdr(s));
    if (sub != nullptr) (void)KestoComponent_add_symbols_to_hreltl(sub, h, kesto_norm(self->env, car(s)));
  }
}

Hreltl_ptr KestoSpec_build_hybrid_reltl(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr formula,
                                        bool with_subcomponents)
{
  TamrixEnv_ptr env = self->env;
  Hreltl_ptr h = Hreltl_create(env);
  // Destroys the half-built object if a later step leaves by an exception. It is disarmed just
  // before the return, when the object passes to the caller, who must then destroy it.
  struct Guard {
    Hreltl_ptr h;
    ~Guard()
    {
      if (h != nullptr) Hreltl_destroy(h);
    }
  } guard{h};
  formula = Kesto_remove_nil_context_from_expr(env, formula);
  node_ptr timing = KestoComponent_add_symbols_to_hreltl(c, h, nullptr);
  if (with_subcomponents) {
    // The timing formula is added only when sub-components are included. TRUE constrains nothing
    // and is left out. The definitions are applied first, because connected variables are removed
    // from the object below.
    if (node_get_type(timing) != TRUE) Hreltl_add_constraint(h, KestoComponent_apply_define(c, timing));
    for (node_ptr s : c->sub_list) {
      KestoComponent_ptr sub = KestoSpec_get_component(self, cdr(s));
      if (sub == nullptr) continue;
      node_ptr t = KestoComponent_add_symbols_to_hreltl(sub, h, kesto_norm(env, car(s)));
      // The definitions of c are used, not those of the sub-component, because the connections to
      // the sub-component's ports are written in its parent.
      if (node_get_type(t) != TRUE) Hreltl_add_constraint(h, KestoComponent_apply_define(c, t));
    }
    // Connected variables are defined by their connection, not free.
    KestoComponent_remove_defined_vars_from_hreltl(c, h);
  }
  // The formula goes in after the timing constraints, and as given: apart from the null contexts
  // removed above, no definitions are substituted in it here.
  Hreltl_add_constraint(h, formula);
  guard.h = nullptr;
  return h;
}

// Works on the table passed in, not on that of c, so the caller can strip a copy and leave the
// component intact.
void KestoSpec_remove_defined_vars_from_symb_table(KestoComponent_ptr c, SymbTable_ptr st)
{
  TamrixEnv_ptr env = c->env;
  for (node_ptr d : c->define_list) {
    node_ptr n = kesto_norm(env, car(d));
    node_ptr r = nullptr;
    // A name that cannot be resolved in this table raises an error, which is caught here so that
    // the definition is skipped and the rest are still handled.
    if (!ErrorMgr_protect(kesto_errmgr_of(env), [&] {
          r = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, n, nullptr));
        }))
      continue;
    if (r == nullptr || !SymbTable_is_symbol_declared(st, r)) continue;
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, r);
    if (layer == nullptr) continue;
    if (SymbTable_is_symbol_variable_array(st, r)) {
      SymbType_ptr t = SymbTable_get_variable_array_type(st, r);
      const int low = SymbType_get_array_lower_bound(t), high = SymbType_get_array_upper_bound(t);
      // The elements are symbols of their own and are removed before the array. With bounds 0 and
      // 2, r[0], r[1] and r[2] go first and then r. Both bounds are included, and an index that is
      // not declared is passed over.
      for (int k = low; k <= high; ++k) {
        node_ptr e = kesto_find(env, ARRAY, r, kesto_find(env, NUMBER, NODE_FROM_INT(k), nullptr));
        if (SymbTable_is_symbol_var(st, e)) SymbLayer_remove_var(SymbTable_symbol_get_layer(st, e), e);
      }
      SymbLayer_remove_variable_array(layer, r);
    } else {
      SymbLayer_remove_symbol(layer, r);
    }
  }
}

namespace {

// Used for state and input variables alike, so an input of the component becomes a state variable
// in the target layer.
void declare_state(SymbLayer_ptr layer, node_ptr name, SymbType_ptr type)
{
  SymbLayer_declare_state_var(layer, name, type);
}

// Functions keep their function type: the framework has no frozen variable
// of that type.
void declare_frozen(SymbLayer_ptr layer, node_ptr name, SymbType_ptr type)
{
  if (type != nullptr && SymbType_is_function(type)) SymbLayer_declare_function(layer, name, nullptr, type);
  else SymbLayer_declare_frozen_var(layer, name, type);
}

}  // namespace

// Declares the component's own symbols again in another table, under the given context: with
// context b, x becomes b.x. Symbols brought in from sub-components are not included, because only
// the component layer is read.
void KestoSpec_component_compute_symb_table(KestoSpec_ptr self, KestoComponent_ptr c, SymbTable_ptr st,
                                            SymbLayer_ptr layer, node_ptr context)
{
  TamrixEnv_ptr env = self->env;
  SymbTable_ptr own = c->symb_table;
  SymbLayer_ptr from = SymbTable_get_layer(own, KESTO_COMPONENT_LAYER);
  auto type_of = [&](node_ptr s) {
    // Array elements have no entry of their own among the declarations:
    // their element type is the component table's.
    node_ptr t = node_get_type(s) == ARRAY ? nullptr : KestoSpec_get_var_type(self, c, s);
    // The declared type comes first. The symbol table is asked only when there is none: an input
    // variable then stands for an event, a function gives its function type, and the rest give
    // their variable type.
    if (t != nullptr) return t;
    if (SymbTable_is_symbol_input_var(own, s)) return Hreltl_find_event_type(env);
    if (SymbTable_is_symbol_function(own, s)) return SymbType_to_node(SymbTable_get_function_type(own, s), kesto_nodes(env));
    return SymbType_to_node(SymbTable_get_var_type(own, s), kesto_nodes(env));
  };
  struct Pass {
    unsigned mask;
    KestoDeclareFn declare;
  };
  // State and input variables are declared in the first pass, frozen variables and functions in
  // the second, each with its own way of declaring.
  for (const Pass &p : {Pass{STT_STATE_VAR | STT_INPUT_VAR, declare_state}, Pass{STT_FROZEN_VAR | STT_FUNCTION, declare_frozen}}) {
    // The layer is not changed while it is walked: the symbols go first.
    std::vector<node_ptr> symbols;
    SymbLayerIterator it;
    for (SymbLayer_gen_iter(from, &it, p.mask); !SymbLayer_iter_is_end(from, &it); SymbLayer_iter_next(from, &it))
      symbols.push_back(SymbLayer_iter_get_symbol(from, &it));
    // Bare names, so that the context, not the component's own root, is
    // where they are declared.
    for (node_ptr s : symbols)
      kesto_declare_symbol(env, st, layer, Kesto_remove_nil_context_from_symbol(env, s), type_of(s), context, p.declare);
  }
}

// Packs the formula, as the only LTL specification, with the variables of c and its direct
// sub-components. On success the caller owns both the hierarchy and the table. If a step fails,
// the guard frees what exists and the table output stays null.
FlatHierarchy_ptr KestoSpec_build_flat_hierarchy(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr formula,
                                                 bool remove_defined, SymbTable_ptr *table)
{
  TamrixEnv_ptr env = self->env;
  *table = nullptr;
  // The sub-component symbols may have been declared earlier, so existing ones are skipped. This
  // step changes the table of c itself and must come before the copy, which would otherwise lack
  // them.
  KestoSpec_declare_component_refinement_vars(self, c, true);
  SymbTable_ptr copy = SymbTable_copy(c->symb_table, nullptr);
  struct Guard {
    SymbTable_ptr st;
    FlatHierarchy_ptr h = nullptr;
    ~Guard()
    {
      // The hierarchy was created over the table, so it is destroyed first.
      if (h != nullptr) FlatHierarchy_destroy(h);
      if (st != nullptr) SymbTable_destroy(st);
    }
  } guard{copy};
  // The connected variables go first, so that the hierarchy lists only
  // variables its table declares.
  if (remove_defined) KestoSpec_remove_defined_vars_from_symb_table(c, copy);
  guard.h = FlatHierarchy_create(copy);
  // Both layers are listed: the component's own variables and the prefixed ones of its
  // sub-components.
  for (const char *name : {KESTO_COMPONENT_LAYER, KESTO_SUB_COMPONENTS_LAYER}) {
    SymbLayer_ptr layer = SymbTable_get_layer(copy, name);
    SymbLayerIterator it;
    for (SymbLayer_gen_iter(layer, &it, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR);
         !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it))
      FlatHierarchy_add_var(guard.h, SymbLayer_iter_get_symbol(layer, &it));
  }
  // Names are looked up in the copy. With remove_defined the connected variables are gone from it,
  // so the formula should no longer mention them.
  node_ptr flat = Compile_FlattenSexp(copy, kesto_norm(env, formula), nullptr);
  FlatHierarchy_set_ltlspec(guard.h, NodeMgr_cons(kesto_nodes(env), kesto_find(env, LTLSPEC, flat, nullptr), nullptr));
  FlatHierarchy_ptr h = guard.h;
  // Both pointers are released together, since the hierarchy still needs its table after the
  // return.
  guard.h = nullptr;
  guard.st = nullptr;
  *table = copy;
  return h;
}

node_ptr KestoSpec_prefix_comp_vars(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr prefix, node_ptr expr)
{
  (void)self;
  // A missing expression stays missing, so optional formulas can be passed without a test.
  return expr == nullptr ? nullptr : kesto_prefix_symbols(c, prefix, expr);
}
