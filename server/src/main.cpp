// brivento-dataserver: SQL over HTTP for the Brivento desks, in front of MariaDB.

#include "Commands.h"
#include "Settings.h"

#include <cstdlib>
#include <exception>
#include <iostream>

// The exit status is what runCommand returns, 2 when the settings cannot be parsed or used (a
// UsageError, shown with the usage text), and 1 for another standard exception.
int main(int argc, char** argv) {
    using namespace brivento::server;
    try {
        // The program's own name in argv[0] is skipped, and getenv gives null for an unset
        // variable.
        const Settings settings = parseSettings(std::vector<std::string>(argv + 1, argv + argc),
                                                [](const char* name) { return std::getenv(name); });
        return runCommand(settings, std::cout, std::cerr);
    } catch (const UsageError& e) {
        std::cerr << "brivento-dataserver: " << e.what() << "\n\n" << usageText();
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "brivento-dataserver: " << e.what() << '\n';
        return 1;
    }
}
