#pragma once
// Qt's own Brazilian Portuguese texts, so that the standard buttons and dialogs of the toolkit
// ("Sim", "Não", "Cancelar", the context menus of the boxes) read in Portuguese like the rest of
// the desk. The translations come from Debian's Qt 6 translations package (qt6-translations-l10n).

class QCoreApplication;

// Installs Qt's pt_BR translation (qtbase_pt_BR) on app. False, leaving Qt's English texts, when
// the translation file is not found in Qt's translations folder.
bool installQtTranslations(QCoreApplication& app);
