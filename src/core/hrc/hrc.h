// Module hierarchy package entry points.
#ifndef QORVY_CORE_HRC_HRC_H
#define QORVY_CORE_HRC_HRC_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Hrc_init(TamrixEnv_ptr env);
void Hrc_quit(TamrixEnv_ptr env);

#endif
