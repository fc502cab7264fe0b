// Fault dependencies of temporal formulas: witnesses are searched one at a
// time, each ending in a state of its loop where no cut set found so far
// holds; the failures true in that last state give the next cut set, and
// the cut sets are minimised once at the end.
#include "addons/sa/saLtl.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "addons/sa/saInt.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/bdd.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/mc/mcCtl.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceUtils.h"
#include "core/trace/eval/BaseEvaluator.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/w2w.h"
#include "zolv/api/zolvane.h"

namespace {

// These accessors look the object up in env at each call. A pointer kept from one of them goes
// stale when its package is quit and started again, which matters in ComputeFaultsDeps_HBMC.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
BddEnc_ptr bdd_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }
TraceMgr_ptr traces_of(TamrixEnv_ptr env) { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

using Bdd = SaBdd;

bool quiet(TamrixEnv_ptr env) { return get_verbose_level(opts_of(env)) == 0; }
// Progress marks appear only at verbose level 0, where they form one line such as [++] for two
// witnesses. Higher levels print messages of their own, which the marks would break up. The flush
// shows each mark at once, during a search that may take long.
void mark(TamrixEnv_ptr env, const char *s)
{
  if (quiet(env)) {
    StreamMgr_print_output(streams_of(env), "%s", s);
    StreamMgr_flush_streams(streams_of(env));
  }
}

bool is_identifier(node_ptr n) { return n != nullptr && (node_get_type(n) == ATOM || node_get_type(n) == DOT); }

// The test sees the printed name of the identifier, not the node, and a null test accepts every
// identifier. The printed string belongs to this function and is freed after the test, so a test
// must not keep the pointer.
bool passes(TamrixEnv_ptr env, node_ptr id, SaFailureTest test)
{
  if (test == nullptr) return true;
  char *s = sprint_node(printer_of(env), id);
  const bool r = s != nullptr && test(env, s) != 0;
  std::free(s);
  return r;
}


// Owns a property for one round of a search and destroys it on every way out of the scope. Copying
// is deleted because two holders would destroy the same property twice.
struct PropHold {
  Prop_ptr p;
  explicit PropHold(Prop_ptr q) : p(q) {}
  PropHold(const PropHold &) = delete;
  PropHold &operator=(const PropHold &) = delete;
  ~PropHold()
  {
    if (p != nullptr) Prop_destroy(p);
  }
};

// The one shape in which a failure enters a cut set, TRUE on the left. sa_cutset_of_conjunction
// reads it back, as it accepts TRUE on either side.
node_ptr equal_true(TamrixEnv_ptr env, node_ptr v)
{
  return NodeMgr_find_node(nodes_of(env), EQUAL, ExprMgr_true(exprs_of(env)), v);
}

// The result of a search: FALSE and TRUE as they are, else the DNF of the
// minimal cut sets.
node_ptr finish(TamrixEnv_ptr env, node_ptr result, SaFailureTest test)
{
  ExprMgr_ptr e = exprs_of(env);
  // The constants have no failure variables to minimise over: FALSE means that no witness was
  // found, TRUE that the formula can hold without any failure.
  if (ExprMgr_is_true(e, result) || ExprMgr_is_false(e, result)) return result;
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_of(env));
  Bdd m(dd, compute_minimal_cutsets(env, result, test));
  return construct_dnf(env, m.f);
}


// A formula that is not well typed ends the search before it starts (the
// checker prints what is wrong), never half way through.
void check_typed(TamrixEnv_ptr env, node_ptr ltl)
{
  SymbTable_ptr table = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  node_ptr spec = NodeMgr_find_node(nodes_of(env), LTLSPEC, ltl, nullptr);
  if (!TypeChecker_is_specification_wellformed(SymbTable_get_type_checker(table), spec))
    ErrorMgr_rpterr(errors_of(env), "fault dependencies: the formula is not well typed");
}

void register_evaluator(TamrixEnv_ptr env) { TraceMgr_register_evaluator(traces_of(env), BaseEvaluator_create()); }

}  // namespace

void sa_deps_check_typed(TamrixEnv_ptr env, node_ptr ltl) { check_typed(env, ltl); }

// Collects the accepted identifiers from left to right, whatever their polarity, so !a yields a.
// Duplicates stay in: a & (b | a) gives a, b, a, and a caller that needs a set must remove them.
// The output vector is appended to, not cleared.
void get_failure_variables(TamrixEnv_ptr env, node_ptr expr, std::vector<node_ptr> *out, SaFailureTest test)
{
  std::vector<node_ptr> stack{expr};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    // A DOT is taken whole as one name; going down into it would report its parts as variables of
    // their own.
    if (is_identifier(n)) {
      if (passes(env, n, test)) out->push_back(n);
      continue;
    }
    switch (node_get_type(n)) {
      // The fields of a NUMBER hold a value and not child nodes, so the walk must stop before it
      // reads car and cdr as pointers.
      case NUMBER:
      case TRUE:
      case FALSE:
        continue;
      default:
        break;
    }
    // The right child is pushed first so that the left one is popped first, which keeps the order
    // of the text.
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
}

