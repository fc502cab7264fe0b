// Solver models to framework values and traces. Finite non-Boolean
// variables are declared to the solver through their encoding bits, so
// their values are rebuilt from the bits' values.
#include "addons/zolvane/models/ZolvModels.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "addons/zolvane/enc/zolv_compat.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bool/BitValues.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/node/node.h"
#include "zolv/api/zolvane.h"

namespace {

// Reads the solver's current model back as framework constants and builds traces from it. A
// variable takes one of two paths: read_through_bits decides whether its value is assembled from
// its encoding bits or converted directly from the solver's term, and both end in
// zolv_model_extract_var_assign. Some integer and array values have no framework form, so the same
// conversion helpers also serve Zolv_model_unshowable, which reports the problem as text, while
// the extracting functions stop the command. A caller that wants to survive such a value must
// therefore ask before it extracts. The solver must hold a model throughout.
TamrixEnv_ptr tenv_of(ZolvEnc_ptr enc) { return EnvObject_get_environment(ENV_OBJECT(enc)); }
ErrorMgr_ptr errmgr_of(ZolvEnc_ptr enc) { return ERROR_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_ERROR_MANAGER)); }
ExprMgr_ptr exprs_of(ZolvEnc_ptr enc) { return EXPR_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_EXPR_MANAGER)); }
NodeMgr_ptr nodes_of(ZolvEnc_ptr enc) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(tenv_of(enc), ENV_NODE_MGR)); }
SymbTable_ptr st_of(ZolvEnc_ptr enc) { return BaseEnc_get_symb_table(BASE_ENC(enc)); }
BoolEnc_ptr bool_enc_of(ZolvEnc_ptr enc) { return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)); }

// Copies a string the solver allocated and releases it with the solver's own zolv_free; null gives
// an empty string. print_text does the same for the printer's buffers, which go back through FREE,
// so the two are not interchangeable.
std::string take(char *text)
{
  std::string s = text != nullptr ? text : "";
  zolv_free(text);
  return s;
}

// For values whose shape contradicts the variable's type. Values that are well formed but too
// large for the framework go to cannot_show instead.
[[noreturn]] void bad_value(ZolvEnc_ptr enc, node_ptr var, const std::string &text)
{
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_STREAM_MANAGER));
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(tenv_of(enc), ENV_WFF_PRINTER));
  StreamMgr_nprint_error(streams, wff, "Unexpected model value \"%s\" of variable %N\n", text.c_str(), var);
  ErrorMgr_internal_error(errmgr_of(enc), "Unexpected error in model conversion");
}

// The node kind has to follow the signedness of the type, because signed and unsigned words are
// distinct constants even when both are zero.
node_ptr zero_word(ZolvEnc_ptr enc, SymbType_ptr type, bool sgn)
{
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_WORD_NUMBER_MGR));
  WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words, 0, SymbType_get_word_width(type));
  return NodeMgr_find_node(nodes_of(enc), sgn ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, (node_ptr)w, nullptr);
}

// Read directly: infinite-precision, arrays, Booleans and, with native
// word support, words. Everything else through the encoding bits.
bool read_through_bits(ZolvEnc_ptr enc, node_ptr var)
{
  // The order of the tests matters: types with no finite encoding are ruled out before the Boolean
  // encoder is asked, and words reach it only when the solver does not handle them natively.
  SymbType_ptr type = SymbTable_get_var_type(st_of(enc), var);
  if (SymbType_is_infinite_precision(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type)) return false;
  if (SymbType_is_word(type) && ZolvEnc_get_native_word_support(enc)) return false;
  return BoolEnc_is_var_scalar(bool_enc_of(enc), var);
}

