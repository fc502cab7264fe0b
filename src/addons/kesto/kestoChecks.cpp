// Checks of a compiled specification beyond parsing: declared symbols,
// connection completeness and acyclicity, port directions, events and
// time_until, the time interpretation, and the types of contracts and
// connections (the framework's checker for discrete time, the HRELTL
// checker for hybrid time).
#include "addons/kesto/kestoCompile.h"

#include <unordered_set>

#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoOpt.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/utils/Logger.h"

namespace {

// The four node kinds that stand for a whole name. The walks below stop at such a node instead of
// entering it, so a dotted name is looked up as one symbol. Null is not tested here; the tree
// walks test it first.
bool is_identifier(node_ptr n)
{
  const int t = node_get_type(n);
  return t == ATOM || t == DOT || t == ARRAY || t == BIT;
}

// A next/event expression: it has a next, or a symbol that is an event port.
bool is_next_event(KestoComponent_ptr c, node_ptr e)
{
  // An explicit stack replaces recursion, so the depth of a formula does not eat call stack. Null
  // and leaf nodes are dropped when popped, which lets both children be pushed untested.
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr || node_is_leaf(n)) continue;
    if (node_get_type(n) == NEXT) return true;
    if (is_identifier(n)) {
      // The name is judged whole and not entered: its instance prefix or index cannot turn the
      // expression into an event.
      if (KestoComponent_is_port_event(c, n)) return true;
      continue;
    }
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
  return false;
}

// Prints the function name as a prefix, then the node through the printer, which %N needs. The
// format must take exactly one node.
void log_considering(TamrixEnv_ptr env, const char *fn, const char *fmt, node_ptr n)
{
  if (!kesto_verbose(env, 3)) return;
  Logger_log(kesto_logger(env), "%s: ", fn);
  Logger_nlog(kesto_logger(env), kesto_printer(env), fmt, n);
}

