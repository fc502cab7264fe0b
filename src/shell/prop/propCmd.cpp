// The property database commands: listing, adding, checking and turning
// properties into invariants.
#include "shell/prop/propCmd.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/parser.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/node/node.h"
#include "shell/utils/utilsCmdOutput.h"

namespace {

// These commands list, add, check and convert the entries of the property database. Each one scans
// its switches into local variables, where Prop_NoType and an index of -1 mean "not given", and
// refuses conflicting switches as they appear. It then tests that the model has reached the needed
// stage and calls the database or the converter. Names and numbers are looked up during the scan,
// so an unknown one ends the command before the model's stage is tested. Work that may raise an
// error runs under ErrorMgr_protect, except in the check command, which hands over directly to the
// database.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
FILE *errfile_of(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }
PropDb_ptr db_of(TamrixEnv_ptr env) { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
SymbTable_ptr st_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }
void err(TamrixEnv_ptr env, const char *text) { StreamMgr_print_error(streams_of(env), "%s", text); }

// As with the other usage printers here, the result is 1, so a caller refuses a line by returning
// this call.
int UsageShowProperty(TamrixEnv_ptr env)
{
  err(env, "usage: show_property [-h] [ [[-c | -l | -i | -q] [-u | -t | -f]] | [-n index] | [-P name] ] \n");
  err(env, "\t\t [-m | -o file] [-F format]\n");
  err(env, "  -h \t\tPrints the command usage.\n");
  err(env, "  -c \t\tPrints only CTL properties.\n");
  err(env, "  -l \t\tPrints only LTL properties.\n");
  err(env, "  -i \t\tPrints only INVAR properties.\n");
  err(env, "  -q \t\tPrints only quantitative properties (COMPUTE).\n");
  err(env, "  -u \t\tPrints only unchecked properties.\n");
  err(env, "  -t \t\tPrints only those properties found to be true.\n");
  err(env, "  -f \t\tPrints only those properties found to be false.\n");
  err(env, "  -n index\tPrints out the property numbered \"index\".\n");
  err(env, "  -P name\tPrints out the property named \"name\".\n");
  err(env, "  -m \t\tPipes output through the program specified by the \"PAGER\"\n");
  err(env, "    \t\tenvironment variable if defined, else through UNIX \"more\".\n");
  err(env, "  -o file\tWrites the generated output to \"file\".\n");
  err(env, "  -F format\tPrints in given format. Use '-F help' to see available formats.\n");
  err(env, "  -s \t\tPrints the number of stored properties.\n");
  return 1;
}

int UsageAddProperty(TamrixEnv_ptr env)
{
  err(env, "usage: add_property [-h] [(-c | -l | -i | -s | -q) -p \"formula\" [IN context] ] [-n \"name\"]\n");
  err(env, "  -h \t\tPrints the command usage.\n");
  err(env, "  -c \t\tAdds a CTL property.\n");
  err(env, "  -l \t\tAdds an LTL property.\n");
  err(env, "  -i \t\tAdds an INVAR property.\n");
  err(env, "  -s \t\tAdds a PSL property.\n");
  err(env, "  -q \t\tAdds a quantitative (COMPUTE) property.\n");
  err(env, "  -p \"formula\"\tThe property to be added. It must be of the type specified.\n");
  err(env, "  -n \"name\"\tSets the name of the property to \"name\"\n");
  return 1;
}

int UsageCheckProperty(TamrixEnv_ptr env)
{
  err(env, "usage: check_property [-h]\n       [-n number |  -P \"name\"] | [-c | -l | -i | -s | -q [-p \"formula\"]]\n");
  err(env, "  -h \t\t Prints the command usage.\n");
  err(env, "  -n number \t Checks property number.\n");
  err(env, "  -P \"name\" \t Checks property name.\n");
  err(env, "  -c \t\t Checks CTL properties.\n");
  err(env, "  -l \t\t Checks LTL properties.\n");
  err(env, "  -i \t\t Checks INVAR properties.\n");
  err(env, "  -s \t\t Checks PSL properties.\n");
  err(env, "  -q \t\t Checks COMPUTE properties.\n");
  err(env, "  -p \"formula\"\t Checks the given formula.\n");
  return 1;
}

int UsageConvertPropertyToInvar(TamrixEnv_ptr env)
{
  err(env, "For each model property that is convertible to an invarspec,\nconvert it and add it to the property "
           "database.\n");
  StreamMgr_print_error(streams_of(env), "usage: %s [-n number | -P \"name\" |\n       -p \"(G next-expr | AG next-expr)\"]\n",
                        "convert_property_to_invar");
  err(env, "  -h \t\t Prints the command usage.\n");
  err(env, "  -n number \t Convert CTL or LTL property with index ``number''.\n");
  err(env, "  -P \"name\" \t Convert CTL or LTL property named ``name''.\n");
  err(env, "  -p \"formula\" \t Convert the given CTL or LTL formula.\n");
  return 1;
}

// Ties a format name accepted by -F to the value given to the database printer.
struct FormatRow {
  const char *name;
  PropDb_PrintFmt format;
};
// Both the lookup and "-F help" walk this table, so a new format needs only a new row here.
const FormatRow kFormats[] = {{"tabular", PROPDB_PRINT_FMT_TABULAR}, {"xml", PROPDB_PRINT_FMT_XML}};
// Derived from the array, so it follows the table: two rows give 2.
constexpr int kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);

