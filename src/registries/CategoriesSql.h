#pragma once
// SQL texts of the categories registry (mt_category). m is the signed-in merchant's id.

#include <QString>
#include <QStringList>

namespace registries {

// Opening the screen and the reload after a save.
QString CategoryListingSql(int m);
// Buscar, the reload after a delete and the reload after a status change.
QString CategoryLookupSql(int m, const QString& busca);
// Deleting a category takes its products with it: the products first, then the category.
QStringList CategoryDeleteSqls(int id);
QString CategoryStatusSql(int id, const QString& status);
QString CategoryInsertSql(int m, const QString& codigo, const QString& nome, const QString& detalhes,
                          const QString& status);
QString CategoryUpdateSql(int id, const QString& codigo, const QString& nome, const QString& detalhes,
                          const QString& status);

} // namespace registries
