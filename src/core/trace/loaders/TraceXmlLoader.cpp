// The XML trace reader: SAX callbacks over the libxml2 push parser. Each
// "value" element becomes an assignment parsed as a simple expression; its
// symbol's section decides the step it belongs to. Every callback runs its
// work inside an error-manager region and stops the parser on an error, so
// no error unwinds through the C parser.
#include "core/trace/loaders/TraceXmlLoader.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <unordered_map>
#include <utility>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/trace/Trace.h"
#include "core/trace/loaders/TraceLoader_private.h"
#include "core/trace/plugins/TraceXmlTag.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_arith.h"
#include "core/utils/utils.h"

struct TraceXmlLoader_TAG {
  INHERITS_FROM(TraceLoader);
  xmlParserCtxtPtr parser;
  TamrixEnv_ptr env;
  char *xml_filename;
  std::string *name;  // the variable of the current value element
  std::string *text;  // character data being collected
  Trace_ptr trace;
  TraceIter step;
  int section;  // element code, -1 outside state/combinatorial/input/loops
  bool error;
  long time;
  long max_time;  // no step of a file can be numbered beyond its size
  bool collecting;
  std::vector<long> *loops;
  std::set<node_ptr> *reported;
  // Each distinct assignment text is parsed once per load.
  std::unordered_map<std::string, std::pair<node_ptr, node_ptr>> *parsed;
  bool halt_if_undef;
  bool halt_if_wrong_section;
};

namespace {

// Identifies the contexts of trace loads to the entity loader.
int kTraceLoadMarker;

xmlExternalEntityLoader previous_entity_loader = nullptr;

// Refuses every external resource asked for while a trace is loaded;
// other parses keep the loader they had.
xmlParserInputPtr refusing_entity_loader(const char *url, const char *id, xmlParserCtxtPtr ctxt)
{
  if (ctxt != nullptr && ctxt->_private == &kTraceLoadMarker) return nullptr;
  return previous_entity_loader != nullptr ? previous_entity_loader(url, id, ctxt) : nullptr;
}

void install_entity_loader()
{
  static bool installed = false;
  if (installed) return;
  installed = true;
  previous_entity_loader = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(refusing_entity_loader);
}

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }

void fail(TraceXmlLoader_ptr self)
{
  self->error = true;
  if (self->parser != nullptr) xmlStopParser(self->parser);
}

// Runs a callback's work; an error raised inside ends the load. The load
// holds the error region the error jumps to (one region for the whole
// file: opening one per callback costs a system call each); it is caught
// here, before it could reach the C parser's frames.
template <class Work>
void guarded(TraceXmlLoader_ptr self, Work &&work)
{
  if (self->error) return;
  try {
    work();
  } catch (const ErrorMgrJump &) {
    fail(self);
  }
}

// A decimal integer filling the whole text (blanks around allowed).
bool read_long(const char *text, long *out)
{
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno != 0) return false;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  if (*end != '\0') return false;
  *out = v;
  return true;
}

