// Utilities of the contract add-on: the one channel of warnings and errors,
// walks over contract formulas, the stuttering translation of asynchronous
// composition, symbol-table merging and the proof-obligation file openers.
#include "addons/kesto/kestoCompile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoOpt.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node_contexts.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"

void Kesto_warning_or_error_message(TamrixEnv_ptr env, bool is_warning, const char *format, ...)
{
  // With this option set a warning takes the error path: it is printed and the run ends with exit
  // code 1.
  const bool make_errors = kesto_opt(env, KESTO_MAKE_WARNINGS_ERRORS);
  // Ignoring gives way to promotion. With both options set the warning is still printed, so the
  // run does not end without its reason.
  const bool silent = is_warning && kesto_opt(env, KESTO_IGNORE_WARNINGS) && !make_errors;
  if (!silent) {
    OStream_ptr err = StreamMgr_get_error_ostream(kesto_streams(env));
    OStream_reset_indent_size(err);
    va_list args;
    va_start(args, format);
    // The node printer goes along with the format, which lets callers use %N for a node next to
    // the usual printf conversions.
    OStream_nvprintf(err, kesto_printer(env), format, args);
    va_end(args);
    OStream_flush(err);
  }
  // Only an unpromoted warning gets back to the caller. Everything else goes on to the exit call,
  // so callers write no recovery code after reporting an error.
  if (is_warning && !make_errors) return;
  ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
}

// The caller does the lookup and passes its outcome as present. The declaration node must carry
// the declared name in its car, since that is what the message prints.
void kesto_check_for_double_definition(TamrixEnv_ptr env, bool present, node_ptr declaration)
{
  if (!present) return;
  Kesto_warning_or_error_message(env, false, "Error at line %d: duplicated declaration of %N\n",
                                 node_get_lineno(declaration), car(declaration));
}

// ---- Formula walks ----------------------------------------------------------
// Every walk keeps its own stack: formulas are as deep as the file makes them.

static bool is_identifier(node_ptr n)
{
  // A qualified name, an array element or a bit selection counts as one name, so walks that stop
  // here treat it as a unit. The type is read without a null test; callers check first.
  const int t = node_get_type(n);
  return t == ATOM || t == DOT || t == ARRAY || t == BIT;
}

// Returns the resolved names of the variables, each once, in order of first occurrence from left
// to right. The walk does not enter an identifier, so a variable used only as an array index is
// not collected.
std::vector<node_ptr> Kesto_get_vars_in_formula(TamrixEnv_ptr env, KestoComponent_ptr c, node_ptr formula)
{
  (void)env;
  std::vector<node_ptr> result;
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr || node_is_leaf(n)) continue;
    if (is_identifier(n)) {
      // Duplicates are detected on the resolved name, so two spellings that resolve to the same
      // node count once. Names that do not resolve and constants are dropped.
      node_ptr r = KestoComponent_resolve(c, n);
      if (r != nullptr && !SymbTable_is_symbol_constant(c->symb_table, r) && seen.insert(r).second)
        result.push_back(r);
      continue;
    }
    // The right child is pushed first so that the left one is popped first, which gives the
    // left-to-right order of the result.
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
  return result;
}

// Follows the array name for ARRAY and the right-hand side for other nodes until an ATOM appears.
// For ARRAY(DOT(a, b), 2) it goes to DOT(a, b) and then to b. The result is null if the chain runs
// out first.
node_ptr Kesto_get_atom_from_symbol(node_ptr s)
{
  while (s != nullptr && node_get_type(s) != ATOM) s = node_get_type(s) == ARRAY ? car(s) : cdr(s);
  return s;
}

// DOT(nil, x) becomes x, and DOT(DOT(nil, a), x) becomes DOT(a, x). The context is reduced to its
// last atom. For an array element the name is cleaned and the index is kept as it is.
node_ptr Kesto_remove_nil_context_from_symbol(TamrixEnv_ptr env, node_ptr s)
{
  if (s == nullptr) return nullptr;
  if (node_get_type(s) == ARRAY)
    return kesto_find(env, ARRAY, Kesto_remove_nil_context_from_symbol(env, car(s)), cdr(s));
  if (node_get_type(s) != DOT) return s;
  node_ptr ctx = Kesto_get_atom_from_symbol(car(s));
  if (ctx == nullptr) return cdr(s);
  return kesto_find(env, DOT, ctx, cdr(s));
}

