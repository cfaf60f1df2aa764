#pragma once
// The SQL texts of the ordering bot, one function per text. merchantId is M; texts typed by the
// customer and chat ids enter through Quoted(); values the data server sent (ids, amounts) are
// written as the server sent them; amounts the bot computes are SqlNumber texts.

#include <QString>
#include <QStringList>

#include <vector>

namespace BotSql {

// --- Conversation record, templates and login data ---
QString Interacao(const QString& chatId, int merchantId);
// handledIds: the chat's last answered message ids (HandledIdsWith), stored with the stage.
QString AtualizaInteracao(const QString& timestamp, const QString& stage, const QString& messageT,
                          const QString& chatId, int merchantId, const QString& handledIds);
QString InsereInteracao(const QString& messageT, int merchantId, const QString& chatId,
                        const QString& timestamp, const QString& stage, const QString& handledIds);
QString NomeClienteSaudacao(const QString& phone, int merchantId);
QString Templates(int merchantId);
QString Settings(int merchantId);
QString Merchant(int merchantId);

// --- Temporary order ---
// "SELECT id FROM mt_bot_order_temp WHERE number_whatsapp LIKE ... AND merchant_id = M"
QString PedidoTemp(const QString& chatId, int merchantId);
// "SELECT id FROM mt_bot_order_temp WHERE merchant_id = M AND number_whatsapp LIKE ..."
QString IdPedidoTemp(int merchantId, const QString& chatId);
QString IdTotalPedidoTemp(int merchantId, const QString& chatId);
QString ApagaPedidoTemp(const QString& orderId);
QString ApagaCarrinhoTemp(const QString& orderId);

// --- First menu and catalogue ---
QString PagamentosMenuInicial(int merchantId);
QString Categorias(int merchantId, bool listaPorId);
QString ProdutosCategoria(int merchantId, bool bloqueiaEstoque, bool listaPorId, const QString& escolha);
QString GravaCategoria(const QString& categoryId, const QString& escolha, const QString& chatId,
                       int merchantId);
// The category being browsed: "... WHERE number_whatsapp = ..." (product list) and
// "... WHERE number_whatsapp LIKE ..." (back from the quantity).
QString CategoriaAtual(const QString& chatId, int merchantId, bool listaPorId);
QString CategoriaAtualLike(const QString& chatId, int merchantId, bool listaPorId);
QString ProdutoEscolhido(const QString& chatId, int merchantId, bool listaPorId, bool bloqueiaEstoque,
                         const QString& escolha);
QString GravaProduto(const QString& productId, const QString& escolha, const QString& chatId, int merchantId);

// --- Quantity and cart ---
QString NomeProdutoSelecionado(int merchantId, const QString& chatId);
QString ProdutoEPedido(int merchantId, const QString& chatId);
// The temporary order carries the key of the order it becomes (NewOrderKey), made now.
QString InserePedidoTemp(const QString& chatId, int merchantId, const QString& timestamp,
                         const QString& orderKey);
QString InsereCarrinhoTemp(const QString& orderId, const QString& productName, const QString& typeUnit,
                           const QString& qty, const QString& productId, const QString& productValue,
                           const QString& total);
QString AtualizaTotaisTemp(const QString& subtotal, const QString& total, const QString& orderId);
QString LinhasCarrinhoFinaliza(const QString& chatId, int merchantId);
QString LinhasCarrinho(const QString& chatId, int merchantId);
QString LinhaCarrinhoRemover(const QString& lineId);
QString ApagaLinhaCarrinho(const QString& lineId);
QString MostraCarrinho(const QString& chatId, int merchantId);

// --- Customer, delivery type and address ---
QString NomeClientePorTelefone(int merchantId, const QString& phone);
QString GravaNomeCliente(const QString& name, int merchantId, const QString& chatId);
QString Servicos(int merchantId);
QString GravaTipoSaida(const QString& typeOut, const QString& orderId);
// Pick-up or eating on the premises: no delivery fee, total back to the subtotal.
QString LimpaTaxaEntrega(const QString& orderId);
QString EnderecosCliente(int merchantId, const QString& chatId, const QString& phone);
QString GravaEnderecoEscolhido(const QString& address, const QString& districtId, int merchantId,
                               const QString& chatId);
QString GravaEnderecoPedidoTemp(const QString& addressId, const QString& fee, const QString& total,
                                const QString& orderId);
QString Bairros(int merchantId, bool listaPorId);
QString BairroEscolhido(int merchantId, const QString& chatId, bool listaPorId, const QString& mensagem);
QString GravaBairro(const QString& districtId, int merchantId, const QString& chatId);
QString GravaBairroPedidoTemp(const QString& fee, const QString& total, const QString& orderId);
QString GravaEnderecoDigitado(const QString& address, int merchantId, const QString& chatId);

// --- Payment, change and notes ---
QString PagamentosLista(const QString& chatId, int merchantId, bool listaPorId);
QString PagamentoEscolhido(int merchantId, bool listaPorId, const QString& mensagem);
QString GravaPagamentoDinheiro(const QString& paymentId, int merchantId, const QString& chatId);
QString GravaPagamento(const QString& paymentId, const QString& total, const QString& orderId);
QString GravaTroco(const QString& paidOut, const QString& change, const QString& orderId);
QString GravaObservacao(const QString& note, int merchantId, const QString& chatId);
// The Pix mark ("s": paid by Pix) of the shop's payment method paymentId.
QString PagamentoPix(int merchantId, int paymentId);

// --- Summary and confirmation ---
QString ResumoPedido(int merchantId, const QString& chatId);
QString ConfirmacaoPedido(int merchantId, const QString& chatId);

} // namespace BotSql
