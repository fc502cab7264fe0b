// Module hierarchy package entry points.
#include "core/hrc/hrc.h"

// The hierarchy (its root node under "+0_hrc_hierarchy") is built with the
// hierarchy classes of the model compiler; until they are linked no model
// is read and there is no hierarchy to create or destroy.
void Hrc_init(TamrixEnv_ptr env) { (void)env; }

void Hrc_quit(TamrixEnv_ptr env) { (void)env; }
