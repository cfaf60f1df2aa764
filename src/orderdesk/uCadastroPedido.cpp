/*
 * Shows an order, new or stored, for editing and saves it through a background query.
 * AbreNovoPedido and AbrePedidoExistente create the form hidden, let a worker fill its payment,
 * district and cart tables, then call PreparaNovo or PreparaEdicao before showing it. From then on
 * m_pedido holds the order: handlers change it, AtualizaValores reads the controls back into it
 * and recalculates, and the Mostra methods write it out to the screen. Saving runs from Salva
 * through ContinuaSalvando and Grava to DepoisDeSalvar, with a question to the operator possible
 * between the steps. While a save runs, m_salvando blocks edits and closing.
 */
#include "orderdesk/uCadastroPedido.h"

#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "orderdesk/OrdersPanelRules.h"
#include "orderdesk/uConfirmaModificacaoCliente.h"
#include "orderdesk/uConsultaCliente.h"
#include "orderdesk/uConsultaPagamento.h"
#include "orderdesk/uLIstaProdutos.h"
#include "orderdesk/uModificarStatus.h"
#include "orderdesk/uPedidos.h"
#include "orders/OrderStorage.h"
#include "print/ImprimePedido.h"
#include "print/uPerguntaQtdPrint.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "ui/ActionPanel.h"
#include "ui/Grid.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"
#include "ui/uMensagem.h"
#include "whatsapp/Messenger.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Looked for in the product name by the grid's colour rule; it has to match the text that
// shownName() puts into cdsCarrinho.
const QString kMarcaCancelado = QStringLiteral("[Cancelado]");

// The fields of cdsCarrinho, the table behind the cart grid. MostraCarrinho fills them by name and
// the grid's columns refer to the same names, so a rename has to be made in all three places. The
// fields id and product_id are filled but have no grid column.
std::vector<FieldDef> CamposCarrinho() {
    auto campo = [](const char* name, FieldType type, int size = 0, const QString& formato = QString()) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        f.displayFormat = formato;
        return f;
    };
    return {campo("id", FieldType::Integer),
            campo("item", FieldType::Integer),
            campo("product_id", FieldType::Integer),
            campo("product_name", FieldType::Text, 255),
            campo("qtd", FieldType::Float, 0, QStringLiteral("#,0.000")),
            campo("vlr_unit", FieldType::Float, 0, QStringLiteral("#,0.00")),
            campo("total", FieldType::Float, 0, QStringLiteral("#,0.00"))};
}

