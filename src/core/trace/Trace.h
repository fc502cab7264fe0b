// A trace: one execution of the model as a sequence of steps over a
// language of symbols. Values are stored per section (frozen variables
// once per trace; state and input variables per step; defines in frames
// shared between a step and its successor), indexed by the symbol's
// position within its section, so a read is two lookups and an index.
#ifndef QORVY_CORE_TRACE_TRACE_H_CLASS
#define QORVY_CORE_TRACE_TRACE_H_CLASS

#include <cstdint>

#include "core/utils/NodeList.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct Trace_TAG *Trace_ptr;
// The handle of one step; a null handle is the end.
typedef struct TraceStep_TAG *TraceIter;

#define TRACE(x) ((Trace_ptr)(x))
#define TRACE_END_ITER ((TraceIter) nullptr)

typedef enum TraceType_TAG {
  TRACE_TYPE_UNSPECIFIED = -1,
  TRACE_TYPE_CNTEXAMPLE = 0,
  TRACE_TYPE_SIMULATION = 1,
  TRACE_TYPE_EXECUTION = 2,
  TRACE_TYPE_END
} TraceType;

extern const char *TRACE_TYPE_UNSPECIFIED_STRING;
extern const char *TRACE_TYPE_CNTEXAMPLE_STRING;
extern const char *TRACE_TYPE_SIMULATION_STRING;
extern const char *TRACE_TYPE_EXECUTION_STRING;

// The ten sections of a trace's storage (0 and 11 are no section).
typedef enum TraceSection_TAG {
  TRACE_SECTION_INVALID = 0,
  TRACE_SECTION_FROZEN_VAR = 1,
  TRACE_SECTION_STATE_VAR,
  TRACE_SECTION_INPUT_VAR,
  TRACE_SECTION_STATE_DEFINE,
  TRACE_SECTION_INPUT_DEFINE,
  TRACE_SECTION_STATE_INPUT_DEFINE,
  TRACE_SECTION_NEXT_DEFINE,
  TRACE_SECTION_STATE_NEXT_DEFINE,
  TRACE_SECTION_INPUT_NEXT_DEFINE,
  TRACE_SECTION_STATE_INPUT_NEXT_DEFINE,
  TRACE_SECTION_END
} TraceSection;

// Category masks: bit (1 << s) selects section s.
typedef unsigned TraceIteratorType;
#define TRACE_ITER_NONE 0u
#define TRACE_ITER_F_VARS 2u
#define TRACE_ITER_S_VARS 4u
#define TRACE_ITER_SF_VARS 6u
#define TRACE_ITER_I_VARS 8u
#define TRACE_ITER_SI_VARS 14u
#define TRACE_ITER_S_DEFINES 16u
#define TRACE_ITER_SF_SYMBOLS 22u
#define TRACE_ITER_I_DEFINES 32u
#define TRACE_ITER_I_SYMBOLS 40u
#define TRACE_ITER_COMBINATORIAL 64u
#define TRACE_ITER_TRANSITIONAL 1984u
#define TRACE_ITER_NON_STATE_DEFINES 2016u
#define TRACE_ITER_ALL 2046u

// Filled by Trace_symbols_iter; owned by the caller.
typedef struct TraceSymbolIterator_TAG {
  Trace_ptr trace;
  TraceIteratorType mask;
  int section;  // TRACE_SECTION_END when exhausted
  unsigned index;
} TraceSymbolIterator;

// Filled by Trace_step_iter; owned by the caller.
typedef struct TraceStepIterator_TAG {
  Trace_ptr trace;
  TraceIter step;
  TraceIteratorType mask;
  int section;  // TRACE_SECTION_END when exhausted
  unsigned index;
} TraceStepIterator;

// The name of a trace type; any other value is an internal error.
const char *TraceType_to_string(TraceType type);

// ---- Creation and release ---------------------------------------------------

// A new unregistered, thawed trace of one empty step over the symbols of
// the list (BIT symbols, arrays and symbols of "Artifacts Class" layers
// left out). A volatile trace uses the table given; otherwise it owns a
// copy. A symbol the table does not know is an internal error.
Trace_ptr Trace_create(SymbTable_ptr st, const char *desc, TraceType type,
                       NodeList_ptr symbols, bool is_volatile);
// The same, keeping BIT symbols in the language.
Trace_ptr Trace_create_allow_bits(SymbTable_ptr st, const char *desc, TraceType type,
                                  NodeList_ptr symbols, bool is_volatile);
void Trace_destroy(Trace_ptr self);
// A new unregistered trace holding copies of the steps up to and including
// last_step (every step when null); forced loopbacks of a frozen source
// are kept.
Trace_ptr Trace_copy(const Trace_ptr self, TraceIter last_step, bool is_volatile);
// Appends *other (which must be unregistered and of the same language) to
// self, whose last step stands for the first of *other; releases *other
// and nulls the pointer. Returns self.
Trace_ptr Trace_concat(Trace_ptr self, Trace_ptr *other);
// Same length, language, frozen values, inputs, states and loopbacks;
// defines are not compared.
bool Trace_equals(const Trace_ptr self, const Trace_ptr other);

