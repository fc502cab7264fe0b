// Enumerated option values as atoms.
#include "core/node/node_opts.h"

#include <cstdlib>

#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

node_ptr OptsHandler_get_enum_option_values_as_node(OptsHandler_ptr self,
                                                    TamrixEnv_ptr env,
                                                    const char *name,
                                                    int *count)
{
  *count = 0;
  node_ptr res = nullptr;
  char **values = nullptr;
  int n = 0;
  OptsHandler_get_enum_option_values(self, name, &values, &n);
  if (values == nullptr) return res;
  NodeMgr_ptr nodemgr =
      static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  UStringMgr_ptr strings =
      USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  // The values come in reverse registration order; consing in front
  // restores registration order. Each value is the interned symbol the
  // compiler makes of the name (an ATOM of the interned text).
  for (int i = 0; i < n; ++i) {
    node_ptr sym = NodeMgr_find_node(
        nodemgr, ATOM,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, values[i])),
        nullptr);
    res = NodeMgr_cons(nodemgr, sym, res);
    ++*count;
    std::free(values[i]);
  }
  std::free(values);
  return res;
}
