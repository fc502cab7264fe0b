// Counter acceleration on the module hierarchy. A big step (input
// do_big_step) adds the input big_step_value to every enabled counter at
// once, freezes every other state variable, and is allowed only while
// every enabled counter stays below its limit: runs of the accelerated
// model are runs of the original with stretches of counting skipped.
#include "addons/hrc/acceleration/counter_acceleration.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "addons/hrc/acceleration/Counter.h"
#include "addons/hrc/acceleration/Counter_private.h"
#include "addons/hrc/localize/hrcLocalize.h"
#include "addons/hrc/localize/mcInvarLocal.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/hrcPrefixUtils.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_arith.h"
#include "core/node/node_errors.h"

namespace {

// The accessors below look the managers up in the environment on every call, so nothing here keeps
// a manager of its own. The key and the type cast to must agree.
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
SymbTable_ptr st_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }
MasterPrinter_ptr wff_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// The word number is kept in the left field of the node, cast to a node pointer. The value has to
// fit in width bits, and the width has to match the expression the constant is combined with.
node_ptr uword(TamrixEnv_ptr env, uint64_t value, int width)
{
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  return NodeMgr_find_node(nodes_of(env), NUMBER_UNSIGNED_WORD,
                           reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, value, width)), nullptr);
}

// The text from sprint_node is copied and then freed here. A null node gives an empty string,
// which process relies on for the root, whose instance name it passes as null.
std::string printed(TamrixEnv_ptr env, node_ptr n)
{
  if (n == nullptr) return std::string();
  char *s = sprint_node(wff_of(env), n);
  std::string out = s != nullptr ? s : "";
  free(s);
  return out;
}

// A property name of any length: prefix and the printed expression.
node_ptr prop_name(TamrixEnv_ptr env, const char *prefix, node_ptr expr)
{
  return sym_intern(env, (std::string(prefix) + printed(env, expr)).c_str());
}

// What one acceleration run shares during its recursive walk. The identifier is borrowed: the
// caller creates it, and it must outlive the walk because process reads counters from it and
// stores their enabled defines in it.
struct Accelerator {
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  CounterIdentifier_ptr ids;
  // Width of big_step_value. It must be at least the width of every counter, since process extends
  // by bw - w and selects bits w - 1 to 0.
  int bw;
  std::map<node_ptr, int> copies;  // module name -> copies made so far

  node_ptr mk(int t, node_ptr l, node_ptr r = nullptr) const { return NodeMgr_find_node(nodes, t, l, r); }
  node_ptr atom(const char *s) const { return sym_intern(env, s); }
  node_ptr do_big_step() const { return atom("do_big_step"); }
  node_ptr big_step_value() const { return atom("big_step_value"); }
  // Fills the else branch of the last CASE in each chain that process builds. The condition before
  // it is TRUE, so evaluation does not get this far.
  node_ptr failure() const
  {
    return ErrorMgr_failure_make(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), "Error in case",
                                 static_cast<FailureKind>(1), 1);
  }

  void process(HrcNode_ptr p, HrcNode_ptr q, node_ptr context);
};