// Returns an error term both when the variable has no term at this frame and when the solver gives
// no value, but only the second case prints the solver's message. Extraction turns either into the
// type's default.
zolv_term model_value(ZolvEnc_ptr enc, node_ptr var, int t)
{
  zolv_term term = ZolvEnc_term_from_timed_var(enc, var, t);
  if (ZOLV_ERROR_TERM(term)) return term;
  zolv_term v = zolv_get_model_value(ZolvEnc_get_environment(enc), term);
  if (ZOLV_ERROR_TERM(v)) {
    StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_STREAM_MANAGER));
    zolv_print_last_error(StreamMgr_get_error_stream(streams), ZolvEnc_get_environment(enc));
  }
  return v;
}

// The scalar value of a finite variable from its bits at frame t.
node_ptr value_from_bits(ZolvEnc_ptr enc, BitValues_ptr bits, int t)
{
  BoolEnc_ptr be = bool_enc_of(enc);
  // One BitValues object serves all frames of a variable, so what the previous frame left is
  // cleared first.
  BitValues_reset(bits);
  NodeList_ptr list = BitValues_get_bits(bits);
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr bit = NodeList_get_elem_at(list, it);
    // A bit without a model value comes back as false, so every bit of the list is set before the
    // value is looked up.
    node_ptr v = zolv_model_extract_var_assign(enc, bit, model_value(enc, bit, t));
    BitValues_set_from_expr(bits, BoolEnc_get_index_from_bit(be, bit), v);
  }
  return BoolEnc_get_value_from_var_bits(be, bits);
}

// Searches with an explicit stack, so a long chain of writes cannot exhaust the call stack. It
// descends only through writes, reads and pairs; null children are simply skipped.
bool holds_const_array(node_ptr e)
{
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    const int k = node_get_type(n);
    if (k == CONSTARRAY) return true;
    if (k == WAWRITE || k == WAREAD || k == CONS) {
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    }
  }
  return false;
}

std::string print_text(ZolvEnc_ptr enc, node_ptr n)
{
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(tenv_of(enc), ENV_WFF_PRINTER));
  char *text = sprint_node(wff, n);
  std::string s = text != nullptr ? text : "";
  FREE(text);
  return s;
}

// The model text of an integer read as a number of the framework's 32-bit
// integers: false when it is no such number.
bool integer_of(const std::string &text, int32_t &n)
{
  char *end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would make a
  // good number look bad.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Accepts the whole text or nothing: "-2147483648" passes, "2147483648" fits long long but
  // exceeds INT32_MAX, "1/2" stops at the slash, and an empty text consumes no character. n is
  // written only on success.
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  n = (int32_t)v;
  return true;
}

// An array's model value is a chain of writes over a constant array whose
// type the solver gives as a type node, which the model language cannot
// read back: the constant is typed by the variable instead, so the value
// prints, reads and replays as the variable's own type. Null, with why,
// when the value has another shape.
node_ptr array_value(ZolvEnc_ptr enc, node_ptr var, node_ptr value, std::string &why)
{
  NodeMgr_ptr nodes = nodes_of(enc);
  SymbType_ptr type = SymbTable_get_var_type(st_of(enc), var);
  SymbType_ptr elem =
      SymbType_is_intarray(type) ? SymbType_get_intarray_subtype(type) : SymbType_get_wordarray_subtype(type);
  if (SymbType_is_intarray(elem) || SymbType_is_wordarray(elem) || SymbType_is_array(elem)) {
    // The solver's value drops the inner constant arrays' types: it would
    // read back as an array of numbers.
    why = "its elements are arrays";
    return nullptr;
  }
  std::vector<node_ptr> writes;  // outermost first
  node_ptr n = value;
  // Peels the writes off down to the base. For write(write(K, i, 1), i, 2) the vector holds the
  // write of 2, then the write of 1, and n ends at K.
  while (n != nullptr && node_get_type(n) == WAWRITE) {
    writes.push_back(n);
    n = car(n);
  }
  // The null test comes first because cdr(n) is read in the same expression. A constant array
  // hidden in the base value or in a write would still carry the solver's type node, so it is
  // refused too.
  bool ok = n != nullptr && node_get_type(n) == CONSTARRAY && !holds_const_array(cdr(n));
  for (node_ptr w : writes) ok = ok && !holds_const_array(cdr(w));
  if (!ok) {
    why = "it is not a chain of writes of element values over a constant array";
    return nullptr;
  }
  // TYPEOF(var) takes the place of the solver's type node; the default element in cdr(n) is kept.
  node_ptr r = NodeMgr_find_node(nodes, CONSTARRAY, NodeMgr_find_node(nodes, TYPEOF, var, nullptr), cdr(n));
  // Rebuilds from the innermost write outwards. In the example above the write of 2 must end up
  // outermost again, or index i would read 1.
  for (auto it = writes.rbegin(); it != writes.rend(); ++it) r = NodeMgr_find_node(nodes, WAWRITE, r, cdr(*it));
  return r;
}