bool starts_with(const char *text, const char *prefix)
{
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Moves to step t, appending steps as needed.
void advance_to(TraceXmlLoader_ptr self, long t)
{
  while (self->time < t) {
    ++self->time;
    TraceIter next = TraceIter_get_next(self->step);
    self->step = next != nullptr ? next : Trace_append_step(self->trace);
  }
}

void on_start(void *ctx, const xmlChar *xname, const xmlChar **atts)
{
  auto *self = static_cast<TraceXmlLoader_ptr>(ctx);
  guarded(self, [&] {
    const char *name = reinterpret_cast<const char *>(xname);
    StreamMgr_ptr streams = streams_of(self->env);
    self->name->clear();
    self->text->clear();
    self->collecting = false;
    long t = self->time;
    // Without entity substitution the parser keeps "&amp;" of attribute
    // values as "&#38;": decoded here.
    auto attributes = [&](auto &&each) {
      for (const xmlChar **a = atts; a != nullptr && a[0] != nullptr; a += 2) {
        std::string value;
        for (const char *p = a[1] != nullptr ? reinterpret_cast<const char *>(a[1]) : ""; *p != '\0';) {
          if (std::strncmp(p, "&#38;", 5) == 0) {
            value += '&';
            p += 5;
          } else {
            value += *p++;
          }
        }
        each(reinterpret_cast<const char *>(a[0]), value.c_str());
      }
    };
    const TraceXmlTag tag = TraceXmlTag_from_string(name);
    switch (tag) {
      case TRACE_XML_CNTX_TAG:
        attributes([&](const char *attr, const char *value) {
          if (self->error) return;
          if (starts_with(attr, "type")) {
            long type = 0;
            if (!read_long(value, &type) || type < TRACE_TYPE_UNSPECIFIED || type >= TRACE_TYPE_END) {
              StreamMgr_print_error(streams, "Invalid trace type : <%s> detected in XML File\n", value);
              fail(self);
              return;
            }
            Trace_set_type(self->trace, static_cast<TraceType>(type));
          }
          else if (starts_with(attr, "desc")) {
            Trace_set_desc(self->trace, value);
          }
        });
        break;
      case TRACE_XML_NODE_TAG: break;
      case TRACE_XML_STATE_TAG:
      case TRACE_XML_COMB_TAG:
      case TRACE_XML_INPUT_TAG:
        attributes([&](const char *attr, const char *value) {
          if (self->error || !starts_with(attr, "id")) return;
          if (!read_long(value, &t)) {
            StreamMgr_print_error(streams, "Invalid time : <%s> detected in XML File\n", value);
            fail(self);
          }
        });
        self->section = tag;
        break;
      case TRACE_XML_VALUE_TAG:
        self->collecting = true;
        attributes([&](const char *attr, const char *value) {
          if (starts_with(attr, "variable")) *self->name = value;
        });
        break;
      case TRACE_XML_LOOPS_TAG:
        self->collecting = true;
        self->section = TRACE_XML_LOOPS_TAG;
        break;
      default:
        StreamMgr_print_error(streams, "Invalid TAG : <%s> Encountered in XML File\n", name);
        fail(self);
        return;
    }
    if (self->error) return;
    // Every step costs the file bytes: a time beyond its size would only
    // allocate empty steps.
    if (t < self->time || t > self->max_time) {
      StreamMgr_print_error(streams, "Invalid time : <%ld> detected in XML File\n", t);
      fail(self);
      return;
    }
    advance_to(self, t);
  });
}

void on_characters(void *ctx, const xmlChar *chars, int len)
{
  auto *self = static_cast<TraceXmlLoader_ptr>(ctx);
  if (self->error || !self->collecting || len <= 0) return;
  self->text->append(reinterpret_cast<const char *>(chars), static_cast<size_t>(len));
}

// The flattened form of a symbol as written in a file: a plain identifier
// in the top-level context, dotted names and array indices rebuilt, an
// index written as a negated number read as the negative number.
node_ptr flatten_symbol(TraceXmlLoader_ptr self, node_ptr e)
{
  NodeMgr_ptr nodes = nodes_of(self->env);
  MasterNormalizer_ptr normalizer = MASTER_NORMALIZER(TamrixEnv_get_value(self->env, ENV_NODE_NORMALIZER));
  if (e == nullptr) return nullptr;
  switch (node_get_type(e)) {
    case ATOM: return NodeMgr_find_node(nodes, DOT, nullptr, MasterNormalizer_normalize_node(normalizer, e));
    case DOT:
      return NodeMgr_find_node(nodes, DOT, flatten_symbol(self, car(e)),
                               MasterNormalizer_normalize_node(normalizer, cdr(e)));
    case ARRAY: {
      node_ptr index = cdr(e);
      if (index != nullptr && node_get_type(index) == UMINUS && car(index) != nullptr &&
          node_get_type(car(index)) == NUMBER)
        index = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(-node_get_int(car(index))), nullptr);
      else
        index = MasterNormalizer_normalize_node(normalizer, index);
      return NodeMgr_find_node(nodes, ARRAY, flatten_symbol(self, car(e)), index);
    }
    default: return MasterNormalizer_normalize_node(normalizer, e);
  }
}

