// Failure variables, the cut-set algebra over them, the display of failure
// states, and compute_fault_tree: the failure configurations of the
// reachable states of a top-level event by BDD reachability, minimised
// with one relational step (configurations with a strictly smaller one in
// the set are removed), and turned into a fault tree.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "addons/sa/ft/ft.h"
#include "addons/sa/saInt.h"
#include "addons/sa/saZolv.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/sa/utils/saUtils.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/machines.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/prop/PropRewriter.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/compile/wffRewrite.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

using Bdd = SaBdd;

// The caller owns the returned reference: the uses below either wrap it in a Bdd or store it in
// FailureLiterals, whose destructor frees it.
bdd_ptr var_bdd(BddEnc_ptr enc, node_ptr v) { return BddEnc_expr_to_bdd(enc, v, nullptr); }

}  // namespace

// ---- Failure variables ------------------------------------------------------------

bool is_failure_var(TamrixEnv_ptr env, const char *name)
{
  // A variable is a failure when the task information records a nominal value for it.
  // sa_evaluate_event passes this test to ComputeVariableListBdd, so it decides which variables
  // make up a configuration and which are abstracted away.
  return TRIDEX_get_nominal_value_from_history(SA_task_info(env), name) != nullptr;
}

// Splits the model's variables in two: those whose printed name satisfies pred go into list and,
// through the BDD variables they depend on, into vars_cube; the remaining state, frozen and input
// variables form other_cube, the set to quantify out. Both cubes are new references the caller
// must free. When nothing matches, vars_cube is the constant true and other_cube covers
// everything.
int ComputeVariableListBdd(TamrixEnv_ptr env, BddEnc_ptr enc, SaVarPredicate pred, std::vector<node_ptr> *list,
                           bdd_ptr *vars_cube, bdd_ptr *other_cube)
{
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  array_t *layers = SymbTable_get_class_layer_names(st, nullptr);
  list->clear();
  int count = 0;
  for (int pass = 0; pass < 2; ++pass) {
    NodeList_ptr syms = pass == 0 ? SymbTable_get_layers_sf_symbols(st, layers) : SymbTable_get_layers_i_symbols(st, layers);
    for (ListIter_ptr it = NodeList_get_first_iter(syms); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr s = NodeList_get_elem_at(syms, it);
      const std::string name = sa_print_node(env, s);
      if (pred(env, name.c_str())) {
        // Inserting at the front reverses the order of discovery, and inputs come in the second
        // pass, so they precede state variables: state symbols a, b and then input i give i, b, a.
        // The listing, the cut-set rows and the leaves of the tree all follow this order.
        list->insert(list->begin(), s);
        ++count;
      }
    }
    NodeList_destroy(syms);
  }
  bdd_ptr cube = bdd_true(dd);
  for (node_ptr s : *list) {
    Bdd b(dd, var_bdd(enc, s));
    // The support is taken, not the variable's BDD itself, because a cube for quantification must
    // hold plain variables, while the BDD of an expression may be a larger function or a negated
    // literal.
    Bdd sup(dd, bdd_support(dd, b.f));
    bdd_and_accumulate(dd, &cube, sup.f);
  }
  Bdd sf(dd, BddEnc_get_state_frozen_vars_cube(enc));
  Bdd in(dd, BddEnc_get_input_vars_cube(enc));
  Bdd all(dd, bdd_and(dd, sf.f, in.f));
  *other_cube = bdd_cube_diff(dd, all.f, cube);
  *vars_cube = cube;
  return count;
}

int ShowFaultVariables(TamrixEnv_ptr env, bool verbose)
{
  StreamMgr_ptr streams = streams_of(env);
  // In OCAS mode: the failure modes of the OCAS task file.
  const TridexTaskInfo *task = SA_task_info(env);
  // Without task information the count is zero and the command still succeeds.
  const size_t n = task != nullptr ? task->fms.size() : 0;
  StreamMgr_print_output(streams, "Number of Fault Variables: %d\n", static_cast<int>(n));
  if (verbose)
    for (size_t i = 0; i < n; ++i) StreamMgr_print_output(streams, "  %s\n\n", task->fms[i].name.c_str());
  return 0;
}

// ---- Cut-set algebra ------------------------------------------------------------------

bdd_ptr ComputeMinimalCutSets(BddEnc_ptr enc, bdd_ptr f, const std::vector<node_ptr> &failures)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // With no failure variables there is nothing to compare, so the set is already minimal; the copy
  // keeps the rule that the caller owns the result.
  if (failures.empty()) return bdd_dup(f);
  Bdd eq(dd, bdd_true(dd)), le(dd, bdd_true(dd)), cube(dd, bdd_true(dd));
  for (node_ptr v : failures) {
    Bdd x(dd, var_bdd(enc, v));
    // The current and next copies have to be distinct BDD variables, since the relation below
    // speaks of two configurations at once.
    Bdd xn(dd, BddEnc_state_var_to_next_state_var(enc, x.f));
    Bdd e(dd, bdd_iff(dd, x.f, xn.f));
    bdd_and_accumulate(dd, &eq.f, e.f);
    // x' at most x: a failure active in x' is active in x.
    Bdd l(dd, bdd_imply(dd, xn.f, x.f));
    bdd_and_accumulate(dd, &le.f, l.f);
    Bdd sup(dd, bdd_support(dd, xn.f));
    bdd_and_accumulate(dd, &cube.f, sup.f);
  }
  Bdd fn(dd, BddEnc_state_var_to_next_state_var(enc, f));
  // Pairs of configurations that are both in f. The smaller one must itself be in the set, or a
  // configuration would be dropped because of a subset that does not cause the event.
  Bdd g(dd, bdd_and(dd, fn.f, f));
  Bdd neq(dd, bdd_not(dd, eq.f));
  // At most x and different from x, hence strictly smaller. Without the inequality each
  // configuration would be removed by itself.
  Bdd rel(dd, bdd_and(dd, le.f, neq.f));
  // Quantifying the next copies leaves the configurations x for which some smaller x' exists.
  // Doing the conjunction and the abstraction in one pass avoids building the full relation
  // between pairs.
  Bdd x(dd, bdd_and_abstract(dd, g.f, rel.f, cube.f));
  Bdd nx(dd, bdd_not(dd, x.f));
  return bdd_and(dd, f, nx.f);
}

