// The pattern language of the SERE tests (a hand-written longest-match
// scanner and a parser that groups as the grammar's precedences say), the
// reader of one PSL SERE from a line and the line reader.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addons/seretest/SereTest.h"
#include "addons/sugar/sugarPsl.h"
#include "core/parser/psl/pslExpr.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

namespace {

// Parses the pattern language and reads the line-based SERE files. The scanner cuts the text into
// tokens on demand, and the parser looks one token ahead and builds PSL nodes while it descends.
// Syntax errors travel as an exception up to the text entry point, which prints them and returns
// null. A SERE of a line file goes through the PSL parser instead, dressed as the left side of an
// implication, and a failure there ends the command. The list helper flattens comma trees for the
// code that generates and runs tests.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }

// The parser stack of the grammar holds at most this many entries; nesting
// (and the right-recursive pattern list) is bounded by it.
const int kMaxStack = 10000;
// Bounds the real recursion from sere through primary to braced and back. A thousand open braces
// charge 2000 entries, so for plain nesting this limit is met well before kMaxStack.
const int kMaxBraces = 1000;

struct Token {
  int kind;
  std::string text;
};

// Longest match over the whole text; blanks and comments give no token,
// illegal characters are reported and skipped.
class Scanner {
 public:
  Scanner(TamrixEnv_ptr env, const std::string &text) : env_(env), s_(text) {}

  // Returns the next token and moves past it. At the end of the text the position stays put, so
  // further calls keep giving the end token.
  Token next()
  {
    const size_t n = s_.size();
    while (pos_ < n) {
      const char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\f' || c == '\n') {
        ++pos_;
        continue;
      }
      if (c == '-' && pos_ + 1 < n && s_[pos_ + 1] == '-') {
        // A comment has to be closed by a newline. Without one the dashes fall through and are
        // reported as illegal characters, as is any following text that forms no token.
        const size_t nl = s_.find('\n', pos_ + 2);
        if (nl != std::string::npos) {
          pos_ = nl + 1;
          continue;
        }
      }
      if (c == '~') {
        const size_t close = s_.find('~', pos_ + 1);
        // At least one character must stand between the tildes, and the token text keeps both of
        // them. In "~~a~" the first tilde is therefore reported and skipped, and the placeholder
        // is "~a~".
        if (close != std::string::npos && close > pos_ + 1) {
          Token t{SERE_TEST_TOK_PLACEHOLDER, s_.substr(pos_, close + 1 - pos_)};
          pos_ = close + 1;
          return t;
        }
      }
      if (c == '"' && pos_ + 1 < n && s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9') {
        size_t end = pos_ + 2;
        while (end < n && s_[end] == '"') ++end;
        Token t{SERE_TEST_TOK_NUMBER, s_.substr(pos_, end - pos_)};
        pos_ = end;
        return t;
      }
      // Has to come before the switch, which would otherwise read "&&" as two single ampersands.
      if (c == '&' && pos_ + 1 < n && s_[pos_ + 1] == '&') {
        pos_ += 2;
        return {SERE_TEST_TOK_AMPAMP, "&&"};
      }
      int kind = -1;
      switch (c) {
        case ';': kind = SERE_TEST_TOK_SEMI; break;
        case ':': kind = SERE_TEST_TOK_COLON; break;
        case ',': kind = SERE_TEST_TOK_COMMA; break;
        case '&': kind = SERE_TEST_TOK_AMP; break;
        case '|': kind = SERE_TEST_TOK_PIPE; break;
        case '{': kind = SERE_TEST_TOK_LC; break;
        case '}': kind = SERE_TEST_TOK_RC; break;
        case '[': kind = SERE_TEST_TOK_LB; break;
        case ']': kind = SERE_TEST_TOK_RB; break;
        case '+': kind = SERE_TEST_TOK_PLUS; break;
        case '*': kind = SERE_TEST_TOK_STAR; break;
        case '!': kind = SERE_TEST_TOK_NOT; break;
        default: break;
      }
      ++pos_;
      if (kind >= 0) return {kind, std::string(1, c)};
      StreamMgr_print_error(streams_of(env_), "Illegal Character\n");
    }
    return {SERE_TEST_TOK_END, ""};
  }

 private:
  TamrixEnv_ptr env_;
  std::string s_;
  size_t pos_ = 0;
};

struct SyntaxError {
  std::string message;
};

// sere := "!" sere | postfix [";" sere]
// postfix := primary ("[" ("*"|"+") "]")*
// primary := placeholder | braced [op braced] | "[" ("*"|"+") "]"
// Each nesting level is charged the entries the grammar's stack would hold.
class Parser {
 public:
  // Loads the first token, because the parsing methods expect the lookahead to be filled. The
  // scanner is held by reference and has to outlive the parser.
  Parser(TamrixEnv_ptr env, Scanner &scanner) : env_(env), nm_(nodes_of(env)), sc_(scanner) { advance(); }

