// Inside the safety-assessment add-on: its options, the switches of its
// commands, the command frame and the BDD analyses shared by the commands.
#ifndef QORVY_ADDONS_SA_SAINT_H
#define QORVY_ADDONS_SA_SAINT_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "addons/param/param.h"
#include "addons/sa/ft/ft.h"
#include "core/dd/dd.h"
#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct Prop_Rewriter_TAG *Prop_Rewriter_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

// Options of the package.
bool opt_sa_tridex(OptsHandler_ptr opts);
bool opt_sa_ocas(OptsHandler_ptr opts);
bool opt_sa_ft_layering(OptsHandler_ptr opts);
bool opt_sa_ft_dcoi(OptsHandler_ptr opts);
bool opt_sa_fmea_compact(OptsHandler_ptr opts);
bool opt_sa_tridex_or_default(OptsHandler_ptr opts);
const char *get_sa_tridex_task_file(OptsHandler_ptr opts);
const char *get_sa_ocas_task_file(OptsHandler_ptr opts);
const char *get_sa_fm_file(OptsHandler_ptr opts);
void Sa_init_opt(TamrixEnv_ptr env);
void Sa_init_cmd_opt(void);

// The parsed switches of a safety command.
struct SaCmdOptions {
  int32_t bmc_length = 10;
  int32_t loopback = 0;
  int32_t max_cut_sets = 0;
  bool gen_tree = false;
  bool print_traces = false;
  bool use_pager = false;
  bool probability = false;
  bool quick_probability = false;
  bool ordered = true;
  bool symbolic_probability = false;
  bool has_output_file = false;
  std::string output_file;
  std::string prefix;
  int32_t prop_index = -1;
  bool has_prop_name = false;
  std::string prop_name;
  bool monotonic = true;
  bool force_smt = false;
  int32_t max_failures = -1;
  bool dynamic = false;
  bool verbose = false;
  bool virtual_unrolling = true;
  bool blocking_clauses = false;
  bool completeness_check = false;
  node_ptr tle_expr = nullptr;
  // The FMEA, isolation and detection commands' own switches.
  int32_t fmea_order = 1;  // -N of the FMEA tables
  bool compact = false;
  bool has_prop_list = false;  // -n of the FMEA tables: a list of indices
  std::string prop_list;
  std::string loop_text;  // -l, read after every switch
  bool ltl_observables = false;
  bool has_delay = false;
  double delay = -1.0;
  bool has_counter = false;
  std::string counter;
};

// What the bounded cut-set searches (SAT and SMT) take from a command's
// switches.
struct SaBoundedRequest {
  int k = 10;
  int loopback = 0;
  int max_cut_sets = 0;
  int max_failures = -1;  // -N: at most this many failures per configuration
  bool gen_tree = false;
  bool ordered = true;
  bool print_traces = false;
};
SaBoundedRequest sa_bounded_request(const SaCmdOptions &o);

// The switches a command accepts. A letter may have several forms (a row
// each); a command takes one form of each letter. The forms of the
// FMEA, isolation and detection commands follow the fault-tree ones.
enum : uint64_t {
  SA_SW_K = 1ull << 0, SA_SW_L = 1ull << 1, SA_SW_T = 1ull << 2, SA_SW_N = 1ull << 3, SA_SW_TREE = 1ull << 4,
  SA_SW_E = 1ull << 5, SA_SW_M = 1ull << 6, SA_SW_P = 1ull << 7, SA_SW_Q = 1ull << 8, SA_SW_S = 1ull << 9,
  SA_SW_O = 1ull << 10, SA_SW_X = 1ull << 11, SA_SW_NPROP = 1ull << 12, SA_SW_PNAME = 1ull << 13,
  SA_SW_MONO = 1ull << 14, SA_SW_I = 1ull << 15, SA_SW_D = 1ull << 16, SA_SW_V = 1ull << 17,
  SA_SW_VIRT = 1ull << 18, SA_SW_B = 1ull << 19, SA_SW_C = 1ull << 20,
  // -k, -T and -N whose bad number is a usage error ("Option -k: invalid
  // number error"); -k may be negative, -T not, -N at least 1.
  SA_SW_BOUND_K = 1ull << 21, SA_SW_BOUND_T = 1ull << 22, SA_SW_ORDER = 1ull << 23,
  // -l checked against -k after every switch.
  SA_SW_LOOP_K = 1ull << 24,
  // -m and -o that exclude each other; -o says where the output goes.
  SA_SW_PAGER = 1ull << 25, SA_SW_OUT = 1ull << 26,
  // -n: a list of property indices, given once.
  SA_SW_PROPS = 1ull << 27, SA_SW_COMPACT = 1ull << 28, SA_SW_LTL_OBS = 1ull << 29,
  SA_SW_DELAY = 1ull << 30, SA_SW_COUNTER = 1ull << 31,
  // Not switches: what the words after them are, and how they are read.
  SA_NEXT_EXPR = 1ull << 40, SA_LTL_EXPR = 1ull << 41,
  // An unknown switch or a missing argument shows the usage; else it is
  // an error ("Option -?: not handled").
  SA_UNKNOWN_USAGE = 1ull << 42,
  // No report of an unknown switch or a missing argument, and a "--" shows
  // the usage instead of ending the switches.
  SA_QUIET = 1ull << 43,
};
typedef uint64_t SaSwitchSet;