// The dumpers print a negative number or word as "-5" or "-0sd3_4", which
// the parser reads as a unary minus: folded back into the constant, since
// the executors and the printers expect a value to be one (the word
// 0sd3_4 is the pattern of -4, and - -4 is -4 again). Sets and array write
// chains are walked with a stack of their own.
node_ptr fold_negated_constants(TraceXmlLoader_ptr self, node_ptr value)
{
  NodeMgr_ptr nodes = nodes_of(self->env);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(self->env, ENV_EXPR_MANAGER));
  auto constant = [](node_ptr n) {
    if (n == nullptr) return false;
    const int t = node_get_type(n);
    return t == NUMBER || t == NUMBER_SIGNED_WORD || t == NUMBER_UNSIGNED_WORD;
  };
  auto inner = [](node_ptr n) {
    if (n == nullptr) return false;
    const int t = node_get_type(n);
    return t == UMINUS || t == UNION || t == CONS || t == WAWRITE || t == COLON;
  };
  if (!inner(value)) return value;
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> todo{{value, false}};
  auto folded = [&](node_ptr n) {
    if (!inner(n)) return n;
    return done.at(n);
  };
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (done.count(n) != 0) continue;
    if (!expanded) {
      todo.emplace_back(n, true);
      if (inner(car(n))) todo.emplace_back(car(n), false);
      if (node_get_type(n) != UMINUS && inner(cdr(n))) todo.emplace_back(cdr(n), false);
      continue;
    }
    node_ptr l = folded(car(n));
    node_ptr r = node_get_type(n) == UMINUS ? cdr(n) : folded(cdr(n));
    node_ptr out;
    if (node_get_type(n) == UMINUS && constant(l)) out = ExprMgr_unary_minus(exprs, l);
    else if (l == car(n) && r == cdr(n)) out = n;
    else out = NodeMgr_find_node(nodes, node_get_type(n), l, r);
    done.emplace(n, out);
  }
  return done.at(value);
}

// Whether a value read from a file is one the executors can take: a
// constant, a set of constants, or an array written from constants (the
// type of a constant array may name the variable). A variable or an
// expression such as a sum is not a value, whatever its type.
// Arithmetic over integer numbers only.
bool integer_arithmetic(node_ptr value)
{
  std::vector<node_ptr> todo{value};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) return false;
    switch (node_get_type(n)) {
      case NUMBER: break;
      case UMINUS: todo.push_back(car(n)); break;
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
        todo.push_back(car(n));
        todo.push_back(cdr(n));
        break;
      default: return false;
    }
  }
  return true;
}

bool is_constant_value(SymbTable_ptr st, node_ptr value)
{
  std::vector<node_ptr> todo{value};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) return false;
    if (node_is_leaf(n) && node_get_type(n) != FAILURE) continue;
    switch (node_get_type(n)) {
      case UNION:
      case TWODOTS:
      case CONS:
      case WAWRITE:
        todo.push_back(car(n));
        if (cdr(n) != nullptr || node_get_type(n) != CONS) todo.push_back(cdr(n));
        break;
      case CONSTARRAY: todo.push_back(cdr(n)); break;
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case UMINUS:
        // An integer past 32 bits is left as the arithmetic of the numbers
        // that make it up.
        if (!integer_arithmetic(n)) return false;
        break;
      default:
        if (!SymbTable_is_symbol_constant(st, n)) return false;
    }
  }
  return true;
}

const char *section_name(int section)
{
  if (section < TRACE_XML_CNTX_TAG || section > TRACE_XML_LOOPS_TAG) return "none";
  return TraceXmlTag_to_string(static_cast<TraceXmlTag>(section));
}

// The element whose section holds the symbol's values.
int proper_section(TraceSection section)
{
  switch (section) {
    case TRACE_SECTION_INPUT_VAR:
    case TRACE_SECTION_INPUT_DEFINE: return TRACE_XML_INPUT_TAG;
    case TRACE_SECTION_FROZEN_VAR:
    case TRACE_SECTION_STATE_VAR:
    case TRACE_SECTION_STATE_DEFINE: return TRACE_XML_STATE_TAG;
    default: return TRACE_XML_COMB_TAG;
  }
}

void report(TraceXmlLoader_ptr self, node_ptr symbol, bool is_error, const char *category)
{
  if (!self->reported->insert(symbol).second) return;
  StreamMgr_ptr streams = streams_of(self->env);
  if (category != nullptr)
    StreamMgr_print_error(streams, "%s: %s '", is_error ? "Error" : "Warning", category);
  else
    StreamMgr_print_error(streams, "%s: undefined symbol '", is_error ? "Error" : "Warning");
  StreamMgr_nprint_error(streams, MASTER_PRINTER(TamrixEnv_get_value(self->env, ENV_WFF_PRINTER)), "%N", symbol);
  StreamMgr_print_error(streams, "' is in section %s (time %ld).\n", section_name(self->section), self->time);
  StreamMgr_print_error(streams, "(Each symbol is reported only once)\n\n");
}

