// The framework options in an environment with streams and preprocessors:
// defaults, own checks, the triggers that keep options consistent and the
// typed accessors.
#include "core/opt/opt.h"

#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/compile/compile.h"
#include "core/dd/dd.h"
#include "core/enc/enc.h"
#include "core/fsm/fsm.h"
#include "core/node/node.h"
#include "core/node/node_opts.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Each test gets its own environment, so a changed option can't leak into the next one. Set-up
// goes from streams and strings to options and then preprocessors. Messages go to a temporary
// file, where errors() reads them back for comparison.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    env = TamrixEnv_create();
    Stream_init(env);
    streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    err = std::tmpfile();
    // The stream is redirected before the options are created, so that whatever their checks and
    // triggers print lands in the file.
    StreamMgr_set_error_stream(streams, err);
    init_string(env);
    Opt_Pkg_init(env);
    cinit_preprocessors_init(env);
    opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  }
  void TearDown() override
  {
    // The packages are taken down in the reverse order of their start, with the streams last
    // because the others may still want to print.
    cinit_preprocessors_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    // The stream manager owns the files it is given and closes them.
    StreamMgr_set_error_stream(streams, stderr);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }

  // What was written on the error stream since the last call.
  std::string errors()
  {
    // Buffered text is flushed and the file is read from its start. A new file then replaces it,
    // so the next call sees only later messages. The manager closes the old file when it is
    // replaced, so it must not be closed here.
    std::fflush(err);
    std::string res;
    std::rewind(err);
    int c;
    while ((c = std::fgetc(err)) != EOF) res += static_cast<char>(c);
    err = std::tmpfile();
    StreamMgr_set_error_stream(streams, err);
    return res;
  }

  std::string value_of(const char *name)
  {
    // The call returns a heap text which the caller frees, so it is copied first. Null means that
    // no such option exists; an option without a value gives the text "NULL" instead.
    char *text = OptsHandler_get_string_representation_option_value(opts, name);
    std::string res = text != nullptr ? text : "(unregistered)";
    std::free(text);
    return res;
  }

  TamrixEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  // Belongs to the stream manager once handed over. The pointer is only kept for reading and
  // changes with each call of errors().
  FILE *err = nullptr;
  OptsHandler_ptr opts = nullptr;
};

TEST_F(OptionsTest, RegistryLivesInTheEnvironmentUntilDeinit)
{
  ASSERT_NE(opts, nullptr);
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "verbose_level"));
  // A second environment shows that the registry is not global. Here the option package starts
  // without streams or strings, and shutting it down removes its key again.
  TamrixEnv_ptr other = TamrixEnv_create();
  Opt_Pkg_init(other);
  EXPECT_TRUE(TamrixEnv_has_value(other, ENV_OPTS_HANDLER));
  Opt_Pkg_deinit(other);
  EXPECT_FALSE(TamrixEnv_has_value(other, ENV_OPTS_HANDLER));
  TamrixEnv_destroy(other);
}

TEST_F(OptionsTest, SelectedDefaults)
{
  struct Row {
    const char *name;
    const char *value;
    bool is_public;
  };
  // Values are compared as texts, so a boolean appears as "1" or "0" and an input file that was
  // never set as "NULL". The last column tells whether a plain listing shows the option.
  const Row rows[] = {
      {"program_name", "Tamrix", false},
      {"input_file", "NULL", true},
      {"output_order_file", "temp.ord", true},
      {"output_word_format", "10", true},
      {"verbose_level", "0", true},
      {"run_cpp", "", false},
      {"pp_list", "", true},
      {"shown_states", "25", true},
      {"forward_search", "1", true},
      {"batch", "1", false},
      {"reorder_method", "sift", true},
      {"partition_method", "Threshold", true},
      {"prop_no", "-1", false},
      {"traces_hiding_prefix", "__", true},
      {"sat_solver", "RimSat", true},
      {"oreg_justice_emptiness_bdd_algorithm", "EL_bwd", true},
      {"boolean_conversion_uses_predicate_normalization", "0", true},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(value_of(row.name), row.value) << row.name;
    EXPECT_EQ(OptsHandler_is_option_public(opts, row.name), row.is_public)
        << row.name;
  }
  const std::string open_path = value_of("open_path");
  // rfind with position 0 can match only at the very start, so this is a prefix test. What follows
  // ".:" is left open.
  EXPECT_EQ(open_path.rfind(".:", 0), 0u) << open_path;
}

