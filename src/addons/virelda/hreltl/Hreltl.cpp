// The HRELTL specification record, its compilation from a parse tree, the
// type classes of declarations and the SMV writer.
#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlInt.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "addons/virelda/hreltl/hreltlNodes.h"
#include "core/compile/compileInstantiate.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

NodeMgr_ptr nodemgr_of(TamrixEnv_ptr env)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env)
{
  return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
}
StreamMgr_ptr streams_of(TamrixEnv_ptr env)
{
  return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
}
MasterPrinter_ptr printer_of(TamrixEnv_ptr env)
{
  return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
}

// Returns the one shared node of a kind without children, so types obtained here can be compared
// by pointer, as Hreltl_get_greater_type does first.
node_ptr shared(TamrixEnv_ptr env, int kind)
{
  return NodeMgr_find_node(nodemgr_of(env), kind, nullptr, nullptr);
}

// Conses from the back of the deque, so the list has the same order as the deque. An empty deque
// gives nullptr, which is the empty list.
node_ptr list_of(TamrixEnv_ptr env, const std::deque<node_ptr> &items)
{
  node_ptr l = nullptr;
  for (auto it = items.rbegin(); it != items.rend(); ++it) l = NodeMgr_cons(nodemgr_of(env), *it, l);
  return l;
}

// Puts the name at the front and records its type under the normalized node. It does not look for
// an earlier declaration: a second call would list the name twice and replace its type, so
// compile_decls checks for duplicates before it calls.
void add_var(Hreltl_ptr self, std::deque<node_ptr> &list, node_ptr name, node_ptr type)
{
  node_ptr n = MasterNormalizer_normalize_node(
      MASTER_NORMALIZER(TamrixEnv_get_value(self->env, ENV_NODE_NORMALIZER)), name);
  list.push_front(n);
  self->types[n] = type;
}

// Takes the name out of this one list only. A name that is not in it changes nothing.
void remove_var(Hreltl_ptr self, std::deque<node_ptr> &list, node_ptr name)
{
  node_ptr n = MasterNormalizer_normalize_node(
      MASTER_NORMALIZER(TamrixEnv_get_value(self->env, ENV_NODE_NORMALIZER)), name);
  const size_t before = list.size();
  std::erase(list, n);
  // A name declared in another list keeps its type there.
  if (list.size() != before) self->types.erase(n);
}

}  // namespace

// The maps types and bodies are keyed by node pointer, so two separately built nodes for the same
// name would miss each other. Each name therefore passes through here, or through the same
// normalizer, before it is stored or looked up.
node_ptr hreltl_normalize(TamrixEnv_ptr env, node_ptr n)
{
  return MasterNormalizer_normalize_node(
      MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER)), n);
}

// The caller owns the record and releases it with Hreltl_destroy, as it does a record from
// Hreltl_copy or Hreltl_compile.
Hreltl_ptr Hreltl_create(TamrixEnv_ptr env)
{
  Hreltl_ptr self = new Hreltl_TAG();
  self->env = env;
  return self;
}

void Hreltl_destroy(Hreltl_ptr self) { delete self; }

Hreltl_ptr Hreltl_copy(Hreltl_ptr self) { return new Hreltl_TAG(*self); }

