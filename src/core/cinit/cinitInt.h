// Private records of the start-up package: the process-wide identity record
// and its command-line option table.
#ifndef QORVY_CORE_CINIT_CINITINT_H
#define QORVY_CORE_CINIT_CINITINT_H

#include <map>
#include <string>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/ustring.h"

// Environment keys of the stored init/quit pairs.
#define CINIT_INIT_FUNS_KEY "_tamrix_core_init_funs_"
#define CINIT_INIT_FUNS_NUM_KEY "_tamrix_core_init_funs_num_"
// Environment key of the preprocessor registry.

typedef struct CommandLineOption_TAG {
  char *name;
  char *usage;
  char *parameter;          // null: no argument
  FP_B_OCE check_and_apply; // null for a bound option
  char *env_option;         // null for a function option
  bool deprecated;
  bool is_public;
  string_ptr dependency;           // null: none
  std::vector<string_ptr> conflicts; // in order of first appearance
} CommandLineOption;

typedef struct TamrixCore_TAG {
  char *tool_name;
  char *tool_rc_file_name;
  char *tool_version;
  char *build_date;
  char *prompt_string;
  char *email;
  char *website;
  char *bug_report_message;
  char *linked_addons;
  char *library_name;
  char *library_version;
  char *library_build_date;
  char *library_email;
  char *library_website;
  char *library_bug_report_message;
  FP_V_F print_banner;
  FP_V_E batch;
  // Keyed by the interned name; iteration order is never shown to users
  // (the usage listing sorts its own copy).
  std::map<string_ptr, CommandLineOption *> *line_options;
  UStringMgr_ptr string_mgr;
} TamrixCore;

// The process-wide record, created on first use.
TamrixCore *cinit_core_data(void);
// Frees the record and every command-line option (no-op when absent).
void cinit_core_data_free(void);

// Library directory used when <TOOL>_LIBRARY_PATH is not set.
#define CINIT_DEFAULT_LIBRARY_DIR "/usr/local/share/qorvy"

#endif
