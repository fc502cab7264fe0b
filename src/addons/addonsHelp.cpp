// The tool's help table: manual pages of the commands of the add-ons,
// added to the shell's help registry over the framework's pages.
#include "addons/addons.h"

#include <string>

#include "shell/cmd/cmdCmd.h"

namespace {

// Fills the shell's help registry from a constant table of page texts. Tool_cmd_init_cmd hands the
// rows to cmd_help_add one by one, then adds one further page, check_ltlspec_bmc, which
// tool_bmc_page derives from the page the registry already holds under that name: the tool's
// summary in front, the framework's text from its usage line on behind it. The framework's pages
// therefore have to be registered first. The page texts are string literals or one static string,
// so nothing is allocated per row and nothing here needs freeing; Tool_cmd_quit_cmd does nothing.
struct ToolHelpEntry {
  // The key under which cmd_help_add files the page. The page text spells the command name again
  // by itself, and nothing compares the two, so renaming a command means changing this field, the
  // heading and the usage line together.
  const char *name;
  // The whole page, heading and usage included, not just a description. Adjacent literals are
  // joined by the compiler without any separator, so each line break and each space between two
  // pieces has to be written inside the quotes: a piece that ends without \n runs straight into
  // the next one.
  const char *text;
};

// Builds the page of a command whose usage shows no option but -h. It works by joining adjacent
// literals, so both arguments must be string literals; a variable would not compile.
// TOOL_PAGE("sugar_sp", "Computes X") gives the heading "COMMAND= sugar_sp   Computes X", an empty
// line, "usage: sugar_sp [-h]" and the line for -h. A line break inside the summary is kept as it
// stands. The name is still written twice in a row of the table, once for the field and once for
// the macro.
#define TOOL_PAGE(name, summary) \
  "COMMAND= " name "   " summary "\n\nusage: " name " [-h]\n   -h \t\tPrints the command usage.\n"

// In table order: of two rows with one name the later one stays. The
// safety add-on registers the pages of its own commands.
const ToolHelpEntry kToolHelpTable[] = {
    {"write_aiger_model", "COMMAND= write_aiger_model   Writes the current model in AIGER format\n\n"
     "usage: write_aiger_model [-h] | -p \"prefix\" | -f \"output\" [-i | -l] [-b] [-d path] [-n index]\n   -h          : Shows this help\n   -b          : Dumps in binary format instead of ascii format\n   -i          : Dumps only invariant properties\n   -l          : Dumps only LTL properties\n   -n \"index\"  : Dumps models only for the property at index n.\n   -d \"path\"   : The path where to save files. Default is \".\"\n   -f \"output\" : The file to be used for fsm dumping\n   -p \"prefix\" : The prefix to be used for output properties files\n\nWrites the Boolean model alone (-f: path/output.aag or .aig, with one empty\njustice property) or once per selected property (-p: path/prefix_invar_N or\npath/prefix_ltl_N, N counting the files written). An invariant becomes the\nbad literal, an LTL property a justice property over its tableau. AIGER step\n0 chooses the initial state: the latches __aig_initialized__ and\n__aig_model_valid__ carry the model's INIT, INVAR and TRANS. The Boolean\nmodel must be built. A file that cannot be written is reported and the\ncommand fails after writing the others.\n"},
    {"read_aiger_model", "COMMAND= read_aiger_model   Reads a model in AIGER format\n\n"
     "usage: read_aiger_model [-h] | [-i filename] [-r] [-m]\n   -h          Prints the command usage\n   -i filename Reads the \"filename\" file\n   -r          Build relational model\n   -m          Use monitor var recognition\n\nReads an ASCII (aag) or binary (aig) AIGER 1.9 file, \"-\" for standard input,\nas the current model instead of read_model and flatten_hierarchy (without -i\nthe option input_file names the file). Inputs and latches become Boolean\nvariables, gates and signals defines; bad signals become the invariants\nAIGER_ALWAYS_N, justice properties the LTL properties AIGER_JUSTICE_N, a single\noutput the invariant AIGER_ALWAYS, several outputs justice constraints and\nAIGER_LTL_SPEC. -m undoes the encoding of write_aiger_model when the file has\nonly outputs as properties. A file that is not valid AIGER is refused with\n\"ERROR: \" and its reason, and nothing is read.\n"},
    {"check_hreltlspec", "COMMAND= check_hreltlspec   Checks HRELTL specifications\n\n"
     "usage: check_hreltlspec [-h] -i <file> [-o <file>] [-v <int>] [-k <int>] [-1] [-a bdd|bmc]\n"
     "-h\t\tPrints the command usage\n-i <file>\tinput file\n-o <file>\toutput file\n"
     "-k <int>\tbound on length of path\n-1\t\tlook only for a path of given length\n"
     "-a bdd|bmc\tUse the specified algorithm for the verification\n\n"
     "Prints \"The hreltl problem is satisfiable\" (with a witness run), \"unsatisfiable\",\n"
     "\"bounded unsatisfiable\" (no lasso up to the bound), \"unknown\" (consistent on an\n"
     "abstraction only, or undecided) or \"valid\". Time is hybrid: X and next speak of\n"
     "the state after a discrete step, and time must elapse infinitely often.\n"
     "Algorithms: bdd, fair_bdd, bmc, fair_bmc, ic3; by default bdd for finite\n"
     "variables, bmc otherwise. -o writes the discretised requirements as an SMV\n"
     "model instead of checking them. The model read before the check is gone after\n"
     "it.\n"},
    {"gencon_hreltlspec", "COMMAND= gencon_hreltlspec   Checks the generated constraints of HRELTL specifications\n\n"
     "usage: gencon_hreltlspec [-h] -i <file> [-o <file>] [-v <int>] [-k <int>] [-1]\n"
     "   -h Prints the command usage\n   -i <file> input file\n   -o <file> output file\n"
     "   -k <int> bound on length of path\n   -1 look only for a path of given length\n\n"
     "Checks possibility conditions derived from the requirements (each Boolean true\n"
     "and false, antecedents that can happen) and writes their table with -o.\n"},
    {"fundep_hreltlspec", "COMMAND= fundep_hreltlspec   Checks functional dependencies in HRELTL specifications\n\n"
     "usage: fundep_hreltlspec [-h] -i <file> [-o <file>] [-v <int>] [-k <int>] [-1]\n"
     "   -h Prints the command usage\n   -i <file> input file\n   -o <file> output file\n"
     "   -k <int> bound on length of path\n   -1 look only for a path of given length\n"
     "   -e <event> event variable(s)\n   -c <control> control variable(s)\n\n"
     "Says whether the next values of the controls are determined by the history\n"
     "and the events.\n"},
    {"check_ercspec", "COMMAND= check_ercspec   Checks the satisfiability of ERC string formulas\n\n"
     "usage: check_ercspec [-h] [ -n number | -p \"erc-expr\" ]\n"
     "   -h \t\t\tPrints the command usage.\n   -n number\t\tChecks the ERCSPEC with the given index number.\n"
     "   -p psl-expr\t\tChecks the given ERCSPEC.\n\n"
     "Reads a formula from the file of -i or the standard input: Boolean\n"
     "combinations of equations between string variables and constants and of\n"
     "memberships x in R (R a constant, E, s*, s1;s2, s1|s2, s1&s2 in braces).\n"
     "Each variable becomes a sequence of characters (0..255) with an end marker\n"
     "acc_x; the module and its PSLSPEC (false exactly when the formula is\n"
     "satisfiable) are written to a tmp_erc_ file that is kept, read as the model\n"
     "and checked by sugar_check_pslspec_bmc up to the bound bmc_length: a\n"
     "counterexample is a witness. -o first replaces single-character unions and\n"
     "intersections by new letters. -n and -p are refused. The session must hold\n"
     "no model yet.\n"},
    {"check_urlospec", "COMMAND= check_urlospec   Checks the satisfiability of URLO string formulas\n\n"
     "usage: check_ercspec [-h] [ -n number | -p \"erc-expr\" ]\n"
     "   -h \t\t\tPrints the command usage.\n   -n number\t\tChecks the ERCSPEC with the given index number.\n"
     "   -p psl-expr\t\tChecks the given ERCSPEC.\n\n"
     "Reads a formula (equations between strings, variables and URL accessors such\n"
     "as getProtocol(u)) from -p \"text\", the file of -i or the standard input.\n"
     "Formulas without accessors are checked as by check_ercspec and end with\n"
     "\"The formula is satisfiable!!\" or \"No witness of the formula up to bound N.\";\n"
     "formulas with accessors have no translation yet and are reported undecided.\n"},
    {"check_omwtcspec", "COMMAND= check_omwtcspec   Checks the satisfiability of object-model specifications\n\n"
     "usage: check_omwtcspec [-h] -i <file> [-o <file>] [-v <int>] [-k <int>] [-1]\n"
     "   -h Prints the command usage\n   -i <file> input file\n   -o <file> output file\n"
     "   -v <int> verbosity\n   -k <int> length (default value if not specified is bmc_length)\n"
     "   -1 force to look for a path of length specified with -k or with bmc_length\n\n"
     "Reads an OMWTC specification (classes, objects, constraints) and, for the\n"
     "bounds 1, 2, ... on objects per class, translates it into a flat model,\n"
     "composes it with the tableau of the constraints and searches fair paths of\n"
     "lengths 1 .. k (-1: k only) by SMT bounded model checking; a path found is\n"
     "printed as a trace and stays registered. The search ends at the first bound\n"
     "with a path or that cuts no class. -o writes the translated model instead\n"
     "(-b N: at most N objects per class). The session's model is replaced.\n"},
    {"reqan_check_consistency", "COMMAND= reqan_check_consistency   Checks the consistency of properties\n\n"
     "usage: reqan_check_consistency [-h][-i][-e bdd|sat|zolv]-r \"props\"\n"
     "   -h \t\t\tPrints the command usage.\n   -i \t\t\tIgnores the user's FSM (takes only the language).\n"
     "   -e bdd|sat|zolv \tUse the given engine (default:sat)\n   -r \"props\" \t\tA subset of properties given as indices.\n"},
    {"reqan_check_possibility", "COMMAND= reqan_check_possibility   Checks a possibility against properties\n\n"
     "usage: reqan_check_possibility [-h][-i][-e bdd|sat|zolv][-r \"reqs\"] -p idx\n"
     "   -h \t\t\tPrints the command usage.\n   -i \t\t\tIgnores the user's FSM (takes only the language).\n"
     "   -e bdd|sat|zolv \tUse the given engine (default:sat)\n   -r \"reqs\" \t\tA subset of requisites given as indices.\n"
     "   -p idx \tIndex of the possibility\n"},
    {"reqan_check_assertion", "COMMAND= reqan_check_assertion   Checks an assertion against properties\n\n"
     "usage: reqan_check_assertion [-h][-i][-e bdd|sat|zolv][-r \"reqs\"] -p idx\n"
     "   -h \t\t\tPrints the command usage.\n   -i \t\t\tIgnores the user's FSM (takes only the language).\n"
     "   -e bdd|sat|zolv \tUse the given engine (default:sat)\n   -r \"reqs\" \t\tA subset of requisites given as indices.\n"
     "   -p idx \tIndex of the assertion\n"},
    {"go_consistency", "COMMAND= go_consistency   Builds the model stages a consistency model needs\n\n"
     "usage: go_consistency [-h]\n   -h \t\tPrints the command usage.\n\n"
     "Runs read_model, flatten_hierarchy -d, build_flat_model and encode_variables\n"
     "where they have not run yet.\n"},
    {"build_consistency_model", "COMMAND= build_consistency_model   Builds the consistency model of properties\n\n"
     "usage: build_consistency_model [-h][-t][-p \"properties\"]\n"
     "   -h \t\tPrints the command usage.\n   -t \t\tOptimizes the tableau construction (no)\n"
     "   -k \t\tKeeps properties in the model (no)\n"
     "   -p \"props\"\tConstructs the consistency model out of \n"
     "\t\t a subset of properties whose indices are given as argument.\n\n"
     "The product of the model with the tableaux of the LTL properties and the\n"
     "invariants as INVAR; the CTL property AF FALSE it adds (index printed) is\n"
     "false exactly when the properties are consistent with the model.\n"},
    {"create_consistency_prop", "COMMAND= create_consistency_prop   Builds the consistency model of all properties\n\n"
     "usage: create_consistency_prop [-h][-o fname]\n   -h \t\tPrints the command usage.\n"
     "   -o fname\toutput file name\n   -t \t\tOptimizes the tableau construction (no)\n"
     "   -k \t\tKeeps properties in the model (no)\n"},
    {"pennox_check_consistency", "COMMAND= pennox_check_consistency   Checks the consistency of a set of requirements\n\n"
     "usage: pennox_check_consistency [-h] [-i <file>] [-k <int>] [-b <int>] [-r <string>]\n"
     "   -h Prints the command usage\n   -i <file> input file\n   -k <int> bound on length of path\n"
     "   -b <int> bound on number of obejcts\n   -r <string> A subset of constraints selected by their indentifiers.\n\n"
     "Instantiates the Pennox specification with 0, 1, ... extra objects per class\n"
     "(up to -b) and checks the HRELTL result with paths up to -k steps.\n"},
    {"pennox_check_possibility", "COMMAND= pennox_check_possibility   Checks the possibility of a requirement\n\n"
     "usage: pennox_check_possibility [-h] [-i <file>] [-k <int>] [-b <int>] [-r <string>] -p <string>\n"
     "   -r <string> constraints considered as requirements\n   -p <string> constraints considered as scenario\n"},
    {"pennox_check_assertion", "COMMAND= pennox_check_assertion   Checks an assertion against a set of requirements\n\n"
     "usage: pennox_check_assertion [-h] -i <file> [-o <file>] [-v <int>] [-k <int>] [-1]\n"
     "   -r <string> requirements   -p <string> scenario   -a <int> the assertion's identifier\n"},
    {"pennox_check_syntax", "COMMAND= pennox_check_syntax   Checks the syntax of a set of requirements\n\n"
     "usage: pennox_check_syntax [-h] [-i <file>] [-p <string>] [-c]\n"
     "   -p <string> the text to check   -c the text is one formula\n"},
    {"automata_print_automaton",
     "COMMAND= automata_print_automaton   Prints the automata of a SERE\n\n"
     "usage: automata_print_automaton [-h] -p <sere>  [-o <out_file_name>]\n"
     "  -h \t\t Prints the command usage.\n  -p <sere>\t Sere formula to convert to  automaton.\n"
     "  -o <out_file_name>\t Prints the automaton on  out_file_name .\n\n"
     "Builds the automaton of the SERE (a braced PSL sequence over Boolean model\n"
     "variables; the variables must be encoded) with the BDD-labelled automata\n"
     "library and with the PSL automata library, converts the latter, and prints\n"
     "both as dot graphs (-o: into the file), with their sizes on the output\n"
     "stream and \"Empty: N\" lines on the error stream. -n reduces the automata\n"
     "after each construction.\n"},
    {"_automata_test_hybrid", TOOL_PAGE("_automata_test_hybrid", "Tests the hybrid automata, for debugging")},
    {"automata_performs_test",
     "COMMAND= automata_performs_test   Runs a SERE test with both automata libraries\n\n"
     "usage: automata_performs_test [-h] -i <fname>  -p <fname> [-t <type>] [-l <label_type>] [-e <test_type>] [-k] "
     "[-c] [-s] [-a] [-o <fname>] [-z]\n"
     "  -i <fname>\t Read test patterns from fname.\n  -p <fname>\t Read formulas associated to pattern from fname.\n"
     "  -t <algo_type>\t heuristic, alphabet or transitions.\n  -l <label_type>\t BDD.\n"
     "  -k, -c, -s, -a\t Keep the automaton type, completeness, support sets; length abstraction.\n"
     "  -n \t\t Minimize automaton during construction.\n  -r <minim_algo>\t BISIMULATION or BRZOZOWSKI.\n"
     "  -e <test_type>\t AUT_EMPTY | SUGAR_EMPTY | CROSS_EMPTY | CROSS_TEST.\n"
     "  -o <fname>\t Append the result lines to fname.\n  -z \t\t Rewrite input sere\n\n"
     "Reads a pattern file and its binding file (as automata_generate_test writes\n"
     "them) and writes one tab-separated line per SERE: construction and\n"
     "emptiness times, emptiness flags, sizes (types 0, 1), the two libraries'\n"
     "emptiness (2) or the inclusions of each automaton in the other (3), with\n"
     "a last column telling whether the two flags agree. Counted repetitions,\n"
     "[=n] and [->n] are refused (\"Unknown operator in sere\") unless -z\n"
     "unrolls them; the label type HYBRID is refused.\n"},
    {"automata_generate_test",
     "COMMAND= automata_generate_test   Generates SERE tests\n\n"
     "usage: automata_generate_test [-h] -i <fname>  -p <serefile> [-o <fname> | -d <out_dir-name>]\n"
     "  -h \t\t Prints the command usage.\n  -i <fname>\t Patterns file name.\n"
     "  -p <serefile>\t File containing sere formulas.\n"
     "  -o <fname>\t Output file for generated tests (their binding lines go to <fname>.bindings).\n"
     "  -d <out_dir-name>\t Output directory for tests. This option split every generated sere in a separated "
     "file..\n\n"
     "Combines every pattern (a SERE shape over ~placeholders~, patterns separated\n"
     "by commas) with every way of binding its placeholders to SEREs of the SERE\n"
     "file (one per line, \"--\" lines are comments). With -d each test is the\n"
     "pair dir/NNNN (the pattern) and dir/formula_NNNN (its binding lines), NNNN\n"
     "counting from 0000; the pattern list is taken in reverse order, patterns\n"
     "with fewer placeholders first.\n"},
    {"read_smv_automaton",
     "COMMAND= read_smv_automaton   Reads an automaton from the SMV model\n\n"
     "usage: read_smv_automaton [-h] [-p]  -h \t\t Prints the command usage.\n"
     "  -p \t\t Prints the generated automaton\n"
     "   The model names its locations by the enumerated state variable\n"
     "   location, the initial one by init(location), the accepting ones by\n"
     "   DEFINE final_locations := location in {...}, and its transitions by\n"
     "   TRANS location = v -> (next(location) = w & guard | ...), guards over\n"
     "   Boolean IVARs. Reads and flattens the model when needed; the variables\n"
     "   must be encoded (encode_variables). With no model read, read_model runs\n"
     "   first, also for -h, and says when no input file is set:\n"
     "   Input file is (null). You must set the input file before.\n"},
    {"check_invar_ic3",
     "COMMAND= check_invar_ic3   Checks invariant properties with IC3\n"
     "\n"
     "usage: check_invar_ic3 [-h] [-d] [-i] \n"
     "\t\t\t[-O 0|1|2] [-a 0|1] [-g] [-m <num>] [-v <num>]\n"
     "\t\t\t[-x [-b]] [-Y] [-n number | -p \"invar-expr\" | -P \"name\"]\n"
     "\t\t\t[-k number]\n"
     "\n"
     "   -h \t\t\tPrints the command usage\n"
     "   -d \t\t\tSuppress trace construction (default: build trace)\n"
     "   -i \t\t\tForces the use of SMT solver instead of aiger\n"
     "\t\t\tfor finite models\n"
     "   -x \t\t\tUse executable when calling pelkor\n"
     "\t\t\t(default: use library)\n"
     "   -b \t\t\tUse binary file format for aig when using -x\n"
     "\t\t\t(default: use ascii format)\n"
     "   -Y \t\t\tUse a portfolio of different algorithms in parallel.\n"
     "\t\t\tTakes precedence over all the other options.\n"
     "\t\t\tThe variable \"ic3.sat_portfolio_exe\" (for finite models)\n"
     "\t\t\tor \"ic3.smt_portfolio_exe\" (for infinite-state models)\n"
     "\t\t\tmust be set to the name of the executable\n"
     "\t\t\timplementing the portfolio.\n"
     "   -O 0|1|2\t\tOnly for finite: sets the preprocessing level\n"
     "\t\t\t(default: 2)\n"
     "\t\t\t  0: no preprocessing\n"
     "\t\t\t  1: enables sequential preprocessing which searches\n"
     "\t\t\t     equivalent latches and or constants\n"
     "\t\t\t  2: adds 2-steps temporal decomposition to the\n"
     "\t\t\t     preprocessor\n"
     "   -a 0|1\t\t If true, enable abstraction/refinement\n"
     "   -g \t\t\tOnly for finite: enables clause generalisation with\n"
     "\t\t\tcounterexamples to generalisation (default: off)\n"
     "   -v \t\t\tEnables verbosity. Default 0.\n"
     "\t\t\tMust be greater or equal to 0.\n"
     "   -m \t\t\tOnly for finite: max number of solvers to use for frames in IC3.\n"
     "\t\t\t Default 1. Must be greater or equal to 1.\n"
     "   -n number\t\tChecks only the INVARSPEC with the given index number\n"
     "   -p \"invar-expr\"\tChecks only the given INVAR formula\n"
     "   -P \"name\"\t\tChecks only the INVARSPEC with the given name\n"
     "   -k number\t\tSet the bound of IC3 to the given number\n"
     "\n"
     "Checks every INVARSPEC of the database (or the one chosen by -n, -p or -P)\n"
     "with IC3 of the AIG library on the AIGER translation of the Boolean model,\n"
     "and prints one verdict per property, with the counterexample of a false one.\n"
     "The Boolean model must be built (build_boolean_model or go_bmc). With -k a\n"
     "property undecided at that bound is reported as unknown.\n"},
    {"check_ltlspec_klive",
     "COMMAND= check_ltlspec_klive   Checks LTL specifications with k-liveness\n"
     "\n"
     "usage: check_ltlspec_klive [-h] [-v <num>] [-d] [-m num]\n"
     "\t\t [-i] [-x][-g] [-b] [-a [0|1]] [-Y] [-O [0|1]] [-e] [-E num] [-L]\n"
     "\t\t [-n number | -p \"ltl-expr\" | -P \"name\"]\n"
     "\t\t [-k number] [-l number]\n"
     "\n"
     "   -d \t\t Suppress trace construction (default: build trace)\n"
     "   -i \t\t Forces the use of SMT solver instead of aiger\n"
     "\t\t for finite models\n"
     "   -x \t\t Use executable when calling pelkor\n"
     "\t\t (default: use library)\n"
     "   -b \t\t Use binary file format for aig when using -x\n"
     "\t\t (default: use ascii format)\n"
     "   -a 0|1\t\t If true, enable abstraction/refinement. Only for infinite-state models.\n"
     "   -Y \t\t\tUse a portfolio of different algorithms in parallel.\n"
     "\t\t\tTakes precedence over all the other options.\n"
     "\t\t\tThe variable \"ic3.sat_portfolio_exe\" (for finite models)\n"
     "\t\t\tor \"ic3.smt_portfolio_exe\" (for infinite-state models)\n"
     "\t\t\tmust be set to the name of the executable\n"
     "\t\t\timplementing the portfolio.\n"
     "   -O 0|1\t Only for finite: sets the preprocessing level\n"
     "\t\t (default: 1)\n"
     "\t\t  0: no preprocessing\n"
     "\t\t  1: enables sequential preprocessing which searches\n"
     "\t\t     equivalent latches and or constants\n"
     "   -g \t\t\tOnly for finite: enables clause generalisation with\n"
     "\t\t\tcounterexamples to generalisation (default: off)\n"
     "   -e \t\t Only for finite: disables the extraction of liveness-stabilising\n"
     "\t\t constraints in preprocessing (default: enabled)\n"
     "   -E num \t Only for finite: number of candidates to consider\n"
     "\t\t for liveness constraint extraction.\n"
     "\t\t (0: disabled, 3000 default)\n"
     "   -L \t\t Disables complementation of k-liveness\n"
     "\t\t with BMC (if disabled no counterexample can be computed)\n"
     "   -m \t\t\tOnly for finite: max number of solvers to use for frames in IC3.\n"
     "\t\t\t Default 1. Must be greater or equal to 1.\n"
     "   -v <num> \t Enables verbosity. Default 0.\n"
     "\t\t Must be greater or equal to 0.\n"
     "   -d       \t Disables computation of counterexample.\n"
     "   -n number\t Checks only the LTLSPEC with the given index number\n"
     "   -p \"ltl-expr\" Checks only the given LTL formula\n"
     "   -P \"name\"\t Checks only the LTLSPEC with the given name\n"
     "   -k number\t Set the bound of underlying IC3 to the given number\n"
     "   -l number\t Set the bound of K-Liveness to the given number\n"
     "\n"
     "Checks every LTLSPEC of the database (or the one chosen by -n, -p or -P) by\n"
     "k-liveness on the AIGER translation of the Boolean model and the tableau of\n"
     "the negated property; a false property is shown by a lasso-shaped trace.\n"
     "The Boolean model must be built. With -L no counterexample can be found.\n"},
    {"check_property_as_invar_ic3",
     "COMMAND= check_property_as_invar_ic3   Checks a property as an invariant with IC3\n"
     "\n"
     "usage: check_property_as_invar_ic3 [-h] [-d] [-i] \n"
     "\t\t\t[-O 0|1|2] [-a 0|1] [-g] [-m <num>] [-v <num>]\n"
     "\t\t\t[-x [-b]] [-Y] [-n number | -L \"ltl-expr\" | -I \"invar-expr\" | -P \"name\"]\n"
     "\n"
     "   -h \t\t\tPrints the command usage\n"
     "   -d \t\t\tSuppress trace construction (default: build trace)\n"
     "   -i \t\t\tForces the use of SMT solver instead of aiger\n"
     "\t\t\tfor finite models\n"
     "   -x \t\t\tUse executable when calling pelkor\n"
     "\t\t\t(default: use library)\n"
     "   -b \t\t\tUse binary file format for aig when using -x\n"
     "\t\t\t(default: use ascii format)\n"
     "   -Y \t\t\tUse a portfolio of different algorithms in parallel.\n"
     "\t\t\tTakes precedence over all the other options.\n"
     "\t\t\tThe variable \"ic3.sat_portfolio_exe\" (for finite models)\n"
     "\t\t\tor \"ic3.smt_portfolio_exe\" (for infinite-state models)\n"
     "\t\t\tmust be set to the name of the executable\n"
     "\t\t\timplementing the portfolio.\n"
     "   -O 0|1|2\t\tOnly for finite: sets the preprocessing level\n"
     "\t\t\t(default: 2)\n"
     "\t\t\t  0: no preprocessing\n"
     "\t\t\t  1: enables sequential preprocessing which searches\n"
     "\t\t\t     equivalent latches and or constants\n"
     "\t\t\t  2: adds 2-steps temporal decomposition to the\n"
     "\t\t\t     preprocessor\n"
     "   -a 0|1\t\tIf true, enable abstraction/refinement\n"
     "   -g \t\t\tOnly for finite: enables clause generalisation with\n"
     "\t\t\tcounterexamples to generalisation (default: off)\n"
     "   -v \t\t\tEnables verbosity. Default 0.\n"
     "\t\t\tMust be greater or equal to 0.\n"
     "   -m \t\t\tOnly for finite: max number of solvers to use for frames in IC3.\n"
     "\t\t\t Default 1. Must be greater or equal to 1.\n"
     "   -n number\t\tChecks only the INVARSPEC/LTLSPEC with the given index number\n"
     "   -I \"invar-expr\"\tChecks only the given INVARSPEC formula\n"
     "   -L \"ltl-expr\"\tChecks only the given LTLSPEC formula\n"
     "   -P \"name\"\t\tChecks only the INVARSPEC/LTLSPEC with the given name\n"
     "\n"
     "Checks the invariants and the LTL properties that can be rewritten into\n"
     "invariants (such as G p) with IC3, as check_invar_ic3 does; an LTL property\n"
     "that cannot be rewritten is reported as skipped and stays unknown.\n"},
    {"write_vmt_model", "COMMAND= write_vmt_model   Writes the SMT transition system of a property\n\n"
     "usage: write_vmt_model [-h] [-o <filename>] -n <prop_number> | -i \"<invar_expr> | -l \"<ltl_expr>\"\n"
     "  -h                     Prints the command usage\n"
     "  -o <filename>          Writes output to <filename>\n"
     "  -n <prop_number>       Writes the property at index <prop_number>\n"
     "  -i \"<invar_expr>\"      Writes the specified invariant property <invar_expr>\n"
     "  -l \"<ltl_expr>\"        Writes the specified LTL property <ltl_expr>\n\n"
     "Writes the transition system of one property in the annotated SMT-LIB 2\n"
     "format (\":init\", \":trans\", \":next\", \":invar-property\" or\n"
     "\":live-property\" annotations): an invariant as it is, an LTL property as\n"
     "the live signal of its tableau. The SMT model must be built (go_zolv).\n"},
    {"_zolv_debug_function", TOOL_PAGE("_zolv_debug_function", "Runs the SMT debugging function")},
    {"zolv_encode_variables", TOOL_PAGE("zolv_encode_variables", "Encodes the variables of the model for SMT")},
    {"zolv_pick_state",
     "COMMAND= zolv_pick_state   Picks a starting state for SMT simulation\n\n"
     "usage: zolv_pick_state [-h] [-v] [-i [-a]] [-c \"constraint\" | -s trace.state]\n\nChooses an initial state "
     "that satisfies the constraint (-c), or copies the trace up to a state (-s), as the start of the SMT "
     "simulation; -i offers up to shown_states candidates to choose from.\n"},
    {"zolv_simulate",
     "COMMAND= zolv_simulate   Simulates the model with an SMT solver\n\n"
     "usage: zolv_simulate [-h] [-v] [-l] [-i [-a]] [ [-c \"simple_expr\" ] | [-t \"next_expr\" ] ] [-k length] "
     "[-p \"formula\"] [-e]\n\nExtends the simulation trace by length steps, one solver call per step or one "
     "unrolling with -l, under a state constraint (-c) or a next constraint (-t); -i offers candidate states. "
     "With a formula (-p, PSL with SEREs) the simulated states also satisfy it from the next state on: its "
     "tableau runs beside the model, and a state is taken only if the formula can go on from it.\n"},
    {"zolv_simulate_check_feasible_constraints",
     "COMMAND= zolv_simulate_check_feasible_constraints   Checks the feasibility of simulation constraints with SMT\n\n"
     "usage: zolv_simulate_check_feasible_constraints [-h] [-q] [-c \"next_expr\"] [-c ...]\n\nTells, for each "
     "next-state constraint, whether a transition from the last state of the simulation trace meets it (1) or "
     "not (0).\n"},
    {"_write_zolvane_model",
     "COMMAND= _write_zolvane_model   Writes the model unrolled over two steps in the solver's notation\n\n"
     "usage: _write_zolvane_model [-h] [-o filename]\n"},
    {"_test_sexp_inliner",
     "COMMAND= _test_sexp_inliner   Proves that the expression inliner kept each constraint section\n\n"
     "usage: _test_sexp_inliner [-h]\n  -h \t\tPrints the command usage.\n"},
    {"go_zolv",
     "COMMAND= go_zolv   Builds the SMT model of the flat model\n\nusage: go_zolv [-h] \n  -h \t\tPrints the command "
     "usage.\n  -f \t\tRegisters the SMT trace executors even with the cone of influence.\n\nRuns read_model, "
     "flatten_hierarchy, build_flat_model and encode_variables, each only when its stage is missing, then builds "
     "the SMT encoding and registers the SMT evaluator and the trace executors \"smt\" and \"smt_r\".\n"},
    {"zolv_check_invar_bmc",
     "COMMAND= zolv_check_invar_bmc   Checks invariants with SMT-based bounded model checking\n\n"
     "Usage: zolv_check_invar_bmc [-h] [ -n idx | -p \"formula\" | -P \"name\"] [-u] [-d] [-f \"zolvane\" | "
     "\"smtlib\"] [-o filename] [-a alg] [-i] [-k max_len] [-K step_size] [-e]\n\nProves or refutes invariants of models with "
     "integer, real, word, array and function variables: classic one-step induction, een-sorensson k-induction over "
     "loop-free paths, falsification (-K bounds at a time); dual and zigzag k-induction and falsification -i "
     "(windows of -K frames) in one growing solver context; interpolants (McMillan's interpolation) and interp_seq "
     "(interpolation sequences), which prove invariants of Boolean, integer and real models. -d dumps each problem to "
     "the default file, -f names the dump format and -o the file; -u dumps without solving.\n"},
    {"zolv_check_ltlspec_bmc",
     "COMMAND= zolv_check_ltlspec_bmc   Refutes LTL specifications with SMT-based bounded model checking\n\n"
     "Usage: zolv_check_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback] [-u] "
     "[-t max_timespan] [-d] [-f \"zolvane\" | \"smtlib\"] [-o filename]\n\nLooks for counterexamples of future-time LTL properties over "
     "lassos of bounds 0 .. max_length (the loop marked in the trace); it does not prove properties. -t n prints "
     "the theory lemmas of each solve up to timespan n.\n"},
    {"zolv_check_fp_bmc",
     "COMMAND= zolv_check_fp_bmc   Looks for fair paths with SMT-based bounded model checking\n\n"
     "Usage: zolv_check_fp_bmc [-h] [-n idx | -p \"formula\" | -P \"name\"] [-u] [-f \"zolvane\" | \"smtlib\"] [-o "
     "filename] [-1] [-k max_len]\n\nSearches for a lasso of length 0 .. max_len (-1: max_len only) on whose loop every "
     "propositional justice constraint holds.\n"},
    {"zolv_check_ltlspec_sbmc_inc",
     "COMMAND= zolv_check_ltlspec_sbmc_inc   Checks LTL specifications with past operators by incremental SMT-based\n"
     "simple bounded model checking\n\n"
     "usage: zolv_check_ltlspec_sbmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"]\n"
     "                                   [-k max_length] [-N] [-c]\n\nLooks for lasso or loop-free "
     "counterexamples of LTL properties with future and past operators over paths of bounds 0 .. max_length "
     "(default bmc_length), one solver for the whole run; -N turns off the virtual unrolling of past operators; "
     "-c proves a property once no simple path of the bound is left (with integer or real variables the "
     "simple paths may never end).\n"},
    {"zolv_check_ltlspec_sbmc", TOOL_PAGE("zolv_check_ltlspec_sbmc", "Checks LTL specifications with SMT-based simple\nbounded model checking")},
    {"zolv_gen_ltlspec_sbmc", TOOL_PAGE("zolv_gen_ltlspec_sbmc", "Dumps the SMT problems of simple bounded model checking")},
    {"optional", "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"zolv_check_fair",
     "COMMAND= zolv_check_fair   Checks the fairness of the model with SMT\n\n"
     "Usage: zolv_check_fair [-h [-K K | -k k | ] [-h \t\tPrints the command usage.\n  -k max_length\tUpper bound "
     "for the search.\n  -K K.\n\nDecides whether the model has a fair path (every JUSTICE constraint true "
     "infinitely often) by skeletons of justice states checked by reachability queries: -a interpolants (the "
     "default; interpolation up to bound -k, 10 by default) or -a forward (BDD reachability, needs build_model). "
     "-K is the half-width of the window of transitions around each skeleton state (1 by default).\n"},
    {"zolv_check_sere_bmc",
     "COMMAND= zolv_check_sere_bmc   Looks for witnesses of PSL sequences with SMT-based bounded model checking\n\n"
     "Usage: zolv_check_serespec_bmc [-h | -p \"formula\" | -P \"name\"] [-k max_length] [-u] [-t max_timespan] [-d] "
     "[-f \"zolvane\" | \"smtlib\"] [-o filename]\n\nLooks for an initial path of 1 .. max_length states along which the sequence "
     "(-p \"sequence {...}\") matches from the first state to the last; a witness makes the property true. -t n "
     "prints the theory lemmas of each solve up to timespan n.\n"},
    {"optional", "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"recept_edit_uncontrollables", "COMMAND= recept_edit_uncontrollables   Edits the set of uncontrollable variables\n\n"
     "usage: recept_edit_uncontrollables [-h | -l | [[ -a | -r ] \"var\"]] \n\t -h \t\t Prints the command usage.\n"
     "\t -a \"var\" Adds the variable to the controllables list \n"
     "\t -r \"var\" Removes the variable to the controllables list \n\t -l \t\t Prints the controllables list \n"},
    {"recept_check_receptiveness", "COMMAND= recept_check_receptiveness   Checks the receptiveness of the model\n\n"
     "usage: recept_check_receptiveness [-h] [-a <algorithm>] [-o <filename> ] [-p]\n"
     "\t -h \t\t Prints the command usage.\n"
     "\t -a bdd:smt:zolv \t\t The algorithm to use for building the total machine\n"
     "\t -p \t\t Generate the problem but do not solve it\n\t -o <filename> \t\t Dump the problem into an SMV file\n\n"
     "Says whether the model accepts every value of the uncontrollables (see\n"
     "recept_edit_uncontrollables) initially and at each step: PASSED or FAILED.\n"
     "At least one uncontrollable must be defined before performing the receptiveness check.\n"},
    {"_sugar_test", TOOL_PAGE("_sugar_test", "Tests the PSL and SERE automata, for debugging")},
    {"sugar_to_aut", TOOL_PAGE("sugar_to_aut", "Translates a PSL property into an automaton")},
    {"sugar_model_check", TOOL_PAGE("sugar_model_check", "Checks a PSL property with automata")},
    {"sugar_sp", TOOL_PAGE("sugar_sp", "Computes the strongest postcondition of a PSL property")},
    {"go_kesto",
     "COMMAND= go_kesto   Reads, checks and compiles a contract specification\n\nusage: go_kesto [-h] [-i <file>]\n -h\t\tPrint the command usage\n -i <file>\tRead the specification from the specified file [default=stdin]\n"},
    {"kesto_check_consistency",
     "COMMAND= kesto_check_consistency   Checks the consistency of the contracts of a specification\n\nusage: kesto_check_consistency [-h] [-i <file>]\n -h\t\tPrint the command usage\n -i <file>\tRead the specification from the specified file [default=stdin]\n"},
    {"kesto_check_refinement",
     "COMMAND= kesto_check_refinement   Checks the contract refinements of a specification\n\nusage: kesto_check_refinement [-h] [-i <file>] [-k <int>] [-a <string>] [-f <string>] [-o <file>]\n -h\t\tPrint the command usage\n -i <file>\tRead the specification from the specified file [default=stdin]\n -k <int>\tbound on length of path [default=10]\n -a <string>\tforce algorithm type [default=auto]\n \t\tValid values are: bmc, bdd, ic3, auto\n -f <string>\tselect output format [default=text]\n \t\tValid values are: text, xml, xml_no_text\n -o <file>\tSet the output file [default=stdout]\n"},
    {"kesto_check_syntax",
     "COMMAND= kesto_check_syntax   Checks the syntax of a contract specification or formula\n\nusage: kesto_check_syntax (-i <file> | -p <string>) [-C]\n -h\t\tPrint the command usage\n -i <file>\tRead the specification from the specified file [default=stdin]\n -C\t\tConsider the specification as an assertion [default=no]\n \t\t(rather than a whole KESTO system specification)\n \t\tEquivalent to deprecated -c\n -p <string>\tRead the specification from a string\n"},
    {"kesto_print_proof_obligations",
     "COMMAND= kesto_print_proof_obligations   Writes the proof obligations of the contract refinements\n\nusage: kesto_print_proof_obligations [-h] [-i <file>] [-o <file>]\n -h\t\tPrint the command usage\n -i <file>\tRead the specification from the specified file [default=stdin]\n -o <file>\tSet base output file name [default=<inputfile>]\n"},
    {"kesto_check_composite_impl",
     "COMMAND= kesto_check_composite_impl   Checks composite implementations against their contracts\n\n"
     "usage: kesto_check_composite_impl -m <file> [-h] [-a <string>] [-f <string>] [-i <file>] [-k <int>] [-L] [-M] [-o <file>] [-R] [-s <file>] [-S <string>]\n"
     " -h\t\tPrint the command usage\n"
     " -a <string>\tforce algorithm type [default=auto]\n"
     " \t\tValid values are: bmc, bdd, ic3, auto\n"
     " -f <string>\tselect output format [default=text]\n"
     " \t\tValid values are: text, xml, xml_no_text\n"
     " -i <file>\tRead the specification from the specified file [default=stdin]\n"
     " -k <int>\tbound on length of path [default=10]\n"
     " -L\t\tDo not write the contracts as LTL properties (with -M)\n"
     " -m <file>\tThe mapping file of leaf components to SMV files\n"
     " -M\t\tCheck monolithically on one system implementation (needs -s)\n"
     " -o <file>\tSet the output file of the XML report [default=stdout]\n"
     " -R\t\tSkip the refinement check\n"
     " -s <file>\tThe file receiving the system implementation (with -M)\n"
     " -S <string>\tThe checks on the leaves [default=implementation]\n"
     " \t\tValid values are: full, implementation, receptiveness, none\n\n"
     "Checks the refinement of the contracts (unless -R; a result kept from an\n"
     "earlier kesto_check_refinement or kesto_check_composite_impl is printed\n"
     "again), then the SMV implementations of the mapping file (lines\n"
     "\"<component> <file>\"). Leaf by leaf, every leaf needs an entry; each one is\n"
     "read, built and checked as kesto_check_implementation does (-S full adds\n"
     "the receptiveness check, -S receptiveness runs it alone, -S none builds\n"
     "the models and checks nothing). With -M the system implementation of\n"
     "kesto_print_system_implementation is written to the -s file, read, built\n"
     "and the system component's contracts are checked on it. No SMV model stays\n"
     "behind, also after an error. With -f xml (text and XML, -o needed) or\n"
     "xml_no_text (XML only) one XML document holds the refinement result (stored\n"
     "or computed now; none with -R) and then one implementation result per\n"
     "checked leaf (with -M: of the system component). Refused after read_model.\n"},
    {"kesto_check_implementation",
     "COMMAND= kesto_check_implementation   Checks implementations against their contracts\n\n"
     "usage: kesto_check_implementation -I <file> [-h] [-i <file>] [-c <name>] [-a (bmc|bdd|ic3|auto)] [-f (text|xml|xml_no_text)] [-o <file>]\n"
     " -c <name>\tThe component [default=the base name of the -I file]\n"
     " -f <string>\tselect output format [default=text]\n"
     " \t\tValid values are: text, xml, xml_no_text\n"
     " -h\t\tPrint the command usage\n"
     " -i <file>\tRead the specification from the specified file [default=stdin]\n"
     " -I <file>\tRead the SMV implementation of the component from the file\n"
     " -o <file>\tSet the output file [default=stdout]\n"
     " -a <string>\tforce algorithm type [default=auto]\n"
     " \t\tValid values are: bmc, bdd, ic3, auto\n\n"
     "Reads and builds the SMV model of the -I file (which must hold, in main, one\n"
     "variable or define per interface symbol and exactly one instance of the\n"
     "component's module; with kesto_old_smv_format set, main itself is the\n"
     "component), checks that it fits the component's interface (every problem\n"
     "of both passes is listed before the command fails), then checks, for each\n"
     "contract, the LTL property \"assumption -> guarantee\" on the model. Each\n"
     "contract prints \"Checking implementation of contract <id> ... \" and [OK],\n"
     "[NOT OK] after the violating execution sequence, or [BOUNDED OK] when bmc\n"
     "(bound bmc_length) finds no violation. With -f xml or xml_no_text the report\n"
     "is also written to the -o file (KestoOutput.xsd, checkType\n"
     "kesto_check_implementation). The command refuses to run when an SMV model has\n"
     "been read, and leaves no model behind: read_model works afterwards.\n"},
    {"kesto_check_receptiveness",
     "COMMAND= kesto_check_receptiveness   Checks the receptiveness of implementations\n\n"
     "usage: kesto_check_receptiveness -I <file> [-h] [-i <file>] [-c <name>]\n"
     " -c <name>\tThe component [default=the base name of the -I file]\n"
     " -h\t\tPrint the command usage\n"
     " -i <file>\tRead the specification from the specified file [default=stdin]\n"
     " -I <file>\tRead the SMV implementation of the component from the file\n\n"
     "Reads and builds the SMV model of the -I file, checks that it fits the\n"
     "component's interface, and prints for each contract, in contract-table order,\n"
     "\"Checking receptiveness wrt to contract <id> ... \" and [OK] when the model\n"
     "accepts, in every reachable state, every value of the component's input ports\n"
     "that the contract's assumption allows, [NOT OK] otherwise. Input ports missing\n"
     "from the model, or a component without input ports, are errors and nothing is\n"
     "checked. Like kesto_check_implementation it refuses to run when an SMV model\n"
     "has been read and leaves no model behind.\n"},
    {"kesto_compute_fault_tree",
     "COMMAND= kesto_compute_fault_tree   Computes contract-based fault trees\n\n"
     "usage: kesto_compute_fault_tree [-h] [-i <file>] [-k <int>] [-a <string>]\n"
     " -h\t\tPrint the command usage\n"
     " -i <file>\tRead the specification from the specified file [default=stdin]\n"
     " -k <int>\tbound on length of path [default=10]\n"
     " -a <string>\tforce algorithm type [default=auto]\n"
     " \t\tValid values are: bmc, bdd, ic3, auto\n\n"
     "Every contract n gets two Boolean failure ports: n-FAILURE_O, which\n"
     "releases its guarantee while permanently true, and n-FAILURE_I, which\n"
     "releases its assumption. For each refinement the implementation and\n"
     "environment proof obligations, with these ports, give by their fault\n"
     "dependencies (minimal cut sets; bdd and auto by BDD, bmc by parameter\n"
     "synthesis up to -k, ic3 with k-liveness) the formulas printed as\n"
     "\"Result: <port> := <formula>\". Then, per contract of the system, the\n"
     "tree from its output port: \"Intermediate Event\" lines (ports with a\n"
     "formula) and \"Basic Fault\" lines, and the FaultTree+ tables\n"
     "<dir>/<port>-gates.txt and <dir>/<port>-events.txt (CRLF), <dir> being the\n"
     "directory of the specification file; each gate is written once and every\n"
     "gate and event number is used once. A contract without refinement has no\n"
     "tables (\"WARNING: <port> not found\"). Discrete time and finite types only.\n"},
    {"kesto_print_implementation_template",
     "COMMAND= kesto_print_implementation_template   Prints implementation templates of the components\n\n"
     "usage: kesto_print_implementation_template [-h] [-i <file>] [-L] [-m <file>]\n"
     " -h\t\tPrint the command usage\n"
     " -i <file>\tRead the specification from the specified file [default=stdin]\n"
     " -L\t\tDo not write the contracts as LTL properties\n"
     " -m <file>\tThe mapping file of leaf components to SMV files\n\n"
     "Writes an SMV template for each leaf component, to be completed by the user:\n"
     "a module named by the component whose formal parameters are its input ports\n"
     "and parameters and whose variables are its other ports, with each contract as\n"
     "the LTL property <id>_norm_guarantee (assumption -> guarantee) unless -L, and\n"
     "a main module that declares the inputs, instantiates the component once as\n"
     "<Component>_inst and defines the outputs. Without -m the template of component\n"
     "C goes to C.smv in the current directory; with -m (lines \"<component> <file>\")\n"
     "to the files named there. Discrete time only (-kesto-discrete-time).\n"},
    {"kesto_print_system_implementation",
     "COMMAND= kesto_print_system_implementation   Prints the SMV system implementation\n\n"
     "usage: kesto_print_system_implementation [-h] [-i <file>] [-L] [-m <file>] [-o <file>]\n"
     " -h\t\tPrint the command usage\n"
     " -i <file>\tRead the specification from the specified file [default=stdin]\n"
     " -L\t\tDo not write the contracts as LTL properties\n"
     " -m <file>\tThe mapping file of leaf components to SMV files (also -a <file>)\n"
     " -o <file>\tSet the output file [default=stdout]\n\n"
     "Writes one SMV model of the whole system: one module per component type\n"
     "(instantiated once per sub-component), input ports and parameters as formal\n"
     "parameters, connections to sub-component inputs as actual parameters and to\n"
     "outputs as defines; an undriven input p of instance s becomes the variable\n"
     "_s.p of the parent. A leaf named in the mapping file (lines\n"
     "\"<component> <file>\") is the module its file instantiates in main, checked\n"
     "against the component's interface; any other leaf is its interface module.\n"
     "Modules built from the interface carry the contracts as LTL properties\n"
     "<id>_norm_guarantee unless -L. A main module declares the system's inputs\n"
     "and parameters and defines its outputs. In an asynchronous composition\n"
     "each sub-component gets a stutter input (_<s>.stutter): while it stutters\n"
     "its constraints are off, its variables keep their values and its events\n"
     "do not occur; some sub-component moves at each step, and with\n"
     "kesto_async_fairness each moves infinitely often (JUSTICE). In a\n"
     "synchronous composition a connection or constraint with temporal operators\n"
     "is written as the LTL tableau of its formula (variables KESTO_*, INIT, TRANS\n"
     "and JUSTICE constraints); under an asynchronous one it is refused. Discrete\n"
     "time only.\n"
     "With kesto_old_smv_format set, the old layout: every port and parameter is\n"
     "a variable of its module except those a connection drives, which are formal\n"
     "parameters; the system's module is main; a mapped leaf is the main module of\n"
     "its file (ports declared there), renamed as the component; a sub-component\n"
     "of an asynchronous composition declares its own stutter input.\n"
     "Refused after read_model.\n"},
    {"kesto_write_anonymized_models",
     "COMMAND= kesto_write_anonymized_models   Writes anonymised models of the specification\n\n"
     "usage: kesto_write_anonymized_models [-h] [-i <file>] [-m <file>] [-d <file>]\n"
     " -h\t\tPrint the command usage\n"
     " -i <file>\tRead the specification from the specified file [default=stdin]\n"
     " -m <file>\tThe mapping file of leaf components to SMV files\n"
     " -d <file>\tThe file receiving the anonymisation map\n\n"
     "Writes <base>_anonymous.kzs in the current directory, <base> being the\n"
     "specification file's name without directory and extension: the\n"
     "specification with every name replaced by a generated one (the component\n"
     "system keeps its name). With -m each mapped implementation is written\n"
     "flattened, every identifier replaced (names of the specification keep\n"
     "theirs, the model's own get names starting with y), to the file named by\n"
     "the component's generated name and \".smv\"; flat models use the layout of\n"
     "kesto_old_smv_format. With -d the map of every generated name to its\n"
     "original is written there; without it no map file is left. Refused after\n"
     "read_model.\n"},
};

