// A property of the model: its formula, name, kind, status and machines,
// how it prints itself and how it is checked.
#include "core/prop/Prop.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileCone.h"
#include "core/compile/dependency/dependency.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/compileBuild.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/Logger.h"
#include "core/compile/wffRewrite.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop_private.h"
#include "core/prop/propConeOutside.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/wff.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/utils/object.h"
#include "core/wff/ExprMgr.h"

namespace {

// Counted in bytes of the printed formula. A text of exactly 40 is printed whole; one of 41 is cut
// to its first 40 bytes and followed by " [...]".
constexpr size_t kTruncatedLength = 40;

TamrixEnv_ptr env_of(const Prop_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }
MasterPrinter_ptr wff_printer(TamrixEnv_ptr env)
{
  return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
}
ErrorMgr_ptr errmgr(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr_ptr streams(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// A CONTEXT node keeps the context in its car and the formula in its cdr. The result is null for a
// null expression, for one without a CONTEXT node and for a CONTEXT node whose car is null, so
// callers treat all three as "no context".
node_ptr context_of(node_ptr expr)
{
  return expr != nullptr && node_get_type(expr) == CONTEXT ? car(expr) : nullptr;
}
// Strips one CONTEXT level only; a formula without one comes back as it is, and null stays null.
node_ptr body_of(node_ptr expr) { return expr != nullptr && node_get_type(expr) == CONTEXT ? cdr(expr) : expr; }

// The printed node as a string (empty for NULL).
std::string text_of(TamrixEnv_ptr env, node_ptr n)
{
  if (n == nullptr) return std::string();
  // The printed string belongs to this function, so it is copied into a std::string before being
  // freed. A null result turns into an empty string, and free(nullptr) does nothing.
  char *s = sprint_node(wff_printer(env), n);
  std::string out = s != nullptr ? s : "";
  free(s);
  return out;
}

// Writes "IN <context>", or nothing when the formula has no context. It adds no blank in front, so
// the callers write their own separator first.
void print_context_suffix(const Prop_ptr self, FILE *file)
{
  node_ptr ctx = context_of(Prop_get_expr(self));
  if (ctx == nullptr) return;
  std::fputs("IN ", file);
  print_node(wff_printer(env_of(self)), file, ctx);
}

// Declared ahead because prop_init installs it as the copy operation, while its body comes later,
// once the life cycle functions are in place.
Prop_ptr prop_copy(const Object_ptr object);

// The cones that the cone operations computed belong to the properties
// that hold them (copies share them): released with the last holder. A
// cone given through Prop_set_cone stays the caller's.
std::unordered_map<Set_t, int> &computed_cones()
{
  // Maps a cone to the number of properties holding it. The key is the pointer, not the contents,
  // and a cone without an entry is not owned by the properties, so prop_release_cone leaves it
  // alone.
  static std::unordered_map<Set_t, int> cones;
  return cones;
}
void prop_own_cone(Set_t cone)
{
  // A new entry starts at 0 through operator[], so the first holder brings the count to 1.
  if (cone != nullptr) ++computed_cones()[cone];
}
// Used when a property is copied. It raises the count only of a cone that is already tracked; a
// cone set by a caller must not gain an entry here, or the properties would later release it.
void prop_share_cone(Set_t cone)
{
  auto it = computed_cones().find(cone);
  if (it != computed_cones().end()) ++it->second;
}
void prop_release_cone(Set_t cone)
{
  auto it = computed_cones().find(cone);
  if (it == computed_cones().end()) return;
  if (--it->second == 0) {
    // The entry goes before the set does, so a later set allocated at the same address cannot
    // inherit an old count. With an original and one copy the count is 2: destroying one leaves 1,
    // destroying the other reaches 0 and releases the set.
    computed_cones().erase(it);
    Set_ReleaseSet(cone);
  }
}
}  // namespace

// Takes over the caller's reference to the cone and records the property as a holder. After the
// call the caller must not use its own pointer, because a frozen set has been given back and
// replaced by a copy.
void prop_take_cone(Prop_ptr self, Set_t cone)
{
  // A frozen set (the dependency memo hands those out) is one reference of
  // a set that others hold too: two cones computed for the same formula are
  // the same pointer, which the holder count below would count once. The
  // property keeps a private copy instead.
  if (Set_IsFrozen(cone)) {
    Set_t own = Set_MakeEmpty();
    // The result of Set_AddMember is stored back on each round, since that is the set to go on
    // with.
    SET_FOREACH(cone, it) { own = Set_AddMember(own, Set_GetMember(cone, it)); }
    Set_ReleaseSet(cone);
    cone = own;
  }
  // Releasing first would be wrong for the cone already held: its count could drop to 0 and free
  // the very set that is about to be stored.
  if (cone == self->cone) return;
  prop_release_cone(self->cone);
  self->cone = cone;
  prop_own_cone(cone);
}

// ---- Types and statuses -----------------------------------------------------

const char *PropType_to_string(Prop_Type type)
{
  switch (type) {
    case Prop_NoType: return "NoType";
    case Prop_Ctl: return "CTL";
    case Prop_Ltl: return "LTL";
    case Prop_Psl: return "PSL";
    case Prop_Invar: return "Invar";
    case Prop_Compute: return "Quantitative";
    case Prop_CompId:
      std::fprintf(stderr, "COMPID unhandled!");
      error_unreachable_code();
    default: error_unreachable_code();
  }
}

// Gives the keyword that tells the parser which kind of formula to expect. The blank at the end
// keeps the keyword apart from the formula text. An invariant is read with "NEXTWFF ".
const char *PropType_to_parsing_string(Prop_Type type)
{
  switch (type) {
    case Prop_NoType: return "SIMPWFF ";
    case Prop_Ctl: return "CTLWFF ";
    case Prop_Ltl: return "LTLWFF ";
    case Prop_Psl: return "PSLWFF ";
    case Prop_Invar: return "NEXTWFF ";
    case Prop_Compute: return "COMPWFF ";
    case Prop_CompId: return "COMPID ";
    default: error_unreachable_code();
  }
}

// Accepts only the five kinds that have a specification node. Unlike the two string mappings
// above, Prop_NoType is not accepted here and reaches the default case.
int PropType_to_node_type(Prop_Type type)
{
  switch (type) {
    case Prop_Ctl: return SPEC;
    case Prop_Ltl: return LTLSPEC;
    case Prop_Psl: return PSLSPEC;
    case Prop_Invar: return INVARSPEC;
    case Prop_Compute: return COMPUTE;
    case Prop_CompId:
      std::fprintf(stderr, "COMPID unhandled!");
      error_unreachable_code();
    default: error_unreachable_code();
  }
}

static const char *status_name(Prop_Status status)
{
  switch (status) {
    case Prop_NoStatus: return "NoStatus";
    case Prop_Unchecked: return "Unchecked";
    case Prop_True: return "True";
    case Prop_False: return "False";
    case Prop_Number: return "Number";
    default: error_unreachable_code();
  }
}

// The spelling for the XML listing is separate from status_name: Prop_NoStatus reads "NoStatus" in
// the table but "UNKNOWN" in XML.
static const char *status_xml(Prop_Status status)
{
  switch (status) {
    case Prop_NoStatus: return "UNKNOWN";
    case Prop_Unchecked: return "UNCHECKED";
    case Prop_True: return "TRUE";
    case Prop_False: return "FALSE";
    case Prop_Number: return "NUMBER";
    default: error_unreachable_code();
  }
}

// ---- Life cycle ---------------------------------------------------------------

void prop_init(Prop_ptr self, TamrixEnv_ptr env)
{
  env_object_init(ENV_OBJECT(self), env);
  // Installed after env_object_init so that the base initialisation cannot overwrite them.
  // Object_destroy and Object_copy reach this file through these two pointers.
  OBJECT(self)->finalize = prop_finalize;
  OBJECT(self)->copy = reinterpret_cast<Object_CopyMethod>(prop_copy);
  self->index = 0;
  self->expr = nullptr;
  self->name = nullptr;
  self->cone = Set_MakeEmpty();
  self->type = Prop_NoType;
  self->status = Prop_NoStatus;
  // Negative numbers are markers here: -2 is "Unchecked", -1 "Infinite" and -3 "Undefined", as
  // Prop_get_number_as_string spells them.
  self->number = -2;
  // Zero means that no trace belongs to the property; the table then shows "N/A".
  self->trace = 0;
  self->scalar_fsm = nullptr;
  self->bool_fsm = nullptr;
  self->bdd_fsm = nullptr;
  self->be_fsm = nullptr;
  // The public Prop_ functions for these operations call through the pointers. Replacing one after
  // prop_init therefore changes what the public function does, for example which formula
  // Prop_get_expr gives to the printing code.
  self->get_expr = prop_get_expr;
  self->get_type_as_string = prop_get_type_as_string;
  self->print = prop_print;
  self->print_truncated = prop_print_truncated;
  self->print_db_tabular = prop_print_db_tabular;
  self->print_db_xml = prop_print_db_xml;
  self->verify = prop_verify;
  self->convert_to_invar = prop_convert_to_invar;
  self->set_environment_fsms = prop_set_environment_fsms;
}

// Destroys the owned machines from the derived ones down to the scalar one, then gives up the hold
// on the cone. The formula and name nodes are only pointed at, so they are not released here.
void prop_deinit(Prop_ptr self)
{
  if (self->be_fsm != nullptr) BeFsm_destroy(self->be_fsm);
  self->be_fsm = nullptr;
  if (self->bdd_fsm != nullptr) BddFsm_destroy(self->bdd_fsm);
  if (self->bool_fsm != nullptr) BoolSexpFsm_destroy(self->bool_fsm);
  if (self->scalar_fsm != nullptr) SexpFsm_destroy(self->scalar_fsm);
  self->bdd_fsm = nullptr;
  self->bool_fsm = nullptr;
  self->scalar_fsm = nullptr;
  prop_release_cone(self->cone);
  // The base part goes last, as the steps above still work on a complete object.
  env_object_deinit(ENV_OBJECT(self));
}

// Reached from Object_destroy through the finalize pointer. It tears down the contents and then
// frees the memory that ALLOC gave, so the property must not be touched afterwards.
void prop_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  prop_deinit(PROP(object));
  FREE(object);
}

Prop_ptr Prop_create(TamrixEnv_ptr env)
{
  Prop_ptr self = ALLOC(struct Prop_TAG, 1);
  prop_init(self, env);
  return self;
}

// Makes a property that can be checked without being numbered. Index -1 marks it as such, and
// Prop_print then shows the formula where a number would stand. Status Unchecked matters too:
// prop_verify returns at once for the NoStatus that Prop_create leaves.
Prop_ptr Prop_create_partial(TamrixEnv_ptr env, node_ptr expr, Prop_Type type)
{
  Prop_ptr self = Prop_create(env);
  self->index = -1;
  self->status = Prop_Unchecked;
  self->expr = expr;
  self->type = type;
  return self;
}

// Parses the text and wraps the formula in a new property that the caller owns. The result keeps
// index 0 and NoStatus from prop_init, so Prop_verify does nothing with it until its status is set
// to Unchecked. A text that does not parse gives a message and null.
Prop_ptr Prop_create_from_string(TamrixEnv_ptr env, const char *text, Prop_Type type)
{
  if (type == Prop_NoType) {
    std::fprintf(stderr, "Required to parse a property of unknonw type.\n");
    error_unreachable_code();
  }
  if (type == Prop_CompId) {
    std::fprintf(stderr, "Required to parse a property of Prop_CompId. Use PropDb_prop_parse_name instead\n");
    error_unreachable_code();
  }
  // A number outside the enum is reported to the caller with null, whereas the two named kinds
  // above end the run as programming errors.
  if (type < Prop_NoType || type > Prop_CompId) {
    StreamMgr_print_error(streams(env), "Required to parse a property of unsupported type.\n");
    return nullptr;
  }
  // The parser functions take a command line: slot 0 stands where the command name would be, and
  // the formula is in slot 1, hence the count of 2.
  const char *argv[2] = {"", text};
  node_ptr parsed = nullptr;
  node_ptr expr = nullptr;
  NodeMgr_ptr nodemgr = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  if (type == Prop_Psl) {
    if (Parser_read_psl_from_string(env, 2, argv, &parsed) == 0 && parsed != nullptr) {
      if (node_get_type(parsed) == CONTEXT) {
        // A PSL formula ends up under a CONTEXT node in both branches. If the text named a context
        // it is rebuilt from that one; otherwise the node is made with a null context, which
        // context_of reports as no context.
        node_ptr ctx = CompileFlatten_concat_contexts(env, nullptr, car(parsed));
        expr = PslNode_convert_to_node_ptr(
            PslNode_new_context(nodemgr, PslNode_convert_from_node_ptr(ctx), PslNode_convert_from_node_ptr(cdr(parsed))));
      }
      else {
        expr = PslNode_convert_to_node_ptr(PslNode_new_context(nodemgr, nullptr, PslNode_convert_from_node_ptr(parsed)));
      }
    }
  }
  else if (Parser_ReadCmdFromString(env, 2, argv, PropType_to_parsing_string(type), ";\n", &parsed) == 0 &&
           parsed != nullptr) {
    // For the other kinds the parser returns a wrapper node, and the formula is its car.
    expr = car(parsed);
  }
  // Both parser branches leave expr null on failure or on an empty result, so this one test covers
  // them all.
  if (expr == nullptr) {
    StreamMgr_print_error(streams(env), "Parsing error: expected an \"%s\" expression.\n", PropType_to_string(type));
    return nullptr;
  }
  Prop_ptr self = Prop_create(env);
  self->expr = expr;
  self->type = type;
  return self;
}

namespace {

// Copies the whole struct first and then repairs what must not be shared. The formula and name
// pointers stay common to both properties, as neither owns the nodes.
Prop_ptr prop_copy(const Object_ptr object)
{
  const Prop_ptr src = PROP(object);
  Prop_ptr self = ALLOC(struct Prop_TAG, 1);
  *self = *src;  // fields and operations, finaliser included
  // The struct assignment also overwrote the base part of the new object, so that part has to be
  // set up again for the copy.
  env_object_copy_aux(ENV_OBJECT(src), ENV_OBJECT(self));
  // Machines are not shared: the copy gets copies.
  self->scalar_fsm = src->scalar_fsm != nullptr ? SexpFsm_copy(src->scalar_fsm) : nullptr;
  self->bool_fsm = src->bool_fsm != nullptr ? BoolSexpFsm_copy(src->bool_fsm) : nullptr;
  self->bdd_fsm = src->bdd_fsm != nullptr ? BddFsm_copy(src->bdd_fsm) : nullptr;
  self->be_fsm = src->be_fsm != nullptr ? BeFsm_copy(src->be_fsm) : nullptr;
  // Both properties now hold the same cone pointer. Without the extra count, destroying one of
  // them would release the set while the other still uses it.
  prop_share_cone(self->cone);
  return self;
}

}  // namespace

Prop_ptr Prop_copy(const Prop_ptr self) { return PROP(Object_copy(OBJECT(self))); }
void Prop_destroy(Prop_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- Accessors ---------------------------------------------------------------

node_ptr prop_get_expr(const Prop_ptr self) { return self->expr; }
node_ptr Prop_get_expr(const Prop_ptr self) { return self->get_expr(self); }
Set_t Prop_get_cone(const Prop_ptr self) { return self->cone; }
// Stores a cone without counting it: the caller keeps ownership and must keep the set alive while
// this property or a copy of it holds the pointer. A computed cone held before is given up first.
void Prop_set_cone(Prop_ptr self, Set_t cone)
{
  if (cone == self->cone) return;
  prop_release_cone(self->cone);
  self->cone = cone;
}
Prop_Type Prop_get_type(const Prop_ptr self) { return self->type; }
Prop_Status Prop_get_status(const Prop_ptr self) { return self->status; }
void Prop_set_status(Prop_ptr self, Prop_Status status) { self->status = status; }
int Prop_get_number(const Prop_ptr self) { return self->number; }
void Prop_set_number(Prop_ptr self, int number) { self->number = number; }
// These two setters store the markers -1 and -3, so code reading Prop_get_number has to test for
// negative values before using it as a count.
void Prop_set_number_infinite(Prop_ptr self) { self->number = -1; }
void Prop_set_number_undefined(Prop_ptr self) { self->number = -3; }
int Prop_get_trace(const Prop_ptr self) { return self->trace; }
void Prop_set_trace(Prop_ptr self, int trace) { self->trace = trace; }
int Prop_get_index(const Prop_ptr self) { return self->index; }
void Prop_set_index(Prop_ptr self, int index) { self->index = index; }
node_ptr Prop_get_name(const Prop_ptr self) { return self->name; }
void Prop_set_name(Prop_ptr self, node_ptr name) { self->name = name; }
// The four machine getters return the property's own machine, not a copy, or null if there is
// none. The pointer is valid until the machine is replaced or the property destroyed.
SexpFsm_ptr Prop_get_scalar_sexp_fsm(const Prop_ptr self) { return self->scalar_fsm; }
BoolSexpFsm_ptr Prop_get_bool_sexp_fsm(const Prop_ptr self) { return self->bool_fsm; }
BddFsm_ptr Prop_get_bdd_fsm(const Prop_ptr self) { return self->bdd_fsm; }
BeFsm_ptr Prop_get_be_fsm(const Prop_ptr self) { return self->be_fsm; }

// The take functions move ownership of the machine to the property and destroy the one it held.
// Passing the machine already held is allowed and changes nothing, and null just drops the old
// one.
void Prop_take_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm)
{
  if (self->scalar_fsm != nullptr && self->scalar_fsm != fsm) SexpFsm_destroy(self->scalar_fsm);
  self->scalar_fsm = fsm;
}
void Prop_take_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm)
{
  if (self->bool_fsm != nullptr && self->bool_fsm != fsm) BoolSexpFsm_destroy(self->bool_fsm);
  self->bool_fsm = fsm;
}
void Prop_take_be_fsm(Prop_ptr self, BeFsm_ptr fsm)
{
  if (self->be_fsm != nullptr && self->be_fsm != fsm) BeFsm_destroy(self->be_fsm);
  self->be_fsm = fsm;
}
void Prop_take_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm)
{
  if (self->bdd_fsm != nullptr && self->bdd_fsm != fsm) BddFsm_destroy(self->bdd_fsm);
  self->bdd_fsm = fsm;
}

