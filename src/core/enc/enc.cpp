// Encoding package entry points and the names of the variable-ordering
// settings (options vars_order_type and bdd_static_order_heuristics).
#include "core/enc/enc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/PredicateExtractor.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/dd/dd.h"
#include "core/enc/OrdGroups.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/encUtils.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Creates and destroys the Boolean, BDD and BE encodings kept as values in the environment, and
// translates the ordering options between names and codes. The Boolean encoding has to be created
// first, because the BDD and BE encodings are built on the one found in the environment. For the
// BDD encoding an initial variable order is worked out as groups, from an ordering file or from
// static_order, and handed to BddEnc_create. static_order relies on the sorted insertion at the
// end of the code when bits of several variables are to be interleaved.
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// The static order: variables of the table taken in one or two passes by
// the order type, then cluster by cluster, each variable or bit a group.
OrdGroups_ptr static_order(TamrixEnv_ptr env, FlatHierarchy_ptr fh, BoolEnc_ptr bool_enc)
{
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  const int type = get_vars_order_type(opts_of(env));
  std::vector<unsigned int> passes;
  bool interleave = false;
  switch (type) {
    // The _BI types differ from their plain partners in the interleave flag alone, so they set it
    // and fall through to the same passes.
    case VARS_ORD_INPUTS_BEFORE_BI: interleave = true; [[fallthrough]];
    case VARS_ORD_INPUTS_BEFORE: passes = {STT_INPUT_VAR, STT_STATE_VAR | STT_FROZEN_VAR}; break;
    case VARS_ORD_INPUTS_AFTER_BI: interleave = true; [[fallthrough]];
    case VARS_ORD_INPUTS_AFTER: passes = {STT_STATE_VAR | STT_FROZEN_VAR, STT_INPUT_VAR}; break;
    case VARS_ORD_TOPOLOGICAL_BI: interleave = true; [[fallthrough]];
    case VARS_ORD_TOPOLOGICAL: passes = {STT_VAR}; break;
    default: error_unreachable_code();
  }
  std::vector<node_ptr> vars;
  for (unsigned int mask : passes) {
    SymbTableIterator iter;
    for (SymbTable_gen_iter(st, &iter, mask); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
      node_ptr v = SymbTable_iter_get_symbol(st, &iter);
      // Bits are left out because they are reached through their own variable below; taking both
      // would offer the same bit twice.
      if (node_get_type(v) != BIT) vars.push_back(v);
    }
  }

  PredicateExtractor_ptr extractor = PredicateExtractor_create(st, true);
  PredicateExtractor_compute_preds_from_hierarchy(extractor, fh);

  std::unordered_map<node_ptr, size_t> position;
  for (size_t i = 0; i < vars.size(); ++i) position.emplace(vars[i], i);
  std::vector<bool> moved(vars.size(), false);
  OrdGroups_ptr groups = OrdGroups_create();
  std::vector<size_t> batch;
  // The first variable not yet placed leads and draws the rest of its cluster forward. With vars
  // a, b, c, d and the cluster of a holding a and d, the batch is 0, 3, and the order becomes a,
  // d, b, c if b and c have no cluster.
  for (size_t first = 0; first < vars.size(); ++first) {
    if (moved[first]) continue;
    batch.clear();
    Set_t cluster = PredicateExtractor_get_var_cluster(extractor, vars[first]);
    if (cluster == nullptr) batch.push_back(first);
    else {
      SET_FOREACH(cluster, it)
      {
        auto found = position.find(Set_GetMember(cluster, it));
        // Members outside vars have no index, and members placed with an earlier cluster must not
        // get a second group.
        if (found != position.end() && !moved[found->second]) batch.push_back(found->second);
      }
      // Restores the table order inside the batch, so that the result does not depend on the order
      // in which the set yields its members.
      std::sort(batch.begin(), batch.end());
    }
    NodeList_ptr list = NodeList_create();
    // The marks hold positions in this one list, so they are made anew for the batch, and
    // interleaving stays inside a cluster.
    EncSortMarks_ptr marks = interleave ? EncSortMarks_create() : nullptr;
    auto add = [&](node_ptr v) {
      if (interleave) Enc_append_bit_to_sorted_list(st, list, v, marks);
      else NodeList_append(list, v);
    };
    for (size_t i : batch) {
      moved[i] = true;
      node_ptr v = vars[i];
      // A Boolean variable is entered as it stands, a booleanizable one through its bits. A
      // variable that is neither gets no group, though it still counts as moved.
      if (SymbTable_is_symbol_bool_var(st, v)) add(v);
      else if (Compile_is_expr_booleanizable(st, v, false, nullptr)) {
        NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, v);
        for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b); b = ListIter_get_next(b))
          add(NodeList_get_elem_at(bits, b));
        NodeList_destroy(bits);
      }
    }
    if (marks != nullptr) EncSortMarks_destroy(marks);
    for (ListIter_ptr e = NodeList_get_first_iter(list); !ListIter_is_end(e); e = ListIter_get_next(e))
      OrdGroups_add_variable(groups, NodeList_get_elem_at(list, e), OrdGroups_create_group(groups));
    NodeList_destroy(list);
  }
  PredicateExtractor_destroy(extractor);
  return groups;
}

}  // namespace

