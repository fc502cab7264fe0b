// compute_fmea_table, compute_fault_detection and compute_fault_isolation:
// the BDD analyses over fault configurations (FMEA rows: configurations of
// exactly k active failures against a list of effects; the observables that
// detect a configuration) and over the task file's observables (one fault
// tree each), with the frame they share.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/sa/ft/ft.h"
#include "addons/sa/saInt.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/sa/utils/saUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/mc/mcCtl.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/prop/PropRewriter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/compile/wffRewrite.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }

using Bdd = SaBdd;

// ---- FMEA tables ------------------------------------------------------------------

int usage_fmea(TamrixEnv_ptr env)
{
  return sa_print_help(
      env, "compute_fmea_table",
      {"usage: %s [-h] [-m| -o file] [-d] [-N NR_FAIL] [-t] [-e] [-x \"prefix_string\"] [-n <props> | "
       "\"next-expr\" ... \"next-expr\"]\n",
       "@h", "@m", "@c", "   -d \t\tGenerates a dynamic FMEA table\n",
       "   -N NR_FAIL \tset number of failures to NR_FAIL (default: 1)\n", "@o", "   -t \t\tGenerates fmea table\n", "@e",
       "@x",
       "   -n \"props\"\tA subset of INVAR properties whose indices are given as argument.\n\t\t  Indices are separated by "
       "comma ',' or colon ':'.\n\t\t  Ranges are allowed where lower and upper bounds are separated\n\t\t  by dash '-'. For "
       "example \"1:3-6:8\" for indices 1,3,4,5,6,8\n\n",
       "@props"});
}

// One effect: its flattened expression and the failure configurations of
// the reachable states where it holds (over the failure variables).
struct Effect {
  node_ptr expr = nullptr;
  // Owned by the entry and freed by the Release guard in ComputeFmeaTable. It stays null for
  // dynamic tables, which evaluate a CTL formula per ordering instead.
  bdd_ptr configs = nullptr;
  // Dynamic tables: the state condition that stands for the effect and the
  // machine it is evaluated on (with the monitors of an effect over inputs
  // or next, made for one evaluation).
  node_ptr state_expr = nullptr;
  BddFsm_ptr fsm = nullptr;
  Prop_ptr prop = nullptr;
  Prop_Rewriter_ptr rewriter = nullptr;
};

// Undoes rewrite_effect. The rewriter goes before the property because it was created on that
// property and first has to restore it. Both pointers are cleared, so a second call on the same
// effect does nothing, and an effect that needed no rewriting passes through untouched.
void release_rewriting(Effect &e)
{
  if (e.rewriter != nullptr) {
    Prop_Rewriter_update_original_property(e.rewriter);
    Prop_Rewriter_destroy(e.rewriter);
    e.rewriter = nullptr;
  }
  if (e.prop != nullptr) {
    Prop_destroy(e.prop);
    e.prop = nullptr;
  }
}

// An effect over inputs or next becomes a monitor variable (false at the
// start, then the effect on the step that led to the state).
void rewrite_effect(TamrixEnv_ptr env, Effect &e)
{
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  // Defaults for an effect that needs no rewriting: it is its own state condition and is evaluated
  // on the model's machine. Both are replaced below when monitors are made, and they have to
  // change together, since the rewritten condition names variables that only the rewritten machine
  // constrains.
  e.state_expr = e.expr;
  e.fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
  if (!Wff_Rewrite_is_rewriting_needed(st, e.expr, nullptr)) return;
  e.prop = Prop_create_partial(env, e.expr, Prop_Invar);
  Prop_set_environment_fsms(env, e.prop);
  e.rewriter = Prop_Rewriter_create(env, e.prop, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, 5, enc);
  Prop_Rewriter_make_monitor_vars_visible(e.rewriter);
  Prop_Rewriter_initialize_monitor_vars_to_false(e.rewriter);
  Prop_ptr rewritten = Prop_Rewriter_rewrite(e.rewriter);
  e.state_expr = Compile_FlattenSexp(st, Prop_get_expr_core(rewritten), nullptr);
  e.fsm = Prop_get_bdd_fsm(rewritten);
}

// An effect rewritten over monitors for one use; the rewriting is released
// when it goes out of scope, also when rewriting or the use fails.
struct RewrittenEffect {
  // The cleanup sits in a member rather than in a destructor of RewrittenEffect. When
  // rewrite_effect throws inside the constructor, C++ does not run the destructor of the
  // half-built object, but it does destroy members already complete, so a property or rewriter
  // made before the failure is still released.
  struct Held {
    Effect e;
    ~Held() { release_rewriting(e); }
  } held;
  RewrittenEffect(TamrixEnv_ptr env, node_ptr expr)
  {
    held.e.expr = expr;
    rewrite_effect(env, held.e);
  }
  const Effect &operator*() const { return held.e; }
};