TEST_F(OptionsTest, VerboseLevelComparisons)
{
  // Each comparison is tried at its own limit: level 0 is not greater than 0 but is at least 0,
  // and level 1 is not greater than 1 but is at most 1.
  EXPECT_FALSE(opt_verbose_level_gt(opts, 0));
  EXPECT_TRUE(opt_verbose_level_ge(opts, 0));
  EXPECT_TRUE(opt_verbose_level_eq(opts, 0));
  ASSERT_TRUE(set_verbose_level(opts, 1));
  EXPECT_TRUE(opt_verbose_level_gt(opts, 0));
  EXPECT_FALSE(opt_verbose_level_gt(opts, 1));
  EXPECT_TRUE(opt_verbose_level_le(opts, 1));
  EXPECT_TRUE(opt_verbose_level_lt(opts, 2));
  // Writes by name are seen by the cached accessor.
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "verbose_level", "5"));
  EXPECT_EQ(get_verbose_level(opts), 5);
  // The reset has to reach the cached accessor too, or the level would still read as 5 and not as
  // the default 0.
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, "verbose_level"));
  EXPECT_FALSE(opt_verbose_level_gt(opts, 0));
}

TEST_F(OptionsTest, AccessorsFollowAnOptionRegisteredAgain)
{
  EXPECT_EQ(get_verbose_level(opts), 0);
  // The cached accessor must not keep using the record of a removed option. It answers the invalid
  // value while the name is missing, and 3 once a new option of that name exists.
  ASSERT_TRUE(OptsHandler_unregister_option(opts, "verbose_level"));
  EXPECT_EQ(get_verbose_level(opts), OPTION_VALUE_INVALID);
  ASSERT_TRUE(OptsHandler_register_int_option(opts, "verbose_level", 3, true));
  EXPECT_EQ(get_verbose_level(opts), 3);
  EXPECT_TRUE(opt_verbose_level_gt(opts, 2));
}

TEST_F(OptionsTest, ReachableStatesTriggerKeepsSearchOptionsInStep)
{
  // The search options influence each other through triggers. Turning forward search off turns off
  // the use of reachable states, and asking to print reachable states turns both on. Withdrawing
  // that request turns both off again.
  ASSERT_TRUE(unset_forward_search(opts));
  EXPECT_FALSE(opt_use_reachable_states(opts));
  ASSERT_TRUE(set_print_reachable(opts));
  EXPECT_TRUE(opt_forward_search(opts));
  EXPECT_TRUE(opt_use_reachable_states(opts));
  ASSERT_TRUE(unset_print_reachable(opts));
  EXPECT_FALSE(opt_forward_search(opts));
  EXPECT_FALSE(opt_use_reachable_states(opts));
  // A reset hands the trigger the value being replaced ("0").
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, "forward_search"));
  EXPECT_TRUE(opt_forward_search(opts));
  // Forward search is back at its default "1", but the trigger acted on "0", so after a reset the
  // two options differ.
  EXPECT_FALSE(opt_use_reachable_states(opts));
}

TEST_F(OptionsTest, TransOrderFileControlsAffinity)
{
  EXPECT_FALSE(opt_trans_order_file(opts));
  ASSERT_TRUE(set_trans_order_file(opts, "clusters.ord"));
  EXPECT_TRUE(opt_trans_order_file(opts));
  EXPECT_FALSE(opt_affinity(opts));
  // Naming an order file has switched affinity off. It is switched on by hand here so that the
  // false value at the end can only come from the reset.
  ASSERT_TRUE(set_affinity(opts));
  ASSERT_TRUE(reset_trans_order_file(opts));
  EXPECT_FALSE(opt_trans_order_file(opts));
  EXPECT_FALSE(opt_affinity(opts));  // the trigger saw the old file name
}

TEST_F(OptionsTest, ScriptFileTurnsBatchOff)
{
  EXPECT_TRUE(opt_batch(opts));
  ASSERT_TRUE(set_script_file(opts, "commands.txt"));
  EXPECT_FALSE(opt_batch(opts));
  // This sets up the read that follows. Reading the script file name runs its trigger as well, and
  // that turns batch off again, so even a getter can change another option.
  set_batch(opts);
  EXPECT_STREQ(get_script_file(opts), "commands.txt");  // a read, too
  EXPECT_FALSE(opt_batch(opts));
}

