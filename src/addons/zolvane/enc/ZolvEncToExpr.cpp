// Solver terms back to model expressions, model values, normalisation
// through the solver and SMT-LIB files. The walk over a term is iterative
// and memoised per (term, signed flag, mode).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <gmp.h>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/enc/ZolvEnc_private.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_arith.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/node.h"

namespace {

// Rebuilds model expressions from solver terms, and uses that for theory lemmas, normalisation and
// formulas read from files. The translating entry points meet in term_to_expr, which keeps its own
// stack: classify recognises a term and either translates it as a leaf or lists its arguments, and
// build assembles a node once the arguments are done. Finished nodes are kept in the encoder's
// back_memo, so later calls on the same encoder reuse them. Solver words carry no sign while model
// words do, so a wanted sign travels down with the arguments and build casts operands that still
// disagree. Reading a value or writing a file goes the other way first, through
// ZolvEnc_expr_to_term.
const char *const kFile = "addons/zolvane/enc/ZolvEncToExpr";

// Context handed to the helpers of one translation. It holds borrowed pointers only and frees
// nothing.
struct Back {
  ZolvEnc_ptr self;
  TamrixEnv_ptr tenv;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  SymbTable_ptr st;
  TypeChecker_ptr tc;
  ErrorMgr_ptr errmgr;
  zolv_env z;
  // When set, a variable comes back at the frame it was declared for. When clear, frame 0 gives
  // the plain variable, frame 1 gives its NEXT, and another frame is an error.
  bool timed;
};

// Takes over a string allocated by the solver: it is copied and then freed, so the caller must not
// use the pointer afterwards. Null gives an empty string.
std::string take(char *text)
{
  std::string s = text != nullptr ? text : "";
  zolv_free(text);
  return s;
}

// Goes through the simplifying constructor, so the result may be a simpler node than the type
// asked for. Code that needs an exact node shape calls NodeMgr_find_node instead.
node_ptr mk(Back &b, int type, node_ptr l, node_ptr r = nullptr) { return ExprMgr_resolve(b.exprs, b.st, type, l, r); }
node_ptr num(Back &b, int v) { return NodeMgr_find_node(b.nodes, NUMBER, NODE_FROM_INT(v), nullptr); }
node_ptr text_node(Back &b, int type, const std::string &text)
{
  UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(b.tenv, ENV_STRING_MGR));
  return NodeMgr_find_node(b.nodes, type, (node_ptr)UStringMgr_find_string(strings, text.c_str()), nullptr);
}

SymbType_ptr type_of(Back &b, node_ptr e) { return TypeChecker_get_expression_type(b.tc, e, nullptr); }
// The upper bound is the largest value number_to_expr still returns as a NUMBER, so an accepted
// modulus comes back as an integer. 2147483647 is already refused, although it fits an int.
bool modulus_writable(const mpz_t k) { return mpz_cmp_ui(k, 1) >= 0 && mpz_cmp_ui(k, 2147483646UL) <= 0; }

// Why the congruence t (modulus k) cannot be written back.
std::string congruence_unwritable(zolv_term t)
{
  return "the congruence " + take(zolv_term_repr(t)) + " has a modulus past the model's 32-bit integers";
}
bool is_sword(Back &b, node_ptr e) { return SymbType_is_signed_word(type_of(b, e)); }
bool is_uword(Back &b, node_ptr e) { return SymbType_is_unsigned_word(type_of(b, e)); }

// A signed and an unsigned word: the unsigned one becomes signed.
void align(Back &b, node_ptr &x, node_ptr &y)
{
  // Two words of the same sign, and operands that are not words, pass through unchanged, so build
  // can call this without looking at the types first.
  if (is_sword(b, x) && is_uword(b, y)) y = ExprMgr_unsigned_word_to_signed(b.exprs, y);
  else if (is_uword(b, x) && is_sword(b, y)) x = ExprMgr_unsigned_word_to_signed(b.exprs, x);
}

// Unlike align, which only settles a disagreement, this imposes the sign an operator needs.
// Operands that are not words are returned as they are.
node_ptr force(Back &b, node_ptr x, bool sgn)
{
  if (sgn && is_uword(b, x)) return ExprMgr_unsigned_word_to_signed(b.exprs, x);
  if (!sgn && is_sword(b, x)) return ExprMgr_signed_word_to_unsigned(b.exprs, x);
  return x;
}

// A constant shift amount above the width (the solver folds shifts of
// shifts) is out of the framework's range; shifting by the width itself
// gives the same word.
node_ptr clamp_amount(Back &b, node_ptr amount, size_t width)
{
  // Only an unsigned word constant can be checked here; a computed amount is returned untouched.
  // Callers therefore force the amount to unsigned before calling.
  if (amount == nullptr || node_get_type(amount) != NUMBER_UNSIGNED_WORD) return amount;
  WordNumber_ptr k = WORD_NUMBER(car(amount));
  if (WordNumber_get_unsigned_value(k) <= width) return amount;
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(b.tenv, ENV_WORD_NUMBER_MGR));
  // The new constant keeps the width of the old amount, and fits in it because it is smaller than
  // the value it replaces. Shifting an 8-bit word by a 4-bit 12 becomes a shift by a 4-bit 8.
  return NodeMgr_find_node(b.nodes, NUMBER_UNSIGNED_WORD,
                           (node_ptr)WordNumberMgr_integer_to_word_number(words, (int64_t)width,
                                                                          WordNumber_get_width(k)),
                           nullptr);
}