// Resolves each name met in the expression against the component's symbol table and stops at the
// first bad one. It is more than a check: on the way it marks the use of der and time_until on
// both the specification and the component. With local_only set, a resolved name must be a
// constant or a variable of the component itself.
void check_var_decls(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr expr, bool local_only)
{
  TamrixEnv_ptr env = spec->env;
  // A node with the nearest line number known above it, for nodes that carry none of their own.
  struct Item {
    node_ptr n;
    int line;
  };
  std::vector<Item> stack{{expr, expr == nullptr ? 0 : node_get_lineno(expr)}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    node_ptr n = it.n;
    if (n == nullptr || node_is_leaf(n)) continue;
    const int t = node_get_type(n);
    const int line = node_get_lineno(n) != 0 ? node_get_lineno(n) : it.line;
    if (t == HRELTL_DER) KestoSpec_set_uses_der(spec), KestoComponent_set_is_there_der(c);
    if (t == HRELTL_TIME_UNTIL) KestoSpec_set_uses_time_until(spec), KestoComponent_set_is_there_time_until(c);
    // BIT is missing here on purpose of the walk: it is an operation on a name and is opened
    // further down. An ARRAY node is resolved as one symbol, so its index is not walked.
    if (t == ATOM || t == DOT || t == ARRAY) {
      node_ptr norm = kesto_norm(env, n);
      ResolveSymbol_ptr rs = nullptr;
      node_ptr r = nullptr;
      // Resolution can raise an error of its own. Running it protected turns that into false, so
      // that a message naming the symbol can be given here.
      const bool ok = ErrorMgr_protect(kesto_errmgr_of(env), [&] {
        rs = SymbTable_resolve_symbol(c->symb_table, norm, nullptr);
        r = ResolveSymbol_get_resolved_name(rs);
      });
      if (!ok) {
        // The name's context does not qualify: an instance that is not there.
        node_ptr inst = node_get_type(n) == DOT ? car(n) : nullptr;
        if (inst != nullptr && KestoComponent_get_sub_type_name(c, Kesto_get_atom_from_symbol(inst)) == nullptr)
          Kesto_warning_or_error_message(env, false,
                                         "Error: at line %d: reference to non existing subcomponent %N\nin the definition of symbol %N\n",
                                         line, inst, n);
        Kesto_warning_or_error_message(env, false, "Error: %s: symbol %N resolution failed\n",
                                       "osc_check_var_decls_rec", n);
      }
      if (ResolveSymbol_is_defined(rs)) {
        // Constants pass in both modes. The test on the component's own variables uses the
        // resolved name r, not the name as written.
        if (local_only && !ResolveSymbol_is_constant(rs) && !KestoComponent_is_local_var(c, r)) {
          // An error message, called with false, does not come back, so the second form below is
          // reached just when there is no line to print. The same pairing is used further down.
          if (line != 0)
            Kesto_warning_or_error_message(env, false, "%s: at line %d: subcomponent symbol \"%N\"\nis referenced in component %N\n",
                                           "Error", line, n, c->name);
          Kesto_warning_or_error_message(env, false, "%s: subcomponent symbol \"%N\"\nis referenced in component %N\n",
                                         "Error", n, c->name);
        }
      } else if (ResolveSymbol_is_error(rs) && !ResolveSymbol_is_undefined(rs)) {
        Kesto_warning_or_error_message(env, false, "Error: %s: symbol %N resolution failed\n",
                                       "osc_check_var_decls_rec", n);
      } else {
        // The name is undefined. Before saying so, look for a missing instance as the cause: first
        // the instance found by the component, then, for a dotted name, the part before the dot.
        node_ptr inst = KestoComponent_get_symbol_comp_instance(c, n);
        if (t == DOT && car(n) != nullptr && inst == nullptr)
          inst = Kesto_get_atom_from_symbol(car(n));
        if (inst != nullptr && KestoComponent_get_sub_type_name(c, inst) == nullptr) {
          if (line != 0)
            Kesto_warning_or_error_message(env, false,
                                           "Error: at line %d: reference to non existing subcomponent %N\nin the definition of symbol %N\n",
                                           line, inst, n);
          Kesto_warning_or_error_message(env, false,
                                         "Error: reference to non existing subcomponent %N\nin the definition of symbol %N\n",
                                         inst, n);
        }
        // An operation can be named legally without resolving as a symbol, so it is accepted at
        // this point. The test comes after the one on the instance, so a missing sub-component is
        // still reported first.
        if (KestoSpec_is_symbol_operation(spec, c, n)) continue;
        if (line != 0)
          Kesto_warning_or_error_message(env, false, "Error: at line %d: undefined symbol \"%N\" in component %N.\n",
                                         line, n, c->name);
        Kesto_warning_or_error_message(env, false, "Error: undefined symbol \"%N\" in component %N.\n", n,
                                       c->name);
      }
      continue;
    }
    // Just the operand is walked; the bit positions in the other child are not checked for names.
    if (t == BIT || t == BIT_SELECTION) {
      stack.push_back({car(n), line});
      continue;
    }
    // The right child goes in first so that the left one comes out first. Since the first error
    // ends the check, this order makes it the leftmost one in the expression.
    stack.push_back({cdr(n), line});
    stack.push_back({car(n), line});
  }
}

}  // namespace

// For expressions of a refinement, where names of sub-components may appear beside the component's
// own.
void KestoSyntacticCheck_check_refinement_var_decls(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr expr)
{
  check_var_decls(spec, c, expr, false);
}

// For expressions that may speak of the component alone: a variable of a sub-component is an error
// even though it resolves.
void KestoSyntacticCheck_check_local_var_decls(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr expr)
{
  check_var_decls(spec, c, expr, true);
}

