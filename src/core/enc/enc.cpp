// Encoding package entry points and the names of the variable-ordering
// settings (options vars_order_type and bdd_static_order_heuristics).
#include "core/enc/enc.h"

#include "core/utils/utils.h"

void Enc_init_encodings(void) {}

// The Boolean, BDD and Boolean-expression encodings are made by the
// encoding commands; none exists before the encoders are linked.
void Enc_quit_encodings(TamrixEnv_ptr env) { (void)env; }

const char *Enc_vars_ord_to_string(int code)
{
  switch (code) {
    case VARS_ORD_INPUTS_BEFORE: return "inputs_before";
    case VARS_ORD_INPUTS_AFTER: return "inputs_after";
    case VARS_ORD_TOPOLOGICAL: return "topological";
    case VARS_ORD_INPUTS_BEFORE_BI: return "inputs_before_bi";
    case VARS_ORD_INPUTS_AFTER_BI: return "inputs_after_bi";
    case VARS_ORD_TOPOLOGICAL_BI: return "topological_bi";
    default: error_unreachable_code();
  }
}

const char *Enc_bdd_static_order_heuristics_to_string(int code)
{
  switch (code) {
    case BDD_STATIC_ORDER_HEURISTICS_NONE: return "none";
    case BDD_STATIC_ORDER_HEURISTICS_BASIC: return "basic";
    default: error_unreachable_code();
  }
}