// An option that was not registered counts as off; the registration test must come before the
// value is read.
bool frac_as_float(Back &b)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(b.tenv, ENV_OPTS_HANDLER));
  return OptsHandler_is_option_registered(opts, "zolv_dump_frac_as_float") &&
         OptsHandler_get_bool_option_value(opts, "zolv_dump_frac_as_float");
}

// The solver's type code picks the form: code 2 gives a NUMBER or, out of range, a NUMBER_REAL;
// code 3 gives a fraction or a decimal; codes above 5 give a word constant. The flag sgn matters
// for words only.
node_ptr number_to_expr(Back &b, zolv_term t, bool sgn)
{
  const int code = zolv_type_to_enum(b.z, zolv_term_get_type(t));
  const std::string text = take(zolv_term_repr(t));
  if (code == 2) {
    char *end = nullptr;
    // strtoll reports overflow through errno and does not reset it on success, so a stale value
    // would make a good number look out of range.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Integers outside -2147483647 to 2147483646 become real constants with their digits intact:
    // 2147483647 turns into 2147483647.0. A caller that must have an integer has to check the
    // range beforehand, as classify does for a modulus.
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < -2147483647LL || v > 2147483646LL)
      return text_node(b, NUMBER_REAL, text + ".0");
    return num(b, (int)v);
  }
  if (code == 3) {
    mpq_t q;
    mpq_init(q);
    zolv_term_to_number(b.z, t, q);
    const double d = mpq_get_d(q);
    mpq_clear(q);
    // Values beyond the double range keep their exact fraction.
    if (frac_as_float(b) && std::isfinite(d)) {
      // Sized for any finite double ("%.10f" of 1e308 is over 300 characters).
      std::string buf((size_t)std::snprintf(nullptr, 0, "%.10f", std::fabs(d)) + 1, '\0');
      // The absolute value is printed and a minus sign is put around it as a UMINUS node, so -1/4
      // becomes the negation of 0.2500000000. This form is rounded to ten decimals, unlike the
      // fraction below.
      std::snprintf(buf.data(), buf.size(), "%.10f", std::fabs(d));
      buf.pop_back();
      node_ptr r = text_node(b, NUMBER_REAL, buf);
      return d < 0 ? NodeMgr_find_node(b.nodes, UMINUS, r, nullptr) : r;
    }
    const bool neg = !text.empty() && text[0] == '-';
    // The fraction is written without its sign and with an explicit denominator: -3/4 gives the
    // negation of f'3/4, and 5 gives f'5/1.
    std::string digits = neg ? text.substr(1) : text;
    if (digits.find('/') == std::string::npos) digits += "/1";
    node_ptr r = text_node(b, NUMBER_FRAC, "f'" + digits);
    return neg ? NodeMgr_find_node(b.nodes, UMINUS, r, nullptr) : r;
  }
  if (code > 5) {
    void *w = zolv_term_repr_bv(b.tenv, text.c_str());
    if (w == nullptr) ErrorMgr_internal_error(b.errmgr, "Unexpected error in model conversion");
    node_ptr r = NodeMgr_find_node(b.nodes, sgn ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                                   static_cast<node_ptr>(w), nullptr);
    MasterNormalizer_ptr norm = MASTER_NORMALIZER(TamrixEnv_get_value(b.tenv, ENV_NODE_NORMALIZER));
    return MasterNormalizer_normalize_node(norm, r);
  }
  // True and false are caught in classify before numbers are tested, so they do not arrive here.
  // The error does not return, which is why no value follows it.
  ErrorMgr_internal_error(b.errmgr, "unexpected boolean constant");
}

