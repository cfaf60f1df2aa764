#pragma once
// SQL texts of the districts registry (mt_district). m is the signed-in merchant's id.

#include <QString>

namespace registries {

// Opening the screen and the reload after a save: the merchant's districts without "S/B".
QString DistrictListingSql(int m);
// Buscar and the reload after a delete: districts whose name contains the text, "S/B" included.
QString DistrictLookupSql(int m, const QString& busca);
// The reload after a status change.
QString DistrictStatusReloadSql(int m, const QString& busca);
QString DistrictDeleteSql(int id);
QString DistrictStatusSql(int id, const QString& status);
// codigo is the box's text (empty counts as 0); taxa is the fee box's text ("1.234,50").
QString DistrictInsertSql(int m, const QString& codigo, const QString& nome, const QString& taxa,
                          const QString& status);
QString DistrictUpdateSql(int id, const QString& codigo, const QString& nome, const QString& taxa,
                          const QString& status);

} // namespace registries
