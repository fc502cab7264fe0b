// Generation of SERE tests: every pattern combined with every way of putting
// SEREs of the SERE file in the places of its placeholders, and the command
// automata_generate_test.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "addons/seretest/SereTest.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

// Combines patterns with SEREs into numbered tests, giving a pattern's placeholders their SEREs in
// each possible way. The command opens the files and calls the generator, which reads the SEREs
// first, then parses the patterns and groups them by their number of distinct placeholders. Within
// a group, a counter with one digit per placeholder selects the SEREs. A test goes either into two
// files of its own in a directory, or to the end of one comma-separated pattern file whose
// bindings are gathered in a second file.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }

// Closes its file when the scope is left, early returns included, and does nothing while f is
// null. Two copies would close the same FILE twice, so it is kept as a plain local.
struct FileHold {
  FILE *f = nullptr;
  ~FileHold()
  {
    if (f != nullptr) fclose(f);
  }
};

// The distinct placeholders of a pattern in walk order (node, then left
// child, then right child); an atom's child is its text, not a node.
std::vector<node_ptr> placeholders_in_walk_order(node_ptr pattern)
{
  std::vector<node_ptr> order;
  // Two placeholders count as the same when they are the same node, not merely equal text, so this
  // relies on equal atoms being one shared node.
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> stack{pattern};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (node_get_type(n) == ATOM) {
      if (seen.insert(n).second) order.push_back(n);
      continue;
    }
    // The right child is pushed first because the stack returns the last push first; the left
    // child is then visited before it.
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
  return order;
}

}  // namespace

// Pads the number with zeros to four digits: with the prefix "formula_", 7 ends in formula_0007,
// while 12345 gives a negative pad and stays whole. The result comes from strdup, so the caller
// releases it with free.
char *build_out_file_name(int number, const char *directory, const char *prefix)
{
  const std::string digits = std::to_string(number);
  const int pad = 4 - (int)digits.size();
  std::string name = std::string(directory) + "/" + prefix + (pad > 0 ? std::string((size_t)pad, '0') : "") + digits;
  return strdup(name.c_str());
}

// Returns 1, with the pattern file still unread, when the SERE file yields no SERE, and 0 after
// writing the tests. With split set, out_dir is needed and the two output files are not used;
// without it the reverse holds. Bad input or an output that cannot be opened ends the command
// through the error manager.
int AutomataTestGenerator_generate(TamrixEnv_ptr env, FILE *pattern_file, FILE *sere_file, FILE *out_file,
                                   FILE *bindings_file, const char *out_dir, int split)
{
  StreamMgr_ptr streams = streams_of(env);
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  std::vector<node_ptr> seres;
  for (;;) {
    char *line = automata_sere_test_util_read_line(sere_file);
    if (line == nullptr) break;
    std::string text(line);
    free(line);
    // Two dashes mark a comment only at the very start of a line; after leading blanks the line is
    // handed to the SERE parser.
    if (text.compare(0, 2, "--") == 0) continue;
    seres.push_back(automata_sere_test_util_parse_sere(env, text.c_str()));
  }
  if (seres.empty()) return 1;
  node_ptr patterns = automata_sere_test_util_parse_test_sere_file(env, pattern_file);
  if (patterns == nullptr) {
    StreamMgr_print_error(streams, "Parsing error of SERE test file.");
    ErrorMgr_tamrix_exit(errors_of(env), 1);
  }
  // Group k holds the patterns with k distinct placeholders (none counts
  // as one).
  std::vector<std::vector<std::pair<node_ptr, std::vector<node_ptr>>>> groups;
  for (node_ptr p : sere_test_list_items(patterns)) {
    std::vector<node_ptr> holes = placeholders_in_walk_order(p);
    // A pattern without placeholders gets one digit that selects nothing, so it is written once
    // per SERE, with no binding lines.
    const size_t k = holes.empty() ? 1 : holes.size();
    if (groups.size() < k) groups.resize(k);
    // k had to be taken before this line, since the move empties holes.
    groups[k - 1].emplace_back(p, std::move(holes));
  }
  int number = 0;
  bool first = true;
  const size_t n = seres.size();
  for (size_t k = 1; k <= groups.size(); ++k) {
    for (const auto &entry : groups[k - 1]) {
      // The sequences of level k in order: a mixed-radix count whose first
      // element varies fastest.
      std::vector<size_t> digits(k, 0);
      for (;;) {
        if (split) {
          char *pname = build_out_file_name(number, out_dir, "");
          char *bname = build_out_file_name(number, out_dir, "formula_");
          const std::string pattern_name(pname), binding_name(bname);
          free(pname);
          free(bname);
          // Declared inside the loop, so both files are closed before the next test opens its own
          // and the number of open files does not grow with the tests.
          FileHold pf, bf;
          pf.f = fopen(pattern_name.c_str(), "w");
          if (pf.f == nullptr) {
            StreamMgr_print_error(streams, "Unable to open output file \"%s\".\n", pattern_name.c_str());
            ErrorMgr_tamrix_exit(errors_of(env), 1);
          }
          bf.f = fopen(binding_name.c_str(), "a");
          if (bf.f == nullptr) {
            StreamMgr_print_error(streams, "Unable to open formulas output file \"%s\".\n", binding_name.c_str());
            ErrorMgr_tamrix_exit(errors_of(env), 1);
          }
          print_node(printer, pf.f, entry.first);
          // Digit i belongs to placeholder i in walk order. A binding line is the placeholder, a
          // semicolon and the SERE, the form that the reader of tests splits again.
          for (size_t i = 0; i < entry.second.size(); ++i) {
            print_node(printer, bf.f, entry.second[i]);
            fputc(';', bf.f);
            print_node(printer, bf.f, seres[digits[i]]);
            fputc('\n', bf.f);
          }
        } else {
          // The separator is written before a test rather than after it, so the list does not end
          // in a comma, which the pattern grammar would reject.
          if (!first) fputs(",\n", out_file);
          print_node(printer, out_file, entry.first);
          for (size_t i = 0; i < entry.second.size(); ++i) {
            print_node(printer, bindings_file, entry.second[i]);
            fputc(';', bindings_file);
            print_node(printer, bindings_file, seres[digits[i]]);
            fputc('\n', bindings_file);
          }
        }
        first = false;
        ++number;
        // Adds one with carry. With two SEREs and two placeholders the digits run 00, 10, 01, 11;
        // the next step carries out of the last digit, d reaches k and the pattern is finished
        // after 4 tests.
        size_t d = 0;
        while (d < k && ++digits[d] == n) digits[d++] = 0;
        if (d == k) break;
      }
    }
  }
  return 0;
}

