// The contract add-on's shell commands that need no command state: the
// specification summary and the symbol-table self-test.
#include "addons/kesto/kestoCmd.h"

#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoInt.h"
#include "addons/kesto/parser/kestoParser.h"
#include "core/cmd/cmd.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/utils/utils.h"

int kesto_cmd_kesto_print_info(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr s = kesto_streams(env);
  const char *file = nullptr;
  // Option parsing keeps its position between calls, so it is reset before a new command line is
  // read.
  util_getopt_reset();
  int ch;
  while ((ch = util_getopt(argc, argv, "hi:")) != EOF) {
    if (ch == 'i') {
      file = util_optarg;
      continue;
    }
    // Reached for -h as well as for an unknown option; both return 1.
    StreamMgr_print_error(s, "usage: kesto_print_info\n");
    StreamMgr_print_error(s, "   -h Print the command usage\n");
    return 1;
  }
  if (file == nullptr) {
    StreamMgr_print_error(s, "Error: it is mandatory to have option -i\n");
    return 1;
  }
  int result = 1;
  KestoSpec_ptr spec = nullptr;
  // An error raised while reading or compiling comes back here as false. The variable spec lives
  // outside the protected body, so a half-compiled specification is still destroyed afterwards.
  const bool done = ErrorMgr_protect(kesto_errmgr_of(env), [&] {
    result = KestoParser_ReadKZSFromFile(env, file, false);
    if (result != 0) return;
    spec = KestoSpec_create(env);
    Kesto_compile(spec, kesto_parsed);
    KestoSpec_normalize(spec);
    Kesto_print_info(spec);
  });
  KestoSpec_destroy(spec);
  // After a good parse result is 0, yet a failure in compiling leaves done false, and the command
  // returns 1.
  return done ? result : 1;
}

// Declares and removes one variable, then tears down in reverse order. No result is compared.
int kesto_cmd_test(TamrixEnv_ptr env, int argc, char **argv)
{
  (void)argc;
  (void)argv;
  SymbTable_ptr st = SymbTable_create(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "any name", SYMB_LAYER_POS_BOTTOM);
  node_ptr name = kesto_find(env, DOT, nullptr, kesto_atom(env, "a var"));
  SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  SymbLayer_remove_var(layer, name);
  SymbTable_remove_layer(st, layer);
  SymbTable_destroy(st);
  return 0;
}