enum { SA_OPT_ERROR = 0, SA_OPT_USAGE = 4, SA_OPT_SUCCESS = 5 };

void sa_cmd_init_options(TamrixEnv_ptr env, SaCmdOptions *options);
// The switch reader of every safety command: the accepted rows, the given
// ones added to *given, *first_word the first word after them; the
// outcome above.
int sa_cmd_read_switches(TamrixEnv_ptr env, int argc, char **argv, SaSwitchSet accepted, SaCmdOptions *options,
                         SaSwitchSet *given, int *first_word);
// The reader with the fault-tree commands' checks after it (-l against -k,
// -S needs -p, -Q needs -t) and their expression words; *last_word is the
// index of the last switch word.
int sa_cmd_options_handling_ft(TamrixEnv_ptr env, int argc, char **argv, SaSwitchSet accepted, int *last_word,
                               SaCmdOptions *options, SaSwitchSet *given);

// How a command takes the words after its switches: as they come (the
// fault-tree commands' expressions, read with the switches), none, at
// least one, or the effects of an FMEA table (words, or -n, not both).
enum SaWords { SA_WORDS_ANY, SA_WORDS_NONE, SA_WORDS_REQUIRED, SA_WORDS_EFFECTS };
// The front end of a safety command, up to its own checks: the runtime
// options, the OCAS refusal (when ocas_name is given), before_switches
// (false ends the command), the switches (SA_UNKNOWN_USAGE: the bare
// reader; else with the fault-tree checks), the rule of the words, and
// with SA_UNKNOWN_USAGE "-S requires -p".
struct SaFrame {
  const char *ocas_name = nullptr;
  SaSwitchSet switches = 0;
  std::function<int()> usage;
  SaWords words = SA_WORDS_ANY;
  std::function<bool()> before_switches;
  // What open gives: the options, the switches given, the first word
  // after them, and the command's result when it ends there.
  SaCmdOptions o;
  SaSwitchSet given = 0;
  int first = 1;
  int status = 1;
  // true when the command goes on.
  bool open(TamrixEnv_ptr env, int argc, char **argv);
};
// The effects of an FMEA table: each word from first_word a next-expr
// (parse_error printed at the first that does not parse), or the negated
// INVAR properties of -n's list. False after a printed error.
bool sa_frame_effects(TamrixEnv_ptr env, int argc, char **argv, int first_word, const SaCmdOptions &options,
                      const char *parse_error, std::vector<node_ptr> *effects);
// Runs f under the error manager; false, after "Internal error in <what>",
// when it raised an error.
bool sa_run_protected(TamrixEnv_ptr env, const char *what, const std::function<void()> &f);
// The output redirected as -o / -m ask, then the engine by
// sa_run_protected: its status, 1 on an error.
int sa_frame_run(TamrixEnv_ptr env, const SaCmdOptions &options, const char *what, const std::function<int()> &engine);