QGroupBox* Caixa(QWidget* parent, const char* name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// A right-aligned amount that reads zero until MostraPagamento, MostraTotaisCarrinho or
// AtualizaValores writes the order's figure into it.
QLabel* Valor(QWidget* parent, const char* name) {
    auto* l = new QLabel(QStringLiteral("R$ 0,00"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// The tables are created in the initializer list because criaControles attaches them to widgets:
// the cart grid reads cdsCarrinho and the district box uses m_district as its model. The form has
// no order yet; PreparaNovo or PreparaEdicao has to run before it is shown.
TfrmCadastroPedido::TfrmCadastroPedido(BackgroundQueries& queries, Messenger* messenger, QWidget* parent)
    : QDialog(parent), m_queries(queries), m_sessao(queries.sessao()), m_messenger(messenger),
      m_payment(NovaTabela(QStringLiteral("mt_payment"))), m_district(NovaTabela(QStringLiteral("mt_district"))),
      m_cart(NovaTabela(QStringLiteral("mt_cart"))),
      cdsCarrinho(std::make_unique<MemTable>(QStringLiteral("cdsCarrinho"), CamposCarrinho())) {
    setObjectName(QStringLiteral("frmCadastroPedido"));
    setWindowTitle(QStringLiteral("Pedido"));
    setAccessibleName(QStringLiteral("Pedido"));
    // Replaces the flags a dialog gets by default, so that the form is a window of its own with
    // minimise and maximise buttons; Mostra opens it maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(900, 480);
    criaControles();
    ligaTeclas();
}

TfrmCadastroPedido::~TfrmCadastroPedido() = default;

// The frame comes first because it supplies the layout that the rest is added to. ligaControles
// comes last because it connects widgets that criaCarrinho, criaDetalhes and criaRodape create.
// Spare width is shared three parts to the cart and two to the details.
void TfrmCadastroPedido::criaControles() {
    QVBoxLayout* raiz = ui::createWindowFrame(this, QStringLiteral("Novo Pedido"), QStringLiteral("Image1"),
                                              &pnTopo, &lbTitulo, &Image1);
    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(12, 10, 12, 6);
    raiz->addLayout(corpo, 1);
    corpo->addWidget(criaCarrinho(), 3);
    corpo->addWidget(criaDetalhes(), 2);
    raiz->addWidget(criaRodape());
    ligaControles();
}

// ---- the cart ----
QGroupBox* TfrmCadastroPedido::criaCarrinho() {
    gbCarrinho = Caixa(this, "gbCarrinho", QStringLiteral(" Carrinho "));
    auto* carrinho = new QVBoxLayout(gbCarrinho);
    grdCart = new QTableView(gbCarrinho);
    grdCart->setObjectName(QStringLiteral("grdCart"));
    grdCart->setAccessibleName(QStringLiteral("Carrinho"));
    const Qt::Alignment esquerda = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    // The grid reads cdsCarrinho and not m_pedido.lines, so a change to the order's lines shows
    // only after MostraCarrinho has refilled the table.
    m_cartModel = new ui::GridColumns(
        *cdsCarrinho,
        {
            {QStringLiteral("item"), QStringLiteral("Item"), esquerda, esquerda, 40},
            {QStringLiteral("product_name"), QStringLiteral("Descrição"), esquerda, esquerda, 250},
            {QStringLiteral("qtd"), QStringLiteral("Qtd"), direita, direita, 70},
            {QStringLiteral("vlr_unit"), QStringLiteral("Vlr Unit."), direita, direita, 80},
            {QStringLiteral("total"), QStringLiteral("Total"), direita, direita, 80},
        },
        // grdCartDrawColumnCell: cancelled lines in red, the others in black.
        [](const MemTable& t, int row, const QString&) {
            // The colour follows the text of the row: a product name that contains "[Cancelado]"
            // gives red, any other gives black. The cancelled flag of the order line is not
            // consulted here.
            return t.asString(row, QStringLiteral("product_name")).contains(kMarcaCancelado) ? QColor(Qt::red)
                                                                                          : QColor(Qt::black);
        },
        this);
    ui::setUpGrid(grdCart, m_cartModel, *cdsCarrinho);
    grdCart->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch); // the description takes the rest
    carrinho->addWidget(grdCart, 1);
    auto* botoesCarrinho = new QHBoxLayout;
    imgAddItem =
        ui::createClickableImage(gbCarrinho, QStringLiteral("imgAddItem"), QStringLiteral("list-add"),
                                 QStringLiteral("Adicionar item"), [this] { imgAddItemClick(); });
    imgRemoveItem =
        ui::createClickableImage(gbCarrinho, QStringLiteral("imgRemoveItem"), QStringLiteral("edit-delete"),
                                 QStringLiteral("Remover item"), [this] { imgRemoveItemClick(); });
    imgAddItem->setAccessibleName(QStringLiteral("Adicionar item"));
    imgRemoveItem->setAccessibleName(QStringLiteral("Remover item"));
    botoesCarrinho->addStretch(1);
    botoesCarrinho->addWidget(imgAddItem);
    botoesCarrinho->addWidget(imgRemoveItem);
    carrinho->addLayout(botoesCarrinho);
    return gbCarrinho;
}

// The delivery details, payment and status: a column that scrolls when the window is too short for
// it (a small screen, a large scale), so no box is squeezed and no text is cut.
QScrollArea* TfrmCadastroPedido::criaDetalhes() {
    auto* rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("saDetalhes"));
    rolagem->setFrameShape(QFrame::NoFrame);
    // The column follows the width of the area. As the horizontal scroll bar is switched off
    // below, content wider than the area could not be reached, hence the minimum width set further
    // down.
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setFocusPolicy(Qt::NoFocus);
    auto* colunaDireita = new QWidget(rolagem);
    colunaDireita->setObjectName(QStringLiteral("pnDetalhes"));
    auto* direitaCol = new QVBoxLayout(colunaDireita);
    direitaCol->setContentsMargins(0, 0, 0, 0);
    // QScrollArea needs the widget's layout to be in place when it takes the widget over; the
    // boxes may be added to that layout later, as they are below.
    rolagem->setWidget(colunaDireita);
    // Both fills are switched off after setWidget, because setWidget itself turns on the
    // background fill of the widget it receives. Done earlier, the column's setting would be lost.
    rolagem->viewport()->setAutoFillBackground(false);
    colunaDireita->setAutoFillBackground(false);
    rolagem->setStyleSheet(QStringLiteral("#saDetalhes, #pnDetalhes { background: transparent; }"));
    direitaCol->addWidget(criaSaida());
    direitaCol->addWidget(criaPagamento());
    direitaCol->addLayout(criaStatusObservacoes());
    direitaCol->addStretch(1);
    // Measured only now, with the boxes in the column, since an empty column would give a far
    // smaller hint. A column that needs 380 pixels and a scroll bar of 16 give a minimum of 396,
    // so the bar does not cover the boxes when it appears.
    rolagem->setMinimumWidth(colunaDireita->minimumSizeHint().width() +
                             rolagem->verticalScrollBar()->sizeHint().width());
    // A box given the keyboard (by Tab, Enter or a refused save) is scrolled into view.
    connect(qApp, &QApplication::focusChanged, rolagem, [rolagem, colunaDireita](QWidget*, QWidget* agora) {
        // focusChanged reports focus moves in the whole application, so widgets outside this
        // column are ignored; agora is null when the application loses the focus. With rolagem as
        // the context object, the connection ends with the scroll area.
        if (agora && colunaDireita->isAncestorOf(agora))
            rolagem->ensureWidgetVisible(agora);
    });
    return rolagem;
}

// ---- delivery details: the type, the customer chosen, name, phone or table, address, district ----
QGroupBox* TfrmCadastroPedido::criaSaida() {
    // gbCliente has to exist before the three calls below, because the widgets they create take it
    // as their parent.
    gbCliente = Caixa(this, "gbCliente", QStringLiteral(" Detalhes para saída "));
    auto* cliente = new QVBoxLayout(gbCliente);
    cliente->addLayout(criaTiposSaida());
    cliente->addWidget(criaClienteEscolhido());
    cliente->addLayout(criaCamposSaida());
    return gbCliente;
}

// The delivery type's radio buttons with the customer lookup's picture.
QHBoxLayout* TfrmCadastroPedido::criaTiposSaida() {
    auto* tipos = new QHBoxLayout;
    // The mnemonic text carries the ampersand for the Alt key; the caption without it becomes the
    // accessible name.
    auto radio = [this](const char* name, const QString& mnemonic, const QString& caption) {
        auto* r = new QRadioButton(mnemonic, gbCliente);
        r->setObjectName(QString::fromLatin1(name));
        r->setAccessibleName(caption);
        return r;
    };
    // Alt+E, Alt+R, Alt+M choose the type from the keyboard.
    rbEntrega = radio("rbEntrega", QStringLiteral("&Entrega"), QStringLiteral("Entrega"));
    rbRetirada = radio("rbRetirada", QStringLiteral("&Retirada"), QStringLiteral("Retirada"));
    rbMesa = radio("rbMesa", QStringLiteral("&Mesa"), QStringLiteral("Mesa"));
    rbEntrega->setChecked(true);
    // A button group is exclusive by default, so one type at a time is checked. ColetaControles
    // relies on this: when neither Entrega nor Retirada is checked, it takes the order as a table
    // order.
    auto* grupo = new QButtonGroup(this);
    grupo->addButton(rbEntrega);
    grupo->addButton(rbRetirada);
    grupo->addButton(rbMesa);
    tipos->addWidget(rbEntrega);
    tipos->addWidget(rbRetirada);
    tipos->addWidget(rbMesa);
    tipos->addStretch(1);
    imgAddCliente =
        ui::createClickableImage(gbCliente, QStringLiteral("imgAddCliente"), QStringLiteral("system-users"),
                                 QStringLiteral("Buscar clientes"), [this] { imgAddClienteClick(); });
    imgAddCliente->setAccessibleName(QStringLiteral("Buscar clientes"));
    tipos->addWidget(imgAddCliente);
    return tipos;
}

// The customer chosen, under the type.
QFrame* TfrmCadastroPedido::criaClienteEscolhido() {
    pnInfoCliente = new QFrame(gbCliente);
    pnInfoCliente->setObjectName(QStringLiteral("pnInfoCliente"));
    auto* info = new QHBoxLayout(pnInfoCliente);
    info->setContentsMargins(0, 0, 0, 0);
    info->addWidget(new QLabel(QStringLiteral("Cliente:"), pnInfoCliente));
    // Names the customer record behind the order, which can differ from edtCliente, the name
    // written on this order. PreparaEdicao fills the two from different fields of the stored row.
    lbClienteSelecionado = new QLabel(kDefaultClientName, pnInfoCliente);
    lbClienteSelecionado->setObjectName(QStringLiteral("lbClienteSelecionado"));
    QFont fb = lbClienteSelecionado->font();
    fb.setBold(true);
    lbClienteSelecionado->setFont(fb);
    info->addWidget(lbClienteSelecionado, 1);
    return pnInfoCliente;
}

// Lays out captions and boxes in alternating rows: captions in rows 0, 2 and 4, their boxes in
// rows 1, 3 and 5. The address and district boxes span both columns.
QGridLayout* TfrmCadastroPedido::criaCamposSaida() {
    auto* campos = new QGridLayout;
    edtCliente = new QLineEdit(gbCliente);
    edtCliente->setObjectName(QStringLiteral("edtCliente"));
    edtCliente->setAccessibleName(QStringLiteral("Nome no pedido"));
    auto* lbNome = new QLabel(QStringLiteral("Nome no pedido"), gbCliente);
    lbNome->setBuddy(edtCliente); // the captions label their boxes for screen readers
    campos->addWidget(lbNome, 0, 0);
    campos->addWidget(edtCliente, 1, 0);
    lbTelefone = new QLabel(QStringLiteral("Telefone"), gbCliente);
    lbTelefone->setObjectName(QStringLiteral("lbTelefone"));
    edtTelefone = new QLineEdit(gbCliente);
    edtTelefone->setObjectName(QStringLiteral("edtTelefone"));
    edtTelefone->setAccessibleName(QStringLiteral("Telefone"));
    cbMesa = new QComboBox(gbCliente);
    cbMesa->setObjectName(QStringLiteral("cbMesa"));
    cbMesa->setEditable(false);
    cbMesa->addItems(TableNumbers());
    // No table is chosen at first; ColetaControles turns index -1 into an empty table text.
    cbMesa->setCurrentIndex(-1);
    cbMesa->setToolTip(QStringLiteral("Nº da mesa"));
    cbMesa->setAccessibleName(QStringLiteral("Nº da mesa"));
    cbMesa->hide();
    campos->addWidget(lbTelefone, 0, 1);
    campos->addWidget(edtTelefone, 1, 1);
    // Shares its cell with edtTelefone. MostraTipoSaida shows one and hides the other, and a
    // hidden widget takes no room in the layout.
    campos->addWidget(cbMesa, 1, 1);
    lbEndereco = new QLabel(QStringLiteral("Endereço"), gbCliente);
    lbEndereco->setObjectName(QStringLiteral("lbEndereco"));
    mmEndereco = new QPlainTextEdit(gbCliente);
    mmEndereco->setObjectName(QStringLiteral("mmEndereco"));
    mmEndereco->setAccessibleName(QStringLiteral("Endereço"));
    // Tab moves on to the next box instead of typing a tab into the address.
    mmEndereco->setTabChangesFocus(true);
    mmEndereco->setMaximumHeight(60);
    lbBairro = new QLabel(QStringLiteral("Bairro"), gbCliente);
    lbBairro->setObjectName(QStringLiteral("lbBairro"));
    cbBairro = new QComboBox(gbCliente);
    cbBairro->setObjectName(QStringLiteral("cbBairro"));
    ui::findAsYouType(cbBairro);
    cbBairro->setAccessibleName(QStringLiteral("Bairro"));
    cbBairro->setEditable(false);
    // The box shows the table directly, so its index is also the row in m_district.
    // ColetaControles, the type handlers and cbBairroCloseUp read the id, name and tax by that
    // index; a sorted or filtered model in between would break them.
    cbBairro->setModel(m_district.get());
    cbBairro->setModelColumn(m_district->fieldIndex(QStringLiteral("name")));
    lbTelefone->setBuddy(edtTelefone);
    lbEndereco->setBuddy(mmEndereco);
    lbBairro->setBuddy(cbBairro);
    campos->addWidget(lbEndereco, 2, 0);
    campos->addWidget(mmEndereco, 3, 0, 1, 2);
    campos->addWidget(lbBairro, 4, 0);
    campos->addWidget(cbBairro, 5, 0, 1, 2);
    return campos;
}

// ---- payment ----
QGroupBox* TfrmCadastroPedido::criaPagamento() {
    gbPagamento = Caixa(this, "gbPagamento", QStringLiteral(" Forma de Pagamento "));
    auto* pag = new QGridLayout(gbPagamento);
    lbQtdProdutos = new QLabel(QStringLiteral("0"), gbPagamento);
    lbQtdProdutos->setObjectName(QStringLiteral("lbQtdProdutos"));
    lbQtdProdutos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbSubTotal = Valor(gbPagamento, "lbSubTotal");
    lbDesconto = Valor(gbPagamento, "lbDesconto");
    lbAcrescimo = Valor(gbPagamento, "lbAcrescimo");
    lbTaxaEntrega = Valor(gbPagamento, "lbTaxaEntrega");
    lbValorTotal = Valor(gbPagamento, "lbValorTotal");
    lbDescPagamento = new QLabel(gbPagamento);
    lbDescPagamento->setObjectName(QStringLiteral("lbDescPagamento"));
    lbDescPagamento->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbValorPago = Valor(gbPagamento, "lbValorPago");
    lbTroco = Valor(gbPagamento, "lbTroco");
    QFont ft = lbValorTotal->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 3);
    lbValorTotal->setFont(ft);
    // The order of the pairs gives the row in the grid. The nine pairs take rows 0 to 8 and leave
    // r at 9, where the edit picture goes, so a line added here moves the picture down by itself.
    const std::pair<QString, QLabel*> linhas[] = {
        {QStringLiteral("Qtd. Itens"), lbQtdProdutos},     {QStringLiteral("Sub-Total"), lbSubTotal},
        {QStringLiteral("Desconto"), lbDesconto},          {QStringLiteral("Acréscimo"), lbAcrescimo},
        {QStringLiteral("Taxa de entrega"), lbTaxaEntrega}, {QStringLiteral("Valor Total"), lbValorTotal},
        {QStringLiteral("Forma de pagamento"), lbDescPagamento}, {QStringLiteral("Valor Pago"), lbValorPago},
        {QStringLiteral("Troco"), lbTroco}};
    int r = 0;
    for (const auto& [rotulo, valor] : linhas) {
        auto* l = new QLabel(rotulo, gbPagamento);
        // A screen reader reads the amount (the value label's own text) labelled by its caption.
        l->setBuddy(valor);
        pag->addWidget(l, r, 0);
        pag->addWidget(valor, r, 1);
        ++r;
    }
    imgAddPagamento = ui::createClickableImage(gbPagamento, QStringLiteral("imgAddPagamento"),
                                               QStringLiteral("document-edit"), QStringLiteral("Editar"),
                                               [this] { imgAddPagamentoClick(); });
    imgAddPagamento->setAccessibleName(QStringLiteral("Editar pagamento"));
    pag->addWidget(imgAddPagamento, r, 1, Qt::AlignRight);
    return gbPagamento;
}

// ---- status and notes ----
QHBoxLayout* TfrmCadastroPedido::criaStatusObservacoes() {
    auto* baixo = new QHBoxLayout;
    gbStatusPedido = Caixa(this, "gbStatusPedido", QStringLiteral(" Status atual "));
    auto* st = new QHBoxLayout(gbStatusPedido);
    pnFaixaStatus = new QFrame(gbStatusPedido);
    pnFaixaStatus->setObjectName(QStringLiteral("pnFaixaStatus"));
    // Makes the frame paint the background colour that MostraStatus sets through a style sheet.
    pnFaixaStatus->setAttribute(Qt::WA_StyledBackground);
    auto* faixa = new QHBoxLayout(pnFaixaStatus);
    lbStatusPedido = new QLabel(kStatusPendente, pnFaixaStatus);
    lbStatusPedido->setObjectName(QStringLiteral("lbStatusPedido"));
    lbStatusPedido->setAlignment(Qt::AlignCenter);
    QFont fs = lbStatusPedido->font();
    fs.setBold(true);
    lbStatusPedido->setFont(fs);
    faixa->addWidget(lbStatusPedido);
    imgModificarStatus = ui::createClickableImage(
        gbStatusPedido, QStringLiteral("imgModificarStatus"), QStringLiteral("view-refresh"),
        QStringLiteral("Modificar status"), [this] { imgModificarStatusClick(); });
    imgModificarStatus->setAccessibleName(QStringLiteral("Modificar status"));
    st->addWidget(pnFaixaStatus, 1);
    st->addWidget(imgModificarStatus);
    gbObservacoes = Caixa(this, "gbObservacoes", QStringLiteral(" Observações "));
    auto* obs = new QVBoxLayout(gbObservacoes);
    mmObservacoes = new QPlainTextEdit(gbObservacoes);
    mmObservacoes->setObjectName(QStringLiteral("mmObservacoes"));
    mmObservacoes->setAccessibleName(QStringLiteral("Observações"));
    mmObservacoes->setTabChangesFocus(true);
    mmObservacoes->setMaximumHeight(70);
    obs->addWidget(mmObservacoes);
    baixo->addWidget(gbStatusPedido, 1);
    baixo->addWidget(gbObservacoes, 2);
    return baixo;
}

// ---- the key legend and the two saves ----
QFrame* TfrmCadastroPedido::criaRodape() {
    // Receives the footer's layout from createFooter through the pointer, so the legend and the
    // two actions can be added only after that call.
    QHBoxLayout* barra = nullptr;
    pnBottom = ui::createFooter(this, &barra);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    // Each key with its action on one line: a narrow window wraps between them, not inside one.
    QStringList teclas{QStringLiteral("F5 - Consultar produtos"),
                       QStringLiteral("F6 - Procurar clientes"),
                       QStringLiteral("F7 - Selecionar pagamento"),
                       QStringLiteral("F8 - Modificar status"),
                       QStringLiteral("F9 - Salvar"),
                       QStringLiteral("F10 - Salvar e imprimir")};
    for (QString& t : teclas)
        t.replace(QLatin1Char(' '), QChar::Nbsp);
    auto* legenda = new QLabel(teclas.join(QStringLiteral("    ")), pnBottom);
    legenda->setObjectName(QStringLiteral("lbLegenda"));
    legenda->setWordWrap(true);
    pnSalvar = ui::createAction(pnBottom, QStringLiteral("Salvar"), QStringLiteral("Salvar"),
                                QStringLiteral("document-save"));
    pnSalvar->setAccessibleName(QStringLiteral("Salvar"));
    // The inner button is kept because both the mouse and the F9 key work through its click;
    // btSalvarImprimir serves F10 in the same way.
    btSalvar = pnSalvar->bt;
    pnSalvarImprimir =
        ui::createAction(pnBottom, QStringLiteral("SalvarImprimir"), QStringLiteral(" Salvar e Imprimir"),
                         QStringLiteral("document-print"));
    pnSalvarImprimir->setAccessibleName(QStringLiteral("Salvar e Imprimir"));
    btSalvarImprimir = pnSalvarImprimir->bt;
    barra->addWidget(legenda, 1);
    barra->addWidget(pnSalvar);
    barra->addWidget(pnSalvarImprimir);
    return pnBottom;
}

// ---- handlers ----
void TfrmCadastroPedido::ligaControles() {
    // The connections use clicked and activated, which Qt sends for the operator's actions and not
    // for setChecked or setCurrentIndex. Code that fills the form can therefore select a type or a
    // district without starting these handlers, and has to refresh the display itself.
    connect(btSalvar, &QPushButton::clicked, this, &TfrmCadastroPedido::btSalvarClick);
    connect(btSalvarImprimir, &QPushButton::clicked, this, &TfrmCadastroPedido::btSalvarImprimirClick);
    connect(rbEntrega, &QRadioButton::clicked, this, &TfrmCadastroPedido::rbEntregaClick);
    connect(rbRetirada, &QRadioButton::clicked, this, &TfrmCadastroPedido::rbRetiradaClick);
    connect(rbMesa, &QRadioButton::clicked, this, &TfrmCadastroPedido::rbMesaClick);
    // cbBairroCloseUp and cbBairroKeyUp: a district chosen by the operator.
    connect(cbBairro, &QComboBox::activated, this, [this](int row) {
        // Moves the table's current row along with the box, as SelecionaBairro does, so that both
        // point at the same district.
        m_district->setCurrentRow(row);
        cbBairroCloseUp();
    });
    ui::swallowKeys(cbMesa); // cbMesaKeyPress
    // edtTelefoneChange: the mobile-phone mask as the number is typed.
    connect(edtTelefone, &QLineEdit::textChanged, this, [this] { Formatar(edtTelefone, TFormato::Celular); });
    // edtClienteKeyPress: Enter moves on to the phone (or the table), then to the address.
    ui::onEnter(edtCliente, [this] {
        // The phone is hidden for a table order, and the table box sits in its place.
        if (edtTelefone->isVisible())
            edtTelefone->setFocus();
        else
            cbMesa->setFocus();
    });
    ui::onEnter(edtTelefone, [this] {
        // Only a delivery shows the address; for a pick-up there is no further box to move to from
        // here.
        if (mmEndereco->isVisible())
            mmEndereco->setFocus();
    });
}

// F5 to F8 call the handlers directly, and each of them returns by itself while a save is running.
// F9 and F10 press the buttons, so a disabled button would also disable its key.
void TfrmCadastroPedido::ligaTeclas() {
    ui::onWindowKey(this, Qt::Key_F5, [this] { imgAddItemClick(); });
    ui::onWindowKey(this, Qt::Key_F6, [this] { imgAddClienteClick(); });
    ui::onWindowKey(this, Qt::Key_F7, [this] { imgAddPagamentoClick(); });
    ui::onWindowKey(this, Qt::Key_F8, [this] { imgModificarStatusClick(); });
    ui::onWindowKey(this, Qt::Key_F9, [this] { btSalvar->click(); });
    ui::onWindowKey(this, Qt::Key_F10, [this] { btSalvarImprimir->click(); });
}

void TfrmCadastroPedido::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Leaves 70 pixels of the window for the rest of the title bar: a width of 900 gives the title
    // at most 830. The lower bound of 0 keeps a very narrow window from asking for a negative
    // width.
    lbTitulo->setMaximumWidth(std::max(0, width() - 70)); // FormResize
}

