// The daggifier: common-subexpression naming for printed expressions. The
// counting and rewriting walks run on explicit stacks, so that the long
// conjunction chains of a flat model do not nest calls.
#include "core/compile/compileDag.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"

int dag_hits = 0;

namespace {

NodeMgr_ptr node_mgr(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }

node_ptr normalise(TamrixEnv_ptr env, node_ptr e)
{
  MasterNormalizer_ptr n = MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  return MasterNormalizer_normalize_node(n, e);
}

bool is_leaf(int type)
{
  switch (type) {
    case FAILURE:
    case ARRAY:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST: return true;
    default: return false;
  }
}

bool is_temporal(int type)
{
  switch (type) {
    case EU:
    case AU:
    case EBU:
    case ABU:
    case MINU:
    case MAXU:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case S:
    case U:
    case T:
    case V:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
    case X:
    case G:
    case F:
    case Y:
    case Z:
    case H:
    case O: return true;
    default: return false;
  }
}

struct Info {
  uint32_t count;
  uint32_t depth;
  bool definable;
};

Info unpack(node_ptr record)
{
  Info i;
  compile_unpack_dag_info(record, &i.count, &i.depth, &i.definable);
  return i;
}

// Define records: private nodes holding the definition (EQDEF of the
// identifier and the rewritten body), the use count and the position of
// the define in the order of introduction.
node_ptr define_definition(node_ptr rec) { return car(rec); }
uint32_t define_uses(node_ptr rec) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cdr(rec))); }
void define_set_uses(node_ptr rec, uint32_t n) { setcdr(rec, reinterpret_cast<node_ptr>(static_cast<uintptr_t>(n))); }
size_t define_position(node_ptr rec) { return reinterpret_cast<uintptr_t>(rec->extra); }

// A define of the model that the dump prints: the daggifier names its body
// by it instead of introducing a second name (so that a written model
// written again is the same). Its record is kept under a key no expression
// has, and is never printed as introduced.
const uintptr_t kModelDefine = ~static_cast<uintptr_t>(0);
bool is_model_define(node_ptr rec) { return reinterpret_cast<uintptr_t>(rec->extra) == kModelDefine; }
node_ptr model_define_key(NodeMgr_ptr nodes, node_ptr body) { return NodeMgr_find_node(nodes, EQDEF, nullptr, body); }

uint32_t threshold(int value)
{
  // The thresholds compare as unsigned numbers: a negative setting is
  // larger than any count.
  return static_cast<uint32_t>(value);
}

}  // namespace

node_ptr compile_pack_dag_info(TamrixEnv_ptr env, uint32_t count, uint32_t depth, bool definable)
{
  node_ptr rec = NodeMgr_new_node(node_mgr(env), COLON, reinterpret_cast<node_ptr>(static_cast<uintptr_t>(count)),
                                  reinterpret_cast<node_ptr>(static_cast<uintptr_t>(depth)));
  rec->extra = reinterpret_cast<node_ptr>(static_cast<uintptr_t>(definable ? 1 : 0));
  return rec;
}

void compile_unpack_dag_info(node_ptr info, uint32_t *count, uint32_t *depth, bool *definable)
{
  if (count != nullptr) *count = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car(info)));
  if (depth != nullptr) *depth = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cdr(info)));
  if (definable != nullptr) *definable = reinterpret_cast<uintptr_t>(info->extra) != 0;
}

