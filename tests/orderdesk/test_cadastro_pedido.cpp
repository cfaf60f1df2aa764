// The order form driven by the keyboard as an operator would, against the real data server: a
// counter order for "Consumidor", a delivery order, a stored order opened from the panel with a line
// cancelled (its stock back), a save that fails midway and its retry, "Salvar e Imprimir" with its
// receipt, and the money figures as the form recomputes them.

#include "BrCodeReader.h"
#include "PdfText.h"
#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "orderdesk/uCadastroPedido.h"
#include "orderdesk/uConfirmaModificacaoCliente.h"
#include "orderdesk/uConsultaCliente.h"
#include "orderdesk/uConsultaPagamento.h"
#include "orderdesk/uLIstaProdutos.h"
#include "orderdesk/uModificarStatus.h"
#include "orderdesk/uPedidos.h"
#include "orderdesk/uPerguntaQtd.h"
#include "orders/OrderStorage.h"
#include "print/Receipt.h"
#include "print/uPerguntaQtdPrint.h"
#include "registries/Registries.h"
#include "registries/RegistryTestSupport.h"
#include "shell/TypeAhead.h"
#include "support/AvisosDaLoja.h"
#include "whatsapp/SimulatedMessenger.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// The offscreen platform has no window manager: when a window closes (the waiting window among
// them) no other window is activated. As a desktop does, the modal window on top gets the keyboard.
void Ativa() {
    QWidget* topo = QApplication::activeModalWidget();
    if (topo && topo->isVisible() && QApplication::activeWindow() != topo)
        topo->activateWindow();
}

bool Espera(const std::function<bool()>& pred, int timeoutMs = 20000) {
    return WaitFor(
        [&] {
            Ativa();
            return pred();
        },
        timeoutMs);
}

// The modal window of type T once it is the active one (the waiting window passed over).
template <class T> T* Janela(int timeoutMs = 20000) {
    T* w = nullptr;
    Espera(
        [&] {
            w = qobject_cast<T*>(QApplication::activeModalWidget());
            return w && w->isVisible() && QApplication::activeWindow() == w;
        },
        timeoutMs);
    return w;
}

// Saves a picture of a window when BRIVENTO_SCREENSHOTS names a folder.
void Foto(QWidget* w, const QString& nome) {
    const QString dir = qEnvironmentVariable("BRIVENTO_SCREENSHOTS");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + nome + QStringLiteral(".png"));
}

void Tecla(int key, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    Espera([] { return QApplication::activeWindow() != nullptr; }, 5000);
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(alvo, Qt::Key(key), mod);
}

void Digita(const QString& texto) {
    Espera([] { return QApplication::focusWidget() != nullptr; }, 5000);
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

// Keys as the window system sends them, at once: to the window that has the keyboard now, whatever
// is opening (no waiting for a window first).
void TeclasJa(const std::vector<int>& keys) {
    for (int key : keys) {
        QWindow* w = QGuiApplication::focusWindow();
        ASSERT_NE(w, nullptr) << "no window has the keyboard";
        if (key >= 'A' && key <= 'Z')
            QTest::keyClick(w, char(key - 'A' + 'a'));
        else
            QTest::keyClick(w, Qt::Key(key));
    }
}

// Closes every message box as it shows up and keeps its text (for messages whose text carries the
// data server's own words).
class Mensagens : public QObject {
public:
    Mensagens() {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                textos << box->text();
                box->accept();
            }
        });
        m_timer.start();
    }
    QStringList textos;

private:
    QTimer m_timer;
};