// ---- opening ----

void TfrmCadastroPedido::PreparaNovo(int clientId, int clientAddressId, int clientPhoneId) {
    // Starts from a blank order, so nothing of an earlier one remains. The steps keep to an order:
    // m_pedido and the controls are filled first, AtualizaValores then reads the controls back,
    // and MarcaComoAberto comes last to record the finished state as unchanged. The payment and
    // district tables must already be loaded.
    m_pedido = Order{};
    // The key the order keeps however often it is saved: a save repeated after a lost answer finds it
    // stored instead of storing it twice.
    m_pedido.key = NewOrderKey();
    // The ids of the default customer as read by AbreNovoPedido; they are 0 when its query gave no
    // row.
    m_pedido.customer.clientId = clientId;
    m_pedido.customer.clientAddressId = clientAddressId;
    m_pedido.customer.clientPhoneId = clientPhoneId;
    // The first payment form of the list is the one proposed. With an empty list the payment stays
    // as Order{} made it.
    if (m_payment->first()) {
        m_pedido.payment.paymentId = m_payment->asInteger(QStringLiteral("id"));
        m_pedido.payment.paymentName = m_payment->asString(QStringLiteral("name"));
    }
    // The status that DepoisDeSalvar compares with to tell whether this editing changed it.
    FStatusPedidoInicial = kStatusPendente;
    FMsgAdicional.clear();
    FNotificar = false;
    FModoEdit = false;
    mmObservacoes->clear();
    edtTelefone->clear();
    mmEndereco->clear();
    edtCliente->setText(kDefaultClientName);
    lbClienteSelecionado->setText(kDefaultClientName);
    // The first district is selected, but its fee counts only once one is chosen.
    SelecionaBairro(m_district->isEmpty() ? -1 : 0);
    // setChecked does not send clicked, so rbEntregaClick does not run: the boxes are shown by the
    // explicit call below, and the fee of the preselected district is not charged.
    rbEntrega->setChecked(true);
    MostraTipoSaida();
    lbTitulo->setText(QStringLiteral("Novo Pedido"));
    MostraStatus(kStatusPendente);
    MostraCarrinho();
    MostraTotaisCarrinho();
    MostraPagamento();
    AtualizaValores();
    MarcaComoAberto();
}