namespace {

// Each failure variable's BDD, its support and its negation, for widening
// the same variables many times.
struct FailureLiterals {
  DDMgr_ptr dd;
  std::vector<bdd_ptr> x, sup, nx;
  FailureLiterals(BddEnc_ptr enc, const std::vector<node_ptr> &failures) : dd(BddEnc_get_dd_manager(enc))
  {
    for (node_ptr v : failures) {
      x.push_back(var_bdd(enc, v));
      sup.push_back(bdd_support(dd, x.back()));
      nx.push_back(bdd_not(dd, x.back()));
    }
  }
  ~FailureLiterals()
  {
    for (auto *list : {&x, &sup, &nx})
      for (bdd_ptr b : *list) bdd_free(dd, b);
  }
  FailureLiterals(const FailureLiterals &) = delete;
  FailureLiterals &operator=(const FailureLiterals &) = delete;
};

// Adds to f each configuration obtained by activating further failures, one variable at a time.
// With variables a and b and f holding only {a}, the step for a changes nothing, while the step
// for b drops the demand that b be false, giving {a} and {a, b}. A set that is already closed
// upwards comes back unchanged. The returned reference belongs to the caller, and f is left alone.
bdd_ptr widen(const FailureLiterals &lits, bdd_ptr f)
{
  DDMgr_ptr dd = lits.dd;
  bdd_ptr r = bdd_dup(f);
  for (size_t i = 0; i < lits.x.size(); ++i) {
    // BDDs are canonical, so equal handles mean equal functions: the variable is then a single
    // positive literal, identical to the cube of its own support.
    if (lits.x[i] == lits.sup[i]) {
      // A single variable: where it holds, either of the two cofactors.
      Bdd up(dd, bdd_forsome(dd, r, lits.sup[i]));
      // Where the variable is true the configuration qualifies if it was in r with the variable
      // either true or false; where it is false r is kept, so nothing is added on the inactive
      // side.
      bdd_ptr next = bdd_ite(dd, lits.x[i], up.f, r);
      bdd_free(dd, r);
      r = next;
      continue;
    }
    // The general case, for a variable that is not one positive literal: the configurations with
    // the failure inactive are freed of all the bits it depends on, which lets it take its active
    // value, and those where it was already active are added back.
    Bdd low(dd, bdd_and(dd, r, lits.nx[i]));
    Bdd up(dd, bdd_forsome(dd, low.f, lits.sup[i]));
    Bdd high(dd, bdd_and(dd, r, lits.x[i]));
    // The three parts hold references of their own, so r can be released before its replacement is
    // built.
    bdd_free(dd, r);
    r = bdd_or(dd, high.f, up.f);
  }
  return r;
}

}  // namespace

// One-off form of widen, which builds the literals for a single call; EvaluateSpecLayered keeps
// them across its layers instead.
bdd_ptr WidenedCutSets(BddEnc_ptr enc, const std::vector<node_ptr> &failures, bdd_ptr f)
{
  const FailureLiterals lits(enc, failures);
  return widen(lits, f);
}

// Restricts f to configurations with at most n active failures; a negative n means no bound. It
// builds a counter over the variables, one threshold function per j. For n = 1 and variables a, b:
// after a, at[0] is not a and at[1] is true; after b, at[1] is "if b then not a, else true", which
// excludes just the pair {a, b}. The result is a new reference.
bdd_ptr sa_bound_failures(BddEnc_ptr enc, bdd_ptr f, const std::vector<node_ptr> &failures, int n)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  if (n < 0) return bdd_dup(f);
  // at[j]: at most j of the variables seen so far are active.
  std::vector<bdd_ptr> at(static_cast<size_t>(n) + 1);
  for (auto &a : at) a = bdd_true(dd);
  for (node_ptr v : failures) {
    Bdd x(dd, var_bdd(enc, v));
    // The thresholds are updated from the highest down, because at[j] needs at[j - 1] as it was
    // before this variable. Going upwards would count the same variable more than once.
    for (int j = n; j >= 0; --j) {
      bdd_ptr lower = j > 0 ? at[j - 1] : nullptr;
      Bdd fl(dd, bdd_false(dd));
      // If the variable is active, one less is allowed among the earlier ones; for j = 0 none is
      // left, so that branch is false. If it is inactive, the old threshold stands.
      bdd_ptr next = bdd_ite(dd, x.f, lower != nullptr ? lower : fl.f, at[j]);
      bdd_free(dd, at[j]);
      at[j] = next;
    }
  }
  bdd_ptr r = bdd_and(dd, f, at[n]);
  for (auto &a : at) bdd_free(dd, a);
  return r;
}

// ---- Display ------------------------------------------------------------------------

namespace {

bool holds_in(DDMgr_ptr dd, BddEnc_ptr enc, bdd_ptr state, node_ptr v)
{
  Bdd x(dd, var_bdd(enc, v));
  // A minterm fixes the variable, so touching the variable's BDD at all means it is active. On a
  // set of several configurations this would only say that some of them has it active.
  return bdd_intersected(dd, state, x.f) != 0;
}

// The values of a Boolean failure variable in many configurations: its
// BDD variable index once, then one walk down each minterm.
struct FailureNames {
  std::vector<std::string> names;
  std::vector<int> index;  // -1 when the variable is no single BDD variable
  FailureNames(TamrixEnv_ptr env, DDMgr_ptr dd, BddEnc_ptr enc, const std::vector<node_ptr> &failures)
  {
    for (node_ptr v : failures) {
      const std::string name = sa_print_node(env, v);
      names.push_back(name);
      Bdd x(dd, var_bdd(enc, v));
      Bdd nx(dd, bdd_new_var_with_index(dd, bdd_isleaf(x.f) ? 0 : bdd_index(dd, x.f)));
      // Equal handles show that the variable is exactly the positive literal at this index. A
      // negated literal or a function of several bits gets -1 and is later evaluated by
      // intersection.
      index.push_back(!bdd_isleaf(x.f) && x.f == nx.f ? bdd_index(dd, x.f) : -1);
    }
  }
};

// The variables a minterm sets TRUE (by BDD index), into out: one walk
// down its path, the complement marks carried along (no cofactor per
// variable), the leaves compared by address.
void true_indices(DDMgr_ptr dd, bdd_ptr minterm, std::vector<int> &out)
{
  out.clear();
  const Bdd one(dd, bdd_true(dd));
  const Bdd zero(dd, bdd_false(dd));
  bdd_ptr f = minterm;
  bool negated = false;  // the function here is f, negated when set
  while (!bdd_isleaf(f)) {
    // The children are read without the mark of the edge that led to them, so the parity of the
    // complement marks met so far has to be kept by hand.
    negated = negated != bdd_iscomplement(dd, f);
    bdd_ptr t = bdd_then(dd, f);
    // The then branch is dead when it is false after the parity is applied: under a negation the
    // stored child is then the constant true. A complemented node whose then child is true
    // therefore has its variable FALSE, and the walk goes on through the else child.
    if (t != (negated ? one.f : zero.f)) {
      out.push_back(bdd_index(dd, f));
      f = t;
    }
    else {
      f = bdd_else(dd, f);
    }
  }
}

bool is_set(const FailureNames &fn, const std::vector<int> &on, size_t k, DDMgr_ptr dd, BddEnc_ptr enc, bdd_ptr state,
            node_ptr v)
{
  // For a variable without an index of its own the configuration's BDD is consulted, so state must
  // not be null here; in the other case it is not read.
  if (fn.index[k] < 0) return holds_in(dd, enc, state, v);
  for (int i : on)
    if (i == fn.index[k]) return true;
  return false;
}

int print_trace_for(TamrixEnv_ptr env, node_ptr tle, bdd_ptr state, const std::vector<node_ptr> &failures, int i,
                    const std::string &prefix, BddFsm_ptr fsm);
int write_trace_file(TamrixEnv_ptr env, int index, int i, const std::string &prefix, int kind);

}  // namespace

