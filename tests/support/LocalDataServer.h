#pragma once
// A data server of its own for a program that ctest does not run (the benchmarks, the screenshot
// tool), so no fixture has started one for it: the fixture's script starts the real
// brivento-dataserver with its embedded MariaDB in a fresh temporary folder on a free port, and
// BRIVENTO_TEST_ENV is pointed at it, so that CreateTestShop and the other helpers of TestServer.h
// serve the program as they serve the tests. The server is stopped and its folder removed when the
// object goes.

#include <QTemporaryDir>

class LocalDataServer {
public:
    // Throws std::runtime_error when the server does not start (the script has printed why).
    LocalDataServer();
    ~LocalDataServer();
    LocalDataServer(const LocalDataServer&) = delete;
    LocalDataServer& operator=(const LocalDataServer&) = delete;

    // The fixture's folder of this server (its log, its data_dir file).
    QString envDir() const { return m_env.path(); }

private:
    QTemporaryDir m_env;
};
