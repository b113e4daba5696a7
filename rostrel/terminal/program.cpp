#include "rostrel/terminal/program.h"

namespace tui {

std::optional<std::string> Run(Model&, const ProgramOptions&) { return "not yet"; }

}  // namespace tui
