// The framework's help table: one manual page per framework command, in
// the layout every page shares ("COMMAND= ", name, summary, synopsis,
// description). Pages of commands of other packages stay short until
// those commands exist.
#include "shell/cmd/cmdHelpTable.h"

// A short page: summary and synopsis.
#define CMD_SHORT_PAGE(name, summary) \
  "COMMAND= " name "   " summary "\n\nusage: " name " [-h]\n   -h \t\tPrints the command usage.\n"

// The options the four PSL bounded-model-checking pages share.
#define PSL_BMC_SELECT_OPTIONS                                        \
  "   -h \t\t\tPrints the command usage.\n"                            \
  "   -m \t\t\tPipes output through the program specified\n"           \
  "      \t\t\tby the \"PAGER\" environment variable if defined,\n"    \
  "      \t\t\telse through the UNIX command \"more\".\n"              \
  "   -o file\t\tWrites the generated output to \"file\".\n"           \
  "   -n number\t\tChecks only the PSLSPEC with the given index number.\n" \
  "   -p \"psl-expr\"\tChecks only the given PSL formula.\n"            \
  "   -P \"name\"\t\tChecks only the PSLSPEC with the given name.\n"
// The macro body is a run of adjacent string literals with no commas, which the compiler joins
// with the literals before and after it into one page text. A comma here would split the table
// entry's text into an extra initializer, and a missing backslash would end the macro early.
// Descriptions start at column 24 with eight-column tabs: "   -k bmc_length" is 16 characters wide
// and takes one tab, "   -l loopback" is 14 wide and takes two, and the continuation lines begin
// with three. An option name of a different width needs its tabs counted again.
#define PSL_BMC_BOUND_OPTIONS                                           \
  "   -k bmc_length\tChecks the property using <bmc_length> value instead \n" \
  "\t\t\tof using the variable <bmc_length> value.\n"                      \
  "   -l loopback\t\tChecks the property using <loopback> value\n"          \
  "\t\t\tinstead of using the variable <bmc_loopback> value.\n"
// Reached directly by the pages of check_pslspec_bmc_inc and check_pslspec_sbmc_inc, whose usage
// lines offer no -g, and through the next macro by check_pslspec_bmc and check_pslspec_sbmc. An
// option added here therefore shows up on four pages, and the usage line of each has to be changed
// by hand, since those lines are written out in the table. The bounds come last, so
// check_pslspec_sbmc_inc can append its own -c and -N after them. The nested macro name is
// expanded where a page uses it, so both definitions must precede the table.
#define PSL_BMC_SINGLE_AND_BOUNDS                           \
  "   -1 \t\t\tGenerates and solves single problems.\n" \
  PSL_BMC_BOUND_OPTIONS
// Adds -g in front of the shared options for the two pages whose usage line has [-g],
// check_pslspec_bmc and check_pslspec_sbmc. The nesting gives the order -g, -1, -k, -l, the same
// order as in those usage lines. Putting -g into the inner macro instead would also advertise it
// on the two incremental pages. The page of check_pslspec uses none of these three macros: it ends
// after PSL_BMC_SELECT_OPTIONS, because its usage line has no bound or loopback.
#define PSL_BMC_DUMP_SINGLE_AND_BOUNDS                          \
  "   -g \t\t\tDumps generated problems in DIMACS format.\n" \
  PSL_BMC_SINGLE_AND_BOUNDS

// The options of the LTL and invariant bounded-model-checking pages.
#define LTL_BMC_SELECT_OPTIONS                                          \
  "  -h \t\tPrints the command usage.\n"                              \
  "  -n idx\tChecks the LTL property specified with <idx>.\n"          \
  "  -P \"name\"\tChecks the LTL property specified with <name>.\n"    \
  "  -p \"formula\"\tChecks the specified LTL property.\n"             \
  "\t\tIf no property is specified, checks all LTL properties.\n"
// For the pages that describe a run over every bound from 0 up to a maximum, gen_ltlspec_bmc and
// check_ltlspec_bmc: with -k 10 their text promises the eleven problems of bounds 0 to 10. The LTL
// pages indent by two spaces and start descriptions at column 16: "  -k max_length" is 15 wide, so
// one tab reaches it, and the continuation line uses two tabs. The pages of check_ltlspec_bmc_inc
// and check_ltlspec_sbmc_inc, and SBMC_LTL_OPTIONS, carry their own wording of this option, so a
// change here does not reach them.
#define LTL_BMC_MAX_LENGTH_OPTION                                                         \
  "  -k max_length\tChecks the property using <max_length> value instead of using the\n" \
  "\t\tvariable <bmc_length> value.\n"
// The counterpart for the two "onepb" pages, gen_ltlspec_bmc_onepb and check_ltlspec_bmc_onepb,
// where the value is the one bound to generate and not the top of a range: -k 10 stands for the
// single problem of bound 10. Keep it apart from the max_length text above although the two differ
// by one word, because that word tells the reader which behaviour to expect, and it matches the
// [-k length] of the usage lines.
#define LTL_BMC_LENGTH_OPTION                                                     \
  "  -k length\tChecks the property using <length> value instead of using the\n" \
  "\t\tvariable <bmc_length> value.\n"
// Shared by five pages: the generating and checking commands for a range of bounds, their two
// "onepb" forms, and check_ltlspec_bmc_inc, where it is the last piece of the page. It has to end
// in a newline for that reason as well as for the pages that continue with -o. The wording fits
// both kinds of page since it speaks of one loopback value, whatever the number of bounds.
// SBMC_LTL_OPTIONS holds a separate copy of this text, so an edit to the meaning of -l has to be
// made there too.
#define LTL_BMC_LOOPBACK_OPTION                                                       \
  "  -l loopback\tChecks the property using <loopback> value instead of using the\n" \
  "\t\tvariable <bmc_loopback> value.\n"
// Used by the pages whose command solves the problem and can dump it as well: check_ltlspec_bmc,
// check_ltlspec_bmc_onepb and check_invar_bmc. That is the sense of "too". The gen_ pages do not
// use it, because for them the file is the whole result and their -o text names the variable that
// supplies the default file name, bmc_dimacs_filename for LTL and bmc_invar_dimacs_filename for
// invariants. All three pages place it last, directly before the closing brace of the entry, so
// its newline also ends the page.
#define BMC_DIMACS_TOO_OPTION "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns.\n"
// Stops before -P on purpose of layout: the two pages using it, gen_invar_bmc and check_invar_bmc,
// go on with their own -P line, followed by the sentence saying that all INVAR properties are
// checked when none is given. That sentence closes the whole group of selecting options, so an
// option added at the end of this macro would appear before -P and not after the sentence. The
// page of check_invar_bmc_inc writes the group out in full, with its remark on incremental
// algorithms, and does not follow changes made here.
#define INVAR_BMC_SELECT_OPTIONS                                  \
  "  -h \t\tPrints the command usage.\n"                        \
  "  -n idx\tChecks the INVAR property specified with <idx>.\n"  \
  "  -p \"formula\"\tChecks the specified INVAR propositional property.\n"

// The options of the two simple-BMC LTL pages.
#define SBMC_LTL_OPTIONS                                                                  \
  "  -h \t\tPrints the command usage\n"                                                 \
  "  -n idx\tChecks the LTL property specified with <idx>\n"                             \
  "  -p \"formula\"\tChecks the specified LTL property\n"                                \
  "  -P \"name\"\tChecks the LTL property specified with <name>.\n"                      \
  "\t\tIf no property is specified, checks all LTL properties.\n"                        \
  "  -k max_length\tChecks the property using <max_length> value instead of using the\n" \
  "\t\tvariable <bmc_length> value\n"                                                    \
  "  -l loopback\tChecks the property using <loopback> value instead of using the\n"     \
  "\t\tvariable <bmc_loopback> value\n"                                                  \
  "  -1 \t\tGenerates and solves a single problem.\n"                                   \
  "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns\n"

// The options of the two quantitative-check pages.
#define COMPUTE_OPTIONS                                                                           \
  "Command options:\n   -h \t\t\tPrints the command usage.\n   -m \t\t\tPipes output through the program " \
  "specified by\n      \t\t\tthe \"PAGER\" shell variable if defined,\n      \t\t\telse through the UNIX "     \
  "command \"more\".\n   -o file\t\tWrites the generated output to \"file\".\n   -n number\t\tConsiders only "  \
  "the compute expression with the given index number.\n   -p \"compute-expr\"\tComputes the given "           \
  "expression.\n   -P name\t\tConsiders only the compute expression with the given name.\n"