// Rewrites one instance: p is the source node and is read, q is its copy and receives the
// additions. The steps are ordered: enabled defines first, then the constraints and next()
// assignments that use their names, then the children. The context is the instance path above p,
// null for the root.
void Accelerator::process(HrcNode_ptr p, HrcNode_ptr q, node_ptr context)
{
  // The root declares the two names as input variables, so it gets no parameters. Each other
  // instance takes them as formals and is given actuals of the same names, which hands the inputs
  // down one level at a time. Formals and actuals are added in the same order so that they pair
  // up.
  if (HrcNode_get_parent(p) != nullptr) {
    HrcNode_add_formal_parameter(q, NodeMgr_cons(nodes, do_big_step(), nullptr));
    HrcNode_add_formal_parameter(q, NodeMgr_cons(nodes, big_step_value(), nullptr));
    HrcNode_add_actual_parameter(q, NodeMgr_cons(nodes, do_big_step(), nullptr));
    HrcNode_add_actual_parameter(q, NodeMgr_cons(nodes, big_step_value(), nullptr));
  }
  // During a big step every other state variable keeps its value.
  node_ptr frozen = nullptr;
  for (Oiter it = HrcNode_get_state_variables_iter(p); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr decl = static_cast<node_ptr>(Oiter_element(it));
    // Counters must stay out of the frozen set: next(c) = c would contradict the advance that
    // their own assignments make in a big step.
    if (CounterIdentifier_is_var_counter(ids, decl)) continue;
    node_ptr v = car(decl);
    node_ptr eq = mk(EQUAL, mk(NEXT, v), v);
    frozen = frozen == nullptr ? eq : mk(AND, eq, frozen);
  }
  // An instance without other state variables leaves frozen null and needs no constraint.
  if (frozen != nullptr) HrcNode_add_trans_expr(q, mk(IMPLIES, do_big_step(), frozen));

  const std::vector<Counter_ptr> &counters = counter_identifier_node_counters(ids, p);
  node_ptr instance = HrcNode_get_parent(p) == nullptr ? nullptr : HrcNode_get_flattened_instance_name(p);
  // The enabled condition gets a name because the constraints and the new assignment both refer to
  // it. A counter counter_t in instance a.b gives enabled_a_b_counter_t.
  for (Counter_ptr c : counters) {
    std::string name = "enabled_" + printed(env, instance) + "_" + printed(env, car(Counter_get_value_symbol(c)));
    // Dots and quotes come from the printed instance path and would not form a plain identifier.
    for (char &ch : name)
      if (ch == '.' || ch == '"') ch = '_';
    node_ptr e = atom(name.c_str());
    Counter_set_enabled_expression_define(c, e);
    HrcNode_add_define(q, NodeMgr_cons(nodes, e, Counter_get_enabled_expression(c)));
  }
  for (Counter_ptr c : counters) {
    node_ptr v = car(Counter_get_value_symbol(c));
    node_ptr limit = Counter_get_limit_value_constant(c);
    node_ptr e = Counter_get_enabled_expression_define(c);
    const int w = Counter_get_limit_value_width(c);
    node_ptr below = mk(LT, v, limit);
    HrcNode_add_trans_expr(q, mk(IMPLIES, do_big_step(), mk(OR, e, below)));
    // The distance still to go, computed in the width of the counter and then widened, since both
    // sides of the comparison with big_step_value must have the same width.
    node_ptr room = mk(MINUS, limit, v);
    // bw is the widest counter's width, so the extension is never negative.
    if (bw > w) room = mk(EXTEND, room, ExprMgr_number(exprs, bw - w));
    // The comparison is strict, so a big step stops short of the limit and an ordinary step takes
    // the counter there. With limit 10 and value 3 the room is 7, big_step_value is at most 6 and
    // the counter reaches at most 9. With several enabled counters the smallest room decides. Room
    // is at least 1 here, so the value 0 stays possible and ordinary steps are not blocked.
    HrcNode_add_trans_expr(q, mk(IMPLIES, mk(AND, e, below), mk(LT, big_step_value(), room)));
    HrcNode_add_invar_expr(q, mk(LE, v, limit));
  }
  // The counters' next() assignments take the big step.
  Olist_ptr next_list = Olist_create();
  for (Oiter it = HrcNode_get_next_assign_exprs_iter(p); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr a = static_cast<node_ptr>(Oiter_element(it));
    Counter_ptr owner = nullptr;
    // An assignment belongs to a counter when it is the very entry recorded at identification; the
    // comparison is by pointer, not by content.
    for (Counter_ptr c : counters)
      if (Counter_get_next_constraint(c) != nullptr && car(Counter_get_next_constraint(c)) == a) owner = c;
    if (owner == nullptr) {
      // Assignments of other variables are carried over unchanged, with their line numbers,
      // because the list built here replaces the whole list of q.
      Olist_append(next_list, NodeMgr_new_lined_node(nodes, node_get_type(a), car(a), cdr(a), node_get_lineno(a)));
      continue;
    }
    node_ptr v = car(Counter_get_value_symbol(owner));
    const int w = Counter_get_limit_value_width(owner);
    node_ptr limit = Counter_get_limit_value_constant(owner);
    node_ptr e = Counter_get_enabled_expression_define(owner);
    // The sum needs operands of the counter's width, so the low w bits are taken. For an enabled
    // counter below its limit this loses nothing: the constraint above keeps big_step_value under
    // the room, which fits in w bits.
    node_ptr low_bits = mk(BIT_SELECTION, big_step_value(), mk(COLON, ExprMgr_number(exprs, w - 1), ExprMgr_number(exprs, 0)));
    node_ptr step = mk(CASE, mk(COLON, do_big_step(), mk(PLUS, v, low_bits)),
                       mk(CASE, mk(COLON, mk(TRUE, nullptr), mk(PLUS, v, Counter_get_word_one(owner))), failure()));
    // Tested in order: not enabled gives 0, below the limit gives the step, otherwise the limit is
    // held. With limit 10 and value 3, an ordinary step gives 4, a big step of 5 gives 8, and a
    // disabled counter gives 0.
    node_ptr rhs = mk(CASE, mk(COLON, mk(NOT, e), Counter_get_word_zero(owner)),
                      mk(CASE, mk(COLON, mk(LT, v, limit), step), mk(CASE, mk(COLON, mk(TRUE, nullptr), limit), failure())));
    Olist_append(next_list, NodeMgr_new_lined_node(nodes, node_get_type(a), car(a), rhs, node_get_lineno(a)));
  }
  HrcNode_replace_next_assign_exprs(q, next_list);

  std::vector<HrcNode_ptr> kids;
  Slist_ptr children = HrcNode_get_child_hrc_nodes(p);
  for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) kids.push_back(HRC_NODE(Siter_element(it)));
  std::reverse(kids.begin(), kids.end());  // in the order they were added
  node_ptr child_context = mk(DOT, context, HrcNode_get_instance_name(p));
  std::vector<std::pair<HrcNode_ptr, HrcNode_ptr>> done;
  for (HrcNode_ptr child : kids) {
    // The count is kept per module name over the whole walk, not per parent. A module instantiated
    // as a and then as b gives a_0 and b_1.
    int &k = copies[HrcNode_get_name(child)];
    std::string a = printed(env, HrcNode_get_instance_name(child)) + "_" + std::to_string(k++);
    node_ptr n = mk(DOT, context, atom(a.c_str()));
    // Each instance needs a module of its own, since the defines and constraints added to it
    // depend on that instance.
    HrcNode_ptr copy = HrcNode_copy_rename(child, hrc_prefix_utils_assign_module_name(child, n));
    done.emplace_back(child, copy);
  }
  // Linked in the order added, as the source's children were.
  for (auto &entry : done) HrcNode_link_nodes(q, entry.second);
  // Descends once all siblings are linked, pairing each source child with its copy so that
  // counters are looked up on the source node.
  for (auto &[child, copy] : done) process(child, copy, child_context);
}

