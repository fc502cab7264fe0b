// What the Boolean and cone-of-influence writers write: the layers of the
// Boolean model, the models restricted to cones and the cone listings.
#include "core/prop/compileWriteCoi.h"

#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/fsm/compileWrite.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/Pair.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/OStream.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"

namespace {

// Writes the Boolean model, models restricted to the cones of properties, and plain cone listings.
// Compile_write_properties_coi copies the database's groups into a vector and passes it to
// Compile_write_coi_groups, which filters each group by property type, chooses its stream and
// calls either the listing writer or the restricted model writer. Compile_write_global_coi_fsm
// merges the cones of the matching properties first and then uses the same restricted model writer
// once. Sets, streams and machines are held by small local structs whose destructors free them on
// every way out of a scope, early returns included.
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
SymbTable_ptr table_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }

// Prop_NoType works as a wildcard that accepts a property of whatever type.
bool of_type(Prop_ptr p, int prop_type) { return prop_type == Prop_NoType || Prop_get_type(p) == prop_type; }

// The property's kind in a flat hierarchy, 0 for a kind no list holds.
int spec_node_kind(Prop_Type type)
{
  switch (type) {
    case Prop_Ctl: return SPEC;
    case Prop_Ltl: return LTLSPEC;
    case Prop_Psl: return PSLSPEC;
    case Prop_Invar: return INVARSPEC;
    case Prop_Compute: return COMPUTE;
    default: return 0;
  }
}

}  // namespace

// The work runs under ErrorMgr_protect, so an error raised while the layers are collected or the
// model is written becomes the return value 1 instead of reaching the caller. The file is flushed
// but not closed here; closing it is left to the caller.
int Compile_write_model_flat_bool(TamrixEnv_ptr env, const char *file_name, FILE *file)
{
  OptsHandler_ptr opts = opts_of(env);
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(logger, "Writing boolean model into file \"%s\"..", file_name != nullptr ? file_name : "stdout");
  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    SymbTable_ptr st = table_of(env);
    BoolEnc_ptr bool_enc = BOOL_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER));
    BddEnc_ptr bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
    NodeList_ptr layers = NodeList_create();
    // Declared inside the protected function so that the list is also destroyed when the writer
    // raises an error.
    struct Release {
      NodeList_ptr l;
      ~Release() { NodeList_destroy(l); }
    } release{layers};
    array_t *names = SymbTable_get_class_layer_names(st, nullptr);
    for (int i = 0; names != nullptr && i < array_size(names); ++i) {
      const char *name = array_fetch(const char *, names, i);
      // A layer that the Boolean encoder does not hold is left out of the model.
      if (!BaseEnc_layer_occurs(BASE_ENC(bool_enc), name)) continue;
      NodeList_append(layers, reinterpret_cast<node_ptr>(SymbTable_get_layer(st, name)));
      const char *bool_name = BoolEnc_scalar_layer_to_bool_layer(bool_enc, name);
      SymbLayer_ptr bool_layer = bool_name != nullptr ? SymbTable_get_layer(st, bool_name) : nullptr;
      // The layer with the bits of a scalar layer follows it in the list, provided the encoder
      // holds it too. The membership test keeps this append from repeating a layer that is already
      // listed.
      if (bool_layer != nullptr && BaseEnc_layer_occurs(BASE_ENC(bool_enc), bool_name) &&
          !NodeList_belongs_to(layers, reinterpret_cast<node_ptr>(bool_layer)))
        NodeList_append(layers, reinterpret_cast<node_ptr>(bool_layer));
    }
    Compile_WriteBoolModel(env, file, bdd_enc, layers, "MODULE main",
                           BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM)), true);
    const char *order_file = get_output_order_file(opts);
    // The variable order is dumped only when a reordering took place, an order file is set and the
    // model goes to a named file. Resetting the count afterwards makes the next write report only
    // the reorderings that happen after this one.
    if (BddEnc_get_reordering_count(bdd_enc) > 0 && order_file != nullptr && file_name != nullptr) {
      BddEnc_write_var_ordering(bdd_enc, order_file, opt_write_order_dumps_bits(opts));
      StreamMgr_print_error(streams_of(env), "%d reordering(s) occurred. Dumped variable ordering to '%s'\n",
                            BddEnc_get_reordering_count(bdd_enc), order_file);
      BddEnc_reset_reordering_count(bdd_enc);
    }
  });
  // Reached after a failure as well, so whatever was written before the error still gets to the
  // file.
  std::fflush(file);
  if (ok && opt_verbose_level_gt(opts, 0)) Logger_log(logger, ".. done.\n");
  return ok ? 0 : 1;
}

