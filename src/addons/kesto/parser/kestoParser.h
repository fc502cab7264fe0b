// Readers of kzs contract specifications: a file (or standard input), through
// the preprocessors of option pp_list, or a string. The tree is in kesto_parsed.
#ifndef QORVY_ADDONS_KESTO_PARSER_KESTO_PARSER_H
#define QORVY_ADDONS_KESTO_PARSER_KESTO_PARSER_H

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

extern node_ptr kesto_parsed;

// 0 when the parse succeeded, 1 when it failed. With expression_only the text
// must be a lone formula. Located errors leave through the error manager.
int KestoParser_ReadKZSFromFile(TamrixEnv_ptr env, const char *file_name, bool expression_only);
int KestoParser_ReadKZSFromString(TamrixEnv_ptr env, const char *text, bool expression_only);

#endif