void Hreltl_add_state_var(Hreltl_ptr self, node_ptr name, node_ptr type)
{
  add_var(self, self->state_vars, name, type);
}
void Hreltl_add_input_var(Hreltl_ptr self, node_ptr name, node_ptr type)
{
  add_var(self, self->input_vars, name, type);
}
void Hreltl_add_frozen_var(Hreltl_ptr self, node_ptr name, node_ptr type)
{
  add_var(self, self->frozen_vars, name, type);
}
// Searches the state variables only; frozen variables have their own function below, and a name of
// another section is left alone.
void Hreltl_remove_var(Hreltl_ptr self, node_ptr name)
{
  remove_var(self, self->state_vars, name);
}
void Hreltl_remove_frozenvar(Hreltl_ptr self, node_ptr name)
{
  remove_var(self, self->frozen_vars, name);
}
// The first definition of a name wins: a later one is dropped without a message and its body is
// not kept.
void Hreltl_add_define(Hreltl_ptr self, node_ptr name, node_ptr body)
{
  node_ptr n = hreltl_normalize(self->env, name);
  if (self->bodies.count(n) != 0) return;
  self->defines.push_front(n);
  self->bodies[n] = body;
}
void Hreltl_copy_defines(Hreltl_ptr self, Hreltl_ptr from)
{
  // Goes from back to front because each add pushes to the front, so the copied defines keep their
  // relative order. With c, b, a in from, a is added first and c last, giving c, b, a again.
  // Defines that self already has keep their own bodies.
  for (auto it = from->defines.rbegin(); it != from->defines.rend(); ++it)
    Hreltl_add_define(self, *it, from->bodies[*it]);
}
// These four take the expression as given, without normalizing it; Hreltl_compile does that itself
// before adding a constraint. The newest entry stands first.
void Hreltl_add_init(Hreltl_ptr self, node_ptr e) { self->inits.push_front(e); }
void Hreltl_add_trans(Hreltl_ptr self, node_ptr e) { self->trans.push_front(e); }
void Hreltl_add_fairness(Hreltl_ptr self, node_ptr e) { self->fairness.push_front(e); }
void Hreltl_add_constraint(Hreltl_ptr self, node_ptr e) { self->constraints.push_front(e); }

// The getters build the list from the current record at each call, so a list fetched earlier does
// not show later additions or removals. The last declaration comes first.
node_ptr Hreltl_get_state_vars(Hreltl_ptr self) { return list_of(self->env, self->state_vars); }
node_ptr Hreltl_get_input_vars(Hreltl_ptr self) { return list_of(self->env, self->input_vars); }
node_ptr Hreltl_get_frozen_vars(Hreltl_ptr self) { return list_of(self->env, self->frozen_vars); }
node_ptr Hreltl_get_defines(Hreltl_ptr self) { return list_of(self->env, self->defines); }
node_ptr Hreltl_get_constraints(Hreltl_ptr self) { return list_of(self->env, self->constraints); }

// Gives nullptr for an undeclared name. Enumeration constants are in the same map with the type
// HRELTL_CONSTANT, so a result other than nullptr does not yet mean a variable.
node_ptr Hreltl_get_type(Hreltl_ptr self, node_ptr name)
{
  auto it = self->types.find(hreltl_normalize(self->env, name));
  return it == self->types.end() ? nullptr : it->second;
}
node_ptr Hreltl_get_define_body(Hreltl_ptr self, node_ptr name)
{
  auto it = self->bodies.find(hreltl_normalize(self->env, name));
  return it == self->bodies.end() ? nullptr : it->second;
}
bool Hreltl_is_variable(Hreltl_ptr self, node_ptr name)
{
  node_ptr t = Hreltl_get_type(self, name);
  return t != nullptr && node_get_type(t) != HRELTL_CONSTANT;
}
HreltlStatus Hreltl_get_status(Hreltl_ptr self) { return self->status; }
void Hreltl_set_discrete_time(Hreltl_ptr self, bool on) { self->discrete_time = on; }
void Hreltl_set_status(Hreltl_ptr self, HreltlStatus status) { self->status = status; }
TamrixEnv_ptr Hreltl_get_environment(Hreltl_ptr self) { return self->env; }

// ---- Types ---------------------------------------------------------------------

node_ptr Hreltl_find_event_type(TamrixEnv_ptr env) { return shared(env, HRELTL_EVENT); }
node_ptr Hreltl_find_continuous_type(TamrixEnv_ptr env) { return shared(env, CONTINUOUS); }
node_ptr Hreltl_find_int_symbolic_enum_type(TamrixEnv_ptr env)
{
  return shared(env, HRELTL_INT_SYMBOLIC_ENUM);
}
node_ptr Hreltl_find_pure_symbol_enum_type(TamrixEnv_ptr env)
{
  return shared(env, HRELTL_PURE_SYMBOL_ENUM);
}

