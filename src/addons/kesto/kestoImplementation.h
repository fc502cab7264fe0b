// Leaf implementations against their contracts.
#ifndef QORVY_ADDONS_KESTO_KESTO_IMPLEMENTATION_H
#define QORVY_ADDONS_KESTO_KESTO_IMPLEMENTATION_H

#include <string>
#include <utility>
#include <vector>

#include "addons/kesto/KestoSpec.h"

// One contract's verdict (KestoCheckValue) and its printed trace.
struct KestoImplResult {
  node_ptr contract = nullptr;
  int value = 0;
  std::string witness;
  std::string witness_xml;  // its Trace element, as the XML trace plugin writes it
};

// Whether the framework's own commands have read an SMV model.
bool kesto_smv_model_read(void);

// Reads, flattens and encodes the model and builds what the algorithm
// needs (0 bmc, 3 bdd, 4 auto, 6 ic3): the SMT model when the model has
// integer or real variables or functions (bdd then fails with the
// framework's message); 0 on success.
int kesto_build_smv_model(TamrixEnv_ptr env, const char *file, int algorithm);

// Whether the encoded model has integer or real variables or functions.
bool kesto_model_needs_smt(TamrixEnv_ptr env);

// Reads the model and builds its hierarchy and symbol table only; 0 on
// success.
int kesto_read_smv_hierarchy(TamrixEnv_ptr env, const char *file);

// Reads, flattens and encodes the model (no machine built); 0 on success.
int kesto_encode_smv_model(TamrixEnv_ptr env, const char *file);

// The SMV text of the whole system: one module per component type, the
// leaves named in map (component, SMV file) taken from their files (each
// checked against its interface), the others as interface modules, and a
// main over the system's ports. Errors end the command.
std::string KestoSpec_system_implementation(KestoSpec_ptr spec, const std::vector<std::pair<node_ptr, std::string>> &map,
                                            bool contracts);

// Quits and starts again every package that holds a model, so that a
// later read_model starts from nothing.
void kesto_cmd_custom_reset(TamrixEnv_ptr env);

// Prints every mismatch between the component's interface and the built
// model, then fails the command; returns when the model fits.
void KestoComponent_check_implementation_compatibility(KestoComponent_ptr self, const char *file);

// One line per contract (table order): is every input the contract's
// assumption allows accepted by the built model? A finite model is decided
// by BDDs; an SMT model by the engine of the algorithm code (4 auto, 6 IC3
// by k-liveness, 0 SMT bounded model checking; 4 resolves on the first
// contract).
void KestoComponent_check_receptiveness(KestoComponent_ptr self, const char *file, int algorithm);

// Checks every contract (assumption -> guarantee) on the built model;
// with text the report lines go to the output stream.
void KestoImplementation_check(KestoSpec_ptr spec, KestoComponent_ptr comp, int algorithm, const char *file,
                               std::vector<KestoImplResult> *results, bool text);

// The SMV template of a leaf: the component's module (inputs and
// parameters as formal parameters, the other ports as variables, with the
// contracts as LTL properties when asked) instantiated once in a main that
// declares the inputs and defines the outputs.
std::string KestoComponent_implementation_template(KestoComponent_ptr self, bool contracts);

// The XML report of an implementation check; 1 after a message when the
// file cannot be written.
int KestoImplementation_write_xml(TamrixEnv_ptr env, node_ptr component, const std::vector<KestoImplResult> &rs,
                                  const char *file);

// The XML report of a composite check: the refinement result when there
// is one, then one implementation result per checked leaf, in one
// document; 1 after a message when the file cannot be written.
typedef struct CheckRefinementResult_TAG *CheckRefinementResult_ptr;
int Kesto_write_composite_xml(TamrixEnv_ptr env, CheckRefinementResult_ptr refinement,
                              const std::vector<std::pair<node_ptr, std::vector<KestoImplResult>>> &leaves,
                              const char *file);

// Whether an SMV symbol (name, type node ds, in table st) can implement a
// contract parameter, or a port, of declared type node dk: 0 compatible,
// 1 not, 2 when ds is neither integer nor an enumeration and dk is not
// the same node.
int Kesto_is_kesto_parameter_compatible_with_smv_var(node_ptr dk, node_ptr name, node_ptr ds, SymbTable_ptr st);
int Kesto_is_kesto_port_compatible_with_smv_var(node_ptr dk, node_ptr name, node_ptr ds, SymbTable_ptr st);

#endif
