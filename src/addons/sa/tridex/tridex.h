// Tridex task files (failure modes and observables read from XML) and the
// history monitors built over their failure modes: one latched Boolean
// variable per failure mode, the failure variables of the safety analyses.
#ifndef QORVY_ADDONS_SA_TRIDEX_TRIDEX_H
#define QORVY_ADDONS_SA_TRIDEX_TRIDEX_H

#include <map>
#include <string>
#include <vector>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

struct TridexMonitorEntry {
  std::string value;    // the printed constant TRUE
  std::string monitor;  // the monitor variable's printed name
};

struct TridexFailureMode {
  std::string name;
  bool has_nominal = false;
  std::string nominal_value;
  double probability = 0.0;
  bool has_variable = false;
  std::string variable;
  std::vector<TridexMonitorEntry> monitors;
};

struct TridexObservable {
  std::string name;
  std::string guess_var;
};

struct TridexTaskInfo {
  TamrixEnv_ptr env = nullptr;
  std::vector<TridexFailureMode> fms;
  std::map<std::string, size_t> fm_index;       // failure-mode name to position
  std::map<std::string, std::string> monitor_index;  // monitor name to failure-mode name
  std::vector<TridexObservable> observables;
  bool parse_error = false;
  bool ocas = false;  // an OCAS task file: failure modes only, no probabilities
  std::string file;   // the file being read, for the messages
};

// The current task records; none until a task file was read.
extern TridexTaskInfo *TRIDEX_task_info;
extern TridexTaskInfo *OCAS_task_info;
// The record of the mode in force: OCAS_task_info in OCAS mode (sa_ocas
// set, sa_tridex not), else TRIDEX_task_info.
TridexTaskInfo *SA_task_info(TamrixEnv_ptr env);
bool SA_ocas_mode(TamrixEnv_ptr env);

// 0 when the task record of the file named by sa_tridex_task_file is ready.
int TRIDEX_read_task_file(TamrixEnv_ptr env);
// Loads the file into the record: 0, or 1 after a printed error.
int TRIDEX_task_load(TridexTaskInfo *task, const char *file_name);
// Forgets the task record and the file name.
int TRIDEX_reset_task_file(void);
// The name of the file the current record was read from, or none.
const char *TRIDEX_current_task_file(void);
// The same for OCAS task files (option sa_ocas_task_file): root "ocas",
// elements fmlist and fm (name, nominal_value); every other element is
// warned about at its start and its end.
int OCAS_read_task_file(TamrixEnv_ptr env);
int OCAS_task_load(TridexTaskInfo *task, const char *file_name);
int OCAS_reset_task_file(void);
const char *OCAS_current_task_file(void);

const TridexFailureMode *TRIDEX_get_fm_struct_from_fm(const TridexTaskInfo *task, const std::string &fm);
const char *TRIDEX_get_nominal_value_from_fm(const TridexTaskInfo *task, const std::string &fm);
const TridexFailureMode *TRIDEX_get_fm_struct_from_history(const TridexTaskInfo *task, const std::string &monitor);
const char *TRIDEX_get_name_from_history(const TridexTaskInfo *task, const std::string &monitor);
const char *TRIDEX_get_nominal_value_from_history(const TridexTaskInfo *task, const std::string &monitor);
const char *TRIDEX_get_value_from_history(const TridexTaskInfo *task, const std::string &monitor);
// 1-based position of the monitor among the entries of all failure modes; 0 when unknown.
int TRIDEX_get_number_from_history(const TridexTaskInfo *task, const std::string &monitor);

// Test hook: called with the size and the final flag of each chunk given to the parser.
extern void (*TRIDEX_chunk_observer)(int size, bool last);

// History monitors for an engine kind (0 BDD, 1 BMC, 2 SMT). 0 on success;
// 1 after a printed error (a clashing failure DEFINE name, no model).
int TRIDEX_add_history_vars(TamrixEnv_ptr env, int kind);
bool TRIDEX_history_vars_added(int kind);
// Guess monitors (BDD kind 0 only): a frozen Boolean per observable, its
// name stored in the observable record. 0, or 1 after a printed error.
int TRIDEX_add_guess_vars(TamrixEnv_ptr env, int kind);
bool TRIDEX_guess_vars_added(int kind);
// Future monitors (BDD kind 0): per failure mode f a Boolean state variable
// v with v = f | next(v), so that along a path ending at a state where
// v = f (v = FALSE for an f over inputs, whose last input plays no part)
// v holds exactly when f held on the way. They live in "_FUTURE_LAYER_" and
// stay out of the model's machines (their next values are free there); the
// dynamic cone search joins their transitions itself. 0, or 1 after a
// printed error.
typedef struct node_TAG *node_ptr;
struct TridexFutureMonitor {
  std::string fm;               // the failure-mode name
  node_ptr var = nullptr;       // v
  node_ptr failure = nullptr;   // f, defines expanded
  bool input_dep = false;
};
int TRIDEX_add_future_vars(TamrixEnv_ptr env, int kind);
bool TRIDEX_future_vars_added(int kind);
const std::vector<TridexFutureMonitor> &TRIDEX_future_monitors(void);
// The task file the monitors were built from, or none.
const char *TRIDEX_monitors_task_file(void);
void TRIDEX_monitors_quit(void);

#endif
