// The provisional read_model command over Parser_read_model, until the
// model-building commands take its place.
#include "core/parser/parser.h"

#include "core/cinit/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

// Returns 1 so that a caller can return the call itself as the command's failing status.
static int UsageReadModel(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "usage: read_model [-h] [-i <file>]\n");
  StreamMgr_print_error(streams, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(streams, "   -i <file> \tReads the model from the specified <file>.\n");
  return 1;
}

static int CommandReadModel(TamrixEnv_ptr env, int argc, char **argv)
{
  // Stays null without -i, which makes Parser_read_model read standard input.
  const char *filename = nullptr;
  // The option scan keeps its position in globals, so a previous command's scan would otherwise
  // carry over into this one.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:")) != EOF) {
    switch (c) {
      case 'i':
        // With repeated -i the last file wins.
        filename = util_optarg;
        break;
      // -h has no case of its own and lands here with the unknown options, so it also yields
      // status 1.
      default:
        return UsageReadModel(env);
    }
  }
  // Leftover words are refused: "read_model m.smv" has argc 2 but the scan stops at index 1.
  if (argc != util_optind) return UsageReadModel(env);
  return Parser_read_model(env, filename);
}

void parser_register_commands(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "read_model", CommandReadModel, 0, false);
}
