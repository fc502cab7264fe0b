// Formula package entry points.
#include "core/wff/wff.h"

// The expression manager ("+'_expr_manager") and the logic recogniser
// ("+?_master_logic_recognizer") come with the formula classes; until they
// are linked there is nothing to create or destroy.
void wff_pkg_init(TamrixEnv_ptr env) { (void)env; }

void wff_pkg_quit(TamrixEnv_ptr env) { (void)env; }