// The failures the conjunction makes true: identifiers passing the test,
// and equalities of such an identifier with TRUE on either side.
node_ptr sa_cutset_of_conjunction(TamrixEnv_ptr env, node_ptr conj, bool future, SaFailureTest test)
{
  ExprMgr_ptr e = exprs_of(env);
  std::vector<node_ptr> found;
  // Keeps the first occurrence of each identifier, compared by pointer, so a failure that appears
  // both bare and in an equality is counted once.
  const auto add = [&](node_ptr v) {
    for (node_ptr w : found)
      if (w == v) return;
    found.push_back(v);
  };
  std::vector<node_ptr> stack{conj};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (node_get_type(n) == AND) {
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    }
    else if (node_get_type(n) == DOT || node_get_type(n) == ATOM) {
      if (passes(env, n, test)) add(n);
    }
    else if (node_get_type(n) == EQUAL) {
      node_ptr l = car(n), r = cdr(n);
      if (is_identifier(r) && ExprMgr_is_true(e, l) && passes(env, r, test))
        add(r);
      else if (is_identifier(l) && ExprMgr_is_true(e, r) && passes(env, l, test))
        add(l);
    }
  }
  node_ptr cs = ExprMgr_true(e);
  for (node_ptr v : found) {
    node_ptr eq = equal_true(env, v);
    if (future) eq = NodeMgr_find_node(nodes_of(env), F, eq, nullptr);
    cs = ExprMgr_and(e, cs, eq);
  }
  return cs;
}

// Reads the cut set from the last state of the trace only. The searches must therefore make the
// trace end in a state where no known cut set holds, or the same set would come back. The negation
// normal form brings the conjuncts to the top, where the AND walk can reach them.
node_ptr get_cutset(TamrixEnv_ptr env, Trace_ptr trace, bool future, SaFailureTest test)
{
  node_ptr last = TraceUtils_fetch_as_sexp(trace, Trace_last_iter(trace), TRACE_ITER_SF_VARS);
  return sa_cutset_of_conjunction(env, Wff2Nnf(env, last), future, test);
}

// Switches between cut sets as state formulas and cut sets as temporal ones. With strip, F (TRUE =
// a) & F (TRUE = b) becomes (TRUE = a) & (TRUE = b); without it, each bare identifier or equality
// gets an F, and parts already under F stay as they are. Constants pass through unchanged both
// ways.
node_ptr convert_cutsets(TamrixEnv_ptr env, node_ptr expr, bool strip)
{
  NodeMgr_ptr nodes = nodes_of(env);
  // Post-order over the tree, iteratively; the converted nodes by node.
  struct Frame {
    node_ptr n;
    bool under_f;
    bool expanded;
  };
  std::vector<Frame> stack{{expr, false, false}};
  std::vector<node_ptr> done;
  while (!stack.empty()) {
    Frame fr = stack.back();
    stack.pop_back();
    node_ptr n = fr.n;
    if (n == nullptr) {
      // A null child still leaves one entry on done, so that the parent can take exactly two
      // results, also when it is unary.
      done.push_back(nullptr);
      continue;
    }
    const int t = node_get_type(n);
    if (t == F) {
      if (strip) {
        // The F node itself leaves no result: its operand takes its place, and the count on done
        // stays at one per visited child.
        stack.push_back({car(n), true, false});
      }
      else {
        done.push_back(n);
      }
      continue;
    }
    // An equality is a leaf here. Going into it would put F around the identifier inside, as in
    // TRUE = F a, instead of around the whole literal.
    if (is_identifier(n) || t == EQUAL) {
      done.push_back(strip || fr.under_f ? n : NodeMgr_find_node(nodes, F, n, nullptr));
      continue;
    }
    if (t == NUMBER || t == TRUE || t == FALSE || (car(n) == nullptr && cdr(n) == nullptr)) {
      done.push_back(n);
      continue;
    }
    if (!fr.expanded) {
      // The node goes back below its children and is rebuilt once both are done. As car is popped
      // first, its result lies under that of cdr, which is why l is read from the second last
      // place.
      stack.push_back({n, fr.under_f, true});
      stack.push_back({cdr(n), fr.under_f, false});
      stack.push_back({car(n), fr.under_f, false});
      continue;
    }
    node_ptr l = done[done.size() - 2];
    node_ptr r = done.back();
    done.resize(done.size() - 2);
    done.push_back(NodeMgr_find_node(nodes, t, l, r));
  }
  return done.back();
}