// Owns one BDD reference.
struct SaBdd {
  DDMgr_ptr dd;
  bdd_ptr f;
  SaBdd(DDMgr_ptr d, bdd_ptr g) : dd(d), f(g) {}
  SaBdd(const SaBdd &) = delete;
  SaBdd &operator=(const SaBdd &) = delete;
  ~SaBdd()
  {
    if (f != nullptr) bdd_free(dd, f);
  }
  void reset(bdd_ptr g)
  {
    if (f != nullptr) bdd_free(dd, f);
    f = g;
  }
  bdd_ptr take()
  {
    bdd_ptr g = f;
    f = nullptr;
    return g;
  }
};

struct SaPropPair {
  Prop_ptr prop = nullptr;
  Prop_Rewriter_ptr rewriter = nullptr;
  Prop_ptr original = nullptr;
};
// The machines given to a rewritten event. The BDD commands leave out the
// BE machine: the failure monitors join the BE encoding only when a SAT
// command builds them, and a BE machine over them fails before that.
enum class SaEventFsms { bdd, all };
// The top-level events selected by the options; false on error.
bool sa_cmd_get_properties_from_options(TamrixEnv_ptr env, const SaCmdOptions &options, SaSwitchSet given,
                                        bool rewrite_ltl, SaEventFsms fsms, std::vector<SaPropPair> *out);
void sa_cmd_destroy_prop_pair(SaPropPair &pair);
// The selected events, released with their owner.
struct SaPropPairs {
  std::vector<SaPropPair> pairs;
  SaPropPairs() = default;
  SaPropPairs(const SaPropPairs &) = delete;
  SaPropPairs &operator=(const SaPropPairs &) = delete;
  ~SaPropPairs()
  {
    for (auto &x : pairs) sa_cmd_destroy_prop_pair(x);
  }
};
// sa_cmd_get_properties_from_options under the error manager; false on error.
// Without rewrite_ltl the events of LTL properties stay LTL formulas.
bool sa_cmd_select_properties(TamrixEnv_ptr env, const SaCmdOptions &options, SaSwitchSet given, SaPropPairs *out,
                              bool rewrite_ltl, SaEventFsms fsms);
// The prefix of tree i of n: "_%03d" appended when there are several.
std::string sa_cmd_numbered_prefix(const std::string &prefix, size_t i, size_t n);
// top, when given, is the function of the tree's top gate (see
// compute_ft_probability).
int sa_cmd_present_ft(TamrixEnv_ptr env, ft_ptr tree, const std::string &prefix, bool probability, bool quick,
                      bool symbolic, bdd_ptr top = nullptr);
// The engine of one selected event: 0 on success, the tree in *tree and,
// when known, its top function in *top (a new reference).
using SaEventEngine = std::function<int(Prop_ptr event, const std::string &prefix, ft_ptr *tree, bdd_ptr *top)>;
// The fault-tree commands' loop over the selected events: each one's
// engine by sa_run_protected, the original property updated from its
// rewriter, and with -t the tree presented. 0, or 1 at the first failure.
int sa_cmd_run_events(TamrixEnv_ptr env, const SaCmdOptions &options, SaSwitchSet given, bool rewrite_ltl,
                      SaEventFsms fsms, const char *what, const SaEventEngine &engine);
int CheckModelBuilt(TamrixEnv_ptr env, int engine, bool require_built, bool history, bool future, bool guess);
int CheckRuntimeOptions(TamrixEnv_ptr env);
// prefix, "fault_cfg" (kind 0) or "fmea_trace" (kind 1), "_index" when index >= 0, ".trc".
std::string generate_file_name(const std::string &prefix, int kind, int index);

// Failure variables.
bool is_failure_var(TamrixEnv_ptr env, const char *name);
typedef bool (*SaVarPredicate)(TamrixEnv_ptr env, const char *name);
// The symbols satisfying the predicate, newest first; the cubes are new
// references the caller frees.
int ComputeVariableListBdd(TamrixEnv_ptr env, BddEnc_ptr enc, SaVarPredicate pred, std::vector<node_ptr> *list,
                           bdd_ptr *vars_cube, bdd_ptr *other_cube);
int ShowFaultVariables(TamrixEnv_ptr env, bool verbose);

