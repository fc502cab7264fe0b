// Traces: the language split into sections, value arrays per section and
// step (frozen values once per trace, defines of a transition in the frame
// of the step it leaves), steps as a doubly linked list, loopbacks by state
// equality or by forced marks, copies, concatenation and comparison.
#include "core/trace/Trace.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/trace/Trace_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/node/node_errors.h"

const char *TRACE_TYPE_UNSPECIFIED_STRING = "Unspecified";
const char *TRACE_TYPE_CNTEXAMPLE_STRING = "Counterexample";
const char *TRACE_TYPE_SIMULATION_STRING = "Simulation";
const char *TRACE_TYPE_EXECUTION_STRING = "Execution";

namespace {

// Symbols from layers of this class are kept out of the language by trace_init_language, even when
// the caller lists them.
const char *const kArtifactsClass = "Artifacts Class";

// A trace keeps no pointers to the managers. These helpers look them up in its environment at each
// use, so the environment has to outlive the trace.
TamrixEnv_ptr env_of(const Trace_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

// The printer hands back a heap string that must go to std::free. It is copied into a std::string
// first, so callers can pass c_str() to a message without owning anything, and a null result
// becomes an empty text.
std::string node_text(TamrixEnv_ptr env, node_ptr n)
{
  char *t = sprint_node(printer_of(env), n);
  std::string s = t != nullptr ? t : "";
  std::free(t);
  return s;
}

[[noreturn]] void invalid_iterator(const Trace_ptr self, const char *file, int line, const char *func)
{
  ErrorMgr_internal_error(errmgr_of(env_of(self)), "%s:%d:%s: invalid iterator.", file, line, func);
}
// A macro rather than a function, so that the file, line and function in the message are those of
// the caller. The do/while makes it one statement, usable in an unbraced if.
#define TRACE_CHECK_STEP(self, step) \
  do {                               \
    if ((step) == nullptr) invalid_iterator(self, __FILE__, __LINE__, __func__); \
  } while (0)

// Section of a symbol category (constants live with the state defines).
int category_to_section(int category)
{
  // The mapping is not one to one: constants share the state define section, so the section alone
  // cannot tell the two apart later. Functions and invalid symbols must be filtered out by the
  // caller, as they end in the unreachable report.
  switch (category) {
    case SYMBOL_CONSTANT: return TRACE_SECTION_STATE_DEFINE;
    case SYMBOL_FROZEN_VAR: return TRACE_SECTION_FROZEN_VAR;
    case SYMBOL_STATE_VAR: return TRACE_SECTION_STATE_VAR;
    case SYMBOL_INPUT_VAR: return TRACE_SECTION_INPUT_VAR;
    case SYMBOL_STATE_DEFINE: return TRACE_SECTION_STATE_DEFINE;
    case SYMBOL_INPUT_DEFINE: return TRACE_SECTION_INPUT_DEFINE;
    case SYMBOL_STATE_INPUT_DEFINE: return TRACE_SECTION_STATE_INPUT_DEFINE;
    case SYMBOL_NEXT_DEFINE: return TRACE_SECTION_NEXT_DEFINE;
    case SYMBOL_STATE_NEXT_DEFINE: return TRACE_SECTION_STATE_NEXT_DEFINE;
    case SYMBOL_INPUT_NEXT_DEFINE: return TRACE_SECTION_INPUT_NEXT_DEFINE;
    case SYMBOL_STATE_INPUT_NEXT_DEFINE: return TRACE_SECTION_STATE_INPUT_NEXT_DEFINE;
    default: error_unreachable_code();
  }
}

// Entries start null, which means "no value assigned" everywhere in this code. One extra cell
// holds the end marker, so a section without symbols still gets a real array of one cell, and
// section_size does not count that cell.
node_ptr *new_value_array(const Trace_ptr self, int section)
{
  const unsigned n = self->section_size[section];
  node_ptr *a = ALLOC(node_ptr, n + 1);
  for (unsigned i = 0; i < n; ++i) a[i] = nullptr;
  a[n] = self->eos;
  return a;
}

// The zeroed memory gives null links, a null previous frame, empty define slots and a cleared
// loopback mark. State and input arrays are made at once, so they can be compared later without a
// null check; define arrays wait for the first write.
TraceStep_TAG *new_step(const Trace_ptr self)
{
  TraceStep_TAG *step = ALLOC(TraceStep_TAG, 1);
  std::memset(step, 0, sizeof(*step));
  step->state_values = new_value_array(self, TRACE_SECTION_STATE_VAR);
  step->input_values = new_value_array(self, TRACE_SECTION_INPUT_VAR);
  return step;
}

// Releases the arrays of the step but not the value nodes they point to. Neighbours are not
// relinked, so the caller must have read or repaired their links first.
void free_step(TraceStep_TAG *step)
{
  FREE(step->state_values);
  FREE(step->input_values);
  for (node_ptr *&slot : step->own.slots) FREE(slot);
  FREE(step);
}

// The value array of the section at the step: the frozen cell, the step's
// own arrays, slot 0 of its frame, or the transition slots of the frame of
// the previous step. Null when absent (and not allocated); with alloc the
// define arrays are made on first use (still null at the first step for
// transition defines).
node_ptr *section_array(const Trace_ptr self, const TraceStep_TAG *step, int section, bool alloc)
{
  switch (section) {
    case TRACE_SECTION_FROZEN_VAR: return *self->frozen_cell;
    case TRACE_SECTION_STATE_VAR: return step->state_values;
    case TRACE_SECTION_INPUT_VAR: return step->input_values;
    case TRACE_SECTION_STATE_DEFINE: {
      // The cast lets a step passed as const receive its lazily made array. Taking the slot by
      // reference stores the new array in the frame itself, so the next call finds it.
      node_ptr *&slot = const_cast<TraceStep_TAG *>(step)->own.slots[0];
      if (slot == nullptr && alloc) slot = new_value_array(self, section);
      return slot;
    }
    default: {
      if (section < TRACE_SECTION_INPUT_DEFINE || section >= TRACE_SECTION_END)
        ErrorMgr_internal_error(errmgr_of(env_of(self)), "%s:%d:%s: invalid section (%d)", __FILE__,
                                __LINE__, __func__, section);
      // The first step has no transition leading to it, hence no frame for transition defines.
      // Readers then see no value, and raw_put reports false.
      if (step->prev_frame == nullptr) return nullptr;
      // Slots are numbered from the state define section, which itself has slot 0 in the step's
      // own frame. The define sections must therefore stay consecutive and in this order, with the
      // state defines first.
      node_ptr *&slot = step->prev_frame->slots[section - TRACE_SECTION_STATE_DEFINE];
      if (slot == nullptr && alloc) slot = new_value_array(self, section);
      return slot;
    }
  }
}

const TraceSymbolInfo *info_of(const Trace_ptr self, node_ptr symbol)
{
  // The returned pointer refers to the entry inside the map, so it stays valid as long as that
  // entry is not erased. Null means that the symbol is outside the language.
  auto it = self->info->find(symbol);
  return it == self->info->end() ? nullptr : &it->second;
}

struct VarListsArg {
  Trace_ptr trace;
  NodeList_ptr list;
};

// Callback for SymbTable_foreach. It filters by the info map, so that map must be complete before
// the lists are built. The lists follow the visiting order of the table, not the order of the
// language.
void collect_in_language(const SymbTable_ptr, node_ptr symbol, void *arg)
{
  auto *a = static_cast<VarListsArg *>(arg);
  if (a->trace->info->count(symbol) != 0) NodeList_append(a->list, symbol);
}

// Bounded arrays are left out: their elements are variables of their own.
// Integer- and word-indexed array variables hold one value per step (a
// chain of writes over a constant array) and belong to the language; a
// define of such a type has no constant value to show and stays out.
bool symbol_has_array_type(SymbTable_ptr st, node_ptr symbol)
{
  if (SymbTable_is_symbol_variable_array(st, symbol) || SymbTable_is_symbol_array_define(st, symbol))
    return true;
  // For variables just the plain array type counts, which is what lets integer- and word-indexed
  // array variables through. Defines are tested below against all three array types. A symbol that
  // is neither keeps a null type and is accepted.
  if (SymbTable_is_symbol_var(st, symbol)) return SymbType_is_array(SymbTable_get_var_type(st, symbol));
  SymbType_ptr type = nullptr;
  if (SymbTable_is_symbol_define(st, symbol))
    type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), symbol, nullptr);
  return type != nullptr && (SymbType_is_array(type) || SymbType_is_wordarray(type) || SymbType_is_intarray(type));
}

