// The older solver interface rebuilt on the current exported one. Texts the
// solver hands out are freed here once read.
#include "addons/zolvane/enc/zolv_compat.h"
#include "addons/zolvane/enc/zolv_term_parser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/WordNumberMgr.h"

namespace {

// Holds the caller's pointer rather than a copy, starts as null and is shared by every
// environment, so later changes to that buffer show through the getter.
const char *s_tracing_filename = nullptr;

zolv_term null_term() { return zolv_term{nullptr}; }

// Takes ownership of text: the characters are copied first and the solver's buffer is freed after,
// so the argument must not be used again. A null text reads as the empty string.
std::string take_text(char *text)
{
  std::string s = text != nullptr ? text : "";
  zolv_free(text);
  return s;
}

}  // namespace

extern "C" {

// The order comparisons all come down to the solver's <=, either with the operands swapped or
// under a negation. Here a >= b is built as b <= a.
zolv_term zolv_make_geq(zolv_env env, zolv_term a, zolv_term b) { return zolv_make_leq(env, b, a); }
zolv_term zolv_make_gt(zolv_env env, zolv_term a, zolv_term b)
{
  // Numbers are totally ordered, so a > b is the negation of a <= b, and the strict forms need no
  // maker of their own.
  return zolv_make_not(env, zolv_make_leq(env, a, b));
}
zolv_term zolv_make_lt(zolv_env env, zolv_term a, zolv_term b)
{
  return zolv_make_not(env, zolv_make_leq(env, b, a));
}
zolv_term zolv_make_negate(zolv_env env, zolv_term a)
{
  return zolv_make_times(env, zolv_make_number(env, "-1"), a);
}
zolv_term zolv_make_minus(zolv_env env, zolv_term a, zolv_term b)
{
  return zolv_make_plus(env, a, zolv_make_times(env, zolv_make_number(env, "-1"), b));
}

zolv_term zolv_make_divide(zolv_env env, zolv_term a, zolv_term b)
{
  // The reciprocal is computed on the printed digits, so b has to be a numeric constant. A
  // symbolic divisor gives the null term before any text is requested.
  if (ZOLV_ERROR_TERM(b) || !zolv_term_is_number(env, b)) return null_term();
  std::string text = take_text(zolv_term_repr(b));
  std::string sign;
  // The sign is cut off first so that it ends up on the new numerator: -3/4 becomes sign "-" and
  // text "3/4", then "-4/3". Flipping the signed text directly would put the minus in the
  // denominator.
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  const size_t slash = text.find('/');
  std::string recip;
  // A whole number has no slash and goes under 1, so 5 gives "1/5". A fraction swaps its two sides
  // around the slash.
  if (slash == std::string::npos)
    recip = sign + "1/" + text;
  else
    recip = sign + text.substr(slash + 1) + "/" + text.substr(0, slash);
  return zolv_make_times(env, a, zolv_make_number(env, recip.c_str()));
}

zolv_term zolv_make_implies(zolv_env env, zolv_term a, zolv_term b)
{
  return zolv_make_or(env, zolv_make_not(env, a), b);
}
zolv_term zolv_make_xor(zolv_env env, zolv_term a, zolv_term b)
{
  return zolv_make_not(env, zolv_make_iff(env, a, b));
}

zolv_term zolv_make_ite(zolv_env env, zolv_term c, zolv_term t, zolv_term e)
{
  // The branch type decides which encoding is used and is read from t, so a null t has to be
  // caught before the type query. c and e go on to the makers unchecked.
  if (ZOLV_ERROR_TERM(t)) return null_term();
  if (zolv_type_equals(zolv_term_get_type(t), zolv_get_bool_type(env))) {
    // (!c | t) & (c | e): with c true the second clause holds and the first reduces to t; with c
    // false the first holds and the second reduces to e. The result is a plain conjunction, so
    // zolv_term_is_term_ite is not the test that finds it again.
    return zolv_make_and(env, zolv_make_or(env, zolv_make_not(env, c), t), zolv_make_or(env, c, e));
  }
  return zolv_make_term_ite(env, c, t, e);
}

zolv_term zolv_make_bv_ugeq(zolv_env env, zolv_term a, zolv_term b) { return zolv_make_bv_uleq(env, b, a); }
zolv_term zolv_make_bv_sgeq(zolv_env env, zolv_term a, zolv_term b) { return zolv_make_bv_sleq(env, b, a); }
zolv_term zolv_make_bv_ugt(zolv_env env, zolv_term a, zolv_term b) { return zolv_make_bv_ult(env, b, a); }
zolv_term zolv_make_bv_sgt(zolv_env env, zolv_term a, zolv_term b) { return zolv_make_bv_slt(env, b, a); }

zolv_term zolv_replace_args(zolv_env env, zolv_term t, zolv_term *args)
{
  // Rebuilds t under the same head declaration with new arguments. No count is passed, so args
  // must hold as many terms as that declaration takes, in the same order.
  return zolv_make_term(env, zolv_term_get_decl(t), args);
}

zolv_term zolv_make_bv_asr(zolv_env env, zolv_term a, zolv_term b) { return zolv_make_bv_ashr(env, a, b); }
zolv_term zolv_make_bv_lsr(zolv_env env, zolv_term a, zolv_term b) { return zolv_make_bv_lshr(env, a, b); }
zolv_term zolv_make_bv_lsl(zolv_env env, zolv_term a, zolv_term b) { return zolv_make_bv_lshl(env, a, b); }
int zolv_term_is_bv_asr(zolv_env env, zolv_term t) { return zolv_term_is_bv_ashr(env, t); }
int zolv_term_is_bv_lsr(zolv_env env, zolv_term t) { return zolv_term_is_bv_lshr(env, t); }
int zolv_term_is_bv_lsl(zolv_env env, zolv_term t) { return zolv_term_is_bv_lshl(env, t); }
// A variable is a constant in the current interface, that is, a declaration applied to no
// arguments. This is why the variable names below map to the constant ones.
int zolv_term_is_variable(zolv_env env, zolv_term t) { return zolv_term_is_constant(env, t); }
zolv_term zolv_make_uif(zolv_env env, zolv_decl d, zolv_term *args) { return zolv_make_uf(env, d, args); }
zolv_term zolv_make_variable(zolv_env env, zolv_decl d) { return zolv_make_constant(env, d); }
zolv_decl zolv_declare_variable(zolv_env env, const char *name, zolv_type type)
{
  return zolv_declare_function(env, name, type);
}

zolv_decl zolv_declare_uif(zolv_env env, const char *name, zolv_type result, int num_args, zolv_type *args)
{
  // The count is tested while still signed: cast to size_t, -1 would become a huge length for the
  // args array.
  if (num_args < 0) return zolv_decl{nullptr};
  zolv_type ft = zolv_get_function_type(env, args, (size_t)num_args, result);
  if (ZOLV_ERROR_TYPE(ft)) return zolv_decl{nullptr};
  // Argument and result types are folded into one function type, so this takes the same
  // declaration route as a plain variable, whose type is passed as it is.
  return zolv_declare_function(env, name, ft);
}

char *zolv_term_get_name(zolv_env env, zolv_term t)
{
  (void)env;
  if (ZOLV_ERROR_TERM(t)) return nullptr;
  zolv_decl d = zolv_term_get_decl(t);
  if (ZOLV_ERROR_DECL(d)) return nullptr;
  return zolv_decl_get_name(d);
}

int zolv_term_is_boolean_var(zolv_env env, zolv_term t)
{
  return zolv_term_is_constant(env, t) && zolv_type_equals(zolv_term_get_type(t), zolv_get_bool_type(env)) ? 1 : 0;
}

int zolv_retrieve_theory_lemmas(zolv_env env, zolv_term **out)
{
  size_t n = 0;
  zolv_term *lemmas = zolv_get_theory_lemmas(env, &n);
  // The array pointer is stored before the null test, so a caller that gets -1 also finds null in
  // its variable instead of a stale value.
  if (out != nullptr) *out = lemmas;
  if (lemmas == nullptr) return -1;
  return (int)n;
}

zolv_term zolv_get_unsat_core_term(zolv_env env)
{
  // The current interface keeps no unsat core yet: there is none to give.
  (void)env;
  return null_term();
}

int zolv_print_last_error(FILE *stream, zolv_env env)
{
  return std::fprintf(stream, "Zolvane error: %s\n", zolv_last_error_message(env));
}

// The constructors above build these kinds from others: an implication is an or with a negated
// left side, and a < b is a negated <=. Code that walks terms must therefore match those shapes
// and not wait for these tests to succeed.
int zolv_term_is_implies(zolv_env, zolv_term) { return 0; }
int zolv_term_is_xor(zolv_env, zolv_term) { return 0; }
int zolv_term_is_bool_ite(zolv_env, zolv_term) { return 0; }
int zolv_term_is_lt(zolv_env, zolv_term) { return 0; }
int zolv_term_is_gt(zolv_env, zolv_term) { return 0; }
int zolv_term_is_geq(zolv_env, zolv_term) { return 0; }
int zolv_term_is_minus(zolv_env, zolv_term) { return 0; }
int zolv_term_is_negate(zolv_env, zolv_term) { return 0; }
int zolv_term_is_bv_ugt(zolv_env, zolv_term) { return 0; }
int zolv_term_is_bv_sgt(zolv_env, zolv_term) { return 0; }
int zolv_term_is_bv_ugeq(zolv_env, zolv_term) { return 0; }
int zolv_term_is_bv_sgeq(zolv_env, zolv_term) { return 0; }

// These stubs read no argument and change no state; each returns a fixed value whatever the
// environment holds.
char *zolv_to_zolv(zolv_env, zolv_term) { return nullptr; }
int zolv_to_zolv_file(zolv_env, zolv_term, FILE *) { return -1; }
int zolv_add_theory(zolv_env, int) { return 0; }
int zolv_set_theory_combination(zolv_env, int) { return 0; }
int zolv_tcc_add_theory(zolv_env, int) { return 0; }
int zolv_tcc_get_reason(zolv_env) { return -1; }
int zolv_tcc_has_implied(zolv_env) { return 0; }
int zolv_tcc_get_implied(zolv_env) { return -1; }
int zolv_tcc_all_sat(zolv_env) { return -1; }

void zolv_set_tracing_filename(const char *name) { s_tracing_filename = name; }
const char *zolv_get_tracing_filename(void) { return s_tracing_filename; }

zolv_type zolv_enum_to_type(zolv_env env, int code)
{
  switch (code) {
    case 0: return zolv_get_bool_type(env);
    case 2: return zolv_get_integer_type(env);
    case 3: return zolv_get_rational_type(env);
    default: break;
  }
  // Codes above 5 carry the width as an offset, so 13 means a bit-vector of width 8. Codes 1, 4, 5
  // and negative ones name no type that can be rebuilt and give the null type.
  if (code > 5) return zolv_get_bv_type(env, (size_t)(code - 5));
  return zolv_type{nullptr};
}

int zolv_type_to_enum(zolv_env env, zolv_type t)
{
  if (zolv_type_equals(t, zolv_get_bool_type(env))) return 0;
  if (zolv_type_equals(t, zolv_get_integer_type(env))) return 2;
  if (zolv_type_equals(t, zolv_get_rational_type(env))) return 3;
  // Arrays share code 1 with the fallback at the end, so the code does not round-trip:
  // zolv_enum_to_type(1) gives the null type.
  if (zolv_is_array_type(env, t, nullptr, nullptr)) return 1;
  size_t w = 0;
  if (zolv_is_bv_type(env, t, &w)) return (int)(5 + w);
  return 1;
}

// Infix text over an explicit stack: each entry is either a term still to
// print or a literal piece of text.
char *zolv_term_pretty_repr(zolv_env env, zolv_term t)
{
  // A non-null text marks a literal piece, otherwise term is printed. The text pointer is not
  // copied, so only strings that outlive the loop, such as literals, may be pushed; computed names
  // go straight into out.
  struct Item {
    zolv_term term;
    const char *text;
  };
  std::string out;
  std::vector<Item> todo{{t, nullptr}};
  auto push_text = [&](const char *s) { todo.push_back({null_term(), s}); };
  auto push_term = [&](zolv_term x) { todo.push_back({x, nullptr}); };
  // The stack is last in, first out, so whatever must appear first is pushed last. Keeping pending
  // work in a vector instead of recursing stops deeply nested terms from using up the call stack.
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    if (it.text != nullptr) {
      out += it.text;
      continue;
    }
    zolv_term x = it.term;
    const char *open = nullptr, *mid = nullptr, *close = nullptr;
    if (zolv_term_is_and(env, x)) open = "(", mid = ") & (", close = ")";
    else if (zolv_term_is_or(env, x)) open = "(", mid = ") | (", close = ")";
    else if (zolv_term_is_not(env, x)) {
      out += "!(";
      push_text(")");
      push_term(zolv_term_get_arg(x, 0));
      continue;
    } else if (zolv_term_is_iff(env, x)) open = "(", mid = ") <-> (", close = ")";
    else if (zolv_term_is_true(env, x)) { out += "TRUE"; continue; }
    else if (zolv_term_is_false(env, x)) { out += "FALSE"; continue; }
    else if (zolv_term_is_equal(env, x)) open = "", mid = " = ", close = "";
    else if (zolv_term_is_leq(env, x)) open = "", mid = " <= ", close = "";
    else if (zolv_term_is_plus(env, x)) open = "", mid = " + ", close = "";
    else if (zolv_term_is_times(env, x)) open = "", mid = " * ", close = "";
    else if (zolv_term_is_number(env, x)) { out += take_text(zolv_term_repr(x)); continue; }
    else if (zolv_term_is_constant(env, x)) { out += take_text(zolv_term_get_name(env, x)); continue; }
    else if (zolv_term_is_uf(env, x) || zolv_term_is_term_ite(env, x)) {
      const bool ite = !zolv_term_is_uf(env, x);
      out += ite ? std::string("ITE") : take_text(zolv_term_get_name(env, x));
      out += "(";
      push_text(")");
      const size_t n = zolv_term_arity(x);
      // Arguments go on from last to first, each but the first followed by its comma. For f(a, b)
      // the pushes are ")", b, ", ", a, which pop as a, b with the comma between them and the
      // parenthesis last.
      for (size_t i = n; i-- > 0;) {
        push_term(zolv_term_get_arg(x, i));
        if (i > 0) push_text(", ");
      }
      continue;
    } else {
      // Outside the printer's kinds: the solver's own text.
      out += take_text(zolv_term_repr(x));
      continue;
    }
    out += open;
    // The shared path for two-operand kinds takes arguments 0 and 1. For an and of a and b, "(" is
    // written at once, then a, ") & (", b and ")" pop in turn, giving "(a) & (b)".
    push_text(close);
    push_term(zolv_term_get_arg(x, 1));
    push_text(mid);
    push_term(zolv_term_get_arg(x, 0));
  }
  char *r = static_cast<char *>(std::malloc(out.size() + 1));
  if (r != nullptr) std::memcpy(r, out.c_str(), out.size() + 1);
  return r;
}