// ---- Attributes -------------------------------------------------------------

unsigned Trace_get_length(const Trace_ptr self);
TraceType Trace_get_type(const Trace_ptr self);
void Trace_set_type(Trace_ptr self, TraceType type);
// "<generic trace>" when there is no description.
const char *Trace_get_desc(const Trace_ptr self);
// Stores a copy; null clears.
void Trace_set_desc(Trace_ptr self, const char *desc);
int Trace_get_id(const Trace_ptr self);
void Trace_register(Trace_ptr self, int id);
void Trace_unregister(Trace_ptr self);
bool Trace_is_registered(const Trace_ptr self);
SymbTable_ptr Trace_get_symb_table(const Trace_ptr self);
// Lists owned by the trace.
NodeList_ptr Trace_get_symbols(const Trace_ptr self);
NodeList_ptr Trace_get_s_vars(const Trace_ptr self);
NodeList_ptr Trace_get_sf_vars(const Trace_ptr self);
NodeList_ptr Trace_get_i_vars(const Trace_ptr self);
bool Trace_is_volatile(const Trace_ptr self);
bool Trace_is_frozen(const Trace_ptr self);
bool Trace_is_thawed(const Trace_ptr self);
void Trace_freeze(Trace_ptr self);
void Trace_thaw(Trace_ptr self);

// ---- Language ---------------------------------------------------------------

bool Trace_symbol_in_language(const Trace_ptr self, node_ptr symbol);
// True for an empty list.
bool Trace_covers_language(const Trace_ptr self, NodeList_ptr symbols);
// The category of a language symbol, from its section; "Symbol not found"
// internal error for any other symbol.
int trace_symbol_get_category(const Trace_ptr self, node_ptr symbol);
// The section of a language symbol (TRACE_SECTION_INVALID for others and
// for functions).
TraceSection trace_symbol_get_section(const Trace_ptr self, node_ptr symbol);
// The name of a symbol category 1-11; others end the process (status 4).
const char *trace_symb_category_to_string(int category);

// ---- Steps ------------------------------------------------------------------

TraceIter Trace_first_iter(const Trace_ptr self);
TraceIter Trace_last_iter(const Trace_ptr self);
// Step i, 1-based (1 .. length + 1), walked from the nearer end.
TraceIter Trace_ith_iter(const Trace_ptr self, unsigned i);
TraceIter TraceIter_get_next(const TraceIter iter);
TraceIter TraceIter_get_prev(const TraceIter iter);
bool TraceIter_is_end(const TraceIter iter);
// Appends an empty step and returns it.
TraceIter Trace_append_step(Trace_ptr self);

TraceIter trace_first_iter(const Trace_ptr self);
TraceIter trace_ith_iter(const Trace_ptr self, unsigned i);
TraceIter trace_iter_get_next(const TraceIter iter);

// ---- Values -----------------------------------------------------------------

// The stored value or null. A null step or a symbol outside the language
// is an internal error.
node_ptr Trace_step_get_value(const Trace_ptr self, const TraceIter step, node_ptr symbol);
bool Trace_symbol_is_assigned(const Trace_ptr self, const TraceIter step, node_ptr symbol);
// Stores the value (a null step is an internal error). False for a symbol
// outside the language, for a function, and for a transition define at the
// first step (which has no incoming transition); otherwise whether the
// assignment is well typed (the value is stored either way).
bool Trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value);
// Every variable of the list has a value at every step (inputs not at the
// first); with report the missing ones are written to the error stream.
bool Trace_is_complete(Trace_ptr self, NodeList_ptr vars, bool report);
// Length 0 and no frozen, state or state-define value at the first step.
bool Trace_is_empty(const Trace_ptr self);

// ---- Loopbacks --------------------------------------------------------------

bool Trace_step_is_loopback(const Trace_ptr self, const TraceIter step);
void Trace_step_force_loopback(const Trace_ptr self, TraceIter step);
// Whether the step's state-variable values equal those of the last step.
bool trace_step_test_loopback(const Trace_ptr self, const TraceIter step);

// ---- Iteration --------------------------------------------------------------

// Fills the caller's record and returns it.
TraceSymbolIterator *Trace_symbols_iter(TraceSymbolIterator *iter, const Trace_ptr self,
                                        TraceIteratorType mask);
bool Trace_symbols_iter_fetch(TraceSymbolIterator *iter, node_ptr *symbol);
// Fills the caller's record and returns it; a null step is an internal
// error.
TraceStepIterator *Trace_step_iter(TraceStepIterator *iter, const Trace_ptr self,
                                   const TraceIter step, TraceIteratorType mask);
// The next assigned symbol of the selected sections with its value; false
// when exhausted (or for a null iterator).
bool Trace_step_iter_fetch(TraceStepIterator *iter, node_ptr *symbol, node_ptr *value);

#endif /* QORVY_CORE_TRACE_TRACE_H_CLASS */
