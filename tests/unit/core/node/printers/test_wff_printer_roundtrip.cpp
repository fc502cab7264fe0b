// The model-language printers against the model reader: random expressions
// of every operator, nesting and mode are written with explicit
// parentheses, read, printed, and read again; the two trees must be the
// same shared node and the printed text stable. The indenting printer is
// held to the same, with its conditionals laid out as case expressions.
#include "../node_env.h"

#include <functional>
#include <random>
#include <string>
#include <unordered_map>

#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/parser/parser.h"
#include "core/node/node_errors.h"

namespace qorvy_test {
namespace {

// Generates expressions of the model language as text, reads them, prints them with the plain and
// the indenting printer, and requires each printed text to read back as the same tree. The fixture
// does the reading, printing and comparing; ExprGen writes the text, one entry point per mode,
// with a flag telling whether next() may appear. Trees go through canon before they are compared,
// since some differences cannot survive printing; after that, equal trees are one shared node and
// a pointer comparison is enough. A second test runs fixed texts through the same check.
class WffRoundTrip : public NodeEnv {
 protected:
  void SetUp() override
  {
    NodeEnv::SetUp();
    cinit_preprocessors_init(env);
    Cmd_Init(env);
    Parser_Init(env);
    // A syntax error fails the parse instead of ending the process.
    unset_batch(opts);
  }
  void TearDown() override
  {
    // Undoes the set-up from last to first, the base environment at the end.
    Parser_Quit(env);
    Cmd_End(env);
    cinit_preprocessors_quit(env);
    NodeEnv::TearDown();
  }

 public:
  // The expression of a text read with a command prefix, as shared nodes
  // whose case failures carry no line; null when the text is refused.
  node_ptr read(const char *prefix, const std::string &text)
  {
    const char *argv[2] = {nullptr, text.c_str()};
    node_ptr tree = nullptr;
    int rc = 1;
    if (!ErrorMgr_protect(errmgr, [&] {
          rc = Parser_ReadCmdFromString(env, 2, argv, prefix, ";\n", &tree);
        }))
      return nullptr;
    if (rc != 0 || tree == nullptr) return nullptr;
    MasterNormalizer_ptr norm =
        (MasterNormalizer_ptr)TamrixEnv_get_value(env, ENV_NODE_NORMALIZER);
    // car and cdr take off the command wrapped round the expression; normalizing gives the shared
    // nodes that pointer comparison relies on.
    return MasterNormalizer_normalize_node(norm, cdr(car(tree)));
  }

  // The tree up to what the printed text cannot carry: the line of a case
  // failure (where the reader stood) and the literal a word constant was
  // written as (constants of one literal are one object, and the printer
  // writes the value in the chosen base). With ite_as_case, c ? t : e as
  // the case expression the indenting printer writes for it.
  node_ptr canon(node_ptr n, bool ite_as_case)
  {
    if (n == nullptr) return nullptr;
    switch (node_get_type(n)) {
    case FAILURE:
      return node(FAILURE, car(n), NODE_FROM_INT(0));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      WordNumber_ptr w = WORD_NUMBER(car(n));
      // Builds the constant anew from value and width alone: 0uh8_F0 and 0ub8_11110000 both become
      // value 240, width 8. The node type still tells signed from unsigned.
      return node(node_get_type(n),
                  NODE_PTR(WordNumberMgr_integer_to_word_number(
                      words(), WordNumber_get_unsigned_value(w), WordNumber_get_width(w))));
    }
    // Leaves hold no child nodes, so the default's walk down car and cdr must not reach them.
    case ATOM: case NUMBER: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return n;
    case IFTHENELSE:
      if (ite_as_case) {
        // The branches go on into a case or conditional that follows.
        node_ptr cond = canon(car(car(n)), true);
        node_ptr then = canon(cdr(car(n)), true);
        node_ptr rest = cdr(n);
        // An else part that is itself a case or conditional supplies the remaining branches;
        // anything else becomes a final TRUE branch closed by the failure. So a ? b : (c ? d : e)
        // turns into a : b, c : d, TRUE : e, failure.
        const bool chain = rest != nullptr &&
                           (node_get_type(rest) == CASE || node_get_type(rest) == IFTHENELSE);
        node_ptr tail = chain ? canon(rest, true)
                              : node(CASE, node(COLON, node(TRUE, nullptr), canon(rest, true)),
                                     failure());
        return node(CASE, node(COLON, cond, then), tail);
      }
      [[fallthrough]];
    default:
      return node(node_get_type(n), canon(car(n), ite_as_case), canon(cdr(n), ite_as_case));
    }
  }

