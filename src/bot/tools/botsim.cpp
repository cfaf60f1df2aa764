// brivento-botsim: runs the ordering bot against a data server for one shop, without the desk.
// Reads customer messages as JSON lines on standard input:
//   {"chat":"5511987654321@c.us","text":"oi","timestamp":1700000000,"group":false,"fromMe":false}
// ("timestamp", "group" and "fromMe" may be left out) and writes every message the bot sends as a
// JSON line on standard output, in order: {"chat":"5511987654321@c.us","text":"..."}.
//
//   brivento-botsim --merchant N [--url URL] [--greeting-pause-ms MS]
//                   [--lease NOME [--lease-renew-ms MS] [--lease-expiry-ms MS] [--lease-margin-ms MS]]
//
// Without --url the first line of connection.dat beside the program is the data server's URL.
// A line may carry WhatsApp's message id ("id"), by which a message is answered once across desks.
// With --lease the simulator takes part in the shop's bot lease as the desk NOME, as a desk does:
// it answers only while it holds the lease, keeps the other messages for a takeover, and says on
// standard error which desk answers ("Robô ativo em: NOME"); at the end of its input it releases
// the lease.

#include "bot/BotLease.h"
#include "bot/BotRunner.h"
#include "bot/BotSnapshot.h"
#include "data/SqlGateway.h"
#include "whatsapp/SimulatedMessenger.h"

#include <QCoreApplication>
#include <QDateTime>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

void Usage() {
    std::cerr << "uso: brivento-botsim --merchant N [--url URL] [--greeting-pause-ms MS]\n"
                 "                       [--lease NOME [--lease-renew-ms MS] [--lease-expiry-ms MS]\n"
                 "                       [--lease-margin-ms MS]]\n"
                 "Lê mensagens de clientes em linhas JSON na entrada padrão e escreve as respostas do\n"
                 "robô em linhas JSON na saída padrão. Com --lease responde só enquanto tiver a vez do\n"
                 "robô do estabelecimento, como um computador da loja com o nome NOME.\n";
}