// Rebuilds a formula bottom-up with fn applied to the nodes it picks; a
// node is rebuilt (shared) only when a child changed.
template <typename Pick, typename Fn>
static node_ptr rewrite(TamrixEnv_ptr env, node_ptr formula, Pick pick, Fn fn)
{
  // A node is stacked up to twice per visit: first to schedule its children, then, marked
  // expanded, to be rebuilt from their results. The value of pick steers this: 0 descends, 1
  // replaces the node by fn(n), and another value keeps the node and all below it.
  struct Item {
    node_ptr n;
    bool expanded;
  };
  // Maps a finished node to its result, so a subformula shared by several parents is rewritten
  // once and later stack entries for it are skipped.
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<Item> stack{{formula, false}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    node_ptr n = it.n;
    if (n == nullptr || done.count(n) != 0) continue;
    // The children of a picked node are not visited, and the result of fn is not walked again.
    if (node_is_leaf(n) || pick(n) != 0) {
      done[n] = pick(n) == 1 ? fn(n) : n;
      continue;
    }
    // The node goes under its children on the stack, so both of them are in done by the time it is
    // popped again.
    if (!it.expanded) {
      stack.push_back({n, true});
      stack.push_back({car(n), false});
      stack.push_back({cdr(n), false});
      continue;
    }
    // Null children are never entered in done, so they are passed through here instead of being
    // looked up.
    node_ptr l = car(n) == nullptr ? nullptr : done[car(n)];
    node_ptr r = cdr(n) == nullptr ? nullptr : done[cdr(n)];
    done[n] = (l == car(n) && r == cdr(n)) ? n : kesto_find(env, node_get_type(n), l, r);
  }
  return formula == nullptr ? nullptr : done[formula];
}

node_ptr Kesto_remove_nil_context_from_expr(TamrixEnv_ptr env, node_ptr formula)
{
  // A DOT is handed over whole because its context must be seen together with its name. ARRAY is
  // descended into, so qualified names inside an index are cleaned as well.
  return rewrite(env, formula,
                 [](node_ptr n) { return node_get_type(n) == DOT ? 1 : node_get_type(n) == ATOM ? 2 : 0; },
                 [&](node_ptr n) { return Kesto_remove_nil_context_from_symbol(env, n); });
}

// Replaces occurrences of an identifier. The replacement is not searched again, so it may contain
// the target: putting x & y for x in !x gives !(x & y) and stops.
node_ptr Kesto_substitute(TamrixEnv_ptr env, node_ptr formula, node_ptr target, node_ptr replacement)
{
  target = kesto_norm(env, target);
  return rewrite(env, formula,
                 [&](node_ptr n) {
                   // Both sides are normalized before the pointer comparison. A target that is not
                   // an identifier never matches. Other atoms and DOT names stay whole, while
                   // ARRAY and BIT are entered, so a target used as an index is replaced too.
                   if (kesto_norm(env, n) == target && is_identifier(n)) return 1;
                   const int t = node_get_type(n);
                   return t == ATOM || t == DOT ? 2 : 0;
                 },
                 [&](node_ptr) { return replacement; });
}

// Looks for a node that satisfies hit, left to right, ending at the first one. The hit test comes
// before the stop test, so a node whose children are not entered can still match. Null and leaf
// nodes are skipped before either test.
template <typename Stop, typename Hit>
static bool search(node_ptr formula, Stop stop, Hit hit)
{
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr || node_is_leaf(n)) continue;
    if (hit(n)) return true;
    if (stop(n)) continue;
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
  return false;
}

