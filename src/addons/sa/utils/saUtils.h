// Small services of the safety-assessment add-on: printed names, expression
// builders that fold constants, define bodies by name, and the XML push
// parser the task-file readers use.
#ifndef QORVY_ADDONS_SA_UTILS_SAUTILS_H
#define QORVY_ADDONS_SA_UTILS_SAUTILS_H

#include <string>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct _xmlParserCtxt *xmlParserCtxtPtr;
typedef struct BddEnc_TAG *BddEnc_ptr;

// The node as the framework's expression printer writes it.
std::string sa_print_node(TamrixEnv_ptr env, node_ptr n);
// Appends the printed node to text, keeping text below limit characters.
void my_sprint_node(TamrixEnv_ptr env, std::string &text, size_t limit, node_ptr n);
// A copy of text with every "." replaced by "_".
std::string string_replace_dot(const std::string &text);

node_ptr mk_true(NodeMgr_ptr nodes);
node_ptr mk_false(NodeMgr_ptr nodes);
node_ptr mk_not(NodeMgr_ptr nodes, node_ptr x);
node_ptr mk_eq(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr mk_and(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr mk_or(NodeMgr_ptr nodes, node_ptr a, node_ptr b);

// Commits the layer to the BDD encoding with its Boolean variables in an
// order group after all others, so that they go last: new variables that
// must sit before old ones make the commit reshuffle every BDD to the
// layers' order (the failure monitors moved away from their failure modes).
void sa_commit_bdd_layer_last(BddEnc_ptr enc, const char *layer_name);

// The identifier of a dotted name: a.b gives DOT(DOT(none, a), b).
node_ptr get_var_from_string(TamrixEnv_ptr env, const char *name);
// The printed body of the DEFINE printed as name; empty when there is none.
std::string get_define_body_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *name);

typedef void (*SaStartElementFn)(void *user, const unsigned char *name, const unsigned char **attrs);
typedef void (*SaEndElementFn)(void *user, const unsigned char *name);
typedef void (*SaCharactersFn)(void *user, const unsigned char *text, int len);
// A push parser over the three handlers, network access and entity
// substitution off; released with SA_Utils_parser_free.
xmlParserCtxtPtr SA_Utils_parser_create(void *user, SaStartElementFn start, SaEndElementFn end, SaCharactersFn chars);
void SA_Utils_parser_free(xmlParserCtxtPtr ctxt);

#endif
