// Context names: a prefix joined to a (possibly dotted) name.
#include "core/node/node_contexts.h"

#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/utils/TamrixEnv.h"

namespace {

// Puts a prefix in front of a context path by descending its left spine to the innermost name,
// joining the prefix there and rebuilding the outer nodes around the result. Names and right-hand
// parts pass through the environment's master normaliser, so the nodes built on top of them are
// shared ones too.
node_ptr normalize(TamrixEnv_ptr env, node_ptr n)
{
  MasterNormalizer_ptr normalizer =
      MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  return MasterNormalizer_normalize_node(normalizer, n);
}

}  // namespace

// With prefix p, DOT(DOT(null, a), b) becomes DOT(DOT(p, a), b). The recursion goes as deep as the
// left nesting of ctx.
node_ptr CompileFlatten_concat_contexts(TamrixEnv_ptr env, node_ptr prefix,
                                        node_ptr ctx)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  if (ctx == nullptr) return normalize(env, prefix);

  switch (node_get_type(ctx)) {
    case ATOM:
    case NUMBER:
      return normalize(env, NodeMgr_find_node(nodes, DOT, prefix, ctx));
    case DOT:
      // A null left child marks the start of the path, so the prefix takes its place.
      if (car(ctx) == nullptr)
        return normalize(env, NodeMgr_find_node(nodes, DOT, prefix, cdr(ctx)));
      return NodeMgr_find_node(nodes, DOT,
                               CompileFlatten_concat_contexts(env, prefix, car(ctx)),
                               normalize(env, cdr(ctx)));
    case BIT:
      // The right child of a bit selection is its index, not a name.
      return NodeMgr_find_node(nodes, BIT,
                               CompileFlatten_concat_contexts(env, prefix, car(ctx)),
                               cdr(ctx));
    // The prefix goes into the left child only; names on the right, such as those in an index
    // expression, keep their own context.
    default:
      return NodeMgr_find_node(nodes, node_get_type(ctx),
                               CompileFlatten_concat_contexts(env, prefix, car(ctx)),
                               normalize(env, cdr(ctx)));
  }
}
