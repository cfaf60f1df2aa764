// The order receipt printed from the order as stored: each layout, a long address and notes, two
// copies, rendered to PDF and read back as text.

#include "BrCodeReader.h"
#include "PdfText.h"
#include "TestServer.h"
#include "data/SqlGateway.h"
#include "data/uJson.h"
#include "print/Receipt.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One order to store, filled by position. The texts are UTF-8 and go into the SQL of
// ShopInfo::Grava between single quotes as they stand, so a value must not hold an apostrophe; an
// empty string is stored as an empty column, not as NULL.
struct Pedido {
    const char* tipo;
    const char* cliente;
    const char* telefone;
    const char* mesa;
    const char* endereco;
    const char* bairro;
    const char* obs;
    int pagamento; // 1 Dinheiro, 2 A prazo (the Pix tests add 3 Pix and 4 Cartão)
};

// A fresh test shop together with a gateway to its data, so that a test reads its receipt through
// the same connection that stored the order.
class ShopInfo {
public:
    // The shop's address, phones and message are fixed here because the expected texts are
    // compared whole: a changed value would show up as a mismatch in the files that print it.
    ShopInfo() : shop(CreateTestShop("Pizzaria Bom Gosto")), gw(QString::fromStdString(shop.url)) {
        Sql(QStringLiteral("UPDATE mt_merchant SET street = 'Rua Augusta, 500', district = 'Consolação', "
                           "phone1 = '(11) 99999-0000', phone2 = '(11) 3333-4444', "
                           "msg_cupom = 'Obrigado pela preferência!' WHERE id = %1")
                .arg(shop.code));
    }
    // A failed statement is reported without ending the test, since a fatal assertion cannot be
    // used in a function that returns a value. The caller gets the error reply and carries on.
    SqlReply Sql(const QString& sql) {
        const SqlReply r = gw.InjectSQL(sql);
        EXPECT_FALSE(r.isError()) << sql.toStdString() << " " << Describe(r).toStdString();
        return r;
    }
    // Stores an order with its delivery data and two lines; returns its id.
    int Grava(const Pedido& p) {
        // The amounts agree with the two cart lines below: 49.90 + 28.00 = 77.90 as subtotal, less
        // 2.00 discount plus 1.50 surcharge gives 77.40, and an "Entrega" adds the 6.00 fee for
        // 83.40. Paid 100.00 and change 16.60 are the same whatever the type, and match the
        // delivery total. Change one of these figures and the others, the expected files and the
        // Pix amount have to follow.
        const int id = InsertIdOf(
            Sql(QStringLiteral(
                    "INSERT INTO mt_order (merchant_id, client_id, payment_id, status, tipo_saida, "
                    "date_created, input_type, desconto, acrescimo, pago, troco, subtotal, valor_total, "
                    "qty_items, delivery_fee) VALUES (%1, 1, %2, 'Pendente', '%3', NOW(), 'Maria Souza', "
                    "2.00, 1.50, 100.00, 16.60, 77.90, %4, 2, %5)")
                    .arg(shop.code)
                    .arg(p.pagamento)
                    .arg(QString::fromUtf8(p.tipo))
                    .arg(QString::fromUtf8(p.tipo) == QStringLiteral("Entrega") ? QStringLiteral("83.40")
                                                                                : QStringLiteral("77.40"))
                    .arg(QString::fromUtf8(p.tipo) == QStringLiteral("Entrega") ? QStringLiteral("6.00")
                                                                                : QStringLiteral("0"))));
        // The id goes in first and the six texts in one arg() call, which replaces its markers in
        // a single pass. A percent sign followed by a digit inside an address or note is therefore
        // not taken for a marker, as it could be with chained calls.
        Sql(QStringLiteral(
                "INSERT INTO mt_delivery_info (client_id, order_id, phone, address, district_name, obs, "
                "client_name, date_created, num_mesa) VALUES (1, %1, '%2', '%3', '%4', '%5', '%6', NOW(), "
                "'%7')")
                .arg(id)
                .arg(QString::fromUtf8(p.telefone), QString::fromUtf8(p.endereco),
                     QString::fromUtf8(p.bairro), QString::fromUtf8(p.obs), QString::fromUtf8(p.cliente),
                     QString::fromUtf8(p.mesa)));
        Sql(QStringLiteral(
                "INSERT INTO mt_cart (order_id, date_created, product_id, descricao_produto, valor_unit, "
                "qtd, total) VALUES (%1, NOW(), 1, 'Pizza Calabresa Grande', 49.90, 1, 49.90)")
                .arg(id));
        Sql(QStringLiteral(
                "INSERT INTO mt_cart (order_id, date_created, product_id, descricao_produto, valor_unit, "
                "qtd, total) VALUES (%1, NOW(), 2, 'Refrigerante 2 L', 14.00, 2, 28.00)")
                .arg(id));
        // The new order's id ties the delivery row and both cart rows to it, and is what the tests
        // hand to loadOrderReceipt.
        return id;
    }
    // Must stay declared before gw: members are initialised in the order of declaration, and gw
    // takes its address from shop.url.
    TestShop shop;
    SqlGateway gw;
};