// The number of rows, worked out by the compiler from the initialiser, so a row added to or
// removed from the table needs no change here. The division is right only while kToolHelpTable is
// an array in scope; on a pointer it would divide the size of a pointer by the size of a row. The
// comma after the last row adds no element. The quotient is converted to int to match the signed
// index of the loop in Tool_cmd_init_cmd.
const int kToolHelpTableSize = sizeof(kToolHelpTable) / sizeof(kToolHelpTable[0]);

// The tool's page of check_ltlspec_bmc: the framework's page under the
// tool's summary, so that it shows the command's real usage.
const char *tool_bmc_page(const char *framework)
{
  // Built once, by the first call, and kept for the rest of the program: later calls return the
  // same text and do not look at their argument. This matters when the commands are registered
  // again after the registry was rebuilt, as the page is then the one made from the first
  // framework text. Being static, the string also outlives the call, so the pointer returned below
  // does not dangle.
  static const std::string page = [framework] {
    // A std::string must not be built from a null pointer, so a null page is taken as empty text;
    // the search below then finds nothing and the result is the summary alone. The copy also means
    // that the work on the text no longer depends on the storage behind framework.
    const std::string text = framework != nullptr ? framework : "";
    // Finds where the framework's summary ends: the first empty line followed by "usage: " in
    // lower case, the layout TOOL_PAGE also produces. A page that writes "Usage: " or has no empty
    // line before it does not match and gives npos. For "COMMAND= c   S\n\nusage: c [-h]\n" the
    // result is 14, the index of the first of the two line breaks, as the heading takes up the
    // characters 0 to 13.
    const size_t synopsis = text.find("\n\nusage: ");
    // The tail is cut at the empty line itself, so it brings its own two line breaks and the
    // summary must end without one. In the example with index 14 the tail is "\n\nusage: c
    // [-h]\n", and the heading "COMMAND= c   S" is dropped. Without a match only a line break is
    // added to close the summary; the npos test must stay, since substr(npos) throws
    // std::out_of_range. The parentheses make the choice a single operand, because + binds tighter
    // than the comparison and the conditional.
    return std::string("COMMAND= check_ltlspec_bmc   Checks the given LTL specification, or all LTL\n"
                       "specifications, with bounded model checking of the tool") +
           (synopsis != std::string::npos ? text.substr(synopsis) : std::string("\n"));
  }();
  // Points into the static string, which is const and so never reallocates: the pointer stays good
  // until static objects are destroyed at exit. The caller must not free it.
  return page.c_str();
}

}  // namespace