void end_value(TraceXmlLoader_ptr self)
{
  TamrixEnv_ptr env = self->env;
  // A list of values is a set; a comma inside parentheses belongs to one
  // value (an array's chain of writes).
  bool is_set = false;
  int depth = 0;
  for (char ch : *self->text) {
    if (ch == '(') ++depth;
    else if (ch == ')') --depth;
    else if (ch == ',' && depth == 0) is_set = true;
  }
  const std::string assignment =
      *self->name + (is_set ? " in { " + *self->text + " }" : " = " + *self->text);
  node_ptr symbol = nullptr, value = nullptr;
  auto known = self->parsed->find(assignment);
  if (known != self->parsed->end()) {
    symbol = known->second.first;
    value = known->second.second;
  }
  else {
    node_ptr parsed = nullptr;
    if (Parser_ReadSimpExprFromString(env, assignment.c_str(), &parsed) != 0 || parsed == nullptr ||
        node_get_type(parsed) != SIMPWFF || car(parsed) == nullptr) {
      fail(self);
      return;
    }
    node_ptr expr = car(parsed);
    // The parser puts the expression in the top-level context.
    if (node_get_type(expr) == CONTEXT) expr = cdr(expr);
    if (expr == nullptr || (node_get_type(expr) != EQUAL && node_get_type(expr) != SETIN)) {
      fail(self);
      return;
    }
    SymbTable_ptr st = Trace_get_symb_table(self->trace);
    symbol = flatten_symbol(self, car(expr));
    MasterNormalizer_ptr normalizer = MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
    value = MasterNormalizer_normalize_node(normalizer, Compile_FlattenSexp(st, cdr(expr), nullptr));
    value = fold_negated_constants(self, value);
    if (!is_constant_value(st, value)) {
      StreamMgr_ptr streams = streams_of(env);
      MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
      StreamMgr_print_error(streams, "Error: the value '");
      StreamMgr_nprint_error(streams, printer, "%N", value);
      StreamMgr_print_error(streams, "' of '");
      StreamMgr_nprint_error(streams, printer, "%N", symbol);
      StreamMgr_print_error(streams, "' is not a constant (time %ld).\n", self->time);
      fail(self);
      return;
    }
    self->parsed->emplace(assignment, std::make_pair(symbol, value));
  }
  if (!Trace_symbol_in_language(self->trace, symbol)) {
    report(self, symbol, self->halt_if_undef, nullptr);
    if (self->halt_if_undef) fail(self);
    return;
  }

  const TraceSection section = trace_symbol_get_section(self->trace, symbol);
  const int proper = proper_section(section);
  TraceIter where = self->step;
  if (proper != self->section) {
    report(self, symbol, self->halt_if_wrong_section,
           trace_symb_category_to_string(trace_symbol_get_category(self->trace, symbol)));
    if (self->halt_if_wrong_section) {
      fail(self);
      return;
    }
    if (self->section == TRACE_XML_STATE_TAG && proper != TRACE_XML_STATE_TAG) {
      TraceIter next = TraceIter_get_next(self->step);
      where = next != nullptr ? next : Trace_append_step(self->trace);
    }
    else if ((self->section == TRACE_XML_COMB_TAG || self->section == TRACE_XML_INPUT_TAG) &&
             proper == TRACE_XML_STATE_TAG && TraceIter_get_prev(self->step) != nullptr) {
      where = TraceIter_get_prev(self->step);
    }
  }
  if (!Trace_step_put_value(self->trace, where, symbol, value)) fail(self);
}

void end_loops(TraceXmlLoader_ptr self)
{
  size_t start = 0;
  const std::string &text = *self->text;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string piece = text.substr(start, comma - start);
    errno = 0;
    const long v = std::strtol(piece.c_str(), nullptr, 10);
    if (errno == 0 && v > 0) self->loops->push_back(v);
    start = comma + 1;
  }
}

