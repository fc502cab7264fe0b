// Pennox requirements: classes with attributes and constraints, a scenario
// of declared objects and constraints; their reader, the compiled record,
// the instantiation into HRELTL for a bounded number of extra objects per
// class, and the consistency, possibility and assertion checks.
#ifndef QORVY_ADDONS_VIRELDA_PENNOX_PENNOX_H
#define QORVY_ADDONS_VIRELDA_PENNOX_PENNOX_H

#include <cstdio>
#include <vector>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Pennox_TAG *Pennox_ptr;
typedef struct Hreltl_TAG *Hreltl_ptr;

// ---- Reader ------------------------------------------------------------------

// Reads the file from its position (or the string) into the parsed tree: 0
// accepted, 1 syntax or semantic error (reported), 2 parser stack
// exhausted. constraint_only reads one formula. A scanner error ends
// through the error manager.
int Pennox_parse(TamrixEnv_ptr env, FILE *input, bool constraint_only);
int Pennox_parse_from_string(TamrixEnv_ptr env, const char *text, bool constraint_only);
// PENNOX_SPEC, or PENNOX_CONSTRAINT in constraint-only mode, of the last
// accepted parse.
node_ptr Pennox_parsed_tree(void);

// ---- Specification record ------------------------------------------------------

Pennox_ptr Pennox_create(TamrixEnv_ptr env);
void Pennox_destroy(Pennox_ptr self);
Pennox_ptr Pennox_copy(Pennox_ptr self);
// A new record of the parse tree; located errors (duplicate or non-positive
// identifiers, objects twice, dynamic object arrays, redefined attributes)
// end through the error manager.
Pennox_ptr Pennox_compile(TamrixEnv_ptr env, node_ptr tree);
// A new record with the constraints named by the text ("1:3-6:8"); errors
// of the text or unknown identifiers end through the error manager.
Pennox_ptr Pennox_select_constraints(Pennox_ptr self, const char *text);

void Pennox_add_constraint(Pennox_ptr self, node_ptr formula);
void Pennox_add_constraint_with_id(Pennox_ptr self, node_ptr formula, node_ptr id);
node_ptr Pennox_get_constraint_from_id(Pennox_ptr self, node_ptr id);
void Pennox_set_constraint_to_id(Pennox_ptr self, node_ptr id, node_ptr formula);
node_ptr Pennox_get_constraint_id(Pennox_ptr self);
void Pennox_set_constraint_id(Pennox_ptr self, node_ptr ids);
int Pennox_get_mode(Pennox_ptr self, node_ptr attribute);
void Pennox_set_mode(Pennox_ptr self, node_ptr attribute, int mode);
node_ptr Pennox_get_type(Pennox_ptr self, node_ptr name);
void Pennox_set_type(Pennox_ptr self, node_ptr name, node_ptr type);
node_ptr Pennox_fresh_var(Pennox_ptr self);
int Pennox_compute_min_extra_objects(Pennox_ptr self);
void Pennox_set_sat(Pennox_ptr self);
bool Pennox_is_sat(Pennox_ptr self);
void Pennox_set_unsat(Pennox_ptr self);
bool Pennox_is_unsat(Pennox_ptr self);
int Pennox_get_num_decl_objects(Pennox_ptr self);
TamrixEnv_ptr Pennox_get_environment(Pennox_ptr self);
void Pennox_print(Pennox_ptr self, FILE *file);
void Pennox_print_node(Pennox_ptr self, FILE *file, node_ptr node);

// The list family: get returns the CONS list, set replaces it, add puts one
// element in front and returns the new list.
#define PENNOX_LIST_DECL(what)                               \
  node_ptr Pennox_get_##what(Pennox_ptr self);               \
  void Pennox_set_##what(Pennox_ptr self, node_ptr list);    \
  node_ptr Pennox_add_##what(Pennox_ptr self, node_ptr elem);
PENNOX_LIST_DECL(class)
PENNOX_LIST_DECL(class_attr)
PENNOX_LIST_DECL(object)
PENNOX_LIST_DECL(var)
PENNOX_LIST_DECL(ivar)
PENNOX_LIST_DECL(frozenvar)
PENNOX_LIST_DECL(define)
PENNOX_LIST_DECL(init)
PENNOX_LIST_DECL(trans)
PENNOX_LIST_DECL(invar)
PENNOX_LIST_DECL(fairness)
#undef PENNOX_LIST_DECL

// ---- Instantiation and checks ----------------------------------------------------

// The HRELTL specification of the selected constraints in the world of the
// declared objects plus n extra objects per class (caller destroys it);
// *exhaustive receives whether no larger world can matter (never so yet).
Hreltl_ptr Pennox_instantiate(TamrixEnv_ptr env, Pennox_ptr spec, int n, bool *exhaustive);

// Tries n = the minimum of extra objects .. b with paths up to k; sets the
// record's flags. 0 when every check ran, 1 when one could not.
int Pennox_check_satisfiability(TamrixEnv_ptr env, Pennox_ptr spec, int k, int b);

// Parses and compiles the input (standard input when null), keeps the
// requirement and scenario constraints (scenario first) with the negated
// assertion and checks them; the caller destroys the result. NULL when a
// check could not run; bad identifiers end through the error manager.
Pennox_ptr Pennox_check_assertion(TamrixEnv_ptr env, FILE *in, int k, int b, const std::vector<int> &reqs,
                                  const std::vector<int> &scenario, int assertion);
// The assertion verdict of a checked specification on the output stream.
int Pennox_print_assertion_result(TamrixEnv_ptr env, Pennox_ptr spec);

void Pennox_Init(TamrixEnv_ptr env);
void Pennox_Quit(TamrixEnv_ptr env);
void Pennox_Cmd_init(TamrixEnv_ptr env);
int Pennox_Cmd_quit(TamrixEnv_ptr env);

#endif
