// The general settings' logic without a display: the SQL texts the tabs send, the checks in their
// order, the flags of the switches and the rights in their column order.

#include "backoffice/SettingsSql.h"
#include "bot/QtPrint.h"
#include "data/MemTable.h"
#include "data/uMD5.h"
#include "data/uTabelas.h"

#include <gtest/gtest.h>

namespace {

// Six filled texts in the members' order, so a test can blank or change one field and know that
// the other five pass the check.
WhatsappTexts Textos() {
    return {"Olá [nome_cliente]", "Em preparo", "Pronto", "Saiu", "Entregue", "Cancelado"};
}

TEST(GeralWhatsapp, TheFirstEmptyTextStopsTheSaveWithItsMessage) {
    struct Caso {
        // A pointer to member lets a table row name the field it is about, so one loop can blank
        // any of the six texts without a branch per field.
        QString WhatsappTexts::*campo;
        const char* mensagem;
    };
    // The row order is part of the test: it is the order in which the check must look at the
    // texts, and the inner loop below relies on it to know which fields come later.
    const Caso casos[] = {
        {&WhatsappTexts::msg_apresentacao, "A mensagem de boas vindas não pode ser em branco!"},
        {&WhatsappTexts::msg_status_em_preparo, "A mensagem EM PREPARO não pode ser em branco!"},
        {&WhatsappTexts::msg_status_pronto, "A mensagem PRONTO não pode ser em branco!"},
        {&WhatsappTexts::msg_status_saiu_entrega, "A mensagem SAIU PARA ENTREGA não pode ser em branco!"},
        {&WhatsappTexts::msg_status_entregue, "A mensagem ENTREGUE não pode ser em branco!"},
        {&WhatsappTexts::msg_status_cancelado, "A mensagem CANCELADO não pode ser em branco!"},
    };
    for (const Caso& c : casos) {
        WhatsappTexts t = Textos();
        t.*c.campo = QString();
        // Every later text empty too: the first one in the memos' order is the one reported.
        bool depois = false;
        // Walks the same table again and blanks what follows the matching row. For PRONTO, the
        // welcome text and EM PREPARO stay filled, while PRONTO, SAIU, ENTREGUE and CANCELADO are
        // empty. A check that looked at them in another order would report a different message.
        for (const Caso& d : casos) {
            if (depois)
                t.*d.campo = QString();
            if (d.campo == c.campo)
                depois = true;
        }
        EXPECT_EQ(CheckWhatsappTexts(t), std::optional<QString>(QString::fromUtf8(c.mensagem)));
    }
    // The check tests for an empty string and does not trim, so a text holding just "\n" is
    // accepted. The out-of-hours message follows another rule: there, blanks and breaks alone are
    // refused.
    WhatsappTexts soQuebra = Textos();
    soQuebra.msg_status_pronto = QStringLiteral("\n");
    EXPECT_EQ(CheckWhatsappTexts(soQuebra), std::nullopt) << "a line break alone counts as text";
}

// The memos show the bot's line-break codes as lines and store lines back as codes.
TEST(GeralWhatsapp, LineBreakCodesShowAsLinesAndAreStoredBackUnchanged) {
    struct Caso {
        const char* name;
        QString armazenado; // as mt_bot_message_default holds it
        QString memo;       // as the memo shows it
        QString gravado;    // as a save stores the memo's text
    };
    // In these literals "\\n" is the two characters backslash and n, the code kept in the table,
    // while "\n" is a real line break. The third row is the one case where the round trip changes
    // the stored text: a real break in "A\nB" comes back as the code.
    const Caso casos[] = {
        {"codes_become_lines", QStringLiteral("Olá!\\nBem-vindo\\n\\n*[V]* Voltar"),
         QStringLiteral("Olá!\nBem-vindo\n\n*[V]* Voltar"),
         QStringLiteral("Olá!\\nBem-vindo\\n\\n*[V]* Voltar")},
        {"no_break_no_change", QStringLiteral("Pronto 😋"), QStringLiteral("Pronto 😋"),
         QStringLiteral("Pronto 😋")},
        {"a_stored_real_break_is_stored_as_a_code", QStringLiteral("A\nB"), QStringLiteral("A\nB"),
         QStringLiteral("A\\nB")},
        {"a_break_alone", QStringLiteral("\\n"), QStringLiteral("\n"), QStringLiteral("\\n")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BotTextToMemo(c.armazenado), c.memo);
        // Runs both conversions in a row, as loading a text and saving it untouched would, so an
        // unedited message keeps its codes.
        EXPECT_EQ(MemoTextToBot(BotTextToMemo(c.armazenado)), c.gravado);
    }
    // Lines typed on a system that ends them with CR LF are stored with one code each.
    EXPECT_EQ(MemoTextToBot(QStringLiteral("A\r\nB")), QStringLiteral("A\\nB"));
}

TEST(GeralWhatsapp, UpdateQuotesEveryTextAndNamesTheShop) {
    WhatsappTexts t = Textos();
    // One text carries both an apostrophe and a real break. The apostrophe must be doubled for
    // SQL, while the break goes into the statement as it is: turning breaks into codes is the job
    // of MemoTextToBot, not of the function that builds the UPDATE.
    t.msg_apresentacao = QStringLiteral("D'Ávila\nlinha 2");
    EXPECT_EQ(WhatsappTextsUpdateSql(t, 7),
              "UPDATE mt_bot_message_default SET msg_apresentacao = 'D''Ávila\nlinha 2', "
              "msg_status_em_preparo = 'Em preparo', msg_status_pronto = 'Pronto', "
              "msg_status_saiu_entrega = 'Saiu', msg_status_entregue = 'Entregue', "
              "msg_status_cancelado = 'Cancelado' WHERE merchant_id = 7");
}

// Two districts whose ids (2 and 3) differ from their row numbers (0 and 1), so a lookup that
// returned the id instead of the row would fail the tests.
std::unique_ptr<MemTable> Bairros() {
    auto t = NovaTabela(QStringLiteral("mt_district"));
    for (auto [id, nome] : {std::pair{2, "Centro"}, std::pair{3, "Jardim América"}}) {
        const int r = t->appendRow();
        t->setValue(r, QStringLiteral("id"), id);
        t->setValue(r, QStringLiteral("name"), QString::fromUtf8(nome));
    }
    return t;
}

TEST(GeralInformacoes, TheDistrictIsFoundIgnoringCaseAndAStrangeNameMatchesNone) {
    const auto b = Bairros();
    // The result is a row number: "jardim américa" gives 1, the second row, although that
    // district's id is 3.
    EXPECT_EQ(DistrictRowOf(*b, QStringLiteral("jardim américa")), 1);
    EXPECT_EQ(DistrictRowOf(*b, QStringLiteral("CENTRO")), 0);
    EXPECT_EQ(DistrictRowOf(*b, QStringLiteral("S/B")), -1);
    // The whole name has to match. "Centro Velho" starts with the listed "Centro" and still gives
    // -1.
    EXPECT_EQ(DistrictRowOf(*b, QStringLiteral("Centro Velho")), -1);
}

TEST(GeralInformacoes, ChecksInOrderAndOnlyADistrictOfTheList) {
    const auto b = Bairros();
    // Builds a fresh valid record for each case, so one case's changes don't reach the next.
    // Phones and opening hours are left empty and the first case still passes, which shows that
    // they are not required.
    auto dados = [] {
        ShopDetails d;
        d.name = "Pizzaria";
        d.street = "Rua A, 1";
        d.district = "Centro";
        d.msg_cupom = "Obrigado";
        return d;
    };
    const QString semBairro = QStringLiteral("Informe o bairro do estabelecimento!");
    struct Caso {
        const char* nome;
        // The change gets both the details and the selected row, because the district check
        // depends on the two together.
        std::function<void(ShopDetails&, int&)> muda;
        std::optional<QString> esperado;
    };
    // Cases that clear two fields prove the order: without name and street, the name is reported;
    // without street and coupon message, the street. The district passes when the row exists and
    // its name is the one in the details, so "Centro Velho" on row 0 is refused, and so is row 5
    // of a table with two rows.
    const Caso casos[] = {
        {"completo", [](ShopDetails&, int&) {}, std::nullopt},
        {"sem nome",
         [](ShopDetails& d, int&) {
             d.name.clear();
             d.street.clear();
         },
         QStringLiteral("Informe o nome do estabelecimento!")},
        {"sem endereço",
         [](ShopDetails& d, int&) {
             d.street.clear();
             d.msg_cupom.clear();
         },
         QStringLiteral("Informe o endereço do estabelecimento!")},
        {"nenhum bairro escolhido",
         [](ShopDetails& d, int& r) {
             r = -1;
             d.district.clear();
         },
         semBairro},
        {"S/B",
         [](ShopDetails& d, int& r) {
             r = -1;
             d.district = "S/B";
         },
         semBairro},
        {"nome que não é o da linha", [](ShopDetails& d, int&) { d.district = "Centro Velho"; }, semBairro},
        {"linha fora da lista", [](ShopDetails&, int& r) { r = 5; }, semBairro},
        {"sem mensagem do cupom", [](ShopDetails& d, int&) { d.msg_cupom.clear(); },
         QStringLiteral("Informe a mensagem do cupom!")},
    };
    for (const Caso& c : casos) {
        ShopDetails d = dados();
        // Row 0 is "Centro", the district that dados() fills in, so the starting state is
        // consistent until the case changes it.
        int linha = 0;
        c.muda(d, linha);
        EXPECT_EQ(CheckShopDetails(d, *b, linha), c.esperado) << c.nome;
    }
}

TEST(GeralInformacoes, UpdateWritesTheDistrictsName) {
    // The values follow the member order: name, street, district, two phones, coupon message,
    // opening hours. The two phones differ so that a swap of the columns would show.
    ShopDetails d{"Bar do Zé", "Rua B", "Centro", "1", "2", "Volte sempre", "18h às 23h"};
    EXPECT_EQ(
        ShopDetailsUpdateSql(d, 4),
        "UPDATE mt_merchant SET name = 'Bar do Zé', street = 'Rua B', district = 'Centro', phone1 = '1', "
        "phone2 = '2', msg_cupom = 'Volte sempre', opening_hours = '18h às 23h' WHERE id = 4");
    // The comparison is exact, including the tab after FROM. The query leaves 'S/B' out of the
    // list, which fits the check above that refuses a shop whose district is "S/B".
    EXPECT_EQ(ShopDistrictsSql(4),
              "SELECT * FROM\tmt_district WHERE merchant_id = 4 AND name NOT LIKE 'S/B'");
}

// A valid operator with every right on. Tests switch off the few rights they look at, so each 'n'
// in the SQL can be traced to a line in the test.
OperatorForm Form() {
    OperatorForm f;
    f.name = "Ana";
    f.user = "ana";
    f.password = "segredo";
    f.level = "Operador";
    f.direitos.fill(true);
    return f;
}

TEST(GeralOperadores, InsertListsTheRightsInColumnOrderWithTheirFlags) {
    OperatorForm f = Form();
    // Off: the first, one in the middle and the last right.
    f.direitos[0] = false;
    // Rights come in groups: client 0 to 3, district 4 to 7, category 8 to 11, product 12 to 15,
    // payment 16 to 19, reports 20 to 22, bill 23 to 26. Index 15 is therefore product_delete and
    // 26 is bill_print.
    f.direitos[15] = false;
    f.direitos[26] = false;
    const QString sql = OperatorInsertSql(f, 9);
    // The expected start runs up to the first flag, 'n' for client_view, so it fixes the column
    // list and the order of the first values. The id goes in as NULL and the password as the MD5
    // hex of the typed text, not as plain text.
    EXPECT_TRUE(sql.startsWith(
        "INSERT INTO mt_operator (id, name, user, password, level, client_view, client_insert, client_update, "
        "client_delete, district_view, district_insert, district_update, district_delete, category_view, "
        "category_insert, category_update, category_delete, product_view, product_insert, product_update, "
        "product_delete, payment_view, payment_insert, payment_update, payment_delete, report_sale, "
        "report_best_seller, report_revenues, bill_view, bill_receive, bill_detail, bill_print, merchant_id) "
        "VALUES (NULL, 'Ana', 'ana', '" + MD5Hex("segredo") + "', 'Operador', 'n', "))
        << sql.toStdString();
    EXPECT_EQ(OperatorRights()[15], "product_delete");
    // The statement ends with bill_detail on, bill_print off and then the shop's id without
    // quotes.
    EXPECT_TRUE(sql.endsWith("'s', 'n', 9)")) << sql.toStdString();
    // With the three rights switched off, 27 rights must give 3 'n' and 24 's'. No other value in
    // the statement is a quoted single n or s, so the counts cover the flags alone.
    EXPECT_EQ(sql.count("'n'"), 3);
    EXPECT_EQ(sql.count("'s'"), 24);
}

TEST(GeralOperadores, UpdateTouchesThePasswordOnlyWhenOneWasTyped) {
    OperatorForm f = Form();
    // The last right, index 26, is bill_print, the final column before WHERE, so its flag shows up
    // in the end of the text checked below.
    f.direitos[kRightCount - 1] = false;
    const QString com = OperatorUpdateSql(f, 12);
    EXPECT_TRUE(com.startsWith("UPDATE mt_operator SET name = 'Ana', user = 'ana', password = '" + MD5Hex("segredo") +
                               "', level = 'Operador', client_view = 's', client_insert = 's', "))
        << com.toStdString();
    EXPECT_TRUE(com.endsWith("bill_detail = 's', bill_print = 'n' WHERE id = 12")) << com.toStdString();
    // An empty password means "keep the current one": the column is left out of the UPDATE
    // altogether. Writing it anyway would replace the stored hash with the hash of an empty text.
    f.password.clear();
    const QString sem = OperatorUpdateSql(f, 12);
    EXPECT_FALSE(sem.contains("password"));
    EXPECT_TRUE(sem.startsWith("UPDATE mt_operator SET name = 'Ana', user = 'ana', level = 'Operador', "));
}

TEST(GeralOperadores, ChecksAndTheFieldTheyPointAt) {
    struct Caso {
        const char* nome;
        std::function<void(OperatorForm&)> muda;
        bool adding;
        std::optional<QString> mensagem;
        // The field that the refusal points at. It is compared just for the refused cases, so its
        // value in the accepted rows has no effect.
        OperatorField campo;
    };
    // The same empty password is refused for a new operator and accepted for a changed one, in
    // line with the UPDATE that leaves the column out. With name and user both empty, the name is
    // reported first.
    const Caso casos[] = {
        {"completo", [](OperatorForm&) {}, true, std::nullopt, OperatorField::Name},
        {"sem nome",
         [](OperatorForm& f) {
             f.name.clear();
             f.user.clear();
         },
         false, QStringLiteral("Informe o NOME!"), OperatorField::Name},
        {"sem usuário", [](OperatorForm& f) { f.user.clear(); }, true, QStringLiteral("Informe o USUÁRIO!"),
         OperatorField::User},
        {"novo sem senha", [](OperatorForm& f) { f.password.clear(); }, true,
         QStringLiteral("Informe o SENHA!"), OperatorField::Password},
        {"alterado sem senha", [](OperatorForm& f) { f.password.clear(); }, false, std::nullopt,
         OperatorField::Name},
    };
    for (const Caso& c : casos) {
        OperatorForm f = Form();
        c.muda(f);
        const auto r = CheckOperator(f, c.adding);
        // An ASSERT, because both optionals are dereferenced below. After this line they are known
        // to be both filled or both empty.
        ASSERT_EQ(r.has_value(), c.mensagem.has_value()) << c.nome;
        if (r) {
            EXPECT_EQ(r->mensagem, *c.mensagem) << c.nome;
            EXPECT_EQ(r->campo, c.campo) << c.nome;
        }
    }
}

TEST(GeralOperadores, OperatorOneAndTheSignedInOneCannotBeDeleted) {
    EXPECT_EQ(DeletionRefusal(1, 5), std::optional<QString>("Esse operador não pode ser excluído!"));
    // The first argument is the operator to delete, the second the one signed in. When operator 1
    // is signed in and tries to delete itself, both rules apply and the message about operator 1
    // wins.
    EXPECT_EQ(DeletionRefusal(1, 1), std::optional<QString>("Esse operador não pode ser excluído!"));
    EXPECT_EQ(DeletionRefusal(5, 5), std::optional<QString>("O operador logado não pode ser excluído!"));
    EXPECT_EQ(DeletionRefusal(6, 5), std::nullopt);
}

TEST(GeralOperadores, RightsOfARowAreOnOnlyForS) {
    auto t = NovaTabela(QStringLiteral("mt_operator"));
    const int r = t->appendRow();
    // Starts with every right on, so the two columns changed next are the only ones expected off.
    for (const QString& c : OperatorRights())
        t->setValue(r, c, QStringLiteral("s"));
    t->setValue(r, QStringLiteral("district_delete"), QStringLiteral("n"));
    t->setValue(r, QStringLiteral("bill_print"), QString()); // empty: shown off
    const auto d = RightsOfRow(*t, r);
    for (int i = 0; i < kRightCount; ++i) {
        const QString c = OperatorRights()[size_t(i)];
        // The result has the same order as OperatorRights(), so index i of one belongs to index i
        // of the other.
        EXPECT_EQ(d[size_t(i)], c != "district_delete" && c != "bill_print") << c.toStdString();
    }
}

TEST(GeralConfiguracoes, FlagsOfTheSwitches) {
    struct Caso {
        const char* nome;
        // Filled in member order: print preview, uses stock, allows negative stock, bot on, list
        // by id. The flags after it are in another order, with the bot first, so read the rows
        // with care when adding one.
        GeneralConfig c;
        const char* bot_power;
        const char* pre;
        const char* block;
        const char* count;
        const char* list;
    };
    // block_negative_stock is the inverse of its box, and it is 's' only while stock is in use.
    // Row two uses stock without allowing negatives, giving 's'; row three has the same box clear
    // but no stock control, giving 'n'.
    const Caso casos[] = {
        {"tudo ligado", {true, true, true, true, true}, "s", "s", "n", "s", "s"},
        {"estoque sem negativo", {false, true, false, false, false}, "n", "n", "s", "s", "n"},
        {"sem estoque: negativo liberado seja qual for a caixa escondida", {false, false, false, true, false}, "s",
         "n", "n", "n", "n"},
    };
    for (const Caso& c : casos) {
        const ConfigFlags f = FlagsOf(c.c);
        EXPECT_EQ(f.bot_power, c.bot_power) << c.nome;
        EXPECT_EQ(f.pre_visualizar_impressao, c.pre) << c.nome;
        EXPECT_EQ(f.block_negative_stock, c.block) << c.nome;
        EXPECT_EQ(f.count_stock, c.count) << c.nome;
        EXPECT_EQ(f.bot_list_command, c.list) << c.nome;
    }
    // Preview, stock and listing on, negative stock and bot off: the block flag becomes 's'
    // because stock is counted and negatives are not allowed.
    EXPECT_EQ(ConfigUpdateSql({true, true, false, false, true}, 3),
              "UPDATE mt_settings SET bot_power = 'n', pre_visualizar_impressao = 's', block_negative_stock = 's', "
              "count_stock = 's', bot_list_command = 's' WHERE merchant_id = 3");
}

TEST(GeralConfiguracoes, BoxesFromTheSettingsRow) {
    auto t = NovaTabela(QStringLiteral("mt_settings"));
    const int r = t->appendRow();
    t->setValue(r, QStringLiteral("pre_visualizar_impressao"), QStringLiteral("s"));
    t->setValue(r, QStringLiteral("count_stock"), QStringLiteral("s"));
    t->setValue(r, QStringLiteral("block_negative_stock"), QStringLiteral("s"));
    t->setValue(r, QStringLiteral("bot_power"), QStringLiteral("n"));
    t->setValue(r, QStringLiteral("bot_list_command"), QStringLiteral("s"));
    // The way back from the flags: the table row becomes shop settings first and the tab's boxes
    // second. The row mixes 's' and 'n' so that a mixed-up column would show.
    const GeneralConfig c = ConfigOfShop(ShopSettingsFromTable(*t, r));
    EXPECT_TRUE(c.preVisualizar);
    EXPECT_TRUE(c.usaEstoque);
    EXPECT_FALSE(c.permiteEstoqueNeg) << "block_negative_stock 's' leaves the negative-stock box clear";
    EXPECT_FALSE(c.ligaBot);
    EXPECT_TRUE(c.listarPorId);
}

TEST(GeralPix, UpdatesQuoteWhatWasTyped) {
    // Key and name each hold an apostrophe, since both are free text placed between SQL quotes and
    // must have it doubled.
    const PixReceiver r{PixKeyKind::Email, QStringLiteral("o'neil@exemplo.com"), QStringLiteral("D'Ávila Lanches"),
                        QStringLiteral("Recife")};
    EXPECT_EQ(PixUpdateSql(r, 3), "UPDATE mt_settings SET pix_key_type = 'email', pix_key = 'o''neil@exemplo.com', "
                                  "pix_name = 'D''Ávila Lanches', pix_city = 'Recife' WHERE merchant_id = 3");
    // A default receiver has no kind and empty texts. All four columns are still written, as '',
    // so saving without Pix clears what was stored before.
    EXPECT_EQ(PixUpdateSql(PixReceiver{}, 3), "UPDATE mt_settings SET pix_key_type = '', pix_key = '', "
                                              "pix_name = '', pix_city = '' WHERE merchant_id = 3");
    // The text ends in an apostrophe, so the SQL ends in three: two for the doubled one and one
    // that closes the literal. The line break is passed on unchanged here too.
    EXPECT_EQ(PixMessageUpdateSql(QStringLiteral("Pague já!\nObrigado, 'cliente'"), 3),
              "UPDATE mt_bot_message_default SET msg_pagamento_pix = 'Pague já!\nObrigado, ''cliente''' "
              "WHERE merchant_id = 3");
}

TEST(GeralPix, OnlyAChosenKindIsCheckedAndTheKeyIsStoredInItsDirectoryForm) {
    PixForm typed;
    // Without a kind, neither the overlong name nor the missing city is refused, but the key is
    // still trimmed from " 123 " to "123" in the output form.
    typed.recebedor = PixReceiver{PixKeyKind::None, QStringLiteral(" 123 "),
                                  QStringLiteral(" Um nome longo demais para o Pix, sem problema "), QString()};
    PixForm stored;
    EXPECT_FALSE(CheckPix(typed, stored).has_value()) << "no Pix: nothing to check";
    EXPECT_EQ(stored.recebedor.key, QStringLiteral("123"));
    EXPECT_EQ(stored.recebedor.kind, PixKeyKind::None);

    typed.recebedor = PixReceiver{PixKeyKind::Phone, QStringLiteral("(11) 98765-4321"), QStringLiteral(" Bar do Zé "),
                                  QStringLiteral("Osasco")};
    typed.mensagem = QStringLiteral("Obrigado!");
    ASSERT_FALSE(CheckPix(typed, stored).has_value());
    // The punctuation is dropped and the country code put in front: "(11) 98765-4321" becomes
    // "+5511987654321".
    EXPECT_EQ(stored.recebedor.key, QStringLiteral("+5511987654321"));
    EXPECT_EQ(stored.recebedor.name, QStringLiteral("Bar do Zé"));
    EXPECT_EQ(stored.mensagem, QStringLiteral("Obrigado!"));

    // A ten-digit landline number does not pass as a phone key. Name, city and message are still
    // the ones accepted above, so the refusal can come from the key alone.
    typed.recebedor.key = QStringLiteral("(11) 3456-7890");
    const auto recusa = CheckPix(typed, stored);
    ASSERT_TRUE(recusa.has_value());
    EXPECT_EQ(recusa->field, PixRefusal::Field::Key);
}

TEST(GeralPix, GroupFromTheSettingsRowAndTheBotsText) {
    auto t = NovaTabela(QStringLiteral("mt_settings"));
    const int r = t->appendRow();
    t->setValue(r, QStringLiteral("pix_key_type"), QStringLiteral("cnpj"));
    t->setValue(r, QStringLiteral("pix_key"), QStringLiteral("11222333000181"));
    t->setValue(r, QStringLiteral("pix_name"), QStringLiteral("Mercado"));
    t->setValue(r, QStringLiteral("pix_city"), QStringLiteral("Natal"));
    BotTexts textos;
    textos.afterPix = QStringLiteral("Linha 1\\nLinha 2"); // stored with backslash and n
    // The form has two sources: the receiver comes from the settings row and the message from the
    // bot's texts, whose codes are turned into real lines on the way.
    const PixForm p = PixFormOf(ShopSettingsFromTable(*t, r), textos);
    EXPECT_EQ(p.recebedor.kind, PixKeyKind::Cnpj);
    EXPECT_EQ(p.recebedor.key, QStringLiteral("11222333000181"));
    EXPECT_EQ(p.recebedor.city, QStringLiteral("Natal"));
    EXPECT_EQ(p.mensagem, QStringLiteral("Linha 1\nLinha 2")); // shown as two lines
}

} // namespace

