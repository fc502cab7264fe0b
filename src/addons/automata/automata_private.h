// Records of the automata add-on's classes. Virtual operations are
// function-pointer members set by each class's init, overridden by a
// subclass's init after its base's.
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATA_PRIVATE_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATA_PRIVATE_H

#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "addons/automata/AutomataTypes.h"
#include "core/dd/dd.h"
#include "core/utils/object_private.h"

// Holds the data layout behind the add-on's class pointers. An automaton lists its locations, a
// location lists the transitions that leave it, and a transition pairs a target location with a
// label, so the graph is walked forward through end_location. A manager carries the encoders and
// the settings, and the automaton operations take it as their first argument. The hash, set and
// relation records are working tables that refer to locations by pointer or by integer id.
typedef struct SymbLayer_TAG *SymbLayer_ptr;

// ---- Manager ---------------------------------------------------------------
typedef struct AutomataManager_TAG {
  INHERITS_FROM(EnvObject);
  BoolEnc_ptr bool_enc;
  BddEnc_ptr bdd_enc;
  AutomataAlgoType algorithm_type;
  AutomataLabelType label_type;
  AutomataReductionAlgoType reduction_algo_type;
  bool keep_automaton_type;
  bool keep_complete;
  bool keep_support_set_in_location;
  bool minimize_automaton;
  bool use_sim_reduction;
  bool use_length_abstraction;

  // Getters and setters go through these slots, so a subclass can replace one without its callers
  // changing. The Boolean options are read as bool but set through int parameters.
  AutomataAlgoType (*get_algorithm_type)(AutomataManager_ptr);
  void (*set_algorithm_type)(AutomataManager_ptr, AutomataAlgoType);
  AutomataLabelType (*get_label_type)(AutomataManager_ptr);
  void (*set_label_type)(AutomataManager_ptr, AutomataLabelType);
  AutomataReductionAlgoType (*get_reduction_algo_type)(AutomataManager_ptr);
  void (*set_reduction_algo_type)(AutomataManager_ptr, AutomataReductionAlgoType);
  bool (*is_keep_automaton_type)(AutomataManager_ptr);
  void (*set_keep_automaton_type)(AutomataManager_ptr, int);
  bool (*is_keep_complete)(AutomataManager_ptr);
  void (*set_keep_complete)(AutomataManager_ptr, int);
  bool (*is_keep_support_set_in_location)(AutomataManager_ptr);
  void (*set_keep_support_set_in_location)(AutomataManager_ptr, int);
  bool (*is_use_length_abstraction)(AutomataManager_ptr);
  void (*set_use_length_abstraction)(AutomataManager_ptr, int);
  bool (*is_minimize_automaton)(AutomataManager_ptr);
  void (*set_minimize_automaton)(AutomataManager_ptr, int);
  bool (*is_use_sim_reduction)(AutomataManager_ptr);
  void (*set_use_sim_reduction)(AutomataManager_ptr, int);
  Set_t (*get_alphabet)(AutomataManager_ptr, Set_t);
} AutomataManager;

// Two supports with different owners sit side by side: whoever replaces last_support has to
// release the old set, while permanent_support must be left to its owner and has to outlive this
// record.
typedef struct AutomataAlgoChooser_TAG {
  bool has_permanent;
  int permanent_transitions;
  Set_t permanent_support;  // borrowed
  Set_t last_support;       // owned
  // A separate flag lets a support that is empty be told from one that has not been recorded.
  bool has_last_support;
} AutomataAlgoChooser;

// ---- Labels ----------------------------------------------------------------
typedef struct AutomataLabel_TAG {
  INHERITS_FROM(Object);
  AutomataLabelType label_type;
  node_ptr expr;

  void (*set_expr)(AutomataLabel_ptr, node_ptr);
  node_ptr (*get_expr)(AutomataLabel_ptr);
  AutomataLabelType (*get_label_type)(AutomataLabel_ptr);
  bool (*is_sat)(AutomataLabel_ptr);
  bool (*is_model)(AutomataLabel_ptr, node_ptr);
  bool (*is_true)(AutomataLabel_ptr);
  bool (*is_equivalent)(AutomataLabel_ptr, AutomataLabel_ptr);
  bool (*is_contained)(AutomataLabel_ptr, AutomataLabel_ptr);
  AutomataLabel_ptr (*intersection)(AutomataLabel_ptr, AutomataLabel_ptr);
  AutomataLabel_ptr (*union_)(AutomataLabel_ptr, AutomataLabel_ptr);
  AutomataLabel_ptr (*complement)(AutomataLabel_ptr);
  Set_t (*get_support)(AutomataLabel_ptr);
  AutomataLabel_ptr (*copy)(AutomataLabel_ptr);
  void (*print_label)(AutomataLabel_ptr, TamrixEnv_ptr, FILE *);
} AutomataLabel;

