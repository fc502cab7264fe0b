// The dumper base class: the stream, indentation, node and type printing
// that the SMV, XML and debug dumpers share.
#include "core/hrc/dumpers/HrcDumper.h"

#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/hrc/dumpers/HrcDumper_private.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

// Provides the shared base of the dumpers, built as a record with function slots that a derived
// dumper overrides. Public calls go through these slots, while the protected helpers handle line
// starts, indentation and the text of nodes and types. Output should pass through hrc_dumper_write
// and hrc_dumper_nl, because the at_line_start flag they share decides where indentation is
// written. Destruction runs through the finalize slot down to deinit, which settles the stream.
HrcDumper_ptr HrcDumper_create(TamrixEnv_ptr env, FILE *stream)
{
  HrcDumper_ptr self = ALLOC(HrcDumper, 1);
  hrc_dumper_init(self, env, stream);
  return self;
}

// Works for derived dumpers too, since Object_destroy goes through the object's finalize slot.
void HrcDumper_destroy(HrcDumper_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void HrcDumper_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet,
                            const HrcDumperInfo *info)
{
  self->dump_snippet(self, snippet, info);
}

void HrcDumper_enable_indentation(HrcDumper_ptr self, bool flag) { self->use_indentation = flag; }
void HrcDumper_enable_mod_suffix(HrcDumper_ptr self, bool flag) { self->use_mod_suffix = flag; }
void HrcDumper_inc_indent(HrcDumper_ptr self) { ++self->indent; }
void HrcDumper_dec_indent(HrcDumper_ptr self) { --self->indent; }

// ---- Protected ------------------------------------------------------------------

void hrc_dumper_init(HrcDumper_ptr self, TamrixEnv_ptr env, FILE *stream)
{
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = hrc_dumper_finalize;
  self->printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  self->stream = stream;
  self->use_indentation = true;
  self->indent = 0;
  self->indent_size = 4;
  self->at_line_start = false;
  self->columns = 79;
  self->use_mod_suffix = false;
  // Default slots. A derived dumper must install its own after this call, or they would be
  // overwritten here.
  self->dump_snippet = hrc_dumper_dump_snippet;
  self->dump_comment = hrc_dumper_dump_comment;
  self->dump_header = hrc_dumper_dump_header;
  self->dump_node = hrc_dumper_dump_node;
}

void hrc_dumper_deinit(HrcDumper_ptr self)
{
  // The environment is fetched first because the stream manager is needed below, before
  // env_object_deinit ends the base part.
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  // The manager's output and error streams are shared with the rest of the program, so they are
  // flushed and left open. A null stream is skipped.
  if (self->stream != nullptr && self->stream != StreamMgr_get_output_stream(streams) &&
      self->stream != StreamMgr_get_error_stream(streams)) {
    std::fclose(self->stream);
  }
  else if (self->stream != nullptr) {
    std::fflush(self->stream);
  }
  self->stream = nullptr;
  self->printer = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

void hrc_dumper_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  hrc_dumper_deinit(HRC_DUMPER(object));
  MMfree(object);
}

void hrc_dumper_internal_error(HrcDumper_ptr self, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  // Formatting runs twice, once to measure and once to write, and vsnprintf uses up its argument
  // list, so the measuring pass gets a copy. For "Unexpected node %d" with 31, n is 18, the buffer
  // has 19 characters for the closing null, and resize cuts it back to 18.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? (size_t)n + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(n > 0 ? (size_t)n : 0);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  // The finished text is passed through "%s" so that a percent sign in it is not read as a format
  // again.
  ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), "%s",
                          text.c_str());
}

void hrc_dumper_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet,
                             const HrcDumperInfo *info)
{
  (void)info;
  // The base version checks the range and writes nothing. The cast to int catches negative values
  // whatever type the enum has.
  if ((int)snippet < 0 || snippet > HRC_DUMPER_SNIPPET_LAST)
    hrc_dumper_internal_error(self, "Unexpected node %d", (int)snippet);
}

void hrc_dumper_dump_comment(HrcDumper_ptr self, const char *text)
{
  (void)self;
  (void)text;
  std::printf("TBI");
  error_unreachable_code();
}

void hrc_dumper_dump_header(HrcDumper_ptr self, const char *text)
{
  (void)self;
  (void)text;
  std::printf("TBI");
  error_unreachable_code();
}

void hrc_dumper_dump_node(HrcDumper_ptr self, node_ptr node)
{
  print_node(self->printer, self->stream, node);
}