// Configurations of the reachable states of fsm where tle holds; tle with
// inputs or next is first turned into a state condition over monitors.
bdd_ptr effect_configs(TamrixEnv_ptr env, node_ptr tle, bdd_ptr other)
{
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddFsm_ptr fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
  Prop_ptr prop = nullptr;
  Prop_Rewriter_ptr rewriter = nullptr;
  // Holds references, so it sees a property and rewriter assigned after this point and leaves
  // nulls alone when no rewriting happens. It is declared before the BDD wrappers below, which
  // means they are destroyed first and the rewriter last.
  struct Release {
    Prop_ptr &p;
    Prop_Rewriter_ptr &r;
    ~Release()
    {
      if (r != nullptr) {
        Prop_Rewriter_update_original_property(r);
        Prop_Rewriter_destroy(r);
      }
      if (p != nullptr) Prop_destroy(p);
    }
  } release{prop, rewriter};
  if (Wff_Rewrite_is_rewriting_needed(st, tle, nullptr)) {
    prop = Prop_create_partial(env, tle, Prop_Invar);
    Prop_set_environment_fsms(env, prop);
    rewriter = Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, 5, enc);
    Prop_Rewriter_make_monitor_vars_visible(rewriter);
    Prop_Rewriter_initialize_monitor_vars_to_false(rewriter);
    Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter);
    tle = Compile_FlattenSexp(st, Prop_get_expr_core(rewritten), nullptr);
    // The reachable states and constraints below must come from this machine: the model's own
    // machine knows nothing of the monitor that now stands for the effect.
    fsm = Prop_get_bdd_fsm(rewritten);
  }
  Bdd t(dd, BddEnc_expr_to_bdd(enc, tle, nullptr));
  Bdd reach(dd, BddFsm_get_reachable_states(fsm));
  Bdd constraints(dd, BddFsm_get_state_constraints(fsm));
  Bdd s0(dd, bdd_and(dd, t.f, reach.f));
  Bdd s1(dd, bdd_and(dd, s0.f, constraints.f));
  Bdd s(dd, BddEnc_apply_state_frozen_input_vars_mask_bdd(enc, s1.f));
  (void)other;
  bdd_ptr res = s.f;
  // Clearing the wrapper's pointer hands the reference to the caller; otherwise the destructor of
  // s would free the BDD being returned.
  s.f = nullptr;
  return res;
}

// The BDD engine's part of a table: the effects' configurations and the
// reachable ones, beside the driver's table.
struct FmeaRun {
  SaFmeaTable t;
  BddEnc_ptr enc = nullptr;
  DDMgr_ptr dd = nullptr;
  // ComputeFmeaTable subtracts this cube from the support of an effect's BDD to find the variables
  // to abstract.
  bdd_ptr cube = nullptr;  // the failure variables
  // Reachable states that meet the state constraints, projected onto the failure variables.
  // Intersecting it with the BDD of one configuration tells whether that configuration occurs at
  // all.
  bdd_ptr reach_configs = nullptr;
  std::vector<Effect> effects;
  bool traces = false;
  std::string prefix;
};

// Gives each failure variable a fixed value, so the result is one complete assignment and not just
// the active part: with failures a, b, c and on = {1, 0, 1} it is a & !b & c. That is what makes
// the table speak of exactly k failures. The caller owns the result.
bdd_ptr config_bdd(FmeaRun &r, const std::vector<bool> &on)
{
  bdd_ptr c = bdd_true(r.dd);
  for (size_t i = 0; i < r.t.failures.size(); ++i) {
    Bdd v(r.dd, BddEnc_expr_to_bdd(r.enc, r.t.failures[i], nullptr));
    if (on[i])
      bdd_and_accumulate(r.dd, &c, v.f);
    else {
      Bdd nv(r.dd, bdd_not(r.dd, v.f));
      bdd_and_accumulate(r.dd, &c, nv.f);
    }
  }
  return c;
}

// The file form uses the name that the task information records for the variable and falls back to
// the model's name when there is none. Console and file rows can therefore name the same failure
// differently.
std::string equality(TamrixEnv_ptr env, node_ptr v, bool value, bool file_form)
{
  std::string name = sa_print_node(env, v);
  if (file_form) {
    const char *fm = TRIDEX_get_name_from_history(SA_task_info(env), name);
    if (fm != nullptr) name = fm;
  }
  return name + (value ? " = TRUE" : " = FALSE");
}

// Supplies the BDD answers that sa_fmea_static_rows asks for. The three callbacks share c, which
// reachable fills and effect then reads, so reachable has to run first for each configuration;
// sa_fmea_static_rows does so and stops there when the answer is false.
void fmea_config(FmeaRun &r, const std::vector<bool> &on, int k)
{
  StreamMgr_ptr streams = streams_of(r.t.env);
  Bdd c(r.dd, nullptr);
  auto reachable = [&](const std::string &whole) {
    StreamMgr_print_output(streams, "Evaluating fault configuration \"%s\".\n\n", whole.c_str());
    c.reset(config_bdd(r, on));
    Bdd hit(r.dd, bdd_and(r.dd, c.f, r.reach_configs));
    if (!bdd_is_false(r.dd, hit.f)) return true;
    StreamMgr_print_output(streams, "Warning: fault configuration \"%s\" is unreachable, skipped!\n", whole.c_str());
    return false;
  };
  // Both operands range over failure variables alone, so a non-empty intersection means that some
  // reachable state has this configuration and the effect. It answers 0 or 1; the negative error
  // value that the driver also accepts is not used here.
  auto effect = [&](size_t j) {
    Bdd hit(r.dd, bdd_and(r.dd, c.f, r.effects[j].configs));
    return bdd_is_false(r.dd, hit.f) ? 0 : 1;
  };
  auto trace = [&](size_t j, int row) {
    std::vector<std::pair<node_ptr, bool>> conds;
    // Inactive failures are passed too, with value false, so the trace is asked for the exact
    // configuration of the row and not for one with further failures.
    for (size_t i = 0; i < on.size(); ++i) conds.emplace_back(r.t.failures[i], on[i]);
    // An effect over inputs or next is traced on the machine of its
    // monitors, made for this trace only (as in the dynamic tables).
    RewrittenEffect rewritten(r.t.env, r.effects[j].expr);
    const Effect &cur = *rewritten;
    return sa_print_trace_for_condition(r.t.env, cur.state_expr, conds, "FMEA row", row, r.prefix, 1, cur.fsm) == 0;
  };
  sa_fmea_static_rows(r.t, on, k, reachable, effect, r.traces ? std::function<bool(size_t, int)>(trace) : nullptr);
}

