// Entry points of the PSL and SERE automata add-on: init and quit of the package
// and of its commands, called by the add-on hubs, and the node-keyed memo tables
// the PSL rewriting, normalisation and compilation passes keep in the environment.
#ifndef QORVY_ADDONS_SUGAR_SUGAR_H
#define QORVY_ADDONS_SUGAR_SUGAR_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;

// Environment keys of the eight memo tables, in creation order.
#define SUGAR_SB00_EH00_MEMO "sb00_eh00_memoizing_hash"
#define SUGAR_SUFFIX_OPERATOR_MEMO "suffix_operator_memoizing_hash"
#define SUGAR_SERE_MEMO "sere_memoizing_hash"
#define SUGAR_SOS_AUTOMATA_MEMO "sos_automata_memoizing_hash"
#define SUGAR_AUTOMATA_MEMO "sugar_automata_memoizing_hash"
#define SUGAR_AUTOMATA_ADDON_MEMO "automata_addon_memoizing_hash"
#define SUGAR_REPLACE_VAR_NORMALIZE_MEMO "replace_var_normalize_memoizing_hash"
#define SUGAR_SONF_REPLACE_VAR_NORMALIZE_MEMO "sonf_replace_var_normalize_memoizing_hash"

// Creates the table under key; a table stored there before is released.
void sugar_memoize_init(TamrixEnv_ptr env, const char *key);
// The value stored for node, or none. The table must exist.
void *sugar_memoized(TamrixEnv_ptr env, node_ptr node, const char *key);
// Stores value for node, replacing an earlier value.
void sugar_memoize(TamrixEnv_ptr env, node_ptr node, void *value, const char *key);
// Removes the table from the environment and releases it (not the values).
void sugar_memoize_quit(TamrixEnv_ptr env, const char *key);

// The wrappers of each table's owner: the same four with the key fixed.
#define SUGAR_MEMO_FAMILY(prefix)                                  \
  void prefix##_memoize_init(TamrixEnv_ptr env);                   \
  void *prefix##_memoized(TamrixEnv_ptr env, node_ptr node);       \
  void prefix##_memoize(TamrixEnv_ptr env, node_ptr node, void *value); \
  void prefix##_memoize_quit(TamrixEnv_ptr env);
SUGAR_MEMO_FAMILY(sb00_eh00)
SUGAR_MEMO_FAMILY(suffix_operator)
SUGAR_MEMO_FAMILY(sere)
SUGAR_MEMO_FAMILY(sos_automata)
SUGAR_MEMO_FAMILY(sugar_automata)
SUGAR_MEMO_FAMILY(sugar_automata_addon)
SUGAR_MEMO_FAMILY(replace_var_normalize)
SUGAR_MEMO_FAMILY(sonf_replace_var_normalize)
#undef SUGAR_MEMO_FAMILY

// Creates the eight tables (a second call empties them) / releases them.
void SugarTamrix_Init(TamrixEnv_ptr env);
void SugarTamrix_Quit(TamrixEnv_ptr env);
// Registers the add-on's sixteen commands; quitting leaves them registered.
void SugarTamrix_init_cmd(TamrixEnv_ptr env);
void SugarTamrix_quit_cmd(void);

#endif