  node_ptr failure()
  {
    node_ptr f = ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                       FAILURE_CASE_NOT_EXHAUSTIVE, 0);
    return node(FAILURE, car(f), NODE_FROM_INT(0));
  }

  std::string print(node_ptr n, const char *key = ENV_WFF_PRINTER)
  {
    char *text = sprint_node(printer(key), n);
    // A null result is turned into visible text, as std::string cannot be built from null; the
    // copy is made before the buffer is freed.
    std::string s = text != nullptr ? text : "<print failed>";
    free(text);
    return s;
  }

  // Reads, prints, reads again and prints again with both printers.
  void expect_round_trip(const char *prefix, const std::string &source)
  {
    SCOPED_TRACE(source);
    node_ptr first = read(prefix, source);
    ASSERT_NE(first, nullptr) << "source refused: " << err();

    const std::string printed = print(first);
    node_ptr second = read(prefix, printed);
    ASSERT_NE(second, nullptr) << "printed text refused: " << printed << "\n" << err();
    // With false, a conditional and a case stay different trees, so the plain printer cannot swap
    // one for the other unnoticed.
    EXPECT_EQ(canon(second, false), canon(first, false)) << "printed: " << printed << "\nreads as: "
                             << print(second, ENV_SEXP_PRINTER) << "\ninstead of: "
                             << print(first, ENV_SEXP_PRINTER);
    EXPECT_EQ(print(second), printed);

    const std::string indented = print(first, ENV_IWFF_PRINTER);
    node_ptr third = read(prefix, indented);
    ASSERT_NE(third, nullptr) << "indented text refused: " << indented << "\n" << err();
    // True on both sides, since the indented text holds case expressions where the source had c ?
    // t : e.
    EXPECT_EQ(canon(third, true), canon(first, true)) << "indented: " << indented;
  }
};

// Random expressions of the model language, every operand in parentheses
// so that the text says the tree without relying on precedence.
class ExprGen {
 public:
  explicit ExprGen(unsigned seed, bool sign_bit_words) : rng_(seed), sign_bit_words_(sign_bit_words) {}

  // Each entry point sets the next() flag itself, so one generator can serve the modes in turn.
  std::string simple(int d) { next_ok_ = false; return boolean(d); }
  std::string next(int d) { next_ok_ = true; return boolean(d); }
  std::string ctl(int d)
  {
    next_ok_ = false;
    if (d <= 0) return boolean(2);
    switch (pick(16)) {
    case 0: return "EX " + p(ctl(d - 1));
    case 1: return "AX " + p(ctl(d - 1));
    case 2: return "EF " + p(ctl(d - 1));
    case 3: return "AF " + p(ctl(d - 1));
    case 4: return "EG " + p(ctl(d - 1));
    case 5: return "AG " + p(ctl(d - 1));
    case 6: return "A [" + p(ctl(d - 1)) + " U " + p(ctl(d - 1)) + "]";
    case 7: return "E [" + p(ctl(d - 1)) + " U " + p(ctl(d - 1)) + "]";
    case 8: return std::string(pick(2) ? "A" : "E") + " [" + p(ctl(d - 1)) + " BU " + range() + " " +
                   p(ctl(d - 1)) + "]";
    case 9: {
      static const char *const ops[] = {"EBF ", "ABF ", "EBG ", "ABG "};
      return ops[pick(4)] + range() + " " + p(ctl(d - 1));
    }
    case 10: return "!" + p(ctl(d - 1));
    // No parentheses stand round the operand here, so the reader's own binding of "!" to a prefix
    // formula is tested.
    case 11: return "!" + ctl_prefix(d - 1);  // "!" before a prefix formula
    default: {
      static const char *const ops[] = {" & ", " | ", " -> ", " <-> ", " xor ", " xnor "};
      return p(ctl(d - 1)) + ops[pick(6)] + p(ctl(d - 1));
    }
    }
  }
  std::string ltl(int d)
  {
    next_ok_ = true;
    if (d <= 0) return boolean(2);
    switch (pick(14)) {
    case 0: {
      static const char *const ops[] = {"X ", "Y ", "Z ", "G ", "H ", "F ", "O "};
      return ops[pick(7)] + p(ltl(d - 1));
    }
    case 1: {
      static const char *const ops[] = {"G ", "H ", "F ", "O "};
      const int low = pick(4);
      // Bounds start at 0 or above here, and the second is at most 3 above the first, so they are
      // never reversed.
      return std::string(ops[pick(4)]) + "[" + std::to_string(low) + ", " +
             std::to_string(low + pick(4)) + "] " + p(ltl(d - 1));
    }
    case 2: {
      static const char *const ops[] = {" U ", " S ", " V ", " T "};
      return p(ltl(d - 1)) + ops[pick(4)] + p(ltl(d - 1));
    }
    case 3: return "!" + p(ltl(d - 1));
    case 4: return "!G [1, 2] " + p(ltl(d - 1));
    case 5: return "!X " + p(ltl(d - 1));
    default: {
      static const char *const ops[] = {" & ", " | ", " -> ", " <-> ", " xor ", " xnor "};
      return p(ltl(d - 1)) + ops[pick(6)] + p(ltl(d - 1));
    }
    }
  }