// Sorts an enumeration by its values: {a, b} is purely symbolic, {1, 2} is INTEGER and {1, a} is
// mixed. The mixed case is settled as soon as both sorts were seen, so the rest of the list is not
// read. A list with no symbolic value, also an empty one, ends as INTEGER.
static node_ptr categorize_scalar_body(TamrixEnv_ptr env, node_ptr values)
{
  bool symbolic = false, integer = false;
  for (node_ptr l = values; l != nullptr; l = cdr(l)) {
    const int t = node_get_type(car(l));
    if (t == ATOM || t == DOT || t == BIT || t == ARRAY) symbolic = true;
    else if (t == NUMBER) integer = true;
    if (symbolic && integer) return Hreltl_find_int_symbolic_enum_type(env);
  }
  if (symbolic) return Hreltl_find_pure_symbol_enum_type(env);
  return shared(env, INTEGER);
}

// Reduces a declared type to the class used for comparing types: 0..7 becomes INTEGER, an event
// becomes BOOLEAN, and an enumeration goes by its values. Other types are only normalized. The
// type must not be null, as its kind is read at once.
node_ptr Hreltl_canonize_type(TamrixEnv_ptr env, node_ptr type)
{
  switch (node_get_type(type)) {
    case TWODOTS: return shared(env, INTEGER);
    case HRELTL_EVENT: return shared(env, BOOLEAN);
    case SCALAR: return categorize_scalar_body(env, car(type));
    case HRELTL_CONSTANT: return Hreltl_find_pure_symbol_enum_type(env);
    default: return hreltl_normalize(env, type);
  }
}

// Finds the class that holds both types, or nullptr when there is none. INTEGER and REAL give
// REAL, and either of them with CONTINUOUS gives CONTINUOUS; INTEGER with a purely symbolic
// enumeration gives nullptr, though each goes with the mixed class. Both arguments should be
// canonized first: a raw range such as 0..7 matches no pair here.
node_ptr Hreltl_get_greater_type(TamrixEnv_ptr env, node_ptr a, node_ptr b)
{
  if (a == b) return a;
  auto is = [&](node_ptr x, int k) { return node_get_type(x) == k; };
  // Tests both orders, so the result does not depend on which operand comes first.
  auto pair = [&](int k1, int k2) { return (is(a, k1) && is(b, k2)) || (is(a, k2) && is(b, k1)); };
  if (pair(CONTINUOUS, INTEGER) || pair(CONTINUOUS, REAL)) return shared(env, CONTINUOUS);
  if (pair(REAL, INTEGER)) return shared(env, REAL);
  if (pair(HRELTL_INT_SYMBOLIC_ENUM, HRELTL_PURE_SYMBOL_ENUM) ||
      pair(HRELTL_INT_SYMBOLIC_ENUM, INTEGER))
    return shared(env, HRELTL_INT_SYMBOLIC_ENUM);
  return nullptr;
}

// ---- Compilation -----------------------------------------------------------------

static void declare_enum_constants(Hreltl_ptr self, node_ptr type)
{
  for (node_ptr l = car(type); l != nullptr; l = cdr(l)) {
    node_ptr v = hreltl_normalize(self->env, car(l));
    // Numbers and other values that are not plain names need no entry in types.
    if (node_get_type(v) != ATOM) continue;
    auto it = self->types.find(v);
    // A constant may appear in several enumerations, but it may not take the name of a variable
    // declared earlier. The opposite order, constant first and variable later, is caught by the
    // duplicate check in compile_decls.
    if (it != self->types.end() && node_get_type(it->second) != HRELTL_CONSTANT) {
      StreamMgr_nprint_error(streams_of(self->env), printer_of(self->env),
                             "redefining variable: %N;\n", v);
      ErrorMgr_tamrix_exit(errmgr_of(self->env), 1);
    }
    self->types[v] = NodeMgr_new_node(nodemgr_of(self->env), HRELTL_CONSTANT, nullptr, nullptr);
  }
}

