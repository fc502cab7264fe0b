// Command-name completion for the line editor: at the start of a line the
// registered command names are offered in ascending order.
#include "core/cmd/cmd.h"

#include <cstdlib>
#include <cstring>

#include <readline/readline.h>

#include "core/cmd/cmdInt.h"

namespace {
// The line editor's hooks carry no user data: the environment whose
// commands are offered is the one that last read a line or started.
TamrixEnv_ptr completion_env = nullptr;
}  // namespace

void cmd_set_completion_env(TamrixEnv_ptr env) { completion_env = env; }

void cmd_clear_completion_env(TamrixEnv_ptr env)
{
  if (completion_env == env) completion_env = nullptr;
}

char **command_completion(const char *text, int start, int end)
{
  (void)end;
  if (start != 0) return nullptr;  // the editor completes file names
  return rl_completion_matches(text, command_completion_generator);
}

char *command_completion_generator(const char *text, int state)
{
  static int next_index = 0;
  if (state == 0) next_index = 0;
  if (completion_env == nullptr) return nullptr;
  avl_table *table = cmd_command_table(completion_env);
  if (table == nullptr) return nullptr;

  const size_t len = std::strlen(text);
  avl_generator *gen = avl_init_gen(table, AVL_FORWARD);
  void *key = nullptr;
  void *value = nullptr;
  char *match = nullptr;
  for (int i = 0; match == nullptr && avl_gen(gen, &key, &value); ++i) {
    if (i < next_index) continue;
    next_index = i + 1;
    const char *name = static_cast<const char *>(key);
    // The editor frees its candidates with free.
    if (std::strncmp(name, text, len) == 0) match = strdup(name);
  }
  avl_free_gen(gen);
  return match;
}
