// The type checker of a symbol table: a master walker dispatching to its
// checkers, the memo of computed types, and the top-level well-formedness
// checks of declarations, constraint sections and properties.
#include "core/compile/type_checking/TypeChecker.h"

#include <utility>
#include <vector>


#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/compile/type_checking/checkers/CheckerBase_private.h"
#include "core/compile/type_checking/checkers/CheckerCore.h"
#include "core/compile/type_checking/checkers/CheckerPsl.h"
#include "core/compile/type_checking/checkers/CheckerStatement.h"
#include "core/node/MasterNodeWalker_private.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/assoc.h"
#include "core/utils/assoc_short_chains.h"
#include "core/utils/utils.h"

// Computes expression types by handing each expression to the first registered checker that
// accepts it, and keeps results in a hash that is consulted only while a counter is zero. The
// well-formedness functions sit on top: they reset the counter, run the check, and empty the hash
// when it fails. Layer and constraint checks wrap each define or constraint in an interned node
// and pass it to the same function, going on after a failure so that further errors are reported
// too. Redeclaring a symbol in the table also empties the hash, through a trigger registered at
// creation and removed at destruction.
struct TypeChecker_TAG {
  // Has to stay the first member, because the checker is cast to MasterNodeWalker and Object
  // pointers.
  MasterNodeWalker __parent__;
  // Nesting depth of requests to turn memoising off; the memo is read and written only at zero.
  int memoizing_counter;
  // Borrowed, but used by the finalizer, so the table must still exist when the checker is
  // destroyed.
  SymbTable_ptr symbol_table;
  // Maps a key from type_checker_make_key to a type. The types are not released with the hash.
  hash_ptr expression2type;
  // True only when the memo is known to be empty, which lets clear_memo skip the work.
  bool memoizing_clean;
  int replicating;  // open replicated-property checks
};

namespace {

TamrixEnv_ptr env_of(TypeChecker_ptr self)
{
  return EnvObject_get_environment(ENV_OBJECT(self));
}

OptsHandler_ptr opts_of(TypeChecker_ptr self)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env_of(self), ENV_OPTS_HANDLER));
}

StreamMgr_ptr streams_of(TypeChecker_ptr self)
{
  return STREAM_MGR(TamrixEnv_get_value(env_of(self), ENV_STREAM_MANAGER));
}

// Prints only when the verbosity is strictly greater than the given level: with 4, the text
// appears from level 5 on. It goes through "%s", so percent signs in it are not interpreted.
void log_verbose(TypeChecker_ptr self, int above, const char *text)
{
  if (!opt_verbose_level_gt(opts_of(self), above)) return;
  Logger_log(LOGGER(TamrixEnv_get_value(env_of(self), ENV_LOGGER)), "%s", text);
}

void clear_memo(TypeChecker_ptr self)
{
  if (!self->memoizing_clean) clear_assoc(self->expression2type);
  self->memoizing_clean = true;
}

void type_checker_remove_symbol_trigger(SymbTable_ptr table, node_ptr sym,
                                        SymbTriggerKind action, void *arg);

// The trigger goes first, since the table holds this object as the trigger's argument and a later
// redeclaration would call it with a freed pointer. The memory itself is released last, after the
// base part has been torn down.
void type_checker_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  TypeChecker_ptr self = TYPE_CHECKER(object);
  SymbTable_remove_trigger(self->symbol_table, type_checker_remove_symbol_trigger, ST_TRIGGER_SYMBOL_REDECLARE);
  free_assoc(self->expression2type);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  FREE(self);
}

// Drops the entire memo rather than the entries that mention the symbol, because an entry does not
// record which symbols its type was derived from.
void type_checker_remove_symbol_trigger(SymbTable_ptr table, node_ptr sym,
                                        SymbTriggerKind action, void *arg)
{
  (void)table;
  (void)sym;
  (void)action;
  TypeChecker_ptr self = TYPE_CHECKER(arg);
  log_verbose(self, 4, "TypeChecker: cache invalidator trigger invoked\n");
  clear_memo(self);
  // A replicated property redeclares its identifier for every value; the
  // counter it raised must survive, or later values would be memoised.
  if (self->replicating == 0) self->memoizing_counter = 0;
}

