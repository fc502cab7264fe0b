// Solver models read back into the framework: the value of a variable at a
// frame as a constant of its type, and whole traces of frames 0 .. k.
#ifndef QORVY_ADDONS_ZOLVANE_MODELS_ZOLVMODELS_H
#define QORVY_ADDONS_ZOLVANE_MODELS_ZOLVMODELS_H

#include <string>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/trace/Trace.h"

// The value of the variable for a model value (null: the variable's zero).
// A value of unexpected shape is an internal error; an integer the
// framework's numbers cannot hold stops the command: never a wrapped or
// retyped number.
node_ptr zolv_model_extract_var_assign(ZolvEnc_ptr enc, node_ptr var, zolv_term value);
// The value of var (possibly wrapped in NEXT: one frame later) at frame t in
// the current model; scalar variables are rebuilt from their bits.
node_ptr Zolv_get_timed_var_value(ZolvEnc_ptr enc, node_ptr var, int t);
// Fills the steps of frames 0 .. length of a trace that holds one empty
// step: state and frozen values of frame t in step t, inputs of frame t in
// step t + 1 (those of the last frame are dropped). Returns the trace.
Trace_ptr Zolv_fill_trace_from_zolv_model(ZolvEnc_ptr enc, int length, Trace_ptr trace);
// A new, unregistered trace of length + 1 steps over the symbols.
Trace_ptr Zolv_create_trace_from_zolv_model(ZolvEnc_ptr enc, NodeList_ptr symbols, TraceType type,
                                            const char *desc, int length);

// Why the current model cannot be shown as a trace of length + 1 steps over
// the symbols (the value, the variable and its step); empty when it can.
// Step j holds the frame time0 + j and is named step0 + j. A verdict that
// rests on the model checks this before it is given.
std::string Zolv_model_unshowable(ZolvEnc_ptr enc, NodeList_ptr symbols, int length, int time0 = 0, int step0 = 0);
// Whether it can; when not, prints why on the error stream, and the caller
// gives its no-verdict outcome instead of one resting on the model.
bool Zolv_model_shown(ZolvEnc_ptr enc, NodeList_ptr symbols, int length, int time0 = 0, int step0 = 0);

#endif
