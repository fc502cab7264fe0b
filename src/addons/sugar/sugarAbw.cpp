// Reader of ABW files (alternating automata over infinite words) and the
// command read_abw. The scanner and the parser are written by hand over the
// whole text: they keep no state between reads, so a read after an error
// starts as fresh as the first one. Lists are read by loops, never by
// recursion.
#include "addons/sugar/sugarAbw.h"

#include <map>
#include <string>
#include <vector>

#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

enum Tok { T_END, T_ARROW, T_COMMA, T_AMP, T_ACCEPT, T_LABEL, T_IDENT, T_STRING };

struct Token {
  Tok kind;
  std::string text;
  int line = 0;
};

ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }

bool ident_start(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool ident_char(unsigned char c)
{
  return ident_start(c) || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '-';
}

std::vector<Token> scan(TamrixEnv_ptr env, const std::string &s)
{
  std::vector<Token> out;
  size_t i = 0;
  int line = 1;
  const size_t n = s.size();
  // Lines are counted as the scan passes them, so every token knows its own.
  auto advance = [&](size_t to) {
    for (; i < to; ++i)
      if (s[i] == '\n') ++line;
  };
  auto illegal = [&]() { ErrorMgr_rpterr(errmgr_of(env), "Illegal character in parsing abw\n"); };
  while (i < n) {
    const unsigned char c = (unsigned char)s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\n') {
      advance(i + 1);
    } else if (s.compare(i, 3, "/--") == 0) {
      const size_t end = s.find("--/", i + 3);
      if (end == std::string::npos) {
        StreamMgr_print_error(streams_of(env), "\n Warning: There is no terminator for multiline comment!");
        advance(n);
      } else {
        advance(end + 3);
      }
    } else if (s.compare(i, 2, "--") == 0) {
      const size_t end = s.find('\n', i);
      advance(end == std::string::npos ? n : end + 1);
    } else if (s.compare(i, 2, "->") == 0) {
      out.push_back({T_ARROW, "", line});
      i += 2;
    } else if (c == ',') {
      out.push_back({T_COMMA, "", line});
      ++i;
    } else if (c == '&') {
      out.push_back({T_AMP, "", line});
      ++i;
    } else if (ident_start(c)) {
      size_t j = i + 1;
      while (j < n && ident_char((unsigned char)s[j])) ++j;
      std::string word = s.substr(i, j - i);
      Tok k = word == "AcceptStates" ? T_ACCEPT : word == "Label" ? T_LABEL : T_IDENT;
      out.push_back({k, word, line});
      i = j;
    } else if (c == '"') {
      const size_t end = s.find('"', i + 1);
      if (end == std::string::npos) illegal();
      out.push_back({T_STRING, s.substr(i + 1, end - i - 1), line});
      advance(end + 1);
    } else {
      illegal();
    }
  }
  out.push_back({T_END, "", line});
  return out;
}

struct Parsed {
  std::vector<std::vector<std::string>> initial;  // file order
  struct Trans {
    std::string source;
    std::vector<std::string> targets;  // file order
    std::string label;
    int line;  // of the label
  };
  std::vector<Trans> transitions;  // file order
  std::vector<std::string> accepting;  // file order
};

[[noreturn]] void syntax_error(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env), "abw parser: error %s\n", "syntax error");
  ErrorMgr_tamrix_exit(errmgr_of(env), 1);
}

Parsed parse(TamrixEnv_ptr env, const std::vector<Token> &t)
{
  Parsed p;
  size_t i = 0;
  auto expect = [&](Tok k) -> const Token & {
    if (t[i].kind != k) syntax_error(env);
    return t[i++];
  };
  // One or more "-> s & s & ...".
  do {
    expect(T_ARROW);
    std::vector<std::string> term{expect(T_IDENT).text};
    while (t[i].kind == T_AMP) {
      ++i;
      term.push_back(expect(T_IDENT).text);
    }
    p.initial.push_back(term);
  } while (t[i].kind == T_ARROW);
  // One or more "s -> s, s, ... Label "text"".
  do {
    Parsed::Trans tr;
    tr.source = expect(T_IDENT).text;
    expect(T_ARROW);
    tr.targets.push_back(expect(T_IDENT).text);
    while (t[i].kind == T_COMMA) {
      ++i;
      tr.targets.push_back(expect(T_IDENT).text);
    }
    expect(T_LABEL);
    const Token &label = expect(T_STRING);
    tr.label = label.text;
    tr.line = label.line;
    p.transitions.push_back(tr);
  } while (t[i].kind == T_IDENT);
  expect(T_ACCEPT);
  p.accepting.push_back(expect(T_IDENT).text);
  while (t[i].kind == T_COMMA) {
    ++i;
    p.accepting.push_back(expect(T_IDENT).text);
  }
  expect(T_END);
  return p;
}