// Builds the model for checking the counters, without acceleration. The properties of the source
// are dropped from each copy, leaving the three per counter added here: the start value, the step
// and the bounds.
void add_props_rec(TamrixEnv_ptr env, CounterIdentifier_ptr ids, HrcNode_ptr p, HrcNode_ptr q)
{
  NodeMgr_ptr nodes = nodes_of(env);
  ExprMgr_ptr exprs = exprs_of(env);
  HrcNode_replace_ctl_properties(q, nullptr);
  HrcNode_replace_ltl_properties(q, nullptr);
  HrcNode_replace_invar_properties(q, nullptr);
  HrcNode_replace_compute_properties(q, nullptr);
  HrcNode_replace_psl_properties(q, nullptr);
  for (Counter_ptr c : counter_identifier_node_counters(ids, p)) {
    node_ptr v = car(Counter_get_value_symbol(c));
    node_ptr zero = Counter_get_word_zero(c);
    // A CTL formula without temporal operators is judged in the initial states, which is just what
    // the start value needs.
    HrcNode_add_ctl_property_expr(
        q, NodeMgr_find_node(nodes, SPEC, ExprMgr_equal(exprs, v, zero, nullptr), prop_name(env, "Init_zero_check_for_", v)));
    // Compares next(v) with the canonical right side, so a counter that steps by another amount or
    // resets differently makes this invariant fail.
    HrcNode_add_invar_property_expr(
        q, NodeMgr_find_node(nodes, INVARSPEC,
                             ExprMgr_equal(exprs, NodeMgr_find_node(nodes, NEXT, v, nullptr), Counter_get_canonical_next_constraint(c),
                                           nullptr),
                             prop_name(env, "Increment_check_for_", v)));
    HrcNode_add_invar_property_expr(
        q, NodeMgr_find_node(nodes, INVARSPEC,
                             ExprMgr_and(exprs, ExprMgr_ge(exprs, v, zero, nullptr),
                                         ExprMgr_le(exprs, v, Counter_get_limit_expression(c), nullptr)),
                             prop_name(env, "Bound_check_for_", v)));
  }
  std::vector<HrcNode_ptr> kids;
  Slist_ptr children = HrcNode_get_child_hrc_nodes(p);
  for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) kids.push_back(HRC_NODE(Siter_element(it)));
  // kids is top first, so the first added is last.
  std::vector<std::pair<HrcNode_ptr, HrcNode_ptr>> done;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    HrcNode_ptr copy = HrcNode_copy(*it);
    HrcNode_link_nodes(q, copy);
    done.emplace_back(*it, copy);
  }
  for (auto &[child, copy] : done) add_props_rec(env, ids, child, copy);
}

