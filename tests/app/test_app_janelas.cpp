// Every window of the desk, opened offscreen over the demo shop and walked control by control as a
// screen reader and a new operator meet it: every control that takes the keyboard or a click has an
// accessible name saying what it is; a label that shows a value lets that value be read; the title
// fits the window; and every list box finds as you type.

#include "registries/RegistryTestSupport.h"
#include "shell/ShellTestSupport.h"

#include "app/DeskBotLink.h"
#include "backoffice/BotChatWindow.h"
#include "backoffice/uContas.h"
#include "backoffice/uContasDetalhes.h"
#include "backoffice/uGeral.h"
#include "backoffice/uRelatorios.h"
#include "bot/BotSnapshot.h"
#include "data/MemTable.h"
#include "orderdesk/uCadastroPedido.h"
#include "orderdesk/uConfirmaModificacaoCliente.h"
#include "orderdesk/uConsultaCliente.h"
#include "orderdesk/uConsultaPagamento.h"
#include "orderdesk/uLIstaProdutos.h"
#include "orderdesk/uModificarStatus.h"
#include "orderdesk/uPedidos.h"
#include "orderdesk/uPerguntaQtd.h"
#include "print/uPerguntaQtdPrint.h"
#include "registries/uBairros.h"
#include "registries/uCadastroBairro.h"
#include "registries/uCadastroCategoria.h"
#include "registries/uCadastroCliente.h"
#include "registries/uCadastroClienteTelefone.h"
#include "registries/uCadastroEndereco.h"
#include "registries/uCadastroPagamento.h"
#include "registries/uCadastroProduto.h"
#include "registries/uCategorias.h"
#include "registries/uClientes.h"
#include "registries/uPagamentos.h"
#include "registries/uProdutos.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"
#include "shell/uPrincipal.h"
#include "support/AvisosDaLoja.h"
#include "ui/Keys.h"
#include "ui/uMensagem.h"
#include "whatsapp/SimulatedMessenger.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What the window manager puts beside a title: the window's icon, its buttons and margins.
constexpr int kMolduraDoTitulo = 110;

// The width a window needs for its whole title in the title bar (bold, as window managers draw it).
int titleWidth(const QString& titulo) {
    QFont f = QApplication::font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(titulo) + kMolduraDoTitulo;
}

QString Nome(const QWidget* w) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// A control the operator reaches with the keyboard or a click (not the inner parts of another).
bool Interativo(QWidget* w) {
    if (w->isWindow() || !w->isVisible())
        return false;
    if (auto* l = qobject_cast<QLabel*>(w)) // a picture that acts when clicked: an icon button
        return l->testAttribute(Qt::WA_SetCursor) && l->cursor().shape() == Qt::PointingHandCursor &&
               !l->pixmap().isNull();
    if (w->focusPolicy() == Qt::NoFocus || qobject_cast<QScrollBar*>(w))
        return false;
    QWidget* pai = w->parentWidget();
    for (QWidget* p = pai; p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p))
            return false; // the box's own line edit or list
    }
    if (auto* area = qobject_cast<QAbstractScrollArea*>(pai); area && area->viewport() == w)
        return false;
    return true;
}

QString NomeAcessivel(QWidget* w) {
    if (qobject_cast<QComboBox*>(w)) {
        // Some platforms read a list box's chosen item as its name and take what it is from its
        // label: it needs a name of its own or a caption label set as buddy.
        if (!w->accessibleName().trimmed().isEmpty())
            return w->accessibleName().trimmed();
        for (QLabel* l : w->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (l->buddy() == w)
                return l->text().trimmed();
        }
        return QString();
    }
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name).trimmed() : QString();
}

// The faults of one window as it shows now, one line each.
QStringList Inspeciona(QWidget* janela, const QString& estado) {
    QStringList falhas;
    auto falha = [&](const QString& onde, const QString& o_que) {
        falhas << estado + ": " + onde + ": " + o_que;
    };
    QTest::qWait(20); // layouts settle
    const bool semMoldura = janela->windowFlags() & Qt::FramelessWindowHint;
    if (!semMoldura) {
        if (janela->windowTitle().isEmpty())
            falha(Nome(janela), "janela sem título");
        else if (janela->width() < titleWidth(janela->windowTitle()))
            falha(Nome(janela), QStringLiteral("título \"%1\" não cabe: janela de %2 px, precisa de %3 px")
                                    .arg(janela->windowTitle())
                                    .arg(janela->width())
                                    .arg(titleWidth(janela->windowTitle())));
    }
    QHash<QString, QWidget*> vistos; // role and name of the controls so far
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != janela)
            continue;
        if (Interativo(w)) {
            const QString nome = NomeAcessivel(w);
            if (nome.isEmpty()) {
                falha(Nome(w), "controle sem nome acessível");
            } else {
                // Two controls of one kind with one name: a screen reader cannot tell what each does.
                // (Within a group box the group's title tells them apart, as screen readers read it.)
                QString grupo;
                for (QWidget* p = w->parentWidget(); p && p != janela && grupo.isEmpty();
                     p = p->parentWidget()) {
                    if (auto* g = qobject_cast<QGroupBox*>(p))
                        grupo = g->title();
                }
                const QString chave = QString::number(QAccessible::queryAccessibleInterface(w)->role()) +
                                      grupo + QLatin1Char('/') + nome;
                if (QWidget* outro = vistos.value(chave))
                    falha(Nome(w), QStringLiteral("mesmo nome \"%1\" que %2").arg(nome, Nome(outro)));
                vistos.insert(chave, w);
            }
        }
        // A label showing a value: a name of its own must not hide the value.
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && !l->accessibleName().isEmpty() &&
                                                !l->accessibleName().contains(l->text()))
            falha(Nome(w),
                  QStringLiteral("o nome \"%1\" esconde o valor \"%2\"").arg(l->accessibleName(), l->text()));
    }
    return falhas;
}