// The type a type switch of add_property and check_property names.
Prop_Type type_of_switch(int c)
{
  // The letter 's' means PSL here, but in show_property it asks for the number of properties, so
  // that command must not pass it on. Letters outside the list give Prop_NoType.
  switch (c) {
    case 'c': return Prop_Ctl;
    case 'l': return Prop_Ltl;
    case 'i': return Prop_Invar;
    case 's': return Prop_Psl;
    case 'q': return Prop_Compute;
    default: return Prop_NoType;
  }
}

bool is_identifier_char(char c)
{
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // hold for bytes above 127.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '\\' || c == '-';
}

// The kind a formula given to convert_property_to_invar is read as: CTL
// when its first operator is AG, LTL when it is G, else none.
Prop_Type convertible_kind(const char *text)
{
  // Skips opening parentheses and blanks, then looks at the operator and the character after it.
  // "(AG (p))" gives CTL and "G(x)" gives LTL, while "Gate" gives none because 'a' continues an
  // identifier. An empty text gives none as well. The tests stop at the first mismatch, so nothing
  // is read past the terminating zero. The rest of the formula is left to the parser.
  const char *p = text;
  while (*p == '(' || std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (p[0] == 'A' && p[1] == 'G' && !is_identifier_char(p[2])) return Prop_Ctl;
  if (p[0] == 'G' && !is_identifier_char(p[1])) return Prop_Ltl;
  return Prop_NoType;
}

}  // namespace