// Reports a violation found in a declaration and returns true when it counts as an error. The
// expression must be a cell whose car is the declared name, and its line number goes into the
// message.
bool type_checker_viol_handler(TypeChecker_ptr self, TypeCheckViolation v, node_ptr expr)
{
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env_of(self), ENV_WFF_PRINTER));
  StreamMgr_ptr streams = streams_of(self);
  FILE *err = StreamMgr_get_error_stream(streams);
  // Width violations keep grade 2 and are thus errors whatever the options say. Only duplicate
  // constants are graded: in backward-compatible mode they give a warning and false, or no output
  // at all when type warnings are off.
  int grade = 2;
  if (v == TC_VIOLATION_DUPLICATE_CONSTANTS) grade = type_checker_grade_violation(self, v, true);
  if (grade == 0) return false;
  bool is_error = grade == 2;
  switch (v) {
    case TC_VIOLATION_INCORRECT_WORD_WIDTH:
      type_checker_print_error_message(self, expr, true);
      StreamMgr_print_error(streams, "in the declaration of '");
      print_node(wff, err, car(expr));
      StreamMgr_print_error(streams,
                            "' the Word width is not a positive number (from range [1..%d])\n",
                            WordNumber_max_width());
      return true;
    case TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH_DECL:
      type_checker_print_error_message(self, expr, true);
      StreamMgr_print_error(streams, "in the declaration of '");
      print_node(wff, err, car(expr));
      StreamMgr_print_error(streams,
                            "' either the address or the value width are not in range [1..%d]\n",
                            WordNumber_max_width());
      return true;
    case TC_VIOLATION_DUPLICATE_CONSTANTS:
      type_checker_print_error_message(self, expr, is_error);
      StreamMgr_print_error(streams, "duplicate constants in the enum type of variable '");
      print_node(wff, err, car(expr));
      StreamMgr_print_error(streams, "'\n");
      return is_error;
    default:
      // Only the three codes above are raised on declarations.
      type_checker_print_error_message(self, expr, true);
      StreamMgr_print_error(streams, "unexpected violation %d in a declaration\n",
                            static_cast<int>(v));
      return true;
  }
}

// Creates a fresh node, not an interned one, so the caller has to free it.
node_ptr lined_node(NodeMgr_ptr nodes, int type, node_ptr l, node_ptr r, int line)
{
  return NodeMgr_new_lined_node(nodes, type, l, r, line);
}

// Accepts widths from 1 to WordNumber_max_width(), both included. Width 0, for instance, is
// reported and gives false.
bool check_word_width(TypeChecker_ptr self, int width, node_ptr name, int line,
                      TypeCheckViolation v)
{
  if (width >= 1 && width <= WordNumber_max_width()) return true;
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(self), ENV_NODE_MGR));
  // Temporary nodes that carry the name and line to the handler. Both are freed after the call,
  // while the name still belongs to the caller.
  node_ptr num = lined_node(nodes, NUMBER, NODE_FROM_INT(width), nullptr, line);
  node_ptr report = lined_node(nodes, CONS, name, num, line);
  bool error = type_checker_viol_handler(self, v, report);
  NodeMgr_free_node(nodes, report);
  NodeMgr_free_node(nodes, num);
  return !error;
}

// A section is a chain of AND or CONS nodes, one per declaration: walked
// with a stack of its own (left part first), since a model may have tens
// of thousands of them.
bool check_section(TypeChecker_ptr self, int section, node_ptr tree)
{
  if (tree == nullptr) return true;
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(self), ENV_NODE_MGR));
  bool ok = true;
  // (node, the chain node holding it)
  std::vector<std::pair<node_ptr, node_ptr>> todo{{cdr(tree), tree}, {car(tree), tree}};
  while (!todo.empty()) {
    auto [child, parent] = todo.back();
    todo.pop_back();
    // An empty child is just the end of a chain, not a constraint.
    if (child == nullptr) continue;
    int t = node_get_type(child);
    // Conjunctions are split wherever they are reached from the top through AND or CONS, so a
    // constraint that is itself a conjunction is checked operand by operand.
    if (t == AND || t == CONS) {
      // The right part is pushed first so that the left one is popped first. The tree AND(AND(a,
      // b), c) is thus checked as a, b, c, and messages come out in that order.
      todo.emplace_back(cdr(child), child);
      todo.emplace_back(car(child), child);
    } else {
      // The current line is a global, taken from the chain node that holds the constraint and set
      // before the check so that code reading it sees this constraint's position.
      tamrix_yylineno = node_get_lineno(parent);
      // The call stands left of "&& ok" on purpose: the other way round, the first failure would
      // stop the remaining constraints from being checked and reported.
      ok = TypeChecker_is_specification_wellformed(
               self, NodeMgr_find_node(nodes, section, child, nullptr)) &&
           ok;
    }
  }
  return ok;
}

}  // namespace