// Lists the configurations in states, one numbered block each, counts them by order in stats and,
// for a nonzero trace_kind, produces a trace for each. vars must be the BDD variables the set is
// over, since the number of configurations is counted over exactly these. Returns 0 on success;
// picked_out and active_out are filled only on success with at least one configuration, and the
// caller then owns the BDDs in picked_out.
int show_failure_states(TamrixEnv_ptr env, node_ptr tle, bdd_ptr states, const std::vector<bdd_ptr> &vars,
                        const std::vector<node_ptr> *failures, const char *title, int trace_kind,
                        const std::string &prefix, std::vector<int> &stats, const SaTraceReuse *reuse,
                        std::vector<bdd_ptr> *picked_out, std::vector<std::vector<int>> *active_out)
{
  StreamMgr_ptr streams = streams_of(env);
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // One slot for each order from 0 to 1000; print_pi_order reads all of them, so the size must
  // stay in step with it.
  stats.assign(1001, 0);
  const double count = bdd_count_minterm(dd, states, static_cast<int>(vars.size()));
  // The count is a double and becomes an int below, so anything above the largest 32-bit integer
  // is turned away before the conversion.
  if (count > 2147483647.0) {
    StreamMgr_print_output(streams, "Integer overflow in function show_failure_states\n\n");
    return 1;
  }
  const int n = static_cast<int>(count);
  std::vector<bdd_ptr> picked;
  const std::vector<node_ptr> none;
  FailureNames fn(env, dd, enc, failures != nullptr ? *failures : none);
  // Without traces only the TRUE variables of each configuration are read:
  // when each failure is one BDD variable, no minterm is built.
  const bool by_index = trace_kind == 0 && std::all_of(fn.index.begin(), fn.index.end(), [](int i) { return i >= 0; });
  std::vector<std::vector<int>> indices;
  if (failures != nullptr && !failures->empty()) {
    StreamMgr_print_output(streams, "\nComputing Array of Failure States (dim = %d) ... ", n);
    StreamMgr_flush_streams(streams);
    // In index mode these entries stay null, and that null is what later tells the loop to read
    // indices[i]. A caller receiving picked_out must therefore expect null entries.
    picked.assign(static_cast<size_t>(n), nullptr);
    bdd_ptr *v = const_cast<bdd_ptr *>(vars.data());
    const int nv = static_cast<int>(vars.size());
    if (n > 0 && (by_index ? bdd_pick_all_terms_indices(dd, states, v, nv, n, &indices)
                           : bdd_pick_all_terms(dd, states, v, nv, picked.data(), n)) != 0)
      return 1;
    if (by_index) picked.resize(indices.size());
    StreamMgr_print_output(streams, "done!\n");
  }
  else if (n > 0) {
    // With no failure variables there is nothing to tell configurations apart: the whole nonempty
    // set becomes one entry, printed as a cut set with no variables.
    picked.push_back(bdd_dup(states));
  }
  // Frees whatever picked holds on leaving the function. It refers to the vector, not to a copy:
  // once the result has been swapped into picked_out, it is the caller's previous contents that
  // are released here.
  struct Release {
    DDMgr_ptr dd;
    std::vector<bdd_ptr> &v;
    ~Release()
    {
      for (bdd_ptr b : v)
        if (b != nullptr) bdd_free(dd, b);
    }
  } release{dd, picked};
  if (std::strstr(title, "MINIMAL CUT SETS") != nullptr)
    StreamMgr_nprint_output(streams, printer_of(env), "\n-- minimal cut sets for specification %N\n", tle);
  StreamMgr_print_output(streams, "%s", title);
  if (picked.empty()) {
    StreamMgr_print_output(streams, "\n    [no cut set found]\n");
    StreamMgr_print_output(streams, "\n");
    return 0;
  }
  int result = 0;
  // The listing is built here and written in one piece before each trace
  // and at the end (hundreds of short formatted prints otherwise). An
  // indented stream indents each line of a format, not of an argument: there
  // every line is printed by itself.
  const bool batch = StreamMgr_get_indent_size(streams) == 0;
  std::vector<std::vector<int>> active;
  if (active_out != nullptr) active.resize(picked.size());
  std::vector<int> on, ks;
  // The failure of each BDD index, when each failure is a variable of its own.
  std::vector<int> k_of;
  // k_of maps a BDD index back to the position of its failure, with -1 for none: indices {4, 2}
  // give {-1, -1, 1, -1, 0}. Two failures sharing an index cannot be told apart this way, so by_k
  // drops to false and the slower search over all failures is used.
  bool by_k = by_index && failures != nullptr;
  for (size_t k = 0; by_k && k < fn.index.size(); ++k) {
    const size_t x = static_cast<size_t>(fn.index[k]);
    if (x >= k_of.size()) k_of.resize(x + 1, -1);
    by_k = k_of[x] < 0;
    k_of[x] = static_cast<int>(k);
  }
  std::vector<std::string> lines;
  if (batch)
    for (const std::string &name : fn.names) lines.push_back("    " + name + " = TRUE\n");
  std::string text;
  if (batch) text.reserve(picked.size() * 48);  // below what each configuration prints
  auto flush = [&] {
    if (text.empty()) return;
    StreamMgr_print_output(streams, "%s", text.c_str());
    text.clear();
  };
  for (size_t i = 0; i < picked.size(); ++i) {
    if (batch) {
      text += "\n";
      text += std::to_string(i + 1);
      text += ") -------------------------\n";
    }
    else {
      StreamMgr_print_output(streams, "\n%d) -------------------------\n", static_cast<int>(i + 1));
    }
    // The order of a cut set is the number of its active failures.
    int order = 0;
    if (picked[i] != nullptr)
      true_indices(dd, picked[i], on);
    else
      on.swap(indices[i]);
    // The active failures, in the order of failures.
    ks.clear();
    if (by_k) {
      for (int x : on)
        if (static_cast<size_t>(x) < k_of.size() && k_of[static_cast<size_t>(x)] >= 0)
          ks.push_back(k_of[static_cast<size_t>(x)]);
      // The indices arrive in the order they were picked, so the positions are sorted to print
      // failures as the list has them.
      std::sort(ks.begin(), ks.end());
    }
    else if (failures != nullptr) {
      for (size_t k = 0; k < failures->size(); ++k)
        if (is_set(fn, on, k, dd, enc, picked[i], (*failures)[k])) ks.push_back(static_cast<int>(k));
    }
    for (int k : ks) {
      if (batch)
        text += lines[static_cast<size_t>(k)];
      else
        StreamMgr_print_output(streams, "    %s = %s\n", fn.names[static_cast<size_t>(k)].c_str(), "TRUE");
      ++order;
    }
    if (active_out != nullptr) {
      on.assign(ks.begin(), ks.end());
      active[i].swap(on);
    }
    if (order == 0) {
      if (batch)
        text += "    [cut set with no variables]\n";
      else
        StreamMgr_print_output(streams, "    [cut set with no variables]\n");
    }
    // There is no slot in stats for a higher order; such a configuration is still listed but
    // missing from the statistics.
    if (order > 1000) {
      flush();
      StreamMgr_print_output(streams, "\nWarning: prime implicants with order > %d\n\n", 1000);
    }
    else
      ++stats[order];
    if (trace_kind != 0 && failures != nullptr) flush();
    // Kind 7 goes to the LTL trace routine and kinds 3 and 6 to the one for states; any other
    // nonzero kind takes a reusable trace if there is one, or else checks a CTL property. A failed
    // trace only sets the result, so the remaining configurations are still listed.
    if (trace_kind == 7 && failures != nullptr) {
      if (sa_zolv_trace_for_ltl_event(env, tle, picked[i], *failures, static_cast<int>(i + 1), prefix) != 0)
        result = 1;
    }
    else if ((trace_kind == 3 || trace_kind == 6) && failures != nullptr) {
      if (sa_zolv_trace_for_state(env, tle, picked[i], *failures, static_cast<int>(i + 1), prefix, trace_kind,
                                  reuse) != 0)
        result = 1;
    }
    else if (trace_kind != 0 && failures != nullptr) {
      int found = -1;
      if (reuse != nullptr && (trace_kind == 4 || trace_kind == 5))
        for (const auto &e : reuse->entries)
          if (e.first == picked[i]) found = e.second;
      if (found >= 0) {
        StreamMgr_print_output(streams, "\nPrinting example trace for minimal cut set %d:\n\n", static_cast<int>(i + 1));
        if (write_trace_file(env, found, static_cast<int>(i + 1), prefix, 0) != 0) result = 1;
      }
      else if (print_trace_for(env, tle, picked[i], *failures, static_cast<int>(i + 1), prefix,
                               reuse != nullptr ? reuse->fsm : nullptr) != 0)
        result = 1;
    }
  }
  flush();
  StreamMgr_print_output(streams, "\n");
  // On success the results are handed over by swapping; after a failed trace both outputs keep
  // what they held.
  if (result == 0 && picked_out != nullptr) picked_out->swap(picked);
  if (result == 0 && active_out != nullptr) active_out->swap(active);
  return result;
}