 private:
  int pick(int n) { return (int)(rng_() % (unsigned)n); }
  static std::string p(const std::string &s) { return "(" + s + ")"; }
  std::string number() { return std::to_string(pick(12)); }
  std::string signed_number()
  {
    const int v = pick(9) - 4;
    return std::to_string(v);
  }
  std::string range()
  {
    // Low runs from -4 to 4 and high is up to 4 above it: draws of 1 and 3 give -3..0.
    const int low = pick(9) - 4;
    return std::to_string(low) + ".." + std::to_string(low + pick(5));
  }

  std::string ctl_prefix(int d)
  {
    static const char *const ops[] = {"EX ", "AX ", "EF ", "AF ", "EG ", "AG "};
    if (pick(3) == 0) return "A [" + p(ctl(d)) + " U " + p(ctl(d)) + "]";
    return ops[pick(6)] + p(ctl(d));
  }

  std::string name()
  {
    switch (pick(6)) {
    case 0: return "b0";
    case 1: return "b1";
    case 2: return "m.b";
    case 3: return "self.b";
    case 4: return "ba[" + std::to_string(pick(3)) + "]";
    default: return "m.ba[i0].x";
    }
  }

  std::string boolean(int d)
  {
    // d can arrive as -1 because some branches lower it by two, hence the test for zero or below.
    if (d <= 0) {
      switch (pick(4)) {
      case 0: return pick(2) ? "TRUE" : "FALSE";
      default: return name();
      }
    }
    switch (pick(20)) {
    case 0: return "!" + p(boolean(d - 1));
    case 1: case 2: {
      static const char *const ops[] = {" & ", " | ", " xor ", " xnor ", " -> ", " <-> "};
      return p(boolean(d - 1)) + ops[pick(6)] + p(boolean(d - 1));
    }
    case 3: case 4: {
      static const char *const ops[] = {" = ", " != ", " < ", " > ", " <= ", " >= "};
      return p(integer(d - 1)) + ops[pick(6)] + p(integer(d - 1));
    }
    case 5: {
      static const char *const ops[] = {" = ", " != ", " < ", " >= "};
      return p(word(d - 1)) + ops[pick(4)] + p(word(d - 1));
    }
    case 6: return p(integer(d - 1)) + " in " + p(set(d - 1));
    case 7: return "case " + p(boolean(d - 1)) + " : " + p(boolean(d - 1)) + "; " + p(boolean(d - 1)) +
                   " : " + p(boolean(d - 1)) + "; esac";
    case 8: return p(boolean(d - 1)) + " ? " + p(boolean(d - 1)) + " : " + p(boolean(d - 1));
    case 9: return "bool(" + word(d - 1) + ")";
    case 10:
      if (next_ok_) {
        // next() may not hold another next(), so the flag is off while the operand is written. The
        // text is stored first, since the flag must come back on before returning.
        next_ok_ = false;
        std::string e = "next(" + boolean(d - 1) + ")";
        next_ok_ = true;
        return e;
      }
      return name();
    case 11: return "g(" + integer(d - 1) + ", " + boolean(d - 1) + ", " + word(d - 1) + ")";
    // A one-bit select compared with a one-bit constant makes a boolean out of a word.
    case 12: return p(word(d - 1)) + "[0:0] = 0ub1_1";
    default: return boolean(d - 1 - pick(2));
    }
  }

