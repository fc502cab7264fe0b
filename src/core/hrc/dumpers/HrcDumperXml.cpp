// The hierarchy writer in XML. All text content is escaped (names and
// types too: a quoted SMV name may hold any character but the quote).
#include "core/hrc/dumpers/HrcDumperXml.h"

#include <cstdio>
#include <string>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/dumpers/HrcDumper_private.h"
#include "core/node/node.h"
#include "core/prop/Prop.h"
#include "core/utils/utils.h"

// Turns the snippet events of a hierarchy walk into an XML document. HrcDumperXml_create sets up
// the base record and installs the snippet and comment methods of this file. The snippet method
// maps a kind to an element: containers open at the begin stage and close at the end stage, while
// leaves such as names and symbols are mostly written whole at begin. Names, expressions, types
// and messages pass through the escaping code, whereas tag names and the module suffix are fixed
// strings written directly. Well-formed output depends on the walk sending matching begin and end
// stages.
typedef struct HrcDumperXml_TAG {
  INHERITS_FROM(HrcDumper);
} HrcDumperXml;

namespace {

// Opening tags with an attribute are formatted into a buffer of this size.
const int kTagBufferSize = 150;

// The length of the valid UTF-8 sequence at s that XML 1.0 can hold, or 0.
size_t xml_char_length(const unsigned char *s)
{
  const unsigned c = s[0];
  // The checks run left to right and stop at the first failure. The terminating NUL is not a
  // continuation byte, so a sequence cut short by the end of the string is never read past its
  // end.
  auto cont = [&](int i) { return (s[i] & 0xC0) == 0x80; };
  if (c < 0x80) return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
  // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms. The bytes
  // C3 A9 pass and give 2.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && s[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && s[1] > 0x9F) return 0;  // surrogates
    if (c == 0xEF && s[1] == 0xBF && (s[2] == 0xBE || s[2] == 0xBF)) return 0;  // U+FFFE, U+FFFF
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    // Below 0x90 the sequence would be an overlong form of a code point that fits in three bytes.
    if (c == 0xF0 && s[1] < 0x90) return 0;
    // Above 0x8F the code point would lie beyond U+10FFFF, the end of Unicode.
    if (c == 0xF4 && s[1] > 0x8F) return 0;
    return 4;
  }
  // What arrives here is a stray continuation byte or a byte that cannot start a sequence.
  return 0;
}

// Escaped text: markup and control characters as character references; a
// byte that no XML document can hold (a control character other than tab,
// newline and carriage return, or one outside a valid UTF-8 sequence) as
// U+FFFD, so that the document stays well-formed.
void escaped(HrcDumper_ptr self, const char *text)
{
  hrc_dumper_dump_indent(self);
  if (text == nullptr) return;
  // Collects acceptable bytes, so that the escaping function gets whole stretches and whole
  // characters.
  std::string run;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != '\0') {
    const size_t n = xml_char_length(p);
    if (n == 0) {
      // The pending run must go out before the replacement to keep the text in order. The
      // replacement itself bypasses the escaping, which would otherwise turn its '&' into a
      // reference.
      Utils_str_escape_xml_file(run.c_str(), self->stream);
      run.clear();
      std::fputs("&#xFFFD;", self->stream);
      // Skipping a single byte lets decoding resume at the next possible start. For E2 82 followed
      // by 'x' the result is two replacements and then the 'x', which is not swallowed.
      ++p;
      continue;
    }
    run.append(reinterpret_cast<const char *>(p), n);
    p += n;
  }
  Utils_str_escape_xml_file(run.c_str(), self->stream);
}

void escaped_node(HrcDumper_ptr self, node_ptr n)
{
  // The temporary string lives until the call returns, so the pointer stays valid while it is in
  // use.
  escaped(self, hrc_dumper_node_text(self, n).c_str());
}

// The name is written as it stands, so it must already be a valid tag name; model text belongs in
// escaped. No newline follows, and the first child continues on the same line.
void start_tag(HrcDumper_ptr self, const char *name)
{
  hrc_dumper_dump_indent(self);
  std::fprintf(self->stream, "<%s>", name);
}

void start_tag_lineno(HrcDumper_ptr self, const char *name, int lineno)
{
  char buf[kTagBufferSize];
  const int c = std::snprintf(buf, sizeof(buf), "<%s lineno=\"%d\">", name, lineno);
  // The tag has to fit the fixed buffer, terminator included. A cut tag would break the document,
  // so the length snprintf reports is checked before writing.
  SNPRINTF_CHECK(c, sizeof(buf));
  hrc_dumper_write(self, buf);
}