TEST_F(OptionsTest, OwnChecksRefuseWithTheirMessages)
{
  struct Row {
    const char *name;
    const char *text;
    bool accepted;
    const char *message;
    const char *after;
  };
  // The rows share one registry and depend on their order: a refused value leaves the one from the
  // last accepted row, so "7" leaves "16" and "65536" leaves "65535". A text that is no number is
  // refused without a message.
  const Row rows[] = {
      {"output_word_format", "16", true, "", "16"},
      {"output_word_format", "7", false, "Valid values are 2, 8, 10 and 16.\n", "16"},
      {"output_word_format", "abc", false, "", "16"},
      {"shown_states", "1", true, "", "1"},
      {"shown_states", "65535", true, "", "65535"},
      {"shown_states", "0", false, "Number must be 1 <= n <= 65535\n", "65535"},
      {"shown_states", "65536", false, "Number must be 1 <= n <= 65535\n", "65535"},
      {"sat_solver", "rimsat", true, "", "rimsat"},
      {"sat_solver", "othersat", false,
       "The available SAT solvers are: RimSat \n", "rimsat"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(OptsHandler_set_option_value(opts, row.name, row.text),
              row.accepted)
        << row.name << "=" << row.text;
    // Besides comparing, this empties the error file, so a message from one row can't show up in
    // the next.
    EXPECT_EQ(errors(), row.message) << row.name << "=" << row.text;
    EXPECT_EQ(value_of(row.name), row.after) << row.name << "=" << row.text;
  }
  EXPECT_EQ(get_output_word_format(opts), 16);
  EXPECT_EQ(opt_shown_states_level(opts), 65535);
  // The solver name is matched without regard to case. The option keeps "rimsat" as typed, while
  // the accessor answers the registered spelling.
  EXPECT_STREQ(get_sat_solver(opts), "RimSat");
}

TEST_F(OptionsTest, RefusingTriggersPrintAndKeepTheValue)
{
  // The trigger of this option refuses a write and a reset alike, so its value stays empty. Any
  // text from the refused reset is thrown away by the bare errors() call.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "run_cpp", "1"));
  EXPECT_EQ(errors(),
            "Error: the \"run_cpp\" option is no longer supported - use "
            "\"pp_list cpp\" instead.\n");
  EXPECT_FALSE(OptsHandler_reset_option_value(opts, "run_cpp"));
  errors();
  EXPECT_EQ(value_of("run_cpp"), "");

  // Set and unset are both refused and each prints the warning, hence the two copies in the
  // expected text. A reset of the same option does go through.
  EXPECT_FALSE(set_rbc_inlining_lazy(opts));
  EXPECT_FALSE(unset_rbc_inlining_lazy(opts));
  EXPECT_EQ(errors(),
            "Warning: setting of variable rbc_inlining_lazyis not "
                "currently allowed\n"
                "Warning: setting of variable rbc_inlining_lazyis not "
                "currently allowed\n");
  EXPECT_FALSE(opt_rbc_inlining_lazy(opts));
  EXPECT_TRUE(OptsHandler_reset_option_value(opts, "rbc_inlining_lazy"));
}

TEST_F(OptionsTest, TracesRegexpMustCompile)
{
  EXPECT_TRUE(set_traces_regexp(opts, "^a.*b$"));
  EXPECT_EQ(errors(), "");
  // The bracket is never closed, so the expression does not compile and the earlier one stays
  // stored. Only the start of the message is compared, because the reason in parentheses is not
  // fixed here.
  EXPECT_FALSE(set_traces_regexp(opts, "a[b"));
  const std::string msg = errors();
  EXPECT_EQ(msg.rfind("Error: could not parse 'a[b' (", 0), 0u) << msg;
  EXPECT_STREQ(opt_traces_regexp(opts), "^a.*b$");
}

TEST_F(OptionsTest, PreprocessorListHoldsOnlyExistingNamesSingleSpaced)
{
  const std::string names = "cpp m4";
  // The filter drops names that can't be found on this machine. If the text comes back unchanged,
  // both exist; otherwise the test is skipped, since the cases below need both.
  char *filtered = remove_non_existant_pps(opts, names.c_str(), env);
  const bool both_exist = names == filtered;
  std::free(filtered);
  if (!both_exist) GTEST_SKIP() << "cc or m4 not found along PATH";

  EXPECT_TRUE(OptsHandler_set_option_value(opts, "pp_list", "cpp m4"));
  EXPECT_EQ(errors(), "");
  // Both names exist, yet the doubled blank is enough for a refusal. The check wants the exact
  // single-spaced form, not just known names.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "pp_list", "cpp  m4"));
  EXPECT_EQ(errors(), "Some of the specified preprocessors does not exist\n");
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "pp_list", "cpp unknown_pp"));
  errors();
  EXPECT_STREQ(get_pp_list(opts), "cpp m4");
  // The accessor drops what does not exist without a message.
  EXPECT_TRUE(set_pp_list(opts, " unknown_pp\tm4 ", env));
  EXPECT_EQ(errors(), "");
  // The accessor filters before it stores, so the unknown name, the tab and the outer blanks are
  // gone and one name is left.
  EXPECT_STREQ(get_pp_list(opts), "m4");
  EXPECT_TRUE(set_pp_list(opts, "", env));
  EXPECT_STREQ(get_pp_list(opts), "");
}