// Long enough to need several lines on the narrow page. The table of cases and the CupomLayout
// test share it, so a shorter text here could also break the height checks there.
const char* kEnderecoLongo =
    "Avenida Brigadeiro Faria Lima, 3477, bloco B, apartamento 1204, entrada pela rua lateral, "
    "portão azul ao lado da padaria, interfone 1204";
const char* kObsLonga =
    "Sem cebola na pizza, borda recheada com catupiry, cortar em 12 pedaços; trazer maquininha de "
    "cartão e troco para 100 reais; tocar a campainha duas vezes";

// nome serves as the name of the PDF, of the expected file and of the test instance, so it must be
// unique and hold just letters, digits and underscores, as GoogleTest asks of parameter names.
struct Caso {
    const char* nome;
    Pedido pedido;
    int copias;
};

// Each order type appears with the fields it uses filled and the others empty. The table order has
// no phone and is the one with payment 2; the last case is the one asking for more than one copy.
const Caso kCasos[] = {
    {"receipt_delivery",
     {"Entrega", "Ana Paula Souza", "11987654321", "", "Rua das Flores, 120, apto 32", "Vila Nova",
      "Sem cebola", 1},
     1},
    {"receipt_pickup", {"Retirada", "Carlos Eduardo Lima", "1134567890", "", "", "", "", 1}, 1},
    {"receipt_table", {"Mesa", "Consumidor", "", "005", "", "", "Mesa perto da janela", 2}, 1},
    {"receipt_long_address",
     {"Entrega", "Fernanda Oliveira", "11976543210", "", kEnderecoLongo, "Jardim Paulistano", kObsLonga, 1},
     1},
    {"receipt_two_copies",
     {"Retirada", "Carlos Eduardo Lima", "11991234567", "", "", "", "Embalar para viagem", 1},
     2},
};

// GoogleTest finds this overload through the namespace of Caso and uses it to show the parameter.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const Caso& caso, std::ostream* os) {
    *os << caso.nome;
}

class CupomTest : public ::testing::TestWithParam<Caso> {};