// Keeps only the positive part of a cube: a & !b & c becomes a & c. A binary node that loses one
// side is replaced by the other, and one that loses both is dropped in turn. If nothing is left
// the result is TRUE, the empty cut set.
node_ptr remove_false(TamrixEnv_ptr env, node_ptr expr)
{
  NodeMgr_ptr nodes = nodes_of(env);
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  std::vector<Frame> stack{{expr, false}};
  std::vector<node_ptr> done;  // nullptr: dropped
  while (!stack.empty()) {
    Frame fr = stack.back();
    stack.pop_back();
    node_ptr n = fr.n;
    // A negation is dropped with everything under it, so the input should have its negations
    // directly on the literals, as in a cube.
    if (n == nullptr || node_get_type(n) == NOT) {
      done.push_back(nullptr);
      continue;
    }
    const int t = node_get_type(n);
    if (is_identifier(n) || t == NUMBER || t == TRUE || t == FALSE || t == EQUAL) {
      done.push_back(n);
      continue;
    }
    if (!fr.expanded) {
      stack.push_back({n, true});
      stack.push_back({cdr(n), false});
      stack.push_back({car(n), false});
      continue;
    }
    node_ptr l = done[done.size() - 2];
    node_ptr r = done.back();
    done.resize(done.size() - 2);
    // A node without a right child gives way to its operand; this test must come first, since a
    // null r would otherwise look like a dropped operand.
    if (cdr(n) == nullptr)
      done.push_back(l);
    else if (l == nullptr)
      done.push_back(r);
    else if (r == nullptr)
      done.push_back(l);
    else
      done.push_back(NodeMgr_find_node(nodes, t, l, r));
  }
  node_ptr r = done.back();
  return r != nullptr ? r : ExprMgr_true(exprs_of(env));
}

// Returns a BDD that the caller has to release; finish does so by handing it to a Bdd. The
// variables to minimise over are read from the expression itself, so a failure that does not occur
// in it plays no part.
bdd_ptr compute_minimal_cutsets(TamrixEnv_ptr env, node_ptr expr, SaFailureTest test)
{
  BddEnc_ptr enc = bdd_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::vector<node_ptr> vars;
  get_failure_variables(env, expr, &vars, test);
  // An identifier occurs once per cut set that contains it; the list passed on names each one
  // once, in the order of first occurrence.
  std::vector<node_ptr> unique;
  for (node_ptr v : vars) {
    bool seen = false;
    for (node_ptr w : unique) seen = seen || w == v;
    if (!seen) unique.push_back(v);
  }
  Bdd r(dd, BddEnc_expr_to_bdd(enc, expr, nullptr));
  return ComputeMinimalCutSets(enc, r.f, unique);
}

// Turns each minterm over the support into one disjunct and drops its negative literals. A BDD for
// (a & !b & !c) | (!a & b & c) has three support variables and two minterms, and gives a and b & c
// as disjuncts. The false BDD gives FALSE. The argument stays with the caller.
node_ptr construct_dnf(TamrixEnv_ptr env, bdd_ptr cutsets)
{
  BddEnc_ptr enc = bdd_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr e = exprs_of(env);
  Bdd support(dd, bdd_support(dd, cutsets));
  std::vector<bdd_ptr> vars;
  {
    // The support is a cube of positive variables, so following the then branch meets each of them
    // once and ends at a constant.
    bdd_ptr c = support.f;
    while (!bdd_is_true(dd, c) && !bdd_is_false(dd, c)) {
      vars.push_back(bdd_new_var_with_index(dd, bdd_index(dd, c)));
      c = bdd_then(dd, c);
    }
  }
  node_ptr result = ExprMgr_false(e);
  const int n = static_cast<int>(vars.size());
  // Counting over just the n support variables makes the count equal to the number of full terms
  // picked below. It also sizes the array, so the limit is tested before anything is allocated.
  const double count = bdd_count_minterm(dd, cutsets, n);
  if (count >= 1) {
    if (count > 1e6) ErrorMgr_rpterr(errors_of(env), "construct_dnf: too many cut sets (%g)", count);
    std::vector<bdd_ptr> cubes(static_cast<size_t>(count), nullptr);
    // A constant true BDD has an empty support and one minterm, with no variables to pick over.
    // The duplicate gives the common loop below a reference of its own to free.
    if (n == 0) {
      cubes[0] = bdd_dup(cutsets);
    }
    else if (bdd_pick_all_terms(dd, cutsets, vars.data(), n, cubes.data(), static_cast<int>(cubes.size())) != 0) {
      for (bdd_ptr v : vars) bdd_free(dd, v);
      ErrorMgr_internal_error(errors_of(env), "construct_dnf: cannot pick the cut sets");
    }
    for (bdd_ptr c : cubes) {
      // A term made only of negative literals becomes TRUE here, so the whole disjunction then
      // stands for a formula that needs no failure.
      node_ptr x = remove_false(env, BddEnc_bdd_to_expr(enc, c));
      result = ExprMgr_or(e, x, result);
      bdd_free(dd, c);
    }
  }
  for (bdd_ptr v : vars) bdd_free(dd, v);
  return result;
}

