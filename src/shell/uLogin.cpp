/*
 * Checks an operator's credentials and gathers what the desk needs from the merchant's tables,
 * beside small helpers for SQL texts, the version text and tile positions. ExecutaLogin runs its
 * queries in a fixed order on the worker: operator, operator list, version update, settings,
 * merchant, bot texts. It fills out as it goes and stops at the first read without rows, so a
 * failed login can leave out partly filled.
 */
#include "shell/uLogin.h"

#include "shell/BackgroundQuery.h"
#include "data/SqlGateway.h"
#include "data/uFunctions.h"
#include "data/uJson.h"
#include "data/uMD5.h"

#include <stdexcept>

#ifndef BRIVENTO_VERSION_MAJOR
#error "BRIVENTO_VERSION_MAJOR/MINOR/PATCH/TWEAK come from the build"
#endif

QString SqlLoginOperador(const QString& user, const QString& passwordHash, int merchantId) {
    return QStringLiteral("SELECT * FROM mt_operator WHERE BINARY user = ") + Quoted(user) +
           QStringLiteral(" ") + QStringLiteral("AND BINARY password = ") + Quoted(passwordHash) +
           QStringLiteral(" ") + QStringLiteral("AND merchant_id = ") + QString::number(merchantId);
}

QString SqlOperadores(int merchantId) {
    return QStringLiteral("SELECT * FROM mt_operator WHERE merchant_id = ") + QString::number(merchantId);
}

QString SqlAtualizaVersao(const QString& versao, int merchantId) {
    return QStringLiteral("UPDATE mt_settings SET version = ") + Quoted(versao) + QStringLiteral(" ") +
           QStringLiteral("WHERE merchant_id = ") + QString::number(merchantId);
}

QString SqlSettings(int merchantId) {
    return QStringLiteral("SELECT * FROM mt_settings WHERE merchant_id = ") + QString::number(merchantId);
}

QString SqlMerchant(int merchantId) {
    return QStringLiteral("SELECT * FROM mt_merchant WHERE id = ") + QString::number(merchantId);
}

QString SqlTextosLoja(int merchantId) {
    return QStringLiteral("SELECT * FROM mt_bot_message_default WHERE merchant_id = ") + QString::number(merchantId);
}

std::optional<int> LeCodigoEstabelecimento(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // A sign counts only in first place with something after it: "-5" gives -5, while "-"
        // alone and "5-" give nothing.
        const bool sign = i == 0 && (c == u'+' || c == u'-') && t.size() > 1;
        if (!sign && !(c >= u'0' && c <= u'9'))
            return std::nullopt;
    }
    bool ok = false;
    // The text is an optional sign and digits by now, so ok turns false only on overflow:
    // "2147483648" gives nothing, "007" gives 7.
    const int value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString Versao(int major, int minor, int release, int build) {
    const QString full = QString::asprintf("%d.%d.%d.%d", major, minor, release, build);
    // Drops the last dot and a one-digit build, so build must stay within 0 to 9.
    return full.left(full.size() - 2);
}

QString VersaoPrograma() {
    return Versao(BRIVENTO_VERSION_MAJOR, BRIVENTO_VERSION_MINOR, BRIVENTO_VERSION_PATCH,
                  BRIVENTO_VERSION_TWEAK);
}

int GapTiles(int windowWidth) {
    const int d = windowWidth - 870;
    // Division truncates toward zero, so the negative branch rounds the size up to get a floor: d
    // = -4 gives q = -1, r = 4.
    int q = d >= 0 ? d / 8 : -((-d + 7) / 8); // floor(d / 8)
    const int r = d - 8 * q;                  // 0..7
    // Past half, or at half with q odd, goes up: width 882 has d = 12, q = 1, r = 4 and gives 2;
    // width 866 goes from -1 to 0.
    if (r > 4 || (r == 4 && (q % 2 != 0)))
        ++q;
    return q;
}

std::vector<int> PosicoesTiles(int windowWidth, const std::vector<int>& tileWidths) {
    const int gap = GapTiles(windowWidth);
    std::vector<int> lefts;
    lefts.reserve(tileWidths.size());
    int left = 20;
    for (size_t i = 0; i < tileWidths.size(); ++i) {
        if (i > 0)
            left = lefts.back() + tileWidths[i - 1] + gap + 1;
        lefts.push_back(left);
    }
    return lefts;
}

SqlReply ExecutaLogin(QueryWorker& w, const QString& merchantText, const QString& user,
                      const QString& password, const QString& versao, ResultadoLogin& out) {
    // 1. The merchant code.
    const std::optional<int> code = LeCodigoEstabelecimento(merchantText);
    if (!code)
        return SqlReply::Error(QStringLiteral("Código do estabelecimento inválido"));
    const int M = *code;
    out.versao = versao;

    // 2. The operator with this user name and password.
    SqlReply reply = w.InjectSQL(SqlLoginOperador(user, MD5Hex(password), M));
    // No rows covers both an error and an empty result; returning the reply itself lets the caller
    // tell them apart.
    if (!reply.hasRows())
        return reply;

    // 3. Its id, from the first row.
    out.FOperatorID = JsonInt(reply.rows().row(0), "id", 0);

    // 4. Every operator of the merchant.
    reply = w.InjectSQL(SqlOperadores(M));
    if (!reply.hasRows())
        return reply;
    w.Load(w.tables().mt_operator, reply);

    // 5. The version this desk runs, for the merchant's settings.
    w.InjectSQL(SqlAtualizaVersao(versao, M));

    // 6. Settings, merchant record, texts.
    reply = w.InjectSQL(SqlSettings(M));
    if (!reply.hasRows())
        return reply;
    w.Load(w.tables().mt_settings, reply);
    out.ajustes = ShopSettingsFromRow(reply.rows()[0]);
    out.settings = reply;

    reply = w.InjectSQL(SqlMerchant(M));
    if (!reply.hasRows())
        return reply;
    w.Load(w.tables().mt_merchant, reply);
    {
        const JsonRows merchant = reply.rows();
        out.horario = ShopHoursFrom(JsonText(merchant[0], "opening_schedule"), JsonText(merchant[0], "time_zone"));
    }
    out.merchant = reply;
    // Set before the texts are read, so the caller fills its session even when the texts then
    // fail.
    out.FMerchantID = M;

    const SqlReply textos = w.InjectSQL(SqlTextosLoja(M));
    // Made an error, as a reply of kind none would be shown as invalid credentials.
    if (!textos.hasRows())
        return SqlReply::Error(QStringLiteral("Textos do bot não encontrados"));
    out.avisos = StatusNoticesFromRow(textos.rows()[0]);
    out.textos = textos;
    return reply;
}