// The checks expand a range into its values and an array into one variable
// per element: sizes the framework refuses are refused here, in the terms
// of the HRELTL text, before anything is built for them.
static void check_type_size(Hreltl_ptr self, node_ptr decl, node_ptr name, node_ptr type)
{
  // Product of the index ranges met so far, from the outermost inwards. For "array 0..9 of array
  // 0..99 of 0..5" it becomes 10 and then 1000, while the final range is held against its own
  // limit with 6 values.
  long long elements = 1;
  for (node_ptr t = type; t != nullptr; t = cdr(t)) {
    const int k = node_get_type(t);
    if (k != TWODOTS && k != ARRAY) break;
    node_ptr range = k == TWODOTS ? t : car(t);
    // Bounds that are not plain numbers have no size that can be computed here, so the walk ends
    // and leaves the rest of the type unchecked.
    if (range == nullptr || node_get_type(range) != TWODOTS || car(range) == nullptr || cdr(range) == nullptr ||
        node_get_type(car(range)) != NUMBER || node_get_type(cdr(range)) != NUMBER)
      break;
    const long long low = node_get_int(car(range)), high = node_get_int(cdr(range));
    // Computed in long long because the distance between two int bounds can exceed an int. A
    // reversed range such as 5..2 counts as 0 values.
    const long long size = high >= low ? high - low + 1 : 0;
    const bool range_too_large = k == TWODOTS && size > COMPILE_MAX_RANGE_VALUES;
    if (k == ARRAY) elements *= size;
    // Tested after each dimension, not once at the end, so the product is within the limit before
    // the next multiplication and cannot overflow.
    const bool array_too_large = elements > COMPILE_MAX_ARRAY_ELEMENTS;
    if (range_too_large || array_too_large) {
      StreamMgr_ptr streams = streams_of(self->env);
      StreamMgr_flush_streams(streams);
      StreamMgr_print_error(streams, "\n");
      if (node_get_lineno(decl) != 0) StreamMgr_print_error(streams, "line %d: ", node_get_lineno(decl));
      if (array_too_large)
        StreamMgr_nprint_error(streams, printer_of(self->env), "Array size %lld of %N is too large (at most %d elements)\n",
                               elements, name, COMPILE_MAX_ARRAY_ELEMENTS);
      else
        StreamMgr_nprint_error(streams, printer_of(self->env), "Range %lld..%lld of %N is too large (at most %d values)\n",
                               low, high, name, COMPILE_MAX_RANGE_VALUES);
      ErrorMgr_tamrix_exit(errmgr_of(self->env), 1);
    }
    if (k == TWODOTS) break;
  }
}

static void compile_decls(Hreltl_ptr self, int section, node_ptr decls)
{
  // The parse lists hold the last declaration first; adding from the back
  // keeps the text order at the front of the record's lists reversed, as
  // every add does.
  std::vector<node_ptr> items;
  for (node_ptr l = decls; l != nullptr; l = cdr(l)) items.push_back(car(l));
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    node_ptr name = hreltl_normalize(self->env, car(*it));
    node_ptr type = hreltl_normalize(self->env, cdr(*it));
    // types holds variables of every section and the enumeration constants, so one lookup finds a
    // clash with any of them. As sections and declarations are taken in text order, the later of
    // two declarations is the one reported.
    if (self->types.count(name) != 0) {
      ErrorMgr_ptr em = errmgr_of(self->env);
      tamrix_yylineno = node_get_lineno(*it);
      StreamMgr_nprint_error(streams_of(self->env), printer_of(self->env),
                             "redefining variable: %N\n", name);
      // A user's mistake, not a fault of the system: no bug report.
      ErrorMgr_tamrix_exit(em, 1);
    }
    check_type_size(self, *it, name, type);
    if (node_get_type(type) == SCALAR) declare_enum_constants(self, type);
    if (section == VAR) Hreltl_add_state_var(self, name, type);
    else if (section == IVAR) Hreltl_add_input_var(self, name, type);
    else Hreltl_add_frozen_var(self, name, type);
  }
}

