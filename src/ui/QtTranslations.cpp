/*
 * Loads Qt's base catalogue for Brazilian Portuguese and installs it on the application, which
 * owns the translator as its parent.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Otherwise the unused translator would stay with app until exit.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
