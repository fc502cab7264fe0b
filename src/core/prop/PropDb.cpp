// The property database: adding properties after their checks, filling it
// from the flattened model, and access by index.
#include "core/prop/PropDb.h"
#include "core/prop/PropDb_private.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileCheck.h"
#include "core/compile/compile.h"
#include "core/compile/FlatHierarchy.h"
#include "core/parser/parser.h"
#include "core/utils/Set.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Pair.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"


namespace {

TamrixEnv_ptr env_of(const PropDb_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// The format must hold a %s for the type name followed by a %d for the index, because both are
// handed on in that order whatever the text says. The verbosity test comes first, so a quiet run
// never asks for the logger.
void log_at(const PropDb_ptr self, int level, const char *format, const char *type, int index)
{
  TamrixEnv_ptr env = env_of(self);
  if (!opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), level)) return;
  Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), format, type, index);
}

}  // namespace

// Sets up storage that holds nothing usable yet. The two function pointers are the replaceable
// operations of a database: PropDb_prop_create_and_add and PropDb_verify_all call through them, so
// both must be set before either is used.
void prop_db_init(PropDb_ptr self, TamrixEnv_ptr env)
{
  env_object_init(ENV_OBJECT(self), env);
  // PropDb_destroy goes through Object_destroy, and this is the finalizer that releases the
  // properties as well as the struct.
  OBJECT(self)->finalize = prop_db_finalize;
  self->props = new std::vector<Prop_ptr>();
  self->print_fmt = PROPDB_PRINT_FMT_TABULAR;
  self->prop_create_and_add = prop_db_prop_create_and_add;
  self->verify_all = prop_db_verify_all;
}

// The vector holds owned properties, so they are destroyed one by one before the vector itself.
// The environment part goes last, mirroring the order of prop_db_init.
void prop_db_deinit(PropDb_ptr self)
{
  for (Prop_ptr p : *self->props) Prop_destroy(p);
  delete self->props;
  self->props = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

// The struct was obtained with ALLOC, so it goes back with FREE, and only after prop_db_deinit has
// released what it points to.
void prop_db_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  prop_db_deinit(PROP_DB(object));
  FREE(object);
}

PropDb_ptr PropDb_create(TamrixEnv_ptr env)
{
  PropDb_ptr self = ALLOC(struct PropDb_TAG, 1);
  prop_db_init(self, env);
  return self;
}