// Peels the index types off from the outside in, then wraps the element type from the inside out.
// An array from 4-bit words to arrays from integers to 8-bit words collects the widths 4 and null,
// builds unsigned word 8, wraps it as an integer array and then as a word array of index width 4.
// Word elements come out unsigned, because the solver type has no sign.
node_ptr array_type_node(Back &b, zolv_type ty)
{
  zolv_type index, elem;
  std::vector<node_ptr> index_widths;  // null for integer indexes
  zolv_type t = ty;
  while (zolv_is_array_type(b.z, t, &index, &elem)) {
    size_t w = 0;
    index_widths.push_back(zolv_is_bv_type(b.z, index, &w) ? num(b, (int)w) : nullptr);
    t = elem;
  }
  size_t w = 0;
  node_ptr r;
  if (zolv_is_integer_type(b.z, t))
    r = NodeMgr_find_node(b.nodes, INTEGER, nullptr, nullptr);
  else if (zolv_is_rational_type(b.z, t))
    r = NodeMgr_find_node(b.nodes, REAL, nullptr, nullptr);
  else if (zolv_is_bv_type(b.z, t, &w))
    r = NodeMgr_find_node(b.nodes, UNSIGNED_WORD, num(b, (int)w), nullptr);
  else
    r = NodeMgr_find_node(b.nodes, BOOLEAN, nullptr, nullptr);
  while (!index_widths.empty()) {
    node_ptr iw = index_widths.back();
    index_widths.pop_back();
    r = iw != nullptr ? NodeMgr_find_node(b.nodes, WORDARRAY_TYPE, iw, r)
                      : NodeMgr_find_node(b.nodes, INTARRAY_TYPE, r, nullptr);
  }
  return r;
}

// The shape of a term, chosen by classify and read by build. Logical and word operators are kept
// apart where the word form needs its operands aligned. K_LEAF is only the starting value of a
// job: real leaves are translated in classify and do not reach build.
enum Kind {
  K_LEAF, K_AWRITE, K_AREAD, K_ACONST, K_AND, K_BVAND, K_OR, K_BVOR, K_NOT, K_IFF, K_BVXOR, K_ITE, K_UF, K_EQ,
  K_LT, K_LE, K_PLUS, K_TIMES, K_BVPLUS, K_BVMINUS, K_BVTIMES, K_NEG, K_CONCAT, K_EXTRACT, K_LSL, K_LSR, K_EXT,
  K_DIV, K_REM, K_FLOOR, K_INT2BV, K_TOINT, K_CONGR
};

// One stack entry, visited twice: the first visit classifies the term and fills the fields below,
// the second builds the node from the results of kids.
struct Job {
  zolv_term t;
  // The sign the parent wants. It decides how a word constant is written and is handed down to
  // arguments whose operator has no sign of its own; variables keep their declared type, and build
  // casts them if needed.
  bool sgn;
  bool expanded;
  Kind kind;
  bool op_signed;  // the signed form of a comparison, division or remainder
  size_t p1, p2;   // extract bounds, extension amount
  std::vector<std::pair<zolv_term, bool>> kids;
  zolv_term modulus{nullptr};  // of a congruence, as a number term
};

// Packs the term id above two flag bits: id 5, signed and timed, gives 20 + 2 + 1 = 23. Both flags
// belong in the key because the same constant or variable is written differently under each of
// them.
uint64_t back_key(Back &b, zolv_term t, bool sgn)
{
  return ((uint64_t)zolv_term_id(t) << 2) | (sgn ? 2u : 0u) | (b.timed ? 1u : 0u);
}

// A term the encoder did not declare has no variable and frame -1, so it ends in the error in both
// modes. The message then shows the solver's own text, since there is no variable to print.
node_ptr var_to_expr(Back &b, zolv_term t)
{
  int frame = -1;
  node_ptr var = ZolvEnc_timed_var_from_term(b.self, t, &frame);
  if (b.timed && var != nullptr) return ZolvEnc_expr_to_timed_expr(b.self, var, frame);
  if (var == nullptr || (frame != 0 && frame != 1)) {
    const std::string printed = var != nullptr ? zolv_enc_print(b.self, var) : take(zolv_term_repr(t));
    ErrorMgr_internal_error(b.errmgr, "%s:%d:%s: Invalid time variable (%s)\nFound %d, expected 0 or 1", kFile,
                            __LINE__, "zolv_enc_term_to_expr_recur", printed.c_str(), frame);
  }
  return frame == 0 ? var : NodeMgr_find_node(b.nodes, NEXT, var, nullptr);
}

