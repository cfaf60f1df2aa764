/*
 * Turns the settings forms into SQL for the shop's record, switches, bot texts and operators, and
 * checks what was typed. A form struct goes through its Check function, which gives the first
 * refusal or nothing, and then to the functions that build the statements. SaveOperator, SaveHours
 * and SaveConfig each run several statements in one SqlTransaction, which stores them at commit().
 * They do not call the Check functions, so the caller must do that first. Rights and switches are
 * written as "s" or "n" through Flag.
 */
#include "backoffice/SettingsSql.h"

#include "data/MemTable.h"
#include "data/SqlGateway.h"
#include "data/uFunctions.h"
#include "data/uMD5.h"

namespace {

QString N(int v) {
    return QString::number(v);
}

// Blanks count as text: a name of one space passes the checks made with this.
bool Vazio(const QString& t) {
    return t.isEmpty();
}

} // namespace

// ---- "Whatsapp" ----

std::optional<QString> CheckWhatsappTexts(const WhatsappTexts& t) {
    // The array order decides which message comes first. It holds pointers into t, so no text is
    // copied.
    const std::pair<const QString*, const char*> ordem[] = {
        {&t.msg_apresentacao, "A mensagem de boas vindas não pode ser em branco!"},
        {&t.msg_status_em_preparo, "A mensagem EM PREPARO não pode ser em branco!"},
        {&t.msg_status_pronto, "A mensagem PRONTO não pode ser em branco!"},
        {&t.msg_status_saiu_entrega, "A mensagem SAIU PARA ENTREGA não pode ser em branco!"},
        {&t.msg_status_entregue, "A mensagem ENTREGUE não pode ser em branco!"},
        {&t.msg_status_cancelado, "A mensagem CANCELADO não pode ser em branco!"},
    };
    // With both PRONTO and ENTREGUE empty, only the PRONTO message is returned; the other shows up
    // at the next attempt.
    for (const auto& [texto, mensagem] : ordem)
        if (Vazio(*texto))
            return QString::fromUtf8(mensagem);
    return std::nullopt;
}

QString WhatsappTextsUpdateSql(const WhatsappTexts& t, int merchantId) {
    return "UPDATE mt_bot_message_default SET msg_apresentacao = " + Quoted(t.msg_apresentacao) + ", " +
           "msg_status_em_preparo = " + Quoted(t.msg_status_em_preparo) + ", " +
           "msg_status_pronto = " + Quoted(t.msg_status_pronto) + ", " +
           "msg_status_saiu_entrega = " + Quoted(t.msg_status_saiu_entrega) + ", " +
           "msg_status_entregue = " + Quoted(t.msg_status_entregue) + ", " +
           "msg_status_cancelado = " + Quoted(t.msg_status_cancelado) + " " +
           "WHERE merchant_id = " + N(merchantId);
}

QString WhatsappTextsSql(int merchantId) {
    return "SELECT * FROM mt_bot_message_default WHERE merchant_id = " + N(merchantId);
}

// ---- "Informações" ----

QString ShopDistrictsSql(int merchantId) {
    return "SELECT * FROM\tmt_district WHERE merchant_id = " + N(merchantId) + " " +
           "AND name NOT LIKE 'S/B'";
}

QString ShopDetailsSql(int merchantId) {
    return "SELECT * FROM\tmt_merchant WHERE id = " + N(merchantId);
}

// The district is stored by its name, not its id, which is why CheckShopDetails compares the name
// with the chosen row.
QString ShopDetailsUpdateSql(const ShopDetails& d, int merchantId) {
    return "UPDATE mt_merchant SET name = " + Quoted(d.name) + ", " + "street = " + Quoted(d.street) + ", " +
           "district = " + Quoted(d.district) + ", " + "phone1 = " + Quoted(d.phone1) + ", " +
           "phone2 = " + Quoted(d.phone2) + ", " + "msg_cupom = " + Quoted(d.msg_cupom) + ", " +
           "opening_hours = " + Quoted(d.opening_hours) + " " + "WHERE id = " + N(merchantId);
}

