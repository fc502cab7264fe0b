// A property of the model: its formula (a CONTEXT node as the model gives
// it), its name, its kind, what checking found out about it (status,
// quantitative result, counterexample trace) and the machines it is
// checked on.
#ifndef QORVY_CORE_PROP_PROP_H_
#define QORVY_CORE_PROP_PROP_H_

#include <cstdio>

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct Set_TAG *Set_t;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct TypeChecker_TAG *TypeChecker_ptr;
typedef struct SexpFsm_TAG *SexpFsm_ptr;
typedef struct BoolSexpFsm_TAG *BoolSexpFsm_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;
typedef struct BeFsm_TAG *BeFsm_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

#define PROP(x) ((Prop_ptr)(x))

typedef enum Prop_Type_TAG {
  Prop_NoType = 101,
  Prop_Ctl,
  Prop_Ltl,
  Prop_Psl,
  Prop_Invar,
  Prop_Compute,
  Prop_CompId
} Prop_Type;

typedef enum Prop_Status_TAG {
  Prop_NoStatus = 0,
  Prop_Unchecked,
  Prop_True,
  Prop_False,
  Prop_Number
} Prop_Status;

// Print methods of Prop_print (the option prop_print_method).
enum {
  PROP_PRINT_FMT_FORMULA = 0,
  PROP_PRINT_FMT_FORMULA_TRUNC = 1,
  PROP_PRINT_FMT_INDEX = 2,
  PROP_PRINT_FMT_NAME = 3
};

// Print formats of the property list.
typedef enum PropDb_PrintFmt_TAG { PROPDB_PRINT_FMT_TABULAR = 0, PROPDB_PRINT_FMT_XML = 1 } PropDb_PrintFmt;

// "NoType", "CTL", "LTL", "PSL", "Invar", "Quantitative" for 101 to 106;
// any other code stops the program (status 4).
const char *PropType_to_string(Prop_Type type);
// The parser prefix of the type ("SIMPWFF ", "CTLWFF ", ...).
const char *PropType_to_parsing_string(Prop_Type type);
// The node type of the model section of the type (SPEC, LTLSPEC, ...).
int PropType_to_node_type(Prop_Type type);

// index 0, no expression, type NoType, status NoStatus, number -2.
Prop_ptr Prop_create(TamrixEnv_ptr env);
// A new unstored property (index -1, Unchecked) over the expression (not
// copied); released with Prop_destroy.
Prop_ptr Prop_create_partial(TamrixEnv_ptr env, node_ptr expr, Prop_Type type);
// The text parsed as a property of the type; NULL after a parse failure
// (the message is on the error stream).
Prop_ptr Prop_create_from_string(TamrixEnv_ptr env, const char *text, Prop_Type type);

// A property of the type (Prop_Type code) parsed from text and type
// checked, unflattened; the true constant for a NULL text; NULL (after a
// message on the error stream) when it does not parse or type check.
node_ptr Compile_compile_spec_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text,
                                          int prop_type);
// Whether the property's formula is well typed under its kind; the type
// checker's messages are on the error stream.
bool TypeChecker_check_property(TypeChecker_ptr self, Prop_ptr property);
Prop_ptr Prop_copy(const Prop_ptr self);
void Prop_destroy(Prop_ptr self);

node_ptr Prop_get_expr(const Prop_ptr self);
Set_t Prop_get_cone(const Prop_ptr self);
void Prop_set_cone(Prop_ptr self, Set_t cone);
Prop_Type Prop_get_type(const Prop_ptr self);
Prop_Status Prop_get_status(const Prop_ptr self);
void Prop_set_status(Prop_ptr self, Prop_Status status);
int Prop_get_number(const Prop_ptr self);
void Prop_set_number(Prop_ptr self, int number);
void Prop_set_number_infinite(Prop_ptr self);
void Prop_set_number_undefined(Prop_ptr self);
int Prop_get_trace(const Prop_ptr self);
void Prop_set_trace(Prop_ptr self, int trace);
int Prop_get_index(const Prop_ptr self);
void Prop_set_index(Prop_ptr self, int index);
// NULL when unnamed.
node_ptr Prop_get_name(const Prop_ptr self);
void Prop_set_name(Prop_ptr self, node_ptr name);

