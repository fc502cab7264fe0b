// The error manager: protected regions and their unwinding, process exits
// when no region is open, located-error prefixes, the definition stack,
// internal errors and failure nodes.
#include "core/utils/ErrorMgr.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "error_env.h"
#include "core/node/node_errors.h"

namespace {

using qorvy_test::ErrorEnv;

// ---- Regions ------------------------------------------------------------------

TEST_F(ErrorEnv, NestedRegionsUnwindInnermostFirst)
{
  // Records the order in which recovery code runs, so the final comparison catches a skipped or
  // repeated block.
  std::string trail;
  ERRMGR_TRY(errmgr) {
    ERRMGR_TRY(errmgr) {
      EXPECT_EQ(ErrorMgr_get_depth(errmgr), 2);
      // With a region open this jumps instead of ending the process, so status 7 never reaches the
      // system.
      ErrorMgr_tamrix_exit(errmgr, 7);
    }
    // The failed region is already closed when its recovery code runs, which is why the depth is 1
    // here.
    ERRMGR_FAIL {
      trail += "inner;";
      EXPECT_EQ(ErrorMgr_get_depth(errmgr), 1);
    }
    trail += "outer-continues;";
    // The inner recovery ended normally, so control went on in the outer region, which takes this
    // second exit.
    ErrorMgr_tamrix_exit(errmgr, 7);
  }
  ERRMGR_FAIL {
    trail += "outer;";
    EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
  }
  EXPECT_EQ(trail, "inner;outer-continues;outer;");
}

TEST_F(ErrorEnv, ThirdExitWithoutARegionEndsTheProcess)
{
  // The inner and outer regions absorb the first two exits. At the third the depth is back to 0,
  // so the process ends with status 3.
  auto three_exits = [this] {
    ERRMGR_TRY(errmgr) {
      ERRMGR_TRY(errmgr) { ErrorMgr_tamrix_exit(errmgr, 3); }
      ERRMGR_FAIL {}
      ErrorMgr_tamrix_exit(errmgr, 3);
    }
    ERRMGR_FAIL {}
    ErrorMgr_tamrix_exit(errmgr, 3);
  };
  EXPECT_EXIT(three_exits(), ::testing::ExitedWithCode(3), "");
}

TEST_F(ErrorEnv, VerboseExitNamesTheProgram)
{
  ASSERT_TRUE(set_verbose_level(opts, 1));
  ASSERT_TRUE(set_pgm_name(opts, "qorvy"));
  // EXPECT_EXIT matches its pattern against the child's stderr, whereas the fixture sends errors
  // to a temporary file, so the stream has to be switched first.
  StreamMgr_set_error_stream(streams, stderr);
  EXPECT_EXIT(ErrorMgr_tamrix_exit(errmgr, 2), ::testing::ExitedWithCode(2),
              "qorvy: exit\\(2\\)");
}

TEST_F(ErrorEnv, LeavingARegionRestoresTheDepth)
{
  auto early_return = [this]() -> int {
    // Returning from here skips whatever follows the block, so the region has to close itself on
    // scope exit for the depth to get back to 0.
    ERRMGR_TRY(errmgr) { return 1; }
    ERRMGR_FAIL { return 2; }
  };
  EXPECT_EQ(early_return(), 1);
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);

  // Another exception passing through closes the region too.
  EXPECT_THROW(
      {
        ERRMGR_TRY(errmgr) { throw std::runtime_error("other"); }
        ERRMGR_FAIL {}
      },
      std::runtime_error);
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);

  EXPECT_TRUE(ErrorMgr_protect(errmgr, [] {}));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [this] { ErrorMgr_rpterr(errmgr, "x"); }));
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
}

TEST_F(ErrorEnv, JumpRunsDestructorsOnTheWay)
{
  int destroyed = 0;
  struct Guard {
    int *count;
    ~Guard() { ++*count; }
  };
  bool ok = ErrorMgr_protect(errmgr, [&] {
    // The guard lives in a frame that the error leaves early. A count of 1 shows that the jump
    // unwinds the stack, so code in a region can keep resources in objects with destructors.
    Guard g{&destroyed};
    ErrorMgr_internal_error(errmgr, "deep %d", 1);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ErrorEnv, LongJmpWithoutARegionReturns)
{
  // Unlike ErrorMgr_tamrix_exit, a bare jump with no region open comes back to the caller.
  ErrorMgr_long_jmp(errmgr);
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
  ErrorMgr_cancel_long_jmp(errmgr);  // nothing open: stays at 0
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
}

TEST_F(ErrorEnv, ResetInsideARegionLetsANewOuterRegionStart)
{
  bool inner_recovered = false;
  ERRMGR_TRY(errmgr) {
    // Drops the depth to 0 while the outer block is still running, so the next region counts as 1,
    // not 2.
    ErrorMgr_reset_long_jmp(errmgr);
    ERRMGR_TRY(errmgr) {
      EXPECT_EQ(ErrorMgr_get_depth(errmgr), 1);
      ErrorMgr_tamrix_exit(errmgr, 1);
    }
    ERRMGR_FAIL { inner_recovered = true; }
  }
  ERRMGR_FAIL { ADD_FAILURE() << "the reset region took the error"; }
  EXPECT_TRUE(inner_recovered);
  // Leaving the outer block must not lower the depth again after the reset, or it would fall below
  // 0.
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
}

// A script that sources itself opens one region per level: the one past the
// limit is refused with a message and fails, the others unwind normally.
int source_recursively(ErrorMgr_ptr errmgr, int level, int *deepest)
{
  // The level is noted after the region opens, so a refused level does not change deepest.
  ERRMGR_TRY(errmgr) {
    *deepest = level;
    int inner = source_recursively(errmgr, level + 1, deepest);
    // Passes the failure up. With a limit of 3, level 4 would be refused and levels 3, 2 and 1
    // would return 1 in turn.
    return inner == 1 ? 1 : 0;
  }
  ERRMGR_FAIL { return 1; }
}

TEST_F(ErrorEnv, TooManyNestedRegionsAreARefusalNotACrash)
{
  int deepest = 0;
  EXPECT_EQ(source_recursively(errmgr, 1, &deepest), 1);
  EXPECT_EQ(deepest, ERRORMGR_MAX_CONTEXTS);
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
  EXPECT_NE(err().find("too many nested protected regions"), std::string::npos);

  // The manager still works afterwards.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [this] { ErrorMgr_rpterr(errmgr, "x"); }));
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [] {}));
}