std::string SentLine(const SimulatedMessenger::Sent& sent) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    const QByteArray chat = sent.chatId.toUtf8();
    const QByteArray text = sent.text.toUtf8();
    writer.StartObject();
    writer.Key("chat");
    writer.String(chat.constData(), rapidjson::SizeType(chat.size()));
    writer.Key("text");
    writer.String(text.constData(), rapidjson::SizeType(text.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// One input line to a message; false (with the reason) when the line is not one.
bool ReadLine(const std::string& line, IncomingMessage& out, qint64& lastTimestamp, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(line.c_str(), line.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "linha não é um objeto JSON";
        return false;
    }
    if (!doc.HasMember("chat") || !doc["chat"].IsString()) {
        error = "falta \"chat\" (texto)";
        return false;
    }
    if (!doc.HasMember("text") || !doc["text"].IsString()) {
        error = "falta \"text\" (texto)";
        return false;
    }
    out.chatId = QString::fromUtf8(doc["chat"].GetString(), qsizetype(doc["chat"].GetStringLength()));
    out.body = QString::fromUtf8(doc["text"].GetString(), qsizetype(doc["text"].GetStringLength()));
    if (doc.HasMember("timestamp")) {
        const auto& ts = doc["timestamp"];
        if (ts.IsInt64()) {
            out.timestamp = ts.GetInt64();
        } else if (ts.IsNumber()) {
            out.timestamp = qint64(ts.GetDouble());
        } else if (ts.IsString()) {
            bool ok = false;
            out.timestamp = QString::fromUtf8(ts.GetString()).toLongLong(&ok);
            if (!ok) {
                error = "\"timestamp\" não é um número inteiro";
                return false;
            }
        } else {
            error = "\"timestamp\" não é um número inteiro";
            return false;
        }
    } else {
        // A fresh timestamp for every message without one, so none is taken for a repeat.
        out.timestamp = std::max(QDateTime::currentSecsSinceEpoch(), lastTimestamp + 1);
    }
    lastTimestamp = std::max(lastTimestamp, out.timestamp);
    if (doc.HasMember("id")) {
        if (!doc["id"].IsString()) {
            error = "\"id\" não é um texto";
            return false;
        }
        out.id = QString::fromUtf8(doc["id"].GetString(), qsizetype(doc["id"].GetStringLength()));
    }
    out.isGroup = doc.HasMember("group") && doc["group"].IsBool() && doc["group"].GetBool();
    out.fromMe = doc.HasMember("fromMe") && doc["fromMe"].IsBool() && doc["fromMe"].GetBool();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString url;
    int merchantId = 0;
    int pauseMs = 2000;
    QString leaseName;
    BotLeaseTimes leaseTimes;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--url")) {
            url = next();
        } else if (a == QLatin1String("--merchant")) {
            merchantId = next().toInt();
        } else if (a == QLatin1String("--greeting-pause-ms")) {
            pauseMs = next().toInt();
        } else if (a == QLatin1String("--lease")) {
            leaseName = next().trimmed();
        } else if (a == QLatin1String("--lease-renew-ms")) {
            leaseTimes.renew = std::chrono::milliseconds(std::max(50, next().toInt()));
        } else if (a == QLatin1String("--lease-expiry-ms")) {
            leaseTimes.expiry = std::chrono::milliseconds(std::max(100, next().toInt()));
        } else if (a == QLatin1String("--lease-margin-ms")) {
            leaseTimes.margin = std::chrono::milliseconds(std::max(0, next().toInt()));
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            Usage();
            return 0;
        } else {
            Usage();
            return 2;
        }
    }
    if (merchantId <= 0 || (args.contains(QStringLiteral("--lease")) && leaseName.isEmpty())) {
        Usage();
        return 2;
    }
    if (!leaseName.isEmpty()) {
        leaseTimes.retry = std::min(leaseTimes.retry, leaseTimes.renew);
        if (leaseTimes.margin >= leaseTimes.expiry ||
            leaseTimes.renew >= leaseTimes.expiry - leaseTimes.margin) {
            std::cerr << "brivento-botsim: a renovação deve vir antes do fim da vez menos a margem\n";
            return 2;
        }
    }
    if (url.isEmpty()) {
        try {
            url = ReadConnectionUrl(QCoreApplication::applicationDirPath());
        } catch (const std::exception& e) {
            std::cerr << "brivento-botsim: " << e.what() << "\n";
        }
    }
    if (url.isEmpty()) {
        std::cerr << "brivento-botsim: sem endereço do servidor de dados (--url ou connection.dat)\n";
        return 2;
    }

    SqlGateway gateway(url);
    auto snapshot = std::make_shared<BotSnapshot>();
    if (!CarregaDadosBot(gateway, merchantId, *snapshot)) {
        std::cerr << "brivento-botsim: não foi possível carregar configurações, estabelecimento e mensagens "
                     "do estabelecimento "
                  << merchantId << "\n";
        return 1;
    }
    BotSnapshotHolder snapshots(snapshot);

    std::mutex outMutex;
    SimulatedMessenger messenger;
    messenger.setOnDeliver([&](const SimulatedMessenger::Sent& sent) {
        // The greeting's pause, as WhatsApp would show it: the first menu comes that much later.
        if (sent.pauseBefore.count() > 0)
            std::this_thread::sleep_for(sent.pauseBefore);
        const std::string line = SentLine(sent);
        std::lock_guard lock(outMutex);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });

    TBotEngine engine(gateway, messenger, snapshots);
    engine.setGreetingPause(std::chrono::milliseconds(std::max(0, pauseMs)));
    int status = 0;
    {
        std::unique_ptr<BotLease> lease;
        BotRunner::Gate gate;
        if (!leaseName.isEmpty()) {
            lease = std::make_unique<BotLease>(gateway, merchantId, leaseName, leaseTimes);
            gate.mayAnswer = [l = lease.get()] { return l->Holds(); };
        }
        BotRunner runner(engine, gate);
        std::unique_ptr<BotLeaseKeeper> keeper;
        if (lease) {
            keeper = std::make_unique<BotLeaseKeeper>(
                *lease, nullptr, [&runner, shown = QString()](const BotLeaseState& s) mutable {
                    if (s.held)
                        runner.Resume();
                    const QString text = LeaseStatusText(s, true);
                    if (text != shown) {
                        shown = text;
                        std::cerr << "brivento-botsim: " << text.toStdString() << std::endl;
                    }
                });
        }
        std::string line;
        qint64 lastTimestamp = 0;
        int lineNo = 0;
        while (std::getline(std::cin, line)) {
            ++lineNo;
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            IncomingMessage message;
            std::string error;
            if (!ReadLine(line, message, lastTimestamp, error)) {
                std::cerr << "brivento-botsim: linha " << lineNo << ": " << error << "\n";
                status = 1;
                continue;
            }
            runner.Post(message);
        }
        runner.WaitIdle();
        // Nothing is in hand after WaitIdle: the lease goes to another desk at once (the rounds,
        // which wake the runner, end before it does).
        if (keeper)
            keeper->Stop(true);
    }
    return status;
}
