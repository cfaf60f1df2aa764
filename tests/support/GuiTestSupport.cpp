/*
 * Builds the test program's QApplication on the first call, then lets tests poll a condition while
 * Qt events keep being processed.
 */
#include "GuiTestSupport.h"

#include "ui/QtTranslations.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QThread>

QApplication& App() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // QApplication keeps using argc and argv after construction, so they must outlive this
        // lambda.
        static int argc = 1;
        static char name[] = "brivento_tests";
        static char* argv[] = {name, nullptr};
        auto* a = new QApplication(argc, argv);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        installQtTranslations(*a);
        return a;
    }();
    return *app;
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) {
            // Checks once more, since the last round of events may have met the condition.
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
