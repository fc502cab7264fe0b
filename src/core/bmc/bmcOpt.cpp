// The options of bounded model checking: their registration with defaults
// and checks, and their typed accessors.
#include "core/bmc/bmc.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/mc/mcInvar.h"
#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

const char *const BMC_MODE = "bmc_mode";
const char *const BMC_DIMACS_FILENAME = "bmc_dimacs_filename";
const char *const BMC_INVAR_DIMACS_FILENAME = "bmc_invar_dimacs_filename";
const char *const BMC_PB_LENGTH = OPT_BMC_PB_LENGTH;
const char *const BMC_PB_LOOP = "bmc_loopback";
const char *const BMC_INVAR_ALG = OPT_BMC_INVAR_ALG;
const char *const BMC_INC_INVAR_ALG = "bmc_inc_invar_alg";
const char *const BMC_OPTIMIZED_TABLEAU = "bmc_optimized_tableau";
const char *const BMC_FORCE_PLTL_TABLEAU = "bmc_force_pltl_tableau";
const char *const BMC_SBMC_IL_OPT = "bmc_sbmc_il_opt";
const char *const BMC_SBMC_GF_FG_OPT = "bmc_sbmc_gf_fg_opt";
const char *const BMC_SBMC_CACHE_OPT = "bmc_sbmc_cache_opt";
// Marker option, not a user setting: it is registered after the others in Bmc_init_opt, and
// finding it set there means the registrations have been done.
const char *const BMC_OPT_INITIALIZED = "__bmc_opt_initialized__";

// The checks print these entries by index and pass the lengths 2 and 3 by hand to find_alg. Adding
// an algorithm means changing the table, both find_alg calls that use it and the message.
const char *const kInvarAlgs[] = {"classic", "een-sorensson"};
const char *const kIncInvarAlgs[] = {"dual", "zigzag", "falsification"};

// The option getters return void *, so the integer sentinel travels as a pointer value. It must
// not be dereferenced.
void *invalid_value() { return reinterpret_cast<void *>(static_cast<intptr_t>(OPTION_VALUE_INVALID)); }

StreamMgr_ptr env_streams(void *env)
{
  return STREAM_MGR(TamrixEnv_get_value(static_cast<TamrixEnv_ptr>(env), ENV_STREAM_MANAGER));
}

// The text as a base-10 number, OPTION_VALUE_INVALID when characters are
// left over (or there are none) or the number is not an int (it would wrap
// round to some other length).
int text_to_int(const char *text)
{
  if (text == nullptr) return OPTION_VALUE_INVALID;
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would make a
  // good number look out of range.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // "12x" stops at the x and "" consumes nothing, so both are refused; "12" ends on the terminator
  // and passes.
  if (end == text || *end != '\0') return OPTION_VALUE_INVALID;
  // Where long has 64 bits, 4294967306 is read without ERANGE but would become 10 as a 32-bit int;
  // the comparison with INT_MAX catches it.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return OPTION_VALUE_INVALID;
  return static_cast<int>(v);
}

// Shared by the checks of the length and of the loopback, so both options are held to the same
// rule. The text is turned into a loop number, then into an absolute time for this k, and the pair
// is judged last.
bool check_k_l(int k, const char *loop_text)
{
  int outcome = BMC_UTILS_OUTCOME_FAILURE;
  int l = Bmc_Utils_ConvertLoopFromString(loop_text, &outcome);
  if (outcome != BMC_UTILS_OUTCOME_SUCCESS) return false;
  // A relative loop has a meaning only together with k, so the same text can fit one length and
  // not another. The conversion has to come before the check, which is given the absolute form.
  l = Bmc_Utils_RelLoop2AbsLoop(l, k);
  return Bmc_Utils_Check_k_l(k, l) == BMC_UTILS_OUTCOME_SUCCESS;
}

bool opt_check_bmc_pb_length(OptsHandler_ptr opts, const char *value, void *env)
{
  const int k = text_to_int(value);
  // The new length is tried against the loopback in force now. To move to a pair that conflicts
  // with the current one, the loopback has to be changed first.
  const char *loop = OptsHandler_get_string_option_value(opts, BMC_PB_LOOP);
  // -9999 is negative, so an unreadable length fails the check below.
  if (check_k_l(k, loop)) return true;
  StreamMgr_ptr streams = env_streams(env);
  // Every length fits some loopbacks ("*", "X"): a length that fits none
  // is out of range, whatever the loopback.
  if (k < 0) {
    StreamMgr_print_error(streams, "The length must be an integer greater than or equal to 0.\n");
    return false;
  }
  StreamMgr_print_error(streams, "Given value is not compatible with current ");
  // A null loopback is printed as an empty string, since passing null for %s is undefined.
  StreamMgr_print_error(streams, "loopback value set to %s.\n", loop != nullptr ? loop : "");
  return false;
}

