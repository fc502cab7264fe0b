// The reader of variable-ordering files: white-space separated variable
// names read into a list of shared name nodes in file order.
#ifndef QORVY_CORE_PARSER_ORD_PARSERORD_H
#define QORVY_CORE_PARSER_ORD_PARSERORD_H

#include <cstdio>

#include "core/utils/NodeList.h"
#include "core/utils/object.h"

typedef struct ParserOrd_TAG *ParserOrd_ptr;

#define PARSER_ORD(x) ((ParserOrd_ptr)(x))
#define PARSER_ORD_CHECK_INSTANCE(x) ((void)0)

ParserOrd_ptr ParserOrd_create(TamrixEnv_ptr env);
void ParserOrd_destroy(ParserOrd_ptr self);
// Forgets the names read so far.
void ParserOrd_reset(ParserOrd_ptr self);
// The names read, owned by the reader (valid until reset or destroy).
NodeList_ptr ParserOrd_get_vars_list(const ParserOrd_ptr self);

// Both add the names read to the list. A syntax error is reported on the
// error stream; in batch mode it then exits through the error manager,
// otherwise nothing of that parse reaches the list. The caller opens and
// closes the stream (null: the stream manager's input stream).
void ParserOrd_parse_from_file(ParserOrd_ptr self, FILE *f);
void ParserOrd_parse_from_string(ParserOrd_ptr self, const char *str);

#endif