// Fills the form from the panel's row and from the cart lines already loaded into m_cart. The
// district is settled first because OrderFromStored needs its id and name; the controls come next,
// and the recorded state last, as for a new order.
void TfrmCadastroPedido::PreparaEdicao(const PanelOrder& row) {
    // The district whose name begins with the stored one; when none does, the current one stays.
    const int bairro = DistrictRowFor(*m_district, row.impBairro);
    if (bairro >= 0)
        m_district->setCurrentRow(bairro);
    const int districtRow = m_district->currentRow();
    SelecionaBairro(districtRow);
    // With no current district, which is the case for an empty list, the order gets id 0 and an
    // empty name.
    const int districtId = districtRow >= 0 ? m_district->asInteger(QStringLiteral("id")) : 0;
    const QString districtName = districtRow >= 0 ? m_district->asString(QStringLiteral("name")) : QString();
    m_pedido = OrderFromStored(row, *m_cart, districtId, districtName);
    FModoEdit = true;
    FMsgAdicional.clear();
    FNotificar = false;
    FStatusPedidoInicial = row.status;
    mmObservacoes->setPlainText(row.impObs);
    edtCliente->setText(row.impCliente);
    {
        // Keeps textChanged from starting the mask during setText; Formatar is called after the
        // block instead, when signals are on again.
        const QSignalBlocker semMascara(edtTelefone);
        edtTelefone->setText(row.impTelefone);
    }
    Formatar(edtTelefone, TFormato::Celular);
    mmEndereco->setPlainText(row.impEndereco);
    lbClienteSelecionado->setText(row.clientName);
    // Selecting the type by setChecked sends no clicked. Otherwise rbEntregaClick would replace
    // the stored fee with the tax in the district table.
    switch (m_pedido.deliveryType) {
    case DeliveryType::Delivery:
        rbEntrega->setChecked(true);
        break;
    case DeliveryType::PickUp:
        rbRetirada->setChecked(true);
        break;
    case DeliveryType::Table:
        rbMesa->setChecked(true);
        cbMesa->setCurrentIndex(TableIndexOf(row.impNumMesa));
        break;
    }
    MostraTipoSaida(); // the stored fee stays: it is the order's, not the district's of today
    lbDescPagamento->setText(row.paymentName);
    MostraStatus(row.status);
    lbTitulo->setText(QStringLiteral("Pedido Nº ") + QString::number(row.id));
    MostraCarrinho();
    MostraTotaisCarrinho();
    MostraPagamento();
    AtualizaValores();
    // Only changes made from here on count as changes to the cart; AdicionaItem and
    // imgRemoveItemClick set the flag again. It is cleared before MarcaComoAberto so that the
    // recorded copy holds the cleared flag too.
    m_pedido.cartModified = false;
    MarcaComoAberto();
}

