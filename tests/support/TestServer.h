#pragma once
// Access to the data server that the "dataserver" ctest fixture starts once per test run
// (embedded MariaDB in a temporary folder). Each test creates shops of its own.

#include <string>
#include <vector>

struct TestShop {
    int code = 0;              // merchant code, also the merchant id in every query
    std::string url;           // connection line: http://127.0.0.1:PORT/sql?key=...
    std::string adminUser;     // operator 1
    std::string adminPassword; // its password in clear, for login tests
};

// Creates a new shop with its built-in rows (a fresh merchant code each call).
// demo=true also fills it with the demo catalogue, customers and orders.
TestShop CreateTestShop(const std::string& name = "Loja Teste", bool demo = false);

// http://127.0.0.1:PORT of the running data server.
std::string TestServerBase();

// Path of the brivento-dataserver executable and of the fixture's data directory, for tests
// that run its command-line actions.
std::string TestServerBinary();
std::string TestServerDataDir();
// Process id of the fixture's server (for its memory figures).
int TestServerPid();

// Runs brivento-dataserver with these arguments (the fixture's --data-dir is added) and returns its
// exit code; output receives what it printed (standard output, then standard error).
int RunDataServerCommand(const std::vector<std::string>& args, std::string* output = nullptr);
