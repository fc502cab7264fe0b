// Counter records and their identification from the declarations and the
// init()/next() assignments of each module instance, by name prefix, by a
// list of names, or from (name, limit) pairs; plus the check that counters
// are used only in ways the acceleration preserves.
#include "addons/hrc/acceleration/Counter.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/hrc/acceleration/Counter_private.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/hrcPrefixUtils.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_arith.h"

// Recognises counters in a tree of module instances: unsigned word variables that start at 0,
// count up by one to a limit and stay there until a condition resets them. Identification walks
// the tree from the root, collects candidate declarations per instance, drops those without a
// fitting init() and next() assignment, and files the rest under their instance. The identifier
// owns the counters it files, and a new identification or its destruction frees them, so pointers
// obtained earlier expire then. The big step and the usage check work on the filed counters, so
// they have to run after identification. Names are compared as node pointers throughout, which
// relies on equal names being the same shared node.
struct Counter_TAG {
  TamrixEnv_ptr env;
  // Null until the next() check accepts the counter. Printing the counter and building its full
  // name both read it, so they need an accepted counter.
  HrcNode_ptr hierarchy_node;
  // The declaration pair as the instance lists it: car is the local name, cdr the type. Lookups by
  // variable compare this pointer, not the name.
  node_ptr value_symbol;
  int limit_value;
  // Width of the declared variable, also when the limit comes from the caller. The constants 0, 1
  // and the limit value are built with this width.
  int limit_value_width;
  node_ptr limit_expression;
  // Condition under which the counter is not being reset. Identification takes it from the
  // assignment as written in the module where it can, so it normally uses names local to the
  // instance.
  node_ptr enabled_expression;
  // Identification leaves this null; it holds whatever name the setter is given.
  node_ptr enabled_expression_define;
  // Built by identification as c = limit when the limit was read from next(), and as c >= limit
  // when the caller supplied it.
  node_ptr expired_expression;
  // A CONS cell (assignment, kind) owned by this record. The assignment in its car is the
  // instance's own entry, and the usage check recognises the counter's own constraint by that
  // pointer.
  node_ptr init_constraint;
  node_ptr next_constraint;
};

namespace {

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
SymbTable_ptr st_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }
MasterPrinter_ptr wff_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// The word is held in the car of a NUMBER_UNSIGNED_WORD node, behind a cast; word_of undoes that
// cast. For example, value 5 with width 4 gives the constant 0ud4_5.
node_ptr word_constant(TamrixEnv_ptr env, uint64_t value, int width)
{
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words, value, width);
  return NodeMgr_find_node(nodes_of(env), NUMBER_UNSIGNED_WORD, reinterpret_cast<node_ptr>(w), nullptr);
}

bool is_word_constant(node_ptr n)
{
  return n != nullptr && (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
}

// Valid only for nodes that pass is_word_constant: in other node kinds the car is not a
// WordNumber.
WordNumber_ptr word_of(node_ptr n) { return reinterpret_cast<WordNumber_ptr>(car(n)); }

// The word constant an expression evaluates to in the context, or null.
node_ptr eval_word(TamrixEnv_ptr env, node_ptr e, node_ptr ctx)
{
  // Constants are returned as they are; other expressions go through the symbol table, so a DEFINE
  // standing for a constant counts as one. Callers that have already flattened the expression pass
  // a null context, since its names are then complete.
  if (e == nullptr) return nullptr;
  if (is_word_constant(e)) return e;
  node_ptr v = CompileFlatten_resolve_number(st_of(env), e, ctx);
  return is_word_constant(v) ? v : nullptr;
}

// Compares width and unsigned value instead of node pointers, so a signed and an unsigned constant
// with the same bits match, while 0ud4_0 and 0ud8_0 do not. Null on either side gives false, which
// lets callers pass the result of eval_word unchecked.
bool same_word(node_ptr a, node_ptr b)
{
  return a != nullptr && b != nullptr && WordNumber_get_width(word_of(a)) == WordNumber_get_width(word_of(b)) &&
         WordNumber_get_unsigned_value(word_of(a)) == WordNumber_get_unsigned_value(word_of(b));
}

void put(FILE *f, const char *s) { std::fputs(s, f); }

}  // namespace

// ---- Counter -------------------------------------------------------------------