// Records the order as TemAlteracoes will later see it. Both collect the controls first, so text
// that changes form on the way, such as the masked phone reduced to digits, is compared like with
// like and an untouched form does not count as changed.
void TfrmCadastroPedido::MarcaComoAberto() {
    ColetaControles();
    m_aberto = m_pedido;
    m_msgAberta = FMsgAdicional;
}

// Collecting the controls writes to m_pedido, so this is more than a query. The message for the
// customer is compared separately because it is kept in the form and not in the order.
bool TfrmCadastroPedido::TemAlteracoes() {
    ColetaControles();
    return OrderChanged(m_aberto, m_pedido) || FMsgAdicional != m_msgAberta;
}

// Qt brings Escape and close() on a visible dialog here, so the title bar, Image1Click and
// DepoisDeSalvar all pass through these checks. Returning without the base call keeps the form
// open.
void TfrmCadastroPedido::reject() {
    // A save under way closes the form itself when it ends.
    if (m_salvando)
        return;
    // The question is skipped after a successful save, since m_aberto still holds the order as it
    // was opened and would differ. No is the default answer, so a hasty Enter does not discard the
    // order.
    if (!m_salvo && TemAlteracoes() &&
        !Pergunta(this, QStringLiteral("Deseja sair sem salvar o pedido?"), /*simPorPadrao=*/false))
        return;
    QDialog::reject();
}

// ---- showing the order ----

void TfrmCadastroPedido::SelecionaBairro(int row) {
    // Selects a district without telling the box's listeners, and leaves the fee alone: callers
    // decide whether it changes. Row -1 empties the box but does not move the table's current row,
    // so the box's index is the one to trust for what is chosen.
    const QSignalBlocker semEvento(cbBairro);
    if (row >= 0)
        m_district->setCurrentRow(row);
    cbBairro->setCurrentIndex(row);
}

// Rebuilds the whole table from m_pedido.lines in the same order, so grid row n is
// m_pedido.lines[n]. imgRemoveItemClick cancels by that index; sorting or skipping lines here
// would make it cancel the wrong one.
void TfrmCadastroPedido::MostraCarrinho() {
    const int atual = cdsCarrinho->currentRow();
    cdsCarrinho->clear();
    for (const OrderLine& l : m_pedido.lines) {
        const int r = cdsCarrinho->appendRow();
        cdsCarrinho->setValue(r, QStringLiteral("id"), l.id);
        cdsCarrinho->setValue(r, QStringLiteral("item"), l.item);
        cdsCarrinho->setValue(r, QStringLiteral("product_id"), l.productId);
        cdsCarrinho->setValue(r, QStringLiteral("product_name"), l.shownName());
        // The order keeps whole thousandths and cents, and the division is for display only: 1500
        // thousandths become 1.5 and 1250 cents become 12.5. Nothing is read back from these
        // values.
        cdsCarrinho->setValue(r, QStringLiteral("qtd"), double(l.quantity.thousandths()) / 1000.0);
        cdsCarrinho->setValue(r, QStringLiteral("vlr_unit"), double(l.unitPrice.cents()) / 100.0);
        cdsCarrinho->setValue(r, QStringLiteral("total"), double(l.total.cents()) / 100.0);
    }
    // Clearing the table loses the selection, so the former row is selected again if it still
    // exists.
    if (atual >= 0 && atual < cdsCarrinho->recordCount())
        cdsCarrinho->setCurrentRow(atual);
}

void TfrmCadastroPedido::MostraTotaisCarrinho() {
    lbQtdProdutos->setText(QString::number(m_pedido.liveLineCount()));
    lbSubTotal->setText(MoneyLabel(m_pedido.subtotal()));
}

// Shows only what the payment itself holds. The total, the fee and the change depend on the
// delivery type as well and are written by AtualizaValores, so callers run that afterwards.
void TfrmCadastroPedido::MostraPagamento() {
    lbDesconto->setText(MoneyLabel(m_pedido.payment.discount));
    lbAcrescimo->setText(MoneyLabel(m_pedido.payment.surcharge));
    lbDescPagamento->setText(m_pedido.payment.paymentName);
    lbValorPago->setText(MoneyLabel(m_pedido.payment.paid));
}

// Writes the status to the label and to the order together. The label has to be right because
// ColetaControles copies it back into the order; setting m_pedido.status alone would be undone at
// the next collection.
void TfrmCadastroPedido::MostraStatus(const QString& status) {
    lbStatusPedido->setText(status);
    m_pedido.status = status;
    // A status without colours of its own leaves the band as the previous status painted it.
    if (const auto cores = statusBandColors(status)) {
        pnFaixaStatus->setStyleSheet(QStringLiteral("#pnFaixaStatus { background: %1; } QLabel { color: %2; }")
                                         .arg(cores->faixa.name(), cores->texto.name()));
    }
}

// Copies the controls into m_pedido and leaves the lines, the payment and the fee untouched.
// Hidden boxes are collected too, so a pick-up still carries the address and district that were
// entered. Code that passes the order on or compares it calls this first.
void TfrmCadastroPedido::ColetaControles() {
    m_pedido.deliveryType = rbEntrega->isChecked()    ? DeliveryType::Delivery
                            : rbRetirada->isChecked() ? DeliveryType::PickUp
                                                      : DeliveryType::Table;
    m_pedido.nameOnOrder = edtCliente->text();
    m_pedido.phoneDigits = PhoneDigitsOf(edtTelefone->text());
    m_pedido.address = mmEndereco->toPlainText();
    m_pedido.notes = mmObservacoes->toPlainText();
    m_pedido.table = cbMesa->currentIndex() >= 0 ? cbMesa->currentText() : QString();
    const int bairro = cbBairro->currentIndex();
    // An index of -1, or one past the end of the table, means no district and gives id 0 with an
    // empty name.
    if (bairro >= 0 && bairro < m_district->recordCount()) {
        m_pedido.districtId = m_district->asInteger(bairro, QStringLiteral("id"));
        m_pedido.districtName = m_district->asString(bairro, QStringLiteral("name"));
    } else {
        m_pedido.districtId = 0;
        m_pedido.districtName.clear();
    }
    m_pedido.status = lbStatusPedido->text();
}

