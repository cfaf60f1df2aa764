#pragma once
// What every widget test program shares: its one application object and a bounded wait that keeps
// the user-interface thread processing events.

#include <QApplication>

#include <functional>

// The one QApplication of the test program (offscreen unless QT_QPA_PLATFORM says otherwise,
// Brazilian locale and Qt's own pt_BR texts as the desk sets them).
QApplication& App();

// Processes events until pred() holds or timeoutMs passed; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 20000);