Counter_ptr Counter_create(TamrixEnv_ptr env)
{
  // The limit and its width start at -1 and the nodes at null, which marks a candidate that no
  // check has filled in yet.
  Counter_ptr self = new Counter_TAG{env, nullptr, nullptr, -1, -1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return self;
}

// Frees the two constraint cells and the record. The assignments inside the cells and the
// expression nodes are left alone, because the record merely refers to them. Null is accepted.
void Counter_destroy(Counter_ptr self)
{
  if (self == nullptr) return;
  NodeMgr_ptr nodes = nodes_of(self->env);
  if (self->init_constraint != nullptr) NodeMgr_free_node(nodes, self->init_constraint);
  if (self->next_constraint != nullptr) NodeMgr_free_node(nodes, self->next_constraint);
  delete self;
}

// These accessors store and return pointers as given and take no ownership. The init and next
// constraints are the exception: their setters, further down, allocate a cell.
HrcNode_ptr Counter_get_hierarchy_node(const Counter_ptr self) { return self->hierarchy_node; }
void Counter_set_hierarchy_node(Counter_ptr self, HrcNode_ptr node) { self->hierarchy_node = node; }
node_ptr Counter_get_value_symbol(const Counter_ptr self) { return self->value_symbol; }
void Counter_set_value_symbol(Counter_ptr self, node_ptr decl) { self->value_symbol = decl; }
int Counter_get_limit_value(const Counter_ptr self) { return self->limit_value; }
void Counter_set_limit_value(Counter_ptr self, int value) { self->limit_value = value; }
int Counter_get_limit_value_width(const Counter_ptr self) { return self->limit_value_width; }
void Counter_set_limit_value_width(Counter_ptr self, int width) { self->limit_value_width = width; }
node_ptr Counter_get_limit_expression(const Counter_ptr self) { return self->limit_expression; }
void Counter_set_limit_expression(Counter_ptr self, node_ptr e) { self->limit_expression = e; }
node_ptr Counter_get_enabled_expression(const Counter_ptr self) { return self->enabled_expression; }
void Counter_set_enabled_expression(Counter_ptr self, node_ptr e) { self->enabled_expression = e; }
node_ptr Counter_get_enabled_expression_define(const Counter_ptr self) { return self->enabled_expression_define; }
void Counter_set_enabled_expression_define(Counter_ptr self, node_ptr name) { self->enabled_expression_define = name; }
node_ptr Counter_get_expired_expression(const Counter_ptr self) { return self->expired_expression; }
void Counter_set_expired_expression(Counter_ptr self, node_ptr e) { self->expired_expression = e; }
node_ptr Counter_get_init_constraint(const Counter_ptr self) { return self->init_constraint; }
node_ptr Counter_get_next_constraint(const Counter_ptr self) { return self->next_constraint; }

void Counter_set_init_constraint(Counter_ptr self, node_ptr entry, int kind)
{
  NodeMgr_ptr nodes = nodes_of(self->env);
  // The old cell is released first, so setting the constraint twice does not leak it.
  if (self->init_constraint != nullptr) NodeMgr_free_node(nodes, self->init_constraint);
  self->init_constraint = NodeMgr_new_node(nodes, CONS, entry, NODE_FROM_INT(kind));
}

void Counter_set_next_constraint(Counter_ptr self, node_ptr entry, int kind)
{
  NodeMgr_ptr nodes = nodes_of(self->env);
  if (self->next_constraint != nullptr) NodeMgr_free_node(nodes, self->next_constraint);
  self->next_constraint = NodeMgr_new_node(nodes, CONS, entry, NODE_FROM_INT(kind));
}

// The word constants need the limit width, and the limit constant also the limit value, so both
// must have been set before these are called.
node_ptr Counter_get_word_zero(const Counter_ptr self) { return word_constant(self->env, 0, self->limit_value_width); }
node_ptr Counter_get_word_one(const Counter_ptr self) { return word_constant(self->env, 1, self->limit_value_width); }
node_ptr Counter_get_limit_value_constant(const Counter_ptr self)
{
  return word_constant(self->env, static_cast<uint64_t>(self->limit_value), self->limit_value_width);
}

// Rebuilds next(c) in one fixed shape from the stored parts, whatever the module wrote. With limit
// 5 and width 4 it reads: not enabled gives 0, c < 5 gives c + 1, anything else gives 5. The
// increment case is nested as the else part of the reset case, so reset takes priority. Value
// symbol, limit expression, enabled expression and width must be set.
node_ptr Counter_get_canonical_next_constraint(const Counter_ptr self)
{
  ExprMgr_ptr exprs = exprs_of(self->env);
  NodeMgr_ptr nodes = nodes_of(self->env);
  node_ptr c = car(self->value_symbol);
  node_ptr limit = self->limit_expression;
  node_ptr inner = NodeMgr_find_node(
      nodes, CASE, NodeMgr_find_node(nodes, COLON, ExprMgr_lt(exprs, c, limit), ExprMgr_plus(exprs, c, Counter_get_word_one(self))),
      limit);
  return NodeMgr_find_node(
      nodes, CASE, NodeMgr_find_node(nodes, COLON, ExprMgr_not(exprs, self->enabled_expression), Counter_get_word_zero(self)),
      inner);
}

void Counter_dump_counter(FILE *file, const Counter_ptr self)
{
  MasterPrinter_ptr wff = wff_of(self->env);
  auto n = [&](node_ptr e) {
    // Parts that are not set print as nothing, so the labels still appear in the same order.
    if (e != nullptr) print_node(wff, file, e);
  };
  put(file, "Instance name: ");
  // The root has no parent and gets no instance name here; other instances print their flattened
  // name.
  n(HrcNode_get_instance_name(self->hierarchy_node) != nullptr && HrcNode_get_parent(self->hierarchy_node) != nullptr
        ? HrcNode_get_flattened_instance_name(self->hierarchy_node)
        : nullptr);
  put(file, "\nCounter: ");
  n(car(self->value_symbol));
  std::fprintf(file, "\nLimit value: %d - Limit width: %d\n\n", self->limit_value, self->limit_value_width);
  put(file, "Limit expression: ");
  n(self->limit_expression);
  put(file, "\nEnabled expression: ");
  n(self->enabled_expression);
  put(file, "\nExpired expression: ");
  n(self->expired_expression);
  put(file, "\nInit constraint: ");
  if (self->init_constraint != nullptr) {
    // The cell's car is the assignment, whose car is the left side and cdr the right side, hence
    // the two nested steps.
    n(car(car(self->init_constraint)));
    put(file, " := ");
    n(cdr(car(self->init_constraint)));
  }
  put(file, "\nNext constraint: ");
  if (self->next_constraint != nullptr) {
    n(car(car(self->next_constraint)));
    put(file, " := ");
    n(cdr(car(self->next_constraint)));
  }
  put(file, "\n");
}

// Gives the name as it appears in flattened expressions: the instance context joined with the
// local name, or a null context for the root. The usage check uses it as the key under which it
// looks counters up.
node_ptr counter_full_name(const Counter_ptr self)
{
  HrcNode_ptr node = self->hierarchy_node;
  node_ptr ctx = HrcNode_get_parent(node) == nullptr ? nullptr : HrcNode_get_flattened_instance_name(node);
  return CompileFlatten_concat_contexts(self->env, ctx, car(self->value_symbol));
}

// ---- CounterIdentifier -----------------------------------------------------

struct CounterIdentifier_TAG {
  TamrixEnv_ptr env;
  HrcNode_ptr root;
  // Gives iteration a repeatable order, which the hash map below does not. A node enters it only
  // together with at least one counter, so each node listed here has an entry in the map.
  std::vector<HrcNode_ptr> order;  // nodes with counters, in identification order
  std::unordered_map<HrcNode_ptr, std::vector<Counter_ptr>> counters;
  std::string prefix;
  // Declarations of all filed counters, rebuilt at the end of identification; it answers the
  // emptiness and membership queries without a walk over the map.
  std::vector<node_ptr> counter_vars;
  int big_step_value;
  int big_step_width;
};

namespace {

// Has static lifetime because it is returned by reference for nodes without counters.
const std::vector<Counter_ptr> kNoCounters;

// Destroys the counters before dropping the containers that point at them. The big step fields are
// not touched, so they keep their values until they are computed again.
void release_counters(CounterIdentifier_ptr self)
{
  for (auto &entry : self->counters)
    for (Counter_ptr c : entry.second) Counter_destroy(c);
  self->counters.clear();
  self->order.clear();
  self->counter_vars.clear();
}

// Null stands for the root instance, here and wherever a context is passed or compared.
node_ptr node_context(HrcNode_ptr n) { return HrcNode_get_parent(n) == nullptr ? nullptr : HrcNode_get_flattened_instance_name(n); }

// Visits a parent before its children, using an explicit stack so that the depth of the hierarchy
// does not use up the call stack.
std::vector<HrcNode_ptr> preorder(HrcNode_ptr root)
{
  std::vector<HrcNode_ptr> out;
  std::vector<HrcNode_ptr> stack{root};
  while (!stack.empty()) {
    HrcNode_ptr n = stack.back();
    stack.pop_back();
    out.push_back(n);
    // The children list holds the last added on top: pushing it in list
    // order visits the first added child first.
    Slist_ptr kids = HrcNode_get_child_hrc_nodes(n);
    for (Siter it = Slist_first(kids); !Siter_is_end(it); it = Siter_next(it)) stack.push_back(HRC_NODE(Siter_element(it)));
  }
  return out;
}

std::string printed(TamrixEnv_ptr env, node_ptr n)
{
  if (n == nullptr) return std::string();
  char *s = sprint_node(wff_of(env), n);
  std::string out = s != nullptr ? s : "";
  // The printed string belongs to the caller, so it is copied and then freed.
  free(s);
  return out;
}

// The declared width of an unsigned word variable declaration, or -1.
int declared_width(TamrixEnv_ptr env, node_ptr decl, node_ptr ctx)
{
  // Counters are unsigned words: their constants and big steps are.
  node_ptr type = cdr(decl);
  // A declaration such as c : unsigned word[4] has an UNSIGNED_WORD type whose car is the size,
  // giving 4. Signed words, booleans and a missing type give -1, and the init check then rejects
  // the candidate.
  if (type == nullptr || node_get_type(type) != UNSIGNED_WORD) return -1;
  // The size may be a constant named elsewhere in the module, so it is resolved in the instance's
  // context before its value is read.
  node_ptr w = CompileFlatten_resolve_number(st_of(env), car(type), ctx);
  if (w == nullptr || node_get_type(w) != NUMBER) return -1;
  return node_get_int(w);
}

// The local name an assignment's left side names in the node (flattened
// with DEFINEs expanded, the node's context removed), as a shared atom.
node_ptr assigned_local(TamrixEnv_ptr env, node_ptr lhs, node_ptr ctx)
{
  // In an instance with context m, the left side x flattens to m.x and comes back as x once the
  // context is removed. A DOT with an empty left part is unwrapped as well. A result that is not
  // an atom is returned as it is and matches no atom.
  node_ptr flat = Compile_FlattenSexpExpandDefine(st_of(env), lhs, ctx);
  node_ptr local = hrc_prefix_utils_remove_context(nodes_of(env), flat, ctx);
  if (local != nullptr && node_get_type(local) == DOT && car(local) == nullptr) local = cdr(local);
  return local != nullptr && node_get_type(local) == ATOM ? NodeMgr_find_atom(nodes_of(env), local) : local;
}

// A counter under examination. Copies move between the result lists during the checks, but they
// share one counter pointer, so exactly one of them may end up owning it.
struct Candidate {
  Counter_ptr counter;
  // The second half of the caller's (name, limit) pair; null when the limit is to be read from
  // next().
  node_ptr limit;  // list mode
  // The variable's name as a shared atom, so it can be compared directly with the result of
  // assigned_local.
  node_ptr local;
};

// The name is a flattened DOT(ctx, a) or, in main, a bare atom.
bool split_name(TamrixEnv_ptr env, node_ptr name, node_ptr *ctx, node_ptr *local)
{
  if (name == nullptr) return false;
  if (node_get_type(name) == ATOM) {
    *ctx = nullptr;
    *local = NodeMgr_find_atom(nodes_of(env), name);
    return true;
  }
  // A name that is neither an atom nor a DOT cannot name a variable, and the caller skips it. The
  // context is handed back as the node itself so that it can be compared by pointer with the
  // instance's context.
  if (node_get_type(name) != DOT) return false;
  *ctx = car(name);
  *local = cdr(name) != nullptr && node_get_type(cdr(name)) == ATOM ? NodeMgr_find_atom(nodes_of(env), cdr(name)) : cdr(name);
  return true;
}

// Each instance goes through the same stages: choose candidates, check init(), check next(), file
// the accepted counters, report, then free the rejected ones. Choosing depends on names: an empty
// set selects by prefix, otherwise its members are plain names or, with use_limits, (name, limit)
// pairs. A null report suppresses the listing.
void identify(CounterIdentifier_ptr self, Set_t names, FILE *report, bool use_limits)
{
  TamrixEnv_ptr env = self->env;
  NodeMgr_ptr nodes = nodes_of(env);
  ExprMgr_ptr exprs = exprs_of(env);
  SymbTable_ptr st = st_of(env);
  StreamMgr_ptr streams = streams_of(env);
  MasterPrinter_ptr wff = wff_of(env);
  // Earlier results go first, so repeated identification replaces the counters instead of adding
  // to them.
  release_counters(self);
  const bool automatic = Set_IsEmpty(names);
  for (HrcNode_ptr node : preorder(self->root)) {
    node_ptr ctx = node_context(node);
    std::vector<node_ptr> not_candidates;
    std::vector<Candidate> candidates;
    // An invalid limit ends the identification through the error manager:
    // the candidates of this node go with it.
    struct Pending {
      std::vector<Candidate> *c;
      // Set once ownership of the candidates has been settled; until then the destructor frees
      // every candidate of this instance.
      bool kept = false;
      ~Pending()
      {
        if (!kept)
          for (Candidate &x : *c) Counter_destroy(x.counter);
      }
    } pending{&candidates};
    auto state_var = [&](node_ptr local) -> node_ptr {
      for (Oiter it = HrcNode_get_state_variables_iter(node); !Oiter_is_end(it); it = Oiter_next(it)) {
        node_ptr d = static_cast<node_ptr>(Oiter_element(it));
        // The declared name is turned into its shared atom first; the pointer comparison with
        // local would otherwise miss an equal name held in another node.
        if (NodeMgr_find_atom(nodes, car(d)) == local) return d;
      }
      return nullptr;
    };
    auto new_candidate = [&](node_ptr decl, node_ptr limit) {
      Counter_ptr c = Counter_create(env);
      Counter_set_value_symbol(c, decl);
      candidates.push_back({c, limit, NodeMgr_find_atom(nodes, car(decl))});
    };
    if (automatic) {
      for (Oiter it = HrcNode_get_state_variables_iter(node); !Oiter_is_end(it); it = Oiter_next(it)) {
        node_ptr d = static_cast<node_ptr>(Oiter_element(it));
        // The name has to begin with the prefix: with counter_, the variable counter_x is taken
        // and my_counter is not. Names shorter than the prefix fail too, since compare works on
        // the shorter text.
        if (cdr(d) != nullptr && printed(env, car(d)).compare(0, self->prefix.size(), self->prefix) == 0)
          new_candidate(d, nullptr);
        else
          not_candidates.push_back(car(d));
      }
    }
    else {
      std::vector<node_ptr> chosen;
      SET_FOREACH(names, it) {
        node_ptr m = Set_GetMember(names, it);
        node_ptr name = use_limits ? car(m) : m;
        // With limits, the name is flattened and its DEFINEs expanded, so an alias leads to the
        // variable it stands for. Plain names are merely put in the joined form that split_name
        // expects.
        if (use_limits) name = Compile_FlattenSexpExpandDefine(st, name, nullptr);
        else name = CompileFlatten_concat_contexts(env, nullptr, name);
        node_ptr nctx, local;
        // The whole set is scanned for every instance; a name that belongs to another instance is
        // left for that instance's turn.
        if (!split_name(env, name, &nctx, &local) || nctx != ctx) continue;
        node_ptr d = state_var(local);
        // With limits a missing variable is announced in either mode, while for plain names it is
        // announced only in a verbose run. In both cases the name is skipped and identification
        // goes on. The message goes to the error stream, not to the report.
        if (d == nullptr) {
          if (use_limits) {
            StreamMgr_print_error(streams, "Candidate counter ");
            print_node(wff, StreamMgr_get_error_stream(streams), name);
            StreamMgr_print_error(streams, " not found in ");
            print_node(wff, StreamMgr_get_error_stream(streams), ctx);
            StreamMgr_print_error(streams, "\n");
          }
          else if (report != nullptr) {
            StreamMgr_print_error(streams, "Variable ");
            print_node(wff, StreamMgr_get_error_stream(streams), name);
            StreamMgr_print_error(streams, " not found in ");
            print_node(wff, StreamMgr_get_error_stream(streams), ctx);
            StreamMgr_print_error(streams, "\n");
          }
          continue;
        }
        chosen.push_back(d);
        new_candidate(d, use_limits ? cdr(m) : nullptr);
      }
      for (Oiter it = HrcNode_get_state_variables_iter(node); !Oiter_is_end(it); it = Oiter_next(it)) {
        node_ptr d = static_cast<node_ptr>(Oiter_element(it));
        bool is_chosen = false;
        for (node_ptr x : chosen) is_chosen = is_chosen || x == d;
        if (!is_chosen) not_candidates.push_back(car(d));
      }
    }

    // Init check: init(c) := the word 0 of c's width.
    std::vector<Candidate> with_init, no_init;
    for (Candidate &cand : candidates) {
      // A width of -1 or 0 leaves ok false at the first matching assignment, so candidates that
      // reach the next() check have a positive width.
      const int width = declared_width(env, Counter_get_value_symbol(cand.counter), ctx);
      bool ok = false;
      for (Oiter it = HrcNode_get_init_assign_exprs_iter(node); !ok && !Oiter_is_end(it); it = Oiter_next(it)) {
        node_ptr a = static_cast<node_ptr>(Oiter_element(it));
        if (assigned_local(env, car(a), ctx) != cand.local) continue;
        if (width <= 0) break;
        // The right side is flattened in the instance's context first, so that a DEFINE for zero
        // is accepted like a literal. The width has to agree too: for a 4 bit counter 0ud4_0
        // passes and 0ud8_0 does not.
        node_ptr v = eval_word(env, Compile_FlattenSexpExpandDefine(st, cdr(a), ctx), nullptr);
        if (same_word(v, word_constant(env, 0, width))) {
          // Keeps the entry's own pointer, because the usage check later exempts this assignment
          // by comparing pointers.
          Counter_set_init_constraint(cand.counter, a, ASSIGN);
          ok = true;
        }
      }
      (ok ? with_init : no_init).push_back(cand);
    }

    // Next check.
    std::vector<Candidate> found, no_next;
    for (Candidate &cand : with_init) {
      Counter_ptr c = cand.counter;
      const int width = declared_width(env, Counter_get_value_symbol(c), ctx);
      bool ok = false;
      for (Oiter it = HrcNode_get_next_assign_exprs_iter(node); !ok && !Oiter_is_end(it); it = Oiter_next(it)) {
        node_ptr a = static_cast<node_ptr>(Oiter_element(it));
        if (assigned_local(env, car(a), ctx) != cand.local) continue;
        node_ptr name = car(Counter_get_value_symbol(c));
        // With a given limit the shape of next() is not examined: an assignment to the variable is
        // enough, and limit, enabled and expired are derived from the pair and the right side.
        if (use_limits) {
          node_ptr limit = cand.limit;
          // Only word constants are accepted as limits. The error is raised before the candidate
          // lists are filed, so the Pending guard still owns all candidates of this instance.
          if (limit == nullptr || !is_word_constant(limit))
            ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "You specified a counter with an invalid limit type");
          const int64_t value = node_get_type(limit) == NUMBER_SIGNED_WORD
                                    ? static_cast<int64_t>(WordNumber_get_signed_value(word_of(limit)))
                                    : static_cast<int64_t>(WordNumber_get_unsigned_value(word_of(limit)));
          Counter_set_hierarchy_node(c, node);
          Counter_set_limit_value(c, static_cast<int>(value));
          Counter_set_limit_value_width(c, width);
          // The counter counts as enabled whenever its assigned next value is not 0. The right
          // side is used as written, so the expression stays in the module's local names.
          Counter_set_enabled_expression(c, ExprMgr_notequal(exprs, cdr(a), word_constant(env, 0, width), nullptr));
          Counter_set_next_constraint(c, a, ASSIGN);
          Counter_set_limit_expression(c, limit);
          Counter_set_expired_expression(c, ExprMgr_ge(exprs, name, limit, nullptr));
          ok = true;
          break;
        }
        if (width <= 0) break;
        // From here the flattened right side must read: case R : 0; c < L : c + 1; TRUE : L; esac.
        // Each failed test leaves the loop with ok false, which puts the candidate among those
        // missing a next constraint. Nothing is stored on the counter until all tests have passed.
        node_ptr rhs = Compile_FlattenSexpExpandDefine(st, cdr(a), ctx);
        node_ptr flat_c = CompileFlatten_concat_contexts(env, ctx, name);
        // Flattening yields the full name, so the comparison is with context plus name, not with
        // the local name.
        auto is_counter = [&](node_ptr e) { return e == flat_c; };
        if (rhs == nullptr || node_get_type(rhs) != CASE || car(rhs) == nullptr || node_get_type(car(rhs)) != COLON) break;
        // The first case has to give 0 of the counter's width. Its condition may be anything,
        // since it becomes the reset condition.
        if (!same_word(eval_word(env, cdr(car(rhs)), nullptr), word_constant(env, 0, width))) break;
        node_ptr second = cdr(rhs);
        if (second == nullptr || node_get_type(second) != CASE || node_get_type(car(second)) != COLON) break;
        node_ptr cond2 = car(car(second));
        node_ptr val2 = cdr(car(second));
        // The counter must be the left operand of a strict <. An equivalent form such as L > c is
        // not recognised.
        if (cond2 == nullptr || node_get_type(cond2) != LT || !is_counter(car(cond2))) break;
        // The limit has to evaluate to a constant, because the big step is computed from its
        // number.
        node_ptr limit = eval_word(env, cdr(cond2), nullptr);
        if (limit == nullptr) break;
        // The increment must be c + 1 in this order, with the 1 in the counter's width.
        if (val2 == nullptr || node_get_type(val2) != PLUS || !is_counter(car(val2)) ||
            !same_word(eval_word(env, cdr(val2), nullptr), word_constant(env, 1, width)))
          break;
        node_ptr third = cdr(second);
        if (third == nullptr || node_get_type(third) != CASE || node_get_type(car(third)) != COLON) break;
        if (car(car(third)) == nullptr || node_get_type(car(car(third))) != TRUE) break;
        // The last case must hold the value at the same limit that the second case compares with;
        // a counter that wraps around or stops elsewhere fails here.
        if (!same_word(eval_word(env, cdr(car(third)), nullptr), limit)) break;
        // The enabling condition as written in the module.
        node_ptr written = cdr(a);
        // The reset condition is taken from the unflattened text to keep its local names. If the
        // right side is the name of a DEFINE, its body is looked up in the instance; if neither
        // yields a case expression, the flattened condition is used.
        node_ptr first_cond = nullptr;
        if (written != nullptr && node_get_type(written) == CASE) first_cond = car(car(written));
        else if (written != nullptr && node_get_type(written) == ATOM) {
          node_ptr def = HrcNode_find_define(node, written);
          if (def != nullptr && cdr(def) != nullptr && node_get_type(cdr(def)) == CASE) first_cond = car(car(cdr(def)));
        }
        if (first_cond == nullptr) first_cond = car(car(rhs));
        Counter_set_limit_expression(c, limit);
        // For case reset : 0ud4_0; c < 0ud4_5 : c + 0ud4_1; TRUE : 0ud4_5; esac the counter gets
        // enabled !reset, limit 5, width 4 and expired c = 0ud4_5.
        Counter_set_enabled_expression(c, ExprMgr_not(exprs, first_cond));
        Counter_set_next_constraint(c, a, ASSIGN);
        Counter_set_hierarchy_node(c, node);
        Counter_set_limit_value(c, static_cast<int>(WordNumber_get_unsigned_value(word_of(limit))));
        Counter_set_limit_value_width(c, width);
        Counter_set_expired_expression(c, NodeMgr_find_node(nodes, EQUAL, name, limit));
        ok = true;
      }
      (ok ? found : no_next).push_back(cand);
    }
    // Instances without accepted counters get no entry at all, which the lookups by node treat as
    // having none.
    if (!found.empty()) {
      self->order.push_back(node);
      std::vector<Counter_ptr> &list = self->counters[node];
      // A list made by pushing: the last found comes first.
      for (auto it = found.rbegin(); it != found.rend(); ++it) list.push_back(it->counter);
    }
    if (report != nullptr) {
      put(report, "Module: ");
      if (ctx == nullptr) put(report, "Main ");
      else print_node(wff, report, ctx);
      put(report, "\nNot counter because of name:\n");
      for (size_t i = 0; i < not_candidates.size(); ++i) {
        if (i > 0) put(report, ", ");
        print_node(wff, report, not_candidates[i]);
      }
      put(report, "\n");
      auto list = [&](const char *title, const std::vector<Candidate> &v) {
        put(report, title);
        for (size_t i = 0; i < v.size(); ++i) {
          if (i > 0) put(report, ", ");
          print_node(wff, report, car(Counter_get_value_symbol(v[i].counter)));
        }
        if (!v.empty()) put(report, "\n");
      };
      // The lists read the declarations through the counters, so the report has to come before the
      // rejected counters are destroyed.
      list("Misses init constraint:\n", no_init);
      list("Misses next constraint:\n", no_next);
      list("Found counters:\n", found);
      put(report, "\n");
    }
    // Accepted counters now belong to the identifier and rejected ones are freed just below.
    // Without this flag the guard would free both groups a second time at the end of the
    // iteration.
    pending.kept = true;
    for (Candidate &cand : no_init) Counter_destroy(cand.counter);
    for (Candidate &cand : no_next) Counter_destroy(cand.counter);
  }
  for (HrcNode_ptr n : self->order)
    for (Counter_ptr c : self->counters[n]) self->counter_vars.push_back(Counter_get_value_symbol(c));
}

}  // namespace

