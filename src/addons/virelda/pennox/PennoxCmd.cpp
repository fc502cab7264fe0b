// The Pennox checks (consistency, possibility, assertion: satisfiability of
// constraint sets in bounded worlds of growing size), the syntax check, the
// shell commands and the package start and stop.
#include "addons/virelda/pennox/pennoxInt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/pennox/pennoxNodes.h"
#include "core/cmd/cmd.h"
#include "core/node/MasterNodeWalker.h"
#include "core/node/NodeWalker.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return (Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }

void log_at1(TamrixEnv_ptr env, const char *text)
{
  if (opt_verbose_level_gt(opts_of(env), 0)) Logger_log(logger_of(env), "%s", text);
}

struct HreltlOwner {
  Hreltl_ptr h;
  ~HreltlOwner()
  {
    if (h != nullptr) Hreltl_destroy(h);
  }
};

struct PennoxOwner {
  Pennox_ptr p = nullptr;
  ~PennoxOwner()
  {
    if (p != nullptr) Pennox_destroy(p);
  }
  void reset(Pennox_ptr q)
  {
    if (p != nullptr) Pennox_destroy(p);
    p = q;
  }
};

struct FileOwner {
  FILE *f = nullptr;
  ~FileOwner()
  {
    if (f != nullptr) std::fclose(f);
  }
};

node_ptr number(TamrixEnv_ptr env, int v) { return NodeMgr_find_node(nodes_of(env), NUMBER, NODE_FROM_INT(v), nullptr); }

Pennox_ptr parse_and_compile(TamrixEnv_ptr env, FILE *in)
{
  if (Pennox_parse(env, in != nullptr ? in : stdin, false) != 0) ErrorMgr_rpterr(errors_of(env), "Error in parsing");
  return Pennox_compile(env, Pennox_parsed_tree());
}

node_ptr checked_id(TamrixEnv_ptr env, Pennox_ptr s, int id)
{
  node_ptr n = number(env, id);
  if (Pennox_get_constraint_from_id(s, n) == nullptr)
    ErrorMgr_rpterr(errors_of(env), "Constraint id not valid: %d", id);
  return n;
}

// The identifiers of an option, the last named first.
std::vector<int> id_list(TamrixEnv_ptr env, const char *text)
{
  std::vector<int> ids = pennox_ids_from_text(env, text);
  return std::vector<int>(ids.rbegin(), ids.rend());
}

// The list of -p identifiers in front of the -r ones, each checked.
node_ptr combined_ids(TamrixEnv_ptr env, Pennox_ptr s, const std::vector<int> &reqs, const std::vector<int> &scen)
{
  NodeMgr_ptr nm = nodes_of(env);
  std::vector<node_ptr> all;
  for (int id : reqs) all.push_back(checked_id(env, s, id));
  std::vector<node_ptr> front;
  for (int id : scen) front.push_back(checked_id(env, s, id));
  node_ptr list = nullptr;
  for (auto it = all.rbegin(); it != all.rend(); ++it) list = NodeMgr_cons(nm, *it, list);
  for (node_ptr id : front) list = NodeMgr_cons(nm, id, list);
  return list;
}

const char *const kIdLines =
    "\t\t Identifiers are separated by comma ',' or colon ':'.\n\t\t Ranges are allowed where lower and upper "
    "bounds are separated\n\t\t by dash '-'. For example \"1:3-6:8\" for 1,3,4,5,6,8\n";
const char *const kCommonLines =
    "   -h Prints the command usage\n   -i <file> input file\n   -k <int> bound on length of path\n"
    "   -b <int> bound on number of obejcts\n";

int UsagePennoxCheckConsistency(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: pennox_check_consistency [-h] [-i <file>] [-k <int>] [-b <int>] [-r <string>]\n");
  StreamMgr_print_error(s, "%s", kCommonLines);
  StreamMgr_print_error(s, "   -r <string> A subset of constraints selected by their indentifiers.\n\t\t A subset of "
                           "constraints selected by their indentifiers.\n");
  StreamMgr_print_error(s, "%s", kIdLines);
  return 1;
}

int UsagePennoxCheckPossibility(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: pennox_check_possibility [-h] [-i <file>] [-k <int>] [-b <int>] [-r <string>] -p "
                           "<string>\n");
  StreamMgr_print_error(s, "%s", kCommonLines);
  StreamMgr_print_error(s, "   -r <string> A subset of constraints considered as requirements.\n\t\t The subset is "
                           "specified with list of indentifiers.\n");
  StreamMgr_print_error(s, "%s", kIdLines);
  StreamMgr_print_error(s, "   -p <string> A subset of constraints considered as possible scenario.\t\t The subset "
                           "is specified with list of indentifiers.\n");
  StreamMgr_print_error(s, "%s", kIdLines);
  return 1;
}