// Classifies a term; leaves are translated at once.
bool classify(Back &b, Job &j, node_ptr *out)
{
  zolv_env z = b.z;
  zolv_term t = j.t;
  // Queues the arguments with the sign they should be written in. It returns false in every case,
  // so returning its result tells term_to_expr that the node must wait for its operands.
  auto args = [&](Kind k, bool sgn) {
    j.kind = k;
    for (size_t i = 0; i < zolv_term_arity(t); ++i) j.kids.push_back({zolv_term_get_arg(t, i), sgn});
    return false;
  };
  if (zolv_term_is_true(z, t)) { *out = ExprMgr_true(b.exprs); return true; }
  if (zolv_term_is_false(z, t)) { *out = ExprMgr_false(b.exprs); return true; }
  if (zolv_term_is_number(z, t)) { *out = number_to_expr(b, t, j.sgn); return true; }
  if (zolv_term_is_array_write(z, t)) return args(K_AWRITE, j.sgn);
  if (zolv_term_is_array_read(z, t)) return args(K_AREAD, j.sgn);
  if (zolv_term_is_array_const(z, t)) return args(K_ACONST, j.sgn);
  if (zolv_term_is_and(z, t)) return args(K_AND, j.sgn);
  if (zolv_term_is_bv_and(z, t)) return args(K_BVAND, j.sgn);
  if (zolv_term_is_or(z, t)) return args(K_OR, j.sgn);
  if (zolv_term_is_bv_or(z, t)) return args(K_BVOR, j.sgn);
  // Boolean and word negation share one kind, since the model's NOT serves both and a single
  // operand needs no alignment.
  if (zolv_term_is_not(z, t) || zolv_term_is_bv_not(z, t)) return args(K_NOT, j.sgn);
  if (zolv_term_is_iff(z, t)) return args(K_IFF, j.sgn);
  if (zolv_term_is_bv_xor(z, t)) return args(K_BVXOR, j.sgn);
  if (zolv_term_is_term_ite(z, t)) return args(K_ITE, j.sgn);
  if (zolv_term_is_variable(z, t)) { *out = var_to_expr(b, t); return true; }
  if (zolv_term_is_uf(z, t)) return args(K_UF, j.sgn);
  if (zolv_term_is_equal(z, t)) return args(K_EQ, j.sgn);
  if (zolv_term_is_bv_ult(z, t) || zolv_term_is_bv_slt(z, t)) {
    // The operator, not the parent, fixes the sign of the operands here. The 4-bit constant 1111
    // under a signed comparison is thus written as -1 at once, and under an unsigned one as 15.
    // Division and remainder below work the same way.
    j.op_signed = zolv_term_is_bv_slt(z, t) != 0;
    return args(K_LT, j.op_signed);
  }
  if (zolv_term_is_leq(z, t)) return args(K_LE, j.sgn);
  if (zolv_term_is_bv_uleq(z, t) || zolv_term_is_bv_sleq(z, t)) {
    j.op_signed = zolv_term_is_bv_sleq(z, t) != 0;
    return args(K_LE, j.op_signed);
  }
  if (zolv_term_is_plus(z, t)) return args(K_PLUS, j.sgn);
  if (zolv_term_is_times(z, t)) return args(K_TIMES, j.sgn);
  if (zolv_term_is_bv_plus(z, t)) return args(K_BVPLUS, j.sgn);
  if (zolv_term_is_bv_minus(z, t)) return args(K_BVMINUS, j.sgn);
  if (zolv_term_is_bv_times(z, t)) return args(K_BVTIMES, j.sgn);
  if (zolv_term_is_bv_neg(z, t)) return args(K_NEG, j.sgn);
  if (zolv_term_is_bv_concat(z, t)) return args(K_CONCAT, j.sgn);
  if (zolv_term_is_bv_extract(z, t, &j.p1, &j.p2)) return args(K_EXTRACT, j.sgn);
  if (zolv_term_is_bv_lsl(z, t)) return args(K_LSL, j.sgn);
  // Right shifts and extensions carry their signedness in the operand: one
  // that comes back unsigned (a concatenation of bits, say) is cast.
  if (zolv_term_is_bv_lsr(z, t) || zolv_term_is_bv_asr(z, t)) {
    j.op_signed = zolv_term_is_bv_asr(z, t) != 0;
    return args(K_LSR, j.sgn);
  }
  if (zolv_term_is_bv_sext(z, t, &j.p1)) {
    j.op_signed = true;
    return args(K_EXT, j.sgn);
  }
  if (zolv_term_is_bv_zext(z, t, &j.p1)) {
    j.op_signed = false;
    return args(K_EXT, j.sgn);
  }
  if (zolv_term_is_bv_udiv(z, t) || zolv_term_is_bv_sdiv(z, t)) {
    j.op_signed = zolv_term_is_bv_sdiv(z, t) != 0;
    return args(K_DIV, j.op_signed);
  }
  if (zolv_term_is_bv_urem(z, t) || zolv_term_is_bv_srem(z, t)) {
    j.op_signed = zolv_term_is_bv_srem(z, t) != 0;
    return args(K_REM, j.op_signed);
  }
  if (zolv_term_is_floor(z, t)) return args(K_FLOOR, j.sgn);
  if (zolv_term_is_int_to_bv(z, t)) return args(K_INT2BV, j.sgn);
  // The operand is read as unsigned whatever the parent wants: 1111 must convert to 15, not to -1.
  if (zolv_term_is_int_from_ubv(z, t)) return args(K_TOINT, false);
  // An integer interpolant may say a = b modulo k.
  mpz_t k;
  mpz_init(k);
  if (zolv_term_is_int_modular_congruence(z, t, k) == 1) {
    // A modulus past the expressions' integers would come back as a real
    // number, and over the reals the division makes the congruence true:
    // a weaker formula than the interpolant, which a fixpoint test must not
    // see. A limit of the model, not a fault: a clear error, where callers
    // that can go on without the term ask ZolvEnc_term_not_writable first.
    if (!modulus_writable(k)) {
      // Released before the error is raised, because the error abandons this function and the
      // clear further down would not run.
      mpz_clear(k);
      ErrorMgr_rpterr(b.errmgr, "%s: it cannot be written back as an expression", congruence_unwritable(t).c_str());
    }
    char *text = mpz_get_str(nullptr, 10, k);
    // The modulus is kept as a solver number because k is cleared before build runs; build turns
    // it back into an expression with number_to_expr.
    j.modulus = zolv_make_number(z, text);
    void (*release)(void *, size_t);
    // The digits were allocated by GMP's current allocator, so they go back through GMP's matching
    // release function, which also wants the block size: the digits plus the terminator. Plain
    // free would be wrong under a custom allocator.
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(text, std::strlen(text) + 1);
    mpz_clear(k);
    return args(K_CONGR, j.sgn);
  }
  mpz_clear(k);
  zolv_decl d = zolv_term_get_decl(t);
  ErrorMgr_internal_error(b.errmgr, "%s:%d:%s unsupported term (%s)\nThe TAG for the term is: %d\n", kFile, __LINE__,
                          "zolv_enc_term_to_expr_recur", take(zolv_term_repr(t)).c_str(),
                          ZOLV_ERROR_DECL(d) ? 0 : zolv_decl_get_tag(b.z, d));
}