void log_allocation_stats(const Trace_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  OptsHandler_ptr opts = opts_of(env);
  if (!opt_verbose_level_ge(opts, 4)) return;
  Logger_ptr logger = logger_of(env);
  // Indexed by section number, so the strings must follow the order of the sections. Index 0 has
  // no header because the loop starts at the frozen variables.
  static const char *const kHeaders[TRACE_SECTION_END] = {
      nullptr,
      "frozen variables [ %d ] : ",
      "state variables: [ %d ] : ",
      "input variables: [ %d ] : ",
      "state defines:  [ %d ] : ",
      "input defines: [ %d ] : ",
      "state-input defines: [ %d ] : ",
      "next defines: [ %d ] : ",
      "state-next defines: [ %d ] : ",
      "input-next defines: [ %d ] : ",
      "state-input-next defines: [ %d ] : "};
  Logger_log(logger, "\n\n=======================\n");
  Logger_log(logger, "Trace allocation stats:\n");
  Logger_log(logger, "=======================\n\n");
  for (int s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    Logger_log(logger, kHeaders[s], static_cast<int>(self->section_size[s]));
    for (unsigned i = 0; i < self->section_size[s]; ++i) {
      StreamMgr_nprint_error(streams_of(env), printer_of(env), "%N", self->section_symbols[s][i]);
      Logger_log(logger, " ");
    }
    Logger_log(logger, "\n");
  }
  Logger_log(logger, "\n");
}

// Traces made from a table that has not changed in between share one copy
// of it: a copy per counterexample was most of the cost of a trace, and of
// its release.
struct SharedCopies {
  // Guards both maps. Tables are copied and destroyed outside it, so that slow work on one table
  // does not hold up traces that use another.
  std::mutex lock;
  // Each entry has a count of at least one; the release that brings it to zero removes the entry.
  std::unordered_map<SymbTable_ptr, std::pair<uint64_t, int>> users;  // copy: source stamp, traces
  std::unordered_map<uint64_t, SymbTable_ptr> by_stamp;
};

SharedCopies &shared_copies()
{
  static SharedCopies *s = new SharedCopies();  // outlives every trace
  return *s;
}

// Finds or makes the table copy for a new trace and counts the trace as a user. For example, a
// table with stamp 7 is copied for the first trace (count 1), a second trace from the unchanged
// table gets the same copy (count 2), and a trace copied from either passes the copy itself and
// raises the count to 3.
SymbTable_ptr acquire_copy(SymbTable_ptr st)
{
  SharedCopies &sc = shared_copies();
  const uint64_t stamp = SymbTable_get_stamp(st);
  {
    std::lock_guard<std::mutex> hold(sc.lock);
    // A shared copy is never changed: a trace copied from a trace shares it.
    auto own = sc.users.find(st);
    // Looked up by address before the stamp is tried, so a table that is already a shared copy is
    // not copied again.
    if (own != sc.users.end()) {
      ++own->second.second;
      return st;
    }
    auto it = sc.by_stamp.find(stamp);
    if (it != sc.by_stamp.end()) {
      ++sc.users.at(it->second).second;
      return it->second;
    }
  }
  // The lock is not held here, so two threads may both miss the same stamp and each make a copy.
  // Both copies are then valid and counted separately.
  SymbTable_ptr copy = SymbTable_copy(st, nullptr);
  std::lock_guard<std::mutex> hold(sc.lock);
  sc.users.emplace(copy, std::make_pair(stamp, 1));
  // emplace keeps an existing entry. When another thread has registered a copy for this stamp
  // meanwhile, that one goes on serving later traces, and this copy is known through the users map
  // alone.
  sc.by_stamp.emplace(stamp, copy);
  return copy;
}

