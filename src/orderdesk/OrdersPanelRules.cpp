/*
 * Maps order statuses to colours and to the dialog's choice, and runs the countdown that decides
 * when the panel searches again. The colour and dialog functions depend on their argument alone.
 * The countdown holds a number, a caption and a running flag; its owner calls tick from a timer,
 * starts the search when told to, and reports back so that counting goes on.
 */
#include "orderdesk/OrdersPanelRules.h"

QColor statusGridColor(const QString& status) {
    const QString s = status.toUpper();
    if (s == kStatusPendente.toUpper())
        return QColor(128, 128, 128);
    if (s == kStatusEmPreparo.toUpper())
        return QColor(168, 133, 26);
    if (s == kStatusPronto.toUpper())
        return QColor(0, 196, 0);
    if (s == kStatusSaiuParaEntrega.toUpper())
        return QColor(0, 128, 255);
    if (s == kStatusEntregue.toUpper())
        return QColor(0, 128, 0);
    if (IsCancelledStatus(s))
        return QColor(255, 0, 0);
    return QColor();
}

QString preselectedDialogStatus(const QString& statusAtual) {
    const QString s = statusAtual.toUpper();
    // Returns the constant, not the text received, so the dialog gets the exact spelling whatever
    // the case passed in.
    for (const QString& status : {kStatusPendente, kStatusEmPreparo, kStatusPronto, kStatusSaiuParaEntrega,
                                  kStatusEntregue, kStatusCancelado})
        if (s == status.toUpper())
            return status;
    return kStatusCanceladoPeloCliente;
}

std::optional<BandColors> statusBandColors(const QString& status) {
    if (status == kStatusPendente)
        return BandColors{QColor(128, 128, 128), QColor(58, 58, 58)};
    if (status == kStatusEmPreparo)
        return BandColors{QColor(255, 255, 0), QColor(126, 130, 11)};
    if (status == kStatusPronto)
        return BandColors{QColor(0, 196, 0), QColor(0, 89, 0)};
    if (status == kStatusSaiuParaEntrega)
        return BandColors{QColor(0, 128, 255), QColor(0, 53, 106)};
    if (status == kStatusEntregue)
        return BandColors{QColor(0, 128, 0), QColor(0, 55, 0)};
    // Must stay a substring test: it also covers the longer cancellation texts, which the equality
    // tests above would miss.
    if (status.contains(kStatusCancelado))
        return BandColors{QColor(255, 0, 0), QColor(108, 0, 0)};
    return std::nullopt;
}

// From 15, fourteen ticks bring the tag to 1 and the fifteenth returns true. The running flag
// drops at that moment, so a slow search can't be started a second time by later ticks.
bool SearchCountdown::tick() {
    if (!m_running)
        return false;
    if (m_tag == 1) {
        m_running = false;
        m_caption = QStringLiteral("Buscando...");
        m_tag = kCycle;
        return true;
    }
    --m_tag;
    m_caption = QStringLiteral("Nova busca em ") + QString::number(m_tag);
    return false;
}

void SearchCountdown::searchDone() {
    m_running = true;
}

// Tag and caption are kept, so a countdown stopped at 6 goes on with 5 after resume.
void SearchCountdown::stop() {
    m_running = false;
}

// A new countdown is not running, so this or searchDone must be called before the first tick
// counts.
void SearchCountdown::resume() {
    m_running = true;
}