void PropDb_destroy(PropDb_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Empties the database for reuse without destroying it. Pointers to its properties are dangling
// afterwards, numbering starts again at 0, and a replaced create or verify operation is put back
// to the default along with the tabular format.
void PropDb_clean(PropDb_ptr self)
{
  for (Prop_ptr p : *self->props) Prop_destroy(p);
  self->props->clear();
  self->print_fmt = PROPDB_PRINT_FMT_TABULAR;
  self->prop_create_and_add = prop_db_prop_create_and_add;
  self->verify_all = prop_db_verify_all;
}

// Takes ownership: from here on the database destroys the property. An index of -1 means unstored
// and becomes the position about to be filled, so with three properties stored the new one gets 3.
// An index set beforehand is kept and has to equal that position, since lookups by index go by
// position.
int PropDb_add(PropDb_ptr self, Prop_ptr prop)
{
  if (Prop_get_index(prop) == -1) Prop_set_index(prop, static_cast<int>(self->props->size()));
  self->props->push_back(prop);
  return 0;
}

int PropDb_prop_create_and_add(PropDb_ptr self, SymbTable_ptr st, node_ptr expr, Prop_Type type)
{
  return self->prop_create_and_add(self, st, expr, type);
}

// Builds a property over expr, checks it and stores it, returning its index or -1 when it is not
// well typed. The checks run before the property joins the list, so a rejected one leaves the
// database unchanged and its index free for the next. The property refers to expr without copying
// it.
int prop_db_prop_create_and_add(PropDb_ptr self, SymbTable_ptr st, node_ptr expr, Prop_Type type)
{
  TamrixEnv_ptr env = env_of(self);
  // The index is fixed before the checks so that warnings and log messages can name it. It equals
  // the position PropDb_add will fill, provided nothing else is added in between.
  const int index = static_cast<int>(self->props->size());
  const char *type_name = PropType_to_string(type);
  // CTL and COMPUTE formulas may not depend on input variables. LTL and invariants may, and PSL
  // joins the restricted kinds below only when it turns out to be OBE.
  bool check_inputs = type == Prop_Ctl || type == Prop_Compute;
  bool checked = true;
  if (type == Prop_Psl) {
    // The converted formula with its replicators expanded serves only to classify the property.
    // What gets stored and type checked is still the original expr.
    PslNode_ptr psl = PslNode_remove_forall_replicators(env, PslNode_convert_from_node_ptr(expr));
    if (!PslNode_is_handled_psl(env, psl)) {
      if (PslNode_is_obe(psl)) check_inputs = true;
      else {
        // Such a PSL property is still stored, with a warning, but skips the type, input and next
        // checks. A non-negative index therefore does not prove that the formula was checked.
        ErrorMgr_warning_psl_not_supported_feature(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                                   expr, index);
        checked = false;
      }
    }
  }

  Prop_ptr prop = Prop_create_partial(env, expr, type);
  Prop_set_index(prop, index);
  if (checked) {
    if (!TypeChecker_check_property(SymbTable_get_type_checker(st), prop)) {
      StreamMgr_nprint_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                             MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
                             "ERROR: Property \"%N\b\" is not correct or not well typed.\n", expr);
      // Nothing else owns the property at this point, so it has to be destroyed before leaving.
      // The message above prints expr, which does not depend on it.
      Prop_destroy(prop);
      return -1;
    }
    // The dependencies are gathered here, but an input variable is reported only after the next()
    // checks, so a misplaced next() is the error the user sees first when both are present.
    bool has_inputs = false;
    if (check_inputs) {
      log_at(self, 5, "Checking %s property (index %d) for input variables. \n", type_name, index);
      Set_t deps = Formula_GetDependencies(st, expr, nullptr);
      // The set's own member list.
      has_inputs = SymbTable_list_contains_input_var(st, Set_Set2List(deps));
      // Released only after the scan, because the list being scanned belongs to this set.
      Set_ReleaseSet(deps);
    }
    // next() where the kind allows it, never around an input variable.
    {
      // The checks below report errors by leaving this function, which would otherwise leak the
      // property that is not yet stored. The guard destroys it on that path.
      struct Release {
        Prop_ptr prop;
        ~Release()
        {
          if (prop != nullptr) Prop_destroy(prop);
        }
      } release{prop};
      // Splits a CONTEXT node into its context (car) and the formula inside (cdr). Any other
      // expression is checked as it is with a null context.
      node_ptr ctx = expr != nullptr && node_get_type(expr) == CONTEXT ? car(expr) : nullptr;
      node_ptr body = expr != nullptr && node_get_type(expr) == CONTEXT ? cdr(expr) : expr;
      if (type == Prop_Ltl || type == Prop_Invar) {
        Compile_check_next(st, body, ctx, true);
        Compile_check_input_next(st, body, ctx);
      }
      else {
        Compile_check_next(st, body, ctx, false);
      }
      if (has_inputs)
        ErrorMgr_error_property_contains_input_vars(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), prop);
      // Disarms the guard once the checks have passed. Without this the property would be
      // destroyed at the end of the block and then stored as a dangling pointer.
      release.prop = nullptr;
    }
  }

  log_at(self, 3, "Attempting to add %s property (index %d) to property list.\n", type_name, index);
  if (PropDb_add(self, prop) != 0) {
    log_at(self, 3, "Failing to add %s property (index %d) to property list.\n", type_name, index);
    Prop_destroy(prop);
    return -1;
  }
  log_at(self, 3, "%s property (index %d) successfully added to property list.\n", type_name, index);
  return index;
}