CounterIdentifier_ptr CounterIdentifier_create(TamrixEnv_ptr env, HrcNode_ptr root, const char *prefix)
{
  CounterIdentifier_ptr self = new CounterIdentifier_TAG;
  self->env = env;
  self->root = root;
  // A null prefix selects the default counter_. It matters only when identification is called with
  // an empty set of names.
  self->prefix = prefix != nullptr ? prefix : "counter_";
  self->big_step_value = -1;
  self->big_step_width = -1;
  return self;
}

void CounterIdentifier_destroy(CounterIdentifier_ptr self)
{
  if (self == nullptr) return;
  release_counters(self);
  delete self;
}

void CounterIdentifier_identify_counters(CounterIdentifier_ptr self, Set_t names, bool use_limits)
{
  identify(self, names, nullptr, use_limits);
}

void CounterIdentifier_identify_counters_verbose(CounterIdentifier_ptr self, Set_t names, FILE *file, bool use_limits)
{
  identify(self, names, file, use_limits);
}

void CounterIdentifier_print_counters(CounterIdentifier_ptr self, MasterPrinter_ptr printer, FILE *file)
{
  put(file, "Found counters: \n");
  for (HrcNode_ptr n : self->order) {
    put(file, "counters for instance: ");
    if (HrcNode_get_parent(n) == nullptr) put(file, "main");
    else print_node(printer, file, HrcNode_get_flattened_instance_name(n));
    put(file, "\n");
    const std::vector<Counter_ptr> &list = self->counters[n];
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0) put(file, "\n ");
      Counter_dump_counter(file, list[i]);
    }
    put(file, "\n");
  }
}

