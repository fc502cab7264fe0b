// Entry points of the property-pattern add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_PATTERNS_PATTERNS_H
#define QORVY_ADDONS_PATTERNS_PATTERNS_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void PatternPkg_init(TamrixEnv_ptr env);
void PatternPkg_quit(void);
void PatternsPkg_init_cmd(TamrixEnv_ptr env);
void PatternsPkg_quit_cmd(TamrixEnv_ptr env);

#endif