// Prints one row per order up to the highest one present, with a running total. With two cut sets
// of order 1 and one of order 3 the rows for orders 0 to 3 show the numbers 0, 2, 0, 1 and the
// totals 0, 2, 2, 3. The row for order 0 appears even when all counts are zero.
void print_pi_order(TamrixEnv_ptr env, const std::vector<int> &stats)
{
  StreamMgr_ptr streams = streams_of(env);
  int k = 0;
  for (int i = 1; i <= 1000; ++i)
    if (stats[i] != 0) k = i;
  StreamMgr_print_output(streams, "***************  STATISTICS  *************\n\n");
  StreamMgr_print_output(streams, "%9s %15s %15s\n", "Order", "Number", "Cumul");
  int cumul = 0;
  for (int i = 0; i <= k; ++i) {
    cumul += stats[i];
    StreamMgr_print_output(streams, "%9d %15d %15d\n", i, stats[i], cumul);
  }
  StreamMgr_print_output(streams, "\n");
}

namespace {

// Turns a configuration into one value per failure variable. The inactive ones are included as
// FALSE; otherwise the trace could end in a state with additional failures.
int print_trace_for(TamrixEnv_ptr env, node_ptr tle, bdd_ptr state, const std::vector<node_ptr> &failures, int i,
                    const std::string &prefix, BddFsm_ptr fsm)
{
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::vector<std::pair<node_ptr, bool>> conds;
  for (node_ptr v : failures) conds.emplace_back(v, holds_in(dd, enc, state, v));
  return sa_print_trace_for_condition(env, tle, conds, "minimal cut set", i, prefix, 0, fsm);
}

}  // namespace

int sa_print_trace_for_condition(TamrixEnv_ptr env, node_ptr tle, const std::vector<std::pair<node_ptr, bool>> &conds,
                                 const char *what, int i, const std::string &prefix, int file_kind, BddFsm_ptr fsm)
{
  // AG ! ((TLE) & f1 = v1 & ...): its counterexample ends in an event state
  // with exactly these values.
  std::string text = "AG ! ((";
  // The event is put in parentheses of its own so that its operators cannot regroup with the
  // conditions appended after it. For f1 active and f2 inactive the text is "AG ! ((event) & f1 =
  // TRUE & f2 = FALSE)".
  my_sprint_node(env, text, 99950, tle);
  text += ")";
  for (const auto &c : conds) {
    text += " & ";
    my_sprint_node(env, text, 100000, c.first);
    text += c.second ? " = TRUE" : " = FALSE";
  }
  text += ")";
  return sa_print_trace_for_ctl(env, text, what, i, prefix, file_kind, fsm);
}

// Checks a CTL property that is expected to fail and writes its counterexample to a file. Success
// is judged by the number of registered traces, taken before and after the check: if it has not
// grown, for instance because the property is true, there is no trace to write and the result is
// 1.
int sa_print_trace_for_ctl(TamrixEnv_ptr env, const std::string &text, const char *what, int i,
                           const std::string &prefix, int file_kind, BddFsm_ptr fsm)
{
  StreamMgr_ptr streams = streams_of(env);
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  const int before = TraceMgr_get_size(traces);
  StreamMgr_print_output(streams, "\nPrinting example trace for %s %d:\n\n", what, i);
  // Stays -1 if parsing raises an error inside the protected call, so both kinds of failure end in
  // the same test.
  int index = -1;
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  (void)ErrorMgr_protect(errors, [&] { index = PropDb_prop_parse_and_add(db, st, text.c_str(), Prop_Ctl, nullptr); });
  if (index == -1) {
    StreamMgr_print_error(streams, "\nProperty adding error in function show_failure_states\n");
    return 1;
  }
  Prop_ptr prop = PropDb_get_prop_at_index(db, index);
  // The machines are set explicitly, so the check can run on the one given by the caller, such as
  // that of an event rewritten with monitors; without one the model's own machine is used.
  Prop_set_scalar_sexp_fsm(prop, SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)));
  Prop_set_bdd_fsm(prop, fsm != nullptr ? fsm : BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)));
  // An error here is only reported. The trace count decides what follows.
  if (!ErrorMgr_protect(errors, [&] { PropDb_verify_prop_at_index(db, index); }))
    StreamMgr_print_output(streams, "\nProperty verification failure (prop. %d)!\n", index);
  const int after = TraceMgr_get_size(traces);
  if (after <= before) {
    StreamMgr_print_error(streams, "\nError: counterexample trace not found!\n");
    return 1;
  }
  // New traces are appended, so the last index is that of the counterexample just found.
  return write_trace_file(env, after - 1, i, prefix, file_kind);
}