TEST_F(ErrorEnv, ErrorAtFullDepthReachesTheInnermostRegion)
{
  // Levels 0 to ERRORMGR_MAX_CONTEXTS - 1 open a region apiece, so the error is raised with the
  // limit reached but not passed. The recovery block gives true just for the last of those levels;
  // if an outer region took the error, the result would be false.
  std::function<bool(int)> open = [&](int level) -> bool {
    if (level == ERRORMGR_MAX_CONTEXTS) {
      ErrorMgr_rpterr(errmgr, "at the bottom");
    }
    ERRMGR_TRY(errmgr) { return open(level + 1); }
    ERRMGR_FAIL { return level == ERRORMGR_MAX_CONTEXTS - 1; }
  };
  EXPECT_TRUE(open(0));
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
}

// ---- Located errors ---------------------------------------------------------------

struct PrefixCase {
  const char *name;
  const char *input_file;  // null: option unset
  // Both 0 and -1 leave the line out of the prefix.
  int lineno;
  // Null is passed on as a null format. Other text goes through "%s", so a percent sign in it
  // would be printed as it is.
  const char *format;
  const char *expected;
};

class RptErr : public ErrorEnv, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(RptErr, PrefixesTheMessage)
{
  const PrefixCase &c = GetParam();
  if (c.input_file != nullptr) {
    ASSERT_TRUE(set_input_file(opts, c.input_file));
  }
  tamrix_yylineno = c.lineno;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
    if (c.format == nullptr) ErrorMgr_rpterr(errmgr, nullptr);
    else ErrorMgr_rpterr(errmgr, "%s", c.format);
  }));
  EXPECT_EQ(err(), c.expected);
}

// The last row keeps a file and line set to show that a null format drops the prefix too. The
// lambda supplies the test name, so row names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RptErr,
    ::testing::Values(
        PrefixCase{"stdin_no_line", nullptr, 0, "bad thing", "\nfile stdin: bad thing\n"},
        PrefixCase{"stdin_with_line", nullptr, 12, "bad", "\nfile stdin: line 12: bad\n"},
        PrefixCase{"named_file", "m.smv", 3, "oops", "\nfile m.smv: line 3: oops\n"},
        PrefixCase{"named_file_line_zero", "m.smv", 0, "oops", "\nfile m.smv: oops\n"},
        PrefixCase{"named_file_line_unknown", "m.smv", -1, "oops", "\nfile m.smv: oops\n"},
        PrefixCase{"null_format_only_newline", "m.smv", 3, nullptr, "\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ErrorEnv, EmptyFormatPrintsOnlyTheNewlineAndTheStack)
{
  ErrorMgr_io_atom_push(errmgr, lined_atom("d", 0));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [this] { ErrorMgr_rpterr(errmgr, "%s", ""); }));
  // "%s" with "" is not an empty format: prefix, nothing, newline, stack.
  EXPECT_EQ(err(), "\nfile stdin: \nin definition of d\n");
}

TEST_F(ErrorEnv, DefinitionStackPrintsInnermostFirstAndEmpties)
{
  // Pushed outermost first; the report starts from the top of the stack, so inner is printed
  // before outer.
  ErrorMgr_io_atom_push(errmgr, lined_atom("outer", 0));
  ErrorMgr_io_atom_push(errmgr, lined_atom("inner", 9));
  EXPECT_EQ(ErrorMgr_io_atom_head(errmgr), lined_atom("inner", 9));
  // The error's own line is independent of those kept in the atoms: 4 here, 9 for inner. Outer was
  // made at 0, so its entry shows no line.
  tamrix_yylineno = 4;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [this] { ErrorMgr_rpterr(errmgr, "undefined"); }));
  EXPECT_EQ(err(),
            "\nfile stdin: line 4: undefined\n"
            "in definition of inner at line 9\n"
            "in definition of outer\n");
  EXPECT_TRUE(ErrorMgr_io_atom_is_empty(errmgr));
}