// The order of the steps matters: the controls give the delivery type, the type decides whether a
// fee remains, and only then are the change and the total worked out and shown. Called after the
// total, the zeroing of the fee would leave an old figure on the screen.
void TfrmCadastroPedido::AtualizaValores() {
    ColetaControles();
    if (m_pedido.deliveryType != DeliveryType::Delivery)
        m_pedido.deliveryFee = Money();
    m_pedido.updateChange();
    lbValorTotal->setText(MoneyLabel(m_pedido.total()));
    lbTaxaEntrega->setText(MoneyLabel(m_pedido.deliveryFee));
    lbTroco->setText(MoneyLabel(m_pedido.payment.change));
}

// ---- delivery type and district ----

void TfrmCadastroPedido::MostraTipoSaida() {
    // A delivery shows phone, address and district; a pick-up only the phone; a table order only
    // the table box, with the caption changed to match. Only visibility changes: what was typed
    // stays in the hidden boxes and reappears when the operator switches back.
    const bool entrega = rbEntrega->isChecked();
    const bool mesa = rbMesa->isChecked();
    cbMesa->setVisible(mesa);
    edtTelefone->setVisible(!mesa);
    lbTelefone->setText(mesa ? QStringLiteral("Identificação") : QStringLiteral("Telefone"));
    // The caption now stands for another box, so its buddy moves too; a screen reader would
    // otherwise announce it for the hidden one.
    lbTelefone->setBuddy(mesa ? static_cast<QWidget*>(cbMesa) : edtTelefone);
    for (QWidget* w : std::initializer_list<QWidget*>{lbEndereco, mmEndereco, lbBairro, cbBairro})
        w->setVisible(entrega);
}

// Takes the fee from the district again, because choosing pick-up or table has set it to zero.
// Without a district, or with one whose id is not positive, the fee is left as it is.
void TfrmCadastroPedido::rbEntregaClick() {
    MostraTipoSaida();
    const int bairro = cbBairro->currentIndex();
    if (bairro >= 0 && m_district->asInteger(bairro, QStringLiteral("id")) > 0) {
        m_pedido.deliveryFee = Money::fromDouble(m_district->asFloat(bairro, QStringLiteral("tax")));
        AtualizaValores();
    }
}

// The fee is removed from the order itself, not just from the screen, which is why rbEntregaClick
// has to fetch it anew.
void TfrmCadastroPedido::rbRetiradaClick() {
    MostraTipoSaida();
    m_pedido.deliveryFee = Money();
    AtualizaValores();
}

void TfrmCadastroPedido::rbMesaClick() {
    MostraTipoSaida();
    m_pedido.deliveryFee = Money();
    AtualizaValores();
}

// Charges the chosen district's tax: 7.5 in the table becomes a fee of 7.50. A row without a
// positive id is not a district to charge for and leaves the fee unchanged.
void TfrmCadastroPedido::cbBairroCloseUp() {
    const int bairro = cbBairro->currentIndex();
    if (bairro < 0 || m_district->asInteger(bairro, QStringLiteral("id")) <= 0)
        return;
    m_pedido.deliveryFee = Money::fromDouble(m_district->asFloat(bairro, QStringLiteral("tax")));
    AtualizaValores();
}

// ---- cart ----

void TfrmCadastroPedido::imgAddItemClick() {
    // Nothing may be added during a save: the worker holds a copy of the order, and Grava puts
    // that copy back into m_pedido when it ends, so a line added meanwhile would be lost. The
    // other editing handlers return early for the same reason.
    if (m_salvando)
        return;
    const bool bloqueia = m_sessao.ajustes.blockNegativeStock;
    AbreListaProdutos(
        m_queries, this, bloqueia,
        [this](const ProdutoEscolhido& p, Quantity q) { return ConfereEstoque(p, q); },
        [this](const ProdutoEscolhido& p, Quantity q) { AdicionaItem(p, q); });
}

// Passes the order as it stands along with the product's stock, so the check can take into account
// what the cart already holds. It changes nothing; the line is added by AdicionaItem.
std::optional<QString> TfrmCadastroPedido::ConfereEstoque(const ProdutoEscolhido& produto, Quantity quantidade) const {
    const bool bloqueia = m_sessao.ajustes.blockNegativeStock;
    return CheckStock(m_pedido, produto.id, produto.stock, quantidade, bloqueia);
}

// MostraCarrinho puts the selection back on the former row, so last() has to come after it to move
// to the end of the list. cartModified is set only for a stored order; a new one does not need the
// mark.
void TfrmCadastroPedido::AdicionaItem(const ProdutoEscolhido& produto, Quantity quantidade) {
    m_pedido.addLine(produto.id, produto.name, quantidade, produto.value);
    if (FModoEdit)
        m_pedido.cartModified = true;
    MostraCarrinho();
    cdsCarrinho->last();
    MostraTotaisCarrinho();
    AtualizaValores();
}

void TfrmCadastroPedido::imgRemoveItemClick() {
    const int row = cdsCarrinho->currentRow();
    // Stops when no row is selected, when the row has no matching order line, or when the line is
    // cancelled already. The range test has to stand before the access to lines[row], which does
    // not check its index.
    if (m_salvando || row < 0 || row >= int(m_pedido.lines.size()) || m_pedido.lines[size_t(row)].cancelled)
        return;
    if (!Pergunta(this, QStringLiteral("Deseja mesmo cancelar este item?")))
        return;
    if (!m_pedido.cancelLine(size_t(row))) {
        ShowMessage(this, QStringLiteral("Ocorreu um erro"));
        return;
    }
    if (FModoEdit)
        m_pedido.cartModified = true;
    MostraCarrinho();
    MostraTotaisCarrinho();
    AtualizaValores();
}

// ---- customer ----

void TfrmCadastroPedido::imgAddClienteClick() { // AddCliente
    if (m_salvando)
        return;
    AbreConsultaCliente(
        m_queries, this, [this](const ChosenClient& c) { TakeClient(c); }, cadastraCliente);
}

// Puts the chosen customer into the order and the controls. The district is looked up by id: with
// ids 4, 7 and 9 in the list, a customer of district 7 gets row 1 and that row's tax as fee. If
// the id is not found, the box is emptied, the fee is zero and AtualizaValores leaves the order
// with district id 0.
void TfrmCadastroPedido::TakeClient(const ChosenClient& c) {
    // The address's district; "S/B" (no district) takes the first district of the list.
    int bairro = c.districtName == QLatin1String("S/B") ? 0 : -1;
    // The test on bairro ends the loop at the first match and skips it altogether for "S/B".
    for (int r = 0; bairro < 0 && r < m_district->recordCount(); ++r) {
        if (m_district->asInteger(r, QStringLiteral("id")) == c.districtId)
            bairro = r;
    }
    // Row 0 was assumed for "S/B" without looking at the list; with an empty list it does not
    // exist and becomes -1.
    if (bairro >= m_district->recordCount())
        bairro = -1;
    // For "S/B" this is the id of the first listed district instead of the one in the customer's
    // record.
    const int districtId = bairro >= 0 ? m_district->asInteger(bairro, QStringLiteral("id")) : c.districtId;
    ::TakeClient(m_pedido, c, districtId);
    edtCliente->setText(c.nome);
    // setText sends textChanged, so the phone mask is applied without a call here.
    edtTelefone->setText(c.telefone);
    mmEndereco->setPlainText(c.endereco);
    SelecionaBairro(bairro);
    mmObservacoes->setPlainText(c.obs);
    lbClienteSelecionado->setText(c.nome);
    pnInfoCliente->setVisible(true);
    // Set for any delivery type; AtualizaValores then drops it again if the order is not a
    // delivery.
    m_pedido.deliveryFee = bairro >= 0 ? Money::fromDouble(m_district->asFloat(bairro, QStringLiteral("tax"))) : Money();
    AtualizaValores();
}