const char *prop_get_type_as_string(const Prop_ptr self) { return PropType_to_string(self->type); }
const char *Prop_get_type_as_string(const Prop_ptr self) { return self->get_type_as_string(self); }
const char *Prop_get_status_as_string(const Prop_ptr self) { return status_name(self->status); }

// ---- Printing ----------------------------------------------------------------

void prop_print(const Prop_ptr self, FILE *file)
{
  node_ptr expr = Prop_get_expr(self);
  MasterPrinter_ptr printer = wff_printer(env_of(self));
  print_node(printer, file, body_of(expr));
  std::fputc(' ', file);
  print_context_suffix(self, file);
}

void prop_print_truncated(const Prop_ptr self, FILE *file)
{
  // The limit applies to the formula alone; the context is left out of the count and printed in
  // full afterwards.
  std::string text = text_of(env_of(self), body_of(Prop_get_expr(self)));
  if (text.size() > kTruncatedLength) {
    // Written by length, because the text has no terminator at the point where it is cut.
    std::fwrite(text.data(), 1, kTruncatedLength, file);
    std::fputs(" [...]", file);
  }
  else {
    std::fputs(text.c_str(), file);
  }
  if (context_of(Prop_get_expr(self)) != nullptr) {
    std::fputc(' ', file);
    print_context_suffix(self, file);
  }
}

