// Test-only probe of the configuration setter.
//   zolv_config_probe FILE [SECTION]
//     loads FILE at priority 2, makes SECTION the active section, fills a new
//     record with update_config and dumps it under the section name.
//   zolv_config_probe --help ORDER STYLE
//     prints the option help in the given order and style (numbers).
//   zolv_config_probe --version
// Errors go to standard error with status 1.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "zolv/utils/configsetter.h"

int main(int argc, char** argv)
{
  try {
    zolv::ConfigurationSetter setter;
    setter.initialize_options();
    std::string first = argc > 1 ? argv[1] : "";
    if (first == "--version") {
      std::cout << zolv::program_version() << "\n";
      return 0;
    }
    if (first == "--help" && argc == 4) {
      setter.parser().print_help(std::cout, "", static_cast<zolv::OptionPrintOrder>(std::atoi(argv[2])),
                                 static_cast<zolv::OptionPrintStyle>(std::atoi(argv[3])));
      return 0;
    }
    if (argc < 2 || argc > 3) {
      std::cerr << "usage: zolv_config_probe FILE [SECTION]\n";
      return 2;
    }
    std::ifstream in(first);
    if (!in) {
      std::cerr << "cannot open " << first << "\n";
      return 2;
    }
    std::string section = argc > 2 ? argv[2] : "";
    setter.load(in, 2);
    setter.set_active_config(section);
    zolv::Configuration config;
    setter.update_config(&config);
    setter.dump(&config, std::cout, section);
    return 0;
  } catch (const zolv::Exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