int CommandShowProperty(TamrixEnv_ptr env, int argc, char **argv)
{
  Prop_Type type = Prop_NoType;
  Prop_Status status = Prop_NoStatus;
  int index = -1;
  PropDb_PrintFmt format = PROPDB_PRINT_FMT_TABULAR;
  // pager and to_file exclude each other, while count is independent of the filters.
  bool count = false, pager = false, to_file = false;
  std::string file;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hlciqutfn:vmo:F:sP:")) != EOF) {
    switch (c) {
      case 'c':
      case 'l':
      case 'i':
      case 'q':
        // One type and one status may be combined, as in "-c -f" for false CTL properties. Two
        // types are refused, and so is a type together with an index, because an index already
        // names a single property.
        if (type != Prop_NoType || index != -1) return UsageShowProperty(env);
        type = type_of_switch(c);
        break;
      case 'u':
      case 't':
      case 'f':
        if (status != Prop_NoStatus || index != -1) return UsageShowProperty(env);
        status = c == 'u' ? Prop_Unchecked : c == 't' ? Prop_True : Prop_False;
        break;
      case 'n':
        // An index excludes type, status and another index. Here and in the type and status cases
        // the test covers what came earlier on the line, so the conflict is found in either order.
        if (type != Prop_NoType || status != Prop_NoStatus || index != -1) return UsageShowProperty(env);
        index = PropDb_get_prop_index_from_string(db_of(env), util_optarg);
        if (index == -1) return 1;
        break;
      case 'P': {
        if (type != Prop_NoType || status != Prop_NoStatus || index != -1) return UsageShowProperty(env);
        const std::string name = util_optarg;
        index = PropDb_prop_parse_name(db_of(env), name.c_str());
        if (index == -1) {
          StreamMgr_print_error(streams_of(env), "No property named '%s'\n", name.c_str());
          return 1;
        }
        break;
      }
      case 'm':
        if (to_file) return UsageShowProperty(env);
        pager = true;
        break;
      case 'o':
        // A second -o is refused here, and so is -o after -m.
        if (to_file || pager) return UsageShowProperty(env);
        file = util_optarg;
        to_file = true;
        break;
      case 's': count = true; break;
      case 'F': {
        // Help ends the command at once with result 0: later switches are not read and no model is
        // needed.
        if (std::strcmp(util_optarg, "help") == 0) {
          StreamMgr_ptr s = streams_of(env);
          StreamMgr_print_error(s, "Available formats are: ");
          // Runs from the last row to the first, and i > 0 leaves out the comma after the final
          // name. With two rows it prints "xml, " and then "tabular".
          for (int i = kFormatCount - 1; i >= 0; --i)
            StreamMgr_print_error(s, "%s%s", kFormats[i].name, i > 0 ? ", " : "");
          StreamMgr_print_error(s, "\n");
          return 0;
        }
        int row = -1;
        // The extra condition on row ends the loop at the first match, and row remains -1 when no
        // name fits.
        for (int i = 0; i < kFormatCount && row == -1; ++i)
          if (std::strcmp(util_optarg, kFormats[i].name) == 0) row = i;
        if (row == -1) {
          StreamMgr_print_error(streams_of(env), "Format '%s' is not valid, use '-F help'to see the valid formats.\n",
                                util_optarg);
          return 1;
        }
        format = kFormats[row].format;
        break;
      }
      default: return UsageShowProperty(env);
    }
  }
  if (argc != util_optind) return UsageShowProperty(env);
  if (Compile_check_if_flattening_was_built(env, errfile_of(env)) != 0) return 1;

  // The listing is written to an explicit FILE, so the output object is opened and its stream
  // passed on, instead of redirecting the environment's output. It stays in scope until the
  // listing is done.
  UtilsCmdOutput output(env, to_file ? file.c_str() : nullptr, pager);
  if (output.redirected() && output.open() != 0) return 1;
  FILE *out = output.redirected() ? output.stream() : StreamMgr_get_output_stream(streams_of(env));
  // Starts as failure, so an error raised before the assignment in the lambda leaves result 1.
  int res = 1;
  ErrorMgr_protect(errmgr_of(env),
                   [&] { res = PropDb_show_property(db_of(env), count, format, type, status, index, out); });
  return res;
}

