// The tool's help table: manual pages of the commands of the add-ons,
// added to the shell's help registry over the framework's pages.
#include "addons/addons.h"

#include <string>

#include "shell/cmd/cmdCmd.h"

namespace {

struct ToolHelpEntry {
  const char *name;
  const char *text;
};

#define TOOL_PAGE(name, summary) \
  "COMMAND= " name "   " summary "\n\nusage: " name " [-h]\n   -h \t\tPrints the command usage.\n"

// In table order: of two rows with one name the later one stays. The
// safety add-on registers the pages of its own commands.
const ToolHelpEntry kToolHelpTable[] = {
    {"write_aiger_model", TOOL_PAGE("write_aiger_model", "Writes the current model in AIGER format")},
    {"read_aiger_model", TOOL_PAGE("read_aiger_model", "Reads a model in AIGER format")},
    {"check_hreltlspec", TOOL_PAGE("check_hreltlspec", "Checks HRELTL specifications")},
    {"pennox_check_consistency", TOOL_PAGE("pennox_check_consistency", "Checks the consistency of a set of requirements")},
    {"pennox_check_possibility", TOOL_PAGE("pennox_check_possibility", "Checks the possibility of a requirement")},
    {"pennox_check_assertion", TOOL_PAGE("pennox_check_assertion", "Checks an assertion against a set of requirements")},
    {"pennox_check_syntax", TOOL_PAGE("pennox_check_syntax", "Checks the syntax of a set of requirements")},
    {"automata_print_automaton", TOOL_PAGE("automata_print_automaton", "Prints an automaton")},
    {"_automata_test_hybrid", TOOL_PAGE("_automata_test_hybrid", "Tests the hybrid automata, for debugging")},
    {"check_invar_ic3", TOOL_PAGE("check_invar_ic3", "Checks invariant properties with IC3")},
    {"check_ltlspec_klive", TOOL_PAGE("check_ltlspec_klive", "Checks LTL specifications with k-liveness")},
    {"check_property_as_invar_ic3", TOOL_PAGE("check_property_as_invar_ic3", "Checks a property as an invariant with IC3")},
    {"_zolv_debug_function", TOOL_PAGE("_zolv_debug_function", "Runs the SMT debugging function")},
    {"zolv_encode_variables", TOOL_PAGE("zolv_encode_variables", "Encodes the variables of the model for SMT")},
    {"zolv_simulate", TOOL_PAGE("zolv_simulate", "Simulates the model with an SMT solver")},
    {"zolv_simulate_check_feasible_constraints", TOOL_PAGE("zolv_simulate_check_feasible_constraints", "Checks the feasibility of simulation constraints with SMT")},
    {"zolv_check_invar_bmc", TOOL_PAGE("zolv_check_invar_bmc", "Checks invariants with SMT-based bounded model checking")},
    {"zolv_check_invar_bmc", TOOL_PAGE("zolv_check_invar_bmc", "Checks invariants with SMT-based bounded model checking")},
    {"zolv_check_ltlspec_sbmc", TOOL_PAGE("zolv_check_ltlspec_sbmc", "Checks LTL specifications with SMT-based simple\nbounded model checking")},
    {"zolv_gen_ltlspec_sbmc", TOOL_PAGE("zolv_gen_ltlspec_sbmc", "Dumps the SMT problems of simple bounded model checking")},
    {"optional", "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"zolv_check_fair", TOOL_PAGE("zolv_check_fair", "Checks the fairness of the model with SMT")},
    {"optional", "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"recept_edit_uncontrollables", TOOL_PAGE("recept_edit_uncontrollables", "Edits the set of uncontrollable variables")},
    {"recept_check_receptiveness", TOOL_PAGE("recept_check_receptiveness", "Checks the receptiveness of the model")},
    {"generate_allocations", TOOL_PAGE("generate_allocations", "Generates the allocations of the model")},
    {"_sugar_test", TOOL_PAGE("_sugar_test", "Tests the PSL and SERE automata, for debugging")},
    {"sugar_to_aut", TOOL_PAGE("sugar_to_aut", "Translates a PSL property into an automaton")},
    {"sugar_model_check", TOOL_PAGE("sugar_model_check", "Checks a PSL property with automata")},
    {"sugar_sp", TOOL_PAGE("sugar_sp", "Computes the strongest postcondition of a PSL property")},
};

const int kToolHelpTableSize = sizeof(kToolHelpTable) / sizeof(kToolHelpTable[0]);

// The tool's page of check_ltlspec_bmc: the framework's page under the
// tool's summary, so that it shows the command's real usage.
const char *tool_bmc_page(const char *framework)
{
  static const std::string page = [framework] {
    const std::string text = framework != nullptr ? framework : "";
    const size_t synopsis = text.find("\n\nusage: ");
    return std::string("COMMAND= check_ltlspec_bmc   Checks the given LTL specification, or all LTL\n"
                       "specifications, with bounded model checking of the tool") +
           (synopsis != std::string::npos ? text.substr(synopsis) : std::string("\n"));
  }();
  return page.c_str();
}

}  // namespace

void Tool_cmd_init_cmd(TamrixEnv_ptr env)
{
  for (int i = 0; i < kToolHelpTableSize; ++i)
    cmd_help_add(env, kToolHelpTable[i].name, kToolHelpTable[i].text);
  cmd_help_add(env, "check_ltlspec_bmc", tool_bmc_page(cmd_help_get(env, "check_ltlspec_bmc")));
}

// The help registry is released and rebuilt with the framework commands.
void Tool_cmd_quit_cmd(TamrixEnv_ptr env) { (void)env; }
