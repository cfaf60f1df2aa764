// An order paid by Pix through the bot: after the confirmation the customer gets the order's "Pix
// copia e cola" code alone in one message, read back here field by field as a bank app reads it,
// then the shop's Pix text when it has one; nothing for a shop without a Pix key or a method that
// is not marked Pix; and a failure after the order is stored never undoes the confirmation.

#include "BotConversa.h"
#include "BrCodeReader.h"

namespace {

const QString kChave = QStringLiteral("maria.pix@exemplo.com.br");

struct PixCaso {
    const char* name;
    const char* chave;        // the shop's Pix key (e-mail), "" for none
    const char* opcao;        // the payment option chosen: "5" Pix, "3" card
    const char* texto;        // the shop's Pix text
    bool codigo;              // the code is sent
    const char* textoEnviado; // the text sent after it, nullptr for none
};

const PixCaso kCasos[] = {
    {"pix_with_the_shops_text", "Maria.Pix@Exemplo.com.br", "5",
     "Pague [total] do pedido [numero_pedido] com o código acima.\\n[div]", true,
     "Pague R$12,00 do pedido ID com o código acima.\n=============================="},
    {"pix_without_a_text", "maria.pix@exemplo.com.br", "5", "", true, nullptr},
    {"pix_with_a_blank_text", "maria.pix@exemplo.com.br", "5", "  ", true, nullptr},
    {"card_is_not_pix", "maria.pix@exemplo.com.br", "3", "Pague com Pix", false, nullptr},
    {"shop_without_a_key", "", "5", "Pague com Pix", false, nullptr},
};

void PrintTo(const PixCaso& c, std::ostream* os) {
    *os << c.name;
}

class PixLoja : public ConversaTest {
protected:
    void SetUp() override { CriaLoja({.porId = true}); }

    // The shop marks its method 5 "Pix" as paid by Pix and sets its key (none when chave is ""),
    // then the bot takes the new settings.
    void ConfiguraPix(const QString& chave, const QString& texto) {
        Exec("UPDATE mt_payment SET active = 'Sim', pix = 's' WHERE id = 5");
        Exec("UPDATE mt_settings SET pix_key_type = " + QString(chave.isEmpty() ? "''" : "'email'") +
             ", pix_key = '" + chave +
             "', pix_name = 'Lanchonete Teste São José', pix_city = 'São Paulo' "
             "WHERE merchant_id = " +
             Mq());
        Exec("UPDATE mt_bot_message_default SET msg_pagamento_pix = '" + texto +
             "' WHERE merchant_id = " + Mq());
        auto snapshot = std::make_shared<BotSnapshot>();
        ASSERT_TRUE(CarregaDadosBot(*m_db, m_merchant, *snapshot));
        m_fotos.set(snapshot);
    }

    // Maria orders two juices (R$12,00) for pick-up, pays with option, no note; the texts the bot
    // sends for her "1" (confirm).
    QStringList PedeEConfirma(const QString& opcao) {
        Roteiro(
            kMaria,
            {
                {"oi", {Saudacao("Maria"), kMenu}},
                {"1", {MenuCategorias({"*[10]* Lanches", "*[20]* Bebidas", "*[40]* Porções"})}},
                {"20",
                 {MenuProdutos("Bebidas", {"*[201]* Vinho do Porto (R$1.234,50)", "*[202]* Suco (R$6,00)"})}},
                {"202", {PerguntaQuantidade("Suco")}},
                {"2", {ProdutoAdicionado()}},
                {"F",
                 {TipoRetirada(
                     {"*[1]* Entregar no endereço", "*[2]* Retirar no balcão", "*[3]* Consumir no local"})}},
                {"2", {Pagamentos("R$12,00", {"*[1]* Dinheiro", "*[3]* Cartão", "*[5]* Pix"})}},
                {opcao, {kObs}},
            });
        const QStringList resumo = Diz(kMaria, "N");
        EXPECT_EQ(resumo.size(), 1);
        return Diz(kMaria, "1");
    }
};

class PixNoBot : public PixLoja, public testing::WithParamInterface<PixCaso> {};

TEST_P(PixNoBot, ConfirmationIsFollowedByTheCodeAloneThenTheShopsText) {
    const PixCaso& c = GetParam();
    ConfiguraPix(QString::fromUtf8(c.chave), QString::fromUtf8(c.texto));
    const QStringList enviados = PedeEConfirma(QString::fromUtf8(c.opcao));
    ASSERT_FALSE(enviados.isEmpty());
    EXPECT_EQ(enviados[0], kConfirmado);
    EXPECT_EQ(Estagio(kMaria), "neutro");
    const QString pedido = Valor("SELECT id AS v FROM mt_order WHERE merchant_id = " + Mq());
    ASSERT_NE(pedido, "<nenhuma linha>");

    if (!c.codigo) {
        EXPECT_EQ(enviados, QStringList{kConfirmado});
        return;
    }
    ASSERT_EQ(enviados.size(), c.textoEnviado ? 3 : 2) << enviados.join(" | ").toStdString();
    const BrCode code = ReadBrCode(enviados[1]);
    ASSERT_EQ(code.error, "") << enviados[1].toStdString();
    EXPECT_EQ(code.crcGiven, code.crcComputed);
    EXPECT_EQ(code.fields.at("00"), "01");
    EXPECT_EQ(code.account.at("00"), "br.gov.bcb.pix");
    EXPECT_EQ(code.account.at("01"), kChave.toStdString());
    EXPECT_EQ(code.fields.at("52"), "0000");
    EXPECT_EQ(code.fields.at("53"), "986");
    EXPECT_EQ(code.fields.at("54"), "12.00");
    EXPECT_EQ(code.fields.at("58"), "BR");
    EXPECT_EQ(code.fields.at("59"), "Lanchonete Teste Sao Jose");
    EXPECT_EQ(code.fields.at("60"), "Sao Paulo");
    EXPECT_EQ(code.additional.at("05"), pedido.toStdString()); // the stored order's number
    if (c.textoEnviado) {
        EXPECT_EQ(enviados[2], QString::fromUtf8(c.textoEnviado).replace("ID", pedido));
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, PixNoBot, testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.name); });

// The data server fails when the bot asks whether the method is Pix, after the order was stored:
// the order stays, the customer has the confirmation, the conversation is over.
TEST_F(PixLoja, AFailureAfterTheOrderIsStoredUndoesNothing) {
    ConfiguraPix(kChave, QStringLiteral("Pague com Pix"));
    m_gw->falhaQuando = [](const QString& sql) { return sql.startsWith("SELECT pix FROM mt_payment"); };
    EXPECT_EQ(PedeEConfirma(QStringLiteral("5")), QStringList{kConfirmado});
    EXPECT_EQ(Estagio(kMaria), "neutro");
    EXPECT_EQ(Conta("SELECT id FROM mt_order WHERE merchant_id = " + Mq()), 1);
}

} // namespace