// Returns 0 once the generator has run and 1 for wrong options or a file that cannot be opened.
// The option -h takes the default branch, so it prints the usage and returns 1 too.
int CommandAutomataGenerateTest(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  const char *pattern_name = nullptr, *sere_name = nullptr, *out_name = nullptr, *dir_name = nullptr;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:p:o:d:")) != EOF) {
    switch (c) {
      case 'i': pattern_name = util_optarg; break;
      case 'p': sere_name = util_optarg; break;
      case 'o': out_name = util_optarg; break;
      case 'd': dir_name = util_optarg; break;
      default:
        StreamMgr_print_error(streams,
                              "usage: automata_generate_test [-h] -i <fname>  -p <serefile> [-o <fname> | -d "
                              "<out_dir-name>]\n");
        StreamMgr_print_error(streams, "  -h \t\t Prints the command usage.\n");
        StreamMgr_print_error(streams, "  -i <fname>\t Patterns file name.\n");
        StreamMgr_print_error(streams, "  -p <serefile>\t File containing sere formulas.\n");
        StreamMgr_print_error(streams,
                              "  -o <fname>\t Output file for generated tests (their binding lines go to "
                              "<fname>.bindings).\n");
        StreamMgr_print_error(streams,
                              "  -d <out_dir-name>\t Output directory for tests. This option split every generated "
                              "sere in a separated file..\n");
        return 1;
    }
  }
  const std::string pattern_path = pattern_name != nullptr ? pattern_name : "";
  const std::string sere_path = sere_name != nullptr ? sere_name : "";
  const std::string out_path = out_name != nullptr ? out_name : "";
  const std::string dir_path = dir_name != nullptr ? dir_name : "";
  if (pattern_name == nullptr) {
    StreamMgr_print_error(streams, "A pattern input file must be specified.\n");
    return 1;
  }
  FileHold patterns, seres, out, bindings;
  patterns.f = fopen(pattern_path.c_str(), "r");
  if (patterns.f == nullptr) {
    StreamMgr_print_error(streams, "Unable to open pattern file \"%s\".\n", pattern_path.c_str());
    return 1;
  }
  if (sere_name == nullptr) {
    StreamMgr_print_error(streams, "A sere input file must be specified.\n");
    return 1;
  }
  seres.f = fopen(sere_path.c_str(), "r");
  if (seres.f == nullptr) {
    StreamMgr_print_error(streams, "Unable to open sere file \"%s\".\n", sere_path.c_str());
    return 1;
  }
  // Checked before any output is opened, so a call with both options leaves an existing output
  // file as it was.
  if (out_name != nullptr && dir_name != nullptr) {
    StreamMgr_print_error(streams,
                          "You cannot specify an output file name and an output directory at the same time!\n");
    return 1;
  }
  if (out_name != nullptr) {
    out.f = fopen(out_path.c_str(), "w");
    if (out.f == nullptr) {
      StreamMgr_print_error(streams, "Unable to open output file \"%s\".\n", out_path.c_str());
      return 1;
    }
    // The bindings are placed beside the tests: tests.txt is accompanied by tests.txt.bindings.
    const std::string bindings_path = out_path + ".bindings";
    bindings.f = fopen(bindings_path.c_str(), "w");
    if (bindings.f == nullptr) {
      StreamMgr_print_error(streams, "Unable to open formulas output file \"%s\".\n", bindings_path.c_str());
      return 1;
    }
    (void)AutomataTestGenerator_generate(env, patterns.f, seres.f, out.f, bindings.f, nullptr, 0);
    return 0;
  }
  if (dir_name != nullptr) {
    (void)AutomataTestGenerator_generate(env, patterns.f, seres.f, nullptr, nullptr, dir_path.c_str(), 1);
    return 0;
  }
  // Reached when neither -o nor -d was given: the inputs were opened, but there is nowhere to
  // write.
  return 1;
}