// The first match wins when names differ only in case. This is looser than CheckShopDetails:
// "centro" finds the row "Centro" here, but that check accepts the row only if
// ShopDetails.district is spelled "Centro" too.
int DistrictRowOf(const MemTable& districts, const QString& name) {
    for (int r = 0; r < districts.recordCount(); ++r)
        if (districts.asString(r, QStringLiteral("name")).compare(name, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

std::optional<QString> CheckShopDetails(const ShopDetails& d, const MemTable& districts, int districtRow) {
    if (Vazio(d.name))
        return QStringLiteral("Informe o nome do estabelecimento!");
    if (Vazio(d.street))
        return QStringLiteral("Informe o endereço do estabelecimento!");
    // Only a district of the list: never the placeholder, never a name that matches none.
    const bool bairroValido = districtRow >= 0 && districtRow < districts.recordCount() &&
                              districts.asInteger(districtRow, QStringLiteral("id")) >= 1 &&
                              districts.asString(districtRow, QStringLiteral("name")) == d.district &&
                              d.district.compare(QStringLiteral("S/B"), Qt::CaseInsensitive) != 0;
    // The row range is tested first in the condition above, so a districtRow of -1 or one past the
    // end is refused without reading the table.
    if (!bairroValido)
        return QStringLiteral("Informe o bairro do estabelecimento!");
    if (Vazio(d.msg_cupom))
        return QStringLiteral("Informe a mensagem do cupom!");
    return std::nullopt;
}

// ---- "Operadores" ----

const std::array<QString, kRightCount>& OperatorRights() {
    // Index i must mean the same right here, in OperatorForm.direitos and in RightsOfRow, because
    // the INSERT and UPDATE pair names and values by position. A new right needs kRightCount
    // raised with it; a count larger than the list would leave empty column names in the SQL.
    static const std::array<QString, kRightCount> d{
        QStringLiteral("client_view"),     QStringLiteral("client_insert"),
        QStringLiteral("client_update"),   QStringLiteral("client_delete"),
        QStringLiteral("district_view"),   QStringLiteral("district_insert"),
        QStringLiteral("district_update"), QStringLiteral("district_delete"),
        QStringLiteral("category_view"),   QStringLiteral("category_insert"),
        QStringLiteral("category_update"), QStringLiteral("category_delete"),
        QStringLiteral("product_view"),    QStringLiteral("product_insert"),
        QStringLiteral("product_update"),  QStringLiteral("product_delete"),
        QStringLiteral("payment_view"),    QStringLiteral("payment_insert"),
        QStringLiteral("payment_update"),  QStringLiteral("payment_delete"),
        QStringLiteral("report_sale"),     QStringLiteral("report_best_seller"),
        QStringLiteral("report_revenues"), QStringLiteral("bill_view"),
        QStringLiteral("bill_receive"),    QStringLiteral("bill_detail"),
        QStringLiteral("bill_print")};
    return d;
}

std::optional<OperatorRefusal> CheckOperator(const OperatorForm& f, bool adding) {
    if (Vazio(f.name))
        return OperatorRefusal{QStringLiteral("Informe o NOME!"), OperatorField::Name};
    if (Vazio(f.user))
        return OperatorRefusal{QStringLiteral("Informe o USUÁRIO!"), OperatorField::User};
    // When editing, an empty password is accepted, and OperatorUpdateSql then leaves the column
    // out.
    if (adding && Vazio(f.password))
        return OperatorRefusal{QStringLiteral("Informe o SENHA!"), OperatorField::Password};
    return std::nullopt;
}

QString Flag(bool on) {
    return on ? QStringLiteral("s") : QStringLiteral("n");
}

// Any text other than a lower-case "s" reads as a right that is off, the reverse of what Flag
// writes.
std::array<bool, kRightCount> RightsOfRow(const MemTable& operators, int row) {
    std::array<bool, kRightCount> d{};
    for (int i = 0; i < kRightCount; ++i)
        d[size_t(i)] = operators.asString(row, OperatorRights()[size_t(i)]) == QLatin1String("s");
    return d;
}

QString OperatorListSql(int merchantId) {
    return "SELECT * FROM mt_operator WHERE merchant_id = " + N(merchantId) + " ORDER BY id";
}

QString OperatorInsertSql(const OperatorForm& f, int merchantId) {
    // The first right is joined to the fixed columns, so the loop starts at 1 and each turn adds
    // its own leading comma.
    QString sql = "INSERT INTO mt_operator (id, name, user, password, level, " + OperatorRights()[0];
    for (int i = 1; i < kRightCount; ++i)
        sql += ", " + OperatorRights()[size_t(i)];
    sql += ", merchant_id) VALUES (NULL, " + Quoted(f.name) + ", " + Quoted(f.user) + ", " +
           Quoted(MD5Hex(f.password)) + ", " + Quoted(f.level) + ", ";
    // Values follow the column order above. Each ends with a comma, so the merchant id can close
    // the list after the last right.
    for (bool d : f.direitos)
        sql += Quoted(Flag(d)) + ", ";
    return sql + N(merchantId) + ")";
}

QString OperatorUpdateSql(const OperatorForm& f, int operatorId) {
    QString sql =
        "UPDATE mt_operator SET name = " + Quoted(f.name) + ", " + "user = " + Quoted(f.user) + ", ";
    // Leaving the column out keeps the stored hash. Writing it regardless would replace the
    // password with the hash of an empty text.
    if (!f.password.isEmpty())
        sql += "password = " + Quoted(MD5Hex(f.password)) + ", ";
    sql += "level = " + Quoted(f.level);
    for (int i = 0; i < kRightCount; ++i)
        sql += ", " + OperatorRights()[size_t(i)] + " = " + Quoted(Flag(f.direitos[size_t(i)]));
    return sql + " " + "WHERE id = " + N(operatorId);
}

QString OperatorDeleteSql(int operatorId) {
    return "DELETE FROM mt_operator WHERE id = " + N(operatorId);
}

QString UserInUseSql(const QString& user, int merchantId, int exceptId) {
    // The comparison the login makes: exact, letter case included.
    return "SELECT id FROM mt_operator WHERE merchant_id = " + N(merchantId) +
           " AND BINARY user = " + Quoted(user) + " AND id <> " + N(exceptId);
}

// Operator 1 is tested first, so when operator 1 is also the one signed in, the first message is
// given.
std::optional<QString> DeletionRefusal(int operatorId, int signedInId) {
    if (operatorId == 1)
        return QStringLiteral("Esse operador não pode ser excluído!");
    if (operatorId == signedInId)
        return QStringLiteral("O operador logado não pode ser excluído!");
    return std::nullopt;
}

// The user name is looked up inside the transaction that writes the operator. An edit passes its
// own id as the exception, so keeping one's user name is no clash; an insert passes 0.
SavedOperator SaveOperator(const SqlGateway& gateway, const OperatorForm& f, int operatorId, int merchantId) {
    SqlTransaction tx(gateway);
    // The id 0 means no operator was stored, so callers should look at usuarioEmUso before using
    // the id.
    if (tx.exec(UserInUseSql(f.user, merchantId, operatorId)).reply.hasRows())
        return {0, true}; // rolled back: nothing written
    SavedOperator out;
    if (operatorId == 0) {
        // The INSERT sends NULL as the id, so the new one is known only from this statement's
        // reply.
        out.id = tx.exec(OperatorInsertSql(f, merchantId)).insertId;
    } else {
        tx.exec(OperatorUpdateSql(f, operatorId));
        out.id = operatorId;
    }
    tx.commit();
    return out;
}

// ---- "Configurações" ----

GeneralConfig ConfigOfShop(const ShopSettings& settings) {
    GeneralConfig c;
    c.preVisualizar = settings.previewPrints;
    c.usaEstoque = settings.countStock;
    // The form asks whether negative stock is allowed while the setting says whether it is
    // blocked, hence the negation here and again in FlagsOf.
    c.permiteEstoqueNeg = !settings.blockNegativeStock;
    c.ligaBot = settings.botPower;
    c.listarPorId = settings.listById;
    return c;
}

ConfigFlags FlagsOf(const GeneralConfig& c) {
    ConfigFlags f;
    f.bot_power = Flag(c.ligaBot);
    f.pre_visualizar_impressao = Flag(c.preVisualizar);
    // With usaEstoque off the result is "n" whatever the box says. With it on, a ticked box gives
    // "n" and an unticked one "s".
    f.block_negative_stock = c.usaEstoque ? Flag(!c.permiteEstoqueNeg) : QStringLiteral("n");
    f.count_stock = Flag(c.usaEstoque);
    f.bot_list_command = Flag(c.listarPorId);
    return f;
}

QString ConfigUpdateSql(const GeneralConfig& c, int merchantId) {
    const ConfigFlags f = FlagsOf(c);
    return "UPDATE mt_settings SET bot_power = " + Quoted(f.bot_power) + ", " +
           "pre_visualizar_impressao = " + Quoted(f.pre_visualizar_impressao) + ", " +
           "block_negative_stock = " + Quoted(f.block_negative_stock) + ", " +
           "count_stock = " + Quoted(f.count_stock) + ", " +
           "bot_list_command = " + Quoted(f.bot_list_command) + " " + "WHERE merchant_id = " + N(merchantId);
}

QString ConfigSql(int merchantId) {
    return "SELECT * FROM\tmt_settings WHERE merchant_id = " + N(merchantId);
}

// ---- "Horários" ----

HoursForm HoursFormOf(const ShopHours& horario, const ShopSettings& settings, const BotTexts& textos) {
    HoursForm h;
    h.semana = horario.schedule;
    h.fuso = QString::fromUtf8(horario.zone.id());
    h.responderFora = settings.answersOutOfHours;
    h.msgForaHorario = textos.outOfHours;
    return h;
}

std::optional<QString> CheckHours(const HoursForm& h) {
    // The schedule is asked for before the text. Both are needed only while responderFora is on,
    // so a shop that stays silent when closed may leave them out.
    if (h.responderFora && !h.semana)
        return QStringLiteral("Para responder fora do horário, informe o horário semanal!");
    // Trimmed, unlike the six texts of CheckWhatsappTexts: a message of spaces or line breaks
    // alone is refused here.
    if (h.responderFora && h.msgForaHorario.trimmed().isEmpty())
        return QStringLiteral("A mensagem fora do horário não pode ser em branco!");
    return std::nullopt;
}

// The zone is written even when there is no weekly schedule.
QString ShopHoursUpdateSql(const HoursForm& h, int merchantId) {
    return "UPDATE mt_merchant SET opening_schedule = " +
           Quoted(h.semana ? WeeklyScheduleToText(*h.semana) : QString()) +
           ", time_zone = " + Quoted(h.fuso) + " WHERE id = " + N(merchantId);
}

QString OutOfHoursConfigUpdateSql(const HoursForm& h, int merchantId) {
    return "UPDATE mt_settings SET bot_out_of_hours = " + Quoted(Flag(h.responderFora)) +
           " WHERE merchant_id = " + N(merchantId);
}

QString OutOfHoursMessageUpdateSql(const HoursForm& h, int merchantId) {
    return "UPDATE mt_bot_message_default SET msg_fora_horario = " + Quoted(h.msgForaHorario) +
           " WHERE merchant_id = " + N(merchantId);
}

// The hours live in mt_merchant, the switch in mt_settings and the text in mt_bot_message_default.
// One transaction keeps the switch from being on without the schedule and text it relies on.
void SaveHours(const SqlGateway& gateway, const HoursForm& h, int merchantId) {
    SqlTransaction tx(gateway);
    tx.exec(ShopHoursUpdateSql(h, merchantId));
    tx.exec(OutOfHoursConfigUpdateSql(h, merchantId));
    tx.exec(OutOfHoursMessageUpdateSql(h, merchantId));
    tx.commit();
}

// ---- "Configurações": the "Pix" group ----

PixForm PixFormOf(const ShopSettings& settings, const BotTexts& textos) {
    PixForm p;
    p.recebedor = settings.pix;
    p.mensagem = textos.afterPix;
    // The search text is a backslash followed by n, two characters, and the replacement is one
    // real line break.
    p.mensagem.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return p;
}

// The caller should save stored, not typed, since only stored has the cleaned receiver.
std::optional<PixRefusal> CheckPix(const PixForm& typed, PixForm& stored) {
    // Copying the whole form first carries over the key kind and the message, which the steps
    // below do not set.
    stored = typed;
    if (typed.recebedor.kind == PixKeyKind::None) {
        stored.recebedor.key = typed.recebedor.key.trimmed();
        stored.recebedor.name = typed.recebedor.name.trimmed();
        stored.recebedor.city = typed.recebedor.city.trimmed();
        return std::nullopt;
    }
    return CheckPixReceiver(typed.recebedor, &stored.recebedor);
}

QString PixUpdateSql(const PixReceiver& r, int merchantId) {
    return "UPDATE mt_settings SET pix_key_type = " + Quoted(PixKeyKindText(r.kind)) + ", " +
           "pix_key = " + Quoted(r.key) + ", " + "pix_name = " + Quoted(r.name) + ", " +
           "pix_city = " + Quoted(r.city) + " " + "WHERE merchant_id = " + N(merchantId);
}

// Writes the text as it is given, with no line-break conversion of its own.
QString PixMessageUpdateSql(const QString& mensagem, int merchantId) {
    return "UPDATE mt_bot_message_default SET msg_pagamento_pix = " + Quoted(mensagem) + " " +
           "WHERE merchant_id = " + N(merchantId);
}

// The receiver is written as handed in, so pix should be the stored form that CheckPix filled. The
// first two updates touch different columns of the same mt_settings row and do not overwrite each
// other.
void SaveConfig(const SqlGateway& gateway, const GeneralConfig& c, const PixForm& pix, int merchantId) {
    SqlTransaction tx(gateway);
    tx.exec(ConfigUpdateSql(c, merchantId));
    tx.exec(PixUpdateSql(pix.recebedor, merchantId));
    tx.exec(PixMessageUpdateSql(pix.mensagem, merchantId));
    tx.commit();
}

// The reverse of MemoTextToBot. A backslash and n typed by hand in a memo is stored like a real
// break, so it comes back from here as a new line.
QString BotTextToMemo(const QString& armazenado) {
    QString t = armazenado;
    t.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return t;
}

QString MemoTextToBot(const QString& digitado) {
    QString t = digitado;
    // Windows line ends are reduced first; otherwise each stored code would keep a stray carriage
    // return before it. "a", CR, LF, "b" ends up as "a", backslash, n, "b".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return t;
}
