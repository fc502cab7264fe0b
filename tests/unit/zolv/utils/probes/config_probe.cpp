// Test-only probe of the configuration setter.
//   zolv_config_probe FILE [SECTION]
//     loads FILE at priority 2, makes SECTION the active section, fills a new
//     record with update_config and dumps it under the section name; errors
//     go to standard error with status 1.
//   zolv_config_probe --jobs
//     the same for every line "FILE<TAB>SECTION" of standard input, each
//     answer framed by "#job STATUS" and "#end" lines on standard output
//     (an error's message in place of the dump), flushed after each job so
//     that a caller may talk to one probe process.
//   zolv_config_probe --help ORDER STYLE
//     prints the option help in the given order and style (numbers).
//   zolv_config_probe --version
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "zolv/utils/configsetter.h"

namespace {

int run_job(const std::string& path, const std::string& section, std::ostream& out, std::ostream& err)
{
  std::ifstream in(path);
  if (!in) {
    err << "cannot open " << path << "\n";
    return 2;
  }
  try {
    zolv::ConfigurationSetter setter;
    setter.initialize_options();
    setter.load(in, 2);
    setter.set_active_config(section);
    zolv::Configuration config;
    setter.update_config(&config);
    std::ostringstream text;
    setter.dump(&config, text, section);
    out << text.str();
    return 0;
  } catch (const zolv::Exception& e) {
    err << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv)
{
  std::string first = argc > 1 ? argv[1] : "";
  if (first == "--version") {
    std::cout << zolv::program_version() << "\n";
    return 0;
  }
  if (first == "--help" && argc == 4) {
    zolv::ConfigurationSetter setter;
    setter.initialize_options();
    setter.parser().print_help(std::cout, "", static_cast<zolv::OptionPrintOrder>(std::atoi(argv[2])),
                               static_cast<zolv::OptionPrintStyle>(std::atoi(argv[3])));
    return 0;
  }
  if (first == "--jobs") {
    for (std::string line; std::getline(std::cin, line);) {
      std::size_t tab = line.find('\t');
      std::ostringstream answer;
      int rc = run_job(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1), answer, answer);
      std::cout << "#job " << rc << "\n" << answer.str() << "#end\n" << std::flush;
    }
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: zolv_config_probe FILE [SECTION]\n";
    return 2;
  }
  return run_job(first, argc > 2 ? argv[2] : "", std::cout, std::cerr);
}