int CommandAddProperty(TamrixEnv_ptr env, int argc, char **argv)
{
  Prop_Type type = Prop_NoType;
  std::string formula, name;
  bool have_formula = false, have_name = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hlcisqp:n:")) != EOF) {
    switch (c) {
      case 'c':
      case 'l':
      case 'i':
      case 's':
      case 'q':
        // Only one type is allowed, and it must come before -p. "-c -p f" is accepted, while "-p f
        // -c" already fails at -p.
        if (type != Prop_NoType || have_formula) return UsageAddProperty(env);
        type = type_of_switch(c);
        break;
      case 'p':
        if (type == Prop_NoType || have_formula) return UsageAddProperty(env);
        formula = util_optarg;
        have_formula = true;
        break;
      case 'n':
        if (have_name) return UsageAddProperty(env);
        name = util_optarg;
        have_name = true;
        break;
      default: return UsageAddProperty(env);
    }
  }
  // Without -p the formula must be the single word left over. For add_property -c "AG p" argc is 3
  // and util_optind is 2, so argv[2] is taken. An unquoted AG p leaves two words and is refused.
  if (!have_formula) {
    if (argc - util_optind != 1) return UsageAddProperty(env);
    formula = argv[util_optind];
  }
  else if (argc != util_optind) return UsageAddProperty(env);

  // Stays null when no -n was given, and the property is then added without a name.
  node_ptr flat_name = nullptr;
  if (have_name) {
    node_ptr parsed = nullptr;
    int failed = 1;
    const bool ok = ErrorMgr_protect(errmgr_of(env),
                                     [&] { failed = Parser_ReadIdentifierExprFromString(env, name.c_str(), &parsed); });
    // The name can fail in three ways: an error raised by the parser, a nonzero result, or no
    // tree. All three must be excluded before car(parsed) is used.
    if (!ok || failed != 0 || parsed == nullptr) {
      err(env, "Parsing error: expected a property name.\n");
      return UsageAddProperty(env);
    }
    // The name is put into flattened form, with no context in front, because the lookup below and
    // the new property both use that form.
    flat_name = CompileFlatten_concat_contexts(env, nullptr, car(parsed));
    // The database is tested for first, so db_of is used for the lookup only when one exists. A
    // name already in use is refused before anything is added.
    if (TamrixEnv_has_value(env, ENV_PROP_DB) && PropDb_get_prop_name_index(db_of(env), flat_name) != -1) {
      StreamMgr_ptr s = streams_of(env);
      StreamMgr_print_error(s, "The property database already contains a property named \"");
      StreamMgr_nprint_error(s, MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), "%N", flat_name);
      StreamMgr_print_error(s, "\"\n");
      return 1;
    }
  }
  // This catches a formula given as a plain word without a type switch, since -p has already
  // insisted on a type.
  if (type == Prop_NoType) return UsageAddProperty(env);
  if (Compile_check_if_flattening_was_built(env, errfile_of(env)) != 0) return 1;
  int index = -1;
  const bool ok = ErrorMgr_protect(errmgr_of(env), [&] {
    index = PropDb_prop_parse_and_add(db_of(env), st_of(env), formula.c_str(), type, flat_name);
  });
  // Both conditions are needed: ok is false when an error was raised, and index remains -1 when
  // the formula was refused without one.
  return ok && index != -1 ? 0 : 1;
}

int CommandCheckProperty(TamrixEnv_ptr env, int argc, char **argv)
{
  Prop_Type type = Prop_NoType;
  int index = -1;
  std::string formula;
  bool have_formula = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:p:clisqP:")) != EOF) {
    switch (c) {
      case 'c':
      case 'l':
      case 'i':
      case 's':
      case 'q':
        // A type after an index is refused here, and an index after a type in the cases below, so
        // the two exclude each other in either order.
        if (type != Prop_NoType || index != -1) return UsageCheckProperty(env);
        type = type_of_switch(c);
        break;
      case 'n':
        if (type != Prop_NoType || have_formula || index != -1) return UsageCheckProperty(env);
        index = PropDb_get_prop_index_from_string(db_of(env), util_optarg);
        if (index == -1) return 1;
        break;
      case 'P': {
        if (type != Prop_NoType || have_formula || index != -1) return UsageCheckProperty(env);
        const std::string name = util_optarg;
        index = PropDb_prop_parse_name(db_of(env), name.c_str());
        if (index == -1) {
          StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", name.c_str());
          return 1;
        }
        break;
      }
      case 'p':
        // A formula needs its type first, because the type decides how the text is read.
        if (type == Prop_NoType || index != -1 || have_formula) return UsageCheckProperty(env);
        formula = util_optarg;
        have_formula = true;
        break;
      default: return UsageCheckProperty(env);
    }
  }
  if (argc != util_optind) return UsageCheckProperty(env);
  if (Compile_check_if_model_was_built(env, errfile_of(env), false) != 0) return 1;
  // The arguments carry the selection: an index other than -1 names one property, a non-null
  // formula comes with its type, and a type alone asks for that kind. With no switches the call
  // passes Prop_NoType, null and -1. The database's result is returned unchanged.
  return PropDb_check_property(db_of(env), type, have_formula ? formula.c_str() : nullptr, index);
}

