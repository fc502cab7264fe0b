// Hybrid automata, their locations and labels, and the self-test command
// that builds and releases one.
#include "addons/automata/AutomataHybrid.h"

#include <cstdlib>

#include "addons/automata/AutomataLabel.h"
#include "addons/automata/AutomataLoc.h"
#include "addons/automata/Automaton.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node_contexts.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

// ---- Automaton -------------------------------------------------------------

void hybrid_refused_add_initial_location(AbstractAutomaton_ptr, AutomataLoc_ptr)
{
  // The virtual slot of the base is replaced by this stop, so a call through the AbstractAutomaton
  // interface ends here; the typed function below writes the initial set itself.
  error_unreachable_code_msg("This method should not be called, use HybridAutomaton_add_initial_location instead.\n");
}

// Releases the derived part first, then lets the abstract finalizer release what it holds, and
// deletes the record last under its real type. The symbol table, name and event are borrowed
// pointers, so they are just cleared.
void hybrid_automaton_finalize(Object_ptr object, void *arg)
{
  HybridAutomaton_ptr a = (HybridAutomaton_ptr)object;
  delete a->param_binding_list;
  a->param_binding_list = nullptr;
  a->symb_table = nullptr;
  a->name = nullptr;
  a->event = nullptr;
  abstract_automaton_finalize(object, arg);
  delete a;
}

// Maps a null layer name to "model". The layer has to exist already: the result goes straight to
// the SymbLayer declaration calls without a null test.
SymbLayer_ptr hybrid_layer(HybridAutomaton_ptr a, const char *layer_name)
{
  return SymbTable_get_layer(a->symb_table, layer_name != nullptr ? layer_name : "model");
}

// ---- Locations -------------------------------------------------------------

// The parts every hybrid location has, then the named location's own.
void hybrid_loc_deinit(AutomataHybridLoc_ptr l)
{
  delete l->invar_list;
  delete l->flow_list;
  l->invar_list = nullptr;
  l->flow_list = nullptr;
  AutomataNamedLoc_ptr named = (AutomataNamedLoc_ptr)l;
  free(named->name);
  named->name = nullptr;
  AutomataLoc_ptr base = AUTOMATA_LOC(l);
  // Destroying a transition releases its label and leaves the end location alone, so cycles
  // between locations are no problem here.
  for (AutomataTransition_ptr t : *base->transitions) AutomataTransition_destroy(t);
  delete base->transitions;
  base->transitions = nullptr;
  // Hybrid locations start with has_support false, so this applies once
  // AutomataLoc_get_support_set has computed and stored a set.
  if (base->has_support) Set_ReleaseSet(base->support);
  object_deinit(OBJECT(l));
}

void hybrid_loc_finalize(Object_ptr object, void *)
{
  AutomataHybridLoc_ptr l = (AutomataHybridLoc_ptr)object;
  hybrid_loc_deinit(l);
  delete l;
}

// The initial conditions belong to the derived record, so they go before the shared release, and
// the delete uses the derived type.
void hybrid_init_loc_finalize(Object_ptr object, void *)
{
  AutomataHybridInitLoc_ptr l = (AutomataHybridInitLoc_ptr)object;
  delete l->init_list;
  l->init_list = nullptr;
  hybrid_loc_deinit((AutomataHybridLoc_ptr)l);
  delete l;
}

void hybrid_loc_init(AutomataHybridLoc_ptr l, AutomataLabelType label_type)
{
  // With keep_support false the variables of the labels are not gathered as transitions are added,
  // but computed on request.
  automata_loc_init(AUTOMATA_LOC(l), label_type, false);
  ((AutomataNamedLoc_ptr)l)->name = nullptr;
  l->invar_list = new std::vector<node_ptr>();
  l->flow_list = new std::vector<node_ptr>();
  // Has to follow automata_loc_init, which installs the plain location's finalizer; that one would
  // leak the two lists and the name and delete the record under the wrong type.
  OBJECT(l)->finalize = hybrid_loc_finalize;
}

// ---- Label -----------------------------------------------------------------

void hybrid_label_refused_set_expr(AutomataLabel_ptr, node_ptr)
{
  error_unreachable_code_msg("expression member of an Hybrid Label must not be set directly.\n");
}