// Returns a checker that has no walkers yet, so until some are registered
// type_checker_check_expression ends in its warning and the error type.
TypeChecker_ptr TypeChecker_create(SymbTable_ptr table)
{
  TypeChecker_ptr self = ALLOC(struct TypeChecker_TAG, 1);
  master_node_walker_init(MASTER_NODE_WALKER(self), SymbTable_get_environment(table));
  OBJECT(self)->finalize = type_checker_finalize;
  self->memoizing_counter = 0;
  self->symbol_table = table;
  self->expression2type = new_assoc_short_chains(ASSOC_HASH_SIZE);
  // Starting at false costs one needless clear at most; a wrong true would leave stale types in
  // place.
  self->memoizing_clean = false;
  self->replicating = 0;
  // The checker passes itself as the trigger argument, which type_checker_remove_symbol_trigger
  // casts back.
  SymbTable_add_trigger(table, type_checker_remove_symbol_trigger, ST_TRIGGER_SYMBOL_REDECLARE,
                        self, false);
  return self;
}

TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr table)
{
  TypeChecker_ptr self = TypeChecker_create(table);
  TamrixEnv_ptr env = SymbTable_get_environment(table);
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), NODE_WALKER(CheckerCore_create(env)));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self),
                                   NODE_WALKER(CheckerStatement_create(env)));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), NODE_WALKER(CheckerPsl_create(env)));
  return self;
}

// The cleanup proper is type_checker_finalize, installed as the object's finalize hook at
// creation.
void TypeChecker_destroy(TypeChecker_ptr self) { Object_destroy(OBJECT(self), nullptr); }

SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self) { return self->symbol_table; }

// Tries the memo and otherwise runs the checkers. The result is not stored here, and the counter
// is left as it is, so with memoising off the type is computed anew on each call.
SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr expr,
                                             node_ptr context)
{
  SymbType_ptr res = tc_lookup_expr_type(self, type_checker_make_key(self, expr, context));
  if (res != nullptr) return res;
  return type_checker_check_expression(self, expr, context);
}

// True also for an expression memoised with the error type. While memoising is off the answer is
// false even if an entry exists.
bool TypeChecker_is_expression_type_checked(TypeChecker_ptr self, node_ptr expr, node_ptr context)
{
  return tc_lookup_expr_type(self, type_checker_make_key(self, expr, context)) != nullptr;
}

// Checks an expression without context. A memoised answer is returned at once, without running the
// checkers.
bool TypeChecker_is_specification_wellformed(TypeChecker_ptr self, node_ptr expr)
{
  // Without this reset, a counter left above zero would make the lookup below miss.
  self->memoizing_counter = 0;
  SymbType_ptr memo = tc_lookup_expr_type(self, expr);
  if (memo != nullptr) return !SymbType_is_error(memo);
  SymbType_ptr res = type_checker_check_expression(self, expr, nullptr);
  if (!SymbType_is_error(res)) return true;
  // Emptying the memo removes error types stored during the failed check, so checking the same
  // expression again runs the checkers and prints the messages anew.
  clear_memo(self);
  self->memoizing_counter = 0;
  return false;
}

// Differs from the specification check in taking a context, accepting a null expression as well
// formed, and not looking at the memo before it starts the checkers.
bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr expr, node_ptr context)
{
  self->memoizing_counter = 0;
  if (expr == nullptr) return true;
  SymbType_ptr res = type_checker_check_expression(self, expr, context);
  if (!SymbType_is_error(res)) return true;
  clear_memo(self);
  self->memoizing_counter = 0;
  return false;
}

