/*
 * Runs the ordering conversation: each message moves its chat from one stored stage to the next.
 * AutoResposta reads the stage, lets ChamaEstagio pick the Executa method for it and stores the
 * stage that method returns. With an empty text most Executa methods show their menu; with the
 * customer's text they act on it, often by calling the next stage's method with an empty text.
 * AutoResposta sets m_snap and m_timestamp for one message, and the stage methods must run inside
 * it. The cart lives in a temporary order until ConfirmaPedido has SaveOrder store the real one.
 */
#include "bot/uBot.h"

#include "bot/BotFormat.h"
#include "bot/BotSql.h"
#include "data/SqlGateway.h"
#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "data/uJson.h"
#include "orders/OrderStorage.h"
#include "orders/PixCode.h"

#include <QStringTokenizer>

#include <exception>

using namespace bot;

namespace {

// The bot's line break: the two characters backslash and n, which the messenger turns into a break.
const QString NL = QStringLiteral("\\n");

// The rows of a reply that must hold rows: no rows, or any text that is not a JSON array, fails,
// which ends the handling of the message.
JsonRows Linhas(const SqlReply& reply) {
    JsonRows rows = reply.rows();
    if (!rows.isArray())
        throw DataError("Resposta sem linhas");
    return rows;
}

// The key is missing from the row or holds JSON null.
bool Ausente(const JsonRow& row, const char* key) {
    // FindMember needs a JSON object, so a row of another kind counts as having no columns.
    if (!row.IsObject())
        return true;
    auto it = row.FindMember(key);
    return it == row.MemberEnd() || it->value.IsNull();
}

// A column as the data server sent it, "0" when missing or null: ids and amounts that go back into
// SQL texts.
QString OuZero(const JsonRow& row, const char* key) {
    return JsonText(row, key, QStringLiteral("0"));
}

// An amount of a row as the data server sent it (a decimal with a point), in cents; 0 when missing.
Money Valor(const JsonRow& row, const char* key) {
    // A column of 12.34 becomes 1234 cents; the sums made from it afterwards are in whole cents.
    return Money::fromDouble(JsonFloat(row, key, 0));
}

// An amount the money columns can hold (DECIMAL(12,2)).
bool Cabe(Money m) {
    // StorableAmount takes the amount with its decimals, so the cents are divided by 100 first:
    // 1234 cents are tested as 12.34.
    return StorableAmount(double(m.cents()) / 100.0);
}

// An amount line of the order summary: "Label: *R$1.234,50*".
QString LinhaValor(const char* label, Money value) {
    // The label is read as Latin-1, so it must be plain ASCII: an accented letter from this UTF-8
    // source would come out as two wrong characters.
    return QLatin1String(label) + ": *R$" + value.text() + "*";
}

// The answer when the shop offers no payment method.
QString NenhumPagamento(const BotTemplates& t) {
    // Puts the divider and the back line in directly, so the text needs no Preenche.
    return "Nenhum pagamento encontrado" + NL + t.FMsgDivisor + NL + NL + t.FMsgVoltar;
}

// The customer typed "V" (any case): back to the previous menu.
bool Volta(const QString& mensagem) {
    // The whole text must be the letter: "v" goes back, while "Voltar" is taken as an ordinary
    // answer.
    return MaiusculasAscii(mensagem) == QLatin1String("V");
}

// One option of a menu: "*[option]* text".
QString Opcao(const QString& option, const QString& text) {
    return "*[" + option + "]* " + text;
}

// A menu of rows, one option a line: each row chosen by the column idKey when the shop lists by
// id, else by the column commandKey; texto(row) is what follows the option.
template <class Texto>
QString ListaOpcoes(const JsonRows& rows, bool porId, const char* idKey, const char* commandKey,
                    Texto texto) {
    QStringList lines;
    // A row with id 37 and command 2 shows "*[37]*" when porId is true and "*[2]*" when it is
    // false.
    for (int i = 0; i < rows.count(); ++i)
        lines += Opcao(OuZero(rows[i], porId ? idKey : commandKey), texto(rows[i]));
    return lines.join(NL);
}

} // namespace

// These names are stored in the conversation record between messages. Changing one strands the
// chats that hold the old text: ChamaEstagio would not know it, the stage would be stored empty,
// and the message after that would start a new conversation.
const QString TBotEngine::kMenuInicial = QStringLiteral("menu_inicial");
const QString TBotEngine::kMenuCategoria = QStringLiteral("menu_categoria");
const QString TBotEngine::kMenuProduto = QStringLiteral("menu_produto");
const QString TBotEngine::kQuantidade = QStringLiteral("quantidade");
const QString TBotEngine::kMenuPosCompra = QStringLiteral("menu_pos_compra");
const QString TBotEngine::kMenuVisualizaCarrinho = QStringLiteral("menu_visualiza_carrinho");
const QString TBotEngine::kCadastraNomeCliente = QStringLiteral("cadastra_nome_cliente");
const QString TBotEngine::kMenuTipoRetirada = QStringLiteral("menu_tipo_retirada");
const QString TBotEngine::kMenuConfirmaEndereco = QStringLiteral("menu_confirma_endereco");
const QString TBotEngine::kMenuBairro = QStringLiteral("menu_bairro");
const QString TBotEngine::kCadastraEnderecoCliente = QStringLiteral("cadastra_endereco_cliente");
const QString TBotEngine::kMenuPagamento = QStringLiteral("menu_pagamento");
const QString TBotEngine::kMenuCadastraTroco = QStringLiteral("menu_cadastra_troco");
const QString TBotEngine::kMenuObservacao = QStringLiteral("menu_observacao");
const QString TBotEngine::kMenuConfirmaPedido = QStringLiteral("menu_confirma_pedido");
// No conversation is open: the next message gets the greeting and the first menu. Chats come here
// after a cancellation and after a confirmed order.
const QString TBotEngine::kNeutro = QStringLiteral("neutro");

TBotEngine::TBotEngine(const SqlGateway& gateway, Messenger& messenger, const BotSnapshotHolder& snapshots)
    : m_gateway(gateway), m_messenger(messenger), m_snapshots(snapshots),
      m_clock([] { return TimestampText(QDateTime::currentDateTime()); }) {}

// The clock is read once per message into m_timestamp, and its text goes into the conversation
// record, a new temporary order and the saved order.
void TBotEngine::setClock(std::function<QString()> clock) {
    m_clock = std::move(clock);
}

// Applies only between the greeting and the first menu, in Saudacao; the other replies leave
// without it.
void TBotEngine::setGreetingPause(std::chrono::milliseconds pause) {
    m_greetingPause = pause;
}

// ---------------------------------------------------------------------------------------------
// Intake and dispatcher

QString MessageKey(const IncomingMessage& message) {
    // Without an id the key is the timestamp text, the same value that AutoResposta compares with
    // message_id.
    if (message.id.isEmpty())
        return MessageTimestampText(message.timestamp);
    QString key = message.id;
    // The stored list is separated by spaces, so a key must not hold one: "A B" becomes "A_B" and
    // stays a single entry.
    for (QChar& c : key) {
        if (c.isSpace())
            c = QLatin1Char('_');
    }
    return key;
}

