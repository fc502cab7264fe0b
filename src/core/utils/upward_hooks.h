// What the bottom of the core needs from the packages above it at run time:
// printing and locating a node (the node package) and reading a few options
// (the option package). The owner registers its readers at start-up; until
// then a node prints as nothing, has line 0, and the options read as unset
// (verbosity 0, no program or input name).
#ifndef QORVY_CORE_UTILS_UPWARD_HOOKS_H
#define QORVY_CORE_UTILS_UPWARD_HOOKS_H

typedef struct node_TAG *node_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;

typedef struct UtilsNodeReaders_TAG {
  // A new text the caller frees with free (or MMfree), or null.
  char *(*sprint)(MasterPrinter_ptr printer, node_ptr node);
  int (*lineno)(node_ptr node);
} UtilsNodeReaders;

typedef struct UtilsOptReaders_TAG {
  int (*verbose_level)(OptsHandler_ptr opts);
  const char *(*pgm_name)(OptsHandler_ptr opts);
  const char *(*input_file)(OptsHandler_ptr opts);
} UtilsOptReaders;

// The records are copied; a null argument unregisters.
void Utils_set_node_readers(const UtilsNodeReaders *readers);
void Utils_set_opt_readers(const UtilsOptReaders *readers);

// The tool's name from its identity record, which the start-up package
// keeps; null while no reader is registered.
void Utils_set_tool_name_hook(const char *(*hook)(void));
const char *Utils_tool_name(void);

char *Utils_sprint_node(MasterPrinter_ptr printer, node_ptr node);
int Utils_node_lineno(node_ptr node);
// The readers take the options handler of the caller's environment; a null
// handler reads as unset.
int Utils_opt_verbose_level(OptsHandler_ptr opts);
const char *Utils_opt_pgm_name(OptsHandler_ptr opts);
const char *Utils_opt_input_file(OptsHandler_ptr opts);

#endif
