#pragma once
// The bot's message texts: one per column of the shop's row of mt_bot_message_default, with
// square-bracket placeholders that the sending stage replaces, plus the two fixed texts. (The
// status notices of the same row are the order core's: StatusNotices, orders/OrderStatus.h.)

#include "data/uJson.h"

#include <QString>

class SqlGateway;

struct BotTemplates {
    QString FMsgApresentacao;        // msg_apresentacao
    QString FMsgMenuInicial;         // msg_menu_inicial
    QString FMensagemFinal;          // msg_final
    QString FMsgProdAdd;             // msg_produto_add
    QString FMsgMenuPosCompra;       // msg_menu_pos_compra
    QString FMsgSolicitaNomeCliente; // msg_solicita_nome_cliente
    QString FMsgConfirmaNomeCliente; // msg_confirma_nome_cliente
    QString MsgMenuTipoRetirada;     // msg_menu_tipo_retirada
    QString MsgMenuBairro;           // msg_menu_bairro
    QString MsgMenuConfirmaEndereco; // msg_menu_confirma_endereco
    QString MsgMenuCadastroEndereco; // msg_menu_cadastro_endereco
    QString FMsgMenuPagamento;       // msg_menu_pagamento
    QString FMsgMenuConfirmaTroco;   // msg_menu_confirma_troco
    QString FMsgMenuCadastraTroco;   // msg_menu_cadastra_troco
    QString FMsgMenuObservacao;      // msg_menu_observacao
    QString FMsgMenuConfirmaPedido;  // msg_menu_confirma_pedido
    QString FMsgMenuCategoria;       // msg_menu_categoria
    QString FMsgMenuProduto;         // msg_menu_produto
    QString FMsgMenuQuantidade;      // msg_menu_quantidade
    QString FMsgPedidoConfirmado;    // msg_pedido_confirmado
    QString FMsgPedidoCancelado;     // msg_pedido_cancelado
    QString FMsgFalarAtendente;      // msg_falar_atendente
    QString FCardapioDiario;         // cardapio_diario
    QString FMsgFormaPagamento;      // msg_forma_pagamento
    // Sent instead of the menus while the shop is closed (bot_out_of_hours "s"): "[horarios]",
    // "[proxima_abertura]", "[nome_estabelecimento]".
    QString FMsgForaHorario; // msg_fora_horario
    // Sent after the "Pix copia e cola" code of an order paid by Pix, with "[total]" and
    // "[numero_pedido]" filled; empty: nothing is sent after the code.
    QString FMsgPagamentoPix; // msg_pagamento_pix

    // Fixed texts: "[div]" and "[voltar]" become these.
    QString FMsgDivisor = QStringLiteral("==============================");
    QString FMsgVoltar = QStringLiteral("*[V]* Voltar");
};

// The divider line (30 "=") and the back line.
QString MsgDivisorPadrao();
QString MsgVoltarPadrao();

// Reads the shop's templates ("SELECT * FROM mt_bot_message_default WHERE merchant_id = M") into
// out. True when read; false on any failure (data server error or unreachable, no row, a value
// that cannot be read), leaving what was read so far in out. Never throws.
bool CarregaTemplates(const SqlGateway& gateway, int merchantId, BotTemplates& out);

// The templates of one row of mt_bot_message_default. Throws what the JSON reader throws.
void TemplatesDaLinha(const JsonRow& row, BotTemplates& out);
// The rows of the shop's reply to sql; rows with count() 0 when the reply holds no rows. An error
// reply throws GatewayError; a reply that is not rows throws what the JSON reader throws.
JsonRows LinhasDaLoja(const SqlGateway& gateway, const QString& sql);
