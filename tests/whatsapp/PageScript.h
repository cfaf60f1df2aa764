#pragma once
// Runs a script in a WebEngine page and waits (processing events) for its value: the tests and the
// benchmark of the WhatsApp connection read and drive the fake WhatsApp Web page with it.

#include "GuiTestSupport.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

inline QVariant RunPageScript(QWebEnginePage* page, const QString& code, bool* answered = nullptr) {
    bool done = false;
    QVariant value;
    page->runJavaScript(code, QWebEngineScript::MainWorld, [&](const QVariant& v) {
        value = v;
        done = true;
    });
    WaitFor([&] { return done; }, 10000);
    if (answered)
        *answered = done;
    return value;
}
