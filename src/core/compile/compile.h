// The model compiler's package entry points, its compile status record and
// the joining of contexts.
#ifndef QORVY_CORE_COMPILE_COMPILE_H
#define QORVY_CORE_COMPILE_COMPILE_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct cmp_struct *cmp_struct_ptr;

// The process-wide compilation status (which steps have been done);
// created by Compile_init, freed by Compile_quit (so a reset forgets the
// model that was read).
extern cmp_struct_ptr cmps;

cmp_struct_ptr cmp_struct_init(void);
void cmp_struct_quit(cmp_struct_ptr cmp);
bool cmp_struct_get_read_model(cmp_struct_ptr cmp);
void cmp_struct_set_read_model(cmp_struct_ptr cmp);
// The module hierarchy (possibly partial) has been built.
bool cmp_struct_get_hrc_built(cmp_struct_ptr cmp);
void cmp_struct_set_hrc_built(cmp_struct_ptr cmp);

void Compile_init(TamrixEnv_ptr env);
void Compile_quit(TamrixEnv_ptr env);

// The shared ATOM node named by text, interned in env.
node_ptr sym_intern(TamrixEnv_ptr env, const char *text);

// Joins the parsed context path ctx onto the prefix context; the result is
// a shared, normalised context node.
node_ptr CompileFlatten_concat_contexts(TamrixEnv_ptr env, node_ptr prefix,
                                        node_ptr ctx);

#endif