// Collects the targets and sources of a component's connections, fails on double or circular ones,
// then warns about variables that no connection mentions. Symbols are compared by address, so the
// names from the connections and those from the symbol layers must be the same shared nodes.
void KestoSyntacticCheck_define(KestoSpec_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  MasterPrinter_ptr printer = kesto_printer(env);
  StreamMgr_ptr s = kesto_streams(env);
  for (KestoComponent_ptr c : KestoSpec_get_components(spec)) {
    // Without sub-components there is nothing to connect.
    if (c->sub_list.empty()) continue;
    log_considering(env, "KestoSyntacticCheck_define", "Considering component %N\n", c->name);
    std::unordered_set<node_ptr> referenced;
    std::vector<node_ptr> referenced_order;
    for (node_ptr d : c->define_list) {
      if (kesto_verbose(env, 3)) Logger_nlog(kesto_logger(env), printer, "Considering define %N\n", d);
      node_ptr t = KestoComponent_resolve(c, car(d));
      if (t == nullptr) continue;
      // A target must be new: neither driven nor read by an earlier define. This also finds
      // cycles. With a := b and then b := a, the set holds a and b after the first define, so
      // target b is refused. In a longer cycle the define listed first reads a symbol whose own
      // define comes later, and that one fails the same way.
      if (referenced.count(t) != 0)
        Kesto_warning_or_error_message(env, false,
                                       "\nError: in component %N, symbol %N is referenced in\n%N\nbut is has been already referenced\n\n",
                                       c->name, car(d), d);
      referenced.insert(t);
      referenced_order.push_back(t);
      for (node_ptr v : Kesto_get_vars_in_formula(env, c, cdr(d))) {
        // A cycle of length one, such as a := a + 1, needs its own test: the target is already in
        // the set and would go unnoticed on insertion.
        if (v == t) Kesto_warning_or_error_message(env, false, "Error: Circular definition of %N\n", car(d));
        // A source may be read by several connections, so a repeat here is no error. The set
        // answers the lookups; the vector keeps the order of first sight for the debug print.
        if (referenced.insert(v).second) referenced_order.push_back(v);
      }
    }
    std::vector<node_ptr> all;
    // The candidates come from two layers, the component's own and that of its sub-components,
    // since a refinement has to connect both sides.
    for (const char *name : {KESTO_COMPONENT_LAYER, KESTO_SUB_COMPONENTS_LAYER}) {
      SymbLayer_ptr layer = SymbTable_get_layer(c->symb_table, name);
      SymbLayerIterator it;
      for (SymbLayer_gen_iter(layer, &it, STT_VAR | STT_VARIABLE_ARRAY); !SymbLayer_iter_is_end(layer, &it);
           SymbLayer_iter_next(layer, &it)) {
        node_ptr sym = SymbLayer_iter_get_symbol(layer, &it);
        // An element of a variable array is represented by the array symbol, so elements are not
        // listed one by one.
        if (node_get_type(sym) == ARRAY && SymbTable_is_symbol_variable_array(c->symb_table, car(sym))) continue;
        all.push_back(sym);
      }
    }
    if (kesto_verbose(env, 3)) {
      StreamMgr_print_error(s, "The set of symbols\n");
      for (node_ptr n : all) StreamMgr_nprint_error(s, printer, "%N\n", n);
      StreamMgr_print_error(s, "\nThe set of referenced symbols\n");
      for (node_ptr n : referenced_order) StreamMgr_nprint_error(s, printer, "%N\n", n);
    }
    std::vector<node_ptr> unconnected;
    for (node_ptr n : all)
      if (referenced.count(n) == 0 && !KestoSpec_is_stutter_var(spec, c, n)) unconnected.push_back(n);
    if (unconnected.empty()) continue;
    StreamMgr_nprint_error(s, printer, "Warning: in the refinement of component %N the following ports are not connected:\n",
                           c->name);
    for (node_ptr n : unconnected) {
      node_ptr name = Kesto_remove_nil_context_from_symbol(env, n);
      // Symbols without a direction are left out of the list, which names ports by direction. The
      // nil context is removed first, so the lookup and the message both use the plain name.
      if (!KestoSpec_does_var_have_direction(spec, c, name)) continue;
      StreamMgr_nprint_error(s, printer, "%s port %N\n",
                             Kesto_port_direction_to_str(KestoSpec_get_var_direction(spec, c, name)), name);
    }
    // The text has already been printed piece by piece. This call with an empty message sends the
    // list through the common warning path once per component.
    Kesto_warning_or_error_message(env, true, "");
  }
}

// Applies the rule for the source side of connection d to one symbol. Seen from inside the
// refinement, data comes from the component's own INPUT ports and from the OUTPUT ports of
// sub-components; the two opposite cases are warned about, and so is a port with no direction. The
// line is that of the whole connection.
static void check_port_rules(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr d, node_ptr sym)
{
  TamrixEnv_ptr env = spec->env;
  const int line = node_get_lineno(d);
  const bool local = KestoComponent_is_local_var(c, sym);
  const int dir = KestoSpec_get_var_direction(spec, c, sym);
  if (dir == KESTO_PORT_OUTPUT && local)
    Kesto_warning_or_error_message(env, true, "Warning at line %d:\nOUTPUT port %N belonging to the refined component should not be the right side of a CONNECTION\n", line, sym);
  else if (dir == KESTO_PORT_INPUT && !local)
    Kesto_warning_or_error_message(env, true, "Warning at line %d:\nINPUT port %N belonging to a sub-component should not be the right side of a CONNECTION\n", line, sym);
  else if (dir == 0 || dir == KESTO_PORT_NONE)
    Kesto_warning_or_error_message(env, true, "Warning at line %d:\nport %N should have a direction\n", line, sym);
}