int UsagePennoxCheckAssertion(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: pennox_check_assertion [-h] -i <file> [-o <file>] [-v <int>] [-k <int>] [-1]\n");
  StreamMgr_print_error(s, "%s", kCommonLines);
  StreamMgr_print_error(s, "   -r <string> A subset of constraints selected by their indentifiers.\n");
  StreamMgr_print_error(s, "%s", kIdLines);
  StreamMgr_print_error(s, "   -p <string> A subset of constraints considered as scenario.\t\t The subset is "
                           "specified with list of indentifiers.\n");
  StreamMgr_print_error(s, "%s", kIdLines);
  StreamMgr_print_error(s, "   -a <int> An assertion to be verify.\t\t The assertion is specified with an "
                           "indentifier.\n");
  return 1;
}

int UsagePennoxCheckSyntax(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: pennox_check_syntax [-h] [-i <file>] [-p <string>] [-c]\n");
  StreamMgr_print_error(s, "%s", kCommonLines);
  return 1;
}

bool parse_decimal(TamrixEnv_ptr env, const char *text, int *out)
{
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno == ERANGE || v > INT_MAX || v < INT_MIN) {
    StreamMgr_print_error(streams_of(env), "Error: string \"%s\" is not valid. An integer was expected.\n", text);
    return false;
  }
  *out = (int)v;
  return true;
}

int open_input(TamrixEnv_ptr env, FileOwner &file, const char *name)
{
  file.f = std::fopen(name, "r");
  if (file.f != nullptr) return 0;
  const int err = errno;
  StreamMgr_print_error(streams_of(env), "opening %s\n", name);
  StreamMgr_print_error(streams_of(env), "open input failed: %s\n", std::strerror(err));
  return 1;
}

// While a command reads and checks a Pennox file, located errors name that
// file (none: standard input or a string), not the model read before, and
// no line of that model; both come back afterwards. (The compiled nodes
// keep no lines: the reader's own syntax errors give them.)
struct ErrorPlace {
  OptsHandler_ptr opts;
  bool had;
  std::string saved;
  int line;
  ErrorPlace(TamrixEnv_ptr env, const char *file)
      : opts(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER))), had(get_input_file(opts) != nullptr),
        saved(had ? get_input_file(opts) : ""), line(tamrix_yylineno)
  {
    if (file != nullptr) (void)set_input_file(opts, file);
    else (void)reset_input_file(opts);
    tamrix_yylineno = 0;
  }
  ~ErrorPlace()
  {
    if (had) (void)set_input_file(opts, saved.c_str());
    else (void)reset_input_file(opts);
    tamrix_yylineno = line;
  }
  ErrorPlace(const ErrorPlace &) = delete;
  ErrorPlace &operator=(const ErrorPlace &) = delete;
};

enum Kind { CONSISTENCY, POSSIBILITY, ASSERTION };

void print_verdict(TamrixEnv_ptr env, Kind kind, Pennox_ptr s)
{
  static const char *const texts[3][3] = {
      {"\nThe Pennox specification is consistent\n", "\nThe Pennox specification is not consistent\n",
       "\nThe Pennox specification is not consistent within given bounds\n"},
      {"\nThe Pennox specification allows the possibility\n",
       "\nThe Pennox specification does not allow the possibility\n",
       "\nThe Pennox specification does not allow the possibility within given bounds\n"},
      {"\nThe Pennox specification does not satisfy the assertion\n",
       "\nThe Pennox specification satisfies the assertion\n",
       "\nThe Pennox specification satisfies the assertion within given bounds\n"}};
  const int col = Pennox_is_sat(s) ? 0 : Pennox_is_unsat(s) ? 1 : 2;
  StreamMgr_print_output(streams_of(env), "%s", texts[kind][col]);
}