// Why the model value of a variable read directly cannot be shown with the
// variable's type (the framework's integers are 32-bit, and a retyped value
// would replay wrongly); empty when it can. step < 0: no step is named.
std::string unshowable(ZolvEnc_ptr enc, node_ptr var, zolv_term value, int step)
{
  // A missing value is showable, because extraction replaces it with a default.
  if (ZOLV_ERROR_TERM(value)) return "";
  SymbType_ptr type = SymbTable_get_var_type(st_of(enc), var);
  const std::string at = step >= 0 ? " at step " + std::to_string(step) : "";
  if (SymbType_is_integer(type)) {
    const std::string text = take(zolv_term_repr(value));
    int32_t n = 0;
    if (integer_of(text, n)) return "";
    return "The value " + text + " of the integer variable " + print_text(enc, var) + at +
           " cannot be shown: it is outside the 32-bit range of the model's integers.";
  }
  if (SymbType_is_intarray(type) || SymbType_is_wordarray(type)) {
    std::string why;
    // Runs the same conversion as extraction, so this answer and the extracted value cannot
    // disagree.
    if (array_value(enc, var, ZolvEnc_term_to_timed_expr(enc, value), why) != nullptr) return "";
    return "The value of the array variable " + print_text(enc, var) + at + " cannot be shown: " + why + ".";
  }
  return "";
}

// A value that cannot be shown stops the command: a limit of the model, not
// a fault of ours, so without the internal-error banner. A check that gives
// a verdict from the model asks Zolv_model_unshowable first.
[[noreturn]] void cannot_show(ZolvEnc_ptr enc, const std::string &why)
{
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "%s\n", why.c_str());
  ErrorMgr_tamrix_exit(errmgr_of(enc), 1);
}

}  // namespace