// Guards and effects are vectors of borrowed nodes, so deleting the vectors is enough; the event
// is also borrowed.
void hybrid_label_finalize(Object_ptr object, void *)
{
  AutomataHybridLabel_ptr l = (AutomataHybridLabel_ptr)object;
  l->event = nullptr;
  delete l->guards;
  delete l->effects;
  l->guards = nullptr;
  l->effects = nullptr;
  object_deinit(object);
  delete l;
}

}  // namespace

// The base initialiser runs before the two overrides, so that it cannot put its own function
// pointers back over them. Name and event start null and are set later by the caller.
HybridAutomaton_ptr HybridAutomaton_create(TamrixEnv_ptr env)
{
  HybridAutomaton_ptr a = new HybridAutomaton();
  abstract_automaton_init(ABSTRACT_AUTOMATON(a));
  OBJECT(a)->finalize = hybrid_automaton_finalize;
  ABSTRACT_AUTOMATON(a)->add_initial_location = hybrid_refused_add_initial_location;
  a->symb_table = (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE);
  a->name = nullptr;
  a->event = nullptr;
  a->param_binding_list = new std::vector<std::pair<node_ptr, node_ptr>>();
  return a;
}

void HybridAutomaton_destroy(HybridAutomaton_ptr self) { Object_destroy(OBJECT(self), nullptr); }
SymbTable_ptr HybridAutomaton_get_symb_table(HybridAutomaton_ptr self) { return self->symb_table; }
node_ptr HybridAutomaton_get_name(HybridAutomaton_ptr self) { return self->name; }
void HybridAutomaton_set_name(HybridAutomaton_ptr self, node_ptr name) { self->name = name; }
node_ptr HybridAutomaton_get_event(HybridAutomaton_ptr self) { return self->event; }
void HybridAutomaton_set_event(HybridAutomaton_ptr self, node_ptr event) { self->event = event; }

// Bindings are appended in call order, and a formal that is bound twice appears twice; nothing
// here looks for duplicates.
void HybridAutomaton_add_param_binding(HybridAutomaton_ptr self, node_ptr formal, node_ptr actual)
{
  self->param_binding_list->emplace_back(formal, actual);
}

void HybridAutomaton_add_initial_location(HybridAutomaton_ptr self, AutomataLoc_ptr location)
{
  AbstractAutomaton_ptr a = ABSTRACT_AUTOMATON(self);
  // Set_AddMember returns the set to use from now on, so the result has to be stored back into the
  // field.
  a->initial_locations = Set_AddMember(a->initial_locations, (Set_Element_t)location);
}

// Takes over the type: on success the layer owns it, otherwise the local holder destroys it when
// the scope is left. The caller must not use or free it afterwards on its own account.
void HybridAutomaton_declare_var(HybridAutomaton_ptr self, node_ptr var, SymbType_ptr type, int kind,
                                 const char *layer_name)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self->symb_table));
  SymbLayer_ptr layer = hybrid_layer(self, layer_name);
  // The automaton's name is read at the moment of the call, so it must be set before variables are
  // declared. With the name p1 and the variable var, the declared symbol is p1.var; renaming the
  // automaton later does not move it.
  node_ptr name = CompileFlatten_concat_contexts(env, self->name, var);
  // The layer refuses a declared name before it owns the type: released then.
  struct TypeHold {
    SymbType_ptr type;
    ~TypeHold()
    {
      if (type != nullptr) SymbType_destroy(type);
    }
  } hold{type};
  switch (kind) {
    case HYBRID_VAR_STATE: SymbLayer_declare_state_var(layer, name, type); break;
    case HYBRID_VAR_FROZEN: SymbLayer_declare_frozen_var(layer, name, type); break;
    case HYBRID_VAR_INPUT: SymbLayer_declare_input_var(layer, name, type); break;
    default: error_unreachable_code();
  }
  // Reached when the declaration returned normally. Ownership has passed to the layer, and
  // clearing the pointer keeps the destructor from destroying the type a second time.
  hold.type = nullptr;
}

void HybridAutomaton_declare_define(HybridAutomaton_ptr self, node_ptr define, node_ptr context, node_ptr body,
                                    const char *layer_name)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self->symb_table));
  SymbLayer_ptr layer = hybrid_layer(self, layer_name);
  // Here the instance name prefixes the context and not the define itself: the define and its
  // context stay two separate arguments, unlike the single joined name used for variables.
  SymbLayer_declare_define(layer, define, CompileFlatten_concat_contexts(env, self->name, context), body);
}