  node_ptr file()
  {
    std::vector<node_ptr> patterns;
    patterns.push_back(sere());
    while (tok_.kind == SERE_TEST_TOK_COMMA) {
      advance();
      // Not given back, unlike the charges inside sere, so it adds up over the list: 10000 entries
      // at 2 each allow 5000 commas.
      charge(2);
      patterns.push_back(sere());
    }
    if (tok_.kind != SERE_TEST_TOK_END) fail();
    node_ptr t = patterns.back();
    // Folds from the back and nests to the left. Patterns p0, p1, p2 become COMMA(COMMA(p2, p1),
    // p0), which sere_test_list_items walks as p2, p1, p0.
    for (size_t i = patterns.size() - 1; i-- > 0;) t = psl_new_node(nm_, COMMA, t, patterns[i]);
    return t;
  }

 private:
  [[noreturn]] void fail(const char *what = "syntax error") { throw SyntaxError{what}; }
  void advance() { tok_ = sc_.next(); }
  // Leaves the offending token in tok_ when it fails, so that the error message can quote it.
  void expect(int kind)
  {
    if (tok_.kind != kind) fail();
    advance();
  }
  void charge(int entries)
  {
    used_ += entries;
    if (used_ > kMaxStack) fail("memory exhausted");
  }
  node_ptr braces(node_ptr e) { return psl_new_node(nm_, PSL_SERE_BLOCK, e, nullptr); }

  // Chains of "!" and ";" are folded from an explicit list, so that only
  // braces nest calls (and those are bounded below).
  node_ptr sere()
  {
    // The charges of this chain are dropped again at the end, so neighbouring parts of a pattern
    // do not add up; only what is still open counts.
    const int saved = used_;
    struct Step {
      bool negation;
      node_ptr left;
    };
    std::vector<Step> steps;
    node_ptr result;
    for (;;) {
      if (tok_.kind == SERE_TEST_TOK_NOT) {
        advance();
        charge(2);
        steps.push_back({true, nullptr});
        continue;
      }
      node_ptr left = postfix();
      if (tok_.kind != SERE_TEST_TOK_SEMI) {
        result = left;
        break;
      }
      advance();
      charge(2);
      steps.push_back({false, left});
    }
    // Works from the right, so a negation covers the whole rest of its sequence: "!~a~;~b~"
    // becomes the negation of the sequence a, b, put in braces, and not a negated a followed by b.
    for (size_t i = steps.size(); i-- > 0;)
      result = steps[i].negation ? braces(psl_new_node(nm_, NOT, result, nullptr))
                                 : psl_new_node(nm_, PSL_SERE_SEQUENCE, steps[i].left, result);
    used_ = saved;
    return result;
  }

  // Repetitions wrap what primary returned, including a finished binary operator: in
  // "{~a~}:{~b~}[*]" the star repeats the whole fusion.
  node_ptr postfix()
  {
    node_ptr e = primary();
    while (tok_.kind == SERE_TEST_TOK_LB) e = repetition(e);
    return e;
  }

  // The operand may be null, for a bare "[*]" or "[+]". The result is a repeat node over a star or
  // plus node, with an empty right child where a count would stand.
  node_ptr repetition(node_ptr operand)
  {
    expect(SERE_TEST_TOK_LB);
    const int kind = tok_.kind;
    if (kind != SERE_TEST_TOK_STAR && kind != SERE_TEST_TOK_PLUS) fail();
    advance();
    expect(SERE_TEST_TOK_RB);
    const int op = automata_sere_test_convert_token(env_, kind);
    return psl_new_node(nm_, PSL_SERE_REPEAT, psl_new_node(nm_, op, operand, nullptr), nullptr);
  }

  // The sere inside braces, without a braces node.
  node_ptr braced()
  {
    expect(SERE_TEST_TOK_LC);
    charge(2);
    // Each brace level is a few nested calls: deeper than this is refused
    // as the grammar's stack would be.
    if (++braces_open_ > kMaxBraces) fail("memory exhausted");
    const int saved = used_;
    node_ptr inner = sere();
    // Takes back the charge of this brace pair as well as anything charged inside it.
    used_ = saved - 2;
    --braces_open_;
    expect(SERE_TEST_TOK_RC);
    return inner;
  }

  node_ptr primary()
  {
    switch (tok_.kind) {
      case SERE_TEST_TOK_PLACEHOLDER: {
        node_ptr atom = psl_expr_make_atom(env_, tok_.text.c_str()).psl_node;
        advance();
        return braces(atom);
      }
      case SERE_TEST_TOK_LB: return repetition(nullptr);
      case SERE_TEST_TOK_LC: {
        // At most one operator may follow a braced operand. "{~a~}:{~b~}:{~c~}" is a syntax error,
        // since no caller accepts the second colon; the chain needs braces around its first part.
        node_ptr left = braced();
        const int kind = tok_.kind;
        if (kind == SERE_TEST_TOK_COLON) {
          advance();
          return psl_new_node(nm_, PSL_SERE_FUSE, left, braced());
        }
        if (kind == SERE_TEST_TOK_AMP || kind == SERE_TEST_TOK_AMPAMP || kind == SERE_TEST_TOK_PIPE) {
          advance();
          node_ptr right = braced();
          return psl_node_make_sere_compound(nm_, left, (PslOp)automata_sere_test_convert_token(env_, kind), right);
        }
        return braces(left);
      }
      default: fail();
    }
  }

