// The command interpreter's tables: registration of commands, the alias
// table, the history, and the signal flags the dispatcher polls.
#include "core/cmd/cmd.h"

#include <csignal>
#include <cstdint>
#include <cstring>

#include <readline/readline.h>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmdInt.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// One file for the whole process, not one per environment: setting it for one environment changes
// it for the others too.
FILE *history_file = nullptr;

// Set by the signal handlers; nothing else happens inside a handler.
volatile sig_atomic_t sigusr1_pending = 0;

// cmd_flush_if_asked consumes the flag. Several signals arriving before the next poll merge into
// one flush.
extern "C" void flush_buffers_handler(int)
{
  sigusr1_pending = 1;
}

// Byte order, so names are case-sensitive. Completion relies on this order too: it walks the table
// forward and resumes by position.
int cmd_name_compare(const void *a, const void *b)
{
  return std::strcmp(static_cast<const char *>(a),
                     static_cast<const char *>(b));
}

}  // namespace

avl_table *cmd_command_table(TamrixEnv_ptr env)
{
  return static_cast<avl_table *>(TamrixEnv_get_value(env, CMD_COMMAND_TABLE_KEY));
}

avl_table *cmd_alias_table(TamrixEnv_ptr env)
{
  return static_cast<avl_table *>(TamrixEnv_get_value(env, CMD_ALIAS_TABLE_KEY));
}

array_t *cmd_history(TamrixEnv_ptr env)
{
  return static_cast<array_t *>(TamrixEnv_get_value(env, CMD_HISTORY_KEY));
}

void Cmd_Init(TamrixEnv_ptr env)
{
  TamrixEnv_set_value(env, CMD_COMMAND_TABLE_KEY, avl_init_table(cmd_name_compare));
  TamrixEnv_set_value(env, CMD_ALIAS_TABLE_KEY, avl_init_table(cmd_name_compare));
  TamrixEnv_set_value(env, CMD_HISTORY_KEY, array_do_alloc(sizeof(char *), 0));

  // SIGUSR1 asks for the streams to be flushed; the handler only raises a
  // flag, the dispatcher does the flushing.
  std::signal(SIGUSR1, flush_buffers_handler);

  rl_readline_name = "Tamrix";
  rl_attempted_completion_function = command_completion;
  cmd_set_completion_env(env);

  // The 1 added keeps the stored pointer from being null when the CPU time reads 0; the stored
  // value is therefore one more than the reading.
  TamrixEnv_set_value(env, CMD_START_TIME_KEY,
                      reinterpret_cast<void *>(
                          static_cast<intptr_t>(util_cpu_time() + 1)));
}

// Each object is taken out of the environment before it is freed, so a later lookup cannot reach
// freed memory.
void Cmd_End(TamrixEnv_ptr env)
{
  avl_table *commands =
      static_cast<avl_table *>(TamrixEnv_remove_value(env, CMD_COMMAND_TABLE_KEY));
  // No function is given for the keys: a key is the entry's own name, which CmdCommandFree already
  // releases, and freeing it twice would corrupt the heap.
  if (commands != nullptr) avl_free_table(commands, nullptr, CmdCommandFree);

  avl_table *aliases =
      static_cast<avl_table *>(TamrixEnv_remove_value(env, CMD_ALIAS_TABLE_KEY));
  if (aliases != nullptr) avl_free_table(aliases, nullptr, CmdAliasFree);

  array_t *history = static_cast<array_t *>(TamrixEnv_remove_value(env, CMD_HISTORY_KEY));
  if (history != nullptr) {
    for (int i = 0; i < array_size(history); ++i)
      MMfree(array_fetch(char *, history, i));
    array_free(history);
  }
  // Takes effect only if completion currently points at this environment, so ending one
  // environment leaves completion for another working.
  cmd_clear_completion_env(env);
  TamrixEnv_remove_value(env, CMD_START_TIME_KEY);
  TamrixEnv_remove_value(env, CMD_HISTORY_CHAR_KEY);
}