// With prefix p, x becomes DOT(p, x) and a[2] becomes ARRAY(DOT(p, a), 2): the prefix belongs to
// the array name, and the index is left alone.
node_ptr kesto_prefix_symbols(KestoComponent_ptr c, node_ptr prefix, node_ptr expr)
{
  TamrixEnv_ptr env = c->env;
  return rewrite(env, expr, [](node_ptr n) { return is_identifier(n) ? 1 : 0; },
                 [&](node_ptr n) {
                   node_ptr r = KestoComponent_resolve(c, n);
                   // Unresolved names and constants, such as enumeration values, do not belong to
                   // an instance and so keep their spelling.
                   if (r == nullptr || SymbTable_is_symbol_constant(c->symb_table, r)) return n;
                   // The nil context has to go first, or the prefix would be put in front of
                   // DOT(nil, x) instead of x.
                   node_ptr name = Kesto_remove_nil_context_from_symbol(env, r);
                   if (node_get_type(name) == ARRAY)
                     return kesto_find(env, ARRAY, kesto_find(env, DOT, prefix, car(name)), cdr(name));
                   return kesto_find(env, DOT, prefix, name);
                 });
}

// Compares by pointer, so the atom must be the shared node used in the formula. DOT and ARRAY are
// entered, which means that x is also found inside a.x.
bool Kesto_is_var_in_formula(node_ptr formula, node_ptr atom)
{
  // An atom's children are its text, not nodes.
  return search(formula, [](node_ptr n) { return node_get_type(n) == ATOM; }, [&](node_ptr n) { return n == atom; });
}

node_ptr Kesto_uncontextualize_expr(TamrixEnv_ptr env, node_ptr formula)
{
  // Each identifier shrinks to its bare atom, so a.b[2] becomes b. Names that differ only in
  // context or index are the same afterwards.
  return rewrite(env, formula, [](node_ptr n) { return is_identifier(n) ? 1 : 0; },
                 [](node_ptr n) { return Kesto_get_atom_from_symbol(n); });
}

// Release is written as the dual of until: a releases b is !(!a U !b).
node_ptr Kesto_expr_releases(TamrixEnv_ptr env, node_ptr a, node_ptr b)
{
  return kesto_find(env, NOT, kesto_find(env, U, kesto_find(env, NOT, a, nullptr), kesto_find(env, NOT, b, nullptr)),
                    nullptr);
}

// Splits only the ANDs at the top: (a & b) & G (c & d) gives a, b and G (c & d), in that order. A
// formula that is not an AND comes back as the single element, and so does a null one.
std::vector<node_ptr> kesto_split_formula_conjucts(TamrixEnv_ptr env, node_ptr formula)
{
  (void)env;
  std::vector<node_ptr> result;
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n != nullptr && node_get_type(n) == AND) {
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    } else {
      result.push_back(n);
    }
  }
  return result;
}

// The list is a chain of cells with the element in car and the next cell in cdr. A null list gives
// an empty vector.
std::vector<node_ptr> Kesto_nodelist_to_olist(TamrixEnv_ptr env, node_ptr list)
{
  (void)env;
  std::vector<node_ptr> result;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) result.push_back(car(l));
  return result;
}

// The texts are string literals; the caller must neither free nor modify them.
const char *Kesto_port_direction_to_str(int direction)
{
  switch (direction) {
    case KESTO_PORT_INPUT: return "input";
    case KESTO_PORT_OUTPUT: return "output";
    default: return "";
  }
}

bool kesto_utils_contains_time_until(node_ptr formula)
{
  // The search does not go below names or NEXT, so a time_until found only under a NEXT is not
  // reported.
  return search(formula,
                [](node_ptr n) {
                  const int t = node_get_type(n);
                  return t == ARRAY || t == ATOM || t == DOT || t == BIT || t == NEXT;
                },
                [](node_ptr n) { return node_get_type(n) == HRELTL_TIME_UNTIL; });
}

// NEXT does not count as a temporal operator here; kesto_is_next_present tests for it.
bool kesto_expr_contains_temporal_op(node_ptr formula)
{
  return search(formula, [](node_ptr n) { return node_get_type(n) == ATOM; },
                [](node_ptr n) {
                  switch (node_get_type(n)) {
                    case S: case U: case V: case X: case G: case F: case Y: case H: case O: return true;
                    default: return false;
                  }
                });
}

bool kesto_is_next_present(node_ptr expr)
{
  return search(expr, [](node_ptr n) { return node_get_type(n) == ATOM; },
                [](node_ptr n) { return node_get_type(n) == NEXT; });
}

