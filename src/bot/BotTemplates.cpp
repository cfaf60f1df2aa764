/*
 * Fills a BotTemplates from the shop's row of message texts. CarregaTemplates asks for the row
 * through LinhasDaLoja, hands the first row to TemplatesDaLinha and turns a standard exception
 * from either into false. The two helpers let errors through, so code that calls them directly
 * must catch them itself. The divider and the back line come from functions here, not from the
 * row.
 */
#include "bot/BotTemplates.h"

#include "bot/BotSql.h"
#include "data/SqlGateway.h"
#include "data/uJson.h"

QString MsgDivisorPadrao() {
    return QStringLiteral("==============================");
}

QString MsgVoltarPadrao() {
    return QStringLiteral("*[V]* Voltar");
}

JsonRows LinhasDaLoja(const SqlGateway& gateway, const QString& sql) {
    // orThrow comes before rows, so an error reply ends here and is not read as data.
    return gateway.InjectSQL(sql).orThrow().rows();
}

void TemplatesDaLinha(const JsonRow& row, BotTemplates& out) {
    // Pairs each text field with its column through a pointer to member, so one loop can read them
    // all. A new template needs its field in BotTemplates and a line here.
    const struct {
            QString BotTemplates::*field;
            const char* column;
        } columns[] = {
            {&BotTemplates::FMsgApresentacao, "msg_apresentacao"},
            {&BotTemplates::FMsgMenuInicial, "msg_menu_inicial"},
            {&BotTemplates::FMensagemFinal, "msg_final"},
            {&BotTemplates::FMsgProdAdd, "msg_produto_add"},
            {&BotTemplates::FMsgMenuPosCompra, "msg_menu_pos_compra"},
            {&BotTemplates::FMsgSolicitaNomeCliente, "msg_solicita_nome_cliente"},
            {&BotTemplates::FMsgConfirmaNomeCliente, "msg_confirma_nome_cliente"},
            {&BotTemplates::MsgMenuTipoRetirada, "msg_menu_tipo_retirada"},
            {&BotTemplates::MsgMenuBairro, "msg_menu_bairro"},
            {&BotTemplates::MsgMenuConfirmaEndereco, "msg_menu_confirma_endereco"},
            {&BotTemplates::MsgMenuCadastroEndereco, "msg_menu_cadastro_endereco"},
            {&BotTemplates::FMsgMenuPagamento, "msg_menu_pagamento"},
            {&BotTemplates::FMsgMenuConfirmaTroco, "msg_menu_confirma_troco"},
            {&BotTemplates::FMsgMenuCadastraTroco, "msg_menu_cadastra_troco"},
            {&BotTemplates::FMsgMenuObservacao, "msg_menu_observacao"},
            {&BotTemplates::FMsgMenuConfirmaPedido, "msg_menu_confirma_pedido"},
            {&BotTemplates::FMsgMenuCategoria, "msg_menu_categoria"},
            {&BotTemplates::FMsgMenuProduto, "msg_menu_produto"},
            {&BotTemplates::FMsgMenuQuantidade, "msg_menu_quantidade"},
            {&BotTemplates::FMsgPedidoConfirmado, "msg_pedido_confirmado"},
            {&BotTemplates::FMsgPedidoCancelado, "msg_pedido_cancelado"},
            {&BotTemplates::FMsgFalarAtendente, "msg_falar_atendente"},
            {&BotTemplates::FCardapioDiario, "cardapio_diario"},
            {&BotTemplates::FMsgFormaPagamento, "msg_forma_pagamento"},
            {&BotTemplates::FMsgForaHorario, "msg_fora_horario"},
            {&BotTemplates::FMsgPagamentoPix, "msg_pagamento_pix"},
        };
    for (const auto& c : columns)
        out.*(c.field) = JsonText(row, c.column);
    // Set on each load, so an out that was used before gets the fixed texts back too.
    out.FMsgDivisor = MsgDivisorPadrao();
    out.FMsgVoltar = MsgVoltarPadrao();
}

bool CarregaTemplates(const SqlGateway& gateway, int merchantId, BotTemplates& out) {
    try {
        const JsonRows rows = LinhasDaLoja(gateway, BotSql::Templates(merchantId));
        // A shop without a row is a failure, not a set of empty texts; out is left untouched in
        // this case.
        if (rows.count() == 0)
            return false;
        TemplatesDaLinha(rows[0], out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