// Gives back one use of a table obtained from acquire_copy. The last user removes the copy from
// both maps under the lock and then destroys it, so no other thread can find it while it is being
// released.
void release_copy(SymbTable_ptr copy)
{
  SharedCopies &sc = shared_copies();
  {
    std::lock_guard<std::mutex> hold(sc.lock);
    auto it = sc.users.find(copy);
    if (it == sc.users.end() || --it->second.second > 0) return;
    auto b = sc.by_stamp.find(it->second.first);
    // The stamp may lead to a different copy when two were made at the same time. Erasing without
    // this comparison would drop the entry of a copy still being shared.
    if (b != sc.by_stamp.end() && b->second == copy) sc.by_stamp.erase(b);
    sc.users.erase(it);
  }
  SymbTable_destroy(copy);
}

// Steps 2-3 of creation: the language and the three variable lists. The
// symbols' categories come from the given table.
void trace_init_language(Trace_ptr self, SymbTable_ptr st, NodeList_ptr symbols, bool is_volatile,
                         bool allow_bits)
{
  TamrixEnv_ptr env = env_of(self);
  OptsHandler_ptr opts = opts_of(env);
  Logger_ptr logger = logger_of(env);
  self->is_volatile = is_volatile;
  self->allow_bits = allow_bits;
  // A volatile trace refers to the caller's table directly and takes no count on it, so that table
  // must stay alive and suitable for as long as the trace exists. Trace_destroy makes the same
  // distinction when it releases.
  self->st = is_volatile ? st : acquire_copy(st);
  self->symbols = NodeList_create();
  self->info = new std::unordered_map<node_ptr, TraceSymbolInfo>();
  const bool artifacts = SymbTable_layer_class_exists(st, kArtifactsClass);

  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr symbol = NodeList_get_elem_at(symbols, it);
    if (opt_verbose_level_ge(opts, 6)) {
      Logger_log(logger, "%s:%d:%s: considering symbol '%s' for inclusion in language\n", __FILE__, __LINE__,
                 __func__, node_text(env, symbol).c_str());
    }
    // Bits are refused before any further look at the symbol unless the trace was made by
    // Trace_create_allow_bits or copied from such a trace.
    if (!allow_bits && node_get_type(symbol) == BIT) continue;
    if (self->info->count(symbol) != 0) continue;  // listed twice: one entry
    if (symbol_has_array_type(self->st, symbol)) continue;
    const int category = SymbTable_get_symbol_category(st, symbol);
    if (category == SYMBOL_INVALID) {
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Invalid symbol detected (%s)", __FILE__, __LINE__,
                              __func__, node_text(env, symbol).c_str());
    }
    if (artifacts) {
      SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, symbol);
      if (layer != nullptr && SymbTable_is_layer_in_class(st, SymbLayer_get_name(layer), kArtifactsClass))
        continue;
    }
    NodeList_append(self->symbols, symbol);
    TraceSymbolInfo info;
    // The category is parked as a negative number, which cannot be mistaken for a section, until
    // trace_init_sections converts it. Functions get the invalid section at once: they belong to
    // the language but have no place to store a value.
    info.section = category == SYMBOL_FUNCTION ? TRACE_SECTION_INVALID : -category;  // resolved below
    info.index = 0;
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, symbol);
    if (layer != nullptr) info.layer = SymbLayer_get_name(layer);
    self->info->emplace(symbol, std::move(info));
    if (opt_verbose_level_ge(opts, 6)) {
      Logger_log(logger, "%s:%d:%s: adding symbol '%s' to language\n", __FILE__, __LINE__, __func__,
                 node_text(env, symbol).c_str());
    }
  }
  if (NodeList_is_empty(self->symbols) && opt_verbose_level_ge(opts, 4))
    StreamMgr_print_error(streams_of(env), "Warning: Trace has empty language.\n");

  // Built after the loop because collect_in_language keeps just the symbols already entered in the
  // info map. Variables of the table that were not listed, or were refused above, stay out of all
  // three lists.
  self->s_vars = NodeList_create();
  self->sf_vars = NodeList_create();
  self->i_vars = NodeList_create();
  VarListsArg a{self, self->s_vars};
  SymbTable_foreach(st, STT_STATE_VAR, collect_in_language, &a);
  a.list = self->sf_vars;
  SymbTable_foreach(st, STT_STATE_FROZEN_VAR, collect_in_language, &a);
  a.list = self->i_vars;
  SymbTable_foreach(st, STT_INPUT_VAR, collect_in_language, &a);
}