// The formats fall back on each other. A property without a name is printed by its index, and one
// with index -1 by its truncated formula, so an unnamed partial property asked for by name still
// prints something useful.
void Prop_print(const Prop_ptr self, FILE *file, int method)
{
  switch (method) {
    case PROP_PRINT_FMT_FORMULA: self->print(self, file); return;
    case PROP_PRINT_FMT_FORMULA_TRUNC: self->print_truncated(self, file); return;
    case PROP_PRINT_FMT_INDEX:
      if (self->index != -1) std::fprintf(file, "[%d] ", self->index);
      else self->print_truncated(self, file);
      return;
    case PROP_PRINT_FMT_NAME:
      if (self->name != nullptr) {
        std::fputc('\'', file);
        print_node(wff_printer(env_of(self)), file, self->name);
        std::fputc('\'', file);
      }
      else {
        Prop_print(self, file, PROP_PRINT_FMT_INDEX);
      }
      return;
    default: error_unreachable_code();
  }
}

void prop_print_db_tabular(const Prop_ptr self, FILE *file)
{
  // The precision pads with zeros: index 7 prints as "007", while 1234 keeps all four digits.
  std::fprintf(file, "%.3d :", self->index);
  prop_print(self, file);
  std::fputc('\n', file);
  std::fprintf(file, "  [%-15s", Prop_get_type_as_string(self));
  // A quantitative property has a number as its result, so that takes the column where the others
  // show their status.
  if (self->type == Prop_Compute) {
    char *number = Prop_get_number_as_string(self);
    std::fprintf(file, "%-15s", number);
    FREE(number);
  }
  else {
    std::fprintf(file, "%-15s", Prop_get_status_as_string(self));
  }
  // The columns have fixed widths so that rows line up; "N/A" with four blanks fills the same
  // seven characters as the trace number.
  if (self->trace != 0) std::fprintf(file, "%-7d", self->trace);
  else std::fputs("N/A    ", file);
  if (self->name != nullptr) print_node(wff_printer(env_of(self)), file, self->name);
  else std::fputs("N/A", file);
  std::fputs("]\n", file);
}

