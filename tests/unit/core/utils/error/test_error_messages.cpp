// The catalogue of errors and warnings: exact texts, which ones end the
// current operation and which ones return.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bmc/bmcUtils.h"
#include "error_env.h"
#include "core/node/node_errors.h"

namespace {

// Runs the error manager's reports through one table-driven check that compares the complete text
// on the error stream. A row holds the scanner line, a callback that makes the report and whether
// that report abandons the operation. The fixture runs the callback in a protected region, so a
// jump ends that row and the loop goes on to the next. The stream is emptied between rows but the
// definition stack is not, so a row that leaves an entry there can affect later ones.
struct MessageCase {
  const char *name;
  int lineno;  // scanner line while the message is reported
  // Receives the fixture as well as the manager, so a row can build the nodes it needs. They are
  // built inside the region, after the scanner line is set.
  std::function<void(ErrorMgr_ptr, qorvy_test::ErrorEnv &)> report;
  bool ends;  // abandons the operation (jumps to the region)
  // The entire output, not a fragment: leading blank lines and the number of closing newlines
  // count.
  const char *expected;
};

// Each test gets a fresh environment, so a definition stack left by one table does not reach
// another; rows of the same table share it.
class Catalogue : public qorvy_test::ErrorEnv {
 protected:
  void check(const std::vector<MessageCase> &cases)
  {
    for (const MessageCase &c : cases) {
      SCOPED_TRACE(c.name);
      clear_errors();
      tamrix_yylineno = c.lineno;
      // ErrorMgr_protect gives true when the callback runs to its end and false when the report
      // jumps out. For invalid_numeric_value it gives false, so !returned is true and matches
      // ends.
      bool returned = ErrorMgr_protect(errmgr, [&] { c.report(errmgr, *this); });
      EXPECT_EQ(!returned, c.ends);
      EXPECT_EQ(err(), c.expected);
      // The region has to be closed on both ways out, or the depth would build up from row to row.
      EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
    }
  }

