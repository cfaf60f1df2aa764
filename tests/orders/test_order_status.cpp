// The order statuses' notices without a display: the template of each status, the placeholders
// filled in one pass, and when no notice is sent.

#include "data/uJson.h"
#include "orders/OrderStatus.h"

#include <gtest/gtest.h>

namespace {

// The templates differ on purpose: one has no placeholder, one has three different ones, and the
// delivered one repeats the operator's message.
StatusNotices Modelos() {
    StatusNotices t;
    t.emPreparo = QStringLiteral("Preparo[mensagem_operador]");
    t.pronto = QStringLiteral("Pronto!");
    t.saiuParaEntrega = QStringLiteral("Pedido [numero_pedido] de [nome_cliente] saiu[mensagem_operador]");
    t.entregue = QStringLiteral("Entregue[mensagem_operador][mensagem_operador]");
    t.cancelado = QStringLiteral("Cancelado[mensagem_operador]");
    return t;
}

// operatorMessage is left empty, so [mensagem_operador] disappears from the text unless a test
// sets it.
StatusNoticeFields Mudanca(const QString& status, const QString& fone = QStringLiteral("11987654321")) {
    StatusNoticeFields m;
    m.orderId = 77;
    m.status = status;
    m.phone = fone;
    m.customerName = QStringLiteral("Ana");
    m.operatorName = QStringLiteral("Caixa");
    return m;
}

TEST(Aviso, TemplateByStatusWithThePlaceholdersFilled) {
    const StatusNotices t = Modelos();
    struct Caso {
        QString status;
        QString texto;
    };
    const Caso casos[] = {
        {kStatusEmPreparo, "Preparo"},
        {kStatusPronto, "Pronto!"}, // no placeholder: sent unchanged
        {kStatusSaiuParaEntrega, "Pedido 77 de Ana saiu"},
        {kStatusEntregue, "Entregue"},
        {kStatusCancelado, "Cancelado"},
        {kStatusCanceladoPeloCliente, "Cancelado"}, // any other status takes the cancellation's
    };
    for (const Caso& c : casos) {
        const auto aviso = StatusChangeNotice(Mudanca(c.status), t, true, true);
        // Stops here when there is no notice, because the lines below read through it.
        ASSERT_TRUE(aviso) << c.status.toStdString();
        EXPECT_EQ(aviso->text, c.texto) << c.status.toStdString();
        // The chat id is 55, the phone's digits with the area code, then @c.us.
        EXPECT_EQ(aviso->chatId, "5511987654321@c.us");
    }
}

TEST(Aviso, TheOperatorsMessageGoesWhereverThePlaceholderStands) {
    StatusNoticeFields m = Mudanca(kStatusEntregue);
    // The message contains a placeholder's name itself. It must not be filled in with "Ana",
    // because only the template's placeholders are replaced.
    m.operatorMessage = QStringLiteral("Obrigado, [nome_cliente]!");
    const auto aviso = StatusChangeNotice(m, Modelos(), true, true);
    ASSERT_TRUE(aviso);
    // Twice, with the operator's own text kept as typed.
    const QString parte = QStringLiteral("\\n\\n*Caixa diz:*\\nObrigado, [nome_cliente]!");
    // The heading with the operator's name comes along with each copy of the message. The \\n in
    // the expected text is a backslash followed by the letter n, not a line break.
    EXPECT_EQ(aviso->text, "Entregue" + parte + parte);
}

TEST(Aviso, NothingIsSentWhenNotAskedNotConnectedOrWithoutAUsablePhone) {
    const StatusNotices t = Modelos();
    // Each of the two flags is enough on its own to stop the notice, even with a usable phone.
    EXPECT_FALSE(StatusChangeNotice(Mudanca(kStatusPronto), t, false, true));
    EXPECT_FALSE(StatusChangeNotice(Mudanca(kStatusPronto), t, true, false));
    // No digits at all, or too few: "1198765" has seven and is refused, while the ten of the
    // landline below are accepted.
    for (const char* fone : {"", "S/T", "1", "11", "1198765"})
        EXPECT_FALSE(StatusChangeNotice(Mudanca(kStatusPronto, QString::fromLatin1(fone)), t, true, true))
            << fone;
    // A landline with its area code is a chat id too.
    EXPECT_TRUE(StatusChangeNotice(Mudanca(kStatusPronto, QStringLiteral("1133334444")), t, true, true));
}

TEST(Aviso, PlaceholdersAreReplacedInOnePass) {
    // The value of [a] is itself the name of the other placeholder. Replacing one key after
    // another could turn [a] into B, depending on the hash's order, which is not fixed.
    const QHash<QString, QString> v{{QStringLiteral("[a]"), QStringLiteral("[b]")},
                                    {QStringLiteral("[b]"), QStringLiteral("B")}};
    EXPECT_EQ(FillTemplate(QStringLiteral("x[a]y[b]z"), v), "x[b]yBz");
    // An unknown name and a bracket that is never closed both stay as typed.
    EXPECT_EQ(FillTemplate(QStringLiteral("[c] [a"), v), "[c] [a");
    // The outer bracket does not hide the inner [a]. The result then contains [b], which is not
    // replaced again.
    EXPECT_EQ(FillTemplate(QStringLiteral("[[a]]"), v), "[[b]]");
    EXPECT_EQ(FillTemplate(QString(), v), "");
}

TEST(Aviso, TheFiveTemplatesAreReadFromTheShopsTextsRow) {
    // Each template has its own column. The extra msg_apresentacao stands for the row's other
    // texts, which must not end up in a template.
    const JsonRows rows = ParseRows(QStringLiteral(
        R"([{"msg_status_em_preparo":"a","msg_status_pronto":"b","msg_status_saiu_entrega":"c",)"
        R"("msg_status_entregue":"d","msg_status_cancelado":"e","msg_apresentacao":"x"}])"));
    const StatusNotices n = StatusNoticesFromRow(rows[0]);
    EXPECT_EQ(StatusNoticeTemplate(n, kStatusEmPreparo), "a");
    EXPECT_EQ(StatusNoticeTemplate(n, kStatusPronto), "b");
    EXPECT_EQ(StatusNoticeTemplate(n, kStatusSaiuParaEntrega), "c");
    EXPECT_EQ(StatusNoticeTemplate(n, kStatusEntregue), "d");
    EXPECT_EQ(StatusNoticeTemplate(n, kStatusCancelado), "e");
    // A status without a template of its own still gets a text, the cancellation's, rather than an
    // empty one.
    EXPECT_EQ(StatusNoticeTemplate(n, kStatusPendente), "e");
}

} // namespace