// The wording depends on the number of properties: one gives "Property ... has COI:", while two
// give "Properties", the lines "1) ..." and "2) ...", and then "share COI:". The variables follow
// in braces. An empty set takes the singular form with no property printed.
void Compile_write_coi_prop(TamrixEnv_ptr env, Set_t cone, Set_t props, OStream_ptr out)
{
  const int method = get_prop_print_method(opts_of(env));
  FILE *file = OStream_get_stream(out);
  const char *word;
  if (Set_GiveCardinality(props) < 2) {
    OStream_printf(out, "Propert%s", "y ");
    // Prop_print writes to the underlying FILE and not through the stream, so text still held by
    // the stream must go out first or the order would be mixed up. The same holds for the other
    // flushes in this function.
    OStream_flush(out);
    SET_FOREACH(props, it) Prop_print(PROP(Set_GetMember(props, it)), file, method);
    word = "has";
  }
  else {
    OStream_printf(out, "Propert%s", "ies\n");
    int k = 1;
    SET_FOREACH(props, it)
    {
      OStream_printf(out, "\t%d) ", k++);
      OStream_flush(out);
      Prop_print(PROP(Set_GetMember(props, it)), file, method);
      OStream_printf(out, "\n");
    }
    word = "share";
  }
  OStream_printf(out, "%s COI:\n", word);
  OStream_printf(out, "   {\n   ");
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  bool first = true;
  SET_FOREACH(cone, it)
  {
    // The separator goes before each variable except the first, so no comma trails the last one.
    if (!first) OStream_printf(out, ",\n   ");
    first = false;
    OStream_flush(out);
    print_node(printer, file, Set_GetMember(cone, it));
  }
  OStream_printf(out, "\n   }");
  OStream_printf(out, "\n");
}

// Only the AND tree is searched: an EQDEF under another operator stays, and a null operand stays
// null. For example, AND(EQDEF(x, 1), AND(p, EQDEF(y, 2))) becomes AND(TRUE, AND(p, TRUE)); the
// TRUE constants are not simplified away.
node_ptr Compile_remove_assignments(TamrixEnv_ptr env, node_ptr expression)
{
  if (expression == nullptr) return nullptr;
  NodeMgr_ptr nodes = nodes_of(env);
  switch (node_get_type(expression)) {
    case AND: {
      // The spine of a long conjunction is walked without recursion.
      std::vector<node_ptr> lefts;
      node_ptr e = expression;
      while (e != nullptr && node_get_type(e) == AND) {
        lefts.push_back(car(e));
        e = cdr(e);
      }
      node_ptr result = Compile_remove_assignments(env, e);
      // Rebuilding from the last left operand to the first restores the original nesting and order
      // of the conjuncts.
      for (auto it = lefts.rbegin(); it != lefts.rend(); ++it)
        result = NodeMgr_find_node(nodes, AND, Compile_remove_assignments(env, *it), result);
      return result;
    }
    case EQDEF: return NodeMgr_find_node(nodes, TRUE, nullptr, nullptr);
    default: return expression;
  }
}