class Formulario : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        m = QString::number(b->merchantId);
        b->sessao.operador.name = QStringLiteral("Gerente");
        const int categoria = Insere("INSERT INTO mt_category (command, name, active, merchant_id) VALUES (1, 'Lanches', 'Sim', " + m + ")");
        pastel = Insere("INSERT INTO mt_product (command, name, value, category_id, qtd, type_unit, active, merchant_id) "
                        "VALUES (1, 'Pastel de carne', 7.50, " + QString::number(categoria) + ", 10, 'UN', 'Sim', " + m + ")");
        queijo = Insere("INSERT INTO mt_product (command, name, value, category_id, qtd, type_unit, active, merchant_id) "
                        "VALUES (2, 'Queijo minas', 12.99, " + QString::number(categoria) + ", 5, 'KG', 'Sim', " + m + ")");
        centro = Insere("INSERT INTO mt_district (command, name, tax, active, merchant_id) VALUES (1, 'Centro', 5.00, 'Sim', " + m + ")");
        Ajustes("count_stock = 's', block_negative_stock = 's'");
    }
    void TearDown() override {
        Mensagens caixas; // a form with something typed asks before closing: left unanswered (No)
        // Closing one window may run a question's loop, in which other windows are released: the
        // windows over another one first (the order form before its panel).
        QList<QPointer<QWidget>> janelas;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->parentWidget())
                janelas.prepend(w);
            else
                janelas.append(w);
        }
        for (const QPointer<QWidget>& w : janelas) {
            if (w && qobject_cast<QDialog*>(w.data()) && w->isVisible() && w != b->frmLoading.get())
                w->close();
        }
        b->Ocioso(5000);
        delete painel.data();
        b.reset();
    }

    int Insere(const QString& sql) { return InsertIdOf(b->Sql(sql)); }
    void Ajustes(const QString& set) {
        b->Sql("UPDATE mt_settings SET " + set + " WHERE merchant_id = " + m);
        b->Carrega(b->tabelas->mt_settings, "SELECT * FROM mt_settings WHERE merchant_id = " + m);
    }
    QString Valor(const QString& sql, const char* coluna) { return b->Valor(sql, coluna); }
    int Pedidos() { return Valor("SELECT COUNT(*) AS n FROM mt_order WHERE merchant_id = " + m, "n").toInt(); }
    double Estoque(int produto) {
        return Valor("SELECT qtd FROM mt_product WHERE id = " + QString::number(produto), "qtd").toDouble();
    }

    // The panel as its tile opens it, with the order form wired as the desk wires it.
    TfrmPedidos& AbrePainel() {
        AbrePedidos(nullptr, *b->queries, messenger, {QStringLiteral("Gerente")}, [this](TfrmPedidos& p) {
            painel = &p;
            // The customer lookup registers new customers as the program wires it.
            CadastroClienteNovo cadastro = [this](QWidget* janela, ClienteNovoDaConsulta aoGravado) {
                registerNewCustomer(*b->queries, janela, std::move(aoGravado));
            };
            LigaFormularioPedido(p, *b->queries, &messenger, cadastro, [this](TfrmCadastroPedido& f) {
                form = &f;
                ++formulariosAbertos;
            });
        });
        EXPECT_TRUE(WaitFor([this] { return painel && painel->isVisible(); }));
        EXPECT_TRUE(QTest::qWaitForWindowActive(painel));
        return *painel;
    }

    // F2 in the panel: the new order's form, active.
    TfrmCadastroPedido* NovoPedido() {
        AbrePainel();
        QTest::keyClick(painel, Qt::Key_F2);
        return Janela<TfrmCadastroPedido>();
    }

    // F5, a search, Enter on the first product found, the quantity typed (after clearing), Enter.
    void AdicionaPeloTeclado(const QString& busca, const QString& quantidade) {
        Tecla(Qt::Key_F5);
        auto* lista = Janela<TfrmListaProdutos>();
        ASSERT_NE(lista, nullptr);
        Foto(lista, "frmListaProdutos");
        ASSERT_EQ(QApplication::focusWidget(), lista->edtBusca);
        Digita(busca);
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(Espera([&] { return QApplication::focusWidget() == lista->grdListaProdutos; }));
        Tecla(Qt::Key_Return);
        auto* qtd = Janela<TfrmPerguntaQtd>();
        ASSERT_NE(qtd, nullptr);
        Foto(qtd, "frmPerguntaQtd");
        qtd->edtQtd->selectAll();
        Tecla(Qt::Key_Backspace);
        Digita(quantidade);
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(Espera([&] { return QApplication::activeModalWidget() == form && QApplication::activeWindow() == form; }));
    }

    // F7, the paid amount typed (empty: the proposed one), Enter.
    void PagaPeloTeclado(const QString& pago = QString()) {
        Tecla(Qt::Key_F7);
        auto* pag = Janela<TfrmConsultaPagamento>();
        ASSERT_NE(pag, nullptr);
        Foto(pag, "frmConsultaPagamento");
        ASSERT_EQ(QApplication::focusWidget(), pag->edtValorPago);
        if (!pago.isEmpty()) {
            pag->edtValorPago->clear();
            Digita(pago);
        }
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(Espera([&] { return QApplication::activeModalWidget() == form && QApplication::activeWindow() == form; }));
    }

    // A new order typed by keys: two "Pastel de carne" for pick-up, paid in cash.
    void DigitaRetiradaDeDoisPasteis() {
        ASSERT_NE(NovoPedido(), nullptr);
        AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("2"));
        Tecla(Qt::Key_R, Qt::AltModifier);
        ASSERT_TRUE(Espera([&] { return form->rbRetirada->isChecked(); }));
        PagaPeloTeclado();
    }

    // F9 (or F10) and the form closed by its save; the new order's id from the panel's reload.
    int SalvaEEspera(int tecla = Qt::Key_F9) {
        QSignalSpy salvo(form.data(), &TfrmCadastroPedido::pedidoSalvo);
        Tecla(tecla);
        EXPECT_TRUE(WaitFor([&] { return salvo.count() == 1; }));
        EXPECT_TRUE(WaitFor([&] { return !form; }));
        return salvo.isEmpty() ? 0 : salvo.at(0).at(0).toInt();
    }

    std::unique_ptr<Balcao> b;
    QString m;
    int pastel = 0, queijo = 0, centro = 0;
    SimulatedMessenger messenger;
    QPointer<TfrmPedidos> painel;
    QPointer<TfrmCadastroPedido> form;
    int formulariosAbertos = 0;

    // A stored order of the default customer (as the bot or another desk left it), for F3.
    int PedidoGravado(DeliveryType tipo = DeliveryType::PickUp) {
        Order o;
        o.deliveryType = tipo;
        o.nameOnOrder = QStringLiteral("Bia");
        o.customer.clientId = 1;
        o.customer.clientAddressId = 1;
        o.customer.clientPhoneId = 1;
        o.addLine(pastel, QStringLiteral("Pastel de carne"), Quantity::units(1), Money::fromCents(750));
        o.payment.paymentId = 1;
        o.payment.paymentName = QStringLiteral("Dinheiro");
        o.payment.paid = o.total();
        OrderSaveContext ctx{b->merchantId, QStringLiteral("Bot"),
                             TimestampText(QDateTime::currentDateTime()), false};
        return SaveOrder(*b->gateway, o, ctx).id;
    }
    // The panel with order id selected.
    void Seleciona(int id) {
        ASSERT_TRUE(WaitFor([&] { return painel->mt_order().locate(QStringLiteral("id"), id); }));
        painel->grdPedidos->selectRow(painel->mt_order().currentRow());
        ASSERT_EQ(painel->PedidoSelecionado(), id);
    }
    // The client "Ana Lima" with one phone and one address in "Centro"; returns her id.
    int ClienteAna() {
        const int ana =
            Insere("INSERT INTO mt_client (name, obs, merchant_id) VALUES ('Ana Lima', '', " + m + ")");
        Insere("INSERT INTO mt_client_phone (client_id, phone, major) VALUES (" + QString::number(ana) +
               ", '11911112222', 's')");
        Insere("INSERT INTO mt_client_address (client_id, address, district_id, major) VALUES (" +
               QString::number(ana) + ", 'Rua A, 1', " + QString::number(centro) + ", 's')");
        return ana;
    }
    // F6, a search for text, Enter on the customer found, Enter again to take them over.
    void TomaClientePeloTeclado(const QString& texto, int clientId) {
        Tecla(Qt::Key_F6);
        auto* consulta = Janela<TfrmConsultaCliente>();
        ASSERT_NE(consulta, nullptr);
        Digita(texto);
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(Espera([&] { return consulta->ultimoConsultado() == clientId; }));
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(Espera([&] {
            return QApplication::activeModalWidget() == form && QApplication::activeWindow() == form;
        }));
    }
};

TEST_F(Formulario, CounterOrderForConsumidorByKeyboardAlone) {
    ASSERT_NE(NovoPedido(), nullptr);
    EXPECT_EQ(form->lbTitulo->text(), "Novo Pedido");
    EXPECT_EQ(form->edtCliente->text(), "Consumidor");
    EXPECT_EQ(form->lbClienteSelecionado->text(), "Consumidor");
    EXPECT_EQ(form->lbStatusPedido->text(), "Pendente");
    EXPECT_TRUE(form->rbEntrega->isChecked());
    EXPECT_EQ(form->cbBairro->currentText(), "Centro");     // the first district selected ...
    EXPECT_EQ(form->lbTaxaEntrega->text(), "R$ 0,00");       // ... its fee not yet counted
    EXPECT_EQ(form->lbDescPagamento->text(), "Dinheiro");
    Foto(form, "frmCadastroPedido_novo");

    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("2"));
    EXPECT_EQ(form->lbQtdProdutos->text(), "1");
    EXPECT_EQ(form->lbSubTotal->text(), "R$ 15,00");
    Tecla(Qt::Key_R, Qt::AltModifier); // "Retirada" (a mnemonic clicks after its short animation)
    ASSERT_TRUE(Espera([&] { return form->rbRetirada->isChecked(); }));
    EXPECT_FALSE(form->mmEndereco->isVisible());
    PagaPeloTeclado();
    EXPECT_EQ(form->lbValorPago->text(), "R$ 15,00");
    EXPECT_EQ(form->lbValorTotal->text(), "R$ 15,00");
    Foto(form, "frmCadastroPedido_balcao");

    const int antes = Pedidos();
    const int id = SalvaEEspera();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Pedidos(), antes + 1);
    const QString where = " WHERE id = " + QString::number(id);
    EXPECT_EQ(Valor("SELECT tipo_saida FROM mt_order" + where, "tipo_saida"), "Retirada");
    EXPECT_EQ(Valor("SELECT valor_total FROM mt_order" + where, "valor_total").toDouble(), 15.0);
    EXPECT_EQ(Valor("SELECT input_type FROM mt_order" + where, "input_type"), "Gerente");
    EXPECT_EQ(Valor("SELECT c.name FROM mt_order o JOIN mt_client c ON c.id = o.client_id WHERE o.id = " +
                        QString::number(id), "name"), "Consumidor");
    EXPECT_EQ(Valor("SELECT client_name FROM mt_delivery_info WHERE order_id = " + QString::number(id), "client_name"),
              "Consumidor");
    EXPECT_EQ(Valor("SELECT SUM(qtd) AS q FROM mt_cart WHERE order_id = " + QString::number(id), "q").toDouble(), 2.0);
    EXPECT_EQ(Estoque(pastel), 8.0); // the shop counts stock
    // The panel lists the new order after its reload; its countdown runs again.
    EXPECT_TRUE(WaitFor([&] { return painel->mt_order().locate(QStringLiteral("id"), id); }));
    EXPECT_TRUE(WaitFor([&] { return painel->contagem().isRunning(); }));
}

