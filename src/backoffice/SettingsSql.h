#pragma once
// The general settings' logic: the SQL texts of the four tabs (bot texts, shop data, operators,
// switches), the checks before each save, the flags the switches store, the operators' rights in
// their column order, and the reading of the replies. No widgets.

#include "backoffice/BotLink.h"
#include "data/SqlReply.h"
#include "orders/OpeningHours.h"
#include "orders/PixCode.h"
#include "orders/ShopSettings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class MemTable;
class SqlGateway;

// ---- "Whatsapp": the six texts of mt_bot_message_default ----

struct WhatsappTexts {
    QString msg_apresentacao;
    QString msg_status_em_preparo;
    QString msg_status_pronto;
    QString msg_status_saiu_entrega;
    QString msg_status_entregue;
    QString msg_status_cancelado;
};

// The bot's texts hold each line break as the two characters backslash and n, which the messenger
// turns into a break on WhatsApp. The memos show them as lines, and what is typed there is stored
// back with the codes, so a text read and saved unchanged is stored unchanged.
QString BotTextToMemo(const QString& armazenado);
QString MemoTextToBot(const QString& digitado);

// The first empty text's message, in the order of the memos; nothing when all six have text (a
// line break alone counts as text).
std::optional<QString> CheckWhatsappTexts(const WhatsappTexts& t);
QString WhatsappTextsUpdateSql(const WhatsappTexts& t, int merchantId);
QString WhatsappTextsSql(int merchantId);

// ---- "Informações": the shop's record in mt_merchant ----

struct ShopDetails {
    QString name;
    QString street;
    QString district; // the district's name
    QString phone1;
    QString phone2;
    QString msg_cupom;
    QString opening_hours;
};

// The districts a shop may be in (every one but the placeholder "S/B").
QString ShopDistrictsSql(int merchantId);
QString ShopDetailsSql(int merchantId);
QString ShopDetailsUpdateSql(const ShopDetails& d, int merchantId);
// The row of districts whose name equals name, ignoring letter case; -1 when none does.
int DistrictRowOf(const MemTable& districts, const QString& name);
// The first check that fails, in order: name, address, district, receipt message. districtRow is
// the chosen row of districts (-1: none); a district that is not one of the list is refused.
std::optional<QString> CheckShopDetails(const ShopDetails& d, const MemTable& districts, int districtRow);

// ---- "Operadores": mt_operator ----

// The 27 right columns, in the order the INSERT lists them and the form shows them.
inline constexpr int kRightCount = 27;
const std::array<QString, kRightCount>& OperatorRights();

inline const QString kOperatorLevel = QStringLiteral("Operador");

struct OperatorForm {
    QString name;
    QString user;
    QString password; // typed in clear; empty when editing keeps the stored one
    QString level;    // "Administrador" or "Operador"
    std::array<bool, kRightCount> direitos{};
};

// Which field a refused check points at.
enum class OperatorField { Name, User, Password };
struct OperatorRefusal {
    QString mensagem;
    OperatorField campo;
};
// Name, user and (when adding) password must be filled, in that order.
std::optional<OperatorRefusal> CheckOperator(const OperatorForm& f, bool adding);

// "s" or "n".
QString Flag(bool on);
// The rights of a row of mt_operator as the images show them: on when the column holds "s".
std::array<bool, kRightCount> RightsOfRow(const MemTable& operators, int row);

QString OperatorListSql(int merchantId);
QString OperatorInsertSql(const OperatorForm& f, int merchantId);
// Updates the operator operatorId; the password column only when a password was typed.
QString OperatorUpdateSql(const OperatorForm& f, int operatorId);
QString OperatorDeleteSql(int operatorId);
// Another operator of the shop (not exceptId) with exactly this user name.
QString UserInUseSql(const QString& user, int merchantId, int exceptId);

inline const QString kUserInUse = QStringLiteral("Esse usuário já está em uso por outro operador!");