AutomataHybridLoc_ptr AutomataHybridLoc_create(AutomataLabelType label_type)
{
  AutomataHybridLoc_ptr l = new AutomataHybridLoc();
  hybrid_loc_init(l, label_type);
  return l;
}

AutomataHybridInitLoc_ptr AutomataHybridInitLoc_create(AutomataLabelType label_type)
{
  AutomataHybridInitLoc_ptr l = new AutomataHybridInitLoc();
  hybrid_loc_init((AutomataHybridLoc_ptr)l, label_type);
  l->init_list = new std::vector<node_ptr>();
  // Replaces the finalizer hybrid_loc_init has just installed, since that one knows nothing of
  // init_list and would delete the record as a plain hybrid location.
  OBJECT(l)->finalize = hybrid_init_loc_finalize;
  return l;
}

// Apart from set_expr, the label keeps the operations of automata_label_init. Satisfiability,
// intersection, copy, support and the like therefore stop the program on a hybrid label, and
// get_expr gives null.
AutomataHybridLabel_ptr AutomataHybridLabel_create(void)
{
  AutomataHybridLabel_ptr l = new AutomataHybridLabel();
  AutomataLabel_ptr base = AUTOMATA_LABEL(l);
  automata_label_init(base);
  OBJECT(l)->finalize = hybrid_label_finalize;
  base->label_type = AUTOMATA_LABEL_HYBRID;
  base->set_expr = hybrid_label_refused_set_expr;
  l->event = nullptr;
  l->guards = new std::vector<node_ptr>();
  l->effects = new std::vector<node_ptr>();
  return l;
}

// ---- The self-test ---------------------------------------------------------

// Not "model": once a model is flattened that is the model's own layer, which
// the self-test must leave alone.
#define HYBRID_TEST_LAYER "__automata_test_hybrid__"

int CommandAutomataTestHybrid(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  // The option parser keeps its position in global state, so it is reset before each parse.
  util_getopt_reset();
  // Any option at all, -h or an unknown one, leads to the usage text and status 1.
  if (util_getopt(argc, argv, "h") != EOF) {
    StreamMgr_print_error(streams, "usage: _automata_test_hybrid [-h]\n");
    StreamMgr_print_error(streams, "  -h \t\t Prints the command usage.\n");
    return 1;
  }
  SymbTable_ptr st = (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE);
  NodeMgr_ptr nodes = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  // Cleans up on each way out of the function once it is built. The layer starts null, so leaving
  // before the layer exists releases the automaton alone.
  struct Hold {
    HybridAutomaton_ptr a;
    SymbTable_ptr st;
    SymbLayer_ptr layer = nullptr;
    ~Hold()
    {
      // Removing the layer takes the test's declarations with it, so the command can run again and
      // create a layer of the same fixed name.
      if (layer != nullptr) SymbTable_remove_layer(st, layer);
      HybridAutomaton_destroy(a);
    }
  } hold{HybridAutomaton_create(env), st};
  HybridAutomaton_ptr a = hold.a;
  hold.layer = SymbTable_create_layer(st, HYBRID_TEST_LAYER, SYMB_LAYER_POS_DEFAULT);
  // The name is set before the declarations below because they read it to build their contexts.
  HybridAutomaton_set_name(a, NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, "p1")));
  HybridAutomaton_add_param_binding(a, sym_intern(env, "formal"), sym_intern(env, "actual"));
  HybridAutomaton_set_event(a, sym_intern(env, "e1"));
  AutomataLoc_ptr init = AUTOMATA_LOC(AutomataHybridInitLoc_create(AUTOMATA_LABEL_HYBRID));
  // Both calls are needed: the next one touches just the initial set and does not register the
  // location with the automaton.
  AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(a), init);
  HybridAutomaton_add_initial_location(a, init);
  HybridAutomaton_declare_var(a, sym_intern(env, "var"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr),
                              HYBRID_VAR_STATE, HYBRID_TEST_LAYER);
  HybridAutomaton_declare_var(a, sym_intern(env, "ivar"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr),
                              HYBRID_VAR_INPUT, HYBRID_TEST_LAYER);
  HybridAutomaton_declare_var(a, sym_intern(env, "frozenvar"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr),
                              HYBRID_VAR_FROZEN, HYBRID_TEST_LAYER);
  HybridAutomaton_declare_define(a, sym_intern(env, "d"), nullptr, sym_intern(env, "var"), HYBRID_TEST_LAYER);
  return 0;
}
