// Sets over the BDD encoding: cubes of variables, masks of valid
// encodings, picking, counting, reading values and printing sets of
// states, inputs and transitions, prime implicants and graph dumps.
#include "core/enc/bdd/BddEnc_private.h"
#include "core/utils/NodeList.h"
#include "core/utils/assoc.h"

// One print context: the values printed last per symbol, the symbols to
// print and the changes-only flag; contexts nest through next.
typedef struct BddEncPrintInfo_TAG {
  hash_ptr hash;
  NodeList_ptr symbols;
  bool changes_only;
  BddEncPrintInfo_TAG *next;
} BddEncPrintInfo;

void bdd_enc_free_print_stack(BddEnc_ptr self)
{
  while (self->print_stack != nullptr) {
    BddEncPrintInfo_ptr info = self->print_stack;
    self->print_stack = info->next;
    free_assoc(info->hash);
    delete info;
  }
}
