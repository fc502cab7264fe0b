// Shell commands of the property database.
#ifndef QORVY_SHELL_PROP_PROPCMD_H
#define QORVY_SHELL_PROP_PROPCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers show_property, add_property, check_property and
// convert_property_to_invar; the quit function removes them in that order,
// stopping at the first one missing.
void PropPkg_init_cmd(TamrixEnv_ptr env);
void PropPkg_quit_cmd(TamrixEnv_ptr env);

int CommandShowProperty(TamrixEnv_ptr env, int argc, char **argv);
int CommandAddProperty(TamrixEnv_ptr env, int argc, char **argv);
int CommandCheckProperty(TamrixEnv_ptr env, int argc, char **argv);
int CommandConvertPropertyToInvar(TamrixEnv_ptr env, int argc, char **argv);

#endif /* QORVY_SHELL_PROP_PROPCMD_H */
