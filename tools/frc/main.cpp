/*
 * Rebuilds argv from UTF-8 strings that main keeps alive during run_cli; the closing null pointer
 * is not part of the count passed.
 */
#include <string>
#include <vector>

#include "frc/cli.h"
#include "frc/system.h"

int main(int argc, char** argv) {
    frc::tool::prepare_standard_streams();
    std::vector<std::string> arguments = frc::tool::utf8_arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return frc::tool::run_cli(static_cast<int>(arguments.size()), pointers.data());
}