// Picks the conversion by the variable's type, with encoding bits tested first and treated as
// Booleans. A missing value gives false, 0, 0.0 or a zero word, and null for an array. The error
// branches call functions that do not return, so control never falls from one type's branch into
// the next.
node_ptr zolv_model_extract_var_assign(ZolvEnc_ptr enc, node_ptr var, zolv_term value)
{
  zolv_env z = ZolvEnc_get_environment(enc);
  ExprMgr_ptr exprs = exprs_of(enc);
  SymbTable_ptr st = st_of(enc);
  const bool absent = ZOLV_ERROR_TERM(value);
  if (BoolEnc_is_var_bit(bool_enc_of(enc), var) || SymbType_is_boolean(SymbTable_get_var_type(st, var))) {
    if (absent) return ExprMgr_false(exprs);
    if (zolv_term_is_true(z, value)) return ExprMgr_true(exprs);
    if (zolv_term_is_false(z, value)) return ExprMgr_false(exprs);
    const std::string text = take(zolv_term_repr(value));
    // The solver may answer a Boolean with a number: "0" is false and any other whole number true.
    // A text such as "1/2" is not consumed to its end and falls through to bad_value.
    if (zolv_term_is_number(z, value)) {
      char *end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      if (end != text.c_str() && *end == '\0') return n != 0 ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    }
    bad_value(enc, var, text);
  }
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  if (SymbType_is_integer(type)) {
    if (absent) return ExprMgr_number(exprs, 0);
    int32_t n = 0;
    if (integer_of(take(zolv_term_repr(value)), n)) return ExprMgr_number(exprs, n);
    // unshowable repeats the parse that has just failed, so its reason is never empty here; -1
    // leaves the step out of the message.
    cannot_show(enc, unshowable(enc, var, value, -1));
  }
  if (SymbType_is_real(type) || SymbType_is_continuous(type)) {
    if (absent) {
      return NodeMgr_find_node(nodes_of(enc), NUMBER_REAL,
                               (node_ptr)UStringMgr_find_string(
                                   USTRING_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_STRING_MGR)), "0.0"),
                               nullptr);
    }
    return ZolvEnc_term_to_timed_expr(enc, value);
  }
  if (SymbType_is_word(type)) {
    const bool sgn = SymbType_is_signed_word(type);
    if (absent) return zero_word(enc, type, sgn);
    const std::string text = take(zolv_term_repr(value));
    void *w = zolv_term_repr_bv(tenv_of(enc), text.c_str());
    if (w == nullptr) ErrorMgr_internal_error(errmgr_of(enc), "failed conversion from term: %s", text.c_str());
    return NodeMgr_find_node(nodes_of(enc), sgn ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, (node_ptr)w, nullptr);
  }
  if (SymbType_is_intarray(type) || SymbType_is_wordarray(type)) {
    if (absent) return nullptr;
    std::string why;
    node_ptr r = array_value(enc, var, ZolvEnc_term_to_timed_expr(enc, value), why);
    if (r == nullptr) cannot_show(enc, unshowable(enc, var, value, -1));
    return r;
  }
  bad_value(enc, var, absent ? "" : take(zolv_term_repr(value)));
}

node_ptr Zolv_get_timed_var_value(ZolvEnc_ptr enc, node_ptr var, int t)
{
  // next(x) at frame t is x at frame t + 1, so the wrapper has to go before the type lookup, which
  // expects the bare variable.
  if (node_get_type(var) == NEXT) {
    var = car(var);
    ++t;
  }
  if (!read_through_bits(enc, var)) return zolv_model_extract_var_assign(enc, var, model_value(enc, var, t));
  BitValues_ptr bits = BitValues_create(bool_enc_of(enc), var);
  // Releases the bits on every way out, including an exception thrown while a value is converted.
  struct Release {
    BitValues_ptr b;
    ~Release() { BitValues_destroy(b); }
  } release{bits};
  return value_from_bits(enc, bits, t);
}

// Works in two passes: it first decides for each variable how it is read, then visits the frames,
// so bit storage is created once per variable and not once per frame.
Trace_ptr Zolv_fill_trace_from_zolv_model(ZolvEnc_ptr enc, int length, Trace_ptr trace)
{
  SymbTable_ptr st = st_of(enc);
  BoolEnc_ptr be = bool_enc_of(enc);
  if (length < 0) {
    ErrorMgr_internal_error(errmgr_of(enc), "%s:%d:%s: Negative counter-example length not allowed (%d)",
                            "addons/zolvane/models/ZolvModels", __LINE__, "Zolv_fill_trace_from_zolv_model", length);
  }
  // Frames the encoder has not reached yet have no terms to read, so they are created first.
  if (ZolvEnc_get_max_time(enc) < length) ZolvEnc_allocates_vars_upto_time(enc, length);

  struct Var {
    node_ptr name;
    BitValues_ptr bits;  // null: read directly
    bool input;
  };
  std::vector<Var> vars;
  // Holds a reference to vars and is declared after it, so it runs while the vector is still
  // alive.
  struct Release {
    std::vector<Var> &v;
    ~Release()
    {
      for (Var &x : v)
        if (x.bits != nullptr) BitValues_destroy(x.bits);
    }
  } release{vars};
  NodeList_ptr symbols = Trace_get_symbols(trace);
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    if (!SymbTable_is_symbol_var(st, s)) continue;
    const bool bits = read_through_bits(enc, s);
    // An encoding bit listed among the symbols is skipped: its value is shown as part of the
    // variable it encodes.
    if (!bits && BoolEnc_is_var_bit(be, s)) continue;
    vars.push_back({s, bits ? BitValues_create(be, s) : nullptr, SymbTable_is_symbol_input_var(st, s)});
  }

  // steps[i] is step i of the trace. The existing first step fills index 0 and the loop below
  // appends the others, giving length + 1 entries.
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int t = 1; t <= length; ++t) steps.push_back(Trace_append_step(trace));
  for (int t = 0; t <= length; ++t) {
    for (Var &v : vars) {
      // An input at frame t drives the move to frame t + 1 and is stored with the state it leads
      // to. With length 2, inputs of frames 0 and 1 land in steps 1 and 2, while those of frame 2
      // would need step 3 and are dropped.
      const int step = v.input ? t + 1 : t;
      if (step > length) continue;
      node_ptr value = v.bits != nullptr ? value_from_bits(enc, v.bits, t)
                                         : zolv_model_extract_var_assign(enc, v.name, model_value(enc, v.name, t));
      // An array without a model value yields null and stays unassigned in this step.
      if (value != nullptr) Trace_step_put_value(trace, steps[(size_t)step], v.name, value);
    }
  }
  return trace;
}

