// Entry points of the property-pattern add-on: init and quit of the package
// and of its commands, called by the add-on hubs, and the work of
// compile_patterns.
#ifndef QORVY_ADDONS_PATTERNS_PATTERNS_H
#define QORVY_ADDONS_PATTERNS_PATTERNS_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers the pattern type checker with the symbol table's type checker
// and the command; an error while registering ends the program.
void PatternPkg_init(TamrixEnv_ptr env);
void PatternPkg_quit(void);
// Registers "compile_patterns" (again: the later registration stays).
void PatternsPkg_init_cmd(TamrixEnv_ptr env);
void PatternsPkg_quit_cmd(TamrixEnv_ptr env);
// Type-checks every pattern of the flat hierarchy; when all are well typed,
// installs a new PropPDb holding copies of the current properties followed
// by the compiled patterns. 0 on success; 1 when a pattern is ill typed
// (the messages are printed, the database is unchanged). A compilation
// error goes through the error manager, the database unchanged.
int PatternsCompile_AndUpdatePropertyDatabase(TamrixEnv_ptr env);

#endif