// Every list box of the window finds as you type: the first letters of an item other than the
// chosen one choose it. (The table box of the order form takes no typing, by design.)
QStringList ListasAtendemOTeclado(QWidget* janela, const QString& estado) {
    QStringList falhas;
    for (QComboBox* cb : janela->findChildren<QComboBox*>()) {
        if (!cb->isVisible() || !cb->isEnabled() || cb->isEditable() || cb->count() < 2 ||
            cb->objectName() == QLatin1String("cbMesa"))
            continue;
        const int alvo = cb->currentIndex() == cb->count() - 1 ? 0 : cb->count() - 1;
        QStringList itens;
        for (int i = 0; i < cb->count(); ++i)
            itens << cb->itemText(i);
        const QString item = itens.at(alvo);
        // The shortest start of the item that finds it (in lower case, as typed in a hurry).
        QString inicio = item.toLower();
        for (int n = 1; n <= item.size(); ++n) {
            if (ui::itemStartingWith(itens, item.left(n).toLower()) == alvo) {
                inicio = item.left(n).toLower();
                break;
            }
        }
        QTest::qWait(QApplication::keyboardInputInterval() + 20);
        cb->setFocus();
        for (const QChar c : inicio) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(cb, &press);
            QApplication::sendEvent(cb, &release);
        }
        if (cb->currentIndex() != alvo)
            falhas << estado + ": " + Nome(cb) +
                          QStringLiteral(": \"%1\" digitado não escolheu \"%2\" (ficou \"%3\")")
                              .arg(inicio, item, cb->currentText());
    }
    return falhas;
}

// The desk over the demo shop, signed in as its administrator, with what the windows read loaded.
class Janelas : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>(/*demo=*/true);
        const QString m = QString::number(b->merchantId);
        b->Carrega(b->tabelas->mt_settings, "SELECT * FROM mt_settings WHERE merchant_id = " + m);
        b->Carrega(b->tabelas->mt_merchant, "SELECT * FROM mt_merchant WHERE id = " + m);
        b->Carrega(b->tabelas->mt_operator,
                   "SELECT * FROM mt_operator WHERE merchant_id = " + m + " ORDER BY id");
        auto snap = std::make_shared<BotSnapshot>();
        ASSERT_TRUE(CarregaDadosBot(b->tabelas->gateway(), b->merchantId, *snap));
        snaps.set(snap);
        ASSERT_TRUE(CarregaAvisos(b->tabelas->gateway(), b->merchantId, b->sessao.avisos));
        watcher = std::make_unique<ModalWatcher>();
    }
    void TearDown() override {
        b->Ocioso();
        watcher.reset();
        b.reset();
    }

    // Shows w, walks it in this state, and keeps the faults (and a picture of it when
    // BRIVENTO_SCREENSHOTS names a folder, for a person to look at).
    void Olha(QWidget* w, const QString& estado) {
        if (!w->isVisible())
            w->show();
        ASSERT_TRUE(b->Ocioso());
        falhas << Inspeciona(w, estado);
        if (const QString dir = qEnvironmentVariable("BRIVENTO_SCREENSHOTS"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            QString nome = estado;
            nome.replace(QRegularExpression(QStringLiteral("[^\\w]+")), QStringLiteral("_"));
            w->grab().save(dir + QLatin1Char('/') + nome + QStringLiteral(".png"));
        }
    }
    void OlhaListas(QWidget* w, const QString& estado) {
        falhas << ListasAtendemOTeclado(w, estado);
        ASSERT_TRUE(b->Ocioso());
    }

    std::unique_ptr<Balcao> b;
    BotSnapshotHolder snaps;
    DeskBotLink link{snaps};
    SimulatedMessenger messenger;
    std::unique_ptr<ModalWatcher> watcher;
    QStringList falhas;
};

