// PSL printer against the PSL reader: a property is read, printed, read
// again, and the two trees must be the same shared node; the printed text
// must also be stable when printed once more.
#include "../node_env.h"

#include <functional>
#include <random>
#include <string>

#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/parser/parser.h"

namespace qorvy_test {
namespace {

// Sends PSL text through reader, printer and reader again, and compares the two trees by pointer,
// which suffices because equal nodes are shared. The fixture adds the command and parser layers to
// the node environment and gives the tests one check, expect_round_trip, built from read and
// property_text. Tables of fixed cases cover sequences, repetitions, compounds and replicators,
// then a seeded generator writes random properties as text and puts them through the same check.
// The last test starts from trees built by hand and asks just for the expected text and that it
// can be read.
class PslRoundTrip : public NodeEnv {
 protected:
  void SetUp() override
  {
    // The base environment comes first because the later calls take its env; tear-down runs in the
    // reverse order.
    NodeEnv::SetUp();
    cinit_preprocessors_init(env);
    Cmd_Init(env);
    Parser_Init(env);
    // A syntax error fails the parse instead of ending the process.
    unset_batch(opts);
  }
  void TearDown() override
  {
    Parser_Quit(env);
    Cmd_End(env);
    cinit_preprocessors_quit(env);
    NodeEnv::TearDown();
  }

 public:
  // The tree of a property read with the string entry point; null when the
  // text is refused.
  node_ptr read(const std::string &text)
  {
    const char *argv[1] = {text.c_str()};
    node_ptr tree = nullptr;
    // Refusal shows in two ways, a raised error or a nonzero code; both end as null.
    int rc = -1;
    if (!ErrorMgr_protect(errmgr, [&] { rc = Parser_read_psl_from_string(env, 1, argv, &tree); })) {
      return nullptr;
    }
    return rc == 0 ? tree : nullptr;
  }

  // A bare sequence is not a property; it is read back under "sequence".
  std::string property_text(node_ptr tree)
  {
    const int t = node_get_type(tree);
    // Relies on the sequence node types lying in one run of numbers from block to repeat: a
    // sequence type outside that range would get no prefix and be read back as a plain property.
    const bool sere = t >= PSL_SERE_BLOCK && t <= PSL_SERE_REPEAT;
    return (sere ? "sequence " : "") + text(tree);
  }

  // The tree as an s-expression, for failure messages only.
  std::string sexp(node_ptr n)
  {
    if (n == nullptr) return "nil";
    // Leaves must be caught before the default, which follows car and cdr as child nodes; a leaf
    // keeps a string, a number or a constant there instead.
    switch (node_get_type(n)) {
    case ATOM: return UStringMgr_get_string_text((string_ptr)car(n));
    case NUMBER: return std::to_string(node_get_int(n));
    case FAILURE: return "FAILURE";
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_REAL: return "const";
    default:
      return "(" + std::to_string(node_get_type(n)) + " " + sexp(car(n)) + " " + sexp(cdr(n)) +
             ")";
    }
  }