TEST_F(Formulario, DeliveryOrderChecksInOrderThenStoresWhatWasTyped) {
    ASSERT_NE(NovoPedido(), nullptr);
    {
        Roteiro r;
        r.mensagem(QStringLiteral("Adicione pelo menos um produto no CARRINHO!"));
        Tecla(Qt::Key_F9);
        ASSERT_TRUE(r.espera());
    }
    // A weighed product: 1, 5, 0, 0 typed gives 1,500.
    AdicionaPeloTeclado(QStringLiteral("Queijo"), QStringLiteral("1500"));
    ASSERT_EQ(form->pedido().lines.size(), 1u);
    EXPECT_EQ(form->pedido().lines[0].quantity.thousandths(), 1500);
    EXPECT_EQ(form->lbSubTotal->text(), "R$ 19,49"); // 1,5 x 12,99 = 19,485 -> to the cent once
    {
        Roteiro r;
        r.mensagem(QStringLiteral("Valor pago deve ser MAIOR ou IGUAL que o valor total!"));
        Tecla(Qt::Key_F9);
        ASSERT_TRUE(r.espera());
    }
    // The name, the phone, the address by the keyboard; the district chosen from its list.
    Ativa();
    form->edtCliente->setFocus();
    form->edtCliente->selectAll();
    Digita(QStringLiteral("Ze "));
    form->edtCliente->insert(QStringLiteral("d'Ávila \"o Zé\" 🍕")); // what the keyboard's compose gives

    Tecla(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->edtTelefone);
    Digita(QStringLiteral("11987654321"));
    EXPECT_EQ(form->edtTelefone->text(), "(11) 98765-4321");
    Tecla(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->mmEndereco);
    Digita(QStringLiteral("Rua das Flores, 10 \\ fundos"));
    form->cbBairro->setFocus();
    form->cbBairro->activated(0); // the district chosen from its list
    EXPECT_EQ(form->lbTaxaEntrega->text(), "R$ 5,00");
    EXPECT_EQ(form->lbValorTotal->text(), "R$ 24,49");
    PagaPeloTeclado(QStringLiteral("3000")); // 30,00 in cash
    EXPECT_EQ(form->lbTroco->text(), "R$ 5,51");
    const int id = SalvaEEspera();
    ASSERT_GT(id, 0);
    const QString o = QString::number(id);
    EXPECT_EQ(Valor("SELECT client_name FROM mt_delivery_info WHERE order_id = " + o, "client_name"),
              QStringLiteral("Ze d'Ávila \"o Zé\" 🍕"));
    EXPECT_EQ(Valor("SELECT phone FROM mt_delivery_info WHERE order_id = " + o, "phone"), "11987654321");
    EXPECT_EQ(Valor("SELECT address FROM mt_delivery_info WHERE order_id = " + o, "address"),
              "Rua das Flores, 10 \\ fundos");
    EXPECT_EQ(Valor("SELECT district_name FROM mt_delivery_info WHERE order_id = " + o, "district_name"), "Centro");
    EXPECT_EQ(Valor("SELECT delivery_fee FROM mt_order WHERE id = " + o, "delivery_fee").toDouble(), 5.0);
    EXPECT_EQ(Valor("SELECT troco FROM mt_order WHERE id = " + o, "troco").toDouble(), 5.51);
    EXPECT_DOUBLE_EQ(Estoque(queijo), 3.5);
}

TEST_F(Formulario, QuantitiesAndStockAreReadOrRefused) {
    ASSERT_NE(NovoPedido(), nullptr);
    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("6"));
    // The stock is 10 and the cart already holds 6: 5 more are refused, with the stock shown.
    struct Caso {
        const char* name;
        QString texto;  // as the box holds it
        QString recusa; // the message, or empty when the line goes in
        int milesimos;
    };
    const Caso casos[] = {
        {"beyond_stock_with_cart", "5", "Quantidade disponível: 10,000", 0},
        {"zero", "0", "A quantidade deve ser maior que zero!", 0},
        {"negative", "-1", "A quantidade deve ser maior que zero!", 0},
        {"letters", "dois", "A quantidade deve ser maior que zero!", 0},
        {"empty_is_one", "", "", 1000},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        Tecla(Qt::Key_F5);
        auto* lista = Janela<TfrmListaProdutos>();
        ASSERT_NE(lista, nullptr);
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(Espera([&] { return QApplication::focusWidget() == lista->grdListaProdutos; }));
        Tecla(Qt::Key_Return);
        auto* qtd = Janela<TfrmPerguntaQtd>();
        ASSERT_NE(qtd, nullptr);
        qtd->edtQtd->setText(c.texto); // pasted: the box's own keys let only digits in
        const size_t linhas = form->pedido().lines.size();
        if (c.recusa.isEmpty()) {
            Tecla(Qt::Key_Return);
            ASSERT_TRUE(Espera([&] { return QApplication::activeModalWidget() == form && QApplication::activeWindow() == form; }));
            ASSERT_EQ(form->pedido().lines.size(), linhas + 1);
            EXPECT_EQ(form->pedido().lines.back().quantity.thousandths(), c.milesimos);
        } else {
            Roteiro r;
            r.mensagem(c.recusa);
            Tecla(Qt::Key_Return);
            ASSERT_TRUE(r.espera());
            EXPECT_EQ(form->pedido().lines.size(), linhas);
            EXPECT_TRUE(qtd->isVisible()); // the window stays for a correction
            qtd->close();
            lista->close();
            ASSERT_TRUE(Espera([&] { return QApplication::activeModalWidget() == form && QApplication::activeWindow() == form; }));
        }
    }
    // A weighed quantity of a thousand or more, shown with its thousands dot.
    const std::optional<Quantity> q = ParseQuantity(QStringLiteral("1.250,000"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->thousandths(), 1250000);
}

TEST_F(Formulario, DiscountLargerThanTheSubtotalIsRefusedClearly) {
    ASSERT_NE(NovoPedido(), nullptr);
    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("1"));
    Tecla(Qt::Key_F7);
    auto* pag = Janela<TfrmConsultaPagamento>();
    ASSERT_NE(pag, nullptr);
    pag->edtDesconto->setFocus();
    pag->edtDesconto->clear();
    Digita(QStringLiteral("1000")); // 10,00 off a 7,50 subtotal
    EXPECT_EQ(pag->lbValorTotal->text(), "-2,50");
    pag->edtValorPago->setFocus();
    Roteiro r;
    r.mensagem(QStringLiteral("O desconto não pode ser MAIOR que o sub-total!"));
    Tecla(Qt::Key_F9);
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(pag->isVisible());
    EXPECT_TRUE(form->pedido().payment.discount.isZero());
}

