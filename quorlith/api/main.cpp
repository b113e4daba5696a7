// quorlith, the playout server: no arguments, no configuration.
#include "quorlith/api/entry.h"

int main() { return quorlith::api::RunServer(8080); }
