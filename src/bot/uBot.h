#pragma once
// The WhatsApp ordering bot: the intake of one message, the dispatcher AutoResposta and the stage
// handlers, from the first menu to the confirmed order. No widgets: it talks to the data server
// through SqlGateway, to WhatsApp through Messenger, and reads settings, merchant and templates
// through a snapshot taken once per message.

#include "bot/BotSnapshot.h"
#include "data/SqlReply.h"
#include "data/uFormat.h"
#include "orders/Money.h"
#include "orders/OrderSql.h"
#include "whatsapp/Messenger.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

class SqlGateway;

// The key a message is remembered by among a chat's answered messages: WhatsApp's id, or the
// timestamp text when the id is unknown (blanks, the list's separator, become "_").
QString MessageKey(const IncomingMessage& message);
// The stored list of a chat's answered message keys (blank-separated, newest last).
bool HandledIdsContain(const QString& handledIds, const QString& key);
// The list with key added last, keeping the newest kHandledIdsKept.
inline constexpr int kHandledIdsKept = 40;
QString HandledIdsWith(const QString& handledIds, const QString& key);

// One engine answers one message at a time: call it from one thread (BotRunner's) only.
class TBotEngine {
public:
    TBotEngine(const SqlGateway& gateway, Messenger& messenger, const BotSnapshotHolder& snapshots);

    // The clock giving the timestamp text (default: the local clock now).
    void setClock(std::function<QString()> clock);
    // The pause between the greeting and the first menu (default 2000 ms; tests use 0): a timed
    // send, the messenger holds the chat's next texts while the bot goes on.
    void setGreetingPause(std::chrono::milliseconds pause);

    // Intake of one message: groups and the shop's own messages are skipped; with bot_power "s"
    // the chat is marked read and the message answered, otherwise it is left unread for the
    // staff. Never throws.
    void RecebeMensagem(const IncomingMessage& message);

    // Answers one message of a chat; AMessageT is the message timestamp text, AMessageKey the
    // message's id (MessageKey; empty: the timestamp text). A message whose key is among the chat's
    // last answered ones (handled_ids) is not answered again. Never throws: any failure ends the
    // handling silently and nothing is stored for the message.
    void AutoResposta(const QString& AChatID, const QString& AMessageBody, const QString& AMessageT,
                      const QString& AMessageKey = QString());

    // Stage names.
    static const QString kMenuInicial, kMenuCategoria, kMenuProduto, kQuantidade, kMenuPosCompra,
        kMenuVisualizaCarrinho, kCadastraNomeCliente, kMenuTipoRetirada, kMenuConfirmaEndereco, kMenuBairro,
        kCadastraEnderecoCliente, kMenuPagamento, kMenuCadastraTroco, kMenuObservacao, kMenuConfirmaPedido,
        kNeutro;

private:
    // Stage handlers: (chat id, message) -> next stage. An empty message enters the stage.
    QString ExecutaMenuInicial(const QString& AChatID, const QString& Mensagem);
    QString ExecutaCategoria(const QString& AChatID, const QString& Mensagem);
    QString ExecutaProduto(const QString& AChatID, const QString& Mensagem);
    QString ExecutaQuantidade(const QString& AChatID, const QString& Mensagem);
    QString ExecutaMenuPosCompra(const QString& AChatID, const QString& Mensagem);
    QString ExecutaVisualizaCarrinho(const QString& AChatID, const QString& Mensagem);
    QString ExecutaCadastroNomeCliente(const QString& AChatID, const QString& Mensagem);
    QString ExecutaMenuTipoRetirada(const QString& AChatID, const QString& Mensagem);
    QString ExecutaMenuConfirmaEndereco(const QString& AChatID, const QString& Mensagem);
    QString ExecutaMenuBairro(const QString& AChatID, const QString& Mensagem);
    QString ExecutaMenuCadastroEndereco(const QString& AChatID, const QString& Mensagem);
    QString ExecutaMenuPagamento(const QString& AChatID, const QString& Mensagem);
    QString ExecutaMenuCadastraTroco(const QString& AChatID, const QString& Mensagem);
    QString ExecutaMenuObservacao(const QString& AChatID, const QString& Mensagem);
    QString ExecutaMenuConfirmaPedido(const QString& AChatID, const QString& Mensagem);

    QString ChamaEstagio(const QString& stage, const QString& AChatID, const QString& Mensagem);
    void Saudacao(const QString& AChatID);
    // The shop is closed when the message was written (bot_out_of_hours "s" and a schedule set).
    bool ForaDoHorario(const QDateTime& instant) const;
    // FMsgForaHorario with the schedule and the next opening.
    void AvisaFechado(const QString& AChatID, const QDateTime& instant);
    void Cancela(const QString& AChatID);
    void MostraCarrinho(const QString& AChatID, const QString& prefixo);
    void EnviaResumoPedido(const QString& AChatID);
    // Stores the order; returns the next stage ("neutro", or where a refusal sends the customer back).
    QString ConfirmaPedido(const QString& AChatID);
    // The confirmation refused because the shop took something of the order off its lists: the
    // customer is told what and goes back to the cart (a product), the districts or the payments.
    QString Recusado(const QString& AChatID, const NotOffered& what);
    void CancelaPedido(const QString& AChatID);
    // After a confirmed order paid by a method marked Pix, when the shop takes Pix: the order's
    // "Pix copia e cola" code alone in one message (so it can be copied), then the shop's Pix text
    // when it has one. The order is stored by then: a failure here sends nothing more and never
    // undoes the confirmation.
    void EnviaPix(const QString& AChatID, int orderId, Money total, int paymentId);
    QString Finaliza(const QString& AChatID);
    QString SolicitaNome(const QString& AChatID);

    SqlReply Sql(const QString& sql) const; // InjectSQL; an error reply throws GatewayError
    void Envia(const QString& AChatID, const QString& text);
    QString Preenche(QString text) const; // "[div]" and "[voltar]"
    bool ListaPorId() const;              // bot_list_command is "s"

    const SqlGateway& m_gateway;
    Messenger& m_messenger;
    const BotSnapshotHolder& m_snapshots;
    std::function<QString()> m_clock;
    std::chrono::milliseconds m_greetingPause{2000};

    // Valid during one AutoResposta.
    BotSnapshotPtr m_snap;
    QString m_timestamp;
};