TEST_F(OptionsTest, MissingUserPreprocessorIsReportedButStored)
{
  // A missing file only causes a message here; the path is accepted and stored. This differs from
  // the preprocessor list, where an unknown name written through the registry is refused.
  EXPECT_TRUE(set_pp_cpp_path(opts, "no_such_preprocessor_here"));
  EXPECT_EQ(errors(),
            "Preprocessor file no_such_preprocessor_here does not exist.\n");
  EXPECT_STREQ(get_pp_cpp_path(opts), "no_such_preprocessor_here");
  EXPECT_TRUE(set_pp_m4_path(opts, "/bin/sh"));
  EXPECT_EQ(errors(), "");
  // The level is raised before the reset because the removal message is what is checked next.
  // After the reset the path is null again.
  set_verbose_level(opts, 1);
  EXPECT_TRUE(reset_pp_m4_path(opts));
  EXPECT_EQ(errors(), "User specified /bin/sh preprocessor removed.\n");
  EXPECT_EQ(get_pp_m4_path(opts), nullptr);
}

TEST_F(OptionsTest, EnumerationWritersByCodeRoundTrip)
{
  // The names come from the owning packages' conversion functions, so a
  // code written through them must read back as the same code.
  for (int code : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                   21}) {
    // The code is turned into a name, stored and read back. The third check converts the stored
    // text by itself, so an error in the accessor could not hide behind a matching one in the
    // setter.
    EXPECT_TRUE(set_reorder_method(opts, code)) << code;
    EXPECT_EQ(get_reorder_method(opts), code);
    EXPECT_EQ(StringConvertToDynOrderType(value_of("reorder_method").c_str()),
              code);
  }
  // The linear methods keep their names but are refused: they would change
  // what the encodings' variable indices mean.
  for (int code : {18, 19}) {
    EXPECT_FALSE(set_reorder_method(opts, code)) << code;
    // 21 is the last code the loop above stored, so it shows that the refused method changed
    // nothing.
    EXPECT_EQ(get_reorder_method(opts), 21);
  }
  EXPECT_NE(errors().find("Reordering method \"linear_converge\" refused"), std::string::npos);
  for (int code = 0; code <= 5; ++code) {
    EXPECT_TRUE(set_vars_order_type(opts, code)) << code;
    EXPECT_EQ(get_vars_order_type(opts), code);
  }
  // These options have just the codes 0 and 1, so one loop covers them all. The last pass leaves
  // each at 1, which the reset at the end of the test relies on.
  for (int code = 0; code <= 1; ++code) {
    EXPECT_TRUE(set_bdd_static_order_heuristics(opts, code));
    EXPECT_EQ(get_bdd_static_order_heuristics(opts), code);
    EXPECT_TRUE(set_oreg_justice_emptiness_bdd_algorithm(opts, code));
    EXPECT_EQ(get_oreg_justice_emptiness_bdd_algorithm(opts), code);
    EXPECT_TRUE(set_check_invar_fb_heuristic(opts, code));
    EXPECT_EQ(opt_check_invar_fb_heuristic(opts), code);
    EXPECT_TRUE(set_check_invar_bddbmc_heuristic(opts, code));
    EXPECT_EQ(opt_check_invar_bddbmc_heuristic(opts), code);
  }
  for (int code = 0; code <= 3; ++code) {
    EXPECT_TRUE(set_check_invar_strategy(opts, code));
    EXPECT_EQ(opt_check_invar_strategy(opts), code);
    // The text accessor must agree with the conversion of the same code, which ties the stored
    // name to the code.
    EXPECT_STREQ(opt_check_invar_strategy_as_string(opts),
                 opt_check_invar_strategy_to_string(code));
  }
  // Code 1 of the reordering methods has the empty name, not admissible.
  EXPECT_FALSE(set_reorder_method(opts, 1));
  // The loop has left code 1 here, so the following reset to 0 is a visible change.
  EXPECT_EQ(get_oreg_justice_emptiness_bdd_algorithm(opts), 1);
  EXPECT_TRUE(reset_oreg_justice_emptiness_bdd_algorithm(opts));
  EXPECT_EQ(get_oreg_justice_emptiness_bdd_algorithm(opts), 0);
}