  // Checks one text; a null printed text skips the comparison with a fixed form. The ASSERT lines
  // leave just this function, so a caller's loop goes on to its next case unless it asks
  // HasFailure.
  void expect_round_trip(const char *source, const char *printed)
  {
    SCOPED_TRACE(source);
    node_ptr first = read(source);
    ASSERT_NE(first, nullptr) << err();
    const std::string once = property_text(first);
    if (printed != nullptr) {
      EXPECT_EQ(once, printed);
    }
    node_ptr second = read(once);
    ASSERT_NE(second, nullptr) << "printed text refused: " << once << "\n" << err();
    EXPECT_EQ(first, second) << "printed: " << once << "\nread:    " << sexp(first)
                             << "\nreread:  " << sexp(second);
    EXPECT_EQ(property_text(second), once);
  }
};

struct Case {
  const char *source;
  const char *printed;  // null: only the round trip is checked
};

TEST_F(PslRoundTrip, Sequences)
{
  // Braces are part of the tree: {{a; b}; c} and {a; {b; c}} must come back as written, and {{a}}
  // must keep both pairs.
  const Case cases[] = {
      {"always {a}", "always {a}"},
      {"always {a; b; c}", "always {a; b; c}"},
      {"always {a; b[*]; c}", "always {a; b[*]; c}"},
      {"always {{a; b}; c}", "always {{a; b}; c}"},
      {"always {a; {b; c}}", "always {a; {b; c}}"},
      {"always {{a}}", "always {{a}}"},
      {"always {{a; b}}", "always {{a; b}}"},
      {"always {{{a}}; b}", "always {{{a}}; b}"},
      {"sequence {a; b}", "sequence {a; b}"},
      {"never {a; b}", nullptr},
      {"eventually! {a[*]; b}", nullptr},
      {"always {a | b [*2]; c}", nullptr},
      {"always {a & b; c -> d}", nullptr},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

TEST_F(PslRoundTrip, Repetitions)
{
  // Covers a repetition with no operand ([*] alone), one stacked on another ([*2][*3]), and counts
  // that are a name or an open range.
  const Case cases[] = {
      {"always {a[*2]}", "always {a[*2]}"},
      {"always {a[*1:3]}", "always {a[*1:3]}"},
      {"always {a[*]}", "always {a[*]}"},
      {"always {[*]}", "always {[*]}"},
      {"always {[*4]; a}", "always {[*4]; a}"},
      {"always {a[+]}", "always {a[+]}"},
      {"always {a; [+]}", "always {a; [+]}"},
      {"always {a[=2]}", "always {a[=2]}"},
      {"always {a[=1:3]}", "always {a[=1:3]}"},
      {"always {a[->]}", "always {a[->]}"},
      {"always {a[->2]; b}", "always {a[->2]; b}"},
      {"always {a[*2][*3]}", "always {a[*2][*3]}"},
      {"always {a[=2][+]}", "always {a[=2][+]}"},
      {"always {{a; b}[*]}", "always {{a; b}[*]}"},
      {"always {{a}[*2]}", "always {{a}[*2]}"},
      {"always {a[*n]}", "always {a[*n]}"},
      {"always {a[*0:inf]}", "always {a[*0:inf]}"},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

TEST_F(PslRoundTrip, FusionAndCompounds)
{
  const Case cases[] = {
      {"always {{a} : {b}}", "always {{a} : {b}}"},
      {"always {{a} && {b}}", "always {{a} && {b}}"},
      {"always {{a} & {b}}", "always {{a} & {b}}"},
      {"always {{a} | {b}}", "always {{a} | {b}}"},
      {"always {{a} : {b}[*2]}", "always {{a} : {b}[*2]}"},
      {"always {{a} : {b}; c}", "always {{a} : {b}; c}"},
      {"always {c; {a} && {b}}", "always {c; {a} && {b}}"},
      {"always {{{a} : {b}} : {c}}", "always {{{a} : {b}} : {c}}"},
      {"always {{a; b} & {c[*]}}", "always {{a; b} & {c[*]}}"},
      {"always {{{a}} | {b}}", "always {{{a}} | {b}}"},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

TEST_F(PslRoundTrip, SequencesInsideProperties)
{
  const Case cases[] = {
      {"{a; b} |-> {c; d}", nullptr},
      {"{a[*]} |=> {b}!", nullptr},
      {"{{a}} |-> {b}", nullptr},
      {"within ({a; b}, c) {d[*]}", nullptr},
      {"within! (a, c) {d; e}", nullptr},
      {"whilenot (c) {a; b}", nullptr},
      {"always ({a; b} |-> {c})", nullptr},
      {"{a; b}(c)", "({a; b}(c))"},
      {"{a[*]}(G c)", nullptr},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

TEST_F(PslRoundTrip, Replicators)
{
  // Value order is what these rows guard: the reader stores {1, 2, 3} last value first, and the
  // printer has to turn it round again. A range such as 1:3 counts as one value of the list.
  const Case cases[] = {
      {"forall i in {1, 2, 3} : p", "( forall i in {1, 2, 3} : p )"},
      {"forany i in {1:3, 5} : p", "( forany i in {1:3, 5} : p )"},
      {"forall i in {7} : p", "( forall i in {7} : p )"},
      {"forall i in {a, b.c, d} : p", "( forall i in {a, b.c, d} : p )"},
      {"forall i in boolean : p", "( forall i in boolean : p )"},
      {"forall i [0:3] in boolean : p", "( forall i [0:3] in boolean : p )"},
      {"forall i in {0, 1} : always {a; i}", nullptr},
      {"forall i in {1, 2} : forany j in {3, 4} : p", nullptr},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

// Random PSL properties of every operator class, written with explicit
// parentheses and braces: each must survive the round trip.
class PslGen {
 public:
  explicit PslGen(unsigned seed) : rng_(seed) {}

  // A whole property: the branching operators stand only at the top.
  std::string top(int d) { return pick(8) == 0 ? obe(d) : property(d); }

  // A property; operand says whether an operator of expressions stands
  // above it. G, F and the branching operators are nodes of the model
  // language, written by its printer with its precedences, which PSL does
  // not share: they are generated only where no such operator is above.
  std::string property(int d, bool operand = false, bool no_case = false)
  {
    // Nested calls get a smaller d, so the recursion ends here, at a boolean of at most one
    // operator level.
    if (d <= 0) return boolean(1, no_case);
    // Eighteen of the 24 draws have a case; the other six, with case 14, give a plain boolean,
    // which keeps the texts from growing too fast.
    switch (pick(24)) {
    case 0: {
      static const char *const ops[] = {"X ", "X! ", "always ", "never ", "next ",
                                        "next! ", "eventually! ", "F ", "G "};
      // F and G stand last in the table, so a draw from the first seven leaves them out below an
      // operator. The operand is built with the flag off again: just the nearest operator counts.
      return ops[pick(operand ? 7 : 9)] + p(property(d - 1));
    }
    case 1: case 2: {
      static const char *const ops[] = {" until ", " until! ", " until_ ", " until!_ ",
                                        " before ", " before! ", " before_ ", " before!_ ",
                                        " -> ", " <-> "};
      return p(property(d - 1, true)) + ops[pick(10)] + p(property(d - 1, true));
    }
    case 3: return p(property(d - 1, true)) + " abort " + p(boolean(d - 1));
    case 4: return "[" + p(property(d - 1, true)) + " W " + p(property(d - 1, true)) + "]";
    case 5: {
      static const char *const ops[] = {"X", "X!", "next", "next!"};
      return std::string(ops[pick(4)]) + " [" + number() + "] (" + property(d - 1) + ")";
    }
    case 6: {
      static const char *const ops[] = {"next_a", "next_a!", "next_e", "next_e!"};
      // The upper bound is low plus 0 to 2, so a range is never reversed: low 2 and a draw of 1
      // give [2:3].
      const int low = pick(3);
      return std::string(ops[pick(4)]) + " [" + std::to_string(low) + ":" +
             std::to_string(low + pick(3)) + "] (" + property(d - 1) + ")";
    }
    case 7: {
      static const char *const ops[] = {"next_event", "next_event!"};
      if (pick(2)) return std::string(ops[pick(2)]) + " (" + boolean(d - 1) + ") (" + property(d - 1) + ")";
      // Occurrences are counted from 1 here, unlike the plain next forms, whose number may be 0.
      return std::string(ops[pick(2)]) + " (" + boolean(d - 1) + ") [" + std::to_string(1 + pick(3)) +
             "] (" + property(d - 1) + ")";
    }
    case 8: {
      static const char *const ops[] = {"next_event_a", "next_event_a!", "next_event_e", "next_event_e!"};
      const int low = 1 + pick(3);
      return std::string(ops[pick(4)]) + " (" + boolean(d - 1) + ") [" + std::to_string(low) + ":" +
             std::to_string(low + pick(3)) + "] (" + property(d - 1) + ")";
    }
    case 9: return braced(d - 1) + (pick(2) ? " |-> " : " |=> ") + braced(d - 1) + (pick(2) ? "!" : "");
    case 10: return braced(d - 1) + " (" + property(d - 1) + ")";
    case 11: {
      static const char *const ops[] = {"always ", "never ", "eventually! "};
      return ops[pick(3)] + braced(d - 1);
    }
    case 12: {
      static const char *const ops[] = {"within", "within!", "within_", "within!_"};
      // The start, a sequence, may be written as a bare boolean.
      std::string start = braced(d - 1);
      // A bare boolean does not pass through braced, so the flag that keeps xnor out is set by
      // hand. Plain false restores it, since no property is generated inside a sequence.
      if (pick(2)) {
        in_sere_ = true;
        start = boolean(d - 1);
        in_sere_ = false;
      }
      return std::string(ops[pick(4)]) + " (" + start + ", " + boolean(d - 1) + ") " + braced(d - 1);
    }
    case 13: {
      static const char *const ops[] = {"whilenot", "whilenot!", "whilenot_", "whilenot!_"};
      return std::string(ops[pick(4)]) + " (" + boolean(d - 1) + ") " + braced(d - 1);
    }
    case 14: return boolean(d, no_case);
    case 15: return std::string(pick(2) ? "forall" : "forany") + " k in {" + number() + ", " + number() +
                    "} : " + p(property(d - 1));
    // Both flags go down: no G or F, and no bare case, directly under the "!". Only the branches
    // that hand over to boolean use no_case; elsewhere another operator comes between.
    case 16: return "!" + p(property(d - 1, true, true));
    case 17: return p(property(d - 1, true)) + (pick(2) ? " & " : " | ") + p(property(d - 1, true));
    default: return boolean(d, no_case);
    }
  }

 private:
  int pick(int n) { return (int)(rng_() % (unsigned)n); }
  static std::string p(const std::string &s) { return "(" + s + ")"; }
  std::string number() { return std::to_string(pick(6)); }

  // Branching formulas nest among themselves and end in booleans; they never contain a PSL
  // property, and no property contains them.
  std::string obe(int d)
  {
    if (d <= 0) return boolean(1);
    switch (pick(4)) {
    case 0: {
      static const char *const ops[] = {"AX ", "AG ", "AF ", "EX ", "EG ", "EF "};
      return ops[pick(6)] + p(obe(d - 1));
    }
    case 1: return std::string(pick(2) ? "A" : "E") + " [" + p(obe(d - 1)) + " U " + p(obe(d - 1)) + "]";
    default: return boolean(d);
    }
  }

  // no_case: the operand of "!", which PSL takes only as a primary, while
  // the model-language printer writes a negated case without parentheses.
  std::string boolean(int d, bool no_case = false)
  {
    if (d <= 0) {
      static const char *const leaves[] = {"a", "b", "m.c", "v[1]", "TRUE", "FALSE"};
      return leaves[pick(6)];
    }
    switch (pick(10)) {
    case 0: return "!" + p(boolean(d - 1, true));
    case 1: case 2: {
      // xnor is no propositional operator to PSL: not inside sequences.
      static const char *const ops[] = {" & ", " | ", " xor ", " -> ", " <-> ", " && ", " || ", " xnor "};
      // xnor is last of the eight, so drawing from seven inside a sequence leaves it out.
      return p(boolean(d - 1)) + ops[pick(in_sere_ ? 7 : 8)] + p(boolean(d - 1));
    }
    case 3: case 4: {
      static const char *const ops[] = {" = ", " != ", " < ", " <= ", " > ", " >= ", " == "};
      return p(numeric(d - 1)) + ops[pick(7)] + p(numeric(d - 1));
    }
    case 5: return p(boolean(d - 1)) + " ? " + p(boolean(d - 1)) + " : " + p(boolean(d - 1));
    case 6:
      // Another boolean takes the place of the case, with the flag still set because its text ends
      // up directly under the same "!".
      if (no_case) return boolean(d - 1, true);
      return "case " + p(boolean(d - 1)) + " : " + p(boolean(d - 1)) + "; esac";
    default: return boolean(d - 1, no_case);
    }
  }

  std::string numeric(int d)
  {
    if (d <= 0) {
      static const char *const leaves[] = {"0", "1", "7", "i", "m.j"};
      return leaves[pick(5)];
    }
    switch (pick(5)) {
    case 0: return "-" + p(numeric(d - 1));
    case 1: case 2: {
      static const char *const ops[] = {" + ", " - ", " * ", " / ", " mod "};
      return p(numeric(d - 1)) + ops[pick(5)] + p(numeric(d - 1));
    }
    default: return numeric(d - 1);
    }
  }

  std::string braced(int d)
  {
    // Saved and restored, not just cleared: after the inner {b} in {a; {b}; c} the text for c is
    // still inside the outer braces.
    const bool outer = in_sere_;
    in_sere_ = true;
    std::string s = "{" + sere(d) + "}";
    in_sere_ = outer;
    return s;
  }
  std::string sere(int d)
  {
    if (d <= 0) return boolean(1);
    switch (pick(12)) {
    // The parts are joined without braces, so a nested draw gives a flat a; b; c and the grouping
    // is left to the reader.
    case 0: case 1: return sere(d - 1) + "; " + sere(d - 1);
    case 2: return braced(d - 1);
    case 3: {
      static const char *const ops[] = {" : ", " && ", " & ", " | "};
      return braced(d - 1) + ops[pick(4)] + braced(d - 1);
    }
    case 4: {
      static const char *const counts[] = {"", "2", "1:3", "0:inf"};
      return braced(d - 1) + "[*" + counts[pick(4)] + "]";
    }
    case 5: return pick(2) ? "[*]" : "[+]";
    case 6: return braced(d - 1) + "[+]";
    // [=n] and [->] are put on a parenthesised boolean, whereas [*] and [+] follow a braced
    // sequence or stand alone.
    case 7: return p(boolean(d - 1)) + "[=" + std::to_string(1 + pick(3)) + "]";
    case 8: return p(boolean(d - 1)) + (pick(2) ? "[->]" : "[->2]");
    default: return boolean(d - 1);
    }
  }

  std::mt19937 rng_;
  // True while the text of a sequence is being written; boolean reads it to choose its operators.
  bool in_sere_ = false;
};

TEST_F(PslRoundTrip, RandomProperties)
{
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    PslGen gen(seed);
    // Depth cycles through 1 to 4: seed 7 gives 4. The temporary string lives until the call
    // returns, so its c_str stays valid.
    expect_round_trip(gen.top(1 + (int)(seed % 4)).c_str(), nullptr);
    if (HasFailure()) return;
  }
}

// Rewritten SEREs may have shapes the reader never builds; their text must
// still be PSL that reads back.
TEST_F(PslRoundTrip, OtherShapesStayReadable)
{
  struct Row {
    const char *name;
    std::function<node_ptr(PslRoundTrip &)> build;
    const char *expected;
  };
  const Row rows[] = {
      {"sequence on the left of a sequence", [](PslRoundTrip &e) {
         // The sequence on the left has no block node, so the printer must add braces to keep the
         // grouping; the blocks around a single atom lose theirs.
         node_ptr ab = e.node(PSL_SERE_SEQUENCE, e.node(PSL_SERE_BLOCK, e.atom("a")),
                              e.node(PSL_SERE_BLOCK, e.atom("b")));
         return e.node(PSL_SERE_SEQUENCE, ab, e.node(PSL_SERE_BLOCK, e.atom("c")));
       }, "{{a; b}; c}"},
      {"starred sequence", [](PslRoundTrip &e) {
         node_ptr ab = e.node(PSL_SERE_SEQUENCE, e.node(PSL_SERE_BLOCK, e.atom("a")),
                              e.node(PSL_SERE_BLOCK, e.atom("b")));
         // Without the added braces the star would bind to b alone.
         return e.node(PSL_SERE_REPEAT, e.node(PSL_REP_STAR, ab));
       }, "{{a; b}[*]}"},
      {"counted goto over a block", [](PslRoundTrip &e) {
         return e.node(PSL_SERE_REPEAT,
                       e.node(PSL_REP_GOTO, e.node(PSL_SERE_BLOCK, e.atom("a"))), e.num(2));
       }, "{a[->2]}"},
      {"block around a starred block", [](PslRoundTrip &e) {
         // Only the inner block, around one atom, is dropped; the outer one holds a repetition and
         // keeps its braces.
         node_ptr star = e.node(PSL_SERE_REPEAT,
                                e.node(PSL_REP_STAR, e.node(PSL_SERE_BLOCK, e.atom("a"))));
         return e.node(PSL_SERE_SEQUENCE, e.node(PSL_SERE_BLOCK, star),
                       e.node(PSL_SERE_BLOCK, e.atom("b")));
       }, "{{a[*]}; b}"},
  };
  for (const Row &row : rows) {
    const std::string printed = text(row.build(*this));
    EXPECT_EQ(printed, row.expected) << row.name;
    // Just readability is checked: the tree read back may have another shape.
    EXPECT_NE(read("sequence " + printed), nullptr) << row.name << ": " << err();
  }
}

}  // namespace
}  // namespace qorvy_test
