// The property database: the properties of the model and those added by
// commands, numbered from 0 in the order they were added.
#ifndef QORVY_CORE_PROP_PROPDB_H
#define QORVY_CORE_PROP_PROPDB_H

#include "core/prop/Prop.h"

typedef struct NodeList_TAG *NodeList_ptr;
typedef struct ErrorMgr_TAG *ErrorMgr_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

// Default namespace of the XML property list.
#define PROPDB_XML_NAMESPACE "http://qorvy.org/ns/properties"

typedef struct PropDb_TAG *PropDb_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

#define PROP_DB(x) ((PropDb_ptr)(x))

// Environment key of the database.
#define ENV_PROP_DB "+/_prop_db"

// An empty database; destroyed (with its properties) by PropDb_destroy.
PropDb_ptr PropDb_create(TamrixEnv_ptr env);
void PropDb_destroy(PropDb_ptr self);
// Destroys every property: the database is empty again.
void PropDb_clean(PropDb_ptr self);

// Appends the property (owned from then on); an unstored property gets the
// next index. 0, or 1 when the database cannot grow.
int PropDb_add(PropDb_ptr self, Prop_ptr prop);
// A new property of the type over the expression (a CONTEXT node), checked
// and added: its index, or -1 when it is not well typed (the message is on
// the error stream; nothing is added).
int PropDb_prop_create_and_add(PropDb_ptr self, SymbTable_ptr st, node_ptr expr, Prop_Type type);
// Adds the properties of the five lists (elements: a property node whose
// car is the expression and cdr the name), in the order CTL, COMPUTE, LTL,
// PSL, INVARSPEC; 0, or 1 at the first property that could not be added.
int PropDb_fill(PropDb_ptr self, SymbTable_ptr st, node_ptr ctl, node_ptr compute, node_ptr ltl,
                node_ptr psl, node_ptr invar);

int PropDb_get_size(const PropDb_ptr self);
// NULL for an index outside 0 .. size - 1.
Prop_ptr PropDb_get_prop_at_index(const PropDb_ptr self, int index);

// NULL when empty.
Prop_ptr PropDb_get_last(const PropDb_ptr self);
bool PropDb_is_prop_registered(const PropDb_ptr self, Prop_ptr prop);
// First property with this (hash-consed) name, else -1.
int PropDb_get_prop_name_index(const PropDb_ptr self, node_ptr name);
int PropDb_get_prop_index_from_trace_index(const PropDb_ptr self, int trace_index);
// A new list of the properties of the type (NoType: all), in index order.
NodeList_ptr PropDb_get_props_of_type(const PropDb_ptr self, Prop_Type type);
PropDb_PrintFmt PropDb_get_print_fmt(const PropDb_ptr self);
// Returns the previous format.
PropDb_PrintFmt PropDb_set_print_fmt(PropDb_ptr self, PropDb_PrintFmt format);

// A valid index written in text, else -1 with the message on the error
// stream.
int PropDb_get_prop_index_from_string(const PropDb_ptr self, const char *text);
// The properties of an index list ("1-3,5"); errors leave through errmgr.
Set_t PropDb_get_props_at_indices(const PropDb_ptr self, ErrorMgr_ptr errmgr, const char *text);
Set_t Prop_propset_from_indices(TamrixEnv_ptr env, const char *text);
// Parses and adds (name optional): the index, or -1.
int PropDb_prop_parse_and_add(PropDb_ptr self, SymbTable_ptr st, const char *text, Prop_Type type, node_ptr name);
int PropDb_prop_parse_name(const PropDb_ptr self, const char *text);

void PropDb_verify_all(const PropDb_ptr self);
void PropDb_verify_all_type(const PropDb_ptr self, Prop_Type type);
// An index outside the database leaves through the error manager.
void PropDb_verify_prop_at_index(const PropDb_ptr self, int index);
// In ascending size of the cones (ties in index order); NoType: all.
void PropDb_ordered_verify_all_type(const PropDb_ptr self, FlatHierarchy_ptr hierarchy, Prop_Type type);
void PropDb_ordered_verify_all(const PropDb_ptr self, FlatHierarchy_ptr hierarchy);
// Ordered (over "+._flat_hierarchy") with use_coi_size_sorting, else by index.
void PropDb_verify_all_type_wrapper(const PropDb_ptr self, Prop_Type type);
// The check_property work: a new formula of the type (parsed, added,
// checked), all of a type, one index, or everything; 0, or 1 on an error.
int PropDb_check_property(const PropDb_ptr self, Prop_Type type, const char *formula_text, int index);

// Pairs (Pair_ptr: property, its cone) by ascending cone size, ties in
// index order; the caller releases the pairs and the cones.
NodeList_ptr PropDb_get_ordered_properties(const PropDb_ptr self, FlatHierarchy_ptr hierarchy);
// Pairs (cone, set of the properties with that cone) in order of first
// appearance; the caller releases pairs, cones and sets.
NodeList_ptr PropDb_get_coi_grouped_properties(const PropDb_ptr self, FlatHierarchy_ptr hierarchy);
// The properties of the type (NoType: all) by cone size.
NodeList_ptr PropDb_get_ordered_props_of_type(const PropDb_ptr self, FlatHierarchy_ptr hierarchy, Prop_Type type);
// Ordered with use_coi_size_sorting, else in index order.
NodeList_ptr PropDb_prepare_prop_list(const PropDb_ptr self, Prop_Type type);

void PropDb_print_list_header(const PropDb_ptr self, FILE *file);
void PropDb_print_list_footer(const PropDb_ptr self, FILE *file);
void PropDb_print_all(const PropDb_ptr self, FILE *file);
void PropDb_print_all_type(const PropDb_ptr self, FILE *file, Prop_Type type);
void PropDb_print_all_status(const PropDb_ptr self, FILE *file, Prop_Status status);
void PropDb_print_all_status_type(const PropDb_ptr self, FILE *file, Prop_Status status, Prop_Type type);
// 1 when there is no such property.
int PropDb_print_prop_at_index(const PropDb_ptr self, FILE *file, int index);
// The show_property work; the print format comes back on every path.
int PropDb_show_property(PropDb_ptr self, bool count_only, PropDb_PrintFmt format, Prop_Type type,
                         Prop_Status status, int index, FILE *file);

// The invariant forms of the listed properties, added; their indices (as
// integers in the list) are returned.
NodeList_ptr Prop_convert_props_to_invar(PropDb_ptr self, NodeList_ptr props);

#endif /* QORVY_CORE_PROP_PROPDB_H */