// Has to run after the framework has registered its pages, for two reasons: a row of the table is
// meant to go over a framework page of the same name, and the last step reads the framework's
// check_ltlspec_bmc page back from the registry. Run earlier, that last step would work on
// whatever cmd_help_get gives for a missing page, and the static page in tool_bmc_page would keep
// that outcome for later calls too.
void Tool_cmd_init_cmd(TamrixEnv_ptr env)
{
  // Goes upwards because the table's rule on repeated names depends on it: the row registered last
  // is the one that stays. The two rows named "optional" hold the same text, so for them the order
  // makes no difference.
  for (int i = 0; i < kToolHelpTableSize; ++i)
    cmd_help_add(env, kToolHelpTable[i].name, kToolHelpTable[i].text);
  // This command has no row in the table, as its page depends on text known only at run time. The
  // arguments are evaluated before cmd_help_add is entered, so the framework's page is read, and
  // its usage copied, before the new page takes its place under the same name. Both uses of the
  // name must agree: looking up another command would put that command's usage under this summary.
  cmd_help_add(env, "check_ltlspec_bmc", tool_bmc_page(cmd_help_get(env, "check_ltlspec_bmc")));
}

// The help registry is released and rebuilt with the framework commands.
void Tool_cmd_quit_cmd(TamrixEnv_ptr env) { (void)env; }