TEST_F(OptionsTest, PartitionMethodAccessors)
{
  EXPECT_TRUE(opt_conj_partitioning(opts));
  struct Row {
    bool (*setter)(OptsHandler_ptr);
    int code;
  };
  // The start value is 1, so the order 0, 2, 1 makes each setter change something. After each step
  // exactly one of the three predicates may be true.
  for (const Row row : {Row{set_monolithic, 0}, Row{set_iwls95cp_partitioning, 2},
                        Row{set_conj_partitioning, 1}}) {
    EXPECT_TRUE(row.setter(opts));
    EXPECT_EQ(get_partition_method(opts), row.code);
    EXPECT_EQ(opt_monolithic(opts), row.code == 0);
    EXPECT_EQ(opt_conj_partitioning(opts), row.code == 1);
    EXPECT_EQ(opt_iwls95cp_partitioning(opts), row.code == 2);
  }
  // Method 0 is set first, as otherwise a reset to the default 1 could not be told from doing
  // nothing.
  set_partition_method(opts, 0);
  EXPECT_TRUE(reset_partitioning_method(opts));
  EXPECT_EQ(get_partition_method(opts), 1);
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  print_partition_method(f);
  // The buffer and its length are final only after the stream is closed. The buffer then belongs
  // to the test, which frees it.
  std::fclose(f);
  EXPECT_EQ(std::string(buf, len), "Monolithic, Threshold, Iwls95CP");
  std::free(buf);
}

TEST_F(OptionsTest, UnsettersThatResetAndOrderFileDefault)
{
  // The options are moved away from their defaults first, so that the unsetters have something to
  // undo. For the conversion algorithm, unsetting means going back to "sheridan" and not to an off
  // state.
  set_ltl2smv_single_justice(opts);
  set_boolconv_uses_prednorm(opts);
  set_rbc2cnf_algorithm(opts, 1);
  EXPECT_EQ(get_rbc2cnf_algorithm(opts), 1);
  EXPECT_TRUE(unset_ltl2smv_single_justice(opts));
  EXPECT_TRUE(unset_boolconv_uses_prednorm(opts));
  EXPECT_TRUE(unset_rbc2cnf_algorithm(opts));
  EXPECT_FALSE(opt_ltl2smv_single_justice(opts));
  EXPECT_FALSE(opt_boolconv_uses_prednorm(opts));
  EXPECT_EQ(value_of("rbc_rbc2cnf_algorithm"), "sheridan");

  EXPECT_TRUE(unset_append_clusters(opts));
  EXPECT_FALSE(opt_append_clusters(opts));
  EXPECT_TRUE(set_append_clusters(opts));
  EXPECT_TRUE(opt_append_clusters(opts));

  // Whether the order file is the default one depends on its current name. A reset therefore makes
  // the answer true again.
  EXPECT_TRUE(is_default_order_file(opts));
  set_output_order_file(opts, "mine.ord");
  EXPECT_FALSE(is_default_order_file(opts));
  reset_output_order_file(opts);
  EXPECT_TRUE(is_default_order_file(opts));
}