  std::string integer(int d)
  {
    if (d <= 0) {
      switch (pick(9)) {
      case 0: case 1: return number();
      case 2: return "i0";
      case 3: return "i1";
      case 4: return "m.i";
      case 5: return "1.5";
      case 6: return "f'1/2";
      case 7: return "2e3";
      default: return "ia[" + number() + "]";
      }
    }
    switch (pick(16)) {
    case 0: return "-" + p(integer(d - 1));
    case 1: case 2: case 3: {
      static const char *const ops[] = {" + ", " - ", " * ", " / ", " mod "};
      return p(integer(d - 1)) + ops[pick(5)] + p(integer(d - 1));
    }
    // Ends in a TRUE branch, the shape canon also gives to a conditional.
    case 4: return "case " + p(boolean(d - 1)) + " : " + p(integer(d - 1)) + "; TRUE : " +
                   p(integer(d - 1)) + "; esac";
    case 5: return p(boolean(d - 1)) + " ? " + p(integer(d - 1)) + " : " + p(integer(d - 1));
    case 6: return "toint(" + word(d - 1) + ")";
    case 7: return "sizeof(" + word(d - 1) + ")";
    case 8: return "count(" + boolean(d - 1) + ", " + boolean(d - 1) + ")";
    case 9: return "h(" + integer(d - 1) + ")";
    case 10: return "floor(" + integer(d - 1) + ")";
    // The index applies to the whole parenthesised operand, so (-x)[1] must not come out as -x[1].
    case 11: return p(integer(d - 1)) + "[" + integer(d - 1) + "]";
    case 12: return "ia[" + integer(d - 1) + "]";
    default: return integer(d - 1 - pick(2));
    }
  }

  std::string word_constant()
  {
    // The default comes last and is out of reach when sign-bit words are off. 0sb8_11110000 is -16
    // as a signed value, the kind that decimal output writes as a negation.
    switch (pick(sign_bit_words_ ? 6 : 5)) {
    case 0: return "0ub8_101";
    case 1: return "0uh8_F0";
    case 2: return "0sd8_5";
    case 3: return "0ud4_9";
    case 4: return "0sb4_0110";
    default: return "0sb8_11110000";  // sign bit set
    }
  }

  // Operands of different widths are mixed freely and selects may run from low to high: read just
  // parses and normalizes the text, so it need not be well typed.
  std::string word(int d)
  {
    if (d <= 0) {
      switch (pick(4)) {
      case 0: case 1: return word_constant();
      case 2: return "w0";
      default: return "m.w";
      }
    }
    switch (pick(22)) {
    case 0: return p(word(d - 1)) + " :: " + p(word(d - 1));
    case 1: return p(word(d - 1)) + "[" + number() + " : " + number() + "]";
    case 2: {
      static const char *const ops[] = {" << ", " >> "};
      return p(word(d - 1)) + ops[pick(2)] + p(integer(d - 1));
    }
    case 3: case 4: {
      static const char *const ops[] = {" + ", " - ", " * ", " / ", " mod "};
      return p(word(d - 1)) + ops[pick(5)] + p(word(d - 1));
    }
    case 5: return "unsigned word[" + number() + "](" + integer(d - 1) + ")";
    case 6: return "signed word[" + number() + "](" + integer(d - 1) + ")";
    case 7: return "signed(" + word(d - 1) + ")";
    case 8: return "unsigned(" + word(d - 1) + ")";
    case 9: return "extend(" + word(d - 1) + ", " + integer(d - 1) + ")";
    case 10: return "resize(" + word(d - 1) + ", " + integer(d - 1) + ")";
    case 11: return "uwconst(" + integer(d - 1) + ", " + p(integer(d - 1)) + ")";
    case 12: return "swconst(" + integer(d - 1) + ", " + number() + ")";
    case 13: return "word1(" + boolean(d - 1) + ")";
    case 14: return "READ(" + array(d - 1) + ", " + word(d - 1) + ")";
    case 15: return "-" + p(word(d - 1));
    case 16: return p(boolean(d - 1)) + " ? " + p(word(d - 1)) + " : " + p(word(d - 1));
    default: return word(d - 1 - pick(2));
    }
  }

  // There is no depth test: one draw in three nests another array in a WRITE, so the nesting ends
  // by chance, while the words inside shrink with d.
  std::string array(int d)
  {
    switch (pick(3)) {
    case 0: return "wa";
    case 1: return "WRITE(" + array(d - 1) + ", " + word(d - 1) + ", " + word(d - 1) + ")";
    default: return "CONSTARRAY(typeof(wa), " + word(d - 1) + ")";
    }
  }