void on_end(void *ctx, const xmlChar *xname)
{
  auto *self = static_cast<TraceXmlLoader_ptr>(ctx);
  guarded(self, [&] {
    const char *name = reinterpret_cast<const char *>(xname);
    switch (TraceXmlTag_from_string(name)) {
      case TRACE_XML_CNTX_TAG:
      case TRACE_XML_NODE_TAG: break;
      case TRACE_XML_STATE_TAG:
      case TRACE_XML_COMB_TAG:
      case TRACE_XML_INPUT_TAG: self->section = -1; break;
      case TRACE_XML_LOOPS_TAG:
        end_loops(self);
        self->section = -1;
        break;
      case TRACE_XML_VALUE_TAG: end_value(self); break;
      default:
        // The start of such an element has stopped the load already.
        StreamMgr_print_error(streams_of(self->env), "Invalid TAG : </%s> Encountered in XML File\n", name);
        fail(self);
        break;
    }
    self->collecting = false;
  });
}

// A document type declaration could declare entities (internal ones that
// expand without bound, external ones that read other files): refused.
void on_internal_subset(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
  auto *self = static_cast<TraceXmlLoader_ptr>(ctx);
  StreamMgr_print_error(streams_of(self->env), "Document type declarations are not allowed in XML trace files\n");
  fail(self);
}

// Entity references are never expanded (none can be declared).
void on_reference(void *ctx, const xmlChar *name)
{
  auto *self = static_cast<TraceXmlLoader_ptr>(ctx);
  StreamMgr_print_error(streams_of(self->env), "Undefined entity '&%s;' in XML File\n",
                        reinterpret_cast<const char *>(name));
  fail(self);
}

// libxml2's own messages: the last one is reported after the load.
void on_parser_message(void *, const char *, ...) {}

void reset_loader(TraceXmlLoader_ptr self)
{
  self->section = -1;
  self->error = false;
  self->collecting = false;
  self->name->clear();
  self->text->clear();
  self->loops->clear();
  self->reported->clear();
  self->parsed->clear();
  self->trace = nullptr;
  self->step = nullptr;
}

Trace_ptr xml_load(const TraceLoader_ptr loader, const SymbTable_ptr st, const NodeList_ptr symbols)
{
  TraceXmlLoader_ptr self = TRACE_XML_LOADER(loader);
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = opts_of(env);
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));

  install_entity_loader();
  self->env = env;
  reset_loader(self);
  // Made first: an error while making it leaves nothing open.
  self->trace = Trace_create(st, "(no description available)", TRACE_TYPE_UNSPECIFIED, symbols, false);
  FILE *file = std::fopen(self->xml_filename, "r");
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Error: cannot open file \"%s\" for reading: %s\n", self->xml_filename,
                          std::strerror(errno));
    Trace_destroy(self->trace);
    reset_loader(self);
    return nullptr;
  }
  struct stat info;
  const long size = fstat(fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : LONG_MAX;

  self->max_time = size < 1 ? 1 : size;
  self->step = Trace_first_iter(self->trace);
  self->time = 1;

  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof(sax));
  sax.startElement = on_start;
  sax.endElement = on_end;
  sax.characters = on_characters;
  sax.internalSubset = on_internal_subset;
  sax.reference = on_reference;
  sax.warning = on_parser_message;
  sax.error = on_parser_message;
  sax.fatalError = on_parser_message;

  const int saved_line = tamrix_yylineno;
  const char *input = get_input_file(opts);
  std::string saved_input = input != nullptr ? input : "";
  const bool had_input = input != nullptr;
  tamrix_yylineno = -1;
  set_input_file(opts, self->xml_filename);
  Logger_vlog(logger, opts, 4, "xml parser ready\n");

  bool ok = true;
  self->parser = xmlCreatePushParserCtxt(&sax, self, nullptr, 0, self->xml_filename);
  if (self->parser == nullptr) {
    ok = false;
  }
  else {
    self->parser->_private = &kTraceLoadMarker;
    (void)xmlCtxtUseOptions(self->parser, XML_PARSE_NONET);
    // xmlCtxtUseOptions resets the handler's flags: keep entity references
    // unexpanded and no subset loaded.
    self->parser->replaceEntities = 0;
    self->parser->loadsubset = 0;
    std::vector<char> chunk(32768);
    ErrorMgrRegion region(errmgr_of(self->env));
    for (;;) {
      const size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
      if (n == 0 && std::ferror(file)) {
        StreamMgr_print_error(streams, "I/O Error occurred while reading file '%s'\n", self->xml_filename);
        ok = false;
        break;
      }
      const int rc = xmlParseChunk(self->parser, chunk.data(), static_cast<int>(n), n == 0 ? 1 : 0);
      if (rc != 0 || self->error) {
        ok = false;
        break;
      }
      if (n == 0) break;
    }
    if (!ok && !self->error) {
      xmlErrorPtr last = xmlCtxtGetLastError(self->parser);
      if (last != nullptr && last->message != nullptr)
        StreamMgr_print_error(streams, "At line %d: %s", last->line, last->message);
    }
  }

  Trace_ptr result = nullptr;
  if (ok) {
    Trace_freeze(self->trace);
    const long steps = static_cast<long>(Trace_get_length(self->trace)) + 1;
    for (long loop : *self->loops) {
      if (loop <= steps)
        Trace_step_force_loopback(self->trace, Trace_ith_iter(self->trace, static_cast<unsigned>(loop)));
    }
    result = self->trace;
  }
  else {
    Trace_destroy(self->trace);
  }

  Logger_vlog(logger, opts, 4, "xml parser reset\n");
  if (self->parser != nullptr) {
    xmlFreeParserCtxt(self->parser);
    self->parser = nullptr;
  }
  reset_loader(self);
  tamrix_yylineno = saved_line;
  if (had_input)
    set_input_file(opts, saved_input.c_str());
  else
    reset_input_file(opts);
  std::fclose(file);
  return result;
}