// Builds the scalar machine of the cone and copies its hierarchy in two steps: the constraints
// without their assignments, then the assignments variable by variable. The property lists are
// attached last. Nothing reaches the output stream before the final write.
void Compile_write_coi_prop_fsm(TamrixEnv_ptr env, FlatHierarchy_ptr hierarchy, Set_t cone, Set_t props,
                                OStream_ptr out)
{
  NodeMgr_ptr nodes = nodes_of(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  // Properties first: an unknown kind stops before anything is built.
  node_ptr lists[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  // The positions here match those of lists and the five setters near the end of the function, so
  // all three must be changed together.
  const int kinds[5] = {SPEC, LTLSPEC, PSLSPEC, INVARSPEC, COMPUTE};
  SET_FOREACH(props, it)
  {
    Prop_ptr p = PROP(Set_GetMember(props, it));
    const int kind = spec_node_kind(Prop_get_type(p));
    if (kind == 0) {
      StreamMgr_ptr s = streams_of(env);
      StreamMgr_print_error(s, "Unhandled property \"");
      Prop_print(p, StreamMgr_get_error_stream(s), get_prop_print_method(opts_of(env)));
      StreamMgr_print_error(s, "\"\n");
      return;
    }
    // Each property becomes a node of its kind holding its expression and name. Consing puts it at
    // the front, so a list runs in the reverse of the set's iteration order.
    for (int k = 0; k < 5; ++k)
      if (kinds[k] == kind)
        lists[k] = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, kind, Prop_get_expr(p), Prop_get_name(p)), lists[k]);
  }

  FsmBuilder_ptr builder = FsmBuilder_create(env);
  SexpFsm_ptr fsm = nullptr;
  FlatHierarchy_ptr restricted = nullptr;
  // The members are references, so the destructor sees the machine and the hierarchy although both
  // are assigned later. If an error comes before that, they are still null and are skipped.
  struct Release {
    FsmBuilder_ptr &b;
    SexpFsm_ptr &f;
    FlatHierarchy_ptr &h;
    ~Release()
    {
      if (h != nullptr) FlatHierarchy_destroy(h);
      if (f != nullptr) SexpFsm_destroy(f);
      FsmBuilder_destroy(b);
    }
  } release{builder, fsm, restricted};
  fsm = FsmBuilder_create_scalar_sexp_fsm(builder, hierarchy, cone);
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
  // Assignments are taken out of the three constraints because the loop below enters them again
  // under their variables.
  restricted = FlatHierarchy_create_from_members(
      st, Compile_remove_assignments(env, FlatHierarchy_get_init(fh)),
      Compile_remove_assignments(env, FlatHierarchy_get_invar(fh)),
      Compile_remove_assignments(env, FlatHierarchy_get_trans(fh)), FlatHierarchy_get_input(fh),
      FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh));
  SET_FOREACH(cone, it)
  {
    node_ptr v = Set_GetMember(cone, it);
    FlatHierarchy_add_var(restricted, v);
    node_ptr invar = FlatHierarchy_lookup_assign(fh, v);
    // An assignment to the variable itself is stored under the plain variable, those to its
    // initial and next value under SMALLINIT and NEXT nodes. When the first exists, the other two
    // are not looked up.
    if (invar != nullptr) {
      FlatHierarchy_insert_assign(restricted, v, invar);
      continue;
    }
    for (node_ptr key : {NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(nodes, NEXT, v, nullptr)}) {
      node_ptr rhs = FlatHierarchy_lookup_assign(fh, key);
      if (rhs != nullptr) FlatHierarchy_insert_assign(restricted, key, rhs);
    }
  }
  FlatHierarchy_set_spec(restricted, lists[0]);
  FlatHierarchy_set_ltlspec(restricted, lists[1]);
  FlatHierarchy_set_pslspec(restricted, lists[2]);
  FlatHierarchy_set_invarspec(restricted, lists[3]);
  FlatHierarchy_set_compute(restricted, lists[4]);
  // The model writer uses the FILE directly, so the stream's pending text has to go out before it.
  OStream_flush(out);
  Compile_WriteRestrictedFlattenModel(env, OStream_get_stream(out), st, SymbTable_get_class_layer_names(st, nullptr),
                                      "MODULE main", restricted, true);
}