// The three checking commands share their options and their error context.
int pennox_check_command(TamrixEnv_ptr env, int argc, char **argv, Kind kind)
{
  static const char *const switches[] = {"hi:k:b:r:", "hi:k:b:r:p:", "hi:k:b:r:p:a:"};
  int (*const usage)(TamrixEnv_ptr) = kind == CONSISTENCY   ? UsagePennoxCheckConsistency
                                      : kind == POSSIBILITY ? UsagePennoxCheckPossibility
                                                            : UsagePennoxCheckAssertion;
  FileOwner file;
  std::string file_name;
  int k = 10, b = 10, assertion = 0;
  bool have_a = false, have_p = false, have_r = false;
  std::string r_text, p_text;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, switches[kind])) != EOF) {
    switch (c) {
      case 'i':
        if (file.f != nullptr) return usage(env);
        if (open_input(env, file, util_optarg) != 0) return 1;
        file_name = util_optarg;
        break;
      case 'k':
        if (!parse_decimal(env, util_optarg, &k)) return 1;
        break;
      case 'b':
        if (!parse_decimal(env, util_optarg, &b)) return 1;
        break;
      case 'r': have_r = true; r_text = util_optarg; break;
      case 'p': have_p = true; p_text = util_optarg; break;
      case 'a':
        if (!parse_decimal(env, util_optarg, &assertion)) return 1;
        have_a = true;
        break;
      default: return usage(env);
    }
  }
  if (util_optind != argc) return usage(env);
  ErrorMgr_ptr em = errors_of(env);
  ErrorPlace place(env, file.f != nullptr ? file_name.c_str() : nullptr);
  PennoxOwner spec;
  int rc = 0;
  const bool ok = ErrorMgr_protect(em, [&] {
    if (k < 1) ErrorMgr_rpterr(em, "The bound specified with <int>-k<int> should be greater than 0");
    if (b < 0) ErrorMgr_rpterr(em, "The bound specified with <int>-b<int> must not be negative");
    std::vector<int> reqs, scen;
    if (kind != CONSISTENCY) {
      if (have_r) reqs = id_list(env, r_text.c_str());
      if (have_p) scen = id_list(env, p_text.c_str());
      if (kind == POSSIBILITY && !have_p) ErrorMgr_rpterr(em, "Some scenario constraints must be specified");
      if (kind == ASSERTION && !have_a) ErrorMgr_rpterr(em, "Some assertion constraint must be specified");
    }
    if (kind == ASSERTION) {
      spec.reset(Pennox_check_assertion(env, file.f, k, b, reqs, scen, assertion));
      if (spec.p != nullptr) Pennox_print_assertion_result(env, spec.p);
      else rc = 1;
      return;
    }
    spec.reset(parse_and_compile(env, file.f));
    if (kind == CONSISTENCY) {
      if (have_r) spec.reset(Pennox_select_constraints(spec.p, r_text.c_str()));
    }
    else Pennox_set_constraint_id(spec.p, combined_ids(env, spec.p, reqs, scen));
    rc = Pennox_check_satisfiability(env, spec.p, k, b);
    if (rc == 0) print_verdict(env, kind, spec.p);
  });
  return ok ? rc : 1;
}

int CommandPennoxCheckConsistency(TamrixEnv_ptr env, int argc, char **argv)
{
  return pennox_check_command(env, argc, argv, CONSISTENCY);
}
int CommandPennoxCheckPossibility(TamrixEnv_ptr env, int argc, char **argv)
{
  return pennox_check_command(env, argc, argv, POSSIBILITY);
}
int CommandPennoxCheckAssertion(TamrixEnv_ptr env, int argc, char **argv)
{
  return pennox_check_command(env, argc, argv, ASSERTION);
}

int CommandPennoxCheckSyntax(TamrixEnv_ptr env, int argc, char **argv)
{
  FileOwner file;
  std::string text, file_name;
  bool have_text = false, formula = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:p:c")) != EOF) {
    switch (c) {
      case 'i':
        if (file.f != nullptr || have_text) return UsagePennoxCheckSyntax(env);
        if (open_input(env, file, util_optarg) != 0) return 1;
        file_name = util_optarg;
        break;
      case 'p':
        if (have_text) return UsagePennoxCheckSyntax(env);
        have_text = true;
        text = util_optarg;
        break;
      case 'c': formula = true; break;
      default: return UsagePennoxCheckSyntax(env);
    }
  }
  if (util_optind != argc) return UsagePennoxCheckSyntax(env);
  ErrorPlace place(env, file.f != nullptr ? file_name.c_str() : nullptr);
  int result = 1;
  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    if (file.f != nullptr) result = Pennox_parse(env, file.f, formula);
    else if (have_text) result = Pennox_parse_from_string(env, text.c_str(), formula);
    else result = Pennox_parse(env, stdin, formula);
  });
  if (!ok) return 1;
  if (result == 0) StreamMgr_print_output(streams_of(env), "Syntax OK\n");
  return result;
}

const char *const kNormalizer = "PENNOX Normalizer";
const char *const kPrinter = "PENNOX Printer";
const char *const kCommands[] = {"pennox_check_consistency", "pennox_check_possibility", "pennox_check_assertion",
                                 "pennox_check_syntax"};

}  // namespace

