// Property package entry points.
#include "core/prop/prop.h"

// The property database ("+/_prop_db") comes with the property classes;
// until they are linked no property can be read.
void PropPkg_init(TamrixEnv_ptr env) { (void)env; }

void PropPkg_quit(TamrixEnv_ptr env) { (void)env; }