int CommandConvertPropertyToInvar(TamrixEnv_ptr env, int argc, char **argv)
{
  int index = -1;
  std::string formula;
  bool have_formula = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:p:P:")) != EOF) {
    // One test in front of the switch covers all three selectors, so at most one of them can be
    // given, and only once.
    if ((c == 'n' || c == 'P' || c == 'p') && (index != -1 || have_formula)) return UsageConvertPropertyToInvar(env);
    switch (c) {
      case 'n':
        index = PropDb_get_prop_index_from_string(db_of(env), util_optarg);
        if (index == -1) return 1;
        break;
      case 'P': {
        const std::string name = util_optarg;
        index = PropDb_prop_parse_name(db_of(env), name.c_str());
        if (index == -1) {
          StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", name.c_str());
          return 1;
        }
        break;
      }
      case 'p':
        formula = util_optarg;
        have_formula = true;
        break;
      default: return UsageConvertPropertyToInvar(env);
    }
  }
  if (argc != util_optind) return UsageConvertPropertyToInvar(env);
  // It is enough that a model has been read. Unlike the other commands here, this one does not
  // itself test for flattening or a built model.
  if (!cmp_struct_get_read_model(cmps)) {
    err(env, "A model must be read before. Use command read_model\n");
    return 1;
  }

  PropDb_ptr db = db_of(env);
  // The list and made are declared outside the protected block, so both can still be released
  // below when an error ends the block early.
  NodeList_ptr candidates = NodeList_create();
  Prop_ptr made = nullptr;
  int res = 0;
  const bool ok = ErrorMgr_protect(errmgr_of(env), [&] {
    if (have_formula) {
      const Prop_Type kind = convertible_kind(formula.c_str());
      if (kind == Prop_NoType) {
        err(env, "Parsing error: expected a formula of the form \"G next-expr\" or \"AG next-expr\".\n");
        res = 1;
        // This leaves only the lambda, so the cleanup after the block still runs. The failure
        // travels out in res, because ErrorMgr_protect reports raised errors only.
        return;
      }
      // The property serves only as input to the conversion. It is not added to the database here,
      // so this function has to destroy it.
      made = Prop_create_from_string(env, formula.c_str(), kind);
      // The null test comes first, so the type checker is given only a property that was really
      // created.
      if (made == nullptr || !TypeChecker_check_property(SymbTable_get_type_checker(st_of(env)), made)) {
        res = 1;
        return;
      }
      NodeList_append(candidates, reinterpret_cast<node_ptr>(made));
    }
    else if (index != -1)
      NodeList_append(candidates, reinterpret_cast<node_ptr>(PropDb_get_prop_at_index(db, index)));
    else {
      // The whole list is collected before the conversion starts. Converting adds invariants to
      // the database, and they must not become candidates of the same run.
      for (int i = 0; i < PropDb_get_size(db); ++i)
        NodeList_append(candidates, reinterpret_cast<node_ptr>(PropDb_get_prop_at_index(db, i)));
    }
    // The conversion returns a list of its own, which is released at once since only its effect on
    // the database matters here.
    NodeList_destroy(Prop_convert_props_to_invar(db, candidates));
  });
  // Releases the candidate list before made, which the list may still point to. Properties taken
  // from the database are not destroyed, as they stay in use there.
  NodeList_destroy(candidates);
  if (made != nullptr) Prop_destroy(made);
  // A raised error gives 1 whatever res holds, since res may still be 0 at that moment.
  return ok ? res : 1;
}

// Each name registered here must also appear in the list of PropPkg_quit_cmd to be removed again.
void PropPkg_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "show_property", CommandShowProperty, 0, true);
  Cmd_CommandAdd(env, "add_property", CommandAddProperty, 0, true);
  Cmd_CommandAdd(env, "check_property", CommandCheckProperty, 0, true);
  Cmd_CommandAdd(env, "convert_property_to_invar", CommandConvertPropertyToInvar, 0, true);
}

// Removes the commands in the order they were registered. The loop ends without a message at the
// first name that cannot be removed, and the names after it are then not tried.
void PropPkg_quit_cmd(TamrixEnv_ptr env)
{
  for (const char *name : {"show_property", "add_property", "check_property", "convert_property_to_invar"})
    if (!Cmd_CommandRemove(env, name)) return;
}
