// SMT-LIB spellings of symbols, sorts and literals, computed once and kept.
#include <cctype>
#include <cstring>
#include <gmpxx.h>

#include <set>

#include "zolv/terms/smtlibprinter.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/ieeefloat.h"

namespace zolv {

namespace {

// Plain ASCII ranges, so the result does not depend on the locale as isalpha would.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Tells whether a character may stand in an unquoted version 2 symbol. A blank, a colon or a bar
// is not in the set, and one such character is enough to make to_smtlib quote the whole name.
bool is_simple_symbol_char(char c)
{
  if (is_alpha(c) || is_digit(c)) return true;
  for (const char* p = "~!$%^&*_-+=<>.?/@"; *p; ++p)
    if (*p == c) return true;
  return false;
}

// Reserved words and command names of SMT-LIB 2: written bare they are
// not symbols, so a user name spelled like one is quoted.
bool is_reserved_word(const std::string& s)
{
  // The comparison is exact and case-sensitive: let is reserved and comes out as |let|, while Let
  // stays bare.
  static const char* const words[] = {
      "!", "_", "as", "BINARY", "DECIMAL", "exists", "HEXADECIMAL", "forall", "let", "match", "NUMERAL", "par",
      "STRING", "assert", "check-sat", "check-sat-assuming", "declare-const", "declare-datatype",
      "declare-datatypes", "declare-fun", "declare-sort", "define-fun", "define-fun-rec", "define-funs-rec",
      "define-sort", "echo", "exit", "get-assertions", "get-assignment", "get-info", "get-model", "get-option",
      "get-proof", "get-unsat-assumptions", "get-unsat-core", "get-value", "pop", "push", "reset",
      "reset-assertions", "set-info", "set-logic", "set-option"};
  for (const char* w : words)
    if (s == w) return true;
  return false;
}

// Function symbols of the SMT-LIB 2 theories and logics, with every name
// the readers give a meaning (and the names this printer gives operators):
// a user symbol spelled like one would be read as the built-in, so it is
// written under another name.
bool is_theory_symbol(const std::string& s)
{
  // Built on the first call and then shared. Quoting cannot protect these names, because |select|
  // and select are the same symbol; to_smtlib renames the symbol instead.
  static const std::set<std::string> names = {
      // Core, integers and reals, arrays.
      "true", "false", "not", "and", "or", "xor", "nand", "=>", "=", "distinct", "ite", "-", "+", "*", "/", "~",
      "div", "mod", "abs", "<=", "<", ">=", ">", "to_real", "to_int", "is_int", "divisible", "iff", "implies",
      "select", "store", "const",
      // Bit-vectors, with the logics' extensions.
      "concat", "extract", "bvnot", "bvand", "bvor", "bvneg", "bvadd", "bvmul", "bvudiv", "bvurem", "bvshl",
      "bvlshr", "bvult", "bvnand", "bvnor", "bvxor", "bvxnor", "bvcomp", "bvsub", "bvsdiv", "bvsrem", "bvsmod",
      "bvashr", "repeat", "zero_extend", "sign_extend", "rotate_left", "rotate_right", "bvule", "bvugt", "bvuge",
      "bvslt", "bvsle", "bvsgt", "bvsge", "bvredor", "bvredand", "bv2nat", "nat2bv", "bv2int", "int2bv",
      "ubv_to_int", "sbv_to_int", "int_to_bv", "to_bv",
      // Floating point.
      "fp", "fp.abs", "fp.neg", "fp.add", "fp.sub", "fp.mul", "fp.div", "fp.fma", "fp.sqrt", "fp.rem",
      "fp.roundToIntegral", "fp.min", "fp.max", "fp.leq", "fp.lt", "fp.geq", "fp.gt", "fp.eq", "fp.isNormal",
      "fp.isSubnormal", "fp.isZero", "fp.isInfinite", "fp.isNaN", "fp.isNegative", "fp.isPositive",
      "fp.isSignMinus", "to_fp", "to_fp_unsigned", "fp.to_ubv", "fp.to_sbv", "fp.to_real", "FP_AS_IEEEBV", "RNE",
      "RNA", "RTP", "RTN", "RTZ", "roundNearestTiesToEven", "roundNearestTiesToAway", "roundTowardPositive",
      "roundTowardNegative", "roundTowardZero", "+oo", "-oo", "+zero", "-zero", "NaN",
      // Strings and regular expressions.
      "char", "str.++", "str.len", "str.<", "str.<=", "str.at", "str.substr", "str.prefixof", "str.suffixof",
      "str.contains", "str.indexof", "str.replace", "str.replace_all", "str.replace_re", "str.replace_re_all",
      "str.is_digit", "str.to_code", "str.from_code", "str.to_int", "str.from_int", "str.to_re", "str.in_re",
      "re.none", "re.all", "re.allchar", "re.++", "re.union", "re.inter", "re.*", "re.+", "re.opt", "re.range",
      "re.comp", "re.diff", "re.loop", "re.^"};
  return names.count(s) != 0;
}

// The words a mangled user name must not be in SMT-LIB 1.2: the operators
// and constants the reader knows, its keywords, and the bit-vector literals
// its scanner takes before names (bv5, bvbin01, bvhex1f). Only these: any
// other name a script can declare is written as it is and reads back as
// itself.
bool is_smtlib1_word(const std::string& s)
{
  static const std::set<std::string> names = {
      "true", "false", "not", "and", "or", "xor", "nand", "implies", "iff", "if_then_else", "ite", "=", "distinct",
      "+", "-", "*", "/", "~", "<", "<=", ">", ">=", "to_int", "to_real", "is_int", "IsInt", "divisible", "extract",
      "concat", "bvnot", "bvand", "bvor", "bvnand", "bvnor", "bvxor", "bvxnor", "bvneg", "bvadd", "bvsub", "bvmul",
      "bvudiv", "bvsdiv", "bvurem", "bvsrem", "bvsmod", "bvshl", "bvlshr", "bvashr", "bvult", "bvule", "bvslt",
      "bvsle", "bvugt", "bvuge", "bvsgt", "bvsge", "bvcomp", "repeat", "zero_extend", "sign_extend", "rotate_left",
      "rotate_right", "bvredor", "bvredand", "select", "store", "bit0", "bit1", "let", "flet"};
  if (names.count(s) != 0) return true;
  // True when at least one character follows position from and all of them are in digits. The bare
  // prefix bv is therefore not a literal and stays usable as a name.
  auto all = [&](std::size_t from, const char* digits) {
    if (s.size() <= from) return false;
    for (std::size_t i = from; i < s.size(); ++i)
      if (!std::strchr(digits, s[i])) return false;
    return true;
  };
  if (s.compare(0, 5, "bvbin") == 0 && all(5, "01")) return true;
  if (s.compare(0, 5, "bvhex") == 0 && all(5, "0123456789abcdefABCDEF")) return true;
  // bv12 matches and bv12a does not. compare with a count beyond the end just uses the shorter
  // text, so short names need no length check.
  return s.compare(0, 2, "bv") == 0 && all(2, "0123456789");
}

// Read as a number by some readers when written bare.
bool looks_numeric(const std::string& s)
{
  // Matches -5 and +.5, but not a lone - or -x, which are ordinary symbols.
  return s.size() > 1 && (s[0] == '-' || s[0] == '+') && (is_digit(s[1]) || s[1] == '.');
}

std::string integer_text(const QNumber& q) { return q.to_str(); }

// The exact decimal text of a dyadic rational n / 2^k >= 0: n 5^k with the
// point k digits from the right, and at least one digit on each side.
std::string exact_decimal(const QNumber& value)
{
  // The loop below halves the denominator until it reaches 1, so the value must really be dyadic.
  // Finite floating-point numbers are. For 5/8 it stops with k = 3.
  mpq_class q = value.to_mpq();
  mpz_class num = q.get_num(), den = q.get_den();
  std::size_t k = 0;
  while (den > 1) {
    den /= 2;
    ++k;
  }
  mpz_class five;
  // Since n / 2^k equals n 5^k / 10^k, multiplying by 5^k leaves only a decimal point to place.
  // For 5/8 that is 5 * 125 = 625.
  mpz_ui_pow_ui(five.get_mpz_t(), 5, k);
  num *= five;
  std::string digits = num.get_str(10);
  // Pads on the left until one digit is left over for the integer part: 625 with k = 3 becomes
  // 0625, which splits into 0 and 625 and gives 0.625.
  if (digits.size() <= k) digits.insert(0, k + 1 - digits.size(), '0');
  std::string out = digits.substr(0, digits.size() - k) + ".";
  std::string frac = digits.substr(digits.size() - k);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  // An integer has k = 0 and an empty fraction, so 4 is written as 4.0.
  return out + (frac.empty() ? "0" : frac);
}

}  // namespace

// Spells a raw name as one symbol of the chosen version. Version 1 has no quoting here, so other
// characters are replaced by their codes; version 2 keeps the name and puts bars around it when
// needed. An empty name is returned unchanged, which also protects the accesses to name[0].
std::string SmtLibTermPrinter::to_smtlib(const std::string& name)
{
  if (name.empty()) return name;
  std::string out;
  if (smtlib1) {
    if (!is_alpha(name[0]) && name[0] != '_') out += '_';
    for (char c : name) {
      if (is_alpha(c) || is_digit(c) || c == '_' || c == '.')
        out += c;
      else
        out += "_h" + std::to_string(static_cast<int>(static_cast<signed char>(c))) + "_";
    }
    return out;
  }
  // Three checks look at the name as a whole, and the loop then looks at each character. A name
  // such as 2x consists of simple characters only but is quoted because of its leading digit.
  bool plain = !is_digit(name[0]) && !is_reserved_word(name) && !looks_numeric(name);
  for (char c : name)
    if (!is_simple_symbol_char(c)) plain = false;
  if (plain) return name;
  out = "|";
  for (char c : name) {
    if (c == '|') out += '\\';
    out += c;
  }
  out += '|';
  return out;
}

// Writes a number with an explicit minus operator, as neither version has negative literals: -3/2
// gives (- (/ 3 2)), or (~ (/ 3 2)) in version 1. The argument is negated in place and stays
// positive afterwards, so callers that need the value must pass a copy.
std::string SmtLibTermPrinter::to_smtlib(QNumber& value)
{
  bool negative = value < 0L;
  if (negative) value.self_neg();
  std::string text;
  if (value.is_integer())
    text = integer_text(value);
  else
    text = "(/ " + integer_text(value.get_num()) + " " + integer_text(value.get_den()) + ")";
  if (negative) text = (smtlib1 ? "(~ " : "(- ") + text + ")";
  return text;
}

// Writes exactly width bits, highest first, with leading zeros: 5 in width 4 is #b0101. Bits above
// the width are dropped, which fp_text uses to cut out the significand.
std::string SmtLibTermPrinter::to_smtlib_bin(const QNumber& value, std::size_t width)
{
  std::string out = "#b";
  QNumber n = value.get_num();
  for (std::size_t i = width; i-- > 0;) out += BVNumber::test_bit(n, i) ? '1' : '0';
  return out;
}

std::string SmtLibTermPrinter::to_smtlib_hex(const QNumber& value, std::size_t width)
{
  std::string digits = value.get_num().to_mpq().get_num().get_str(16);
  // Each hex digit stands for four bits, so width has to be a multiple of 4; number_text checks
  // this before calling. The value 10 in width 8 is padded from a to #x0a.
  std::size_t n = width / 4;
  if (digits.size() < n) digits.insert(0, n - digits.size(), '0');
  return "#x" + digits;
}

// Turns a bit pattern with e exponent bits and m stored significand bits into a version 2
// constant. SMT-LIB counts the hidden bit as well, hence m + 1 in the sort. Infinities and NaN are
// handled first, because they have no decimal value, and their text is the same in all modes.
std::string SmtLibTermPrinter::fp_text(const QNumber& bits, unsigned long e, unsigned long m)
{
  std::string E = std::to_string(e), S = std::to_string(m + 1);
  IEEEFloat f = IEEEFloat::from_bits(bits, IEEEFloat::format{e, m});
  bool sign = f.get_sign();
  if (f.is_inf()) return std::string(sign ? "(_ -oo " : "(_ +oo ") + E + " " + S + ")";
  if (f.is_nan()) return "(_ NaN " + E + " " + S + ")";
  // Without settings the mode is 0, the to_fp form applied to the whole bit pattern.
  int mode = settings ? settings->fp_number_format : 0;
  if (mode == 2) {
    // A decimal loses the sign of zero; the constant keeps it.
    if (f.is_zero() && sign) return "(_ -zero " + E + " " + S + ")";
    // The sign is taken off because exact_decimal expects a value that is not negative; it returns
    // as (- ...) around the text. The decimal is exact, so the rounding mode RTZ has nothing to
    // round.
    f.set_sign(false);
    std::string text = exact_decimal(f.to_number());
    if (sign) text = "(- " + text + ")";
    return "((_ to_fp " + E + " " + S + ") RTZ " + text + ")";
  }
  // The pattern is one sign bit, e exponent bits and m significand bits, so its width is e + m +
  // 1. With e = 5 and m = 10, the number 1.0 has the pattern 15360 and prints as ((_ to_fp 5 11)
  // (_ bv15360 16)).
  if (mode == 0) return "((_ to_fp " + E + " " + S + ") (_ bv" + integer_text(bits) + " " +
                        std::to_string(e + m + 1) + "))";
  // Shifting right by m brings the exponent to the bottom, and writing only e bits drops the sign
  // above it. The pattern 15360 with e = 5 and m = 10 gives (fp #b0 #b01111 #b0000000000).
  return std::string("(fp ") + (sign ? "#b1" : "#b0") + " " + to_smtlib_bin(BVNumber::bit_right_shift(bits, m), e) +
         " " + to_smtlib_bin(bits, m) + ")";
}

// Writes the literal with decimal points so that it has sort Real and not Int: 3 becomes 3.0 and
// -1/2 becomes (- (/ 1.0 2.0)). It works on a copy, so the caller's value is untouched.
std::string SmtLibTermPrinter::real_text(const QNumber& value)
{
  QNumber v = value;
  bool negative = v < 0L;
  if (negative) v.self_neg();
  std::string text = v.is_integer()
                         ? integer_text(v) + ".0"
                         : "(/ " + integer_text(v.get_num()) + ".0 " + integer_text(v.get_den()) + ".0)";
  return negative ? "(- " + text + ")" : text;
}

// Gives the Real spelling of a numeric constant, or an empty string when c is not a number or the
// format is version 1. Callers take the empty string as a sign to wrap the argument in to_real.
std::string SmtLibTermPrinter::real_argument(const Term* c)
{
  QNumber v;
  if (smtlib1 || !manager->is_number(c->symbol, &v)) return std::string();
  return real_text(v);
}

// Chooses the spelling of a numeric constant from the output type of its symbol, since the same
// value 5 may be a bit-vector, a floating-point pattern, a real or an integer.
std::string SmtLibTermPrinter::number_text(const Symbol* s, const QNumber& value)
{
  unsigned long w, e, m;
  const DataType* type = s->get_output_type();
  if (manager->is_bv_type(type, &w)) {
    if (smtlib1) return "bv" + integer_text(value) + "[" + std::to_string(w) + "]";
    int mode = settings ? settings->bv_number_format : 0;
    // Hex digits cannot express a width such as 6, so hex mode falls back to binary when the width
    // is not a multiple of 4. The remaining modes print the decimal form, for example (_ bv5 8).
    if (mode == 1 || (mode == 2 && w % 4 != 0)) return to_smtlib_bin(value, w);
    if (mode == 2) return to_smtlib_hex(value, w);
    return "(_ bv" + integer_text(value) + " " + std::to_string(w) + ")";
  }
  if (manager->is_fp_type(type, &e, &m)) {
    if (smtlib1)
      throw error(std::string("can't print interpreted symbol ") + s->name + " in SMT-LIB format");
    return fp_text(value, e, m);
  }
  if (!smtlib1 && type == manager->get_real_type()) return real_text(value);
  // The overload for numbers negates its argument in place, so it is handed a copy.
  QNumber copy = value;
  return to_smtlib(copy);
}

// Finds the written name of a symbol, trying the cheapest source first: the table of finished
// names, equality and ite, user symbols, names fixed by tag, numbers, and last the operators whose
// text carries indices. An operator with no spelling in the chosen version ends in an error.
std::string SmtLibTermPrinter::to_smtlib(const Symbol* s)
{
  if (!symbol_names.empty()) {
    auto it = symbol_names.find(s);
    if (it != symbol_names.end()) return it->second;
  }
  TermManager& M = *manager;
  if (M.is_equality(s, nullptr)) return symbol_names[s] = "=";
  if (M.is_term_ite(s, nullptr)) return symbol_names[s] = "ite";
  if (!M.is_interpreted(s)) {
    // Version 1 mangling merges names ("a b" and "a_h32_b"), and a name
    // spelled like a theory symbol or a word of the reader must move away
    // from it. Such a symbol gets "_" appended, as labels do, until its
    // text is neither taken by another symbol nor another symbol's own
    // name, so written names stay one-to-one. In version 2 the text
    // compared is the one before quoting, since |x| and x are the same
    // symbol.
    std::string name = smtlib1 ? to_smtlib(std::string(s->name)) : std::string(s->name);
    // Every appended _ restarts all three tests, because the longer name may clash in turn. In
    // version 2 a user symbol select becomes select_, and if another symbol already has that name,
    // select__. The name grows each time and the names in use are finite, so the loop ends.
    for (;;) {
      if (smtlib1 ? is_smtlib1_word(name) : is_theory_symbol(name)) {
        name += '_';
        continue;
      }
      auto u = user_names.find(name);
      if (u != user_names.end() && u->second != s) {
        name += '_';
        continue;
      }
      // Looks at the symbols of the signature, even those not printed yet. Otherwise a renamed
      // symbol could take a name that its real owner needs later.
      const Symbol* same = M.get_signature()->get_symbol(name);
      if (same && same != s) {
        name += '_';
        continue;
      }
      break;
    }
    // The name is registered before quoting, in the form that the lookup above compares.
    // Registering the quoted text would hide clashes.
    user_names[name] = s;
    if (!smtlib1) name = to_smtlib(name);
    return symbol_names[s] = name;
  }
  SymbolTag::tag tag = M.get_tag(s);
  auto t = tag_names.find(tag);
  // One tag covers a whole family, such as bvadd at every width, so the text comes from the tag
  // table and is not stored for each symbol.
  if (t != tag_names.end()) return t->second;
  QNumber q;
  if (M.is_number(s, &q)) return symbol_names[s] = number_text(s, q);
  unsigned long a = 0, b = 0, c = 0, d = 0;
  const DataType *I, *E;
  std::string r;
  // The significand size grows by one for the hidden bit, so a format of 8 and 23 is written as 8
  // 24.
  auto v2_fp = [&](const char* op, unsigned long e, unsigned long m) {
    return std::string("(_ ") + op + " " + std::to_string(e) + " " + std::to_string(m + 1) + ")";
  };
  switch (tag) {
    case SymbolTag::INT_MOD_CONGR:
      M.is_int_modular_congruence(s, &q);
      // The term has two arguments but divisible takes one. The functions that write the arguments
      // put them into a difference, giving ((_ divisible 3) (- a b)).
      r = smtlib1 ? "divisible[" + q.to_str() + "]" : "(_ divisible " + q.to_str() + ")";
      break;
    case SymbolTag::BV_EXTRACT:
      M.is_bv_extract(s, &a, &b, &c);
      r = smtlib1 ? "extract[" + std::to_string(a) + ":" + std::to_string(b) + "]"
                  : "(_ extract " + std::to_string(a) + " " + std::to_string(b) + ")";
      break;
    case SymbolTag::BV_ROL:
    case SymbolTag::BV_ROR:
    case SymbolTag::BV_ZEXT:
    case SymbolTag::BV_SEXT: {
      const char* word = tag == SymbolTag::BV_ROL   ? "rotate_left"
                         : tag == SymbolTag::BV_ROR ? "rotate_right"
                         : tag == SymbolTag::BV_ZEXT ? "zero_extend"
                                                     : "sign_extend";
      // Only the query that belongs to the tag runs, and it fills a with the number that is
      // printed as the index.
      if (tag == SymbolTag::BV_ROL) M.is_bv_rotate_left(s, &a, &b);
      if (tag == SymbolTag::BV_ROR) M.is_bv_rotate_right(s, &a, &b);
      if (tag == SymbolTag::BV_ZEXT) M.is_bv_zero_extend(s, &a, &b);
      if (tag == SymbolTag::BV_SEXT) M.is_bv_sign_extend(s, &a, &b);
      r = smtlib1 ? std::string(word) + "[" + std::to_string(a) + "]"
                  : std::string("(_ ") + word + " " + std::to_string(a) + ")";
      break;
    }
    case SymbolTag::ARRAY_CONST:
      if (!smtlib1) {
        // The constant array operator needs its full array sort, because the element value alone
        // does not tell the index sort.
        r = "(as const " + to_smtlib(s->get_output_type()) + ")";
      } else {
        // Version 1 can name only integer arrays and arrays from bit-vector to bit-vector. For
        // other sorts r stays empty and the error after the switch is raised.
        M.is_array_const(s, &I, &E);
        unsigned long iw, ew;
        if (I == M.get_int_type() && E == M.get_int_type())
          r = "const";
        else if (M.is_bv_type(I, &iw) && M.is_bv_type(E, &ew))
          r = "const[" + std::to_string(iw) + ":" + std::to_string(ew) + "]";
      }
      break;
    case SymbolTag::FP_CAST:
      M.is_fp_cast(s, &a, &b, &c, &d);
      // Only the last two numbers, the format of the result, are written; the source format
      // follows from the argument.
      if (!smtlib1) r = v2_fp("to_fp", c, d);
      break;
    case SymbolTag::FP_FROM_SBV:
      M.is_fp_from_sbv(s, &a, &b, &c);
      if (!smtlib1) r = v2_fp("to_fp", b, c);
      break;
    case SymbolTag::FP_FROM_UBV:
      M.is_fp_from_ubv(s, &a, &b, &c);
      if (!smtlib1) r = v2_fp("to_fp_unsigned", b, c);
      break;
    case SymbolTag::FP_TO_BV:
      M.is_fp_to_bv(s, &a, &b, &c);
      if (!smtlib1) r = "(_ fp.to_sbv " + std::to_string(c) + ")";
      break;
    case SymbolTag::FP_FROM_IEEEBV:
      M.is_fp_from_ieeebv(s, &a, &b);
      if (!smtlib1) r = v2_fp("to_fp", a, b);
      break;
    case SymbolTag::INT_TO_BV:
      M.is_int_to_bv(s, &a);
      if (!smtlib1) r = "(_ to_bv " + std::to_string(a) + ")";
      break;
    default: break;
  }
  // An empty r means that no case produced a text. This happens for floating-point operators in
  // version 1, whose cases fill r only for version 2.
  if (r.empty()) throw error(std::string("can't print interpreted symbol ") + s->name + " in SMT-LIB format");
  return symbol_names[s] = r;
}

// Spells a sort and remembers the text. The constructor and print_type_declaration put their
// entries into the same table, so built-in and declared sorts are normally answered by the first
// lookup.
std::string SmtLibTermPrinter::to_smtlib(const DataType* type)
{
  auto it = sort_names.find(type);
  if (it != sort_names.end()) return it->second;
  TermManager& M = *manager;
  const DataType *I, *E, *result;
  std::vector<const DataType*> args;
  unsigned long w, e, m;
  std::string r;
  if (smtlib1) {
    // Bool is absent from the version 1 table, so a Bool argument of a function gets here and
    // stops the printing.
    if (type == M.get_bool_type()) throw error("SMT-LIB v1 format doesn't have an explicit Bool type");
    if (M.is_function_type(type, &args, &result)) {
      // Version 1 lists argument sorts and result sort in a row, as in Int Int for a function from
      // Int to Int. A Bool result is left out because predicates are declared under a keyword of
      // their own.
      for (const DataType* a : args) r += to_smtlib(a) + " ";
      if (result != M.get_bool_type()) r += to_smtlib(result);
    } else if (M.is_array_type(type, &I, &E)) {
      unsigned long iw, ew;
      if (I == M.get_int_type() && E == M.get_int_type())
        r = "Array";
      else if (!M.is_bv_type(I, &iw))
        throw error("unsupported index type for Array: " + I->to_str());
      else if (!M.is_bv_type(E, &ew))
        throw error("unsupported element type for Array: " + E->to_str());
      else
        r = "Array[" + std::to_string(iw) + ":" + std::to_string(ew) + "]";
    } else if (M.is_bv_type(type, &w)) {
      r = "BitVec[" + std::to_string(w) + "]";
    } else if (M.is_fp_type(type, nullptr, nullptr) || M.is_fprounding_type(type)) {
      throw error("type " + type->to_str() + " unsupported in SMT-LIB v1");
    }
  } else {
    if (M.is_array_type(type, &I, &E))
      r = "(Array " + to_smtlib(I) + " " + to_smtlib(E) + ")";
    else if (M.is_bv_type(type, &w))
      r = "(_ BitVec " + std::to_string(w) + ")";
    else if (M.is_fp_type(type, &e, &m))
      r = "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(m + 1) + ")";
    // A declared sort met before its declaration was printed (a single
    // term, a model value) goes by its own name.
    if (r.empty() && !type->to_str().empty()) {
      r = type->to_str();
      bool simple = !std::isdigit(static_cast<unsigned char>(r[0]));
      // The cast to unsigned char is needed because isalnum is undefined for negative values,
      // which a plain char can hold for bytes above 127.
      for (char c : r) simple = simple && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("~!@$%^&*_-+=<>.?/", c));
      if (!simple) r = "|" + r + "|";
    }
  }
  return sort_names[type] = r;
}

}  // namespace zolv