namespace {

// Writes the registered trace at index to <prefix>fault_cfg_<i>.trc.
int write_trace_file(TamrixEnv_ptr env, int index, int i, const std::string &prefix, int kind)
{
  StreamMgr_ptr streams = streams_of(env);
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  const std::string file = generate_file_name(prefix, kind, i);
  FILE *f = std::fopen(file.c_str(), "w");
  if (f == nullptr) {
    StreamMgr_print_output(streams, "Unable to open file \"%s\".\n", file.c_str());
    return 1;
  }
  // If no plugin is configured, the value 0 is replaced by plugin 1.
  int plugin = get_default_trace_plugin(opts_of(env));
  if (plugin == 0) plugin = 1;
  TraceOpt_ptr topt = TraceOpt_create_from_env(env);
  TraceOpt_set_output_stream(topt, f);
  TraceMgr_execute_plugin(traces, topt, plugin, index);
  TraceOpt_destroy(topt);
  // Output is buffered, so a failed write may first show up on closing; the result of fclose is
  // therefore checked as well. The trace options, which refer to the stream, are gone by then.
  if (std::fclose(f) != 0) {
    StreamMgr_print_output(streams, "Unable to open file \"%s\".\n", file.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// ---- Fault trees ------------------------------------------------------------------------

bool sa_bdd_model_for_paths(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, ENV_BDD_FSM)) return true;
  StreamMgr_print_error(streams_of(env),
                        "Error: traces and failure orders need the BDD model: run \"build_model -f\"\n");
  return false;
}

// Puts the top node over the gates: an OR if there are any, or a single leaf when the answer is
// constant. The case true takes priority, since a configuration with no failures already causes
// the event and makes the other gates irrelevant. An empty list means the event has no
// configuration, which gives the false leaf.
ft_ptr sa_ft_from_gates(TamrixEnv_ptr env, ft_list *top, bool true_flag, node_ptr tle)
{
  std::string desc;
  my_sprint_node(env, desc, 1024, tle);
  if (true_flag) {
    // No failure is needed: the tree is the true tree, whatever else was found.
    ft_list *only = ft_list_init();
    ft_list_cons(ft_make_true_leaf(env), only);
    return ft_make_ng(env, "Top_Level_Event", desc.c_str(), only);
  }
  if (ft_list_is_empty(top)) {
    ft_list_cons(ft_make_false_leaf(env), top);
    return ft_make_ng(env, "Top_Level_Event", desc.c_str(), top);
  }
  return ft_make_or(env, "Top_Level_Event", desc.c_str(), top);
}

// Builds one gate per configuration, an AND for two or more events and a plain gate for one. When
// active is given, the failures are read from it and configs only supplies the number of entries,
// which may then be null. every_event is set to true only if the tree expresses the configurations
// exactly through single-variable failures, which sa_ft_present_cut_sets needs before it computes
// the tree's function from the BDD.
ft_ptr ArrayOfStates2FaultTree(TamrixEnv_ptr env, BddEnc_ptr enc, const std::vector<bdd_ptr> &configs,
                               const std::vector<node_ptr> &failures, node_ptr tle,
                               const std::vector<std::vector<int>> *active, bool *every_event)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ft_list *top = ft_list_init();
  bool true_flag = false;
  int gate = 0;
  FailureNames fn(env, dd, enc, failures);
  // What the task file says of each failure variable, read once.
  const TridexTaskInfo *task = SA_task_info(env);
  std::vector<char> is_failure(failures.size());
  std::vector<std::string> event(failures.size());
  std::vector<const char *> mode(failures.size());
  for (size_t k = 0; k < failures.size(); ++k) {
    const std::string &name = fn.names[k];
    is_failure[k] = TRIDEX_get_nominal_value_from_history(task, name) != nullptr;
    event[k] = "E" + std::to_string(TRIDEX_get_number_from_history(task, name));
    const char *fm = TRIDEX_get_name_from_history(task, name);
    mode[k] = fm != nullptr ? fm : "";
  }
  std::vector<int> set_here, on;
  std::vector<ft_ptr> leaf(failures.size(), nullptr);
  bool all_events = true;
  for (size_t i = 0; i < configs.size(); ++i) {
    ft_list *events = ft_list_init();
    if (active == nullptr) {
      set_here.clear();
      true_indices(dd, configs[i], on);
      for (size_t k = 0; k < failures.size(); ++k)
        if (is_set(fn, on, k, dd, enc, configs[i], failures[k])) set_here.push_back(static_cast<int>(k));
    }
    for (int k : active != nullptr ? (*active)[i] : set_here) {
      // Such a variable gets no leaf, so the gate says less than the configuration does, and the
      // tree can no longer be described by the BDD.
      if (!is_failure[k]) {
        all_events = false;
        continue;
      }
      if (fn.index[static_cast<size_t>(k)] < 0) all_events = false;  // no single variable
      // One node per basic event, shared by every gate that holds it: the
      // writers and the probability read leaves only.
      if (leaf[k] == nullptr) leaf[k] = ft_make_leaf(env, event[k].c_str(), mode[k], fn.names[k].c_str(), "TRUE");
      ft_list_cons(leaf[k], events);
    }
    const int k = ft_list_get_size(events);
    // An empty configuration makes the entire tree true. It gets no gate and uses no number, so
    // the names fault_cfg_1, fault_cfg_2 and so on have no gaps, though they can then differ from
    // the numbers of the listing.
    if (k == 0) {
      true_flag = true;
      continue;
    }
    const std::string g = "fault_cfg_" + std::to_string(++gate);
    ft_list_cons(k >= 2 ? ft_make_and(env, g.c_str(), "", events) : ft_make_ng(env, g.c_str(), "", events), top);
  }
  if (every_event != nullptr) *every_event = all_events && !true_flag && !ft_list_is_empty(top);
  return sa_ft_from_gates(env, top, true_flag, tle);
}

namespace {

struct FtResult {
  ft_ptr tree = nullptr;
};

}  // namespace

// Searches the reachable states breadth first and collects the failure configurations of the event
// layer by layer, starting from start if given. With prune, states whose configuration contains
// one already found are not expanded, so the result has the right minimal sets but may lack larger
// ones. This holds only if an active failure stays active along a path; otherwise a smaller
// configuration could lie behind a dropped state. sa_evaluate_event passes ev->monotone for this
// reason. The result is a new reference.
bdd_ptr EvaluateSpecLayered(TamrixEnv_ptr env, BddEnc_ptr enc, BddFsm_ptr fsm, node_ptr tle,
                            const std::vector<node_ptr> &failures, bdd_ptr other, bdd_ptr start, bool prune)
{
  StreamMgr_ptr streams = streams_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  OptsHandler_ptr opts = opts_of(env);
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  Bdd t0(dd, BddEnc_expr_to_bdd(enc, tle, nullptr));
  // The mask is a conjunction: applied to the event once, not to each layer.
  Bdd t(dd, BddEnc_apply_state_frozen_input_vars_mask_bdd(enc, t0.f));
  Bdd init(dd, BddFsm_get_init(fsm));
  Bdd constraints(dd, BddFsm_get_state_constraints(fsm));
  Bdd reach(dd, bdd_and(dd, init.f, constraints.f));
  Bdd frontier(dd, bdd_dup(reach.f));
  Bdd set(dd, start != nullptr ? bdd_dup(start) : bdd_false(dd));
  // The states reached since the last abstraction: the configurations of
  // the older ones are in the set already.
  Bdd added(dd, bdd_dup(reach.f));
  // Built once, because the same variables are widened again in each layer that finds something
  // new.
  const FailureLiterals lits(enc, failures);
  // The widened set, grown by the widening of what each layer adds outside
  // it: widening distributes over union and keeps a widened set as it is.
  Bdd widened(dd, prune && start != nullptr ? widen(lits, start) : bdd_false(dd));
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "\ncomputing reachable state space\n");
  // With pruning the frontier can become empty while the last new states are still unabstracted.
  // Nothing minimal is lost: they all lie inside the widened set, so each contains a configuration
  // already collected.
  for (int iter = 0; bdd_isnot_false(dd, frontier.f); ++iter) {
    StreamMgr_print_output(streams, "\nAbstracting non-failure variables ... ");
    StreamMgr_flush_streams(streams);
    // The configurations of the event's states among those added, in one pass.
    Bdd q(dd, bdd_and_abstract(dd, t.f, added.f, other));
    if (bdd_isnot_false(dd, q.f)) {
      bdd_or_accumulate(dd, &set.f, q.f);
      Bdd nwid(dd, bdd_not(dd, widened.f));
      // Only configurations not yet covered are widened, which keeps the work proportional to what
      // is new.
      Bdd outside(dd, bdd_and(dd, q.f, nwid.f));
      if (prune && bdd_isnot_false(dd, outside.f)) {
        Bdd more(dd, widen(lits, outside.f));
        bdd_or_accumulate(dd, &widened.f, more.f);
      }
    }
    StreamMgr_print_output(streams, "done!\n");
    if (opt_verbose_level_gt(opts, 1))
      Logger_log(logger, "  iteration %d: BDD size = %d, frontier size = %d, states = %g\n", iter,
                 bdd_size(dd, reach.f), bdd_size(dd, frontier.f), BddEnc_count_states_of_bdd(enc, reach.f));
    // The image is within the state constraints already.
    Bdd img(dd, BddFsm_get_forward_image(fsm, frontier.f));
    // The new states are the image's outside the old reached set.
    Bdd nold(dd, bdd_not(dd, reach.f));
    // Only states not seen before go on. This makes the search end, since the state space is
    // finite and each round must add something for the frontier to be nonempty.
    Bdd fresh(dd, bdd_and(dd, img.f, nold.f));
    bdd_or_accumulate(dd, &reach.f, fresh.f);
    if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "  forward step done, size = %d\n", bdd_size(dd, reach.f));
    // States whose configuration holds a known cut set give no new minimal one.
    if (bdd_is_false(dd, widened.f)) {
      frontier.reset(bdd_dup(fresh.f));
    }
    else {
      Bdd nw(dd, bdd_not(dd, widened.f));
      frontier.reset(bdd_and(dd, fresh.f, nw.f));
    }
    // added keeps all new states, including those filtered out of the frontier, so their
    // configurations are still collected if another round runs. fresh gives up its reference here
    // and must not be used afterwards.
    added.reset(fresh.take());
    if (opt_verbose_level_gt(opts, 1))
      Logger_log(logger, "  new frontier computed, size = %d\n", bdd_size(dd, frontier.f));
  }
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "done\n");
  return set.take();
}