// Warns about connections that run against the flow of data. With own ports in and out and a
// sub-component s with ports i and o, s.i := in and out := s.o are accepted, while in := s.o and
// s.o := in are not. A breach is a warning, so the walk goes on to the next connection.
void KestoSyntacticCheck_define_direction(KestoSpec_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  for (KestoComponent_ptr c : KestoSpec_get_components(spec)) {
    for (node_ptr d : c->define_list) {
      const int line = node_get_lineno(d);
      node_ptr t = car(d), e = cdr(d);
      // Operations are tried first because they follow a rule of their own. A proper target is a
      // PROVIDED operation of the component or a REQUIRED one of a sub-component.
      KestoOperation_ptr op = KestoSpec_get_component_operation(spec, c, t);
      if (op != nullptr) {
        const bool local = KestoComponent_is_local_operation(c, t);
        if (local && op->type == KESTO_REQUIRED)
          Kesto_warning_or_error_message(env, true, "Warning at line %d:\nREQUIRED operation %N belonging to the refined component should not be the left side of a CONNECTION\n", line, t);
        else if (!local && op->type == KESTO_PROVIDED)
          Kesto_warning_or_error_message(env, true, "Warning at line %d:\nPROVIDED operation %N belonging to a sub-component should not be the left side of a CONNECTION\n", line, t);
      } else {
        const bool local = KestoComponent_is_local_var(c, t);
        const int dir = KestoSpec_get_var_direction(spec, c, t);
        if (dir == KESTO_PORT_INPUT && local)
          Kesto_warning_or_error_message(env, true, "Warning at line %d:\nINPUT port %N belonging to the refined component should not be the left side of a CONNECTION\n", line, t);
        else if (dir == KESTO_PORT_OUTPUT && !local)
          Kesto_warning_or_error_message(env, true, "Warning at line %d:\nOUTPUT port %N belonging to a sub-component should not be the left side of a CONNECTION\n", line, t);
        else if (dir == 0 || dir == KESTO_PORT_NONE)
          Kesto_warning_or_error_message(env, true, "Warning at line %d:\nport %N should have a direction\n", line, t);
      }
      if (is_identifier(e)) {
        node_ptr r = KestoComponent_resolve(c, e);
        // A constant may feed any target, so it leaves before the rules on direction are applied.
        if (r != nullptr && SymbTable_is_symbol_constant(c->symb_table, r)) continue;
        KestoOperation_ptr eop = KestoSpec_get_component_operation(spec, c, e);
        // For a source the operation rule is mirrored: REQUIRED of the component itself, or
        // PROVIDED by a sub-component.
        if (eop != nullptr) {
          const bool local = KestoComponent_is_local_operation(c, e);
          if (local && eop->type == KESTO_PROVIDED)
            Kesto_warning_or_error_message(env, true, "Warning at line %d:\nPROVIDED operation %N belonging to the refined component should not be the right side of a CONNECTION\n", line, e);
          else if (!local && eop->type == KESTO_REQUIRED)
            Kesto_warning_or_error_message(env, true, "Warning at line %d:\nREQUIRED operation %N belonging to a sub-component should not be the right side of a CONNECTION\n", line, e);
          continue;
        }
        check_port_rules(spec, c, d, e);
        continue;
      }
      // A compound source is opened, and the port rule is applied to each name in it. For out :=
      // s.o + in, both s.o and in are tested, with constants passed over.
      std::vector<node_ptr> stack{e};
      while (!stack.empty()) {
        node_ptr n = stack.back();
        stack.pop_back();
        if (n == nullptr || node_is_leaf(n)) continue;
        if (is_identifier(n)) {
          node_ptr r = KestoComponent_resolve(c, n);
          if (r != nullptr && SymbTable_is_symbol_constant(c->symb_table, r)) continue;
          check_port_rules(spec, c, d, n);
          continue;
        }
        stack.push_back(cdr(n));
        stack.push_back(car(n));
      }
    }
  }
}

