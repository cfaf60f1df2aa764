// How the desk's chat windows show a WhatsApp text: the marks where WhatsApp applies them.

#include "bot/QtPrint.h"
#include "whatsapp/WhatsappFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(WhatsappHtml, MarksLineBreaksAndEscapes) {
    const struct {
        const char* texto;
        const char* html;
    } casos[] = {
        {"*[V]* Voltar", "<b>[V]</b> Voltar"},
        {"*Pizza* grande\n1 x 10,00", "<b>Pizza</b> grande<br>1 x 10,00"},
        {"_itálico_ e ~riscado~", "<i>itálico</i> e <s>riscado</s>"},
        {"```código```", "<tt>código</tt>"},
        {"2 * 3 * 4", "2 * 3 * 4"},                 // blanks inside the marks: not bold
        {"a*b*c", "a*b*c"},                         // inside a word: not bold
        {"*aberto\nfechado*", "*aberto<br>fechado*"}, // a mark never spans lines
        {"<b>&", "&lt;b&gt;&amp;"},
        {"Oi 👋 *Zé*", "Oi 👋 <b>Zé</b>"},
        {"1  - Pizza", "1&nbsp; - Pizza"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(WhatsappHtml(QString::fromUtf8(c.texto)), QString::fromUtf8(c.html)) << c.texto;
}

} // namespace