// Orders of the active failures by rotation (abc, acb, bca, bac, cab, cba),
// as an explicit stack of rotation counters: depth is the order k.
void dynamic_orderings(std::vector<int> active, std::vector<std::vector<int>> *out)
{
  const size_t k = active.size();
  // Invariant: ordering holds one element fewer than turns and rest, because the root level has
  // picked nothing yet. That is why the pops below test ordering for emptiness: when the root
  // itself is removed there is no element to take back.
  std::vector<int> ordering;
  std::vector<std::vector<int>> rest{active};
  std::vector<size_t> turns{0};
  while (!turns.empty()) {
    const size_t d = turns.size() - 1;
    // Nothing is left to place, so ordering is complete. Removing this level also takes back the
    // last chosen element, and the parent can go on to its next rotation.
    if (rest[d].empty()) {
      out->push_back(ordering);
      turns.pop_back();
      rest.pop_back();
      if (!ordering.empty()) ordering.pop_back();
      continue;
    }
    // Each element of this level has been in front once, so the level is finished. A list of three
    // gives three turns here, two on the next level and one on the last, six orderings in all.
    if (turns[d] == rest[d].size()) {
      turns.pop_back();
      rest.pop_back();
      if (!ordering.empty()) ordering.pop_back();
      continue;
    }
    // Rotation: the first element goes to the ordering, the rest is
    // ordered, then the element is appended to the list again.
    std::vector<int> &list = rest[d];
    // No rotation before the first turn, so the list is first used as it stands. For {a, b, c} the
    // lists at the root are abc, bca and cab, which give abc, acb, then bca, bac, then cab, cba.
    if (turns[d] > 0) std::rotate(list.begin(), list.begin() + 1, list.end());
    ++turns[d];
    ordering.push_back(list.front());
    // list refers into rest, and growing rest may move its elements, so list must not be used
    // after this statement.
    rest.emplace_back(list.begin() + 1, list.end());
    turns.push_back(0);
  }
  (void)k;
}

// Tries every order in which the active failures can appear and writes a row for each order and
// effect whose CTL formula holds in some reachable state. The number of formulas grows as k! times
// the number of effects: 3 failures and 2 effects already give 12 evaluations. Errors are reported
// through r.t.result, which the driver checks after the step.
void fmea_dynamic_config(FmeaRun &r, const std::vector<bool> &on)
{
  StreamMgr_ptr streams = streams_of(r.t.env);
  std::vector<int> active;
  for (size_t i = 0; i < on.size(); ++i)
    if (on[i]) active.push_back(static_cast<int>(i));
  const size_t k = active.size();
  std::vector<std::vector<int>> orderings;
  dynamic_orderings(active, &orderings);
  for (const auto &ord : orderings) {
    // An error in an earlier ordering ends the whole configuration.
    if (r.t.result != 0) return;
    std::string shown, filed;
    for (size_t j = 0; j < k; ++j) {
      if (j > 0) {
        shown += " & ";
        filed += " & ";
      }
      shown += equality(r.t.env, r.t.failures[ord[j]], true, false);
      filed += equality(r.t.env, r.t.failures[ord[j]], true, true);
    }
    StreamMgr_print_output(streams, "Evaluating fault configuration \"%s\".\n\n", shown.c_str());
    // No length limit: the text grows with the order and the names.
    std::string common = "E[TRUE U (";
    // One nested "eventually" per failure. For the order a, b with c inactive and effect X, the
    // finished text is, in short, E[TRUE U ((a & !(b)) & E[TRUE U ((a & b) & E[TRUE U (!c &
    // (X))])])]: first a alone, later a and b, later the effect.
    for (size_t j = 1; j <= k; ++j) {
      common += "(";
      for (size_t m = 0; m < k; ++m) {
        if (m > 0) common += " & ";
        const std::string e = equality(r.t.env, r.t.failures[ord[m]], true, false);
        // At step j the first j failures of the ordering have happened and the others have not.
        // This is what tells the order a, b from b, a; without the negated part both orders would
        // accept a state where the two appear together.
        common += m < j ? e : "!(" + e + ")";
      }
      common += ") & E[TRUE U (";
    }
    // The inactive failures are required to be false in the innermost state, the one where the
    // effect holds. The trailing " & " is completed by the effect appended in the loop below.
    for (size_t i = 0; i < on.size(); ++i)
      if (!on[i]) common += equality(r.t.env, r.t.failures[i], false, false) + " & ";
    for (size_t j = 0; j < r.effects.size(); ++j) {
      // One rewriting at a time: monitors of several effects alive together
      // would leave each effect's machine without the others' variables.
      RewrittenEffect rewritten(r.t.env, r.effects[j].expr);
      const Effect &cur = *rewritten;
      BddFsm_ptr fsm = cur.fsm;
      // The text may name a monitor variable, so it has to be parsed, flattened and evaluated
      // while rewritten is alive, that is, within this iteration.
      std::string text = common + "(" + sa_print_node(r.t.env, cur.state_expr) + ")";
      // There are k + 1 open "E[TRUE U (" groups, one per failure and one for the effect, so k + 1
      // closings are added.
      for (size_t m = 0; m <= k; ++m) text += ")]";
      if (opt_verbose_level_gt(opts_of(r.t.env), 1))
        StreamMgr_print_output(streams, "Parsing property %s\n\n", text.c_str());
      const char *words[] = {"compute_fmea_table", text.c_str()};
      node_ptr parsed = nullptr;
      int failed = 1;
      const bool ran = ErrorMgr_protect(errors_of(r.t.env), [&] {
        failed = Parser_ReadCmdFromString(r.t.env, 2, words, "CTLWFF ", ";\n", &parsed);
      });
      // Four separate signs of failure: an error raised during parsing, a non-zero status, no
      // tree, or a tree of another kind. Checking all of them before car(parsed) keeps a partial
      // parse from being evaluated.
      if (!ran || failed != 0 || parsed == nullptr || node_get_type(parsed) != CTLWFF) {
        StreamMgr_print_error(streams, "\nInternal Parsing Error in generate_dynamic_fmea_table_base function\n");
        r.t.result = 1;
        return;
      }
      SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(r.t.env, ENV_SYMB_TABLE));
      node_ptr f = Compile_FlattenSexp(st, car(parsed), nullptr);
      Bdd sat(r.dd, eval_ctl_spec(fsm, r.enc, f, nullptr));
      Bdd reach(r.dd, BddFsm_get_reachable_states(fsm));
      Bdd constraints(r.dd, BddFsm_get_state_constraints(fsm));
      Bdd s0(r.dd, bdd_and(r.dd, sat.f, reach.f));
      Bdd s1(r.dd, bdd_and(r.dd, s0.f, constraints.f));
      // No reachable state starts such a path: the pair gets no row and no row number, and the
      // next effect is tried.
      if (bdd_is_false(r.dd, s1.f)) continue;
      ++r.t.row;
      // Printed from the original expression, not from state_expr, so the names of monitor
      // variables do not show up in the table.
      const std::string effect = sa_print_node(r.t.env, r.effects[j].expr);
      StreamMgr_print_output(streams, "%d\t\t%s\t%s\n", r.t.row, shown.c_str(), effect.c_str());
      if (r.t.file != nullptr) std::fprintf(r.t.file, "%d\t\t%s\t%s\n", r.t.row, filed.c_str(), effect.c_str());
      // The counterexample of !(formula) from an initial state explains the
      // formula: a path through the failures in this order to the effect.
      if (r.traces && sa_print_trace_for_ctl(r.t.env, "!(" + text + ")", "FMEA row", r.t.row, r.prefix, 1, fsm) != 0) {
        r.t.result = 1;
        return;
      }
    }
  }
}

