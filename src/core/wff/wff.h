// Formula package entry points.
#ifndef QORVY_CORE_WFF_WFF_H
#define QORVY_CORE_WFF_WFF_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void wff_pkg_init(TamrixEnv_ptr env);
void wff_pkg_quit(TamrixEnv_ptr env);

#endif