// Writes text inside a CDATA section: a "]]>" in it would end the section,
// so the section is closed after "]]" and reopened before ">".
static void write_cdata_body(FILE *file, const std::string &text)
{
  size_t from = 0;
  for (size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", from)) {
    // For "a]]>b" the match is at 1, so "a]]" is written, the section is closed and reopened, and
    // from becomes 3. The final write adds ">b". Going on from the ">" means the same terminator
    // cannot match twice.
    std::fwrite(text.data() + from, 1, at + 2 - from, file);
    std::fputs("]]><![CDATA[", file);
    from = at + 2;
  }
  std::fwrite(text.data() + from, 1, text.size() - from, file);
}

void prop_print_db_xml(const Prop_ptr self, FILE *file)
{
  std::fputs("  <property>\n", file);
  std::fputs("    <name>", file);
  if (self->name != nullptr) {
    char *name = Prop_get_name_as_string(self);
    // The name stands outside any CDATA section, so its special characters must be escaped. The
    // formula below goes into a CDATA section instead and needs only write_cdata_body.
    Utils_str_escape_xml_file(name, file);
    FREE(name);
  }
  std::fputs("</name>\n", file);
  std::fprintf(file, "    <index>%d</index>\n", self->index);
  std::fputs("    <formula><![CDATA[\n", file);
  {
    char *buf = nullptr;
    size_t len = 0;
    // The print operations write to a FILE, while write_cdata_body needs the whole text to search
    // it, so the formula is first printed into a memory stream.
    FILE *mem = open_memstream(&buf, &len);
    if (mem == nullptr) error_out_of_memory(0);
    Prop_print(self, mem, PROP_PRINT_FMT_FORMULA);
    // The stream must be closed before buf and len are read: open_memstream brings them up to date
    // only on a flush or close. The buffer then belongs to this code and is released with free.
    std::fclose(mem);
    write_cdata_body(file, std::string(buf, len));
    free(buf);
  }
  std::fputs("\n]]>\n", file);
  std::fputs("</formula>\n", file);
  std::fputs("    <type>", file);
  Utils_str_escape_xml_file(Prop_get_type_as_string(self), file);
  std::fputs("</type>\n", file);
  std::fprintf(file, "    <status>%s</status>\n", status_xml(self->status));
  // The bound is a fixed text, not taken from any field of the property.
  std::fputs("    <bound>-1</bound>\n", file);
  std::fprintf(file, "    <trace>%d</trace>\n", self->trace);
  std::fputs(" </property>\n\n", file);
}

void Prop_print_db(const Prop_ptr self, FILE *file, PropDb_PrintFmt format)
{
  switch (format) {
    case PROPDB_PRINT_FMT_TABULAR: self->print_db_tabular(self, file); return;
    case PROPDB_PRINT_FMT_XML: self->print_db_xml(self, file); return;
    default: ErrorMgr_internal_error(errmgr(env_of(self)), "Unsupported print format");
  }
}

// Gives the formula without its context. The string is a new copy that the caller frees, as with
// the other text getters below.
char *Prop_get_text(const Prop_ptr self)
{
  return util_strsav(text_of(env_of(self), body_of(Prop_get_expr(self))).c_str());
}

// A property without a name gives an empty string, not null, so the result can be printed
// directly.
char *Prop_get_name_as_string(const Prop_ptr self)
{
  return util_strsav(text_of(env_of(self), self->name).c_str());
}

