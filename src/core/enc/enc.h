// Encoding package entry points and the names of the ordering settings.
#ifndef QORVY_CORE_ENC_ENC_H
#define QORVY_CORE_ENC_ENC_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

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

#endif
