// The framework's help table: one manual page per framework command, in
// the layout every page shares ("COMMAND= ", name, summary, synopsis,
// description). Pages of commands of other packages stay short until
// those commands exist.
#include "shell/cmd/cmdHelpTable.h"

// A short page: summary and synopsis.
#define CMD_SHORT_PAGE(name, summary) \
  "COMMAND= " name "   " summary "\n\nusage: " name " [-h]\n   -h \t\tPrints the command usage.\n"

const CmdHelpEntry cmd_framework_help_table[] = {
    {"_bmc_test_tableau", CMD_SHORT_PAGE("_bmc_test_tableau", "Generates a tableau for an LTL property, for testing")},
    {"print_iwls95options", CMD_SHORT_PAGE("print_iwls95options", "Prints the options of the IWLS95 image method")},
    {"print_clusterinfo", CMD_SHORT_PAGE("print_clusterinfo", "Prints the clusters of the partitioned transition relation")},
    {"tridex_gen_sigref", CMD_SHORT_PAGE("tridex_gen_sigref", "Generates the signal references of the model")},
    {"show_property", CMD_SHORT_PAGE("show_property", "Shows the properties currently stored in the list of properties")},
    {"add_property", CMD_SHORT_PAGE("add_property", "Adds a property to the list of properties")},
    {"check_property", CMD_SHORT_PAGE("check_property", "Checks a property of the list of properties")},
    {"convert_property_to_invar", CMD_SHORT_PAGE("convert_property_to_invar", "Converts a property into an invariant property")},
    {"bmc_setup", CMD_SHORT_PAGE("bmc_setup", "Builds the model in a Boolean Expression format.")},
    {"bmc_simulate", CMD_SHORT_PAGE("bmc_simulate", "Generates a trace of the model from 0 (zero) to k")},
    {"bmc_inc_simulate", CMD_SHORT_PAGE("bmc_inc_simulate", "Incrementally generates a trace of the model")},
    {"bmc_pick_state", CMD_SHORT_PAGE("bmc_pick_state", "Picks a state from the set of initial states")},
    {"bmc_simulate_check_feasible_constraints", CMD_SHORT_PAGE("bmc_simulate_check_feasible_constraints", "Checks the feasibility of simulation constraints")},
    {"gen_ltlspec_bmc", CMD_SHORT_PAGE("gen_ltlspec_bmc", "Dumps into one or more dimacs files the given LTL\nspecification, or all LTL specifications")},
    {"gen_ltlspec_bmc_onepb", CMD_SHORT_PAGE("gen_ltlspec_bmc_onepb", "Dumps into one dimacs file the problem generated for\nthe given LTL specification")},
    {"check_ltlspec_bmc", CMD_SHORT_PAGE("check_ltlspec_bmc", "Checks the given LTL specification, or all LTL\nspecifications with bounded model checking")},
    {"check_ltlspec_bmc_onepb", CMD_SHORT_PAGE("check_ltlspec_bmc_onepb", "Checks the given LTL specification for one problem\nlength and loopback")},
    {"gen_invar_bmc", CMD_SHORT_PAGE("gen_invar_bmc", "Generates the given invariant, or all invariants\ndeclared in the model")},
    {"check_invar_bmc", CMD_SHORT_PAGE("check_invar_bmc", "Generates and solves the given invariant, or all\ninvariants declared in the model")},
    {"check_ltlspec_bmc_inc", CMD_SHORT_PAGE("check_ltlspec_bmc_inc", "Checks the given LTL specification, or all LTL\nspecifications, with incremental bounded model checking")},
    {"check_invar_bmc_inc", CMD_SHORT_PAGE("check_invar_bmc_inc", "Generates and solves the given invariant, or all\ninvariants, incrementally")},
    {"check_pslspec_bmc", CMD_SHORT_PAGE("check_pslspec_bmc", "Checks PSL properties with bounded model checking")},
    {"check_pslspec_bmc_inc", CMD_SHORT_PAGE("check_pslspec_bmc_inc", "Checks PSL properties with incremental bounded model checking")},
    {"check_pslspec_sbmc", CMD_SHORT_PAGE("check_pslspec_sbmc", "Checks PSL properties with simple bounded model checking")},
    {"check_pslspec_sbmc_inc", CMD_SHORT_PAGE("check_pslspec_sbmc_inc", "Checks PSL properties with incremental simple bounded\nmodel checking")},
    {"check_ltlspec_sbmc", CMD_SHORT_PAGE("check_ltlspec_sbmc", "Checks LTL specifications with simple bounded model checking")},
    {"gen_ltlspec_sbmc", CMD_SHORT_PAGE("gen_ltlspec_sbmc", "Dumps the problems of simple bounded model checking of\nLTL specifications")},
    {"check_ltlspec_sbmc_inc", CMD_SHORT_PAGE("check_ltlspec_sbmc_inc", "Checks LTL specifications with incremental simple\nbounded model checking")},
    {"check_ctlspec", CMD_SHORT_PAGE("check_ctlspec", "Performs fair CTL model checking.")},
    {"check_invar", CMD_SHORT_PAGE("check_invar", "Performs model checking of invariants")},
    {"check_compute", CMD_SHORT_PAGE("check_compute", "Performs computation of quantitative characteristics")},
    {"compute", CMD_SHORT_PAGE("compute", "Performs computation of quantitative characteristics")},
    {"check_pslspec", CMD_SHORT_PAGE("check_pslspec", "Performs fair PSL model checking.")},
    {"language_emptiness", CMD_SHORT_PAGE("language_emptiness", "Checks for the language emptiness of the model")},
    {"process_model", CMD_SHORT_PAGE("process_model", "Performs the batch steps and then returns control\nto the interactive shell.")},
    {"flatten_hierarchy", CMD_SHORT_PAGE("flatten_hierarchy", "Flattens the hierarchy of modules")},
    {"show_vars", CMD_SHORT_PAGE("show_vars", "Shows model's symbolic variables and their values")},
    {"encode_variables", CMD_SHORT_PAGE("encode_variables", "Builds the BDD variables necessary to compile the\nmodel into a BDD.")},
    {"build_model", CMD_SHORT_PAGE("build_model", "Compiles the flattened hierarchy into a BDD")},
    {"build_flat_model", CMD_SHORT_PAGE("build_flat_model", "Compiles the flattened hierarchy into a Scalar FSM")},
    {"build_boolean_model", CMD_SHORT_PAGE("build_boolean_model", "Compiles the flattened hierarchy into boolean Scalar FSM")},
    {"write_order", CMD_SHORT_PAGE("write_order", "Writes variable order to file.")},
    {"print_fsm_stats", CMD_SHORT_PAGE("print_fsm_stats", "Prints out information about the fsm and clustering.")},
    {"go", CMD_SHORT_PAGE("go", "Initializes the system for the verification.")},
    {"go_bmc", CMD_SHORT_PAGE("go_bmc", "Initializes the system for the BMC verification.")},
    {"get_internal_status", CMD_SHORT_PAGE("get_internal_status", "Prints out the internal status of the system.")},
    {"write_flat_model", CMD_SHORT_PAGE("write_flat_model", "Writes a flat model of a given SMV file")},
    {"write_flat_model_udg", CMD_SHORT_PAGE("write_flat_model_udg", "Writes the dependency graph of a flat model")},
    {"write_boolean_model", CMD_SHORT_PAGE("write_boolean_model", "Writes a flattened and booleanized model of a\ngiven SMV file")},
    {"write_coi_model", CMD_SHORT_PAGE("write_coi_model", "Writes the cone of influence of the properties of a model")},
    {"show_dependencies", CMD_SHORT_PAGE("show_dependencies", "Shows the dependencies for the given expression")},
    {"dynamic_var_ordering", CMD_SHORT_PAGE("dynamic_var_ordering", "Deals with the dynamic variable ordering.")},
    {"set_bdd_parameters", CMD_SHORT_PAGE("set_bdd_parameters", "Creates a table with the values of all currently\nactive BDD parameters and applies them to the manager")},
    {"print_bdd_stats", CMD_SHORT_PAGE("print_bdd_stats", "Prints out the BDD statistics and parameters")},
    {"optional", "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"optional", "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"pick_state", CMD_SHORT_PAGE("pick_state", "Chooses an element from the set of initial states")},
    {"simulate", CMD_SHORT_PAGE("simulate", "Performs a simulation from the current selected state")},
    {"goto_state", CMD_SHORT_PAGE("goto_state", "Goes to a given state of a trace")},
    {"print_current_state", CMD_SHORT_PAGE("print_current_state", "Prints out the current state")},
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
     "usage: help [-a] [-h] [command]\n   -h \t\tPrints the command usage.\n   -a \t\tPrints help for all internal (hidden) commands.\n\nWithout a command lists the commands; with one shows its manual page\nthrough the pager of environment variable PAGER.\n"},
    {"source",
     "COMMAND= source   Executes a sequence of commands from a file\n\n"
     "usage: source [-h] [-p] [-s] [-x] file_name [args]\n\nReads and executes the commands of a file, stopping at the first that\nfails. The file is searched along option open_path.\n\nCommand options:\n\t-h Prints the command usage.\n\t-p Supplies prompt before reading each line.\n\t-s Silently ignores nonexistent file.\n\t-x Echoes each line as it is executed.\n"},
    {"_show_help",
     "COMMAND= _show_help   Provides on-line information for all\ncommands \n"
     "\nusage: _show_help [-f] [-h]\n   -f \t\tPrints the long help for all commands.\n      \t\tBy default the short help is printed.\n"},
    {"check_fsm", CMD_SHORT_PAGE("check_fsm", "Checks the transition relation for totality.")},
    {"compute_reachable", CMD_SHORT_PAGE("compute_reachable", "Computes the set of reachable states")},
    {"print_reachable_states", CMD_SHORT_PAGE("print_reachable_states", "Prints out the number of reachable states")},
    {"print_fair_states", CMD_SHORT_PAGE("print_fair_states", "Prints out the number of fair states")},
    {"print_fair_transitions", CMD_SHORT_PAGE("print_fair_transitions", "Prints out the number of fair transitions")},
    {"dump_fsm", CMD_SHORT_PAGE("dump_fsm", "Dumps (a part of) the fsm into a file")},
    {"read_model", CMD_SHORT_PAGE("read_model", "Reads a model into the current system.")},
    {"hrc_write_model", CMD_SHORT_PAGE("hrc_write_model", "Writes the hierarchy of the model to a file")},
    {"hrc_dump_model", CMD_SHORT_PAGE("hrc_dump_model", "Dumps the hierarchy of the model in several formats")},
    {"reset", CMD_SHORT_PAGE("reset", "Resets the whole system.")},
    {"print_usage", CMD_SHORT_PAGE("print_usage", "Prints processor and BDD statistics.")},
    {"clean_sexp2bdd_cache", CMD_SHORT_PAGE("clean_sexp2bdd_cache", "Cleans the cache of the expression to BDD conversion")},
    {"print_formula", CMD_SHORT_PAGE("print_formula", "Prints a formula")},
    {"dump_expr", CMD_SHORT_PAGE("dump_expr", "Dumps a given expression in the specified format")},
    {"check_ltlspec", CMD_SHORT_PAGE("check_ltlspec", "Performs LTL model checking")},
    {"set",
     "COMMAND= set   Sets an environment variable\n\n"
     "usage: set [-h] [name [value]]\n   -h \t\tPrints the command usage.\n\nWithout arguments lists the options and their values. With a name and a\nvalue sets the option; a boolean option named alone is set to true; an\nunknown name defines a new variable. tamrix_stdout and tamrix_stderr\nredirect the output and error streams to a file, history records the\ncommands typed to a file.\n"},
    {"unset",
     "COMMAND= unset   Unsets an environment variable\n\n"
     "usage: unset [-h] variables \n   -h \t\tPrints the command usage.\n\nRemoves variables defined with set, sets boolean options to false and\ngives every other option its default value.\n"},
    {"show_traces", CMD_SHORT_PAGE("show_traces", "Shows the traces generated in a Tamrix session")},
    {"show_plugins", CMD_SHORT_PAGE("show_plugins", "Lists out all the available plugins inside\nthe system. In addition, it prints [D] in front of the default plugin.")},
    {"read_trace", CMD_SHORT_PAGE("read_trace", "Reads the trace from the specified file into\nthe memory")},
    {"execute_traces", CMD_SHORT_PAGE("execute_traces", "Executes complete traces on the model FSM")},
    {"execute_partial_traces", CMD_SHORT_PAGE("execute_partial_traces", "Executes partial traces on the\nmodel FSM")},
};

const int cmd_framework_help_table_size =
    sizeof(cmd_framework_help_table) / sizeof(cmd_framework_help_table[0]);