char *Prop_get_context_text(const Prop_ptr self)
{
  node_ptr ctx = context_of(Prop_get_expr(self));
  // The literal is copied as well, so that the caller can free the result whichever branch made
  // it.
  if (ctx == nullptr) return util_strsav("Main");
  return util_strsav(text_of(env_of(self), ctx).c_str());
}

// Maps the three markers to words and prints any other number in decimal, so 5 gives "5". All
// branches return a string the caller frees.
char *Prop_get_number_as_string(const Prop_ptr self)
{
  switch (self->number) {
    case -2: return util_strsav("Unchecked");
    case -1: return util_strsav("Infinite");
    case -3: return util_strsav("Undefined");
    default: return util_strsav(std::to_string(self->number).c_str());
  }
}

// ---- Formula views -----------------------------------------------------------

node_ptr Prop_get_expr_core(const Prop_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  node_ptr res = Prop_get_expr(self);
  if (self->type == Prop_Psl) res = PslNode_convert_psl_to_core(env, PslNode_convert_from_node_ptr(res));
  res = Compile_remove_ltl_bop(env, res);
  return Compile_pop_distrib_ops(env, res);
}

// The variant used for dependencies. A PSL formula stays PSL and only loses its forall
// replicators, and the LTL bop step of Prop_get_expr_core is left out.
node_ptr Prop_get_expr_core_for_coi(const Prop_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  node_ptr res = Prop_get_expr(self);
  if (self->type == Prop_Psl)
    res = PslNode_convert_to_node_ptr(PslNode_remove_forall_replicators(env, PslNode_convert_from_node_ptr(res)));
  return Compile_pop_distrib_ops(env, res);
}

node_ptr Prop_get_flattened_expr(const Prop_ptr self, SymbTable_ptr symb_table)
{
  node_ptr res = Prop_get_expr_core(self);
  // Flattening needs the context as a separate argument, so the CONTEXT node is split here. A core
  // formula without one is returned unflattened.
  if (res != nullptr && node_get_type(res) == CONTEXT) res = Compile_FlattenSexp(symb_table, cdr(res), car(res));
  return res;
}

bool Prop_is_psl_ltl(const Prop_ptr self)
{
  if (self->type != Prop_Psl) return false;
  TamrixEnv_ptr env = env_of(self);
  // The replicators are removed before the question is asked, so the answer is about the expanded
  // formula, not the one stored in the property.
  PslNode_ptr psl = PslNode_remove_forall_replicators(env, PslNode_convert_from_node_ptr(Prop_get_expr(self)));
  return PslNode_is_handled_psl(env, psl);
}

bool Prop_is_psl_obe(const Prop_ptr self)
{
  return self->type == Prop_Psl && PslNode_is_obe(PslNode_convert_from_node_ptr(Prop_get_expr(self)));
}

// Returns 0 when the kinds agree, and 1 after printing a message when they do not, so the result
// can be used as an error code.
int Prop_check_type(const Prop_ptr self, Prop_Type type)
{
  if (self->type == type) return 0;
  StreamMgr_ptr s = streams(env_of(self));
  // A number outside the enum is printed as such, since PropType_to_string does not return for it.
  if (type < Prop_NoType || type > Prop_CompId)
    StreamMgr_print_error(s, "Error: specified property type is %s, but a different type (%d) was expected.\n",
                          Prop_get_type_as_string(self), static_cast<int>(type));
  else
    StreamMgr_print_error(s, "Error: specified property type is %s, but type %s was expected.\n",
                          Prop_get_type_as_string(self), PropType_to_string(type));
  return 1;
}

// ---- Checking and conversion ------------------------------------------------

static PropCheckers mc_checkers = {nullptr, nullptr, nullptr, nullptr};
// The checkers are plugged in at run time and kept for the whole process, not per environment. The
// LTL checker has its own setter, so clearing the other checkers does not affect it.
static PropCheckFn ltl_checker = nullptr;

void Prop_set_mc_checkers(const PropCheckers *checkers)
{
  // The struct is copied, so the caller's may go out of scope after the call. Null clears all its
  // checkers.
  mc_checkers = checkers != nullptr ? *checkers : PropCheckers{nullptr, nullptr, nullptr, nullptr};
}

void Prop_set_ltl_checker(PropCheckFn checker) { ltl_checker = checker; }

static void prop_check(PropCheckFn checker, TamrixEnv_ptr env, Prop_ptr self)
{
  // A kind without a registered checker is stopped here with a message instead of a call through a
  // null pointer.
  if (checker == nullptr) error_unreachable_code_msg("no checker registered for this property type\n");
  checker(env, self);
}

// Picks the checker from the kind of formula and, for CTL, from the options. PSL has no checker of
// its own: it goes the LTL way if possible, else the CTL way.
void prop_verify(Prop_ptr self)
{
  // A property that already has a result is not checked again, and one with NoStatus is not
  // checked at all.
  if (self->status != Prop_Unchecked) return;
  TamrixEnv_ptr env = env_of(self);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  bool ctl = false;
  switch (self->type) {
    case Prop_Ltl: prop_check(ltl_checker, env, self); return;
    case Prop_Psl:
      if (Prop_is_psl_ltl(self)) {
        prop_check(ltl_checker, env, self);
        return;
      }
      // PSL that is neither handled as LTL nor an OBE formula goes to the error manager as
      // unsupported.
      if (!Prop_is_psl_obe(self)) {
        ErrorMgr_error_psl_not_supported_feature(errmgr(env));
      }
      ctl = true;
      break;
    case Prop_Ctl: ctl = true; break;
    case Prop_Invar: prop_check(mc_checkers.invar, env, self); return;
    case Prop_Compute: prop_check(mc_checkers.compute, env, self); return;
    default: error_unreachable_code();
  }
  if (ctl) {
    // The AG-only checker is used only together with forward search. With the option set but no
    // forward search, a warning is given and the ordinary CTL checker runs.
    if (opt_ag_only(opts)) {
      if (opt_forward_search(opts)) {
        prop_check(mc_checkers.ag_only, env, self);
        return;
      }
      ErrorMgr_warning_ag_only_without_reachables(errmgr(env));
    }
    prop_check(mc_checkers.ctl, env, self);
  }
}

void Prop_verify(Prop_ptr self) { self->verify(self); }