// A define whose expansion reaches itself would expand without end.
static void check_define_cycles(Hreltl_ptr self)
{
  // kNew is a define not yet reached, kOpen one on the current search path, kDone one whose
  // expansion was followed to the end. Meeting an open define again closes a cycle; meeting a
  // finished one is harmless and costs no second search.
  enum { kNew = 0, kOpen, kDone };
  std::unordered_map<node_ptr, int> mark;
  // In text order (the list has the last define first), so the cycle is
  // named after the define written first.
  for (auto it = self->defines.rbegin(); it != self->defines.rend(); ++it) {
    node_ptr d = *it;
    if (mark[d] == kDone) continue;
    // Iterative depth-first search; each frame is a define and the atoms of
    // its body still to visit.
    std::vector<std::pair<node_ptr, std::vector<node_ptr>>> stack;
    // Collects the defines that the body of name mentions, with a work list in place of recursion,
    // then marks name open and pushes its frame. Names that are not defines, such as variables,
    // are dropped.
    auto open = [&](node_ptr name) {
      std::vector<node_ptr> atoms, todo{self->bodies[name]};
      while (!todo.empty()) {
        node_ptr n = todo.back();
        todo.pop_back();
        if (n == nullptr) continue;
        const int t = node_get_type(n);
        // A DOT or ARRAY node can be the name of a define as a whole, so it is looked up first;
        // its parts are still visited afterwards, since an index may mention further defines. An
        // ATOM has no parts to visit.
        if (t == ATOM || t == DOT || t == ARRAY) {
          node_ptr k = hreltl_normalize(self->env, n);
          if (self->bodies.count(k) != 0) atoms.push_back(k);
          if (t == ATOM) continue;
        }
        // The children of these leaves are values, not nodes, and must not be followed.
        if (t == ATOM || t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD ||
            t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP || t == FAILURE)
          continue;
        todo.push_back(car(n));
        todo.push_back(cdr(n));
      }
      mark[name] = kOpen;
      stack.emplace_back(name, std::move(atoms));
    };
    open(d);
    while (!stack.empty()) {
      auto &top = stack.back();
      if (top.second.empty()) {
        mark[top.first] = kDone;
        stack.pop_back();
        continue;
      }
      // Copied out and popped before open is called, because open pushes onto the stack and may
      // move its frames, after which top would no longer be valid.
      node_ptr next = top.second.back();
      top.second.pop_back();
      // With a := b and b := a, a is opened first and leads to b, which is opened and leads back
      // to a. As a is still open, the message names a. A define that mentions itself is caught in
      // its first step.
      if (mark[next] == kOpen) {
        node_ptr body = self->bodies[next];
        // Located as the reader's errors are, by the line in the HRELTL text.
        const int line = body != nullptr ? node_get_lineno(body) : 0;
        ErrorMgr_ptr em = errmgr_of(self->env);
        StreamMgr_flush_streams(streams_of(self->env));
        StreamMgr_print_error(streams_of(self->env), "\n");
        if (line != 0) StreamMgr_print_error(streams_of(self->env), "line %d: ", line);
        StreamMgr_nprint_error(streams_of(self->env), printer_of(self->env),
                               "circular definition of %N\n", next);
        ErrorMgr_tamrix_exit(em, 1);
      }
      if (mark[next] == kNew) open(next);
    }
  }
}