bool TypeChecker_is_type_wellformed(TypeChecker_ptr self, SymbType_ptr type, node_ptr name)
{
  TamrixEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_ENUM: {
      node_ptr values = SymbType_get_enum_type_values(type);
      // Counts each value against the whole list, which takes quadratic time. Values are compared
      // by node address. For {a, b, a} the first a is counted twice, and if duplicates are graded
      // as errors the result is false right there.
      for (node_ptr it = values; it != nullptr; it = cdr(it)) {
        int count = 0;
        for (node_ptr jt = values; jt != nullptr; jt = cdr(jt)) {
          if (car(jt) == car(it)) ++count;
        }
        if (count < 2) continue;
        node_ptr report =
            lined_node(nodes, CONS, name, values, values != nullptr ? node_get_lineno(values) : 0);
        bool error = type_checker_viol_handler(self, TC_VIOLATION_DUPLICATE_CONSTANTS, report);
        NodeMgr_free_node(nodes, report);
        if (error) return false;
      }
      return true;
    }
    case SYMB_TYPE_BOOLEAN:
    case SYMB_TYPE_INTEGER:
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_ARRAY:
    case SYMB_TYPE_INTARRAY:
      return true;
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD:
      return check_word_width(self, SymbType_get_word_width(type), name,
                              SymbType_get_word_line_number(type),
                              TC_VIOLATION_INCORRECT_WORD_WIDTH);
    case SYMB_TYPE_WORDARRAY:
      return check_word_width(self, SymbType_get_wordarray_awidth(type), name, 0,
                              TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH_DECL);
    // Precondition on callers: tags such as the set, string, statement or error types must not be
    // passed as the type of a declaration.
    default:
      error_unreachable_code();
  }
}

// Checks the variables' types first and the defines second.
bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(self), ENV_NODE_MGR));
  bool ok = true;
  SymbLayerIterator iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    node_ptr name = SymbLayer_iter_get_symbol(layer, &iter);
    // The check comes before "&& ok" so that a bad variable does not hide the ones after it.
    ok = TypeChecker_is_type_wellformed(self, SymbTable_get_var_type(self->symbol_table, name),
                                        name) &&
         ok;
  }
  // Defines may refer to the variables, so checking them over badly declared types would only pile
  // up follow-on errors.
  if (!ok) return false;
  for (SymbLayer_gen_iter(layer, &iter, STT_DEFINE | STT_ARRAY_DEFINE);
       !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    node_ptr name = SymbLayer_iter_get_symbol(layer, &iter);
    // The DEFINE wrapper is interned, so the same name gives the same node and a later check can
    // find the memoised answer.
    ok = TypeChecker_is_specification_wellformed(self,
                                                 NodeMgr_find_node(nodes, DEFINE, name, nullptr)) &&
         ok;
  }
  return ok;
}

// Checks the six constraint sections and returns true only if all pass; an absent section counts
// as correct.
bool TypeChecker_check_constrains(TypeChecker_ptr self, node_ptr init, node_ptr trans,
                                  node_ptr invar, node_ptr assign, node_ptr justice,
                                  node_ptr compassion)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(self), ENV_NODE_MGR));
  // Runs parallel to trees below: entry i names the node type that wraps each constraint of tree
  // i, so TRANS at 1 goes with trans. A new section needs both arrays and the loop bound changed.
  const int sections[] = {INIT, TRANS, INVAR, ASSIGN, JUSTICE, COMPASSION};
  node_ptr trees[] = {init, trans, invar, assign, justice, compassion};
  bool ok = true;
  for (int i = 0; i < 6; ++i) {
    node_ptr tree = trees[i];
    if (tree == nullptr) continue;
    int t = node_get_type(tree);
    if (t == AND || t == CONS) {
      ok = check_section(self, sections[i], tree) && ok;
    } else {
      // A section that is one constraint, not a tree of them.
      ok = TypeChecker_is_specification_wellformed(
               self, NodeMgr_find_node(nodes, sections[i], tree, nullptr)) &&
           ok;
    }
  }
  if (ok) log_verbose(self, 3, "Successful type-checking of the module constrains\n");
  return ok;
}

// Dispatches to the first walker in list order that can handle the expression, so where two would
// accept it, the order decides. It does not consult the memo itself.
SymbType_ptr type_checker_check_expression(TypeChecker_ptr self, node_ptr expr, node_ptr context)
{
  TamrixEnv_ptr env = env_of(self);
  NodeList_ptr walkers = MASTER_NODE_WALKER(self)->walkers;
  for (ListIter_ptr it = NodeList_get_first_iter(walkers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    NodeWalker_ptr w = NODE_WALKER(NodeList_get_elem_at(walkers, it));
    if (NodeWalker_can_handle(w, expr)) return CheckerBase_check_expr(CHECKER_BASE(w), expr, context);
  }
  StreamMgr_ptr streams = streams_of(self);
  FILE *err = StreamMgr_get_error_stream(streams);
  // Worded as a warning, yet the error type returned below makes the well-formedness functions
  // fail. The expression is printed twice, by two different printers.
  StreamMgr_print_error(streams, "Warning: no compatible checker found for expression:\n");
  print_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), err, expr);
  StreamMgr_print_error(streams, "\n");
  print_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_SEXP_PRINTER)), err, expr);
  return SymbTablePkg_error_type(env);
}

