// Translation checked by z3: random expressions over every kind, each
// built with its value by a small evaluator of the test's own. The term at a
// frame, written with the variables' values at frames 0..3 (fixed through
// the encoder: enumerative and bounded variables through their bits) as one
// SMT-LIB 2 script, must get that value from z3. Skipped without z3.
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/dd/dd.h"
#include "zolv_enc_env.h"

namespace qorvy_test {
namespace {

// Each round draws values for all variables at four frames, and Generator builds a random
// expression as text together with the value it must have in those states. The text goes through
// parser and encoder into a script for z3, while the value is computed here with plain C++
// arithmetic and does not touch the encoder. Val::canon and canonical_value bring both sides to
// the same string form, so the two have to be changed together. Boolean expressions over finite
// variables are evaluated by the BDD engine too. A second test covers shift amounts wider than the
// shifted word with values worked out by hand.
constexpr const char *kModel =
    "MODULE main\nVAR b : boolean; c : boolean; e : {red, green, blue}; n : 0..5; i : integer; j : integer;\n"
    "  r : real; u : unsigned word[4]; v : unsigned word[4]; s : signed word[4]; t : signed word[4];\n"
    "  ai : array integer of integer; aw : array word[3] of unsigned word[4];\n"
    "  x : unsigned word[9]; y : signed word[7]; o : unsigned word[1];\n"
    "FUN f : integer -> integer; g : boolean * unsigned word[4] -> unsigned word[4];\n";

// An expression placed at frame k may read next and so needs frame k + 1. The last frame it can
// start at is therefore kFrames - 2, which is 2.
constexpr int kFrames = 4;
constexpr unsigned kW = 4;
constexpr uint64_t kMask = (1u << kW) - 1;

enum Kind { B, I, R, UW, SW };

// Values made by of() have a positive denominator and no common factor: of(2, -4) is -1/2. The ==
// below compares the parts directly and the < multiplies crosswise without looking at signs, so
// both depend on this form.
struct Rat {
  long long p = 0, q = 1;
  static Rat of(long long p, long long q = 1)
  {
    if (q < 0) p = -p, q = -q;
    long long g = std::gcd(p < 0 ? -p : p, q);
    // The gcd is zero only when both parts are, and this avoids dividing by it. A zero over 5 has
    // gcd 5 and becomes 0/1, the one form of zero.
    if (g == 0) g = 1;
    return {p / g, q / g};
  }
};
Rat operator+(Rat a, Rat b) { return Rat::of(a.p * b.q + b.p * a.q, a.q * b.q); }
Rat operator-(Rat a, Rat b) { return Rat::of(a.p * b.q - b.p * a.q, a.q * b.q); }
Rat operator*(Rat a, Rat b) { return Rat::of(a.p * b.p, a.q * b.q); }
bool operator<(Rat a, Rat b) { return a.p * b.q < b.p * a.q; }
bool operator==(Rat a, Rat b) { return a.p == b.p && a.q == b.q; }
// Division truncates toward zero, so a negative value is rounded up in magnitude and then negated:
// -7/2 gives -((7 + 1) / 2) = -4.
long long floor_of(Rat a) { return a.p >= 0 ? a.p / a.q : -((-a.p + a.q - 1) / a.q); }

struct Val {
  Kind k;
  bool b = false;
  Rat r;         // integers and reals
  uint64_t w = 0;  // words, masked
  // Integers are written as fractions like reals, 3 as 3/1, and words as their bits without width
  // or sign, so the signed word -3 of four bits is w13.
  std::string canon() const
  {
    switch (k) {
      case B: return b ? "true" : "false";
      case I: case R: return std::to_string(r.p) + "/" + std::to_string(r.q);
      default: return "w" + std::to_string(w);
    }
  }
};

// Reads four bits as two's complement: 11 has its top bit set and gives 11 - 16 = -5, while 7
// stays 7.
long long sval(uint64_t w) { return (w & (1u << (kW - 1))) ? (long long)w - (1 << kW) : (long long)w; }
// Holds for widths from 0 to 63, as a shift by 64 is undefined. The words here are at most 9 bits
// wide; width 0 gives an empty mask, which resized() needs when it narrows to one bit.
uint64_t mask_of(int w) { return (uint64_t(1) << w) - 1; }
long long sval_w(uint64_t x, int w) { return (x >> (w - 1)) & 1 ? (long long)x - (1LL << w) : (long long)x; }
// resize of a word of width m to width n, as the framework defines it.
uint64_t resized(uint64_t x, int m, int n, bool sgn)
{
  if (n == m) return x;
  if (!sgn) return x & mask_of(n);
  // Widening copies the sign: 1101 is -3, and seven bits of -3 are 125.
  if (n > m) return (uint64_t)sval_w(x, m) & mask_of(n);
  const uint64_t sign = (x >> (m - 1)) & 1;
  // Narrowing a signed word keeps the sign bit and the low n - 1 bits, not the low n bits. From
  // seven bits to four, 1000101 gives 1000 | 101 = 13, where plain truncation would give 5.
  return (sign << (n - 1)) | (x & mask_of(n - 1));
}
// A word literal of a width; negative signed values as negations.
std::string wlit_w(uint64_t x, int w, bool sgn)
{
  if (!sgn) return "0ud" + std::to_string(w) + "_" + std::to_string(x);
  const long long v = sval_w(x, w);
  // The minus stands before the whole literal, so four bits 1011 become -0sd4_5, and the lowest
  // value becomes -0sd4_8.
  return std::string(v < 0 ? "-" : "") + "0sd" + std::to_string(w) + "_" + std::to_string(v < 0 ? -v : v);
}

// A word of any width 1..9: its text and its value (masked).
struct WGen {
  std::string text;
  // Width and signedness are not recorded; the caller of wword chose them and needs them to read
  // the bits, since 9 means -7 as a signed word of four bits and 9 as one of five.
  uint64_t val;
};

struct Gen {
  // Compound texts put parentheses or a function call around themselves, so they can be pasted
  // into a larger text without a change of grouping.
  std::string text;
  Val val;
};

// State::e is an index into this array, both for the assignments and for the comparisons the
// generator writes.
const char *const kColours[] = {"red", "green", "blue"};

// Values of the variables at each frame.
struct State {
  // The test fills a State by position, so a new field must be added to that list in the same
  // place, and to the assignment text. A finite one belongs in finite_cube too. Signed words are
  // stored as raw bits: s = 13 means -3.
  bool b, c;
  int e, n;
  long long i, j;
  Rat r;
  uint64_t u, v, s, t;
  long long ka;  // ai holds ka everywhere, aw holds kw
  uint64_t kw;
  uint64_t x, y, o;  // widths 9, 7 (signed) and 1
};

// The functions' meanings, told to z3 as definitions: f(x) = 2x - 1, and
// g(p, x) = x xor 5 when p holds, else x + 1 (p is passed as 0ud2_1/0ud2_0;
// the framework keeps argument lists last first, and so does the
// declaration).
long long f_of(long long x) { return 2 * x - 1; }
// The mask keeps the sum in four bits: x = 15 with p false gives 0, and x = 3 with p true gives 3
// xor 5 = 6.
uint64_t g_of(bool p, uint64_t x) { return (p ? x ^ 5 : x + 1) & kMask; }
// These axioms and the functions f_of and g_of state the same meaning twice, once for z3 and once
// for the expected value. A change to one side alone makes correct translations fail.
const char *const kFDefinition = "(assert (forall ((x Int)) (= (f x) (- (* 2 x) 1))))\n";
const char *const kGDefinition =
    "(assert (forall ((x (_ BitVec 4)) (p (_ BitVec 2))) (= (g x p) (ite (= p #b01) (bvxor x #x5) (bvadd x #x1)))))\n";

// The kinds call each other with a smaller depth. At depth 0 or below the draw is limited to the
// first few choices, which are variables, literals and, for wword, a resized word of width 4, so
// the recursion ends. Text and value must come from the same draws; a value taken from another
// draw or frame shows up as a false mismatch.
class Generator {
 public:
  Generator(std::mt19937 &rng, const State *states, int frame) : d_rng(rng), d_states(states), d_frame(frame) {}