bool CounterIdentifier_is_empty(const CounterIdentifier_ptr self) { return self->counter_vars.empty(); }

bool CounterIdentifier_is_var_counter(const CounterIdentifier_ptr self, node_ptr decl)
{
  // True only for the very declaration node that the instance lists; a separately built
  // declaration of the same name is not found.
  for (node_ptr v : self->counter_vars)
    if (v == decl) return true;
  return false;
}

// Builds a new set on each call, while the counters inside it remain the property of the
// identifier.
Set_t CounterIdentifier_get_all_counters(const CounterIdentifier_ptr self)
{
  Set_t out = Set_MakeEmpty();
  // The at() lookup finds an entry for every node in order, because both containers are filled
  // together.
  for (HrcNode_ptr n : self->order)
    for (Counter_ptr c : self->counters.at(n)) out = Set_AddMember(out, reinterpret_cast<Set_Element_t>(c));
  return out;
}

Set_t CounterIdentifier_get_counters_by_node(const CounterIdentifier_ptr self, HrcNode_ptr node)
{
  auto it = self->counters.find(node);
  // A node without counters gives null here, not an empty set.
  if (it == self->counters.end()) return nullptr;
  Set_t out = Set_MakeEmpty();
  for (Counter_ptr c : it->second) out = Set_AddMember(out, reinterpret_cast<Set_Element_t>(c));
  return out;
}