// Step 5 of creation: sections, indexes and symbol arrays, in language
// order.
void trace_init_sections(Trace_ptr self)
{
  for (int s = 0; s < TRACE_SECTION_END; ++s) {
    self->section_size[s] = 0;
    self->section_symbols[s] = nullptr;
  }
  for (auto &entry : *self->info) {
    // Negative entries are the parked categories. Functions already carry the invalid section and
    // are not negative, so they do not reach category_to_section, which has no case for them.
    if (entry.second.section < 0) entry.second.section = category_to_section(-entry.second.section);
  }
  for (ListIter_ptr it = NodeList_get_first_iter(self->symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    TraceSymbolInfo &info = self->info->at(NodeList_get_elem_at(self->symbols, it));
    if (info.section == TRACE_SECTION_INVALID) continue;
    // Walks the symbol list and not the map, whose order is unspecified, so equal lists give equal
    // indexes. With state variable x, input i and state variable y in that order, x gets state
    // index 0, i gets input index 0 and y gets state index 1.
    info.index = self->section_size[info.section]++;
  }
  for (int s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    if (self->section_size[s] == 0) continue;
    // The sizes are final here, so each array is allocated once, with one more cell for the end
    // marker. A section without symbols keeps a null array, which the iterators avoid by skipping
    // sections of size zero.
    self->section_symbols[s] = ALLOC(node_ptr, self->section_size[s] + 1);
    self->section_symbols[s][self->section_size[s]] = self->eos;
  }
  for (ListIter_ptr it = NodeList_get_first_iter(self->symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr symbol = NodeList_get_elem_at(self->symbols, it);
    const TraceSymbolInfo &info = self->info->at(symbol);
    if (info.section == TRACE_SECTION_INVALID) continue;
    self->section_symbols[info.section][info.index] = symbol;
  }
}

Trace_ptr trace_alloc(TamrixEnv_ptr env)
{
  Trace_ptr self = ALLOC(struct Trace_TAG, 1);
  // Trace_destroy depends on this zeroing: it may run on a trace whose creation stopped halfway,
  // and tells by the null pointers which parts were never made.
  std::memset(static_cast<void *>(self), 0, sizeof(*self));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = [](Object_ptr object, void *) { Trace_destroy(TRACE(object)); };
  self->eos = ErrorMgr_failure_make(errmgr_of(env), "EOS", FAILURE_UNSPECIFIED, -1);
  // -1 stands for "not registered", as tested by Trace_is_registered.
  self->id = -1;
  return self;
}

// Must run after trace_init_sections, because the array sizes come from section_size. A trace has
// at least this one step, so length 0 means one state and no transition.
void trace_init_storage(Trace_ptr self)
{
  self->frozen_cell = ALLOC(node_ptr *, 1);
  *self->frozen_cell = new_value_array(self, TRACE_SECTION_FROZEN_VAR);
  self->first_step = new_step(self);
  self->last_step = self->first_step;
}

Trace_ptr trace_create(SymbTable_ptr st, const char *desc, TraceType type, NodeList_ptr symbols, bool is_volatile,
                       bool allow_bits)
{
  // The order of the calls below matters: the language gives the symbols, the sections give each
  // one its place, and the storage is sized from the sections.
  Trace_ptr self = trace_alloc(SymbTable_get_environment(st));
  // A refused symbol leaves nothing half built behind.
  try {
    trace_init_language(self, st, symbols, is_volatile, allow_bits);
  }
  catch (...) {
    Trace_destroy(self);
    throw;
  }
  self->frozen = false;
  self->type = type;
  self->desc = util_strsav(desc);
  self->length = 0;
  trace_init_sections(self);
  log_allocation_stats(self);
  trace_init_storage(self);
  return self;
}

// Whether the two traces store their symbols at the same places, so that
// value arrays can be compared or moved as blocks.
bool same_layout(const Trace_ptr a, const Trace_ptr b)
{
  // Equal lengths are required first, because the loop tests just the first iterator for its end.
  // Symbols are compared as node pointers, position by position.
  if (NodeList_get_length(a->symbols) != NodeList_get_length(b->symbols)) return false;
  ListIter_ptr i = NodeList_get_first_iter(a->symbols);
  ListIter_ptr j = NodeList_get_first_iter(b->symbols);
  for (; !ListIter_is_end(i); i = ListIter_get_next(i), j = ListIter_get_next(j)) {
    if (NodeList_get_elem_at(a->symbols, i) != NodeList_get_elem_at(b->symbols, j)) return false;
  }
  return true;
}

// Order does not matter here. Creation drops repeated symbols, so equal lengths plus every symbol
// of one list being in the other mean that the two sets are the same.
bool same_language(const Trace_ptr a, const Trace_ptr b)
{
  if (NodeList_get_length(a->symbols) != NodeList_get_length(b->symbols)) return false;
  for (ListIter_ptr i = NodeList_get_first_iter(a->symbols); !ListIter_is_end(i); i = ListIter_get_next(i)) {
    if (!NodeList_belongs_to(b->symbols, NodeList_get_elem_at(a->symbols, i))) return false;
  }
  return true;
}

// Reads a value without the checks of the public reader (the symbol is in
// the language and has a section).
node_ptr raw_get(const Trace_ptr self, const TraceStep_TAG *step, const TraceSymbolInfo &info)
{
  node_ptr *a = section_array(self, step, info.section, false);
  return a == nullptr ? nullptr : a[info.index];
}

// Creates a missing define array on the way. False means there is no place for the value, which
// happens for transition defines at the first step. Just the pointer is stored, and it replaces an
// earlier value.
bool raw_put(Trace_ptr self, TraceStep_TAG *step, const TraceSymbolInfo &info, node_ptr value)
{
  node_ptr *a = section_array(self, step, info.section, true);
  if (a == nullptr) return false;
  a[info.index] = value;
  return true;
}

// Values of the section at the two steps, symbol by symbol (for traces of
// the same language but different layouts).
bool section_equal_by_symbol(const Trace_ptr a, const TraceStep_TAG *sa, const Trace_ptr b, const TraceStep_TAG *sb,
                             int section)
{
  for (unsigned i = 0; i < a->section_size[section]; ++i) {
    node_ptr symbol = a->section_symbols[section][i];
    const TraceSymbolInfo *ib = info_of(b, symbol);
    // The entry in the other trace is used without a null check, so same_language must have held
    // before. Values are equal when they are the same node; two missing values also count as
    // equal.
    if (raw_get(a, sa, a->info->at(symbol)) != raw_get(b, sb, *ib)) return false;
  }
  return true;
}

bool section_equal(const Trace_ptr a, const TraceStep_TAG *sa, const Trace_ptr b, const TraceStep_TAG *sb,
                   int section, bool layout)
{
  if (!layout) return section_equal_by_symbol(a, sa, b, sb, section);
  const node_ptr *x = section_array(a, sa, section, false);
  const node_ptr *y = section_array(b, sb, section, false);
  // The byte count leaves out the end marker, which belongs to each trace. Both arrays must exist:
  // Trace_equals asks for frozen, state and input values, whose arrays are made along with the
  // trace or step. A define section could give null here.
  return std::memcmp(x, y, sizeof(node_ptr) * a->section_size[section]) == 0;
}

}  // namespace

const char *TraceType_to_string(TraceType type)
{
  switch (type) {
    case TRACE_TYPE_UNSPECIFIED: return TRACE_TYPE_UNSPECIFIED_STRING;
    case TRACE_TYPE_CNTEXAMPLE: return TRACE_TYPE_CNTEXAMPLE_STRING;
    case TRACE_TYPE_SIMULATION: return TRACE_TYPE_SIMULATION_STRING;
    case TRACE_TYPE_EXECUTION: return TRACE_TYPE_EXECUTION_STRING;
    default: break;
  }
  // Without an environment at hand the process-wide error manager of the
  // callers is not reachable; the message goes out through the unreachable
  // report instead.
  error_unreachable_code_msg("%s:%d:%s: unexpected trace type. (%d)\n", __FILE__, __LINE__, __func__,
                             static_cast<int>(type));
}

// Covers the categories that have a section. A function symbol, for which
// trace_symbol_get_category returns SYMBOL_FUNCTION, must be handled by the caller.
const char *trace_symb_category_to_string(int category)
{
  switch (category) {
    case SYMBOL_CONSTANT: return "constant";
    case SYMBOL_FROZEN_VAR: return "frozen variable";
    case SYMBOL_STATE_VAR: return "state variable";
    case SYMBOL_INPUT_VAR: return "input variable";
    case SYMBOL_STATE_DEFINE: return "state define";
    case SYMBOL_INPUT_DEFINE: return "input define";
    case SYMBOL_STATE_INPUT_DEFINE: return "state-input define";
    case SYMBOL_NEXT_DEFINE: return "next define";
    case SYMBOL_STATE_NEXT_DEFINE: return "state-next define";
    case SYMBOL_INPUT_NEXT_DEFINE: return "input-next define";
    case SYMBOL_STATE_INPUT_NEXT_DEFINE: return "state-input-next define";
    default: error_unreachable_code();
  }
}

// ---- Creation and release -----------------------------------------------------

Trace_ptr Trace_create(SymbTable_ptr st, const char *desc, TraceType type, NodeList_ptr symbols, bool is_volatile)
{
  return trace_create(st, desc, type, symbols, is_volatile, false);
}

Trace_ptr Trace_create_allow_bits(SymbTable_ptr st, const char *desc, TraceType type, NodeList_ptr symbols,
                                  bool is_volatile)
{
  return trace_create(st, desc, type, symbols, is_volatile, true);
}

// Also accepts a trace left incomplete by a failed creation, where the steps, arrays or lists may
// still be null.
void Trace_destroy(Trace_ptr self)
{
  // Steps last to first: a long trace is released without recursion.
  TraceStep_TAG *step = self->last_step;
  while (step != nullptr) {
    TraceStep_TAG *prev = step->prev;
    free_step(step);
    step = prev;
  }
  // The frozen array exists once for the whole trace and is shared by all steps, so it is released
  // here and not in free_step.
  if (self->frozen_cell != nullptr) {
    FREE(*self->frozen_cell);
    FREE(self->frozen_cell);
  }
  delete self->info;
  if (self->symbols != nullptr) NodeList_destroy(self->symbols);
  if (self->s_vars != nullptr) NodeList_destroy(self->s_vars);
  if (self->sf_vars != nullptr) NodeList_destroy(self->sf_vars);
  if (self->i_vars != nullptr) NodeList_destroy(self->i_vars);
  FREE(self->desc);
  for (node_ptr *&symbols : self->section_symbols) FREE(symbols);
  if (!self->is_volatile && self->st != nullptr) release_copy(self->st);
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

Trace_ptr Trace_copy(const Trace_ptr self, TraceIter last_step, bool is_volatile)
{
  // The copy starts unregistered whatever the id of the source. A non-volatile copy of a
  // non-volatile trace shares its table through acquire_copy; a volatile copy refers to the
  // source's table without holding it.
  Trace_ptr copy = trace_alloc(env_of(self));
  trace_init_language(copy, self->st, self->symbols, is_volatile, self->allow_bits);
  copy->frozen = false;
  copy->type = self->type;
  copy->desc = util_strsav(self->desc);
  copy->length = 0;
  trace_init_sections(copy);
  log_allocation_stats(copy);
  trace_init_storage(copy);
  const bool layout = same_layout(self, copy);

  std::memcpy(*copy->frozen_cell, *self->frozen_cell, sizeof(node_ptr) * self->section_size[TRACE_SECTION_FROZEN_VAR]);
  TraceStep_TAG *dst = copy->first_step;
  for (TraceStep_TAG *src = self->first_step; src != nullptr; src = src->next) {
    // The first step already exists from trace_init_storage, so appending starts with the second
    // one. Appending also links the previous frame, which the transition defines copied below
    // need.
    if (src != self->first_step) dst = Trace_append_step(copy);
    if (layout) {
      for (int s = TRACE_SECTION_STATE_VAR; s < TRACE_SECTION_END; ++s) {
        const node_ptr *a = section_array(self, src, s, false);
        // A define array missing in the source stays missing in the copy, so arrays remain
        // allocated on demand.
        if (a == nullptr) continue;
        node_ptr *b = section_array(copy, dst, s, true);
        if (b != nullptr) std::memcpy(b, a, sizeof(node_ptr) * self->section_size[s]);
      }
    }
    else {
      for (const auto &entry : *self->info) {
        // Skips functions, which have no storage, and frozen values, which were copied once above.
        if (entry.second.section <= TRACE_SECTION_FROZEN_VAR) continue;
        node_ptr v = raw_get(self, src, entry.second);
        const TraceSymbolInfo *ci = info_of(copy, entry.first);
        if (v != nullptr && ci != nullptr) raw_put(copy, dst, *ci, v);
      }
    }
    if (self->frozen) dst->loopback = src->loopback;
    // Tested after the step has been copied, so last_step itself is included. With null, or an
    // iterator that is not met, the whole trace is copied.
    if (src == last_step) break;
  }
  // Set directly because Trace_freeze would clear the loopback marks just copied.
  if (self->frozen) copy->frozen = true;
  return copy;
}

Trace_ptr Trace_concat(Trace_ptr self, Trace_ptr *other)
{
  // Self is thawed even when there is nothing to append. Otherwise the other trace is consumed:
  // its steps are taken over or copied, it is destroyed, and the caller's pointer is set to null.
  Trace_thaw(self);
  if (other == nullptr || *other == nullptr) return self;
  Trace_ptr t2 = *other;
  TamrixEnv_ptr env = env_of(self);
  if (!same_language(self, t2)) {
    ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Trace languages mismatch detected. [L(t1) != L(t2)]",
                            __FILE__, __LINE__, __func__);
  }
  // The other trace is destroyed at the end, so one that is still registered is refused before
  // anything has been changed.
  if (Trace_is_registered(t2)) {
    ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Cannot concatenate a registered trace", __FILE__, __LINE__,
                            __func__);
  }
  const bool layout = same_layout(self, t2);

  // Frozen values: self keeps its own, takes the other's where it has none.
  for (unsigned i = 0; i < self->section_size[TRACE_SECTION_FROZEN_VAR]; ++i) {
    node_ptr symbol = self->section_symbols[TRACE_SECTION_FROZEN_VAR][i];
    node_ptr *mine = *self->frozen_cell;
    if (mine[i] == nullptr) mine[i] = raw_get(t2, t2->first_step, *info_of(t2, symbol));
  }

  // The last step of self and the first step of the other trace stand for the same state. They
  // become one step, so appending starts at the other's second step.
  TraceStep_TAG *joint = self->last_step;
  TraceStep_TAG *t2_first = t2->first_step;
  TraceStep_TAG *t2_second = t2_first->next;
  if (layout) {
    if (t2_second != nullptr) {
      // The joint step keeps its own values; the transition defines out of
      // the other's first step go to the joint step's frame where it has
      // none (the values of the same transition).
      for (int k = 1; k < TRACE_DEFINES_FRAME_SLOTS; ++k) {
        if (joint->own.slots[k] == nullptr) {
          joint->own.slots[k] = t2_first->own.slots[k];
          // The array now belongs to the joint step. Without clearing the slot here it would be
          // released together with the other trace.
          t2_first->own.slots[k] = nullptr;
        }
      }
      joint->next = t2_second;
      t2_second->prev = joint;
      // Transition defines of this step are read through prev_frame. It must move to the joint
      // step, since the frame it pointed to is destroyed with the other trace.
      t2_second->prev_frame = &joint->own;
      self->last_step = t2->last_step;
      // Lengths count transitions, so they simply add up. Joining length 3 (4 steps) with length 2
      // (3 steps) gives length 5 and 6 steps, one state being shared.
      self->length += t2->length;
      // Cuts the other trace down to its first step. Trace_destroy walks back from last_step and
      // would otherwise release the steps that self has just taken over.
      t2->last_step = t2_first;
      t2_first->next = nullptr;
    }
  }
  else {
    // Different layouts: the other's steps are copied value by value.
    for (TraceStep_TAG *src = t2_second; src != nullptr; src = src->next) {
      TraceStep_TAG *dst = Trace_append_step(self);
      for (const auto &entry : *t2->info) {
        if (entry.second.section <= TRACE_SECTION_FROZEN_VAR) continue;
        node_ptr v = raw_get(t2, src, entry.second);
        // Missing values are not written, so no define array is created for them. Transition
        // defines land in the frame of the step before dst, which for the first copied step is the
        // joint one.
        if (v != nullptr) raw_put(self, dst, self->info->at(entry.first), v);
      }
    }
  }
  Trace_destroy(t2);
  *other = nullptr;
  return self;
}