// Returns a new property that the caller owns, or null if the formula has no invariant form; the
// original is left as it is. CTL "AG p" and LTL "G p" both become the invariant p, while "AG AX p"
// is refused because its operand is not propositional.
Prop_ptr prop_convert_to_invar(Prop_ptr self)
{
  int op;
  switch (self->type) {
    case Prop_Ctl: op = AG; break;
    case Prop_Ltl: op = G; break;
    case Prop_Psl:
    case Prop_Invar:
    case Prop_Compute: return nullptr;
    default: error_unreachable_code();
  }
  TamrixEnv_ptr env = env_of(self);
  node_ptr expr = Prop_get_expr(self);
  node_ptr ctx = context_of(expr);
  node_ptr body = body_of(expr);
  if (body == nullptr || node_get_type(body) != op) return nullptr;
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  // The operand is judged in the context of the formula, since its names may only have a meaning
  // there.
  if (!Wff_is_propositional(st, car(body), ctx, true)) return nullptr;
  NodeMgr_ptr nodemgr = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  // The top operator is dropped but the context is put back around the operand, so names resolve
  // as before. The new property starts with index -1 and status Unchecked.
  return Prop_create_partial(env, NodeMgr_find_node(nodemgr, CONTEXT, ctx, car(body)), Prop_Invar);
}

Prop_ptr Prop_convert_to_invar(Prop_ptr self) { return self->convert_to_invar(self); }

// Gives the property copies of the machines found in the environment, so destroying the property
// leaves the environment's own ones alone. A machine missing from the environment leaves the
// matching field unchanged.
void prop_set_environment_fsms(TamrixEnv_ptr env, Prop_ptr self)
{
  if (TamrixEnv_has_value(env, ENV_SEXP_FSM))
    Prop_set_scalar_sexp_fsm(self, SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)));
  if (TamrixEnv_has_value(env, ENV_BOOL_FSM))
    Prop_set_bool_sexp_fsm(self, BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM)));
  if (TamrixEnv_has_value(env, ENV_BDD_FSM)) Prop_set_bdd_fsm(self, BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)));
  if (TamrixEnv_has_value(env, ENV_BE_FSM)) Prop_set_be_fsm(self, BE_FSM(TamrixEnv_get_value(env, ENV_BE_FSM)));
}

void Prop_set_environment_fsms(TamrixEnv_ptr env, Prop_ptr self) { self->set_environment_fsms(env, self); }

void Prop_take_free_fsms(TamrixEnv_ptr env, Prop_ptr self, bool with_bdd)
{
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  FlatHierarchy_ptr model = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
  // No constraint, but every variable in the hierarchy: checks that build
  // products from the machine's hierarchy (the LTL tableau) keep their
  // constraints over these variables.
  FlatHierarchy_ptr empty = FlatHierarchy_create(st);
  Set_t vars = FlatHierarchy_get_vars(model);
  // Only the variables are carried over from the model; its constraints are not, which is what
  // leaves the resulting machine free.
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    FlatHierarchy_add_var(empty, static_cast<node_ptr>(Set_GetMember(vars, it)));
  SexpFsm_ptr sexp = nullptr;
  try {
    // The whole variable set is passed as the cone, so no variable is left out of the machine.
    sexp = FsmBuilder_create_scalar_sexp_fsm(builder, empty, FlatHierarchy_get_vars(empty));
  }
  catch (...) {
    FlatHierarchy_destroy(empty);
    throw;
  }
  // The temporary hierarchy serves only to build the scalar machine and is destroyed on both
  // paths, here and in the handler above.
  FlatHierarchy_destroy(empty);
  // The BDD machine is built from the scalar one, so this comes before the scalar machine is
  // handed to the property. Without with_bdd, any BDD machine already held stays in place.
  if (with_bdd) {
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(builder, BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), sexp,
                                               (TransType)get_partition_method(opts));
    Prop_take_bdd_fsm(self, bdd);
  }
  Prop_take_scalar_sexp_fsm(self, sexp);
}

// The set functions differ from the take functions in ownership: they store a copy and the caller
// keeps its machine. Null clears the field.
void Prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm)
{
  Prop_take_scalar_sexp_fsm(self, fsm != nullptr ? SexpFsm_copy(fsm) : nullptr);
}
void Prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm)
{
  Prop_take_bool_sexp_fsm(self, fsm != nullptr ? BoolSexpFsm_copy(fsm) : nullptr);
}
void Prop_set_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm)
{
  Prop_take_bdd_fsm(self, fsm != nullptr ? BddFsm_copy(fsm) : nullptr);
}
void Prop_set_be_fsm(Prop_ptr self, BeFsm_ptr fsm)
{
  Prop_take_be_fsm(self, fsm != nullptr ? BeFsm_copy(fsm) : nullptr);
}

// Asks the machines in turn, BDD, then BE, then scalar, and uses the first one present. The
// boolean machine is not consulted, so a property holding only that one gives null.
SymbTable_ptr Prop_get_symb_table(const Prop_ptr self)
{
  if (self->bdd_fsm != nullptr) return BaseEnc_get_symb_table(BASE_ENC(BddFsm_get_bdd_encoding(self->bdd_fsm)));
  if (self->be_fsm != nullptr) return BaseEnc_get_symb_table(BASE_ENC(BeFsm_get_be_encoding(self->be_fsm)));
  if (self->scalar_fsm != nullptr) return SexpFsm_get_symb_table(self->scalar_fsm);
  return nullptr;
}

// PSL formulas are never reported as needing it. For the others the question is put on the core
// form, split into formula and context.
bool Prop_needs_rewriting(SymbTable_ptr symb_table, const Prop_ptr self)
{
  if (self->type == Prop_Psl) return false;
  node_ptr expr = Prop_get_expr_core(self);
  return Wff_Rewrite_is_rewriting_needed(symb_table, body_of(expr), context_of(expr));
}

// ---- Cones and per-property machines -------------------------------------------

namespace {

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
FlatHierarchy_ptr hierarchy_of(TamrixEnv_ptr env)
{
  return FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
}
SymbTable_ptr table_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }
FsmBuilder_ptr builder_of(TamrixEnv_ptr env) { return FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER)); }

}  // namespace