// Extends the label with a BDD and keeps the encoder beside it, because a BDD can be combined or
// freed only through the manager it belongs to.
typedef struct AutomataBddLabel_TAG {
  INHERITS_FROM(AutomataLabel);
  BddEnc_ptr bdd_enc;
  bdd_ptr bdd;
} AutomataBddLabel;

typedef struct AutomataLabelCombinator_TAG {
  INHERITS_FROM(EnvObject);
  AutomataLabelType label_type;
  Set_t (*combine)(AutomataLabelCombinator_ptr, Set_t);
} AutomataLabelCombinator;

// ---- Locations -------------------------------------------------------------
typedef struct AutomataTransition_TAG {
  // The source is not stored: a transition belongs to the location whose list holds it, so code
  // that needs the source must carry it along the walk.
  AutomataLoc_ptr end_location;
  AutomataLabel_ptr label;
} AutomataTransition;

typedef struct AutomataLoc_TAG {
  INHERITS_FROM(Object);
  // Ids start at 1 within an automaton, since by_id files a location at index id - 1.
  int id;
  bool is_final;
  AutomataType type;
  AutomataLabelType label_type;
  bool is_complete;
  int transitions_count;
  // A walk from the front meets transitions in reverse order of addition: after adding t1, t2 and
  // t3 it yields t3, t2, t1.
  std::deque<AutomataTransition_ptr> *transitions;  // most recent first
  bool keep_support;
  Set_t support;
  bool has_support;
} AutomataLoc;

typedef struct AutomataNamedLoc_TAG {
  INHERITS_FROM(AutomataLoc);
  char *name;
} AutomataNamedLoc;

typedef struct AutomataLocHash_TAG {
  // Keys are compared by address, so two locations with equal contents are separate entries. The
  // iteration order is unspecified and should not decide the numbering of new locations.
  std::unordered_map<AutomataLoc_ptr, AutomataLoc_ptr> table;
} AutomataLocHash;

typedef struct AutomataLocCoupleHash_TAG {
  INHERITS_FROM(EnvObject);
  // The pair is ordered, so (1, 2) and (2, 1) are different keys, and iteration runs in ascending
  // order of the pairs. Values are untyped pointers that the map does not free.
  std::map<std::pair<int, int>, void *> *table;
} AutomataLocCoupleHash;

typedef struct AutomataLocTriple_TAG {
  AutomataLoc_ptr first, second, third;
} AutomataLocTriple;

// Keeps one set in several forms: vectors for walking it in order, and a hash set of ints for a
// quick membership test. A change to one form has to be made in the others too.
typedef struct AutomataLocSet_TAG {
  INHERITS_FROM(EnvObject);
  std::vector<AutomataLoc_ptr> *locations;  // in order of addition
  std::vector<int> *ids;
  std::unordered_set<int> *members;
  int max_id;
} AutomataLocSet;

typedef struct AutomataLocSetHash_TAG {
  int range_max;
  node_ptr key_template;
  SymbLayer_ptr layer;
  node_ptr var;
  BoolEnc_ptr bool_enc;
  // Found by node address, so two equal sets share a location only when their keys are the very
  // same node.
  std::unordered_map<node_ptr, AutomataLoc_ptr> table;
  // Per template node: the smallest and largest leaf value below it, and
  // whether the leaves below cover that range exactly (then a set with no
  // member in the range gives the key NUMBER 0 without a walk).
  std::unordered_map<node_ptr, std::pair<int, int>> span;
  // Leaves 4, 5, 6, 7 give the span (4, 7) and dense true; leaves 4, 5, 7 give the same span but
  // dense false, because 6 lies in the range without a leaf.
  std::unordered_map<node_ptr, bool> dense;
} AutomataLocSetHash;

typedef struct AutomataPredecessorsList_TAG {
  // The outer vector holds raw pointers, so destroying it leaves the inner vectors allocated; they
  // have to be deleted one by one first.
  std::vector<std::vector<AutomataLoc_ptr> *> lists;
} AutomataPredecessorsList;

typedef struct AutomataSimRel_TAG {
  std::vector<std::unordered_set<AutomataLoc_ptr>> simulated;
  std::vector<AutomataLoc_ptr> representative;
  int count;
} AutomataSimRel;