int Pennox_check_satisfiability(TamrixEnv_ptr env, Pennox_ptr s, int k, int b)
{
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = opts_of(env);
  for (int n = Pennox_compute_min_extra_objects(s); !Pennox_is_sat(s) && !Pennox_is_unsat(s) && n <= b; ++n) {
    StreamMgr_print_output(streams, "Considering number of extra objects = %d\n", n);
    StreamMgr_print_output(streams, "Considering bound for paths length = %d\n", k);
    bool exhaustive = false;
    // Each world's specification is released after its check.
    HreltlOwner h{Pennox_instantiate(env, s, n, &exhaustive)};
    if (opt_verbose_level_gt(opts, 1)) {
      Logger_log(logger_of(env), "\nHreltl instantiation of the pennox spec:\n");
      Hreltl_print(h.h, Logger_get_stream(logger_of(env)));
    }
    set_bmc_pb_length(opts, k);
    // A check that could not run decides nothing: the search stops there
    // instead of reading it as "no world of this size".
    if (hreltl_check_satisfiability(env, h.h, false, false, HRELTL_ALG_BMC, nullptr, false) != 0) return 1;
    const HreltlStatus st = Hreltl_get_status(h.h);
    if (st == HRELTL_STATUS_SAT || st == HRELTL_STATUS_VALID) {
      Pennox_set_sat(s);
      if (opt_verbose_level_gt(opts, 1)) Logger_log(logger_of(env), "\nThe instantiation is satisfiable :\n");
    }
    else {
      if (opt_verbose_level_gt(opts, 1)) Logger_log(logger_of(env), "\nThe instantiation is unsatisfiable :\n");
      if (exhaustive) Pennox_set_unsat(s);
    }
    if (n == INT_MAX) break;
  }
  return 0;
}

Pennox_ptr Pennox_check_assertion(TamrixEnv_ptr env, FILE *in, int k, int b, const std::vector<int> &reqs,
                                  const std::vector<int> &scenario, int assertion)
{
  Pennox_ptr s = parse_and_compile(env, in);
  try {
    node_ptr ids = combined_ids(env, s, reqs, scenario);
    node_ptr a = checked_id(env, s, assertion);
    Pennox_set_constraint_id(s, ids);
    Pennox_add_constraint(s, ExprMgr_not((ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER),
                                         Pennox_get_constraint_from_id(s, a)));
    if (Pennox_check_satisfiability(env, s, k, b) != 0) {
      Pennox_destroy(s);
      return nullptr;
    }
  }
  catch (...) {
    Pennox_destroy(s);
    throw;
  }
  return s;
}

int Pennox_print_assertion_result(TamrixEnv_ptr env, Pennox_ptr s)
{
  print_verdict(env, ASSERTION, s);
  return 0;
}

void Pennox_Init(TamrixEnv_ptr env)
{
  log_at1(env, "Initializing the Pennox package... \n");
  ErrorMgr_ptr em = errors_of(env);
  // The walkers stay with the masters after a quit: a start on the same
  // masters finds its own walkers there and keeps them.
  const bool done = ErrorMgr_protect(em, [&] {
    MasterNodeWalker_ptr normalizer = MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
    if (MasterNodeWalker_get_walker(normalizer, kNormalizer) == nullptr)
      MasterNodeWalker_register_walker(normalizer, NODE_WALKER(NormalizerPennox_create(env, kNormalizer)));
    MasterNodeWalker_ptr printer = MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
    if (MasterNodeWalker_get_walker(printer, kPrinter) == nullptr)
      MasterNodeWalker_register_walker(printer, NODE_WALKER(PrinterPennox_create(env, kPrinter)));
  });
  if (!done) {
    Pennox_Quit(env);
    ErrorMgr_tamrix_exit(em, 1);
  }
}

void Pennox_Quit(TamrixEnv_ptr env) { log_at1(env, "Quitting the Pennox package... \n"); }

void Pennox_Cmd_init(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, kCommands[0], CommandPennoxCheckConsistency, 0, false);
  Cmd_CommandAdd(env, kCommands[1], CommandPennoxCheckPossibility, 0, false);
  Cmd_CommandAdd(env, kCommands[2], CommandPennoxCheckAssertion, 0, false);
  Cmd_CommandAdd(env, kCommands[3], CommandPennoxCheckSyntax, 0, false);
}

int Pennox_Cmd_quit(TamrixEnv_ptr env)
{
  int result = 1;
  for (const char *name : kCommands) {
    result = Cmd_CommandRemove(env, name) ? 1 : 0;
    if (result == 0) break;
  }
  return result;
}
