// Dynamic reordering of the framework's manager: method names, enabling,
// disabling and forcing on behalf of the shell, the variable order, fixed
// variable blocks, and the manager parameters named by "BDD." options.
#include "core/dd/dd.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/dd/DDMgr_private.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "kdd/kddOps.h"
#include "mtr/mtr.h"

namespace {

// One row pairs a reordering code with its external name. The same table serves both directions of
// the conversion, so a method added here becomes printable and parseable at once.
struct MethodName {
  int code;
  const char *name;
};

// In the order names are looked up.
const MethodName kMethods[] = {
    {REORDER_SAME, "same"},
    {REORDER_NONE, ""},
    {REORDER_RANDOM, "random"},
    {REORDER_RANDOM_PIVOT, "random_pivot"},
    {REORDER_SIFT, "sift"},
    {REORDER_SIFT_CONV, "sift_converge"},
    {REORDER_SYMM_SIFT, "symmetry_sift"},
    {REORDER_SYMM_SIFT_CONV, "symmetry_sift_converge"},
    {REORDER_WINDOW2, "window2"},
    {REORDER_WINDOW3, "window3"},
    {REORDER_WINDOW4, "window4"},
    {REORDER_WINDOW2_CONV, "window2_converge"},
    {REORDER_WINDOW3_CONV, "window3_converge"},
    {REORDER_WINDOW4_CONV, "window4_converge"},
    {REORDER_GROUP_SIFT, "group_sift"},
    {REORDER_GROUP_SIFT_CONV, "group_sift_converge"},
    {REORDER_ANNEALING, "annealing"},
    {REORDER_GENETIC, "genetic"},
    {REORDER_LINEAR, "linear"},
    {REORDER_LINEAR_CONV, "linear_converge"},
    {REORDER_EXACT, "exact"},
};

// The position in this array fixes the action code: the entry at i has code i + 1, so
// "enable_dyn_var_order" at 1 has code 2. Reordering the strings changes the codes that both
// conversion functions give out.
const char *const kActions[] = {"disable_dyn_var_order", "enable_dyn_var_order",
                                "force_dyn_var_order"};

inline KddManager *M(DDMgr_ptr mgr) { return mgr->dd; }

TamrixEnv_ptr env_of(DDMgr_ptr mgr) { return DDMgr_get_environment(mgr); }

OptsHandler_ptr opts_of(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}

StreamMgr_ptr streams_of(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

// The comparison is strict: with level 5 the answer is true from verbosity 6 on. The options come
// from the environment the manager itself belongs to.
bool verbose_above(DDMgr_ptr mgr, int level)
{
  return opt_verbose_level_gt(opts_of(env_of(mgr)), level);
}

Logger_ptr logger_of(DDMgr_ptr mgr)
{
  return LOGGER(TamrixEnv_get_value(env_of(mgr), ENV_LOGGER));
}

}  // namespace

// ---- Names -------------------------------------------------------------------

const char *DynOrderTypeConvertToString(int method)
{
  // The scan ends at the first row whose code fits. The name returned is a string literal, so the
  // caller must neither free nor change it; for REORDER_NONE it is the empty string.
  for (const MethodName &m : kMethods) {
    if (m.code == method) return m.name;
  }
  // Buffered standard output goes out first, so that the fatal message appears after the output
  // that preceded it. A code outside the table ends the process, and callers therefore never get a
  // null name.
  std::fflush(stdout);
  std::fprintf(stderr, "Fatal error: file %s, line %d\n%s\n", __FILE__, __LINE__,
               "unrecognized method");
  std::fflush(stderr);
  std::abort();
}

// A null, empty or unknown name gives REORDER_NONE, so the caller can't tell a misspelt name from
// a request for no reordering. The match is exact and case-sensitive: "sift" is found, "Sift" is
// not.
int StringConvertToDynOrderType(const char *name)
{
  if (name == nullptr) return REORDER_NONE;
  for (const MethodName &m : kMethods) {
    // The empty name stands for "no reordering" and is no name to match.
    if (m.name[0] != '\0' && std::strcmp(m.name, name) == 0) return m.code;
  }
  return REORDER_NONE;
}

// The option stores the method as text, so the code goes through the name table first. A code that
// isn't in the table aborts there before the option is touched.
bool set_reorder_method(OptsHandler_ptr opts, int method)
{
  return OptsHandler_set_enum_option_value(opts, "reorder_method",
                                           DynOrderTypeConvertToString(method));
}

// Codes run from 1 to 3, and -1 stands for null or unknown text; 0 is never returned.
int Dd_action_str_to_enum(const char *text)
{
  if (text == nullptr) return -1;
  // The bound is the length of kActions. A further action needs this bound and the range test in
  // Dd_action_enum_to_str raised together.
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(text, kActions[i]) == 0) return i + 1;
  }
  return -1;
}

