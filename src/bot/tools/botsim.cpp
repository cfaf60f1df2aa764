// brivento-botsim: runs the ordering bot against a data server for one shop, without the desk.
// Reads customer messages as JSON lines on standard input:
//   {"chat":"5511987654321@c.us","text":"oi","timestamp":1700000000,"group":false,"fromMe":false}
// ("timestamp", "group" and "fromMe" may be left out) and writes every message the bot sends as a
// JSON line on standard output, in order: {"chat":"5511987654321@c.us","text":"..."}.
//
//   brivento-botsim --merchant N [--url URL] [--greeting-pause-ms MS]
//
// Without --url the first line of connection.dat beside the program is the data server's URL.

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
#include <mutex>
#include <thread>
#include <string>

namespace {

void Usage() {
    std::cerr << "uso: brivento-botsim --merchant N [--url URL] [--greeting-pause-ms MS]\n"
                 "Lê mensagens de clientes em linhas JSON na entrada padrão e escreve as respostas do\n"
                 "robô em linhas JSON na saída padrão.\n";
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
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            Usage();
            return 0;
        } else {
            Usage();
            return 2;
        }
    }
    if (merchantId <= 0) {
        Usage();
        return 2;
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
        BotRunner runner(engine);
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
    }
    return status;
}