// Starts from the cut sets in known, FALSE if there are none, and returns them together with the
// new ones, minimised. Suppose the first witness ends with a and b true: the next must visit
// states without a & b infinitely often. If it ends with a alone, the exclusion grows to a, and
// when no further witness exists the result is just a.
node_ptr compute_faults_deps_DBDD_int(TamrixEnv_ptr env, node_ptr ltl, SymbTable_ptr st, node_ptr known,
                                      SaFailureTest test)
{
  (void)st;
  ExprMgr_ptr e = exprs_of(env);
  NodeMgr_ptr nodes = nodes_of(env);
  BddEnc_ptr enc = bdd_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  OptsHandler_ptr opts = opts_of(env);
  // The known cut sets as a state formula: a new witness must visit
  // infinitely often a state where none of them holds, and its trace ends
  // in such a state.
  check_typed(env, ltl);
  node_ptr r = convert_cutsets(env, known, true);
  // Two formulas grow side by side: r is the exclusion, rewritten through a BDD in each round,
  // while result keeps the plain disjunction of the cut sets for the final minimisation.
  node_ptr result = r;
  register_evaluator(env);
  mark(env, "[");
  FlatHierarchy_ptr model = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  for (;;) {
    node_ptr free_of_r = ExprMgr_not(e, r);
    node_ptr target = ExprMgr_and(
        e, ltl, NodeMgr_find_node(nodes, G, NodeMgr_find_node(nodes, F, free_of_r, nullptr), nullptr));
    // The property is the negation of the target, so a false property means that a witness exists
    // and its counterexample is that witness. While r is FALSE the added part is G F TRUE and
    // excludes nothing.
    PropHold prop{Prop_create_partial(env, ExprMgr_not(e, target), Prop_Ltl)};
    Prop_take_free_fsms(env, prop.p, true);
    // Puts the changed options back at the end of each round. The pointer starts as null and stays
    // so when the condition below does not hold, and then nothing is restored.
    struct Restore {
      TamrixEnv_ptr env;
      Bdd_elfwd_SavedOptions_ptr saved;
      ~Restore()
      {
        if (saved != nullptr) Bdd_elfwd_restore_options(env, BDD_ELFWD_OPT_ALL, saved);
      }
    } restore{env, nullptr};
    if (FlatHierarchy_get_compassion(model) == nullptr && get_oreg_justice_emptiness_bdd_algorithm(opts) == 1)
      restore.saved = Bdd_elfwd_check_set_and_save_options(env, BDD_ELFWD_OPT_ALL);
    // Declared after prop and restore, so it is destroyed before them: the checker goes first,
    // then the options are put back, and the property it was created from goes last.
    struct Check {
      Ltl_StructCheckLtlSpec_ptr c;
      ~Check() { Ltl_StructCheckLtlSpec_destroy(c); }
    } check{Ltl_StructCheckLtlSpec_create(env, prop.p)};
    Ltl_StructCheckLtlSpec_build(check.c);
    Ltl_StructCheckLtlSpec_check(check.c);
    // No witness is left outside the known cut sets, so the search is complete and the collected
    // sets can be minimised.
    if (Prop_get_status(prop.p) != Prop_False) {
      mark(env, "]\n");
      return finish(env, result, test);
    }
    // The witness is built whatever counter_examples says: the cut set is
    // read from it, never from an older trace.
    Bdd last(dd, BddEnc_expr_to_bdd(enc, free_of_r, nullptr));
    Trace_ptr trace = Ltl_StructCheckLtlSpec_build_counter_example_loop(
        check.c, SexpFsm_get_symbols_list(Prop_get_scalar_sexp_fsm(prop.p)), last.f);
    if (trace == nullptr)
      ErrorMgr_internal_error(errors_of(env), "fault dependencies: no witness loop for a failed property");
    const int index = TraceMgr_register_trace(traces_of(env), trace);
    // The index from the trace manager counts from 0, the number stored in the property from 1.
    Prop_set_trace(prop.p, index + 1);
    mark(env, "+");
    node_ptr cs = get_cutset(env, trace, false, test);
    // The end state shows no failure at all. The empty set lies inside every other cut set, so
    // further search could add nothing.
    if (ExprMgr_is_true(e, cs)) {
      mark(env, "]\n");
      return ExprMgr_true(e);
    }
    // Each round must find a new cut set, or the loop would not end.
    Bdd cs_bdd(dd, BddEnc_expr_to_bdd(enc, cs, nullptr));
    Bdd r_bdd(dd, BddEnc_expr_to_bdd(enc, r, nullptr));
    // Inclusion of the new set in r would mean that its states were already excluded. For r = a, a
    // new set a & b is included and raises the error, while b is not.
    if (bdd_leq(dd, cs_bdd.f, r_bdd.f) != 0)
      ErrorMgr_internal_error(errors_of(env), "fault dependencies: a witness ends in a known cut set");
    // Through the BDD and back: the growing exclusion stays small.
    Bdd b(dd, BddEnc_expr_to_bdd(enc, ExprMgr_or(e, r, cs), nullptr));
    r = Wff2Nnf(env, BddEnc_bdd_to_expr(enc, b.f));
    result = ExprMgr_or(e, result, cs);
  }
}

