#pragma once
// The session: who is signed in, for the whole run. One value object that the permission checks
// and the screens read; nothing in it follows a grid's current row, so a click in an operators
// grid can never change the signed-in operator's rights.

#include "orders/OpeningHours.h"
#include "orders/OrderStatus.h"
#include "orders/ShopSettings.h"

#include <QHash>
#include <QString>
#include <QStringList>

class MemTable;

// The signed-in operator as the login read it.
struct OperadorSessao {
    int id = 0;
    QString name;
    QString level;
    QHash<QString, QString> direitos; // right column (client_view ...) -> its one-letter value
};

struct Sessao {
    int FMerchantID = 0; // the signed-in merchant (0 before login)
    OperadorSessao operador;
    // The password hashes (MD5Hex) of the merchant's administrators, for the "Permissão" window.
    QStringList senhasAdministradores;
    StatusNotices avisos;            // the status notices' templates
    ShopSettings ajustes;            // the shop's settings (mt_settings)
    bool FWhatsappConectado = false; // whether notices can be sent
    ShopHours horario;               // the shop's weekly hours ("Fechado" on the orders panel)

    bool logado() const { return FMerchantID != 0; }
    // M: the merchant id in decimal, as every SQL text carries it.
    QString M() const { return QString::number(FMerchantID); }
};

// The operator of the row of operators whose id is operatorId (an empty operator, id 0, when
// there is none). Reads the rows without moving the current row.
OperadorSessao OperadorDe(const MemTable& operators, int operatorId);
// The password hashes of the rows whose level is "Administrador".
QStringList SenhasAdministradores(const MemTable& operators);