namespace {

std::string bound_text(int n) { return n < 0 ? "" : std::to_string(n); }

// 0 on success.
}  // namespace

// Frees what the evaluation still owns. Whoever takes one of these BDDs over must set the field to
// null first, as ComputeFaultTree does with set. The rewriter goes last of all, so the original
// property has to be updated before this object is destroyed.
SaEventEval::~SaEventEval()
{
  for (bdd_ptr *b : {&cube, &other, &set})
    if (*b != nullptr) bdd_free(dd, *b);
  if (rewriter != nullptr) Prop_Rewriter_destroy(rewriter);
}

// Computes the failure configurations of the event given by property and leaves them, with the
// cubes, the flattened event and the machine used, in ev. The event is first rewritten if it
// mentions inputs or next; then one of three engines runs: the cone-based one, the layered one, or
// a plain intersection with the reachable states. It returns 1 on failure, possibly with a
// rewriter already in ev, so the caller has to restore the property in that case too.
int sa_evaluate_event(TamrixEnv_ptr env, Prop_ptr property, bool dcoi, bool layering, bool print_failures,
                      SaEventEval *ev)
{
  StreamMgr_ptr streams = streams_of(env);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddFsm_ptr fsm = Prop_get_bdd_fsm(property);
  // Under the dynamic cone the model's BDD machine may not be built.
  if (fsm == nullptr && TamrixEnv_has_value(env, ENV_BDD_FSM)) fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));

  node_ptr tle = Compile_FlattenSexp(st, Prop_get_expr_core(property), nullptr);
  Prop_Rewriter_ptr &rewriter = ev->rewriter;
  FlatHierarchy_ptr hierarchy = nullptr;
  if (Wff_Rewrite_is_rewriting_needed(st, tle, nullptr)) {
    // Inputs or next in the event: monitors turn it into a state condition.
    if (Prop_get_bdd_fsm(property) == nullptr || Prop_get_scalar_sexp_fsm(property) == nullptr)
      Prop_set_environment_fsms(env, property);
    // The cone search takes the monitors' transitions from the scalar
    // machine of the model with the monitors; a BDD machine of the whole
    // model with them is made only where the model has one (traces).
    const bool bdd = !dcoi || TamrixEnv_has_value(env, ENV_BDD_FSM);
    rewriter = Prop_Rewriter_create(env, property, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                    FSM_TYPE_SEXP | (bdd ? FSM_TYPE_BDD : 0), enc);
    Prop_Rewriter_make_monitor_vars_visible(rewriter);
    Prop_Rewriter_initialize_monitor_vars_to_false(rewriter);
    Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter);
    tle = Compile_FlattenSexp(st, Prop_get_expr_core(rewritten), nullptr);
    // The monitors exist only in the rewritten property's machine, so that one replaces the
    // machine chosen above.
    if (Prop_get_bdd_fsm(rewritten) != nullptr) fsm = Prop_get_bdd_fsm(rewritten);
    if (dcoi) {
      SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(rewritten);
      if (scalar == nullptr) {
        StreamMgr_print_error(streams, "\nError: the flat model is not built\n");
        return 1;
      }
      hierarchy = SexpFsm_get_hierarchy(scalar);
    }
  }
  else if (dcoi && Prop_get_scalar_sexp_fsm(property) != nullptr && TamrixEnv_has_value(env, ENV_SEXP_FSM) &&
           Prop_get_scalar_sexp_fsm(property) != SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM))) {
    // A property rewritten when it was selected (an LTL property with next)
    // has its monitors in its own machine.
    hierarchy = SexpFsm_get_hierarchy(Prop_get_scalar_sexp_fsm(property));
  }

  ev->tle = tle;
  ev->fsm = fsm;
  std::vector<node_ptr> &failures = ev->failures;
  // Done after the rewriting so that the cube to abstract also covers any variables the monitors
  // have added to the encoding.
  ComputeVariableListBdd(env, enc, is_failure_var, &failures, &ev->cube, &ev->other);
  if (failures.empty()) StreamMgr_print_error(streams, "\nWarning: no failure variables in current model\n");
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr printed = nullptr;
  // Consing from the back yields a list in the same order as failures.
  for (auto it = failures.rbegin(); it != failures.rend(); ++it) printed = NodeMgr_cons(nodes, *it, printed);
  if (print_failures) StreamMgr_nprint_output(streams, printer_of(env), "calculated failure variables: %N\n", printed);

  Bdd set(dd, nullptr);
  bdd_ptr other = ev->other;
  if (dcoi) {
    StreamMgr_print_output(streams, layering ? "\nEvaluating specification using DCOI and layering ... "
                                             : "\nEvaluating specification using DCOI ... ");
    StreamMgr_flush_streams(streams);
    set.reset(EvaluateSpecDCOI(env, tle, failures, layering, nullptr, ev->monotone, hierarchy));
    // A null result is the failure signal here. An event without configurations gives the constant
    // false instead, which is a valid set.
    if (set.f == nullptr) return 1;
    StreamMgr_print_output(streams, "done!\n");
  }
  else if (fsm == nullptr) {
    StreamMgr_print_error(streams, "\nError: the BDD model is not built\n");
    return 1;
  }
  else if (layering && !BddFsm_reachable_states_computed(fsm)) {
    StreamMgr_print_output(streams, "\nEvaluating specification using layering ... ");
    StreamMgr_flush_streams(streams);
    set.reset(EvaluateSpecLayered(env, enc, fsm, tle, failures, other, nullptr, ev->monotone));
    StreamMgr_print_output(streams, "done!\n");
  }
  else {
    StreamMgr_print_output(streams, "\nEvaluating specification ... ");
    StreamMgr_flush_streams(streams);
    Bdd t(dd, BddEnc_expr_to_bdd(enc, tle, nullptr));
    Bdd reach(dd, BddFsm_get_reachable_states(fsm));
    Bdd constraints(dd, BddFsm_get_state_constraints(fsm));
    // The constraints and the mask are conjunctions: applied to the event,
    // then the conjunction with the reached states and the abstraction in
    // one pass.
    Bdd s0(dd, bdd_and(dd, t.f, constraints.f));
    Bdd s(dd, BddEnc_apply_state_frozen_input_vars_mask_bdd(enc, s0.f));
    StreamMgr_print_output(streams, "done!\n");
    StreamMgr_print_output(streams, "\nAbstracting non-failure variables ... ");
    StreamMgr_flush_streams(streams);
    set.reset(bdd_and_abstract(dd, s.f, reach.f, other));
    StreamMgr_print_output(streams, "done!\n");
  }
  // Ownership passes to ev, whose destructor frees the set unless it is taken out.
  ev->set = set.take();
  return 0;
}