zolv_term zolv_from_zolv_string(zolv_env env, const char *text)
{
  // The reader keeps its text, environment and result in process-wide state, so this sequence must
  // not be interleaved with another parse. Dropping the buffer clears the text but leaves the
  // result, which is why it can be fetched afterwards.
  zolv_set_lexer_buffer(env, text);
  const int failed = zolv_zolvaneparse();
  zolv_del_lexer_buffer();
  return failed == 0 ? zolv_zolvane_result() : null_term();
}

}  // extern "C"

void *zolv_term_repr_bv(TamrixEnv_ptr env, const char *text)
{
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  const char *us = text != nullptr ? std::strchr(text, '_') : nullptr;
  if (us == nullptr) {
    ErrorMgr_internal_error(errmgr, "%s:%d:%s: Error in buffer writing", "addons/zolvane/enc/zolv_compat",
                            __LINE__, "zolv_term_repr_bv");
  }
  const std::string value(text, (size_t)(us - text));
  // The solver writes the value before the width, while the framework's literal wants the width
  // first: "5_8" becomes "0d8_5", with d for decimal digits.
  const std::string lit = "0d" + std::string(us + 1) + "_" + value;
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  char *err = nullptr;
  return WordNumberMgr_parsed_string_to_word_number(words, lit.c_str(), &err);
}

zolv_term zolv_term_make_exp_number(TamrixEnv_ptr env, zolv_env zenv, node_ptr number)
{
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  char *printed = sprint_node(wff, number);
  std::string text = printed != nullptr ? printed : "";
  std::free(printed);
  size_t e = text.find('e');
  if (e == std::string::npos) e = text.find('E');
  // Without an exponent letter the printed text is already a complete numeral and goes to the
  // solver unchanged.
  if (e == std::string::npos) return zolv_make_number(zenv, text.c_str());
  zolv_term mant = zolv_make_number(zenv, text.substr(0, e).c_str());
  const long p = std::strtol(text.c_str() + e + 1, nullptr, 10);
  // The power of ten is spelled out as digits, a 1 followed by |p| zeros, so the product stays
  // exact. For 2.5e3 the factor is "1000"; for 2e-2 it is "100", turned into "1/100" below; p = 0
  // leaves "1". The string grows with |p|, so a very large exponent costs as much memory.
  std::string factor((size_t)(p < 0 ? -p : p) + 1, '0');
  factor[0] = '1';
  if (p < 0) factor = std::string("1/") + factor;
  return zolv_make_times(zenv, mant, zolv_make_number(zenv, factor.c_str()));
}