// F7 with a method marked Pix shows the QR code of the amount due, following the discount and surcharge
// as they are typed; a shop without a Pix key is told where to set it; another method shows no code.
TEST_F(Formulario, PixMethodShowsTheQrCodeOfTheAmountDue) {
    Insere("INSERT INTO mt_payment (command, name, taxa, active, merchant_id, pix) VALUES (3, 'Pix', 0, 'Sim', " + m +
           ", 's')");
    ASSERT_NE(NovoPedido(), nullptr);
    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("1")); // 7,50
    QTemporaryDir dir;
    // The codes a phone's camera reads on the window's QR code.
    auto lidos = [&](TfrmConsultaPagamento* pag) {
        const QString png = dir.path() + "/qr.png";
        if (!pag->imgPix->isVisible() || !pag->imgPix->pixmap().save(png))
            return QStringList();
        return QrCodesIn(png);
    };
    auto escolhe = [](TfrmConsultaPagamento* pag, const char* metodo) {
        const int i = pag->cbTipoPagamento->findText(QString::fromUtf8(metodo));
        ASSERT_GE(i, 0) << metodo;
        pag->cbTipoPagamento->setCurrentIndex(i);
    };

    // No Pix key yet.
    Tecla(Qt::Key_F7);
    auto* pag = Janela<TfrmConsultaPagamento>();
    ASSERT_NE(pag, nullptr);
    EXPECT_FALSE(pag->pnPix->isVisible()); // cash is proposed
    escolhe(pag, "Pix");
    EXPECT_TRUE(pag->pnPix->isVisible());
    EXPECT_FALSE(pag->imgPix->isVisible());
    EXPECT_EQ(pag->lbPix->text(), "Para mostrar o QR code do Pix, informe a chave Pix da loja em Geral, Configurações.");
    pag->close();
    ASSERT_TRUE(Espera([&] { return QApplication::activeModalWidget() == form && QApplication::activeWindow() == form; }));

    Ajustes("pix_key_type = 'aleatoria', pix_key = 'c4249323-b4ca-43f2-8139-8232aab09b93', "
            "pix_name = 'Pastelaria do Zé', pix_city = 'Goiânia'");
    Tecla(Qt::Key_F7);
    pag = Janela<TfrmConsultaPagamento>();
    ASSERT_NE(pag, nullptr);
    escolhe(pag, "Pix");
    ASSERT_TRUE(pag->imgPix->isVisible());
    EXPECT_EQ(pag->lbPix->text(), "Pix de R$ 7,50: aponte a câmera do celular para o QR code.");
    Foto(pag, "frmConsultaPagamento_pix");
    EXPECT_EQ(lidos(pag), QStringList{pag->codigoPix()});
    BrCode code = ReadBrCode(pag->codigoPix());
    ASSERT_EQ(code.error, "");
    EXPECT_EQ(code.crcGiven, code.crcComputed);
    EXPECT_EQ(code.account.at("01"), "c4249323-b4ca-43f2-8139-8232aab09b93");
    EXPECT_EQ(code.fields.at("54"), "7.50");
    EXPECT_EQ(code.fields.at("59"), "Pastelaria do Ze");
    EXPECT_EQ(code.fields.at("60"), "Goiania");
    EXPECT_EQ(code.additional.at("05"), "***"); // the order has no number yet

    // A surcharge of 1,00 typed: the code is for 8,50.
    pag->edtAcrescimo->setFocus();
    pag->edtAcrescimo->clear();
    Digita(QStringLiteral("100"));
    EXPECT_EQ(pag->lbValorTotal->text(), "8,50");
    EXPECT_EQ(lidos(pag), QStringList{pag->codigoPix()});
    code = ReadBrCode(pag->codigoPix());
    EXPECT_EQ(code.fields.at("54"), "8.50");
    EXPECT_EQ(code.crcGiven, code.crcComputed);

    escolhe(pag, "Dinheiro");
    EXPECT_FALSE(pag->pnPix->isVisible());
    EXPECT_EQ(pag->codigoPix(), QString());
}

// A stored order (the bot's or the desk's): opened from the panel by F3, a line cancelled, saved.
TEST_F(Formulario, StoredOrderOpensByIdAndACancelledLineGivesItsStockBack) {
    Order o;
    o.deliveryType = DeliveryType::PickUp;
    o.nameOnOrder = QStringLiteral("Bia");
    o.customer.clientId = 1;
    o.customer.clientAddressId = 1;
    o.customer.clientPhoneId = 1;
    o.addLine(pastel, QStringLiteral("Pastel de carne"), Quantity::units(3), Money::fromCents(750));
    o.addLine(queijo, QStringLiteral("Queijo minas"), Quantity::fromThousandths(500), Money::fromCents(1299));
    o.payment.paymentId = 1;
    o.payment.paymentName = QStringLiteral("Dinheiro");
    o.payment.paid = o.total();
    OrderSaveContext ctx{b->merchantId, QStringLiteral("Bot"), TimestampText(QDateTime::currentDateTime()), true};
    const int id = SaveOrder(*b->gateway, o, ctx).id;
    ASSERT_EQ(Estoque(pastel), 7.0);

    AbrePainel();
    ASSERT_TRUE(WaitFor([&] { return painel->mt_order().locate(QStringLiteral("id"), id); }));
    painel->grdPedidos->selectRow(painel->mt_order().currentRow());
    ASSERT_EQ(painel->PedidoSelecionado(), id);
    QTest::keyClick(painel, Qt::Key_F3);
    ASSERT_NE(Janela<TfrmCadastroPedido>(), nullptr);
    EXPECT_EQ(form->lbTitulo->text(), "Pedido Nº " + QString::number(id));
    EXPECT_TRUE(form->rbRetirada->isChecked());
    EXPECT_EQ(form->edtCliente->text(), "Bia");
    ASSERT_EQ(form->pedido().lines.size(), 2u);
    EXPECT_EQ(form->lbSubTotal->text(), "R$ 29,00"); // 22,50 + 6,50 (0,5 x 12,99 to the cent)
    // A refresh of the panel landing now changes nothing in the open form.
    painel->FiltraBuscaPedidos();
    b->Ocioso();
    EXPECT_EQ(form->pedido().id, id);

    form->grdCart->setFocus();
    form->grdCart->selectRow(0);
    {
        Roteiro r;
        r.pergunta(QStringLiteral("Deseja mesmo cancelar este item?"), true);
        form->imgRemoveItemClick();
        ASSERT_TRUE(r.espera());
    }
    const QModelIndex nome = form->grdCart->model()->index(0, 1);
    EXPECT_EQ(nome.data().toString(), "[Cancelado] Pastel de carne");
    EXPECT_EQ(nome.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(form->lbQtdProdutos->text(), "1");
    EXPECT_EQ(form->lbSubTotal->text(), "R$ 6,50");
    EXPECT_EQ(form->lbTroco->text(), "R$ 22,50"); // cash paid stays; the change grows
    form->imgRemoveItemClick(); // a cancelled line cannot be cancelled again: nothing is asked
    Foto(form, "frmCadastroPedido_edicao");
    const int copiaId = SalvaEEspera();
    EXPECT_EQ(copiaId, id);
    EXPECT_EQ(Valor("SELECT COUNT(*) AS n FROM mt_cart WHERE order_id = " + QString::number(id), "n"), "1");
    EXPECT_EQ(Estoque(pastel), 10.0);    // back in stock
    EXPECT_DOUBLE_EQ(Estoque(queijo), 4.5); // the line kept moves nothing
}

TEST_F(Formulario, SaveFailingMidwayKeepsTheFormAndARetryStoresOnce) {
    ASSERT_NE(NovoPedido(), nullptr);
    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("1"));
    Tecla(Qt::Key_M, Qt::AltModifier); // "Mesa"
    ASSERT_TRUE(Espera([&] { return form->rbMesa->isChecked() && form->cbMesa->isVisible(); }));
    form->cbMesa->setCurrentIndex(2);
    PagaPeloTeclado();
    const int antes = Pedidos();
    b->gateway->semRespostaNaTransacao = QStringLiteral("INSERT INTO mt_cart");
    {
        Mensagens caixas;
        Tecla(Qt::Key_F9);
        ASSERT_TRUE(WaitFor([&] { return !caixas.textos.isEmpty(); }));
        EXPECT_TRUE(caixas.textos.first().startsWith("Não foi possível salvar o pedido")) << caixas.textos.first().toStdString();
        ASSERT_TRUE(b->Ocioso());
    }
    b->gateway->semRespostaNaTransacao.clear();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->pedido().lines.size(), 1u);
    EXPECT_EQ(form->cbMesa->currentText(), "003");
    EXPECT_EQ(Pedidos(), antes); // nothing half stored
    EXPECT_EQ(Estoque(pastel), 10.0);
    const int id = SalvaEEspera();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Pedidos(), antes + 1);
    EXPECT_EQ(Valor("SELECT num_mesa FROM mt_delivery_info WHERE order_id = " + QString::number(id), "num_mesa"), "003");
    EXPECT_EQ(Estoque(pastel), 9.0);
}