// Each list element is a pair of the formula (car) and an optional name (cdr). Returns 1 at the
// first property that cannot be added, leaving those added before it in the database, and 0 when
// all went in.
int PropDb_fill(PropDb_ptr self, SymbTable_ptr st, node_ptr ctl, node_ptr compute, node_ptr ltl,
                node_ptr psl, node_ptr invar)
{
  // The order of this table decides the numbering. Starting from an empty database, two CTL
  // formulas and one LTL formula get the indices 0, 1 and 2, wherever they stood in the model.
  const struct {
    node_ptr list;
    Prop_Type type;
  } sections[] = {{ctl, Prop_Ctl}, {compute, Prop_Compute}, {ltl, Prop_Ltl}, {psl, Prop_Psl}, {invar, Prop_Invar}};
  for (const auto &section : sections) {
    for (node_ptr l = section.list; l != nullptr; l = cdr(l)) {
      node_ptr property = car(l);
      const int index = PropDb_prop_create_and_add(self, st, car(property), section.type);
      if (index == -1) return 1;
      // The name can be set only now, as the property object is made inside the call above and is
      // reached through its index.
      if (cdr(property) != nullptr) Prop_set_name(PropDb_get_prop_at_index(self, index), cdr(property));
    }
  }
  return 0;
}

int PropDb_get_size(const PropDb_ptr self) { return static_cast<int>(self->props->size()); }

// Gives a borrowed pointer, or null for an index outside 0 to size - 1. Callers use that null as
// their range check.
Prop_ptr PropDb_get_prop_at_index(const PropDb_ptr self, int index)
{
  if (index < 0 || index >= PropDb_get_size(self)) return nullptr;
  return (*self->props)[static_cast<size_t>(index)];
}

// ---- Queries -------------------------------------------------------------------

Prop_ptr PropDb_get_last(const PropDb_ptr self)
{
  return self->props->empty() ? nullptr : self->props->back();
}

// The pointer comparison matters as well as the index: a property held elsewhere may carry an
// index that is valid here. An unstored one has index -1 and is rejected at once.
bool PropDb_is_prop_registered(const PropDb_ptr self, Prop_ptr prop)
{
  const int index = Prop_get_index(prop);
  return index >= 0 && PropDb_get_prop_at_index(self, index) == prop;
}

// Names are compared as node pointers, not by their text, so the caller must pass the very node
// that names are stored as. With duplicate names the lowest position wins, and a null name finds
// the first unnamed property.
int PropDb_get_prop_name_index(const PropDb_ptr self, node_ptr name)
{
  for (Prop_ptr p : *self->props)
    if (Prop_get_name(p) == name) return Prop_get_index(p);
  return -1;
}

// Properties hold trace numbers one higher than the trace index used by callers. Trace index 0
// therefore finds the property whose stored trace is 1. Returns -1 when no property has that
// trace.
int PropDb_get_prop_index_from_trace_index(const PropDb_ptr self, int trace_index)
{
  for (Prop_ptr p : *self->props)
    if (Prop_get_trace(p) == trace_index + 1) return Prop_get_index(p);
  return -1;
}

// Prop_NoType selects every property. The list only borrows the properties, cast to node pointers,
// so the caller destroys the list but not its elements.
NodeList_ptr PropDb_get_props_of_type(const PropDb_ptr self, Prop_Type type)
{
  NodeList_ptr res = NodeList_create();
  for (Prop_ptr p : *self->props)
    if (type == Prop_NoType || Prop_get_type(p) == type) NodeList_append(res, reinterpret_cast<node_ptr>(p));
  return res;
}

PropDb_PrintFmt PropDb_get_print_fmt(const PropDb_ptr self) { return self->print_fmt; }

// Returns the previous format so that a caller can put it back, as PropDb_show_property does.
PropDb_PrintFmt PropDb_set_print_fmt(PropDb_ptr self, PropDb_PrintFmt format)
{
  PropDb_PrintFmt old = self->print_fmt;
  self->print_fmt = format;
  return old;
}