// Turns the parse tree into a new record owned by the caller. Sections are collected and walked
// backwards to restore the text order, and the cycle check runs last because a define may refer to
// one written further down.
Hreltl_ptr Hreltl_compile(TamrixEnv_ptr env, node_ptr tree)
{
  Hreltl_ptr self = Hreltl_create(env);
  // The global line number is changed while nodes are built, so the caller's value is put back on
  // both ways out.
  const int saved_line = tamrix_yylineno;
  try {
    // The section list holds the last section first.
    std::vector<node_ptr> sections;
    for (node_ptr l = tree; l != nullptr; l = cdr(l)) {
      if (node_get_type(l) != CONS) {
        StreamMgr_print_error(streams_of(env), "unexpected symbol: %d\n", node_get_type(l));
        ErrorMgr_internal_error(errmgr_of(env), "%s", "hreltl_compile_recur");
      }
      sections.push_back(car(l));
    }
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
      node_ptr s = *it;
      switch (node_get_type(s)) {
        case VAR: case IVAR: case FROZENVAR: compile_decls(self, node_get_type(s), car(s)); break;
        case DEFINE: {
          std::vector<node_ptr> items;
          for (node_ptr l = car(s); l != nullptr; l = cdr(l)) items.push_back(car(l));
          for (auto e = items.rbegin(); e != items.rend(); ++e) {
            // Shared nodes made now carry this line in the error reports.
            tamrix_yylineno = node_get_lineno(*e);
            Hreltl_add_define(self, car(*e), hreltl_normalize(env, cdr(*e)));
          }
          break;
        }
        case HRELTL_CONSTRAINT:
          // A constraint section without an expression adds nothing.
          if (car(s) != nullptr) {
            tamrix_yylineno = node_get_lineno(car(s));
            Hreltl_add_constraint(self, hreltl_normalize(env, car(s)));
          }
          break;
        default:
          StreamMgr_print_error(streams_of(env), "unexpected symbol: %d\n", node_get_type(s));
          ErrorMgr_internal_error(errmgr_of(env), "%s", "hreltl_compile_recur");
      }
    }
    check_define_cycles(self);
  } catch (...) {
    // An error thrown anywhere above leaves the record half filled, so it is freed here and the
    // exception is passed on; the caller never sees the pointer.
    Hreltl_destroy(self);
    tamrix_yylineno = saved_line;
    throw;
  }
  tamrix_yylineno = saved_line;
  return self;
}

// ---- Writers ---------------------------------------------------------------------

void Hreltl_print_node(Hreltl_ptr self, FILE *file, node_ptr n)
{
  // An absent node prints as nothing. The function calls itself for word widths and the parts of a
  // dotted name: a node for a.b prints a, then the dot, then b.
  if (n == nullptr) return;
  MasterPrinter_ptr p = printer_of(self->env);
  switch (node_get_type(n)) {
    case BOOLEAN: std::fputs("boolean", file); break;
    case INTEGER: std::fputs("integer", file); break;
    case REAL: std::fputs("real", file); break;
    case HRELTL_EVENT: std::fputs("event", file); break;
    case UNSIGNED_WORD: case SIGNED_WORD:
      std::fputs(node_get_type(n) == UNSIGNED_WORD ? "unsigned word[" : "signed word[", file);
      Hreltl_print_node(self, file, car(n));
      std::fputs("]", file);
      break;
    case ATOM: print_node(p, file, n); break;
    case NUMBER: std::fprintf(file, "%d", node_get_int(n)); break;
    case DOT:
      Hreltl_print_node(self, file, car(n));
      std::fputs(".", file);
      Hreltl_print_node(self, file, cdr(n));
      break;
    case ARRAY:
      // A declared array type: index range and element type.
      if (car(n) != nullptr && node_get_type(car(n)) == TWODOTS) {
        std::fputs("array ", file);
        print_node(p, file, car(n));
        std::fputs(" of ", file);
        Hreltl_print_node(self, file, cdr(n));
      } else {
        print_node(p, file, n);
      }
      break;
    default: print_node(p, file, n); break;
  }
}