node_ptr ComputeFaultsDeps_DBDD(TamrixEnv_ptr env, node_ptr ltl, SymbTable_ptr st, SaFailureTest test)
{
  return compute_faults_deps_DBDD_int(env, ltl, st, ExprMgr_false(exprs_of(env)), test);
}

// Bounded search: each round tries the lengths 0 to bound and stops at the first satisfiable one,
// then starts again from 0 with the larger exclusion. The search ends when no length gives a
// witness, so the result covers only the witnesses within the bound, and FALSE says nothing about
// longer ones.
node_ptr ComputeFaultsDeps_DBMC(TamrixEnv_ptr env, node_ptr ltl, int bound, SymbTable_ptr st, SaFailureTest test)
{
  (void)st;
  ExprMgr_ptr e = exprs_of(env);
  OptsHandler_ptr opts = opts_of(env);
  MasterPrinter_ptr wff = printer_of(env);
  StreamMgr_ptr streams = streams_of(env);
  if (opt_verbose_level_gt(opts, 0)) StreamMgr_nprint_output(streams, wff, "ComputeFaultsDeps_DBMC: %N\n", ltl);
  check_typed(env, ltl);
  const int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  // Used only to guide the solver's branching. A failure that the formula does not mention can
  // still enter a cut set, as those are read from the trace.
  std::vector<node_ptr> failures;
  get_failure_variables(env, ltl, &failures, test);
  register_evaluator(env);
  mark(env, "[");
  node_ptr result = ExprMgr_false(e);
  // Known cut sets, as a state formula: the last state of a new witness
  // (a state of its loop) satisfies none of them.
  node_ptr known = ExprMgr_false(e);
  // One encoder serves all rounds and lengths. Each problem is asserted between a push and a pop,
  // so nothing asserted for one length remains for the next.
  struct EncHold {
    ZolvEnc_ptr enc;
    ~EncHold() { ZolvEnc_destroy(enc); }
  } hold{zolv_bmc_new_encoder(bdd_of(env))};
  ZolvEnc_ptr enc = hold.enc;
  zolv_env z = ZolvEnc_get_environment(enc);
  for (;;) {
    PropHold prop{Prop_create_partial(env, ExprMgr_not(e, ltl), Prop_Ltl)};
    Prop_take_free_fsms(env, prop.p, false);
    SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop.p);
    SymbTable_ptr timed = SexpFsm_get_symb_table(fsm);
    node_ptr nnf = Wff2Nnf(env, ltl);
    int found = -1;
    for (int i = 0; i <= bound && found < 0; ++i) {
      // The requested loop may be relative to the length, so it is turned into a position for each
      // i anew.
      const int l = Bmc_Utils_RelLoop2AbsLoop(loop, i);
      char text[16];
      // Filled for every length, as the skip warning and the final message use it too, whatever
      // the verbosity.
      Bmc_Utils_ConvertLoopFromInteger(loop, text, sizeof text);
      if (opt_verbose_level_gt(opts, 0)) {
        if (Bmc_Utils_IsNoLoopback(l))
          Logger_log(logger_of(env), "\nGenerating problem with bound %d, no loopback...\n", i);
        else if (Bmc_Utils_IsAllLoopbacks(l))
          Logger_log(logger_of(env), "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
        else if (l >= 0 && l < i)
          Logger_log(logger_of(env), "\nGenerating problem with bound %d, loopback %s...\n", i, text);
      }
      // A single loopback must go to a state before the last one, 0 to i - 1. With length 2,
      // position 1 is accepted, while position 2 or a negative one is skipped with a warning.
      if (Bmc_Utils_IsSingleLoopback(l) && (l < 0 || l >= i)) {
        StreamMgr_print_error(streams, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", i,
                              text);
        continue;
      }
      // Lassos only (a finite prefix has no last state that stays); with
      // no loopback asked for, the bounded prefix and its end.
      node_ptr problem;
      if (Bmc_Utils_IsAllLoopbacks(l)) {
        // For length 3 this joins the tableaux for loops back to 0, 1 and 2. For length 0 the loop
        // does not run and the problem stays FALSE, so no witness of that length is found.
        node_ptr lassos = ExprMgr_false(e);
        for (int k = 0; k < i; ++k) lassos = ExprMgr_or(e, lassos, ZolvBmc_Tableau_GetLtlTableau(fsm, enc, nnf, i, k));
        problem = ExprMgr_and(e, lassos, ZolvBmc_Model_GetPathWithInit(enc, fsm, i));
      }
      else {
        problem = Zolv_Bmc_Gen_LtlProblem(fsm, enc, nnf, i, l);
      }
      // The exclusion applies to step i only, the last state of the trace, which is the one
      // get_cutset reads later. Earlier states may still satisfy a known cut set.
      problem = ExprMgr_and(e, problem, ZolvBmc_untimed_expr_to_time(env, timed, ExprMgr_not(e, known), i));
      for (int t = 0; t <= ZolvEnc_get_max_time(enc); ++t)
        for (node_ptr v : failures) {
          if (opt_verbose_level_gt(opts, 0))
            StreamMgr_nprint_output(streams, wff, "Adding preferred variable %N at k=%d\n", v, t);
          zolv_term term = ZolvEnc_term_from_timed_var(enc, v, t);
          // A variable without a term at this time is passed over; a preference only steers the
          // branching and is not part of the problem.
          if (!ZOLV_ERROR_TERM(term)) (void)zolv_add_preferred_for_branching(z, term);
        }
      // Every way out below this point must pop once, the two error cases included, or the encoder
      // would be left with an extra level.
      ZolvEnc_push_backtrack_point(enc);
      if (ZolvEnc_assert_expr(enc, problem) != 0) {
        ZolvEnc_pop_backtrack_point(enc);
        ErrorMgr_internal_error(errors_of(env), "the SMT solver refused an assertion");
      }
      // The solver's own answer: anything but sat or unsat ends the search
      // as an error of the command, the encoder left balanced.
      const int res = zolv_solve(z);
      if (res != ZOLV_SAT && res != ZOLV_UNSAT) {
        ZolvEnc_pop_backtrack_point(enc);
        ErrorMgr_rpterr(errors_of(env), "Unexpected result from Zolvane (%d)", res);
      }
      if (res == ZOLV_SAT) {
        mark(env, "+");
        // Built whatever counter_examples says: the cut set is read from it.
        Trace_ptr trace = Zolv_create_trace_from_zolv_model(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_CNTEXAMPLE,
                                                            "ZOLV BMC counterexample", i);
        // An index of 0 or more also ends the loop over the lengths, so each round yields one
        // trace.
        found = TraceMgr_register_trace(traces_of(env), trace);
        if (opt_verbose_level_gt(opts, 0)) {
          StreamMgr_print_output(streams, "-- ");
          print_spec(StreamMgr_get_output_stream(streams), prop.p, get_prop_print_method(opts));
          StreamMgr_print_output(streams, "is false\n");
        }
        if (opt_verbose_level_gt(opts, 1)) {
          StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
          TraceMgr_execute_plugin(traces_of(env), nullptr, -1, found);
        }
        Prop_set_trace(prop.p, found + 1);
        Prop_set_status(prop.p, Prop_False);
      }
      else if (opt_verbose_level_gt(opts, 0)) {
        std::string suffix;
        if (Bmc_Utils_IsNoLoopback(loop))
          suffix = " and no loop";
        else if (!Bmc_Utils_IsAllLoopbacks(loop))
          suffix = std::string(" and loop at ") + text;
        StreamMgr_print_output(streams, "-- no counterexample found with bound %d%s", i, suffix.c_str());
        Logger_log(logger_of(env), " for ");
        print_spec(Logger_get_stream(logger_of(env)), prop.p, get_prop_print_method(opts));
        StreamMgr_print_output(streams, "\n");
      }
      ZolvEnc_pop_backtrack_point(enc);
    }
    if (found < 0) break;
    node_ptr s = get_cutset(env, TraceMgr_get_trace_at_index(traces_of(env), found), false, test);
    // A witness without failures in its last state makes the empty set a cut set, and this is the
    // smallest possible answer.
    if (ExprMgr_is_true(e, s)) {
      mark(env, "]\n");
      return ExprMgr_true(e);
    }
    {
      // Each round must find a new cut set, or the loop would not end.
      BddEnc_ptr benc = bdd_of(env);
      DDMgr_ptr dd = BddEnc_get_dd_manager(benc);
      Bdd s_bdd(dd, BddEnc_expr_to_bdd(benc, s, nullptr));
      Bdd k_bdd(dd, BddEnc_expr_to_bdd(benc, known, nullptr));
      // The comparison goes through the BDD encoding although the witness came from the solver, so
      // it also finds a repeated set that is written differently.
      if (bdd_leq(dd, s_bdd.f, k_bdd.f) != 0)
        ErrorMgr_internal_error(errors_of(env), "fault dependencies: a witness ends in a known cut set");
    }
    result = ExprMgr_or(e, result, s);
    if (opt_verbose_level_gt(opts, 0)) StreamMgr_nprint_output(streams, wff, "Cut Set: %N\n", s);
    known = ExprMgr_or(e, known, s);
  }
  mark(env, "]\n");
  return finish(env, result, test);
}