// The page of the language emptiness check, found under both its names.
#define LANGUAGE_EMPTINESS_PAGE                                                                               \
  "COMMAND= language_emptiness   Checks for language emptiness.\n\nusage: language_emptyness [-h] [-v] "       \
  "[-a]\n\nChecks whether the fair language of the BDD model is empty (the command\nis typed as "             \
  "_language_emptyness).\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -v \t\tPrints some " \
  "information on the list of initial fair states.\n   -a \t\tChecks all initial states for being fair "   \
  "states.\n      \t\tOtherwise checks for the existence of at least a fair initial state.\n"

// Each row pairs a command name with its page. The comma after the name matters: without it the
// two literals would join into one long name and leave the row without a text. All the strings are
// literals that live as long as the program, so a registry may keep the pointers without copying
// or freeing. Pages contain bare percent signs, such as %n and %* in the history page, so they are
// data to print and not printf formats. With cmd_help_add replacing by name, the row added last
// would decide the text of a repeated name.
const CmdHelpEntry cmd_framework_help_table[] = {
    {"_bmc_test_tableau",
     "COMMAND= _bmc_test_tableau   Generates a tableau for an LTL property, for testing\n\nusage: _bmc_test_tableau [-h] | [-n <property_index>] | \n                          [[ -d <max_depth>] [-c <max_conns>] [-o <operator>] [-p]]\n\nWrites to Bmc_TestTableau.smv an LTL property stating that the BMC\ntableau of a formula, for the bound bmc_length and the loopback\nbmc_loopback (not \"*\"), implies the formula; it holds when the tableau\nis sound, which check_ltlspec on the file confirms. The formula is\nrandom over the state variables, or that of an LTL property. With -x\nthe formula goes to Bmc_TestTableau_BMC.smv and its loop-conditioned\nform to Bmc_TestTableau_BDD.smv. The first test after start-up or reset\ncreates the files, later ones append. Needs bmc_setup.\n\nCommand options:\n  -h \t\t\tPrints the command usage.\n  -n <prop_idx> \tTest tableau of property represented by the given index\n  -d <max_depth>\tGenerates a random wff with the given max depth (default value is -1)\n  -c <max_conns>\tGenerates a random wff with the given max number of connectives\n\t\t\t(default value is 1).\n  -p \t\t\tGenerate future and past operators\n\t\t\t(only future operators are generated by default).\n  -o <operator> \tGenerates a random wff based on the specified operator, which will \n\t\t\tbe placed at top level. Valid values are G | F | U | R | H | O | S | T\n  -x \t\t\tGenerate two smv files with the same set of random formulas (not tautologies)\n\t\t\t with and without loop condition, respectively.\n"},
    {"print_iwls95options",
     "COMMAND= print_iwls95options   Prints the options of the IWLS95 image method\n\nusage: print_iwls95options [-h]\n\nPrints the clustering options used by the IWLS95 partitioning of the\ntransition relation.\n\nCommand options:\n   -h \t\tPrints the command usage.\n"},
    {"print_clusterinfo",
     "COMMAND= print_clusterinfo   Prints the clusters of the partitioned transition relation\n"
     "\n"
     "usage: print_fsm_stats [-h] [-m] [-o file] [-p]\n"
     "\n"
     "The older name of print_fsm_stats, which it runs after a notice that\n"
     "it is deprecated.\n"
     "\n"
     "Command options:\n"
     "   -h \t\tPrints the command usage\n"
     "   -m \t\tPipes output through the program specified by\n"
     "      \t\tthe \"PAGER\" shell variable if defined,\n"
     "      \t\t else through the UNIX command \"more\"\n"
     "   -p \t\tPrints out the normalized predicates the FSM\n"
     "      \t\tconsists of. A normalized predicate is a boolean\n"
     "      \t\texpression without boolean sub-expressions.\n"
     "   -o file\tWrites the output to \"file\".\n"},
    {"tridex_gen_sigref", CMD_SHORT_PAGE("tridex_gen_sigref", "Generates the signal references of the model")},
    {"show_property",
     "COMMAND= show_property   Shows the currently stored\n    properties\n\nusage: show_property [-h] [ [[-c | -l | -i | -q] [-u | -t | -f]] | [-n index] | [-P name] ] \n\nThe list starts with the properties of the input file; the properties\nadded with the checking commands and add_property are appended to it.\nFor each property it shows the index, the formula, the type, the status\n(or the value of a quantitative expression, possibly infinite) and, for\na false property, the number of its counterexample trace.\n\nCommand options:\n\t\t [-m | -o file] [-F format]\n  -h \t\tPrints the command usage.\n  -c \t\tPrints only CTL properties.\n  -l \t\tPrints only LTL properties.\n  -i \t\tPrints only INVAR properties.\n  -q \t\tPrints only quantitative properties (COMPUTE).\n  -u \t\tPrints only unchecked properties.\n  -t \t\tPrints only those properties found to be true.\n  -f \t\tPrints only those properties found to be false.\n  -n index\tPrints out the property numbered \"index\".\n  -P name\tPrints out the property named \"name\".\n  -m \t\tPipes output through the program specified by the \"PAGER\"\n    \t\tenvironment variable if defined, else through UNIX \"more\".\n  -o file\tWrites the generated output to \"file\".\n  -F format\tPrints in given format. Use '-F help' to see available formats.\n  -s \t\tPrints the number of stored properties.\n"},
    {"add_property",
     "COMMAND= add_property   Adds a property to the list of properties\n\nusage: add_property [-h] [(-c | -l | -i | -s | -q) -p \"formula\" [IN context] ] [-n \"name\"]\n\nParses the formula as a property of the given type and appends it to\nthe property database with the next index.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -c \t\tAdds a CTL property.\n  -l \t\tAdds an LTL property.\n  -i \t\tAdds an INVAR property.\n  -s \t\tAdds a PSL property.\n  -q \t\tAdds a quantitative (COMPUTE) property.\n  -p \"formula\"\tThe property to be added. It must be of the type specified.\n  -n \"name\"\tSets the name of the property to \"name\"\n"},
    {"check_property",
     "COMMAND= check_property   Checks a property into the current list of\nproperties, or a newly specified property\n\nusage: check_property [-h]\n       [-n number |  -P \"name\"] | [-c | -l | -i | -s | -q [-p \"formula\"]]\n\nChecks one stored property, a new formula of the given type, every\nproperty of the type, or every property.\n\nCommand options:\n  -h \t\t Prints the command usage.\n  -n number \t Checks property number.\n  -P \"name\" \t Checks property name.\n  -c \t\t Checks CTL properties.\n  -l \t\t Checks LTL properties.\n  -i \t\t Checks INVAR properties.\n  -s \t\t Checks PSL properties.\n  -q \t\t Checks COMPUTE properties.\n  -p \"formula\"\t Checks the given formula.\n"},
    {"convert_property_to_invar",
     "COMMAND= convert_property_to_invar   Converts a property into an invariant property\n\nusage: convert_property_to_invar [-n number | -P \"name\" |\n       -p \"(G next-expr | AG next-expr)\"]\n\nFor each model property that is convertible to an invarspec,\nconvert it and add it to the property database. A CTL property AG p and\nan LTL property G p, p without temporal operators, give the invariant p.\nA formula given with -p is read as CTL when it starts with AG and as LTL\nwhen it starts with G.\n\nCommand options:\n  -h \t\t Prints the command usage.\n  -n number \t Convert CTL or LTL property with index ``number''.\n  -P \"name\" \t Convert CTL or LTL property named ``name''.\n  -p \"formula\" \t Convert the given CTL or LTL formula.\n"},
    {"bmc_setup",
     "COMMAND= bmc_setup   Builds the model in a Boolean Expression format.\n"
     "\n"
     "usage: bmc_setup [-h][-f]\n"
     "\n"
     "Builds the Boolean-expression machine of the model that bounded model\n"
     "checking unrolls, and commits its variables to the encoding. Needs the\n"
     "Boolean model (build_boolean_model or go_bmc).\n"
     "\n"
     "Command options:\n"
     "  -h \t\tPrints the command usage.\n"
     "  -f \t\tForces the BMC model to be built.\n"},
    {"bmc_simulate",
     "COMMAND= bmc_simulate   Generates a trace of the model from 0 (zero) to k\n\nusage: bmc_simulate [-h] [-p | -v] [-r] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n\nExtends the current SAT simulation trace (started by bmc_pick_state) by\nk steps, solved as one SAT problem; every new state satisfies the\nconstraint. When no such path exists the trace is left as it was.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -p \t\tPrints current generated trace (only changed variables).\n  -v \t\tVerbosely prints current generated trace (all variables).\n  -r \t\tSets picking mode to random (default is deterministic).\n  -c \"constr\"\tSets constraint (simple expression) for the next steps.\n  -t \"constr\"\tSets constraint (next expression) for the next steps.\n  -k <length> \tSpecifies the simulation length\n\t\tto be used when generating the simulated problem.\n"},
    {"bmc_inc_simulate",
     "COMMAND= bmc_inc_simulate   Incrementally generates a trace of the model\n\nusage: bmc_inc_simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n\nExtends the current SAT simulation trace (started by bmc_pick_state)\nstep by step with an incremental SAT solver, up to k steps; the steps\nmade before a deadlock are kept. In interactive mode each step lists the\navailable next states and reads the choice.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -p \t\tPrints current generated trace (only changed variables).\n  -v \t\tVerbosely prints current generated trace (all variables).\n  -r \t\tSets picking mode to random (default is deterministic).\n  -i \t\tEnters simulation's interactive mode.\n  -a \t\tDisplays all the state variables (changed and unchanged)\n     \t\tin every step of an interactive session.\n     \t\tIt works only together with -i option.\n  -c \"constr\"\tSets constraint (simple expression) for the next steps.\n  -t \"constr\"\tSets constraint (next expression) for the next steps.\n  -k <length> \tSpecifies the simulation length\n\t\tto be used when generating the simulated problem.\n"},
    {"bmc_pick_state",
     "COMMAND= bmc_pick_state   Picks a state from the set of initial states\n\nusage: bmc_pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s trace.state]\n\nPicks with the SAT solver one initial state (satisfying the constraint),\nor takes the states of a stored trace up to a label, and starts a new\nSAT simulation trace with it. Needs bmc_setup.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -v \t\tVerbosely prints picked state.\n  -r \t\tRandomly picks a state from the set of the initial states\n     \t\t(otherwise choice is deterministic).\n  -c \"constr\"   Sets constraints for the initial set of states.\n  -s state\tPicks state from trace.state label.\n  -i \t\tEnters simulation's interactive mode.\n  -a \t\tDisplays all the state variables (changed and unchanged)\n     \t\tin the interactive session.\n     \t\tIt works only together with -i option.\n"},
    {"bmc_simulate_check_feasible_constraints",
     "COMMAND= bmc_simulate_check_feasible_constraints   Checks the feasibility of simulation constraints\n\nusage: bmc_simulate_check_feasible_constraints [-h] [-q] [-c \"next_expr\"] [-c ...]\n\nTells for each next expression whether it can hold on a transition from\nthe last state of the current SAT simulation trace: a table of the\nconstraints with 1 or 0, or with -q one digit per constraint.\n\nCommand options:\n  -h \t\t Prints the command usage.\n  -q \t\t Prints the output in compact form.\n  -c next_expr\t Specify one constraint whose feasability has to be checked\n\t\t (can be used multiple times, order is important to read the result)\n"},
    {"gen_ltlspec_bmc",
     "COMMAND= gen_ltlspec_bmc   Dumps into one or more dimacs files the given LTL\n"
     "specification, or all LTL specifications\n"
     "\n"
     "usage: gen_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback]\n"
     "\t\t\t [-o filename]\n"
     "\n"
     "Generates, without solving, the bounded model checking problems of the\n"
     "LTL properties of the database (or the one chosen) for every bound from\n"
     "0 up to the maximum bound, and dumps each one as a DIMACS file named by\n"
     "the template.\n"
     "\n"
     "Command options:\n"
     LTL_BMC_SELECT_OPTIONS
     LTL_BMC_MAX_LENGTH_OPTION
     LTL_BMC_LOOPBACK_OPTION
     "  -o filename\tUses <filename> as dimacs file instead of using the\n"
     "\t\t\"bmc_dimacs_filename\" variable. <filename> may contain patterns.\n"},
    {"gen_ltlspec_bmc_onepb",
     "COMMAND= gen_ltlspec_bmc_onepb   Dumps into one dimacs file the problem generated for\n"
     "the given LTL specification\n"
     "\n"
     "usage: gen_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l loopback]\n"
     "\t\t\t [-o filename]\n"
     "\n"
     "Generates, without solving, the single bounded model checking problem of\n"
     "the given bound and loopback for the LTL properties of the database (or\n"
     "the one chosen), and dumps it as a DIMACS file named by the template.\n"
     "\n"
     "Command options:\n"
     LTL_BMC_SELECT_OPTIONS
     LTL_BMC_LENGTH_OPTION
     LTL_BMC_LOOPBACK_OPTION
     "  -o filename\tUses <filename> as dimacs file instead of \"bmc_dimacs_filename\"\n"
     "\t\tvariable. <filename> may contain patterns.\n"},
    {"check_ltlspec_bmc",
     "COMMAND= check_ltlspec_bmc   Checks the given LTL specification, or all LTL\n"
     "specifications with bounded model checking\n"
     "\n"
     "usage: check_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback]\n"
     "\t\t\t [-o <filename>]\n"
     "\n"
     "Checks the LTL properties of the database (or the one chosen) by bounded\n"
     "model checking: one problem for every bound from 0 up to the maximum\n"
     "bound, each solved by the SAT solver and optionally dumped as DIMACS. A\n"
     "violated property gives a counterexample trace.\n"
     "\n"
     "Command options:\n"
     LTL_BMC_SELECT_OPTIONS
     LTL_BMC_MAX_LENGTH_OPTION
     LTL_BMC_LOOPBACK_OPTION
     BMC_DIMACS_TOO_OPTION},
    {"check_ltlspec_bmc_onepb",
     "COMMAND= check_ltlspec_bmc_onepb   Checks the given LTL specification for one problem\n"
     "length and loopback\n"
     "\n"
     "usage: check_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l loopback]\n"
     "\t\t\t [-o filename]\n"
     "\n"
     "Checks the LTL properties of the database (or the one chosen) by solving\n"
     "the single bounded model checking problem of the given bound and\n"
     "loopback, optionally dumping it as DIMACS.\n"
     "\n"
     "Command options:\n"
     "  -h \t\tPrints the command usage.\n"
     "  -n idx\tChecks the LTL property specified with <idx>.\n"
     "  -p \"formula\"\tChecks the specified LTL property.\n"
     "  -P \"name\"\tChecks the LTL property specified with <name>.\n"
     "\t\tIf no property is specified, checks all LTL properties.\n"
     LTL_BMC_LENGTH_OPTION
     LTL_BMC_LOOPBACK_OPTION
     BMC_DIMACS_TOO_OPTION},
    {"gen_invar_bmc",
     "COMMAND= gen_invar_bmc   Generates the given invariant, or all invariants\n"
     "declared in the model\n"
     "\n"
     "usage: gen_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-o filename]\n"
     "\n"
     "Generates the induction problem of the invariants of the database (or\n"
     "the one chosen), without solving it, and dumps it as a DIMACS file named\n"
     "by the template.\n"
     "\n"
     "Command options:\n"
     INVAR_BMC_SELECT_OPTIONS
     "  -P \"name\"\tChecks the INVAR property specified with <name>.\n"
     "\t\tIf no property is specified, checks all INVAR properties.\n"
     "  -o filename\tUses <filename> as dimacs file instead of using the\n"
     "\t\t\"bmc_invar_dimacs_filename\" variable. <filename> may contain patterns.\n"},
    {"check_invar_bmc",
     "COMMAND= check_invar_bmc   Generates and solves the given invariant, or all\n"
     "invariants declared in the model\n"
     "\n"
     "usage: check_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-s] [-a alg] [-o filename]\n"
     "\n"
     "Checks the invariants of the database (or the one chosen) by SAT: the\n"
     "classic algorithm proves or disproves by induction, een-sorensson\n"
     "searches bound after bound for a counterexample or a proof.\n"
     "\n"
     "Command options:\n"
     INVAR_BMC_SELECT_OPTIONS
     "  -P name\tChecks the INVAR property specified with <name>.\n"
     "\t\tIf no property is specified, checks all INVAR properties.\n"
     "  -k max_len\tUpper bound for the search.\n"
     "\t\tUse only when een-sorensson algorithm is selected.\n"
     "\t\tIf not specified, variable bmc_length is taken.\n"
     "  -e \t\tPerforms an extra step for finding a proof\n"
     "\t\tCan be used only with the een-sorensson algorithm\n"
     "  -a alg\tUses the specified algorithm. \n"
     "\t\tValid values are: classic, een-sorensson\n"
     "\t\tDefault value is taken from variable bmc_invar_alg.\n"
     BMC_DIMACS_TOO_OPTION},
    {"check_ltlspec_bmc_inc",
     "COMMAND= check_ltlspec_bmc_inc   Checks the given LTL specification, or all LTL\n"
     "specifications, with incremental bounded model checking\n"
     "\n"
     "usage: check_ltlspec_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback]\n"
     "\n"
     "Checks the LTL properties of the database (or the one chosen) by bounded\n"
     "model checking on one incremental SAT solver, bound after bound from 0\n"
     "up to the maximum bound.\n"
     "\n"
     "Command options:\n"
     "  -h \t\tPrints the command usage.\n"
     "  -n idx\tChecks the LTL property specified with <idx> \n"
     "        \t(using incremental algorithms).\n"
     "  -P \"name\"\tChecks the LTL property specified with <name> \n"
     "        \t(using incremental algorithms).\n"
     "  -p \"formula\"\tChecks the specified LTL property (using incremental algorithms).\n"
     "\t\tIf no property is specified, checks all LTL properties (using \n"
     "\t\tincremental algorithms).\n"
     "  -k max_length\tChecks the property using <max_length> value instead of using \n"
     "\t\tthe variable <bmc_length> value.\n"
     LTL_BMC_LOOPBACK_OPTION},
    {"check_invar_bmc_inc",
     "COMMAND= check_invar_bmc_inc   Generates and solves the given invariant, or all\n"
     "invariants, incrementally\n"
     "\n"
     "usage: check_invar_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-K step_size] [-a alg] [-s strategy]\n"
     "\n"
     "Checks the invariants of the database (or the one chosen) on one\n"
     "incremental SAT solver with the dual, zigzag or falsification\n"
     "algorithm.\n"
     "\n"
     "Command options:\n"
     "  -h \t\tPrints the command usage.\n"
     "  -n idx\tChecks the INVAR property specified with <idx>\n"
     "\t\t(using incremental algorithms).\n"
     "  -P name\tChecks the INVAR property specified with <name>\n"
     "\t\t(using incremental algorithms).\n"
     "  -p \"formula\"\tChecks the specified INVAR propositional property\n"
     "\t\t(using incremental algorithms).\n"
     "\t\tIf no property is specified, checks all INVAR properties\n"
     "\t\t(using incremental algorithms).\n"
     "  -k max_len\tUpper bound for the search.\n"
     "\t\tIf not specified, variable bmc_length is taken.\n"
     "  -K step_size\tOnly for falsification: increment the search of <step_size>\n"
     "\t\tunits at a time. Must be greater than zero (1 by default).\n"
     "  -a alg\tUses the specified algorithm.\n"
     "\t\tValid values are: dual, zigzag, falsification\n"
     "\t\tDefault value is taken from variable bmc_inc_invar_alg.\n"
     "  -s strategy\tUses the specified strategy for closure.\n"
     "\t\t(currently this applies only to dual).\n"
     "\t\tValid names are 'backward' and 'forward'.\n"
     "\t\tDefault value is 'backward'.\n"},
    {"check_pslspec_bmc",
     "COMMAND= check_pslspec_bmc   Checks PSL properties with bounded model checking\n"
     "\n"
     "usage: check_pslspec_bmc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n"
     "                         [-g] [-1] \n"
     "                         [-k bmc_length] [-l loopback]\n"
     "\n"
     "Checks the PSL properties of the database (or the one chosen) that lie\n"
     "in the LTL subset of PSL by bounded model checking.\n"
     "\n"
     "Command options:\n"
     PSL_BMC_SELECT_OPTIONS
     PSL_BMC_DUMP_SINGLE_AND_BOUNDS},
    {"check_pslspec_bmc_inc",
     "COMMAND= check_pslspec_bmc_inc   Checks PSL properties with incremental bounded model checking\n"
     "\n"
     "usage: check_pslspec_bmc_inc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n"
     "                             [-1] \n"
     "                             [-k bmc_length] [-l loopback]\n"
     "\n"
     "Checks the PSL properties of the database (or the one chosen) that lie\n"
     "in the LTL subset of PSL by incremental bounded model checking.\n"
     "\n"
     "Command options:\n"
     PSL_BMC_SELECT_OPTIONS
     PSL_BMC_SINGLE_AND_BOUNDS},
    {"check_pslspec_sbmc",
     "COMMAND= check_pslspec_sbmc   Checks PSL properties with simple bounded model checking\n"
     "\n"
     "usage: check_pslspec_sbmc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n"
     "                          [-g] [-1] \n"
     "                          [-k bmc_length] [-l loopback]\n"
     "\n"
     "Checks the PSL properties of the database (or the one chosen) that lie\n"
     "in the LTL subset of PSL by simple bounded model checking.\n"
     "\n"
     "Command options:\n"
     PSL_BMC_SELECT_OPTIONS
     PSL_BMC_DUMP_SINGLE_AND_BOUNDS},
    {"check_pslspec_sbmc_inc",
     "COMMAND= check_pslspec_sbmc_inc   Checks PSL properties with incremental simple bounded\n"
     "model checking\n"
     "\n"
     "usage: check_pslspec_sbmc_inc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n"
     "                              [-1] [-c] [-N]\n"
     "                              [-k bmc_length] [-l loopback]\n"
     "\n"
     "Checks the PSL properties of the database (or the one chosen) that lie\n"
     "in the LTL subset of PSL by incremental simple bounded model checking,\n"
     "optionally with a completeness check that can prove them.\n"
     "\n"
     "Command options:\n"
     PSL_BMC_SELECT_OPTIONS
     PSL_BMC_SINGLE_AND_BOUNDS
     "   -c \t\t\tPerforms completeness check (implies -i)\n"
     "   -N \t\t\tDoes not perform virtual unrolling (implies -i).\n"},
    {"check_ltlspec_sbmc",
     "COMMAND= check_ltlspec_sbmc   Checks LTL specifications with simple bounded model checking\n"
     "\n"
     "usage: check_ltlspec_sbmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n"
     "\t\t\t [-1] [-o <filename>]\n"
     "\n"
     "Checks the LTL properties of the database (or the one chosen) by simple\n"
     "bounded model checking, bound after bound up to the maximum bound (or\n"
     "only that bound with -1), optionally dumping each problem as DIMACS.\n"
     "\n"
     "Command options:\n"
     SBMC_LTL_OPTIONS},
    {"gen_ltlspec_sbmc",
     "COMMAND= gen_ltlspec_sbmc   Dumps the problems of simple bounded model checking of\n"
     "LTL specifications\n"
     "\n"
     "usage: gen_ltlspec_sbmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n"
     "\t\t\t [-1] [-o <filename>]\n"
     "\n"
     "Generates, without solving, the simple bounded model checking problems\n"
     "of the LTL properties of the database (or the one chosen) and dumps\n"
     "each one as a DIMACS file named by the template.\n"
     "\n"
     "Command options:\n"
     SBMC_LTL_OPTIONS},
    {"check_ltlspec_sbmc_inc",
     "COMMAND= check_ltlspec_sbmc_inc   Checks LTL specifications with incremental simple\n"
     "bounded model checking\n"
     "\n"
     "usage: check_ltlspec_sbmc_inc [-h | -n idx | -p \"formula\"] [-k max_length] [-N] [-c]\n"
     "\n"
     "Checks the LTL properties of the database (or the one chosen) by\n"
     "incremental simple bounded model checking, bound after bound on one SAT\n"
     "solver, optionally with a completeness check that can prove them.\n"
     "\n"
     "Command options:\n"
     "  -h \t\tPrints the command usage.\n"
     "  -n idx\tChecks the LTL property specified with <idx>\n"
     "        \t(using incremental algorithms).\n"
     "  -p \"formula\"\tChecks the specified LTL property\n"
     "  -P \"name\"\tChecks the LTL property specified with <name>.\n"
     "\t\tIf no property is specified, checks all LTL properties (using \n"
     "\t\tincremental algorithms).\n"
     "  -k max_length\tChecks the property using <max_length> value instead of using \n"
     "\t\tthe variable <bmc_length> value.\n"
     "  -N \t\tDoes not perform virtual unrolling.\n"
     "  -c \t\tPerforms completeness check.\n"},
    {"check_ctlspec",
     "COMMAND= check_ctlspec   Performs fair CTL model checking.\n\nusage: check_ctlspec [-h] [-m | -o file] [-n number | -p \"ctl-expr\" | -P \"name\"]\n\nChecks the CTL properties of the property database (or the one chosen)\non the fair paths of the BDD model, printing a counterexample for a false\none.\n\nThe formula of -p may be followed by IN and a context, the module instance\nin which its variables are evaluated.\n\nCommand options:\n   -h \t\t\tPrints the command usage.\n   -m \t\t\tPipes output through the program specified\n      \t\t\tby the \"PAGER\" environment variable if defined,\n      \t\t\telse through the UNIX command \"more\".\n   -o file\t\tWrites the generated output to \"file\".\n   -n number\t\tChecks only the SPEC with the given index number.\n   -p \"ctl-expr\"\tChecks only the given CTL formula.\n   -P \"name\"\t\tChecks only the SPEC with the given name\n"},
    {"check_invar",
     "COMMAND= check_invar   Performs model checking of invariants\n\nusage: check_invar [-h] [-m| -o file] [-s strategy] [-e heuristic] [-t number] [-k number] [-j heuristic] [-n number | -p \"invar-expr\" | -P \"name\"]\n\nChecks the invariants of the property database (or the one chosen) by a\nsearch of the reachable states, printing a counterexample for a false one.\n\nThe formula of -p may be followed by IN and a context, the module instance\nin which its variables are evaluated.\n\nCommand options:\n   -h \t\t\tPrints the command usage.\n   -s \t\t\tForce the analysis strategy (Overrides options). Possible values are {'forward', 'backward', 'forward-backward', 'bdd-bmc'}\n   -e \t\t\tForce the heuristic in case of forward-backward strategy (Overrides options). Possible values are {'zigzag', 'smallest'}\n   -t \t\t\tWhen using the mixed BDD and BMC approach specify the heuristic threshold\n   -k \t\t\tWhen using the mixed BDD and BMC approach specify the BMC max k\n   -j \t\t\tSpecify the heuristic used to switch from BDD to BMC. Possible values are {'steps', 'size'}\n   -m \t\t\tPipes output through the program specified by\n      \t\t\tthe \"PAGER\" shell variable if defined,\n      \t\t\telse through the UNIX command \"more\".\n   -o file\t\tWrites the generated output to \"file\".\n   -n number\t\tchecks only the INVARSPEC with the given index number.\n   -p \"invar-expr\"\tchecks only the given invariant formula.\n   -P \"name\"\t\tchecks only the INVARSPEC with the given name.\n"},
    {"check_compute",
     "COMMAND= check_compute   Performs computation of quantitative\ncharacteristics\n\nusage: check_compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P \"name\"]\n\nComputes the COMPUTE expressions of the property database (or the one\nchosen): the minimum or maximum length of the paths between two sets of\nstates.\n\nThe formula of -p may be followed by IN and a context, the module instance\nin which its variables are evaluated.\n\n"
     COMPUTE_OPTIONS},
    {"compute",
     "COMMAND= compute   Performs computation of quantitative\ncharacteristics\n\nusage: compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P \"name\"]\n\nDeprecated: replaced by check_compute, which it runs the same way.\n\nThe formula of -p may be followed by IN and a context, the module instance\nin which its variables are evaluated.\n\n"
     COMPUTE_OPTIONS},
    {"check_pslspec",
     "COMMAND= check_pslspec   Performs fair PSL model checking.\n\nusage: check_pslspec [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n\nChecks the PSL properties of the property database (or the one chosen)\nthat lie in the LTL subset of PSL.\n\nThe formula of -p may be followed by IN and a context, the module instance\nin which its variables are evaluated.\n\nCommand options:\n"
     PSL_BMC_SELECT_OPTIONS},
    {"language_emptiness",
     LANGUAGE_EMPTINESS_PAGE},
    // The command is typed with its historical spelling; the page is found
    // under both names.
    {"_language_emptyness",
     LANGUAGE_EMPTINESS_PAGE},
    {"process_model",
     "COMMAND= process_model   Performs the batch steps and then returns control\nto the interactive shell.\n\nusage: process_model [-r] [-h] [-i model-file] [-m method]\n\nRuns every missing stage of the model and then every check of the\nproperty database, as the batch run does, and returns to the shell.\nWith -r the decision diagrams are reordered and the order is written.\n\nCommand options:\n   -h \t\t\tPrints the command usage.\n   -f \t\t\tForces model construction.\n   -r \t\t\tForces a reordering and dumps the new vars order.\n   -i model-file \tReads the model from file \"model-file\".\n   -m method\t\tUses \"method\" as partition method in model construction.\n"},
    {"flatten_hierarchy",
     "COMMAND= flatten_hierarchy   Flattens the hierarchy of modules\n\nusage: flatten_hierarchy [-h]\n\nInstantiates the modules of the model from module main and flattens\nthem; the properties of the model fill the property database.\n\nCommand options:\n   -h \t\tPrints the command usage\n   -d \t\tDelays the construction of vars constraints until needed\n   -e \t\tExpands the bounded arrays into individual elements\n"},
    {"show_vars",
     "COMMAND= show_vars   Shows model's symbolic variables and their values\n\nusage: show_vars [-h] [-s] [-f] [-i] [-v] [-t | -V | -D] [-m | -o file]\n\nLists the variables of the model with their types and a summary by\nkind, or only the counts (-t), only the variables (-V) or only the\ndefines (-D).\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -s \t\tPrints the state variables.\n  -f \t\tPrints the frozen variables.\n  -i \t\tPrints the input variables.\n  -t \t\tPrints only the number of variables (among selected kinds), grouped by type.\n     \t\tThis option is incompatible with -V and -D.\n  -V \t\tPrints only the list of variables with their types (among selected kinds),\n     \t\twith no summary information. This option is incompatible with -t and -D\n  -D \t\tPrints only the list of defines. Incompatible with -t and -V.\n  -v \t\tPrints verbosely.\n  -m \t\tPipes output through the program specified by the \"PAGER\".\n     \t\tenvironment variable if defined, else through the UNIX command \"more\".\n  -o file\tWrites the generated output to \"file\".\n\n  By default, if no type specifiers (-s, -f, -i) are used, all\n  variable types will be printed. When using one or more type\n  specifiers (e.g. -s), only variables belonging to selected types\n  will be printed.\n"},
    {"encode_variables",
     "COMMAND= encode_variables   Builds the BDD variables necessary to compile the\nmodel into a BDD.\n\nusage: encode_variables [-h] [-i <file>]\n\nBuilds the Boolean and BDD encodings of the variables, in the order read\nfrom the ordering file when one is given.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -i <file> \tReads variable ordering from file <file>.\n   -n \t\tEncode with BDDs only if the model contains enum variables.\n"},
    {"build_model",
     "COMMAND= build_model   Compiles the flattened hierarchy into a BDD\n\nusage: build_model [-h] [-f] [-m Method]\n\nBuilds the BDD state machine with the partition method of option\npartition_method, or of -m. Under the cone of influence the construction\nwaits unless -f is given.\n\nCommand options:\n   -h \t\tPrints the command usage\n   -m Method \tUses \"Method\" as partitioning method, and set it as default method\n\t\tto be used in the following image computations.\n\t\tThe currently available methods are:\n\t\tMonolithic, Threshold, Iwls95CP\n   -f \t\tForces the model re-construction, even if a model has already been built\n"},
    {"build_flat_model",
     "COMMAND= build_flat_model   Compiles the flattened hierarchy into a Scalar FSM\n\nusage: build_flat_model [-h]\n\nBuilds the scalar state machine of the model.\n\nCommand options:\n   -h \t\tPrints the command usage.\n"},
    {"build_boolean_model",
     "COMMAND= build_boolean_model   Compiles the flattened hierarchy into boolean Scalar FSM\n\nusage: build_boolean_model [-h][-f]\n\nBuilds the Boolean state machine of the model. Under the cone of\ninfluence the construction waits unless -f is given.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -f \t\tForces the boolean model construction.\n"},
    {"write_order",
     "COMMAND= write_order   Writes variable order to file.\n\nusage: write_order [-h] | [-b] [(-o | -f) <file>]\n\nWrites the order of the BDD variables, one name per line, to the\ngiven file, to the file of the option output_order_file or to the\nstandard output.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -b \t\tDumps bits of scalar variables instead of the single \n      \t\tscalar variables. \n      \t\tSee also the system variable write_order_dumps_bits.\n   -o <file>\tWrites ordering to file <file>.\n   -f <file>\tThe same of option -o. Supplied for backward compatibility.\n"},
    {"print_fsm_stats",
     "COMMAND= print_fsm_stats   Prints out information about the fsm and clustering.\n\nusage: print_fsm_stats [-h] [-m] [-o file] [-p]\n\nPrints the clusters of the BDD machine and, with -p, the normalized\npredicates of the model.\n\nCommand options:\n   -h \t\tPrints the command usage\n   -m \t\tPipes output through the program specified by\n      \t\tthe \"PAGER\" shell variable if defined,\n      \t\t else through the UNIX command \"more\"\n   -p \t\tPrints out the normalized predicates the FSM\n      \t\tconsists of. A normalized predicate is a boolean\n      \t\texpression without boolean sub-expressions.\n   -o file\tWrites the output to \"file\".\n"},
    {"go",
     "COMMAND= go   Initializes the system for the verification.\n\nusage: go [-h] | [-f]\n\nRuns read_model, flatten_hierarchy, build_flat_model, encode_variables\nand build_model, each only when its stage is missing.\n\nCommand options:\n   -f \t\tForces the model construction\n   -h \t\tPrints the command usage.\n"},
    {"go_bmc",
     "COMMAND= go_bmc   Initializes the system for the BMC verification.\n\nusage: go_bmc [-h] | [-f]\n\nRuns read_model, flatten_hierarchy, encode_variables -n,\nbuild_boolean_model and bmc_setup, each only when its stage is missing.\n\nCommand options:\n   -f \t\tForces the model contruction\n   -h \t\tPrints the command usage\n"},
    {"get_internal_status",
     "COMMAND= get_internal_status   Prints out the internal status of the system.\n\nusage: get_internal_status [-h]\n\nPrints the build stage reached: -1 no model read, 0 read, 1 flattened,\n2 encoded; nothing once the BDD machine is built.\n\nCommand options:\n   -h \t\tPrints the command usage.\n"},
    {"write_flat_model",
     "COMMAND= write_flat_model   Writes a flat model of a given SMV file\n\nusage: write_flat_model [-h] [-A] [-m] [-o filename]\n\nWrites the flattened model in the SMV language, optionally anonymized.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -o filename\tWrites output to \"filename\"\n  -A Write the model using variables and defines rewriting to make it anonimized.\n  -m Disable printing of key map when writing anonimized model\n"},
    {"write_flat_model_udg",
     "COMMAND= write_flat_model_udg   Writes the dependency graph of a flat model\n\nusage: write_flat_model_udg [-h] [-o filename]\n\nWrites the flattened model as a graph term.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -o filename\tWrites output to \"filename\"\n"},
    {"write_boolean_model",
     "COMMAND= write_boolean_model   Writes a flattened and booleanized model of a\ngiven SMV file\n\nusage: write_boolean_model [-h] [-o filename]\n\nWrites the flattened and booleanized model in the SMV language.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -o filename\tWrites output to \"filename\".\n"},
    {"write_coi_model",
     "COMMAND= write_coi_model   Writes the cone of influence of the properties of a model\n\nusage: write_coi_model [-h] [-o filename] [-n \"index\" | -p \"expr\"| -P \"name\"] [-c | -l | -i | -s | -q] [-C] [-g]\n\nWrites the model restricted to the cone of influence of each group of\nproperties with equal cones, of one property, or of all properties\ntogether (-g); with -C only the variables of the cones.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -n idx\tWrites COI model for property with index \"idx\"\n  -p expr\tWrites COI model for the given property. The property type has to be specified\n  -P name\tWrites COI model for property named \"name\"\n  -C \t\tOnly print the list of variables in the COI\n  -g \t\tGroups properties COI and generates one model\n  -i \t\tWrite COI model only for INVAR properties\n  -l \t\tWrite COI model only for LTL properties\n  -s \t\tWrite COI model only for PSL properties\n  -q \t\tWrite COI model only for COMPUTE properties\n  -c \t\tWrite COI model only for CTL properties\n  -o filename\tWrites output to \"filename\".\n"},
    {"show_dependencies",
     "COMMAND= show_dependencies   Shows the dependencies for the given expression\n\nusage: show_dependencies [-h] [-k bound] -e <next_expr>\n\nPrints the variables the expression depends on, optionally bounded to\na number of steps of the cone of influence.\n\nCommand options:\n\t-k bound\tStop searching dependencies at step \"bound\"\n\t-e expr\tThe expression on which dependencies are computed on\n"},
    {"dynamic_var_ordering",
     "COMMAND= dynamic_var_ordering   Deals with the dynamic variable ordering.\n\nusage: dynamic_var_ordering [[-d] | [-e method] | [-f method] [-h]]\n\nShows, enables, disables or forces the dynamic reordering of the BDD\nvariables. The linear methods are refused.\n\nCommand options:\n   -d \t\tDisables dynamic ordering\n   -e method \tEnables dynamic ordering with method\n   -f method \tForces dynamic ordering with method\n   -h \t\tPrints the command usage\n"},
    {"set_bdd_parameters",
     "COMMAND= set_bdd_parameters   Creates a table with the values of all currently\nactive BDD parameters and applies them to the manager\n\nusage: set_bdd_parameters [-h | -s]\n\nApplies the values of the options whose names begin with \"BDD.\" to\nthe parameters of the decision-diagram package.\n\nCommand options:\n   -h  Prints the command usage.\n   -s  Prints also the bdd statistics.\n"},
    {"print_bdd_stats",
     "COMMAND= print_bdd_stats   Prints out the BDD statistics and parameters\n\nusage: print_bdd_stats [-h]\n\nPrints the parameters and statistics of the decision-diagram package.\n\nCommand options:\n   -h  Prints the command usage.\n"},
    {"optional", "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"optional", "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"pick_state",
     "COMMAND= pick_state   Picks a state from the set of initial states\n\nusage: pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s trace.state]\n\nPicks one initial state (satisfying the constraint), or takes a state of\na stored trace, starts a new simulation trace with it and makes it the\ncurrent state.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -v \t\tVerbosely prints picked state.\n  -r \t\tRandomly picks a state from the set of the initial states\n     \t\t(otherwise choice is deterministic).\n  -i \t\tLets the user interactively pick a state from\n     \t\tthe set of initial ones.\n  -a \t\tDisplays all the state variables (changed and\n   \t\tunchanged) in an interactive session.\n   \t\tIt works only together with -i option.\n  -c \"constr\"   Sets constraints for the initial set of states.\n  -s state\tPicks state from trace.state label.\n"},
    {"simulate",
     "COMMAND= simulate   Performs a simulation from the current selected\nstate\n\nusage: simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n\nExtends the current trace from the current state by the given number of\nsteps (option default_simulation_steps without -k); the last state\nreached becomes the current state.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -p \t\tPrints current generated trace (only changed variables).\n  -v \t\tVerbosely prints current generated trace (all variables).\n  -r \t\tSets picking mode to random (default is deterministic).\n  -i \t\tEnters simulation's interactive mode.\n  -a \t\tDisplays all the state variables (changed and unchanged)\n     \t\tin every step of an interactive session.\n     \t\tIt works only together with -i option.\n  -c \"constr\"\tSets constraint (simple expression) for the next steps.\n  -t \"constr\"\tSets constraint (next expression) for the next steps.\n  -k <length> \tSpecifies the simulation length\n\t\tto be used when generating the simulated problem.\n"},
    {"goto_state",
     "COMMAND= goto_state   Goes to a given state of a trace\n\nusage: goto_state [-h] state\n\nCopies the trace up to the state labelled trace.state (a negative state\nnumber counts from the end) into a new trace and makes that state the\ncurrent state.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   state \tSets current state to \"state\".\n"},
    {"print_current_state",
     "COMMAND= print_current_state   Prints out the current state\n\nusage: print_current_state [-h] [-v]\n\nPrints the label of the current state and, with -v, its variables.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -v \t\tPrints the value of each state variable in the current state.\n"},
    {"time",
     "COMMAND= time   Provides a simple CPU elapsed time value\n\n"
     "usage: time [-h]\n   -h \t\tPrints the command usage.\n\nPrints the processor time used since the last invocation of time, and the\ntotal processor time used since the shell started.\n"},
    {"echo",
     "COMMAND= echo   Merely echoes the arguments. File redirection is\nallowed. \n"
     "\nusage: echo [-h] [-2] [-n] [[-o filename] [-a]] string \n\nEchoes the arguments, each followed by a blank, and a newline.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -2 \t\tRedirects to the standard error.\n   -n \t\tDoes not output the trailing newline.\n   -o filename \tRedirects the output to the specified file.\n   -a \t\tAppends the output to the end of the file specified \n      \t\tby the option -o\n"},
    {"_memory_profile",
     "COMMAND= _memory_profile   It shows the amount of memory used by\nevery package. \n"
     "\nusage: _memory_profile [-h] [-f <filename>] [-p] [-u <units>] <filenames>\n\nReports the memory used by every package from a memory profiler's dump.\n\nCommand options:\n   -h\t\tPrints the command usage.\n   -f <file>\tFile to read the dump from.\n   -p\t\tPrints also the packages that do not allocate any memory.\n   -u <units>\tUnits to print the memory usage in: b, k, m or g.\n"},
    {"quit",
     "COMMAND= quit   exits Tamrix \n"
     "\nusage: quit [-h] [-s] | [-x] \n\nStops the program. Does not save the current network before exiting.\n\nCommand options:\n   -h  Prints the command usage.\n   -s  Frees all the used memory before quitting.\n   -x  Exits abruptly and silently.\n"},
    {"usage",
     "COMMAND= usage   Provides a dump of process statistics\n\n"
     "usage: usage [-h]\n   -h \t\tPrints the command usage.\n\nPrints the processor time, the memory used and the limits of the process.\n"},
    {"which",
     "COMMAND= which   Looks for a file called \"file_name\"\n\n"
     "usage: which [-h] file_name\n   -h \t\tPrints the command usage.\n\nLooks for a file in the search path of option open_path and prints the\nname found.\n"},
    {"history",
     "COMMAND= history   list previous commands and their event numbers\n\n"
     "usage: history [-h] [num]\n   -h \t\tPrints the command usage.\n   num \t\tPrints the last num commands.\n\nLists the last num commands (30 by default) with their event numbers.\nA later word \"-h\" leaves the numbers out. Earlier commands are\nrecalled with %% (the last one), %n (event n), %-n (n events back),\n%$ (last word), %* (all arguments), %:n (word n), %text (last event\nbeginning with text) and ^old^new (the last one with old replaced).\n"},
    {"alias",
     "COMMAND= alias   Provides an alias for a command \n"
     "\nusage: alias [-h] [command [string]]\n   -h \t\tPrints the command usage.\n\nWithout arguments lists all aliases; with a name prints its definition;\nwith a name and a string defines the alias. Within the string,\n\\%* stands for the arguments given to the alias.\n"},
    {"unalias",
     "COMMAND= unalias   Removes the definition of an alias.\n\n"
     "usage: unalias [-h] alias_names\n   -h \t\tPrints the command usage.\n"},
    {"help",
     "COMMAND= help   Provides on-line information on commands\n\n"
     "usage: help [-a] [-h] [command]\n   -h \t\tPrints the command usage.\n   -a \t\tPrints help for all internal (hidden) commands.\n\nWithout a command lists the commands; with one shows its manual page\nthrough the pager of environment variable PAGER.\n\nThe user's guide, one chapter per kind of question with examples to run,\nis in docs/ of the sources and share/doc/qorvy of an installed qorvy\n(README.md there has its table of chapters).\n"},
    {"source",
     "COMMAND= source   Executes a sequence of commands from a file\n\n"
     "usage: source [-h] [-p] [-s] [-x] file_name [args]\n\nReads and executes the commands of a file, stopping at the first that\nfails. The file is searched along option open_path.\n\nCommand options:\n\t-h Prints the command usage.\n\t-p Supplies prompt before reading each line.\n\t-s Silently ignores nonexistent file.\n\t-x Echoes each line as it is executed.\n"},
    {"_show_help",
     "COMMAND= _show_help   Provides on-line information for all\ncommands \n"
     "\nusage: _show_help [-f] [-h]\n   -f \t\tPrints the long help for all commands.\n      \t\tBy default the short help is printed.\n"},
    {"check_fsm",
     "COMMAND= check_fsm   Checks the transition relation for totality.\n\nusage: check_fsm [-h] [-m | -o file]\n\nChecks that every state has a successor and, if not, whether a state\nwithout successors is reachable (a deadlock state).\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -m \t\tPipes output through the program specified by\n      \t\tthe \"PAGER\" environment variable if defined,\n      \t\telse through the UNIX command \"more\".\n   -o file\tWrites the generated output to \"file\".\n"},
    {"compute_reachable",
     "COMMAND= compute_reachable   Computes the set of reachable states\n\nusage: compute_reachable [-h] [-k number] [-t time ]\n\nComputes the reachable states, or continues from the last frontier.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -k \t\tLimit the forward search to number steps forward starting from the last reached frontier.\n   -t \t\tLimit the forward search to time seconds (The limit can be exceeded for the duration of the last cycle).\n"},
    {"print_reachable_states",
     "COMMAND= print_reachable_states   Prints out information about\nreachable states\n\nusage: print_reachable_states [-h] [-v] [-d] [-f] [-o filename]\n\nPrints the number of reachable states and, as asked, their list or a\nformula describing them.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -v \t\tPrints the list of reachable states.\n   -d \t\tPrints the list of reachable states with defines (Requires -v).\n   -f \t\tPrints the formula representing the reachable states.\n   -o filename\tPrints the result on the specified filename instead of on standard output\n"},
    {"print_fair_states",
     "COMMAND= print_fair_states   Prints out information about fair\nstates\n\nusage: print_fair_states [-h] [-v]\n\nPrints the number of fair states and, with -v, their list.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -v \t\tPrints the list of fair states.\n"},
    {"print_fair_transitions",
     "COMMAND= print_fair_transitions   Prints the number of fair\ntransitions\n\nusage: print_fair_transitions [-h] [-v]\n\nPrints the number of fair state-input pairs and, with -v, their list.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -v \t\tPrints the list of fair transitions.\n"},
    {"dump_fsm",
     "COMMAND= dump_fsm   Dumps (in DOT format) selected parts of the bdd\nfsm, with optional expression\n\nusage: dump_fsm [-h] -o <fname> [-i][-I][-t][-F][-r][-e <expr>\n\nWrites the selected sets of the BDD machine, and an expression, as\ndecision diagrams in DOT format into a file.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -o fname \tDumps to the specified file.\n   -e expr \tDumps the specified expression.\n   -i \t\tDumps the initial states.\n   -I \t\tDumps the invariant states.\n   -t \t\tDumps the transition relation.\n   -F \t\tDumps the fair states.\n   -r \t\tDumps the reachable states.\n"},
    {"read_model",
     "COMMAND= read_model   Reads a model into the current system.\n\nusage: read_model [-h] [-i <file>]\n\nReads an SMV model from the file given with -i or, without it, from the\nfile of option input_file. A second model can be read only after reset.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -i <file> \tReads the model from the specified <file>.\n"},
    {"hrc_write_model",
     "COMMAND= hrc_write_model   Writes the hierarchy of the model to a file\n\nusage: hrc_write_model [-h] [-o filename] [-d]\n\nWrites the module hierarchy as an SMV model. Deprecated in favor of\nhrc_dump_model -f smv.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -o filename\tWrites output to \"filename\"\n  -d Renames every module name appending the suffix \"_hrc\"\n"},
    {"hrc_dump_model",
     "COMMAND= hrc_dump_model   Dumps the hierarchy of the model in several formats\n\nusage: hrc_dump_model [-h]  -f format [-o filename] [-d][-i]\n\nWrites the module hierarchy in the debug, SMV or XML form.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -f format\tDumps in the given format (debug, smv or xml)\n  -o filename\tDumps output to \"filename\"\n  -d \t\tRenames every module name appending the suffix \"_hrc\"\n  -i Disable indentation.\n"},
    {"reset",
     "COMMAND= reset   Resets the whole system.\n\nusage: reset [-h]\n\nReleases every model stage and registers every command anew, so that\nanother model can be read.\n\nCommand options:\n   -h \t\tPrints the command usage.\n"},
    {"print_usage",
     "COMMAND= print_usage   Prints processor and BDD statistics.\n\nusage: print_usage [-h]\n\nPrints the processor time used, the number of BDD nodes allocated and\nthe statistics of the BDD model.\n\nCommand options:\n   -h \t\tPrints the command usage.\n"},
    {"clean_sexp2bdd_cache",
     "COMMAND= clean_sexp2bdd_cache   Cleans the cache of the expression to BDD conversion\n\nusage: clean_sexp2bdd_cache [-h]\n\nFrees the cache of expressions evaluated to decision diagrams.\n\nCommand options:\n   -h \t\tPrints the command usage\nThe command cleans the cache and frees intermediate BDDs constructed\nduring evaluation of symbolic expressions into ADD and BDD form\n"},
    {"print_formula",
     "COMMAND= print_formula   Prints a formula\n\nusage: print_formula [-h] | [-v] | [-f] <expr>\n\nPrints the number of models of a predicate over the state variables,\nits models (-v) or its simplified canonical form (-f).\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -v \t\tPrints explicit models of the formula.\n   -f \t\tPrints the simplified and canonical formula.\n"},
    {"dump_expr",
     "COMMAND= dump_expr   Dumps a given expression in the specified format\n\nusage: dump_expr [-h] | -e <expr> -f <format> [-o fname]\n\nWrites the decision diagrams of an expression as a graph in the dot or\ndavinci format.\n\nCommand options:\n   -h \t\tPrints the command usage.\n   -e <expr> \tExpression to be dumped.\n   -f <format> \tThe format of dumping (e.g. 'dot').\n   -o <fname> \tThe output file name.\n"},
    {"check_ltlspec",
     "COMMAND= check_ltlspec   Performs LTL model checking\n\nusage: check_ltlspec [-h] [-m | -o file] [-n number | -p \"ltl_expr\" | -P \"name\"]\n\nChecks the LTL properties of the property database (or the one chosen)\nwith the tableau construction, printing a counterexample for a false one.\n\nThe formula of -p may be followed by IN and a context, the module instance\nin which its variables are evaluated.\n\nCommand options:\n   -h \t\t\tPrints the command usage.\n   -m \t\t\tPipes output through the program specified by\n      \t\t\tthe \"PAGER\" environment variable if any,\n      \t\t\telse through the UNIX command \"more\".\n   -o file\t\tWrites the debugger output to \"file\".\n   -n number\t\tChecks only the LTLSPEC with the given index number.\n   -p \"ltl-expr\"\tChecks only the given LTL formula.\n   -P \"name\"\t\tChecks only the LTLSPEC with the given name.\n"},
    {"set",
     "COMMAND= set   Sets an environment variable\n\n"
     "usage: set [-h] [name [value]]\n   -h \t\tPrints the command usage.\n\nWithout arguments lists the options and their values. With a name and a\nvalue sets the option; a boolean option named alone is set to true; an\nunknown name defines a new variable. tamrix_stdout and tamrix_stderr\nredirect the output and error streams to a file, history records the\ncommands typed to a file.\n"},
    {"unset",
     "COMMAND= unset   Unsets an environment variable\n\n"
     "usage: unset [-h] variables \n   -h \t\tPrints the command usage.\n\nRemoves variables defined with set, sets boolean options to false and\ngives every other option its default value.\n"},
    {"show_traces",
     "COMMAND= show_traces   Shows the traces generated in a Tamrix session\n\nusage: show_traces [-h] [-v] [-t] [-A] [-m | -o file] [-a | trace_number[.from_state[:[to_state]]] [-p plugin] \n\nPrints a stored trace, a slice of it or all traces through a trace plugin.\nWithout a trace number the last registered trace is shown.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -v \t\tVerbosely prints traces content (unchanged vars also).\n  -a \t\tPrints all the currently stored traces.\n  -t \t\tPrints only the total number of currently stored traces.\n  -A \t\tPrints the trace in anonimized form.\n  -d \t\tDisables the printing of DEFINEs .\n  -m \t\tPipes output through the program specified by the \"PAGER\"\n     \t\tenvironment variable if defined, else through the UNIX command \"more\".\n  -p plugin\tUses the specified trace plugin to explain the trace.\n  -o file\tWrites the generated output to \"file\".\n  trace_number\tThe number of the trace to be printed.\n  from_state\tLeft end of the trace slice to be printed.\n  to_state\tRight end of the trace slice to printed.\n  \t\t(if omitted, last step is assumed by default.)\n"},
    {"show_plugins",
     "COMMAND= show_plugins   Lists out all the available plugins inside\nthe system. In addition, it prints [D] in front of the default plugin.\n\nusage: show_plugins [-h]  [-n  plugin_index | -a]\n\nCommand options:\n  -h                Prints the command usage.\n  -a                Shows all registered plugins.\n  -n plugin_index   Shows only the description of the specified plugin_index.\n"},
    {"read_trace",
     "COMMAND= read_trace   Reads the trace from the specified file into\nthe memory\n\nusage: read_trace [-u] [-s] (-h | file_name | -i file_name)\n\nLoads a trace from an XML file over the model's symbols and stores it.\n\nCommand options:\n  -h \t Prints the command usage.\n  -u \t Output a warning instead of an error for every undefined symbol.\n  -s \t Output a warning instead of an error for every symbol placed in \n \t inappropriate trace section.\n  -i file_name  Option -i is deprecated.\n  file-name     Trace is read from a given XML file.\n"},
    {"execute_traces",
     "COMMAND= execute_traces   Executes complete traces on the model FSM\n\nusage: execute_traces [-h] [-v] [-m | -o file] [-e engine] [-a | trace_number]\n\nRe-executes complete traces on the model with a complete-trace executor.\nWithout a trace number the last registered trace is executed.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -v \t\tVerbosely prints execution steps.\n  -a \t\tExecutes all the currently stored traces.\n  -m \t\tPipes output through the program specified by the \"PAGER\"\n     \t\tenvironment variable if defined, else through the UNIX\n     \t\tcommand \"more\".\n  -o file\tWrites the generated output to \"file\". This option \n     \t\tis incompatible with -m.\n  -e executor\tSelects an executor to perform trace re-execution.\n  trace_number\tThe number of the trace to be executed.\n"},
    {"execute_partial_traces",
     "COMMAND= execute_partial_traces   Executes partial traces on the\nmodel FSM\n\nusage: execute_partial_traces [-h] [-v] [-r] [-m | -o file] [-e engine] [-a | trace_number]\n\nCompletes partial traces on the model with a partial-trace executor and\nstores each completed trace. Without a trace number the last registered\ntrace is executed.\n\nCommand options:\n  -h \t\tPrints the command usage.\n  -v \t\tVerbosely prints execution steps.\n  -a \t\tExecutes all the currently stored traces.\n  -r \t\tPerforms restart on complete states (deprecated).\n  -m \t\tPipes output through the program specified by the \"PAGER\"\n     \t\tenvironment variable if defined, else through the UNIX\n     \t\tcommand \"more\".\n  -o file\tWrites the generated output to \"file\". This option \n     \t\tis incompatible with -m.\n  -e executor\tSelects an executor to perform trace re-execution.\n  trace_number\tThe number of the trace to be executed.\n"},
};

// Dividing the array's bytes by those of one row gives the row count, so adding or removing a row
// needs no edit here: three rows of 16 bytes would give 48 / 16 = 3. The trailing comma in the
// table adds no row. The division has to stand after the table in this same source file, because
// sizeof needs the complete array type, which a declaration with empty brackets lacks. The table
// has no terminating null row, so a loop over it must stop at this count; valid indices run from 0
// to the count minus one.
const int cmd_framework_help_table_size =
    sizeof(cmd_framework_help_table) / sizeof(cmd_framework_help_table[0]);
