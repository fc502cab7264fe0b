// The reader of the solver's native infix term notation behind
// zolv_from_zolv_string: a hand-written scanner and an operator-precedence
// parser over explicit stacks (so nesting depth costs heap, never C stack).
#ifndef QORVY_ADDONS_ZOLVANE_ENC_ZOLV_TERM_PARSER_H
#define QORVY_ADDONS_ZOLVANE_ENC_ZOLV_TERM_PARSER_H

#include "zolv/api/zolvane.h"

extern "C" {

// Opens the scanner on a private copy of text and resets the line counter
// to 1; the environment names the declarations the parse looks up.
void zolv_set_lexer_buffer(zolv_env env, const char *text);
void zolv_del_lexer_buffer(void);
// 0 on success (the term is then zolv_zolvane_result()), nonzero after an
// error reported through zolv_zolvaneerror.
int zolv_zolvaneparse(void);
zolv_term zolv_zolvane_result(void);
// Prints "<line>: <message>" on standard output; the line counts the
// newlines of the current text before the error.
void zolv_zolvaneerror(const char *message);

}  // extern "C"

#endif
