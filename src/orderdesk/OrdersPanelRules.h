#pragma once
// The orders panel's rules without widgets: the refresh countdown, the status colours, the order
// status dialog's choice and the order form's status band (the statuses and their notices are
// the order core's, orders/OrderStatus.h).

#include "orders/OrderStatus.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The panel grid's font colour of a status, chosen on the upper-cased text: "PENDENTE" grey,
// "EM PREPARO" ochre, "PRONTO" green, "SAIU PARA ENTREGA" blue, "ENTREGUE" dark green, anything
// containing "CANCELADO" red; an invalid colour (the grid's own) for anything else.
QColor statusGridColor(const QString& status);

// The status the status dialog preselects for the order form's status, compared upper-cased:
// the seven statuses by their upper-case texts ("CANCELADO" exactly), anything else "Cancelado pelo
// cliente".
QString preselectedDialogStatus(const QString& statusAtual);

// The order form's status band: its colour and its text colour, chosen on the exact status texts
// (or a text containing "Cancelado"); nothing for any other text (the band keeps its colours).
struct BandColors {
    QColor faixa;
    QColor texto;
};
std::optional<BandColors> statusBandColors(const QString& status);

// ---- the refresh countdown ----

// The countdown of the automatic refresh, kept in the Tag of lbBuscaPedidos: the caption counts
// 14, 13, ..., 1, then "Buscando..." while the search runs; a search every 15 ticks.
class SearchCountdown {
public:
    static constexpr int kCycle = 15;

    // One tick of the 1-second timer while it runs. True when a search must start now: the timer
    // stops, the caption reads "Buscando..." and the tag is back at 15.
    bool tick();
    // The search came back: the timer runs again (the caption stays until the next tick).
    void searchDone();
    // The timer stops (an order form is open) or starts again.
    void stop();
    void resume();

    bool isRunning() const { return m_running; }
    int tag() const { return m_tag; }
    QString caption() const { return m_caption; }

private:
    int m_tag = kCycle;
    bool m_running = false;
    QString m_caption = QStringLiteral("Nova busca em 15");
};