// Compares three things: the option set by the user, the interpretation the model asks for, and
// what its types and operators allow. Without the option the model is read over hybrid time, so a
// model that requires discrete time fails unless the option is given. Kesto_compile runs this
// before type checking, which picks its checker by the same option.
void KestoSyntacticCheck_check_time_interpretation(KestoSpec_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  const bool discrete = kesto_opt(env, KESTO_DISCRETE_TIME);
  if (discrete) {
    if (spec->requires_hybrid_time)
      Kesto_warning_or_error_message(env, false, "Error: the model requires hybrid time interpretation, but -kesto-discrete-time has been set\n");
    if (!KestoSpec_is_interpretable_over_discrete_time(spec))
      Kesto_warning_or_error_message(env, false, "Error: -kesto-discrete-time has been set, but the model cannot be interpreted over discrete time for the presence of continuous variables, or der and time_until operators\n");
  } else if (spec->requires_discrete_time) {
    Kesto_warning_or_error_message(env, false, "Error: the model requires discrete time interpretation, but -kesto-discrete-time has not been set\n");
  }
  if (spec->requires_discrete_time && !KestoSpec_is_interpretable_over_discrete_time(spec))
    Kesto_warning_or_error_message(env, false, "Error: the model requires discrete time interpretation\n, but it is not interpretable over it for the presence of continuous variables, or der and time_until operators\n");
  // Words and arrays are refused under hybrid time alone; with the discrete option set the same
  // model passes this test.
  if (!discrete && !KestoSpec_is_interpretable_over_hybrid_time(spec))
    Kesto_warning_or_error_message(env, false, "Error: word and array data types are not supported yet with hybrid time interpretation\n");
  if (spec->requires_hybrid_time && !KestoSpec_is_interpretable_over_hybrid_time(spec))
    Kesto_warning_or_error_message(env, false, "Error: word and array data types are not supported yet with hybrid time interpretation,                          which is required by the model\n");
}

// Makes two passes over each component. The first compares the two sides of each connection and
// prints warnings; the second walks the formulas and fails on an event port under a next, or on a
// time_until whose argument holds neither a next nor an event port. Messages use the line numbers
// of the nodes, so Kesto_compile calls this before it normalises the specification.
void KestoSyntacticCheck_event_type(KestoSpec_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  StreamMgr_ptr s = kesto_streams(env);
  MasterPrinter_ptr printer = kesto_printer(env);
  for (KestoComponent_ptr c : KestoSpec_get_components(spec)) {
    for (node_ptr d : c->define_list) {
      const bool target_event = KestoComponent_is_port_event(c, car(d));
      // The source has to satisfy both tests, on its form and on the presence of a next or event;
      // failing either one gives the warning. It is printed directly and does not stop the check.
      if (target_event && (!kesto_is_correct_exp(cdr(d), 1 | 4 | 16) || !is_next_event(c, cdr(d))))
        StreamMgr_nprint_error(s, printer, "%s at line %d: %s%N\n", "Warning", node_get_lineno(d),
                               "CONNECTION between a non event and a next/event expression\n", d);
      if (!target_event && (!kesto_is_correct_exp(cdr(d), 8 | 4 | 16) || is_next_event(c, cdr(d))))
        StreamMgr_nprint_error(s, printer, "%s at line %d: %s%N\n", "Warning", node_get_lineno(d),
                               "CONNECTION between an event and a non next/event boolean expression\n", d);
    }
    std::vector<node_ptr> formulas;
    for (KestoContract_ptr k : c->contract_list) {
      formulas.push_back(k->assumption);
      formulas.push_back(k->guarantee);
    }
    // A define is added as one node, so the walk covers its target as well as its source. The
    // constraint may be null, which the walk skips.
    for (node_ptr d : c->define_list) formulas.push_back(d);
    formulas.push_back(c->constraint);
    for (node_ptr f : formulas) {
      // The line of the innermost next above a node; 0 outside any next.
      struct Item {
        node_ptr n;
        int next_line;
      };
      std::vector<Item> stack{{f, 0}};
      while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        node_ptr n = it.n;
        if (n == nullptr || node_is_leaf(n)) continue;
        if (is_identifier(n)) {
          // A line other than 0 tells that some next lies above this name. The report gives the
          // line of that next, not that of the event port.
          if (it.next_line != 0 && KestoComponent_is_port_event(c, n))
            Kesto_warning_or_error_message(env, false, "%s at line %d: %s%N\n", "Error", it.next_line,
                                           "event port inside a next operator\n", n);
          continue;
        }
        if (node_get_type(n) == HRELTL_TIME_UNTIL && !is_next_event(c, car(n)))
          Kesto_warning_or_error_message(env, false, "%s at line %d: %s%N\n", "Error", node_get_lineno(n),
                                         "time_until over a non next boolean expression\n", n);
        // A next inside a next keeps the outer line: the outer one is the
        // one the user reads first.
        const int line = node_get_type(n) == NEXT && it.next_line == 0 ? node_get_lineno(n) : it.next_line;
        stack.push_back({cdr(n), line});
        stack.push_back({car(n), line});
      }
    }
  }
}