// Gives 0 as the line number of an absent node, so the attribute can always be written.
int line_of(node_ptr n) { return n != nullptr ? node_get_lineno(n) : 0; }

void end_tag(HrcDumper_ptr self, const char *name)
{
  hrc_dumper_dump_indent(self);
  std::fprintf(self->stream, "</%s>", name);
  // Line breaks are tied to indentation: with it off, elements follow one another without added
  // white space.
  if (self->use_indentation) hrc_dumper_nl(self);
}

// A Nil node has empty text, so the element is still written, with nothing inside.
void element_node(HrcDumper_ptr self, const char *name, node_ptr n)
{
  start_tag(self, name);
  escaped_node(self, n);
  end_tag(self, name);
}

void element_text(HrcDumper_ptr self, const char *name, const char *text)
{
  start_tag(self, name);
  escaped(self, text);
  end_tag(self, name);
}

void element_type(HrcDumper_ptr self, node_ptr type)
{
  start_tag(self, "type");
  // The type is fetched as text and escaped here. hrc_dumper_dump_var_type would write it
  // unchanged, and a quoted name in a type may contain '<' or '&'.
  escaped(self, hrc_dumper_type_text(self, type).c_str());
  end_tag(self, "type");
}

bool module_gets_suffix(HrcDumper_ptr self, const HrcDumperInfo *info)
{
  // The top module has no parent and keeps its plain name; a missing hrc_node gives no suffix
  // either.
  return self->use_mod_suffix && info->hrc_node != nullptr &&
         HrcNode_get_parent(info->hrc_node) != nullptr;
}

void hrc_dumper_xml_dump_comment(HrcDumper_ptr self, const char *text)
{
  // "--" may not appear inside a comment.
  std::string body;
  for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    // A blank is put between two adjacent hyphens: "a--b" becomes "a- -b" and "---" becomes "- -
    // -". A hyphen at the very end is kept apart from the closing mark by the blank written with
    // that mark.
    if (*p == '-' && !body.empty() && body.back() == '-') body.push_back(' ');
    body.push_back(*p);
  }
  hrc_dumper_write(self, "<!-- ");
  hrc_dumper_write(self, body.c_str());
  hrc_dumper_write(self, " -->");
  if (self->use_indentation) hrc_dumper_nl(self);
}

// Used for the start and the end tag alike, so the two agree as long as list_kind is the same at
// both stages. An unknown kind does not return.
const char *symbol_list_tag(HrcDumper_ptr self, int kind)
{
  switch (kind) {
    case SYMBOL_CONSTANT: return "Constants";
    case SYMBOL_FROZEN_VAR: return "FrozenVars";
    case SYMBOL_STATE_VAR: return "StateVars";
    case SYMBOL_INPUT_VAR: return "InputVars";
    case SYMBOL_DEFINE: return "Defines";
    case SYMBOL_FUNCTION: return "Functions";
    default: hrc_dumper_internal_error(self, "Unexpected type of list of symbols");
  }
}

const char *property_type(HrcDumper_ptr self, int kind)
{
  switch (kind) {
    case Prop_Ctl: return "CTL";
    case Prop_Ltl: return "LTL";
    case Prop_Psl: return "PSL";
    case Prop_Invar: return "INVAR";
    case Prop_Compute: return "COMPUTE";
    default: hrc_dumper_internal_error(self, "Invalid property type");
  }
}

// A list element written as its start tag at begin and its end tag at end,
// or nothing at all when the list is empty and may be left out.
void list_element(HrcDumper_ptr self, const HrcDumperInfo *info, const char *tag,
                  bool skipped_when_empty)
{
  // The emptiness flag must be the same at begin and end, or one of the two tags would be missing.
  if (skipped_when_empty && info->empty) return;
  if ((info->stage & HRC_STAGE_BEGIN) != 0) start_tag(self, tag);
  if ((info->stage & HRC_STAGE_END) != 0) end_tag(self, tag);
}