bool opt_check_bmc_pb_loop(OptsHandler_ptr opts, const char *value, void *env)
{
  // Mirror of the length check: here the length is the stored value and the loopback is the
  // candidate.
  const int k = OptsHandler_get_int_option_value(opts, BMC_PB_LENGTH);
  if (check_k_l(k, value)) return true;
  StreamMgr_print_error(env_streams(env), "Invalid value for the bmc_loopback variable.\n");
  return false;
}

// Returns the table's own entry, not the caller's text. With a case-insensitive match "DUAL"
// yields the pointer to "dual", which is static and must not be freed. Null means no match, or
// null input.
const char *find_alg(const char *value, const char *const *algs, size_t n)
{
  if (value == nullptr) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (Utils_strcasecmp(value, algs[i]) == 0) return algs[i];
  }
  return nullptr;
}

bool opt_check_bmc_invar_alg(OptsHandler_ptr opts, const char *value, void *env)
{
  (void)opts;
  if (find_alg(value, kInvarAlgs, 2) != nullptr) return true;
  StreamMgr_ptr streams = env_streams(env);
  StreamMgr_print_error(streams, "The available INVAR solving (non-incremental) algorithms are:\n");
  StreamMgr_print_error(streams, "%s %s\n", kInvarAlgs[0], kInvarAlgs[1]);
  return false;
}

bool opt_check_bmc_inc_invar_alg(OptsHandler_ptr opts, const char *value, void *env)
{
  (void)opts;
  if (find_alg(value, kIncInvarAlgs, 3) != nullptr) return true;
  StreamMgr_ptr streams = env_streams(env);
  StreamMgr_print_error(streams, "The available INVAR solving (incremental) algorithms are:\n");
  StreamMgr_print_error(streams, "%s %s %s\n", kIncInvarAlgs[0], kIncInvarAlgs[1], kIncInvarAlgs[2]);
  return false;
}

// Looks the stored text up again, so that readers get the spelling of the table whatever case the
// user typed. The const_cast merely fits the void * signature; the result points to a literal and
// must not be written to.
void *opt_get_bmc_invar_alg(OptsHandler_ptr opts, const char *value, void *env)
{
  (void)opts;
  (void)env;
  const char *alg = find_alg(value, kInvarAlgs, 2);
  return alg != nullptr ? const_cast<char *>(alg) : invalid_value();
}

void *opt_get_bmc_inc_invar_alg(OptsHandler_ptr opts, const char *value, void *env)
{
  (void)opts;
  (void)env;
  const char *alg = find_alg(value, kIncInvarAlgs, 3);
  return alg != nullptr ? const_cast<char *>(alg) : invalid_value();
}

const char *string_value(OptsHandler_ptr opts, const char *name)
{
  return static_cast<const char *>(OptsHandler_get_option_value(opts, name));
}

}  // namespace