  // A failed ASSERT_EQ leaves just this helper, so check would still run the row, with the failure
  // recorded.
  void clear_errors()
  {
    FILE *file = StreamMgr_get_error_stream(streams);
    // Text still buffered would otherwise be written after the truncation and show up in the next
    // row.
    std::fflush(file);
    ASSERT_EQ(ftruncate(fileno(file), 0), 0);
    // ftruncate does not move the file position. Without the rewind, the next write could start at
    // the old offset and leave a gap of zero bytes before the text.
    std::rewind(file);
  }
};

using E = ErrorMgr_ptr;
using Env = qorvy_test::ErrorEnv;

TEST_F(Catalogue, LocatedErrors)
{
  check({
      {"invalid_numeric_value", 3,
       [](E m, Env &) { ErrorMgr_error_invalid_numeric_value(m, -2, "must be positive"); },
       true, "\nfile stdin: line 3: Error: invalid numeric value: -2\nmust be positive\n\n"},
      {"invalid_numeric_value_no_text", 0,
       [](E m, Env &) { ErrorMgr_error_invalid_numeric_value(m, 5, nullptr); }, true,
       "\nfile stdin: Error: invalid numeric value: 5\n\n"},
      {"not_supported_feature", 0,
       [](E m, Env &) { ErrorMgr_error_not_supported_feature(m, "reals"); }, true,
       "\nfile stdin: Error: unsupported feature.\n"
       "The requested feature has not been implemented yet:\n reals\n\n"},
      {"psl_next_number_note_precedes_prefix", 2,
       [](E m, Env &) { ErrorMgr_error_psl_not_supported_feature_next_number(m); }, true,
       "expr in next*[expr] must be a constant positive integer number.\n"
       "\nfile stdin: line 2: The specified PSL property requires features that are "
       "not implemented yet.\n\n"},
      {"type_system_violation_has_no_line", 40,
       [](E m, Env &) { ErrorMgr_error_type_system_violation(m); }, true,
       "\nfile stdin: Type System Violation detected\n\n"},
      {"init_input_vars", 1,
       [](E m, Env &e) { ErrorMgr_error_init_exp_contains_input_vars(m, e.atom("i")); }, true,
       "\nfile stdin: line 1: INIT expression contains input variables:\ni\n"},
      {"assign_input_vars", 0,
       [](E m, Env &e) { ErrorMgr_error_assign_exp_contains_input_vars(m, e.atom("v")); }, true,
       "\nfile stdin: Assignment of v contains input variables, which is not allowed.\n"},
      {"assign_input_var_next", 0,
       [](E m, Env &e) { ErrorMgr_error_assign_input_var(m, e.node(NEXT, e.atom("x"))); }, true,
       "\nfile stdin: illegal assignment of next value to input variable \"x\"\n"},
      {"assign_input_var_init", 0,
       [](E m, Env &e) { ErrorMgr_error_assign_input_var(m, e.node(SMALLINIT, e.atom("x"))); },
       true, "\nfile stdin: illegal assignment of initial value to input variable \"x\"\n"},
      {"assign_input_var_plain", 0,
       [](E m, Env &e) { ErrorMgr_error_assign_input_var(m, e.atom("x")); }, true,
       "\nfile stdin: illegal assignment of value to input variable \"x\"\n"},
      {"assign_frozen_var_next_names_the_variable", 0,
       [](E m, Env &e) { ErrorMgr_error_assign_frozen_var(m, e.node(NEXT, e.atom("f"))); }, true,
       "\nfile stdin: illegal assignment to frozen variable \"f\". Assignment of an "
       "initial value only is allowed.\n"},
      {"undefined", 5, [](E m, Env &e) { ErrorMgr_error_undefined(m, e.atom("w")); }, true,
       "\nfile stdin: line 5: \"w\" undefined\n"},
      {"ambiguous", 0, [](E m, Env &e) { ErrorMgr_error_ambiguous(m, e.atom("w")); }, true,
       "\nfile stdin: \"w\" ambiguous\n"},
      {"redefining_operational_symbol", 0,
       [](E m, Env &e) { ErrorMgr_error_redefining_operational_symbol(m, e.atom("o")); }, true,
       "\nfile stdin: operational symbol \"o\" is redefined by a user\n"},
      {"not_proper_numbers", 0,
       [](E m, Env &e) { ErrorMgr_error_not_proper_numbers(m, "mod", e.atom("a"), e.atom("b")); },
       true, "\nfile stdin: not suitable constants for operator 'mod' : a and b\n"},
      {"assign_both_lines", 0,
       [](E m, Env &e) { ErrorMgr_error_assign_both(m, e.atom("v"), e.atom("u"), 4, 9); }, true,
       "\nfile stdin: line 4: assigned v, line 9: assigned u\n"},
      {"wrong_word_operand", 0,
       [](E m, Env &e) { ErrorMgr_error_wrong_word_operand(m, "width mismatch", e.atom("a")); },
       true, "\nfile stdin: Error: width mismatch\na\n"},
      {"empty_range", 0,
       [](E m, Env &e) { ErrorMgr_error_empty_range(m, e.atom("r"), 5, 2); }, true,
       "\nfile stdin: empty range type 5..2 for r\n"},
      {"range_error", 0,
       [](E m, Env &e) { ErrorMgr_range_error(m, e.atom("big"), e.atom("v")); }, true,
       "\nfile stdin: cannot assign value big to variable v\n"},
      {"array_out_of_bounds", 0,
       [](E m, Env &) { ErrorMgr_error_array_out_of_bounds(m, 7, 0, 3); }, true,
       "\nfile stdin: array index has value 7 which is outside of allowed range "
       "[0, 3]\n\n"},
      {"too_many_vars", 0, [](E m, Env &) { ErrorMgr_error_too_many_vars(m); }, true,
       "\nfile stdin: too many variables\n"},
  });
}

TEST_F(Catalogue, LocatedErrorsKeepOrDropTheDefinitionStack)
{
  // Row order matters, as both rows use one stack. The circular error prints the def on it, while
  // the resize error neither prints nor removes its own. In reverse order, the leftover def would
  // still be on the stack when the circular error prints it.
  check({
      {"with_stack", 0,
       [](E m, Env &e) {
         ErrorMgr_io_atom_push(m, e.atom("def"));
         ErrorMgr_error_circular(m, e.atom("c"));
       },
       true, "\nfile stdin: recursively defined: c\nin definition of def\n"},
      {"without_stack", 0,
       [](E m, Env &e) {
         ErrorMgr_io_atom_push(m, e.atom("def"));
         ErrorMgr_error_not_constant_resize_width(m, e.atom("w"));
       },
       true, "\nfile stdin: resize expression with non constant size specifier: w\n"},
  });
  // The stack left by the second report is still there.
  EXPECT_FALSE(ErrorMgr_io_atom_is_empty(errmgr));
}

TEST_F(Catalogue, ErrorsWithoutPrefix)
{
  // These messages leave out file and line even when the scanner line is set, as the clobbering
  // row shows with 3. For set_preprocessor the last argument decides whether the call comes back:
  // false jumps, true returns, and the text is the same.
  check({
      {"file_clobbering", 3, [](E m, Env &) { ErrorMgr_error_file_clobbering(m, "a.smv"); }, true,
       "Error: will not overwrite file 'a.smv'.\n"},
      {"file_not_found", 0, [](E m, Env &) { ErrorMgr_error_file_not_found(m, "b.smv"); }, true,
       "Error: file 'b.smv' not found.\n"},
      {"unknown_preprocessor", 0,
       [](E m, Env &) { ErrorMgr_error_unknown_preprocessor(m, "m5"); }, true,
       "Unknown preprocessor: m5\n"},
      {"set_preprocessor_fatal", 0,
       [](E m, Env &) { ErrorMgr_error_set_preprocessor(m, "/no/cpp", false); }, true,
       "Preprocessor file /no/cpp does not exist.\n"},
      {"set_preprocessor_warning_only_returns", 0,
       [](E m, Env &) { ErrorMgr_error_set_preprocessor(m, "/no/cpp", true); }, false,
       "Preprocessor file /no/cpp does not exist.\n"},
  });
}

TEST_F(Catalogue, ErrorsThatReturn)
{
  // No jump happens here, so code after such a call still runs. A null number has its own sentence
  // instead of being formatted, and the no-loopback value is shown as X rather than as a number.
  // An empty formatted text prints nothing at all, not even a newline.
  check({
      {"invalid_number", 0, [](E m, Env &) { ErrorMgr_error_invalid_number(m, "12x"); }, false,
       "Error: string \"12x\" is not valid. An integer was expected.\n"},
      {"invalid_number_null", 0, [](E m, Env &) { ErrorMgr_error_invalid_number(m, nullptr); },
       false, "Error: you have given an empty string when integer was expected.\n"},
      {"property_already_specified", 0,
       [](E m, Env &) { ErrorMgr_error_property_already_specified(m); }, false,
       "Error: It is not possible to specify multiple properties to be checked \n"
       "      using \"-p <formula>\" and/or \"-n <property_idx>\" options\n\n"},
      {"bmc_invalid_k_l", 0, [](E m, Env &) { ErrorMgr_error_bmc_invalid_k_l(m, 3, 5); }, false,
       "Error: length=3 and loopback=5 are not compatible.\n"},
      {"bmc_invalid_k_l_no_loop", 0,
       [](E m, Env &) { ErrorMgr_error_bmc_invalid_k_l(m, 2, Bmc_Utils_GetNoLoopback()); },
       false, "Error: length=2 and loopback=X are not compatible.\n"},
      {"error_msg", 0, [](E m, Env &) { ErrorMgr_error_msg(m, "n=%d\n", 4); }, false, "n=4\n"},
      {"error_msg_empty", 0, [](E m, Env &) { ErrorMgr_error_msg(m, "%s", ""); }, false, ""},
  });
}

TEST_F(Catalogue, Warnings)
{
  // Layouts differ, so a shared banner can't be assumed: the duplicate-ID row has no closing
  // banner and the duplicate-variable row not even a final newline. Both failure-node rows run
  // with the scanner at 0, so the printed 8 and 6 come from the nodes. The division warning leaves
  // out the node's own message, div.
  check({
      {"failure_node", 0,
       [](E m, Env &) {
         ErrorMgr_warning_failure_node(
             m, ErrorMgr_failure_make(m, "out of range", FAILURE_UNSPECIFIED, 8));
       },
       false, "WARNING: line: 8: out of range\n"},
      {"possible_div_by_zero", 0,
       [](E m, Env &) {
         ErrorMgr_warning_possible_div_by_zero(
             m, ErrorMgr_failure_make(m, "div", FAILURE_DIV_BY_ZERO, 6));
       },
       false, "Warning: at line 6 expression might contain a division by zero.\n\n"},
      {"range_warning", 0,
       [](E m, Env &e) { ErrorMgr_range_warning(m, e.atom("k"), e.atom("v")); }, false,
       "Warning: cannot assign value k to variable v\n"},
      {"warning_msg", 0, [](E m, Env &) { ErrorMgr_warning_msg(m, "careful %s", "now"); }, false,
       "\n\n*** Warning *** \ncareful now\n*** Warning *** \n\n"},
      {"fsm_init_empty_block", 0, [](E m, Env &) { ErrorMgr_warning_fsm_init_empty(m); }, false,
       "\n********   WARNING   ********\n"
       "The initial states set of the finite state machine is empty.\n"
       "This might make results of model checking not trustable.\n"
       "******** END WARNING ********\n"},
      {"variable_not_declared", 0,
       [](E m, Env &e) { ErrorMgr_warning_variable_not_declared(m, e.atom("z")); }, false,
       "\n********   WARNING   ********\nThe variable: z\n"
       "has not been declared in the source file,\n"
       "but it appear in the input ordering file.\nIgnoring it.\n"
       "******** END WARNING ********\n"},
      {"id_twice_has_no_closing_line", 0,
       [](E m, Env &e) { ErrorMgr_warning_id_appears_twice_in_idlist_file(m, e.atom("d")); },
       false, "\n********   WARNING   ********\nID appears twice in id list file :d\n"},
      {"var_twice_has_no_newline", 0,
       [](E m, Env &e) { ErrorMgr_warning_var_appear_twice_in_order_file(m, e.atom("d")); },
       false, "\n********   WARNING   ********\nvariable appears twice in order file:d"},
      {"psl_not_supported", 0,
       [](E m, Env &e) { ErrorMgr_warning_psl_not_supported_feature(m, e.atom("p"), 2); }, false,
       "\n********   WARNING   ********\nThe following PSL property:\np\n"
       "requires features that are not yet available.\n"
       "The property will be inserted in the properties database at index 2,\n"
       "but the user will be not allowed to perform any model checking on it.\n"
       "Furthermore, no type nor definitions checking will be performed\n"
       "on this property.\n******** END WARNING ********\n"},
  });
}

}  // namespace