// Returns -1 after a message for an empty database, a text that is no integer, or a number out of
// range. With three properties stored, "2" is accepted and "3" is refused with the range [0,2].
int PropDb_get_prop_index_from_string(const PropDb_ptr self, const char *text)
{
  TamrixEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  const int size = PropDb_get_size(self);
  // Tested before the text is parsed, so the range message further down has at least one valid
  // index to name. A missing flat hierarchy gets its own hint, since the database is filled from
  // the flattened model.
  if (size <= 0) {
    if (TamrixEnv_has_value(env, ENV_FLAT_HIERARCHY))
      StreamMgr_print_error(streams, "Error: there isn't any property available.\n");
    else
      StreamMgr_print_error(streams,
                            "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
    return -1;
  }
  int index = 0;
  if (util_str2int(text, &index) != 0) {
    StreamMgr_print_error(streams, "Error: property index \"%s\" is not a valid value (must be integer).\n", text);
    return -1;
  }
  if (index < 0 || index >= size) {
    StreamMgr_print_error(streams, "Error: property index \"%d\" is not valid (must be in the range [0,%d]).\n",
                          index, size - 1);
    return -1;
  }
  return index;
}

// Turns a text such as "0,2-4:7" into the set of properties 0, 2, 3, 4 and 7; comma and colon
// separate alike. A property named twice is in the set once, and a null or empty text gives the
// empty set. The caller releases the returned set but not the properties in it.
Set_t PropDb_get_props_at_indices(const PropDb_ptr self, ErrorMgr_ptr errmgr, const char *text)
{
  const int size = PropDb_get_size(self);
  Set_t res = Set_MakeEmpty();
  // Holds the address of res rather than its value, because res is reassigned with each member
  // added. When an error report leaves the loop, the set as it stands then is released.
  struct Release {
    Set_t *set;
    ~Release()
    {
      if (set != nullptr) Set_ReleaseSet(*set);
    }
  } release{&res};
  std::string all = text != nullptr ? text : "";
  size_t from = 0;
  // When no separator is left, end is the text's length and from becomes one more, which ends the
  // loop. Empty pieces are skipped, so "1,,3" reads like "1,3".
  while (from <= all.size()) {
    size_t end = all.find_first_of(",:", from);
    if (end == std::string::npos) end = all.size();
    std::string token = all.substr(from, end - from);
    from = end + 1;
    if (token.empty()) continue;
    std::string lo = token, hi = token;
    // The search starts at the second character so that a leading minus stays part of the number.
    // "-3" is thus read as the single number -3 and refused as an index, while "2-5" splits into 2
    // and 5.
    const size_t dash = token.find('-', 1);
    if (dash != std::string::npos) {
      lo = token.substr(0, dash);
      hi = token.substr(dash + 1);
    }
    int a = 0, b = 0;
    if (util_str2int(lo.c_str(), &a) != 0) {
      ErrorMgr_error_invalid_number(errmgr, lo.c_str());
      ErrorMgr_rpterr(errmgr, "%s", "");
    }
    if (util_str2int(hi.c_str(), &b) != 0) {
      ErrorMgr_error_invalid_number(errmgr, hi.c_str());
      ErrorMgr_rpterr(errmgr, "%s", "");
    }
    if (b < a) ErrorMgr_rpterr(errmgr, "Range error: %d-%d", a, b);
    for (long i = a; i <= b; ++i) {
      Prop_ptr p = PropDb_get_prop_at_index(self, static_cast<int>(i));
      if (p == nullptr)
        ErrorMgr_rpterr(errmgr, "Property index %ld is not valid (must be in the range [0,%d])", i, size - 1);
      res = Set_AddMember(res, reinterpret_cast<Set_Element_t>(p));
    }
  }
  // The set now passes to the caller, so the guard must no longer release it.
  release.set = nullptr;
  return res;
}

Set_t Prop_propset_from_indices(TamrixEnv_ptr env, const char *text)
{
  return PropDb_get_props_at_indices(PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)),
                                     ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), text);
}