  Gen make(Kind k, int depth)
  {
    switch (k) {
      case B: return boolean(depth);
      case I: return integer(depth);
      case R: return real(depth);
      case UW: return uword(depth);
      case SW: return sword(depth);
    }
    return {};
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(d_rng); }
  // A variable read now or next.
  const State &at(std::string &prefix, std::string &suffix)
  {
    // One read in four becomes next(...), and the state handed back is then that of the following
    // frame, which must exist.
    if (pick(4) == 0) {
      prefix = "next(";
      suffix = ")";
      return d_states[d_frame + 1];
    }
    prefix = suffix = "";
    return d_states[d_frame];
  }
  // Besides the text it sets st to the frame that text reads. The value has to be taken through st
  // after the call, since the frame is drawn anew for each variable.
  std::string var(const char *name, const State *&st)
  {
    std::string p, s;
    st = &at(p, s);
    return p + name + s;
  }
  static Val vb(bool x) { return {B, x, {}, 0}; }
  static Val vi(long long x) { return {I, false, Rat::of(x), 0}; }
  static Val vr(Rat x) { return {R, false, x, 0}; }
  // The mask here lets callers pass sums, complements and differences as they come: vu(0 - 5) is
  // 11.
  static Val vu(uint64_t x) { return {UW, false, {}, x & kMask}; }
  static Val vs(uint64_t x) { return {SW, false, {}, x & kMask}; }
  // Writes no minus sign, so signed callers pass 0 to 7. Values with the sign bit set go through
  // wlit_w.
  static std::string wlit(uint64_t x, bool sgn)
  {
    return std::string(sgn ? "0sd4_" : "0ud4_") + std::to_string(x);
  }

