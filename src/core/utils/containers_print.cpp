// Printing of the node containers through a master printer; kept apart so
// that code using the lists without printing needs no printer.
#include "core/utils/NodeList.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"

#include "core/node/printers/MasterPrinter.h"

void NodeList_print_nodes(NodeList_ptr self, MasterPrinter_ptr printer,
                          FILE* out) {
  for (ListIter_ptr it = NodeList_get_first_iter(self); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    print_node(printer, out, NodeList_get_elem_at(self, it));
    fputc(' ', out);
  }
}

void Olist_print_node(Olist_ptr self, MasterPrinter_ptr printer, FILE* out) {
  for (Oiter it = Olist_first(self); !Oiter_is_end(it); it = Oiter_next(it)) {
    if (!Olist_iter_is_first(self, it)) fputs(", ", out);
    print_node(printer, out, static_cast<node_ptr>(Oiter_element(it)));
  }
}

void Slist_print(Slist_ptr self, MasterPrinter_ptr printer, SlistPrintFn func,
                 FILE* out, void* arg) {
  for (Siter it = Slist_first(self); !Siter_is_end(it); it = Siter_next(it)) {
    if (func != NULL) func(out, Siter_element(it), arg);
    else print_node(printer, out, static_cast<node_ptr>(Siter_element(it)));
    fputc('\n', out);
  }
}