const char *Dd_action_enum_to_str(int action)
{
  // The range test comes before the subtraction, so an invalid code never indexes the array. Code
  // 3 reads kActions[2], "force_dyn_var_order".
  if (action < 1 || action > 3) return nullptr;
  return kActions[action - 1];
}

// ---- Automatic and forced reordering ----------------------------------------

void dd_autodyn_enable(DDMgr_ptr mgr, int method)
{
  // The method is checked before the manager is changed. A refused method is reported through the
  // error manager with its name and the reason.
  if (!Dd_is_reorder_method_allowed(method)) {
    ErrorMgr_rpterr(mgr->errors, "Reordering method \"%s\" refused: %s.",
                    DynOrderTypeConvertToString(method), Dd_reorder_method_refusal());
  }
  Kdd_AutodynEnable(M(mgr), method);
}

void dd_autodyn_disable(DDMgr_ptr mgr) { Kdd_AutodynDisable(M(mgr)); }

int dd_reordering_status(DDMgr_ptr mgr, int *method)
{
  return Kdd_ReorderingStatus(M(mgr), method);
}

// The status answer is dropped on purpose: the stored method is wanted whether or not automatic
// reordering is switched on.
int dd_get_ordering_method(DDMgr_ptr mgr)
{
  int method = REORDER_NONE;
  (void)Kdd_ReorderingStatus(M(mgr), &method);
  return method;
}

int dd_reorder(DDMgr_ptr mgr, int method, int minsize)
{
  // REORDER_SAME stands for the method stored in the manager, so it is resolved before the check;
  // otherwise a refused stored method could pass under that code. The resolved value serves the
  // check and the message, while Kdd_ReduceHeap gets the caller's method and minsize unchanged.
  const int effective = method == REORDER_SAME ? dd_get_ordering_method(mgr) : method;
  if (!Dd_is_reorder_method_allowed(effective)) {
    ErrorMgr_rpterr(mgr->errors, "Reordering method \"%s\" refused: %s.",
                    DynOrderTypeConvertToString(effective), Dd_reorder_method_refusal());
  }
  const int res = Kdd_ReduceHeap(M(mgr), method, minsize);
  // Zero is the package's failure answer and is reported as an error, so a result that reaches the
  // caller is nonzero.
  if (res == 0) dd_report(mgr, "dd_reorder: reordering of ADD/BDD fails.");
  return res;
}

int dd_get_reorderings(DDMgr_ptr mgr) { return Kdd_ReadReorderings(M(mgr)); }
int dd_set_order(DDMgr_ptr mgr, int *perm) { return Kdd_ShuffleHeap(M(mgr), perm); }
int dd_get_size(DDMgr_ptr mgr) { return Kdd_ReadSize(M(mgr)); }
int dd_get_level_at_index(DDMgr_ptr mgr, int index) { return Kdd_ReadPerm(M(mgr), index); }

int dd_get_index_at_level(DDMgr_ptr mgr, int level)
{
  const int index = Kdd_ReadInvPerm(M(mgr), level);
  // A negative index means that no variable sits at that level. It becomes an error here, so
  // callers needn't test the result.
  if (index < 0) ErrorMgr_rpterr(mgr->errors, "dd_get_index_at_level: level %d out of bound.", level);
  return index;
}

// ---- Variable blocks -------------------------------------------------------

