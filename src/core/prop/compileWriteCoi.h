// Writing the Boolean model, and models restricted to the cone of
// influence of properties (or only the lists of the cones' variables).
#ifndef QORVY_CORE_PROP_COMPILEWRITECOI_H
#define QORVY_CORE_PROP_COMPILEWRITECOI_H

#include <cstdio>
#include <utility>
#include <vector>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct OStream_TAG *OStream_ptr;
typedef struct Set_TAG *Set_t;
typedef struct node_TAG *node_ptr;

// The Boolean machine of "+6_bool_fsm" over the encoded layers; file_name
// (null: standard output) is for messages. 1 when writing raised an error.
int Compile_write_model_flat_bool(TamrixEnv_ptr env, const char *file_name, FILE *file);

// The properties of the set (Prop_ptr members) and the variables of their
// common cone.
void Compile_write_coi_prop(TamrixEnv_ptr env, Set_t cone, Set_t props, OStream_ptr out);

// The expression with every assignment of its AND tree replaced by TRUE.
node_ptr Compile_remove_assignments(TamrixEnv_ptr env, node_ptr expression);

// The flat model restricted to the cone, with the given properties.
void Compile_write_coi_prop_fsm(TamrixEnv_ptr env, FlatHierarchy_ptr hierarchy, Set_t cone, Set_t props,
                                OStream_ptr out);

// Groups of properties sharing a cone: (cone, properties).
typedef std::vector<std::pair<Set_t, Set_t>> CompileCoiGroups;

// One model (or cone listing) per group holding properties of prop_type
// (101: all); with a prefix group k goes to "<prefix>.<k>", counted over
// the groups written. 1 when a file cannot be opened.
int Compile_write_coi_groups(TamrixEnv_ptr env, FlatHierarchy_ptr hierarchy, const CompileCoiGroups &groups,
                             int prop_type, bool only_print_cone, const char *file_prefix);

// The same over the property database's groups of equal cones.
int Compile_write_properties_coi(TamrixEnv_ptr env, FlatHierarchy_ptr hierarchy, int prop_type,
                                 bool only_print_cone, const char *file_prefix);

// One model restricted to the union of the cones of the properties of
// prop_type (101: all).
void Compile_write_global_coi_fsm(TamrixEnv_ptr env, FlatHierarchy_ptr hierarchy, int prop_type, OStream_ptr out);

#endif
