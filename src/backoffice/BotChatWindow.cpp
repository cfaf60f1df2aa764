/*
 * A chat window for trying the bot as a customer would, with a simulated messenger in place of
 * WhatsApp but the gateway it is given for data. A typed text is shown, then posted to a
 * BotRunner; the engine answers through the messenger, whose delivery callback queues each reply
 * back to the user-interface thread for addMessage. The window has its own snapshot, messenger,
 * engine and runner, so the desk's running bot is not involved.
 */
#include "backoffice/BotChatWindow.h"

#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"
#include "whatsapp/WhatsappFormat.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

// Works on a copy, so the shop's own snapshot keeps its switch and note mark. The bot is switched
// on in the copy to let the test answer even when the shop has it off. A null shop gives a
// snapshot of default values.
BotSnapshotPtr TestChatSnapshot(const BotSnapshotPtr& shop) {
    auto s = shop ? std::make_shared<BotSnapshot>(*shop) : std::make_shared<BotSnapshot>();
    s->settings.botPower = true;
    s->orderNoteMark = kTestOrderMark;
    return s;
}

void AbreChatDeTeste(QWidget* parent, const SqlGateway& gateway, const BotSnapshotPtr& shop) {
    // The window deletes itself when closed, so nothing here keeps the pointer.
    auto* chat = new BotChatWindow(gateway, shop, parent);
    chat->setAttribute(Qt::WA_DeleteOnClose);
    BackgroundQueries::MostraTela(chat);
}

BotChatWindow::BotChatWindow(const SqlGateway& gateway, const BotSnapshotPtr& shop, QWidget* parent)
    : QDialog(parent), m_snapshots(TestChatSnapshot(shop)), m_engine(gateway, m_messenger, m_snapshots) {
    setObjectName(QStringLiteral("frmTestaRobo"));
    setWindowTitle(QStringLiteral("Testar robô"));
    resize(560, 720);
    // The greeting's pause is not waited for here: the answers show as soon as they are sent.
    m_engine.setGreetingPause(std::chrono::milliseconds(0));

    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* imgVoltar = nullptr;
    QVBoxLayout* raiz = ui::createWindowFrame(this, QStringLiteral("Testar robô"),
                                              QStringLiteral("imgVoltar"), &pnTopo, &lbTitulo, &imgVoltar);
    auto* aviso = new QLabel(QStringLiteral("Escreva como se fosse um cliente. Os pedidos feitos aqui são "
                                            "gravados na loja com a observação ") +
                                 kTestOrderMark + QStringLiteral("."),
                             this);
    aviso->setObjectName(QStringLiteral("lbAviso"));
    aviso->setWordWrap(true);
    aviso->setContentsMargins(12, 8, 12, 4);
    raiz->addWidget(aviso);

    txtConversa = new QTextBrowser(this);
    txtConversa->setObjectName(QStringLiteral("txtConversa"));
    txtConversa->setAccessibleName(QStringLiteral("Conversa"));
    // With links left to open, a click would make the browser load the target in place of the
    // conversation.
    txtConversa->setOpenLinks(false);
    txtConversa->setStyleSheet(QStringLiteral("QTextBrowser { background: #ece5dd; border: none; }"));
    raiz->addWidget(txtConversa, 1);

    QHBoxLayout* barra = nullptr;
    QFrame* rodape = ui::createFooter(this, &barra);
    edtMensagem = new QLineEdit(rodape);
    edtMensagem->setObjectName(QStringLiteral("edtMensagem"));
    edtMensagem->setPlaceholderText(QStringLiteral("Digite uma mensagem"));
    edtMensagem->setAccessibleName(QStringLiteral("Mensagem"));
    pnEnviar = ui::createAction(rodape, QStringLiteral("Enviar"), QStringLiteral("Enviar"),
                                QStringLiteral("mail-send"));
    barra->addWidget(edtMensagem, 1);
    barra->addWidget(pnEnviar);
    raiz->addWidget(rodape);
    // Blank input is ignored and stays in the field; other text is sent as typed, without
    // trimming. The button and Enter share this path.
    auto enviar = [this] {
        const QString text = edtMensagem->text();
        if (text.trimmed().isEmpty())
            return;
        edtMensagem->clear();
        send(text);
    };
    connect(pnEnviar->bt, &QPushButton::clicked, this, enviar);
    ui::onEnter(edtMensagem, enviar);

    // The bot sends on its own thread; the window shows each text on the user-interface thread.
    m_messenger.setOnDeliver([this](const SimulatedMessenger::Sent& sent) {
        // Only the text is copied, since the lambda runs later, when the reference to the sent
        // message may no longer be valid.
        const QString text = sent.text;
        QMetaObject::invokeMethod(
            this, [this, text] { addMessage(text, false); }, Qt::QueuedConnection);
    });
    // The runner comes after the delivery callback is set, so no reply can be sent before there is
    // somewhere to show it.
    m_runner = std::make_unique<BotRunner>(m_engine);
    edtMensagem->setFocus();
}

BotChatWindow::~BotChatWindow() {
    // The runner goes first because its thread uses the engine and messenger; after that no
    // delivery can be under way when the callback is cleared. Texts still queued for this window
    // are dropped by Qt with it.
    m_runner.reset();
    m_messenger.setOnDeliver(nullptr);
}

// The customer's text is shown before it is posted, so a reply cannot appear above it. Timestamps
// are in seconds and move ahead of the clock when needed: three messages sent within second 1000
// get 1000, 1001 and 1002.
void BotChatWindow::send(const QString& text) {
    addMessage(text, true);
    // Every message gets a timestamp of its own (the bot skips one it has already answered).
    m_lastTimestamp = std::max(QDateTime::currentSecsSinceEpoch(), m_lastTimestamp + 1);
    IncomingMessage m;
    m.chatId = kTestChatId;
    m.body = text;
    m.timestamp = m_lastTimestamp;
    m_runner->Post(m);
}

// Waits for the runner only. Called on the user-interface thread, it returns with the last replies
// possibly still in the event queue, and they show once events are processed.
void BotChatWindow::waitForBot() {
    m_runner->WaitIdle();
}

void BotChatWindow::addMessage(const QString& text, bool fromCustomer) {
    m_conversation << (fromCustomer ? QStringLiteral("cliente: ") : QStringLiteral("robô: ")) + text;
    const QString cor = fromCustomer ? QStringLiteral("#dcf8c6") : QStringLiteral("#ffffff");
    const QString lado = fromCustomer ? QStringLiteral("right") : QStringLiteral("left");
    const QString margem = fromCustomer ? QStringLiteral("margin-left:80px;") : QStringLiteral("margin-right:80px;");
    // The four values are filled in by a single arg call, so a "%1" typed in a message stays as
    // text; chained calls could replace it.
    txtConversa->append(QStringLiteral("<table width='100%' cellspacing='6'><tr><td align='%1'>"
                                       "<table cellpadding='8' style='background-color:%2;%3'><tr><td>%4</td></tr>"
                                       "</table></td></tr></table>")
                            .arg(lado, cor, margem, WhatsappHtml(text)));
    txtConversa->verticalScrollBar()->setValue(txtConversa->verticalScrollBar()->maximum());
    // Emitted after the text is in the window, and only for the bot's replies.
    if (!fromCustomer)
        emit replyShown(text);
}