// Parses the text, then sends the bare expression through the same checks as a property of the
// model. Returns the new index, or -1 after a parse failure, a failed check or a type that cannot
// be parsed here. The name is optional and may be null.
int PropDb_prop_parse_and_add(PropDb_ptr self, SymbTable_ptr st, const char *text, Prop_Type type, node_ptr name)
{
  TamrixEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  if (type == Prop_NoType) {
    StreamMgr_print_error(streams, "Required to parse a property of unknonw type.\n");
    return -1;
  }
  if (type == Prop_CompId) {
    StreamMgr_print_error(streams, "Required to parse a property of Prop_CompId. Use PropDb_prop_parse_name instead\n");
    return -1;
  }
  // The two ends of the enumeration, 101 and 107, have had their own messages above, so what is
  // left to refuse is a code outside that range.
  if (type < Prop_NoType || type > Prop_CompId) {
    StreamMgr_print_error(streams, "Required to parse a property of unsupported type.\n");
    return -1;
  }
  Prop_ptr parsed = Prop_create_from_string(env, text, type);
  if (parsed == nullptr) return -1;
  // The parsed property serves only to obtain its expression, which must be read before the
  // property is destroyed. A second property is then built over the same node.
  node_ptr expr = Prop_get_expr(parsed);
  Prop_destroy(parsed);
  const int index = PropDb_prop_create_and_add(self, st, expr, type);
  if (index != -1 && name != nullptr) Prop_set_name(PropDb_get_prop_at_index(self, index), name);
  return index;
}

// The parsed identifier is unwrapped with car and rebuilt under the null context, because
// PropDb_get_prop_name_index compares node pointers. Returns -1 both for a text that does not
// parse, with a message, and for an unknown name, without one.
int PropDb_prop_parse_name(const PropDb_ptr self, const char *text)
{
  TamrixEnv_ptr env = env_of(self);
  node_ptr parsed = nullptr;
  if (Parser_ReadIdentifierExprFromString(env, text, &parsed) != 0 || parsed == nullptr) {
    StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                          "Parsing error: expected a property name.\n");
    return -1;
  }
  return PropDb_get_prop_name_index(self, CompileFlatten_concat_contexts(env, nullptr, car(parsed)));
}

// ---- Checking --------------------------------------------------------------------

void PropDb_verify_all_type(const PropDb_ptr self, Prop_Type type)
{
  // Indices, not iterators: a check may add properties.
  for (size_t i = 0; i < self->props->size(); ++i) {
    Prop_ptr p = (*self->props)[i];
    if (Prop_get_type(p) == type) Prop_verify(p);
  }
}

void PropDb_verify_all(const PropDb_ptr self) { self->verify_all(self); }

// Goes kind by kind in the order PropDb_fill uses, not in the order of the enumeration.
void prop_db_verify_all(const PropDb_ptr self)
{
  for (Prop_Type type : {Prop_Ctl, Prop_Compute, Prop_Ltl, Prop_Psl, Prop_Invar}) PropDb_verify_all_type(self, type);
}

void PropDb_verify_prop_at_index(const PropDb_ptr self, int index)
{
  Prop_ptr p = PropDb_get_prop_at_index(self, index);
  if (p == nullptr) {
    TamrixEnv_ptr env = env_of(self);
    StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, "Property indexed by %d not present in the database.\n", index);
    StreamMgr_print_error(streams, "Valid index are in the range [0..%d]\n", PropDb_get_size(self) - 1);
    ErrorMgr_tamrix_exit(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
  }
  Prop_verify(p);
}

// Returns a list of pairs of a property and its cone. The caller owns the list, the pairs and the
// cones, while the properties stay with the database. PropDb_get_coi_grouped_properties and
// PropDb_get_ordered_props_of_type show the two ways of taking it apart.
NodeList_ptr PropDb_get_ordered_properties(const PropDb_ptr self, FlatHierarchy_ptr hierarchy)
{
  TamrixEnv_ptr env = env_of(self);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  if (opt_verbose_level_ge(opts, 2)) Logger_log(logger, "Ordering properties by COI size\n");
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  std::vector<std::pair<Prop_ptr, Set_t>> pairs;
  // Computing a cone may fail midway. The cones already collected belong to nobody else yet, so
  // they are released before the error travels on.
  try {
    for (Prop_ptr p : *self->props) pairs.emplace_back(p, Prop_compute_cone(p, hierarchy, st));
  } catch (...) {
    for (auto &pc : pairs) Set_ReleaseSet(pc.second);
    throw;
  }
  // Ascending cone size; equal sizes keep index order.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
    return Set_GiveCardinality(a.second) < Set_GiveCardinality(b.second);
  });
  // Cones of 4, 2 and 4 variables for the properties 0, 1 and 2 give the order 1, 0, 2.
  NodeList_ptr res = NodeList_create();
  for (auto &pc : pairs) NodeList_append(res, reinterpret_cast<node_ptr>(Pair_create(pc.first, pc.second)));
  if (opt_verbose_level_ge(opts, 2)) Logger_log(logger, "Properties ordering done\n");
  return res;
}

