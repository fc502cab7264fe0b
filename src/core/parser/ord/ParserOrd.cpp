// The variable-ordering reader: runs the ordering scanner and grammar on a
// stream or a text and collects the names in file order.
#include "core/parser/ord/ParserOrd.h"

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/parser/ord/ParserOrd_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

// Reads variable names from a stream or a text into an ordered list of shared nodes that the
// reader object owns. Each parse runs inside a scope object that sets up the module-wide state and
// clears it on the way out. Names gather in a pending vector during the grammar run and are moved
// to the list only when it returns 0, so a parse with a syntax error contributes none. Because the
// current reader, the pending names and the shown input name are shared by all readers, parses
// must not overlap.
typedef struct ParserOrd_TAG {
  INHERITS_FROM(EnvObject);
  NodeList_ptr vars_list;
} ParserOrd;

static ParserOrd_ptr global_parser = nullptr;
static std::vector<node_ptr> pending;
// The name shown in syntax-error reports ("stdin" when none is known).
static std::string input_name = "stdin";

// Called through the finalize hook by Object_destroy. The memory of self goes last, since the list
// and the base part are reached through it.
static void parser_ord_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  ParserOrd_ptr self = PARSER_ORD(object);
  NodeList_destroy(self->vars_list);
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

ParserOrd_ptr ParserOrd_create(TamrixEnv_ptr env)
{
  ParserOrd_ptr self = ALLOC(ParserOrd, 1);
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = parser_ord_finalize;
  self->vars_list = NodeList_create();
  return self;
}

void ParserOrd_destroy(ParserOrd_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

void ParserOrd_reset(ParserOrd_ptr self)
{
  // Only the list is replaced; the base object and its environment stay as they are. A list
  // pointer obtained before the reset must not be used afterwards.
  NodeList_destroy(self->vars_list);
  self->vars_list = NodeList_create();
}

NodeList_ptr ParserOrd_get_vars_list(const ParserOrd_ptr self)
{
  return self->vars_list;
}

namespace {

// Ends a parse on every path, the error manager's unwinding included.
struct ParseScope {
  explicit ParseScope(ParserOrd_ptr parser)
  {
    parser_ord_set_global_parser(parser);
    // These two variables live outside the reader and keep their value between parses, so each
    // parse has to start them afresh.
    parser_ord_lineno = 1;
    _is_main_var = 1;
    pending.clear();
  }
  ~ParseScope()
  {
    parser_ord_scan_done();
    pending.clear();
    parser_ord_reset_global_parser();
    // Put back so that a later parse from a string, which sets no name, does not report the file
    // of an earlier one.
    input_name = "stdin";
  }
};

// The file a stream reads, when the system can tell.
std::string stream_name(FILE *f)
{
  char link[64];
  // The link for descriptor 3 is /proc/self/fd/3, and its target is the path of the open file.
  snprintf(link, sizeof(link), "/proc/self/fd/%d", fileno(f));
  char target[PATH_MAX];
  // readlink writes no terminating NUL, so the returned length n is what bounds the string built
  // below.
  const ssize_t n = readlink(link, target, sizeof(target) - 1);
  // A failed call gives -1. A pipe has a target such as pipe:[123], which is no path because it
  // lacks the leading slash. Both cases fall back to stdin.
  if (n <= 0 || target[0] != '/') return "stdin";
  return std::string(target, (size_t)n);
}

}  // namespace

void ParserOrd_parse_from_file(ParserOrd_ptr self, FILE *f)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  if (f == nullptr) {
    f = StreamMgr_get_input_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
  }
  // Must come before the name is set, as the scope's end resets it, and must outlive
  // parser_ord_pending_file, which files into the current reader.
  ParseScope scope(self);
  input_name = stream_name(f);
  parser_ord_scan_stream(f);
  // Outside batch mode parser_ord_error returns to the grammar, so failure shows only in this
  // result. The pending names are then dropped when the scope ends.
  if (parser_ord_parse() == 0) parser_ord_pending_file();
}

void ParserOrd_parse_from_string(ParserOrd_ptr self, const char *str)
{
  ParseScope scope(self);
  parser_ord_scan_string(str);
  if (parser_ord_parse() == 0) parser_ord_pending_file();
}

// ---- Module-wide state and node builders ------------------------------------

void parser_ord_set_global_parser(ParserOrd_ptr parser) { global_parser = parser; }
void parser_ord_reset_global_parser(void) { global_parser = nullptr; }
ParserOrd_ptr parser_ord_get_global_parser(void) { return global_parser; }

static NodeMgr_ptr ord_nodemgr(ParserOrd_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

node_ptr parser_ord_mk_atom(ParserOrd_ptr self, const char *name)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  return NodeMgr_find_node(ord_nodemgr(self), ATOM,
                           (node_ptr)UStringMgr_find_string(strings, name), nullptr);
}

node_ptr parser_ord_mk_num(ParserOrd_ptr self, int num)
{
  // Sign-extended like the model parser's numbers, so that v[-2] here is
  // the very node of the model's v[-2].
  return NodeMgr_find_node(ord_nodemgr(self), NUMBER, NODE_FROM_INT(num), nullptr);
}

node_ptr parser_ord_mk_dot(ParserOrd_ptr self, node_ptr left, node_ptr right)
{
  return NodeMgr_find_node(ord_nodemgr(self), DOT, left, right);
}

node_ptr parser_ord_mk_array(ParserOrd_ptr self, node_ptr name, node_ptr index)
{
  return NodeMgr_find_node(ord_nodemgr(self), ARRAY, name, index);
}

node_ptr parser_ord_mk_bit(ParserOrd_ptr self, node_ptr name, int bit)
{
  // The bit number is stored directly in the right-hand field, whereas parser_ord_mk_array takes
  // an index that is a node itself.
  return NodeMgr_find_node(ord_nodemgr(self), BIT, name, NODE_FROM_INT(bit));
}

void parser_ord_add_var(ParserOrd_ptr self, node_ptr name)
{
  // Names come in last first, so the last occurrence keeps its place: v, w, v gives the list w, v
  // with one warning.
  if (NodeList_belongs_to(self->vars_list, name)) {
    TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
    ErrorMgr_warning_var_appear_twice_in_order_file(
        ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), name);
    return;
  }
  NodeList_prepend(self->vars_list, name);
}

void parser_ord_pending_push(node_ptr name) { pending.push_back(name); }

void parser_ord_pending_file(void)
{
  // Backward walk plus prepending gives file order: pending v, w files w and then v, and the list
  // reads v, w.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    parser_ord_add_var(global_parser, *it);
  }
  pending.clear();
}

void parser_ord_error(const char *msg)
{
  // Asking also clears the mark, so one scanner error silences exactly one report here.
  if (parser_ord_take_scan_reported()) return;  // the scanner reported it
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(global_parser));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  StreamMgr_print_error(streams, "\n");
  StreamMgr_print_error(streams, "file %s: ", input_name.c_str());
  StreamMgr_print_error(streams, "line %d: ", parser_ord_lineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", parser_ord_current_text(), msg);
  // In batch mode the exit unwinds through ParseScope, which cleans up. Otherwise control goes
  // back to the grammar.
  if (opt_batch(opts)) {
    ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    StreamMgr_print_error(streams, "\n");
    ErrorMgr_print_io_atom_stack(errmgr);
    ErrorMgr_tamrix_exit(errmgr, 1);
  }
}
