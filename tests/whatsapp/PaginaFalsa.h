#pragma once
// The tests' fake WhatsApp Web page (fake/whatsapp.html, with fake/fake_wpp.js injected in place of
// the real library): the options that open it, for the tests and the benchmarks.

#include "whatsapp/WhatsappWeb.h"

#include <QString>

// The path of a file of the fake page's folder.
QString ArquivoDaPaginaFalsa(const QString& name);

// Options of a connection to the fake page, with the engine's profile in profilePath. Throws
// std::runtime_error when the fake library cannot be read.
WhatsappWebMessenger::Options OpcoesDaPaginaFalsa(const QString& profilePath);
