// The record of BeEnc, for classes that build on it.
#ifndef QORVY_CORE_ENC_BE_BEENC_PRIVATE_H
#define QORVY_CORE_ENC_BE_BEENC_PRIVATE_H

#include "core/enc/BoolEncClient_private.h"
#include "core/enc/be/BeEnc.h"
#include "core/utils/assoc.h"

#include <cstddef>
#include <deque>
#include <unordered_map>

// Key of the shift memo: the expression and its four times.
struct BeEncShiftKey {
  be_ptr expr;
  int ctime, ftime, itime, ntime;
  bool operator==(const BeEncShiftKey &o) const
  {
    return expr == o.expr && ctime == o.ctime && ftime == o.ftime && itime == o.itime &&
           ntime == o.ntime;
  }
};
struct BeEncShiftKeyHash {
  size_t operator()(const BeEncShiftKey &k) const
  {
    size_t h = (size_t)k.expr;
    for (int t : {k.ctime, k.ftime, k.itime, k.ntime}) h = h * 1000003u ^ (size_t)(unsigned)t;
    return h;
  }
};

typedef struct BeEnc_TAG {
  INHERITS_FROM(BoolEncClient);

  Be_Manager_ptr be_mgr;  // owned
  int phy_idx_capacity;   // of phy2log
  int max_used_phy_idx;   // highest index handed out
  int log_idx_capacity;   // of log2phy
  int grow_excess;        // slack of the last growth
  int max_allocated_time;
  int state_vars_num;
  int frozen_vars_num;
  int input_vars_num;
  std::deque<int> *index_gc;  // freed indices, oldest first
  hash_ptr name2be;           // name -> untimed variable
  node_ptr *log2name;         // names of the untimed positions
  int log2name_size;
  int *log2phy;               // position -> index (-1: empty)
  int *phy2log;               // index -> position (-1: free)
  int *subst_array;
  int subst_array_size;
  std::unordered_map<BeEncShiftKey, be_ptr, BeEncShiftKeyHash> *shift_hash;
} BeEnc;

void be_enc_init(BeEnc_ptr self, SymbTable_ptr symb_table, BoolEnc_ptr bool_enc);
void be_enc_deinit(BeEnc_ptr self);

#endif
