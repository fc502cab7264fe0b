// Whether the types a scalar machine uses fall within a set of allowed
// theories, for the engines that accept only some of them.
#ifndef QORVY_CORE_FSM_SEXP_BELVANETHEORY_H
#define QORVY_CORE_FSM_SEXP_BELVANETHEORY_H

#include "core/fsm/machines.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Bit flags of theories.
typedef enum {
  BELVANE_THEORY_NONE = 0,
  BELVANE_THEORY_BOOLEAN = 1,
  BELVANE_THEORY_LIA = 2,
  BELVANE_THEORY_LRA = 4,
  BELVANE_THEORY_LIA_OR_LRA = 8,
  BELVANE_THEORY_BV = 16,
  BELVANE_THEORY_UF = 32,
  BELVANE_THEORY_ARRAYS = 64
} BelvaneFlagTheoryType;

// The explanation text of one flag ("" for none); null for any other value.
const char *BelvaneFlagTheoryType_to_explanation(int flag);

// 0 when every type of the variables and functions of the machine's symbol
// table is allowed by the flags, else the flag of the first theory that is
// not (tags in the order the table first met them). A type tag that is no
// variable type is an internal error ("Unhandled type tag: %d\n").
int Belvane_compile_check_theory_fsm_language(TamrixEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed);
int Belvane_compile_check_theory_fsm_constraints(TamrixEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed);
// The same checks; on an offending theory "FSM language is not compatible
// with expected types: found unexpected %s\n" with its text on the error
// stream and 1, otherwise 0.
int Belvane_compile_check_theory_fsm_language_report(TamrixEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed);
int Belvane_compile_check_theory_fsm_constraints_report(TamrixEnv_ptr env, SexpFsm_ptr sexp_fsm,
                                                        int allowed);

#endif /* QORVY_CORE_FSM_SEXP_BELVANETHEORY_H */
