// Master printers: the output target, the column count and the indentation
// that every newline written by a printer walker returns to.
#include "core/node/printers/MasterPrinter.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/MasterPrinter_private.h"
#include "core/node/printers/PrinterBase.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Carries text from printer walkers to one selected target while tracking the column. Printing a
// node picks the first walker that can handle it; text sent to MasterPrinter_print_string is cut
// at newlines, indented and passed on piece by piece. The column, the indentation stack and the
// string buffer belong to the printer and are shared by its walkers, so a new print disturbs one
// still in progress. The helpers near the end show the order of calls: set the target, reset the
// stream, print, then flush.
static void master_printer_finalize(Object_ptr object, void *dummy);

static ErrorMgr_ptr printer_errmgr(MasterPrinter_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

MasterPrinter_ptr MasterPrinter_create(TamrixEnv_ptr env)
{
  MasterPrinter_ptr self = ALLOC(MasterPrinter, 1);
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  // No file is chosen yet, so writing nonempty text fails until MasterPrinter_set_stream_type has
  // picked a target.
  self->stream_type = PRINT_TO_DEFAULT;
  self->stream_arg.file = nullptr;
  self->callback_arg = nullptr;
  self->indent_stack = Slist_create();
  self->current_ofs = 0;
  // One byte holds the terminator, so the streamed string is a valid empty text before anything is
  // written.
  self->sstream = ALLOC(char, 1);
  self->sstream[0] = '\0';
  self->sstream_cap = 1;
  self->sstream_len = 0;
  self->sstream_total = 0;
  self->sstream_grow_num = 0;
  self->streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  OBJECT(self)->finalize = master_printer_finalize;
  return self;
}

void MasterPrinter_destroy(MasterPrinter_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

static void master_printer_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  MasterPrinter_ptr self = (MasterPrinter_ptr)object;
  Slist_destroy(self->indent_stack);
  FREE(self->sstream);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  FREE(self);
}

bool MasterPrinter_print_node(MasterPrinter_ptr self, node_ptr n)
{
  return master_printer_print_node(self, n, 0);
}

bool master_printer_print_node(MasterPrinter_ptr self, node_ptr n,
                               int priority)
{
  NodeList_ptr walkers = MASTER_NODE_WALKER(self)->walkers;
  for (ListIter_ptr it = NodeList_get_first_iter(walkers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    NodeWalker_ptr w = NODE_WALKER(NodeList_get_elem_at(walkers, it));
    if (NodeWalker_can_handle(w, n)) {
      return PrinterBase_print_node(PRINTER_BASE(w), n, priority);
    }
  }
  return true;
}

static FILE *printer_file(MasterPrinter_ptr self)
{
  return self->stream_arg.file;
}

static void sstream_append(MasterPrinter_ptr self, const char *piece,
                           size_t len)
{
  const size_t new_len = self->sstream_len + len;
  // Reaching the capacity already forces growth, because the terminator needs one byte more than
  // the text. The new capacity adds the average length requested so far: 5 characters into the
  // initial buffer give 5 + 5/1 + 1 = 11, and 6 more give 11 + 16/2 + 1 = 20.
  if (new_len >= self->sstream_cap) {
    ++self->sstream_grow_num;
    self->sstream_total += new_len;
    self->sstream_cap =
        new_len + self->sstream_total / (size_t)self->sstream_grow_num + 1;
    self->sstream = REALLOC(char, self->sstream, self->sstream_cap);
  }
  memcpy(self->sstream + self->sstream_len, piece, len);
  self->sstream_len = new_len;
  self->sstream[new_len] = '\0';
}

// Writes one piece of text without newlines; false on a failed write.
static bool printer_write(MasterPrinter_ptr self, const char *piece,
                          size_t len)
{
  switch (self->stream_type) {
  case PRINT_TO_DEFAULT:
  case PRINT_TO_OUTPUT:
  case PRINT_TO_ERROR:
  case PRINT_TO_FILE:
    // An empty piece succeeds even without a file, so text that starts with a newline does not
    // fail on its empty first piece.
    if (len == 0) return true;
    if (printer_file(self) == nullptr) return false;
    return fwrite(piece, 1, len, printer_file(self)) == len;
  case PRINT_TO_STRING:
    sstream_append(self, piece, len);
    return true;
  case PRINT_TO_CALLBACK:
    // The callback gets no length and relies on the terminator. Unlike the file targets, it is
    // also called for empty pieces.
    return self->stream_arg.callback(piece, self->callback_arg) != 0;
  }
  ErrorMgr_internal_error(printer_errmgr(self),
                          "MasterPrinter::print_string: Invalid stream type\n");
}

bool MasterPrinter_print_string(MasterPrinter_ptr self, const char *str)
{
  if (str == nullptr) return true;
  const std::string text(str);
  size_t start = 0;
  while (true) {
    // Each round writes the text up to the next newline, then the newline with its indentation.
    // With 4 on top of the stack, "a\nb" from column 0 writes "a", then a newline and 4 spaces,
    // then "b", and ends at column 5.
    const size_t nl = text.find('\n', start);
    const size_t end = (nl == std::string::npos) ? text.size() : nl;
    std::string piece = text.substr(start, end - start);
    if (!printer_write(self, piece.c_str(), piece.size())) return false;
    // The column counts bytes, so a multibyte character advances it by more than one.
    self->current_ofs += (int)piece.size();
    if (nl == std::string::npos) break;

    const int indent = Slist_is_empty(self->indent_stack)
                           ? 0
                           : NODE_TO_INT(Slist_top(self->indent_stack));
    if (indent < 0) {
      // A negative indentation joins the lines: the newline is dropped.
      self->current_ofs = indent;
    }
    else {
      std::string line_start(1, '\n');
      line_start.append((size_t)indent, ' ');
      if (!printer_write(self, line_start.c_str(), line_start.size())) {
        return false;
      }
      self->current_ofs = indent;
    }
    start = nl + 1;
  }
  return true;
}

void MasterPrinter_set_stream_type(MasterPrinter_ptr self, StreamType type,
                                   const StreamTypeArg *target, void *arg)
{
  switch (type) {
  case PRINT_TO_DEFAULT:
  case PRINT_TO_OUTPUT:
    self->stream_arg.file = self->streams != nullptr
                                ? StreamMgr_get_output_stream(self->streams)
                                : stdout;
    break;
  case PRINT_TO_ERROR:
    self->stream_arg.file = self->streams != nullptr
                                ? StreamMgr_get_error_stream(self->streams)
                                : stderr;
    break;
  case PRINT_TO_STRING:
    // Selecting the string target again keeps the text gathered so far; only a switch from another
    // target empties it. This test needs the old type, which is why stream_type is assigned at the
    // very end.
    if (self->stream_type != PRINT_TO_STRING) {
      self->sstream_len = 0;
      self->sstream[0] = '\0';
    }
    break;
  case PRINT_TO_FILE:
    // Without a target the file is null, and later nonempty writes and flushes report failure.
    self->stream_arg.file = target != nullptr ? target->file : nullptr;
    break;
  case PRINT_TO_CALLBACK:
    self->stream_arg.callback = target != nullptr ? target->callback : nullptr;
    self->callback_arg = arg;
    break;
  default:
    ErrorMgr_internal_error(
        printer_errmgr(self),
        "MasterPrinter::set_stream_type: Invalid stream type\n");
  }
  self->stream_type = type;
}

StreamType MasterPrinter_get_stream_type(MasterPrinter_ptr self)
{
  return self->stream_type;
}

const char *MasterPrinter_get_streamed_string(MasterPrinter_ptr self)
{
  return self->sstream;
}

void MasterPrinter_reset_stream(MasterPrinter_ptr self, int initial_offset)
{
  // The offset only sets the counted column and writes no spaces. With 8, an indentation pushed at
  // once brings later lines back to column 8, but with an empty stack a newline still returns to
  // column 0. Negative offsets count as 0.
  self->current_ofs = initial_offset >= 0 ? initial_offset : 0;
  Slist_clear(self->indent_stack);
  if (self->stream_type == PRINT_TO_STRING) {
    self->sstream_len = 0;
    self->sstream[0] = '\0';
  }
  else if ((unsigned)self->stream_type > PRINT_TO_CALLBACK) {
    error_unreachable_code();
  }
}

bool MasterPrinter_flush_stream(MasterPrinter_ptr self)
{
  switch (self->stream_type) {
  case PRINT_TO_OUTPUT:
  case PRINT_TO_ERROR:
  case PRINT_TO_FILE:
    return printer_file(self) != nullptr && fflush(printer_file(self)) == 0;
  // The default target reports success without flushing its file, so its text may still sit in the
  // stream's buffer.
  case PRINT_TO_DEFAULT:
  case PRINT_TO_STRING:
  case PRINT_TO_CALLBACK:
    return true;
  }
  error_unreachable_code();
}

void MasterPrinter_close_stream(MasterPrinter_ptr self)
{
  switch (self->stream_type) {
  case PRINT_TO_STRING:
    self->sstream_len = 0;
    self->sstream[0] = '\0';
    break;
  case PRINT_TO_FILE: {
    FILE *f = printer_file(self);
    // Streams that belong to the stream manager or the process must stay open for their other
    // users. Any other file is closed here, so the caller must not close it again.
    const bool managed =
        self->streams != nullptr &&
        (f == StreamMgr_get_output_stream(self->streams) ||
         f == StreamMgr_get_error_stream(self->streams));
    if (f != nullptr && !managed && f != stdout && f != stderr) {
      fclose(f);
    }
    // Forgetting the file keeps a second close from reaching a handle that is already closed.
    self->stream_arg.file = nullptr;
    break;
  }
  case PRINT_TO_DEFAULT:
  case PRINT_TO_OUTPUT:
  case PRINT_TO_ERROR:
  case PRINT_TO_CALLBACK:
    break;
  default:
    error_unreachable_code();
  }
  MasterPrinter_set_stream_type(self, PRINT_TO_DEFAULT, nullptr, nullptr);
}

void master_printer_indent(MasterPrinter_ptr self)
{
  // The column is stored in the list's pointer slot as an encoded integer, and
  // MasterPrinter_print_string decodes it with NODE_TO_INT. Each push needs a matching
  // master_printer_deindent, or later lines keep this indentation.
  Slist_push(self->indent_stack, NODE_FROM_INT(self->current_ofs));
}

void master_printer_deindent(MasterPrinter_ptr self)
{
  if (Slist_is_empty(self->indent_stack)) {
    ErrorMgr_internal_error(printer_errmgr(self),
                            "printout failure: empty indentation stack!");
  }
  Slist_pop(self->indent_stack);
}

bool print_node_indent_at(MasterPrinter_ptr printer, FILE *file, node_ptr n,
                          int ofs)
{
  // The file stays open and remains the printer's target afterwards, so a caller that closes it
  // must set another target before printing again.
  StreamTypeArg target;
  target.file = file;
  MasterPrinter_set_stream_type(printer, PRINT_TO_FILE, &target, nullptr);
  MasterPrinter_reset_stream(printer, ofs);
  const bool printed = MasterPrinter_print_node(printer, n);
  // Flushing happens even after a failed print, so the text written up to the failure still goes
  // out.
  const bool flushed = MasterPrinter_flush_stream(printer);
  return printed && flushed;
}

bool print_node(MasterPrinter_ptr printer, FILE *file, node_ptr n)
{
  return print_node_indent_at(printer, file, n, 0);
}

bool print_node_indent(MasterPrinter_ptr printer, FILE *file, node_ptr n)
{
  return print_node_indent_at(printer, file, n, 0);
}

char *sprint_node_indent_at(MasterPrinter_ptr printer, node_ptr n, int ofs)
{
  MasterPrinter_set_stream_type(printer, PRINT_TO_STRING, nullptr, nullptr);
  // The reset empties the buffer, which would otherwise still hold the previous text when the
  // printer was already on the string target.
  MasterPrinter_reset_stream(printer, ofs);
  const bool printed = MasterPrinter_print_node(printer, n);
  const bool flushed = MasterPrinter_flush_stream(printer);
  if (!(printed && flushed)) return nullptr;
  // The result is a copy because the next string print overwrites or reallocates the printer's own
  // buffer.
  return util_strsav(MasterPrinter_get_streamed_string(printer));
}

char *sprint_node(MasterPrinter_ptr printer, node_ptr n)
{
  return sprint_node_indent_at(printer, n, 0);
}

char *sprint_node_indent(MasterPrinter_ptr printer, node_ptr n)
{
  return sprint_node_indent_at(printer, n, 0);
}

static bool debug_print_with(TamrixEnv_ptr env, const char *key, node_ptr n)
{
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, key));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  // An environment without this printer yields false and prints nothing.
  if (printer == nullptr) return false;
  FILE *out = streams != nullptr ? StreamMgr_get_output_stream(streams) : stdout;
  return print_node(printer, out, n);
}

bool debug_print_node(TamrixEnv_ptr env, node_ptr n)
{
  return debug_print_with(env, ENV_WFF_PRINTER, n);
}

bool debug_print_sexp(TamrixEnv_ptr env, node_ptr n)
{
  return debug_print_with(env, ENV_SEXP_PRINTER, n);
}