// The answer of the save's commit is lost after the server stored the order: the save tries again
// with the order's key, finds it stored and says so; one order, its stock moved once.
TEST_F(Formulario, ASaveWhoseAnswerWasLostStoresOneOrderAndSaysSo) {
    DigitaRetiradaDeDoisPasteis();
    ASSERT_FALSE(HasFatalFailure());
    const int antes = Pedidos();
    b->gateway->commitsSemResposta = 1;
    Mensagens caixas;
    const int id = SalvaEEspera();
    ASSERT_GT(id, 0);
    EXPECT_EQ(caixas.textos, QStringList{QString("O pedido %1 já estava gravado.").arg(id)});
    EXPECT_EQ(Pedidos(), antes + 1);
    EXPECT_EQ(Estoque(pastel), 8.0);
}

// The data server stays out of reach after the lost answer: the operator is told the outcome is
// unknown and that saving again is safe; F9 again finds the order and stores nothing twice.
TEST_F(Formulario, AnUnknownOutcomeIsSaidAndSavingAgainStoresOneOrder) {
    DigitaRetiradaDeDoisPasteis();
    ASSERT_FALSE(HasFatalFailure());
    const int antes = Pedidos();
    b->gateway->foraDoArDepoisDoCommit = 2;
    b->gateway->commitsSemResposta = 1;
    {
        Mensagens caixas;
        Tecla(Qt::Key_F9);
        ASSERT_TRUE(WaitFor([&] { return !caixas.textos.isEmpty(); }));
        EXPECT_TRUE(
            caixas.textos.first().startsWith("A conexão com o servidor de dados caiu enquanto o pedido era "
                                             "gravado"))
            << caixas.textos.first().toStdString();
        EXPECT_TRUE(caixas.textos.first().contains("nada será gravado duas vezes"));
        ASSERT_TRUE(b->Ocioso());
    }
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible()) << "the form keeps the order for another try";
    EXPECT_EQ(Pedidos(), antes + 1) << "the lost commit had stored it";
    Mensagens caixas;
    const int id = SalvaEEspera();
    ASSERT_GT(id, 0);
    EXPECT_EQ(caixas.textos, QStringList{QString("O pedido %1 já estava gravado.").arg(id)});
    EXPECT_EQ(Pedidos(), antes + 1);
    EXPECT_EQ(Estoque(pastel), 8.0);
}

// Cancelled in the form (F8 "Cancelado", F9) an order gives its stock back just as the panel's
// "Cancelado" does; brought back to "Pendente" in the form it takes it out again.
TEST_F(Formulario, CancelledInTheFormTheStockComesBackAsFromThePanel) {
    OrderSaveContext ctx{b->merchantId, QStringLiteral("Gerente"),
                         TimestampText(QDateTime::currentDateTime()), true};
    int ids[2] = {};
    for (int& id : ids) {
        Order o;
        o.deliveryType = DeliveryType::PickUp;
        o.nameOnOrder = QStringLiteral("Bia");
        o.customer = OrderCustomer{1, 1, 1};
        o.addLine(pastel, QStringLiteral("Pastel de carne"), Quantity::units(3), Money::fromCents(750));
        o.payment = OrderPayment{1, QStringLiteral("Dinheiro"), Money(), Money(), o.total(), Money()};
        id = SaveOrder(*b->gateway, o, ctx).id;
    }
    ASSERT_EQ(Estoque(pastel), 4.0);
    const auto muda = [&](int id, const QString& status) {
        ASSERT_TRUE(WaitFor([&] { return painel->mt_order().locate(QStringLiteral("id"), id); }));
        painel->grdPedidos->selectRow(painel->mt_order().currentRow());
        ASSERT_EQ(painel->PedidoSelecionado(), id);
        ASSERT_TRUE(Espera([&] { return QApplication::activeWindow() == painel; }));
        QTest::keyClick(painel, Qt::Key_F3);
        ASSERT_NE(Janela<TfrmCadastroPedido>(), nullptr);
        Tecla(Qt::Key_F8);
        auto* dialogo = Janela<TfrmModificaStatus>();
        ASSERT_NE(dialogo, nullptr);
        dialogo->cbStatusPedido->setCurrentText(status);
        dialogo->btConfirma->click();
        ASSERT_TRUE(Espera([&] { return QApplication::activeModalWidget() == form; }));
        EXPECT_EQ(SalvaEEspera(), id);
        ASSERT_TRUE(b->Ocioso());
    };
    AbrePainel();
    muda(ids[0], QStringLiteral("Cancelado"));
    EXPECT_EQ(Estoque(pastel), 7.0);
    ASSERT_TRUE(painel->mt_order().locate(QStringLiteral("id"), ids[1]));
    painel->grdPedidos->selectRow(painel->mt_order().currentRow());
    painel->Cancelado1->trigger();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(Estoque(pastel), 10.0) << "both cancelled, each gave its 3 back";
    muda(ids[0], QStringLiteral("Pendente"));
    EXPECT_EQ(Estoque(pastel), 7.0);
}

TEST_F(Formulario, AProductTakenOffTheListMeanwhileIsNamedAndNothingIsStored) {
    ASSERT_NE(NovoPedido(), nullptr);
    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("1"));
    Tecla(Qt::Key_M, Qt::AltModifier); // "Mesa"
    ASSERT_TRUE(Espera([&] { return form->rbMesa->isChecked() && form->cbMesa->isVisible(); }));
    form->cbMesa->setCurrentIndex(0);
    PagaPeloTeclado();
    const int antes = Pedidos();
    b->Sql("UPDATE mt_product SET active = 'Não' WHERE id = " + QString::number(pastel)); // another desk, meanwhile
    {
        Mensagens caixas;
        Tecla(Qt::Key_F9);
        ASSERT_TRUE(WaitFor([&] { return !caixas.textos.isEmpty(); }));
        EXPECT_EQ(caixas.textos.first(), QString::fromUtf8("O produto \"Pastel de carne\" não está mais disponível. "
                                                           "Cancele-o no carrinho para salvar o pedido."));
        ASSERT_TRUE(b->Ocioso());
    }
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Pedidos(), antes);
    EXPECT_EQ(Estoque(pastel), 10.0);
}

TEST_F(Formulario, SalvarEImprimirStoresTheOrderAndPrintsItsReceipt) {
    Ajustes("pre_visualizar_impressao = 's'");
    ASSERT_NE(NovoPedido(), nullptr);
    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("3"));
    Tecla(Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(Espera([&] { return form->rbRetirada->isChecked(); }));
    PagaPeloTeclado();
    QSignalSpy salvo(form.data(), &TfrmCadastroPedido::pedidoSalvo);
    // The preview runs its own loop: a timer looks at it and closes it.
    QString previewTitulo;
    QTimer olha;
    olha.setInterval(50);
    QObject::connect(&olha, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->windowTitle().startsWith(QStringLiteral("Pedido "))) {
            previewTitulo = w->windowTitle();
            Foto(w, "preview_cupom");
            w->close();
        }
    });
    olha.start();
    Tecla(Qt::Key_F10);
    auto* copias = Janela<TfrmPerguntaQtdPrint>();
    ASSERT_NE(copias, nullptr);
    Foto(copias, "frmPerguntaQtdPrint");
    copias->rb1->setChecked(true);
    copias->btConfirmar->click();
    ASSERT_TRUE(WaitFor([&] { return salvo.count() == 1; }));
    const int id = salvo.at(0).at(0).toInt();
    // The receipt's preview of the order just stored.
    ASSERT_TRUE(WaitFor([&] { return !previewTitulo.isEmpty(); }));
    EXPECT_EQ(previewTitulo, "Pedido " + QString::number(id));
    olha.stop();
    EXPECT_EQ(Valor("SELECT status FROM mt_order WHERE id = " + QString::number(id), "status"), "Em preparo");
    // The receipt of the stored order, rendered to PDF.
    const OrderReceipt cupom =
        readOrderReceipt(b->Sql(OrderReceiptSql(b->merchantId, id)), b->Sql(ReceiptLinesSql(id)));
    QTemporaryDir dir;
    const QString texto = PrintoutText(receiptPrintout(cupom), 1, dir.path(), QStringLiteral("cupom"));
    EXPECT_TRUE(texto.contains("Pastel de carne")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("22,50")) << texto.toStdString();
}