// ---- payment and status ----

void TfrmCadastroPedido::imgAddPagamentoClick() {
    // There is nothing to pay while the subtotal is zero, as with an empty cart, so the payment
    // window does not open and no message is shown.
    if (m_salvando || m_pedido.subtotal() <= Money())
        return;
    // The payment window receives m_pedido, so the latest state of the controls has to be in it
    // first.
    ColetaControles();
    AbreConsultaPagamento(m_queries, this, m_pedido, *m_payment,
                          [this](const PagamentoConfirmado& p) { AplicaPagamento(p); });
}

void TfrmCadastroPedido::AplicaPagamento(const PagamentoConfirmado& p) {
    ColetaControles();
    OrderPayment& pg = m_pedido.payment;
    // The discount and surcharge are stored before total() is asked for, so the change is worked
    // out from the new total: 50.00 paid on 42.50 leaves 7.50.
    pg.discount = p.discount;
    pg.surcharge = p.surcharge;
    pg.paymentId = p.paymentId;
    pg.paymentName = p.paymentName;
    pg.paid = p.paid;
    pg.change = p.paid - m_pedido.total();
    MostraPagamento();
    AtualizaValores();
}

void TfrmCadastroPedido::imgModificarStatusClick() {
    if (m_salvando)
        return;
    auto* dialogo = new TfrmModificaStatus(lbStatusPedido->text(), this);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    // The answer is taken when the dialog finishes, not after a blocking call. Reading the dialog
    // here works in spite of WA_DeleteOnClose because Qt defers that deletion to the event loop.
    // Without confirmation the status, the message and the notice flag all stay as they were.
    // Nothing is sent here; DepoisDeSalvar does that once the order is stored.
    connect(dialogo, &QDialog::finished, this, [this, dialogo] {
        if (!dialogo->FConfirmado)
            return;
        FMsgAdicional = dialogo->mensagemAdicional();
        FNotificar = dialogo->notificar();
        MostraStatus(dialogo->statusEscolhido());
    });
    BackgroundQueries::MostraTela(dialogo);
}

void TfrmCadastroPedido::Image1Click() {
    close();
}

// ---- saving ----

void TfrmCadastroPedido::btSalvarClick() {
    Salva(false);
}

void TfrmCadastroPedido::btSalvarImprimirClick() {
    Salva(true);
}

// Trims, collects, checks and then asks about the customer, stopping at the first refusal. The
// wish to print is kept in a member because the later steps run from callbacks, after this method
// has returned.
void TfrmCadastroPedido::Salva(bool imprimir) {
    if (m_salvando)
        return;
    FImprimir = imprimir;
    // Called for their effect on the boxes, ahead of AtualizaValores, so that the order collected
    // and checked below has the trimmed text.
    ui::trimmedText(edtCliente);
    ui::trimmedText(mmEndereco);
    ui::trimmedText(mmObservacoes);
    AtualizaValores();
    // A refusal shows its message and puts the keyboard in the box concerned; with Field::None the
    // message stands alone. No result means the order may be saved.
    if (const auto recusa = CheckOrderForSave(m_pedido)) {
        ShowMessage(this, recusa->message);
        switch (recusa->field) {
        case SaveRefusal::Field::Name:
            edtCliente->setFocus();
            break;
        case SaveRefusal::Field::Table:
            cbMesa->setFocus();
            break;
        case SaveRefusal::Field::Address:
            mmEndereco->setFocus();
            break;
        case SaveRefusal::Field::District:
            cbBairro->setFocus();
            break;
        case SaveRefusal::Field::None:
            break;
        }
        return;
    }
    const ClientDifferences diferencas = ClientDifferencesOf(m_pedido);
    if (!ShouldAskClient(m_pedido, diferencas)) {
        // Clears answers left in the order by an earlier attempt that did not get stored; they
        // must not be applied when there is no longer a question to ask.
        m_pedido.customerChanges = CustomerChanges{};
        ContinuaSalvando();
        return;
    }
    // The answers say what the save does with the customer's record; closing the question without
    // confirming stops the save.
    PerguntaModificacaoCliente(this, diferencas, [this](const ClientAnswers& r) {
        m_pedido.customerChanges = ClientChangesFrom(r);
        ContinuaSalvando();
    });
}

void TfrmCadastroPedido::ContinuaSalvando() {
    if (!FImprimir) {
        Grava();
        return;
    }
    // An order that is printed moves on from pending to preparation. This happens before Grava, so
    // the new status is saved with the order; any other status is left alone.
    if (lbStatusPedido->text() == kStatusPendente)
        MostraStatus(kStatusEmPreparo);
    auto* copias = new TfrmPerguntaQtdPrint(this);
    copias->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes however the dialog is closed, so the save goes ahead in each case. A count of
    // 0 saves the order without printing it.
    connect(copias, &QDialog::finished, this, [this, copias] {
        FQtdImpressao = copias->FQtdImpressao();
        Grava();
    });
    BackgroundQueries::MostraTela(copias);
}

void TfrmCadastroPedido::Grava() {
    ColetaControles();
    OrderSaveContext contexto;
    // The session's values and the time are copied on this side before the worker starts, so the
    // worker does not have to read the form or the session.
    contexto.merchantId = m_sessao.FMerchantID;
    contexto.operatorName = m_sessao.operador.name;
    contexto.timestamp = TimestampText(QDateTime::currentDateTime());
    contexto.countStock = m_sessao.ajustes.countStock;
    // The worker stores a copy: the form's order changes only once the save was committed.
    auto pedido = std::make_shared<Order>(m_pedido);
    // Shared by the worker, which fills it, and the hand-back, which reads it. The worker's own
    // reply is None, so the id and the notices travel this way.
    auto salvo = std::make_shared<SavedOrder>();
    // Set before the query starts, and cleared first thing in the hand-back: every way out of it
    // has to leave the form usable, and reject would otherwise refuse to close it.
    m_salvando = true;
    m_queries.query(this)
        .work([pedido, salvo, contexto](QueryWorker& w) {
            *salvo = SaveOrder(w.tables().gateway(), *pedido, contexto);
            return SqlReply::None();
        })
        .handBack([this, pedido, salvo](const WorkOutcome& saida, QDialog*) {
            m_salvando = false;
            // The form keeps what was typed, with its key, for another try: nothing was stored (the
            // shop took something of this order off its lists meanwhile, and the message says what
            // to change; or the save failed), or (when the outcome is unknown) saving again finds
            // what was.
            if (saida.isRefused() || saida.isUnknown()) {
                ShowMessage(this, saida.message());
                return;
            }
            if (saida.isError()) {
                ShowMessage(this, QStringLiteral("Não foi possível salvar o pedido; nada foi gravado. "
                                                 "Confira a conexão e tente de novo.\n\n") +
                                      saida.message());
                return;
            }
            // Takes over the copy as SaveOrder left it, before DepoisDeSalvar reads the status,
            // the phone and the name from m_pedido.
            m_pedido = *pedido;
            // Already stored under its key (its earlier save went through), or its bill already
            // received: the operator is told before the form goes on as after any save.
            if (!salvo->notices.isEmpty())
                ShowMessage(this, salvo->notices.join(QStringLiteral("\n\n")));
            DepoisDeSalvar(salvo->id);
        })
        .start();
}

