// The map-file printer: atoms, numbers and dotted names written so that the
// map reader rebuilds the same nodes. Names may hold the map file's
// delimiters (quoted identifiers), so those are escaped with a backslash.
#include "core/node/anonymizers/PrinterNonAmbiguousDot.h"

#include <cstdio>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/PrinterBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

// Writes an identifier tree as text in prefix form, so that the shape of nested dots survives. The
// base printer calls print_node through the pointer set at creation, and print_node returns to the
// base to print the children of a dot. Each step reports a failed write as false, which ends the
// printing at once. Names pass through escape_name first, so a separator in the output that has no
// backslash before it comes from the printer itself.
typedef struct PrinterNonAmbiguousDot_TAG {
  PrinterBase __parent__;
} PrinterNonAmbiguousDot;

static void printer_non_ambiguous_dot_finalize(Object_ptr object, void *dummy);
static bool printer_non_ambiguous_dot_print_node(PrinterBase_ptr self, node_ptr n,
                                                 int priority);

PrinterNonAmbiguousDot_ptr PrinterNonAmbiguousDot_create(TamrixEnv_ptr env)
{
  PrinterNonAmbiguousDot_ptr self = ALLOC(PrinterNonAmbiguousDot, 1);
  // The printer claims 48 codes from ATOM (160) up to DOT (207). The range also covers operators
  // such as AND, which end in the default case of print_node.
  printer_base_init(PRINTER_BASE(self), env, "Non ambiguous dot printer", ATOM, 48,
                    true);
  OBJECT(self)->finalize = printer_non_ambiguous_dot_finalize;
  PRINTER_BASE(self)->print_node = printer_non_ambiguous_dot_print_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void PrinterNonAmbiguousDot_destroy(PrinterNonAmbiguousDot_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

// The base part is taken down before the block that contains it is freed.
static void printer_non_ambiguous_dot_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  printer_base_deinit(PRINTER_BASE(object));
  FREE(object);
}

// The name with the map delimiters, the escape character and line breaks
// escaped; the reader undoes this.
static std::string escape_name(const char *text)
{
  std::string out;
  for (const char *c = text; *c != '\0'; ++c) {
    switch (*c) {
    // Escaping the backslash too keeps the escapes unambiguous: a name holding a backslash and the
    // letter n gets two backslashes before the n, a real line break only one.
    case ':': case '.': case ',': case '\\':
      out += '\\';
      out += *c;
      break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    default: out += *c;
    }
  }
  return out;
}

static bool printer_non_ambiguous_dot_print_node(PrinterBase_ptr self, node_ptr n,
                                                 int priority)
{
  (void)priority;
  // An absent node prints as nothing and counts as success.
  if (n == nullptr) return true;
  switch (node_get_type(n)) {
  case ATOM: {
    const std::string name =
        escape_name(UStringMgr_get_string_text((string_ptr)car(n)));
    if (!printer_base_print_string(self, name.c_str())) return false;
    const int instance = NODE_TO_INT(cdr(n));
    // Instance 0 is the plain name and gets no suffix; instance 3 of x prints as x_3.
    if (instance == 0) return true;
    char buf[32];
    const int c = snprintf(buf, sizeof(buf), "_%d", instance);
    SNPRINTF_CHECK(c, sizeof(buf));
    return printer_base_print_string(self, buf);
  }
  case NUMBER: {
    char buf[32];
    const int c = snprintf(buf, sizeof(buf), "%d", node_get_int(n));
    SNPRINTF_CHECK(c, sizeof(buf));
    return printer_base_print_string(self, buf);
  }
  // The leading dot announces a pair and the comma ends its left side. With a and b as atoms,
  // DOT(DOT(null, a), b) prints as "..,a,b".
  case DOT: {
    if (!printer_base_print_string(self, ".")) return false;
    if (car(n) != nullptr && !printer_base_throw_print_node(self, car(n), 0)) {
      return false;
    }
    // A right child that is itself a dot starts with its own ".", which already separates the
    // sides: DOT(a, DOT(b, c)) gives ".a.b,c". A null right side still gets its comma.
    if (cdr(n) == nullptr || node_get_type(cdr(n)) != DOT) {
      if (!printer_base_print_string(self, ",")) return false;
    }
    return cdr(n) == nullptr || printer_base_throw_print_node(self, cdr(n), 0);
  }
  default: {
    TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
    ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    ErrorMgr_internal_error(errmgr, "%s: not supported type = %d", __func__,
                            node_get_type(n));
  }
  }
}
