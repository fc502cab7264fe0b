// The hierarchy writer in the SMV language.
#include "core/hrc/dumpers/HrcDumperSmv.h"

#include <cstring>
#include <string>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/dumpers/HrcDumper_private.h"
#include "core/prop/Prop.h"
#include "core/utils/utils.h"

// Turns the snippet events of a hierarchy walk into SMV source text. HrcDumperSmv_create sets up
// the base record and then installs the snippet, comment and header methods of this file. The walk
// calls the snippet method once or twice per item; the begin and end bits of info->stage say which
// half to write, so a line such as an instance declaration is put together by several calls in
// turn. The small helpers write through the base operations, which keep the line-start and
// indentation state in the shared record. Kinds without a case here go to the base method.
typedef struct HrcDumperSmv_TAG {
  INHERITS_FROM(HrcDumper);
} HrcDumperSmv;

namespace {

void text(HrcDumper_ptr self, const char *s) { hrc_dumper_write(self, s); }

// The indentation call has an effect just at the start of a line, so a node can also be written in
// the middle of one.
void node(HrcDumper_ptr self, node_ptr n)
{
  hrc_dumper_dump_indent(self);
  self->dump_node(self, n);
}

void nl(HrcDumper_ptr self) { hrc_dumper_nl(self); }

// The "_hrc" suffix of the module written now, which the top module never
// gets.
bool module_gets_suffix(HrcDumper_ptr self, const HrcDumperInfo *info)
{
  // The top module is recognised by its missing parent. Without an hrc_node the question cannot be
  // answered, and no suffix is written.
  return self->use_mod_suffix && info->hrc_node != nullptr &&
         HrcNode_get_parent(info->hrc_node) != nullptr;
}

void hrc_dumper_smv_dump_comment(HrcDumper_ptr self, const char *s)
{
  text(self, "-- ");
  text(self, s);
}

// A comment line of '=' signs. The run is as long as columns and follows the three characters of
// the comment mark.
void rule(HrcDumper_ptr self)
{
  self->dump_comment(self, "");
  text(self, std::string((size_t)self->columns, '=').c_str());
  nl(self);
}

// An empty title gives a blank line and a single rule, as at the start of a module. Any other
// title is set between two rules.
void hrc_dumper_smv_dump_header(HrcDumper_ptr self, const char *s)
{
  nl(self);
  rule(self);
  const long length = (long)std::strlen(s);
  if (length == 0) return;
  self->dump_comment(self, "");
  // Centred in the width less the comment mark; truncated toward zero.
  const long p = ((long)self->columns - 3 - length) / 2;
  // With columns at 80, "End of module" (13 characters) gives p = (80 - 3 - 13) / 2 = 32, hence 31
  // blanks after the comment mark. A title wider than the line makes p negative; the test keeps
  // that from being cast to a huge size_t.
  if (p - 1 >= 1) text(self, std::string((size_t)(p - 1), ' ').c_str());
  text(self, s);
  nl(self);
  rule(self);
}

// The blank after CONSTANTS is needed because the names follow on the same line; after the other
// keywords the caller starts a new line. The default case does not return.
const char *symbol_list_keyword(HrcDumper_ptr self, int kind)
{
  switch (kind) {
    case SYMBOL_CONSTANT: return "CONSTANTS ";
    case SYMBOL_FROZEN_VAR: return "FROZENVAR";
    case SYMBOL_STATE_VAR: return "VAR";
    case SYMBOL_INPUT_VAR: return "IVAR";
    case SYMBOL_DEFINE: return "DEFINE";
    case SYMBOL_FUNCTION: return "FUN";
    default: hrc_dumper_internal_error(self, "Unexpected type of list of symbols");
  }
}

const char *property_keyword(HrcDumper_ptr self, int kind)
{
  switch (kind) {
    case Prop_Ctl: return "CTLSPEC";
    case Prop_Ltl: return "LTLSPEC";
    case Prop_Psl: return "PSLSPEC";
    case Prop_Invar: return "INVARSPEC";
    case Prop_Compute: return "COMPUTE";
    default: hrc_dumper_internal_error(self, "Invalid property type");
  }
}

// One call may carry both stage bits, so they are tested independently, and within a case the
// begin text comes before the end text.
void hrc_dumper_smv_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet,
                                 const HrcDumperInfo *info)
{
  const bool begin = (info->stage & HRC_STAGE_BEGIN) != 0;
  const bool end = (info->stage & HRC_STAGE_END) != 0;

  switch (snippet) {
    // These groupings have no SMV text of their own. Listing them keeps them away from the base
    // method in the default case.
    case HDS_HRC_TOP:
    case HDS_LIST_MODS:
    case HDS_LIST_CONSTRAINTS:
    case HDS_LIST_FAIRNESS:
    case HDS_LIST_SPECS:
    case HDS_COMPILER_INFO:
      break;

    case HDS_MOD:
      if (begin) {
        // The line stays open after the keyword: the name, the parameters and the newline come
        // from the snippets that follow.
        self->dump_header(self, "");
        text(self, "MODULE ");
      }
      if (end) self->dump_header(self, "End of module");
      break;

    case HDS_MOD_NAME:
      if (begin) {
        node(self, info->n1);
        if (module_gets_suffix(self, info)) text(self, HRC_MODULE_SUFFIX);
      }
      break;

    case HDS_LIST_MOD_FORMAL_PARAMS:
      if (begin && !info->empty) text(self, "(");
      if (end) {
        if (!info->empty) text(self, ")");
        // This newline ends the MODULE line, so it is written for an empty parameter list too.
        nl(self);
      }
      break;

    case HDS_MOD_FORMAL_PARAM:
    case HDS_MOD_INSTANCE_ACTUAL_PARAM:
      if (begin) {
        node(self, info->n1);
        if (!info->last) text(self, ", ");
      }
      break;

    case HDS_LIST_MOD_INSTANCES:
      // An empty section must not leave a bare keyword behind. There is no end text, because an
      // instance ends its own line.
      if (begin && !info->empty) {
        switch (info->list_kind) {
          case SYMBOL_STATE_VAR: text(self, "VAR"); break;
          case SYMBOL_FROZEN_VAR: text(self, "FROZENVAR"); break;
          case SYMBOL_INPUT_VAR: text(self, "IVAR"); break;
          default: hrc_dumper_internal_error(self, "Unexpected type of list of mod instances");
        }
        nl(self);
      }
      break;

    case HDS_MOD_INSTANCE:
      // By now the nested snippets have written the rest of the line, for example "m : counter(a,
      // b)", and the terminator completes it.
      if (end) {
        text(self, ";");
        nl(self);
      }
      break;

    case HDS_MOD_INSTANCE_VARNAME:
      if (begin) node(self, info->n1);
      break;

    case HDS_MOD_INSTANCE_MODNAME:
      if (begin) {
        text(self, " : ");
        node(self, info->n1);
        // This has to agree with the name written after MODULE, or the instance would refer to a
        // module that is not defined. There is no parent test, since an instantiated module is not
        // the top one.
        if (self->use_mod_suffix) text(self, HRC_MODULE_SUFFIX);
      }
      break;

    case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
      if (begin && !info->empty) text(self, "(");
      if (end && !info->empty) text(self, ")");
      break;

    case HDS_LIST_SYMBOLS:
      if (begin && !info->empty) {
        text(self, symbol_list_keyword(self, info->list_kind));
        // Constants form one statement, "CONSTANTS a, b;", closed at the end of the list. The
        // other kinds put the keyword on its own line and end each symbol with a semicolon.
        if (info->list_kind != SYMBOL_CONSTANT) nl(self);
      }
      if (end && !info->empty) {
        if (info->list_kind == SYMBOL_CONSTANT) {
          text(self, ";");
          nl(self);
        }
        nl(self);
      }
      break;

    case HDS_SYMBOL:
      if (begin) {
        switch (info->list_kind) {
          case SYMBOL_CONSTANT:
            node(self, info->n1);
            break;
          case SYMBOL_FROZEN_VAR:
          case SYMBOL_STATE_VAR:
          case SYMBOL_INPUT_VAR:
          case SYMBOL_FUNCTION:
            node(self, info->n1);
            text(self, " : ");
            // Types have a writer of their own, which stops with an internal error on a type kind
            // it does not know.
            hrc_dumper_dump_var_type(self, info->n2.n2);
            break;
          case SYMBOL_DEFINE:
            node(self, info->n1);
            text(self, " := ");
            node(self, info->n2.n2);
            break;
          default:
            hrc_dumper_internal_error(self, "Unexpected symbol type");
        }
      }
      if (end) {
        if (info->list_kind == SYMBOL_CONSTANT) {
          // Constants are separated here, not terminated: the semicolon belongs to the end of the
          // list.
          if (!info->last) text(self, ", ");
        }
        else {
          text(self, ";");
          nl(self);
        }
      }
      break;

    case HDS_LIST_ASSIGNS:
      if (begin && !info->empty) {
        text(self, "ASSIGN");
        nl(self);
      }
      break;

    case HDS_ASSIGN_INIT:
    case HDS_ASSIGN_INVAR:
    case HDS_ASSIGN_NEXT:
      if (begin) {
        if (snippet == HDS_ASSIGN_INIT) text(self, "init(");
        if (snippet == HDS_ASSIGN_NEXT) text(self, "next(");
        node(self, info->n1);
        // The parenthesis opened by init( or next( is closed here. The three forms are "init(x) :=
        // e", "x := e" and "next(x) := e".
        text(self, snippet == HDS_ASSIGN_INVAR ? " := " : ") := ");
        node(self, info->n2.n2);
      }
      if (end) {
        text(self, ";");
        nl(self);
        // The blank line after a next assignment sets it off from what follows.
        if (snippet == HDS_ASSIGN_NEXT) nl(self);
      }
      break;

    case HDS_CONSTRAINT_INIT:
    case HDS_CONSTRAINT_INVAR:
    case HDS_CONSTRAINT_TRANS:
    case HDS_JUSTICE:
    case HDS_COMPASSION:
    case HDS_SPEC:
      if (begin) {
        switch (snippet) {
          case HDS_CONSTRAINT_INIT: text(self, "INIT "); node(self, info->n1); break;
          case HDS_CONSTRAINT_INVAR: text(self, "INVAR "); node(self, info->n1); break;
          case HDS_CONSTRAINT_TRANS: text(self, "TRANS "); node(self, info->n1); break;
          case HDS_JUSTICE: text(self, "JUSTICE "); node(self, info->n1); break;
          case HDS_COMPASSION:
            text(self, "COMPASSION (");
            node(self, info->n1);
            text(self, ", ");
            node(self, info->n2.n2);
            text(self, ")");
            break;
          // HDS_SPEC is the one kind of the outer group left for this default.
          default:
            text(self, property_keyword(self, info->prop_kind));
            text(self, " ");
            // A property without a name leaves the NAME part out: "INVARSPEC NAME p := e" becomes
            // "INVARSPEC e".
            if (info->n1 != nullptr) {
              text(self, "NAME ");
              node(self, info->n1);
              text(self, " := ");
            }
            node(self, info->n2.n2);
        }
      }
      if (end) {
        text(self, ";");
        nl(self);
        nl(self);
      }
      break;

    case HDS_LIST_SYNTAX_ERRORS:
      if (begin && !info->empty) self->dump_header(self, "Syntactic Errors");
      if (end && !info->empty) self->dump_header(self, "End of Syntactic Errors");
      break;

    case HDS_ERROR:
      if (begin) {
        self->dump_comment(self, "");
        text(self, "File ");
        text(self, info->error_file != nullptr ? info->error_file : "stdin");
        text(self, ": line ");
        text(self, std::to_string(info->error_lineno).c_str());
        text(self, ": ");
        if (info->error_token != nullptr && info->error_token[0] != '\0') {
          text(self, "at token \"");
          text(self, info->error_token);
          text(self, "\"");
        }
        text(self, ": ");
        text(self, info->error_msg != nullptr ? info->error_msg : "");
        nl(self);
      }
      break;

    default:
      hrc_dumper_dump_snippet(self, snippet, info);
  }
}

// The subclass adds no fields, so the base's closing of the stream and freeing of the record is
// all there is to do.
void hrc_dumper_smv_finalize(Object_ptr object, void *dummy)
{
  hrc_dumper_finalize(object, dummy);
}

}  // namespace

HrcDumperSmv_ptr HrcDumperSmv_create(TamrixEnv_ptr env, FILE *stream)
{
  HrcDumperSmv_ptr self = ALLOC(HrcDumperSmv, 1);
  HrcDumper_ptr base = HRC_DUMPER(self);
  // The base set-up comes before the assignments below, so that it cannot replace the methods
  // installed here.
  hrc_dumper_init(base, env, stream);
  OBJECT(self)->finalize = hrc_dumper_smv_finalize;
  base->dump_snippet = hrc_dumper_smv_dump_snippet;
  base->dump_comment = hrc_dumper_smv_dump_comment;
  base->dump_header = hrc_dumper_smv_dump_header;
  return self;
}