node_ptr ComputeFaultsDeps_DBMC_wrap(TamrixEnv_ptr env, node_ptr ltl, int bound, SymbTable_ptr st,
                                     SaFailureTest test)
{
  return ComputeFaultsDeps_DBMC(env, ltl, bound, st, test);
}

// Runs the bounded search first and gives its cut sets to the BDD search, which adds those that
// the bound left out. If the first search returns FALSE, the second starts from nothing. If it
// returns TRUE, the second must find a state where TRUE fails infinitely often, finds none, and
// returns TRUE at once.
node_ptr ComputeFaultsDeps_DBMC_BDD(TamrixEnv_ptr env, node_ptr ltl, int bound, SymbTable_ptr st,
                                    SaFailureTest test)
{
  OptsHandler_ptr opts = opts_of(env);
  StreamMgr_ptr streams = streams_of(env);
  MasterPrinter_ptr wff = printer_of(env);
  if (opt_verbose_level_gt(opts, 0))
    StreamMgr_nprint_output(streams, wff, "ComputeFaultsDeps_DBMC_BDD: %N\n", ltl);
  else
    StreamMgr_print_output(streams, "\n");
  node_ptr bmc = ComputeFaultsDeps_DBMC(env, ltl, bound, st, test);
  if (opt_verbose_level_ge(opts, 2)) StreamMgr_nprint_output(streams, wff, "BMC: Cut Sets: %N\n", bmc);
  node_ptr all = compute_faults_deps_DBDD_int(env, ltl, st, convert_cutsets(env, bmc, false), test);
  if (opt_verbose_level_ge(opts, 2)) StreamMgr_nprint_output(streams, wff, "BDD: Cut Sets: %N\n", all);
  return all;
}