// Prepares what the configurations have in common, then leaves the enumeration to
// sa_fmea_run_table with a step for static or dynamic rows. Static tables compute each effect's
// configurations once, here, and every row is then a BDD intersection; dynamic tables only flatten
// the effects here and do the costly work per ordering.
int ComputeFmeaTable(TamrixEnv_ptr env, const std::vector<node_ptr> &effects, int N, bool table_file, bool compact,
                     bool dynamic, bool traces, const std::string &prefix)
{
  StreamMgr_ptr streams = streams_of(env);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  FmeaRun r;
  r.t.env = env;
  r.enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  r.dd = BddEnc_get_dd_manager(r.enc);
  // Dynamic tables are never compact, even when the option asks for it, since the store that
  // compaction reads is filled by sa_fmea_static_rows alone.
  r.t.compact = !dynamic && (compact || opt_sa_fmea_compact(opts_of(env)));
  r.traces = traces;
  r.prefix = prefix;
  bdd_ptr other = nullptr;
  // Frees what is held in raw pointers on every way out, including an exception. It refers to r
  // and other and is declared after them, so it runs while both still exist.
  struct Release {
    FmeaRun &r;
    bdd_ptr &other;
    ~Release()
    {
      for (bdd_ptr b : {r.cube, r.reach_configs, other})
        if (b != nullptr) bdd_free(r.dd, b);
      for (auto it = r.effects.rbegin(); it != r.effects.rend(); ++it) {
        if (it->configs != nullptr) bdd_free(r.dd, it->configs);
        release_rewriting(*it);
      }
    }
  } release{r, other};

  std::vector<node_ptr> newest_first;
  ComputeVariableListBdd(env, r.enc, is_failure_var, &newest_first, &r.cube, &other);
  // The list is reversed here once. From now on index i of failures and of every configuration
  // vector means the same variable, so this order must not change while the table runs.
  r.t.failures.assign(newest_first.rbegin(), newest_first.rend());
  // Only a warning: with no failures the driver's loop finds k > n for every order and prints
  // headings without rows.
  if (r.t.failures.empty()) StreamMgr_print_error(streams, "\nWarning: no failure variables in current model\n");
  {
    BddFsm_ptr fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
    Bdd reach(r.dd, BddFsm_get_reachable_states(fsm));
    Bdd constraints(r.dd, BddFsm_get_state_constraints(fsm));
    Bdd s(r.dd, bdd_and(r.dd, reach.f, constraints.f));
    // Every variable outside the failure set is quantified away, leaving the failure assignments
    // for which some constrained reachable state exists.
    r.reach_configs = bdd_forsome(r.dd, s.f, other);
  }
  for (node_ptr e : effects) {
    Effect ef;
    ef.expr = Compile_FlattenSexp(st, e, nullptr);
    // Stored before its configurations are computed, so that the Release guard already covers the
    // entry if a later step fails.
    r.effects.push_back(ef);
    r.t.effects.push_back(ef.expr);
    if (dynamic) continue;
    r.effects.back().configs = effect_configs(env, ef.expr, other);
    // Keep only the failure variables: every other variable is abstracted.
    Bdd others(r.dd, bdd_cube_diff(r.dd, bdd_support(r.dd, r.effects.back().configs), r.cube));
    // The projection is built while the old BDD is still referenced; only then is the old one
    // freed and replaced.
    bdd_ptr kept = bdd_forsome(r.dd, r.effects.back().configs, others.f);
    bdd_free(r.dd, r.effects.back().configs);
    r.effects.back().configs = kept;
  }
  return sa_fmea_run_table(r.t, N, table_file, prefix, dynamic ? "DYNAMIC FMEA TABLE" : " FMEA TABLE",
                           [&](SaFmeaTable &, const std::vector<bool> &on, int k) {
                             if (dynamic)
                               fmea_dynamic_config(r, on);
                             else
                               fmea_config(r, on, k);
                           });
}