Trace_ptr Zolv_create_trace_from_zolv_model(ZolvEnc_ptr enc, NodeList_ptr symbols, TraceType type,
                                            const char *desc, int length)
{
  Trace_ptr trace = Trace_create(st_of(enc), desc, type, symbols, false);
  // Until it is returned the trace belongs to this function, so a failed fill must destroy it
  // before the exception travels on.
  try {
    return Zolv_fill_trace_from_zolv_model(enc, length, trace);
  } catch (...) {
    Trace_destroy(trace);
    throw;
  }
}

// Visits the same variables, frames and steps as the trace filling and stops at the first value
// with no framework form. Only the solver's model is read and no trace is built. A negative length
// gives an empty reason here, whereas filling treats it as an internal error.
std::string Zolv_model_unshowable(ZolvEnc_ptr enc, NodeList_ptr symbols, int length, int time0, int step0)
{
  SymbTable_ptr st = st_of(enc);
  if (length < 0) return "";
  if (ZolvEnc_get_max_time(enc) < time0 + length) ZolvEnc_allocates_vars_upto_time(enc, time0 + length);
  // Only values read directly can fail: the rest come from their bits.
  std::vector<std::pair<node_ptr, bool>> vars;
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    if (!SymbTable_is_symbol_var(st, s) || read_through_bits(enc, s)) continue;
    SymbType_ptr type = SymbTable_get_var_type(st, s);
    // Reals and words are also read directly, but unshowable has no objection to them, so they are
    // not collected.
    if (SymbType_is_integer(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type))
      vars.emplace_back(s, SymbTable_is_symbol_input_var(st, s));
  }
  for (int t = 0; t <= length; ++t) {
    for (const auto &v : vars) {
      // With time0 = 3, step0 = 10 and t = 1, both kinds of variable are read at frame 4; a state
      // variable is reported at step 11 and an input at step 12. Inputs of the last frame are
      // skipped, since no trace step would hold them.
      const int step = v.second ? t + 1 : t;
      if (step > length) continue;
      zolv_term term = ZolvEnc_term_from_timed_var(enc, v.first, time0 + t);
      if (ZOLV_ERROR_TERM(term)) continue;
      const std::string why =
          unshowable(enc, v.first, zolv_get_model_value(ZolvEnc_get_environment(enc), term), step0 + step);
      if (!why.empty()) return why;
    }
  }
  return "";
}

// Prints the reason as an ordinary error and returns, leaving the caller in control, unlike
// cannot_show, which ends the command.
bool Zolv_model_shown(ZolvEnc_ptr enc, NodeList_ptr symbols, int length, int time0, int step0)
{
  const std::string why = Zolv_model_unshowable(enc, symbols, length, time0, step0);
  if (why.empty()) return true;
  StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_STREAM_MANAGER)), "%s\n", why.c_str());
  return false;
}