// Returns the stored list itself, so the reference is valid only until the next identification or
// the identifier's destruction.
const std::vector<Counter_ptr> &counter_identifier_node_counters(const CounterIdentifier_ptr self, HrcNode_ptr node)
{
  auto it = self->counters.find(node);
  return it == self->counters.end() ? kNoCounters : it->second;
}

Counter_ptr CounterIdentifier_get_counters_by_value_var(const CounterIdentifier_ptr self, HrcNode_ptr node, node_ptr decl)
{
  for (Counter_ptr c : counter_identifier_node_counters(self, node))
    if (Counter_get_value_symbol(c) == decl) return c;
  return nullptr;
}

// Takes the largest limit of all counters together with the width of the counter it came from.
// With limits 5 (width 8), 9 (width 4) and 9 (width 6) the result is value 9 and width 4, since
// the strict comparison keeps the first of equals. Without counters the value is -1 and the width
// 0.
void CounterIdentifier_compute_big_step_value(CounterIdentifier_ptr self)
{
  self->big_step_value = -1;
  self->big_step_width = 0;
  for (HrcNode_ptr n : self->order) {
    for (Counter_ptr c : self->counters[n]) {
      if (Counter_get_limit_value(c) > self->big_step_value) {
        self->big_step_value = Counter_get_limit_value(c);
        self->big_step_width = Counter_get_limit_value_width(c);
      }
    }
  }
}

