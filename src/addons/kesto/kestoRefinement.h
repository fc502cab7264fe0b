// Refinement check of a contract specification: the proof obligations of
// every refinement, their satisfiability, the report and the obligation
// files.
#ifndef QORVY_ADDONS_KESTO_KESTO_REFINEMENT_H
#define QORVY_ADDONS_KESTO_KESTO_REFINEMENT_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "addons/kesto/KestoSpec.h"

typedef enum {
  KESTO_VALUE_UNKNOWN = 1, KESTO_VALUE_BOUND_OK, KESTO_VALUE_NOT_OK, KESTO_VALUE_OK,
  KESTO_VALUE_INCONSISTENT, KESTO_VALUE_POSTPONED
} KestoCheckValue;

const char *KestoCheckValue_label(int value);
const char *KestoCheckValue_xml_name(int value);

// One obligation's verdict, in the order of the check.
struct KestoObligationResult {
  node_ptr component;
  node_ptr contract;     // the refined contract
  node_ptr subcontract;  // null for the implementation obligation
  const char *proof_type;
  int value;
  std::string witness;  // the printed witness of a NOT OK value, or empty
  std::string witness_xml;  // its Trace element, as the XML trace plugin wrote it
};

// The recorded report of a whole-system check.
typedef struct CheckRefinementResult_TAG *CheckRefinementResult_ptr;
void CheckRefinementResult_destroy(CheckRefinementResult_ptr self);
const std::vector<KestoObligationResult> &CheckRefinementResult_get_results(CheckRefinementResult_ptr self);
TamrixEnv_ptr CheckRefinementResult_get_env(CheckRefinementResult_ptr self);
// Prints the stored report again as text, from the recorded values.
void CheckRefinementResult_dump(CheckRefinementResult_ptr self);

// Satisfiability of formula over component c (with its sub-components
// when composed): NOT_OK when satisfiable. Algorithm codes 0 bmc, 3 bdd,
// 4 auto, 6 ic3.
int KestoSpec_check_satisfiability(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr formula,
                                   int algorithm, bool composed);
// The whole-system check (only one component when only is given); owned
// by the caller.
CheckRefinementResult_ptr KestoSpec_check_refinement(KestoSpec_ptr spec, int algorithm, int bound,
                                                     KestoComponent_ptr only);
// 0 when every assumption, guarantee and constraint can hold; 1 at the
// first that cannot (message printed).
int KestoSpec_validate_contracts(KestoSpec_ptr spec);
// A new table with one layer "model" holding the component's interface
// and, with with_subcomponents, each sub-component instance's under the
// instance name. The caller destroys it.
SymbTable_ptr Kesto_Refinement_compute_symb_table(KestoSpec_ptr spec, KestoComponent_ptr c, bool with_subcomponents);
// Writes the non-constant obligations of every component type once, as
// SMV models in discrete time and HRELTL problems otherwise. With base
// equal to kzs the files are named after component and contracts,
// otherwise base_N.
void KestoSpec_dump_proof_obligations(KestoSpec_ptr spec, const char *base, const char *kzs);

node_ptr KestoComponent_build_PO_implementation(KestoSpec_ptr spec, KestoComponent_ptr c,
                                                KestoContract_ptr contract,
                                                const std::vector<KestoContract_ptr> &subs);
node_ptr KestoComponent_build_PO_environment(KestoSpec_ptr spec, KestoComponent_ptr c,
                                             KestoContract_ptr contract, KestoContract_ptr sub,
                                             const std::vector<KestoContract_ptr> &subs);

// The XML report of the recorded results (root ns:KestoOutput of
// KestoOutput.xsd) written to file; 1 after a message when it cannot be.
int CheckRefinementResult_write_xml(CheckRefinementResult_ptr self, const char *file);
// 0 when the document is valid against the schema; otherwise a message
// and 1. Neither file is read with network access or external entities.
int CheckRefinementResult_validate_xml(TamrixEnv_ptr env, const char *document, const char *schema);
// Report lines on or off (XML-only reports print none).
void Kesto_set_report_text(TamrixEnv_ptr env, bool on);

// Runs body in a child process, so that the engines it starts (which build
// their own model in the environment) leave the user's model alone; the
// child's output is printed here, or returned in out_text when given, and
// its error text printed. body's value is returned; an error in the child
// ends the command here. The caller's state changed by body is the child's.
// The XML form of a witness the child's check found goes into xml_text.
int kesto_run_in_child(TamrixEnv_ptr env, const std::function<int()> &body, std::string *out_text,
                       std::string *xml_text = nullptr);
// h with event-typed variables as Boolean inputs (a new problem), or null
// when h has none.
Hreltl_ptr kesto_events_as_booleans(TamrixEnv_ptr env, Hreltl_ptr h);

// Decides the contracts of c together (one HRELTL problem, BDD engine) and
// writes a witness of them as the SMV model "<component>.smv", on which the
// witness is the only path; 0 when written, 1 when the contracts cannot
// all hold (message printed). Errors end the command.
int KestoComponent_print_implementation(KestoSpec_ptr spec, KestoComponent_ptr c);
// The above for every leaf component of the specification.
void KestoSpec_print_component_implementations(KestoSpec_ptr spec);

// The specification of the command state, NULL when there is none.
KestoSpec_ptr Kesto_cmd_state_spec(TamrixEnv_ptr env);
// Registers the seventeen contract commands in the table's order and
// makes the command state.
void Kesto_register_check_commands(TamrixEnv_ptr env);
// Releases the command state, then removes the commands in the removal
// order; stops at the first that is not registered: 0, or 1 then.
int Kesto_remove_check_commands(TamrixEnv_ptr env);
// The command table, in registration order.
size_t Kesto_command_count(void);
const char *Kesto_command_name(size_t k);

// The Trace element of a trace of the environment's trace manager, as the
// contract XML trace plugin writes it; empty when it cannot be written.
typedef struct Trace_TAG *Trace_ptr;
std::string Kesto_trace_as_xml(TamrixEnv_ptr env, Trace_ptr trace);

#endif
