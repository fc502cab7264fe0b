// Hybrid automata: an AbstractAutomaton tied to the symbol table that
// declares variables and defines under its own instance name, its locations
// (with invariants, flows and, for initial ones, initial conditions) and its
// label (guards, effects, an event). A declared skeleton: no algorithm of the
// library combines hybrid labels, and the two refused virtual operations
// (add_initial_location of the base, set_expr of the label) stop the program
// as programming errors.
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATAHYBRID_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATAHYBRID_H

#include <utility>
#include <vector>

#include "addons/automata/AutomataTypes.h"
#include "addons/automata/automata_private.h"

typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbType_TAG *SymbType_ptr;

typedef struct HybridAutomaton_TAG {
  INHERITS_FROM(AbstractAutomaton);
  SymbTable_ptr symb_table;  // not owned
  node_ptr name;
  node_ptr event;
  std::vector<std::pair<node_ptr, node_ptr>> *param_binding_list;  // (formal, actual)
} HybridAutomaton;
typedef HybridAutomaton *HybridAutomaton_ptr;

typedef struct AutomataHybridLoc_TAG {
  INHERITS_FROM(AutomataNamedLoc);
  std::vector<node_ptr> *invar_list;
  std::vector<node_ptr> *flow_list;
} AutomataHybridLoc;
typedef AutomataHybridLoc *AutomataHybridLoc_ptr;

typedef struct AutomataHybridInitLoc_TAG {
  INHERITS_FROM(AutomataHybridLoc);
  std::vector<node_ptr> *init_list;
} AutomataHybridInitLoc;
typedef AutomataHybridInitLoc *AutomataHybridInitLoc_ptr;

typedef struct AutomataHybridLabel_TAG {
  INHERITS_FROM(AutomataLabel);
  node_ptr event;
  std::vector<node_ptr> *guards;
  std::vector<node_ptr> *effects;
} AutomataHybridLabel;
typedef AutomataHybridLabel *AutomataHybridLabel_ptr;

// Variable kinds of HybridAutomaton_declare_var.
enum { HYBRID_VAR_STATE = 0, HYBRID_VAR_FROZEN = 1, HYBRID_VAR_INPUT = 2 };

HybridAutomaton_ptr HybridAutomaton_create(TamrixEnv_ptr env);
void HybridAutomaton_destroy(HybridAutomaton_ptr self);
SymbTable_ptr HybridAutomaton_get_symb_table(HybridAutomaton_ptr self);
node_ptr HybridAutomaton_get_name(HybridAutomaton_ptr self);
void HybridAutomaton_set_name(HybridAutomaton_ptr self, node_ptr name);
node_ptr HybridAutomaton_get_event(HybridAutomaton_ptr self);
void HybridAutomaton_set_event(HybridAutomaton_ptr self, node_ptr event);
void HybridAutomaton_add_param_binding(HybridAutomaton_ptr self, node_ptr formal, node_ptr actual);
// The base's own addition to the initial set; the location is added to the
// automaton's locations separately (AbstractAutomaton_add_location).
void HybridAutomaton_add_initial_location(HybridAutomaton_ptr self, AutomataLoc_ptr location);
// Declares name.var in the layer layer_name ("model" when none) with type;
// kind is one of HYBRID_VAR_*, any other stops the program (status 4).
void HybridAutomaton_declare_var(HybridAutomaton_ptr self, node_ptr var, SymbType_ptr type, int kind,
                                 const char *layer_name);
// Declares the define in the context name.context of that layer.
void HybridAutomaton_declare_define(HybridAutomaton_ptr self, node_ptr define, node_ptr context, node_ptr body,
                                    const char *layer_name);

AutomataHybridLoc_ptr AutomataHybridLoc_create(AutomataLabelType label_type);
AutomataHybridInitLoc_ptr AutomataHybridInitLoc_create(AutomataLabelType label_type);
AutomataHybridLabel_ptr AutomataHybridLabel_create(void);

// The self-test command: builds and releases a small hybrid automaton.
int CommandAutomataTestHybrid(TamrixEnv_ptr env, int argc, char **argv);

#endif