namespace {

// The failure identifiers a step of a trace makes true.
std::vector<node_ptr> failures_at(TamrixEnv_ptr env, Trace_ptr trace, TraceIter step, SaFailureTest test)
{
  node_ptr conj = TraceUtils_fetch_as_sexp(trace, step, TRACE_ITER_SF_VARS);
  std::vector<node_ptr> ids;
  get_failure_variables(env, sa_cutset_of_conjunction(env, Wff2Nnf(env, conj), false, test), &ids, test);
  return ids;
}

// True if each element of small is in big, in whatever order. An empty small is included in
// everything, which is why the caller returns on an empty cut set before storing it.
bool includes(const std::vector<node_ptr> &big, const std::vector<node_ptr> &small)
{
  for (node_ptr v : small) {
    bool in = false;
    for (node_ptr w : big) in = in || w == v;
    if (!in) return false;
  }
  return true;
}

// Carries the input and the result of one check through the untyped data pointer of the callback.
// The known sets are borrowed and must outlive the check. The cut is a new one only if got is
// true; a covered last state fills it as well.
struct HbmcWitness {
  SaFailureTest test;
  const std::vector<std::vector<node_ptr>> *known;
  SaWitnessSink sink;
  void *data;
  bool got = false;
  std::vector<node_ptr> cut;
};

// Runs inside the check, while its model lives: the first state of the
// loop (from the first step equal to the last one) where no known cut set
// holds; the last state for a witness without loop.
void hbmc_witness(TamrixEnv_ptr env, Trace_ptr trace, void *data)
{
  HbmcWitness *w = static_cast<HbmcWitness *>(data);
  std::vector<TraceIter> steps;
  for (TraceIter it = Trace_first_iter(trace); it != TRACE_END_ITER; it = TraceIter_get_next(it)) steps.push_back(it);
  if (steps.empty()) return;
  // The default is the last step, so a trace without a step that closes a loop is judged by its
  // last state alone.
  size_t loop = steps.size() - 1;
  for (size_t i = 0; i + 1 < steps.size(); ++i)
    if (trace_step_test_loopback(trace, steps[i])) {
      loop = i;
      break;
    }
  for (size_t i = loop; i < steps.size(); ++i) {
    std::vector<node_ptr> here = failures_at(env, trace, steps[i], w->test);
    bool covered = false;
    for (const std::vector<node_ptr> &k : *w->known) covered = covered || includes(here, k);
    // With {a} known and a loop through {a, b}, {b}, {a, b}, the first state is covered and the
    // second gives the new set {b}. If all are covered, the last one falls through with got false,
    // which the caller reports as an error.
    if (covered && i + 1 < steps.size()) continue;
    w->got = !covered;
    w->cut = here;
    // The sink is called from inside the check, for new cut sets only, with the position of the
    // chosen state counted from 0.
    if (w->got && w->sink != nullptr) w->sink(env, trace, static_cast<int>(i), w->data);
    return;
  }
}

}  // namespace