// ---- Fault isolation --------------------------------------------------------------

int usage_isolation(TamrixEnv_ptr env)
{
  return sa_print_help(env, "compute_fault_isolation",
                       {"usage: %s [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] [-x \"prefix_string\"]\n", "@h", "@m", "@o",
                        "   -t \t\tGenerates fault trees\n", "@Q", "@e", "@p", "@S", "@x"});
}

// Every observable is processed; the result is 1 when any of them failed
// (not only the last one), so a failure is never reported as success.
int Sa_compute_fault_isolation(TamrixEnv_ptr env, bool dcoi, bool layering, bool gen_tree, bool ordered, bool traces,
                               bool probability, bool quick, bool symbolic, const std::string &prefix,
                               const char *command)
{
  StreamMgr_ptr streams = streams_of(env);
  const TridexTaskInfo *task = SA_task_info(env);
  if (task == nullptr) return 0;
  int result = 0;
  // A copy of the list, so the loop does not depend on the task information staying unchanged
  // while the trees are computed.
  const std::vector<TridexObservable> observables = task->observables;
  for (size_t n = 0; n < observables.size(); ++n) {
    // The number is the observable's position in the task, counted from 1: with prefix "run" the
    // second one writes under "run_2_". A parse failure on the first does not shift it.
    const std::string obs_prefix = prefix + "_" + std::to_string(n + 1) + "_";
    const char *words[] = {command, observables[n].name.c_str()};
    node_ptr parsed = nullptr;
    int failed = 1;
    const bool ran = ErrorMgr_protect(errors_of(env), [&] {
      failed = Parser_ReadCmdFromString(env, 2, words, "SIMPWFF ", ";\n", &parsed);
    });
    if (!ran || failed != 0 || parsed == nullptr || node_get_type(parsed) != SIMPWFF) {
      StreamMgr_print_error(streams, "Parsing error in %s function\n", command);
      result = 1;
      continue;
    }
    Prop_ptr prop = Prop_create_partial(env, car(parsed), Prop_Invar);
    ft_ptr tree = nullptr;
    // Starts as a failure, so an evaluation that is cut short before assigning r cannot count as a
    // success.
    int r = 1;
    // Errors are confined to one observable: control comes back here, the property is destroyed,
    // and the loop goes on. The tree is presented only when its computation succeeded, a tree was
    // asked for and one exists.
    if (!sa_run_protected(env, command, [&] {
          r = ComputeFaultTree(env, prop, dcoi, layering, gen_tree, ordered, traces, -1, obs_prefix, &tree);
          if (r == 0 && gen_tree && tree != nullptr)
            r = sa_cmd_present_ft(env, tree, obs_prefix, probability, quick, symbolic);
        }))
      r = 1;
    Prop_destroy(prop);
    if (r != 0) result = 1;
  }
  return result;
}

// ---- Fault detection --------------------------------------------------------------

int usage_detection(TamrixEnv_ptr env)
{
  return sa_print_help(env, "compute_fault_detection",
                       {"usage: %s [-h] [-m| -o file] [-t [-Q]] [-x \"prefix_string\"]]\"next-expr\"\n", "@h", "@m", "@o",
                        "   -t \t\tGenerates fault detection means\n", "@x"});
}

// Parses text under the grammar prefix; the flattened expression, or none
// when it does not parse to a node of the wanted kind.
node_ptr parse_flat(TamrixEnv_ptr env, const std::string &text, const char *grammar, int kind)
{
  const char *words[] = {"compute_fault_detection", text.c_str()};
  node_ptr parsed = nullptr;
  int failed = 1;
  const bool ran = ErrorMgr_protect(errors_of(env), [&] {
    failed = Parser_ReadCmdFromString(env, 2, words, grammar, ";\n", &parsed);
  });
  if (!ran || failed != 0 || parsed == nullptr || node_get_type(parsed) != kind) return nullptr;
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  node_ptr flat = nullptr;
  if (!ErrorMgr_protect(errors_of(env), [&] { flat = Compile_FlattenSexp(st, car(parsed), nullptr); })) return nullptr;
  return flat;
}