// Compares length, language, frozen, input and state values, and the loopback answer at each step.
// Defines, description, type and id are not compared directly, though type and frozen state do
// influence the loopback answers.
bool Trace_equals(const Trace_ptr self, const Trace_ptr other)
{
  if (self == other) return true;
  if (self == nullptr || other == nullptr) return false;
  if (self->length != other->length) return false;
  if (!same_language(self, other)) return false;
  const bool layout = same_layout(self, other);
  if (!section_equal(self, self->first_step, other, other->first_step, TRACE_SECTION_FROZEN_VAR, layout))
    return false;
  const TraceStep_TAG *a = self->first_step;
  const TraceStep_TAG *b = other->first_step;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!section_equal(self, a, other, b, TRACE_SECTION_INPUT_VAR, layout)) return false;
    if (!section_equal(self, a, other, b, TRACE_SECTION_STATE_VAR, layout)) return false;
    if (Trace_step_is_loopback(self, const_cast<TraceIter>(a)) !=
        Trace_step_is_loopback(other, const_cast<TraceIter>(b)))
      return false;
  }
  return a == nullptr && b == nullptr;
}

// ---- Attributes ----------------------------------------------------------------

unsigned Trace_get_length(const Trace_ptr self) { return self->length; }
TraceType Trace_get_type(const Trace_ptr self) { return self->type; }
void Trace_set_type(Trace_ptr self, TraceType type) { self->type = type; }
const char *Trace_get_desc(const Trace_ptr self) { return self->desc != nullptr ? self->desc : "<generic trace>"; }