TEST_F(ErrorEnv, RptErrNodePrintsTheNodeAfterTheMessage)
{
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [this] {
    ErrorMgr_rpterr_node(errmgr, atom("v"), "cannot use %s: ", "this");
  }));
  EXPECT_EQ(err(), "\nfile stdin: cannot use this: v\n");
}

TEST_F(ErrorEnv, PopOfAnEmptyStackIsAnInternalError)
{
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [this] { ErrorMgr_io_atom_pop(errmgr); }));
  EXPECT_NE(err().find("*** internal error *** \nio_atom_pop: stack empty"),
            std::string::npos);
  // Reading the top of an empty stack fails as well, so callers have to know that the stack holds
  // something.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [this] { ErrorMgr_io_atom_head(errmgr); }));
}

TEST_F(ErrorEnv, TheNodeIsRemembered)
{
  EXPECT_EQ(ErrorMgr_get_the_node(errmgr), nullptr);
  ErrorMgr_set_the_node(errmgr, atom("q"));
  EXPECT_EQ(ErrorMgr_get_the_node(errmgr), atom("q"));
}

// ---- Internal errors and process exits ---------------------------------------------

TEST_F(ErrorEnv, InternalErrorInsideARegionPrintsTheBlock)
{
  // The exact comparison below includes this text, so it is set here rather than left to a
  // default.
  TamrixCore_set_bug_report_message("Please report bugs to <bugs@example.org>");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [this] {
    ErrorMgr_internal_error(errmgr, "bad state %d", 5);
  }));
  EXPECT_EQ(err(),
            "\n\n*** internal error *** \nbad state 5\n"
            "Please report bugs to <bugs@example.org>\n"
            "Send a copy of this output and your input.\n");
}

TEST_F(ErrorEnv, InternalErrorOutsideARegionExitsWithStatus1)
{
  StreamMgr_set_error_stream(streams, stderr);
  // With no region to jump to, an internal error ends the process. The middle of the pattern
  // accepts whatever stands between the message and the closing line, such as a bug-report text.
  EXPECT_EXIT(ErrorMgr_internal_error(errmgr, "unexpected node type %d", 99),
              ::testing::ExitedWithCode(1),
              "\\*\\*\\* internal error \\*\\*\\* \nunexpected node type 99\n"
              "(.|\n)*Send a copy of this output and your input\\.");
}

TEST_F(ErrorEnv, LocatedErrorOutsideARegionExitsWithStatus1)
{
  StreamMgr_set_error_stream(streams, stderr);
  tamrix_yylineno = 2;
  EXPECT_EXIT(ErrorMgr_rpterr(errmgr, "syntax error"), ::testing::ExitedWithCode(1),
              "file stdin: line 2: syntax error");
}

// Needs no fixture, as the call takes just the byte count and no manager.
TEST(ErrorMemory, OutOfMemoryReportsAndExits)
{
  EXPECT_EXIT(error_out_of_memory(4096), ::testing::ExitedWithCode(1),
              "### Out of memory allocating 4096 bytes");
}

// ---- Failure nodes ------------------------------------------------------------------

TEST_F(ErrorEnv, FailureNodesCarryMessageKindAndLine)
{
  node_ptr f = ErrorMgr_failure_make(errmgr, "division by zero", FAILURE_DIV_BY_ZERO, 17);
  EXPECT_EQ(node_get_type(f), FAILURE);
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, f), FAILURE_DIV_BY_ZERO);
  EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr, f), "division by zero");
  EXPECT_EQ(ErrorMgr_failure_get_lineno(errmgr, f), 17);
  // Shared: the same arguments give the same node.
  EXPECT_EQ(ErrorMgr_failure_make(errmgr, "division by zero", FAILURE_DIV_BY_ZERO, 17), f);
  // The kind is part of a node's identity: message and line match here, yet the other kind gives
  // another node.
  EXPECT_NE(ErrorMgr_failure_make(errmgr, "division by zero", FAILURE_ARRAY_OUT_OF_BOUNDS, 17),
            f);
}

TEST_F(ErrorEnv, OtherNodesAreUnknownFailures)
{
  // A node that is not a FAILURE still gets usable answers: the unspecified kind and a fixed
  // message.
  node_ptr number = NodeMgr_find_node(nodes(), NUMBER, NODE_FROM_INT(4), nullptr);
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, number), FAILURE_UNSPECIFIED);
  EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr, number), "Unknown");
}

TEST_F(ErrorEnv, ReportingAFailureNodeUsesItsLine)
{
  node_ptr f = ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                     FAILURE_CASE_NOT_EXHAUSTIVE, 31);
  // The scanner line is 0 from SetUp, so the 31 in the prefix comes from the node.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ErrorMgr_report_failure_node(errmgr, f); }));
  EXPECT_EQ(err(), "\nfile stdin: line 31: case conditions are not exhaustive\n\n");
}

}  // namespace