// The largest reachable value of the counter, bit by bit from the most
// significant one: bit n is 0 when no reachable state has the bits found so
// far and bit n set.
node_ptr synthesize_limit(TamrixEnv_ptr env, node_ptr v)
{
  NodeMgr_ptr nodes = nodes_of(env);
  ExprMgr_ptr exprs = exprs_of(env);
  SymbTable_ptr st = st_of(env);
  node_ptr name = CompileFlatten_concat_contexts(env, nullptr, v);
  SymbType_ptr type = SymbTable_is_symbol_var(st, name) ? SymbTable_get_var_type(st, name) : nullptr;
  // A name that is not a variable leaves type null. The code below reads type without a test, so
  // it depends on this report not returning.
  if (type == nullptr || !SymbType_is_word(type))
    ErrorMgr_rpterr_node(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), name,
                         "Cannot synthesize the limit of a variable that is not a word: ");
  const int w = SymbType_get_word_width(type);
  // Conjunction of the bits found to be 1 so far. It starts as true, so the first query is about
  // the top bit alone.
  node_ptr guard = ExprMgr_true(exprs);
  uint64_t limit = 0;
  Set_t symbols = Set_MakeSingleton(name);
  struct Release {
    Set_t s;
    ~Release() { Set_ReleaseSet(s); }
  } release{symbols};
  // With reachable values 0 to 10 in 4 bits: bit 3 can be set, bit 2 cannot together with bit 3,
  // bit 1 can, bit 0 cannot together with both. The result is 1010, which is 10. One check is run
  // per bit.
  for (int n = w - 1; n >= 0; --n) {
    node_ptr bit = NodeMgr_find_node(nodes, BIT, name, NODE_FROM_INT(n));
    node_ptr formula = NodeMgr_find_node(nodes, CONTEXT, nullptr, ExprMgr_implies(exprs, guard, ExprMgr_not(exprs, bit)));
    Prop_ptr prop = Prop_create_partial(env, formula, Prop_Invar);
    struct PropRelease {
      Prop_ptr p;
      ~PropRelease() { Prop_destroy(p); }
    } prop_release{prop};
    Mc_CheckLocalizedInvarOverSet(env, prop, true, symbols, true);
    // Any verdict other than true counts the bit as set, so an undecided check cannot lower the
    // result.
    if (Prop_get_status(prop) != Prop_True) {
      limit |= uint64_t{1} << n;
      guard = ExprMgr_and(exprs, guard, bit);
    }
  }
  return uword(env, limit, w);
}

}  // namespace