// F6 takes a stored customer over; a new phone typed for them is asked about at the save and added
// as their main phone.
TEST_F(Formulario, CustomerTakenOverAndTheChangeQuestionAddsTheNewPhone) {
    const int ana = Insere("INSERT INTO mt_client (name, obs, merchant_id) VALUES ('Ana Lima', 'portão azul', " + m + ")");
    const int foneAntigo = Insere("INSERT INTO mt_client_phone (client_id, phone, major) VALUES (" + QString::number(ana) +
                                  ", '11911112222', 's')");
    Insere("INSERT INTO mt_client_address (client_id, address, district_id, major) VALUES (" + QString::number(ana) +
           ", 'Rua A, 1', " + QString::number(centro) + ", 's')");
    ASSERT_NE(NovoPedido(), nullptr);
    Tecla(Qt::Key_F6);
    auto* consulta = Janela<TfrmConsultaCliente>();
    ASSERT_NE(consulta, nullptr);
    Foto(consulta, "frmConsultaCliente");
    consulta->edtBusca->setFocus();
    Digita(QStringLiteral("Lima"));
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(Espera([&] { return consulta->ultimoConsultado() == ana && consulta->mt_client_phone().recordCount() == 1; }));
    // The phone and the address picked, then Enter takes them over.
    for (QTableView* grade : {consulta->grdTelefone, consulta->grdEndereco}) {
        const QModelIndex i = grade->model()->index(0, 0);
        grade->setCurrentIndex(i);
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(i).center());
        ASSERT_TRUE(b->Ocioso());
    }
    QTest::keyClick(consulta->grdEndereco, Qt::Key_Return);
    ASSERT_TRUE(Espera([&] { return QApplication::activeModalWidget() == form; }));
    EXPECT_EQ(form->edtCliente->text(), "Ana Lima");
    EXPECT_EQ(form->edtTelefone->text(), "(11) 91111-2222");
    EXPECT_EQ(form->mmEndereco->toPlainText(), "Rua A, 1");
    EXPECT_EQ(form->mmObservacoes->toPlainText(), "portão azul");
    EXPECT_EQ(form->cbBairro->currentText(), "Centro");
    EXPECT_EQ(form->lbTaxaEntrega->text(), "R$ 5,00"); // the district's fee with the take-over
    EXPECT_EQ(form->pedido().customer.clientId, ana);

    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("1"));
    form->edtTelefone->setFocus();
    form->edtTelefone->clear();
    Digita(QStringLiteral("11933334444"));
    PagaPeloTeclado();
    QSignalSpy salvo(form.data(), &TfrmCadastroPedido::pedidoSalvo);
    Tecla(Qt::Key_F9);
    auto* pergunta = Janela<TfrmConfirmaModifacaoCliente>();
    ASSERT_NE(pergunta, nullptr);
    Foto(pergunta, "frmConfirmaModifacaoCliente");
    EXPECT_FALSE(pergunta->gbDados->isVisible());
    EXPECT_TRUE(pergunta->gbTelefone->isVisible());
    EXPECT_FALSE(pergunta->gbEndereco->isVisible());
    pergunta->rbClientPhoneAdd->setChecked(true);
    pergunta->btConfirma->click();
    ASSERT_TRUE(WaitFor([&] { return salvo.count() == 1; }));
    const QString c = QString::number(ana);
    EXPECT_EQ(Valor("SELECT COUNT(*) AS n FROM mt_client_phone WHERE client_id = " + c, "n"), "2");
    EXPECT_EQ(Valor("SELECT phone FROM mt_client_phone WHERE major = 's' AND client_id = " + c, "phone"), "11933334444");
    EXPECT_EQ(Valor("SELECT major FROM mt_client_phone WHERE id = " + QString::number(foneAntigo), "major"), "n");
    const QString o = QString::number(salvo.at(0).at(0).toInt());
    EXPECT_EQ(Valor("SELECT client_id FROM mt_order WHERE id = " + o, "client_id"), c);
    EXPECT_EQ(Valor("SELECT phone FROM mt_delivery_info WHERE order_id = " + o, "phone"), "11933334444");
}

// F8: the status chosen in the form is stored with the order, and the customer is told once saved.
TEST_F(Formulario, StatusChosenWithF8IsStoredAndTheCustomerToldAfterTheSave) {
    ASSERT_TRUE(CarregaAvisos(*b->gateway, b->merchantId, b->sessao.avisos));
    b->sessao.FWhatsappConectado = true;
    ASSERT_NE(NovoPedido(), nullptr);
    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("1"));
    form->edtTelefone->setFocus();
    Digita(QStringLiteral("11987654321"));
    Tecla(Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(Espera([&] { return form->rbRetirada->isChecked(); }));
    PagaPeloTeclado();
    Tecla(Qt::Key_F8);
    auto* status = Janela<TfrmModificaStatus>();
    ASSERT_NE(status, nullptr);
    Foto(status, "frmModificaStatus");
    EXPECT_EQ(status->cbStatusPedido->currentText(), "Pendente");
    status->cbStatusPedido->setCurrentText(QStringLiteral("Pronto"));
    status->mmMsgAdicional->setPlainText(QStringLiteral("Pode buscar!"));
    status->btConfirma->click();
    ASSERT_TRUE(Espera([&] { return QApplication::activeModalWidget() == form; }));
    EXPECT_EQ(form->lbStatusPedido->text(), "Pronto");
    EXPECT_TRUE(messenger.sent().empty()); // nothing is sent before the save
    const int id = SalvaEEspera();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Valor("SELECT status FROM mt_order WHERE id = " + QString::number(id), "status"), "Pronto");
    ASSERT_TRUE(WaitFor([&] { return messenger.sent().size() == 1; }));
    EXPECT_EQ(messenger.sent()[0].chatId, "5511987654321@c.us");
    EXPECT_TRUE(messenger.sent()[0].text.contains("Pode buscar!")) << messenger.sent()[0].text.toStdString();
}