// Each bit of mask permits one group of operators, and the search looks for a node whose group is
// not permitted. With mask 20, which is 4 + 16, comparisons and boolean connectives pass while
// NEXT is rejected. Node types not listed pass under any mask, and names are not looked into.
bool kesto_is_correct_exp(node_ptr expr, int mask)
{
  return !search(expr, [](node_ptr n) { return is_identifier(n); },
                 [&](node_ptr n) {
                   switch (node_get_type(n)) {
                     case NEXT: return (mask & 1) == 0;
                     case HRELTL_DER: return (mask & 2) == 0;
                     case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: return (mask & 4) == 0;
                     case HRELTL_TIME_UNTIL: return (mask & 8) == 0;
                     case AND: case OR: case NOT: case IMPLIES: case IFF: case XOR: case XNOR:
                       return (mask & 16) == 0;
                     case S: case U: case V: case X: case G: case F: case Y: case H: case O: case Z: case T:
                       return (mask & 32) == 0;
                     default: return false;
                   }
                 });
}

// ---- Stuttering -------------------------------------------------------------

void kesto_declare_stutter_vars(KestoSpec_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  if (spec->system == nullptr) return;
  // The port is an input event named after the system component's stutter variable. This one
  // declaration node is reused for all the subcomponents below.
  node_ptr port = kesto_find(env, KESTO_PORT, spec->system->stutter_var, kesto_find(env, HRELTL_EVENT, nullptr, nullptr));
  node_ptr directed = kesto_find(env, KESTO_DIRECTED_PORT, NODE_FROM_INT(KESTO_PORT_INPUT), port);
  // A component can be instantiated several times or under several parents, but its interface must
  // receive the port just once.
  std::unordered_set<KestoComponent_ptr> handled;
  for (KestoComponent_ptr c : KestoSpec_get_components(spec)) {
    // Stuttering comes from asynchronous composition, so the children of synchronous components
    // get no port on account of that parent.
    if (!c->async) continue;
    for (node_ptr instance : c->sub_type.keys) {
      KestoComponent_ptr sub = KestoSpec_get_subcomponent(spec, c, instance);
      if (sub == nullptr || !handled.insert(sub).second) continue;
      KestoComponent_declare_interface_var(sub, directed);
      KestoComponent_check_for_stutter_var(sub);
    }
  }
}

node_ptr Kesto_compute_frame_condition(KestoComponent_ptr c)
{
  TamrixEnv_ptr env = c->env;
  ExprMgr_ptr e = kesto_exprs(env);
  // Collects what must hold during a stutter step. With an input variable e and an output port o
  // the result is G (stutter -> (!e & o = next(o))); with neither it stays true.
  node_ptr f = ExprMgr_true(e);
  SymbLayer_ptr layer = SymbTable_get_layer(c->symb_table, KESTO_COMPONENT_LAYER);
  node_ptr stutter = nullptr;
  SymbLayerIterator it;
  for (SymbLayer_gen_iter(layer, &it, STT_STATE_VAR | STT_INPUT_VAR); !SymbLayer_iter_is_end(layer, &it);
       SymbLayer_iter_next(layer, &it)) {
    node_ptr s = SymbLayer_iter_get_symbol(layer, &it);
    node_ptr x = Kesto_remove_nil_context_from_symbol(env, s);
    // The stutter variable must be left out. As an input variable it would add !stutter to the
    // conclusion, and the implication would then forbid stuttering altogether.
    if (x == c->stutter_var) {
      stutter = x;
      continue;
    }
    // kesto_declare_symbol turns events into input variables, so negating them says that no event
    // occurs while the component stutters.
    if (SymbTable_is_symbol_input_var(c->symb_table, s)) {
      f = ExprMgr_and(e, f, ExprMgr_not(e, x));
    } else if (KestoComponent_get_var_direction(c, x) == KESTO_PORT_OUTPUT) {
      f = ExprMgr_and(e, f, ExprMgr_equal(e, x, kesto_find(env, NEXT, x, nullptr), c->symb_table));
    }
  }
  if (stutter == nullptr) stutter = c->stutter_var;
  return kesto_find(env, G, ExprMgr_implies(e, stutter, f), nullptr);
}