void Trace_set_desc(Trace_ptr self, const char *desc)
{
  FREE(self->desc);
  self->desc = util_strsav(desc);
}

int Trace_get_id(const Trace_ptr self) { return self->id; }

void Trace_register(Trace_ptr self, int id)
{
  // Just records the id; placing the trace in a manager is up to the caller. The value -1 must not
  // be used, as it would read as unregistered.
  self->id = id;
  TamrixEnv_ptr env = env_of(self);
  Logger_vlog(logger_of(env), opts_of(env), 4, "trace is now registered (id = %d)\n", id);
}

void Trace_unregister(Trace_ptr self)
{
  self->id = -1;
  TamrixEnv_ptr env = env_of(self);
  Logger_vlog(logger_of(env), opts_of(env), 4, "trace is now unregistered\n");
}

bool Trace_is_registered(const Trace_ptr self) { return self->id != -1; }
SymbTable_ptr Trace_get_symb_table(const Trace_ptr self) { return self->st; }
NodeList_ptr Trace_get_symbols(const Trace_ptr self) { return self->symbols; }
NodeList_ptr Trace_get_s_vars(const Trace_ptr self) { return self->s_vars; }
NodeList_ptr Trace_get_sf_vars(const Trace_ptr self) { return self->sf_vars; }
NodeList_ptr Trace_get_i_vars(const Trace_ptr self) { return self->i_vars; }
bool Trace_is_volatile(const Trace_ptr self) { return self->is_volatile; }
bool Trace_is_frozen(const Trace_ptr self) { return self->frozen; }
bool Trace_is_thawed(const Trace_ptr self) { return !self->frozen; }

void Trace_freeze(Trace_ptr self)
{
  // The first freeze clears old marks, so a frozen trace has no loopbacks until they are forced
  // with Trace_step_force_loopback. Freezing again keeps the marks already set.
  if (!self->frozen) {
    for (TraceStep_TAG *step = self->first_step; step != nullptr; step = step->next) step->loopback = false;
  }
  self->frozen = true;
  TamrixEnv_ptr env = env_of(self);
  Logger_vlog(logger_of(env), opts_of(env), 4, "trace (id = %d) is now frozen\n", self->id);
}

void Trace_thaw(Trace_ptr self)
{
  // The marks stay in the steps but are no longer consulted: loopbacks are again found by
  // comparing states. The next Trace_freeze clears them.
  self->frozen = false;
  TamrixEnv_ptr env = env_of(self);
  Logger_vlog(logger_of(env), opts_of(env), 4, "trace (id = %d) is now thawed\n", self->id);
}