TEST(GeralHorarios, AnsweringWhileClosedNeedsAScheduleAndAText) {
    // A default form neither answers while closed nor has a weekly schedule, and it passes: the
    // schedule and the text are required once responderFora is set.
    HoursForm h;
    EXPECT_FALSE(CheckHours(h)); // nothing asked of a shop that does not answer while closed
    h.responderFora = true;
    h.msgForaHorario = QStringLiteral("Fechado");
    EXPECT_EQ(CheckHours(h), QStringLiteral("Para responder fora do horário, informe o horário semanal!"));
    // The schedule is optional, and a default one with no hours still counts as given. What is
    // refused is the missing value, not a week without opening times.
    h.semana = WeeklySchedule{};
    EXPECT_FALSE(CheckHours(h)); // a whole week closed is a schedule
    // Spaces and breaks alone count as blank here.
    h.msgForaHorario = QStringLiteral(" \n ");
    EXPECT_EQ(CheckHours(h), QStringLiteral("A mensagem fora do horário não pode ser em branco!"));
}

TEST(GeralHorarios, UpdatesQuoteTheTextsAndNameTheShop) {
    HoursForm h;
    // Tuesday's hours run past midnight, and the days with nothing after "=" are closed. Parsing
    // this text and writing it again must give the same text, as the UPDATE below expects.
    h.semana = WeeklyScheduleFromText(QStringLiteral("seg=;ter=18:00-02:00;qua=;qui=;sex=;sab=;dom="));
    h.fuso = QStringLiteral("America/Recife");
    h.responderFora = true;
    h.msgForaHorario = QStringLiteral("Fechado! Abrimos [proxima_abertura], d'accord?");
    // The form is saved through three statements on three tables. mt_merchant is addressed by its
    // own id, the other two by merchant_id, all with the same shop number.
    EXPECT_EQ(ShopHoursUpdateSql(h, 7),
              "UPDATE mt_merchant SET opening_schedule = 'seg=;ter=18:00-02:00;qua=;qui=;sex=;sab=;dom=', "
              "time_zone = 'America/Recife' WHERE id = 7");
    EXPECT_EQ(OutOfHoursConfigUpdateSql(h, 7),
              "UPDATE mt_settings SET bot_out_of_hours = 's' WHERE merchant_id = 7");
    EXPECT_EQ(OutOfHoursMessageUpdateSql(h, 7),
              "UPDATE mt_bot_message_default SET msg_fora_horario = 'Fechado! Abrimos [proxima_abertura], "
              "d''accord?' WHERE merchant_id = 7");
    // Without a schedule the column is written as an empty text, so the old hours don't remain.
    // The time zone is kept, as it does not depend on the schedule.
    h.semana.reset();
    h.responderFora = false;
    EXPECT_EQ(ShopHoursUpdateSql(h, 7),
              "UPDATE mt_merchant SET opening_schedule = '', time_zone = 'America/Recife' WHERE id = 7");
    EXPECT_EQ(OutOfHoursConfigUpdateSql(h, 7),
              "UPDATE mt_settings SET bot_out_of_hours = 'n' WHERE merchant_id = 7");
}