// Adds a constraint to the caller's spec in each round after the first and does not take it out
// again, so spec differs after the call. The witness is examined in the callback during the check,
// not read from a trace afterwards. The sink may be null.
node_ptr ComputeFaultsDeps_HBMC(TamrixEnv_ptr env, Hreltl_ptr spec, SaFailureTest test, SaWitnessSink sink,
                                void *data)
{
  // Managers fetched at each use: the check quits and starts again the
  // packages of the model state.
  NodeMgr_ptr nodes = nodes_of(env);
  OptsHandler_ptr opts = opts_of(env);
  std::vector<node_ptr> failures;
  for (node_ptr l = Hreltl_get_constraints(spec); l != nullptr; l = cdr(l))
    get_failure_variables(env, car(l), &failures, test);
  node_ptr preferred = nullptr;
  for (node_ptr v : failures) preferred = NodeMgr_cons(nodes, v, preferred);
  // The witness is needed whatever counter_examples says.
  struct CexOn {
    OptsHandler_ptr opts;
    bool was;
    ~CexOn() { (void)OptsHandler_set_bool_option_value(opts, "counter_examples", was); }
  } cex{opts, opt_counter_examples(opts)};
  (void)OptsHandler_set_bool_option_value(opts, "counter_examples", true);
  std::vector<std::vector<node_ptr>> found;
  node_ptr known = ExprMgr_false(exprs_of(env));
  mark(env, "[");
  for (;;) {
    // In the first round nothing is known and spec is checked as given. The constraints of earlier
    // rounds remain beside the new one, which implies them because known only grows.
    if (!found.empty())
      Hreltl_add_constraint(spec, NodeMgr_find_node(nodes, G,
                                                    NodeMgr_find_node(nodes, F, ExprMgr_not(exprs_of(env), known), nullptr),
                                                    nullptr));
    // A fresh record for each round, so that a check which does not reach the callback leaves got
    // false instead of the outcome of the round before.
    HbmcWitness w{test, &found, sink, data, false, {}};
    if (hreltl_check_satisfiability_witness(env, spec, false, true, HRELTL_ALG_BMC, preferred, true, hbmc_witness,
                                            &w) != 0)
      ErrorMgr_rpterr(errors_of(env), "fault dependencies: the HRELTL check failed");
    if (Hreltl_get_status(spec) != HRELTL_STATUS_SAT) break;
    // A satisfiable check must have delivered an uncovered state; going on without one would add
    // no new set and repeat the same round.
    if (!w.got) ErrorMgr_internal_error(errors_of(env), "fault dependencies: a witness without a new cut set");
    mark(env, "+");
    if (w.cut.empty()) {
      mark(env, "]\n");
      return ExprMgr_true(exprs_of(env));
    }
    node_ptr cs = ExprMgr_true(exprs_of(env));
    // The set is written here as the plain identifiers, not as equalities with TRUE.
    for (node_ptr v : w.cut) cs = ExprMgr_and(exprs_of(env), cs, v);
    known = ExprMgr_or(exprs_of(env), known, cs);
    found.push_back(w.cut);
  }
  mark(env, "]\n");
  // Minimal sets by inclusion (the BDD encoding went with the check's
  // model state), the last found printed first.
  node_ptr result = ExprMgr_false(exprs_of(env));
  for (size_t i = 0; i < found.size(); ++i) {
    bool minimal = true;
    for (size_t j = 0; j < found.size() && minimal; ++j)
      if (j != i && includes(found[i], found[j]) && (found[i].size() > found[j].size() || j < i)) minimal = false;
    if (!minimal) continue;
    node_ptr cs = ExprMgr_true(exprs_of(env));
    for (node_ptr v : found[i]) cs = ExprMgr_and(exprs_of(env), cs, v);
    result = ExprMgr_or(exprs_of(env), cs, result);
  }
  return result;
}