void Bmc_init_opt(TamrixEnv_ptr env)
{
  // The BDD-BMC invariant strategy below hands over to these.
  static const McBmcInvarCheckers checkers = {Bmc_check_if_model_was_built, Bmc_induction_algorithm,
                                              Bmc_een_sorensson_algorithm_without_dump};
  // Done before the early return below, so the checkers are installed even when the options
  // already exist. The table is static, so the pointer handed over stays valid after this call.
  Mc_set_bmc_invar_checkers(&checkers);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  // Registration is asked about first, so the marker's value is not read before the marker exists.
  // A repeated call leaves here and keeps the values set since the first one.
  if (OptsHandler_is_option_registered(opts, BMC_OPT_INITIALIZED) &&
      OptsHandler_get_bool_option_value(opts, BMC_OPT_INITIALIZED))
    return;

  OptsHandler_register_bool_option(opts, BMC_MODE, false, false);
  OptsHandler_register_generic_option(opts, BMC_DIMACS_FILENAME, "@f_k@k_l@l_n@n", true);
  OptsHandler_register_generic_option(opts, BMC_INVAR_DIMACS_FILENAME, "@f_invar_n@n", true);

  // Defaults are registered as text, so the number 10 is printed into a buffer first; 20
  // characters are ample for an int.
  char length[20];
  const int chars = std::snprintf(length, sizeof(length), "%d", 10);
  SNPRINTF_CHECK(chars, sizeof(length));
  // The last argument, env, is what the check functions receive as their own env and use to find
  // the error stream.
  OptsHandler_register_option(opts, BMC_PB_LENGTH, length, opt_check_bmc_pb_length,
                              opt_get_integer, true, KIND_INTEGER, env);
  OptsHandler_register_option(opts, BMC_PB_LOOP, Bmc_Utils_GetAllLoopbacksString(),
                              opt_check_bmc_pb_loop, opts_get_string, true, KIND_GENERIC, env);
  // The algorithm options have getters of their own instead of opts_get_string, which is what
  // gives readers the table spelling.
  OptsHandler_register_option(opts, BMC_INVAR_ALG, "classic", opt_check_bmc_invar_alg,
                              opt_get_bmc_invar_alg, true, KIND_GENERIC, env);
  OptsHandler_register_option(opts, BMC_INC_INVAR_ALG, "dual", opt_check_bmc_inc_invar_alg,
                              opt_get_bmc_inc_invar_alg, true, KIND_GENERIC, env);
  OptsHandler_register_bool_option(opts, BMC_OPTIMIZED_TABLEAU, true, true);
  OptsHandler_register_bool_option(opts, BMC_FORCE_PLTL_TABLEAU, false, true);
  OptsHandler_register_bool_option(opts, BMC_SBMC_IL_OPT, true, false);
  OptsHandler_register_bool_option(opts, BMC_SBMC_GF_FG_OPT, true, true);
  OptsHandler_register_bool_option(opts, BMC_SBMC_CACHE_OPT, true, false);
  // Set last, once the options above are in place, because it closes the block to later calls.
  OptsHandler_register_bool_option(opts, BMC_OPT_INITIALIZED, true, false);
}


// Defines three functions for one boolean option: read, set to true, set to false. The setters
// pass on the handler's answer, so a caller can tell whether the change was accepted.
#define BMC_BOOL_ACCESSORS(getter, setter, unsetter, name)                              \
  bool getter(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, name); } \
  bool setter(OptsHandler_ptr opts) { return OptsHandler_set_bool_option_value(opts, name, true); } \
  bool unsetter(OptsHandler_ptr opts) { return OptsHandler_set_bool_option_value(opts, name, false); }
BMC_BOOL_ACCESSORS(opt_bmc_mode, set_bmc_mode, unset_bmc_mode, BMC_MODE)
BMC_BOOL_ACCESSORS(opt_bmc_optimized_tableau, set_bmc_optimized_tableau,
                   unset_bmc_optimized_tableau, BMC_OPTIMIZED_TABLEAU)
BMC_BOOL_ACCESSORS(opt_bmc_force_pltl_tableau, set_bmc_force_pltl_tableau,
                   unset_bmc_force_pltl_tableau, BMC_FORCE_PLTL_TABLEAU)
BMC_BOOL_ACCESSORS(opt_bmc_sbmc_il_opt, set_bmc_sbmc_il_opt, unset_bmc_sbmc_il_opt, BMC_SBMC_IL_OPT)
BMC_BOOL_ACCESSORS(opt_bmc_sbmc_gf_fg_opt, set_bmc_sbmc_gf_fg_opt, unset_bmc_sbmc_gf_fg_opt,
                   BMC_SBMC_GF_FG_OPT)
BMC_BOOL_ACCESSORS(opt_bmc_sbmc_cache, set_bmc_sbmc_cache, unset_bmc_sbmc_cache, BMC_SBMC_CACHE_OPT)
#undef BMC_BOOL_ACCESSORS

#define BMC_TEXT_ACCESSORS(getter, setter, name)                                  \
  const char *getter(OptsHandler_ptr opts) { return string_value(opts, name); }   \
  bool setter(OptsHandler_ptr opts, const char *value) { return OptsHandler_set_option_value(opts, name, value); }
BMC_TEXT_ACCESSORS(get_bmc_dimacs_filename, set_bmc_dimacs_filename, BMC_DIMACS_FILENAME)
BMC_TEXT_ACCESSORS(get_bmc_invar_dimacs_filename, set_bmc_invar_dimacs_filename, BMC_INVAR_DIMACS_FILENAME)
BMC_TEXT_ACCESSORS(get_bmc_pb_loop, set_bmc_pb_loop, BMC_PB_LOOP)
BMC_TEXT_ACCESSORS(get_bmc_inc_invar_alg, set_bmc_inc_invar_alg, BMC_INC_INVAR_ALG)
#undef BMC_TEXT_ACCESSORS

bool set_bmc_invar_alg(OptsHandler_ptr opts, const char *value)
{
  // Written out because BMC_TEXT_ACCESSORS would define a getter along with the setter.
  return OptsHandler_set_option_value(opts, BMC_INVAR_ALG, value);
}
