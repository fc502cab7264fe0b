// The writer of the model, unrolled over two steps, in the solver's native
// text notation (read back by zolv_from_zolv_string).
#ifndef QORVY_ADDONS_ZOLVANE_ZOLVANEWRITE_H
#define QORVY_ADDONS_ZOLVANE_ZOLVANEWRITE_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;

// Writes the model of the global SMT encoder to the file (standard output
// when null): declarations of steps 0 and 1, the initial condition, the
// invariant at both steps and the transition 0-1. 0, or 1 after "Unable to
// open file" when the file cannot be written. Needs the SMT model built.
int Zolvane_write_model_flat(TamrixEnv_ptr env, const char *filename);
// The name of the variable at the step (-2: untimed, -1: next), quoted
// when it holds other characters than letters, digits, '_' and '.'. A new
// string the caller frees.
char *Zolvane_sprint_var_at_time(TamrixEnv_ptr env, node_ptr var, int step);

#endif