// AtualizaValores over a table of cases: the fee by delivery type, the change by payment.
TEST_F(Formulario, AtualizaValoresCases) {
    ASSERT_NE(NovoPedido(), nullptr);
    ProdutoEscolhido p;
    p.id = pastel;
    p.name = QStringLiteral("Pastel de carne");
    p.value = Money::fromCents(750);
    p.stock = Quantity::units(10);
    p.typeUnit = QStringLiteral("UN");
    struct Caso {
        const char* name;
        QRadioButton* FormularioTipo;
        int paymentId;
        const char* paymentName;
        int pagoCentavos;
        const char* total;
        const char* taxa;
        const char* troco;
    };
    const Caso casos[] = {
        {"delivery_cash_overpaid", form->rbEntrega, 1, "Dinheiro", 2000, "R$ 12,50", "R$ 5,00", "R$ 7,50"},
        {"pickup_drops_the_fee", form->rbRetirada, 1, "Dinheiro", 2000, "R$ 7,50", "R$ 0,00", "R$ 12,50"},
        {"table_drops_the_fee", form->rbMesa, 1, "Dinheiro", 750, "R$ 7,50", "R$ 0,00", "R$ 0,00"},
        {"cash_underpaid_no_negative_change", form->rbEntrega, 1, "DINHEIRO", 1000, "R$ 12,50", "R$ 5,00", "R$ 0,00"},
        {"card_keeps_its_change", form->rbEntrega, 3, "Cartão", 1250, "R$ 12,50", "R$ 5,00", "R$ 0,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        form->PreparaNovo(1, 1, 1);
        form->AdicionaItem(p, Quantity::units(1));
        form->cbBairro->activated(0);
        c.FormularioTipo->click();
        if (c.FormularioTipo == form->rbEntrega)
            form->cbBairro->activated(0);
        PagamentoConfirmado pg;
        pg.paymentId = c.paymentId;
        pg.paymentName = QString::fromUtf8(c.paymentName);
        pg.paid = Money::fromCents(c.pagoCentavos);
        form->AplicaPagamento(pg);
        EXPECT_EQ(form->lbValorTotal->text(), c.total);
        EXPECT_EQ(form->lbTaxaEntrega->text(), c.taxa);
        EXPECT_EQ(form->lbTroco->text(), c.troco);
    }
}

// Leaving the order form by Esc, "Voltar" or the window's close button asks before throwing away
// anything typed or changed; an untouched form (or one whose typing was undone) closes at once.
TEST_F(Formulario, LeavingAsksOnlyWhenSomethingWasTyped) {
    enum class Saida { Esc, Voltar, FechaJanela };
    struct Caso {
        const char* name;
        std::function<void()> muda;
        Saida saida;
        bool pergunta; // "Deseja sair sem salvar o pedido?" is asked
        bool sim;      // and answered Yes (the form closes) or No (it stays as it was)
    };
    const Caso casos[] = {
        {"untouched_esc", [] {}, Saida::Esc, false, false},
        {"untouched_voltar", [] {}, Saida::Voltar, false, false},
        {"typed_and_erased_esc",
         [this] {
             form->mmObservacoes->setFocus();
             Digita(QStringLiteral("x"));
             Tecla(Qt::Key_Backspace);
         },
         Saida::Esc, false, false},
        {"name_typed_esc_no",
         [this] {
             form->edtCliente->setFocus();
             form->edtCliente->selectAll();
             Digita(QStringLiteral("Maria"));
         },
         Saida::Esc, true, false},
        {"item_added_voltar_yes",
         [this] { AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("1")); }, Saida::Voltar, true,
         true},
        {"notes_typed_window_closed_no",
         [this] {
             form->mmObservacoes->setFocus();
             Digita(QStringLiteral("sem cebola"));
         },
         Saida::FechaJanela, true, false},
        {"pickup_chosen_esc_yes",
         [this] {
             Tecla(Qt::Key_R, Qt::AltModifier);
             ASSERT_TRUE(Espera([&] { return form->rbRetirada->isChecked(); }));
         },
         Saida::Esc, true, true},
    };
    AbrePainel();
    const int antes = Pedidos();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(painel, Qt::Key_F2);
        ASSERT_NE(Janela<TfrmCadastroPedido>(), nullptr);
        c.muda();
        Ativa();
        const QString nome = form->edtCliente->text();
        Mensagens semPergunta;
        Roteiro r;
        if (c.pergunta)
            r.pergunta(QStringLiteral("Deseja sair sem salvar o pedido?"), c.sim);
        switch (c.saida) {
        case Saida::Esc:
            Tecla(Qt::Key_Escape);
            break;
        case Saida::Voltar:
            QTest::mouseClick(form->Image1, Qt::LeftButton);
            break;
        case Saida::FechaJanela:
            form->close(); // what the window's close button asks
            break;
        }
        ASSERT_TRUE(r.espera());
        EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
        if (!c.pergunta || c.sim) {
            EXPECT_TRUE(WaitFor([&] { return !form; })) << "the form did not close";
        } else {
            QTest::qWait(100);
            ASSERT_TRUE(form);
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->edtCliente->text(), nome); // what was typed is still there
            // Once asked and kept, the operator can still leave.
            Roteiro sai;
            sai.pergunta(QStringLiteral("Deseja sair sem salvar o pedido?"), true);
            Ativa();
            Tecla(Qt::Key_Escape);
            ASSERT_TRUE(sai.espera());
            EXPECT_TRUE(sai.erros.isEmpty()) << sai.erros.join("; ").toStdString();
            EXPECT_TRUE(WaitFor([&] { return !form; }));
        }
        if (!c.pergunta) {
            EXPECT_TRUE(semPergunta.textos.isEmpty()) << semPergunta.textos.join(" | ").toStdString();
        }
        ASSERT_TRUE(Espera([&] { return QApplication::activeWindow() == painel; }));
    }
    EXPECT_EQ(Pedidos(), antes); // nothing was stored
}

// A stored order opened and left untouched closes at once; a status chosen in it is a change.
TEST_F(Formulario, StoredOrderLeftUntouchedClosesAtOnceAStatusChosenIsAChange) {
    const int id = PedidoGravado();
    AbrePainel();
    Seleciona(id);
    QTest::keyClick(painel, Qt::Key_F3);
    ASSERT_NE(Janela<TfrmCadastroPedido>(), nullptr);
    {
        Mensagens semPergunta;
        Tecla(Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return !form; }));
        EXPECT_TRUE(semPergunta.textos.isEmpty());
    }
    ASSERT_TRUE(Espera([&] { return QApplication::activeWindow() == painel; }));
    QTest::keyClick(painel, Qt::Key_F3);
    ASSERT_NE(Janela<TfrmCadastroPedido>(), nullptr);
    Tecla(Qt::Key_F8);
    auto* status = Janela<TfrmModificaStatus>();
    ASSERT_NE(status, nullptr);
    status->cbStatusPedido->setCurrentText(QStringLiteral("Pronto"));
    status->btConfirma->click();
    ASSERT_TRUE(Espera([&] { return QApplication::activeWindow() == form; }));
    Roteiro r;
    r.pergunta(QStringLiteral("Deseja sair sem salvar o pedido?"), true);
    Tecla(Qt::Key_Escape);
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_TRUE(WaitFor([&] { return !form; }));
    EXPECT_EQ(Valor("SELECT status FROM mt_order WHERE id = " + QString::number(id), "status"), "Pendente");
}

// After a save the panel's current row is the saved order, so F3 opens it.
TEST_F(Formulario, TheSavedOrderIsSelectedAndF3OpensIt) {
    const int outro = PedidoGravado();
    AbrePainel();
    Seleciona(outro);
    QTest::keyClick(painel, Qt::Key_F2);
    ASSERT_NE(Janela<TfrmCadastroPedido>(), nullptr);
    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("2"));
    Tecla(Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(Espera([&] { return form->rbRetirada->isChecked(); }));
    PagaPeloTeclado();
    const int id = SalvaEEspera();
    ASSERT_GT(id, 0);
    ASSERT_NE(id, outro);
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(WaitFor([&] { return painel->PedidoSelecionado() == id; }))
        << "selected: " << painel->PedidoSelecionado();
    ASSERT_TRUE(Espera([&] { return QApplication::activeWindow() == painel; }));
    Tecla(Qt::Key_F3);
    ASSERT_NE(Janela<TfrmCadastroPedido>(), nullptr);
    EXPECT_EQ(form->lbTitulo->text(), "Pedido Nº " + QString::number(id));
}