#define SEM_FALHAS() EXPECT_TRUE(falhas.isEmpty()) << falhas.join("\n").toStdString()

TEST_F(Janelas, MainWindowLoadingAndPermission) {
    {
        TfrmPrincipal principal(QDir::tempPath());
        Olha(&principal, "login");
        principal.Inicializa(*b->tabelas, *b->queries, *b->frmPermissaoAcesso);
        Olha(&principal, "login");
    }
    Olha(b->frmPermissaoAcesso.get(), "permissão");
    b->frmPermissaoAcesso->hide();
    b->frmLoading->Mostra();
    Olha(b->frmLoading.get(), "aguarde");
    b->frmLoading->Fecha();
    SEM_FALHAS();
}

TEST_F(Janelas, OrdersPanelOrderFormAndItsWindows) {
    TfrmPedidos painel(*b->queries, messenger);
    b->Carrega(painel.mt_payment(), "SELECT * FROM mt_payment WHERE active = 'Sim' AND merchant_id = " +
                                        QString::number(b->merchantId) + " ORDER BY id");
    b->Carrega(painel.mt_district(),
               "SELECT * FROM mt_district WHERE merchant_id = " + QString::number(b->merchantId) +
                   " AND name NOT LIKE 'S/B' ORDER BY id");
    painel.PreencheFiltros({QStringLiteral("Demonstração"), QStringLiteral("Maria Souza")});
    painel.NotExistsDados();
    Olha(&painel, "painel vazio");
    painel.FiltraBuscaPedidos();
    ASSERT_TRUE(b->Ocioso());
    Olha(&painel, "painel com pedidos");
    OlhaListas(&painel, "painel");

    TfrmCadastroPedido form(*b->queries, &messenger, &painel);
    form.mt_payment().swapIn(PrepareRows(
        form.mt_payment(), b->Sql("SELECT * FROM mt_payment WHERE active = 'Sim' AND merchant_id = " +
                                  QString::number(b->merchantId) + " ORDER BY id")
                               .json()));
    form.mt_district().swapIn(PrepareRows(
        form.mt_district(), b->Sql("SELECT * FROM mt_district WHERE merchant_id = " +
                                   QString::number(b->merchantId) + " AND name NOT LIKE 'S/B' ORDER BY id")
                                .json()));
    form.PreparaNovo(1, 1, 1);
    Olha(&form, "pedido: entrega");
    OlhaListas(&form, "pedido");
    form.rbMesa->click();
    Olha(&form, "pedido: mesa");
    form.hide();

    TfrmListaProdutos lista(*b->queries, false, {}, {}, &form);
    lista.NotExistsDados();
    Olha(&lista, "produtos vazio");
    lista.ExistsDados();
    Olha(&lista, "produtos");

    ProdutoEscolhido p;
    p.name = QStringLiteral("Pastel");
    p.typeUnit = QStringLiteral("UN");
    TfrmPerguntaQtd qtd(p, {}, {}, &form);
    Olha(&qtd, "quantidade");

    Order o;
    o.addLine(1, QStringLiteral("Pastel"), Quantity::units(1), Money::fromCents(750));
    TfrmConsultaPagamento pagamento(o, form.mt_payment(), {}, &form);
    Olha(&pagamento, "pagamento");
    OlhaListas(&pagamento, "pagamento");

    TfrmConsultaCliente consulta(*b->queries, &form);
    consulta.NotExistsDados();
    Olha(&consulta, "procurar clientes vazio");
    consulta.ExistsDados();
    Olha(&consulta, "procurar clientes");

    ClientDifferences todas;
    todas.nome = todas.telefone = todas.endereco = true;
    TfrmConfirmaModifacaoCliente pergunta(todas, &form);
    Olha(&pergunta, "mudança de cliente");

    TfrmModificaStatus status(QStringLiteral("Pendente"), &form);
    Olha(&status, "modificar status");
    OlhaListas(&status, "modificar status");

    TfrmPerguntaQtdPrint copias(&form);
    Olha(&copias, "impressão");
    SEM_FALHAS();
}