  // Also without a depth test. One draw in four is a union of two more sets, half a new set per
  // call on average, so the nesting dies out.
  std::string set(int d)
  {
    switch (pick(4)) {
    case 0: return range();
    case 1: return "{" + integer(d - 1) + ", " + p(integer(d - 1)) + ", " + signed_number() + "}";
    case 2: return p(set(d - 1)) + " union " + p(set(d - 1));
    default: return "{" + range() + ", " + number() + "}";
    }
  }

  std::mt19937 rng_;
  // Off for decimal output, where such constants read back as another tree.
  bool sign_bit_words_;
  // Whether next() may be written at this point; boolean reads it and clears it inside an operand
  // of next().
  bool next_ok_ = false;
};

TEST_F(WffRoundTrip, RandomExpressionsInEveryModeAndWordFormat)
{
  // Signed words with their sign bit set print as a negated magnitude in
  // decimal, which reads back as that negation: same value, another tree.
  const struct {
    const char *format;
    bool sign_bit_words;
  } formats[] = {{"10", false}, {"16", true}, {"2", true}, {"8", true}};
  // Runs on across the formats: 4 times 150 rounds use seeds 1 to 600, so each round has its own
  // seed.
  unsigned seed = 1;
  for (const auto &f : formats) {
    SCOPED_TRACE(f.format);
    set_output_word_format(opts, std::atoi(f.format));
    for (int round = 0; round < 150; ++round) {
      ExprGen gen(seed++, f.sign_bit_words);
      // Cycles through 1 to 5: round 0 gives 1, round 4 gives 5, round 5 gives 1 again.
      const int d = 1 + round % 5;
      // The four calls share one random stream, so adding or moving one changes the expressions of
      // those after it.
      expect_round_trip("SIMPWFF ", gen.simple(d));
      expect_round_trip("NEXTWFF ", gen.next(d));
      expect_round_trip("CTLWFF ", gen.ctl(d));
      expect_round_trip("LTLWFF ", gen.ltl(d));
      // The assertions in expect_round_trip leave just that function; this check ends the test
      // after the first round with a failure.
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
}

// Texts that printed as another expression or as something the reader
// refuses: each must read back to itself.
TEST_F(WffRoundTrip, FormsThatOnceChangedTheirMeaning)
{
  // Printed text is compared to the letter, spaces included. It may differ from the source where
  // the tree is the same: signed word[8](i) prints as signed(unsigned word[8](i)), which must read
  // back to that one tree. The generator writes no COMPWFF forms, so this table covers them.
  const struct {
    const char *prefix;
    const char *source;
    const char *printed;
  } cases[] = {
      {"SIMPWFF ", "a mod (b * c) = 0", "a mod (b * c) = 0"},
      {"SIMPWFF ", "(a mod b) * c = 0", "(a mod b) * c = 0"},
      {"SIMPWFF ", "a * (b mod c) = a / (b * c)", "a * (b mod c) = a / (b * c)"},
      {"SIMPWFF ", "f(a, b, c)", "f(a, b, c)"},
      {"SIMPWFF ", "-(f(a))", "-(f(a))"},
      {"SIMPWFF ", "!(f(a))", "!(f(a))"},
      {"SIMPWFF ", "(-x)[1] = 0", "(-x)[1] = 0"},
      {"SIMPWFF ", "(a + b)[i] = 0", "(a + b)[i] = 0"},
      {"SIMPWFF ", "(f(a))[1] = 0", "(f(a))[1] = 0"},
      {"SIMPWFF ", "unsigned word[8](i) = w", "unsigned word[8](i) = w"},
      {"SIMPWFF ", "signed word[8](i) = w", "signed(unsigned word[8](i)) = w"},
      {"SIMPWFF ", "uwconst(i, (a < b)) = w", "uwconst(i, (a < b)) = w"},
      {"LTLWFF ", "!G [1, 2] p", "! G [1,2] p"},
      {"CTLWFF ", "!A [p U q]", "!A [ p U q ] "},
      {"CTLWFF ", "!E [p BU 1..2 q]", "!E [ p BU 1..2 q ] "},
      {"COMPWFF ", "MIN [p, q]", "MIN [ p , q ] "},
      {"COMPWFF ", "MAX [!EF p, p & q]", "MAX [ !(EF p) , (p & q) ] "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.source);
    node_ptr tree = read(c.prefix, c.source);
    ASSERT_NE(tree, nullptr) << err();
    EXPECT_EQ(print(tree), c.printed);
    expect_round_trip(c.prefix, c.source);
  }
}

}  // namespace
}  // namespace qorvy_test