  Gen boolean(int depth)
  {
    const State *st;
    const int choice = depth <= 0 ? pick(3) : pick(16);
    switch (choice) {
      case 0: { std::string x = var("b", st); return {x, vb(st->b)}; }
      case 1: { std::string x = var("c", st); return {x, vb(st->c)}; }
      case 2: {
        std::string x = var("e", st);
        // The colour is drawn independently of the state, so the equation comes out true in some
        // rounds and false in others.
        const int k = pick(3);
        return {"(" + x + " = " + kColours[k] + ")", vb(st->e == k)};
      }
      case 3: {
        Gen a = boolean(depth - 1), b = boolean(depth - 1);
        switch (pick(6)) {
          case 5: return {"(" + a.text + " xnor " + b.text + ")", vb(a.val.b == b.val.b)};
          case 0: return {"(" + a.text + " & " + b.text + ")", vb(a.val.b && b.val.b)};
          case 1: return {"(" + a.text + " | " + b.text + ")", vb(a.val.b || b.val.b)};
          case 2: return {"(" + a.text + " xor " + b.text + ")", vb(a.val.b != b.val.b)};
          case 3: return {"(" + a.text + " -> " + b.text + ")", vb(!a.val.b || b.val.b)};
          default: return {"(" + a.text + " <-> " + b.text + ")", vb(a.val.b == b.val.b)};
        }
      }
      case 4: { Gen a = boolean(depth - 1); return {"(!" + a.text + ")", vb(!a.val.b)}; }
      case 5: case 6: {
        Gen a = integer(depth - 1), b = integer(depth - 1);
        switch (pick(4)) {
          case 0: return {"(" + a.text + " < " + b.text + ")", vb(a.val.r < b.val.r)};
          // Rat has < and == only, so a <= b is written as not b < a.
          case 1: return {"(" + a.text + " <= " + b.text + ")", vb(!(b.val.r < a.val.r))};
          case 2: return {"(" + a.text + " = " + b.text + ")", vb(a.val.r == b.val.r)};
          default: return {"(" + a.text + " != " + b.text + ")", vb(!(a.val.r == b.val.r))};
        }
      }
      case 7: {
        Gen a = real(depth - 1), b = real(depth - 1);
        return {"(" + a.text + " < " + b.text + ")", vb(a.val.r < b.val.r)};
      }
      case 8: {
        Gen a = uword(depth - 1), b = uword(depth - 1);
        switch (pick(3)) {
          case 0: return {"(" + a.text + " < " + b.text + ")", vb(a.val.w < b.val.w)};
          case 1: return {"(" + a.text + " >= " + b.text + ")", vb(a.val.w >= b.val.w)};
          default: return {"(" + a.text + " = " + b.text + ")", vb(a.val.w == b.val.w)};
        }
      }
      case 9: {
        Gen a = sword(depth - 1), b = sword(depth - 1);
        // The bits are decoded before comparing: 13 against 2 is -3 < 2, though 13 is the larger
        // bit pattern.
        if (pick(2) == 0) return {"(" + a.text + " < " + b.text + ")", vb(sval(a.val.w) < sval(b.val.w))};
        return {"(" + a.text + " > " + b.text + ")", vb(sval(a.val.w) > sval(b.val.w))};
      }
      case 10: {
        Gen a = uword(depth - 1);
        const int bit = pick(4);
        return {"bool(" + a.text + "[" + std::to_string(bit) + ":" + std::to_string(bit) + "])",
                vb(((a.val.w >> bit) & 1) != 0)};
      }
      case 11: {
        Gen c = boolean(depth - 1), a = boolean(depth - 1), b = boolean(depth - 1);
        return {"(" + c.text + " ? " + a.text + " : " + b.text + ")", vb(c.val.b ? a.val.b : b.val.b)};
      }
      case 12: {
        std::string x = var("n", st);
        const int k = pick(6);
        return {"(" + x + " < " + std::to_string(k) + ")", vb(st->n < k)};
      }
      case 14: case 15: {
        // Words of every width from 1 to 9.
        const int w = 1 + pick(9);
        // A word of width 1 stays unsigned; wider ones are signed half of the time. Both operands
        // get the same width and signedness, as the comparison needs.
        const bool sgn = w > 1 && pick(2) == 0;
        WGen a = wword(w, sgn, depth - 1), b = wword(w, sgn, depth - 1);
        switch (pick(3)) {
          case 0: return {"(" + a.text + " = " + b.text + ")", vb(a.val == b.val)};
          case 1:
            return {"(" + a.text + " < " + b.text + ")",
                    vb(sgn ? sval_w(a.val, w) < sval_w(b.val, w) : a.val < b.val)};
          default:
            return {"(" + a.text + " >= " + b.text + ")",
                    vb(sgn ? sval_w(a.val, w) >= sval_w(b.val, w) : a.val >= b.val)};
        }
      }
      default: {
        Gen a = uword(depth - 1), b = uword(depth - 1);
        // True when a has every bit that b has: 13 and 4 give 4, which equals b.
        return {"((" + a.text + " & " + b.text + ") = " + b.text + ")", vb((a.val.w & b.val.w) == b.val.w)};
      }
    }
  }

  Gen integer(int depth)
  {
    const State *st;
    const int choice = depth <= 0 ? pick(4) : pick(16);
    switch (choice) {
      case 0: { std::string x = var("i", st); return {x, vi(st->i)}; }
      case 12: {
        // Often a case distinction as the argument: lifted out of it.
        Gen a = pick(2) == 0 ? integer(depth - 1) : choice_of(depth - 1);
        // Integers are kept with denominator 1, so the numerator alone is the value; the other
        // integer cases rely on this too.
        return {"(f(" + a.text + "))", vi(f_of(a.val.r.p))};
      }
      case 13: {
        std::string x = var("ai", st);
        Gen a = integer(depth - 1);
        if (pick(2) == 0) return {"READ(" + x + ", " + a.text + ")", vi(st->ka)};
        Gen b = integer(depth - 1), d = choice_of(depth - 1);
        // What counts is whether the two indices have the same value, not the same text. Arrays
        // start out constant, so any index other than the written one reads ka.
        return {"READ(WRITE(" + x + ", " + a.text + ", " + b.text + "), " + d.text + ")",
                a.val.r == d.val.r ? b.val : vi(st->ka)};
      }
      case 14: {
        Gen a = integer(depth - 1), b = integer(depth - 1);
        // The index appears in the text only, since a constant array gives the same value
        // everywhere.
        return {"READ(CONSTARRAY(typeof(ai), " + a.text + "), " + b.text + ")", a.val};
      }
      case 1: { std::string x = var("j", st); return {x, vi(st->j)}; }
      case 2: { std::string x = var("n", st); return {x, vi(st->n)}; }
      // Drawn from -5 to 5. Negative numbers get parentheses so that their sign does not follow
      // another operator directly.
      case 3: { const int k = pick(11) - 5; return {k < 0 ? "(" + std::to_string(k) + ")" : std::to_string(k), vi(k)}; }
      case 4: case 5: {
        Gen a = integer(depth - 1), b = integer(depth - 1);
        switch (pick(3)) {
          case 0: return {"(" + a.text + " + " + b.text + ")", vi(a.val.r.p + b.val.r.p)};
          case 1: return {"(" + a.text + " - " + b.text + ")", vi(a.val.r.p - b.val.r.p)};
          default: return {"(" + a.text + " * " + b.text + ")", vi(a.val.r.p * b.val.r.p)};
        }
      }
      case 6: {
        Gen a = integer(depth - 1);
        int d = pick(7) - 3;
        // The divisor is a constant from -3 to 3 with 0 replaced by 2, because the encoder refuses
        // division by zero and by anything that is not constant. The C++ quotient truncates, so -7
        // / 2 is expected to be -3.
        if (d == 0) d = 2;
        return {"(" + a.text + " / " + (d < 0 ? "(" + std::to_string(d) + ")" : std::to_string(d)) + ")",
                vi(a.val.r.p / d)};
      }
      case 7: { Gen a = uword(depth - 1); return {"toint(" + a.text + ")", vi((long long)a.val.w)}; }
      case 8: { Gen a = sword(depth - 1); return {"toint(" + a.text + ")", vi(sval(a.val.w))}; }
      case 9: { Gen a = real(depth - 1); return {"floor(" + a.text + ")", vi(floor_of(a.val.r))}; }
      case 10: {
        Gen c1 = boolean(depth - 1), a = integer(depth - 1), c2 = boolean(depth - 1), b = integer(depth - 1),
            d = integer(depth - 1);
        // The first true condition decides, as in the nested conditional for the value. All
        // branches are generated either way, so the encoder also has to cope with the ones not
        // taken.
        return {"(case " + c1.text + " : " + a.text + "; " + c2.text + " : " + b.text + "; TRUE : " + d.text + "; esac)",
                c1.val.b ? a.val : c2.val.b ? b.val : d.val};
      }
      default: { Gen a = integer(depth - 1); return {"(-" + a.text + ")", vi(-a.val.r.p)}; }
    }
  }