namespace {

// The graph-term writer's variant has no definable flag: temporal parts
// are counted and can be named. Both normalise first: the model's
// expressions are not all shared nodes, and rewriting looks the normal
// forms up.
node_ptr make_dag_info(TamrixEnv_ptr env, node_ptr expr, hash_ptr dag_info, bool udg)
{
  expr = normalise(env, expr);
  // Post-order walk: a frame is visited first (stage 0), after its left
  // child (1) and after its right child (2); results wait on their stack.
  struct Frame {
    node_ptr n;
    int stage;
  };
  std::vector<Frame> frames{{expr, 0}};
  std::vector<Info> results;
  node_ptr top_record = nullptr;
  while (!frames.empty()) {
    const size_t fi = frames.size() - 1;
    node_ptr n = frames[fi].n;
    if (frames[fi].stage == 0) {
      if (n == nullptr || is_leaf(node_get_type(n))) {
        results.push_back({1, 0, true});
        frames.pop_back();
        continue;
      }
      node_ptr rec = static_cast<node_ptr>(find_assoc(dag_info, n));
      if (rec != nullptr) {
        Info i = unpack(rec);
        ++i.count;
        setcar(rec, reinterpret_cast<node_ptr>(static_cast<uintptr_t>(i.count)));
        results.push_back(i);
        if (fi == 0) top_record = rec;
        frames.pop_back();
        continue;
      }
      frames[fi].stage = 1;
      frames.push_back({car(n), 0});
      continue;
    }
    if (frames[fi].stage == 1) {
      frames[fi].stage = 2;
      frames.push_back({cdr(n), 0});
      continue;
    }
    const Info r = results.back();
    results.pop_back();
    const Info l = results.back();
    results.pop_back();
    const int type = node_get_type(n);
    Info i{1, 1 + std::max(l.depth, r.depth), l.definable && r.definable};
    if (is_temporal(type) && !udg) {
      i.definable = false;
    }
    else if (type != COLON && type != NEXT) {
      node_ptr rec = compile_pack_dag_info(env, i.count, i.depth, i.definable);
      insert_assoc(dag_info, n, rec);
      if (fi == 0) top_record = rec;
    }
    results.push_back(i);
    frames.pop_back();
  }
  return top_record;
}

// The variant of the graph-term writer does not exempt NFUNCTION nodes.
// keep_top: the expression is a define's body, whose top is never named
// (it would name the define itself, or give it a second name).
node_ptr convert_to_dag(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr expr, hash_ptr dag_info, hash_ptr defines,
                        bool udg, bool keep_top = false)
{
  expr = normalise(env, expr);
  if (dag_info == nullptr && defines == nullptr) return expr;
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  const uint32_t count_min = threshold(opt_get_daggifier_counter_threshold(opts));
  const uint32_t depth_min = threshold(opt_get_daggifier_depth_threshold(opts));
  NodeMgr_ptr nodes = node_mgr(env);

  struct Frame {
    node_ptr n;
    int stage;
  };
  std::vector<Frame> frames{{expr, 0}};
  std::vector<node_ptr> results;
  while (!frames.empty()) {
    const size_t fi = frames.size() - 1;
    node_ptr n = frames[fi].n;
    if (frames[fi].stage == 0) {
      if (n == nullptr || is_leaf(node_get_type(n)) || (!udg && node_get_type(n) == NFUNCTION)) {
        results.push_back(n);
        frames.pop_back();
        continue;
      }
      node_ptr def = defines != nullptr && !(keep_top && fi == 0) ? static_cast<node_ptr>(find_assoc(defines, n))
                                                                 : nullptr;
      if (def != nullptr) {
        define_set_uses(def, define_uses(def) + 1);
        ++dag_hits;
        results.push_back(car(define_definition(def)));
        frames.pop_back();
        continue;
      }
      frames[fi].stage = 1;
      frames.push_back({car(n), 0});
      continue;
    }
    if (frames[fi].stage == 1) {
      frames[fi].stage = 2;
      frames.push_back({cdr(n), 0});
      continue;
    }
    node_ptr r = results.back();
    results.pop_back();
    node_ptr l = results.back();
    results.pop_back();
    node_ptr rebuilt = NodeMgr_find_node(nodes, node_get_type(n), l, r);
    node_ptr rec = dag_info != nullptr ? static_cast<node_ptr>(find_assoc(dag_info, n)) : nullptr;
    bool replace = false;
    if (rec != nullptr && defines != nullptr && !(keep_top && fi == 0)) {
      const Info i = unpack(rec);
      replace = i.definable && (i.count >= count_min || (i.count > 1 && i.depth >= depth_min));
    }
    // A body the dump prints as a model define is named by it at any count:
    // read back, the define's uses are names and the counts differ, and only
    // a name taken whatever the count gives the same text again.
    const bool named = defines != nullptr && !(keep_top && fi == 0);
    node_ptr known = named ? static_cast<node_ptr>(find_assoc(defines, model_define_key(nodes, n))) : nullptr;
    if (known != nullptr) {
      insert_assoc(defines, n, known);
      results.push_back(car(define_definition(known)));
    }
    else if (replace) {
      node_ptr id = SymbTable_get_fresh_symbol_name(st, "__expr");
      node_ptr def = NodeMgr_new_node(nodes, COLON, NodeMgr_find_node(nodes, EQDEF, id, rebuilt), nullptr);
      define_set_uses(def, 1);
      def->extra = reinterpret_cast<node_ptr>(static_cast<uintptr_t>(st_count(defines)));
      insert_assoc(defines, n, def);
      results.push_back(id);
    }
    else {
      results.push_back(rebuilt);
    }
    frames.pop_back();
  }
  return results.back();
}

}  // namespace

node_ptr Compile_make_dag_info(TamrixEnv_ptr env, node_ptr expr, hash_ptr dag_info)
{
  return make_dag_info(env, expr, dag_info, false);
}

node_ptr Compile_make_dag_info_udg(TamrixEnv_ptr env, node_ptr expr, hash_ptr dag_info)
{
  return make_dag_info(env, expr, dag_info, true);
}

node_ptr Compile_convert_to_dag(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr expr, hash_ptr dag_info,
                                hash_ptr defines)
{
  return convert_to_dag(env, st, expr, dag_info, defines, false);
}

node_ptr Compile_convert_define_body_to_dag(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr body, hash_ptr dag_info,
                                            hash_ptr defines)
{
  return convert_to_dag(env, st, body, dag_info, defines, false, true);
}

node_ptr Compile_convert_to_dag_udg(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr expr, hash_ptr dag_info,
                                    hash_ptr defines)
{
  return convert_to_dag(env, st, expr, dag_info, defines, true);
}