node_ptr kesto_rewrite_with_stuttering(KestoComponent_ptr c, node_ptr formula)
{
  // Translates a formula over the component's own steps into one over global steps, some of which
  // are stutter steps. The rewrite is bottom-up with two visits per operator, as in rewrite, but
  // names, NEXT and comparisons are each handled as a whole.
  TamrixEnv_ptr env = c->env;
  ExprMgr_ptr e = kesto_exprs(env);
  Logger_ptr log = kesto_logger(env);
  const bool talk = kesto_verbose(env, 3);
  if (talk) {
    Logger_inc_indent_size(log);
    Logger_log(log, "%s: ", "kesto_rewrite_with_stuttering");
    Logger_nlog(log, kesto_printer(env), "Input formula:\n%N\n", formula);
  }
  node_ptr s = c->stutter_var;
  // Builds s U (!s & x): pass over the stutter steps and require x at the first step that is not
  // one. This form demands that such a step comes. The negated form used below, !later(!x), also
  // holds if the component stutters forever.
  auto later = [&](node_ptr x) {
    return kesto_find(env, U, s, ExprMgr_and(e, ExprMgr_not(e, s), x));
  };
  auto is_cmp = [](int t) { return t == EQUAL || t == NOTEQUAL || t == LT || t == GT || t == LE || t == GE; };
  // 1 the node is rewritten as a whole, 2 it stays, 0 its children are.
  std::unordered_map<node_ptr, node_ptr> done;
  struct Item {
    node_ptr n;
    bool expanded;
  };
  std::vector<Item> stack{{formula, false}};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    node_ptr n = item.n;
    if (n == nullptr || done.count(n) != 0) continue;
    const int t = node_get_type(n);
    if (node_is_leaf(n)) {
      done[n] = n;
    } else if (is_identifier(n)) {
      // An event is judged at the next real step, in the weak form. The stutter variable is
      // excluded because it is what marks those steps; other names stay unchanged.
      const bool ev = KestoComponent_is_port_event(c, n) && !KestoComponent_is_stutter_var(c, n);
      done[n] = ev ? kesto_find(env, NOT, later(ExprMgr_not(e, n)), nullptr) : n;
    } else if (t == NEXT) {
      // The NEXT node is kept intact inside the until, so next(x) refers to the successor of the
      // first real step.
      done[n] = later(n);
    } else if (is_cmp(t)) {
      // A comparison such as x = next(x) must be moved as one piece so that both sides are read at
      // the same step. Its children are not visited, which keeps the inner NEXT from being
      // translated a second time.
      done[n] = kesto_is_next_present(n) ? kesto_find(env, NOT, later(ExprMgr_not(e, n)), nullptr) : n;
    } else if (!item.expanded) {
      stack.push_back({n, true});
      stack.push_back({car(n), false});
      stack.push_back({cdr(n), false});
    } else {
      node_ptr l = car(n) == nullptr ? nullptr : done[car(n)];
      node_ptr r = cdr(n) == nullptr ? nullptr : done[cdr(n)];
      // For X p the translated operand goes under X and the whole is delayed: s U (!s & X p').
      // Other operators are rebuilt around their translated children.
      done[n] = t == X ? later(kesto_find(env, X, l, nullptr)) : kesto_find(env, t, l, r);
    }
  }
  node_ptr result = formula == nullptr ? nullptr : done[formula];
  // Undoes the indentation added at the start. An early return between the two blocks would leave
  // the log indented.
  if (talk) {
    Logger_nlog(log, kesto_printer(env), "Output formula:\n%N\n", result);
    Logger_dec_indent_size(log);
  }
  return result;
}