// Makes the node of a classified term. The vector x holds the translated arguments in the order of
// j.kids; a and c are the first two, null when the term has fewer.
node_ptr build(Back &b, Job &j, std::vector<node_ptr> &x)
{
  node_ptr a = x.empty() ? nullptr : x[0];
  node_ptr c = x.size() > 1 ? x[1] : nullptr;
  size_t w = 0;
  switch (j.kind) {
    // A node has only two children, so index and value are packed into an inner WAWRITE node. It
    // is made directly, without simplification, because it is only a pair and not an expression.
    case K_AWRITE: return mk(b, WAWRITE, a, NodeMgr_find_node(b.nodes, WAWRITE, c, x[2]));
    case K_AREAD: return mk(b, WAREAD, a, c);
    case K_ACONST: {
      // In a constant array of arrays the operand is itself a CONSTARRAY. Its layers are stripped
      // down to the plain element value, because the type node built below already describes every
      // dimension.
      node_ptr v = a;
      while (v != nullptr && node_get_type(v) == CONSTARRAY) v = cdr(v);
      return NodeMgr_find_node(b.nodes, CONSTARRAY, array_type_node(b, zolv_term_get_type(j.t)), v);
    }
    case K_AND: return mk(b, AND, a, c);
    case K_BVAND: align(b, a, c); return mk(b, AND, a, c);
    case K_OR: return mk(b, OR, a, c);
    case K_BVOR: align(b, a, c); return mk(b, OR, a, c);
    case K_NOT: return mk(b, NOT, a);
    case K_IFF: return mk(b, IFF, a, c);
    case K_BVXOR: align(b, a, c); return mk(b, XOR, a, c);
    case K_ITE: {
      node_ptr e = x[2];
      // The solver sees two branches of one width, but they may have come back with different
      // signs, which would give the case expression no single word type.
      align(b, c, e);
      return ExprMgr_ite(b.exprs, a, c, e, b.st);
    }
    case K_UF: {
      zolv_decl d = zolv_term_get_decl(j.t);
      // The table maps the solver's declaration to the model's function name. A function that is
      // not in it cannot be written back and is reported as an error.
      auto found = b.self->function_names.find(zolv_decl_id(d));
      if (found == b.self->function_names.end()) ErrorMgr_rpterr(b.errmgr, "Unknown uninterpreted function found.");
      // Boolean arguments went in as one and zero: bring the truth back.
      std::vector<bool> boolean;
      NFunction_ptr fn = SymbType_get_nfunction_type(SymbTable_get_function_type(b.st, found->second));
      NodeList_ptr types = NFunction_get_args(fn);
      for (ListIter_ptr it = NodeList_get_first_iter(types); !ListIter_is_end(it); it = ListIter_get_next(it))
        boolean.push_back(SymbType_is_boolean(SYMB_TYPE(NodeList_get_elem_at(types, it))));
      node_ptr list = nullptr;
      for (size_t i = x.size(); i-- > 0;) {
        node_ptr arg = x[i];
        if (i < boolean.size() && boolean[i]) {
          node_ptr one = SymbType_is_word(NFunction_get_return_type(fn)) ? nullptr : num(b, 1);
          if (one == nullptr) {
            WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(b.tenv, ENV_WORD_NUMBER_MGR));
            one = NodeMgr_find_node(b.nodes, NUMBER_UNSIGNED_WORD,
                                    (node_ptr)WordNumberMgr_integer_to_word_number(words, 1, 2), nullptr);
          }
          // An argument of the form case b : 1; TRUE : 0; esac is reduced to b itself; another
          // argument becomes the test arg = 1. Comparing pointers is enough to recognise the
          // constant, because the node manager shares equal nodes.
          if ((node_get_type(arg) == CASE || node_get_type(arg) == IFTHENELSE) && cdr(car(arg)) == one)
            arg = car(car(arg));
          else
            arg = mk(b, EQUAL, arg, one);
        }
        list = NodeMgr_cons(b.nodes, arg, list);
      }
      return ExprMgr_function(b.exprs, found->second, list);
    }
    case K_EQ: align(b, a, c); return mk(b, EQUAL, a, c);
    case K_LT: case K_LE: {
      // The type is taken from an argument, as the comparison itself is Boolean. Integer and real
      // comparisons skip the casts, so op_signed has no effect on them.
      if (zolv_is_bv_type(b.z, zolv_term_get_type(zolv_term_get_arg(j.t, 0)), &w)) {
        a = force(b, a, j.op_signed);
        c = force(b, c, j.op_signed);
      }
      return mk(b, j.kind == K_LT ? LT : LE, a, c);
    }
    case K_PLUS: return mk(b, PLUS, a, c);
    case K_TIMES: return mk(b, TIMES, a, c);
    case K_BVPLUS: align(b, a, c); return mk(b, PLUS, a, c);
    case K_BVMINUS: align(b, a, c); return mk(b, MINUS, a, c);
    case K_BVTIMES: align(b, a, c); return mk(b, TIMES, a, c);
    // Negation is written as 0 - a. The zero takes the width of the term and the sign of a, so
    // that both operands of the subtraction have the same word type.
    case K_NEG: {
      zolv_is_bv_type(b.z, zolv_term_get_type(j.t), &w);
      const bool sgn = is_sword(b, a);
      WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(b.tenv, ENV_WORD_NUMBER_MGR));
      node_ptr zero = NodeMgr_find_node(b.nodes, sgn ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                                        (node_ptr)WordNumberMgr_integer_to_word_number(words, 0, (int)w), nullptr);
      return mk(b, MINUS, zero, a);
    }
    case K_CONCAT: align(b, a, c); return mk(b, CONCATENATION, a, c);
    case K_EXTRACT:
      return mk(b, BIT_SELECTION, a,
                NodeMgr_find_node(b.nodes, COLON, num(b, (int)j.p1), num(b, (int)j.p2)));
    case K_LSL: case K_LSR:
      zolv_is_bv_type(b.z, zolv_term_get_type(j.t), &w);
      // The amount is made unsigned first, since clamp_amount recognises only unsigned constants.
      // The width is that of the shifted word, not of the amount.
      c = clamp_amount(b, force(b, c, false), w);
      if (j.kind == K_LSL) return mk(b, LSHIFT, a, c);
      // The model has one right shift, and the operand's sign decides what it fills with: 1000
      // shifted by one is 1100 when signed and 0100 when unsigned. Without the cast an arithmetic
      // shift could come back as a logical one.
      return mk(b, RSHIFT, force(b, a, j.op_signed), c);
    // The operand's sign decides here too: 1000 extended by four bits is 11111000 when signed and
    // 00001000 when unsigned.
    case K_EXT: return mk(b, EXTEND, force(b, a, j.op_signed), num(b, (int)j.p1));
    case K_DIV: return mk(b, DIVIDE, force(b, a, j.op_signed), force(b, c, j.op_signed));
    case K_REM: return mk(b, MOD, force(b, a, j.op_signed), force(b, c, j.op_signed));
    case K_FLOOR: return mk(b, FLOOR, a);
    case K_INT2BV:
      zolv_is_bv_type(b.z, zolv_term_get_type(j.t), &w);
      return ExprMgr_cast_to_unsigned_word(b.exprs, num(b, (int)w), a);
    case K_TOINT: return mk(b, CAST_TOINT, force(b, a, false));
    case K_CONGR: {
      // k divides a - b: the integer division (toward zero) is exact. The
      // expressions have no integer "mod", and this form encodes back.
      node_ptr k = number_to_expr(b, j.modulus, false);
      // With a = 17, c = 5 and k = 4 the difference is 12, and 12 / 4 * 4 gives 12 again, so the
      // equality holds. With a = 18 the difference is 13, the division gives 3 and the product 12,
      // so it fails.
      node_ptr d = mk(b, MINUS, a, c);
      return mk(b, EQUAL, d, mk(b, TIMES, mk(b, DIVIDE, d, k), k));
    }
    case K_LEAF: break;
  }
  return nullptr;
}

