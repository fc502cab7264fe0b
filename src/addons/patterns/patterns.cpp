// Entry points of the property-pattern add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/patterns/patterns.h"

void PatternPkg_init(TamrixEnv_ptr env) { (void)env; }
void PatternPkg_quit(void) {}
void PatternsPkg_init_cmd(TamrixEnv_ptr env) { (void)env; }
void PatternsPkg_quit_cmd(TamrixEnv_ptr env) { (void)env; }