// The old entry is removed before the new one is built, so name must not be the string held by the
// entry being replaced: it would be freed before it is copied.
void Cmd_CommandAdd(TamrixEnv_ptr env, const char *name, PFI handler,
                    int changes, bool reentrant)
{
  avl_table *table = cmd_command_table(env);
  if (Cmd_CommandRemove(env, name)) {
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    if (opt_verbose_level_gt(opts, 1)) {
      Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
                 "warning: redefining '%s'\n", name);
    }
  }
  CmdCommandEntry *entry = ALLOC(CmdCommandEntry, 1);
  entry->name = util_strsav(name);
  entry->command_fp = handler;
  entry->changes = changes;
  entry->reentrant = reentrant;
  // The key is the entry's own copy of the name, so it lives as long as
  // the entry.
  avl_insert(table, entry->name, entry);
}

// Returns false when there is no table or no such command. On success the entry is freed, so
// pointers obtained earlier from Cmd_CommandGet become invalid; the dispatcher copies what it
// needs before it calls a handler.
bool Cmd_CommandRemove(TamrixEnv_ptr env, const char *name)
{
  avl_table *table = cmd_command_table(env);
  // avl_delete writes the stored key back through this pointer, hence the local variable. That key
  // belongs to the entry and goes with it.
  void *key = const_cast<char *>(name);
  void *value = nullptr;
  if (table == nullptr || !avl_delete(table, &key, &value)) return false;
  CmdCommandFree(value);
  return true;
}

// The table keeps ownership: the result is valid until the command is removed or redefined, or
// Cmd_End runs.
CmdCommandEntry *Cmd_CommandGet(TamrixEnv_ptr env, const char *name)
{
  avl_table *table = cmd_command_table(env);
  void *value = nullptr;
  if (table == nullptr || !avl_lookup(table, const_cast<char *>(name), &value))
    return nullptr;
  return static_cast<CmdCommandEntry *>(value);
}

bool Cmd_CommandDefined(TamrixEnv_ptr env, const char *name)
{
  return Cmd_CommandGet(env, name) != nullptr;
}

// The copy has its own name string, so it outlives the original and is released separately with
// CmdCommandFree.
CmdCommandEntry *CmdCommandCopy(CmdCommandEntry *entry)
{
  CmdCommandEntry *copy = ALLOC(CmdCommandEntry, 1);
  copy->name = util_strsav(entry->name);
  copy->command_fp = entry->command_fp;
  copy->changes = entry->changes;
  copy->reentrant = entry->reentrant;
  return copy;
}

void CmdCommandFree(void *value)
{
  CmdCommandEntry *entry = static_cast<CmdCommandEntry *>(value);
  if (entry == nullptr) return;
  MMfree(entry->name);
  MMfree(entry);
}

void CmdAliasFree(void *value)
{
  CmdAliasEntry *entry = static_cast<CmdAliasEntry *>(value);
  if (entry == nullptr) return;
  CmdFreeArgv(entry->argc, entry->argv);
  MMfree(entry->name);
  MMfree(entry);
}

// Only the first argc slots are visited; the closing null that the dispatcher's make_argv adds
// lies beyond them.
void CmdFreeArgv(int argc, char **argv)
{
  if (argv == nullptr) return;
  for (int i = 0; i < argc; ++i) MMfree(argv[i]);
  MMfree(argv);
}

FILE *Cmd_get_history_file(void) { return history_file; }
// Replacing the file does not close the previous one.
void Cmd_set_history_file(FILE *file) { history_file = file; }

void cmd_flush_if_asked(TamrixEnv_ptr env)
{
  if (sigusr1_pending == 0) return;
  // Cleared before the flush: a signal arriving meanwhile raises the flag again and is served at
  // the next poll, whereas clearing afterwards would lose it.
  sigusr1_pending = 0;
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  // With no stream manager the request is dropped, not kept for later, as the flag is already
  // down.
  if (streams == nullptr) return;
  std::fflush(StreamMgr_get_error_stream(streams));
  std::fflush(StreamMgr_get_output_stream(streams));
}