// Runs the whole analysis for one event: evaluation, optional bound on the failures, listing with
// minimisation, and optionally the tree with its orderings. Each exit after the evaluation updates
// the original property if a rewriter was made. Returns 0 on success.
int ComputeFaultTree(TamrixEnv_ptr env, Prop_ptr property, bool dcoi, bool layering, bool gen_tree, bool ordered,
                     bool print_traces, int max_failures, const std::string &prefix, ft_ptr *tree, bool dynamic,
                     bdd_ptr *top_out)
{
  // Cleared first, so a caller finds null after any early return.
  if (top_out != nullptr) *top_out = nullptr;
  OptsHandler_ptr opts = opts_of(env);
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // Checked before the evaluation, so that a missing BDD model is reported without first doing the
  // expensive search.
  if ((print_traces || (dynamic && gen_tree)) && !sa_bdd_model_for_paths(env)) return 1;
  SaEventEval ev(dd);
  if (sa_evaluate_event(env, property, dcoi, layering, true, &ev) != 0) {
    if (ev.rewriter != nullptr) Prop_Rewriter_update_original_property(ev.rewriter);
    return 1;
  }
  const std::vector<node_ptr> &failures = ev.failures;
  node_ptr tle = ev.tle;
  Bdd set(dd, ev.set);
  // set owns the BDD from here on; leaving the pointer in ev would free it twice.
  ev.set = nullptr;
  // Bounding before the minimisation does not change which sets are minimal: any subset of a
  // configuration within the bound is within it too. With a bound of 1, the sets {a}, {a, b} and
  // {b, c} are reduced to {a}.
  if (max_failures >= 0) set.reset(sa_bound_failures(enc, set.f, failures, max_failures));
  if (opt_verbose_level_gt(opts, 1) && max_failures >= 0)
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "configurations bounded to %s failures\n",
               bound_text(max_failures).c_str());

  SaTraceReuse machine;  // no traces to reuse: only the event's machine
  machine.fsm = ev.fsm;
  // A dynamic tree is rebuilt below: its top function is not the listed one.
  const int r = sa_ft_present_cut_sets(env, enc, tle, set.f, failures, ev.cube, print_traces ? 1 : 0, prefix, &machine,
                                       gen_tree, ordered && !dynamic, nullptr, tree, true, dynamic ? nullptr : top_out);
  int d = 0;
  // The orderings need real gates, so the constant trees are left out. Sorting waits until they
  // are added, which is why the call above does not order a dynamic tree.
  if (r == 0 && gen_tree && dynamic && *tree != nullptr && !ft_is_true(*tree) && !ft_is_false(*tree)) {
    d = compute_orderings(env, enc, ev.fsm, tle, *tree);
    if (d == 0 && ordered && opt_sa_tridex_or_default(opts)) ft_order(*tree);
  }
  // On failures too: the rewriter may only be released after this.
  if (ev.rewriter != nullptr) Prop_Rewriter_update_original_property(ev.rewriter);
  return r != 0 ? r : d;
}


namespace {

// The monotone closure of a set of configurations over the failure
// variables: the disjunction, over its minterms, of the conjunction of
// their TRUE variables, which is the function of the tree built from
// them. One disjunction per node of the set (a conjunction per cut set and
// a disjunction per gate otherwise). Keys hold a reference.
bdd_ptr upward_closure(DDMgr_ptr dd, bdd_ptr f, std::unordered_map<bdd_ptr, bdd_ptr> &memo)
{
  if (bdd_isleaf(f)) return bdd_dup(f);
  // The key is the handle including its complement mark, since the closure of a negated set is not
  // the negation of the closure. The held references keep a node from being freed and its address
  // reused for another function during the walk.
  auto it = memo.find(f);
  if (it != memo.end()) return bdd_dup(it->second);
  const bool negated = bdd_iscomplement(dd, f);
  // The children are stored without the mark of f, so a complemented f needs both of them negated
  // to get its real cofactors.
  Bdd f1(dd, negated ? bdd_not(dd, bdd_then(dd, f)) : bdd_dup(bdd_then(dd, f)));
  Bdd f0(dd, negated ? bdd_not(dd, bdd_else(dd, f)) : bdd_dup(bdd_else(dd, f)));
  Bdd u1(dd, upward_closure(dd, f1.f, memo));
  Bdd u0(dd, upward_closure(dd, f0.f, memo));
  // With the variable true, a configuration is covered by a smaller one with it true or with it
  // false; with it false, only the latter can lie below it.
  Bdd hi(dd, bdd_or(dd, u1.f, u0.f));
  Bdd v(dd, bdd_new_var_with_index(dd, bdd_index(dd, f)));
  bdd_ptr r = bdd_ite(dd, v.f, hi.f, u0.f);
  memo.emplace(bdd_dup(f), bdd_dup(r));
  return r;
}

}  // namespace