void Enc_init_encodings(TamrixEnv_ptr env) { (void)env; }

void Enc_init_bool_encoding(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, ENV_BOOL_ENCODER)) {
    StreamMgr_print_output(streams_of(env), "Warning: Boolean encoding already initialized for this environment\n");
    return;
  }
  const bool verbose = opt_verbose_level_gt(opts_of(env), 1);
  if (verbose) Logger_log(logger_of(env), "\nInitializing global boolean encoding...\n");
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  TamrixEnv_set_value(env, ENV_BOOL_ENCODER, BoolEnc_create(st));
  if (verbose) Logger_log(logger_of(env), "Global boolean encoding initialized.\n");
}

// Needs the Boolean encoding, the symbol table and the DD variables handler in the environment. A
// non-empty order_file wins over the option, and the heuristic is consulted when neither names a
// file.
void Enc_init_bdd_encoding(TamrixEnv_ptr env, const char *order_file)
{
  OptsHandler_ptr opts = opts_of(env);
  BoolEnc_ptr bool_enc = BOOL_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER));
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  OrdGroups_ptr groups = nullptr;
  auto parse = [&](const char *file) {
    if (opt_verbose_level_gt(opts, 0))
      Logger_log(logger_of(env), "\nParsing the ordering file '%s'...\n", file);
    return enc_utils_parse_ordering_file(env, file, bool_enc);
  };
  const char *option_file = get_input_order_file(opts);
  if (order_file != nullptr && order_file[0] != '\0') groups = parse(order_file);
  else if (option_file == nullptr || option_file[0] == '\0') {
    const int heuristic = get_bdd_static_order_heuristics(opts);
    if (heuristic != BDD_STATIC_ORDER_HEURISTICS_NONE) {
      if (opt_verbose_level_gt(opts, 0))
        Logger_log(logger_of(env), "\nHeuristics \"%s\" is going to be used to create varordering statically\n",
                   Enc_bdd_static_order_heuristics_to_string(heuristic));
      // Without a flat hierarchy there are no predicates to cluster. The call then warns and goes
      // on with empty groups, as it does when the heuristic is none.
      if (TamrixEnv_has_value(env, ENV_FLAT_HIERARCHY))
        groups = static_order(env, FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)), bool_enc);
      else
        StreamMgr_print_error(streams_of(env),
                              "Warning for addons writers: static BDD variables order heuristics is \n"
                              "   set up but flatten hierarchy has not been constructed. Switch off\n"
                              "   static order heuristics or provide the flatten hierarchy.\n"
                              "   See docs on bdd_static_order_heuristics variable.\n");
    }
    if (groups == nullptr) groups = OrdGroups_create();
  }
  else {
    // The option's text may be replaced below: parse a copy.
    const std::string file = option_file;
    groups = parse(file.c_str());
  }
  const bool verbose = opt_verbose_level_gt(opts, 1);
  if (verbose) Logger_log(logger_of(env), "\nInitializing global BDD encoding...\n");
  VarsHandler_ptr handler = (VarsHandler_ptr)TamrixEnv_get_value(env, ENV_DD_VARS_HANDLER);
  TamrixEnv_set_value(env, ENV_BDD_ENCODER, BddEnc_create(st, bool_enc, handler, groups));
  // Done after the encoding is built, so the option changes once the file has been parsed and
  // used.
  if (order_file != nullptr && order_file[0] != '\0') set_input_order_file(opts, order_file);
  if (verbose) Logger_log(logger_of(env), "Global BDD encoding initialized.\n");
}

void Enc_init_be_encoding(TamrixEnv_ptr env)
{
  const bool verbose = opt_verbose_level_gt(opts_of(env), 1);
  if (verbose) Logger_log(logger_of(env), "\nInitializing global BE encoding...\n");
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BoolEnc_ptr bool_enc = BOOL_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER));
  TamrixEnv_set_value(env, ENV_BE_ENCODER, BeEnc_create(st, bool_enc));
  if (verbose) Logger_log(logger_of(env), "Global BE encoding initialized.\n");
}

// The BDD and BE encodings were created with a pointer to the Boolean encoding, so they go first.
// Each value leaves the environment as it is destroyed, so a second call finds nothing to destroy.
void Enc_quit_encodings(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, ENV_BDD_ENCODER))
    BddEnc_destroy(BDD_ENC(TamrixEnv_remove_value(env, ENV_BDD_ENCODER)));
  if (TamrixEnv_has_value(env, ENV_BE_ENCODER))
    BeEnc_destroy(BE_ENC(TamrixEnv_remove_value(env, ENV_BE_ENCODER)));
  if (TamrixEnv_has_value(env, ENV_BOOL_ENCODER))
    BoolEnc_destroy(BOOL_ENC(TamrixEnv_remove_value(env, ENV_BOOL_ENCODER)));
}