// Whether text reads as a PSL expression. The PSL parser's own message
// would name a line of the model, not of the ABW file, so it is kept off the
// error stream; the caller reports the ABW file and line instead.
bool label_parses(TamrixEnv_ptr env, const std::string &text)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *sink = std::fopen("/dev/null", "w");
  struct Restore {
    StreamMgr_ptr s;
    FILE *old = nullptr;
    FILE *sink = nullptr;
    ~Restore()
    {
      if (sink == nullptr) return;
      StreamMgr_reset_error_stream(s);
      StreamMgr_set_error_stream(s, old);
      std::fclose(sink);
    }
  } restore{streams};
  if (sink != nullptr) {
    restore.old = StreamMgr_reset_error_stream(streams);
    restore.sink = sink;
    StreamMgr_set_error_stream(streams, sink);
  }
  node_ptr tree = nullptr;
  const char *argv[] = {text.c_str()};
  int result = 1;
  // A label the grammar's actions refuse (a type error) leaves the parser
  // through the error manager: that is one more label that does not parse.
  if (!ErrorMgr_protect(errmgr_of(env), [&] { result = Parser_read_psl_from_string(env, 1, argv, &tree); }))
    return false;
  return result == 0 && tree != nullptr;
}

}  // namespace

Sugar_Automaton_ptr ABW_ReadFromFile(TamrixEnv_ptr env, FILE *file, const char *name)
{
  std::string text;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof(buf), file)) > 0) text.append(buf, got);
  const Parsed p = parse(env, scan(env, text));
  // A label that does not parse would drop its edge's condition later on:
  // the whole file is refused before anything is built.
  for (const Parsed::Trans &tr : p.transitions) {
    if (label_parses(env, tr.label)) continue;
    StreamMgr_print_error(streams_of(env), "%s:%d: the label \"%s\" is not a PSL expression\n",
                          name != nullptr ? name : "ABW file", tr.line, tr.label.c_str());
    ErrorMgr_tamrix_exit(errmgr_of(env), 1);
  }

  struct Hold {
    Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
    ~Hold()
    {
      if (a != nullptr) Sugar_AutomatonFree(a);
    }
  } hold;
  Sugar_Automaton_ptr a = hold.a;
  // Nodes in order of first mention: transitions in file order (source, then
  // the targets from the last written), the initial lines from the last, the
  // accepting list from the last.
  std::map<std::string, SugarNode *> nodes;
  auto node = [&](const std::string &name) {
    auto it = nodes.find(name);
    if (it != nodes.end()) return it->second;
    SugarNode *n = SugarAutomatonNewNode(a);
    nodes[name] = n;
    return n;
  };
  for (const Parsed::Trans &tr : p.transitions) {
    SugarNode *src = node(tr.source);
    SugarTerm targets;
    for (auto it = tr.targets.rbegin(); it != tr.targets.rend(); ++it) targets.push_back(node(*it));
    const char *atom = SugarAutomatonInternSymbol(a, tr.label.c_str());
    SugarAutomatonNewEdge(a, src, targets, SugarLabel{{atom, 0}}, 1);
  }
  for (auto it = p.initial.rbegin(); it != p.initial.rend(); ++it) {
    SugarTerm term;
    for (auto s = it->rbegin(); s != it->rend(); ++s) term.push_back(node(*s));
    a->initial.push_back(term);
  }
  for (auto it = p.accepting.rbegin(); it != p.accepting.rend(); ++it) a->accepting.push_back(node(*it));
  hold.a = nullptr;
  return a;
}

namespace {

int UsageReadABW(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: read_abw [-h] -i <file>\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -i <file> \tReads the abw from the specified <file>.\n");
  return 1;
}

}  // namespace

int CommandReadABW(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string name;
  bool have = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:")) != EOF) {
    if (c == 'i') {
      name = util_optarg;
      have = true;
    } else {
      return UsageReadABW(env);
    }
  }
  if (argc != util_optind || !have) return UsageReadABW(env);
  struct FileHold {
    FILE *f;
    ~FileHold()
    {
      if (f != nullptr) std::fclose(f);
    }
  } file{std::fopen(name.c_str(), "r")};
  if (file.f == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open file %s\n", name.c_str());
    return 1;
  }
  Sugar_Automaton_ptr a = ABW_ReadFromFile(env, file.f, name.c_str());
  Sugar_AutomatonPrint(a, streams_of(env), 10);
  Sugar_AutomatonFree(a);
  return 0;
}