void Compile_dag_reuse_define(TamrixEnv_ptr env, hash_ptr defines, node_ptr name, node_ptr body)
{
  if (defines == nullptr || body == nullptr) return;
  NodeMgr_ptr nodes = node_mgr(env);
  node_ptr key = model_define_key(nodes, normalise(env, body));
  // The first define printed with the body names it.
  if (find_assoc(defines, key) != nullptr) return;
  node_ptr rec = NodeMgr_new_node(nodes, COLON, NodeMgr_find_node(nodes, EQDEF, name, body), nullptr);
  rec->extra = reinterpret_cast<node_ptr>(kModelDefine);
  insert_assoc(defines, key, rec);
}

void Compile_write_dag_defines(TamrixEnv_ptr env, FILE *out, hash_ptr defines)
{
  Compile_write_dag_defines_anonymized(env, out, defines, nullptr);
}

void Compile_write_dag_defines_anonymized(TamrixEnv_ptr env, FILE *out, hash_ptr defines,
                                          NodeAnonymizerBase_ptr anonymizer)
{
  std::vector<node_ptr> recs;
  st_generator *gen = st_init_gen(defines);
  void *key = nullptr;
  void *value = nullptr;
  while (st_gen(gen, &key, &value) != 0) recs.push_back(static_cast<node_ptr>(value));
  st_free_gen(gen);
  std::sort(recs.begin(), recs.end(),
            [](node_ptr a, node_ptr b) { return define_position(a) < define_position(b); });

  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  bool first = true;
  for (node_ptr rec : recs) {
    if (define_uses(rec) == 0 || is_model_define(rec)) continue;
    if (first) {
      std::fprintf(out, "-- Symbols introduced by the dumper:\n");
      first = false;
    }
    if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "-- occurrences: %d\n", static_cast<int>(define_uses(rec) + 1));
    std::fprintf(out, "DEFINE ");
    node_ptr definition = define_definition(rec);
    if (anonymizer != nullptr) definition = NodeAnonymizerBase_map_expr(anonymizer, definition);
    print_node(printer, out, definition);
    std::fprintf(out, " ;\n\n");
  }
}

std::vector<node_ptr> Compile_get_dag_definitions(hash_ptr defines)
{
  std::vector<node_ptr> recs;
  st_generator *gen = st_init_gen(defines);
  void *key = nullptr;
  void *value = nullptr;
  while (st_gen(gen, &key, &value) != 0) recs.push_back(static_cast<node_ptr>(value));
  st_free_gen(gen);
  std::sort(recs.begin(), recs.end(),
            [](node_ptr a, node_ptr b) { return define_position(a) < define_position(b); });
  std::vector<node_ptr> out;
  for (node_ptr rec : recs)
    if (define_uses(rec) != 0 && !is_model_define(rec)) out.push_back(define_definition(rec));
  return out;
}

void Compile_write_dag_statistics(TamrixEnv_ptr env, hash_ptr defines)
{
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  const std::string stars(80, '*');
  StreamMgr_print_error(streams, "%s", stars.c_str());
  StreamMgr_print_error(streams, "\n DAG Statistics:\n");
  int introduced = 0;
  if (defines != nullptr) {
    st_generator *gen = st_init_gen(defines);
    void *key = nullptr;
    void *value = nullptr;
    while (st_gen(gen, &key, &value) != 0)
      if (!is_model_define(static_cast<node_ptr>(value))) ++introduced;
    st_free_gen(gen);
  }
  StreamMgr_print_error(streams, "\tNumber of introduced defines: %d\n", introduced);
  StreamMgr_print_error(streams, "\tNumber of hits: %d\n", dag_hits);
  StreamMgr_print_error(streams, "%s", stars.c_str());
  StreamMgr_print_error(streams, "\n");
}

void Compile_destroy_dag_info(TamrixEnv_ptr env, hash_ptr dag_info, hash_ptr defines)
{
  NodeMgr_ptr nodes = node_mgr(env);
  for (hash_ptr h : {dag_info, defines}) {
    if (h == nullptr) continue;
    std::vector<node_ptr> recs;
    st_generator *gen = st_init_gen(h);
    void *key = nullptr;
    void *value = nullptr;
    while (st_gen(gen, &key, &value) != 0) recs.push_back(static_cast<node_ptr>(value));
    st_free_gen(gen);
    clear_assoc(h);
    // A model define's record is under its own key and under each
    // expression it named.
    std::sort(recs.begin(), recs.end());
    recs.erase(std::unique(recs.begin(), recs.end()), recs.end());
    for (node_ptr rec : recs) NodeMgr_free_node(nodes, rec);
  }
}

void Compile_print_array_define(TamrixEnv_ptr env, FILE *out, node_ptr expr)
{
  if (expr == nullptr || node_get_type(expr) != ARRAY_DEF) {
    print_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), out, expr);
    return;
  }
  std::fprintf(out, "[ ");
  for (node_ptr l = car(expr); l != nullptr; l = cdr(l)) {
    Compile_print_array_define(env, out, car(l));
    if (cdr(l) != nullptr) std::fprintf(out, ", ");
  }
  std::fprintf(out, " ]");
}