static void print_section(Hreltl_ptr self, FILE *file, const char *title,
                          const std::deque<node_ptr> &vars)
{
  // An empty section leaves out its keyword as well.
  if (vars.empty()) return;
  std::fprintf(file, "%s\n", title);
  // The deque is written from the front, so the declaration added last is printed first: a
  // followed by b in the text comes out as b, a.
  for (node_ptr v : vars) {
    Hreltl_print_node(self, file, v);
    std::fputs(" : ", file);
    Hreltl_print_node(self, file, self->types[v]);
    std::fputs(";\n", file);
  }
}

// The variable sections and the defines, common to both writers; `assign`
// is what stands between a define's name and its body.
static void print_declarations(Hreltl_ptr self, FILE *file, const char *assign)
{
  MasterPrinter_ptr p = printer_of(self->env);
  print_section(self, file, "VAR", self->state_vars);
  print_section(self, file, "IVAR", self->input_vars);
  print_section(self, file, "FROZENVAR", self->frozen_vars);
  if (self->defines.empty()) return;
  std::fputs("DEFINE\n", file);
  for (node_ptr d : self->defines) {
    print_node(p, file, d);
    std::fputs(assign, file);
    print_node(p, file, self->bodies[d]);
    std::fputs(";\n", file);
  }
}

// Writes the whole record as an SMV module. Each INIT, TRANS, INVAR, FAIRNESS and constraint gets
// a keyword line of its own; a constraint is written as LTLSPEC with its expression as it stands,
// not negated.
void Hreltl_print(Hreltl_ptr self, FILE *file)
{
  MasterPrinter_ptr p = printer_of(self->env);
  std::fputs("MODULE main\n", file);
  print_declarations(self, file, ":=");
  auto keyword = [&](const char *kw, const std::deque<node_ptr> &list) {
    for (node_ptr e : list) {
      std::fprintf(file, "%s\n", kw);
      print_node(p, file, e);
      std::fputs("\n", file);
    }
  };
  keyword("INIT", self->inits);
  keyword("TRANS", self->trans);
  keyword("INVAR", self->invars);
  keyword("FAIRNESS", self->fairness);
  keyword("LTLSPEC", self->constraints);
}

// Writes declarations and constraints only, without a module header; unlike the SMV form, it
// leaves out initial conditions, transitions, invariants and fairness even when the record has
// some.
void Hreltl_print_hreltl_format(Hreltl_ptr self, FILE *file)
{
  MasterPrinter_ptr p = printer_of(self->env);
  print_declarations(self, file, " := ");
  // INIT, TRANS, INVAR and FAIRNESS have no section in the language.
  for (node_ptr e : self->constraints) {
    std::fputs("CONSTRAINT\n", file);
    print_node(p, file, e);
    std::fputs("\n", file);
  }
}

void Hreltl_Print_print_to_hreltl_format(Hreltl_ptr self)
{
  FILE *out = StreamMgr_get_output_stream(streams_of(self->env));
  Hreltl_print_hreltl_format(self, out);
  // The text was written straight to the FILE, so it is flushed here to appear at once.
  std::fflush(out);
}

// Any status without a case of its own reads as "not checked". The strings are constants and must
// not be freed.
const char *Hreltl_status_text(HreltlStatus status)
{
  switch (status) {
    case HRELTL_STATUS_UNKNOWN: return "unknown";
    case HRELTL_STATUS_BOUNDED_UNSAT: return "bounded unsatisfiable";
    case HRELTL_STATUS_SAT: return "satisfiable";
    case HRELTL_STATUS_UNSAT: return "unsatisfiable";
    case HRELTL_STATUS_VALID: return "valid";
    case HRELTL_STATUS_POSTPONED: return "postponed";
    default: return "not checked";
  }
}

// Reports the status last stored with Hreltl_set_status; it starts no check itself.
void Hreltl_print_result(Hreltl_ptr self)
{
  StreamMgr_print_output(streams_of(self->env), "The hreltl problem is %s\n",
                         Hreltl_status_text(self->status));
}
