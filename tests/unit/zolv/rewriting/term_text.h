// Bit-vector terms written as text in the notation of the rule texts, for
// small fixtures: "bvand(x:4, bvnot(x))" builds the 4-bit constant x on its
// first mention and reuses it after; "5:8" is the 8-bit number 5; "(a == b)"
// an equality; "~(f)" a negation; extract, zext, sext, bvrol and bvror take
// their integer indices first. The term is built through the manager's
// builders, so the manager's simplification setting decides its shape;
// arguments are built left to right.
#pragma once

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>

#include "zolv/terms/termmanager.h"

namespace zolv_test {

// Parses one text by recursive descent and returns the term it denotes. operator() loads the text
// into s, resets the cursor i and calls term, which recurses for operands while eat, word and
// number move the cursor forward. Errors the parser detects go through fail, which throws
// std::invalid_argument instead of returning a partial term. vars is kept between calls, so a
// constant declared as x:4 in one text can be written as plain x in the next. The manager is held
// by reference and must outlive the object.
class TermText {
 public:
  explicit TermText(zolv::TermManager& m) : m(m) {}

  const zolv::Term* operator()(const std::string& text)
  {
    s = text;
    i = 0;
    const zolv::Term* t = term();
    skip();
    if (i != s.size()) fail("trailing text");
    return t;
  }

  // The constants made so far, by name.
  std::map<std::string, const zolv::Term*> vars;

 private:
  typedef const zolv::Term* (zolv::TermManager::*Bin)(const zolv::Term*, const zolv::Term*);
  typedef const zolv::Term* (zolv::TermManager::*Un)(const zolv::Term*);
  typedef const zolv::Term* (zolv::TermManager::*Idx)(unsigned long, const zolv::Term*);

  zolv::TermManager& m;
  std::string s;
  std::size_t i = 0;

  [[noreturn]] void fail(const std::string& what) const
  {
    // i is the zero-based cursor after skipped blanks: "bvand(x:4 y)" reports the missing comma at
    // 10.
    throw std::invalid_argument(what + " at " + std::to_string(i) + " in \"" + s + "\"");
  }
  void skip()
  {
    while (i < s.size() && s[i] == ' ') ++i;
  }
  bool eat(const std::string& lit)
  {
    skip();
    // The literal must match without inner blanks, so "~ (" is not a negation. A failed match
    // consumes only the blanks before it, which lets term try one form after another.
    if (s.compare(i, lit.size(), lit) != 0) return false;
    i += lit.size();
    return true;
  }
  void expect(const std::string& lit)
  {
    if (!eat(lit)) fail("expected \"" + lit + "\"");
  }
  std::string word()
  {
    skip();
    std::size_t b = i;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
    if (b == i) fail("expected a word");
    return s.substr(b, i - b);
  }
  unsigned long number()
  {
    std::string w = word();
    if (!std::isdigit(static_cast<unsigned char>(w[0]))) fail("expected a number");
    return std::stoul(w);
  }

  const zolv::Term* term()
  {
    // These parentheses belong to the negation, so a negated equality needs its own pair: "~((a ==
    // b))". It is tried before word, which would reject the tilde.
    if (eat("~(")) {
      const zolv::Term* a = term();
      expect(")");
      return m.make_not(a);
    }
    if (eat("(")) {
      const zolv::Term* a = term();
      expect("==");
      const zolv::Term* b = term();
      expect(")");
      return m.make_equal(a, b);
    }
    std::string w = word();
    if (w == "true") return m.make_true();
    if (w == "false") return m.make_false();
    if (std::isdigit(static_cast<unsigned char>(w[0]))) {
      expect(":");
      unsigned long width = number();
      // Going through mpz_class lets the value exceed the range of long. Its string constructor
      // detects the base from the prefix, so 0x1f is 31 and 010 is 8.
      return m.make_bv_number(zolv::QNumber(mpz_class(w), mpz_class(1)), width);
    }
    if (eat(":")) {
      unsigned long width = number();
      auto it = vars.find(w);
      // A known name wins over the width written here: x:8 after x:4 returns the 4-bit x.
      if (it != vars.end()) return it->second;
      return vars[w] = m.make_constant(m.make_symbol(w, m.get_bv_type(width)));
    }
    // A word with neither ":" nor "(" after it is a bare constant, which must already be in vars.
    if (!eat("(")) {
      auto it = vars.find(w);
      if (it == vars.end()) fail("unknown constant " + w);
      return it->second;
    }
    static const std::map<std::string, Bin> bins = {
        {"bvand", &zolv::TermManager::make_bv_and},   {"bvor", &zolv::TermManager::make_bv_or},
        {"bvxor", &zolv::TermManager::make_bv_xor},   {"bvult", &zolv::TermManager::make_bv_ult},
        {"bvule", &zolv::TermManager::make_bv_ule},   {"bvslt", &zolv::TermManager::make_bv_slt},
        {"bvsle", &zolv::TermManager::make_bv_sle},   {"bvadd", &zolv::TermManager::make_bv_add},
        {"bvsub", &zolv::TermManager::make_bv_sub},   {"bvmul", &zolv::TermManager::make_bv_mul},
        {"bvudiv", &zolv::TermManager::make_bv_udiv}, {"bvsdiv", &zolv::TermManager::make_bv_sdiv},
        {"bvurem", &zolv::TermManager::make_bv_urem}, {"bvsrem", &zolv::TermManager::make_bv_srem},
        {"bvlshl", &zolv::TermManager::make_bv_lshl}, {"bvlshr", &zolv::TermManager::make_bv_lshr},
        {"bvashr", &zolv::TermManager::make_bv_ashr}, {"concat", &zolv::TermManager::make_bv_concat},
        {"bvcomp", &zolv::TermManager::make_bv_comp}};
    static const std::map<std::string, Un> uns = {{"bvnot", &zolv::TermManager::make_bv_not},
                                                  {"bvneg", &zolv::TermManager::make_bv_neg}};
    static const std::map<std::string, Idx> idxs = {{"zext", &zolv::TermManager::make_bv_zero_extend},
                                                    {"sext", &zolv::TermManager::make_bv_sign_extend},
                                                    {"bvrol", &zolv::TermManager::make_bv_rotate_left},
                                                    {"bvror", &zolv::TermManager::make_bv_rotate_right}};
    const zolv::Term* r = nullptr;
    if (auto b = bins.find(w); b != bins.end()) {
      // The operands are parsed in separate statements because C++ leaves the evaluation order of
      // call arguments open. The cursor needs left to right, and so does "bvand(x:4, x)", where
      // the first operand declares x.
      const zolv::Term* x = term();
      expect(",");
      const zolv::Term* y = term();
      r = (m.*(b->second))(x, y);
    } else if (auto u = uns.find(w); u != uns.end()) {
      r = (m.*(u->second))(term());
    } else if (auto k = idxs.find(w); k != idxs.end()) {
      unsigned long n = number();
      expect(",");
      r = (m.*(k->second))(n, term());
    } else if (w == "extract") {
      unsigned long hi = number();
      expect(",");
      unsigned long lo = number();
      expect(",");
      r = m.make_bv_extract(hi, lo, term());
    } else {
      fail("unknown operator " + w);
    }
    // Shared by all operator forms, so a surplus operand as in "bvnot(x, y)" fails here. r is set
    // by now, since fail does not return.
    expect(")");
    return r;
  }
};

}  // namespace zolv_test