  // A word of width w: the variables and the width-4 words resized, and
  // arithmetic, bitwise and shift operators over them.
  WGen wword(int w, bool sgn, int depth)
  {
    const uint64_t m = mask_of(w);
    const std::string sg = sgn ? "signed(" : "unsigned(";
    const int choice = depth <= 0 ? pick(3) : pick(8);
    switch (choice) {
      case 0: {
        // Any bit pattern of the width may come out, for width 9 from 0 to 511.
        const uint64_t k = (uint64_t)pick((int)m + 1);
        return {wlit_w(k, w, sgn), k};
      }
      case 1: {
        const State *st;
        if (sgn) {
          std::string v = var("y", st);
          // The widths passed to resized() here and below, 7 for y, 9 for x and 1 for o, repeat
          // the declarations in the model and must change with them.
          return {"resize(" + v + ", " + std::to_string(w) + ")", resized(st->y, 7, w, true)};
        }
        const int which = pick(2);
        std::string v = var(which == 0 ? "x" : "o", st);
        return {"resize(" + v + ", " + std::to_string(w) + ")",
                which == 0 ? resized(st->x, 9, w, false) : resized(st->o, 1, w, false)};
      }
      case 2: {
        Gen a = sgn ? sword(depth - 1) : uword(depth - 1);
        return {"resize(" + a.text + ", " + std::to_string(w) + ")", resized(a.val.w, (int)kW, w, sgn)};
      }
      case 3: case 4: {
        WGen a = wword(w, sgn, depth - 1), b = wword(w, sgn, depth - 1);
        switch (pick(6)) {
          // Computing in 64 bits and masking is right for signed words as well, as two's
          // complement uses the same bits: 6 + 5 in three bits is 11 & 7 = 3, the sum of -2 and -3
          // wrapped.
          case 0: return {"(" + a.text + " + " + b.text + ")", (a.val + b.val) & m};
          case 1: return {"(" + a.text + " - " + b.text + ")", (a.val - b.val) & m};
          case 2: return {"(" + a.text + " * " + b.text + ")", (a.val * b.val) & m};
          case 3: return {"(" + a.text + " & " + b.text + ")", a.val & b.val};
          case 4: return {"(" + a.text + " | " + b.text + ")", a.val | b.val};
          default: return {"(" + a.text + " xor " + b.text + ")", a.val ^ b.val};
        }
      }
      case 5: {
        WGen a = wword(w, sgn, depth - 1);
        // The amount may equal the width. Everything is then shifted out, which is handled apart
        // from the C++ shift.
        const int n = pick(w + 1);
        return {"(" + a.text + " << " + std::to_string(n) + ")", n >= w ? 0 : (a.val << n) & m};
      }
      case 6: {
        WGen a = wword(w, sgn, depth - 1);
        const int n = pick(w + 1);
        if (!sgn) return {"(" + a.text + " >> " + std::to_string(n) + ")", n >= w ? 0 : a.val >> n};
        const long long x = sval_w(a.val, w);
        // A signed shift to the right copies the sign bit: 110 in three bits is -2, shifted by one
        // it is -1, and the mask turns that into 111. Shifting by the full width leaves 0 or all
        // ones.
        return {"(" + a.text + " >> " + std::to_string(n) + ")", (uint64_t)(n >= w ? (x < 0 ? -1 : 0) : x >> n) & m};
      }
      default: {
        // Through the other signedness and back.
        WGen a = wword(w, !sgn && w > 1, depth - 1);
        if (w == 1) return a;
        return {sg + a.text + ")", a.val};
      }
    }
  }

  // case c1 : a; c2 : b; TRUE : d; esac, or c ? a : b.
  Gen choice_of(int depth)
  {
    // The depth is passed on unchanged because callers have already lowered it.
    Gen c1 = boolean(depth), a = integer(depth), b = integer(depth);
    if (pick(2) == 0) return {"(" + c1.text + " ? " + a.text + " : " + b.text + ")", c1.val.b ? a.val : b.val};
    Gen c2 = boolean(depth), d = integer(depth);
    return {"(case " + c1.text + " : " + a.text + "; " + c2.text + " : " + b.text + "; TRUE : " + d.text + "; esac)",
            c1.val.b ? a.val : c2.val.b ? b.val : d.val};
  }
  Gen uchoice_of(int depth)
  {
    Gen c = boolean(depth), a = uword(depth), b = uword(depth);
    return {"(" + c.text + " ? " + a.text + " : " + b.text + ")", c.val.b ? a.val : b.val};
  }

  Gen real(int depth)
  {
    const State *st;
    const int choice = depth <= 0 ? pick(2) : pick(6);
    switch (choice) {
      case 0: { std::string x = var("r", st); return {x, vr(st->r)}; }
      case 1: {
        const int p = pick(7) - 3, q = 1 + pick(4);
        // Sign is dropped from both text and value, so the literal is never negative. The text may
        // stay unreduced while the value is not: f'2/4 stands for 1/2.
        return {"f'" + std::to_string(p < 0 ? -p : p) + "/" + std::to_string(q), vr(Rat::of(p < 0 ? -p : p, q))};
      }
      case 2: { Gen a = real(depth - 1), b = real(depth - 1); return {"(" + a.text + " + " + b.text + ")", vr(a.val.r + b.val.r)}; }
      case 3: { Gen a = real(depth - 1), b = real(depth - 1); return {"(" + a.text + " - " + b.text + ")", vr(a.val.r - b.val.r)}; }
      // The factor is a constant from 1 to 3, as is the divisor in the next case, so these cases
      // multiply no two variables.
      case 4: { Gen a = real(depth - 1); const int k = 1 + pick(3); return {"(" + a.text + " * " + std::to_string(k) + ")", vr(a.val.r * Rat::of(k))}; }
      default: { Gen a = real(depth - 1); const int k = 1 + pick(3); return {"(" + a.text + " / " + std::to_string(k) + ")", vr(a.val.r * Rat::of(1, k))}; }
    }
  }