dd_block_ptr dd_new_var_block(DDMgr_ptr mgr, int index, int size)
{
  // The constant's index names no variable and so can't start a block. This case answers null
  // without an error, and callers have to expect it.
  if (static_cast<unsigned>(index) == KDD_CONST_INDEX) return nullptr;
  // MTR_FIXED keeps the variables inside the block in their relative order, while reordering may
  // still move the block as a whole.
  MtrGroupNode *block = Kdd_MakeTreeNode(M(mgr), static_cast<unsigned>(index),
                                         static_cast<unsigned>(size), MTR_FIXED);
  if (block == nullptr) dd_report(mgr, "dd_new_var_block: group = NULL");
  if (verbose_above(mgr, 5)) {
    Logger_log(logger_of(mgr), "dd_new_var_block: low=%d, idx=%d, size=%d\n",
               static_cast<int>(block->low), static_cast<int>(block->index),
               static_cast<int>(block->size));
  }
  return block;
}

int dd_free_var_block(DDMgr_ptr mgr, dd_block_ptr block)
{
  // The fields are logged before the group is dissolved, because the block must not be read
  // afterwards.
  if (verbose_above(mgr, 5)) {
    Logger_log(logger_of(mgr), "dd_free_var_block: low=%d, idx=%d, size=%d\n",
               static_cast<int>(block->low), static_cast<int>(block->index),
               static_cast<int>(block->size));
  }
  // Zero means success here and 1 means that Mtr_DissolveGroup answered null, the opposite sense
  // to dd_reorder, where zero is the failure.
  return Mtr_DissolveGroup(block) == nullptr ? 1 : 0;
}

int dd_get_block_low_level(dd_block_ptr block) { return static_cast<int>(block->low); }
int dd_get_block_index(dd_block_ptr block) { return static_cast<int>(block->index); }
int dd_get_block_size(dd_block_ptr block) { return static_cast<int>(block->size); }

// ---- The shell's controls ----------------------------------------------------

int Dd_dynamic_var_ordering(TamrixEnv_ptr env, DDMgr_ptr mgr, int method, int action)
{
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = opts_of(env);
  switch (action) {
    case DD_DYN_ORDER_ENABLE:
    case DD_DYN_ORDER_FORCE: {
      // As in dd_reorder, REORDER_SAME is resolved so that the check applies to the method that
      // would really run. Checking here, before the shared helpers do, lets the shell print the
      // refusal and return 1 instead of having an error raised.
      const int effective = method == REORDER_SAME ? dd_get_ordering_method(mgr) : method;
      if (!Dd_is_reorder_method_allowed(effective)) {
        StreamMgr_print_error(streams, "Reordering method \"%s\" refused: %s.\n",
                              DynOrderTypeConvertToString(effective), Dd_reorder_method_refusal());
        return 1;
      }
      if (action == DD_DYN_ORDER_ENABLE) {
        dd_autodyn_enable(mgr, method);
        // The method first: its trigger leaves reordering as
        // dynamic_reorder says, which the second setting turns on.
        set_reorder_method(opts, method);
        // The option now agrees with the manager, which dd_autodyn_enable has already switched on.
        set_dynamic_reorder(opts);
        StreamMgr_print_output(streams, "Dynamic variable ordering is enabled ");
        StreamMgr_print_output(streams, "with method \"%s\".\n", DynOrderTypeConvertToString(method));
      } else {
        StreamMgr_print_output(streams, "Dynamic variable ordering forced ");
        StreamMgr_print_output(streams, "with method %s....\n", DynOrderTypeConvertToString(method));
        // The announcement precedes this call because reordering runs to its end inside it. The
        // last argument is the minimum size handed on to Kdd_ReduceHeap.
        dd_reorder(mgr, method, 10);
      }
      return 0;
    }
    case DD_DYN_ORDER_DISABLE: {
      int stored = REORDER_NONE;
      // One call delivers both facts that the test needs: the switch as the result and the method
      // through stored.
      const int on = dd_reordering_status(mgr, &stored);
      // Whether reordering runs is the manager's switch (with a method
      // that reorders), not the stored method alone.
      if (on == 0 || stored == REORDER_NONE) {
        StreamMgr_print_output(streams, "Dynamic variable ordering is already disabled.\n");
      } else {
        StreamMgr_print_output(streams, "Dynamic variable ordering is disabled.\n");
        dd_autodyn_disable(mgr);
        // The option is cleared along with the manager's switch, so that the two don't disagree
        // about whether reordering is on.
        unset_dynamic_reorder(opts);
      }
      return 0;
    }
    default:
      // An action outside the three codes ends the process with status 4. Since std::exit doesn't
      // return, this path needs no return value.
      std::fflush(stdout);
      std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, __func__);
      std::exit(4);
  }
}

