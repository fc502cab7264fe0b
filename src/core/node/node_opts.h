// The admissible values of an enumerated option as the atoms the compiler
// makes of them.
#ifndef QORVY_CORE_NODE_NODE_OPTS_H
#define QORVY_CORE_NODE_NODE_OPTS_H

typedef struct node_TAG *node_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// A cons list of the atoms of the admissible names in registration order;
// the empty list and 0 for an unknown name.
node_ptr OptsHandler_get_enum_option_values_as_node(OptsHandler_ptr self,
                                                    TamrixEnv_ptr env,
                                                    const char *name,
                                                    int *count);

#endif