// Starts from the variables the formula depends on, with the model's justice and compassion
// constraints passed along, and widens that set over the hierarchy. The caller owns the resulting
// cone.
Set_t Prop_compute_cone(Prop_ptr self, FlatHierarchy_ptr hierarchy, SymbTable_ptr symb_table)
{
  node_ptr formula = Prop_get_expr_core_for_coi(self);
  Set_t seed = Formulae_GetDependenciesByType(symb_table, formula, FlatHierarchy_get_justice(hierarchy),
                                               FlatHierarchy_get_compassion(hierarchy), DEPENDENCY_COI, false);
  // Stays null until ComputeCOI returns, which lets the handler tell whether there is a cone to
  // release besides the seed.
  Set_t cone = nullptr;
  try {
    cone = ComputeCOI(symb_table, hierarchy, seed);
    cone = Prop_cone_keep_blocking(symb_table, hierarchy, cone);
  } catch (...) {
    if (cone != nullptr) Set_ReleaseSet(cone);
    Set_ReleaseSet(seed);
    throw;
  }
  Set_ReleaseSet(seed);
  return cone;
}

// Computes the cone and the scalar machine anew on each call, even if the property already has
// one.
void Prop_apply_coi_for_scalar(TamrixEnv_ptr env, Prop_ptr self)
{
  FlatHierarchy_ptr hierarchy = hierarchy_of(env);
  Set_t cone = Prop_compute_cone(self, hierarchy, table_of(env));
  if (opt_verbose_level_gt(opts_of(env), 0)) Logger_log(logger_of(env), "Using cone of influence\n");
  SexpFsm_ptr fsm = nullptr;
  try {
    // The machine is built before the property is changed. If the build fails, the cone is
    // released here and the property keeps its former cone and machine.
    fsm = FsmBuilder_create_scalar_sexp_fsm(builder_of(env), hierarchy, cone);
  } catch (...) {
    Set_ReleaseSet(cone);
    throw;
  }
  // Hands the cone over, so the local pointer must not be used below this line.
  prop_take_cone(self, cone);
  Prop_take_scalar_sexp_fsm(self, fsm);
}

// Builds only what is missing. The scalar machine comes first because the BDD machine is made from
// it.
void Prop_apply_coi_for_bdd(TamrixEnv_ptr env, Prop_ptr self)
{
  // Remembers whether this call built anything scalar, so that the log speaks of a previously
  // built model only if both machines were there before.
  bool built_scalar = false;
  if (self->scalar_fsm == nullptr) {
    Prop_apply_coi_for_scalar(env, self);
    built_scalar = true;
  }
  if (self->bdd_fsm == nullptr) {
    BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
    Prop_take_bdd_fsm(self, FsmBuilder_create_bdd_fsm(builder_of(env), enc, self->scalar_fsm,
                                                      static_cast<TransType>(get_partition_method(opts_of(env)))));
  }
  else if (!built_scalar && opt_verbose_level_gt(opts_of(env), 0)) {
    Logger_log(logger_of(env), "Using previously built model for COI...\n");
  }
}

namespace {

// The layer of the determinisation variables of a property's cone.
std::string determ_layer_name(const Prop_ptr self)
{
  char name[64];
  // The name depends on the index: index 7 gives the prefix followed by "_007".
  // Prop_destroy_coi_for_bmc rebuilds the same name to find the layer, so the index must not
  // change between the two calls.
  const int chars = std::snprintf(name, sizeof(name), "%s_%03d", DETERM_LAYER_NAME, self->index);
  SNPRINTF_CHECK(chars, sizeof(name));
  return name;
}

}  // namespace

// Reuses both machines if present, makes just the BE machine if only the boolean one is there, and
// otherwise goes the whole way from the cone. The last case also creates a symbol layer that
// Prop_destroy_coi_for_bmc takes away.
void Prop_apply_coi_for_bmc(TamrixEnv_ptr env, Prop_ptr self)
{
  const bool verbose = opt_verbose_level_gt(opts_of(env), 0);
  if (self->bool_fsm != nullptr && self->be_fsm != nullptr) {
    if (verbose) Logger_log(logger_of(env), "Using previously built model for COI...\n");
    return;
  }
  // Without the BMC set-up there is no BE encoding: the callers report the
  // missing model.
  if (!TamrixEnv_has_value(env, ENV_BE_ENCODER)) return;
  BeEnc_ptr be_enc = BE_ENC(TamrixEnv_get_value(env, ENV_BE_ENCODER));
  // The boolean machine is enough to build the BE machine from, so neither the cone nor the layer
  // is computed again.
  if (self->bool_fsm != nullptr) {
    if (verbose) Logger_log(logger_of(env), "BeFsm was found unexpectedly to be constructed\n");
    Prop_take_be_fsm(self, BeFsm_create_from_sexp_fsm(be_enc, self->bool_fsm));
    return;
  }
  FlatHierarchy_ptr hierarchy = hierarchy_of(env);
  SymbTable_ptr st = table_of(env);
  Set_t cone = Prop_compute_cone(self, hierarchy, st);
  if (verbose) Logger_log(logger_of(env), "Using cone of influence\n");
  const std::string name = determ_layer_name(self);
  // A property whose machines were dropped keeps its layer from before.
  const bool made = !SymbTable_has_layer(st, name.c_str());
  SymbLayer_ptr layer = made ? SymbTable_create_layer(st, name.c_str(), SYMB_LAYER_POS_BOTTOM)
                             : SymbTable_get_layer(st, name.c_str());
  BddEnc_ptr bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  BoolSexpFsm_ptr bool_fsm = nullptr;
  try {
    bool_fsm = FsmBuilder_create_boolean_sexp_fsm(builder_of(env), hierarchy, cone, bdd_enc, layer);
  } catch (...) {
    Set_ReleaseSet(cone);
    // Only a layer made by this call is removed. One found in the table dates from an earlier
    // build and may already be committed to the encodings.
    if (made) SymbTable_remove_layer(st, layer);
    throw;
  }
  // The layer must be in the encodings before the BE machine is built below, since that machine
  // may refer to its variables. The boolean encoding, which the BE encoder is a client of, gets it
  // first. A reused layer may already be there, hence the test before each commit.
  BaseEnc_ptr encodings[] = {BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc))), BASE_ENC(be_enc),
                             BASE_ENC(bdd_enc)};
  for (BaseEnc_ptr enc : encodings)
    if (!BaseEnc_layer_occurs(enc, name.c_str())) BaseEnc_commit_layer(enc, name.c_str());
  prop_take_cone(self, cone);
  Prop_take_bool_sexp_fsm(self, bool_fsm);
  // The property owns the boolean machine by now, but the local pointer still names it, so it can
  // serve as the source here.
  Prop_take_be_fsm(self, BeFsm_create_from_sexp_fsm(be_enc, bool_fsm));
}