// ---- Manager parameters ------------------------------------------------------

namespace {

// The kind of value a parameter expects. It only selects the wording of the warning; the parsing
// is done by the parse_ function that the parameter's branch calls.
enum class Kind { UInt, YesNo, Real, Int };

const char *kind_text(Kind kind)
{
  switch (kind) {
    case Kind::UInt: return "unsigned integer";
    case Kind::YesNo: return "(yes,no)";
    case Kind::Real: return "real";
    case Kind::Int: return "integer";
  }
  return "";
}

void invalid_type(FILE *file, const char *name, Kind kind)
{
  std::fprintf(file, "Warning: In parameter \"%s\"\n", name);
  std::fprintf(file, "Illegal type detected. %s expected\n", kind_text(kind));
}

// Numbers are base 10 and use the whole text (no blanks around).
bool parse_long(const char *text, long *out)
{
  // strtol skips leading blanks by itself, so they have to be refused beforehand. The cast keeps
  // isspace defined for characters with a negative char value.
  if (text == nullptr || *text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  // errno is cleared because strtol sets it on overflow but doesn't reset it on success; an old
  // value would make a good number fail.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Anything left after the digits refuses the text: "12x", "12 " and "0x10" all fail, as does
  // "abc", where end stays at the start. On failure out is left as it was.
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

bool parse_int(const char *text, int *out)
{
  long v;
  // The number is read as a long and then narrowed, so a value that fits a long but not an int is
  // refused instead of being cut.
  if (!parse_long(text, &v) || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

bool parse_uint(const char *text, unsigned *out)
{
  long v;
  // The sign is tested in the text as well as in the value, since "-0" parses to 0 and would pass
  // the test for v < 0.
  if (text == nullptr || text[0] == '-' || !parse_long(text, &v) || v < 0 || v > static_cast<long>(UINT_MAX))
    return false;
  *out = static_cast<unsigned>(v);
  return true;
}

bool parse_real(const char *text, double *out)
{
  // The whole-text rules of parse_long apply to reals too: no blanks on either side and no
  // trailing characters, so "1.2" passes and "1.2x" does not.
  if (text == nullptr || *text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  errno = 0;
  char *end = nullptr;
  const double v = std::strtod(text, &end);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

bool parse_yes_no(const char *text, bool *out)
{
  if (text == nullptr) return false;
  // Only the exact lower-case words count; "Yes", "1" or "true" are refused, and out then keeps
  // its value.
  if (std::strcmp(text, "yes") == 0) *out = true;
  else if (std::strcmp(text, "no") == 0) *out = false;
  else return false;
  return true;
}

// Methods of this run, read from the parameters so far; 0 keeps the
// manager's own.
struct Remembered {
  int bdd_method = 0;
  int zdd_method = 0;
};

// Each branch parses the text before it calls the manager, so a value of the wrong type writes a
// warning to file and leaves the manager unchanged. The names are matched in full, and an unknown
// one is only warned about.
void apply_parameter(KddManager *m, const std::string &name, const char *value, FILE *file,
                     Remembered &memo)
{
  const char *n = name.c_str();
  unsigned u;
  int i;
  double d;
  bool b;
  if (name == "Hard limit for cache size") {
    if (!parse_uint(value, &u)) return invalid_type(file, n, Kind::UInt);
    Kdd_SetMaxCacheHard(m, u);
  } else if (name == "Cache hit threshold for resizing") {
    if (!parse_uint(value, &u)) return invalid_type(file, n, Kind::UInt);
    Kdd_SetMinHit(m, u);
  } else if (name == "Garbage collection enabled") {
    if (!parse_yes_no(value, &b)) return invalid_type(file, n, Kind::YesNo);
    if (b) Kdd_EnableGarbageCollection(m);
    else Kdd_DisableGarbageCollection(m);
  } else if (name == "Limit for fast unique table growth") {
    if (!parse_uint(value, &u)) return invalid_type(file, n, Kind::UInt);
    Kdd_SetLooseUpTo(m, u);
  } else if (name == "Maximum number of variables sifted per reordering") {
    // The setter takes an int, so the upper half of the unsigned range is refused as well:
    // 3000000000 parses as unsigned but gets the type warning.
    if (!parse_uint(value, &u) || u > INT_MAX) return invalid_type(file, n, Kind::UInt);
    Kdd_SetSiftMaxVar(m, static_cast<int>(u));
  } else if (name == "Maximum number of variable swaps per reordering") {
    if (!parse_uint(value, &u) || u > INT_MAX) return invalid_type(file, n, Kind::UInt);
    Kdd_SetSiftMaxSwap(m, static_cast<int>(u));
  } else if (name == "Maximum growth while sifting a variable") {
    if (!parse_real(value, &d)) return invalid_type(file, n, Kind::Real);
    Kdd_SetMaxGrowth(m, d);
  } else if (name == "Dynamic reordering of BDDs enabled") {
    if (!parse_yes_no(value, &b)) return invalid_type(file, n, Kind::YesNo);
    // The method remembered from the "Default BDD reordering method" entry is used here. If that
    // entry was absent or refused, memo still holds 0.
    if (b) Kdd_AutodynEnable(m, memo.bdd_method);
    else Kdd_AutodynDisable(m);
  } else if (name == "Default BDD reordering method") {
    // The range test comes first, so that only codes from 0 to REORDER_EXACT reach the check of
    // allowed methods.
    if (!parse_int(value, &i) || i < 0 || i > REORDER_EXACT) return invalid_type(file, n, Kind::Int);
    if (!Dd_is_reorder_method_allowed(i)) {
      std::fprintf(file, "Warning: In parameter \"%s\"\n", n);
      std::fprintf(file, "Reordering method %d refused: %s. Ignored.\n", i,
                   Dd_reorder_method_refusal());
      return;
    }
    memo.bdd_method = i;
    // A manager that already reorders gets the new method at once. When reordering is off the
    // method is only remembered, because enabling it here would turn reordering on without being
    // asked to.
    if (Kdd_ReorderingStatus(m, nullptr) != 0) Kdd_AutodynEnable(m, i);
  } else if (name == "Dynamic reordering of ZDDs enabled") {
    if (!parse_yes_no(value, &b)) return invalid_type(file, n, Kind::YesNo);
    if (b) Kdd_AutodynEnableZdd(m, memo.zdd_method);
    else Kdd_AutodynDisableZdd(m);
  } else if (name == "Default ZDD reordering method") {
    if (!parse_int(value, &i)) return invalid_type(file, n, Kind::Int);
    memo.zdd_method = i;
    // The ZDD switch is handled like the BDD one: the method takes effect now only if ZDD
    // reordering is already on.
    if (Kdd_ReorderingStatusZdd(m, nullptr) != 0) Kdd_AutodynEnableZdd(m, i);
  } else if (name == "Realignment of ZDDs to BDDs enabled") {
    if (!parse_yes_no(value, &b)) return invalid_type(file, n, Kind::YesNo);
    if (b) Kdd_zddRealignEnable(m);
    else Kdd_zddRealignDisable(m);
  } else if (name == "Realignment of BDDs to ZDDs enabled") {
    if (!parse_yes_no(value, &b)) return invalid_type(file, n, Kind::YesNo);
    if (b) Kdd_bddRealignEnable(m);
    else Kdd_bddRealignDisable(m);
  } else if (name == "Dead nodes counted in triggering reordering") {
    if (!parse_yes_no(value, &b)) return invalid_type(file, n, Kind::YesNo);
    if (b) Kdd_TurnOnCountDead(m);
    else Kdd_TurnOffCountDead(m);
  } else if (name == "Group checking criterion") {
    if (!parse_int(value, &i)) return invalid_type(file, n, Kind::Int);
    Kdd_SetGroupcheck(m, i);
  } else if (name == "Recombination threshold") {
    if (!parse_int(value, &i)) return invalid_type(file, n, Kind::Int);
    Kdd_SetRecomb(m, i);
  } else if (name == "Symmetry violation threshold") {
    if (!parse_int(value, &i)) return invalid_type(file, n, Kind::Int);
    Kdd_SetSymmviolation(m, i);
  } else if (name == "Arc violation threshold") {
    if (!parse_int(value, &i)) return invalid_type(file, n, Kind::Int);
    Kdd_SetArcviolation(m, i);
  } else if (name == "GA population size") {
    if (!parse_int(value, &i)) return invalid_type(file, n, Kind::Int);
    Kdd_SetPopulationSize(m, i);
  } else if (name == "Number of crossovers for GA") {
    if (!parse_int(value, &i)) return invalid_type(file, n, Kind::Int);
    Kdd_SetNumberXovers(m, i);
  } else {
    std::fprintf(file, "Warning: Parameter %s not recognized.", n);
    std::fprintf(file, " Ignored.\n");
  }
}

}  // namespace

// Collects the "BDD." options first and applies them afterwards. Bad values and unknown names only
// cause warnings in file, so the result is 1 in those cases too.
int dd_set_parameters(DDMgr_ptr mgr, OptsHandler_ptr opts, FILE *file)
{
  static const char kPrefix[] = "BDD.";
  // sizeof counts the terminating null character, hence the minus one: 5 - 1 = 4 characters to
  // compare and to skip.
  const size_t prefix_len = sizeof(kPrefix) - 1;
  // Sorted by name, so that a run applies them in the same order whatever
  // the order they were set in; an entry for the reordering method comes
  // before the entry that enables reordering, which then takes it.
  std::map<std::string, std::string> table;
  std::map<std::string, bool> unset;
  Opts_Gen_init(opts);
  char *name = nullptr;
  char *value = nullptr;
  while (Opts_Gen_next(opts, &name, &value) != 0) {
    if (name == nullptr || std::strncmp(name, kPrefix, prefix_len) != 0) continue;
    // The prefix is cut off, so "BDD.GA population size" is stored as "GA population size". The
    // strings are copied, and the table doesn't depend on the generator's pointers once it moves
    // on.
    table[name + prefix_len] = value != nullptr ? value : "";
    // A std::string can't hold a null pointer, so an option without a value is marked here and
    // handed on as null, which the parsers refuse.
    unset[name + prefix_len] = value == nullptr;
  }
  Opts_Gen_deinit(opts);

  Remembered memo;
  // The order of the map matters: "Default BDD..." sorts before "Dynamic reordering..." because
  // 'e' comes before 'y', so memo is filled before it is read.
  for (const auto &entry : table) {
    apply_parameter(M(mgr), entry.first, unset[entry.first] ? nullptr : entry.second.c_str(), file,
                    memo);
  }
  return 1;
}

int Dd_set_bdd_parameters(TamrixEnv_ptr env, DDMgr_ptr mgr, bool show)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *out = StreamMgr_get_output_stream(streams);
  if (dd_set_parameters(mgr, opts_of(env), out) == 0) {
    StreamMgr_print_error(streams, "Something went wrong creating the kdd bdd parameters table\n");
    return 1;
  }
  // The statistics are printed after the parameters have been applied and therefore show the new
  // settings.
  if (show) dd_print_stats(env, mgr, out);
  return 0;
}

int dd_print_stats(TamrixEnv_ptr, DDMgr_ptr mgr, FILE *file)
{
  Kdd_PrintInfo(M(mgr), file);
  std::fprintf(file, "\nMore detailed information about the semantics and values of these\n");
  std::fprintf(file, "parameters is given in the documentation of the decision-diagram\n");
  std::fprintf(file, "package (its public header kdd/kdd.h and the README of its\n");
  std::fprintf(file, "directory).\n");
  return 0;
}