TEST_P(CupomTest, PrintsTheStoredOrderLineByLine) {
    // Comes first because Qt needs its application object before fonts can be measured and text
    // drawn.
    GuiApp();
    const Caso& caso = GetParam();
    ShopInfo loja;
    // Another order stored first: the receipt must show only its own order's lines.
    loja.Grava(Pedido{"Entrega", "Outro Cliente", "11900000000", "", "Rua X, 1", "Centro", "", 1});
    const int id = loja.Grava(caso.pedido);
    const OrderReceipt pedido = loadOrderReceipt(loja.gw, loja.shop.code, id);
    ASSERT_EQ(pedido.pedido, id);
    // Grava stores two lines per order, so a load that mixed in the other order's lines would give
    // 4 here.
    ASSERT_EQ(pedido.linhas.size(), 2u);

    // The directory is deleted with this object, so the PDF has to be read back before the test
    // ends.
    QTemporaryDir dir;
    const QString text =
        PrintoutText(receiptPrintout(pedido), caso.copias, dir.path(), QString::fromUtf8(caso.nome));
    // An empty expected text counts as a missing file and ends the test here, before a comparison
    // that would say less about the cause.
    const QString expected = ExpectedText(QString::fromUtf8(caso.nome), text);
    ASSERT_FALSE(expected.isEmpty()) << "missing expected file " << caso.nome;
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(text.toStdString(), expected.toStdString());

    // The PDF is looked up under the name given to PrintoutText, with ".pdf" added.
    const QList<QSizeF> pages =
        PdfPageSizesMm(dir.path() + QLatin1Char('/') + QString::fromUtf8(caso.nome) + ".pdf");
    ASSERT_EQ(pages.size(), caso.copias); // one whole page per copy, never split
    // The 0.2 mm leaves room for a size rounded to whole PDF points: half a point is about 0.18
    // mm.
    EXPECT_NEAR(pages[0].width(), 73.0, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CupomTest, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// A longer address and longer notes make the page longer by what they add; nothing overlaps.
TEST(CupomLayout, GrowingTextPushesTheRestDown) {
    GuiApp();
    // No shop or database is involved: the receipts are filled by hand, and each copy below
    // changes one field of the one before, so a difference in height comes from that field alone.
    OrderReceipt curto;
    curto.tipo = QStringLiteral("Entrega");
    curto.endereco = QStringLiteral("Rua A, 1");
    curto.observacoes = QStringLiteral("Nada");
    curto.linhas.push_back(ReceiptLine{1, QStringLiteral("Pizza"), 10, 10});
    OrderReceipt longo = curto;
    longo.endereco = QString::fromUtf8(kEnderecoLongo);
    OrderReceipt longoObs = longo;
    longoObs.observacoes = QString::fromUtf8(kObsLonga);

    QTemporaryDir dir;
    const QString f = dir.path() + "/m.pdf";
    QPdfWriter device(f);
    // The three layouts are measured on one device at one resolution, which makes their heights
    // comparable.
    device.setResolution(600);
    const PageLayout a = LayOut(receiptPrintout(curto), device);
    const PageLayout b = LayOut(receiptPrintout(longo), device);
    const PageLayout c = LayOut(receiptPrintout(longoObs), device);
    // With lines of about 4 mm, one extra line would fall short of the 5 mm asked for and two,
    // about 8 mm, pass.
    EXPECT_GT(b.heightMm, a.heightMm + 5); // at least two more lines of about 4 mm
    EXPECT_GT(c.heightMm, b.heightMm + 5);
    for (const PageLayout* page : {&a, &b, &c}) {
        double bottom = 0;
        // Below any real position, so that an item at the very top, 0, still counts as the start
        // of a row.
        double lastTop = -1;
        for (const PlacedItem& item : page->items) {
            // Items with an equal top form one row and may stand side by side, so just the first
            // of them is checked. This relies on the items of a row following one another in the
            // list. The 1e-6 absorbs floating-point rounding where rows touch.
            if (item.rect.top() != lastTop) { // a new row starts below every earlier row
                EXPECT_GE(item.rect.top() + 1e-6, bottom);
                lastTop = item.rect.top();
            }
            // The lowest edge so far, not the last item's: if a row at 10 holds items ending at 18
            // and 14, the next row must start at 18 or lower down the page.
            bottom = std::max(bottom, item.rect.bottom());
        }
        EXPECT_LE(bottom, page->heightMm);
    }
}

// An order paid by a method marked Pix prints the QR code of its "Pix copia e cola" code (the amount
// due, the order's number) with the code's text below it, inside the page's width; a scanner reading
// the printed page gets exactly that code.
TEST(CupomPix, PrintsTheQrCodeAndTheCodeOfTheAmountDue) {
    GuiApp();
    ShopInfo loja;
    // The city is stored with its accent on purpose; the code is expected to carry it as "Sao
    // Paulo".
    loja.Sql(QStringLiteral("UPDATE mt_settings SET pix_key_type = 'cnpj', pix_key = '11222333000181', "
                            "pix_name = 'Pizzaria Bom Gosto', pix_city = 'São Paulo' WHERE merchant_id = %1")
                 .arg(loja.shop.code));
    // The ids 3 and 4 are what Pedido::pagamento refers to, and the pix column, 's' or 'n', is
    // what tells the two methods apart.
    loja.Sql(
        QStringLiteral("INSERT INTO mt_payment (id, command, name, taxa, active, merchant_id, pix) VALUES "
                       "(3, 3, 'Pix', 0, 'Sim', %1, 's'), (4, 4, 'Cartão', 0, 'Sim', %1, 'n')")
            .arg(loja.shop.code));
    // A delivery totals 83.40 and the pickup below 77.40, so a code built from the wrong order
    // would fail on the amount as well as on the order's number.
    loja.Grava(Pedido{"Entrega", "Outro Cliente", "11900000000", "", "Rua X, 1", "Centro", "", 3});
    const int id = loja.Grava(Pedido{"Retirada", "Carlos Eduardo Lima", "1134567890", "", "", "", "", 3});
    const OrderReceipt pedido = loadOrderReceipt(loja.gw, loja.shop.code, id);

    const BrCode code = ReadBrCode(pedido.pix);
    // Fatal, because the fields below are fetched with at(), which throws when one is absent.
    ASSERT_EQ(code.error, "") << pedido.pix.toStdString();
    EXPECT_EQ(code.crcGiven, code.crcComputed);
    EXPECT_EQ(code.account.at("01"), "11222333000181");
    EXPECT_EQ(code.fields.at("54"), "77.40"); // the amount due
    EXPECT_EQ(code.fields.at("59"), "Pizzaria Bom Gosto");
    EXPECT_EQ(code.fields.at("60"), "Sao Paulo");
    EXPECT_EQ(code.additional.at("05"), std::to_string(id));

    QTemporaryDir dir;
    const QString text = PrintoutText(receiptPrintout(pedido), 1, dir.path(), QStringLiteral("receipt_pix"));
    const QString expected = ExpectedText(QStringLiteral("receipt_pix"), text);
    ASSERT_FALSE(expected.isEmpty()) << "missing expected file receipt_pix";
    EXPECT_EQ(text.toStdString(), expected.toStdString());
    const QString pdf = dir.path() + "/receipt_pix.pdf";
    // Comparing whole lists checks the count too: one QR code in the PDF, holding the same text as
    // the loaded receipt.
    EXPECT_EQ(PdfQrCodes(pdf), QStringList{pedido.pix});
    const QList<QSizeF> pages = PdfPageSizesMm(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages[0].width(), 73.0, 0.2);
}

// No code on the receipt of a method not marked Pix, nor in a shop without a Pix key.
TEST(CupomPix, NoCodeForAnotherMethodOrAShopWithoutPix) {
    GuiApp();
    ShopInfo loja;
    loja.Sql(
        QStringLiteral("INSERT INTO mt_payment (id, command, name, taxa, active, merchant_id, pix) VALUES "
                       "(3, 3, 'Pix', 0, 'Sim', %1, 's'), (4, 4, 'Cartão', 0, 'Sim', %1, 'n')")
            .arg(loja.shop.code));
    // Paid by the method marked Pix, so the missing key is the one reason for the empty code.
    const int semChave = loja.Grava(Pedido{"Retirada", "Carlos", "1134567890", "", "", "", "", 3});
    EXPECT_EQ(loadOrderReceipt(loja.gw, loja.shop.code, semChave).pix, QString());

    loja.Sql(QStringLiteral("UPDATE mt_settings SET pix_key_type = 'celular', pix_key = '+5511987654321', "
                            "pix_name = 'Pizzaria', pix_city = 'Recife' WHERE merchant_id = %1")
                 .arg(loja.shop.code));
    // The same stored order gets a code once the shop has a key, which shows that the code is made
    // when the receipt is loaded and that the empty result above came from the key.
    EXPECT_NE(loadOrderReceipt(loja.gw, loja.shop.code, semChave).pix, QString());
    // The key is set by now, so here it is the method's 'n' that keeps the code away.
    const int cartao = loja.Grava(Pedido{"Retirada", "Carlos", "1134567890", "", "", "", "", 4});
    const OrderReceipt pedido = loadOrderReceipt(loja.gw, loja.shop.code, cartao);
    EXPECT_EQ(pedido.pix, QString());
    QTemporaryDir dir;
    const QString text = PrintoutText(receiptPrintout(pedido), 1, dir.path(), QStringLiteral("cartao"));
    EXPECT_FALSE(text.contains("Pix")) << text.toStdString();
    EXPECT_EQ(PdfQrCodes(dir.path() + "/cartao.pdf"), QStringList());
}

TEST(CupomLoad, AnOrderOfAnotherShopOrMissingIsNotPrinted) {
    ShopInfo loja;
    const int id = loja.Grava(Pedido{"Mesa", "Consumidor", "", "3", "", "", "", 1});
    // The first load asks for an id past the one just stored, the second for an existing id under
    // another shop's code. Both must end in DataError, not in an empty receipt.
    EXPECT_THROW(loadOrderReceipt(loja.gw, loja.shop.code, id + 100), DataError);
    EXPECT_THROW(loadOrderReceipt(loja.gw, loja.shop.code + 1, id), DataError);
}

TEST(CupomPhone, ShownAsTheOrderFormShowsIt) {
    // Eleven digits are split 2-5-4 and ten digits 2-4-4; "123" and the empty text fit neither
    // form and come back unchanged.
    struct {
        const char* stored;
        const char* shown;
    } const casos[] = {
        {"11987654321", "(11) 98765-4321"}, {"1134567890", "(11) 3456-7890"}, {"", ""}, {"123", "123"}};
    for (const auto& c : casos)
        EXPECT_EQ(displayedPhone(QString::fromUtf8(c.stored)).toStdString(), c.shown) << c.stored;
}

} // namespace
