// Start and stop of the flattening package: the master flattener with the
// core walker, stored under "+=_flattener".
#ifndef QORVY_CORE_COMPILE_FLATTENING_FLATTENING_H
#define QORVY_CORE_COMPILE_FLATTENING_FLATTENING_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void FlatteningPkg_init(TamrixEnv_ptr env);
void FlatteningPkg_quit(TamrixEnv_ptr env);

#endif /* QORVY_CORE_COMPILE_FLATTENING_FLATTENING_H */