// Cut-set algebra over Boolean failure variables; results are new references.
bdd_ptr ComputeMinimalCutSets(BddEnc_ptr enc, bdd_ptr f, const std::vector<node_ptr> &failures);
bdd_ptr WidenedCutSets(BddEnc_ptr enc, const std::vector<node_ptr> &failures, bdd_ptr f);
// The configurations of f with at most n active failures.
bdd_ptr sa_bound_failures(BddEnc_ptr enc, bdd_ptr f, const std::vector<node_ptr> &failures, int n);

// Implicants: TRUE or AND chains of EQUAL(variable, value) ending in TRUE.
typedef struct Set_TAG *Set_t;
// Every equality of q occurs in p.
bool subsumed_elem(node_ptr p, node_ptr q);
// A new set without the members another member subsumes.
Set_t simplify_implicant_set(Set_t set);
// Adds the implicants of an OR tree; TRUE replaces the set by {TRUE}.
void insert_tree_set(node_ptr tree, Set_t *set);

// The prime implicants of f over the failure variables (*cubes: the
// number of prime cubes), their print and their fault tree.
Set_t build_primes_set(TamrixEnv_ptr env, BddEnc_ptr enc, bdd_ptr f, const std::vector<node_ptr> &failures,
                       int *cubes);
// Traces of kind 1 are checked on fsm (see sa_print_trace_for_condition).
int print_prime_implicants(TamrixEnv_ptr env, node_ptr tle, Set_t set, int trace_kind, const std::string &prefix,
                           std::vector<int> &stats, BddFsm_ptr fsm = nullptr);
ft_ptr PrimesSet2FaultTree(TamrixEnv_ptr env, Set_t set, node_ptr tle);

// Parametric routes: the fault tree and the prime implicants of one event
// by parameter synthesis over "fault disabled" (and "fault happened")
// parameters. 0 on success.
int ComputeFaultTreeParam(TamrixEnv_ptr env, Prop_ptr property, bool gen_tree, bool ordered, bool print_traces,
                          int max_failures, const std::string &prefix, bool smt, ft_ptr *tree);
int ComputePrimeImplicantsParam(TamrixEnv_ptr env, Prop_ptr property, bool gen_tree, bool print_traces,
                                const std::string &prefix, bool smt, ft_ptr *tree);