// ---- Language --------------------------------------------------------------------

bool Trace_symbol_in_language(const Trace_ptr self, node_ptr symbol) { return self->info->count(symbol) != 0; }

bool Trace_covers_language(const Trace_ptr self, NodeList_ptr symbols)
{
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    if (!Trace_symbol_in_language(self, NodeList_get_elem_at(symbols, it))) return false;
  }
  return true;
}

TraceSection trace_symbol_get_section(const Trace_ptr self, node_ptr symbol)
{
  const TraceSymbolInfo *info = info_of(self, symbol);
  // A function in the language and a symbol outside it both give the invalid section.
  // Trace_symbol_in_language tells them apart.
  return info == nullptr ? TRACE_SECTION_INVALID : static_cast<TraceSection>(info->section);
}

int trace_symbol_get_category(const Trace_ptr self, node_ptr symbol)
{
  const TraceSymbolInfo *info = info_of(self, symbol);
  if (info == nullptr) {
    TamrixEnv_ptr env = env_of(self);
    ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Symbol not found (%s)", __FILE__, __LINE__, __func__,
                            node_text(env, symbol).c_str());
  }
  if (info->section == TRACE_SECTION_INVALID) return SYMBOL_FUNCTION;
  // Relies on the category numbers running one ahead of the section numbers, so both enumerations
  // must change together. A constant comes back as a state define, because that is the section it
  // was filed under.
  return info->section + 1;
}

// ---- Steps -------------------------------------------------------------------------

TraceIter Trace_first_iter(const Trace_ptr self) { return self->first_step; }
TraceIter Trace_last_iter(const Trace_ptr self) { return self->last_step; }
TraceIter trace_first_iter(const Trace_ptr self) { return self->first_step; }

TraceIter Trace_ith_iter(const Trace_ptr self, unsigned i)
{
  // Steps are numbered from 1, and a trace of length n has n + 1 of them. Numbers outside that
  // range give null.
  if (i == 0 || i > self->length + 1) return nullptr;
  TraceStep_TAG *step;
  // Walks from the nearer end. With length 9, step 3 compares 2 < 7 and takes two hops from the
  // first step, while step 8 compares 7 < 2 and takes two hops back from the last. For step 10 the
  // unsigned subtraction wraps and the added one brings it back to 0, so the last step is returned
  // directly.
  if (i - 1 < self->length - i + 1) {
    step = self->first_step;
    for (unsigned k = 1; k < i; ++k) step = step->next;
  }
  else {
    step = self->last_step;
    for (unsigned k = self->length + 1; k > i; --k) step = step->prev;
  }
  return step;
}

TraceIter trace_ith_iter(const Trace_ptr self, unsigned i) { return Trace_ith_iter(self, i); }
TraceIter TraceIter_get_next(const TraceIter iter) { return iter->next; }
TraceIter TraceIter_get_prev(const TraceIter iter) { return iter->prev; }
TraceIter trace_iter_get_next(const TraceIter iter) { return iter->next; }
bool TraceIter_is_end(const TraceIter iter) { return iter == nullptr; }

TraceIter Trace_append_step(Trace_ptr self)
{
  TraceStep_TAG *step = new_step(self);
  // Points into the previous step's own structure, so steps must keep their address while linked.
  // This must be set before last_step moves on. Appending also changes the loopback answers of a
  // thawed trace, since they compare with the last step.
  step->prev_frame = &self->last_step->own;
  step->prev = self->last_step;
  self->last_step->next = step;
  self->last_step = step;
  ++self->length;
  return step;
}

// ---- Values ---------------------------------------------------------------------------

node_ptr Trace_step_get_value(const Trace_ptr self, const TraceIter step, node_ptr symbol)
{
  TRACE_CHECK_STEP(self, step);
  const TraceSymbolInfo *info = info_of(self, symbol);
  if (info == nullptr) {
    TamrixEnv_ptr env = env_of(self);
    ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s:  symbol not in language (%s).", __FILE__, __LINE__,
                            __func__, node_text(env, symbol).c_str());
  }
  // A function is in the language but has no stored value, so it reads as unassigned, whereas a
  // symbol outside the language is an error.
  if (info->section == TRACE_SECTION_INVALID) return nullptr;
  return raw_get(self, step, *info);
}

bool Trace_symbol_is_assigned(const Trace_ptr self, const TraceIter step, node_ptr symbol)
{
  return Trace_step_get_value(self, step, symbol) != nullptr;
}

bool Trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value)
{
  TRACE_CHECK_STEP(self, step);
  const TraceSymbolInfo *info = info_of(self, symbol);
  if (info == nullptr || info->section == TRACE_SECTION_INVALID) return false;
  // The value is stored before its type is checked. False can therefore mean that there was no
  // place for it, or that it was stored but does not fit the symbol's type.
  if (!raw_put(self, step, *info, value)) return false;
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env_of(self), ENV_EXPR_MANAGER));
  // A union stands for a set of values, so the check is built as membership of the symbol in the
  // set; a single value is checked as an equality.
  node_ptr check = node_get_type(value) == UNION ? ExprMgr_setin(exprs, symbol, value, self->st)
                                                   : ExprMgr_equal(exprs, symbol, value, self->st);
  return TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(self->st), check, nullptr);
}

bool Trace_is_complete(Trace_ptr self, NodeList_ptr vars, bool report)
{
  TamrixEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = streams_of(env);
  MasterPrinter_ptr printer = printer_of(env);
  bool complete = true;
  unsigned number = 1;
  for (TraceStep_TAG *step = self->first_step; step != nullptr; step = step->next, ++number) {
    for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr var = NodeList_get_elem_at(vars, it);
      if (SymbTable_is_symbol_function(self->st, var)) continue;
      const TraceSymbolInfo *info = info_of(self, var);
      if (info == nullptr) {
        if (report) {
          StreamMgr_print_error(streams, "Variable does not belong to trace language : ");
          StreamMgr_nprint_error(streams, printer, "%N", var);
          StreamMgr_print_error(streams, "\n");
        }
        complete = false;
        break;
      }
      // Inputs belong to the transition that leads to a step. Nothing leads to the first step, so
      // a missing input there does not make the trace incomplete.
      if (info->section == TRACE_SECTION_INPUT_VAR && step == self->first_step) continue;
      if (info->section == TRACE_SECTION_INVALID || raw_get(self, step, *info) == nullptr) {
        if (report) {
          StreamMgr_print_error(streams, "Trace is missing a value for variable at step %u : ", number);
          StreamMgr_nprint_error(streams, printer, "%N", var);
          StreamMgr_print_error(streams, "\n");
        }
        complete = false;
        // Leaves just the loop over the variables. At most one gap is reported per step, and the
        // following steps are still examined.
        break;
      }
    }
  }
  return complete;
}

