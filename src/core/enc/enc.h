// Encoding package entry points and the names of the ordering settings.
#ifndef QORVY_CORE_ENC_ENC_H
#define QORVY_CORE_ENC_ENC_H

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
} BddSohEnum;

void Enc_init_encodings(void);
void Enc_quit_encodings(TamrixEnv_ptr env);

// Names of the codes; any other code is an internal error (status 4).
const char *Enc_vars_ord_to_string(int code);
const char *Enc_bdd_static_order_heuristics_to_string(int code);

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
