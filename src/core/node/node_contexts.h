// Context names: a prefix joined to a (possibly dotted) name.
#ifndef QORVY_CORE_NODE_NODE_CONTEXTS_H
#define QORVY_CORE_NODE_NODE_CONTEXTS_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;

// Joins the parsed context path ctx onto the prefix context; the result is
// a shared, normalised context node.
node_ptr CompileFlatten_concat_contexts(TamrixEnv_ptr env, node_ptr prefix,
                                        node_ptr ctx);

#endif