// This is where a new line is recorded; a newline inside text given to hrc_dumper_write does not
// set the flag.
void hrc_dumper_nl(HrcDumper_ptr self)
{
  std::fputc('\n', self->stream);
  self->at_line_start = true;
}

void hrc_dumper_dump_indent(HrcDumper_ptr self)
{
  // Indents once per line: at level 2 with size 4 the first write puts 8 spaces and clears the
  // flag, so later writes on that line add none.
  if (!self->use_indentation || !self->at_line_start) return;
  for (long i = 0; i < (long)self->indent * self->indent_size; ++i) std::fputc(' ', self->stream);
  self->at_line_start = false;
}

void hrc_dumper_write(HrcDumper_ptr self, const char *text)
{
  hrc_dumper_dump_indent(self);
  std::fputs(text, self->stream);
}

std::string hrc_dumper_node_text(HrcDumper_ptr self, node_ptr node)
{
  // A null node gives empty text. Otherwise sprint_node's buffer is copied into the string and
  // freed here.
  if (node == nullptr) return std::string();
  char *text = sprint_node(self->printer, node);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

// Appends the type's text to out, recursing into element, argument and result types. A word array
// with index width 5 over unsigned words of width 8 becomes "array word[5] of unsigned word[8]".
// The type must not be null; hrc_dumper_type_text checks the outermost one.
static void type_text(HrcDumper_ptr self, node_ptr type, std::string &out)
{
  switch (node_get_type(type)) {
    case BOOLEAN:
    case TWODOTS:
      out += hrc_dumper_node_text(self, type);
      return;
    case SCALAR: {
      // The values are held last first, as parsed.
      std::vector<node_ptr> values;
      // Values held as (c b a) are collected and then read backwards, giving "{a, b, c}".
      for (node_ptr l = car(type); l != nullptr; l = cdr(l)) values.push_back(car(l));
      out += "{";
      for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (it != values.rbegin()) out += ", ";
        out += hrc_dumper_node_text(self, *it);
      }
      out += "}";
      return;
    }
    case UNSIGNED_WORD:
      out.append("unsigned word[").append(hrc_dumper_node_text(self, car(type))).append("]");
      return;
    case SIGNED_WORD:
      out.append("signed word[").append(hrc_dumper_node_text(self, car(type))).append("]");
      return;
    case INTEGER:
      out += "integer";
      return;
    case REAL:
      out += "real";
      return;
    case ARRAY_TYPE:
      out.append("array ").append(hrc_dumper_node_text(self, car(type))).append(" of ");
      type_text(self, cdr(type), out);
      return;
    case NFUNCTION_TYPE: {
      // The argument types are held last first, as parsed: written in
      // declaration order so that the model reads back with the same
      // signature.
      std::vector<node_ptr> args;
      // Arguments held as (real integer) with result boolean give "integer * real -> boolean".
      for (node_ptr l = car(type); l != nullptr; l = cdr(l)) args.push_back(car(l));
      for (auto it = args.rbegin(); it != args.rend(); ++it) {
        if (it != args.rbegin()) out += " * ";
        type_text(self, *it, out);
      }
      out += " -> ";
      type_text(self, cdr(type), out);
      return;
    }
    case WORDARRAY_TYPE:
      out.append("array word[").append(hrc_dumper_node_text(self, car(type))).append("] of ");
      type_text(self, cdr(type), out);
      return;
    case INTARRAY_TYPE:
      out += "array integer of ";
      // The element type sits in car here, as there is no index width to store; the other array
      // types keep it in cdr.
      type_text(self, car(type), out);
      return;
    default:
      hrc_dumper_internal_error(self, "Type %d not supported by hrc emitter.\n",
                                node_get_type(type));
  }
}

std::string hrc_dumper_type_text(HrcDumper_ptr self, node_ptr type)
{
  std::string out;
  // Checked before type_text, which reads the node's type at once. Null is reported as type 0.
  if (type == nullptr) hrc_dumper_internal_error(self, "Type %d not supported by hrc emitter.\n", 0);
  type_text(self, type, out);
  return out;
}

void hrc_dumper_dump_var_type(HrcDumper_ptr self, node_ptr type)
{
  // The whole text is built before anything is written, so an unsupported nested type is reported
  // before part of the type reaches the stream.
  std::string text = hrc_dumper_type_text(self, type);
  hrc_dumper_write(self, text.c_str());
}
