// Shell commands of the encodings: clean_sexp2bdd_cache, print_formula,
// dump_expr.
#ifndef QORVY_SHELL_ENC_ENCCMD_H
#define QORVY_SHELL_ENC_ENCCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers the three commands (reentrant); no quit function removes them.
void Enc_add_commands(TamrixEnv_ptr env);

// clean_sexp2bdd_cache [-h]: empties the expression-to-BDD cache.
int CommandCleanSexp2BDDCache(TamrixEnv_ptr env, int argc, char **argv);
// print_formula [-h] | [-v] | [-f] <expr>: the number of models of a
// predicate, its models (-v) or its canonical form (-f).
int CommandPrintFormula(TamrixEnv_ptr env, int argc, char **argv);
// dump_expr [-h] | -e <expr> -f <format> [-o fname]: the BDDs of an
// expression in dot or daVinci form.
int CommandDumpExpr(TamrixEnv_ptr env, int argc, char **argv);
// The usage of print_formula; returns 1.
int UsagePrintFormula(TamrixEnv_ptr env);

#endif
