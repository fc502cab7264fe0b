// Theory checks of a scalar machine over the type tags of its symbol table.
#include "core/fsm/sexp/BelvaneTheory.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"

namespace {

// Decides whether the types used by a machine fit a set of allowed theories, given as bit flags.
// The check walks the type tags of the machine's symbol table and stops at the first one refused,
// returning the flag of the offending theory, or 0 if all are accepted. The public functions
// return that code as it is, or pass it through report, which prints a message and reduces it to 0
// or 1.
int check(TamrixEnv_ptr env, SexpFsm_ptr fsm, int allowed)
{
  Set_t tags = SymbTable_get_type_tags(SexpFsm_get_symb_table(fsm));
  bool met_int = false, met_real = false;
  int result = 0;
  SET_FOREACH(tags, it)
  {
    const int tag = NODE_TO_INT(Set_GetMember(tags, it));
    switch (tag) {
      case SYMB_TYPE_BOOLEAN:
      case SYMB_TYPE_ENUM:
      case SYMB_TYPE_SET_BOOL:
      case SYMB_TYPE_SET_INT:
      case SYMB_TYPE_SET_SYMB:
      case SYMB_TYPE_SET_INT_SYMB:
        if ((allowed & BELVANE_THEORY_BOOLEAN) == 0) result = BELVANE_THEORY_BOOLEAN;
        break;
      case SYMB_TYPE_INTEGER:
        // With the mixing flag, integers after reals are refused even when
        // both kinds are allowed on their own.
        if ((allowed & BELVANE_THEORY_LIA_OR_LRA) != 0 && met_real) result = BELVANE_THEORY_LIA_OR_LRA;
        else if ((allowed & (BELVANE_THEORY_LIA | BELVANE_THEORY_LIA_OR_LRA)) == 0) result = BELVANE_THEORY_LIA;
        met_int = true;
        break;
      case SYMB_TYPE_REAL:
      case SYMB_TYPE_CONTINUOUS:
        // Mirrors the integer case, so the order of the tags does not matter. With only the mixing
        // flag allowed, an integer tag passes and sets met_int; a real tag after it is then
        // refused with BELVANE_THEORY_LIA_OR_LRA.
        if ((allowed & BELVANE_THEORY_LIA_OR_LRA) != 0 && met_int) result = BELVANE_THEORY_LIA_OR_LRA;
        else if ((allowed & (BELVANE_THEORY_LRA | BELVANE_THEORY_LIA_OR_LRA)) == 0) result = BELVANE_THEORY_LRA;
        met_real = true;
        break;
      case SYMB_TYPE_NFUNCTION:
        if ((allowed & BELVANE_THEORY_UF) == 0) result = BELVANE_THEORY_UF;
        break;
      case SYMB_TYPE_SIGNED_WORD:
      case SYMB_TYPE_UNSIGNED_WORD:
        if ((allowed & BELVANE_THEORY_BV) == 0) result = BELVANE_THEORY_BV;
        break;
      case SYMB_TYPE_WORDARRAY:
      case SYMB_TYPE_INTARRAY:
        if ((allowed & BELVANE_THEORY_ARRAYS) == 0) result = BELVANE_THEORY_ARRAYS;
        break;
      // Refused whatever allowed holds, unlike the word and integer arrays above.
      case SYMB_TYPE_ARRAY: result = BELVANE_THEORY_ARRAYS; break;
      default:
        // The set is owned by this function and is released before the error is raised, since the
        // release after the loop is not reached from here.
        Set_ReleaseSet(tags);
        ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                "Unhandled type tag: %d\n", tag);
    }
    // Leaves the loop, not the switch, so a later tag cannot overwrite the theory found.
    if (result != 0) break;
  }
  Set_ReleaseSet(tags);
  return result;
}

int report(TamrixEnv_ptr env, int result)
{
  // Nothing is printed for an accepted machine. Otherwise the result is 1, not the theory flag,
  // which goes only into the message.
  if (result == 0) return 0;
  StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                        "FSM language is not compatible with expected types: found unexpected %s\n",
                        BelvaneFlagTheoryType_to_explanation(result));
  return 1;
}

}  // namespace

// Expects a single flag: a combination without its own case gives null. Each nonzero code that
// check returns has a text here, so report can print it directly.
const char *BelvaneFlagTheoryType_to_explanation(int flag)
{
  switch (flag) {
    case BELVANE_THEORY_NONE: return "";
    case BELVANE_THEORY_BOOLEAN: return "Pure Boolean";
    case BELVANE_THEORY_LIA: return "Linear Integer Arithmetic (LIA)";
    case BELVANE_THEORY_LRA: return "Linear Real Arithmetic (LRA)";
    case BELVANE_THEORY_LIA_OR_LRA:
      return "mixed Linear Integer Arithmetic (LIA) and Linear Real Arithmetic (LRA)";
    case BELVANE_THEORY_BV: return "Bit Vector (BV)";
    case BELVANE_THEORY_UF: return "Uninterpreted Function (UF)";
    case BELVANE_THEORY_ARRAYS: return "Arrays (AR)";
    default: return nullptr;
  }
}

int Belvane_compile_check_theory_fsm_language(TamrixEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed)
{
  return check(env, sexp_fsm, allowed);
}

int Belvane_compile_check_theory_fsm_constraints(TamrixEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed)
{
  return check(env, sexp_fsm, allowed);
}

int Belvane_compile_check_theory_fsm_language_report(TamrixEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed)
{
  return report(env, check(env, sexp_fsm, allowed));
}

int Belvane_compile_check_theory_fsm_constraints_report(TamrixEnv_ptr env, SexpFsm_ptr sexp_fsm,
                                                        int allowed)
{
  return report(env, check(env, sexp_fsm, allowed));
}