// A pick-up order has no address: the change question asks about the phone alone, and a changed
// address (or district) alone asks nothing.
TEST_F(Formulario, PickUpOrderAsksAboutThePhoneNeverTheAddress) {
    struct Caso {
        const char* name;
        bool mudaTelefone;
        bool pergunta;
    };
    const Caso casos[] = {{"phone_and_address_changed", true, true}, {"address_changed_only", false, false}};
    const int ana = ClienteAna();
    AbrePainel();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(painel, Qt::Key_F2);
        ASSERT_NE(Janela<TfrmCadastroPedido>(), nullptr);
        TomaClientePeloTeclado(QStringLiteral("Lima"), ana);
        AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("1"));
        form->mmEndereco->setPlainText(QStringLiteral("Rua Nova, 99"));
        if (c.mudaTelefone) {
            form->edtTelefone->setFocus();
            form->edtTelefone->clear();
            Digita(QStringLiteral("11933334444"));
        }
        Tecla(Qt::Key_R, Qt::AltModifier);
        ASSERT_TRUE(Espera([&] { return form->rbRetirada->isChecked(); }));
        PagaPeloTeclado();
        QSignalSpy salvo(form.data(), &TfrmCadastroPedido::pedidoSalvo);
        bool perguntou = false;
        Roteiro r;
        if (c.pergunta) {
            r.janela<TfrmConfirmaModifacaoCliente>([&](TfrmConfirmaModifacaoCliente* q) {
                perguntou = true;
                Foto(q, "frmConfirmaModifacaoCliente_retirada");
                EXPECT_FALSE(q->gbDados->isVisible());
                EXPECT_TRUE(q->gbTelefone->isVisible());
                EXPECT_FALSE(q->gbEndereco->isVisible());
                q->rbClientPhoneUpdate->setChecked(true);
                q->btConfirma->click();
            });
        }
        Tecla(Qt::Key_F9);
        ASSERT_TRUE(r.espera());
        EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
        ASSERT_TRUE(WaitFor([&] { return salvo.count() == 1; })) << "the order was not saved";
        EXPECT_EQ(perguntou, c.pergunta);
        ASSERT_TRUE(b->Ocioso());
        const QString a = QString::number(ana);
        EXPECT_EQ(Valor("SELECT address FROM mt_client_address WHERE client_id = " + a, "address"),
                  "Rua A, 1");
        EXPECT_EQ(Valor("SELECT phone FROM mt_client_phone WHERE major = 's' AND client_id = " + a, "phone"),
                  c.mudaTelefone ? "11933334444" : "11911112222");
        ASSERT_TRUE(Espera([&] { return QApplication::activeWindow() == painel; }));
        b->Sql("UPDATE mt_client_phone SET phone = '11911112222' WHERE client_id = " + a);
    }
}

// Keys sent at once after the keys that open windows, as a fast operator types them: they reach
// the windows that open, in order; what no window takes is dropped with a notice and never acts on
// the panel underneath.
TEST_F(Formulario, KeysTypedAheadReachTheWindowsThatOpen) {
    const int id = PedidoGravado();
    AbrePainel();
    Seleciona(id);
    ASSERT_TRUE(Espera([&] { return QGuiApplication::focusWindow() == painel->windowHandle(); }));
    b->gateway->demoraMs = 150; // a data server some way off: the keys come while windows open

    // F2 then F6 and a search text: through the order form into the customer lookup.
    TeclasJa({Qt::Key_F2, Qt::Key_F6, 'A', 'N', 'A'});
    auto* consulta = Janela<TfrmConsultaCliente>();
    ASSERT_NE(consulta, nullptr);
    EXPECT_TRUE(Espera([&] { return consulta->edtBusca->text() == QLatin1String("ana"); }))
        << consulta->edtBusca->text().toStdString();
    EXPECT_EQ(form->edtCliente->text(), "Consumidor"); // nothing typed into the form underneath
    consulta->close();
    ASSERT_TRUE(Espera([&] { return QApplication::activeWindow() == form; }));
    Tecla(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !form; }));
    ASSERT_TRUE(Espera([&] { return QGuiApplication::focusWindow() == painel->windowHandle(); }));

    // F3 then Esc: the stored order opens and Esc closes it (untouched); the panel stays open.
    const int abertos = formulariosAbertos;
    TeclasJa({Qt::Key_F3, Qt::Key_Escape});
    ASSERT_TRUE(WaitFor([&] { return formulariosAbertos == abertos + 1; }));
    EXPECT_TRUE(WaitFor([&] { return !form; }));
    ASSERT_TRUE(b->Ocioso());
    QTest::qWait(200);
    EXPECT_TRUE(painel->isVisible());
    ASSERT_TRUE(Espera([&] { return QGuiApplication::focusWindow() == painel->windowHandle(); }));

    // F9 then F2: the order is stored once; F2, typed while the form that closes was saving, is
    // dropped with a notice and opens no new order.
    QTest::keyClick(painel, Qt::Key_F2);
    ASSERT_NE(Janela<TfrmCadastroPedido>(), nullptr);
    AdicionaPeloTeclado(QStringLiteral("Pastel"), QStringLiteral("1"));
    Tecla(Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(Espera([&] { return form->rbMesa->isChecked(); }));
    form->cbMesa->setCurrentIndex(4);
    PagaPeloTeclado();
    QSignalSpy descartes(&b->queries->typeAhead(), &TypeAhead::dropped);
    QSignalSpy salvo(form.data(), &TfrmCadastroPedido::pedidoSalvo);
    const int antes = Pedidos();
    const int abertosAntes = formulariosAbertos;
    ASSERT_TRUE(Espera([&] { return QGuiApplication::focusWindow() == form->windowHandle(); }));
    TeclasJa({Qt::Key_F9, Qt::Key_F2});
    ASSERT_TRUE(WaitFor([&] { return salvo.count() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return descartes.count() == 1; }));
    EXPECT_TRUE(descartes.at(0).at(0).toString().startsWith("Teclas descartadas: F2"))
        << descartes.at(0).at(0).toString().toStdString();
    ASSERT_TRUE(b->Ocioso());
    QTest::qWait(300);
    EXPECT_EQ(formulariosAbertos, abertosAntes);
    EXPECT_EQ(Pedidos(), antes + 1);
}

// A new order that cannot open (no default customer): "Erro inesperado!", and the Esc typed ahead
// is dropped with a notice instead of closing the panel.
TEST_F(Formulario, KeysTypedAheadOfAWindowThatFailsToOpenAreDropped) {
    b->Sql("UPDATE mt_client SET name = 'Consumidor antigo' WHERE name = 'Consumidor' AND merchant_id = " +
           m);
    AbrePainel();
    ASSERT_TRUE(Espera([&] { return QGuiApplication::focusWindow() == painel->windowHandle(); }));
    QSignalSpy descartes(&b->queries->typeAhead(), &TypeAhead::dropped);
    Mensagens caixas;
    b->gateway->demoraMs = 150; // a data server some way off: Esc comes while the form opens
    TeclasJa({Qt::Key_F2, Qt::Key_Escape});
    ASSERT_TRUE(WaitFor([&] { return caixas.textos == QStringList{QStringLiteral("Erro inesperado!")}; }))
        << caixas.textos.join(" | ").toStdString();
    ASSERT_TRUE(WaitFor([&] { return descartes.count() == 1; }));
    EXPECT_EQ(descartes.at(0).at(0).toString(),
              QStringLiteral("Teclas descartadas: Esc\nA janela esperada não abriu; digite de novo."));
    ASSERT_TRUE(b->Ocioso());
    QTest::qWait(200);
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(formulariosAbertos, 0);
}

} // namespace