  TamrixEnv_ptr env_;
  NodeMgr_ptr nm_;
  Scanner &sc_;
  Token tok_;
  int used_ = 0;
  int braces_open_ = 0;

 public:
  const std::string &token_text() const { return tok_.text; }
};

}  // namespace

// Maps scanner tokens to PSL node types. Semicolon and colon are absent because the parser creates
// sequence and fusion nodes directly. An unlisted token ends the command, so the function does not
// return in that case.
int automata_sere_test_convert_token(TamrixEnv_ptr env, int token)
{
  switch (token) {
    case SERE_TEST_TOK_NOT: return NOT;
    case SERE_TEST_TOK_COMMA: return COMMA;
    case SERE_TEST_TOK_AMP: return AND;
    case SERE_TEST_TOK_AMPAMP: return PSL_OP_MATCH_AND;
    case SERE_TEST_TOK_PIPE: return OR;
    case SERE_TEST_TOK_STAR: return PSL_REP_STAR;
    case SERE_TEST_TOK_PLUS: return PSL_REP_PLUS;
    case SERE_TEST_TOK_REPEATED: return PSL_SERE_REPEAT;
    default: break;
  }
  StreamMgr_print_error(streams_of(env),
                        "The token %d of the automata sere test parser is cannot be converted in an existing psl "
                        "token\n.",
                        token);
  ErrorMgr_tamrix_exit((ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER), 1);
}

// Returns null after printing a message when the text is malformed. A null or empty text counts as
// malformed, since a pattern list needs at least one SERE.
node_ptr automata_sere_test_util_parse_test_sere_text(TamrixEnv_ptr env, const char *text)
{
  Scanner scanner(env, text != nullptr ? text : "");
  // Built outside the try block so that the handler can still ask for the token at which parsing
  // stopped.
  Parser parser(env, scanner);
  try {
    return parser.file();
  } catch (const SyntaxError &e) {
    StreamMgr_print_error(streams_of(env), "automata sere test: %s: %s\n", e.message.c_str(),
                          parser.token_text().c_str());
    return nullptr;
  }
}

// Reads the rest of the file in blocks of 4096 bytes. The text is passed on as a C string, so it
// would end at a zero byte.
node_ptr automata_sere_test_util_parse_test_sere_file(TamrixEnv_ptr env, FILE *file)
{
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return automata_sere_test_util_parse_test_sere_text(env, text.c_str());
}

// Returns the SERE tree or ends the command, so callers need no null check.
node_ptr automata_sere_test_util_parse_sere(TamrixEnv_ptr env, const char *text)
{
  // Turns the SERE into a complete property that the PSL formula parser can read: "{a;b}" is
  // parsed as "{a;b} |-> {TRUE}".
  const std::string formed = std::string(text != nullptr ? text : "") + " |-> {TRUE}";
  node_ptr tree = psl_get_formula_from_string(env, formed.c_str());
  // A line that is itself a property parses to something else than the
  // implication built here: it is not one sequence either.
  if (tree == nullptr || !psl_node_is_suffix_implication(tree) || psl_node_get_left(tree) == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error of SERE input file on line: %s\n", formed.c_str());
    ErrorMgr_tamrix_exit((ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER), 1);
  }
  // The inner call gives the left side of the implication and the outer call steps one level
  // further in; that inner node is the result.
  return psl_node_get_left(psl_node_get_left(tree));
}

// Gives the next non-empty line without its newline, or null at the end of the file. The text
// comes from strdup and the caller frees it. "a", an empty line and "b" give "a", "b" and then
// null.
char *automata_sere_test_util_read_line(FILE *file)
{
  for (;;) {
    std::string line;
    int c;
    // Tells the end of the file from an empty line, as both leave line empty. A last line without
    // a newline is still returned.
    bool any = false;
    while ((c = fgetc(file)) != EOF) {
      any = true;
      if (c == '\n') break;
      line.push_back((char)c);
    }
    if (!any) return nullptr;
    if (line.empty() && c == '\n') continue;  // the newline alone
    return strdup(line.c_str());
  }
}

// Flattens commas nested on either side, left part first, and drops null entries. A tree that is
// not a list gives one item, a null tree none.
std::vector<node_ptr> sere_test_list_items(node_ptr list)
{
  std::vector<node_ptr> out;
  std::vector<node_ptr> stack{list};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (node_get_type(n) == COMMA) {
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    } else {
      out.push_back(n);
    }
  }
  return out;
}