// Translates the arguments of a term before the term itself, without recursion, so deep terms do
// not exhaust the call stack. The root starts unsigned, so a bare word constant comes back as an
// unsigned word.
node_ptr term_to_expr(ZolvEnc_ptr self, zolv_term term, bool timed)
{
  Back b;
  b.self = self;
  b.tenv = zolv_enc_tenv(self);
  b.nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(b.tenv, ENV_NODE_MGR));
  b.exprs = EXPR_MGR(TamrixEnv_get_value(b.tenv, ENV_EXPR_MANAGER));
  b.st = zolv_enc_st(self);
  b.tc = SymbTable_get_type_checker(b.st);
  b.errmgr = zolv_enc_errmgr(self);
  b.z = self->env;
  b.timed = timed;
  std::vector<Job> stack;
  stack.push_back({term, false, false, K_LEAF, false, 0, 0, {}});
  node_ptr result = nullptr;
  while (!stack.empty()) {
    Job &j = stack.back();
    node_ptr r = nullptr;
    if (!j.expanded) {
      // The lookup is repeated when a job is reached, not only when it is pushed: a subterm shared
      // by two parents can be on the stack twice, and the second copy must find the finished
      // result.
      auto hit = self->back_memo.find(back_key(b, j.t, j.sgn));
      if (hit != self->back_memo.end()) {
        result = hit->second;
        stack.pop_back();
        continue;
      }
      j.expanded = true;
      if (!classify(b, j, &r)) {
        // Copied because pushing may reallocate the stack and leave j dangling; j must not be used
        // after the first push. Pushing in reverse makes the first argument the first to be
        // translated.
        std::vector<std::pair<zolv_term, bool>> kids = j.kids;
        for (size_t i = kids.size(); i-- > 0;)
          if (self->back_memo.count(back_key(b, kids[i].first, kids[i].second)) == 0)
            stack.push_back({kids[i].first, kids[i].second, false, K_LEAF, false, 0, 0, {}});
        continue;
      }
    } else {
      std::vector<node_ptr> x;
      // The lookup cannot miss: missing arguments were pushed above this job and had to finish,
      // storing their results, before it came back to the top.
      for (auto &k : j.kids) x.push_back(self->back_memo.at(back_key(b, k.first, k.second)));
      r = build(b, j, x);
    }
    // Stored only once the node is complete, so an error raised in classify or build leaves no
    // half-made entry behind for later calls.
    self->back_memo[back_key(b, j.t, j.sgn)] = r;
    result = r;
    stack.pop_back();
  }
  return result;
}