// Why the operator cannot be deleted: operator 1, or the one signed in; nothing when it can be.
std::optional<QString> DeletionRefusal(int operatorId, int signedInId);

// Stores the operator in one data-server transaction: a user name that another operator of the
// shop already has is refused (nothing written), otherwise the operator is inserted (operatorId 0)
// or updated. id: the operator's id, the insert's own id when adding. Throws GatewayError (or
// TransactionError) when the data server failed or refused: nothing was stored.
struct SavedOperator {
    int id = 0;
    bool usuarioEmUso = false;
};
SavedOperator SaveOperator(const SqlGateway& gateway, const OperatorForm& f, int operatorId, int merchantId);

// ---- "Configurações": mt_settings ----

struct GeneralConfig {
    bool preVisualizar = false;     // pre_visualizar_impressao
    bool usaEstoque = false;        // count_stock
    bool permiteEstoqueNeg = false; // block_negative_stock, inverted
    bool ligaBot = false;           // bot_power
    bool listarPorId = false;       // bot_list_command
};

// The check boxes from the shop's settings (the negative-stock box ticked when negative stock is not
// blocked).
GeneralConfig ConfigOfShop(const ShopSettings& settings);
// The five flags to store: block_negative_stock is "n" whenever stock is not counted.
struct ConfigFlags {
    QString bot_power, pre_visualizar_impressao, block_negative_stock, count_stock, bot_list_command;
};
ConfigFlags FlagsOf(const GeneralConfig& c);
QString ConfigUpdateSql(const GeneralConfig& c, int merchantId);
QString ConfigSql(int merchantId);

// ---- "Horários": the weekly hours, their zone and the bot's answer while closed ----

struct HoursForm {
    std::optional<WeeklySchedule> semana;                 // none: no schedule (the bot shows opening_hours)
    QString fuso = QString::fromLatin1(kDefaultTimeZone); // IANA id (time_zone)
    bool responderFora = false;                           // bot_out_of_hours
    QString msgForaHorario;                               // msg_fora_horario
};

// What the bot reads now (the tab shows it when opened): the shop's hours, its switch
// answersOutOfHours and its text.
HoursForm HoursFormOf(const ShopHours& horario, const ShopSettings& settings, const BotTexts& textos);
// The first check that fails: answering while closed needs a schedule and a text.
std::optional<QString> CheckHours(const HoursForm& h);
QString ShopHoursUpdateSql(const HoursForm& h, int merchantId);
QString OutOfHoursConfigUpdateSql(const HoursForm& h, int merchantId);
QString OutOfHoursMessageUpdateSql(const HoursForm& h, int merchantId);
// The three writes in one data-server transaction: stored whole or not at all. Throws GatewayError
// (or TransactionError) when the data server failed or refused.
void SaveHours(const SqlGateway& gateway, const HoursForm& h, int merchantId);
// ---- "Configurações": the "Pix" group (mt_settings and the bot's Pix text) ----

// The group as typed.
struct PixForm {
    PixReceiver recebedor;
    QString mensagem; // msg_pagamento_pix: the bot's text after the code (empty: none)
};

// The group from the shop's settings and the bot's texts (the two characters backslash and n of a
// stored text shown as line breaks).
PixForm PixFormOf(const ShopSettings& settings, const BotTexts& textos);
// With a key kind chosen, the first refusal of CheckPixReceiver; without one there is nothing to
// check (the shop takes no Pix). On success stored gets what is stored: the key in its directory form,
// name and city trimmed (kept as typed without a kind, for when the shop chooses one).
std::optional<PixRefusal> CheckPix(const PixForm& typed, PixForm& stored);
QString PixUpdateSql(const PixReceiver& r, int merchantId);
QString PixMessageUpdateSql(const QString& mensagem, int merchantId);

// Stores the switches, the Pix receiver and the Pix text in one data-server transaction: all of them
// or none. Throws GatewayError (TransactionError) when the data server failed or refused.
void SaveConfig(const SqlGateway& gateway, const GeneralConfig& c, const PixForm& pix, int merchantId);