// Compares whole entries, so "12" is not found in "123 45". An empty key counts as not handled.
bool HandledIdsContain(const QString& handledIds, const QString& key) {
    if (key.isEmpty())
        return false;
    for (const auto& id : QStringTokenizer(handledIds, QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (id == key)
            return true;
    }
    return false;
}

// Keeps the newest key last and at most kHandledIdsKept keys, dropping the oldest from the front.
// The key is removed before it is added, so a repeated one moves to the end and does not take two
// places. Were the limit 3, "a b c" with the key d would give "b c d".
QString HandledIdsWith(const QString& handledIds, const QString& key) {
    QStringList ids = handledIds.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ids.removeAll(key);
    ids << key;
    if (ids.size() > kHandledIdsKept)
        ids.erase(ids.begin(), ids.begin() + (ids.size() - kHandledIdsKept));
    return ids.join(QLatin1Char(' '));
}

void TBotEngine::RecebeMensagem(const IncomingMessage& message) {
    try {
        // Group messages and those sent from the shop's own account get no answer and are not
        // marked read. Answering its own messages could make the bot talk to itself.
        if (message.isGroup || message.fromMe)
            return;
        // With the bot switched off the message stays unread, for the staff to see on the phone.
        const BotSnapshotPtr snap = m_snapshots.get();
        if (!snap || !snap->settings.botPower)
            return;
        AutoResposta(message.chatId, message.body, MessageTimestampText(message.timestamp),
                     MessageKey(message));
        // Read once answered: a chat whose message a stopped desk left in the middle stays unread for
        // the desk that takes the bot over.
        m_messenger.ReadMessages(message.chatId);
    } catch (...) {
        // The intake never lets an error reach the WhatsApp connection.
    }
}

// Handles one message from start to end: looks up the chat's record, drops a repeat, takes one of
// four paths (shop closed, new conversation, cancel, current stage) and stores the resulting stage
// with the message's key. The record is written only after the chosen path has returned, because
// that path decides the stage.
void TBotEngine::AutoResposta(const QString& AChatID, const QString& AMessageBody, const QString& AMessageT,
                              const QString& AMessageKey) {
    try {
        // Taken once for the whole message, so the stages it passes through read the same
        // settings, texts and list mode.
        m_snap = m_snapshots.get();
        if (!m_snap)
            return;
        m_timestamp = m_clock();
        const int M = m_snap->merchantId;
        // A caller that gives no key falls back to the timestamp, so the message still gets an
        // entry in the handled list.
        const QString key = AMessageKey.isEmpty() ? AMessageT : AMessageKey;

        const SqlReply reply = Sql(BotSql::Interacao(AChatID, M));
        // None means that the chat has no record yet; this also decides between update and insert
        // at the end.
        const bool found = !reply.isNone();
        QString oldStage;
        QString handledIds;
        if (found) {
            const JsonRows rows = Linhas(reply);
            oldStage = JsonText(rows[0], "stage");
            const QString messageId = JsonText(rows[0], "message_id");
            handledIds = JsonText(rows[0], "handled_ids");
            // message_id is the timestamp text of the last answered message, handled_ids the keys
            // of the latest ones. A match in either ends here, before anything is sent or stored.
            if (messageId == AMessageT || HandledIdsContain(handledIds, key)) {
                // This return skips the reset at the end of the method, so the snapshot is let go
                // here.
                m_snap.reset();
                return; // answered before (here or by another desk)
            }
        }

        // When the message was written: its timestamp, or now when it has none.
        bool ok = false;
        const qint64 seconds = AMessageT.toLongLong(&ok);
        // The opening hours are judged by when the customer wrote, not by when the bot gets to it:
        // a message written at 21:59 and handled at 22:05 counts as 21:59.
        const QDateTime written = ok && seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
                                                    : QDateTime::currentDateTimeUtc();

        const bool conversa = !(oldStage.isEmpty() || oldStage == kNeutro);
        // CANCELAR counts only while a conversation is open; in a new or neutral chat it is a
        // first message like any other. It takes precedence over the opening hours, so a customer
        // can drop an order while the shop is closed.
        const bool cancela = conversa && MaiusculasAscii(AMessageBody) == QLatin1String("CANCELAR");
        QString newStage;
        if (!cancela && ForaDoHorario(written)) {
            // Closed: no order starts and the conversation waits where it is for the shop to open.
            AvisaFechado(AChatID, written);
            // For a new chat oldStage is empty, so the record is stored without a stage and the
            // first message after opening gets the greeting.
            newStage = oldStage;
        } else if (!conversa) {
            Saudacao(AChatID);
            // The empty text asks for the menu itself, so a first message of "1" is not taken as
            // an option the customer has not seen yet.
            newStage = ExecutaMenuInicial(AChatID, QString());
        } else if (cancela) {
            Cancela(AChatID);
            newStage = kNeutro;
        } else {
            newStage = ChamaEstagio(oldStage, AChatID, AMessageBody);
        }

        // The key joins the list in the same write as the stage, so a message is recorded as
        // answered together with the stage it led to.
        const QString handled = HandledIdsWith(handledIds, key);
        if (found)
            Sql(BotSql::AtualizaInteracao(m_timestamp, newStage, AMessageT, AChatID, M, handled));
        else
            Sql(BotSql::InsereInteracao(AMessageT, M, AChatID, m_timestamp, newStage, handled));
    } catch (...) {
        // A failure ends the handling of this message; nothing is stored for it.
    }
    // Reached after success and after an exception alike, so no snapshot stays behind between
    // messages.
    m_snap.reset();
}

// Hands the message to the method of the stored stage. The result need not be that stage: a method
// may pass on to another one, and what comes back is the stage that must read the customer's next
// message. A new stage needs its constant, its method and a line here.
QString TBotEngine::ChamaEstagio(const QString& stage, const QString& AChatID, const QString& Mensagem) {
    if (stage == kMenuInicial)
        return ExecutaMenuInicial(AChatID, Mensagem);
    if (stage == kMenuCategoria)
        return ExecutaCategoria(AChatID, Mensagem);
    if (stage == kMenuProduto)
        return ExecutaProduto(AChatID, Mensagem);
    if (stage == kQuantidade)
        return ExecutaQuantidade(AChatID, Mensagem);
    if (stage == kMenuPosCompra)
        return ExecutaMenuPosCompra(AChatID, Mensagem);
    if (stage == kMenuVisualizaCarrinho)
        return ExecutaVisualizaCarrinho(AChatID, Mensagem);
    if (stage == kCadastraNomeCliente)
        return ExecutaCadastroNomeCliente(AChatID, Mensagem);
    if (stage == kMenuTipoRetirada)
        return ExecutaMenuTipoRetirada(AChatID, Mensagem);
    if (stage == kMenuConfirmaEndereco)
        return ExecutaMenuConfirmaEndereco(AChatID, Mensagem);
    if (stage == kMenuBairro)
        return ExecutaMenuBairro(AChatID, Mensagem);
    if (stage == kCadastraEnderecoCliente)
        return ExecutaMenuCadastroEndereco(AChatID, Mensagem);
    if (stage == kMenuPagamento)
        return ExecutaMenuPagamento(AChatID, Mensagem);
    if (stage == kMenuCadastraTroco)
        return ExecutaMenuCadastraTroco(AChatID, Mensagem);
    if (stage == kMenuObservacao)
        return ExecutaMenuObservacao(AChatID, Mensagem);
    if (stage == kMenuConfirmaPedido)
        return ExecutaMenuConfirmaPedido(AChatID, Mensagem);
    return QString(); // a stage the bot does not know: nothing sent, stored empty
}

// Sends the greeting, with the customer's name when the phone is known. "[nome_cliente]" then
// becomes "Ana, tudo bem?" and otherwise ", tudo bem?", so the template must supply the words that
// go before it and leave out the question itself.
void TBotEngine::Saudacao(const QString& AChatID) {
    QString text = m_snap->templates.FMsgApresentacao;
    const QString phone = WhatsappIdToPhone(AChatID);
    const SqlReply reply = Sql(BotSql::NomeClienteSaudacao(phone, m_snap->merchantId));
    if (!reply.isNone()) {
        const JsonRows rows = Linhas(reply);
        text.replace(QStringLiteral("[nome_cliente]"), JsonText(rows[0], "client_name") + ", tudo bem?");
    } else {
        text.replace(QStringLiteral("[nome_cliente]"), QStringLiteral(", tudo bem?"));
    }
    text.replace(QStringLiteral("[nome_estabelecimento]"), m_snap->merchant.name);
    Envia(AChatID, text);
    // The first menu leaves after the pause; the bot goes on with other customers meanwhile.
    m_messenger.Pausa(AChatID, m_greetingPause);
}

// The hours matter only when the shop has switched on the out-of-hours answer; with
// answersOutOfHours off, the bot takes orders at any hour.
bool TBotEngine::ForaDoHorario(const QDateTime& instant) const {
    return m_snap->settings.answersOutOfHours &&
           m_snap->merchant.hours.closedAt(instant);
}

void TBotEngine::AvisaFechado(const QString& AChatID, const QDateTime& instant) {
    // The schedule is dereferenced below without a test, so call this only after ForaDoHorario
    // returned true for the same instant, as AutoResposta does.
    const ShopHours& hours = m_snap->merchant.hours;
    QString text = m_snap->templates.FMsgForaHorario;
    text.replace(QStringLiteral("[horarios]"), WeeklyScheduleDisplay(*hours.schedule, NL));
    text.replace(QStringLiteral("[proxima_abertura]"), NextOpeningText(*hours.schedule, hours.zone, instant));
    text.replace(QStringLiteral("[nome_estabelecimento]"), m_snap->merchant.name);
    Envia(AChatID, text);
}

// Answers the word CANCELAR at any open stage. A customer who has only browsed has no temporary
// order; nothing is deleted then, and the closing text still goes out.
void TBotEngine::Cancela(const QString& AChatID) {
    const SqlReply reply = Sql(BotSql::PedidoTemp(AChatID, m_snap->merchantId));
    if (!reply.isNone()) {
        const JsonRows rows = Linhas(reply);
        const QString id = QString::number(JsonInt(rows[0], "id", 0));
        Sql(BotSql::ApagaPedidoTemp(id));
        Sql(BotSql::ApagaCarrinhoTemp(id));
    }
    Envia(AChatID, m_snap->templates.FMensagemFinal);
}

// ---------------------------------------------------------------------------------------------
// First menu and catalogue

QString TBotEngine::ExecutaMenuInicial(const QString& AChatID, const QString& Mensagem) {
    const BotTemplates& t = m_snap->templates;
    const BotMerchant& merchant = m_snap->merchant;
    // Option 1 leaves for the catalogue and takes over its stage. The other options answer and
    // stay here, and any other text, the empty one included, brings the menu.
    if (Mensagem == QLatin1String("1"))
        return ExecutaCategoria(AChatID, QString());
    if (Mensagem == QLatin1String("2")) {
        const QString phones =
            merchant.phone2.isEmpty() ? merchant.phone1 : merchant.phone1 + NL + NL + merchant.phone2;
        QString text = t.FMsgFalarAtendente;
        text.replace(QStringLiteral("[telefones]"), phones);
        Envia(AChatID, text);
    } else if (Mensagem == QLatin1String("3")) {
        // The weekly schedule when the shop set one, else its own text.
        if (merchant.hours.isSet())
            Envia(AChatID,
                  "*Horário de funcionamento*" + NL + WeeklyScheduleDisplay(*merchant.hours.schedule, NL));
        else
            Envia(AChatID, merchant.opening_hours);
    } else if (Mensagem == QLatin1String("4")) {
        const SqlReply reply = Sql(BotSql::PagamentosMenuInicial(m_snap->merchantId));
        if (reply.isNone()) {
            Envia(AChatID, NenhumPagamento(t));
        } else {
            const JsonRows rows = Linhas(reply);
            QString lines;
            for (int i = 0; i < rows.count(); ++i)
                lines += "- " + JsonText(rows[i], "name") + NL;
            // Takes off the break after the last name. A break is the two characters of NL, so its
            // size is used and not 1.
            lines.chop(NL.size());
            QString text = t.FMsgFormaPagamento;
            text.replace(QStringLiteral("[pagamentos]"), lines);
            Envia(AChatID, text);
        }
    } else {
        Envia(AChatID, t.FMsgMenuInicial);
    }
    return kMenuInicial;
}

QString TBotEngine::ExecutaCategoria(const QString& AChatID, const QString& Mensagem) {
    const int M = m_snap->merchantId;
    const BotTemplates& t = m_snap->templates;
    // Decides where V leads: to the after-purchase menu when the chat already has a temporary
    // order, else to the first menu.
    const bool temPedido = !Sql(BotSql::PedidoTemp(AChatID, M)).isNone();

    if (Volta(Mensagem)) {
        if (temPedido)
            return ExecutaMenuPosCompra(AChatID, QString());
        ExecutaMenuInicial(AChatID, QString());
        return kMenuInicial;
    }

    // Shows the categories. It serves the empty text, a text that is not a whole number and a
    // number that finds no products.
    auto listaCategorias = [&]() {
        const SqlReply reply = Sql(BotSql::Categorias(M, ListaPorId()));
        if (reply.isNone()) {
            Envia(AChatID, "Nenhuma categoria disponível" + NL + t.FMsgDivisor + NL + t.FMsgVoltar);
        } else {
            const QString lines = ListaOpcoes(Linhas(reply), ListaPorId(), "id", "command",
                                              [](const JsonRow& row) { return JsonText(row, "name"); });
            QString text = t.FMsgMenuCategoria;
            text.replace(QStringLiteral("[categorias]"), lines);
            Envia(AChatID, Preenche(text));
        }
        return kMenuCategoria;
    };

    if (Mensagem.isEmpty())
        return listaCategorias();

    const auto escolha = LeNumeroInteiro(Mensagem);
    if (!escolha)
        return listaCategorias();
    // The query gets the number that was read, not the text as typed.
    const QString choice = QString::number(*escolha);

    // The number may come from the customer, or from ExecutaProduto and ExecutaQuantidade, which
    // pass the stored category to show its products again.
    const SqlReply reply = Sql(BotSql::ProdutosCategoria(
        M, m_snap->settings.blockNegativeStock, ListaPorId(), choice));
    if (reply.isNone())
        return listaCategorias();
    const JsonRows rows = Linhas(reply);
    // The category is stored because the next message brings only a product number;
    // ProdutoEscolhido is given the chat, not the category, and the ways back read it from there
    // too.
    Sql(BotSql::GravaCategoria(OuZero(rows[0], "category_id"), choice, AChatID, M));

    const QString lines =
        ListaOpcoes(rows, ListaPorId(), "product_id", "product_command", [](const JsonRow& row) {
            // A product at 12.5 is shown as its name followed by "(R$12,50)".
            return JsonText(row, "product_name") + " (R$" + Valor(row, "product_value").text() + ")";
        });
    QString text = t.FMsgMenuProduto;
    text.replace(QStringLiteral("[nome_categoria]"), JsonText(rows[0], "category_name"));
    text.replace(QStringLiteral("[produtos]"), lines);
    Envia(AChatID, Preenche(text));
    return kMenuProduto;
}

// Reads the product number within the category that ExecutaCategoria stored. Anything that is not
// an offered product shows that category again; a match is stored and the quantity is asked.
QString TBotEngine::ExecutaProduto(const QString& AChatID, const QString& Mensagem) {
    const int M = m_snap->merchantId;
    if (Volta(Mensagem)) {
        ExecutaCategoria(AChatID, QString());
        return kMenuCategoria;
    }
    auto listaProdutos = [&]() {
        // Repeats the list by handing the stored category to ExecutaCategoria as if the customer
        // had typed it. If nothing in it is offered any more, the customer gets the categories and
        // their stage instead.
        const JsonRows rows = Linhas(Sql(BotSql::CategoriaAtual(AChatID, M, ListaPorId())));
        return ExecutaCategoria(AChatID, OuZero(rows[0], "id"));
    };
    if (Mensagem.isEmpty())
        return listaProdutos();
    const auto escolha = LeNumeroInteiro(Mensagem);
    if (!escolha)
        return listaProdutos();
    const QString choice = QString::number(*escolha);
    const SqlReply reply = Sql(BotSql::ProdutoEscolhido(
        AChatID, M, ListaPorId(), m_snap->settings.blockNegativeStock, choice));
    if (reply.isNone())
        return listaProdutos();
    const JsonRows rows = Linhas(reply);
    // Must be stored before the quantity question, which reads the product's name back by chat.
    Sql(BotSql::GravaProduto(OuZero(rows[0], "id"), choice, AChatID, M));
    return ExecutaQuantidade(AChatID, QString());
}

// ---------------------------------------------------------------------------------------------
// Quantity, cart and after-purchase menu

QString TBotEngine::ExecutaQuantidade(const QString& AChatID, const QString& Mensagem) {
    const int M = m_snap->merchantId;
    const BotTemplates& t = m_snap->templates;
    if (Volta(Mensagem)) {
        // Back from the quantity leads to the products of the stored category, not to the list of
        // categories.
        const JsonRows rows = Linhas(Sql(BotSql::CategoriaAtualLike(AChatID, M, ListaPorId())));
        return ExecutaCategoria(AChatID, OuZero(rows[0], "id"));
    }
    // Asks for the quantity of the selected product. Each answer refused below ends here before
    // anything has been written.
    auto pergunta = [&]() {
        const JsonRows rows = Linhas(Sql(BotSql::NomeProdutoSelecionado(M, AChatID)));
        QString text = t.FMsgMenuQuantidade;
        text.replace(QStringLiteral("[nome_produto]"), JsonText(rows[0], "product_name"));
        Envia(AChatID, Preenche(text));
        return kQuantidade;
    };
    if (Mensagem.isEmpty())
        return pergunta();
    const auto lida = LeNumeroLocal(Mensagem);
    // Quantities are kept to the thousandth, as the desk keeps them; one that rounds to nothing, or
    // that the line could not store, is asked again.
    if (!lida || !StorableAmount(*lida))
        return pergunta();
    const Quantity quantidade = Quantity::fromDouble(*lida);
    // Zero and negative quantities are refused too: 0.0004 is nothing at the thousandth and is
    // asked again.
    if (quantidade <= Quantity())
        return pergunta();

    // One query gives both the selected product and the chat's temporary order, if it has one.
    JsonRows rows = Linhas(Sql(BotSql::ProdutoEPedido(M, AChatID)));
    // A product sold by the unit takes whole numbers only, so the same text must also pass
    // LeNumeroInteiro: an answer of one and a half is asked again here.
    if (JsonText(rows[0], "product_type_unit") == QLatin1String("UN") && !LeNumeroInteiro(Mensagem))
        return pergunta();
    // A line or an order total that the money columns cannot hold is asked again (checked before the
    // exact sums, which could not hold it either).
    const Money preco = Valor(rows[0], "product_value");
    if (!StorableAmount(*lida * double(preco.cents()) / 100.0))
        return pergunta();
    // The line's total rounded to the cent once, and the order's sums in whole cents. Without an order
    // yet there is no subtotal and no delivery fee (the columns are null).
    const Money lineTotal = LineTotal(quantidade, preco);
    const Money subtotal = Valor(rows[0], "order_subtotal") + lineTotal;
    // A line of 1.5 at 10.00 is 15.00; with an earlier subtotal of 20.00 and a fee of 5.00 the
    // order gets a subtotal of 35.00 and a total of 40.00.
    const Money total = Valor(rows[0], "order_delivery_fee") + subtotal;
    // All three are tested before the first write, so a refused quantity leaves the order and the
    // cart as they were.
    if (!Cabe(lineTotal) || !Cabe(subtotal) || !Cabe(total))
        return pergunta();
    // The first product of a cart creates the temporary order. The row is then read again because
    // the earlier one has no order_id, which the cart line and the totals need.
    if (Ausente(rows[0], "order_id")) {
        Sql(BotSql::InserePedidoTemp(AChatID, M, m_timestamp, NewOrderKey()));
        rows = Linhas(Sql(BotSql::ProdutoEPedido(M, AChatID)));
    }
    const JsonRow& row = rows[0];
    const QString orderId = OuZero(row, "order_id");

    Sql(BotSql::InsereCarrinhoTemp(orderId, JsonText(row, "product_name"), JsonText(row, "product_type_unit"),
                                   quantidade.sqlText(), JsonText(row, "product_id"),
                                   JsonText(row, "product_value"), lineTotal.sqlText()));
    // Writes the finished sums, not an increase: they were worked out above from the subtotal as
    // it stood before this line.
    Sql(BotSql::AtualizaTotaisTemp(subtotal.sqlText(), total.sqlText(), orderId));
    Envia(AChatID, t.FMsgProdAdd + NL + t.FMsgDivisor + NL + NL + t.FMsgMenuPosCompra);
    return kMenuPosCompra;
}

// V, C and F, in either case, lead to the cart, the catalogue and the checkout. V means "see the
// cart" here and not "back", which is why Volta is not used.
QString TBotEngine::ExecutaMenuPosCompra(const QString& AChatID, const QString& Mensagem) {
    const QString op = MaiusculasAscii(Mensagem);
    if (op == QLatin1String("V"))
        return ExecutaVisualizaCarrinho(AChatID, QString());
    if (op == QLatin1String("C"))
        return ExecutaCategoria(AChatID, QString());
    if (op == QLatin1String("F"))
        return Finaliza(AChatID);
    Envia(AChatID, m_snap->templates.FMsgMenuPosCompra);
    return kMenuPosCompra;
}

// Starts the checkout. An empty cart goes no further, a customer whose name is on file skips the
// name question, and the others are asked for it.
QString TBotEngine::Finaliza(const QString& AChatID) {
    const int M = m_snap->merchantId;
    const BotTemplates& t = m_snap->templates;
    if (Sql(BotSql::LinhasCarrinhoFinaliza(AChatID, M)).isNone()) {
        Envia(AChatID,
              "Seu carrinho está vazio! Adicione produtos ao seu carrinho para prosseguir com seu pedido." +
                  NL + t.FMsgDivisor + NL + NL + t.FMsgMenuPosCompra);
        return kMenuPosCompra;
    }
    const SqlReply reply = Sql(BotSql::NomeClientePorTelefone(M, WhatsappIdToPhone(AChatID)));
    if (!reply.isNone()) {
        const JsonRows rows = Linhas(reply);
        // The name on file goes in as if it had been typed, so it is stored for the chat and the
        // flow moves on to the delivery type by the same path.
        return ExecutaCadastroNomeCliente(AChatID, JsonText(rows[0], "client_name"));
    }
    return SolicitaNome(AChatID);
}

// Asks for the name at the checkout, again after a name that cannot be stored, and on the way back
// from the delivery type when no name is on file.
QString TBotEngine::SolicitaNome(const QString& AChatID) {
    Envia(AChatID, Preenche(m_snap->templates.FMsgSolicitaNomeCliente));
    return kCadastraNomeCliente;
}

// Shows the cart and removes a line by its number, which is the position MostraCarrinho printed,
// counted from 1. C and F belong to the after-purchase menu and are passed to it; any other text
// that is not a valid position shows the cart again.
QString TBotEngine::ExecutaVisualizaCarrinho(const QString& AChatID, const QString& Mensagem) {
    const int M = m_snap->merchantId;
    const QString op = MaiusculasAscii(Mensagem);
    if (op == QLatin1String("C") || op == QLatin1String("F"))
        return ExecutaMenuPosCompra(AChatID, Mensagem);

    const SqlReply reply = Sql(BotSql::LinhasCarrinho(AChatID, M));
    const auto n = LeNumeroInteiro(Mensagem);
    if (reply.isNone() || !n) {
        MostraCarrinho(AChatID, QString());
        return kMenuVisualizaCarrinho;
    }
    const JsonRows lines = Linhas(reply);
    // With three lines, 1 to 3 pass while 0 and 4 show the cart again. The range is checked before
    // the cast to int below, so a larger number cannot be cut down to a valid position.
    if (*n < 1 || *n > lines.count()) {
        MostraCarrinho(AChatID, QString());
        return kMenuVisualizaCarrinho;
    }
    // LinhasCarrinho must give the lines in the order in which MostraCarrinho shows them;
    // otherwise the number would pick a different line from the one the customer saw.
    const QString lineId = OuZero(lines[int(*n) - 1], "cart_id");
    // Read before the line is deleted, because its total has to come off the order's sums.
    const JsonRows rows = Linhas(Sql(BotSql::LinhaCarrinhoRemover(lineId)));
    const Money cartTotal = Valor(rows[0], "cart_total");
    // The same amount comes off both sums, so the delivery fee stays in the total: 35.00 and 40.00
    // less a line of 15.00 give 20.00 and 25.00.
    const Money subtotal = Valor(rows[0], "order_subtotal") - cartTotal;
    const Money total = Valor(rows[0], "order_total") - cartTotal;
    const int orderId = JsonInt(rows[0], "order_id", 0);
    Sql(BotSql::AtualizaTotaisTemp(subtotal.sqlText(), total.sqlText(), QString::number(orderId)));
    Sql(BotSql::ApagaLinhaCarrinho(lineId));
    MostraCarrinho(AChatID, "Item removido com sucesso 👏" + NL + m_snap->templates.FMsgDivisor + NL + NL);
    return kMenuVisualizaCarrinho;
}

// Sends the cart after prefixo, a notice with its divider or nothing. It returns no stage: its
// callers return kMenuVisualizaCarrinho themselves, because that stage reads the numbers printed
// here.
void TBotEngine::MostraCarrinho(const QString& AChatID, const QString& prefixo) {
    const QString& div = m_snap->templates.FMsgDivisor;
    const SqlReply reply = Sql(BotSql::MostraCarrinho(AChatID, m_snap->merchantId));
    QString text = prefixo;
    if (reply.isNone()) {
        text += "*Meu carrinho* 🛒" + NL + NL + "(Carrinho vazio)" + NL + div + NL + NL +
                "*[C]* Continuar comprando" + NL + "*[F]* Finalizar pedido";
    } else {
        const JsonRows rows = Linhas(reply);
        text += QStringLiteral("*Meu carrinho* 🛒");
        Money soma;
        for (int i = 0; i < rows.count(); ++i) {
            const JsonRow& row = rows[i];
            const QString qty = JsonText(row, "type_unit") == QLatin1String("UN")
                                    ? JsonText(row, "cart_qty")
                                    : QuantityText(JsonFloat(row, "cart_qty", 0));
            const Money lineTotal = Valor(row, "cart_total");
            // Adds up the stored line totals instead of multiplying quantity and price again, so
            // the sub-total agrees with the amounts printed above it.
            soma += lineTotal;
            text += NL + NL + Opcao(QString::number(i + 1), JsonText(row, "description")) + NL + qty + " x " +
                    Valor(row, "product_value").text() + " = " + lineTotal.text();
        }
        text += NL + NL + "*Sub-Total: R$" + soma.text() + "*" + NL + div + NL + NL +
                "Para *remover* um produto do carrinho informe o número do item." + NL + div + NL + NL +
                "*[C]* Continuar comprando" + NL + "*[F]* Finalizar pedido";
    }
    Envia(AChatID, text);
}

// ---------------------------------------------------------------------------------------------
// Customer name, delivery type and address

QString TBotEngine::ExecutaCadastroNomeCliente(const QString& AChatID, const QString& Mensagem) {
    // The text is not always typed by the customer: Finaliza also calls this with the name on
    // file.
    if (Volta(Mensagem))
        return ExecutaMenuPosCompra(AChatID, QString());
    if (!StorableText(Mensagem))
        return SolicitaNome(AChatID);
    Sql(BotSql::GravaNomeCliente(Mensagem, m_snap->merchantId, AChatID));
    return ExecutaMenuTipoRetirada(AChatID, QString());
}

// Numbers the delivery types the shop offers and reads the answer by the same numbering, which is
// worked out again for each message. Delivery goes on to the address; the other two go straight to
// the payment.
QString TBotEngine::ExecutaMenuTipoRetirada(const QString& AChatID, const QString& Mensagem) {
    const int M = m_snap->merchantId;
    if (Volta(Mensagem)) {
        // A customer with a name on file was not asked for it, so back skips that question and
        // leads to the after-purchase menu.
        if (!Sql(BotSql::NomeClientePorTelefone(M, WhatsappIdToPhone(AChatID))).isNone())
            return ExecutaMenuPosCompra(AChatID, QString());
        return SolicitaNome(AChatID);
    }

    const JsonRows services = Linhas(Sql(BotSql::Servicos(M)));
    // One text names all the services; a type is offered when its word occurs anywhere in it.
    const QString words = JsonText(services[0], "services");
    struct Tipo {
        const char* word;
        QString line;
        QString typeOut;
    };
    const Tipo tipos[] = {
        {"entrega", QStringLiteral("Entregar no endereço"), QStringLiteral("Entrega")},
        {"retirada", QStringLiteral("Retirar no balcão"), QStringLiteral("Retirada")},
        {"consumo", QStringLiteral("Consumir no local"), QStringLiteral("Mesa")},
    };
    QString options;
    int counter = 0;
    int numero[3] = {0, 0, 0};
    // Offered types are numbered without gaps, and 0 marks one that is not offered. When the text
    // holds retirada and consumo but not entrega, numero becomes {0, 1, 2}: option 1 is pick-up
    // and 2 is eating on the premises.
    for (int i = 0; i < 3; ++i) {
        if (words.contains(QLatin1String(tipos[i].word))) {
            numero[i] = ++counter;
            options += Opcao(QString::number(counter), tipos[i].line) + NL;
        }
    }

    const auto escolha = LeNumeroInteiro(Mensagem);
    if (escolha && *escolha > 0) {
        for (int i = 0; i < 3; ++i) {
            if (numero[i] == 0 || numero[i] != *escolha)
                continue;
            const JsonRows rows = Linhas(Sql(BotSql::IdPedidoTemp(M, AChatID)));
            const QString orderId = OuZero(rows[0], "id");
            Sql(BotSql::GravaTipoSaida(tipos[i].typeOut, orderId));
            // i is the position in tipos, so the order of that table matters: entry 0 must stay
            // the delivery, the one type that needs an address.
            if (i == 0)
                return ExecutaMenuConfirmaEndereco(AChatID, QString());
            // No delivery fee on an order that does not go out (one chosen earlier is cleared).
            Sql(BotSql::LimpaTaxaEntrega(orderId));
            return ExecutaMenuPagamento(AChatID, QString());
        }
    }

    options.chop(NL.size());
    QString text = m_snap->templates.MsgMenuTipoRetirada;
    text.replace(QStringLiteral("[opcoes]"), options);
    Envia(AChatID, Preenche(text));
    return kMenuTipoRetirada;
}

// Offers the customer's addresses on file, numbered from 1, and one more option for a new address.
// With two addresses, 1 and 2 pick them and 3 goes to the districts.
QString TBotEngine::ExecutaMenuConfirmaEndereco(const QString& AChatID, const QString& Mensagem) {
    const int M = m_snap->merchantId;
    if (Volta(Mensagem))
        return ExecutaMenuTipoRetirada(AChatID, QString());

    const SqlReply reply = Sql(BotSql::EnderecosCliente(M, AChatID, WhatsappIdToPhone(AChatID)));
    // With no address on file there is nothing to choose from, so the customer goes straight to
    // the districts.
    if (reply.isNone())
        return ExecutaMenuBairro(AChatID, QString());
    const JsonRows rows = Linhas(reply);
    QString list;
    for (int i = 0; i < rows.count(); ++i) {
        list += Opcao(QString::number(i + 1),
                      JsonText(rows[i], "client_address") + " - " + JsonText(rows[i], "district_name")) +
                NL + NL;
    }
    list += "*[" + QString::number(rows.count() + 1) + "] Novo endereço*";

    const auto escolha = LeNumeroInteiro(Mensagem);
    // An address whose delivery fee would take the total past what the order can store is not
    // taken: the list comes again.
    const auto totalCom = [](const JsonRow& row) {
        // The fee is added to the subtotal and not to the previous total, so choosing again
        // replaces the earlier fee: a subtotal of 35.00 with a fee of 5.00 gives 40.00 each time.
        return Valor(row, "subtotal") + Valor(row, "district_tax");
    };
    // The tests run from left to right, so rows is indexed only with a number already known to be
    // in range.
    if (escolha && *escolha >= 1 && *escolha <= rows.count() && Cabe(totalCom(rows[int(*escolha) - 1]))) {
        const JsonRow& row = rows[int(*escolha) - 1];
        // The address and its district are stored by chat, while the address id, the fee and the
        // new total go to the temporary order by its id.
        Sql(BotSql::GravaEnderecoEscolhido(JsonText(row, "client_address"), OuZero(row, "d_district_id"), M,
                                           AChatID));
        const QString orderId = OuZero(row, "order_id");
        Sql(BotSql::GravaEnderecoPedidoTemp(OuZero(row, "address_id"), Valor(row, "district_tax").sqlText(),
                                            totalCom(row).sqlText(), orderId));
        return ExecutaMenuPagamento(AChatID, QString());
    }
    if (escolha && *escolha == rows.count() + 1)
        return ExecutaMenuBairro(AChatID, QString());

    QString text = m_snap->templates.MsgMenuConfirmaEndereco;
    text.replace(QStringLiteral("[enderecos]"), list);
    Envia(AChatID, Preenche(text));
    return kMenuConfirmaEndereco;
}

// Lists the districts for an empty text and looks up any other text as a choice. To show the list
// again it calls itself with the empty text; that call returns from the list branch, so it goes no
// deeper.
QString TBotEngine::ExecutaMenuBairro(const QString& AChatID, const QString& Mensagem) {
    const int M = m_snap->merchantId;
    const BotTemplates& t = m_snap->templates;
    if (Volta(Mensagem))
        return ExecutaMenuTipoRetirada(AChatID, QString());

    if (Mensagem.isEmpty()) {
        const SqlReply reply = Sql(BotSql::Bairros(M, ListaPorId()));
        if (reply.isNone()) {
            Envia(AChatID, "Nenhum bairro encontrado" + NL + t.FMsgDivisor + NL + t.FMsgVoltar);
        } else {
            const QString lines =
                ListaOpcoes(Linhas(reply), ListaPorId(), "id", "command", [](const JsonRow& row) {
                    const Money tax = Valor(row, "tax");
                    // A district without a fee shows just its name, not a fee of zero.
                    const QString fee = !tax.isZero() ? "(R$" + tax.text() + ")" : QString();
                    return JsonText(row, "name") + " " + fee;
                });
            QString text = t.MsgMenuBairro;
            text.replace(QStringLiteral("[bairros]"), lines);
            Envia(AChatID, Preenche(text));
        }
        return kMenuBairro;
    }

    // A message the bot cannot store, no such district, or one whose delivery fee would take the
    // total past what the order can store: the list comes again.
    const SqlReply reply = StorableText(Mensagem)
                               ? Sql(BotSql::BairroEscolhido(M, AChatID, ListaPorId(), Mensagem))
                               : SqlReply::None();
    // Without a match rows stays a default JsonRows and total stays zero; the check below then
    // goes by reply.isNone().
    const JsonRows rows = reply.isNone() ? JsonRows() : Linhas(reply);
    const Money total = rows.isArray() ? Valor(rows[0], "tax") + Valor(rows[0], "subtotal") : Money();
    if (reply.isNone() || !Cabe(total)) {
        ExecutaMenuBairro(AChatID, QString());
        return kMenuBairro;
    }
    const JsonRow& row = rows[0];
    Sql(BotSql::GravaBairro(OuZero(row, "id"), M, AChatID));
    Sql(BotSql::GravaBairroPedidoTemp(OuZero(row, "tax"), total.sqlText(), OuZero(row, "order_id")));
    // District and fee are stored by now; the address itself comes with the next message, which
    // ExecutaMenuCadastroEndereco reads.
    Envia(AChatID, Preenche(t.MsgMenuCadastroEndereco));
    return kCadastraEnderecoCliente;
}

// Takes any text that can be stored as the address, without checking its form. Back leads to the
// districts, where a new choice sets the fee again.
QString TBotEngine::ExecutaMenuCadastroEndereco(const QString& AChatID, const QString& Mensagem) {
    if (Volta(Mensagem))
        return ExecutaMenuBairro(AChatID, QString());
    if (!StorableText(Mensagem)) {
        Envia(AChatID, Preenche(m_snap->templates.MsgMenuCadastroEndereco));
        return kCadastraEnderecoCliente;
    }
    Sql(BotSql::GravaEnderecoDigitado(Mensagem, m_snap->merchantId, AChatID));
    return ExecutaMenuPagamento(AChatID, QString());
}

// ---------------------------------------------------------------------------------------------
// Payment, change and notes

QString TBotEngine::ExecutaMenuPagamento(const QString& AChatID, const QString& Mensagem) {
    const int M = m_snap->merchantId;
    const BotTemplates& t = m_snap->templates;
    // Back leads to the delivery type whichever way the customer came, since pick-up and eating on
    // the premises have no address stage to return to.
    if (Volta(Mensagem))
        return ExecutaMenuTipoRetirada(AChatID, QString());

    if (Mensagem.isEmpty()) {
        const SqlReply reply = Sql(BotSql::PagamentosLista(AChatID, M, ListaPorId()));
        if (reply.isNone()) {
            Envia(AChatID, NenhumPagamento(t));
        } else {
            const JsonRows rows = Linhas(reply);
            const QString lines = ListaOpcoes(rows, ListaPorId(), "id", "command",
                                              [](const JsonRow& row) { return JsonText(row, "name"); });
            QString text = t.FMsgMenuPagamento;
            text.replace(QStringLiteral("[pagamentos]"), lines);
            // The order's total comes along with the payment rows, so the first row is enough to
            // read it.
            text.replace(QStringLiteral("[total]"), "R$" + Valor(rows[0], "total").text());
            Envia(AChatID, Preenche(text));
        }
        return kMenuPagamento;
    }

    // The choice is looked up as typed. A text that cannot be stored counts as no match, without a
    // question to the data server.
    const SqlReply reply = StorableText(Mensagem) ? Sql(BotSql::PagamentoEscolhido(M, ListaPorId(), Mensagem))
                                                  : SqlReply::None();
    if (reply.isNone()) {
        ExecutaMenuPagamento(AChatID, QString());
        return kMenuPagamento;
    }
    const JsonRows rows = Linhas(reply);
    const QString paymentId = OuZero(rows[0], "id");
    // Cash is recognised by the exact name "Dinheiro", here and in the summary. It is the one
    // method that leads to the question about change.
    if (JsonText(rows[0], "name") == QLatin1String("Dinheiro")) {
        Sql(BotSql::GravaPagamentoDinheiro(paymentId, M, AChatID));
        return ExecutaMenuCadastraTroco(AChatID, QString());
    }
    const JsonRows order = Linhas(Sql(BotSql::IdTotalPedidoTemp(M, AChatID)));
    // There is no change to work out, so the order's own total is stored with the method.
    Sql(BotSql::GravaPagamento(paymentId, OuZero(order[0], "total"), OuZero(order[0], "id")));
    Envia(AChatID, Preenche(t.FMsgMenuObservacao));
    return kMenuObservacao;
}

// Reads the amount the customer will hand over in cash and stores it with the change due. An
// amount that cannot be read or is too small brings the question again through a call with the
// empty text.
QString TBotEngine::ExecutaMenuCadastraTroco(const QString& AChatID, const QString& Mensagem) {
    const int M = m_snap->merchantId;
    const BotTemplates& t = m_snap->templates;
    if (Volta(Mensagem))
        return ExecutaMenuPagamento(AChatID, QString());
    if (Mensagem.isEmpty()) {
        Envia(AChatID, Preenche(t.FMsgMenuCadastraTroco));
        return kMenuCadastraTroco;
    }
    const JsonRows order = Linhas(Sql(BotSql::IdTotalPedidoTemp(M, AChatID)));
    const QString orderId = OuZero(order[0], "id");
    const Money total = Valor(order[0], "total");
    const auto lido = LeNumeroLocal(Mensagem);
    if (!lido || !StorableAmount(*lido))
        return ExecutaMenuCadastraTroco(AChatID, QString());
    // The amount to the cent, compared and subtracted in cents.
    const Money amount = Money::fromDouble(*lido);
    // With a total of 37.50, an answer of 37.50 is accepted with no change, 50 gives 12.50 back,
    // and 30 is asked again. Zero is refused even for an order whose total is zero.
    if (amount <= Money() || amount < total)
        return ExecutaMenuCadastraTroco(AChatID, QString());
    Sql(BotSql::GravaTroco(amount.sqlText(), (amount - total).sqlText(), orderId));
    Envia(AChatID, Preenche(t.FMsgMenuObservacao));
    return kMenuObservacao;
}

QString TBotEngine::ExecutaMenuObservacao(const QString& AChatID, const QString& Mensagem) {
    const QString op = MaiusculasAscii(Mensagem);
    if (op == QLatin1String("V")) {
        ExecutaMenuPagamento(AChatID, QString());
        return kMenuPagamento;
    }
    // N is stored as an empty note, not as the letter; the summary prints "Sem observações" for an
    // empty one.
    const QString note = op == QLatin1String("N") ? QString() : Mensagem;
    if (!StorableText(note)) {
        Envia(AChatID, Preenche(m_snap->templates.FMsgMenuObservacao));
        return kMenuObservacao;
    }
    Sql(BotSql::GravaObservacao(note, m_snap->merchantId, AChatID));
    return ExecutaMenuConfirmaPedido(AChatID, QString());
}

// ---------------------------------------------------------------------------------------------
// Order confirmation

QString TBotEngine::ExecutaMenuConfirmaPedido(const QString& AChatID, const QString& Mensagem) {
    if (Volta(Mensagem)) {
        Envia(AChatID, Preenche(m_snap->templates.FMsgMenuObservacao));
        return kMenuObservacao;
    }
    // Apart from V, only the exact texts "1" and "2" act. Anything else, including the empty text
    // that comes from the notes stage, sends the summary again, so a stray word neither confirms
    // nor cancels the order.
    if (Mensagem == QLatin1String("1"))
        return ConfirmaPedido(AChatID);
    if (Mensagem == QLatin1String("2")) {
        CancelaPedido(AChatID);
        return kNeutro;
    }
    EnviaResumoPedido(AChatID);
    return kMenuConfirmaPedido;
}

// Builds the summary from one query whose rows are the cart lines. The columns of the order, the
// customer and the payment are read from the first row alone.
void TBotEngine::EnviaResumoPedido(const QString& AChatID) {
    const BotTemplates& t = m_snap->templates;
    const JsonRows rows = Linhas(Sql(BotSql::ResumoPedido(m_snap->merchantId, AChatID)));

    QString cart;
    for (int i = 0; i < rows.count(); ++i) {
        const JsonRow& row = rows[i];
        const QString qty = JsonText(row, "cart_type_unit") == QLatin1String("UN")
                                ? JsonText(row, "cart_qty")
                                : QuantityText(JsonFloat(row, "cart_qty", 0));
        cart += "*" + JsonText(row, "cart_description") + "*" + NL + qty + " x " +
                Valor(row, "cart_product_value").text() + " = " + Valor(row, "cart_total").text() + NL + NL;
    }
    // Each line ends in two breaks of two characters, so four characters come off the end.
    cart.chop(2 * NL.size());

    const JsonRow& first = rows[0];
    const Money fee = Valor(first, "order_delivery_fee");
    const Money change = Valor(first, "order_change_money");
    const QString payment = JsonText(first, "payment_name");
    QString amounts = LinhaValor("Subtotal", Valor(first, "order_subtotal")) + NL;
    // A zero fee gets no line, as with pick-up, where the fee was cleared when the type was
    // chosen.
    if (fee > Money())
        amounts += LinhaValor("Taxa de entrega", fee) + NL;
    amounts += LinhaValor("Total", Valor(first, "order_total"));
    if (payment == QLatin1String("Dinheiro")) {
        amounts += NL + LinhaValor("Pago", Valor(first, "order_paid_out"));
        if (change > Money())
            amounts += NL + LinhaValor("Troco", change);
    }

    const QString typeOut = JsonText(first, "order_type_out");
    // Looks for the word anywhere in the text and in any case; whatever is neither delivery nor
    // pick-up is shown as eating on the premises.
    const QString typeUpper = MaiusculasAscii(typeOut);
    QString delivery;
    if (typeUpper.contains(QLatin1String("ENTREGA")))
        delivery =
            typeOut + NL + JsonText(first, "client_address") + " - " + JsonText(first, "district_name");
    else if (typeUpper.contains(QLatin1String("RETIRADA")))
        delivery = QStringLiteral("Retirar no balcão");
    else
        delivery = QStringLiteral("Consumo no local");

    const QString remark = JsonText(first, "order_remark");
    QString text = t.FMsgMenuConfirmaPedido;
    text.replace(QStringLiteral("[nome_estabelecimento]"), m_snap->merchant.name);
    text.replace(QStringLiteral("[carrinho]"), cart);
    text.replace(QStringLiteral("[numero_pedido]"), JsonText(first, "order_id"));
    text.replace(QStringLiteral("[nome_cliente]"), JsonText(first, "client_name"));
    text.replace(QStringLiteral("[tipo_retirada]"), delivery);
    text.replace(QStringLiteral("[observacoes]"),
                 remark.isEmpty() ? QStringLiteral("Sem observações") : remark);
    text.replace(QStringLiteral("[pagamento]"), payment);
    text.replace(QStringLiteral("[valores]"), amounts);
    Envia(AChatID, Preenche(text));
}

// Serves option 2 of the summary. Unlike Cancela it expects a temporary order: without one Linhas
// throws, and the message ends with no reply and its stage unchanged.
void TBotEngine::CancelaPedido(const QString& AChatID) {
    const JsonRows rows = Linhas(Sql(BotSql::PedidoTemp(AChatID, m_snap->merchantId)));
    const QString id = QString::number(JsonInt(rows[0], "id", 0));
    Sql(BotSql::ApagaPedidoTemp(id));
    Sql(BotSql::ApagaCarrinhoTemp(id));
    Envia(AChatID, m_snap->templates.FMsgPedidoCancelado);
}

// Turns the temporary order into a real one: reads it with its lines, copies it into an Order and
// has SaveOrder store it. A refusal takes the customer back to the stage where the choice can be
// changed; a success ends the conversation in kNeutro.
QString TBotEngine::ConfirmaPedido(const QString& AChatID) {
    const int M = m_snap->merchantId;
    const JsonRows rows = Linhas(Sql(BotSql::ConfirmacaoPedido(M, AChatID)));
    const JsonRow& first = rows[0];
    const QString typeOut = JsonText(first, "order_type_out");
    const QString remark = JsonText(first, "order_remark");
    const QString& mark = m_snap->orderNoteMark;
    const bool entrega = typeOut == QLatin1String("Entrega");

    // The order as the temporary order left it, stored by the order core like the desk's: what it
    // takes from the shop's lists checked, the customer found by the chat's phone or created, the
    // order with its lines, stock and bill, and the temporary order deleted, in one transaction.
    Order order;
    BotCustomer bot;
    bot.phone = WhatsappIdToPhone(AChatID);
    bot.name = JsonText(first, "client_name");
    // The customer's own note alone; the shop's mark goes only into order.notes.
    bot.notes = remark;
    bot.address = JsonText(first, "client_address");
    bot.districtId = OuZero(first, "district_id").toInt();
    bot.chosenAddressId = JsonInt(first, "address_id", 0);
    bot.tempOrderId = OuZero(first, "order_id").toInt();
    // These are the exact texts that ExecutaMenuTipoRetirada stores. Anything other than "Entrega"
    // and "Retirada", so "Mesa" too, becomes a table order.
    order.deliveryType = entrega                                ? DeliveryType::Delivery
                         : typeOut == QLatin1String("Retirada") ? DeliveryType::PickUp
                                                                : DeliveryType::Table;
    order.nameOnOrder = bot.name;
    order.phoneDigits = bot.phone;
    order.address = bot.address;
    order.districtId = bot.districtId;
    order.districtName = JsonText(first, "district_name");
    // The mark comes first, with a space only when there is also a note: a mark "BOT" and a note
    // "sem cebola" give "BOT sem cebola", and either one alone stands as it is.
    order.notes = mark.isEmpty() ? remark : remark.isEmpty() ? mark : mark + QLatin1Char(' ') + remark;
    order.deliveryFee = Valor(first, "order_delivery_fee");
    order.payment.paymentId = OuZero(first, "payment_id").toInt();
    order.payment.paymentName = JsonText(first, "payment_name");
    order.payment.paid = Valor(first, "order_paid_out");
    order.payment.change = Valor(first, "order_change_money");
    for (int i = 0; i < rows.count(); ++i) {
        const JsonRow& row = rows[i];
        // Price and line total are handed over as the cart stored them, from the same columns the
        // summary showed, and are not worked out again here.
        order.addStoredLine(0, OuZero(row, "cart_product_id").toInt(), JsonText(row, "cart_description"),
                            Quantity::fromDouble(JsonFloat(row, "cart_qty", 0)),
                            Valor(row, "cart_product_value"), Valor(row, "cart_total"));
    }
    // A temporary order made before orders had keys gets its key now.
    order.key = JsonText(first, "order_key");
    // Otherwise the key made with the temporary order is kept, so confirming the same temporary
    // order a second time presents the same key.
    if (order.key.isEmpty())
        order.key = NewOrderKey();
    order.bot = bot;

    OrderSaveContext context;
    context.merchantId = M;
    context.operatorName = QStringLiteral("Bot");
    context.timestamp = m_timestamp;
    context.countStock = m_snap->settings.countStock;
    SavedOrder saved;
    try {
        // Only a refusal is handled here. Any other exception goes up to AutoResposta: the
        // customer gets no reply and the stage stays at the confirmation, so another "1" tries
        // again.
        saved = SaveOrder(m_gateway, order, context);
    } catch (const OrderRefused& e) {
        return Recusado(AChatID, e.notOffered());
    }
    // The confirmation leaves only once SaveOrder has returned; the Pix code after it needs the
    // saved order's number, which does not exist earlier.
    Envia(AChatID, m_snap->templates.FMsgPedidoConfirmado);
    EnviaPix(AChatID, saved.id, order.total(), order.payment.paymentId);
    return kNeutro;
}

// Sends the Pix code of an order that is already stored, then the text that goes with it. A shop
// without a Pix receiver, another payment method, a failed query or an empty code therefore ends
// it quietly and leaves the confirmation as it is.
void TBotEngine::EnviaPix(const QString& AChatID, int orderId, Money total, int paymentId) {
    const PixReceiver& receiver = m_snap->settings.pix;
    if (!CanReceivePix(receiver))
        return; // the shop takes no Pix: no question to the data server
    try {
        const SqlReply mark = Sql(BotSql::PagamentoPix(m_snap->merchantId, paymentId));
        if (!mark.hasRows() || JsonText(mark.rows()[0], "pix") != QLatin1String("s"))
            return;
    } catch (const std::exception&) {
        // Letting the error out would keep AutoResposta from storing kNeutro, and the chat would
        // still stand at the confirmation of an order that already exists.
        return;
    }
    const QString code = PixPayload(receiver, total, PixTxid(orderId));
    if (code.isEmpty())
        return;
    // The code travels alone in its message, so the customer can copy it whole.
    Envia(AChatID, code);
    QString text = m_snap->templates.FMsgPagamentoPix;
    if (text.trimmed().isEmpty())
        return;
    text.replace(QStringLiteral("[total]"), "R$" + total.text());
    text.replace(QStringLiteral("[numero_pedido]"), QString::number(orderId));
    Envia(AChatID, Preenche(text));
}

// Tells the customer what the shop no longer offers and reopens the stage where that choice is
// made. Nothing is deleted here, so the rest of the temporary order is kept.
QString TBotEngine::Recusado(const QString& AChatID, const NotOffered& what) {
    const QString volta = NL + m_snap->templates.FMsgDivisor + NL + NL;
    switch (what.kind) {
    case NotOffered::Kind::Product:
        // The notice and the cart go out as one message, so the number needed to remove the
        // product is right below it.
        MostraCarrinho(
            AChatID, "Desculpe, o produto *" + what.name +
                         "* não está mais disponível. Remova-o do carrinho para finalizar o pedido." + volta);
        return kMenuVisualizaCarrinho;
    case NotOffered::Kind::District:
        Envia(AChatID, "Desculpe, não entregamos mais no bairro *" + what.name + "*. Escolha outro bairro.");
        // From a new district the customer passes through the address, the payment and the notes
        // again before the next summary.
        return ExecutaMenuBairro(AChatID, QString());
    case NotOffered::Kind::Payment:
        Envia(AChatID,
              "Desculpe, a forma de pagamento *" + what.name + "* não está mais disponível. Escolha outra.");
        return ExecutaMenuPagamento(AChatID, QString());
    }
    // Reached only by a kind that none of the cases names: nothing is sent and the chat stays at
    // the confirmation.
    return kMenuConfirmaPedido;
}

// ---------------------------------------------------------------------------------------------

SqlReply TBotEngine::Sql(const QString& sql) const {
    SqlReply reply = m_gateway.InjectSQL(sql);
    // Turns an error reply into an exception, so callers need only tell rows from none. The
    // exception ends the message in AutoResposta, except where EnviaPix catches it first.
    reply.orThrow();
    return reply;
}

void TBotEngine::Envia(const QString& AChatID, const QString& text) {
    m_messenger.Send(AChatID, text);
}

// Works on its own copy and fills only the two fixed placeholders; the stages replace their own
// before they call it.
QString TBotEngine::Preenche(QString text) const {
    text.replace(QStringLiteral("[div]"), m_snap->templates.FMsgDivisor);
    text.replace(QStringLiteral("[voltar]"), m_snap->templates.FMsgVoltar);
    return text;
}

// The list query, ListaOpcoes and the query that looks up the choice must all follow this one
// setting, or the number shown would not be the number looked up.
bool TBotEngine::ListaPorId() const {
    return m_snap->settings.listById;
}