int CommandComputeFaultTreeParam(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultTreeParamKlive(TamrixEnv_ptr env, int argc, char **argv);
// The region engine's options of a parametric run: LTL events by SMT BMC
// completed by k-liveness, invariants by IC3 (SMT with smt); *bound gets
// the failure limit, 0 for none.
ParamMethod sa_param_method(bool ltl, bool smt, int limit, int32_t *bound);
int CommandComputePrimeImplicantsParam(TamrixEnv_ptr env, int argc, char **argv);

// Traces registered by a search, by the failure configuration (a minterm
// over the failure variables) each reaches the event with; indices into the
// trace manager. The BDDs belong to the search.
struct SaTraceReuse {
  std::vector<std::pair<bdd_ptr, int>> entries;
  int bound = 0;     // of the new checks of the SMT kinds
  int loopback = 0;
  // The machine of the new BDD checks: the event's, which holds the
  // monitors of an event over inputs or next (the environment's when none).
  BddFsm_ptr fsm = nullptr;
};

// The cut-set loop of the SAT and SMT searches, bound by bound from 0 to
// bound: the engine's find gives a counterexample's trace index at bound k
// (-1: none left at k; *complete set when none exist at any bound), its cut
// set (the failures true in it, a new reference; null after a printed
// error) is added to *all, kept for -e in *reuse and blocked by the NOT of
// its conjunction (negated literals too when not monotonic), appended to
// *blocking and handed to blocked. enter(k) runs at the start of each
// bound, and after the last one with bound + 1. -T and an empty cut set end
// the search.
struct SaCutSetRun {
  TamrixEnv_ptr env = nullptr;
  BddEnc_ptr enc = nullptr;
  const std::vector<node_ptr> *failures = nullptr;
  std::vector<node_ptr> *blocking = nullptr;
  bdd_ptr *all = nullptr;
  SaTraceReuse *reuse = nullptr;
  int bound = 0;
  bool monotonic = true;
  int max_cut_sets = 0;
  int count = 0;  // the cut sets found
  std::function<void(int k)> enter;
  std::function<int(int k, bool *complete)> find;
  std::function<bdd_ptr(int index)> cut_set;
  std::function<void(node_ptr expr, node_ptr block)> blocked;
};
// 0 when the search ended; 1 after a printed error or on an interrupt.
int sa_cut_set_loop(SaCutSetRun &run);
// Prints a command's help on the error stream: each entry a line as it is,
// or "@" and a switch for the text of a switch several commands share (h m
// o k l T Q e p S x c), or "@tle" for the fault-tree commands' paragraph on
// the top level event and "@props" for the FMEA tables' note on their
// properties. The first entry is a format of the command's name. Returns 1,
// a usage's status.
int sa_print_help(TamrixEnv_ptr env, const char *name, const std::vector<const char *> &lines);
// The bounded searches' start of bound k: the verbose lines and, for a
// single loopback not below k, the warning (false: the bound is skipped);
// *abs_loop and loop_text (size bytes) receive the loopback.
bool sa_bmc_announce_bound(TamrixEnv_ptr env, int k, int loopback, int *abs_loop, char *loop_text, size_t size);
// How the bounded searches end a "no ... found with bound k" line: " and no
// loop", " and loop at ..." or nothing, at most 15 characters.
std::string sa_bmc_loop_suffix(int loopback, const char *loop_text);

// Display of failure states; stats has 1001 entries. Trace kinds: 0 none,
// 1 a new trace by a BDD check, 4 and 5 a trace of reuse when one fits,
// else a new one by a BDD check; 3 and 6 the same by SMT checks; 7 a lasso
// of an LTL event by an SMT check. With picked_out, the listed
// configurations go there on success (the caller frees them), and with
// active_out the positions in *failures of each one's active failures.
int show_failure_states(TamrixEnv_ptr env, node_ptr tle, bdd_ptr states, const std::vector<bdd_ptr> &vars,
                        const std::vector<node_ptr> *failures, const char *title, int trace_kind,
                        const std::string &prefix, std::vector<int> &stats, const SaTraceReuse *reuse = nullptr,
                        std::vector<bdd_ptr> *picked_out = nullptr,
                        std::vector<std::vector<int>> *active_out = nullptr);
// The CUT SETS, MINIMAL CUT SETS and STATISTICS prints of the configuration
// set over the failure cube, and the tree with gen_tree. The minimal cut
// sets go to mcs_out when given (the caller frees them), and the tree's top
// function to top_out when it is known from them (else NULL; the caller
// frees it). 0 on success.
int sa_ft_present_cut_sets(TamrixEnv_ptr env, BddEnc_ptr enc, node_ptr tle, bdd_ptr set,
                           const std::vector<node_ptr> &failures, bdd_ptr cube, int trace_kind,
                           const std::string &prefix, const SaTraceReuse *reuse, bool gen_tree, bool ordered,
                           bdd_ptr *mcs_out, ft_ptr *tree, bool minimise = true, bdd_ptr *top_out = nullptr);
// The event of a property (flattened, rewritten over monitors when it
// reads inputs or next), the failure variables and cubes, and the failure
// configurations of its reachable states (layered when asked and the
// reachable states are not computed yet). Owns its BDDs and rewriter.
struct SaEventEval {
  DDMgr_ptr dd;
  node_ptr tle = nullptr;
  std::vector<node_ptr> failures;
  bdd_ptr cube = nullptr;
  bdd_ptr other = nullptr;
  bdd_ptr set = nullptr;
  Prop_Rewriter_ptr rewriter = nullptr;
  BddFsm_ptr fsm = nullptr;  // the machine the event was evaluated in
  // False when every configuration counts (prime implicants), not only the
  // minimal ones: a layered evaluation then prunes nothing.
  bool monotone = true;
  explicit SaEventEval(DDMgr_ptr d) : dd(d) {}
  SaEventEval(const SaEventEval &) = delete;
  SaEventEval &operator=(const SaEventEval &) = delete;
  ~SaEventEval();
};
// 0, or 1 after a printed error.
int sa_evaluate_event(TamrixEnv_ptr env, Prop_ptr property, bool dcoi, bool layering, bool print_failures,
                      SaEventEval *ev);
// Whether the model's BDD machine exists, which traces and failure orders
// search; else false after a printed hint.
bool sa_bdd_model_for_paths(TamrixEnv_ptr env);
// Layered reachability: the failure configurations of the reachable event
// states, ORed into start (none: false), the frontier pruned by the widened
// cut sets found so far (not pruned without prune: a state above a known cut
// set still reaches configurations that are not). A new reference.
bdd_ptr EvaluateSpecLayered(TamrixEnv_ptr env, BddEnc_ptr enc, BddFsm_ptr fsm, node_ptr tle,
                            const std::vector<node_ptr> &failures, bdd_ptr other, bdd_ptr start, bool prune = true);
// The same configurations by the dynamic cone of influence: a backward
// search from the event over the model restricted to the variables it has
// reached, the future monitors carrying the failures to the initial
// states. With layered, states holding a known cut set are not explored
// further. start (over the failures, may be none) is ORed in. A new
// reference over the failures, or none after a printed error. The model's
// transitions come from hierarchy when given (the model with a property
// rewriter's monitors, for an event over inputs or next), else from the
// flat model.
bdd_ptr EvaluateSpecDCOI(TamrixEnv_ptr env, node_ptr tle, const std::vector<node_ptr> &failures, bool layered,
                         bdd_ptr start, bool prune = true, FlatHierarchy_ptr hierarchy = nullptr);
// The BDD commands' part after their front end: the BDD model (with the
// future monitors of the DCOI, and forward_search off during the run, when
// dcoi), the output redirected, then run; its status.
int sa_bdd_run(TamrixEnv_ptr env, const SaCmdOptions &options, bool dcoi, const std::function<int()> &run);
// Switches forward_search off for a DCOI run and gives its value back.
struct SaForwardSearchGuard {
  OptsHandler_ptr opts;
  bool saved = false;
  bool active = false;
  void off();
  ~SaForwardSearchGuard();
};
void print_pi_order(TamrixEnv_ptr env, const std::vector<int> &stats);

// The top event over the gates (the true tree with true_flag, the false
// tree without gates); takes the list.
ft_ptr sa_ft_from_gates(TamrixEnv_ptr env, ft_list *top, bool true_flag, node_ptr tle);
// Writes an example trace, by a BDD check of AG !(tle & v = c ...), to
// <prefix>fault_cfg_<i>.trc; "what" names the entry in the header. Checked
// on fsm (the environment's machine when none), which must hold every
// variable of tle (the monitors of an event over inputs or next). 0 on
// success.
int sa_print_trace_for_condition(TamrixEnv_ptr env, node_ptr tle, const std::vector<std::pair<node_ptr, bool>> &conds,
                                 const char *what, int i, const std::string &prefix, int file_kind = 0,
                                 BddFsm_ptr fsm = nullptr);
// The same for any CTL text whose counterexample is the wanted trace,
// checked on fsm (the environment's machine when none).
int sa_print_trace_for_ctl(TamrixEnv_ptr env, const std::string &text, const char *what, int i,
                           const std::string &prefix, int file_kind, BddFsm_ptr fsm = nullptr);
// With active, the active failures of each configuration as
// show_failure_states gives them (read from the configurations otherwise).
// *every_event (when given) tells whether each active failure of each
// configuration, a single BDD variable, became a basic event under an OR top.
ft_ptr ArrayOfStates2FaultTree(TamrixEnv_ptr env, BddEnc_ptr enc, const std::vector<bdd_ptr> &configs,
                               const std::vector<node_ptr> &failures, node_ptr tle,
                               const std::vector<std::vector<int>> *active = nullptr, bool *every_event = nullptr);

// The BDD fault tree of one top-level event (compute_fault_tree's engine);
// the tree goes to *tree. 0 on success.
int ComputeFaultTree(TamrixEnv_ptr env, Prop_ptr property, bool dcoi, bool layering, bool gen_tree, bool ordered,
                     bool print_traces, int max_failures, const std::string &prefix, ft_ptr *tree,
                     bool dynamic = false, bdd_ptr *top_out = nullptr);
// Dynamic tree: the top gate's cut-set children are replaced by priority-AND
// subtrees over the orders in which their failures can first occur.
int compute_orderings(TamrixEnv_ptr env, BddEnc_ptr enc, BddFsm_ptr fsm, node_ptr tle, ft_ptr tree);
// Compact FMEA tables: [order][effect] -> the configurations of the rows
// printed. A configuration of order k is redundant for effect j when listed
// smaller configurations lie inside it without covering it.
typedef std::vector<std::vector<std::vector<std::vector<bool>>>> SaFmeaStore;
bool is_redundant_fc(const SaFmeaStore &store, const std::vector<bool> &on, int k, size_t j);

// One FMEA table of any engine: the failures in list order, the flattened
// effects and the rows printed so far.
struct SaFmeaTable {
  TamrixEnv_ptr env = nullptr;
  std::vector<node_ptr> failures;
  std::vector<node_ptr> effects;
  bool compact = false;
  FILE *file = nullptr;
  int row = 0, config = 0;
  SaFmeaStore store;
  int result = 0;
};
// The engine's step on one configuration of `order` failures (on: per
// failure); it prints its rows and sets t.result on failure.
using SaFmeaConfigStep = std::function<void(SaFmeaTable &t, const std::vector<bool> &on, int order)>;
// The table driver: the header, the table file (prefix + "fmea_table.txt"
// with write_file), every configuration of 1 to N failures in list order
// through step, the end line and the checked close. title is the header's
// middle word. 0 on success; the file is closed on every way out.
int sa_fmea_run_table(SaFmeaTable &t, int N, bool write_file, const std::string &prefix, const char *title,
                      const SaFmeaConfigStep &step);
// A static row per effect the engine finds under the configuration:
// `reachable` (may be empty) is asked first with the whole configuration's
// text and skips it on false; effect(j) answers 1 (a row), 0 or -1 (failed,
// printed); the compact store skips redundant configurations. trace(j, row)
// writes a printed row's trace, false on a printed failure.
void sa_fmea_static_rows(SaFmeaTable &t, const std::vector<bool> &on, int order,
                         const std::function<bool(const std::string &whole)> &reachable,
                         const std::function<int(size_t j)> &effect, const std::function<bool(size_t j, int row)> &trace);
// The table of fault detection means of any engine: the header, the file
// <prefix>detection_means.txt with write_file (who names the function in
// its errors), the rows the engine's step lists (a name each, printed and
// written), the end line and the checked close. The step's status when it
// fails (the end line is not printed), else 0 on success; the file is
// closed on every way out.
using SaDetectionRow = std::function<void(const std::string &name)>;
int sa_detection_table(TamrixEnv_ptr env, bool write_file, const std::string &prefix, const char *who,
                       const std::function<int(const SaDetectionRow &row)> &rows);
int CommandComputeFmeaTable(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultIsolation(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultDetection(TamrixEnv_ptr env, int argc, char **argv);
int CommandOptimizeAllocation(TamrixEnv_ptr env, int argc, char **argv);
int CommandShowFaultVariables(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultTree(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultTreeBmc(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultTreeBmcInc(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultTreeBmcBdd(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultTreeBmcIncBdd(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultTreeSbmcInc(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputeFaultTreeSbmcIncBdd(TamrixEnv_ptr env, int argc, char **argv);
int CommandComputePrimeImplicants(TamrixEnv_ptr env, int argc, char **argv);

// Test seam of the SBMC cut-set search: the wrapper's volatile group made
// and dropped, and each blocking expression forced (its time and group).
enum SaSbmcEventKind { SA_SBMC_VOLATILE_CREATED, SA_SBMC_VOLATILE_DESTROYED, SA_SBMC_BLOCKING };
struct SaSbmcEvent {
  SaSbmcEventKind kind;
  int bound;             // model time k of the step
  int time;              // internal time of a blocking expression
  node_ptr expr;         // the blocking expression
  int group;             // where it went, or the volatile group made/dropped
  int permanent_group;
};
typedef void (*SaSbmcHook)(const SaSbmcEvent &event);
void sa_sbmc_set_solver_hook(SaSbmcHook hook);

// Output redirection of -o / -m for the life of a command.
struct SaRedirect {
  TamrixEnv_ptr env;
  bool active = false;
  const char *file = nullptr;
  bool more = false;
  FILE *prev = nullptr;
  bool open(const SaCmdOptions &o);
  ~SaRedirect();
};

#endif