void hrc_dumper_xml_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet,
                                 const HrcDumperInfo *info)
{
  // Both bits may be set in one call; the start of an element is then written before its end.
  const bool begin = (info->stage & HRC_STAGE_BEGIN) != 0;
  const bool end = (info->stage & HRC_STAGE_END) != 0;

  switch (snippet) {
    case HDS_HRC_TOP:
      if (begin) {
        char buf[kTagBufferSize];
        const int c =
            std::snprintf(buf, sizeof(buf), "<%s xmlns=\"%s\">", "SmvHRC", HRC_XML_NAMESPACE_URI);
        SNPRINTF_CHECK(c, sizeof(buf));
        hrc_dumper_write(self, buf);
      }
      if (end) end_tag(self, "SmvHRC");
      break;

    case HDS_LIST_MODS: list_element(self, info, "Modules", true); break;

    case HDS_MOD:
      // For a module, n2 carries a line number and not a node, unlike the cases that read n2.n2.
      if (begin) start_tag_lineno(self, "Module", info->n2.lineno);
      if (end) end_tag(self, "Module");
      break;

    case HDS_MOD_NAME:
      if (begin) {
        start_tag(self, "name");
        escaped_node(self, info->n1);
        // The suffix goes inside the name element, directly after the escaped name, so a reader
        // sees one name.
        if (module_gets_suffix(self, info)) hrc_dumper_write(self, HRC_MODULE_SUFFIX);
        end_tag(self, "name");
      }
      break;

    case HDS_LIST_MOD_FORMAL_PARAMS: list_element(self, info, "FormalParameters", true); break;

    case HDS_MOD_FORMAL_PARAM:
      if (begin) {
        start_tag(self, "FormalParameter");
        element_node(self, "name", info->n1);
        element_node(self, "type", info->n2.n2);
      }
      if (end) end_tag(self, "FormalParameter");
      break;

    case HDS_LIST_MOD_INSTANCES: list_element(self, info, "ModInstances", true); break;

    case HDS_MOD_INSTANCE:
      if (begin) start_tag_lineno(self, "ModInstance", line_of(info->n1));
      if (end) end_tag(self, "ModInstance");
      break;

    case HDS_MOD_INSTANCE_VARNAME:
      if (begin) {
        start_tag(self, "name");
        escaped_node(self, info->n1);
      }
      // The element stays open between the stages, so a walk that omits the end stage leaves it
      // unclosed.
      if (end) end_tag(self, "name");
      break;

    case HDS_MOD_INSTANCE_MODNAME:
      if (begin) {
        start_tag(self, "type");
        escaped_node(self, info->n1);
        // The flag alone decides, since an instantiated module is not the top one. The result must
        // equal the suffixed name in that module's own element.
        if (self->use_mod_suffix) hrc_dumper_write(self, HRC_MODULE_SUFFIX);
      }
      if (end) end_tag(self, "type");
      break;

    case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
      // Unlike the other lists, this one is kept when empty, so an instance without arguments
      // still has an ActualParameters element.
      list_element(self, info, "ActualParameters", false);
      break;

    case HDS_MOD_INSTANCE_ACTUAL_PARAM:
      if (begin) {
        start_tag(self, "value");
        escaped_node(self, info->n1);
      }
      if (end) end_tag(self, "value");
      break;

    case HDS_LIST_SYMBOLS:
      // Leaving before the tag lookup means that an empty list is skipped without its kind being
      // checked.
      if (info->empty) break;
      if (begin) start_tag(self, symbol_list_tag(self, info->list_kind));
      if (end) end_tag(self, symbol_list_tag(self, info->list_kind));
      break;

    case HDS_SYMBOL:
      // A symbol is written complete at begin, including its end tag; handling the end stage as
      // well would write it twice.
      if (!begin) break;
      switch (info->list_kind) {
        case SYMBOL_CONSTANT:
          start_tag_lineno(self, "Constant", line_of(info->n1));
          element_node(self, "name", info->n1);
          end_tag(self, "Constant");
          break;
        case SYMBOL_FROZEN_VAR:
        case SYMBOL_STATE_VAR:
        case SYMBOL_INPUT_VAR:
          start_tag_lineno(self, "Var", line_of(info->n1));
          element_node(self, "name", info->n1);
          element_type(self, info->n2.n2);
          end_tag(self, "Var");
          break;
        case SYMBOL_DEFINE:
          start_tag_lineno(self, "Define", line_of(info->n1));
          element_node(self, "name", info->n1);
          element_node(self, "body", info->n2.n2);
          end_tag(self, "Define");
          break;
        case SYMBOL_FUNCTION:
          start_tag_lineno(self, "Function", line_of(info->n1));
          element_node(self, "name", info->n1);
          element_type(self, info->n2.n2);
          end_tag(self, "Function");
          break;
        default:
          hrc_dumper_internal_error(self, "Unexpected symbol type");
      }
      break;

    case HDS_LIST_ASSIGNS: list_element(self, info, "Assigns", true); break;

    case HDS_ASSIGN_INIT:
    case HDS_ASSIGN_INVAR:
    case HDS_ASSIGN_NEXT: {
      // Chosen once ahead of the stage tests, so the start and end tags cannot differ.
      const char *tag = snippet == HDS_ASSIGN_INIT    ? "InitAssign"
                        : snippet == HDS_ASSIGN_INVAR ? "InvarAssign"
                                                      : "NextAssign";
      if (begin) {
        start_tag_lineno(self, tag, line_of(info->n1));
        element_node(self, "name", info->n1);
        element_node(self, "value", info->n2.n2);
      }
      if (end) end_tag(self, tag);
      break;
    }

    case HDS_LIST_CONSTRAINTS: list_element(self, info, "Constraints", true); break;

    case HDS_CONSTRAINT_INIT:
    case HDS_CONSTRAINT_INVAR:
    case HDS_CONSTRAINT_TRANS:
    case HDS_JUSTICE: {
      const char *tag = snippet == HDS_CONSTRAINT_INIT    ? "Init"
                        : snippet == HDS_CONSTRAINT_INVAR ? "Invar"
                        : snippet == HDS_CONSTRAINT_TRANS ? "Trans"
                                                          : "Justice";
      if (begin) {
        // The line number is that of the expression itself, as these snippets have no name node.
        start_tag_lineno(self, tag, line_of(info->n1));
        element_node(self, "expr", info->n1);
      }
      if (end) end_tag(self, tag);
      break;
    }

    case HDS_LIST_FAIRNESS: list_element(self, info, "Fairness", true); break;

    case HDS_COMPASSION:
      if (begin) {
        // The pair takes its line number from the first expression.
        start_tag_lineno(self, "Compassion", line_of(info->n1));
        element_node(self, "expr1", info->n1);
        element_node(self, "expr2", info->n2.n2);
      }
      if (end) end_tag(self, "Compassion");
      break;

    case HDS_LIST_SPECS: list_element(self, info, "Specs", true); break;

    case HDS_SPEC:
      if (begin) {
        // The line comes from the property's expression because the name may be absent. In that
        // case the name element below is written empty.
        start_tag_lineno(self, "Spec", line_of(info->n2.n2));
        element_node(self, "name", info->n1);
        element_text(self, "proptype", property_type(self, info->prop_kind));
        element_node(self, "expr", info->n2.n2);
      }
      if (end) end_tag(self, "Spec");
      break;

    case HDS_COMPILER_INFO: list_element(self, info, "CompilerInfo", true); break;
    case HDS_LIST_SYNTAX_ERRORS: list_element(self, info, "SyntaxErrors", true); break;

    case HDS_ERROR:
      if (begin) {
        start_tag(self, "Error");
        // A missing file name gives an empty element here, where the SMV writer prints "stdin".
        element_text(self, "filename", info->error_file != nullptr ? info->error_file : "");
        element_text(self, "lineno", std::to_string(info->error_lineno).c_str());
        element_text(self, "token", info->error_token != nullptr ? info->error_token : "");
        element_text(self, "message", info->error_msg != nullptr ? info->error_msg : "");
      }
      if (end) end_tag(self, "Error");
      break;

    default:
      hrc_dumper_dump_snippet(self, snippet, info);
  }
}

// Nothing is added to the base record, so the base closes the stream and frees the dumper.
void hrc_dumper_xml_finalize(Object_ptr object, void *dummy)
{
  hrc_dumper_finalize(object, dummy);
}

}  // namespace

HrcDumperXml_ptr HrcDumperXml_create(TamrixEnv_ptr env, FILE *stream)
{
  HrcDumperXml_ptr self = ALLOC(HrcDumperXml, 1);
  HrcDumper_ptr base = HRC_DUMPER(self);
  hrc_dumper_init(base, env, stream);
  OBJECT(self)->finalize = hrc_dumper_xml_finalize;
  // The assignments follow the base set-up so that they are not overwritten. No header method is
  // installed: the base's is unimplemented, and the XML code must not call it.
  base->dump_snippet = hrc_dumper_xml_dump_snippet;
  base->dump_comment = hrc_dumper_xml_dump_comment;
  return self;
}