void xml_loader_finalize(Object_ptr object, void *)
{
  TraceXmlLoader_ptr self = TRACE_XML_LOADER(object);
  FREE(self->xml_filename);
  delete self->name;
  delete self->text;
  delete self->loops;
  delete self->reported;
  delete self->parsed;
  trace_loader_deinit(TRACE_LOADER(self));
  delete self;
}

}  // namespace

TraceXmlLoader_ptr TraceXmlLoader_create(const char *xml_filename, bool halt_if_undef, bool halt_if_wrong_section)
{
  TraceXmlLoader_ptr self = new TraceXmlLoader_TAG();
  trace_loader_init(TRACE_LOADER(self), "TRACE XML LOADER");
  OBJECT(self)->finalize = xml_loader_finalize;
  TRACE_LOADER(self)->load = xml_load;
  self->parser = nullptr;
  self->env = nullptr;
  self->xml_filename = util_strsav(xml_filename);
  self->name = new std::string();
  self->text = new std::string();
  self->loops = new std::vector<long>();
  self->reported = new std::set<node_ptr>();
  self->parsed = new std::unordered_map<std::string, std::pair<node_ptr, node_ptr>>();
  self->halt_if_undef = halt_if_undef;
  self->halt_if_wrong_section = halt_if_wrong_section;
  self->section = -1;
  return self;
}

void TraceXmlLoader_destroy(TraceXmlLoader_ptr self) { Object_destroy(OBJECT(self), nullptr); }

Trace_ptr TracePkg_read_trace(TamrixEnv_ptr env, SexpFsm_ptr fsm, const char *filename, bool halt_if_undef,
                              bool halt_if_wrong_section)
{
  SymbTable_ptr st = nullptr;
  NodeList_ptr symbols = nullptr;
  if (fsm != nullptr) {
    st = SexpFsm_get_symb_table(fsm);
    symbols = NodeList_copy(SexpFsm_get_symbols_list(fsm));
  }
  else {
    // No scalar machine (the cone of influence builds none): the language
    // it would have, the model's variables and every define, so that the
    // files the dumpers write read back.
    st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    array_t *layers = SymbTable_get_class_layer_names(st, nullptr);
    symbols = SymbTable_get_layers_sf_i_vars(st, layers);
    SymbTableIterator iter;
    SymbTable_gen_iter(st, &iter, STT_DEFINE);
    for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter))
      NodeList_append(symbols, SymbTable_iter_get_symbol(st, &iter));
  }
  struct Release {
    TraceXmlLoader_ptr loader;
    NodeList_ptr symbols;
    ~Release()
    {
      TraceXmlLoader_destroy(loader);
      NodeList_destroy(symbols);
    }
  } release{TraceXmlLoader_create(filename, halt_if_undef, halt_if_wrong_section), symbols};
  return TraceLoader_load_trace(TRACE_LOADER(release.loader), st, symbols);
}