// Prints the cut sets, minimises them unless the caller says the set needs no minimising, prints
// the minimal ones with their statistics and, with gen_tree, builds the tree from exactly the
// listed configurations. On failure the tree, mcs_out and the function are not delivered. The BDDs
// returned through mcs_out and top_out belong to the caller.
int sa_ft_present_cut_sets(TamrixEnv_ptr env, BddEnc_ptr enc, node_ptr tle, bdd_ptr set,
                           const std::vector<node_ptr> &failures, bdd_ptr cube, int trace_kind,
                           const std::string &prefix, const SaTraceReuse *reuse, bool gen_tree, bool ordered,
                           bdd_ptr *mcs_out, ft_ptr *tree, bool minimise, bdd_ptr *top_out)
{
  if (top_out != nullptr) *top_out = nullptr;
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = opts_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::vector<bdd_ptr> vars;
  struct VarsRelease {
    DDMgr_ptr dd;
    std::vector<bdd_ptr> &v;
    ~VarsRelease()
    {
      for (bdd_ptr b : v) bdd_free(dd, b);
    }
  } vars_release{dd, vars};
  {
    Bdd c(dd, bdd_dup(cube));
    // The cube is a chain of positive literals, so following the then branches visits each
    // variable once and ends at true.
    while (!bdd_is_true(dd, c.f)) {
      vars.push_back(bdd_new_var_with_index(dd, bdd_index(dd, c.f)));
      c.reset(bdd_dup(bdd_then(dd, c.f)));
    }
  }
  const int n = static_cast<int>(vars.size());
  std::vector<int> stats(1001, 0);
  // The full list can be far longer than the minimal one, so above 1000 configurations it is left
  // out. The limit does not apply to the minimal cut sets.
  if (bdd_count_minterm(dd, set, n) > 1000.0) {
    StreamMgr_print_output(streams, "\nSkipping intermediate print of minterms\n\n");
  }
  else {
    const int r = show_failure_states(env, tle, set, vars, &failures, "\n***************  CUT SETS  *************\n", 0,
                                      prefix, stats, nullptr);
    if (r != 0) return r;
  }
  Bdd mcs(dd, nullptr);
  if (minimise) {
    StreamMgr_print_output(streams, "\nRunning minimization algorithm ... ");
    StreamMgr_flush_streams(streams);
    mcs.reset(ComputeMinimalCutSets(enc, set, failures));
    StreamMgr_print_output(streams, "done!\n");
  }
  else {
    mcs.reset(bdd_dup(set));
  }
  // The tree's configurations are the listed ones.
  std::vector<bdd_ptr> configs;
  std::vector<std::vector<int>> active;
  // stats is reset inside this call, so the table printed next counts the minimal sets only and
  // not those of the first listing.
  const int r = show_failure_states(env, tle, mcs.f, vars, &failures,
                                    "\n***************  MINIMAL CUT SETS  *************\n", trace_kind,
                                    prefix, stats, reuse, gen_tree ? &configs : nullptr, gen_tree ? &active : nullptr);
  if (r != 0) return r;
  print_pi_order(env, stats);

  if (gen_tree) {
    bool every_event = false;
    *tree = ArrayOfStates2FaultTree(env, enc, configs, failures, tle, &active, &every_event);
    for (bdd_ptr c : configs)
      if (c != nullptr) bdd_free(dd, c);
    // The closure stands for the tree only if each configuration is made up of single-variable
    // failures that all received a leaf; in other cases top_out remains null.
    if (top_out != nullptr && every_event) {
      std::unordered_map<bdd_ptr, bdd_ptr> memo;
      *top_out = upward_closure(dd, mcs.f, memo);
      // Each entry holds one reference for its key and one for its value, and both are released
      // here.
      for (auto &e : memo) {
        bdd_free(dd, e.first);
        bdd_free(dd, e.second);
      }
    }
    if (ordered && opt_sa_tridex_or_default(opts)) ft_order(*tree);
  }
  if (mcs_out != nullptr) *mcs_out = mcs.take();
  return 0;
}

namespace {

int usage_compute_fault_tree(TamrixEnv_ptr env)
{
  return sa_print_help(env, "compute_fault_tree",
                       {"usage: %s [-f] [-h] [-m| -o file] [-N NR_FAIL] [-d] [-t [-Q]] [-e] [-p [-S]] [-x \"prefix_string\"] "
                        "[-n index | -P name | \"next-expr\"]\n",
                        "@h", "@m", "@o", "   -f \t\tBounds the number of faults (integer number)\n",
                        "   -N NR_FAIL \tlimit number of possible failures to NR_FAIL\n",
                        "   -d \t\tGenerates a dynamic fault tree\n", "   -t \t\tGenerates fault tree\n", "@Q", "@e", "@p",
                        "@S", "@x", "@tle"});
}

int usage_show_fault_variables(TamrixEnv_ptr env)
{
  return sa_print_help(env, "show_fault_variables",
                       {"usage: %s [-h] [-m| -o file] [-v]\n", "@h", "@m", "@o", "   -v \t\tPrints verbosely\n"});
}


}  // namespace

// Redirects the output to the file or, without one, to the pager; an output file takes priority.
// With neither it succeeds and leaves active false, so the destructor restores nothing. file
// points into the options' own string, so the options must outlive this object.
bool SaRedirect::open(const SaCmdOptions &o)
{
  if (!o.has_output_file && !o.use_pager) return true;
  file = o.has_output_file ? o.output_file.c_str() : nullptr;
  more = !o.has_output_file && o.use_pager;
  if (Cmd_Misc_set_global_out_stream(env, file, more, &prev) != 0) {
    StreamMgr_print_error(streams_of(env), "Error while setting output stream\n");
    return false;
  }
  active = true;
  return true;
}

SaRedirect::~SaRedirect()
{
  if (active) Cmd_Misc_restore_global_out_stream(env, file, more, prev);
}

int CommandShowFaultVariables(TamrixEnv_ptr env, int argc, char **argv)
{
  SaFrame frame;
  frame.switches = SA_SW_M | SA_SW_O | SA_SW_V;
  frame.usage = [env] { return usage_show_fault_variables(env); };
  frame.words = SA_WORDS_NONE;
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  if (CheckModelBuilt(env, 3, false, false, false, false) != 0) return 1;
  SaRedirect redirect{env};
  if (!redirect.open(o)) return 1;
  return ShowFaultVariables(env, o.verbose);
}

// Shared frame of the BDD-based commands: it checks the model, redirects the output and then calls
// run. The redirection lives until run has returned, so everything run prints goes to the chosen
// stream. With the dynamic cone the check asks for a different form of the model, and the forward
// search option is switched off for the run.
int sa_bdd_run(TamrixEnv_ptr env, const SaCmdOptions &o, bool dcoi, const std::function<int()> &run)
{
  if (CheckModelBuilt(env, 0, !dcoi, true, dcoi, false) != 0) return 1;
  SaRedirect redirect{env};
  if (!redirect.open(o)) return 1;
  SaForwardSearchGuard fsg{opts_of(env)};
  if (dcoi) fsg.off();
  return run();
}

// Reads the cone and layering options, parses the switches and hands each selected event to
// ComputeFaultTree through sa_cmd_run_events. The callbacks capture local variables by reference,
// which works because they run before this function returns.
int CommandComputeFaultTree(TamrixEnv_ptr env, int argc, char **argv)
{
  OptsHandler_ptr opts = opts_of(env);
  const bool dcoi = opt_sa_ft_dcoi(opts);
  const bool layering = opt_sa_ft_layering(opts);
  SaFrame frame;
  frame.switches = SA_SW_N | SA_SW_TREE | SA_SW_E | SA_SW_M | SA_SW_P | SA_SW_Q | SA_SW_S | SA_SW_O | SA_SW_X |
                   SA_SW_NPROP | SA_SW_PNAME | SA_SW_D | SA_NEXT_EXPR;
  frame.usage = [env] { return usage_compute_fault_tree(env); };
  // A switch error stops the command: going on would analyse other events.
  if (!frame.open(env, argc, argv)) return frame.status;
  const SaCmdOptions &o = frame.o;
  return sa_bdd_run(env, o, dcoi, [&] {
    return sa_cmd_run_events(env, o, frame.given, true, SaEventFsms::bdd, "ComputeFaultTree",
                             [&](Prop_ptr event, const std::string &prefix, ft_ptr *tree, bdd_ptr *top) {
                               return ComputeFaultTree(env, event, dcoi, layering, o.gen_tree, o.ordered,
                                                       o.print_traces, o.max_failures, prefix, tree, o.dynamic, top);
                             });
  });
}
