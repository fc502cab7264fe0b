// Assignments to the bits of a scalar variable.
#include "core/enc/bool/BitValues.h"

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/enc/BaseEnc.h"
#include "core/node/node.h"
#include "core/utils/NodeList.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

// Holds a value for each bit of one scalar variable in a vector sized from the bit list that the
// encoding returns at creation. Reads and writes go through check_index, and the setters that
// start from expressions end in BitValues_set, so a bad index stops in one place. The bit list is
// a fresh one that belongs to the record and is freed with it, while the encoding and the variable
// are plain pointers it does not free.
typedef struct BitValues_TAG {
  BoolEnc_ptr enc;
  node_ptr var;
  std::vector<int> values;
  NodeList_ptr bits;
} BitValues;

namespace {
void check_index(const BitValues_ptr self, int index)
{
  if (index < 0 || static_cast<size_t>(index) >= self->values.size()) error_unreachable_code();
}
}  // namespace

BitValues_ptr BitValues_create(BoolEnc_ptr enc, node_ptr var)
{
  BitValues_ptr self = new BitValues;
  self->enc = enc;
  self->var = var;
  self->bits = BoolEnc_get_var_bits(enc, var);
  // A Boolean variable, or one with no encoding, yields an empty list, so the size is 0 and no
  // index is accepted.
  self->values.assign(NodeList_get_length(self->bits), BIT_VALUE_DONTCARE);
  return self;
}

void BitValues_destroy(BitValues_ptr self)
{
  NodeList_destroy(self->bits);
  delete self;
}

int BitValues_get_size(const BitValues_ptr self) { return static_cast<int>(self->values.size()); }

int BitValues_reset(BitValues_ptr self)
{
  for (int &v : self->values) v = BIT_VALUE_DONTCARE;
  return BitValues_get_size(self);
}

void BitValues_set(BitValues_ptr self, int index, BitValue value)
{
  check_index(self, index);
  self->values[static_cast<size_t>(index)] = value;
}

BitValue BitValues_get(const BitValues_ptr self, int index)
{
  check_index(self, index);
  return static_cast<BitValue>(self->values[static_cast<size_t>(index)]);
}

node_ptr BitValues_get_scalar_var(const BitValues_ptr self) { return self->var; }
NodeList_ptr BitValues_get_bits(const BitValues_ptr self) { return self->bits; }

BitValue BitValues_get_value_from_expr(const BitValues_ptr, node_ptr expr)
{
  if (expr != nullptr && node_get_type(expr) == TRUE) return BIT_VALUE_TRUE;
  if (expr != nullptr && node_get_type(expr) == FALSE) return BIT_VALUE_FALSE;
  error_unreachable_code();
}

void BitValues_set_from_expr(BitValues_ptr self, int index, node_ptr expr)
{
  BitValues_set(self, index, BitValues_get_value_from_expr(self, expr));
}

void BitValues_set_from_values_list(BitValues_ptr self, BoolEnc_ptr enc, node_ptr list)
{
  // Bits the list does not mention stay don't care, and a later pair for the same bit overwrites
  // an earlier one.
  BitValues_reset(self);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  SymbTable_ptr table = BaseEnc_get_symb_table(BASE_ENC(enc));
  for (node_ptr l = list; l != nullptr; l = cdr(l)) {
    node_ptr pair = car(l);
    node_ptr bit, expr;
    // When both halves of a pair are bits, the left one is taken as the bit and the right one as
    // its expression.
    if (BoolEnc_is_var_bit(enc, car(pair))) {
      bit = car(pair);
      expr = cdr(pair);
    } else if (BoolEnc_is_var_bit(enc, cdr(pair))) {
      bit = cdr(pair);
      expr = car(pair);
    } else {
      error_unreachable_code();
    }
    // Skipped before simplification, so the expression paired with another variable's bit need not
    // reduce to a truth constant.
    if (BoolEnc_get_scalar_var_from_bit(enc, bit) != self->var) continue;
    BitValues_set_from_expr(self, BoolEnc_get_index_from_bit(enc, bit), ExprMgr_simplify(exprs, table, expr));
  }
}