node_ptr kesto_async_add_gf_not_stutter(KestoComponent_ptr c, node_ptr formula)
{
  TamrixEnv_ptr env = c->env;
  // Without the fairness option, for a component that is not asynchronous or for one without
  // subcomponents, the formula is returned unchanged.
  if (!kesto_opt(env, KESTO_ASYNC_FAIRNESS) || !c->async || c->sub_type.size() == 0) return formula;
  Logger_ptr log = kesto_logger(env);
  const bool talk = kesto_verbose(env, 3);
  if (talk) {
    Logger_log(log, "%s: ", "kesto_async_add_gf_not_stutter");
    Logger_log(log, "Adding constraint: each subcomponent will infinetely often not stutter\n");
  }
  ExprMgr_ptr e = kesto_exprs(env);
  // Drops null and TRUE operands and lets FALSE absorb the other side. The null tests come first
  // because the later line reads both node types. Thanks to this a null formula yields just the
  // added constraint.
  auto conj = [&](node_ptr a, node_ptr b) {
    if (a == nullptr || node_get_type(a) == TRUE) return b;
    if (b == nullptr || node_get_type(b) == TRUE) return a;
    if (node_get_type(a) == FALSE || node_get_type(b) == FALSE) return ExprMgr_false(e);
    return kesto_find(env, AND, a, b);
  };
  node_ptr acc = ExprMgr_true(e);
  // For instances a and b this builds G F !b.stutter & G F !a.stutter, as each new constraint is
  // put in front of those collected so far.
  for (node_ptr instance : c->sub_type.keys) {
    node_ptr stutter = kesto_find(env, DOT, instance, c->stutter_var);
    node_ptr gf = kesto_find(env, G, kesto_find(env, F, kesto_find(env, NOT, stutter, nullptr), nullptr), nullptr);
    acc = conj(gf, acc);
  }
  if (talk) {
    Logger_nlog(log, kesto_printer(env), "Added:\n%N\n", acc);
    Logger_log(log, "END\n");
  }
  return conj(formula, acc);
}

// ---- Symbol tables ----------------------------------------------------------

void kesto_declare_symbol(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                          node_ptr type, node_ptr context, KestoDeclareFn declare)
{
  // The context is resolved before the name because the name is resolved relative to it. A null
  // context leaves ctx null.
  node_ptr ctx = nullptr;
  if (context != nullptr)
    ctx = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, context, nullptr));
  node_ptr r = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, ctx));
  if (type != nullptr && node_get_type(type) == CONTINUOUS)
    Kesto_warning_or_error_message(env, false, "Error: symbol %N of type continuous cannot be declared in layer %s\n",
                                   r, SymbLayer_get_name(layer));
  // An event has no type of its own in the symbol table: it becomes a boolean input variable. The
  // declare callback is bypassed in this case, whatever kind of symbol it would create.
  if (type != nullptr && node_get_type(type) == HRELTL_EVENT) {
    node_ptr boolean = NodeMgr_new_node(kesto_nodes(env), BOOLEAN, nullptr, nullptr);
    SymbLayer_declare_input_var(layer, r, Compile_InstantiateType(st, layer, r, boolean, ctx, true));
    return;
  }
  declare(layer, r, Compile_InstantiateType(st, layer, r, type, ctx, true));
}

// Copies the symbols of one layer into a layer of another table, putting prefix in front of the
// names of variables, arrays and functions. Constants keep their names.
void Kesto_merge_symb_tables(SymbTable_ptr dest, SymbTable_ptr src, const char *src_layer,
                             const char *dest_layer, node_ptr prefix, bool skip_existing)
{
  TamrixEnv_ptr env = SymbTable_get_environment(dest);
  SymbLayer_ptr from = SymbTable_get_layer(src, src_layer);
  SymbLayer_ptr to = SymbTable_get_layer(dest, dest_layer);
  SymbLayerIterator it;
  for (SymbLayer_gen_iter(from, &it, STT_ALL); !SymbLayer_iter_is_end(from, &it); SymbLayer_iter_next(from, &it)) {
    node_ptr m = SymbLayer_iter_get_symbol(from, &it);
    // Constants are shared between instances, so one already known to dest is passed over quietly,
    // regardless of skip_existing.
    if (SymbTable_is_symbol_constant(src, m)) {
      if (SymbLayer_can_declare_constant(to, m) && !SymbTable_is_symbol_declared(dest, m))
        SymbLayer_declare_constant(to, m);
      continue;
    }
    node_ptr p = CompileFlatten_concat_contexts(env, prefix, m);
    // This lets a caller merge into a table that already holds some of the prefixed names.
    if (skip_existing && SymbTable_is_symbol_declared(dest, p)) continue;
    if (SymbTable_is_symbol_var(src, m)) {
      SymbType_ptr t = SymbTable_get_var_type(src, m);
      // The values of an enumeration are declared ahead of the variable whose type uses them,
      // again skipping those dest already has.
      if (SymbType_is_enum(t))
        for (node_ptr v = SymbType_get_enum_type_values(t); v != nullptr; v = cdr(v))
          if (SymbLayer_can_declare_constant(to, car(v)) && !SymbTable_is_symbol_declared(dest, car(v)))
            SymbLayer_declare_constant(to, car(v));
      // The declaration receives a copy, so the two tables do not share one type object.
      SymbType_ptr copy = SymbType_copy(t);
      if (SymbTable_is_symbol_state_var(src, m)) SymbLayer_declare_state_var(to, p, copy);
      else if (SymbTable_is_symbol_input_var(src, m)) SymbLayer_declare_input_var(to, p, copy);
      else SymbLayer_declare_frozen_var(to, p, copy);
    } else if (SymbTable_is_symbol_variable_array(src, m)) {
      SymbLayer_declare_variable_array(to, p, SymbType_copy(SymbTable_get_variable_array_type(src, m)));
    } else if (SymbTable_is_symbol_function(src, m)) {
      SymbLayer_declare_function(to, p, prefix, SymbType_copy(SymbTable_get_function_type(src, m)));
    } else {
      // A symbol of another kind ends the run through the error channel instead of being left out
      // of the merge.
      Kesto_warning_or_error_message(env, false, "%s: Symbol %N not handled.\n", "Kesto_merge_symb_tables", m);
    }
  }
}

