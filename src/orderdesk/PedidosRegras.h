#pragma once
// The orders panel's rules without widgets: the refresh countdown, the status colours, the order
// statuses and the notice sent to the customer when a status changes.

#include "bot/BotTemplates.h"
#include "orders/OrderStatus.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// ---- order statuses (the order core's, orders/OrderStatus.h) ----

inline const QString& kPendente = kStatusPendente;
inline const QString& kEmPreparo = kStatusEmPreparo;
inline const QString& kPronto = kStatusPronto;
inline const QString& kSaiuEntrega = kStatusSaiuParaEntrega;
inline const QString& kEntregue = kStatusEntregue;
inline const QString& kCancelado = kStatusCancelado;
inline const QString& kCanceladoCliente = kStatusCanceladoPeloCliente;
// The seven statuses in their order.
QStringList StatusPedido();

// The panel grid's font colour of a status, chosen on the upper-cased text: "PENDENTE" grey,
// "EM PREPARO" ochre, "PRONTO" green, "SAIU PARA ENTREGA" blue, "ENTREGUE" dark green, anything
// containing "CANCELADO" red; an invalid colour (the grid's own) for anything else.
QColor CorStatusGrade(const QString& status);

// The status the status dialog preselects for the order form's status, compared upper-cased:
// the seven statuses by their upper-case texts ("CANCELADO" exactly), anything else "Cancelado pelo
// cliente".
QString StatusDoDialogo(const QString& statusAtual);

// The order form's status band: its colour and its text colour, chosen on the exact status texts
// (or a text containing "Cancelado"); nothing for any other text (the band keeps its colours).
struct CoresFaixa {
    QColor faixa;
    QColor texto;
};
std::optional<CoresFaixa> CoresFaixaStatus(const QString& status);

// ---- the refresh countdown ----

// The countdown of the automatic refresh, kept in the Tag of lbBuscaPedidos: the caption counts
// 14, 13, ..., 1, then "Buscando..." while the search runs; a search every 15 ticks.
class ContagemBusca {
public:
    static constexpr int kCiclo = 15;

    // One tick of the 1-second timer while it runs. True when a search must start now: the timer
    // stops, the caption reads "Buscando..." and the tag is back at 15.
    bool tick();
    // The search came back: the timer runs again (the caption stays until the next tick).
    void buscaConcluida();
    // The timer stops (an order form is open) or starts again.
    void para();
    void retoma();

    bool rodando() const { return m_rodando; }
    int tag() const { return m_tag; }
    QString caption() const { return m_caption; }

private:
    int m_tag = kCiclo;
    bool m_rodando = false;
    QString m_caption = QStringLiteral("Nova busca em 15");
};

// ---- notices ----

// The notice template of a status: "Em preparo", "Pronto", "Saiu para entrega", "Entregue" their
// own; any other status the cancellation's.
QString ModeloAvisoStatus(const BotTemplates& templates, const QString& status);

// Replaces every placeholder of the template ("[nome]") that values knows, in one pass from left
// to right: replaced text is never read again, so a value holding "[nome_cliente]" stays as it is.
// Placeholders that values does not know are kept.
QString PreencheModelo(const QString& modelo, const QHash<QString, QString>& values);

// A notice ready for the messenger.
struct AvisoCliente {
    QString chatId;
    QString texto;
};

// What the notice of a status change is made of.
struct MudancaStatus {
    int orderId = 0;
    QString status;          // the status stored
    QString telefone;        // the order's phone as stored (digits, or "S/T", or empty)
    QString nomeCliente;     // the name recorded for the order
    QString mensagemOperador; // the operator's additional message (empty from the panel's menu)
    QString nomeOperador;     // the signed-in operator's name
};

// The notice for a stored status change, or nothing when none is sent: not asked to notify,
// WhatsApp not connected, or a phone that gives no chat id (a table order, "S/T", too short).
// The operator's message becomes "\n\n*" + operator + " diz:*\n" + message, or nothing when empty.
// Placeholders filled: [mensagem_operador], [nome_cliente], [numero_pedido].
std::optional<AvisoCliente> AvisoMudancaStatus(const MudancaStatus& mudanca, const BotTemplates& templates,
                                               bool notificar, bool whatsappConectado);