int CounterIdentifier_get_big_step_value(const CounterIdentifier_ptr self) { return self->big_step_value; }
int CounterIdentifier_get_big_step_width(const CounterIdentifier_ptr self) { return self->big_step_width; }

// The widest counter need not be the one with the largest limit: for limit 5 at width 8 and limit
// 9 at width 4, this gives 8 while the big step width is 4. It is 0 without counters.
int CounterIdentifier_get_max_counter_width(const CounterIdentifier_ptr self)
{
  int width = 0;
  for (HrcNode_ptr n : self->order)
    for (Counter_ptr c : self->counters.at(n)) width = std::max(width, Counter_get_limit_value_width(c));
  return width;
}

namespace {

// The counters an expression uses other than by comparing them with their
// own limit. Iterative over the expression.
void used_counters(TamrixEnv_ptr env, node_ptr expr, const std::map<node_ptr, Counter_ptr> &by_name,
                   std::vector<Counter_ptr> &out)
{
  std::vector<node_ptr> work{expr};
  auto counter_of = [&](node_ptr n) -> Counter_ptr {
    auto it = by_name.find(n);
    return it == by_name.end() ? nullptr : it->second;
  };
  while (!work.empty()) {
    node_ptr e = work.back();
    work.pop_back();
    if (e == nullptr) continue;
    const int t = node_get_type(e);
    switch (t) {
      case FAILURE: case TRUE: case FALSE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case SELF: case BIT:
        // These leaves hold no subexpressions. The car of a word constant, for example, is a
        // WordNumber and must not be followed as a node.
        continue;
      case ATOM:
      case DOT: {
        // A DOT is looked up whole, since the keys are full names. Its parts are not visited, so a
        // local name inside it cannot be mistaken for a counter of the root.
        Counter_ptr c = counter_of(e);
        if (c != nullptr) out.push_back(c);
        continue;
      }
      case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: {
        Counter_ptr c = counter_of(car(e));
        node_ptr other = cdr(e);
        // The counter may stand on either side, so c = 5 and 5 = c are treated alike.
        if (c == nullptr) {
          c = counter_of(cdr(e));
          other = car(e);
        }
        if (c != nullptr) {
          // With limit 5, c = 5 and c >= 5 are accepted, while c < 3 and a comparison with another
          // variable count as a use. The accepted forms depend on the constant, not on which
          // relation is used.
          if (!same_word(eval_word(env, other, nullptr), Counter_get_limit_value_constant(c))) out.push_back(c);
          continue;
        }
        // Neither side is itself a counter, but one may contain it: c + 1 = 5 is taken apart here
        // and c is then found as a plain use.
        work.push_back(cdr(e));
        work.push_back(car(e));
        continue;
      }
      // Other operators are searched in both children. The left one is pushed last so that it is
      // examined first, and null children are dropped when popped.
      default:
        work.push_back(cdr(e));
        work.push_back(car(e));
    }
  }
}

// Null means that the kind has no keyword here; the caller then prints its number instead.
const char *kind_keyword(int kind)
{
  switch (kind) {
    case TRANS: return "TRANS";
    case INIT: return "INIT";
    case INVAR: return "INVAR";
    case FAIRNESS: return "FAIRNESS";
    case JUSTICE: return "JUSTICE";
    case COMPASSION: return "COMPASSION";
    case SPEC: return "SPEC";
    case LTLSPEC: return "LTLSPEC";
    case PSLSPEC: return "PSLSPEC";
    case INVARSPEC: return "INVARSPEC";
    case COMPUTE: return "COMPUTE";
    default: return nullptr;
  }
}

}  // namespace

