// Prefixes and contexts of dotted instance names. Names are as deep as the
// instance nesting, so their spines are walked in loops.
#include "core/hrc/hrcPrefixUtils.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/object.h"
#include "core/utils/ustring.h"

namespace {

// Nodes whose left child continues a name's spine (the left child of an
// ATOM or a NUMBER is not a node).
bool is_spine_level(node_ptr n)
{
  switch (node_get_type(n)) {
    case DOT: case CONTEXT: case ARRAY: case BIT:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Array and bit levels are passed through: for a.b[3], an ARRAY over DOT(DOT(Nil, a), b), the
// result is DOT(Nil, a).
node_ptr hrc_prefix_utils_get_first_subcontext(node_ptr name)
{
  for (node_ptr n = name; n != nullptr && is_spine_level(n); n = car(n)) {
    if (node_get_type(n) == DOT || node_get_type(n) == CONTEXT) return car(n);
  }
  return nullptr;
}

bool hrc_prefix_utils_is_subprefix(node_ptr prefix, node_ptr name)
{
  if (prefix == nullptr) return true;
  for (node_ptr n = name; n != nullptr; n = car(n)) {
    // Comparison is by address, so both names must be built of shared nodes. It comes before the
    // spine test so that a bare atom at the end of the spine can still match.
    if (n == prefix) return true;
    if (!is_spine_level(n)) break;
  }
  return false;
}

// Example: removing DOT(Nil, a) from a.b.c stores the level of c, finds the context below b, and
// rebuilds DOT(b, c) with b bare. A Nil context matches at the innermost DOT(Nil, a) and leaves
// the bare a there.
node_ptr hrc_prefix_utils_remove_context(NodeMgr_ptr nodemgr, node_ptr name, node_ptr context)
{
  if (name == nullptr) return nullptr;
  std::vector<node_ptr> outer;
  node_ptr n = name;
  node_ptr result = nullptr;
  for (;;) {
    if (n == nullptr || node_get_type(n) != DOT) {
      result = n;  // no level holds the context: the name is rebuilt as it is
      break;
    }
    if (car(n) == context) {
      result = cdr(n);
      break;
    }
    outer.push_back(n);
    n = car(n);
  }
  // The levels were stored outermost first, so they are rebuilt in reverse, from the inside out.
  for (auto it = outer.rbegin(); it != outer.rend(); ++it)
    result = NodeMgr_find_node(nodemgr, DOT, result, cdr(*it));
  return result;
}

// Example: a.b under context m stores the level of b, stops at DOT(Nil, a), makes DOT(m, a) and
// then DOT(DOT(m, a), b), which is m.a.b.
node_ptr hrc_prefix_utils_add_context(NodeMgr_ptr nodemgr, node_ptr context, node_ptr name)
{
  std::vector<node_ptr> outer;
  node_ptr n = name;
  while (n != nullptr && (node_get_type(n) == DOT || node_get_type(n) == CONTEXT) &&
         car(n) != nullptr) {
    outer.push_back(n);
    n = car(n);
  }
  node_ptr result;
  // Reached only when name itself is Nil, as the loop never steps onto a Nil left child; the
  // result is then the context.
  if (n == nullptr) {
    result = context;
  }
  else {
    // A canonical name ends in DOT(Nil, a): a is its innermost component.
    node_ptr component =
        (node_get_type(n) == DOT || node_get_type(n) == CONTEXT) ? cdr(n) : n;
    result = NodeMgr_find_node(nodemgr, DOT, context, NodeMgr_find_atom(nodemgr, component));
  }
  for (auto it = outer.rbegin(); it != outer.rend(); ++it)
    result = NodeMgr_find_node(nodemgr, DOT, result, cdr(*it));
  return result;
}

node_ptr hrc_prefix_utils_flatten_instance_name(HrcNode_ptr node)
{
  return HrcNode_get_flattened_instance_name(node);
}

node_ptr hrc_prefix_utils_assign_module_name(HrcNode_ptr node, node_ptr instance)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(node));
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  NodeMgr_ptr nodemgr = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));

  // The printed text is a heap string, copied and freed here; a null result counts as empty text.
  auto text_of = [&](node_ptr n) {
    char *s = sprint_node(printer, n);
    std::string t = s != nullptr ? s : "";
    std::free(s);
    return t;
  };
  std::string name = text_of(HrcNode_get_name(node));
  if (instance != nullptr) {
    name.push_back('_');
    name.append(text_of(instance));
  }

  // Must be noted before the loop turns the quotes into underscores. Module "M" (quoted) with
  // instance a.b gives _M__a_b, which is then put in quotes again.
  const bool quoted = !name.empty() && name[0] == '"';
  for (char &c : name) {
    if (c == '.' || c == '"') c = '_';
  }
  if (quoted) {
    name.insert(name.begin(), '"');
    name.push_back('"');
  }

  UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  string_ptr interned = UStringMgr_find_string(strings, name.c_str());
  return NodeMgr_find_node(nodemgr, ATOM, reinterpret_cast<node_ptr>(interned), nullptr);
}

Set_t hrc_prefix_utils_get_prefix_symbols(Set_t set, node_ptr prefix)
{
  Set_t result = Set_MakeEmpty();
  SET_FOREACH(set, it) {
    node_ptr symbol = Set_GetMember(set, it);
    // A symbol without a spine level has a Nil prefix and is kept only when prefix is Nil too.
    // With prefix a, a.x is kept but a itself is not.
    node_ptr own_prefix =
        (symbol != nullptr && is_spine_level(symbol)) ? car(symbol) : nullptr;
    if (hrc_prefix_utils_is_subprefix(prefix, own_prefix))
      result = Set_AddMember(result, symbol);
  }
  return result;
}
