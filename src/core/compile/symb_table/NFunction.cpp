// Function signatures with owned copies of their argument and return types.
#include "core/compile/symb_table/NFunction.h"

#include "core/compile/symb_table/SymbType.h"
#include "core/utils/NodeList.h"
#include "core/utils/utils.h"

// Builds function signature records that own deep copies of their types, and picks the main type
// once at creation from the copied arguments. Both public constructors go through one helper and
// differ in the uninterpreted flag and the body. The getters hand out the record's own pointers,
// which callers must not destroy and which end with the record.
struct NFunction_TAG {
  NodeList_ptr args;
  SymbType_ptr return_type;
  bool uninterpreted;
  void *body;
  SymbType_ptr main_type;
};

namespace {

// The list is declared over nodes but holds types here, so reads and appends have to cast in
// matching ways.
inline SymbType_ptr arg_at(NodeList_ptr list, ListIter_ptr it)
{
  return reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(list, it));
}

// A word argument wins unless a boolean follows it with no number before;
// a number wins while no word was seen; a boolean wins while no number was.
SymbType_ptr choose_main_type(NodeList_ptr args)
{
  bool word_seen = false;
  bool number_seen = false;
  SymbType_ptr candidate = nullptr;
  for (ListIter_ptr it = NodeList_get_first_iter(args); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbType_ptr t = arg_at(args, it);
    // Examples: (boolean, word) gives the word, (word, boolean) gives the boolean, and (integer,
    // word, boolean) gives the word, because the integer has set number_seen and shuts the boolean
    // out. Among several words the last one is taken.
    if (SymbType_is_word(t)) {
      candidate = t;
      word_seen = true;
    }
    else if (!word_seen && (SymbType_is_infinite_precision(t) || SymbType_is_pure_int_enum(t))) {
      candidate = t;
      number_seen = true;
    }
    else if (!number_seen && SymbType_is_boolean(t)) {
      candidate = t;
    }
  }
  // A separate copy, because the candidate belongs to the argument list and NFunction_destroy
  // releases both.
  return candidate == nullptr ? nullptr : SymbType_copy(candidate);
}

NFunction_ptr create(int num_args, SymbType_ptr *args, SymbType_ptr ret, bool uninterpreted,
                     void *body)
{
  NFunction_ptr self = ALLOC(struct NFunction_TAG, 1);
  self->args = NodeList_create();
  for (int i = 0; i < num_args; ++i)
    NodeList_append(self->args, reinterpret_cast<node_ptr>(SymbType_copy(args[i])));
  self->return_type = SymbType_copy(ret);
  self->uninterpreted = uninterpreted;
  // Stored as given and not released by NFunction_destroy, so the body stays the caller's to
  // manage.
  self->body = body;
  self->main_type = choose_main_type(self->args);
  return self;
}

}  // namespace

NFunction_ptr NFunction_create_uninterpreted(int num_args, SymbType_ptr *args,
                                             SymbType_ptr return_type)
{
  return create(num_args, args, return_type, true, nullptr);
}

NFunction_ptr NFunction_create_interpreted(int num_args, SymbType_ptr *args,
                                           SymbType_ptr return_type, void *body)
{
  return create(num_args, args, return_type, false, body);
}

void NFunction_destroy(NFunction_ptr self)
{
  // The types go before the list, which is the only way to reach them.
  for (ListIter_ptr it = NodeList_get_first_iter(self->args); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    SymbType_destroy(arg_at(self->args, it));
  NodeList_destroy(self->args);
  SymbType_destroy(self->return_type);
  if (self->main_type != nullptr) SymbType_destroy(self->main_type);
  FREE(self);
}

NFunction_ptr NFunction_copy(const NFunction_ptr self)
{
  int n = NFunction_get_args_number(self);
  // Asks for at least one slot, so a function without arguments does not request an empty
  // allocation.
  SymbType_ptr *args = ALLOC(SymbType_ptr, n > 0 ? n : 1);
  int i = 0;
  for (ListIter_ptr it = NodeList_get_first_iter(self->args); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    args[i++] = arg_at(self->args, it);
  NFunction_ptr copy = NFunction_create_uninterpreted(n, args, self->return_type);
  // Frees just the temporary array: its entries still belong to self, and the new record has made
  // its own copies.
  FREE(args);
  return copy;
}

NodeList_ptr NFunction_get_args(const NFunction_ptr self) { return self->args; }
int NFunction_get_args_number(const NFunction_ptr self) { return (int)NodeList_get_length(self->args); }
SymbType_ptr NFunction_get_return_type(const NFunction_ptr self) { return self->return_type; }
SymbType_ptr NFunction_get_main_type(const NFunction_ptr self) { return self->main_type; }
bool NFunction_is_uninterpreted(const NFunction_ptr self) { return self->uninterpreted; }
void *NFunction_get_body(const NFunction_ptr self) { return self->body; }

// Compares argument count, return type and argument types in order. The body and the uninterpreted
// flag play no part, and the main type needs no check since it is derived from the arguments.
bool NFunction_equals(const NFunction_ptr a, const NFunction_ptr b)
{
  if (NFunction_get_args_number(a) != NFunction_get_args_number(b)) return false;
  if (!SymbType_equals(a->return_type, b->return_type)) return false;
  ListIter_ptr ia = NodeList_get_first_iter(a->args);
  ListIter_ptr ib = NodeList_get_first_iter(b->args);
  // Testing one iterator is enough because the lengths were found equal above.
  for (; !ListIter_is_end(ia); ia = ListIter_get_next(ia), ib = ListIter_get_next(ib))
    if (!SymbType_equals(arg_at(a->args, ia), arg_at(b->args, ib))) return false;
  return true;
}