// Writes a row for each observable that detects config. An unreachable configuration is a warning
// and returns 0, so the table ends normally with no rows; a non-zero return is kept for internal
// errors.
int compute_fault_detection_means_aux(TamrixEnv_ptr env, node_ptr config, bdd_ptr detection, const SaDetectionRow &row)
{
  StreamMgr_ptr streams = streams_of(env);
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddFsm_ptr fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  const std::string printed = sa_print_node(env, config);
  StreamMgr_print_output(streams, "Evaluating fault configuration \"%s\".\n\n", printed.c_str());
  Bdd c(dd, BddEnc_expr_to_bdd(enc, Compile_FlattenSexp(st, config, nullptr), nullptr));
  Bdd reach(dd, BddFsm_get_reachable_states(fsm));
  Bdd constraints(dd, BddFsm_get_state_constraints(fsm));
  Bdd r0(dd, bdd_and(dd, c.f, reach.f));
  Bdd r(dd, bdd_and(dd, r0.f, constraints.f));
  if (bdd_is_false(dd, r.f)) {
    StreamMgr_print_output(streams, "Warning: fault configuration \"%s\" is unreachable, skipped!\n", printed.c_str());
    return 0;
  }
  const std::vector<TridexObservable> &obs = SA_task_info(env)->observables;
  for (size_t i = 0; i < obs.size(); ++i) {
    // Selects one observable by its guess variable and excludes the others. With three observables
    // and i = 1 the text is "!g1 & g2 & !g3", where g1 to g3 stand for their guess variables.
    std::string text;
    for (size_t j = 0; j < obs.size(); ++j) {
      if (j > 0) text += " & ";
      if (j != i) text += "!";
      text += obs[j].guess_var;
    }
    node_ptr sel = parse_flat(env, text, "SIMPWFF ", SIMPWFF);
    if (sel == nullptr) {
      StreamMgr_print_error(streams, "\nInternal Error in compute_fault_detection_means function\n");
      return 1;
    }
    Bdd sb(dd, eval_ctl_spec(fsm, enc, sel, nullptr));
    Bdd rs(dd, bdd_and(dd, r.f, sb.f));
    // The observable is listed when every selected state of the configuration also lies in
    // detection. An empty selection satisfies the implication too.
    Bdd imp(dd, bdd_imply(dd, rs.f, detection));
    if (bdd_is_true(dd, imp.f)) row(obs[i].name);
  }
  return 0;
}

// Evaluates one formula for all observables together instead of one per observable. With guesses
// g1, g2, g3 that keep their values, and g2 alone true, the first and third implications hold by
// themselves and AF is left to speak of the second observable only.
// compute_fault_detection_means_aux later picks these cases apart, so the guess variables used
// here and there must be the same.
int ComputeFaultDetection(TamrixEnv_ptr env, node_ptr config, bool detection_file, const std::string &prefix)
{
  StreamMgr_ptr streams = streams_of(env);
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddFsm_ptr fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
  const std::vector<TridexObservable> &obs = SA_task_info(env)->observables;
  Bdd d(dd, nullptr);
  if (!obs.empty()) {
    // No length limit: the text grows with the observables.
    std::string text = "AF (";
    for (size_t i = 0; i < obs.size(); ++i) {
      if (i > 0) text += " & ";
      // The name in parentheses: an observable "a <-> b" must not bind to the guess.
      text += "(" + obs[i].guess_var + " -> (" + obs[i].name + "))";
    }
    text += ")";
    node_ptr f = parse_flat(env, text, "CTLWFF ", CTLWFF);
    if (f == nullptr) {
      StreamMgr_print_error(streams, "\nInternal Error in ComputeFaultDetection function\n");
      return 1;
    }
    StreamMgr_print_output(streams, "Evaluating specification %s ...", text.c_str());
    d.f = eval_ctl_spec(fsm, enc, f, nullptr);
    StreamMgr_print_output(streams, "done!\n");
  }
  else
    d.f = bdd_true(dd);
  return sa_detection_table(env, detection_file, prefix, "compute_fault_detection_means",
                            [&](const SaDetectionRow &row) {
                              return compute_fault_detection_means_aux(env, config, d.f, row);
                            });
}

}  // namespace

// Listed smaller configurations of the same effect that do not together
// cover this one make it redundant.
bool is_redundant_fc(const SaFmeaStore &store, const std::vector<bool> &on, int k, size_t j)
{
  std::vector<bool> covered(on.size(), false);
  bool any = false;
  for (int order = 1; order < k; ++order)
    for (const auto &v : store[static_cast<size_t>(order)][j]) {
      bool subset = true;
      for (size_t i = 0; i < on.size() && subset; ++i) subset = !v[i] || on[i];
      if (!subset) continue;
      any = true;
      for (size_t i = 0; i < on.size(); ++i) covered[i] = covered[i] || v[i];
    }
  return any && covered != on;
}

// Shared row writer for static tables; the caller decides through callbacks how reachability,
// effects and traces are found. reachable and trace may be empty functions, which skips that test
// or the traces, but effect must be set.
void sa_fmea_static_rows(SaFmeaTable &t, const std::vector<bool> &on, int order,
                         const std::function<bool(const std::string &whole)> &reachable,
                         const std::function<int(size_t j)> &effect, const std::function<bool(size_t j, int row)> &trace)
{
  StreamMgr_ptr streams = streams_of(t.env);
  // Counted before the reachability test, so the entry number gives the position in the
  // enumeration. If configuration 3 is unreachable, the next one is still 4, and its second effect
  // has entry "4-2". The row number, by contrast, grows only with listed rows.
  ++t.config;
  // Built in front as the configuration grows: the last variable first.
  std::string whole, mode, file_mode;
  // For failures a, b, c with a and c active, whole becomes "c = TRUE & b = FALSE & a = TRUE" and
  // mode "c = TRUE & a = TRUE". whole goes to the reachability message, mode to the row on the
  // console and file_mode to the file.
  for (size_t i = on.size(); i-- > 0;) {
    if (!whole.empty()) whole += " & ";
    whole += equality(t.env, t.failures[i], on[i], false);
    if (!on[i]) continue;
    if (!mode.empty()) {
      mode += " & ";
      file_mode += " & ";
    }
    mode += equality(t.env, t.failures[i], true, false);
    file_mode += equality(t.env, t.failures[i], true, true);
  }
  if (mode.empty()) mode = file_mode = "TRUE";
  if (reachable && !reachable(whole)) return;
  for (size_t j = 0; j < t.effects.size() && t.result == 0; ++j) {
    // Order 1 has no smaller configurations to compare with. The test comes before effect(j), so a
    // redundant pair also saves that evaluation, and because it is skipped it is not added to the
    // store.
    if (t.compact && order > 1 && is_redundant_fc(t.store, on, order, j)) {
      if (opt_verbose_level_gt(opts_of(t.env), 1))
        Logger_log(LOGGER(TamrixEnv_get_value(t.env, ENV_LOGGER)),
                   "Warning: fault configuration %s is potentially redundant. Skipped.\n\n", file_mode.c_str());
      continue;
    }
    // Three outcomes: negative is an error that ends the table, zero means no row, positive means
    // a row.
    const int found = effect(j);
    if (found < 0) {
      t.result = 1;
      return;
    }
    if (found == 0) continue;
    ++t.row;
    // Only configurations that produced a row are remembered, under their order and effect, for
    // the comparison at higher orders.
    if (t.compact) t.store[static_cast<size_t>(order)][j].push_back(on);
    const std::string effect_text = sa_print_node(t.env, t.effects[j]);
    StreamMgr_print_output(streams, "%d\t%d-%d\t%s\t%s\n", t.row, t.config, static_cast<int>(j + 1), mode.c_str(),
                           effect_text.c_str());
    if (t.file != nullptr)
      std::fprintf(t.file, "%d\t%d-%d\t%s\t%s\n", t.row, t.config, static_cast<int>(j + 1), file_mode.c_str(),
                   effect_text.c_str());
    // The row is already written when its trace fails; the failure stops the remaining effects
    // and, through t.result, the table.
    if (trace && !trace(j, t.row)) t.result = 1;
  }
}