void HrcCounterAccOpts_init(HrcCounterAccOpts *opts) { *opts = HrcCounterAccOpts{false, false, false, false, false, false}; }

// Runs in stages, any of which may end the work: optional synthesis, identification, the usage
// check, then either the model with verification properties or the accelerated one.
HrcNode_ptr Hrc_acceleration_accelerate_model(TamrixEnv_ptr env, HrcNode_ptr root, const char *prefix, Set_t names,
                                              Set_t *pairs_out, HrcCounterAccOpts *opts)
{
  NodeMgr_ptr nodes = nodes_of(env);
  ExprMgr_ptr exprs = exprs_of(env);
  Set_t synthesized = nullptr;
  // Holds the address of the pointer, not the set, so that clearing synthesized hands the set over
  // without it being released here.
  struct ReleasePairs {
    Set_t *s;
    ~ReleasePairs()
    {
      if (*s != nullptr) Set_ReleaseSet(*s);
    }
  } release_pairs{&synthesized};
  if (opts->synthesize) {
    synthesized = Set_MakeEmpty();
    SET_FOREACH(names, it) {
      node_ptr v = Set_GetMember(names, it);
      node_ptr limit = synthesize_limit(env, v);
      OptsHandler_ptr o = static_cast<OptsHandler_ptr>(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
      if (opt_verbose_level_gt(o, 1))
        Logger_nlog(static_cast<Logger_ptr>(TamrixEnv_get_value(env, ENV_LOGGER)), wff_of(env), "Synthetized limit for %N : %N\n", v, limit);
      synthesized = Set_AddMember(synthesized, NodeMgr_find_node(nodes, CONS, v, limit));
    }
    if (opts->print_pairs) {
      *pairs_out = synthesized;
      synthesized = nullptr;
      return nullptr;
    }
    // The names are now (name . limit) pairs, and identification has to read them as such.
    opts->use_limits = true;
    names = synthesized;
  }
  CounterIdentifier_ptr ids = CounterIdentifier_create(env, root, prefix);
  struct ReleaseIds {
    CounterIdentifier_ptr i;
    ~ReleaseIds() { CounterIdentifier_destroy(i); }
  } release_ids{ids};
  CounterIdentifier_identify_counters(ids, names, opts->use_limits);
  // Both early exits come before the copy is made, so there is no hierarchy to release.
  if (CounterIdentifier_is_empty(ids)) return nullptr;
  if (opts->check_usage && CounterIdentifier_check_counters_usage(ids)) return nullptr;
  HrcNode_ptr copy = HrcNode_copy(root);
  if (opts->verification_props) {
    add_props_rec(env, ids, root, copy);
    return copy;
  }
  CounterIdentifier_compute_big_step_value(ids);
  // The counter with the largest limit need not be the widest. An 8-bit counter with limit 200
  // beside a 16-bit one with limit 100 gives widths 8 and 16, and 16 is taken.
  const int bw = std::max(CounterIdentifier_get_big_step_width(ids), CounterIdentifier_get_max_counter_width(ids));
  Accelerator acc{env, nodes, exprs, ids, bw, {}};
  node_ptr word_type = NodeMgr_find_node(nodes, UNSIGNED_WORD, ExprMgr_number(exprs, bw), nullptr);
  HrcNode_add_input_variable(copy, NodeMgr_cons(nodes, acc.do_big_step(), NodeMgr_find_node(nodes, BOOLEAN, nullptr, nullptr)));
  HrcNode_add_input_variable(copy, NodeMgr_cons(nodes, acc.big_step_value(), word_type));
  node_ptr one = uword(env, 1, bw);
  // A big step adds at least 2, so it differs from an ordinary step. If bw is 1 no value exceeds
  // 1, and do_big_step cannot be true.
  HrcNode_add_trans_expr(copy, acc.mk(IMPLIES, acc.do_big_step(), acc.mk(GT, acc.big_step_value(), one)));
  if (opts->usefulness_prop) {
    // If this formula holds, the constraint above rules out do_big_step in every reachable step.
    node_ptr formula = acc.mk(G, acc.mk(NOT, acc.mk(GT, acc.big_step_value(), one)));
    HrcNode_add_ltl_property_expr(copy, NodeMgr_find_node(nodes, LTLSPEC, formula, sym_intern(env, "Counter_acceleration_is_useless")));
  }
  acc.process(root, copy, nullptr);
  return copy;
}

int read_variable_file(TamrixEnv_ptr env, const char *file_name, Set_t *set)
{
  FILE *f = std::fopen(file_name, "r");
  if (f == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open variable file \"%s\".\n", file_name);
    return 1;
  }
  struct Close {
    FILE *f;
    ~Close() { std::fclose(f); }
  } close{f};
  // The names come as a set of their own, which is merged into the caller's set and then released.
  Set_t names = hrc_localize_read_names(env, f);
  *set = Set_Union(*set, names);
  Set_ReleaseSet(names);
  return 0;
}