// Gathers properties with equal cones so that they can be handled together. Each element returned
// is a pair of a cone and the set of its properties, both owned by the caller. Groups appear in
// the order their cone is first met, so they too run from small cones to large.
NodeList_ptr PropDb_get_coi_grouped_properties(const PropDb_ptr self, FlatHierarchy_ptr hierarchy)
{
  NodeList_ptr ordered = PropDb_get_ordered_properties(self, hierarchy);
  NodeList_ptr groups = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(ordered); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    Pair_ptr pc = reinterpret_cast<Pair_ptr>(NodeList_get_elem_at(ordered, it));
    Prop_ptr prop = static_cast<Prop_ptr>(Pair_get_first(pc));
    Set_t cone = static_cast<Set_t>(Pair_get_second(pc));
    // Only the pair goes. Its property and cone were read out above, and the cone is either kept
    // as a group's key or released below.
    Pair_destroy(pc);
    Pair_ptr group = nullptr;
    for (ListIter_ptr g = NodeList_get_first_iter(groups); !ListIter_is_end(g); g = ListIter_get_next(g)) {
      Pair_ptr candidate = reinterpret_cast<Pair_ptr>(NodeList_get_elem_at(groups, g));
      // Cones are compared by content, since each property had its own set computed. Equal size
      // alone would not put two properties into one group.
      if (Set_Equals(static_cast<Set_t>(Pair_get_first(candidate)), cone)) {
        group = candidate;
        break;
      }
    }
    if (group != nullptr) {
      // The group already holds an equal cone, so this one is surplus. The enlarged member set
      // must be stored back into the pair, as Set_AddMember hands its result back as a return
      // value.
      Set_ReleaseSet(cone);
      Pair_set_second(group, Set_AddMember(static_cast<Set_t>(Pair_get_second(group)),
                                           reinterpret_cast<Set_Element_t>(prop)));
    }
    else {
      Set_t members = Set_AddMember(Set_MakeEmpty(), reinterpret_cast<Set_Element_t>(prop));
      NodeList_append(groups, reinterpret_cast<node_ptr>(Pair_create(cone, members)));
    }
  }
  NodeList_destroy(ordered);
  return groups;
}

// The type filter runs after sorting, so cones are computed for every property even when only one
// kind is wanted. The cones are released here and the list returned holds borrowed properties
// alone.
NodeList_ptr PropDb_get_ordered_props_of_type(const PropDb_ptr self, FlatHierarchy_ptr hierarchy, Prop_Type type)
{
  NodeList_ptr ordered = PropDb_get_ordered_properties(self, hierarchy);
  NodeList_ptr res = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(ordered); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    Pair_ptr pc = reinterpret_cast<Pair_ptr>(NodeList_get_elem_at(ordered, it));
    Prop_ptr prop = static_cast<Prop_ptr>(Pair_get_first(pc));
    if (type == Prop_NoType || Prop_get_type(prop) == type) NodeList_append(res, reinterpret_cast<node_ptr>(prop));
    Set_ReleaseSet(static_cast<Set_t>(Pair_get_second(pc)));
    Pair_destroy(pc);
  }
  NodeList_destroy(ordered);
  return res;
}

// Either branch gives a new list of borrowed properties that the caller destroys; only the order
// differs. Sorting by cone size needs the flat hierarchy in the environment, the plain branch does
// not.
NodeList_ptr PropDb_prepare_prop_list(const PropDb_ptr self, Prop_Type type)
{
  TamrixEnv_ptr env = env_of(self);
  if (opt_use_coi_size_sorting(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER))))
    return PropDb_get_ordered_props_of_type(self, FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)), type);
  return PropDb_get_props_of_type(self, type);
}