bool Trace_is_empty(const Trace_ptr self)
{
  if (self->length != 0) return false;
  // With a single step, these are the sections looked at; transition defines have no frame there,
  // and an input value at the first step does not count. A define array that was never made holds
  // no value.
  const int sections[] = {TRACE_SECTION_FROZEN_VAR, TRACE_SECTION_STATE_VAR, TRACE_SECTION_STATE_DEFINE};
  for (int s : sections) {
    const node_ptr *a = section_array(self, self->first_step, s, false);
    if (a == nullptr) continue;
    for (unsigned i = 0; i < self->section_size[s]; ++i)
      if (a[i] != nullptr) return false;
  }
  return true;
}

// ---- Loopbacks ---------------------------------------------------------------------

bool trace_step_test_loopback(const Trace_ptr self, const TraceIter step)
{
  // Compares node pointers, so two unassigned variables count as equal. Frozen values need no
  // comparison, being shared by all steps. If the states are a, b, c, b, the second step matches
  // the last one.
  return std::memcmp(step->state_values, self->last_step->state_values,
                     sizeof(node_ptr) * self->section_size[TRACE_SECTION_STATE_VAR]) == 0;
}

bool Trace_step_is_loopback(const Trace_ptr self, const TraceIter step)
{
  // The last step equals itself trivially, so it is excluded before any comparison. Traces of the
  // simulation type report no loopbacks, whatever their states or marks.
  if (step == nullptr || self->type == TRACE_TYPE_SIMULATION || step == self->last_step) return false;
  if (!self->frozen) return trace_step_test_loopback(self, step);
  return step->loopback;
}

void Trace_step_force_loopback(const Trace_ptr self, TraceIter step)
{
  TRACE_CHECK_STEP(self, step);
  if (step == self->last_step || !trace_step_test_loopback(self, step))
    StreamMgr_print_error(streams_of(env_of(self)), "WARNING: state not a loopback state\n");
  // The mark is set even after the warning. It counts while the trace is frozen, so it has to be
  // set after Trace_freeze, which clears earlier marks on a thawed trace.
  step->loopback = true;
}

// ---- Iteration ---------------------------------------------------------------------

namespace {

// The first selected section from s on with symbols (and, for a step
// iterator, a value array at the step); TRACE_SECTION_END when none.
int next_symbol_section(const Trace_ptr trace, TraceIteratorType mask, int s)
{
  for (; s < TRACE_SECTION_END; ++s) {
    // Bit s of the mask selects section s. With bits 2 and 4 set, a search from 3 skips section 3
    // and returns 4 if that section has symbols.
    if ((mask & (1u << s)) != 0 && trace->section_size[s] != 0) return s;
  }
  return TRACE_SECTION_END;
}

int next_step_section(const Trace_ptr trace, const TraceStep_TAG *step, TraceIteratorType mask, int s)
{
  for (s = next_symbol_section(trace, mask, s); s < TRACE_SECTION_END; s = next_symbol_section(trace, mask, s + 1)) {
    // Asks without allocation, so iterating over a step does not create define arrays.
    if (section_array(trace, step, s, false) != nullptr) return s;
  }
  return TRACE_SECTION_END;
}

}  // namespace

TraceSymbolIterator *Trace_symbols_iter(TraceSymbolIterator *iter, const Trace_ptr self, TraceIteratorType mask)
{
  iter->trace = self;
  iter->mask = mask;
  iter->index = 0;
  // The section is either the end value or one with at least one symbol. The fetch below keeps
  // this true, and so can read at the index without checking the size first.
  iter->section = next_symbol_section(self, mask, TRACE_SECTION_FROZEN_VAR);
  return iter;
}

bool Trace_symbols_iter_fetch(TraceSymbolIterator *iter, node_ptr *symbol)
{
  if (iter == nullptr || iter->section >= TRACE_SECTION_END) return false;
  Trace_ptr trace = iter->trace;
  *symbol = trace->section_symbols[iter->section][iter->index];
  // Moves to the next place after the symbol has been handed out, so the iterator is already at
  // the end once the last symbol is returned, and the next call gives false.
  if (++iter->index >= trace->section_size[iter->section]) {
    iter->index = 0;
    iter->section = next_symbol_section(trace, iter->mask, iter->section + 1);
  }
  return true;
}

TraceStepIterator *Trace_step_iter(TraceStepIterator *iter, const Trace_ptr self, const TraceIter step,
                                   TraceIteratorType mask)
{
  TRACE_CHECK_STEP(self, step);
  iter->trace = self;
  iter->step = step;
  iter->mask = mask;
  iter->index = 0;
  iter->section = next_step_section(self, step, mask, TRACE_SECTION_FROZEN_VAR);
  return iter;
}

bool Trace_step_iter_fetch(TraceStepIterator *iter, node_ptr *symbol, node_ptr *value)
{
  if (iter == nullptr) return false;
  Trace_ptr trace = iter->trace;
  while (iter->section < TRACE_SECTION_END) {
    // Not null here, since next_step_section stops just at sections that have an array at this
    // step.
    const node_ptr *a = section_array(trace, iter->step, iter->section, false);
    const unsigned n = trace->section_size[iter->section];
    while (iter->index < n) {
      const unsigned i = iter->index++;
      // Missing values and failure nodes are passed over, so fewer pairs than symbols may come
      // out. For cells v0, null, v2 the first call returns index 0, the second index 2, and the
      // third goes on to the next section.
      if (a[i] != nullptr && node_get_type(a[i]) != FAILURE) {
        *symbol = trace->section_symbols[iter->section][i];
        *value = a[i];
        return true;
      }
    }
    iter->index = 0;
    iter->section = next_step_section(trace, iter->step, iter->mask, iter->section + 1);
  }
  return false;
}