int read_variable_list_file(TamrixEnv_ptr env, const char *file_name, Set_t *set)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *f = std::fopen(file_name, "r");
  if (f == nullptr) {
    StreamMgr_print_error(streams, "Unable to open variable file \"%s\".\n", file_name);
    return 1;
  }
  // Opened just to report a file that cannot be read separately from a syntax error; the parser
  // below opens it again by name.
  std::fclose(f);
  node_ptr parsed = nullptr;
  if (Parser_ReadCmdFromFile(env, file_name, &parsed) != 0 || parsed == nullptr) {
    StreamMgr_print_error(streams, "Parsing error: expected a well formed expression.\n");
    return 1;
  }
  // The parser may wrap the expression in SIMPWFF and then in CONTEXT; both are peeled off to
  // reach the conjunction.
  node_ptr expr = node_get_type(parsed) == SIMPWFF ? car(parsed) : parsed;
  if (expr != nullptr && node_get_type(expr) == CONTEXT) expr = cdr(expr);
  if (expr == nullptr) {
    StreamMgr_print_error(streams, "Parsing error: expected a well formed expression.\n");
    return 1;
  }
  // Left side first, as the pairs are written.
  std::vector<node_ptr> work{expr};
  // The right side is pushed first so that the left is popped first: (a <= 1 & b <= 2) & c <= 3 is
  // read as a, b, c. The explicit stack keeps a long list from nesting calls.
  while (!work.empty()) {
    node_ptr e = work.back();
    work.pop_back();
    if (e != nullptr && node_get_type(e) == AND) {
      work.push_back(cdr(e));
      work.push_back(car(e));
    }
    else if (e != nullptr && node_get_type(e) == LE) {
      *set = Set_AddMember(*set, NodeMgr_find_node(nodes_of(env), CONS, car(e), cdr(e)));
    }
    else {
      // Terms other than & and <= are refused. Pairs read before the bad term are already in the
      // set.
      StreamMgr_print_error(streams, "Error while parsing your list, please check your syntax!\n");
      return 1;
    }
  }
  return 0;
}

int Hrc_acceleration_print_pairs(TamrixEnv_ptr env, Set_t pairs, FILE *file)
{
  NodeMgr_ptr nodes = nodes_of(env);
  node_ptr expr = nullptr;
  SET_FOREACH(pairs, it) {
    node_ptr p = Set_GetMember(pairs, it);
    node_ptr le = NodeMgr_find_node(nodes, LE, car(p), cdr(p));
    // Each new pair goes to the left, so the last one visited is printed first.
    // read_variable_list_file accepts any order.
    expr = expr == nullptr ? le : NodeMgr_find_node(nodes, AND, le, expr);
  }
  FILE *out = file != nullptr ? file : StreamMgr_get_output_stream(streams_of(env));
  std::fputs("SIMPWFF ", out);
  // An empty set prints the keyword alone, which the list reader does not take as a list.
  if (expr != nullptr) print_node(wff_of(env), out, expr);
  std::fputs("\n", out);
  return 0;
}
