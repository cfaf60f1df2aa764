#pragma once
// A chat to try the bot: the operator writes as a customer and sees the bot's answers as WhatsApp
// shows them. The shop's own bot (TBotEngine on its BotRunner) answers through the simulated
// messenger, against the shop's real catalogue and texts; the orders it confirms are real orders
// of the shop, their notes marked as a test (kTestOrderMark).

#include "bot/BotRunner.h"
#include "bot/BotSnapshot.h"
#include "bot/uBot.h"
#include "whatsapp/SimulatedMessenger.h"

#include <QDialog>
#include <QString>

#include <memory>

class ActionPanel;
class QLineEdit;
class QTextBrowser;
class SqlGateway;

// What the notes of the test chat's orders start with.
inline const QString kTestOrderMark = QStringLiteral("[TESTE]");
// The test customer's chat.
inline const QString kTestChatId = QStringLiteral("5500900000000@c.us");

// The snapshot the test chat's bot reads: the shop's, answering even while the shop's bot is
// switched off, with the test mark on its orders.
BotSnapshotPtr TestChatSnapshot(const BotSnapshotPtr& shop);

// Opens the chat over parent, released when closed (the settings screen's "Testar robô").
void AbreChatDeTeste(QWidget* parent, const SqlGateway& gateway, const BotSnapshotPtr& shop);

class BotChatWindow : public QDialog {
    Q_OBJECT
public:
    BotChatWindow(const SqlGateway& gateway, const BotSnapshotPtr& shop, QWidget* parent = nullptr);
    ~BotChatWindow() override; // the bot stops first

    // Sends text as the customer (what "Enviar" does with the typed text).
    void send(const QString& text);
    // Blocks until the bot has answered every message sent so far (tests).
    void waitForBot();

    // The conversation as shown: one entry per message, "cliente: " or "robô: " + the plain text.
    QStringList conversation() const { return m_conversation; }

    QTextBrowser* txtConversa = nullptr;
    QLineEdit* edtMensagem = nullptr;
    ActionPanel* pnEnviar = nullptr;

signals:
    // A text of the bot reached the window (after it was shown).
    void replyShown(const QString& text);

private:
    void addMessage(const QString& text, bool fromCustomer);

    SimulatedMessenger m_messenger;
    BotSnapshotHolder m_snapshots;
    TBotEngine m_engine;
    qint64 m_lastTimestamp = 0;
    QStringList m_conversation;
    std::unique_ptr<BotRunner> m_runner; // last: stopped before everything it uses
};
