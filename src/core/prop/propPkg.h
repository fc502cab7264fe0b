// Property package entry points.
#ifndef QORVY_CORE_PROP_PROPPKG_H
#define QORVY_CORE_PROP_PROPPKG_H

// Declares the calls that set up and tear down an environment's property package.
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void PropPkg_init(TamrixEnv_ptr env);
void PropPkg_quit(TamrixEnv_ptr env);

#endif