// Works on a list made beforehand, so properties that a check adds are not visited, whereas
// PropDb_verify_all_type picks them up. Prop_NoType covers every kind. The list is freed on the
// error path too.
void PropDb_ordered_verify_all_type(const PropDb_ptr self, FlatHierarchy_ptr hierarchy, Prop_Type type)
{
  NodeList_ptr list = PropDb_get_ordered_props_of_type(self, hierarchy, type);
  try {
    for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it))
      Prop_verify(reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(list, it)));
  } catch (...) {
    NodeList_destroy(list);
    throw;
  }
  NodeList_destroy(list);
}

// One run over all kinds mixed by cone size, in contrast to the kind by kind run of
// prop_db_verify_all.
void PropDb_ordered_verify_all(const PropDb_ptr self, FlatHierarchy_ptr hierarchy)
{
  PropDb_ordered_verify_all_type(self, hierarchy, Prop_NoType);
}

void PropDb_verify_all_type_wrapper(const PropDb_ptr self, Prop_Type type)
{
  TamrixEnv_ptr env = env_of(self);
  if (opt_use_coi_size_sorting(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER))))
    PropDb_ordered_verify_all_type(self, FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)), type);
  else
    PropDb_verify_all_type(self, type);
}

// Chooses what to check from its arguments: a type with a text adds that formula and checks it
// alone, a type by itself checks all of that kind, an index checks one property, and none of these
// checks everything. A text without a type is ignored, as is an index given with a type. Returns 0
// on success and 1 on failure.
int PropDb_check_property(const PropDb_ptr self, Prop_Type type, const char *formula_text, int index)
{
  TamrixEnv_ptr env = env_of(self);
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (type != Prop_NoType && formula_text != nullptr) {
    // The new property stays in the database after its check, so its result can be listed later
    // under the index it got.
    const int added = PropDb_prop_parse_and_add(self, SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)),
                                                formula_text, type, nullptr);
    if (added == -1) return 1;
    PropDb_verify_prop_at_index(self, added);
    return 0;
  }
  bool ok;
  if (type != Prop_NoType) {
    ok = ErrorMgr_protect(errmgr, [&] { PropDb_verify_all_type_wrapper(self, type); });
  }
  else if (index != -1) {
    ok = ErrorMgr_protect(errmgr, [&] { PropDb_verify_prop_at_index(self, index); });
  }
  else {
    ok = ErrorMgr_protect(errmgr, [&] {
      if (opt_use_coi_size_sorting(opts))
        PropDb_ordered_verify_all(self, FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)));
      else
        PropDb_verify_all(self);
    });
  }
  return ok ? 0 : 1;
}

// ---- Printing --------------------------------------------------------------------

void PropDb_print_list_header(const PropDb_ptr self, FILE *file)
{
  switch (self->print_fmt) {
    case PROPDB_PRINT_FMT_TABULAR:
      std::fputs("**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n", file);
      std::fputs("--------------------------  PROPERTY LIST  -------------------------\n", file);
      return;
    case PROPDB_PRINT_FMT_XML:
      std::fputs("<?xml version=\"1.0\"?>\n", file);
      std::fputs("<properties xmlns=\"" PROPDB_XML_NAMESPACE "\"\n", file);
      std::fputs("    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n", file);
      std::fputs("    xsi:schemaLocation=\"" PROPDB_XML_NAMESPACE "/xsd properties.xsd\">\n\n", file);
      return;
    default:
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER)),
                              "Unsupported prop print format");
  }
}

void PropDb_print_list_footer(const PropDb_ptr self, FILE *file)
{
  switch (self->print_fmt) {
    case PROPDB_PRINT_FMT_TABULAR: return;
    case PROPDB_PRINT_FMT_XML: std::fputs("</properties>\n", file); return;
    default:
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER)),
                              "Unsupported prop print format");
  }
}

// Prop_NoStatus and Prop_NoType each switch their filter off; otherwise a property must pass both.
// Prop_False with Prop_Ltl, for example, prints only the LTL properties found false. The narrower
// print functions all come down to this one.
void PropDb_print_all_status_type(const PropDb_ptr self, FILE *file, Prop_Status status, Prop_Type type)
{
  for (Prop_ptr p : *self->props) {
    if (type != Prop_NoType && Prop_get_type(p) != type) continue;
    if (status != Prop_NoStatus && Prop_get_status(p) != status) continue;
    Prop_print_db(p, file, self->print_fmt);
  }
}