  Gen uword(int depth)
  {
    const State *st;
    const int choice = depth <= 0 ? pick(3) : pick(21);
    switch (choice) {
      case 0: { std::string x = var("u", st); return {x, vu(st->u)}; }
      case 1: { std::string x = var("v", st); return {x, vu(st->v)}; }
      case 2: { const uint64_t k = (uint64_t)pick(16); return {wlit(k, false), vu(k)}; }
      case 3: case 4: {
        Gen a = uword(depth - 1), b = uword(depth - 1);
        switch (pick(9)) {
          // The implication works bit by bit. The complement sets the bits above the fourth as
          // well, and vu() removes them.
          case 7: return {"(" + a.text + " -> " + b.text + ")", vu(~a.val.w | b.val.w)};
          case 8: return {"(" + a.text + " <-> " + b.text + ")", vu(~(a.val.w ^ b.val.w))};
          case 0: return {"(" + a.text + " + " + b.text + ")", vu(a.val.w + b.val.w)};
          case 1: return {"(" + a.text + " - " + b.text + ")", vu(a.val.w - b.val.w)};
          case 2: return {"(" + a.text + " * " + b.text + ")", vu(a.val.w * b.val.w)};
          case 3: return {"(" + a.text + " & " + b.text + ")", vu(a.val.w & b.val.w)};
          case 4: return {"(" + a.text + " | " + b.text + ")", vu(a.val.w | b.val.w)};
          case 5: return {"(" + a.text + " xor " + b.text + ")", vu(a.val.w ^ b.val.w)};
          default: return {"(" + a.text + " xnor " + b.text + ")", vu(~(a.val.w ^ b.val.w))};
        }
      }
      case 5: { Gen a = uword(depth - 1); return {"(!" + a.text + ")", vu(~a.val.w)}; }
      case 6: {
        Gen a = uword(depth - 1);
        // Drawn from 1 to 15, so neither / nor mod meets a zero divisor.
        const uint64_t d = 1 + (uint64_t)pick(15);
        if (pick(2) == 0) return {"(" + a.text + " / " + wlit(d, false) + ")", vu(a.val.w / d)};
        return {"(" + a.text + " mod " + wlit(d, false) + ")", vu(a.val.w % d)};
      }
      case 7: {
        // Constant amounts beyond the width are type errors: the amount is a
        // variable or a constant in range.
        Gen a = uword(depth - 1), b;
        if (pick(2) == 0) {
          // Amounts beyond the width are errors of the framework.
          const State *s2;
          b.text = "(" + var("v", s2) + " mod 0ud4_5)";
          b.val = vu(s2->v % 5);
        } else {
          const uint64_t k = (uint64_t)pick(5);
          b = {wlit(k, false), vu(k)};
        }
        const bool left = pick(2) == 0;
        const uint64_t n = b.val.w;
        // Amounts lie between 0 and 4, and 4 shifts out the whole word. The amount's state s2 is
        // separate because the variable may be read at the next frame while a is not.
        const uint64_t r = n >= kW ? 0 : left ? a.val.w << n : a.val.w >> n;
        return {"(" + a.text + (left ? " << " : " >> ") + b.text + ")", vu(r)};
      }
      case 8: {
        Gen a = uword(depth - 1);
        const int n = pick(5);
        return {"(" + a.text + " << " + std::to_string(n) + ")", vu(n >= (int)kW ? 0 : a.val.w << n)};
      }
      case 9: {
        Gen a = uword(depth - 1), b = uword(depth - 1);
        // Two bits from each operand: a = 1101 gives 01 on top, b = 1010 gives 10 below, together
        // 0110 = 6.
        return {"(" + a.text + "[1:0] :: " + b.text + "[3:2])", vu(((a.val.w & 3) << 2) | (b.val.w >> 2))};
      }
      case 10: { Gen a = uword(depth - 1); return {"extend(" + a.text + "[2:1], 2)", vu((a.val.w >> 1) & 3)}; }
      case 11: {
        Gen a = uword(depth - 1);
        // Goes from four bits to seven and back, so the added zeros are cut off again and the
        // value is that of a.
        return {"resize(extend(" + a.text + ", 3), 4)", vu(a.val.w)};
      }
      case 12: { Gen a = sword(depth - 1); return {"unsigned(" + a.text + ")", vu(a.val.w)}; }
      case 13: {
        const State *s2;
        std::string x = var("n", s2);
        return {"unsigned word[4](" + x + ")", vu((uint64_t)s2->n)};
      }
      case 14: {
        Gen c = boolean(depth - 1), a = uword(depth - 1), b = uword(depth - 1);
        return {"(" + c.text + " ? " + a.text + " : " + b.text + ")", c.val.b ? a.val : b.val};
      }
      case 16: {
        // A shift amount wider than the shifted word, its value in range.
        Gen a = uword(depth - 1);
        const State *s2;
        const std::string amount = "(" + var("v", s2) + " mod 0ud4_3)";
        const uint64_t n = s2->v % 3, x = a.val.w & 3;
        const uint64_t r = n >= 2 ? 0 : (x << n) & 3;
        // The shifted part has two bits and the zeros appended below fill it up to four, hence r
        // << 2. With low bits 3 and amount 1, r is 6 & 3 = 2 and the result is 8.
        return {"((" + a.text + "[1:0] << " + amount + ") :: 0ud2_0)", vu(r << 2)};
      }
      case 18: {
        // Case distinctions in either argument, the Boolean one as well.
        Gen p = boolean(depth - 1), a = pick(2) == 0 ? uword(depth - 1) : uchoice_of(depth - 1);
        if (pick(2) == 0) {
          Gen c = boolean(depth - 1), q = boolean(depth - 1);
          // The new value is built from the old p before p is overwritten, so p.text on the right
          // is still the first branch.
          p = {"(" + c.text + " ? " + p.text + " : " + q.text + ")", c.val.b ? p.val : q.val};
        }
        return {"(g(" + p.text + ", " + a.text + "))", vu(g_of(p.val.b, a.val.w))};
      }
      case 19: {
        std::string x = var("aw", st);
        Gen a = uword(depth - 1);
        if (pick(2) == 0) return {"READ(" + x + ", " + a.text + "[2:0])", vu(st->kw)};
        Gen b = uword(depth - 1), d = uword(depth - 1);
        return {"READ(WRITE(" + x + ", " + a.text + "[2:0], " + b.text + "), " + d.text + "[2:0])",
                (a.val.w & 7) == (d.val.w & 7) ? b.val : vu(st->kw)};
      }
      case 15: {
        Gen c = boolean(depth - 1), a = uword(depth - 1);
        return {"(word1(" + c.text + ") :: " + a.text + "[2:0])", vu(((c.val.b ? 1u : 0u) << 3) | (a.val.w & 7))};
      }
      default: {
        Gen a = uword(depth - 1);
        return {"(-" + a.text + ")", vu(0 - a.val.w)};
      }
    }
  }

