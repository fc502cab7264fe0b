// The reader of identifier-list files: white-space separated identifiers
// read into a list of shared nodes in file order.
#ifndef QORVY_CORE_PARSER_IDLIST_PARSERIDLIST_H
#define QORVY_CORE_PARSER_IDLIST_PARSERIDLIST_H

#include <cstdio>

#include "core/utils/NodeList.h"
#include "core/utils/object.h"

typedef struct ParserIdList_TAG *ParserIdList_ptr;

#define PARSER_ID_LIST(x) ((ParserIdList_ptr)(x))
#define PARSER_ID_LIST_CHECK_INSTANCE(x) ((void)0)

ParserIdList_ptr ParserIdList_create(TamrixEnv_ptr env);
void ParserIdList_destroy(ParserIdList_ptr self);
void ParserIdList_reset(ParserIdList_ptr self);
// The identifiers read, owned by the reader (valid until reset or destroy).
NodeList_ptr ParserIdList_get_id_list(const ParserIdList_ptr self);

// Both add the identifiers read to the list. Every error is reported on the
// error stream and fails the caller through the error manager (status 1).
// The caller opens and closes the stream (null: the input stream).
void ParserIdList_parse_from_file(ParserIdList_ptr self, FILE *f);
void ParserIdList_parse_from_string(ParserIdList_ptr self, const char *str);

#endif