TEST_F(Janelas, RegistriesAndTheirDialogs) {
    const QString m = QString::number(b->merchantId);
    const QString bairrosSql =
        "SELECT * FROM mt_district WHERE merchant_id = " + m + " AND name NOT LIKE 'S/B' ORDER BY id";
    const QString categoriasSql = "SELECT * FROM mt_category WHERE merchant_id = " + m + " ORDER BY id";
    TfrmBairros bairros(*b->queries);
    b->Carrega(bairros.tabela(), bairrosSql);
    bairros.NotExistsDados();
    Olha(&bairros, "bairros vazio");
    bairros.ExistsDados();
    Olha(&bairros, "bairros");
    TfrmCategorias categorias(*b->queries);
    b->Carrega(categorias.tabela(), categoriasSql);
    categorias.ExistsDados();
    Olha(&categorias, "categorias");
    TfrmPagamentos pagamentos(*b->queries);
    b->Carrega(pagamentos.tabela(), "SELECT * FROM mt_payment WHERE merchant_id = " + m + " ORDER BY id");
    pagamentos.ExistsDados();
    Olha(&pagamentos, "pagamentos");
    TfrmProdutos produtos(*b->queries);
    b->Carrega(produtos.mt_category(), categoriasSql);
    produtos.ExistsDados();
    Olha(&produtos, "produtos");
    TfrmClientes clientes(*b->queries);
    b->Carrega(clientes.mt_district(), bairrosSql);
    clientes.ExistsDados();
    Olha(&clientes, "clientes");
    {
        TfrmCadastroBairro d(bairros);
        Olha(&d, "cadastro de bairro");
        OlhaListas(&d, "cadastro de bairro");
    }
    {
        TfrmCadastroCategoria d(categorias);
        Olha(&d, "cadastro de categoria");
    }
    {
        TfrmCadastroPagamento d(pagamentos);
        Olha(&d, "cadastro de pagamento");
    }
    {
        TfrmCadastroProduto d(produtos);
        Olha(&d, "cadastro de produto");
        OlhaListas(&d, "cadastro de produto");
    }
    TfrmCadastroCliente cliente(*b->queries, clientes);
    Olha(&cliente, "cadastro de cliente");
    {
        TfrmCadastroClienteTelefone t(cliente);
        Olha(&t, "telefone");
    }
    {
        TfrmCadastroEndereco e(cliente);
        Olha(&e, "endereço");
        OlhaListas(&e, "endereço");
    }
    SEM_FALHAS();
}

TEST_F(Janelas, SettingsReportsBillsAndTheTestChat) {
    {
        TfrmGeral geral(*b->queries, GeralContexto{b->sessao, link, [] {}, {}});
        geral.FOperadorLogado = b->sessao.operador.id;
        Olha(&geral, "geral");
        geral.btBtWpClick();
        Olha(&geral, "geral: whatsapp");
        geral.btBtInfoClick();
        Olha(&geral, "geral: informações");
        OlhaListas(&geral, "geral: informações");
        geral.btBtOperatorClick();
        Olha(&geral, "geral: operadores");
        geral.btOpNovoClick();
        Olha(&geral, "geral: novo operador");
        OlhaListas(&geral, "geral: novo operador");
        geral.btBtCfgClick();
        Olha(&geral, "geral: configurações");
        OlhaListas(&geral, "geral: configurações");
        geral.btBtHorariosClick();
        Olha(&geral, "geral: horários");
        OlhaListas(&geral, "geral: horários");
    }
    {
        TfrmRelatorios relatorios(*b->queries);
        Olha(&relatorios, "relatórios");
        relatorios.btVendasClick();
        Olha(&relatorios, "relatório de vendas");
        OlhaListas(&relatorios, "relatório de vendas");
        relatorios.btHojeClick();
        Olha(&relatorios, "relatório de vendas de hoje");
        relatorios.Image1Click();
        relatorios.btMaisVendidosClick();
        Olha(&relatorios, "mais vendidos");
        OlhaListas(&relatorios, "mais vendidos");
        relatorios.Image1Click();
        relatorios.btFaturamentoClick();
        Olha(&relatorios, "faturamento");
    }
    {
        TfrmContas contas(*b->queries);
        contas.NotExistsDados();
        Olha(&contas, "contas vazio");
        contas.ExistsDados();
        Olha(&contas, "contas");
        OlhaListas(&contas, "contas");
        Bill conta;
        conta.id = 1;
        conta.cliente = QStringLiteral("Roberto Almeida");
        TfrmContasDetalhes detalhes(*b->queries, conta, &contas);
        detalhes.ExistsDados();
        Olha(&detalhes, "conta detalhada");
    }
    {
        BotChatWindow chat(b->tabelas->gateway(), snaps.get());
        Olha(&chat, "chat de teste");
    }
    SEM_FALHAS();
}

// The message boxes: their title fits however short the text.
TEST_F(Janelas, MessageBoxesShowTheirWholeTitle) {
    watcher.reset();
    QTimer olha;
    olha.setInterval(30);
    QObject::connect(&olha, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            falhas << Inspeciona(box, box->text());
            box->done(QMessageBox::No);
        }
    });
    olha.start();
    ShowMessage(nullptr, QStringLiteral("Erro"));
    ShowMessage(nullptr, QStringLiteral("Ocorreu um erro"));
    Pergunta(nullptr, QStringLiteral("Sair?"));
    Pergunta(nullptr, QStringLiteral("Deseja sair sem salvar o pedido?"), false);
    SEM_FALHAS();
}

} // namespace
