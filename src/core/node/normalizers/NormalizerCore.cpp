// The core normaliser: rebuilds core expressions bottom-up out of shared
// nodes, descending only into the children that are nodes for each type.
#include "core/node/normalizers/NormalizerCore.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/normalizers/NormalizerBase_private.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

#include <vector>

typedef struct NormalizerCore_TAG {
  NormalizerBase __parent__;
} NormalizerCore;

static void normalizer_core_finalize(Object_ptr object, void *dummy);
static node_ptr normalizer_core_normalize_node(NormalizerBase_ptr self,
                                               node_ptr n);

NormalizerCore_ptr NormalizerCore_create(TamrixEnv_ptr env, const char *name)
{
  NormalizerCore_ptr self = ALLOC(NormalizerCore, 1);
  normalizer_base_init(NORMALIZER_BASE(self), env, name, NODE_CORE_FIRST,
                       NODE_CORE_COUNT, true);
  OBJECT(self)->finalize = normalizer_core_finalize;
  NORMALIZER_BASE(self)->normalize_node = normalizer_core_normalize_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void NormalizerCore_destroy(NormalizerCore_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

static void normalizer_core_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  normalizer_base_deinit(NORMALIZER_BASE(object));
  FREE(object);
}

static node_ptr normalizer_core_normalize_node(NormalizerBase_ptr self,
                                               node_ptr n)
{
  if (n == nullptr) return nullptr;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodemgr = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  const int type = node_get_type(n);

  switch (type) {
  // Leaves and nodes whose children are not expressions (integers,
  // interned texts, failure data, BDDs, the lambda's opaque parts): the
  // children stay as they are.
  case FAILURE: case BOOLEAN: case FALSE: case TRUE: case ATOM: case NUMBER:
  case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case BDD:
  case LAMBDA:
    return NodeMgr_find_atom(nodemgr, n);

  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: {
    WordNumberMgr_ptr words =
        WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    return NodeMgr_find_node(
        nodemgr, type,
        NODE_PTR(WordNumberMgr_normalize_word_number(words,
                                                     WORD_NUMBER(car(n)))),
        nullptr);
  }

  // Right child an integer (bit index, target line), left an expression.
  case BIT:
  case GOTO: {
    node_ptr left = normalizer_base_throw_normalize_node(self, car(n));
    return NodeMgr_find_node(nodemgr, type, left, cdr(n));
  }

  // Right child a block of element nodes that is not itself a node.
  case FLAT_ARRAY: {
    node_ptr left = normalizer_base_throw_normalize_node(self, car(n));
    return NodeMgr_find_node(nodemgr, type, left, cdr(n));
  }

  // Both children are pairs of plain data (texts and line numbers).
  case SYNTAX_ERROR:
    return NodeMgr_find_node(nodemgr, type, NodeMgr_find_atom(nodemgr, car(n)),
                             NodeMgr_find_atom(nodemgr, cdr(n)));

  // A list along its cells in a loop (lists are as long as the model
  // makes them); the elements in the order the general case takes them,
  // last first, and the cells rebuilt from the end.
  case CONS: {
    std::vector<node_ptr> cells;
    node_ptr rest = n;
    for (; rest != nullptr && rest != NODE_NO_VALUE && node_get_type(rest) == CONS;
         rest = cdr(rest)) {
      cells.push_back(rest);
    }
    node_ptr res = normalizer_base_throw_normalize_node(self, rest);
    for (size_t i = cells.size(); i-- > 0;) {
      node_ptr element = normalizer_base_throw_normalize_node(self, car(cells[i]));
      res = NodeMgr_find_node(nodemgr, CONS, element, res);
    }
    return res;
  }

  default: {
    node_ptr right = normalizer_base_throw_normalize_node(self, cdr(n));
    node_ptr left = normalizer_base_throw_normalize_node(self, car(n));
    return NodeMgr_find_node(nodemgr, type, left, right);
  }
  }
}