void log_formula(ZolvEnc_ptr self, node_ptr e)
{
  // The level is tested first so that the formula is not printed to a string when nobody will see
  // it.
  if (!zolv_enc_verbose(self, 6)) return;
  Logger_log(LOGGER(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_LOGGER)), "\nFormula from term \n%s\n",
             zolv_enc_print(self, e).c_str());
}

}  // namespace

// Searches the term and its subterms for a congruence that classify would refuse, stopping at the
// first one. Asking here first lets a caller avoid the error. Visited ids are remembered, so a
// heavily shared term is walked once per distinct subterm and not once per path.
std::string ZolvEnc_term_not_writable(ZolvEnc_ptr self, zolv_term term)
{
  zolv_env z = self->env;
  std::vector<zolv_term> todo{term};
  std::unordered_set<size_t> seen;
  mpz_t k;
  mpz_init(k);
  std::string why;
  while (!todo.empty() && why.empty()) {
    zolv_term t = todo.back();
    todo.pop_back();
    if (!seen.insert(zolv_term_id(t)).second) continue;
    if (zolv_term_is_int_modular_congruence(z, t, k) == 1 && !modulus_writable(k))
      why = congruence_unwritable(t);
    for (size_t i = 0; i < zolv_term_arity(t); ++i) todo.push_back(zolv_term_get_arg(t, i));
  }
  mpz_clear(k);
  return why;
}

node_ptr ZolvEnc_term_to_timed_expr(ZolvEnc_ptr self, zolv_term term)
{
  node_ptr e = term_to_expr(self, term, true);
  log_formula(self, e);
  return e;
}

// Goes through the timed form and then removes the times, so variables of frames beyond 1 get past
// the back translation.
node_ptr ZolvEnc_term_to_untimed_expr(ZolvEnc_ptr self, zolv_term term)
{
  node_ptr e = ZolvEnc_expr_to_untimed_expr(self, term_to_expr(self, term, true));
  log_formula(self, e);
  return e;
}

// Writes current and next variables directly and so saves the second walk over the expression. It
// fits only terms over frames 0 and 1; a variable of another frame raises an error.
node_ptr ZolvEnc_term_to_untimed_expr_optimized(ZolvEnc_ptr self, zolv_term term)
{
  node_ptr e = term_to_expr(self, term, false);
  log_formula(self, e);
  return e;
}

// Reads the solver's current model, so it needs a preceding satisfiable solve. On failure the
// solver's message is printed and the error term is still returned, which callers must test for.
zolv_term ZolvEnc_expr_get_value(ZolvEnc_ptr self, node_ptr expr)
{
  zolv_term t = ZolvEnc_expr_to_term(self, expr);
  zolv_term v = zolv_get_model_value(self->env, t);
  if (ZOLV_ERROR_TERM(v)) {
    StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_STREAM_MANAGER));
    zolv_print_last_error(StreamMgr_get_error_stream(streams), self->env);
  }
  return v;
}

zolv_term ZolvEnc_expr_get_value_at_time(ZolvEnc_ptr self, node_ptr expr, int t)
{
  return ZolvEnc_expr_get_value(self, ZolvEnc_expr_to_timed_expr(self, expr, t));
}

