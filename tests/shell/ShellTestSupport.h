#pragma once
// What the desk's widget tests share: the application object, the desk's start-up objects wired as
// the program wires them, a watcher that answers modal windows, waiting helpers, and a local
// HTTP relay that forwards to the real data server after a delay.

#include "GuiTestSupport.h"
#include "TestServer.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"
#include "shell/uPrincipal.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Watches the active modal window while events are processed. Every message box is recorded and
// closed with OK; other modal windows go to the handler (if any), which may answer them.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(std::function<void(QWidget*)> other = nullptr);
    QStringList messages;                // texts of the message boxes seen, in order
    std::function<void(QWidget*)> other; // called for modal windows that are not message boxes

private:
    void tickBoxes();
    void tickOthers();
    QTimer m_boxes;
    QTimer m_others;
};

// The desk's objects, created in the program's order, with connection.dat in a folder of its own.
// connectionLine: the first line of connection.dat; no file at all when nullptr.
struct Desk {
    explicit Desk(const char* connectionLine);
    explicit Desk(const std::string& connectionLine) : Desk(connectionLine.c_str()) {}
    ~Desk();

    QTemporaryDir dir;
    std::unique_ptr<TfrmPrincipal> frmPrincipal;
    std::unique_ptr<TTabelas> tabelas;
    std::unique_ptr<TfrmLoading> frmLoading;
    std::unique_ptr<TfrmPermissaoAcesso> frmPermissaoAcesso;
    std::unique_ptr<BackgroundQueries> queries;

    // Types the three login fields, presses Enter in the password box and waits for the attempt to
    // end; returns the deciding reply. Message boxes are closed and recorded in watcher.
    SqlReply Login(const QString& merchant, const QString& user, const QString& password,
                  ModalWatcher& watcher);
};

// Sends one SQL text to a shop's data server from the test (not through the desk).
SqlReply RunSql(const TestShop& shop, const QString& sql);

// An HTTP relay on 127.0.0.1 that waits `delay` and then forwards each POST unchanged to the real
// data server, answering with the server's status, content type and body.
class SlowRelay {
public:
    SlowRelay(const std::string& targetBase, std::chrono::milliseconds delay);
    ~SlowRelay();
    // The shop's URL, with the relay in place of the data server.
    std::string urlFor(const TestShop& shop) const;
    int requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
