// Reader of the native infix term notation, including what the model writer
// adds: fractions (f'p/q), word constants (0ud8_5) and operators (::,
// w[h:l], << and >>), ite(c, a, b), bool(w), READ(a, i), WRITE(a, i, v). The
// scanner takes the longest match (keywords over identifiers at equal
// length); the grammar's ten precedence levels are parsed by the
// shunting-yard technique with explicit operator and operand stacks,
// bounded at 10000 entries together, so deep nesting is a clean "memory
// exhausted" error rather than a stack overflow.
#include "addons/zolvane/enc/zolv_term_parser.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/zolvane/enc/zolv_compat.h"

namespace {

enum Tok {
  T_EOF,
  T_LE, T_GE, T_NE, T_IMPLIES, T_IFF, T_AND, T_OR, T_NOT, T_XOR, T_NAND,
  T_TRUE, T_FALSE, T_EQ, T_LT, T_GT, T_PLUS, T_MINUS, T_TIMES,
  T_CONCAT, T_LSHIFT, T_RSHIFT,
  T_IDENT, T_NUMBER, T_WORD, T_LPAREN, T_RPAREN, T_COMMA, T_LBRACK, T_RBRACK, T_COLON, T_PUNCT, T_BAD
};

constexpr size_t kStackLimit = 10000;

struct Lexer {
  std::string text;
  size_t pos = 0;
  int line = 1;
  std::string value;  // identifier or numeral text of the last token
  size_t width = 0;   // T_WORD: the width; value holds the digits
  int base = 10;      // T_WORD: 2, 10 or 16 (octal digits are rewritten in base 2)
};

// Process-wide, as the reader is not reentrant.
Lexer s_lex;
zolv_env s_env{nullptr};
zolv_term s_result{nullptr};

bool ident_start(char c) { return std::isalpha((unsigned char)c) || c == '_' || c == '$' || c == '?'; }
bool ident_char(char c)
{
  return std::isalnum((unsigned char)c) || c == '_' || c == '$' || c == '.' || c == '?' || c == '@' || c == ':';
}

Tok keyword(const std::string &w)
{
  static const struct {
    const char *lower, *upper;
    Tok tok;
  } rows[] = {{"implies", "IMPLIES", T_IMPLIES}, {"iff", "IFF", T_IFF},   {"and", "AND", T_AND},
              {"or", "OR", T_OR},                {"not", "NOT", T_NOT},   {"xor", "XOR", T_XOR},
              {"nand", "NAND", T_NAND},          {"true", "TRUE", T_TRUE}, {"false", "FALSE", T_FALSE}};
  for (const auto &r : rows)
    if (w == r.lower || w == r.upper) return r.tok;
  return T_IDENT;
}

int digit_value(char c)
{
  if (std::isdigit((unsigned char)c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A word constant as the writer prints them: 0, an optional u or s, the
// base (b, o, d or h), the width, "_" and the digits (underscores allowed
// between them). On a match the scanner moves past it.
bool word_constant()
{
  const std::string &s = s_lex.text;
  size_t q = s_lex.pos + 1;
  if (q < s.size() && (s[q] == 'u' || s[q] == 's' || s[q] == 'U' || s[q] == 'S')) ++q;
  if (q >= s.size()) return false;
  int base = 0;
  switch (s[q]) {
  case 'b': case 'B': base = 2; break;
  case 'o': case 'O': base = 8; break;
  case 'd': case 'D': base = 10; break;
  case 'h': case 'H': base = 16; break;
  default: return false;
  }
  ++q;
  size_t width = 0;
  const size_t wstart = q;
  while (q < s.size() && std::isdigit((unsigned char)s[q]) && q - wstart < 9) width = width * 10 + (s[q++] - '0');
  if (q == wstart || q >= s.size() || s[q] != '_' || width == 0) return false;
  ++q;
  std::string digits;
  while (q < s.size() && (digit_value(s[q]) < base || (s[q] == '_' && !digits.empty()))) {
    if (s[q] != '_') digits.push_back(s[q]);
    ++q;
  }
  if (digits.empty() || (q < s.size() && ident_char(s[q]))) return false;
  if (base == 8) {
    std::string bits;
    for (char d : digits)
      for (int k = 2; k >= 0; --k) bits.push_back(((d - '0') >> k) & 1 ? '1' : '0');
    digits = bits;
    base = 2;
  }
  s_lex.value = digits;
  s_lex.width = width;
  s_lex.base = base;
  s_lex.pos = q;
  return true;
}

Tok lex()
{
  const std::string &s = s_lex.text;
  size_t &p = s_lex.pos;
  for (;;) {
    if (p >= s.size()) return T_EOF;
    if (s[p] == ' ' || s[p] == '\t') {
      ++p;
    } else if (s[p] == '\n') {
      ++p;
      ++s_lex.line;
    } else {
      break;
    }
  }
  const char c = s[p];
  auto next_is = [&](const char *t) { return s.compare(p, std::strlen(t), t) == 0; };
  auto take = [&](size_t n, Tok t) {
    p += n;
    return t;
  };
  if (next_is("<->")) return take(3, T_IFF);
  if (next_is("::")) return take(2, T_CONCAT);
  if (next_is("<<")) return take(2, T_LSHIFT);
  if (next_is(">>")) return take(2, T_RSHIFT);
  if (next_is("<=")) return take(2, T_LE);
  if (next_is(">=")) return take(2, T_GE);
  if (next_is("!=") || next_is("<>")) return take(2, T_NE);
  if (next_is("->")) return take(2, T_IMPLIES);
  switch (c) {
  case '&': return take(1, T_AND);
  case '|': return take(1, T_OR);
  case '!': return take(1, T_NOT);
  case '=': return take(1, T_EQ);
  case '<': return take(1, T_LT);
  case '>': return take(1, T_GT);
  case '+': return take(1, T_PLUS);
  case '-': return take(1, T_MINUS);
  case '*': return take(1, T_TIMES);
  case '(': return take(1, T_LPAREN);
  case ')': return take(1, T_RPAREN);
  case ',': return take(1, T_COMMA);
  case '[': return take(1, T_LBRACK);
  case ']': return take(1, T_RBRACK);
  case ':': return take(1, T_COLON);
  case '{': case '}': case '~': return take(1, T_PUNCT);
  default: break;
  }
  if (c == '"') {
    size_t q = p + 1;
    while (q < s.size() && s[q] != '"' && s[q] != '\n') ++q;
    if (q < s.size() && s[q] == '"') {
      s_lex.value = s.substr(p, q + 1 - p);
      p = q + 1;
      return T_IDENT;
    }
    return take(1, T_BAD);
  }
  // A fraction as the writer prints rational constants: f'p/q, p and q
  // decimal, p maybe negative.
  if ((c == 'f' || c == 'F') && p + 1 < s.size() && s[p + 1] == '\'') {
    size_t q = p + 2;
    const size_t start = q;
    if (q < s.size() && s[q] == '-') ++q;
    const size_t num = q;
    while (q < s.size() && std::isdigit((unsigned char)s[q])) ++q;
    if (q == num || q >= s.size() || s[q] != '/') return take(1, T_BAD);
    const size_t den = ++q;
    while (q < s.size() && std::isdigit((unsigned char)s[q])) ++q;
    if (q == den) return take(1, T_BAD);
    s_lex.value = s.substr(start, q - start);
    p = q;
    return T_NUMBER;
  }
  if (ident_start(c)) {
    size_t q = p + 1;
    while (q < s.size() && ident_char(s[q])) ++q;
    while (s[q - 1] == ':') --q;  // a name never ends with ':'
    s_lex.value = s.substr(p, q - p);
    p = q;
    return keyword(s_lex.value);
  }
  if (c == '0' && word_constant()) return T_WORD;
  if (std::isdigit((unsigned char)c)) {
    size_t q = p;
    while (q < s.size() && std::isdigit((unsigned char)s[q])) ++q;
    if (q + 1 < s.size() && s[q] == '.' && std::isdigit((unsigned char)s[q + 1])) {
      ++q;
      while (q < s.size() && std::isdigit((unsigned char)s[q])) ++q;
    }
    s_lex.value = s.substr(p, q - p);
    p = q;
    return T_NUMBER;
  }
  return take(1, T_BAD);
}

// Binding levels, loosest first; the prefix operators sit between them.
int binary_level(Tok t)
{
  switch (t) {
  case T_IFF: return 1;
  case T_IMPLIES: return 2;
  case T_OR: case T_XOR: return 3;
  case T_AND: case T_NAND: return 4;
  case T_EQ: case T_NE: return 6;
  case T_LE: case T_LT: case T_GE: case T_GT: return 7;
  case T_PLUS: case T_MINUS: case T_LSHIFT: case T_RSHIFT: return 8;
  case T_TIMES: case T_CONCAT: return 9;
  default: return 0;
  }
}
constexpr int kNotLevel = 5;
constexpr int kNegLevel = 10;
bool right_assoc(Tok t) { return t == T_IFF || t == T_IMPLIES; }

enum OpKind { OP_BIN, OP_NOT, OP_NEG, OP_PAREN, OP_CALL };
struct Op {
  OpKind kind;
  Tok tok;
  size_t base;       // OP_CALL: operand-stack size at the call's opening
  std::string name;  // OP_CALL: the function's name
};

struct Parser {
  std::vector<Op> ops;
  std::vector<zolv_term> vals;
  bool failed = false;

  bool overflow() const { return ops.size() + vals.size() > kStackLimit; }
  void fail(const char *msg)
  {
    if (msg != nullptr) zolv_zolvaneerror(msg);
    failed = true;
  }
  void push_val(zolv_term t)
  {
    if (ZOLV_ERROR_TERM(t)) failed = true;  // the maker's message is the solver's last error
    vals.push_back(t);
  }

  zolv_term minus_one() { return zolv_make_number(s_env, "-1"); }
  static bool is_word(zolv_term t)
  {
    size_t w = 0;
    return !ZOLV_ERROR_TERM(t) && zolv_is_bv_type(s_env, zolv_term_get_type(t), &w) != 0;
  }
  // An integer shift amount is taken at the width of the shifted word.
  static zolv_term as_word_of(zolv_term word, zolv_term amount)
  {
    size_t w = 0;
    if (is_word(amount) || ZOLV_ERROR_TERM(amount)) return amount;
    zolv_is_bv_type(s_env, zolv_term_get_type(word), &w);
    return zolv_make_int_to_bv(s_env, w, amount);
  }
  static bool is_bool(zolv_term t)
  {
    return !ZOLV_ERROR_TERM(t) && zolv_is_bool_type(s_env, zolv_term_get_type(t)) != 0;
  }

  // The writer's if-then-else and Boolean view of a one-bit word, where no
  // function of that name is declared; false when the name is not one.
  bool builtin(const std::string &name, const std::vector<zolv_term> &args)
  {
    zolv_env e = s_env;
    if (name == "ite" && args.size() == 3) {
      const zolv_term c = args[0], a = args[1], b = args[2];
      if (is_bool(a)) push_val(zolv_make_and(e, zolv_make_or(e, zolv_make_not(e, c), a), zolv_make_or(e, c, b)));
      else push_val(zolv_make_term_ite(e, c, a, b));
      return true;
    }
    if (name == "READ" && args.size() == 2) {
      push_val(zolv_make_array_read(e, args[0], args[1]));
      return true;
    }
    if (name == "WRITE" && args.size() == 3) {
      push_val(zolv_make_array_write(e, args[0], args[1], args[2]));
      return true;
    }
    if (name == "bool" && args.size() == 1) {
      push_val(zolv_make_equal(e, args[0], zolv_make_bv_number(e, "1", 1, 2)));
      return true;
    }
    return false;
  }

  void apply(const Op &op)
  {
    if (op.kind == OP_NOT || op.kind == OP_NEG) {
      zolv_term a = vals.back();
      vals.pop_back();
      if (op.kind == OP_NOT) push_val(zolv_make_not(s_env, a));
      else push_val(is_word(a) ? zolv_make_bv_neg(s_env, a) : zolv_make_times(s_env, minus_one(), a));
      return;
    }
    zolv_term b = vals.back();
    vals.pop_back();
    zolv_term a = vals.back();
    vals.pop_back();
    zolv_env e = s_env;
    zolv_term r{nullptr};
    // Words (unsigned, the only ones written) take the bit-vector operators.
    if (is_word(a)) {
      bool handled = true;
      switch (op.tok) {
      case T_LE: r = zolv_make_bv_uleq(e, a, b); break;
      case T_LT: r = zolv_make_bv_ult(e, a, b); break;
      case T_GE: r = zolv_make_bv_uleq(e, b, a); break;
      case T_GT: r = zolv_make_bv_ult(e, b, a); break;
      case T_PLUS: r = zolv_make_bv_plus(e, a, b); break;
      case T_MINUS: r = zolv_make_bv_minus(e, a, b); break;
      case T_TIMES: r = zolv_make_bv_times(e, a, b); break;
      case T_CONCAT: r = zolv_make_bv_concat(e, a, b); break;
      case T_LSHIFT: r = zolv_make_bv_lshl(e, a, as_word_of(a, b)); break;
      case T_RSHIFT: r = zolv_make_bv_lshr(e, a, as_word_of(a, b)); break;
      default: handled = false; break;
      }
      if (handled) {
        push_val(r);
        return;
      }
    }
    switch (op.tok) {
    case T_IFF: r = zolv_make_iff(e, a, b); break;
    case T_IMPLIES: r = zolv_make_or(e, zolv_make_not(e, a), b); break;
    case T_OR: r = zolv_make_or(e, a, b); break;
    case T_XOR: r = zolv_make_not(e, zolv_make_iff(e, a, b)); break;
    case T_AND: r = zolv_make_and(e, a, b); break;
    case T_NAND: r = zolv_make_not(e, zolv_make_and(e, a, b)); break;
    case T_EQ: r = zolv_make_equal(e, a, b); break;
    case T_NE: r = zolv_make_not(e, zolv_make_equal(e, a, b)); break;
    case T_LE: r = zolv_make_leq(e, a, b); break;
    case T_LT: r = zolv_make_not(e, zolv_make_leq(e, b, a)); break;
    case T_GE: r = zolv_make_leq(e, b, a); break;
    case T_GT: r = zolv_make_not(e, zolv_make_leq(e, a, b)); break;
    case T_PLUS: r = zolv_make_plus(e, a, b); break;
    case T_MINUS: r = zolv_make_plus(e, a, zolv_make_times(e, minus_one(), b)); break;
    case T_TIMES: r = zolv_make_times(e, a, b); break;
    default: break;
    }
    push_val(r);
  }

  // Applies the operators above the nearest opener that bind tighter than
  // an incoming binary operator of level `level`.
  void reduce(int level, bool right)
  {
    while (!failed && !ops.empty()) {
      const Op &top = ops.back();
      int top_level;
      if (top.kind == OP_BIN) top_level = binary_level(top.tok);
      else if (top.kind == OP_NOT) top_level = kNotLevel;
      else if (top.kind == OP_NEG) top_level = kNegLevel;
      else break;
      if (top_level < level || (top_level == level && right)) break;
      Op op = top;
      ops.pop_back();
      apply(op);
    }
  }

  // A NOT may start only a negation: at the start, inside parentheses or
  // arguments, after NOT and after the Boolean connectives.
  bool not_allowed() const
  {
    if (ops.empty()) return true;
    const Op &top = ops.back();
    if (top.kind == OP_PAREN || top.kind == OP_CALL || top.kind == OP_NOT) return true;
    return top.kind == OP_BIN && binary_level(top.tok) < kNotLevel;
  }

  int run()
  {
    bool operand = true;
    Tok t = lex();
    while (!failed) {
      if (overflow()) {
        fail("memory exhausted");
        break;
      }
      if (t == T_BAD) {
        fail("unknown character");
        break;
      }
      if (operand) {
        if (t == T_IDENT) {
          std::string name = s_lex.value;
          Tok n = lex();
          if (n == T_LPAREN) {
            ops.push_back(Op{OP_CALL, T_EOF, vals.size(), name});
            t = lex();
            continue;
          }
          push_val(zolv_make_constant(s_env, zolv_find_decl(s_env, name.c_str())));
          operand = false;
          t = n;
          continue;
        }
        if (t == T_NUMBER) {
          push_val(zolv_make_number(s_env, s_lex.value.c_str()));
          operand = false;
        } else if (t == T_WORD) {
          push_val(zolv_make_bv_number(s_env, s_lex.value.c_str(), s_lex.width, s_lex.base));
          operand = false;
        } else if (t == T_TRUE || t == T_FALSE) {
          push_val(t == T_TRUE ? zolv_make_true(s_env) : zolv_make_false(s_env));
          operand = false;
        } else if (t == T_LPAREN) {
          ops.push_back(Op{OP_PAREN, t, 0, {}});
        } else if (t == T_NOT && not_allowed()) {
          ops.push_back(Op{OP_NOT, t, 0, {}});
        } else if (t == T_MINUS) {
          ops.push_back(Op{OP_NEG, t, 0, {}});
        } else {
          fail("syntax error");
          break;
        }
        t = lex();
        continue;
      }
      if (t == T_LBRACK) {
        // The writer's bit selection w[high:low], on the operand just read.
        size_t bounds[2] = {0, 0};
        for (int k = 0; k < 2 && !failed; ++k) {
          if (lex() != T_NUMBER || s_lex.value.size() > 9 || s_lex.value.find('.') != std::string::npos ||
              s_lex.value.find('/') != std::string::npos || lex() != (k == 0 ? T_COLON : T_RBRACK)) {
            fail("syntax error");
          } else {
            bounds[k] = std::stoul(s_lex.value);
          }
        }
        if (failed) break;
        zolv_term w = vals.back();
        vals.pop_back();
        push_val(zolv_make_bv_extract(s_env, bounds[0], bounds[1], w));
        t = lex();
        continue;
      }
      if (const int level = binary_level(t); level > 0) {
        reduce(level, right_assoc(t));
        ops.push_back(Op{OP_BIN, t, 0, {}});
        operand = true;
        t = lex();
        continue;
      }
      if (t == T_RPAREN || t == T_COMMA) {
        reduce(0, false);
        if (failed) break;
        if (ops.empty() || (t == T_COMMA && ops.back().kind != OP_CALL)) {
          fail("syntax error");
          break;
        }
        if (t == T_COMMA) {
          operand = true;
        } else if (ops.back().kind == OP_PAREN) {
          ops.pop_back();
        } else {
          const Op call = ops.back();
          ops.pop_back();
          std::vector<zolv_term> args(vals.begin() + (long)call.base, vals.end());
          vals.resize(call.base);
          zolv_decl d = zolv_find_decl(s_env, call.name.c_str());
          if (d.repr == nullptr && builtin(call.name, args)) {
            t = lex();
            continue;
          }
          // The maker reads exactly arity(d) arguments: never past the list.
          if (d.repr != nullptr && zolv_decl_get_arity(d) != args.size()) {
            fail("wrong number of arguments");
            break;
          }
          push_val(zolv_make_uif(s_env, d, args.data()));
        }
        t = lex();
        continue;
      }
      if (t == T_EOF) {
        reduce(0, false);
        if (failed) break;
        if (!ops.empty() || vals.size() != 1) {
          fail("syntax error");
          break;
        }
        s_result = vals.back();
        return 0;
      }
      fail("syntax error");
    }
    return 1;
  }
};

}  // namespace

extern "C" {

void zolv_set_lexer_buffer(zolv_env env, const char *text)
{
  s_env = env;
  s_lex.text = text != nullptr ? text : "";
  s_lex.pos = 0;
  // Counted per text: a process-wide count named lines of earlier parses.
  s_lex.line = 1;
}

void zolv_del_lexer_buffer(void)
{
  s_lex.text.clear();
  s_lex.text.shrink_to_fit();
  s_lex.pos = 0;
}

int zolv_zolvaneparse(void)
{
  s_result = zolv_term{nullptr};
  Parser p;
  return p.run();
}

zolv_term zolv_zolvane_result(void) { return s_result; }

void zolv_zolvaneerror(const char *message)
{
  std::fprintf(stdout, "%d: %s\n", s_lex.line, message);
  std::fflush(stdout);
}

}  // extern "C"
