// The AIGER layer: fixtures read, checked and written in both forms, check
// messages, symbols, bad input, gzip reading and failing writers.
#include "aiger/aiger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <random>

#include "aiger_test_util.h"
#include "support/aiger_sim.h"
#include "support/hwmcc_files.h"

using namespace aiger_test;

namespace {

// A record's ASCII text paired with the nine header numbers it must parse to. Because the text is
// compared byte for byte after a write, it must use the exact spacing and line ends that the ASCII
// writer produces.
struct Fixture {
  const char *name;
  const char *text;  // canonical ASCII: the writer gives it back unchanged
  // Same order as the vector from counts_of, which is compared with it whole. Trailing numbers
  // that the header leaves out count as 0: "aag 5 2 1 0 2 1 1" gives {5, 2, 1, 0, 2, 1, 1, 0, 0}.
  unsigned counts[9];  // M I L O A B C J F
};

// Other tests pick entries by position (0, 2, 3, 5 and 6), so a new fixture belongs at the end;
// inserting one earlier would shift those tests onto different text.
const Fixture kFixtures[] = {
    {"outputs only", "aag 3 2 0 1 1\n2\n4\n6\n6 2 4\n", {3, 2, 0, 1, 1, 0, 0, 0, 0}},
    {"two outputs", "aag 3 2 0 2 1\n2\n4\n6\n7\n6 2 4\n", {3, 2, 0, 2, 1, 0, 0, 0, 0}},
    {"bad and constraints",
     "aag 5 2 1 0 2 1 1\n2\n4\n6 10\n8\n3\n8 6 2\n10 8 5\n",
     {5, 2, 1, 0, 2, 1, 1, 0, 0}},
    {"justice 0 1 2 literals and fairness",
     "aag 3 1 1 0 1 0 0 3 1\n2\n4 6 4\n0\n1\n2\n6\n2\n7\n5\n6 2 4\n",
     {3, 1, 1, 0, 1, 0, 0, 3, 1}},
    {"uninitialised latches", "aag 3 1 2 1 0\n2\n4 2 4\n6 5 1\n4\n", {3, 1, 2, 1, 0, 0, 0, 0, 0}},
    {"symbols",
     "aag 3 1 1 1 1 1 1 1 1\n2\n4 6\n6\n7\n2\n1\n4\n3\n6 2 4\ni0 req\nl0 state bit\no0 out\nb0 "
     "never\nc0 assume\nj0 live\nf0 fair\n",
     {3, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"comments", "aag 1 1 0 1 0\n2\n3\nc\nfirst comment\n\nthird, after an empty one\n",
     {1, 1, 0, 1, 0, 0, 0, 0, 0}},
    {"sparse variables", "aag 10 2 1 1 1\n4\n20\n8 18\n18\n18 4 9\n", {10, 2, 1, 1, 1, 0, 0, 0, 0}},
    {"gates out of order", "aag 4 2 0 1 2\n2\n4\n8\n8 6 2\n6 2 5\n", {4, 2, 0, 1, 2, 0, 0, 0, 0}},
    {"empty", "aag 0 0 0 0 0\n", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"constants only", "aag 0 0 0 2 0 1\n0\n1\n1\n", {0, 0, 0, 2, 0, 1, 0, 0, 0}},
};

std::vector<unsigned> counts_of(const aiger *r)
{
  // The order is that of the ASCII header, not of the struct, so the result can be compared
  // directly with Fixture::counts.
  return {r->max_var,   r->num_inputs, r->num_latches,     r->num_outputs, r->num_ands,
          r->num_bad,   r->num_constraints, r->num_justice, r->num_fairness};
}

// Simulates two records item by item (same inputs, same uninitialised
// latch values) and compares every output, bad, constraint and latch.
void expect_same_behaviour(const aiger *a, const aiger *b, const char *name)
{
  // Both simulators are fed vectors sized from a, so the input and latch counts must agree before
  // anything runs. The other groups are indexed in b by the counts of a; the caller has to pass
  // records whose groups have the same sizes.
  ASSERT_EQ(a->num_inputs, b->num_inputs);
  ASSERT_EQ(a->num_latches, b->num_latches);
  qorvy_test::AigerSim sa(a), sb(b);
  // A fixed seed makes a failure repeatable: the same 8 runs of 6 steps see the same bits every
  // time.
  std::mt19937 rng(7);
  for (int run = 0; run < 8; run++) {
    std::vector<bool> uninit(a->num_latches);
    for (unsigned i = 0; i < uninit.size(); i++) uninit[i] = rng() & 1;
    sa.reset(uninit);
    sb.reset(uninit);
    for (int step = 0; step < 6; step++) {
      // One input vector goes to both simulators. Comparing values under independently drawn
      // inputs would report differences that say nothing about the records.
      std::vector<bool> in(a->num_inputs);
      for (unsigned i = 0; i < in.size(); i++) in[i] = rng() & 1;
      sa.eval(in);
      sb.eval(in);
      for (unsigned i = 0; i < a->num_latches; i++) ASSERT_EQ(sa.latch(i), sb.latch(i)) << name;
      // Each side looks up its own literal, because binary writing may have renumbered one record.
      // Items are matched by their index in the group, never by literal number.
      for (unsigned i = 0; i < a->num_outputs; i++)
        ASSERT_EQ(sa.lit(a->outputs[i].literal), sb.lit(b->outputs[i].literal)) << name;
      for (unsigned i = 0; i < a->num_bad; i++)
        ASSERT_EQ(sa.lit(a->bad[i].literal), sb.lit(b->bad[i].literal)) << name;
      for (unsigned i = 0; i < a->num_constraints; i++)
        ASSERT_EQ(sa.lit(a->constraints[i].literal), sb.lit(b->constraints[i].literal)) << name;
      for (unsigned i = 0; i < a->num_fairness; i++)
        ASSERT_EQ(sa.lit(a->fairness[i].literal), sb.lit(b->fairness[i].literal)) << name;
      // Literals of a justice property are matched by position too, so a reordering within one
      // property can show up as a difference.
      for (unsigned i = 0; i < a->num_justice; i++)
        for (unsigned k = 0; k < a->justice[i].num_lits; k++)
          ASSERT_EQ(sa.lit(a->justice[i].lits[k]), sb.lit(b->justice[i].lits[k])) << name;
      // Both step forward only after all comparisons, so every check above looks at the same time
      // step in the two records.
      sa.advance();
      sb.advance();
    }
  }
}

TEST(AigerFixtures, ReadCheckAndWriteBothForms)
{
  // Each fixture goes text to record to ASCII, then record to binary to record to ASCII to record,
  // with a comparison after each hop.
  for (const Fixture &fx : kFixtures) {
    SCOPED_TRACE(fx.name);
    std::string msg;
    Record r = read_text(fx.text, &msg);
    ASSERT_EQ(msg, "");
    EXPECT_EQ(counts_of(r.get()), std::vector<unsigned>(fx.counts, fx.counts + 9));
    EXPECT_EQ(aiger_check(r.get()), nullptr);
    // ASCII: the canonical text comes back byte for byte.
    EXPECT_EQ(write_text(r.get(), AIGER_MODE_ASCII), fx.text);
    // Binary: renumbered in place, read back the same, written again the
    // same bytes, and the behaviour of the original kept.
    Record original = read_text(fx.text, &msg);
    // This call changes r itself, which is why original was read separately from the same text.
    // From here on r holds the compact numbering: for "sparse variables" M drops from 10 to 2 + 1
    // + 1 = 4.
    std::string bin = write_text(r.get(), AIGER_MODE_BINARY);
    ASSERT_FALSE(bin.empty());
    EXPECT_TRUE(aiger_is_reencoded(r.get()));
    Record back = read_text(bin, &msg);
    ASSERT_EQ(msg, "");
    // The dump includes names and comments as well as numbers, so this also proves that the symbol
    // table and comment section survive the binary form.
    EXPECT_EQ(dump(back.get()), dump(r.get()));
    EXPECT_EQ(write_text(back.get(), AIGER_MODE_BINARY), bin);
    Record via_ascii = read_text(write_text(back.get(), AIGER_MODE_ASCII), &msg);
    ASSERT_EQ(msg, "");
    EXPECT_EQ(dump(via_ascii.get()), dump(back.get()));
    // Literals of original and back can differ, so they cannot be compared as dumps; simulation is
    // what ties the renumbered record to the text it came from.
    expect_same_behaviour(original.get(), back.get(), fx.name);
  }
}

TEST(AigerFixtures, FieldsOfAJusticeAndSymbolFile)
{
  std::string msg;
  Record r = read_text(kFixtures[3].text, &msg);
  ASSERT_EQ(msg, "");
  // In the text the three sizes 0, 1, 2 come first and the literals of all properties follow in
  // one run: 6 belongs to the second property, 2 and 7 to the third, and the next line, 5, is
  // already the fairness literal.
  ASSERT_EQ(r->num_justice, 3u);
  EXPECT_EQ(r->justice[0].num_lits, 0u);
  // A property of size 0 is accepted and has no literal array at all, so code that walks lits must
  // go by num_lits.
  EXPECT_EQ(r->justice[0].lits, nullptr);
  ASSERT_EQ(r->justice[1].num_lits, 1u);
  EXPECT_EQ(r->justice[1].lits[0], 6u);
  ASSERT_EQ(r->justice[2].num_lits, 2u);
  EXPECT_EQ(r->justice[2].lits[0], 2u);
  EXPECT_EQ(r->justice[2].lits[1], 7u);
  EXPECT_EQ(r->fairness[0].literal, 5u);
  EXPECT_EQ(r->latches[0].reset_value, r->latches[0].literal);  // uninitialised

  Record s = read_text(kFixtures[5].text, &msg);
  ASSERT_EQ(msg, "");
  // A symbol name runs to the end of its line, so the blank inside it is part of the name.
  EXPECT_STREQ(s->latches[0].name, "state bit");
  EXPECT_STREQ(s->bad[0].name, "never");
  EXPECT_STREQ(s->constraints[0].name, "assume");
  EXPECT_STREQ(s->justice[0].name, "live");
  EXPECT_STREQ(s->fairness[0].name, "fair");

  Record c = read_text(kFixtures[6].text, &msg);
  ASSERT_EQ(c->num_comments, 3u);
  // The blank line in the comment section counts as a comment of its own, an empty string;
  // dropping it would change the count to 2 and break the byte-for-byte rewrite.
  EXPECT_STREQ(c->comments[1], "");
}

TEST(AigerSymbols, NamesOfInputsAndLatchesOnly)
{
  std::string msg;
  Record r = read_text(kFixtures[5].text, &msg);
  ASSERT_EQ(msg, "");
  EXPECT_STREQ(aiger_get_symbol(r.get(), 2), "req");
  // Literals 2 and 3 are variable 1 plain and negated, so the lookup must ignore the sign bit.
  EXPECT_STREQ(aiger_get_symbol(r.get(), 3), "req");
  EXPECT_STREQ(aiger_get_symbol(r.get(), 4), "state bit");
  EXPECT_EQ(aiger_get_symbol(r.get(), 6), nullptr);  // the gate behind output "out"
  EXPECT_EQ(aiger_get_symbol(r.get(), 0), nullptr);
  EXPECT_EQ(aiger_get_symbol(r.get(), 1), nullptr);
  // Literal 99 is variable 49, far above the record's maximum of 3; the lookup has to answer null
  // instead of indexing past its tables.
  EXPECT_EQ(aiger_get_symbol(r.get(), 99), nullptr);
  // An input without a name.
  Record u = read_text(kFixtures[0].text, &msg);
  EXPECT_EQ(aiger_get_symbol(u.get(), 2), nullptr);
}

TEST(AigerRecords, BuiltRecordsAndCheckMessages)
{
  // Each case fills a fresh record through the aiger_add calls, which accept inconsistent
  // definitions; aiger_check is where the problem gets reported. The lambdas capture nothing,
  // which is what lets them convert to a plain function pointer.
  struct Case {
    const char *name;
    void (*build)(aiger *);
    const char *message;  // substring; NULL for a record that passes
  };
  const Case cases[] = {
      {"complete",
       [](aiger *r) {
         aiger_add_input(r, 2, "x");
         // The next-state literal 6 is used before gate 6 is added. Definitions may come in any
         // order, since undefined literals are looked for only in the check.
         aiger_add_latch(r, 4, 6, "q");
         // A reset value equal to the latch's own literal marks the latch as uninitialised; 0 and
         // 1 are the other two legal values.
         aiger_add_reset(r, 4, 4);
         aiger_add_and(r, 6, 2, 5);
         aiger_add_bad(r, 6, nullptr);
         aiger_add_constraint(r, 3, nullptr);
         aiger_add_justice(r, 0, nullptr, "empty");
         unsigned lits[] = {4, 7};
         aiger_add_justice(r, 2, lits, nullptr);
         aiger_add_fairness(r, 2, nullptr);
       },
       nullptr},
      {"undefined literal",
       [](aiger *r) {
         aiger_add_input(r, 2, nullptr);
         aiger_add_output(r, 8, nullptr);
       },
       "output 0: literal 8 is undefined"},
      {"undefined gate input",
       [](aiger *r) {
         aiger_add_input(r, 2, nullptr);
         aiger_add_and(r, 6, 2, 5);
         aiger_add_output(r, 6, nullptr);
       },
       "AND gate 6: literal 5 is undefined"},
      {"cyclic AND",
       [](aiger *r) {
         aiger_add_input(r, 2, nullptr);
         // Gate 4 reads 6 and gate 6 reads 4. The expected text names no gate, so the check may
         // report the cycle from either end.
         aiger_add_and(r, 4, 6, 2);
         aiger_add_and(r, 6, 4, 2);
         aiger_add_output(r, 6, nullptr);
       },
       "cyclic definition of AND gate"},
      {"self loop",
       [](aiger *r) { aiger_add_and(r, 2, 3, 3); },
       "cyclic definition of AND gate 2"},
      {"defined twice",
       [](aiger *r) {
         aiger_add_input(r, 2, nullptr);
         aiger_add_latch(r, 2, 0, nullptr);
       },
       "variable 1 (literal 2) is defined twice"},
      {"odd input", [](aiger *r) { aiger_add_input(r, 3, nullptr); }, "is not a positive even literal"},
      {"constant gate", [](aiger *r) { aiger_add_and(r, 0, 1, 1); }, "is not a positive even literal"},
      {"reset of no latch", [](aiger *r) { aiger_add_reset(r, 8, 1); }, "which is no latch"},
      {"bad reset value",
       [](aiger *r) {
         aiger_add_latch(r, 2, 2, nullptr);
         // For the latch with literal 2 the legal resets are 0, 1 and 2, so 5 is refused.
         aiger_add_reset(r, 2, 5);
       },
       "is neither 0, 1 nor the latch literal 2"},
      {"undefined justice literal",
       [](aiger *r) {
         unsigned lits[] = {10};
         aiger_add_justice(r, 1, lits, nullptr);
       },
       "justice 0 literal 0: literal 10 is undefined"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Record r = new_record();
    c.build(r.get());
    const char *m = aiger_check(r.get());
    if (c.message == nullptr) {
      // The message is streamed only if the expectation fails, and then m is not null.
      EXPECT_EQ(m, nullptr) << m;
      // It starts at the opposite of the expected result, so the expectation can pass only if
      // write_text really stored the writer's answer.
      int ok = 0;
      write_text(r.get(), AIGER_MODE_ASCII, &ok);
      EXPECT_EQ(ok, 1);
    } else {
      ASSERT_NE(m, nullptr);
      EXPECT_NE(std::string(m).find(c.message), std::string::npos) << m;
      // A record that fails the check is never written.
      int ok = 1;
      write_text(r.get(), AIGER_MODE_ASCII, &ok);
      EXPECT_EQ(ok, 0);
      write_text(r.get(), AIGER_MODE_BINARY, &ok);
      EXPECT_EQ(ok, 0);
    }
  }
}

TEST(AigerRecords, AddingRaisesMaxVarAndFindsGates)
{
  Record r = new_record();
  EXPECT_EQ(r->max_var, 0u);
  aiger_add_input(r.get(), 2, nullptr);
  aiger_add_input(r.get(), 4, nullptr);
  // Literal 12 is variable 12 / 2 = 6, which leaves variables 3 to 5 undefined. That gap is what
  // the cone marks and the renumbering below are tested on.
  aiger_add_and(r.get(), 12, 3, 4);
  EXPECT_EQ(r->max_var, 6u);
  aiger_add_bad(r.get(), 13, nullptr);
  // The gate is found through its negated literal 13 as well as through 12; an input or a constant
  // gives null.
  ASSERT_NE(aiger_is_and(r.get(), 13), nullptr);
  EXPECT_EQ(aiger_is_and(r.get(), 12)->in0, 3u);
  EXPECT_EQ(aiger_is_and(r.get(), 2), nullptr);
  EXPECT_EQ(aiger_is_and(r.get(), 1), nullptr);
  EXPECT_FALSE(aiger_is_reencoded(r.get()));
  const unsigned char *marks = aiger_coi(r.get());
  ASSERT_NE(marks, nullptr);
  // There is one mark per variable from 0 to max_var, hence 7 bytes. Bad literal 13 leads to gate
  // 12, which reads variables 1 and 2; the constant, variable 0, is marked too, and the gap 3 to 5
  // is not. The explicit length is needed because the expected string contains NUL bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(marks), 7), std::string("\1\1\1\0\0\0\1", 7));
  // Binary writing renumbers into the compact order.
  std::string bin = write_text(r.get(), AIGER_MODE_BINARY);
  EXPECT_TRUE(aiger_is_reencoded(r.get()));
  EXPECT_EQ(r->max_var, 3u);
  EXPECT_EQ(r->bad[0].literal, 7u);
  EXPECT_EQ(bin, std::string("aig 3 2 0 0 1 1\n7\n\x02\x01", 20));
}

TEST(AigerInput, BadInputGivesAMessage)
{
  struct Case {
    // A std::string and not a char pointer, because some binary inputs contain NUL bytes that
    // would otherwise end the text early.
    std::string text;
    const char *message;
  };
  // Two inputs and one gate, so the gate literal is 6 and two deltas must follow. A first delta of
  // 2 gives the first input 6 - 2 = 4, and the second delta may then be at most 4.
  const std::string bin_head = "aig 3 2 0 1 1\n6\n";
  // With maximum variable M the largest legal literal is 2M + 1: M = 1 allows up to 3, so output 4
  // is refused. The cap of 2147483647 on M follows from the same formula, as it gives 4294967295,
  // the largest 32-bit unsigned number.
  const Case cases[] = {
      {"", "not an AIGER file"},
      {"abc 1 1 0 0 0\n2\n", "not an AIGER file"},
      {"aag 1 1 0 0\n2\n", "line 1: expected a blank in the header"},
      {"aag 1 1 0 0 0 \n2\n", "expected B"},
      {"aag -1 0 0 0 0\n", "expected M"},
      {"aag 1 1 0 1 0\n2\n4\n", "line 3: output literal 4 exceeds 3"},
      {"aag 1 2 0 0 0\n2\n4\n", "M 1 is below I + L + A = 2"},
      {"aag 2 2 0 0 0\n2\n2\n", "variable 1 (literal 2) is defined twice"},
      {"aag 2 1 1 0 0\n2\n2 0\n", "is defined twice"},
      {"aag 2 1 0 1 1\n2\n4\n4 2 6\n", "AND input literal 6 exceeds 5"},
      {"aag 1 1 0 0 0\n3\n", "input literal 3 is not a positive even literal"},
      {"aag 1 0 1 0 0\n2 0 3\n", "reset 3 is neither 0, 1 nor the latch literal 2"},
      {"aag 2 1 0 1 0\n2\n4\n", "output 0: literal 4 is undefined"},
      {"aag 3 1 0 1 2\n2\n6\n4 6 2\n6 4 2\n", "cyclic definition of AND gate"},
      {"aag 1 1 0 0 0\n2", "unexpected end of file"},
      {"aag 1 1 0 1 0\n2\n", "unexpected end of file"},
      {"aag 1 1 0 0 0\n2\ni1 x\n", "input symbol index 1 out of range"},
      {"aag 1 1 0 0 0\n2\nl0 x\n", "latch symbol index 0 out of range"},
      {"aag 1 1 0 0 0\n2\nx0 y\n", "line 3: invalid symbol table entry"},
      {"aag 1 1 0 0 0\n2\ni0 a\ni0 b\n", "second symbol for input 0"},
      {"aag 1 1 0 0 0\n2\ni0\n", "expected a blank after the symbol index"},
      {"aag 4294967295 0 0 0 0\n", "maximum variable index 4294967295 exceeds 2147483647"},
      {"aag 99999999999 0 0 0 0\n", "M too large"},
      {"aig 5 1 0 0 0\n", "binary header needs M = I + L + A"},
      {"aig 2000000000 2000000000 0 0 0\n", "claims 2000000000 inputs"},
      {"aag 2000000000 1000000000 0 0 0\n2\n", "unexpected end of file"},
      {"aag 5 0 0 4000000000 0\n0\n", "unexpected end of file"},
      {"aag 1 1 0 0 0 0 0 1 0\n2\n4000000000\n1\n", "unexpected end of file"},
      {bin_head, "unexpected end of file in the binary encoding of AND gate 6"},
      {bin_head + "\x02", "unexpected end of file in the binary encoding of AND gate 6"},
      {bin_head + std::string("\x07\x00", 2), "first delta 7 of AND gate 6 exceeds the gate literal"},
      {bin_head + std::string("\x00\x00", 2), "first delta 0 of AND gate 6 is 0"},
      {bin_head + "\x02\x05", "second delta 5 of AND gate 6 exceeds its first input 4"},
      {bin_head + "\xff\xff\xff\xff\xff\x01", "delta too large in AND gate 6"},
      {bin_head + "\xff\xff\xff\xff\x7f", "delta too large in AND gate 6"},
      {bin_head + "\x02\x02i2 x\n", "input symbol index 2 out of range"},
      {"aig 1 0 1 0 0\n3 1\n", "reset 1"},  // valid: reset 1 of latch 2
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::string msg;
    Record r = read_text(c.text, &msg);
    // The one valid entry in the table is recognised by its message text, so changing that text
    // means changing this test as well. It checks that a binary latch line, which holds only next
    // state and reset, yields reset 1.
    if (std::string(c.message) == "reset 1") {
      EXPECT_EQ(msg, "");
      EXPECT_EQ(r->latches[0].reset_value, 1u);
      continue;
    }
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
  }
}

TEST(AigerInput, ClaimsAloneAllocateNothing)
{
  // A sparse header is valid, and costs only what the file holds.
  std::string msg;
  // M is two billion but only variable 1 is defined. Tables sized by the header instead of by the
  // content would need gigabytes here.
  Record r = read_text("aag 2000000000 1 0 1 0\n2\n3\n", &msg);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(r->max_var, 2000000000u);
  EXPECT_EQ(aiger_check(r.get()), nullptr);
  std::string bin = write_text(r.get(), AIGER_MODE_BINARY);
  // Renumbering shrinks M to the single input; output 3, its negation, keeps its number.
  EXPECT_EQ(bin, "aig 1 1 0 1 0\n3\n");
  // The marks of a sparse record: only defined variables are marked.
  Record s = read_text("aag 100000 1 0 1 0\n8\n9\n", &msg);
  const unsigned char *marks = aiger_coi(s.get());
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[4], 1);
  // The marks run up to max_var, so index 100000 is valid. They are unsigned, so a sum of 0 means
  // that all three are 0.
  EXPECT_EQ(marks[1] + marks[5] + marks[100000], 0);
}

TEST(AigerInput, ReadingNeedsAnEmptyRecord)
{
  std::string msg;
  Record r = read_text(kFixtures[0].text, &msg);
  // The cast is only for fmemopen's signature; the stream is opened for reading, so the constant
  // text is not written to.
  FILE *f = fmemopen(const_cast<char *>(kFixtures[0].text), std::strlen(kFixtures[0].text), "rb");
  const char *m = aiger_read_from_file(r.get(), f);
  std::fclose(f);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m, "the record to read into is not empty");
  // The record is still filled at this point, so the answer also shows that a missing file is
  // reported ahead of a non-empty record.
  EXPECT_STREQ(aiger_read_from_file(r.get(), nullptr), "no file");
}

// Gives each test its own temporary directory, removed with all its contents afterwards, so tests
// may reuse file names.
class AigerFiles : public testing::Test {
 protected:
  void SetUp() override
  {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/qorvy_aiger_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { run_program({"rm", "-rf", dir_}); }
  // Writes by length in binary mode, so NUL bytes and line ends reach the disk unchanged, and
  // returns the full path.
  std::string write_file(const std::string &name, const std::string &bytes)
  {
    std::string p = dir_ + "/" + name;
    FILE *f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }
  std::string dir_;
};

// No child of ours is left unreaped.
void expect_no_children()
{
  int st;
  errno = 0;
  // With WNOHANG the call gives 0 for a child still running and a pid for one that had ended
  // unreaped; only -1 with ECHILD means there is none. It looks at every child of the process, so
  // helpers started earlier must have been waited for.
  EXPECT_EQ(waitpid(-1, &st, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(AigerFiles, GzippedFilesReadTheSame)
{
  if (!have_program("gzip")) GTEST_SKIP() << "gzip not installed";
  // A name that a shell would split and expand is passed as one argument.
  for (const char *name : {"plain.aag", "a b;echo x $(true)'.aag", "-starts-with-dash.aag"}) {
    SCOPED_TRACE(name);
    std::string p = write_file(name, kFixtures[5].text);
    // The -k option keeps the uncompressed file, which is read next for the comparison.
    ASSERT_EQ(run_program({"gzip", "-k", "--", p}), 0);
    Record plain = new_record(), zipped = new_record();
    ASSERT_EQ(aiger_open_and_read_from_file(plain.get(), p.c_str()), nullptr);
    const char *m = aiger_open_and_read_from_file(zipped.get(), (p + ".gz").c_str());
    ASSERT_EQ(m, nullptr) << m;
    EXPECT_EQ(dump(zipped.get()), dump(plain.get()));
    expect_no_children();
  }
  // A binary file through gzip too.
  std::string msg;
  Record r = read_text(kFixtures[2].text, &msg);
  std::string b = write_file("bin.aig", write_text(r.get(), AIGER_MODE_BINARY));
  ASSERT_EQ(run_program({"gzip", "-k", "--", b}), 0);
  Record zb = new_record();
  EXPECT_EQ(aiger_open_and_read_from_file(zb.get(), (b + ".gz").c_str()), nullptr);
  // write_text in binary mode has renumbered r, so its dump now matches what the compressed binary
  // file holds.
  EXPECT_EQ(dump(zb.get()), dump(r.get()));
}

TEST_F(AigerFiles, BrokenGzipIsAnError)
{
  if (!have_program("gzip")) GTEST_SKIP() << "gzip not installed";
  struct Case {
    const char *name;
    std::string bytes;
    const char *message;
  };
  std::string gz_of_valid;
  {
    std::string p = write_file("v.aag", kFixtures[0].text);
    ASSERT_EQ(run_program({"gzip", "--", p}), 0);
    // Without -k gzip replaces v.aag by v.aag.gz, so only the archive is left to read.
    gz_of_valid = qorvy_test::read_whole_file(p + ".gz");
  }
  // A cut archive: gzip reports it only by its status, after giving the
  // complete AIGER text.
  std::string cut = gz_of_valid.substr(0, gz_of_valid.size() - 4);
  // A gzip file ends with the 4-byte length of the uncompressed data. Cutting just those bytes
  // leaves the compressed stream whole, so the parser succeeds and only gzip's exit status can
  // reveal the damage.
  const Case cases[] = {
      {"corrupt.aag.gz", "this is not gzip data at all\n", "gzip exited with status"},
      {"cut.aag.gz", cut, "gzip exited with status"},
      {"empty.aag.gz", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = write_file(c.name, c.bytes);
    Record r = new_record();
    const char *m = aiger_open_and_read_from_file(r.get(), p.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_NE(std::string(m).find(c.message), std::string::npos) << m;
    // The child has to be reaped on the error paths too, not only after a successful read.
    expect_no_children();
  }
  Record r = new_record();
  const char *m = aiger_open_and_read_from_file(r.get(), (dir_ + "/missing.aag.gz").c_str());
  ASSERT_NE(m, nullptr);
  expect_no_children();
  Record q = new_record();
  m = aiger_open_and_read_from_file(q.get(), (dir_ + "/missing.aag").c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_NE(std::string(m).find("cannot open"), std::string::npos);
}

TEST_F(AigerFiles, FailingWritersReturnZero)
{
  std::string msg;
  Record r = read_text(kFixtures[5].text, &msg);
  // A full device: the write or the flush fails.
  FILE *full = std::fopen("/dev/full", "wb");
  // The device exists on Linux but not on every system; without it this part is skipped.
  if (full != nullptr) {
    EXPECT_EQ(aiger_write_to_file(r.get(), AIGER_MODE_ASCII, full), 0);
    std::fclose(full);
    // A fresh stream is opened because a failed one keeps its error flag, which could make the
    // binary attempt fail for the wrong reason.
    full = std::fopen("/dev/full", "wb");
    EXPECT_EQ(aiger_write_to_file(r.get(), AIGER_MODE_BINARY, full), 0);
    std::fclose(full);
  }
  // A stream open for reading only.
  std::string p = write_file("ro.aag", "");
  FILE *ro = std::fopen(p.c_str(), "rb");
  EXPECT_EQ(aiger_write_to_file(r.get(), AIGER_MODE_ASCII, ro), 0);
  std::fclose(ro);
  // A stream that takes only part of what it is given.
  struct Cookie {
    // Ten bytes is less than the fixture's header line, so the write cannot fit.
    size_t room = 10;
  } cookie;
  cookie_io_functions_t io = {};
  // Accepts bytes until the room is used up and then fails. A request for 100 bytes first returns
  // 10, and the next call returns -1, so the writer has to notice a failure that follows partial
  // success.
  io.write = [](void *c, const char *, size_t n) -> ssize_t {
    Cookie *k = static_cast<Cookie *>(c);
    size_t take = std::min(n, k->room);
    k->room -= take;
    return take == 0 ? -1 : static_cast<ssize_t>(take);
  };
  FILE *shorty = fopencookie(&cookie, "w", io);
  EXPECT_EQ(aiger_write_to_file(r.get(), AIGER_MODE_ASCII, shorty), 0);
  std::fclose(shorty);
  // An unknown mode is refused even though stdout is a usable stream.
  EXPECT_EQ(aiger_write_to_file(r.get(), 7, stdout), 0);
  EXPECT_EQ(aiger_write_to_file(r.get(), AIGER_MODE_ASCII, nullptr), 0);
}

}  // namespace
