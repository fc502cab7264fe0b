// read_model: the first stage of a model, refused once a model is read.
#include "shell/parser/parserCmd.h"

#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/opt/opt.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Reads a model either from the file named by -i or from the input file held in the options. The
// command line is checked first, then that no model has been read yet, then that there is an input
// to read, and only then does the parser run. A refusal gives 1, otherwise the parser's result is
// returned.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

int UsageReadModel(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: read_model [-h] [-i <file>]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -i <file> \tReads the model from the specified <file>.\n");
  return 1;
}

}  // namespace

int CommandReadModel(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string file;
  bool have_file = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:")) != EOF) {
    // Catches -h, an unknown switch and a second -i alike.
    if (c != 'i' || have_file) return UsageReadModel(env);
    file = util_optarg;
    have_file = true;
  }
  if (argc != util_optind) return UsageReadModel(env);

  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  StreamMgr_ptr s = streams_of(env);
  if (cmp_struct_get_read_model(cmps)) {
    const char *input = get_input_file(opts);
    // The name can be null here, and passing null to "%s" is undefined, so a fixed text replaces
    // it.
    StreamMgr_print_error(s, "A model appears to be already read from file: %s.\n",
                          input != nullptr ? input : "(null)");
    return 1;
  }
  // In batch mode a missing input file is let through to the parser.
  if (!have_file && get_input_file(opts) == nullptr && !opt_batch(opts)) {
    StreamMgr_print_error(s, "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  // Null tells the parser that no -i was given.
  return Parser_read_model(env, have_file ? file.c_str() : nullptr);
}

void Parser_Cmd_init(TamrixEnv_ptr env) { Cmd_CommandAdd(env, "read_model", CommandReadModel, 0, true); }
