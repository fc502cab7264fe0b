// Option objects: defaults copied by the solvers, parsing with range
// errors returned to the caller (never ending the process), help lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rimsat/options.h"
#include "rimsat/simp_solver.h"

namespace {

using namespace Rimsat;

// Looks an option up by exact name in the process-wide list; nullptr when there is none. The call
// to solverOptions comes first so that the solver's options are registered before the search.
Option* find(const char* name) {
  solverOptions();
  vec<Option*>& list = Option::getOptionList();
  for (int i = 0; i < list.size(); i++)
    if (strcmp(list[i]->name, name) == 0) return list[i];
  return nullptr;
}

TEST(Options, SolversStartAtTheDefaults) {
  // The solver takes its settings from the shared option objects when constructed, so a test that
  // parses new values into them has to put the defaults back.
  SimpSolver s;
  EXPECT_EQ(s.var_decay, 0.95);
  EXPECT_EQ(s.clause_decay, 0.999);
  EXPECT_EQ(s.random_var_freq, 0);
  EXPECT_EQ(s.random_seed, 91648253);
  EXPECT_EQ(s.ccmin_mode, 2);
  EXPECT_EQ(s.phase_saving, 0);  // the constructor's last step
  EXPECT_TRUE(s.default_polarity == l_Undef);
  EXPECT_FALSE(s.rnd_init_act);
  EXPECT_TRUE(s.luby_restart);
  EXPECT_EQ(s.restart_first, 100);
  EXPECT_EQ(s.restart_inc, 2);
  EXPECT_EQ(s.garbage_frac, 0.2);
  EXPECT_EQ(s.min_learnts_lim, 0);
  EXPECT_FALSE(s.use_asymm);
  EXPECT_FALSE(s.use_rcheck);
  EXPECT_TRUE(s.use_elim);
  EXPECT_EQ(s.grow, 0);
  EXPECT_EQ(s.clause_lim, 20);
  EXPECT_EQ(s.subsumption_lim, 1000);
  EXPECT_EQ(s.simp_garbage_frac, 0.5);
  EXPECT_EQ(s.verbosity, 0);
  EXPECT_EQ(s.conflict_limit, -1);
  EXPECT_EQ(s.propagation_limit, -1);
}

TEST(Options, RegisteredInTableOrder) {
  solverOptions();
  vec<Option*>& list = Option::getOptionList();
  // Guards the accesses to the first and last entries below.
  ASSERT_GE(list.size(), 2);
  EXPECT_STREQ(list[0]->name, "var-decay");
  EXPECT_STREQ(list[0]->category, "CORE");
  EXPECT_STREQ(list[list.size() - 1]->name, "simp-gc-frac");
  EXPECT_STREQ(list[list.size() - 1]->category, "SIMP");
}

TEST(Options, ParseResults) {
  struct Row {
    const char* option;
    const char* word;
    ParseResult expected;
    const char* message;
  };
  // The rows pin down the edges of the ranges: var-decay excludes both 0 and 1, while rnd-freq
  // accepts both and cl-lim accepts its lower bound -1. A number too big for int32 is out of
  // range, but text that is no number, like abc, makes the word count as not belonging to the
  // option.
  const Row rows[] = {
      {"var-decay", "-var-decay=1", ParseResult::OutOfRange, "ERROR! value <1> is too large for option \"var-decay\"."},
      {"var-decay", "-var-decay=0", ParseResult::OutOfRange, "ERROR! value <0> is too small for option \"var-decay\"."},
      {"rnd-freq", "-rnd-freq=1", ParseResult::Parsed, ""},
      {"rnd-freq", "-rnd-freq=0", ParseResult::Parsed, ""},
      {"ccmin-mode", "-ccmin-mode=3", ParseResult::OutOfRange,
       "ERROR! value <3> is too large for option \"ccmin-mode\"."},
      {"cl-lim", "-cl-lim=-2", ParseResult::OutOfRange, "ERROR! value <-2> is too small for option \"cl-lim\"."},
      {"rfirst", "-rfirst=99999999999", ParseResult::OutOfRange,
       "ERROR! value <99999999999> is too large for option \"rfirst\"."},
      {"cl-lim", "-cl-lim=-1", ParseResult::Parsed, ""},
      {"cl-lim", "-sub-lim=5", ParseResult::NotThisOption, ""},
      {"cl-lim", "-cl-lim=abc", ParseResult::NotThisOption, ""},
      {"luby", "-no-luby", ParseResult::Parsed, ""},
      {"luby", "-lubyx", ParseResult::NotThisOption, ""},
  };
  for (const Row& r : rows) {
    Option* opt = find(r.option);
    ASSERT_NE(opt, nullptr) << r.option;
    // Fresh for every row, so an empty expected message also proves that parse wrote nothing.
    std::string message;
    EXPECT_EQ(opt->parse(r.word, &message), r.expected) << r.word;
    EXPECT_EQ(message, r.message) << r.word;
  }
  // Restore the defaults for the other tests of this process.
  find("luby")->parse("-luby", nullptr);
  // The accepted -1 is still stored here. Options whose rows were all rejected kept their values
  // and need no reset.
  find("cl-lim")->parse("-cl-lim=20", nullptr);
  find("rnd-freq")->parse("-rnd-freq=0", nullptr);
}

TEST(Options, OutOfRangeKeepsValue) {
  IntOption opt("CORE", "test-int", "for the test", 7, IntRange{0, 9});
  // The upper bound 9 is itself allowed, so 10 is the first value refused; a null message pointer
  // is accepted.
  EXPECT_EQ(opt.parse("-test-int=10", nullptr), ParseResult::OutOfRange);
  EXPECT_EQ(opt.value(), 7);
  EXPECT_EQ(opt.parse("-test-int=9", nullptr), ParseResult::Parsed);
  EXPECT_EQ(opt.value(), 9);
}

// Captures the help output as a string through an in-memory stream.
std::string helpOf(const Option& opt, bool verbose) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  opt.help(verbose, out);
  // Closing flushes the stream and makes buf and len final, so it must come before the text is
  // read. The buffer belongs to the caller, hence the free.
  fclose(out);
  std::string text(buf, len);
  free(buf);
  return text;
}

TEST(Options, HelpLines) {
  // Round brackets mark excluded bounds and square ones included bounds; imin and imax stand for
  // the int32 limits.
  EXPECT_EQ(helpOf(*find("var-decay"), false), "  -var-decay    = <double> (   0 ..    1) (default: 0.95)\n");
  EXPECT_EQ(helpOf(*find("grow"), false), "  -grow         = <int32>  [imin .. imax] (default: 0)\n");
  EXPECT_EQ(helpOf(*find("cl-lim"), false), "  -cl-lim       = <int32>  [  -1 .. imax] (default: 20)\n");
  // The flag has no type or range column; 17 characters plus 25 spaces bring its default to column
  // 42, in line with the numeric options.
  EXPECT_EQ(helpOf(*find("luby"), false), "  -luby, -no-luby" + std::string(25, ' ') + "(default: on)\n");
  EXPECT_EQ(helpOf(*find("luby"), true),
            "  -luby, -no-luby" + std::string(25, ' ') + "(default: on)\n\n        Use the Luby restart sequence\n\n");
}

}  // namespace
