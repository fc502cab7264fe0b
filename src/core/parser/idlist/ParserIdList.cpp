// The identifier-list reader: runs the identifier-list scanner and grammar
// on a stream or a text and collects the identifiers in file order.
#include "core/parser/idlist/ParserIdList.h"

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/parser/idlist/ParserIdList_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

// Reads identifiers from a stream or a text into a list of shared nodes that the reader object
// owns. A parse entry point makes its reader the current one, hands the scanner its input and runs
// the grammar; finished identifiers wait in a pending vector until the grammar has ended without
// an error, so a syntax error adds nothing to the list. The current reader, the pending vector and
// the line counter are module-wide, so parses must not overlap. The first two are cleared after
// success and failure alike.
typedef struct ParserIdList_TAG {
  INHERITS_FROM(EnvObject);
  NodeList_ptr id_list;
} ParserIdList;

static ParserIdList_ptr global_parser = nullptr;
static std::vector<node_ptr> pending;

// Reached from ParserIdList_destroy through the finalize hook set at init. The list and the base
// part are released first because both are reached through self, which is freed last.
static void parser_id_list_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  ParserIdList_ptr self = PARSER_ID_LIST(object);
  NodeList_destroy(self->id_list);
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

static void parser_id_list_init(ParserIdList_ptr self, TamrixEnv_ptr env)
{
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = parser_id_list_finalize;
  self->id_list = NodeList_create();
}

ParserIdList_ptr ParserIdList_create(TamrixEnv_ptr env)
{
  ParserIdList_ptr self = ALLOC(ParserIdList, 1);
  parser_id_list_init(self, env);
  return self;
}

void ParserIdList_destroy(ParserIdList_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

void ParserIdList_reset(ParserIdList_ptr self)
{
  // The environment is fetched before the deinit because the init below needs it again. That init
  // also makes a new list, so a list pointer handed out earlier is dead after a reset.
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeList_destroy(self->id_list);
  env_object_deinit(ENV_OBJECT(self));
  parser_id_list_init(self, env);
}

NodeList_ptr ParserIdList_get_id_list(const ParserIdList_ptr self)
{
  return self->id_list;
}

static ErrorMgr_ptr id_list_errmgr(ParserIdList_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

// Runs the grammar in a region of its own; an error there ends the parse
// and is passed on to the caller's region.
static void id_list_parse(ParserIdList_ptr self)
{
  ErrorMgr_ptr errmgr = id_list_errmgr(self);
  bool failed = false;
  ERRMGR_TRY(errmgr) {
    // The grammar reports every error itself and does not return then.
    (void)parser_idlist_parse();
    // Walking backwards while add_id prepends restores file order: pending a, b, c is filed as c,
    // b, a and the list reads a, b, c. Identifiers of a later parse land in front of those already
    // there.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
      parser_id_list_add_id(self, *it);
    }
  }
  ERRMGR_FAIL {
    failed = true;
  }
  // This clean-up runs before the exit below, which leaves the function for good; otherwise the
  // next parse would find stale scanner input, pending nodes and a current reader.
  parser_idlist_scan_done();
  pending.clear();
  parser_idlist_reset_global_parser();
  if (failed) ErrorMgr_tamrix_exit(errmgr, 1);
}

void ParserIdList_parse_from_file(ParserIdList_ptr self, FILE *f)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  if (f == nullptr) {
    f = StreamMgr_get_input_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
  }
  // Set before scanning starts, since parser_idlist_error finds the environment through the
  // current reader.
  parser_idlist_set_global_parser(self);
  parser_idlist_lineno = 1;
  pending.clear();
  parser_idlist_scan_stream(f);
  id_list_parse(self);
}

void ParserIdList_parse_from_string(ParserIdList_ptr self, const char *str)
{
  parser_idlist_set_global_parser(self);
  parser_idlist_lineno = 1;
  pending.clear();
  parser_idlist_scan_string(str);
  id_list_parse(self);
}

// ---- Module-wide state and node builders ------------------------------------

void parser_idlist_set_global_parser(ParserIdList_ptr parser) { global_parser = parser; }
void parser_idlist_reset_global_parser(void) { global_parser = nullptr; }
ParserIdList_ptr parser_idlist_get_global_parser(void) { return global_parser; }

static NodeMgr_ptr id_list_nodemgr(ParserIdList_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

node_ptr parser_id_list_mk_atom(ParserIdList_ptr self, const char *name)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  // The node is looked up rather than newly made, so the same name yields the same node, and
  // add_id can recognise a repeated identifier.
  return NodeMgr_find_node(id_list_nodemgr(self), ATOM,
                           (node_ptr)UStringMgr_find_string(strings, name), nullptr);
}

node_ptr parser_id_list_mk_num(ParserIdList_ptr self, int num)
{
  return NodeMgr_find_node(id_list_nodemgr(self), NUMBER, NODE_FROM_INT(num), nullptr);
}

node_ptr parser_id_list_mk_dot(ParserIdList_ptr self, node_ptr left, node_ptr right)
{
  return NodeMgr_find_node(id_list_nodemgr(self), DOT, left, right);
}

node_ptr parser_id_list_mk_array(ParserIdList_ptr self, node_ptr name, node_ptr index)
{
  return NodeMgr_find_node(id_list_nodemgr(self), ARRAY, name, index);
}

void parser_id_list_add_id(ParserIdList_ptr self, node_ptr id)
{
  // As identifiers arrive last first, the last occurrence stays: a, b, a gives the list b, a and
  // one warning for the first a.
  if (NodeList_belongs_to(self->id_list, id)) {
    ErrorMgr_warning_id_appears_twice_in_idlist_file(id_list_errmgr(self), id);
    return;
  }
  NodeList_prepend(self->id_list, id);
}

void parser_idlist_pending_push(node_ptr id) { pending.push_back(id); }

void parser_idlist_error(const char *msg)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(global_parser));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "\nIn id list file ");
  StreamMgr_print_error(streams, "line %d: ", parser_idlist_lineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", parser_idlist_current_text(), msg);
  // This call must not return: the function is declared noreturn and the grammar has no path for
  // going on after an error.
  ErrorMgr_tamrix_exit(id_list_errmgr(global_parser), 1);
}