void PropDb_print_all_status(const PropDb_ptr self, FILE *file, Prop_Status status)
{
  PropDb_print_all_status_type(self, file, status, Prop_NoType);
}

void PropDb_print_all_type(const PropDb_ptr self, FILE *file, Prop_Type type)
{
  PropDb_print_all_status_type(self, file, Prop_NoStatus, type);
}

// The note about an empty database is written in the current format, as an XML comment when
// needed, so the output stays well formed between header and footer.
void PropDb_print_all(const PropDb_ptr self, FILE *file)
{
  if (self->props->empty()) {
    switch (self->print_fmt) {
      case PROPDB_PRINT_FMT_TABULAR: std::fputs("The properties DB is empty.\n", file); return;
      case PROPDB_PRINT_FMT_XML: std::fputs("  <!-- The properties DB is empty. -->\n", file); return;
      default:
        ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER)),
                                "Invalid print format");
    }
  }
  PropDb_print_all_status_type(self, file, Prop_NoStatus, Prop_NoType);
}

int PropDb_print_prop_at_index(const PropDb_ptr self, FILE *file, int index)
{
  Prop_ptr p = PropDb_get_prop_at_index(self, index);
  if (p == nullptr) return 1;
  Prop_print_db(p, file, self->print_fmt);
  return 0;
}

// Status and type act as filters and take precedence: the index counts only when neither is given.
// Returns 1 when that index has no property, and the footer is still written then, so an XML
// document is closed in any case.
int PropDb_show_property(PropDb_ptr self, bool count_only, PropDb_PrintFmt format, Prop_Type type,
                         Prop_Status status, int index, FILE *file)
{
  if (count_only) {
    StreamMgr_print_output(STREAM_MGR(TamrixEnv_get_value(env_of(self), ENV_STREAM_MANAGER)),
                           "Current number of stored properties: %d\n", PropDb_get_size(self));
    return 0;
  }
  // The previous format comes back however this ends, an error included.
  struct Restore {
    PropDb_ptr db;
    PropDb_PrintFmt old;
    ~Restore() { db->print_fmt = old; }
  } restore{self, PropDb_set_print_fmt(self, format)};
  int res = 0;
  PropDb_print_list_header(self, file);
  if (status == Prop_NoStatus && type == Prop_NoType && index == -1) PropDb_print_all(self, file);
  else if (status != Prop_NoStatus && type != Prop_NoType) PropDb_print_all_status_type(self, file, status, type);
  else if (status == Prop_NoStatus && type != Prop_NoType) PropDb_print_all_type(self, file, type);
  else if (status != Prop_NoStatus) PropDb_print_all_status(self, file, status);
  else res = PropDb_print_prop_at_index(self, file, index);
  PropDb_print_list_footer(self, file);
  return res;
}

// Stores an invariant in the database for each property that can be converted and skips the
// others, so the result may be shorter than the input.
NodeList_ptr Prop_convert_props_to_invar(PropDb_ptr self, NodeList_ptr props)
{
  NodeList_ptr res = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    Prop_ptr invar = Prop_convert_to_invar(PROP(NodeList_get_elem_at(props, it)));
    if (invar == nullptr) continue;
    PropDb_add(self, invar);
    // The elements of this list are indices cast to node pointers, not nodes or properties. They
    // must be cast back to integers and never followed; index 0 appears as a null element.
    NodeList_append(res, reinterpret_cast<node_ptr>(static_cast<intptr_t>(Prop_get_index(invar))));
  }
  return res;
}

// The located report of a CTL or COMPUTE property over input variables:
// its tabular entry follows the message.
void ErrorMgr_error_property_contains_input_vars(ErrorMgr_ptr self, Prop_ptr prop)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(prop));
  FILE *err = StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
  ErrorMgr_start_parsing_err(self);
  std::fputs("Property contains input variables:\n", err);
  Prop_print_db(prop, err, PROPDB_PRINT_FMT_TABULAR);
  ErrorMgr_finish_parsing_err(self);
}