// The property's own machines (NULL when none).
SexpFsm_ptr Prop_get_scalar_sexp_fsm(const Prop_ptr self);
BoolSexpFsm_ptr Prop_get_bool_sexp_fsm(const Prop_ptr self);
BddFsm_ptr Prop_get_bdd_fsm(const Prop_ptr self);
BeFsm_ptr Prop_get_be_fsm(const Prop_ptr self);
// Destroy the machine held so far and take the given one (owned from then
// on; NULL stays NULL).
void Prop_take_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm);
void Prop_take_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm);
void Prop_take_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm);
void Prop_take_be_fsm(Prop_ptr self, BeFsm_ptr fsm);
// Destroy the machine held so far and store a copy of the given one (NULL
// stays NULL).
void Prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm);
void Prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm);
void Prop_set_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm);
void Prop_set_be_fsm(Prop_ptr self, BeFsm_ptr fsm);
// Copies of the environment's machines ("+5_sexp_fsm" .. "+8_be_fsm").
void Prop_set_environment_fsms(TamrixEnv_ptr env, Prop_ptr self);
// Machines over the model's variables without any of its constraints
// (every variable free); the BDD one only when asked.
void Prop_take_free_fsms(TamrixEnv_ptr env, Prop_ptr self, bool with_bdd);
// The symbol table of the property's BDD, BE or scalar machine, else NULL.
SymbTable_ptr Prop_get_symb_table(const Prop_ptr self);

// The cone of influence of the formula and the model's fairness
// constraints: a new set (the caller keeps it or hands it to
// Prop_set_cone).
Set_t Prop_compute_cone(Prop_ptr self, FlatHierarchy_ptr hierarchy, SymbTable_ptr symb_table);
// Machines restricted to the cone, owned by the property.
void Prop_apply_coi_for_scalar(TamrixEnv_ptr env, Prop_ptr self);
void Prop_apply_coi_for_bdd(TamrixEnv_ptr env, Prop_ptr self);
void Prop_apply_coi_for_bmc(TamrixEnv_ptr env, Prop_ptr self);
void Prop_destroy_coi_for_bmc(Prop_ptr self);
// The machine of that kind to check the property on: the cone's with
// cone_of_influence, else a copy of the environment's; NULL when neither.
SexpFsm_ptr Prop_compute_ground_sexp_fsm(TamrixEnv_ptr env, Prop_ptr self);
BddFsm_ptr Prop_compute_ground_bdd_fsm(TamrixEnv_ptr env, Prop_ptr self);
BeFsm_ptr Prop_compute_ground_be_fsm(TamrixEnv_ptr env, Prop_ptr self);

const char *Prop_get_type_as_string(const Prop_ptr self);
const char *Prop_get_status_as_string(const Prop_ptr self);
// Checks an Unchecked property with the checker of its kind.
void Prop_verify(Prop_ptr self);

// The checkers Prop_verify dispatches to, by property type; the model
// checking packages above register theirs at start-up (Mc_register_checkers,
// Ltl_register_checker).
typedef void (*PropCheckFn)(TamrixEnv_ptr env, Prop_ptr prop);
typedef struct PropCheckers_TAG {
  PropCheckFn ctl;
  PropCheckFn ag_only;
  PropCheckFn invar;
  PropCheckFn compute;
} PropCheckers;
void Prop_set_mc_checkers(const PropCheckers *checkers);
void Prop_set_ltl_checker(PropCheckFn checker);
// An equivalent unstored invariant of an AG p (CTL) or G p (LTL) property
// over a propositional p, else NULL.
Prop_ptr Prop_convert_to_invar(Prop_ptr self);

void Prop_print(const Prop_ptr self, FILE *file, int method);
// format 0 tabular entry, 1 XML element.
void Prop_print_db(const Prop_ptr self, FILE *file, PropDb_PrintFmt format);
// Newly allocated texts (free with FREE): the formula without its
// context, the name, the context ("Main" when none), the number.
char *Prop_get_text(const Prop_ptr self);
char *Prop_get_name_as_string(const Prop_ptr self);
char *Prop_get_context_text(const Prop_ptr self);
char *Prop_get_number_as_string(const Prop_ptr self);

// The formula the engines work on (PSL to core, bounded LTL operators and
// distributed operators rewritten), still in its CONTEXT node.
node_ptr Prop_get_expr_core(const Prop_ptr self);
node_ptr Prop_get_expr_core_for_coi(const Prop_ptr self);
node_ptr Prop_get_flattened_expr(const Prop_ptr self, SymbTable_ptr symb_table);

bool Prop_is_psl_ltl(const Prop_ptr self);
bool Prop_is_psl_obe(const Prop_ptr self);
// 0 when the property has the type; else an error on the error stream, 1.
int Prop_check_type(const Prop_ptr self, Prop_Type type);
// Whether the formula depends on inputs or next (never for PSL).
bool Prop_needs_rewriting(SymbTable_ptr symb_table, const Prop_ptr self);

// A new set of one unstored property per formula of the cons list.
Set_t Prop_set_from_formula_list(TamrixEnv_ptr env, node_ptr formulas, Prop_Type type);

#endif