// With memoising off it reports a miss without searching, so null does not prove that no entry
// exists.
SymbType_ptr tc_lookup_expr_type(TypeChecker_ptr self, node_ptr key)
{
  if (self->memoizing_counter != 0) return nullptr;
  return SYMB_TYPE(find_assoc(self->expression2type, key));
}

// Returns the type whether or not it was stored, so a caller can compute, record and return in one
// statement.
SymbType_ptr tc_set_expression_type(TypeChecker_ptr self, node_ptr key, SymbType_ptr type)
{
  if (self->memoizing_counter == 0) {
    insert_assoc(self->expression2type, key, type);
    // Must accompany the insertion: with the flag still true, clear_memo would skip this entry and
    // leave an outdated type behind.
    self->memoizing_clean = false;
  }
  return type;
}

// Calls nest. After two disabling calls, one enabling call brings the counter from 2 to 1 and
// memoising stays off; an extra enabling call at zero has no effect.
void type_checker_enable_memoizing(TypeChecker_ptr self, bool enabled)
{
  if (enabled) {
    if (self->memoizing_counter > 0) self->memoizing_counter -= 1;
  } else {
    self->memoizing_counter += 1;
  }
}

// While at least one replication is open, the redeclare trigger still empties the memo but leaves
// the counter alone.
void type_checker_begin_replication(TypeChecker_ptr self) { self->replicating += 1; }
void type_checker_end_replication(TypeChecker_ptr self)
{
  if (self->replicating > 0) self->replicating -= 1;
}
int type_checker_get_memoizing_counter(TypeChecker_ptr self) { return self->memoizing_counter; }
// Overwrites the depth outright, so a value read earlier with the getter can be put back whatever
// enabling and disabling happened in between.
void type_checker_set_memoizing_counter(TypeChecker_ptr self, int counter)
{
  self->memoizing_counter = counter;
}

// Returns 2 for an error, 1 for a warning and 0 for silence. A TC_VIOLATION_TYPE_BACK_COMP is 2
// without backward compatibility; with it, the result is 1 or 0 depending on the type-warning
// option. Duplicate constants follow the same path only if the last argument is true, and are
// errors otherwise.
int type_checker_grade_violation(TypeChecker_ptr self, TypeCheckViolation v, bool dup_is_back_comp)
{
  OptsHandler_ptr opts = opts_of(self);
  bool back = v == TC_VIOLATION_TYPE_BACK_COMP ||
              (dup_is_back_comp && v == TC_VIOLATION_DUPLICATE_CONSTANTS);
  if (back && !opt_backward_comp(opts)) return 2;
  if (back || v == TC_VIOLATION_TYPE_WARNING) {
    return opt_type_checking_warning_on(opts) ? 1 : 0;
  }
  return 2;
}

void type_checker_print_error_message(TypeChecker_ptr self, node_ptr expr, bool is_error)
{
  StreamMgr_ptr streams = streams_of(self);
  StreamMgr_print_error(streams, is_error ? "\nTYPE ERROR " : "\nTYPE WARNING ");
  const char *file = get_input_file(opts_of(self));
  StreamMgr_print_error(streams, "file %s", file != nullptr ? file : "stdin");
  if (expr != nullptr && node_get_lineno(expr) != 0) {
    StreamMgr_print_error(streams, ": line %d", node_get_lineno(expr));
  }
  StreamMgr_print_error(streams, " : ");
}

// Without a context the expression is its own key, which is why the specification check can look
// it up directly. Otherwise the pair is interned, so equal pairs give the same node address.
node_ptr type_checker_make_key(TypeChecker_ptr self, node_ptr expr, node_ptr context)
{
  if (context == nullptr) return expr;
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(self), ENV_NODE_MGR));
  return NodeMgr_find_node(nodes, CONTEXT, context, expr);
}