  Gen sword(int depth)
  {
    const State *st;
    const int choice = depth <= 0 ? pick(3) : pick(10);
    switch (choice) {
      case 0: { std::string x = var("s", st); return {x, vs(st->s)}; }
      case 1: { std::string x = var("t", st); return {x, vs(st->t)}; }
      // Only 0 to 7 are drawn here; negative signed words come from the variables, from arithmetic
      // and from casts.
      case 2: { const uint64_t k = (uint64_t)pick(8); return {wlit(k, true), vs(k)}; }
      case 3: case 4: {
        Gen a = sword(depth - 1), b = sword(depth - 1);
        switch (pick(3)) {
          case 0: return {"(" + a.text + " + " + b.text + ")", vs(a.val.w + b.val.w)};
          case 1: return {"(" + a.text + " - " + b.text + ")", vs(a.val.w - b.val.w)};
          default: return {"(" + a.text + " * " + b.text + ")", vs(a.val.w * b.val.w)};
        }
      }
      case 5: {
        Gen a = sword(depth - 1);
        const int n = pick(5);
        long long x = sval(a.val.w);
        x = n >= (int)kW ? (x < 0 ? -1 : 0) : x >> n;
        return {"(" + a.text + " >> " + std::to_string(n) + ")", vs((uint64_t)x)};
      }
      case 6: {
        Gen a = sword(depth - 1);
        // Divisors from 1 to 7 exclude both zero and the overflowing -8 / -1. Quotient and
        // remainder follow C++: -7 by 3 gives -2 and -1, stored as 14 and 15.
        const long long d = 1 + pick(7);
        const long long x = sval(a.val.w);
        if (pick(2) == 0) return {"(" + a.text + " / " + wlit((uint64_t)d, true) + ")", vs((uint64_t)(x / d))};
        return {"(" + a.text + " mod " + wlit((uint64_t)d, true) + ")", vs((uint64_t)(x % d))};
      }
      case 7: { Gen a = uword(depth - 1); return {"signed(" + a.text + ")", vs(a.val.w)}; }
      case 8: {
        Gen a = sword(depth - 1);
        return {"resize(extend(" + a.text + ", 2), 4)", vs(a.val.w)};
      }
      // Negating the lowest value wraps around: -8 is stored as 8, and 0 - 8 masked is 8 again.
      default: { Gen a = sword(depth - 1); return {"(-" + a.text + ")", vs(0 - a.val.w)}; }
    }
  }

