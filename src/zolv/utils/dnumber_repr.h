// The payload records of the linear-arithmetic delta number (a rational plus
// a rational coefficient of an infinitesimal, shared by a count), taken from
// one process-wide pool of growing blocks. The linear-arithmetic module owns
// the delta number itself (zolv::la::DNumber, which derives from the payload
// class below so that DNumber::num_repr and DNumber::pool name these) and
// sets the pool's three settings.
#pragma once

#include <cstdint>

#include "zolv/utils/qnumber.h"

namespace zolv::la {

class DNumberPayload {
 public:
  struct num_repr {
    QNumber value;
    QNumber delta;
    int count;

    // A record holding value, delta and count, from the pool's free list (a
    // new block when it is empty). std::bad_alloc when no block can be had.
    static num_repr* alloc(const QNumber& value, const QNumber& delta, int count);
    // Destroys the numbers and puts the record back on the free list.
    static void release(num_repr* r);
    static void free(num_repr* r) { release(r); }
  };

  struct Pool {
    struct Link {
      Link* next;
    };
    std::uint64_t block_size = 16;  // records in the next block
    float growth = 2.0f;
    std::uint64_t max_block_size = 8192;  // 0: no cap
    Link* blocks = nullptr;
    Link* free_list = nullptr;
    ~Pool();
  };
  static Pool pool;
};

}  // namespace zolv::la
