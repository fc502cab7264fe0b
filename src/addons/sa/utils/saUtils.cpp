// Small services of the safety-assessment add-on.
#include "addons/sa/utils/saUtils.h"

#include <libxml/parser.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/OrdGroups.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/compile/compile.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

std::string sa_print_node(TamrixEnv_ptr env, node_ptr n)
{
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  char *s = sprint_node(printer, n);
  // A null result from the printer becomes an empty string, since a std::string cannot be built
  // from a null pointer. The buffer is released here, after its text was copied.
  std::string r = s != nullptr ? s : "";
  free(s);
  return r;
}

void my_sprint_node(TamrixEnv_ptr env, std::string &text, size_t limit, node_ptr n)
{
  const std::string s = sa_print_node(env, n);
  // The limit counts a closing terminator. With limit 10 and 7 characters in text, 10 - 1 - 7 = 2
  // more fit. This test also keeps the unsigned subtraction below from wrapping, for limit 0 too.
  if (text.size() + 1 >= limit) return;
  text += s.substr(0, limit - 1 - text.size());
}

// Not one to one: a.b and a_b both become a_b.
std::string string_replace_dot(const std::string &text)
{
  std::string r = text;
  for (char &c : r)
    if (c == '.') c = '_';
  return r;
}

node_ptr mk_true(NodeMgr_ptr nodes) { return NodeMgr_find_node(nodes, TRUE, nullptr, nullptr); }
node_ptr mk_false(NodeMgr_ptr nodes) { return NodeMgr_find_node(nodes, FALSE, nullptr, nullptr); }
// Unlike mk_and and mk_or, this folds nothing: mk_not of TRUE stays a NOT node, which a
// surrounding mk_and does not see as a constant.
node_ptr mk_not(NodeMgr_ptr nodes, node_ptr x) { return NodeMgr_find_node(nodes, NOT, x, nullptr); }
node_ptr mk_eq(NodeMgr_ptr nodes, node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, EQUAL, a, b); }

node_ptr mk_and(NodeMgr_ptr nodes, node_ptr a, node_ptr b)
{
  // Reads the types of both operands, so neither may be null. Only constants are folded; equal or
  // opposite operands still give an AND node.
  if (node_get_type(a) == FALSE || node_get_type(b) == FALSE) return mk_false(nodes);
  if (node_get_type(a) == TRUE) return b;
  if (node_get_type(b) == TRUE) return a;
  return NodeMgr_find_node(nodes, AND, a, b);
}

node_ptr mk_or(NodeMgr_ptr nodes, node_ptr a, node_ptr b)
{
  if (node_get_type(a) == TRUE || node_get_type(b) == TRUE) return mk_true(nodes);
  if (node_get_type(a) == FALSE) return b;
  if (node_get_type(b) == FALSE) return a;
  return NodeMgr_find_node(nodes, OR, a, b);
}

node_ptr get_var_from_string(TamrixEnv_ptr env, const char *name)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr id = nullptr;
  std::string part;
  std::istringstream in(name);
  // An empty name never enters the loop and gives null, which get_define_body_string tests for.
  // Only dots split, so an index such as a[1] stays inside one atom.
  while (std::getline(in, part, '.'))
    id = NodeMgr_find_node(nodes, DOT, id, sym_intern(env, part.c_str()));
  return id;
}

std::string get_define_body_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *name)
{
  node_ptr id = get_var_from_string(env, name);
  if (id == nullptr || !SymbTable_is_symbol_define(st, id)) return "";
  return sa_print_node(env, SymbTable_get_define_body(st, id));
}

xmlParserCtxtPtr SA_Utils_parser_create(void *user, SaStartElementFn start, SaEndElementFn end, SaCharactersFn chars)
{
  // Zeroed memory leaves the other callbacks null, so libxml2 skips those events, and leaves the
  // record unmarked as SAX2, so elements arrive through the plain startElement and endElement.
  xmlSAXHandler *sax = static_cast<xmlSAXHandler *>(calloc(1, sizeof(xmlSAXHandler)));
  sax->startElement = reinterpret_cast<startElementSAXFunc>(start);
  sax->endElement = reinterpret_cast<endElementSAXFunc>(end);
  sax->characters = reinterpret_cast<charactersSAXFunc>(chars);
  // No input is given yet; the caller pushes chunks later, and user is handed to each handler.
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(sax, user, nullptr, 0, nullptr);
  // The context keeps its own copy of the handler record.
  free(sax);
  if (ctxt == nullptr) return nullptr;
  // Task files are local data: no network, no external entities.
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
  return ctxt;
}

void SA_Utils_parser_free(xmlParserCtxtPtr ctxt)
{
  if (ctxt == nullptr) return;
  xmlFreeParserCtxt(ctxt);
}

void sa_commit_bdd_layer_last(BddEnc_ptr enc, const char *layer_name)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  if (layer != nullptr) {
    OrdGroups_ptr groups = BddEnc_get_ord_groups(enc);
    // The group is created at the first Boolean variable, so a layer without one adds no empty
    // group. All its Boolean variables share that group.
    int last = -1;
    SymbLayerIterator iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
      if (!SymbTable_is_symbol_bool_var(st, v)) continue;
      if (last < 0) last = OrdGroups_create_group(groups);
      OrdGroups_add_variable(groups, v, last);
    }
  }
  // Runs after the grouping, because the commit takes the variables' positions from the groups.
  BaseEnc_commit_layer(BASE_ENC(enc), layer_name);
}
