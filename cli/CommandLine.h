#pragma once
// zenplan with arguments: --help, --version, --batch, or a usage error.
int RunZenplanCommandLine(int argc, char* const* argv);
