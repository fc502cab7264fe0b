// Encoding package entry points and the names of the ordering settings.
#ifndef QORVY_CORE_ENC_ENC_H
#define QORVY_CORE_ENC_ENC_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct node_TAG *node_ptr;
typedef struct EncSortMarks_TAG *EncSortMarks_ptr;

typedef enum {
  VARS_ORD_INPUTS_BEFORE = 0,
  VARS_ORD_INPUTS_AFTER = 1,
  VARS_ORD_TOPOLOGICAL = 2,
  VARS_ORD_INPUTS_BEFORE_BI = 3,
  VARS_ORD_INPUTS_AFTER_BI = 4,
  VARS_ORD_TOPOLOGICAL_BI = 5
} VarsOrdType;

typedef enum {
  BDD_STATIC_ORDER_HEURISTICS_NONE = 0,
  BDD_STATIC_ORDER_HEURISTICS_BASIC = 1
} BddStaticOrderHeuristic;

// Returned by the name parsers for an unknown name.
#define VARS_ORD_UNKNOWN 6
#define BDD_STATIC_ORDER_HEURISTICS_ERROR 2

typedef struct BddEnc_TAG *BddEnc_ptr;

void Enc_init_encodings(TamrixEnv_ptr env);
// The environment's Boolean encoding ("+9_bool_enc") over its symbol
// table; a second call only warns.
void Enc_init_bool_encoding(TamrixEnv_ptr env);
// The BDD encoding ("+:_bdd_enc") with its initial order: the ordering
// file when order_file is non-empty (it becomes input_order_file), else the
// file of input_order_file, else the static order heuristic over the flat
// hierarchy's predicate clusters.
void Enc_init_bdd_encoding(TamrixEnv_ptr env, const char *order_file);
void Enc_init_be_encoding(TamrixEnv_ptr env);
// Destroys the BDD, Boolean-expression and Boolean encodings present.
void Enc_quit_encodings(TamrixEnv_ptr env);
int Enc_clean_evaluation_cache(TamrixEnv_ptr env, BddEnc_ptr bdd_enc);

// Names of the codes; any other code is an internal error (status 4).
const char *Enc_vars_ord_to_string(int code);
const char *Enc_bdd_static_order_heuristics_to_string(int code);
// "lexicographic" is read as "topological", with a deprecation warning on
// err when err is given; an unknown name gives VARS_ORD_UNKNOWN.
int Enc_string_to_vars_ord(const char *name, FILE *err);
int Enc_string_to_bdd_static_order_heuristics(const char *name);
const char *Enc_get_valid_vars_ord_types(void);
const char *Enc_get_valid_bdd_static_order_heuristics(void);

// Bit-interleaved insertion. The list is kept by descending key (the bit
// index of a BIT node, 0x7fff for any other variable) and, within a key, in
// order of insertion: a new element goes right after the last element
// inserted with the smallest key not below its own, or first when every key
// present is smaller. The marks remember that last element per key; they
// serve one list and are released by the caller (after each cluster).
EncSortMarks_ptr EncSortMarks_create(void);
void EncSortMarks_destroy(EncSortMarks_ptr marks);
void Enc_append_bit_to_sorted_list(SymbTable_ptr symb_table, NodeList_ptr list, node_ptr var,
                                   EncSortMarks_ptr marks);

#endif
