// rostrel: the planning console.
#include <cstdio>

#include "rostrel/env_file.h"
#include "rostrel/model.h"
#include "rostrel/terminal/program.h"

int main() {
  // The path is relative to the working directory.
  rostrel::loadEnvFile("../.env");
  rostrel::model m = rostrel::initialModel();
  // A returned error ends the program with status 1.
  if (const auto err = tui::Run(m)) {
    std::fprintf(stderr, "Error running program: %s\n", err->c_str());
    return 1;
  }
  return 0;
}
