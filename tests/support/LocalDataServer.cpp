/*
 * Ties a data server's lifetime to an object: the constructor runs the fixture script with start,
 * the destructor with stop, on one temporary folder.
 */
#include "LocalDataServer.h"

#include <QProcess>

#include <stdexcept>

LocalDataServer::LocalDataServer() {
    if (!m_env.isValid())
        throw std::runtime_error("no temporary folder for the data server");
    qputenv("BRIVENTO_TEST_ENV", m_env.path().toUtf8());
    if (QProcess::execute(QStringLiteral(FIXTURE_SCRIPT),
                          {QStringLiteral("start"), QStringLiteral(DATASERVER_EXE), m_env.path()}) != 0) {
        // A throwing constructor skips the destructor, so whatever did start is stopped here.
        QProcess::execute(QStringLiteral(FIXTURE_SCRIPT), {QStringLiteral("stop"), m_env.path()});
        throw std::runtime_error("the data server did not start");
    }
}

LocalDataServer::~LocalDataServer() {
    QProcess::execute(QStringLiteral(FIXTURE_SCRIPT), {QStringLiteral("stop"), m_env.path()});
}