  // Shared with the test, which draws the states from the same engine. One draw more or less in a
  // method changes every later expression and state of the run.
  std::mt19937 &d_rng;
  const State *d_states;
  int d_frame;
};

// z3's (get-value) answer for one name, in the canonical form of Val.
std::string canonical_value(const std::string &answer, Kind k)
{
  // ((name VALUE))
  size_t start = answer.find(' ');
  // The last pair of closing parentheses belongs to the answer's own brackets: from ((q (- 5)))
  // the cut leaves (- 5), with its own parenthesis kept.
  size_t end = answer.rfind("))");
  // An answer that cannot be read is returned with a question mark in front. Val::canon produces
  // no such string, so the comparison fails and shows what z3 said.
  if (start == std::string::npos || end == std::string::npos || end <= start) return "?" + answer;
  std::string v = answer.substr(start + 1, end - start - 1);
  if (k == B) return v;
  if (k == UW || k == SW) {
    uint64_t x = 0;
    // Words may come in binary or hexadecimal, and both end in the same form: #b1011 and #xb are
    // w11.
    if (v.rfind("#b", 0) == 0) x = std::stoull(v.substr(2), nullptr, 2);
    else if (v.rfind("#x", 0) == 0) x = std::stoull(v.substr(2), nullptr, 16);
    else return "?" + v;
    return "w" + std::to_string(x);
  }
  // Numbers: n, (- n), n.0, (/ a b), (- (/ a b)).
  std::vector<std::string> toks;
  std::string cur;
  // Brackets only separate here. (- (/ 7.0 2.0)) is split into a minus, a slash, 7.0 and 2.0,
  // which gives -7/2 below.
  for (char ch : v) {
    if (ch == '(' || ch == ')' || ch == ' ') {
      if (!cur.empty()) toks.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) toks.push_back(cur);
  bool neg = false;
  std::vector<long long> nums;
  for (const std::string &tk : toks) {
    if (tk == "-") neg = !neg;
    else if (tk == "/") continue;
    else nums.push_back(std::stoll(tk.substr(0, tk.find('.'))));
  }
  if (nums.empty()) return "?" + v;
  // One number is an integer and two are numerator and denominator. Rat::of reduces them, so 6.0
  // and 4.0 match an expected 3/2.
  Rat r = nums.size() == 1 ? Rat::of(nums[0]) : Rat::of(nums[0], nums[1]);
  if (neg) r = Rat::of(-r.p, r.q);
  return std::to_string(r.p) + "/" + std::to_string(r.q);
}

// The finite variables at the frame and the next one, as a cube.
std::string finite_cube(const State &now, const State &then)
{
  std::ostringstream a;
  int k = 0;
  for (const State *s : {&now, &then}) {
    // The first state is written with plain names and the second inside next(), in the now and
    // next form of the untimed expression the cube is joined with.
    const std::string p = k++ == 0 ? "" : "next(", q = p.empty() ? "" : ")";
    a << (p.empty() ? "" : " & ") << p << "b" << q << " = " << (s->b ? "TRUE" : "FALSE") << " & " << p << "c" << q
      << " = " << (s->c ? "TRUE" : "FALSE") << " & " << p << "e" << q << " = " << kColours[s->e] << " & " << p << "n"
      << q << " = " << s->n << " & " << p << "u" << q << " = 0ud4_" << s->u << " & " << p << "v" << q << " = 0ud4_"
      << s->v << " & " << p << "s" << q << " = " << wlit_w(s->s, 4, true) << " & " << p << "t" << q << " = "
      << wlit_w(s->t, 4, true) << " & " << p << "x" << q << " = " << wlit_w(s->x, 9, false) << " & " << p << "y" << q
      << " = " << wlit_w(s->y, 7, true) << " & " << p << "o" << q << " = " << wlit_w(s->o, 1, false);
  }
  return a.str();
}

// The parameter says whether the encoder uses native words, so both tests run once with them and
// once without.
class ValuesTest : public ZolvEncEnv,
                   public ::testing::WithParamInterface<bool> {
 protected:
  // The BDD engine's value of a finite-domain Boolean expression under the
  // cube.
  bool bdd_value(node_ptr e, node_ptr cube)
  {
    DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
    bdd_ptr f = BddEnc_expr_to_bdd(bdd(), e, nullptr);
    bdd_ptr c = BddEnc_expr_to_bdd(bdd(), cube, nullptr);
    bdd_ptr g = bdd_and(dd, f, c);
    // The cube fixes every finite variable now and next, so the expression is either true on all
    // of it or on none. The conjunction is therefore non-empty exactly when the expression holds.
    const bool holds = !bdd_is_false(dd, g);
    bdd_free(dd, f);
    bdd_free(dd, c);
    bdd_free(dd, g);
    return holds;
  }
};

TEST_P(ValuesTest, TermsGetTheirValuesFromZ3)
{
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  build(kModel);
  // Has to come before encoder(), and the assertion below checks that the new encoder has taken
  // the setting over.
  if (!GetParam()) unset_zolv_native_word_support(fw.opts());
  ZolvEnc_ptr enc = encoder();
  ASSERT_EQ(ZolvEnc_get_native_word_support(enc), GetParam());
  // Fixed seeds make a failure repeatable, though the standard leaves the distributions to the
  // library, so another standard library may draw other expressions.
  std::mt19937 rng(GetParam() ? 20261216 : 1612);
  int checked = 0, reshaped = 0, by_bdd = 0;
  // Forty rounds give every kind eight terms (a z3 process each); the
  // sweeps run a hundred.
  const int rounds = std::getenv("QORVY_SWEEPS") ? 100 : 40;
  for (int round = 0; round < rounds; ++round) {
    State states[kFrames];
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (State &s : states) {
      // A braced list is evaluated from left to right, so the order of the draws is fixed and
      // matches the order of the fields.
      s = {pick(0, 1) == 1, pick(0, 1) == 1, pick(0, 2), pick(0, 5), pick(-9, 9), pick(-9, 9),
           Rat::of(pick(-9, 9), pick(1, 4)), (uint64_t)pick(0, 15), (uint64_t)pick(0, 15), (uint64_t)pick(0, 15),
           (uint64_t)pick(0, 15), pick(-9, 9), (uint64_t)pick(0, 15), (uint64_t)pick(0, 511), (uint64_t)pick(0, 127),
           (uint64_t)pick(0, 1)};
    }
    // Assignments at every frame.
    std::vector<node_ptr> exprs;
    std::vector<std::string> names;
    for (int k = 0; k < kFrames; ++k) {
      const State &s = states[k];
      std::ostringstream a;
      a << "b = " << (s.b ? "TRUE" : "FALSE") << " & c = " << (s.c ? "TRUE" : "FALSE") << " & e = "
        << kColours[s.e] << " & n = " << s.n << " & i = " << s.i << " & j = " << s.j << " & r = "
        << (s.r.p < 0 ? "-" : "") << "f'" << (s.r.p < 0 ? -s.r.p : s.r.p) << "/" << s.r.q << " & u = 0ud4_" << s.u
        << " & v = 0ud4_" << s.v << " & s = 0sd4_" << sval(s.s) << " & t = 0sd4_" << sval(s.t)
        << " & ai = CONSTARRAY(typeof(ai), " << s.ka << ") & aw = CONSTARRAY(typeof(aw), 0ud4_" << s.kw << ")"
        << " & x = " << wlit_w(s.x, 9, false) << " & y = " << wlit_w(s.y, 7, true) << " & o = " << wlit_w(s.o, 1, false);
      std::string text = a.str();
      // Negative signed literals are written as negations.
      for (size_t p; (p = text.find("0sd4_-")) != std::string::npos;) text.replace(p, 6, "-0sd4_");
      node_ptr parsed = parse(text);
      ASSERT_NE(parsed, nullptr) << text;
      exprs.push_back(ZolvEnc_expr_to_timed_expr(enc, parsed, k));
      names.push_back("a" + std::to_string(k));
    }
    // The last frame is left out because next would read past the states.
    const int frame = pick(0, kFrames - 2);
    const Kind kinds[] = {B, I, R, UW, SW};
    const Kind kind = kinds[round % 5];
    Generator gen(rng, states, frame);
    Gen g = gen.make(kind, 3);
    node_ptr e = parse(g.text);
    ASSERT_NE(e, nullptr) << g.text;
    exprs.push_back(ZolvEnc_expr_to_timed_expr(enc, e, frame));
    names.push_back("q");
    std::vector<const char *> cnames;
    // The pointers refer to the strings in names, which must not change from here until the script
    // has been made.
    for (const std::string &s : names) cnames.push_back(s.c_str());
    std::string script;
    ASSERT_FALSE(fails([&] { script = script_of(enc, exprs, cnames); })) << g.text << "\n" << err();
    // The assignments are asserted but q is not: its value is to be read, and asserting it would
    // leave no model whenever the right answer is false.
    for (int k = 0; k < kFrames; ++k) script += "(assert a" + std::to_string(k) + ")\n";
    // The axiom is added only when the script declares the function, as it would otherwise name an
    // unknown symbol. The space in the pattern ends the name, so longer names do not match.
    if (script.find("(declare-fun f ") != std::string::npos) script += kFDefinition;
    if (script.find("(declare-fun g ") != std::string::npos) script += kGDefinition;
    script += "(check-sat)\n(get-value (q))\n";
    const std::string answer = run_z3(script);
    // Tests for a prefix, so unsat, unknown and error texts stop the test here. The four
    // characters of this line are cut off before the value is read.
    ASSERT_EQ(answer.rfind("sat\n", 0), 0u) << g.text << "\n" << answer << "\n" << script;
    EXPECT_EQ(canonical_value(answer.substr(4), kind), g.val.canon())
        << g.text << " at frame " << frame << "\n" << answer << "\n" << script;
    // Back and forth: the identical term, or one z3 proves equal (the
    // solver's own rewriting may come back in another shape); and the
    // normal form is equivalent. Without native words the terms are bit
    // level and z3's equivalence proofs of multipliers too slow for a test.
    if (GetParam() && round % 2 == 0) {
      zolv_term t{nullptr}, again{nullptr};
      node_ptr back = nullptr, normal = nullptr;
      ASSERT_FALSE(fails([&] {
        t = ZolvEnc_expr_to_term(enc, e);
        back = ZolvEnc_term_to_untimed_expr_optimized(enc, t);
        again = ZolvEnc_expr_to_term(enc, back);
        normal = ZolvEnc_normalize_expr(enc, e);
      })) << g.text << "\n" << err();
      if (again.repr != t.repr) {
        // Counted for the test report and not judged; the equivalence check below decides.
        ++reshaped;
        EXPECT_EQ(z3_equivalence(enc, e, back), "unsat\n") << g.text << " -> " << print(back);
      }
      EXPECT_EQ(z3_equivalence(enc, e, normal), "unsat\n") << g.text << " -> " << print(normal);
    }
    // Finite-domain predicates: the BDD engine is a second opinion.
    // (The BDD evaluation has no integer-to-word cast.)
    static const std::regex infinite(R"(\b(i|j|r|ai|aw|f|g|floor)\b|word\[)");
    // The choice is made on the text. Any mention of an unbounded variable, an array, a function
    // or a cast to a word leaves this check out, while the bounded n stays in.
    if (kind == B && !std::regex_search(g.text, infinite)) {
      node_ptr cube = parse(finite_cube(states[frame], states[frame + 1]));
      ASSERT_NE(cube, nullptr);
      bool holds = false;
      ASSERT_FALSE(fails([&] { holds = bdd_value(e, cube); })) << g.text << "\n" << err();
      EXPECT_EQ(holds, g.val.b) << g.text;
      ++by_bdd;
    }
    ++checked;
  }
  EXPECT_EQ(checked, rounds);
  // Guards against a filter or generator change that would silently leave the second opinion
  // unused.
  EXPECT_GT(by_bdd, 0);
  RecordProperty("reshaped_round_trips", reshaped);
}

INSTANTIATE_TEST_SUITE_P(NativeWords, ValuesTest, ::testing::Values(true, false));

TEST_P(ValuesTest, ShiftAmountsWiderThanTheWord)
{
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  build(kModel);
  if (!GetParam()) unset_zolv_native_word_support(fw.opts());
  ZolvEnc_ptr enc = encoder();
  struct Case {
    const char *expr;
    int amount;
    // The raw bits of the result, also for signed words. For u[3:2] = 10, which is -2, a shift by
    // one gives -1 and a shift by two stays there, both written as 3.
    uint64_t value;
  } cases[] = {
      // Amounts up to the width: beyond it the framework reports an error.
      {"(u[1:0] << v)", 0, 3}, {"(u[1:0] << v)", 1, 2}, {"(u[1:0] << v)", 2, 0},
      {"(u[2:1] >> v)", 1, 0}, {"(u[2:1] >> v)", 0, 1}, {"(signed(u[2:1]) >> v)", 1, 0},
      {"(signed(u[3:2]) >> v)", 2, 3}, {"(signed(u[3:2]) >> v)", 1, 3}, {"(signed(u[3:2]) >> v)", 0, 2},
  };
  for (const Case &c : cases) {
    // u = 0ud4_11: u[1:0] = 3, u[2:1] = 1, u[3:2] = 2 (signed -2).
    const std::string assign = "u = 0ud4_11 & v = 0ud4_" + std::to_string(c.amount);
    // The assignment is asserted as a0 and q is read, as in the random test, but over the untimed
    // variables.
    std::string script = script_of(enc, {parse(assign), parse(c.expr)}, {"a0", "q"});
    script += "(assert a0)\n(check-sat)\n(get-value (q))\n";
    const std::string answer = run_z3(script);
    ASSERT_EQ(answer.rfind("sat\n", 0), 0u) << c.expr << "\n" << answer;
    // UW serves for the signed cases as well, because the canonical form of a word leaves out the
    // sign.
    EXPECT_EQ(canonical_value(answer.substr(4), UW), "w" + std::to_string(c.value))
        << c.expr << " by " << c.amount << "\n" << answer;
  }
}

}  // namespace
}  // namespace qorvy_test
