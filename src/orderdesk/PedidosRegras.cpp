/*
 * Holds the panel's decisions on statuses: colours, the dialog's choice, the refresh countdown and
 * the notice a customer gets. For a notice, the change is first checked for whether it can be
 * sent, then a template is picked by status and its placeholders are filled in. Only the countdown
 * keeps state between calls; the rest works from its arguments.
 */
#include "orderdesk/PedidosRegras.h"

#include "data/uFunctions.h"

QStringList StatusPedido() {
    return OrderStatuses();
}

QColor CorStatusGrade(const QString& status) {
    const QString s = status.toUpper();
    if (s == QLatin1String("PENDENTE"))
        return QColor(128, 128, 128);
    if (s == QLatin1String("EM PREPARO"))
        return QColor(168, 133, 26);
    if (s == QLatin1String("PRONTO"))
        return QColor(0, 196, 0);
    if (s == QLatin1String("SAIU PARA ENTREGA"))
        return QColor(0, 128, 255);
    if (s == QLatin1String("ENTREGUE"))
        return QColor(0, 128, 0);
    // Comes after the exact matches and looks for the word anywhere, so "CANCELADO PELO CLIENTE"
    // is red as well.
    if (s.contains(QLatin1String("CANCELADO")))
        return QColor(255, 0, 0);
    return QColor();
}

QString StatusDoDialogo(const QString& statusAtual) {
    const QString s = statusAtual.toUpper();
    for (const QString& status : {kPendente, kEmPreparo, kPronto, kSaiuEntrega, kEntregue, kCancelado})
        if (s == status.toUpper())
            return status;
    // Reached by an empty or unknown status too, so the dialog has a choice in every case.
    return kCanceladoCliente;
}

std::optional<CoresFaixa> CoresFaixaStatus(const QString& status) {
    if (status == kPendente)
        return CoresFaixa{QColor(128, 128, 128), QColor(58, 58, 58)};
    if (status == kEmPreparo)
        return CoresFaixa{QColor(255, 255, 0), QColor(126, 130, 11)};
    if (status == kPronto)
        return CoresFaixa{QColor(0, 196, 0), QColor(0, 89, 0)};
    if (status == kSaiuEntrega)
        return CoresFaixa{QColor(0, 128, 255), QColor(0, 53, 106)};
    if (status == kEntregue)
        return CoresFaixa{QColor(0, 128, 0), QColor(0, 55, 0)};
    if (status.contains(kCancelado))
        return CoresFaixa{QColor(255, 0, 0), QColor(108, 0, 0)};
    return std::nullopt;
}

// Returns true once per cycle. The tag is reset before the search starts, so the first tick after
// buscaConcluida shows 14.
bool ContagemBusca::tick() {
    if (!m_rodando)
        return false;
    if (m_tag == 1) {
        m_rodando = false;
        m_caption = QStringLiteral("Buscando...");
        m_tag = kCiclo;
        return true;
    }
    --m_tag;
    m_caption = QStringLiteral("Nova busca em ") + QString::number(m_tag);
    return false;
}

void ContagemBusca::buscaConcluida() {
    m_rodando = true;
}

// Leaves the tag alone: retoma continues the count where it stopped and does not begin a new
// cycle.
void ContagemBusca::para() {
    m_rodando = false;
}

void ContagemBusca::retoma() {
    m_rodando = true;
}

// Compares the exact status texts, unlike the grid colours, which ignore case.
QString ModeloAvisoStatus(const BotTemplates& t, const QString& status) {
    if (status == kEmPreparo)
        return t.FMsgStatusPreparo;
    if (status == kPronto)
        return t.FMsgStatusPronto;
    if (status == kSaiuEntrega)
        return t.FMsgStatusSaiuEntrega;
    if (status == kEntregue)
        return t.FMsgStatusEntregue;
    return t.FMsgStatusCancelado;
}

// Copies the template piece by piece into out. The index i marks the first character not yet
// copied, and each round moves it past a "[", so the loop ends.
QString PreencheModelo(const QString& modelo, const QHash<QString, QString>& values) {
    QString out;
    out.reserve(modelo.size());
    qsizetype i = 0;
    while (i < modelo.size()) {
        const qsizetype open = modelo.indexOf(u'[', i);
        if (open < 0)
            break;
        const qsizetype close = modelo.indexOf(u']', open + 1);
        // Leaves i before the unmatched "[", so the final append copies that bracket and the rest
        // unchanged.
        if (close < 0)
            break;
        const QString name = modelo.mid(open, close - open + 1);
        out += QStringView(modelo).mid(i, open - i);
        const auto it = values.constFind(name);
        if (it != values.constEnd()) {
            out += *it;
            i = close + 1;
        } else {
            // Only the bracket is passed over, not the whole name, because a known placeholder may
            // begin inside it. For "[[nome_cliente]" the first lookup fails, "[" is copied, and
            // the second round finds "[nome_cliente]".
            out += u'[';
            i = open + 1; // an unknown "[" is kept and the text after it is read on
        }
    }
    out += QStringView(modelo).mid(i);
    return out;
}

std::optional<AvisoCliente> AvisoMudancaStatus(const MudancaStatus& m, const BotTemplates& templates,
                                               bool notificar, bool whatsappConectado) {
    if (!notificar || !whatsappConectado)
        return std::nullopt;
    const QString chatId = PhoneToWhatsappId(m.telefone);
    // Ten digits are a Brazilian area code and an eight-digit number; anything shorter can't be
    // reached from outside its area.
    if (chatId.isEmpty() || OnlyDigits(m.telefone).size() < 10)
        return std::nullopt;
    // The line breaks are written as a backslash and an n, two characters each, not as real
    // newlines. An empty message still gets an entry in values, so its placeholder vanishes from
    // the notice instead of being left in the text.
    const QString mensagem = m.mensagemOperador.isEmpty()
                                 ? QString()
                                 : QStringLiteral("\\n\\n*") + m.nomeOperador + QStringLiteral(" diz:*\\n") +
                                       m.mensagemOperador;
    const QHash<QString, QString> values{
        {QStringLiteral("[mensagem_operador]"), mensagem},
        {QStringLiteral("[nome_cliente]"), m.nomeCliente},
        {QStringLiteral("[numero_pedido]"), QString::number(m.orderId)},
    };
    return AvisoCliente{chatId, PreencheModelo(ModeloAvisoStatus(templates, m.status), values)};
}
