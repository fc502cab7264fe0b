// The framework options: registration from the rows of opt.def, their own
// checks and triggers, and the typed accessors every package reads them by.
#include "core/opt/opt.h"

#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/upward_hooks.h"
#include "core/utils/utils.h"

#include <regex.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Keys under which other packages keep their managers in the environment. This code just looks
// them up and treats a missing manager as nothing to update, so the texts must equal the keys used
// where the managers are stored.
#define ENV_DD_MANAGER_KEY "+2_dd_manager"
#define ENV_TRACE_MANAGER_KEY "+4_trace_mgr"

namespace {

// One enumerator per row of opt.def, whatever the row's kind, numbered from 0 in row order. The
// number is both the index into opt_names and the record cache slot used by rec_of, so the ids
// must stay dense and unique; OPT_ID_COUNT comes after the last row and gives the table its size.
enum OptId {
#define OPT_TEXT(id, ...) OPT_ID_##id,
#define OPT_BOOL(id, ...) OPT_ID_##id,
#define OPT_INT(id, ...) OPT_ID_##id,
#define OPT_ENUM(id, ...) OPT_ID_##id,
#define OPT_OWN(id, ...) OPT_ID_##id,
#include "core/opt/opt.def"
#undef OPT_TEXT
#undef OPT_BOOL
#undef OPT_INT
#undef OPT_ENUM
#undef OPT_OWN
  OPT_ID_COUNT
};

// Built from the same rows in the same order as OptId, so opt_names[id] is the name of the option
// with that id. A new kind of row needs its macro in both expansions and in Opt_Pkg_init, or the
// three get out of step.
const char *const opt_names[OPT_ID_COUNT] = {
#define OPT_TEXT(id, name, ...) name,
#define OPT_BOOL(id, name, ...) name,
#define OPT_INT(id, name, ...) name,
#define OPT_ENUM(id, name, ...) name,
#define OPT_OWN(id, name, ...) name,
#include "core/opt/opt.def"
#undef OPT_TEXT
#undef OPT_BOOL
#undef OPT_INT
#undef OPT_ENUM
#undef OPT_OWN
};

// Takes the bare row id, as in NAME(BATCH), and pastes the prefix on. An id without a row in
// opt.def therefore fails to compile instead of missing at run time.
#define NAME(id) opt_names[OPT_ID_##id]

// Registered by the packages above (see opt.h); process-wide, like the
// functions they point to.
OptDdAutodynHook dd_autodyn_hook = nullptr;
// This hook and the two below stay null until a package registers one, so each use tests for null
// first.
OptTracePluginHook trace_plugin_hook = nullptr;
OptLibraryDirHook library_dir_hook = nullptr;
OptPreprocessorFileHook preprocessor_file_hook = nullptr;

// The admissible values, in the order given at registration (listings show
// them reversed). The names are those of the owning packages' code-to-name
// functions for these codes.
const Opts_EnumRec reorder_method_values[] = {
    {"random", 2},           {"random_pivot", 3},
    {"sift", 4},             {"group_sift", 14},
    {"sift_converge", 5},    {"symmetry_sift", 6},
    {"symmetry_sift_converge", 7}, {"window2", 8},
    {"window3", 9},          {"window4", 10},
    {"window2_converge", 11}, {"window3_converge", 12},
    {"window4_converge", 13}, {"group_sift_converge", 15},
    {"annealing", 16},       {"genetic", 17},
    {"exact", 21},           {"linear", 18},
    {"linear_converge", 19}, {"same", 0}};
// The codes equal the positions here, and partition_method_names further down relies on the same
// numbering.
const Opts_EnumRec partition_method_values[] = {
    {"Monolithic", 0}, {"Threshold", 1}, {"Iwls95CP", 2}};
// The codes run against the order of the rows: "formula" is 0 although it comes last. Go by the
// number, not by the position.
const Opts_EnumRec prop_print_method_values[] = {
    {"name", 3}, {"index", 2}, {"truncated", 1}, {"formula", 0}};
const Opts_EnumRec vars_order_type_values[] = {
    {"inputs_before", 0},    {"inputs_after", 1},    {"topological", 2},
    {"inputs_before_bi", 3}, {"inputs_after_bi", 4}, {"topological_bi", 5}};
const Opts_EnumRec bdd_static_order_heuristics_values[] = {{"basic", 1},
                                                           {"none", 0}};
// There is no code 0 here; set_rbc2cnf_algorithm accepts just 1 and 2 to match.
const Opts_EnumRec rbc2cnf_algorithm_values[] = {{"sheridan", 2},
                                                 {"tseitin", 1}};
// Names and codes are repeated in opt_check_invar_strategy_to_string, whose result is handed back
// to the registry as a value to set. A name changed in one place alone would make the setter offer
// a text that is not admissible. The two heuristic tables below are tied to their functions in the
// same way.
const Opts_EnumRec check_invar_strategy_values[] = {{"forward", 0},
                                                    {"backward", 1},
                                                    {"forward-backward", 2},
                                                    {"bdd-bmc", 3}};
const Opts_EnumRec check_invar_fb_heuristic_values[] = {{"zigzag", 0},
                                                        {"smallest", 1}};
const Opts_EnumRec check_invar_bddbmc_heuristic_values[] = {{"steps", 0},
                                                            {"size", 1}};
const Opts_EnumRec oreg_justice_emptiness_values[] = {{"EL_bwd", 0},
                                                      {"EL_fwd", 1}};

// Upper limit of the shown states option, itself still accepted; it also appears in the refusal
// message.
constexpr int MAX_SHOWN_STATES = 65535;

// Opt_Pkg_init gives the environment as argument to each trigger it attaches and each own-check
// option it registers, which is what makes this cast valid.
TamrixEnv_ptr env_of(void *arg) { return static_cast<TamrixEnv_ptr>(arg); }

// Messages go to the error stream of the environment; a registry copied
// into another environment has no argument and falls back to stderr.
void print_error(void *arg, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void print_error(void *arg, const char *format, ...)
{
  // Starts from stderr and switches only when both an environment and its stream manager are
  // there, so errors raised before the streams exist are still printed.
  FILE *err = stderr;
  if (arg != nullptr) {
    auto streams = static_cast<StreamMgr_ptr>(
        TamrixEnv_get_value(env_of(arg), ENV_STREAM_MANAGER));
    if (streams != nullptr) err = StreamMgr_get_error_stream(streams);
  }
  va_list ap;
  va_start(ap, format);
  std::vfprintf(err, format, ap);
  va_end(ap);
}

// The same choice of stream as print_error, for code that wants a FILE to write to, such as the
// solver listing.
FILE *error_file(void *arg)
{
  if (arg != nullptr) {
    auto streams = static_cast<StreamMgr_ptr>(
        TamrixEnv_get_value(env_of(arg), ENV_STREAM_MANAGER));
    if (streams != nullptr) return StreamMgr_get_error_stream(streams);
  }
  return stderr;
}

// Exact comparison with "1": null, "0" and words such as "true" all count as not true.
bool is_true_text(const char *value)
{
  return value != nullptr && std::strcmp(value, OPTS_TRUE_VALUE) == 0;
}

// The integer of a text read as the own-check options read it.
long text_to_long(const char *value)
{
  // Null is given the code of an unreadable number, so the checks below refuse both through a
  // single test.
  if (value == nullptr) return OPTION_VALUE_INVALID;
  return static_cast<long>(
      reinterpret_cast<intptr_t>(opt_get_integer(nullptr, value, nullptr)));
}

// ---- Triggers ---------------------------------------------------------------

bool opt_pp_path_trigger(OptsHandler_ptr opts, const char *, const char *value,
                         OptionTriggerAction action, void *arg)
{
  // A set to null names no file, so there is nothing to look for.
  if (action == TRIGGER_SET && value != nullptr) {
    // Splits at the last slash: "/usr/bin/cpp" is looked up as "cpp" in "/usr/bin". Without a
    // slash the whole text is the file name and the directory is left empty.
    const char *slash = std::strrchr(value, '/');
    const std::string dir =
        slash != nullptr ? std::string(value, slash - value) : std::string();
    const char *file = slash != nullptr ? slash + 1 : value;
    if (!Utils_file_exists_in_directory(file, dir.c_str())) {
      // The error manager may not be in the environment yet, or there may be no environment at
      // all; the message then goes through print_error. In that case the set still goes ahead,
      // because the trigger ends by returning true: a missing file is reported, not vetoed.
      auto errmgr = static_cast<ErrorMgr_ptr>(
          arg != nullptr ? TamrixEnv_get_value(env_of(arg), ENV_ERROR_MANAGER)
                         : nullptr);
      if (errmgr != nullptr) {
        ErrorMgr_error_set_preprocessor(errmgr, value, true);
      }
      else {
        print_error(arg, "Preprocessor file %s does not exist.\n", value);
      }
    }
  }
  else if (action == TRIGGER_RESET && value != nullptr &&
           opt_verbose_level_gt(opts, 0)) {
    // On a reset, value is the text about to be replaced, so the message names the preprocessor
    // the user had chosen.
    print_error(arg, "User specified %s preprocessor removed.\n", value);
  }
  return true;
}

// The action is not looked at: a set, a reset and a read each store "0" in the batch option.
bool opt_script_file_trigger(OptsHandler_ptr opts, const char *, const char *,
                             OptionTriggerAction, void *)
{
  OptsHandler_set_bool_option_value(opts, NAME(BATCH), false);
  return true;
}

// On a set, affinity follows the absence of an order file: a file name stores "0" and null stores
// "1". Reads are left out so that looking at the option does not write another one.
bool opt_trans_order_file_trigger(OptsHandler_ptr opts, const char *,
                                  const char *value,
                                  OptionTriggerAction action, void *)
{
  if (action != TRIGGER_READ) {
    OptsHandler_set_bool_option_value(opts, NAME(AFFINITY), value == nullptr);
  }
  return true;
}

bool opt_trace_plugin_trigger(OptsHandler_ptr, const char *, const char *value,
                              OptionTriggerAction action, void *arg)
{
  // A reset or a read passes without telling the trace manager.
  if (action != TRIGGER_SET) return true;
  void *mgr = TamrixEnv_get_value(env_of(arg), ENV_TRACE_MANAGER_KEY);
  // Before the trace manager exists there is nothing to keep in step.
  if (mgr == nullptr || trace_plugin_hook == nullptr) return true;
  // The hook's answer becomes the trigger's, so a plugin number the trace manager turns down
  // leaves the option as it was. The text "1" arrives at the hook as the integer 1.
  return trace_plugin_hook(mgr, static_cast<int>(text_to_long(value)));
}

bool opt_run_cpp_trigger(OptsHandler_ptr, const char *, const char *,
                         OptionTriggerAction action, void *arg)
{
  // The answer to a read is ignored anyway; leaving here keeps the error below from being printed
  // each time the option is read or listed. A set and a reset are both refused.
  if (action == TRIGGER_READ) return true;
  // The first call ends without a newline because the second one completes the same line.
  print_error(arg, "Error: the \"%s\" option is no longer supported",
              NAME(RUN_CPP));
  print_error(arg, " - use \"%s cpp\" instead.\n", NAME(PP_LIST));
  return false;
}

bool opt_pp_list_trigger(OptsHandler_ptr opts, const char *, const char *value,
                         OptionTriggerAction action, void *arg)
{
  if (action == TRIGGER_READ) return true;
  const char *text = value != nullptr ? value : "";
  // The filter returns a new string, which is freed as soon as it has been compared.
  char *filtered = remove_non_existant_pps(opts, text, env_of(arg));
  // The comparison is on the text, not on the set of names. The filter joins names with one blank,
  // so "cpp  m4" with two blanks comes back as "cpp m4" and is refused even when both programs
  // exist. Callers should pass a text that is already filtered, as set_pp_list does.
  const bool same = std::strcmp(filtered, text) == 0;
  std::free(filtered);
  if (!same) {
    print_error(arg, "Some of the specified preprocessors does not exist\n");
  }
  return same;
}

bool opt_reachable_states_trigger(OptsHandler_ptr opts, const char *name,
                                  const char *value,
                                  OptionTriggerAction action, void *)
{
  if (action == TRIGGER_READ) return true;
  const bool v = is_true_text(value);
  // On a set, the new value is copied to use_reachable_states in both directions: switching the
  // option off switches the other off too. The results of these inner sets are not passed on.
  OptsHandler_set_bool_option_value(opts, NAME(USE_REACHABLE_STATES), v);
  // Setting forward_search runs this trigger once more, for forward_search
  // itself, where the chain ends.
  if (std::strcmp(name, NAME(FORWARD_SEARCH)) != 0) {
    // Without the name test, a set of forward_search would call itself through this trigger
    // without end.
    OptsHandler_set_bool_option_value(opts, NAME(FORWARD_SEARCH), v);
  }
  return true;
}

// The BDD manager of the environment, when it exists and has said how to
// steer it.
void *dd_manager_of(void *arg)
{
  // A manager that cannot be steered is reported as absent. Callers can thus call dd_autodyn_hook
  // without a test of their own once they hold a non-null result.
  if (dd_autodyn_hook == nullptr) return nullptr;
  return TamrixEnv_get_value(env_of(arg), ENV_DD_MANAGER_KEY);
}

// The code of a reordering method name; "same" gives 0, any other text 1
// (none), as the BDD package reads the names.
int reorder_method_code(const char *name)
{
  // No row of the table has code 1, so the fallback cannot be mistaken for a listed method. For
  // example "sift" gives 4 and a misspelt name gives 1.
  if (name == nullptr) return 1;
  for (const Opts_EnumRec &v : reorder_method_values) {
    if (std::strcmp(v.v, name) == 0) return v.e;
  }
  return 1;
}

// Keeps an existing manager in step with the option. Without a manager the new value is just
// stored, and the trigger accepts it.
bool opt_dynamic_reorder_trigger(OptsHandler_ptr opts, const char *,
                                 const char *value, OptionTriggerAction action,
                                 void *arg)
{
  void *dd = dd_manager_of(arg);
  if (dd == nullptr || action == TRIGGER_READ) return true;
  // A reset switches automatic reordering off in the manager without looking at the text, which
  // here is the value being replaced.
  if (action == TRIGGER_RESET) {
    dd_autodyn_hook(dd, false, 0);
  }
  else if (is_true_text(value)) {
    // The method comes from the other option at this moment, so a method chosen earlier takes
    // effect now. That read runs the triggers of reorder_method with TRIGGER_READ, on which
    // opt_reorder_method_trigger returns at once.
    dd_autodyn_hook(dd, true, get_reorder_method(opts));
  }
  else if (value != nullptr && std::strcmp(value, OPTS_FALSE_VALUE) == 0) {
    // A text that is neither "1" nor "0" leaves the manager as it is.
    dd_autodyn_hook(dd, false, 0);
  }
  return true;
}

bool opt_reorder_method_trigger(OptsHandler_ptr opts, const char *,
                                const char *value, OptionTriggerAction action,
                                void *arg)
{
  if (action != TRIGGER_SET || value == nullptr) return true;
  // Triggers receive the text of the value, not its code, so the name is translated here: "sift"
  // becomes 4 and passes, "linear" becomes 18 and is refused below.
  const int method = reorder_method_code(value);
  // Refused whether or not a manager exists yet: a later manager would
  // take the method from this option.
  if (!Dd_is_reorder_method_allowed(method)) {
    print_error(arg, "Reordering method \"%s\" refused: %s.\n", value,
                Dd_reorder_method_refusal());
    return false;
  }
  void *dd = dd_manager_of(arg);
  if (dd == nullptr) return true;
  // The manager records the method; it reorders on its own only while
  // dynamic_reorder is on.
  dd_autodyn_hook(dd, true, method);
  // The order matters: the call that carries the method has to come first, and the second one then
  // switches reordering off again. The read is of dynamic_reorder, which this set does not touch,
  // so it gives the value in force.
  if (!opt_dynamic_reorder(opts)) dd_autodyn_hook(dd, false, 0);
  return true;
}

bool opt_traces_regexp_trigger(OptsHandler_ptr, const char *,
                               const char *value, OptionTriggerAction action,
                               void *arg)
{
  // Null means no pattern, so there is nothing to compile, and a reset is not tested either.
  if (action != TRIGGER_SET || value == nullptr) return true;
  regex_t re;
  // The same flags the trace manager compiles the pattern with, so that a
  // pattern accepted here never fails there.
  const int rc = regcomp(&re, value, REG_EXTENDED | REG_NOSUB);
  // The pattern is compiled just to learn whether it is valid. regerror cuts its text to fit the
  // buffer and terminates it, so a long explanation is shortened, not overrun.
  if (rc != 0) {
    char msg[256];
    regerror(rc, &re, msg, sizeof(msg));
    print_error(arg, "Error: could not parse '%s' (%s)\n", value, msg);
  }
  // regcomp leaves nothing to free on failure.
  if (rc == 0) regfree(&re);
  return rc == 0;
}

// Refuses each set, even one to the value already held, while resets and reads pass.
bool opt_fixed_option_trigger(OptsHandler_ptr, const char *, const char *,
                              OptionTriggerAction action, void *arg)
{
  if (action != TRIGGER_SET) return true;
  print_error(arg,
              "Warning: setting of variable rbc_inlining_lazy"
              "is not currently allowed\n");
  return false;
}

// ---- Cached reads -----------------------------------------------------------

OptionRecord_ptr rec_of(OptsHandler_ptr opts, OptId id)
{
  // The id serves as the slot, so two framework options never share one. The first call looks the
  // name up and later ones find the record in the cache.
  return OptsHandler_get_cached_record(opts, id, opt_names[id]);
}

const char *read_text(OptsHandler_ptr opts, OptId id)
{
  OptionRecord_ptr rec = rec_of(opts, id);
  // With no record the option is not registered; the reader by name then decides what the caller
  // gets, so cached and uncached reads agree.
  if (rec == nullptr) return OptsHandler_get_string_option_value(opts, opt_names[id]);
  // The cast holds only for options whose get function returns a text, so TEXT_READER must not be
  // used for an integer or enumerated option.
  return static_cast<const char *>(opts_record_get_value(opts, rec));
}

int read_int(OptsHandler_ptr opts, OptId id)
{
  OptionRecord_ptr rec = rec_of(opts, id);
  if (rec == nullptr) return OptsHandler_get_int_option_value(opts, opt_names[id]);
  // Get functions return integers inside a pointer, hence the way back through intptr_t.
  // Enumerated options are read here as well: with "sift" stored, get_reorder_method gives 4.
  return static_cast<int>(
      reinterpret_cast<intptr_t>(opts_record_get_value(opts, rec)));
}

bool read_bool(OptsHandler_ptr opts, OptId id)
{
  // The record is passed on without a null test, unlike in the two readers above, so the answer
  // for an unregistered option is left to opts_record_get_bool.
  return opts_record_get_bool(opts, rec_of(opts, id));
}

// Marked noreturn so that functions with a result can end in a call to it without a return of
// their own; error_unreachable_code_msg must therefore not come back.
[[noreturn]] void invalid_code(const char *what, int code)
{
  error_unreachable_code_msg("%s: invalid code %d\n", what, code);
}

// The name of an enumeration code in the option's own table of admissible
// values, or null.
template <size_t N>
const char *enum_name(const Opts_EnumRec (&values)[N], int code)
{
  // The first row with the code wins, so the codes within a table should be distinct. Passing the
  // array by reference lets the compiler supply its length; a plain pointer would not compile.
  for (const Opts_EnumRec &v : values) {
    if (v.e == code) return v.v;
  }
  return nullptr;
}

// The solvers option sat_solver accepts; only the built-in one is linked.
const char *const sat_solver_names[] = {"RimSat"};

}  // namespace

// ---- Package ----------------------------------------------------------------

void Opt_Pkg_init(TamrixEnv_ptr env)
{
  // The error manager and the logger below read these.
  static const UtilsOptReaders readers = {get_verbose_level, get_pgm_name,
                                          get_input_file};
  // The table is static because only its address is handed over, and it has to outlive this call.
  Utils_set_opt_readers(&readers);

  OptsHandler_ptr opts = OptsHandler_create();
  TamrixEnv_set_value(env, ENV_OPTS_HANDLER, opts);

  // The hook is asked here for the default of the search path, so it has to be registered before
  // the package is initialised; registering it later does not change a default already stored.
  char *library = library_dir_hook != nullptr ? library_dir_hook() : nullptr;
  // The current directory comes first, then the library directory: "/opt/lib" gives ".:/opt/lib".
  // Without a directory the text is just ".:".
  const std::string open_path_text =
      std::string(".:") + (library != nullptr ? library : "");
  std::free(library);
  // Points into open_path_text and so lives until this function returns. That is enough, as
  // registration copies the default.
  const char *open_path_default = open_path_text.c_str();

  auto attach = [&](const char *name, Opts_TriggerFnType trigger) {
    // Rows without a trigger give null in that column and are skipped here, so the macros need no
    // second form.
    if (trigger != nullptr) {
      OptsHandler_add_option_trigger(opts, name, trigger, env);
    }
  };

// Each row becomes two statements, and their order counts: adding a trigger to a name not yet
// registered fails. As registration comes first, no trigger runs for a default value.
#define OPT_TEXT(id, name, def, pub, trig)                \
  OptsHandler_register_generic_option(opts, name, def, pub); \
  attach(name, trig);
// The default is a bool here and an int in the next macro, not a text; the registration function
// makes the stored text from it.
#define OPT_BOOL(id, name, def, pub, trig)             \
  OptsHandler_register_bool_option(opts, name, def, pub); \
  attach(name, trig);
#define OPT_INT(id, name, def, pub, trig)             \
  OptsHandler_register_int_option(opts, name, def, pub); \
  attach(name, trig);
// The length is taken with sizeof, so values has to name a real array visible here, such as
// partition_method_values with its 3 rows. A pointer would give a wrong count without an error.
#define OPT_ENUM(id, name, def, pub, values, trig)                       \
  OptsHandler_register_enum_option(                                      \
      opts, name, def, values,                                           \
      static_cast<int>(sizeof(values) / sizeof(values[0])), pub);        \
  attach(name, trig);
// The row lists kind, check and get in another order than the function takes them. The environment
// goes along as the option's argument and comes back to the check as extra, which is how the own
// checks find the error stream.
#define OPT_OWN(id, name, def, pub, kind, check, get, trig)                  \
  OptsHandler_register_option(opts, name, def, check, get, pub, kind, env); \
  attach(name, trig);
#include "core/opt/opt.def"
#undef OPT_TEXT
#undef OPT_BOOL
#undef OPT_INT
#undef OPT_ENUM
#undef OPT_OWN
}

void Opt_Pkg_deinit(TamrixEnv_ptr env)
{
  // Taken out of the environment before it is destroyed, so that no lookup can find a registry
  // already freed.
  auto opts =
      static_cast<OptsHandler_ptr>(TamrixEnv_remove_value(env, ENV_OPTS_HANDLER));
  if (opts != nullptr) OptsHandler_destroy(opts);
}

// ---- Own checks -------------------------------------------------------------

bool opt_check_word_format(OptsHandler_ptr, const char *value, void *extra)
{
  // An unreadable number is refused without a message; a readable one outside the list, such as
  // 12, is refused with the list of valid values.
  const long n = text_to_long(value);
  if (n == OPTION_VALUE_INVALID) return false;
  if (n == 2 || n == 8 || n == 10 || n == 16) return true;
  print_error(extra, "Valid values are 2, 8, 10 and 16.\n");
  return false;
}

bool opt_check_shown_states(OptsHandler_ptr, const char *value, void *extra)
{
  const long n = text_to_long(value);
  if (n == OPTION_VALUE_INVALID) return false;
  // Both ends are accepted: 1 and 65535 pass, 0 and 65536 are refused with the message.
  if (n >= 1 && n <= MAX_SHOWN_STATES) return true;
  print_error(extra, "Number must be 1 <= n <= %d\n", MAX_SHOWN_STATES);
  return false;
}

// Finds the solver ignoring case and returns the spelling of the table, so "rimsat" gives
// "RimSat". The result is static text that the caller must not free; null means unknown or no
// name.
const char *Sat_NormalizeSatSolverName(const char *name)
{
  if (name == nullptr) return nullptr;
  for (const char *s : sat_solver_names) {
    if (Utils_strcasecmp(name, s) == 0) return s;
  }
  return nullptr;
}

// Writes the names on one line with a blank after each, the last one included.
void Sat_PrintAvailableSolvers(FILE *file)
{
  std::fprintf(file, "The available SAT solvers are: ");
  for (const char *s : sat_solver_names) std::fprintf(file, "%s ", s);
  std::fprintf(file, "\n");
}

char *Sat_GetAvailableSolversString(void)
{
  // Starts at 1 for the terminator and adds one blank per name: with "RimSat" that is 1 + 6 + 1 =
  // 8 characters.
  size_t len = 1;
  for (const char *s : sat_solver_names) len += std::strlen(s) + 1;
  // The new string passes to the caller, who has to release it. It ends in a blank after the last
  // name, as the printed list does.
  char *text = ALLOC(char, len);
  char *p = text;
  for (const char *s : sat_solver_names) {
    for (const char *c = s; *c != '\0'; ++c) *p++ = *c;
    *p++ = ' ';
  }
  *p = '\0';
  return text;
}

// The one place that decides which methods are refused; the trigger of the reorder method asks it
// before the value is stored. The numbers are codes of reorder_method_values and have to change
// with that table.
bool Dd_is_reorder_method_allowed(int method)
{
  // The linear methods (codes 18 and 19).
  return method != 18 && method != 19;
}

// Static text without a final full stop, because the trigger puts it inside a sentence of its own.
const char *Dd_reorder_method_refusal(void)
{
  return "linear reordering methods are not available: they replace variables by "
         "combinations of variables, which the encodings cannot read";
}

// There is one hook for the whole process, so a later call replaces the earlier one for every
// environment, and null takes it away.
void Opt_set_dd_autodyn_hook(OptDdAutodynHook hook) { dd_autodyn_hook = hook; }
void Opt_set_trace_plugin_hook(OptTracePluginHook hook) { trace_plugin_hook = hook; }
void Opt_set_library_dir_hook(OptLibraryDirHook hook) { library_dir_hook = hook; }

// Asks the hook afresh on each call. The result belongs to the caller, who releases it with free,
// as Opt_Pkg_init does with the same hook's result.
char *Opt_library_dir(void) { return library_dir_hook != nullptr ? library_dir_hook() : nullptr; }

// Goes by name through the public reader at each call, without the cached record that the
// generated readers use.
int get_bmc_pb_length(OptsHandler_ptr opts)
{
  return OptsHandler_get_int_option_value(opts, OPT_BMC_PB_LENGTH);
}

bool set_bmc_pb_length(OptsHandler_ptr opts, int k)
{
  // The number goes through the option's check and triggers like any set; false means it was
  // refused and the old value stands.
  return OptsHandler_set_int_option_value(opts, OPT_BMC_PB_LENGTH, k);
}

const char *get_bmc_invar_alg(OptsHandler_ptr opts)
{
  // The pointer is read as text, which requires the option to be registered with a get function
  // that returns one.
  return static_cast<const char *>(OptsHandler_get_option_value(opts, OPT_BMC_INVAR_ALG));
}
void Opt_set_preprocessor_file_hook(OptPreprocessorFileHook hook)
{
  preprocessor_file_hook = hook;
}

bool opt_check_sat_solver(OptsHandler_ptr, const char *value, void *extra)
{
  // Accepts any spelling that differs only in case. Null is refused like an unknown name, and each
  // refusal prints the solvers to choose from.
  if (value != nullptr && Sat_NormalizeSatSolverName(value) != nullptr) {
    return true;
  }
  Sat_PrintAvailableSolvers(error_file(extra));
  return false;
}

void *opt_get_sat_solver(OptsHandler_ptr, const char *value, void *)
{
  // The stored text keeps the user's spelling and the table's spelling is produced on reading, so
  // callers can compare solver names exactly. The cast only fits the return type; the text is
  // constant and must not be written to.
  return const_cast<char *>(Sat_NormalizeSatSolverName(value));
}

char *remove_non_existant_pps(OptsHandler_ptr opts, const char *text,
                              TamrixEnv_ptr env)
{
  static const char delimiters[] = " \t\n\r";
  std::string kept;
  const char *open_path = nullptr;
  // Tested first because reading an unknown name gives OPTION_VALUE_INVALID as a pointer, which
  // would pass the null test below and then be used as a path.
  if (OptsHandler_is_option_registered(opts, NAME(OPEN_PATH))) {
    open_path = OptsHandler_get_string_option_value(opts, NAME(OPEN_PATH));
  }
  const char *path = std::getenv("PATH");
  const std::string copy(text != nullptr ? text : "");
  size_t pos = 0;
  // Each turn takes one word. In "cpp  m4" the first runs from 0 to 3 and the second from 5 to 7;
  // runs of separators are skipped and no empty name arises.
  while (pos < copy.size()) {
    const size_t start = copy.find_first_not_of(delimiters, pos);
    if (start == std::string::npos) break;
    size_t end = copy.find_first_of(delimiters, start);
    // The last word has no separator after it and ends with the text.
    if (end == std::string::npos) end = copy.size();
    const std::string name = copy.substr(start, end - start);
    pos = end;
    // The hook turns a preprocessor name into the file to look for. A name it does not know is
    // dropped, and without a hook every name is, so the result is then empty.
    const char *file = preprocessor_file_hook != nullptr
                           ? preprocessor_file_hook(env, name.c_str())
                           : nullptr;
    if (file == nullptr) continue;
    // The file is tried as it stands, then along the open_path option, then along PATH; the first
    // hit is enough. Both lists may be separated by colons or semicolons.
    const bool exists =
        Utils_file_exists(file) ||
        (open_path != nullptr &&
         Utils_file_exists_in_paths(file, open_path, ":;")) ||
        (path != nullptr && Utils_file_exists_in_paths(file, path, ":;"));
    if (!exists) continue;
    // Kept names stay in their order, joined by a single blank. What is added is the name from the
    // list, not the file found for it.
    if (!kept.empty()) kept += ' ';
    kept += name;
  }
  // Allocated with malloc because the callers release it with free. The extra character holds the
  // terminator, which the copy below includes.
  char *res = static_cast<char *>(std::malloc(kept.size() + 1));
  if (res == nullptr) error_unreachable_code_msg("remove_non_existant_pps: out of memory\n");
  std::memcpy(res, kept.c_str(), kept.size() + 1);
  return res;
}

// ---- Accessors --------------------------------------------------------------

#define TEXT_READER(fn, id) \
  const char *fn(OptsHandler_ptr opts) { return read_text(opts, OPT_ID_##id); }
// Writers go by name through the registry, so the check and the triggers run; false tells the
// caller that one of them refused and the value is unchanged. Reads take the cached record
// instead.
#define TEXT_WRITER(fn, id)                                   \
  bool fn(OptsHandler_ptr opts, const char *value)            \
  {                                                           \
    return OptsHandler_set_option_value(opts, NAME(id), value); \
  }
#define INT_READER(fn, id) \
  int fn(OptsHandler_ptr opts) { return read_int(opts, OPT_ID_##id); }
// Takes a number, which the registry stores as text; the option's own check still decides whether
// it is admissible.
#define INT_WRITER(fn, id)                                        \
  bool fn(OptsHandler_ptr opts, int value)                        \
  {                                                               \
    return OptsHandler_set_int_option_value(opts, NAME(id), value); \
  }
#define BOOL_READER(fn, id) \
  bool fn(OptsHandler_ptr opts) { return read_bool(opts, OPT_ID_##id); }
// Defines a function without a value argument: the value is fixed where the macro is used, which
// gives the set and unset pairs. The registry runs no check for these, but a trigger can still
// veto, hence the result.
#define BOOL_SETTER(fn, id, v)                                  \
  bool fn(OptsHandler_ptr opts)                                 \
  {                                                             \
    return OptsHandler_set_bool_option_value(opts, NAME(id), v); \
  }
// Goes back to the default, which need not be the opposite of what a setter stored.
#define RESETTER(fn, id) \
  bool fn(OptsHandler_ptr opts) { return OptsHandler_reset_option_value(opts, NAME(id)); }

// Reader, writer and resetter of one option from one line, in that order of names; swapping two
// names compiles only as far as their declarations agree.
#define TEXT_FAMILY(reader, writer, resetter, id) \
  TEXT_READER(reader, id) TEXT_WRITER(writer, id) RESETTER(resetter, id)
// The second name stores "1" and the third "0". Neither restores the default, which needs a
// separate RESETTER line.
#define BOOL_FAMILY(reader, setter, unsetter, id) \
  BOOL_READER(reader, id) BOOL_SETTER(setter, id, true) BOOL_SETTER(unsetter, id, false)

// The macro chosen has to fit the kind of the option's row: the TEXT readers for options whose get
// function gives a text, the INT readers for integers and enumerations, the BOOL readers for
// booleans. The casts in the read functions hide a mismatch from the compiler.
TEXT_FAMILY(get_pgm_name, set_pgm_name, reset_pgm_name, PROGRAM_NAME)
TEXT_FAMILY(get_pgm_path, set_pgm_path, reset_pgm_path, PROGRAM_PATH)
TEXT_FAMILY(get_input_file, set_input_file, reset_input_file, INPUT_FILE)
TEXT_FAMILY(get_pp_cpp_path, set_pp_cpp_path, reset_pp_cpp_path, PP_CPP_PATH)
TEXT_FAMILY(get_pp_m4_path, set_pp_m4_path, reset_pp_m4_path, PP_M4_PATH)
TEXT_FAMILY(get_script_file, set_script_file, reset_script_file, SCRIPT_FILE)
BOOL_FAMILY(opt_get_quiet_mode, set_quiet_mode, unset_quiet_mode, QUIET_MODE)
TEXT_FAMILY(get_input_order_file, set_input_order_file, reset_input_order_file,
            INPUT_ORDER_FILE)
TEXT_FAMILY(get_output_order_file, set_output_order_file,
            reset_output_order_file, OUTPUT_ORDER_FILE)
TEXT_FAMILY(get_trans_order_file, set_trans_order_file, reset_trans_order_file,
            TRANS_ORDER_FILE)
TEXT_FAMILY(get_output_flatten_model_file, set_output_flatten_model_file,
            reset_output_flatten_model_file, OUTPUT_FLATTEN_MODEL_FILE)
TEXT_FAMILY(get_output_boolean_model_file, set_output_boolean_model_file,
            reset_output_boolean_model_file, OUTPUT_BOOLEAN_MODEL_FILE)
INT_READER(get_output_word_format, OUTPUT_WORD_FORMAT)
INT_WRITER(set_output_word_format, OUTPUT_WORD_FORMAT)
BOOL_FAMILY(opt_backward_comp, set_backward_comp, unset_backward_comp,
            BACKWARD_COMPATIBILITY)
BOOL_FAMILY(opt_type_checking_warning_on, set_type_checking_warning_on,
            unset_type_checking_warning_on, TYPE_CHECKING_WARNING_ON)
INT_READER(get_verbose_level, VERBOSE_LEVEL)
INT_WRITER(set_verbose_level, VERBOSE_LEVEL)
INT_READER(get_default_trace_plugin, DEFAULT_TRACE_PLUGIN)
INT_WRITER(set_default_trace_plugin, DEFAULT_TRACE_PLUGIN)
TEXT_READER(get_pp_list, PP_LIST)
INT_READER(opt_shown_states_level, SHOWN_STATES)
INT_WRITER(set_shown_states_level, SHOWN_STATES)
BOOL_FAMILY(opt_check_fsm, set_check_fsm, unset_check_fsm, CHECK_FSM)
BOOL_FAMILY(opt_ignore_spec, set_ignore_spec, unset_ignore_spec, IGNORE_SPEC)
BOOL_FAMILY(opt_ignore_compute, set_ignore_compute, unset_ignore_compute,
            IGNORE_COMPUTE)
BOOL_FAMILY(opt_ignore_ltlspec, set_ignore_ltlspec, unset_ignore_ltlspec,
            IGNORE_LTLSPEC)
BOOL_FAMILY(opt_ignore_pslspec, set_ignore_pslspec, unset_ignore_pslspec,
            IGNORE_PSLSPEC)
BOOL_FAMILY(opt_ignore_invar, set_ignore_invar, unset_ignore_invar,
            IGNORE_INVAR)
BOOL_FAMILY(opt_forward_search, set_forward_search, unset_forward_search,
            FORWARD_SEARCH)
BOOL_FAMILY(opt_ltl_tableau_forward_search, set_ltl_tableau_forward_search,
            unset_ltl_tableau_forward_search, LTL_TABLEAU_FORWARD_SEARCH)
BOOL_FAMILY(opt_use_reachable_states, set_use_reachable_states,
            unset_use_reachable_states, USE_REACHABLE_STATES)
BOOL_FAMILY(opt_print_reachable, set_print_reachable, unset_print_reachable,
            PRINT_REACHABLE)
BOOL_FAMILY(opt_reorder, set_reorder, unset_reorder, ENABLE_REORDER)
INT_READER(get_reorder_method, REORDER_METHOD)
BOOL_FAMILY(opt_dynamic_reorder, set_dynamic_reorder, unset_dynamic_reorder,
            DYNAMIC_REORDER)
BOOL_FAMILY(opt_enable_sexp2bdd_caching, set_enable_sexp2bdd_caching,
            unset_enable_sexp2bdd_caching, ENABLE_SEXP2BDD_CACHING)
BOOL_FAMILY(opt_batch, set_batch, unset_batch, BATCH)
INT_READER(get_partition_method, PARTITION_METHOD)
RESETTER(reset_partitioning_method, PARTITION_METHOD)
INT_READER(get_conj_part_threshold, CONJ_PART_THRESHOLD)
INT_WRITER(set_conj_part_threshold, CONJ_PART_THRESHOLD)
RESETTER(reset_conj_part_threshold, CONJ_PART_THRESHOLD)
INT_READER(get_image_cluster_size, IMAGE_CLUSTER_SIZE)
INT_WRITER(set_image_cluster_size, IMAGE_CLUSTER_SIZE)
RESETTER(reset_image_cluster_size, IMAGE_CLUSTER_SIZE)
BOOL_FAMILY(opt_iwls95_preorder, set_iwls95_preorder, unset_iwls95_preorder,
            IWLS95PREORDER)
BOOL_FAMILY(opt_affinity, set_affinity, unset_affinity, AFFINITY)
BOOL_FAMILY(opt_append_clusters, set_append_clusters, unset_append_clusters,
            APPEND_CLUSTERS)
BOOL_FAMILY(opt_ignore_init_file, set_ignore_init_file, unset_ignore_init_file,
            IGNORE_INIT_FILE)
BOOL_FAMILY(opt_ag_only, set_ag_only, unset_ag_only, AG_ONLY_SEARCH)
BOOL_FAMILY(opt_cone_of_influence, set_cone_of_influence,
            unset_cone_of_influence, CONE_OF_INFLUENCE)
BOOL_FAMILY(opt_list_properties, set_list_properties, unset_list_properties,
            LIST_PROPERTIES)
INT_READER(get_prop_print_method, PROP_PRINT_METHOD)
TEXT_WRITER(set_prop_print_method, PROP_PRINT_METHOD)
RESETTER(reset_prop_print_method, PROP_PRINT_METHOD)
INT_READER(get_prop_no, PROP_NO)
INT_WRITER(set_prop_no, PROP_NO)
BOOL_FAMILY(opt_use_fair_states, set_use_fair_states, unset_use_fair_states,
            USE_FAIR_STATES)
BOOL_FAMILY(opt_counter_examples, set_counter_examples, unset_counter_examples,
            COUNTER_EXAMPLES)
TEXT_READER(opt_traces_hiding_prefix, TRACES_HIDING_PREFIX)
TEXT_WRITER(set_traces_hiding_prefix, TRACES_HIDING_PREFIX)
BOOL_FAMILY(opt_bdd_encoding_word_bits, set_bdd_encoding_word_bits,
            unset_bdd_encoding_word_bits, BDD_ENCODE_WORD_BITS)
RESETTER(reset_bdd_encoding_word_bits, BDD_ENCODE_WORD_BITS)
TEXT_READER(opt_traces_regexp, TRACES_REGEXP)
TEXT_WRITER(set_traces_regexp, TRACES_REGEXP)
BOOL_FAMILY(opt_on_failure_script_quits, set_on_failure_script_quits,
            unset_on_failure_script_quits, ON_FAILURE_SCRIPT_QUITS)
BOOL_FAMILY(opt_write_order_dumps_bits, set_write_order_dumps_bits,
            unset_write_order_dumps_bits, WRITE_ORDER_DUMPS_BITS)
BOOL_READER(opt_use_ansi_c_div_op, USE_ANSI_C_DIV_OP)
BOOL_SETTER(unset_use_ansi_c_div_op, USE_ANSI_C_DIV_OP, false)
INT_READER(get_vars_order_type, VARS_ORDER_TYPE)
INT_READER(get_bdd_static_order_heuristics, BDD_STATIC_ORDER_HEURISTICS)
BOOL_FAMILY(opt_symb_inlining, set_symb_inlining, unset_symb_inlining,
            SEXP_INLINING)
INT_READER(get_rbc2cnf_algorithm, RBC_RBC2CNF_ALGORITHM)
RESETTER(unset_rbc2cnf_algorithm, RBC_RBC2CNF_ALGORITHM)
BOOL_FAMILY(opt_rbc_inlining, set_rbc_inlining, unset_rbc_inlining,
            RBC_INLINING)
BOOL_FAMILY(opt_rbc_inlining_lazy, set_rbc_inlining_lazy,
            unset_rbc_inlining_lazy, RBC_INLINING_LAZY)
TEXT_READER(get_sat_solver, SAT_SOLVER)
TEXT_WRITER(set_sat_solver, SAT_SOLVER)
BOOL_FAMILY(opt_show_defines_in_traces, set_show_defines_in_traces,
            unset_show_defines_in_traces, TRACES_SHOW_DEFINES)
BOOL_FAMILY(opt_show_defines_with_next, set_show_defines_with_next,
            unset_show_defines_with_next, TRACES_SHOW_DEFINES_WITH_NEXT)
INT_READER(opt_check_invar_strategy, CHECK_INVAR_STRATEGY)
INT_READER(opt_check_invar_fb_heuristic, CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC)
INT_READER(opt_check_invar_bddbmc_heuristic, CHECK_INVAR_BDDBMC_HEURISTIC)
INT_READER(opt_check_invar_bddbmc_heuristic_threshold,
           CHECK_INVAR_BDDBMC_THRESHOLD)
INT_WRITER(set_check_invar_bddbmc_heuristic_threshold,
           CHECK_INVAR_BDDBMC_THRESHOLD)
BOOL_FAMILY(opt_is_daggifier_enabled, opt_enable_daggifier,
            opt_disable_daggifier, DAGGIFIER_ENABLED)
INT_READER(opt_get_daggifier_counter_threshold, DAGGIFIER_COUNTER_THRESHOLD)
INT_WRITER(opt_set_daggifier_counter_threshold, DAGGIFIER_COUNTER_THRESHOLD)
INT_READER(opt_get_daggifier_depth_threshold, DAGGIFIER_DEPTH_THRESHOLD)
INT_WRITER(opt_set_daggifier_depth_threshold, DAGGIFIER_DEPTH_THRESHOLD)
BOOL_FAMILY(opt_get_daggifier_statistics, set_daggifier_statistics,
            unset_daggifier_statistics, DAGGIFIER_STATISTICS)
INT_READER(get_oreg_justice_emptiness_bdd_algorithm,
           OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM)
RESETTER(reset_oreg_justice_emptiness_bdd_algorithm,
         OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM)
BOOL_FAMILY(opt_use_coi_size_sorting, set_use_coi_size_sorting,
            unset_use_coi_size_sorting, USE_COI_SIZE_SORTING)
BOOL_FAMILY(opt_syntactic_checks_disabled, opt_disable_syntactic_checks,
            opt_enable_syntactic_checks, DISABLE_SYNTACTIC_CHECKS)
BOOL_FAMILY(opt_keep_single_value_vars, set_keep_single_value_vars,
            unset_keep_single_value_vars, KEEP_SINGLE_VALUE_VARS)
INT_READER(get_default_simulation_steps, DEFAULT_SIMULATION_STEPS)
INT_WRITER(set_default_simulation_steps, DEFAULT_SIMULATION_STEPS)
RESETTER(reset_default_simulation_steps, DEFAULT_SIMULATION_STEPS)
BOOL_READER(opt_ltl2smv_single_justice, LTL2SMV_SINGLE_JUSTICE)
BOOL_SETTER(set_ltl2smv_single_justice, LTL2SMV_SINGLE_JUSTICE, true)
RESETTER(unset_ltl2smv_single_justice, LTL2SMV_SINGLE_JUSTICE)
BOOL_READER(opt_boolconv_uses_prednorm,
            BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION)
BOOL_SETTER(set_boolconv_uses_prednorm,
            BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION, true)
RESETTER(unset_boolconv_uses_prednorm,
         BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION)

// ---- Accessors that do more than forward -----------------------------------

bool opt_verbose_level_gt(OptsHandler_ptr opts, int level)
{
  // An unregistered option reads as -9999, so against an ordinary level this and the next test are
  // false while the two after them are true.
  return read_int(opts, OPT_ID_VERBOSE_LEVEL) > level;
}
bool opt_verbose_level_ge(OptsHandler_ptr opts, int level)
{
  return read_int(opts, OPT_ID_VERBOSE_LEVEL) >= level;
}
bool opt_verbose_level_lt(OptsHandler_ptr opts, int level)
{
  return read_int(opts, OPT_ID_VERBOSE_LEVEL) < level;
}
bool opt_verbose_level_le(OptsHandler_ptr opts, int level)
{
  return read_int(opts, OPT_ID_VERBOSE_LEVEL) <= level;
}
// Reads the level anew like its neighbours, so a change of the option shows at the next call.
bool opt_verbose_level_eq(OptsHandler_ptr opts, int level)
{
  return read_int(opts, OPT_ID_VERBOSE_LEVEL) == level;
}

// Tells whether an order file is set at all; neither its existence nor its contents are looked at.
bool opt_trans_order_file(OptsHandler_ptr opts)
{
  return read_text(opts, OPT_ID_TRANS_ORDER_FILE) != nullptr;
}

bool is_default_order_file(OptsHandler_ptr opts)
{
  const char *file = read_text(opts, OPT_ID_OUTPUT_ORDER_FILE);
  // Compares the text, not the file: "temp.ord" matches, "./temp.ord" does not. An unset option is
  // not the default file either.
  return file != nullptr && std::strcmp(file, "temp.ord") == 0;
}

bool set_pp_list(OptsHandler_ptr opts, const char *text, TamrixEnv_ptr env)
{
  // Null and an empty text both clear the list by storing an empty text, so no filtering is
  // needed.
  if (text == nullptr || text[0] == '\0') {
    return OptsHandler_set_option_value(opts, NAME(PP_LIST), "");
  }
  // Names that cannot be found are dropped before the set. Passed on as given, the list would be
  // refused as a whole by opt_pp_list_trigger; filtered, it is already in the form that trigger
  // compares with. If no name survives, an empty list is stored.
  char *filtered = remove_non_existant_pps(opts, text, env);
  const bool res = OptsHandler_set_option_value(opts, NAME(PP_LIST), filtered);
  std::free(filtered);
  return res;
}

// Indexed by the method code, so the order has to follow the codes of partition_method_values:
// code 1 must be "Threshold".
static const char *const partition_method_names[] = {"Monolithic", "Threshold",
                                                     "Iwls95CP"};

bool set_partition_method(OptsHandler_ptr opts, int method)
{
  // Guards the array access below; a code outside 0 to 2 does not return to the caller.
  if (method < 0 || method > 2) invalid_code("set_partition_method", method);
  return OptsHandler_set_enum_option_value(opts, NAME(PARTITION_METHOD),
                                           partition_method_names[method]);
}

// This test and the two after it compare with the codes 0, 1 and 2 of partition_method_values, so
// at most one of them holds at a time.
bool opt_monolithic(OptsHandler_ptr opts) { return get_partition_method(opts) == 0; }
bool opt_conj_partitioning(OptsHandler_ptr opts) { return get_partition_method(opts) == 1; }
bool opt_iwls95cp_partitioning(OptsHandler_ptr opts) { return get_partition_method(opts) == 2; }
// Each of these three passes a fixed code to set_partition_method, which turns it into the name: 2
// is stored as "Iwls95CP".
bool set_monolithic(OptsHandler_ptr opts) { return set_partition_method(opts, 0); }
bool set_conj_partitioning(OptsHandler_ptr opts) { return set_partition_method(opts, 1); }
bool set_iwls95cp_partitioning(OptsHandler_ptr opts) { return set_partition_method(opts, 2); }

void print_partition_method(FILE *output_stream)
{
  // Ends without a newline, so the caller can go on with the same line.
  std::fprintf(output_stream, "%s, %s, %s", partition_method_names[0],
               partition_method_names[1], partition_method_names[2]);
}

bool set_vars_order_type(OptsHandler_ptr opts, int type)
{
  // The registry holds enumerated values by name, so the code is translated first: 2 is stored as
  // "topological". A code without a row is taken as an error in the program, not as a refused
  // value.
  const char *name = enum_name(vars_order_type_values, type);
  if (name == nullptr) error_unreachable_code();
  return OptsHandler_set_enum_option_value(opts, NAME(VARS_ORDER_TYPE), name);
}

bool set_bdd_static_order_heuristics(OptsHandler_ptr opts, int value)
{
  // Just the codes 0 ("none") and 1 ("basic") have a row; others end in the error below.
  const char *name = enum_name(bdd_static_order_heuristics_values, value);
  if (name == nullptr) error_unreachable_code();
  return OptsHandler_set_enum_option_value(
      opts, NAME(BDD_STATIC_ORDER_HEURISTICS), name);
}

bool set_rbc2cnf_algorithm(OptsHandler_ptr opts, int algorithm)
{
  const char *name = nullptr;
  // Spelled out by hand, so a new row in rbc2cnf_algorithm_values needs a branch here too. The
  // last branch does not return, which means name is set when the option is written.
  if (algorithm == 1) name = "tseitin";
  else if (algorithm == 2) name = "sheridan";
  else invalid_code("set_rbc2cnf_algorithm", algorithm);
  return OptsHandler_set_enum_option_value(opts, NAME(RBC_RBC2CNF_ALGORITHM),
                                           name);
}

// The reverse of reading the option: from code to name. The results are static texts, not to be
// freed, and must be spelled as in check_invar_strategy_values, since the setter stores them.
const char *opt_check_invar_strategy_to_string(int strategy)
{
  switch (strategy) {
    case 0: return "forward";
    case 1: return "backward";
    case 2: return "forward-backward";
    case 3: return "bdd-bmc";
    // Needs no return after it because invalid_code does not come back.
    default: invalid_code("opt_check_invar_strategy_to_string", strategy);
  }
}

const char *opt_check_invar_fb_heuristic_to_string(int heuristic)
{
  switch (heuristic) {
    case 0: return "zigzag";
    case 1: return "smallest";
    default: invalid_code("opt_check_invar_fb_heuristic_to_string", heuristic);
  }
}

const char *opt_check_invar_bddbmc_heuristic_to_string(int heuristic)
{
  switch (heuristic) {
    case 0: return "steps";
    case 1: return "size";
    default:
      invalid_code("opt_check_invar_bddbmc_heuristic_to_string", heuristic);
  }
}

const char *opt_check_invar_strategy_as_string(OptsHandler_ptr opts)
{
  // The option is read as a code and then named again, so the result is the table's text and not
  // the stored one; it stays valid when the option changes later.
  return opt_check_invar_strategy_to_string(opt_check_invar_strategy(opts));
}

const char *opt_check_invar_fb_heuristic_as_string(OptsHandler_ptr opts)
{
  return opt_check_invar_fb_heuristic_to_string(
      opt_check_invar_fb_heuristic(opts));
}

const char *opt_check_invar_bddbmc_heuristic_as_string(OptsHandler_ptr opts)
{
  return opt_check_invar_bddbmc_heuristic_to_string(
      opt_check_invar_bddbmc_heuristic(opts));
}

bool set_check_invar_strategy(OptsHandler_ptr opts, int strategy)
{
  // A code outside 0 to 3 ends in invalid_code before the registry is reached, so false here means
  // a refusal by the check or a trigger.
  return OptsHandler_set_enum_option_value(
      opts, NAME(CHECK_INVAR_STRATEGY),
      opt_check_invar_strategy_to_string(strategy));
}

bool set_check_invar_fb_heuristic(OptsHandler_ptr opts, int heuristic)
{
  // Goes through the name like the strategy setter: 1 is stored as "smallest".
  return OptsHandler_set_enum_option_value(
      opts, NAME(CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC),
      opt_check_invar_fb_heuristic_to_string(heuristic));
}

bool set_check_invar_bddbmc_heuristic(OptsHandler_ptr opts, int heuristic)
{
  // The same path again: 0 is stored as "steps" and 1 as "size".
  return OptsHandler_set_enum_option_value(
      opts, NAME(CHECK_INVAR_BDDBMC_HEURISTIC),
      opt_check_invar_bddbmc_heuristic_to_string(heuristic));
}

bool set_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts, int alg)
{
  // Unlike the setters above, a code without a row does not end in an error call. The text
  // "Unknown" is offered instead; it is not among the admissible names, so the option keeps its
  // value and the caller gets false.
  const char *name = enum_name(oreg_justice_emptiness_values, alg);
  return OptsHandler_set_enum_option_value(
      opts, NAME(OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM),
      name != nullptr ? name : "Unknown");
}