// Drives any FMEA table: it opens the output, calls step once per configuration with rising order
// k, and stops as soon as step sets t.result. Rows come from step, which finds the open file in
// t.file.
int sa_fmea_run_table(SaFmeaTable &t, int N, bool write_file, const std::string &prefix, const char *title,
                      const SaFmeaConfigStep &step)
{
  StreamMgr_ptr streams = streams_of(t.env);
  StreamMgr_print_output(streams, "\n-- fmea table for fault configurations with order %d\n", N);
  StreamMgr_print_output(streams, "*********************************  %s  *********************************\n", title);
  StreamMgr_print_output(streams, "Ident. number\tEntry ID\tFailure Mode\tFailure effects\n");
  const std::string file_name = prefix + "fmea_table.txt";
  // Refers to t.file itself, so it covers the file opened below and leaves t.file null after any
  // early return.
  struct FileClose {
    FILE *&f;
    ~FileClose()
    {
      if (f != nullptr) std::fclose(f);
      f = nullptr;
    }
  } close_guard{t.file};
  if (write_file) {
    t.file = std::fopen(file_name.c_str(), "w");
    if (t.file == nullptr) {
      StreamMgr_print_error(streams, "\nError opening file %s in generate_fmea_table function\n", file_name.c_str());
      return 1;
    }
    std::fprintf(t.file, "Ident. number\tEntry ID\tFailure Mode\tFailure effects\n");
  }
  if (t.compact)
    t.store.assign(static_cast<size_t>(std::max(N, 0)) + 1, std::vector<std::vector<std::vector<bool>>>(t.effects.size()));
  const int n = static_cast<int>(t.failures.size());
  for (int k = 1; k <= N; ++k) {
    StreamMgr_print_output(streams, "\nComputing FMEA table, fault configurations with order %d ...\n\n", k);
    StreamMgr_flush_streams(streams);
    // The configurations of exactly k active failures in list order ({a, b},
    // {a, c}, {b, c}), by an explicit stack instead of recursion over the list.
    std::vector<int> pick(static_cast<size_t>(std::max(k, 0)));
    for (int i = 0; i < k; ++i) pick[static_cast<size_t>(i)] = i;
    // When k exceeds the number of failures there is no such configuration, and the loop is not
    // entered.
    while (k <= n && t.result == 0) {
      std::vector<bool> on(static_cast<size_t>(n), false);
      for (int i : pick) on[static_cast<size_t>(i)] = true;
      step(t, on, k);
      // Checked after each configuration, so an interrupt takes effect between steps and is
      // reported as a failed table.
      if (Cmd_interrupt_pending()) t.result = 1;
      if (t.result != 0) break;
      // Finds the rightmost position that can still move; position i can reach at most n - k + i.
      // With n = 4, k = 2 and pick = {0, 3}, position 1 is at its limit 3 and position 0 is below
      // 2, so the next pick is {1, 2}. From {2, 3} no position can move and this order is done.
      int i = k - 1;
      while (i >= 0 && pick[static_cast<size_t>(i)] == n - k + i) --i;
      if (i < 0) break;
      ++pick[static_cast<size_t>(i)];
      for (int m = i + 1; m < k; ++m) pick[static_cast<size_t>(m)] = pick[static_cast<size_t>(m - 1)] + 1;
    }
    if (t.result != 0) return t.result;
  }
  StreamMgr_print_output(streams, "*******************************  END FMEA TABLE  *******************************\n");
  if (t.file != nullptr) {
    FILE *f = t.file;
    // Cleared before closing so that the guard does not close the same file twice. The explicit
    // close exists for its result: buffered rows may reach the disk only now, and a failed write
    // has to make the command fail.
    t.file = nullptr;
    if (std::fclose(f) != 0) {
      StreamMgr_print_error(streams, "\nError closing file %s in generate_fmea_table function\n", file_name.c_str());
      return 1;
    }
  }
  return 0;
}