// Groups without a matching property use up no number. With prefix "out" and three groups of which
// the second has no match, the first goes to "out.0" and the third to "out.1". The groups' own
// sets are only read here and remain the caller's.
int Compile_write_coi_groups(TamrixEnv_ptr env, FlatHierarchy_ptr hierarchy, const CompileCoiGroups &groups,
                             int prop_type, bool only_print_cone, const char *file_prefix)
{
  int written = 0;
  for (const auto &group : groups) {
    Set_t kept = Set_MakeEmpty();
    SET_FOREACH(group.second, it)
    {
      Prop_ptr p = PROP(Set_GetMember(group.second, it));
      if (of_type(p, prop_type)) kept = Set_AddMember(kept, reinterpret_cast<Set_Element_t>(p));
    }
    struct Release {
      Set_t s;
      ~Release() { Set_ReleaseSet(s); }
    } release{kept};
    // Placed after the guard so that an empty set is released too.
    if (Set_IsEmpty(kept)) continue;
    OStream_ptr out = StreamMgr_get_output_ostream(streams_of(env));
    bool own = false;
    if (file_prefix != nullptr) {
      // Any number of groups: the name grows with the group number.
      const std::string name = std::string(file_prefix) + "." + std::to_string(written);
      FILE *file = std::fopen(name.c_str(), "w");
      if (file == nullptr) {
        StreamMgr_print_error(streams_of(env), "Cannot open file '%s' for writing\n", name.c_str());
        // The first file that cannot be opened ends the run: files written earlier remain and
        // later groups are not tried.
        return 1;
      }
      out = OStream_create(file);
      own = true;
    }
    // The stream is flushed after each group, also on an error, but only one created here is
    // destroyed. The shared output stream must stay usable for the next group.
    struct Close {
      OStream_ptr o;
      bool own;
      ~Close()
      {
        OStream_flush(o);
        if (own) OStream_destroy(o);
      }
    } close{out, own};
    if (only_print_cone) Compile_write_coi_prop(env, group.first, kept, out);
    else Compile_write_coi_prop_fsm(env, hierarchy, group.first, kept, out);
    ++written;
  }
  return 0;
}

int Compile_write_properties_coi(TamrixEnv_ptr env, FlatHierarchy_ptr hierarchy, int prop_type,
                                 bool only_print_cone, const char *file_prefix)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  NodeList_ptr list = PropDb_get_coi_grouped_properties(db, hierarchy);
  CompileCoiGroups groups;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    Pair_ptr pair = reinterpret_cast<Pair_ptr>(NodeList_get_elem_at(list, it));
    // Only the two set handles are taken out of the pair, so the pair can go at once while the
    // sets live on until the guard below releases them.
    groups.emplace_back(static_cast<Set_t>(Pair_get_first(pair)), static_cast<Set_t>(Pair_get_second(pair)));
    Pair_destroy(pair);
  }
  NodeList_destroy(list);
  // The groups' sets are released also when writing raises an error.
  struct Release {
    CompileCoiGroups &g;
    ~Release()
    {
      for (auto &group : g) {
        Set_ReleaseSet(group.first);
        Set_ReleaseSet(group.second);
      }
    }
  } release{groups};
  return Compile_write_coi_groups(env, hierarchy, groups, prop_type, only_print_cone, file_prefix);
}

// Cones {a, b} and {b, c} give a single model over {a, b, c} carrying both properties. If no
// property matches, the writer still runs, with an empty cone and no properties.
void Compile_write_global_coi_fsm(TamrixEnv_ptr env, FlatHierarchy_ptr hierarchy, int prop_type, OStream_ptr out)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  struct Sets {
    Set_t cone = Set_MakeEmpty();
    Set_t props = Set_MakeEmpty();
    ~Sets()
    {
      Set_ReleaseSet(cone);
      Set_ReleaseSet(props);
    }
  } sets;
  const int size = PropDb_get_size(db);
  for (int i = 0; i < size; ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(db, i);
    if (!of_type(p, prop_type)) continue;
    // This cone belongs to the loop and is released as soon as it has been merged into the union.
    Set_t cone = Prop_compute_cone(p, hierarchy, st);
    sets.cone = Set_Union(sets.cone, cone);
    Set_ReleaseSet(cone);
    sets.props = Set_AddMember(sets.props, reinterpret_cast<Set_Element_t>(p));
  }
  Compile_write_coi_prop_fsm(env, hierarchy, sets.cone, sets.props, out);
}