// Reads a value as a truth value: a number is true unless it is zero. Null means that the solver
// gave no value, or one that is neither a number nor a Boolean constant. A number whose text is
// not a whole decimal, such as 1/2, is an error.
node_ptr Zolv_model_extract_predicate_value(ZolvEnc_ptr self, node_ptr expr, int t)
{
  zolv_term v = ZolvEnc_expr_get_value_at_time(self, expr, t);
  if (ZOLV_ERROR_TERM(v)) return nullptr;
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_EXPR_MANAGER));
  if (zolv_term_is_number(self->env, v)) {
    const std::string text = take(zolv_term_repr(v));
    char *end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0')
      ErrorMgr_internal_error(zolv_enc_errmgr(self), "Unexpected error in model conversion");
    return n != 0 ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
  }
  if (zolv_term_is_true(self->env, v)) return ExprMgr_true(exprs);
  if (zolv_term_is_false(self->env, v)) return ExprMgr_false(exprs);
  return nullptr;
}

node_ptr ZolvEnc_get_theory_lemmas(ZolvEnc_ptr self)
{
  zolv_term *lemmas = nullptr;
  const int n = zolv_retrieve_theory_lemmas(self->env, &lemmas);
  if (n < 0 || lemmas == nullptr) return nullptr;
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_NODE_MGR));
  node_ptr list = nullptr;
  for (int i = 0; i < n; ++i) list = NodeMgr_cons(nodes, ZolvEnc_term_to_timed_expr(self, lemmas[i]), list);
  // Only the array is released here; it belongs to the caller of the retrieving function.
  zolv_free(lemmas);
  return list;
}

// Sends the expression to the solver and back, so the result has the solver's simplified form.
// Type and timing are read from the original expression, because the term no longer tells a real
// constant from an integer one.
node_ptr ZolvEnc_normalize_expr(ZolvEnc_ptr self, node_ptr expr)
{
  TamrixEnv_ptr tenv = zolv_enc_tenv(self);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(tenv, ENV_EXPR_MANAGER));
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(zolv_enc_st(self)), expr, nullptr);
  const bool timed = ExprMgr_is_timed(exprs, expr, nullptr);
  zolv_term t = ZolvEnc_expr_to_term(self, expr);
  node_ptr r = timed ? ZolvEnc_term_to_timed_expr(self, t) : ZolvEnc_term_to_untimed_expr_optimized(self, t);
  // A real expression can fold to a term of integer type. Rewriting its text, 3 as 3.0, keeps the
  // result a real constant.
  if (type != nullptr && SymbType_is_real(type) && zolv_type_to_enum(self->env, zolv_term_get_type(t)) == 2) {
    // Only the two members that text_node reads are set; other helpers must not be called with
    // this object.
    Back b;
    b.tenv = tenv;
    b.nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(tenv, ENV_NODE_MGR));
    r = text_node(b, NUMBER_REAL, take(zolv_term_repr(t)) + ".0");
  }
  return r;
}

int ZolvEnc_write_smt_formulas(ZolvEnc_ptr self, int n, node_ptr *exprs, const char **names, FILE *out)
{
  std::vector<zolv_term> terms;
  // All formulas are translated before the writer runs, so one that cannot be encoded raises its
  // error while the file is still untouched.
  for (int i = 0; i < n; ++i) terms.push_back(ZolvEnc_expr_to_term(self, exprs[i]));
  return zolv_named_list_to_smtlib2_file(self->env, (size_t)n, const_cast<char **>(names), terms.data(), out);
}

int ZolvEnc_write_smt_formula(ZolvEnc_ptr self, node_ptr expr, const char *comment, FILE *out)
{
  // Translated before the comment line is printed, so a failed translation leaves nothing in the
  // output.
  zolv_term t = ZolvEnc_expr_to_term(self, expr);
  std::fprintf(out, ";; %s\n", comment != nullptr ? comment : "");
  return zolv_to_smtlib1_file(self->env, t, out);
}

int ZolvEnc_dump_expr(ZolvEnc_ptr self, node_ptr expr, FILE *out)
{
  return zolv_to_smtlib1_file(self->env, ZolvEnc_expr_to_term(self, expr), out);
}

node_ptr ZolvEnc_read_smt_formula(ZolvEnc_ptr self, FILE *in, bool smtlib2)
{
  zolv_term t = smtlib2 ? zolv_from_smtlib2_file(self->env, in) : zolv_from_smtlib1_file(self->env, in);
  if (ZOLV_ERROR_TERM(t)) {
    const char *why = zolv_last_error_message(self->env);
    ErrorMgr_internal_error(zolv_enc_errmgr(self), "the SMT-LIB formula could not be read: %s",
                            why != nullptr ? why : "");
  }
  // The file may use names of any declared frame, so the term takes the route through the timed
  // form and not the direct one, which stops at frame 1.
  return ZolvEnc_term_to_untimed_expr(self, t);
}