// Finishes a committed save: sends the notice, tells the listeners, closes the form and prints
// last.
void TfrmCadastroPedido::DepoisDeSalvar(int orderId) {
    // The status notice, when asked for and the status changed to one that has a notice.
    const QString status = m_pedido.status;
    // The status has to differ from the one the form was opened with: an order opened as
    // kStatusPendente and saved as kStatusEmPreparo can give a notice, while opening it again and
    // saving the same status gives none. FNotificar is false until the status dialog is confirmed.
    if (m_messenger && FNotificar && status != kStatusPendente && status != kStatusCanceladoPeloCliente &&
        status != FStatusPedidoInicial) {
        StatusNoticeFields mudanca;
        mudanca.orderId = orderId;
        mudanca.status = status;
        mudanca.phone = m_pedido.phoneDigits;
        mudanca.customerName = m_pedido.nameOnOrder;
        mudanca.operatorMessage = FMsgAdicional;
        mudanca.operatorName = m_sessao.operador.name;
        // The rules may still decide against a notice, for instance by the settings or the
        // connection state passed in; then nothing is sent and the save is unaffected.
        if (auto aviso = StatusChangeNotice(mudanca, m_sessao.avisos, FNotificar, m_sessao.FWhatsappConectado))
            m_messenger->Send(aviso->chatId, aviso->text);
    }
    // Read before the form closes. Printing gets the caller as its window, since this form is
    // deleted after closing and could not serve as parent.
    QWidget* chamador = parentWidget();
    const int copias = FImprimir ? FQtdImpressao : 0;
    emit pedidoSalvo(orderId);
    // Has to be set before close(), or reject would ask whether to leave without saving.
    m_salvo = true;
    close();
    if (copias > 0)
        ImprimePedidoSalvo(m_queries, chamador, orderId, copias);
}

// ---- opening from the panel ----

namespace {

// Tells the caller that no form is open after a failed opening. A form that was not shown does not
// send finished, so the connection made in CriaFormulario would not report it.
void Fecha(const LigacaoFormulario& l) {
    if (l.aoFechar)
        l.aoFechar();
}

// Creates the form hidden and connects the caller's callbacks. The callbacks are copied into the
// connections because l is only a reference, while the form lives on after the call. The form
// deletes itself once closed.
TfrmCadastroPedido* CriaFormulario(const LigacaoFormulario& l) {
    auto* form = new TfrmCadastroPedido(*l.queries, l.messenger, l.caller);
    form->cadastraCliente = l.cadastraCliente;
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QDialog::finished, form, [aoFechar = l.aoFechar] {
        if (aoFechar)
            aoFechar();
    });
    // An empty function must not be connected: calling it when pedidoSalvo is sent would throw.
    if (l.aoSalvar)
        QObject::connect(form, &TfrmCadastroPedido::pedidoSalvo, form, l.aoSalvar);
    return form;
}

// aoAbrir runs while the form is filled but not yet visible, so it can still adjust it. The
// maximised state is added to the present flags instead of replacing them.
void Mostra(const LigacaoFormulario& l, TfrmCadastroPedido* form) {
    if (l.aoAbrir)
        l.aoAbrir(*form);
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    BackgroundQueries::MostraTela(form);
}

} // namespace

// The form is created before the query because the worker loads straight into its tables. It stays
// hidden until the hand-back has prepared it, so the operator does not see it half filled.
void AbreNovoPedido(const LigacaoFormulario& l) {
    TfrmCadastroPedido* form = CriaFormulario(l);
    MemTable* payment = &form->mt_payment();
    MemTable* district = &form->mt_district();
    struct Ids {
        int client = 0, address = 0, phone = 0;
    };
    // Carries the default customer's ids from the worker to the hand-back; they stay 0 when no row
    // is found.
    auto ids = std::make_shared<Ids>();
    l.queries->query(l.caller)
        .work([payment, district, ids](QueryWorker& w) {
            // A failure to load the lists ends the work here, and the hand-back receives that
            // reply and reports it.
            if (SqlReply listas = CarregaPagamentosEBairros(w, *payment, *district); listas.isError())
                return listas;
            const SqlReply cliente = w.InjectSQL(DefaultClientSql(w.merchantId()));
            if (cliente.hasRows()) {
                const JsonRows rows = cliente.rows();
                // rows[0] may be read only when there is a row.
                if (rows.count() > 0) {
                    ids->client = JsonInt(rows[0], "client_id");
                    ids->address = JsonInt(rows[0], "client_address_id");
                    ids->phone = JsonInt(rows[0], "client_phone_id");
                }
            }
            return cliente;
        })
        .handBack([l, ids, f = QPointer<TfrmCadastroPedido>(form)](const SqlReply& r, QDialog*) {
            // The form may have been destroyed during the query, for example together with its
            // parent; the QPointer is then null, and deleting null does nothing. The message and
            // Fecha go to the caller in either case.
            if (!r.hasRows() || !f) {
                delete f.data(); // released unshown
                ShowMessage(l.caller, QStringLiteral("Erro inesperado!"));
                Fecha(l);
                return;
            }
            f->PreparaNovo(ids->client, ids->address, ids->phone);
            Mostra(l, f);
        })
        .start();
}

// Works like AbreNovoPedido, but loads the order's cart lines instead of the default customer. The
// row is captured by value for the hand-back, because the reference need not be valid any more
// when the query ends.
void AbrePedidoExistente(const LigacaoFormulario& l, const PanelOrder& row) {
    TfrmCadastroPedido* form = CriaFormulario(l);
    MemTable* payment = &form->mt_payment();
    MemTable* district = &form->mt_district();
    MemTable* cart = &form->mt_cart();
    const int orderId = row.id;
    l.queries->query(l.caller)
        .work([payment, district, cart, orderId](QueryWorker& w) {
            if (SqlReply listas = CarregaPagamentosEBairros(w, *payment, *district); listas.isError())
                return listas;
            const SqlReply linhas = w.InjectSQL(OrderCartSql(orderId));
            // The lines have to be in the form's cart table before the hand-back, where
            // PreparaEdicao builds the order from them.
            w.Load(*cart, linhas);
            return linhas;
        })
        .handBack([l, row, f = QPointer<TfrmCadastroPedido>(form)](const SqlReply& r, QDialog*) {
            if (!r.hasRows() || !f) {
                // An order without cart lines cannot be opened.
                delete f.data();
                ShowMessage(l.caller, QStringLiteral("Ocorreu um erro"));
                Fecha(l);
                return;
            }
            f->PreparaEdicao(row);
            Mostra(l, f);
        })
        .start();
}

// Connects the panel's two requests to the functions that open the form. Each connection keeps its
// own copy of l, so the settings outlast this call, but queries and messenger are held as pointers
// and have to live as long as the panel. With the panel as context, the connections end with it.
void LigaFormularioPedido(TfrmPedidos& painel, BackgroundQueries& queries, Messenger* messenger,
                          CadastroClienteNovo cadastraCliente,
                          std::function<void(TfrmCadastroPedido&)> aoAbrir) {
    TfrmPedidos* p = &painel;
    LigacaoFormulario l;
    l.queries = &queries;
    l.messenger = messenger;
    l.cadastraCliente = std::move(cadastraCliente);
    l.caller = p;
    l.aoFechar = [p] { p->FormularioPedidoFechado(); };
    l.aoSalvar = [p](int orderId) { p->MostraPedidoSalvo(orderId); };
    l.aoAbrir = std::move(aoAbrir);
    QObject::connect(p, &TfrmPedidos::novoPedidoSolicitado, p, [l] { AbreNovoPedido(l); });
    QObject::connect(p, &TfrmPedidos::verPedidoSolicitado, p, [l, p](int orderId) {
        // The panel's row of this order as it is now, at the click.
        const MemTable& orders = p->mt_order();
        // Searches by id, since a row number could have changed with a refresh of the panel. If
        // the order is no longer listed, the panel is told that the form is closed, because no
        // form will open to report it.
        for (int r = 0; r < orders.recordCount(); ++r) {
            if (orders.asInteger(r, QStringLiteral("id")) == orderId) {
                AbrePedidoExistente(l, PanelOrderAt(orders, r));
                return;
            }
        }
        p->FormularioPedidoFechado();
    });
}