// Takes away the determinisation layer of this property. The machines themselves stay with the
// property until they are replaced or it is destroyed. Without a BE machine or without the layer
// there is nothing to do.
void Prop_destroy_coi_for_bmc(Prop_ptr self)
{
  if (self->be_fsm == nullptr) return;
  TamrixEnv_ptr env = env_of(self);
  // The encoder and the symbol table are taken from the machine, so they are the ones it was built
  // with.
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(self->be_fsm);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  const std::string name = determ_layer_name(self);
  if (!SymbTable_has_layer(st, name.c_str())) return;
  BaseEnc_ptr encodings[] = {BASE_ENC(be_enc), BASE_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)),
                             BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc)))};
  // The layer has to leave the encodings before it is removed from the symbol table, or they would
  // still refer to a layer that is gone. The boolean encoding comes last, the reverse of its place
  // when committing.
  for (BaseEnc_ptr enc : encodings)
    if (BaseEnc_layer_occurs(enc, name.c_str())) BaseEnc_remove_layer(enc, name.c_str());
  SymbTable_remove_layer(st, SymbTable_get_layer(st, name.c_str()));
}

SexpFsm_ptr Prop_compute_ground_sexp_fsm(TamrixEnv_ptr env, Prop_ptr self)
{
  if (opt_cone_of_influence(opts_of(env))) Prop_apply_coi_for_scalar(env, self);
  // Without the cone option the property may already hold a machine, which is then kept. Otherwise
  // the environment's machines are copied in, all kinds at once, and the result is still null if
  // the environment has no scalar one.
  if (self->scalar_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->scalar_fsm;
}

// With the cone option, machines built by an earlier call are used again, unlike in the scalar
// case.
BddFsm_ptr Prop_compute_ground_bdd_fsm(TamrixEnv_ptr env, Prop_ptr self)
{
  if (opt_cone_of_influence(opts_of(env))) Prop_apply_coi_for_bdd(env, self);
  if (self->bdd_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->bdd_fsm;
}

BeFsm_ptr Prop_compute_ground_be_fsm(TamrixEnv_ptr env, Prop_ptr self)
{
  if (opt_cone_of_influence(opts_of(env))) Prop_apply_coi_for_bmc(env, self);
  // Also covers the cone path, which leaves the field null when there is no BE encoder. Callers
  // must expect null if the environment has no BE machine either.
  if (self->be_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->be_fsm;
}

// Makes one unchecked property for each list element, so a formula listed twice gives two
// properties. They are new objects held only by pointer in the set, and an empty list gives an
// empty set.
Set_t Prop_set_from_formula_list(TamrixEnv_ptr env, node_ptr formulas, Prop_Type type)
{
  Set_t res = Set_MakeEmpty();
  for (node_ptr l = formulas; l != nullptr; l = cdr(l))
    res = Set_AddMember(res, reinterpret_cast<Set_Element_t>(Prop_create_partial(env, car(l), type)));
  return res;
}

/* Properties read and type-checked by kind ------------------------------------ */

namespace {

// Passes the expression through if it is well typed; otherwise prints a message and returns null,
// so the caller can return the result directly.
node_ptr spec_wellformed(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr expr)
{
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr)) {
    StreamMgr_print_error(streams(env), "Type System Violation\n");
    return nullptr;
  }
  return expr;
}

}  // namespace

node_ptr Compile_compile_spec_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text,
                                          int prop_type)
{
  // No text stands for the constant true, which is returned without parsing or type checking.
  if (text == nullptr) return ExprMgr_true(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)));
  const char *argv[] = {nullptr, text};
  node_ptr result = nullptr;
  // Starts as a failure, so leaving the parser early through the error manager cannot be mistaken
  // for success.
  int failed = 1;
  // A syntax error leaves the parser through the error manager: it is a
  // parse failure like any other here.
  const bool parsed = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    if (prop_type == Prop_Psl) {
      failed = Parser_read_psl_from_string(env, 2, argv, &result);
      return;
    }
    // An unlisted kind is parsed with an empty prefix instead of being refused, which is why
    // PropType_to_parsing_string is not used here.
    const char *prefix = "";
    switch (prop_type) {
      case Prop_Ctl: prefix = "CTLWFF "; break;
      case Prop_Ltl: prefix = "LTLWFF "; break;
      case Prop_Invar: prefix = "NEXTWFF "; break;
      case Prop_Compute: prefix = "COMPWFF "; break;
      default: break;
    }
    failed = Parser_ReadCmdFromString(env, 2, argv, prefix, ";\n", &result);
    // As in Prop_create_from_string, the formula is the car of the parser's result; the PSL branch
    // above returns its result unwrapped.
    if (failed == 0 && result != nullptr) result = car(result);
  });
  if (!parsed || failed != 0 || result == nullptr) {
    StreamMgr_print_error(streams(env), "Parsing error: expected a \"%s\" expression.\n",
                          PropType_to_string(static_cast<Prop_Type>(prop_type)));
    return nullptr;
  }
  return spec_wellformed(env, st, result);
}

// Wraps the formula in the specification node of its kind and has the type checker judge that
// node, because the kind decides what type is acceptable. A property without a kind ends in
// error_unreachable_code.
bool TypeChecker_check_property(TypeChecker_ptr self, Prop_ptr property)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  int kind;
  switch (Prop_get_type(property)) {
    case Prop_Ctl: kind = SPEC; break;
    case Prop_Ltl: kind = LTLSPEC; break;
    case Prop_Psl: kind = PSLSPEC; break;
    case Prop_Invar: kind = INVARSPEC; break;
    case Prop_Compute: kind = COMPUTE; break;
    default: error_unreachable_code();
  }
  node_ptr expr = Prop_get_expr(property);
  // Sets the parser's global line number to that of the formula, so that messages from the type
  // checker can point at the right line.
  if (expr != nullptr) tamrix_yylineno = node_get_lineno(expr);
  bool ok = TypeChecker_is_specification_wellformed(self,
                                                    NodeMgr_find_node(nodes, kind, expr, nullptr));
  if (ok && opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), 3))
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "%s", "Successful type-checking of a property\n");
  return ok;
}
