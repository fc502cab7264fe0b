// The model compiler's package entry points, the compile status record and
// the joining of module contexts (m.sub becomes DOT(DOT(Nil, m), sub)).
#include "core/compile/compile.h"

#include "core/cinit/TamrixEnv.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/compile/flattening/flattening.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/utils/utils.h"

struct cmp_struct {
  bool read_model;
  bool hrc_built;
};

cmp_struct_ptr cmps = nullptr;

cmp_struct_ptr cmp_struct_init(void)
{
  cmp_struct_ptr cmp = ALLOC(struct cmp_struct, 1);
  cmp->read_model = false;
  cmp->hrc_built = false;
  return cmp;
}

void cmp_struct_quit(cmp_struct_ptr cmp) { MMfree(cmp); }

bool cmp_struct_get_read_model(cmp_struct_ptr cmp)
{
  return cmp != nullptr && cmp->read_model;
}

void cmp_struct_set_read_model(cmp_struct_ptr cmp)
{
  if (cmp != nullptr) cmp->read_model = true;
}

bool cmp_struct_get_hrc_built(cmp_struct_ptr cmp)
{
  return cmp != nullptr && cmp->hrc_built;
}

void cmp_struct_set_hrc_built(cmp_struct_ptr cmp)
{
  if (cmp != nullptr) cmp->hrc_built = true;
}

void Compile_init(TamrixEnv_ptr env)
{
  if (cmps == nullptr) cmps = cmp_struct_init();
  if (!TamrixEnv_has_value(env, ENV_SYMB_TABLE)) SymbTablePkg_init(env);
  if (!TamrixEnv_has_value(env, ENV_FLATTENER)) FlatteningPkg_init(env);
  if (!TamrixEnv_has_value(env, ENV_DEPENDENCY)) DependencyPkg_init(env);
}

void Compile_quit(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, ENV_DEPENDENCY)) DependencyPkg_quit(env);
  if (TamrixEnv_has_value(env, ENV_FLATTENER)) FlatteningPkg_quit(env);
  if (TamrixEnv_has_value(env, ENV_SYMB_TABLE)) SymbTablePkg_quit(env);
  cmp_struct_quit(cmps);
  cmps = nullptr;
}

namespace {

node_ptr normalize(TamrixEnv_ptr env, node_ptr n)
{
  MasterNormalizer_ptr normalizer =
      MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  return MasterNormalizer_normalize_node(normalizer, n);
}

}  // namespace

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
    default:
      return NodeMgr_find_node(nodes, node_get_type(ctx),
                               CompileFlatten_concat_contexts(env, prefix, car(ctx)),
                               normalize(env, cdr(ctx)));
  }
}