// ---- Type checking ------------------------------------------------------------

struct TypeCheckerKesto_TAG {
  // Borrowed: destroying the checker leaves the specification alone.
  KestoSpec_ptr spec;
  // Set by raise_error when it returns to its caller; TypeCheckerKesto_check_kesto reads it at the
  // end.
  bool error = false;
  // Set while the connections of one component are checked over hybrid time, null at other times.
  // It refers to that component's HRELTL data and must not outlive it.
  TypeCheckerHreltl_ptr hreltl = nullptr;
};

TypeCheckerKesto_ptr TypeCheckerKesto_create(KestoSpec_ptr spec)
{
  TypeCheckerKesto_ptr self = new TypeCheckerKesto_TAG();
  self->spec = spec;
  return self;
}

// Accepts null. The cleanup in TypeCheckerKesto_check_kesto sets hreltl to null after freeing it,
// so it is not freed a second time here.
void TypeCheckerKesto_destroy(TypeCheckerKesto_ptr self)
{
  if (self == nullptr) return;
  if (self->hreltl != nullptr) TypeCheckerHreltl_destroy(self->hreltl);
  delete self;
}

namespace {

enum { kTypes = 0, kSignatures = 1, kIllFormed = 2 };

// Prints the message for the kind of error and then ends the run, unless the keep-going option is
// set. With that option it returns, so a caller must leave the faulty item itself after the call.
// For kIllFormed no text is added. The types left and right are read just for kTypes; other kinds
// pass null.
void raise_error(TypeCheckerKesto_ptr self, int kind, node_ptr where, node_ptr left, node_ptr right)
{
  TamrixEnv_ptr env = self->spec->env;
  StreamMgr_ptr s = kesto_streams(env);
  if (kind == kSignatures) {
    StreamMgr_print_error(s, "Type Checking Error at line %d.\nCONNECTIONs must be between operations with the same firm\n",
                          node_get_lineno(where));
  } else if (kind == kTypes) {
    FILE *err = StreamMgr_get_error_stream(s);
    StreamMgr_print_error(s, "Type Checking Error at line %d.\nCONNECTIONs must be between expressions with the same type, but\nthe left expression has type ",
                          node_get_lineno(where));
    KestoComponent_print_type(env, err, left);
    std::fputs("\nand the right expression has type ", err);
    KestoComponent_print_type(env, err, right);
    std::fputs("\n", err);
    std::fflush(err);
  }
  if (!kesto_opt(env, KESTO_TYPE_CHECKING_KEEP_GOING)) ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
  self->error = true;
}

// Tells whether two enumerations list the same values in opposite order. For {a, b, c} and {c, b,
// a}, position 0 is compared with position 2 and so on, giving true; {b, a, c} is neither equal
// nor reversed and gives false. Values are compared by address, so both types must be normalised
// first.
bool same_enum_reversed(node_ptr a, node_ptr b)
{
  if (node_get_type(a) != SCALAR || node_get_type(b) != SCALAR) return false;
  std::vector<node_ptr> va, vb;
  for (node_ptr l = car(a); l != nullptr; l = cdr(l)) va.push_back(car(l));
  for (node_ptr l = car(b); l != nullptr; l = cdr(l)) vb.push_back(car(l));
  if (va.size() != vb.size()) return false;
  for (size_t i = 0; i < va.size(); ++i)
    if (va[i] != vb[va.size() - 1 - i]) return false;
  return true;
}

// The declared type of a symbol of the component or of a sub-component;
// null for anything else.
node_ptr symbol_type(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr e)
{
  // Anything but a plain or dotted name has no declared type to look up; null sends the caller to
  // the full checkers.
  if (e == nullptr || (node_get_type(e) != ATOM && node_get_type(e) != DOT)) return nullptr;
  node_ptr n = kesto_norm(spec->env, e);
  // Of the dotted names, just instance.port made of two atoms goes on. A nil context or a longer
  // path such as s.t.p gives null.
  if (node_get_type(n) == DOT && (car(n) == nullptr || node_get_type(car(n)) != ATOM || node_get_type(cdr(n)) != ATOM))
    return nullptr;
  return KestoSpec_get_var_type(spec, c, n);
}

// Compares the declared types when both sides are plain symbols. It returns 1 for a match, 0 for a
// mismatch already reported, and -1 when a side has no declared type to compare. This is stricter
// than canonical_type: ranges 0..3 and 0..5 are different types here, while the later comparison
// would see two integers.
int try_precise_check(TypeCheckerKesto_ptr self, KestoComponent_ptr c, node_ptr l, node_ptr r, node_ptr d)
{
  TamrixEnv_ptr env = self->spec->env;
  node_ptr tl = symbol_type(self->spec, c, l), tr = symbol_type(self->spec, c, r);
  if (tl == nullptr || tr == nullptr) return -1;
  // Normalising gives equal types the same node, which the comparison by address below depends on.
  tl = kesto_norm(env, tl);
  tr = kesto_norm(env, tr);
  if (tl == tr || same_enum_reversed(tl, tr)) return 1;
  raise_error(self, kTypes, d, tl, tr);
  return 0;
}

// The framework's type as a shared type node, integer ranges as integer,
// so that a range port takes an integer expression.
node_ptr canonical_type(TamrixEnv_ptr env, SymbType_ptr t)
{
  NodeMgr_ptr nm = kesto_nodes(env);
  if (SymbType_is_integer(t)) return kesto_find(env, INTEGER, nullptr, nullptr);
  // An enumeration made of numbers alone counts as integer: {1, 2, 5} does, {1, red} does not. The
  // loop ends at the first value that is not a number.
  if (SymbType_is_enum(t)) {
    bool ints = true;
    for (node_ptr v = SymbType_get_enum_type_values(t); v != nullptr && ints; v = cdr(v))
      ints = node_get_type(car(v)) == NUMBER;
    if (ints) return kesto_find(env, INTEGER, nullptr, nullptr);
  }
  if (SymbType_is_boolean(t)) return kesto_find(env, BOOLEAN, nullptr, nullptr);
  // The result must be a shared node like the ones above, because check_connection compares these
  // types by address.
  return kesto_norm(env, SymbType_to_node(t, nm));
}

// Tries the checks from the narrowest to the widest: operations by signature, declared types of
// two symbols, the HRELTL checker over hybrid time, and at last the framework's checker. The first
// one able to decide ends the work.
void check_connection(TypeCheckerKesto_ptr self, KestoComponent_ptr c, node_ptr d, bool discrete)
{
  KestoSpec_ptr spec = self->spec;
  TamrixEnv_ptr env = spec->env;
  log_considering(env, "TypeCheckerKesto_check_connection", "Considering:\n%N\n", d);
  node_ptr t = car(d), e = cdr(d);
  // An operation has no type to compare, so its connection is finished in this branch and does not
  // reach the type checks below.
  if (KestoSpec_is_symbol_operation(spec, c, t)) {
    if (is_identifier(e) && KestoSpec_is_symbol_operation(spec, c, e) &&
        !KestoOperation_is_equal_to(KestoSpec_get_component_operation(spec, c, t),
                                    KestoSpec_get_component_operation(spec, c, e)))
      raise_error(self, kSignatures, d, nullptr, nullptr);
    return;
  }
  // Both 1 and 0 end the check: a match needs nothing more, and a mismatch has been reported
  // already. Going on after 0 would report it twice.
  if (try_precise_check(self, c, t, e, d) != -1) return;
  TypeChecker_ptr tc = SymbTable_get_type_checker(c->symb_table);
  if (!discrete && self->hreltl != nullptr) {
    node_ptr tt = nullptr, te = nullptr;
    ErrorMgr_ptr errmgr = kesto_errmgr_of(env);
    // The HRELTL checker may raise an error on an expression it cannot type. Protected, that
    // becomes false and the connection falls through to the framework's checker instead of ending
    // the run.
    const bool ok_t = ErrorMgr_protect(errmgr, [&] {
      tt = TypeCheckerHreltl_check_expr(self->hreltl, Kesto_remove_nil_context_from_expr(env, t));
    });
    if (ok_t && is_identifier(e) && KestoSpec_is_symbol_operation(spec, c, e)) return;
    // The source is not tried when the target has failed, since both types are needed for a
    // comparison.
    const bool ok_e = ok_t && ErrorMgr_protect(errmgr, [&] {
      te = TypeCheckerHreltl_check_expr(self->hreltl, Kesto_remove_nil_context_from_expr(env, e));
    });
    if (ok_t && ok_e) {
      if (tt != te) raise_error(self, kTypes, d, tt, te);
      return;
    }
    // A side the HRELTL checker does not type (or mistypes) is left to the
    // framework's checker, so that no ill-typed connection goes through.
  }
  if (!TypeChecker_is_specification_wellformed(tc, kesto_norm(env, d))) {
    raise_error(self, kIllFormed, d, nullptr, nullptr);
    return;
  }
  // The connection's own type is the target's: the source is compared here,
  // so that a source of another type is not let through.
  SymbType_ptr tt = TypeChecker_get_expression_type(tc, kesto_norm(env, t), nullptr);
  SymbType_ptr te = TypeChecker_get_expression_type(tc, kesto_norm(env, e), nullptr);
  // Without a type for both sides no comparison is possible, so this counts as ill-formed and not
  // as a type mismatch.
  if (tt == nullptr || te == nullptr || SymbType_is_error(tt) || SymbType_is_error(te)) {
    raise_error(self, kIllFormed, d, nullptr, nullptr);
    return;
  }
  node_ptr nt = canonical_type(env, tt), ne = canonical_type(env, te);
  // A target of range 0..7 with source x + 1 over integers passes, as both become the INTEGER
  // node. A boolean target with the same source gives two different nodes and is reported.
  if (nt != ne) raise_error(self, kTypes, d, nt, ne);
}

}  // namespace