TEST_F(OptionsTest, ListingShowsPublicOptionsSortedIgnoringCase)
{
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  OptsHandler_print_all_options(opts, f, false);
  std::fclose(f);
  const std::string text(buf, len);
  std::free(buf);
  // The name is searched with a newline before it and a blank after it, so that it can't match
  // inside a longer name. The first line of the listing has no newline before it and would not be
  // found this way.
  EXPECT_NE(text.find("\nverbose_level "), std::string::npos);
  EXPECT_NE(text.find(" \"0\"\n", text.find("\nverbose_level ")),
            std::string::npos);
  EXPECT_NE(text.find("\ninput_file "), std::string::npos);
  EXPECT_EQ(text.find("\nbatch "), std::string::npos);  // private
  EXPECT_EQ(text.find("program_name"), std::string::npos);
  // Sorted: each line's name does not precede the one before it.
  std::string previous;
  size_t pos = 0;
  // The name is the text up to the first blank of each line. The empty start value precedes any
  // name, so the first line passes. The loop counts on a newline at the end of the last line to
  // get past the end of the text.
  while (pos < text.size()) {
    const size_t eol = text.find('\n', pos);
    const std::string name = text.substr(pos, text.find(' ', pos) - pos);
    EXPECT_LE(strcasecmp(previous.c_str(), name.c_str()), 0) << name;
    previous = name;
    pos = eol + 1;
  }
}

TEST_F(OptionsTest, CopiedRegistryKeepsChecksButNotTriggers)
{
  set_verbose_level(opts, 2);
  unset_forward_search(opts);
  // The new registry starts empty, so the copy has to register the options as well as carry over
  // the values that differ from their defaults.
  OptsHandler_ptr copy = OptsHandler_create();
  OptsHandler_copy(opts, copy);
  EXPECT_EQ(OptsHandler_get_int_option_value(copy, "verbose_level"), 2);
  EXPECT_FALSE(OptsHandler_get_bool_option_value(copy, "forward_search"));
  // The own check runs without its environment.
  testing::internal::CaptureStderr();
  // A plain registry has no stream manager to ask, so the message goes to the standard error
  // stream, which is captured around this call. The refusal itself works as in the original.
  EXPECT_FALSE(OptsHandler_set_option_value(copy, "output_word_format", "7"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Valid values are 2, 8, 10 and 16.\n");
  EXPECT_TRUE(OptsHandler_set_bool_option_value(copy, "forward_search", true));
  // The write above went to the copy; the original must keep its own value.
  EXPECT_FALSE(opt_forward_search(opts));
  OptsHandler_destroy(copy);
}

TEST_F(OptionsTest, EnumerationValuesAsAtomsRunInRegistrationOrder)
{
  // The values come back as a list of atoms, so the node package has to run for this test and is
  // shut down at its end.
  node_init(env);
  const Opts_EnumRec pairs[] = {{"a", 0}, {"b", 1}, {"c", 2}};
  ASSERT_TRUE(OptsHandler_register_enum_option(opts, "abc", "a", pairs, 3, true));
  // Starting from -1 shows that the call writes the count itself, both the 3 here and the 0 for an
  // unknown option below.
  int count = -1;
  node_ptr list = OptsHandler_get_enum_option_values_as_node(opts, env, "abc",
                                                             &count);
  EXPECT_EQ(count, 3);
  // The list runs a, b, c as registered and ends in null. Atoms are shared, so comparing pointers
  // is enough.
  for (const char *name : {"a", "b", "c"}) {
    ASSERT_NE(list, nullptr) << name;
    EXPECT_EQ(car(list), sym_intern(env, name)) << name;
    list = cdr(list);
  }
  EXPECT_EQ(list, nullptr);
  count = -1;
  EXPECT_EQ(OptsHandler_get_enum_option_values_as_node(opts, env, "nope", &count),
            nullptr);
  EXPECT_EQ(count, 0);
  node_quit(env);
}

using OptionsDeathTest = OptionsTest;

TEST_F(OptionsDeathTest, InvalidCodesAreInternalErrors)
{
  // Each code lies just outside its range: 3 after 0 to 2, 4 after 0 to 3, -1 and 2 around 0 and
  // 1. The death test runs the call in a child process, so its exit with status 4 does not end the
  // test run.
  EXPECT_EXIT(set_partition_method(opts, 3), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(set_rbc2cnf_algorithm(opts, 0), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(opt_check_invar_strategy_to_string(4),
              ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(opt_check_invar_fb_heuristic_to_string(-1),
              ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(opt_check_invar_bddbmc_heuristic_to_string(2),
              ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