// Frame of the detection table: banners, optional file and closing. rows produces the content by
// calling the function it is given once per name, which sends the name to both outputs. If rows
// fails, its code is returned without the end banner.
int sa_detection_table(TamrixEnv_ptr env, bool write_file, const std::string &prefix, const char *who,
                       const std::function<int(const SaDetectionRow &row)> &rows)
{
  StreamMgr_ptr streams = streams_of(env);
  const char *banner = "*********************************  FAULT DETECTION MEANS  *********************************\n";
  StreamMgr_print_output(streams, "%s", banner);
  const std::string file_name = prefix + "detection_means.txt";
  FILE *file = nullptr;
  if (write_file) {
    file = std::fopen(file_name.c_str(), "w");
    if (file == nullptr) {
      StreamMgr_print_error(streams, "\nError opening file %s in %s function\n", file_name.c_str(), who);
      return 1;
    }
    std::fprintf(file, "%s", banner);
  }
  // What was written is kept; the file is closed on every way out.
  struct FileClose {
    FILE *&f;
    ~FileClose()
    {
      if (f != nullptr) std::fclose(f);
    }
  } close_guard{file};
  const int r = rows([&](const std::string &name) {
    StreamMgr_print_output(streams, "%s\n", name.c_str());
    if (file != nullptr) std::fprintf(file, "%s\n", name.c_str());
  });
  if (r != 0) return r;
  StreamMgr_print_output(streams,
                         "*******************************  END FAULT DETECTION MEANS  *******************************\n");
  if (file != nullptr) {
    FILE *f = file;
    // As in sa_fmea_run_table, the guard must find null here, and the result of the close is
    // checked.
    file = nullptr;
    if (std::fclose(f) != 0) {
      StreamMgr_print_error(streams, "\nError closing file %s in %s function\n", file_name.c_str(), who);
      return 1;
    }
  }
  return 0;
}

int CommandComputeFaultDetection(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  SaFrame frame;
  frame.ocas_name = "compute_fault_detection";
  frame.switches = SA_SW_TREE | SA_SW_PAGER | SA_SW_OUT | SA_SW_X | SA_UNKNOWN_USAGE | SA_QUIET;
  frame.usage = [env] { return usage_detection(env); };
  frame.words = SA_WORDS_REQUIRED;
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  if (CheckModelBuilt(env, 0, true, true, false, true) != 0) return 1;
  // The expression may arrive split over several arguments, so all words after the options go to
  // the parser, with the command name in front as in the other calls.
  std::vector<const char *> words{argv[0]};
  for (int i = frame.first; i < argc; ++i) words.push_back(argv[i]);
  node_ptr parsed = nullptr;
  int failed = 1;
  const bool ran = ErrorMgr_protect(errors_of(env), [&] {
    failed = Parser_ReadCmdFromString(env, static_cast<int>(words.size()), words.data(), "SIMPWFF ", ";\n", &parsed);
  });
  if (!ran || failed != 0 || parsed == nullptr || node_get_type(parsed) != SIMPWFF) {
    StreamMgr_print_error(streams, "Parsing error: expected \"compute_fault_detection next-expr\"\n");
    return 1;
  }
  return sa_frame_run(env, o, "ComputeFaultDetection",
                      [&] { return ComputeFaultDetection(env, car(parsed), o.gen_tree, o.prefix); });
}

int CommandComputeFmeaTable(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  SaFrame frame;
  frame.ocas_name = "compute_fmea_table";
  frame.switches = SA_SW_TREE | SA_SW_PAGER | SA_SW_COMPACT | SA_SW_D | SA_SW_E | SA_SW_ORDER | SA_SW_X | SA_SW_OUT |
                   SA_SW_PROPS | SA_UNKNOWN_USAGE | SA_QUIET;
  frame.usage = [env] { return usage_fmea(env); };
  frame.words = SA_WORDS_EFFECTS;
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  // Compaction compares sets of failures regardless of order, while a dynamic row is about one
  // order, so the two are refused together. This is tested before the model is checked, so the
  // message comes without that work.
  if (o.dynamic && o.compact) {
    StreamMgr_print_output(streams, "Error: options -d and -c are mutually incompatible\n");
    return 1;
  }
  if (CheckModelBuilt(env, 0, true, true, false, false) != 0) return 1;
  std::vector<node_ptr> effects;
  if (!sa_frame_effects(env, argc, argv, frame.first, o, "Parsing error: \"next-expr\" was expected\n", &effects)) return 1;
  return sa_frame_run(env, o, "ComputeFmeaTable", [&] {
    return ComputeFmeaTable(env, effects, o.fmea_order, o.gen_tree, o.compact, o.dynamic, o.print_traces, o.prefix);
  });
}

int CommandComputeFaultIsolation(TamrixEnv_ptr env, int argc, char **argv)
{
  OptsHandler_ptr opts = opts_of(env);
  SaFrame frame;
  frame.ocas_name = "compute_fault_isolation";
  frame.switches = SA_SW_TREE | SA_SW_Q | SA_SW_E | SA_SW_PAGER | SA_SW_P | SA_SW_S | SA_SW_OUT | SA_SW_X |
                   SA_UNKNOWN_USAGE | SA_QUIET;
  frame.usage = [env] { return usage_isolation(env); };
  frame.words = SA_WORDS_NONE;
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  // Read once and passed to both sa_bdd_run and the computation, so the two work with the same
  // setting.
  const bool dcoi = opt_sa_ft_dcoi(opts);
  const bool layering = opt_sa_ft_layering(opts);
  return sa_bdd_run(env, o, dcoi, [&] {
    return Sa_compute_fault_isolation(env, dcoi, layering, o.gen_tree, o.ordered, o.print_traces, o.probability, false,
                                      o.symbolic_probability, o.prefix, "compute_fault_isolation");
  });
}