// ---- Files ------------------------------------------------------------------

static FILE *open_exclusive(TamrixEnv_ptr env, const std::string &name, std::string *path)
{
  // The path stays empty until the stream is open, so a filled path means that the file was
  // created by this call.
  path->clear();
  // O_EXCL: the existence test and the creation are one step, so a file
  // that appears meanwhile is never overwritten.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    // An existing file gets its own clobbering report; the message below covers the other reasons,
    // such as a missing directory.
    if (errno == EEXIST) ErrorMgr_error_file_clobbering(kesto_errmgr_of(env), name.c_str());
    StreamMgr_print_error(kesto_streams(env), "Error: cannot open file '%s' for writing: %s\n", name.c_str(),
                          std::strerror(errno));
    ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
  }
  // From here on the stream owns the descriptor, and the caller's fclose closes both.
  FILE *f = ::fdopen(fd, "w");
  // If fdopen fails, no stream has taken the descriptor over, so it is closed by hand.
  if (f == nullptr) {
    ::close(fd);
    StreamMgr_print_error(kesto_streams(env), "Error: cannot open file '%s' for writing\n", name.c_str());
    ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
  }
  *path = name;
  return f;
}

// With prefix "out", component c, contract k and kind "i" the name is out_c_k_i plus the suffix.
// For another kind, the id of a given second contract follows, as in out_c_k_r_m. The caller
// closes the returned stream.
FILE *Kesto_open_file_for_proof_obligation(KestoSpec_ptr spec, KestoComponent_ptr c, KestoContract_ptr contract,
                                           KestoContract_ptr second, const char *kind, const char *prefix,
                                           const char *suffix, std::string *path)
{
  TamrixEnv_ptr env = spec->env;
  auto text = [&](node_ptr n) {
    // The printer returns an allocated C string, which is copied and then freed here.
    char *s = sprint_node(kesto_printer(env), n);
    std::string r = s;
    std::free(s);
    return r;
  };
  // Appended piece by piece: GCC 12 misreads chains of string additions.
  std::string name = prefix;
  for (const std::string &part : {text(c->name), text(contract->id), std::string(kind)}) {
    name += '_';
    name += part;
  }
  if (std::strcmp(kind, "i") != 0 && second != nullptr) {
    name += '_';
    name += text(second->id);
  }
  name += suffix;
  return open_exclusive(env, name, path);
}

// With base "po", a counter of 3 and suffix ".txt" this opens po_3.txt and leaves the counter at
// 4.
FILE *Kesto_open_file_with_counter(TamrixEnv_ptr env, const char *base, int *counter, const char *suffix,
                                   std::string *path)
{
  std::string name = base;
  name += '_';
  name += std::to_string(*counter);
  name += suffix;
  // The counter moves on before the file is opened, so the number counts as used whatever the
  // outcome.
  ++*counter;
  return open_exclusive(env, name, path);
}