// ---- Automata --------------------------------------------------------------
typedef struct AbstractAutomaton_TAG {
  INHERITS_FROM(Object);
  AutomataLoc_ptr sink_location;
  Set_t initial_locations;
  int location_count;
  std::deque<AutomataLoc_ptr> *location_list;  // most recent first
  // Gives a location from its id without a search: id 1 is in slot 0 and id 3 in slot 2. It is
  // independent of location_list, whose order is the reverse.
  std::vector<AutomataLoc_ptr> *by_id;          // index id - 1
  AutomataType type;
  AutomataLabelType label_type;

  std::deque<AutomataLoc_ptr> *(*get_location_list)(AbstractAutomaton_ptr);
  Set_t (*get_initial_locations)(AbstractAutomaton_ptr);
  void (*add_initial_location)(AbstractAutomaton_ptr, AutomataLoc_ptr);
  int (*get_location_count)(AbstractAutomaton_ptr);
  // Wider than the location count, since the sum over the locations can outgrow an int even when
  // the number of locations does not.
  int64_t (*get_transitions_count)(AbstractAutomaton_ptr);
  int (*new_location)(AutomataManager_ptr, AbstractAutomaton_ptr, bool);
  void (*print)(AbstractAutomaton_ptr, TamrixEnv_ptr, FILE *);
  void (*print_dot)(AbstractAutomaton_ptr, TamrixEnv_ptr, FILE *);
  AutomataLoc_ptr (*create_loc)(AbstractAutomaton_ptr, AutomataLabelType, bool);
  AutomataLoc_ptr (*create_loc_from_manager)(AbstractAutomaton_ptr, AutomataManager_ptr);
  void (*add_loc)(AbstractAutomaton_ptr, AutomataLoc_ptr);
  uint32_t (*get_transitions_duplicate_count)(AbstractAutomaton_ptr);
} AbstractAutomaton;

typedef struct Automaton_TAG {
  INHERITS_FROM(AbstractAutomaton);
  // Holds the same pointers as the location list, so freeing the members through this list as well
  // would free them twice.
  std::deque<AutomataLoc_ptr> *accepting_list;  // borrowed members
  bool is_complete;
  bool keep_support;

  // The two ends are given as int and the label as an expression node, unlike the transition
  // record, which holds pointers to its location and label.
  AutomataTransition_ptr (*new_transition)(AutomataManager_ptr, Automaton_ptr, int, int, node_ptr);
  Automaton_ptr (*union_)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr);
  Automaton_ptr (*intersection)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr);
  Automaton_ptr (*and_)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr);
  Automaton_ptr (*concatenation)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr);
  Automaton_ptr (*concatenation_n_times)(AutomataManager_ptr, Automaton_ptr, int);
  Automaton_ptr (*kleene_star)(AutomataManager_ptr, Automaton_ptr);
  Automaton_ptr (*kleene_plus)(AutomataManager_ptr, Automaton_ptr);
  Automaton_ptr (*fusion)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr);
  Automaton_ptr (*reverse)(AutomataManager_ptr, Automaton_ptr);
  Automaton_ptr (*complement)(AutomataManager_ptr, Automaton_ptr);
  Automaton_ptr (*difference)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr);
  bool (*containment)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr);
  Automaton_ptr (*determinize)(AutomataManager_ptr, Automaton_ptr);
  Automaton_ptr (*minimize)(AutomataManager_ptr, Automaton_ptr);
  Automaton_ptr (*nfa_reduction)(AutomataManager_ptr, Automaton_ptr);
  bool (*equals)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr);
  bool (*emptyness_check)(AutomataManager_ptr, Automaton_ptr);
  Automaton_ptr (*prune)(AutomataManager_ptr, Automaton_ptr);
  Automaton_ptr (*prune_non_accepting_paths)(AutomataManager_ptr, Automaton_ptr);
  void (*automa2sere)(AutomataManager_ptr, Automaton_ptr);
  void (*automaton2smv)(AutomataManager_ptr, Automaton_ptr);
} Automaton;

// Shared by the class files.
void automata_label_init(AutomataLabel_ptr self);
void automata_loc_init(AutomataLoc_ptr self, AutomataLabelType label_type, bool keep_support);
// Takes the generic Object_ptr and an argument, the shape of a finalizer slot, so the function has
// to cast back to the location type itself.
void automata_loc_finalize(Object_ptr object, void *arg);
void abstract_automaton_init(AbstractAutomaton_ptr self);
void abstract_automaton_finalize(Object_ptr object, void *arg);
ErrorMgr_ptr automata_error_manager(AutomataManager_ptr manager);

#endif