// Checks contracts, constraint and connections of each component. Over discrete time the
// framework's checker takes the formulas one at a time; over hybrid time they are first gathered
// in an HRELTL object that is checked as a whole, and the same checker then types the connections.
void TypeCheckerKesto_check_kesto(TypeCheckerKesto_ptr self)
{
  KestoSpec_ptr spec = self->spec;
  TamrixEnv_ptr env = spec->env;
  const bool discrete = kesto_opt(env, KESTO_DISCRETE_TIME);
  for (KestoComponent_ptr c : KestoSpec_get_components(spec)) {
    if (kesto_verbose(env, 3)) {
      Logger_log(kesto_logger(env), "%s", "\n");
      Logger_log(kesto_logger(env), "%s: ", "type_checker_kesto_check_component");
      Logger_nlog(kesto_logger(env), kesto_printer(env), "%N\n", c->name);
    }
    TypeChecker_ptr tc = SymbTable_get_type_checker(c->symb_table);
    if (discrete) {
      for (KestoContract_ptr k : c->contract_list)
        for (node_ptr f : {k->assumption, k->guarantee})
          if (!TypeChecker_is_expression_wellformed(tc, kesto_norm(env, f), nullptr))
            raise_error(self, kIllFormed, f, nullptr, nullptr);
      if (!TypeChecker_is_expression_wellformed(tc, kesto_norm(env, c->constraint), nullptr))
        raise_error(self, kIllFormed, c->constraint, nullptr, nullptr);
      for (node_ptr d : c->define_list) check_connection(self, c, d, true);
      continue;
    }
    // The formulas go unnormalised, so that reports carry their lines.
    Hreltl_ptr h = Hreltl_create(env);
    // Frees the checker before the HRELTL object it was created on. As a destructor it runs at the
    // end of each round of the loop and also when an exception leaves it. Clearing self->hreltl
    // keeps the next component from using a freed checker.
    struct Holder {
      Hreltl_ptr h;
      TypeCheckerKesto_ptr self;
      ~Holder()
      {
        if (self->hreltl != nullptr) TypeCheckerHreltl_destroy(self->hreltl);
        self->hreltl = nullptr;
        Hreltl_destroy(h);
      }
    } holder{h, self};
    // The object is filled completely, symbols first and then contracts and constraint, before the
    // checker is created on it.
    KestoSpec_add_symbols_to_hreltl_rec(spec, c, h);
    for (KestoContract_ptr k : c->contract_list)
      Hreltl_add_constraint(h, Kesto_remove_nil_context_from_expr(env, KestoContract_nnf_guarantee(k)));
    Hreltl_add_constraint(h, Kesto_remove_nil_context_from_expr(env, c->constraint));
    self->hreltl = TypeCheckerHreltl_create(h);
    if (!TypeCheckerHreltl_check_hreltl(self->hreltl)) raise_error(self, kIllFormed, c->name, nullptr, nullptr);
    // The connections are checked while holder is alive, because check_connection types them with
    // self->hreltl.
    for (node_ptr d : c->define_list) check_connection(self, c, d, false);
  }
  // With the keep-going option errors have just been recorded so far. Leaving here lets one run
  // report the errors of every component and still keeps an ill-typed specification from going
  // further.
  if (self->error) ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
}