int Enc_clean_evaluation_cache(TamrixEnv_ptr, BddEnc_ptr bdd_enc)
{
  BddEnc_clean_evaluation_cache(bdd_enc);
  return 0;
}

// The position of a name in the table is its VarsOrdType code, so the table must keep the order of
// the enum: "inputs_before_bi" is found at index 3, which is VARS_ORD_INPUTS_BEFORE_BI. A new type
// needs an entry here, a larger loop bound and a case in Enc_vars_ord_to_string.
int Enc_string_to_vars_ord(const char *name, FILE *err)
{
  static const char *const names[] = {"inputs_before",    "inputs_after",    "topological",
                                      "inputs_before_bi", "inputs_after_bi", "topological_bi"};
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  if (std::strcmp(name, "lexicographic") == 0) {
    if (err != nullptr)
      std::fprintf(err, "Warning: value \"lexicographic\" is a deprecated feature. Use \"topological\" instead.\n");
    return VARS_ORD_TOPOLOGICAL;
  }
  return VARS_ORD_UNKNOWN;
}

int Enc_string_to_bdd_static_order_heuristics(const char *name)
{
  if (std::strcmp(name, "none") == 0) return BDD_STATIC_ORDER_HEURISTICS_NONE;
  if (std::strcmp(name, "basic") == 0) return BDD_STATIC_ORDER_HEURISTICS_BASIC;
  return BDD_STATIC_ORDER_HEURISTICS_ERROR;
}

const char *Enc_get_valid_vars_ord_types(void)
{
  return "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, topological_bi";
}

const char *Enc_get_valid_bdd_static_order_heuristics(void) { return "none, basic"; }

// Inverse of Enc_string_to_vars_ord for the six codes. The deprecated name does not survive the
// round trip: "lexicographic" is read as code 2 and printed as "topological". VARS_ORD_UNKNOWN has
// no case here, so callers must test for it first.
const char *Enc_vars_ord_to_string(int code)
{
  switch (code) {
    case VARS_ORD_INPUTS_BEFORE: return "inputs_before";
    case VARS_ORD_INPUTS_AFTER: return "inputs_after";
    case VARS_ORD_TOPOLOGICAL: return "topological";
    case VARS_ORD_INPUTS_BEFORE_BI: return "inputs_before_bi";
    case VARS_ORD_INPUTS_AFTER_BI: return "inputs_after_bi";
    case VARS_ORD_TOPOLOGICAL_BI: return "topological_bi";
    default: error_unreachable_code();
  }
}

const char *Enc_bdd_static_order_heuristics_to_string(int code)
{
  switch (code) {
    case BDD_STATIC_ORDER_HEURISTICS_NONE: return "none";
    case BDD_STATIC_ORDER_HEURISTICS_BASIC: return "basic";
    default: error_unreachable_code();
  }
}

// The keys present, highest first, each with the element inserted last
// under it. There are at most as many keys as the widest word has bits,
// plus one.
typedef struct EncSortMarks_TAG {
  // Keys are strictly descending, with one mark per key. The search in
  // Enc_append_bit_to_sorted_list stops at the first smaller key and depends on this.
  std::vector<std::pair<int, ListIter_ptr>> marks;
} EncSortMarks;

EncSortMarks_ptr EncSortMarks_create(void) { return new EncSortMarks; }

void EncSortMarks_destroy(EncSortMarks_ptr marks) { delete marks; }

// Take two words of two bits, added as a1, a0, b1, b0. a1 goes first, a0 after it, b1 after a1
// (the mark of key 1) and b0 after a0 (the mark of key 0), which gives a1, b1, a0, b0.
void Enc_append_bit_to_sorted_list(SymbTable_ptr, NodeList_ptr list, node_ptr var, EncSortMarks_ptr marks)
{
  // A variable that is no bit gets 0x7fff, so it stands before the bits as long as bit indices
  // stay below that number.
  const int key = node_get_type(var) == BIT ? NODE_TO_INT(cdr(var)) : 0x7fff;
  auto &m = marks->marks;
  // The first key below ours: the marks before it hold keys not below ours.
  size_t pos = 0;
  while (pos < m.size() && m[pos].first >= key) ++pos;
  ListIter_ptr inserted;
  if (pos == 0) {
    NodeList_prepend(list, var);
    inserted = NodeList_get_first_iter(list);
  } else {
    ListIter_ptr after = m[pos - 1].second;
    NodeList_insert_after(list, after, var);
    inserted = ListIter_get_next(after);
  }
  // A known key has its mark moved to the new element, which keeps insertion order within the key.
  // A new key goes in at pos, which keeps the marks descending.
  if (pos > 0 && m[pos - 1].first == key) m[pos - 1].second = inserted;
  else m.insert(m.begin() + static_cast<std::ptrdiff_t>(pos), {key, inserted});
}
