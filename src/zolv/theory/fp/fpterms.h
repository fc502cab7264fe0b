// Questions the floating-point solvers share about terms: which are
// foreign to the theory, which are leaves of evaluation, which rounding
// modes are constants, and the value of a term under IEEE values of its
// leaves.
#pragma once

#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/ieeefloat.h"

namespace zolv {
namespace fp {

// One of the five rounding-mode constants.
bool is_concrete_rounding(const TermManager* tm, const Term* t);
// Arity 0, an if-then-else, array read, conversion from a bit-vector or an
// uninterpreted application.
bool is_terminal(const TermManager* tm, const Term* t);
// A floating-point comparison, class test, or equality of floating-point
// or rounding-mode terms.
bool is_fp_atom(const TermManager* tm, const Term* atom);
// Outside the floating-point theory (bit-vector results of floating-point
// operators included).
bool is_alien(const TermManager* tm, const Term* t);
// The constant value of t with its floating-point leaves read from model,
// or null when a leaf has no value. The manager's shared visit marks are
// clear and its simplification setting unchanged afterwards, also when an
// exception passes.
const Term* evaluate_with_model(TermManager* tm, const hsh::HashMap<const Term*, IEEEFloat>& model, const Term* t);

}  // namespace fp
}  // namespace zolv