// Returns true when some counter is used improperly and false when none is. Uses are looked for in
// the assignments, constraints and invariant properties of every instance, not just in the
// instance that declares the counter.
bool CounterIdentifier_check_counters_usage(CounterIdentifier_ptr self)
{
  TamrixEnv_ptr env = self->env;
  SymbTable_ptr st = st_of(env);
  MasterPrinter_ptr wff = wff_of(env);
  StreamMgr_ptr streams = streams_of(env);
  FILE *err = StreamMgr_get_error_stream(streams);
  std::map<node_ptr, Counter_ptr> by_name;
  for (HrcNode_ptr n : self->order)
    for (Counter_ptr c : self->counters[n]) by_name[counter_full_name(c)] = c;
  bool improper = false;
  for (HrcNode_ptr node : preorder(self->root)) {
    node_ptr ctx = node_context(node);
    // One list: its entries in order until one reports.
    auto check_list = [&](Oiter it, int kind, bool assign, bool property) {
      for (; !Oiter_is_end(it); it = Oiter_next(it)) {
        node_ptr entry = static_cast<node_ptr>(Oiter_element(it));
        // Only the right side of an assignment is examined, since its left side merely names the
        // target. Property entries keep their formula in the car, and other constraints are the
        // expression itself.
        node_ptr examined = assign ? cdr(entry) : property ? car(entry) : entry;
        // Expanding DEFINEs brings out counters hidden behind a name, and the context turns local
        // names into the full names used as keys.
        node_ptr flat = Compile_FlattenSexpExpandDefine(st, examined, ctx);
        std::vector<Counter_ptr> used;
        used_counters(env, flat, by_name, used);
        bool reported = false;
        for (Counter_ptr c : used) {
          node_ptr ic = Counter_get_init_constraint(c);
          node_ptr nc = Counter_get_next_constraint(c);
          // A counter may appear in its own init() and next() assignments. The exemption holds for
          // that counter alone: another counter read in the same assignment is still reported.
          if ((ic != nullptr && car(ic) == entry) || (nc != nullptr && car(nc) == entry)) continue;
          reported = true;
          StreamMgr_print_error(streams, "Counter ");
          print_node(wff, err, car(Counter_get_value_symbol(c)));
          StreamMgr_print_error(streams, " is improperly used.\nInstance: ");
          if (ctx != nullptr) print_node(wff, err, ctx);
          StreamMgr_print_error(streams, "\nConstraint: \n");
          if (assign) {
            StreamMgr_print_error(streams, "ASSIGN\n");
            print_node(wff, err, car(entry));
            StreamMgr_print_error(streams, " := ");
            print_node(wff, err, cdr(entry));
            StreamMgr_print_error(streams, "\n\n");
          }
          else {
            const char *kw = kind_keyword(kind);
            if (kw != nullptr) StreamMgr_print_error(streams, "%s", kw);
            else StreamMgr_print_error(streams, "%s: %d", "Unknown type", kind);
            StreamMgr_print_error(streams, "\n");
            print_node(wff, err, examined);
            StreamMgr_print_error(streams, "\n\n");
          }
        }
        // Ends this list after its first offending entry, once all counters used in that entry
        // have been reported. The remaining lists and instances are still checked, so one run can
        // report several entries.
        if (reported) {
          improper = true;
          return;
        }
      }
    };
    check_list(HrcNode_get_init_assign_exprs_iter(node), ASSIGN, true, false);
    check_list(HrcNode_get_invar_assign_exprs_iter(node), ASSIGN, true, false);
    check_list(HrcNode_get_next_assign_exprs_iter(node), ASSIGN, true, false);
    check_list(HrcNode_get_init_exprs_iter(node), INIT, false, false);
    check_list(HrcNode_get_invar_exprs_iter(node), INVAR, false, false);
    check_list(HrcNode_get_trans_exprs_iter(node), TRANS, false, false);
    check_list(HrcNode_get_invar_properties_iter(node), INVARSPEC, false, true);
  }
  return improper;
}
