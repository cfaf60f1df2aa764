/*
 * Builds and runs the shop's settings window, with tabs for the bot's texts, shop details,
 * operators and their rights, general and Pix options, and opening hours. A tab's handler fills
 * its controls from the session and the bot or through a background query, and mostraTab makes it
 * the visible one. Saving a tab checks the form, writes and reads back on a worker, and then hands
 * the stored rows to the session, the bot or the tables before reporting success. Worker steps
 * receive copies and shared holders; the widgets are updated in handBack.
 */
#include "backoffice/uGeral.h"

#include "data/MemTable.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "shell/uPermissaoAcesso.h"
#include "ui/Accessibility.h"
#include "ui/ActionPanel.h"
#include "ui/Grid.h"
#include "ui/Icons.h"
#include "ui/Keys.h"
#include "ui/PasswordField.h"
#include "ui/WindowFrame.h"
#include "ui/uMensagem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// For saves that did not come back with their rows. Failed loads use kErroConexao and a failed
// deletion kErroNaConexao.
const QString kErroConexaoSalvar = QStringLiteral("Ocorreu um erro de conexão!");

// The tab pictures: full for the tab shown, empty for the others.
QPixmap imgBt(bool full) {
    // The circle spans 3 to 19 in both directions and its 2-pixel pen straddles that edge, so the
    // ink runs from 2 to 20 and leaves 2 clear pixels on each side of the 22.
    QPixmap pix(22, 22);
    // A new QPixmap starts with undefined contents, so it has to be cleared before anything is
    // drawn.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(full ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
    p.drawEllipse(QRectF(3, 3, 16, 16));
    return pix;
}

// The right images: on (a ticked box) or off.
QPixmap imgCheck(bool on) {
    return themedPixmap(on ? QStringLiteral("object-select") : QStringLiteral("window-close"), 20,
                        on ? QColor(0, 128, 0) : QColor(0xa0, 0x2a, 0x2a));
}

QPlainTextEdit* memo(const char* name, QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    // Tab moves to the next field instead of entering a tab character, so the keyboard can leave
    // the memo and no tabs get into the bot's texts.
    m->setTabChangesFocus(true);
    m->setMinimumHeight(110);
    return m;
}

QLineEdit* edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A write and the reload that follows it; a write the data server refused is the outcome (never
// reported as saved), otherwise the reload's reply is.
SqlReply GravaERecarrega(QueryWorker& w, const QString& escrita, const QString& releitura) {
    const SqlReply e = w.InjectSQL(escrita);
    if (e.isError())
        return e;
    return w.InjectSQL(releitura);
}

// A memo of the bot's texts: its lines joined with the bot's line-break code.
QString textoMemo(const QPlainTextEdit* m) {
    // Counterpart of BotTextToMemo, which fills these memos. A memo filled through one must be
    // read through the other, or its line breaks would not be stored as the bot's codes.
    return MemoTextToBot(m->toPlainText());
}

// Ties one label to one right: image becomes the label's object name, and column is the right's
// name as OperatorRights() lists it.
struct DireitoDef {
    const char* image;
    const char* column;
};
// The right images of each group, with their columns.
struct GrupoDireitos {
    const char* grupo;
    // Runs parallel to direitos: rotulos[i] is the caption of direitos[i]. criaOperadores counts
    // by direitos and indexes this without a check, so it must not be the shorter one.
    std::vector<const char*> rotulos;
    std::vector<DireitoDef> direitos;
};
// The order here sets only the layout of the rights on screen. Their index in imgDireitos comes
// from OperatorRights(), so groups can be moved freely, but a right added to one place must be
// added to the other: the loops over imgDireitos expect a label in every slot.
const std::vector<GrupoDireitos>& GruposDireitos() {
    // Shared by the first five groups, so their rights must be listed in this same order: view,
    // insert, update, delete.
    static const std::vector<const char*> crud = {"Visualizar", "Cadastrar", "Alterar", "Excluir"};
    static const std::vector<GrupoDireitos> g = {
        {"Clientes",
         crud,
         {{"imgOpClienteVis", "client_view"},
          {"imgOpClienteCad", "client_insert"},
          {"imgOpClienteAlt", "client_update"},
          {"imgOpClienteExc", "client_delete"}}},
        {"Bairros",
         crud,
         {{"imgOpBairroVis", "district_view"},
          {"imgOpBairroCad", "district_insert"},
          {"imgOpBairroAlt", "district_update"},
          {"imgOpBairroExc", "district_delete"}}},
        {"Categorias",
         crud,
         {{"imgOpCatgVis", "category_view"},
          {"imgOpCatgCad", "category_insert"},
          {"imgOpCatgAlt", "category_update"},
          {"imgOpCatgExc", "category_delete"}}},
        {"Produtos",
         crud,
         {{"imgOpProdVis", "product_view"},
          {"imgOpProdCad", "product_insert"},
          {"imgOpProdAlt", "product_update"},
          {"imgOpProdExc", "product_delete"}}},
        {"Pagamentos",
         crud,
         {{"imgOpPagVis", "payment_view"},
          {"imgOpPagCad", "payment_insert"},
          {"imgOpPagAlt", "payment_update"},
          {"imgOpPagExc", "payment_delete"}}},
        {"Contas",
         {"Visualizar", "Receber", "Detalhes", "Imprimir"},
         {{"imgOpContaVis", "bill_view"},
          {"imgOpContaRec", "bill_receive"},
          {"imgOpContaDet", "bill_detail"},
          {"imgOpContaImp", "bill_print"}}},
        {"Relatórios",
         {"Vendas", "Mais vendidos", "Faturamento"},
         {{"imgOpRepVenda", "report_sale"},
          {"imgOpRepMaisVend", "report_best_seller"},
          {"imgOpRepFat", "report_revenues"}}},
    };
    return g;
}

// Linear search that gives the right's position, or -1 for an unknown column. imgDireito tests for
// -1, but criaOperadores uses the result directly as an array index, so each column in
// GruposDireitos must exist in OperatorRights().
int IndiceDireito(const QString& column) {
    const auto& d = OperatorRights();
    for (int i = 0; i < kRightCount; ++i)
        if (d[size_t(i)] == column)
            return i;
    return -1;
}

} // namespace

// Creates the empty tables first, then the tab bar, then the panels. The grid in criaOperadores is
// bound to m_operadores, so that table must exist by then. The queries object is held by reference
// and must outlive the window.
TfrmGeral::TfrmGeral(BackgroundQueries& queries, GeralContexto contexto, QWidget* parent)
    : QDialog(parent),
      m_queries(queries),
      m_ctx(std::move(contexto)),
      m_operadores(NovaTabela(QStringLiteral("mt_operator"))),
      m_bairros(NovaTabela(QStringLiteral("mt_district"))),
      m_merchant(NovaTabela(QStringLiteral("mt_merchant"))) {
    setObjectName(QStringLiteral("frmGeral"));
    setWindowTitle(QStringLiteral("Geral"));
    resize(980, 700);

    QFrame* pnTopo = nullptr;
    QVBoxLayout* raiz = ui::createWindowFrame(this, QStringLiteral("Geral"), QStringLiteral("Image1"),
                                              &pnTopo, &lbTitulo, &Image1);

    // The four tab buttons: picture, caption and a hidden button; one handler each.
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("pnTabs"));
    auto* lb = new QHBoxLayout(barra);
    lb->setContentsMargins(14, 10, 14, 4);
    auto tab = [&](const char* nome, const QString& caption) {
        auto* p = ui::createAction(barra, QString::fromLatin1(nome), caption, QStringLiteral("go-next"));
        // Replaces the icon createAction was given with the empty circle; imagensTabs later fills
        // the one of the tab shown.
        p->img->setPixmap(imgBt(false));
        lb->addWidget(p);
        return p;
    };
    pnBtWp = tab("BtWp", QStringLiteral("Whatsapp"));
    pnBtInfo = tab("BtInfo", QStringLiteral("Informações"));
    pnBtOperator = tab("BtOperator", QStringLiteral("Operadores"));
    pnBtCfg = tab("BtCfg", QStringLiteral("Configurações"));
    pnBtHorarios = tab("BtHorarios", QStringLiteral("Horários"));
    lb->addStretch(1);
    raiz->addWidget(barra);
    connect(pnBtWp->bt, &QPushButton::clicked, this, &TfrmGeral::btBtWpClick);
    connect(pnBtInfo->bt, &QPushButton::clicked, this, &TfrmGeral::btBtInfoClick);
    connect(pnBtOperator->bt, &QPushButton::clicked, this, &TfrmGeral::btBtOperatorClick);
    connect(pnBtCfg->bt, &QPushButton::clicked, this, &TfrmGeral::btBtCfgClick);
    connect(pnBtHorarios->bt, &QPushButton::clicked, this, &TfrmGeral::btBtHorariosClick);

    auto* corpo = new QWidget(this);
    auto* lc = new QVBoxLayout(corpo);
    lc->setContentsMargins(14, 6, 14, 14);
    pnWhatsapp = criaWhatsapp();
    pnInformacoes = criaInformacoes();
    pnOperadores = criaOperadores();
    pnConfiguracoes = criaConfiguracoes();
    pnHorarios = criaHorarios();
    // Each tab is named by its button's caption (the panel takes the focus when shown).
    pnWhatsapp->setAccessibleName(QStringLiteral("Whatsapp"));
    pnInformacoes->setAccessibleName(QStringLiteral("Informações"));
    pnOperadores->setAccessibleName(QStringLiteral("Operadores"));
    pnConfiguracoes->setAccessibleName(QStringLiteral("Configurações"));
    pnHorarios->setAccessibleName(QStringLiteral("Horários"));
    // The panels share one layout with equal stretch, and mostraTab shows one at a time, so that
    // one gets the whole area.
    for (QWidget* w : {pnWhatsapp, pnInformacoes, pnOperadores, pnConfiguracoes, pnHorarios}) {
        w->setParent(corpo);
        lc->addWidget(w, 1);
    }
    lc->addStretch(0);
    raiz->addWidget(corpo, 1);
    // Must come last: it hides the panels and sets the images of the rights, which the calls above
    // create.
    FormCreate();
}

TfrmGeral::~TfrmGeral() = default;

// Leaves the window with just its tab buttons, since no panel is visible until a tab is clicked.
// Turning the rights on also gives each label its first Tag value, picture and accessible
// description.
void TfrmGeral::FormCreate() {
    for (QWidget* w : {pnWhatsapp, pnInformacoes, pnOperadores, pnConfiguracoes, pnHorarios})
        w->hide();
    pnOperador->hide();
    // Every right on until an operator is shown.
    for (QLabel* img : imgDireitos)
        setDireito(img, true);
}

void TfrmGeral::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

// The zero timer fires once control is back in the event loop, by which time the child panels have
// handled their own enabled change. Calling imagensTabs directly would let them draw over the
// circles. The window is the timer's context, so nothing runs if it has been destroyed meanwhile.
void TfrmGeral::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The action panels redraw their own picture when the screen is enabled again (after each
    // background query); the tab pictures are put back after them.
    if (event->type() == QEvent::EnabledChange)
        QTimer::singleShot(0, this, [this] { imagensTabs(); });
}

void TfrmGeral::FormResize() {
    // The "Informações" save button sits centred (its row's layout keeps it so).
}

// ---------------------------------------------------------------------------------------------
// Building the tabs

QWidget* TfrmGeral::criaWhatsapp() {
    auto* pn = new QWidget(this);
    pn->setObjectName(QStringLiteral("pnWhatsapp"));
    auto* l = new QVBoxLayout(pn);
    l->setContentsMargins(0, 0, 0, 0);
    sbWpMsg = new QScrollArea(pn);
    sbWpMsg->setObjectName(QStringLiteral("sbWpMsg"));
    sbWpMsg->setAccessibleName(QStringLiteral("Mensagens do bot"));
    // Lets the inner widget follow the width of the view, so the memos stretch with the window and
    // only the height scrolls.
    sbWpMsg->setWidgetResizable(true);
    sbWpMsg->verticalScrollBar()->setSingleStep(20);
    auto* dentro = new QWidget(sbWpMsg);
    auto* ld = new QVBoxLayout(dentro);
    mmWpBemVindo = memo("mmWpBemVindo", dentro);
    mmWpPreparo = memo("mmWpPreparo", dentro);
    mmWpPronto = memo("mmWpPronto", dentro);
    mmWpSaiuEntrega = memo("mmWpSaiuEntrega", dentro);
    mmWpEntregue = memo("mmWpEntregue", dentro);
    mmWpCancelado = memo("mmWpCancelado", dentro);
    ld->addWidget(ui::labelledField(QStringLiteral("Mensagem boas vindas"), mmWpBemVindo, dentro));
    ld->addWidget(ui::labelledField(QStringLiteral("Status em preparo"), mmWpPreparo, dentro));
    ld->addWidget(ui::labelledField(QStringLiteral("Status pronto"), mmWpPronto, dentro));
    ld->addWidget(ui::labelledField(QStringLiteral("Status saiu para entrega"), mmWpSaiuEntrega, dentro));
    ld->addWidget(ui::labelledField(QStringLiteral("Status entregue"), mmWpEntregue, dentro));
    ld->addWidget(ui::labelledField(QStringLiteral("Status cancelado"), mmWpCancelado, dentro));
    // Comes after the inner layout is in place, as QScrollArea needs, and makes the scroll area
    // the owner of the inner widget.
    sbWpMsg->setWidget(dentro);
    l->addWidget(sbWpMsg, 1);

    auto* botoes = new QHBoxLayout;
    pnWpConectar = ui::createAction(pn, QStringLiteral("WpConectar"), QStringLiteral("Conectar"),
                                    QStringLiteral("phone"));
    pnWpTestar = ui::createAction(pn, QStringLiteral("WpTestar"), QStringLiteral("Testar robô"),
                                  QStringLiteral("chat-message-new"));
    pnWpSalvar = ui::createAction(pn, QStringLiteral("WpSalvar"), QStringLiteral("Salvar"),
                                  QStringLiteral("document-save"));
    botoes->addWidget(pnWpConectar);
    botoes->addWidget(pnWpTestar);
    botoes->addStretch(1);
    botoes->addWidget(pnWpSalvar);
    l->addLayout(botoes);
    connect(pnWpConectar->bt, &QPushButton::clicked, this, &TfrmGeral::btWpConectarClick);
    connect(pnWpTestar->bt, &QPushButton::clicked, this, &TfrmGeral::btWpTestarClick);
    connect(pnWpSalvar->bt, &QPushButton::clicked, this, &TfrmGeral::btWpSalvarClick);
    return pn;
}

QWidget* TfrmGeral::criaInformacoes() {
    auto* pn = new QWidget(this);
    pn->setObjectName(QStringLiteral("pnInformacoes"));
    // A bare QWidget takes no focus from Tab or a click. This lets the panel itself hold the focus
    // that btBtInfoClick gives it after loading.
    pn->setFocusPolicy(Qt::StrongFocus);
    auto* l = new QVBoxLayout(pn);
    l->setContentsMargins(0, 0, 0, 0);
    edtNomeEstb = edit("edtNomeEstb", pn);
    edtEnderecoEstb = edit("edtEnderecoEstb", pn);
    cbBairro = new QComboBox(pn);
    cbBairro->setObjectName(QStringLiteral("cbBairro"));
    ui::findAsYouType(cbBairro);
    edtTelefone1 = edit("edtTelefone1", pn);
    edtTelefone2 = edit("edtTelefone2", pn);
    edtMsgCupom = edit("edtMsgCupom", pn);
    edtHorarioFunc = edit("edtHorarioFunc", pn);
    auto* grade = new QGridLayout;
    grade->addWidget(ui::labelledField(QStringLiteral("Nome do estabelecimento"), edtNomeEstb, pn), 0, 0, 1,
                     2);
    grade->addWidget(ui::labelledField(QStringLiteral("Endereço"), edtEnderecoEstb, pn), 1, 0);
    grade->addWidget(ui::labelledField(QStringLiteral("Bairro"), cbBairro, pn), 1, 1);
    grade->addWidget(ui::labelledField(QStringLiteral("Telefone 1"), edtTelefone1, pn), 2, 0);
    grade->addWidget(ui::labelledField(QStringLiteral("Telefone 2"), edtTelefone2, pn), 2, 1);
    grade->addWidget(ui::labelledField(QStringLiteral("Mensagem no cupom"), edtMsgCupom, pn), 3, 0, 1, 2);
    grade->addWidget(ui::labelledField(QStringLiteral("Horário de Funcionamento"), edtHorarioFunc, pn), 4, 0,
                     1, 2);
    l->addLayout(grade);
    l->addStretch(1);
    pnInfoSalvar = ui::createAction(pn, QStringLiteral("InfoSalvar"), QStringLiteral("Salvar"),
                                    QStringLiteral("document-save"));
    auto* linha = new QHBoxLayout;
    linha->addStretch(1);
    linha->addWidget(pnInfoSalvar);
    linha->addStretch(1);
    l->addLayout(linha);
    connect(pnInfoSalvar->bt, &QPushButton::clicked, this, &TfrmGeral::btInfoSalvarClick);
    // The fields are listed in reading order. The last step clicks the button rather than calling
    // the handler, and click() does nothing on a disabled button, so it cannot start a save that
    // the button itself would refuse.
    ui::enterAdvances(
        {edtNomeEstb, edtEnderecoEstb, cbBairro, edtTelefone1, edtTelefone2, edtMsgCupom, edtHorarioFunc},
        [this] { pnInfoSalvar->bt->click(); });
    return pn;
}

QWidget* TfrmGeral::criaOperadores() {
    auto* pn = new QWidget(this);
    pn->setObjectName(QStringLiteral("pnOperadores"));
    // The list and the form stand side by side with stretch 2 and 3. While pnOperador is hidden
    // the list has the full width.
    auto* l = new QHBoxLayout(pn);
    l->setContentsMargins(0, 0, 0, 0);

    // The list with its actions.
    auto* lista = new QWidget(pn);
    auto* ll = new QVBoxLayout(lista);
    ll->setContentsMargins(0, 0, 0, 0);
    grdContas = new QTableView(lista);
    grdContas->setObjectName(QStringLiteral("grdContas"));
    grdContas->setAccessibleName(QStringLiteral("Operadores"));
    // The first text of each pair is the field read from m_operadores and the second is the
    // heading, so the first must match a column of the operator list query.
    auto* model = new ui::GridColumns(*m_operadores,
                                      {{QStringLiteral("name"), QStringLiteral("Nome")},
                                       {QStringLiteral("user"), QStringLiteral("Usuário")},
                                       {QStringLiteral("level"), QStringLiteral("Nível")}},
                                      {}, grdContas);
    ui::setUpGrid(grdContas, model, *m_operadores);
    grdContas->setColumnWidth(0, 200);
    grdContas->setColumnWidth(1, 130);
    ll->addWidget(grdContas, 1);
    auto* acoes = new QHBoxLayout;
    pnOpNovo =
        ui::createAction(lista, QStringLiteral("OpNovo"), QStringLiteral("Novo"), QStringLiteral("list-add"));
    pnOpAlterar = ui::createAction(lista, QStringLiteral("OpAlterar"), QStringLiteral("Alterar"),
                                   QStringLiteral("document-edit"));
    pnOpExcluir = ui::createAction(lista, QStringLiteral("OpExcluir"), QStringLiteral("Excluir"),
                                   QStringLiteral("edit-delete"));
    acoes->addWidget(pnOpNovo);
    acoes->addWidget(pnOpAlterar);
    acoes->addWidget(pnOpExcluir);
    ll->addLayout(acoes);
    l->addWidget(lista, 2);
    connect(pnOpNovo->bt, &QPushButton::clicked, this, &TfrmGeral::btOpNovoClick);
    connect(pnOpAlterar->bt, &QPushButton::clicked, this, &TfrmGeral::btOpAlterarClick);
    connect(pnOpExcluir->bt, &QPushButton::clicked, this, &TfrmGeral::btOpExcluirClick);

    // The operator form.
    pnOperador = new QFrame(pn);
    pnOperador->setObjectName(QStringLiteral("pnOperador"));
    pnOperador->setFrameShape(QFrame::StyledPanel);
    auto* lf = new QVBoxLayout(pnOperador);
    auto* titulo = new QHBoxLayout;
    Label6 = new QLabel(QStringLiteral("Adicionar novo operador"), pnOperador);
    Label6->setObjectName(QStringLiteral("Label6"));
    QFont f = Label6->font();
    f.setBold(true);
    Label6->setFont(f);
    lbOpNome = new QLabel(pnOperador);
    lbOpNome->setObjectName(QStringLiteral("lbOpNome"));
    titulo->addWidget(Label6);
    titulo->addWidget(lbOpNome, 1);
    lf->addLayout(titulo);
    edtOpNome = edit("edtOpNome", pnOperador);
    edtOpUsuario = edit("edtOpUsuario", pnOperador);
    edtOpSenha = edit("edtOpSenha", pnOperador);
    maskPassword(edtOpSenha);
    cbOpNivel = new QComboBox(pnOperador);
    cbOpNivel->setObjectName(QStringLiteral("cbOpNivel"));
    ui::findAsYouType(cbOpNivel);
    // The order matters: btOpNovoClick takes index 0 as administrator, and btOpAlterarClick maps
    // the other level to index 1. The texts matter too, since formOperador saves the chosen text
    // itself as the level.
    cbOpNivel->addItems({kNivelAdministrador, kOperatorLevel});
    auto* campos = new QGridLayout;
    campos->addWidget(ui::labelledField(QStringLiteral("Nome"), edtOpNome, pnOperador), 0, 0);
    campos->addWidget(ui::labelledField(QStringLiteral("Usuário"), edtOpUsuario, pnOperador), 0, 1);
    // Built by hand so that Label44 stays within reach: its text switches between "Senha" for a
    // new operator and "Definir nova senha" for an existing one. The accessible name stays "Senha"
    // in both cases.
    auto* senha = new QWidget(pnOperador);
    auto* ls = new QVBoxLayout(senha);
    ls->setContentsMargins(0, 0, 0, 0);
    ls->setSpacing(2);
    Label44 = new QLabel(QStringLiteral("Senha"), senha);
    Label44->setObjectName(QStringLiteral("Label44"));
    Label44->setBuddy(edtOpSenha);
    edtOpSenha->setParent(senha);
    ls->addWidget(Label44);
    ls->addWidget(edtOpSenha);
    edtOpSenha->setAccessibleName(QStringLiteral("Senha"));
    campos->addWidget(senha, 1, 0);
    campos->addWidget(ui::labelledField(QStringLiteral("Nível"), cbOpNivel, pnOperador), 1, 1);
    lf->addLayout(campos);
    ui::enterAdvances({edtOpNome, edtOpUsuario, edtOpSenha, cbOpNivel});

    // The rights: one group per row, one image per right.
    auto* direitos = new QGridLayout;
    int linha = 0;
    for (const GrupoDireitos& g : GruposDireitos()) {
        auto* grupo = new QLabel(QString::fromUtf8(g.grupo), pnOperador);
        grupo->setFont(f);
        direitos->addWidget(grupo, linha, 0);
        for (size_t i = 0; i < g.direitos.size(); ++i) {
            const DireitoDef& d = g.direitos[i];
            auto* cel = new QWidget(pnOperador);
            auto* lcel = new QHBoxLayout(cel);
            lcel->setContentsMargins(0, 0, 0, 0);
            const int idx = IndiceDireito(QString::fromLatin1(d.column));
            // Created with an empty click handler because the real one needs the img pointer,
            // which exists only after this call. The handler is attached with onClick just below.
            auto* img =
                ui::createClickableImage(cel, QString::fromLatin1(d.image), QStringLiteral("object-select"),
                                         QString::fromUtf8(g.rotulos[i]), [] {});
            img->setProperty("column", QString::fromLatin1(d.column));
            ui::onClick(img, [this, img] {
                // Flips the right: Tag 1 becomes off, and 0 becomes on. The same expression serves
                // the mouse and the accessible check box, so both go through setDireito.
                setDireito(img, img->property("Tag").toInt() == 0);
            }); // imgOpClienteVisClick
            // For screen readers a check box named by its group and right ("Clientes: Visualizar").
            ui::makeAccessibleCheckBox(
                img, QString::fromUtf8(g.grupo) + QStringLiteral(": ") + QString::fromUtf8(g.rotulos[i]),
                [img] { return img->property("Tag").toInt() == 1; },
                [this, img] { setDireito(img, img->property("Tag").toInt() == 0); });
            // Stored by the position in OperatorRights(), not by the place on screen. That lets
            // btOpAlterarClick and formOperador walk the rights with one plain index.
            imgDireitos[size_t(idx)] = img;
            lcel->addWidget(img);
            lcel->addWidget(new QLabel(QString::fromUtf8(g.rotulos[i]), cel), 1);
            // Column 0 holds the group name, so right i goes to column i + 1. For example
            // "report_revenues", i = 2 in the seventh group, lands in row 6, column 3.
            direitos->addWidget(cel, linha, int(i) + 1);
        }
        ++linha;
    }
    lf->addLayout(direitos);
    lf->addStretch(1);
    auto* botoes = new QHBoxLayout;
    pnOperatorVoltar = ui::createAction(pnOperador, QStringLiteral("OperatorVoltar"),
                                        QStringLiteral("Voltar"), QStringLiteral("go-previous"));
    pnOperatorSalvar = ui::createAction(pnOperador, QStringLiteral("OperatorSalvar"),
                                        QStringLiteral("Salvar"), QStringLiteral("document-save"));
    // Not the screen's own "Voltar" (which closes it): this one leaves the operator form.
    pnOperatorVoltar->setAccessibleName(QStringLiteral("Voltar à lista de operadores"));
    pnOperatorSalvar->setAccessibleName(QStringLiteral("Salvar operador"));
    botoes->addStretch(1);
    botoes->addWidget(pnOperatorVoltar);
    botoes->addWidget(pnOperatorSalvar);
    lf->addLayout(botoes);
    connect(pnOperatorSalvar->bt, &QPushButton::clicked, this, &TfrmGeral::btOperatorSalvarClick);
    connect(pnOperatorVoltar->bt, &QPushButton::clicked, this, &TfrmGeral::btOperatorVoltarClick);
    l->addWidget(pnOperador, 3);
    return pn;
}

QWidget* TfrmGeral::criaConfiguracoes() {
    auto* pn = new QWidget(this);
    pn->setObjectName(QStringLiteral("pnConfiguracoes"));
    pn->setFocusPolicy(Qt::StrongFocus);
    auto* l = new QVBoxLayout(pn);
    l->setContentsMargins(0, 0, 0, 0);
    // A check box with its caption label beside it; a click on the caption flips the box.
    auto caixa = [](QWidget* parent, const char* name, const char* label, const QString& caption,
                    QLabel** captionOut = nullptr) {
        auto* linha = new QWidget(parent);
        auto* ll = new QHBoxLayout(linha);
        ll->setContentsMargins(0, 0, 0, 0);
        auto* cb = new QCheckBox(linha);
        cb->setObjectName(QString::fromLatin1(name));
        cb->setAccessibleName(caption);
        auto* lb = new QLabel(caption, linha);
        lb->setObjectName(QString::fromLatin1(label));
        lb->setCursor(Qt::PointingHandCursor);
        // click() also emits clicked, which setChecked would not do. A click on the caption "Usar
        // estoque" therefore runs cbUsaEstoqueClick just as the box does.
        ui::onClick(lb, [cb] { cb->click(); });
        ll->addWidget(cb);
        ll->addWidget(lb, 1);
        // Asked for only with "Permitir venda com estoque negativo", whose caption has to be
        // hidden and shown along with its box.
        if (captionOut)
            *captionOut = lb;
        return std::pair{linha, cb};
    };
    auto* impressao = new QGroupBox(QStringLiteral("Impressão e estoque"), pn);
    auto* li = new QVBoxLayout(impressao);
    auto [l1, c1] = caixa(impressao, "cbPreVisPrint", "Label45", QStringLiteral("Pré-visualizar impressão"));
    auto [l2, c2] = caixa(impressao, "cbUsaEstoque", "Label46", QStringLiteral("Usar estoque"));
    auto [l3, c3] = caixa(impressao, "cbPermiteEstoqueNeg", "Label47",
                          QStringLiteral("Permitir venda com estoque negativo"), &lbPermiteEstoqueNeg);
    cbPreVisPrint = c1;
    cbUsaEstoque = c2;
    cbPermiteEstoqueNeg = c3;
    li->addWidget(l1);
    li->addWidget(l2);
    li->addWidget(l3);
    auto* bot = new QGroupBox(QStringLiteral("Bot"), pn);
    auto* lbot = new QVBoxLayout(bot);
    auto [l4, c4] = caixa(bot, "cbLigaBot", "Label49", QStringLiteral("Ativo"));
    auto [l5, c5] = caixa(bot, "cbBotListarID", "Label50", QStringLiteral("Buscar por ID"));
    cbLigaBot = c4;
    cbBotListarID = c5;
    lbot->addWidget(l4);
    lbot->addWidget(l5);
    l->addWidget(impressao);
    l->addWidget(bot);
    l->addWidget(criaGrupoPix(pn));
    l->addStretch(1);
    // Bound to clicked, which fires for the user but not for setChecked. Code that sets this box
    // must therefore call cbUsaEstoqueClick itself, as btBtCfgClick does.
    connect(cbUsaEstoque, &QCheckBox::clicked, this, &TfrmGeral::cbUsaEstoqueClick);
    pnConfigSalvar = ui::createAction(pn, QStringLiteral("ConfigSalvar"), QStringLiteral("Salvar"),
                                      QStringLiteral("document-save"));
    auto* linha = new QHBoxLayout;
    linha->addStretch(1);
    linha->addWidget(pnConfigSalvar);
    l->addLayout(linha);
    connect(pnConfigSalvar->bt, &QPushButton::clicked, this, &TfrmGeral::btConfigSalvarClick);
    return pn;
}

QWidget* TfrmGeral::criaGrupoPix(QWidget* parent) {
    auto* grupo = new QGroupBox(QStringLiteral("Pix"), parent);
    grupo->setObjectName(QStringLiteral("gbPix"));
    auto* g = new QGridLayout(grupo);
    cbPixTipo = new QComboBox(grupo);
    cbPixTipo->setObjectName(QStringLiteral("cbPixTipo"));
    ui::findAsYouType(cbPixTipo);
    cbPixTipo->setAccessibleName(QStringLiteral("Tipo da chave"));
    // Each item carries its kind as data, so reading and filling do not depend on the order of the
    // list. The first place is the exception: preenchePix falls back to index 0, which has to stay
    // "Sem Pix".
    const std::pair<PixKeyKind, QString> tipos[] = {
        {PixKeyKind::None, QStringLiteral("Sem Pix")},    {PixKeyKind::Cpf, QStringLiteral("CPF")},
        {PixKeyKind::Cnpj, QStringLiteral("CNPJ")},       {PixKeyKind::Phone, QStringLiteral("Celular")},
        {PixKeyKind::Email, QStringLiteral("E-mail")},    {PixKeyKind::Random, QStringLiteral("Chave aleatória")},
    };
    for (const auto& [kind, nome] : tipos)
        cbPixTipo->addItem(nome, int(kind));
    auto campo = [grupo](const char* name, const QString& rotulo) {
        QLineEdit* e = edit(name, grupo);
        e->setAccessibleName(rotulo);
        return e;
    };
    edtPixChave = campo("edtPixChave", QStringLiteral("Chave Pix"));
    edtPixNome = campo("edtPixNome", QStringLiteral("Nome do recebedor"));
    // The limit comes from the constant, so the hint follows it. It is only a hint: no maximum
    // length is set on the field, and the form goes through CheckPix when saving.
    edtPixNome->setPlaceholderText(QStringLiteral("Até %1 letras, como o banco mostra a quem paga").arg(kPixNameMax));
    edtPixCidade = campo("edtPixCidade", QStringLiteral("Cidade"));
    edtPixCidade->setPlaceholderText(QStringLiteral("Até %1 letras").arg(kPixCityMax));
    mmPixMensagem = memo("mmPixMensagem", grupo);
    mmPixMensagem->setAccessibleName(QStringLiteral("Mensagem após o código Pix"));
    // memo() has set a minimum height of 110, which would override the maximum of 72 below, so the
    // minimum is lowered too.
    mmPixMensagem->setMinimumHeight(56);
    mmPixMensagem->setMaximumHeight(72);
    mmPixMensagem->setPlaceholderText(
        QStringLiteral("Opcional. Ex.: Seu pedido começa a ser preparado assim que o Pix for confirmado. "
                       "[total] e [numero_pedido] são trocados pelo valor e pelo número do pedido."));
    g->addWidget(ui::labelledField(QStringLiteral("Tipo da chave"), cbPixTipo, grupo), 0, 0);
    g->addWidget(ui::labelledField(QStringLiteral("Chave Pix"), edtPixChave, grupo), 0, 1);
    g->addWidget(ui::labelledField(QStringLiteral("Nome do recebedor"), edtPixNome, grupo), 1, 0);
    g->addWidget(ui::labelledField(QStringLiteral("Cidade"), edtPixCidade, grupo), 1, 1);
    g->addWidget(
        ui::labelledField(QStringLiteral("Mensagem do robô após o código Pix"), mmPixMensagem, grupo), 2, 0,
        1, 2);
    auto* dica = new QLabel(QStringLiteral("O robô envia o Pix copia e cola e o cupom e a tela de pagamento mostram o "
                                           "QR code quando a forma de pagamento está marcada como Pix "
                                           "(Cadastros, Pagamentos)."),
                            grupo);
    dica->setWordWrap(true);
    g->addWidget(dica, 3, 0, 1, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 2);
    connect(cbPixTipo, &QComboBox::currentIndexChanged, this, &TfrmGeral::pixTipoMudou);
    // The first addItem already moved the combo to index 0, before the signal was connected, so
    // the first hint has to be set by hand. edtPixChave must exist by now.
    pixTipoMudou();
    return grupo;
}

// Changes only the example shown in the empty key field; a key already typed stays. A kind without
// an entry in the table gives an empty hint, because QHash::value returns a default string.
void TfrmGeral::pixTipoMudou() {
    const auto kind = PixKeyKind(cbPixTipo->currentData().toInt());
    static const QHash<int, QString> exemplos = {
        {int(PixKeyKind::None), QStringLiteral("Escolha o tipo da chave para receber com Pix")},
        {int(PixKeyKind::Cpf), QStringLiteral("000.000.000-00")},
        {int(PixKeyKind::Cnpj), QStringLiteral("00.000.000/0000-00")},
        {int(PixKeyKind::Phone), QStringLiteral("(11) 98765-4321")},
        {int(PixKeyKind::Email), QStringLiteral("nome@exemplo.com.br")},
        {int(PixKeyKind::Random), QStringLiteral("123e4567-e89b-12d3-a456-426614174000")},
    };
    edtPixChave->setPlaceholderText(exemplos.value(int(kind)));
}

void TfrmGeral::preenchePix(const PixForm& pix) {
    // findData gives -1 for a kind that is not in the list; max turns that into 0, so "Sem Pix" is
    // shown instead of an empty choice.
    cbPixTipo->setCurrentIndex(std::max(0, cbPixTipo->findData(int(pix.recebedor.kind))));
    edtPixChave->setText(pix.recebedor.key);
    edtPixNome->setText(pix.recebedor.name);
    edtPixCidade->setText(pix.recebedor.city);
    mmPixMensagem->setPlainText(BotTextToMemo(pix.mensagem)); // a bot text: its codes as lines
}

// Returns the fields as typed. btConfigSalvarClick passes the result through CheckPix and saves
// the form that call fills in, not this one.
PixForm TfrmGeral::formPix() const {
    PixForm p;
    p.recebedor.kind = PixKeyKind(cbPixTipo->currentData().toInt());
    p.recebedor.key = edtPixChave->text();
    p.recebedor.name = edtPixNome->text();
    p.recebedor.city = edtPixCidade->text();
    p.mensagem = textoMemo(mmPixMensagem);
    return p;
}

// The one place where the visible tab changes. Panel and button must belong together: the panel
// decides what is shown, the button which circle is filled.
void TfrmGeral::mostraTab(QWidget* tab, ActionPanel* botao) {
    for (QWidget* w : {pnWhatsapp, pnInformacoes, pnOperadores, pnConfiguracoes, pnHorarios})
        w->setVisible(w == tab);
    // Both are remembered for later: btBtOperatorClick compares m_tabAtual to avoid reloading a
    // tab already open, and imagensTabs needs m_botaoAtual when it redraws after a query.
    m_tabAtual = tab;
    m_botaoAtual = botao;
    imagensTabs();
}

// Works out all the pictures again from m_botaoAtual, so it can be called at any time and any
// number of times.
void TfrmGeral::imagensTabs() {
    for (ActionPanel* b : {pnBtWp, pnBtInfo, pnBtOperator, pnBtCfg, pnBtHorarios})
        b->img->setPixmap(imgBt(b == m_botaoAtual));
}

// ---------------------------------------------------------------------------------------------
// "Whatsapp"

void TfrmGeral::btBtWpClick() {
    // No query is needed: the greeting comes from the bot and the status texts from the session,
    // both refreshed by each successful save. Clicking the tab again puts the stored texts back
    // over edits that were not saved.
    const StatusNotices& t = m_ctx.sessao.avisos;
    mmWpBemVindo->setPlainText(BotTextToMemo(m_ctx.robo.texts().greeting));
    mmWpPreparo->setPlainText(BotTextToMemo(t.emPreparo));
    mmWpPronto->setPlainText(BotTextToMemo(t.pronto));
    mmWpSaiuEntrega->setPlainText(BotTextToMemo(t.saiuParaEntrega));
    mmWpEntregue->setPlainText(BotTextToMemo(t.entregue));
    mmWpCancelado->setPlainText(BotTextToMemo(t.cancelado));
    mostraTab(pnWhatsapp, pnBtWp);
}

// The action is supplied by whoever opens the window and may be left unset, in which case the
// click does nothing. The same holds for btWpTestarClick.
void TfrmGeral::btWpConectarClick() {
    if (m_ctx.conectar)
        m_ctx.conectar();
}

void TfrmGeral::btWpTestarClick() {
    if (m_ctx.testarRobo)
        m_ctx.testarRobo(this);
}

// A refused text stops here with its message, before the button is disabled or anything is sent.
// After a failed save the memos keep what was typed, so the user can try again.
void TfrmGeral::btWpSalvarClick() {
    // Filled by position, so the memos must follow the field order of WhatsappTexts. A swap would
    // compile and store a text under another status.
    const WhatsappTexts textos{textoMemo(mmWpBemVindo),    textoMemo(mmWpPreparo),  textoMemo(mmWpPronto),
                               textoMemo(mmWpSaiuEntrega), textoMemo(mmWpEntregue), textoMemo(mmWpCancelado)};
    if (const auto erro = CheckWhatsappTexts(textos)) {
        ShowMessage(this, *erro);
        return;
    }
    // Blocks a second save while this one runs; handBack enables it again before it looks at the
    // result, so a failure does not leave it disabled.
    pnWpSalvar->setEnabled(false);
    // Carries the parsed row from the worker step to handBack. A reply without rows leaves it at
    // its defaults, and handBack then returns before reading it.
    auto lidos = std::make_shared<StatusNotices>();
    m_queries.query(this)
        .work([textos, lidos](QueryWorker& w) {
            const SqlReply r = GravaERecarrega(w, WhatsappTextsUpdateSql(textos, w.merchantId()),
                                               WhatsappTextsSql(w.merchantId()));
            if (r.hasRows())
                *lidos = StatusNoticesFromRow(r.rows()[0]);
            return r;
        })
        .handBack([this, lidos](const SqlReply& r, QDialog*) {
            pnWpSalvar->setEnabled(true);
            if (!r.hasRows()) {
                ShowMessage(this, kErroConexaoSalvar);
                return;
            }
            // The session and the bot get the texts as the data server stored them.
            m_ctx.sessao.avisos = *lidos;
            // Only the texts are set, because that is the one row this save read back.
            StoredShopRows linhas;
            linhas.texts = r;
            m_ctx.robo.stored(linhas);
            ShowMessage(this, QStringLiteral("Dados salvos com sucesso!"));
        })
        .start();
}

// ---------------------------------------------------------------------------------------------
// "Informações"

void TfrmGeral::btBtInfoClick() {
    // The tab appears before the query runs, so the former contents are visible until handBack
    // fills the form. The operators tab does the opposite and waits for its reply.
    mostraTab(pnInformacoes, pnBtInfo);
    MemTable* bairros = m_bairros.get();
    MemTable* merchant = m_merchant.get();
    m_queries.query(this)
        .work([bairros, merchant](QueryWorker& w) {
            // The districts are needed first, since preencheInfo finds the shop's district among
            // them. If they fail, the shop is not read and the error goes straight to handBack.
            const SqlReply b = w.InjectSQL(ShopDistrictsSql(w.merchantId()));
            if (b.isError())
                return b;
            w.Load(*bairros, b);
            const SqlReply m = w.InjectSQL(ShopDetailsSql(w.merchantId()));
            w.Load(*merchant, m);
            return m;
        })
        .handBack([this](const SqlReply& r, QDialog*) {
            // Only an error is refused here. An empty reply goes on to preencheInfo, which copes
            // with a missing shop row.
            if (r.isError()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            preencheInfo(true);
            pnInformacoes->setFocus();
        })
        .start();
}

void TfrmGeral::preencheInfo(bool comHorario) {
    // The list is rebuilt in table order and each item keeps its row number as data. The combo
    // index and the row of m_bairros are thus the same number, which is why the result of
    // DistrictRowOf can be used as an index below.
    cbBairro->clear();
    for (int r = 0; r < m_bairros->recordCount(); ++r)
        cbBairro->addItem(m_bairros->asString(r, QStringLiteral("name")), r);
    // Without a shop row only the district choice is reset; the text fields keep what they held.
    if (m_merchant->isEmpty()) {
        cbBairro->setCurrentIndex(-1);
        return;
    }
    edtNomeEstb->setText(m_merchant->asString(0, QStringLiteral("name")));
    edtEnderecoEstb->setText(m_merchant->asString(0, QStringLiteral("street")));
    // A stored name that matches no district shows none: the operator picks one before saving.
    cbBairro->setCurrentIndex(DistrictRowOf(*m_bairros, m_merchant->asString(0, QStringLiteral("district"))));
    edtTelefone1->setText(m_merchant->asString(0, QStringLiteral("phone1")));
    edtTelefone2->setText(m_merchant->asString(0, QStringLiteral("phone2")));
    edtMsgCupom->setText(m_merchant->asString(0, QStringLiteral("msg_cupom")));
    // True when the tab is opened and false after a save, when the opening hours field is left as
    // the user typed it.
    if (comHorario)
        edtHorarioFunc->setText(m_merchant->asString(0, QStringLiteral("opening_hours")));
}

void TfrmGeral::btInfoSalvarClick() {
    ShopDetails d;
    d.name = edtNomeEstb->text();
    d.street = edtEnderecoEstb->text();
    // The index is tested first because currentData() without a choice is an invalid QVariant
    // whose toInt() is 0, and 0 would mean the first district. With nothing chosen linha is -1 and
    // the district name stays empty.
    const int linha = cbBairro->currentIndex() >= 0 ? cbBairro->currentData().toInt() : -1;
    if (linha >= 0 && linha < m_bairros->recordCount())
        d.district = m_bairros->asString(linha, QStringLiteral("name"));
    d.phone1 = edtTelefone1->text();
    d.phone2 = edtTelefone2->text();
    d.msg_cupom = edtMsgCupom->text();
    d.opening_hours = edtHorarioFunc->text();
    if (const auto erro = CheckShopDetails(d, *m_bairros, linha)) {
        ShowMessage(this, *erro);
        // The refusal is only a text, so the field to focus is worked out from the same values in
        // screen order. What is neither name, street nor district falls to the coupon message.
        if (d.name.isEmpty())
            edtNomeEstb->setFocus();
        else if (d.street.isEmpty())
            edtEnderecoEstb->setFocus();
        else if (d.district.isEmpty() || linha < 0)
            cbBairro->setFocus();
        else
            edtMsgCupom->setFocus();
        return;
    }
    // AtualizarInfo takes no argument and saves what is stored here, so this must be set before
    // the call, and only with details that have passed the check.
    m_infoPendente = d;
    AtualizarInfo();
}

// Writes m_infoPendente and reads the shop's row back. It copies the details first, so the worker
// uses its own values even if the member changes while the query runs.
void TfrmGeral::AtualizarInfo() {
    const ShopDetails d = m_infoPendente;
    pnInfoSalvar->setEnabled(false);
    MemTable* merchant = m_merchant.get();
    m_queries.query(this)
        .work([d, merchant](QueryWorker& w) {
            const SqlReply r =
                GravaERecarrega(w, ShopDetailsUpdateSql(d, w.merchantId()), ShopDetailsSql(w.merchantId()));
            // Both the window's table and the worker's mt_merchant are replaced, and only when the
            // row came back. A failed save leaves the two as they were.
            if (r.hasRows()) {
                w.Load(*merchant, r);
                w.Load(w.tables().mt_merchant, r);
            }
            return r;
        })
        .handBack([this](const SqlReply& r, QDialog*) {
            pnInfoSalvar->setEnabled(true);
            if (!r.hasRows()) {
                ShowMessage(this, kErroConexaoSalvar);
                return;
            }
            StoredShopRows linhas;
            linhas.merchant = r;
            m_ctx.robo.stored(linhas);
            preencheInfo(false);
            ShowMessage(this, QStringLiteral("Dados salvos com sucesso!"));
        })
        .start();
}

// ---------------------------------------------------------------------------------------------
// "Operadores"

QLabel* TfrmGeral::imgDireito(const QString& column) const {
    // Gives nullptr for a column that is not a known right. direitoLigado relies on this and
    // reports such a right as off.
    const int i = IndiceDireito(column);
    return i < 0 ? nullptr : imgDireitos[size_t(i)];
}

bool TfrmGeral::direitoLigado(const QString& column) const {
    const QLabel* img = imgDireito(column);
    return img && img->property("Tag").toInt() == 1;
}

// The only place that changes a right, so that Tag, picture and spoken description stay in step.
// Tag is the state that formOperador and the accessible check box read, so it is set before the
// change is announced; announced earlier, the old state could be read out.
void TfrmGeral::setDireito(QLabel* img, bool on) {
    img->setProperty("Tag", on ? 1 : 0);
    img->setPixmap(imgCheck(on));
    img->setAccessibleDescription(on ? QStringLiteral("Sim") : QStringLiteral("Não"));
    ui::notifyCheckChanged(img);
}

// The query asks for the administrator right, and the tab is shown only in handBack. A failed load
// therefore leaves the user on the tab that was open. A click while the operators are already
// shown is ignored, which keeps an open form and the current row.
void TfrmGeral::btBtOperatorClick() {
    if (m_tabAtual == pnOperadores)
        return;
    MemTable* operadores = m_operadores.get();
    m_queries.query(this)
        .right(kDireitoAdmin)
        .work([operadores](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(OperatorListSql(w.merchantId()));
            w.Load(*operadores, r);
            return r;
        })
        .handBack([this](const SqlReply& r, QDialog*) {
            if (r.isError()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            m_operadores->first();
            // The reload has moved the list to its first row, so a form left open from before
            // would no longer match the current operator.
            pnOperador->hide();
            mostraTab(pnOperadores, pnBtOperator);
        })
        .start();
}

// Prepares the form for a new operator. With FModoEditOperator off, CheckOperator is told that the
// operator is new and SalvarOperador uses id 0. The images show the rights of the operator edited
// last, or all on if there was none.
void TfrmGeral::btOpNovoClick() {
    FModoEditOperator = false;
    Label44->setText(QStringLiteral("Senha"));
    edtOpNome->clear();
    edtOpUsuario->clear();
    edtOpSenha->clear();
    Label6->setText(QStringLiteral("Adicionar novo operador"));
    lbOpNome->hide();
    cbOpNivel->setCurrentIndex(0); // "Administrador"
    // The right images keep their states.
    pnOperador->show();
    edtOpNome->setFocus();
}

// Fills the form from the current row and switches to editing, which later decides both the check
// and the id to save. On an empty list it returns before any of this changes.
void TfrmGeral::btOpAlterarClick() {
    if (m_operadores->isEmpty())
        return;
    const int row = m_operadores->currentRow();
    FModoEditOperator = true;
    Label44->setText(QStringLiteral("Definir nova senha"));
    // The stored password is not shown; the field starts empty, and its label asks for a new one.
    edtOpSenha->clear();
    Label6->setText(QStringLiteral("Operador:"));
    lbOpNome->setText(m_operadores->asString(row, QStringLiteral("name")));
    lbOpNome->show();
    edtOpNome->setText(m_operadores->asString(row, QStringLiteral("name")));
    edtOpUsuario->setText(m_operadores->asString(row, QStringLiteral("user")));
    // There are two levels in the combo, so any stored level other than the administrator's
    // selects index 1.
    cbOpNivel->setCurrentIndex(m_operadores->asString(row, QStringLiteral("level")) == kNivelAdministrador ? 0 : 1);
    const auto d = RightsOfRow(*m_operadores, row);
    // The same index i means the same right in RightsOfRow, in imgDireitos and in
    // OperatorRights(), so no lookup by column name is needed.
    for (int i = 0; i < kRightCount; ++i)
        setDireito(imgDireitos[size_t(i)], d[size_t(i)]);
    pnOperador->show();
    edtOpNome->setFocus();
}

// Collects the form into plain values, so the worker never has to read a widget. The rights are
// filled in the order of OperatorRights(), reading each label's Tag through direitoLigado.
OperatorForm TfrmGeral::formOperador() const {
    OperatorForm f;
    f.name = edtOpNome->text();
    f.user = edtOpUsuario->text();
    f.password = edtOpSenha->text();
    f.level = cbOpNivel->currentText();
    for (int i = 0; i < kRightCount; ++i)
        f.direitos[size_t(i)] = direitoLigado(OperatorRights()[size_t(i)]);
    return f;
}

// Checks the form and puts the focus on the refused field. The second argument of CheckOperator is
// true for a new operator and false when one is being edited.
void TfrmGeral::btOperatorSalvarClick() {
    if (m_salvandoOperador)
        return; // one save at a time: a double click stores one operator
    const OperatorForm f = formOperador();
    if (const auto recusa = CheckOperator(f, !FModoEditOperator)) {
        ShowMessage(this, recusa->mensagem);
        switch (recusa->campo) {
        case OperatorField::Name:
            edtOpNome->setFocus();
            break;
        case OperatorField::User:
            edtOpUsuario->setFocus();
            break;
        case OperatorField::Password:
            edtOpSenha->setFocus();
            break;
        }
        return;
    }
    SalvarOperador();
}

void TfrmGeral::SalvarOperador() {
    const OperatorForm f = formOperador();
    const int id = FModoEditOperator && !m_operadores->isEmpty() ? m_operadores->asInteger(QStringLiteral("id")) : 0;
    // With no waiting window the user can still click around while the save runs. The flag stops
    // both another save and a deletion at their first test, and the disabled panels show it.
    m_salvandoOperador = true;
    pnOperatorSalvar->setEnabled(false);
    pnOpExcluir->setEnabled(false);
    MemTable* operadores = m_operadores.get();
    auto gravado = std::make_shared<SavedOperator>();
    // The screen stays usable while it runs (no waiting window).
    m_queries.query(this)
        .quiet()
        .work([f, id, operadores, gravado](QueryWorker& w) {
            *gravado = SaveOperator(w.tables().gateway(), f, id, w.merchantId());
            // A login already taken ends the work without reading the list again. The empty reply
            // is not an error, so handBack passes its error test and then reports the login from
            // gravado.
            if (gravado->usuarioEmUso)
                return SqlReply::None();
            // The list is read again even for one change, to refresh both the grid's table and the
            // worker's mt_operator from the same reply.
            const SqlReply r = w.InjectSQL(OperatorListSql(w.merchantId()));
            w.Load(*operadores, r);
            w.Load(w.tables().mt_operator, r);
            return r;
        })
        .handBack([this, gravado](const SqlReply& r, QDialog*) {
            // The lock is released before the outcome is examined, because each refusal below
            // returns early and would otherwise leave saving and deleting blocked.
            m_salvandoOperador = false;
            pnOperatorSalvar->setEnabled(true);
            pnOpExcluir->setEnabled(true);
            if (r.isError()) {
                ShowMessage(this, kErroConexaoSalvar);
                return;
            }
            if (gravado->usuarioEmUso) {
                ShowMessage(this, kUserInUse);
                edtOpUsuario->setFocus();
                return;
            }
            // The reload replaced the rows, so the saved operator is looked up by id to become
            // current again. For a new operator the id comes from SaveOperator. The session is
            // then updated from these fresh rows.
            m_operadores->locate(QStringLiteral("id"), gravado->id);
            atualizaOperadoresDaSessao();
            pnOperador->hide();
            ShowMessage(this, QStringLiteral("Registro salvo com sucesso!"));
        })
        .start();
}

// Only hides the form and saves nothing. The text fields are set again by btOpNovoClick or
// btOpAlterarClick before it is next shown.
void TfrmGeral::btOperatorVoltarClick() {
    pnOperador->hide();
}

// The tests run from cheapest to last: no row or a save in progress, then an operator who must not
// be deleted, then the user's confirmation. Nothing is sent until all have passed.
void TfrmGeral::btOpExcluirClick() {
    if (m_operadores->isEmpty() || m_salvandoOperador)
        return;
    const int id = m_operadores->asInteger(QStringLiteral("id"));
    // FOperadorLogado is the id that was signed in when the window opened; AbreGeral sets it.
    if (const auto recusa = DeletionRefusal(id, FOperadorLogado)) {
        ShowMessage(this, *recusa);
        return;
    }
    if (!Pergunta(this, QStringLiteral("Deseja realmente excluir este operador?")))
        return;
    MemTable* operadores = m_operadores.get();
    m_queries.query(this)
        .work([id, operadores](QueryWorker& w) {
            // If the deletion is refused, the list is not read and the refusal itself is the
            // reply, so handBack cannot report success.
            const SqlReply r = GravaERecarrega(w, OperatorDeleteSql(id), OperatorListSql(w.merchantId()));
            w.Load(*operadores, r);
            w.Load(w.tables().mt_operator, r);
            return r;
        })
        .handBack([this](const SqlReply& r, QDialog*) {
            if (!r.hasRows()) {
                ShowMessage(this, kErroNaConexao);
                return;
            }
            atualizaOperadoresDaSessao();
            ShowMessage(this, QStringLiteral("Registro excluído com sucesso!"));
        })
        .start();
}

// Must run after m_operadores has been reloaded, since both the administrators' passwords and the
// signed-in operator are taken from it.
void TfrmGeral::atualizaOperadoresDaSessao() {
    // The "Permissão" window asks the administrators as they are now; the signed-in operator's
    // own row as it was stored (never the grid's current row).
    m_ctx.sessao.senhasAdministradores = SenhasAdministradores(*m_operadores);
    // Looked up by the session's own id. An id of 0 means that no row was found, and the session
    // then keeps the operator it has instead of an empty one.
    const OperadorSessao proprio = OperadorDe(*m_operadores, m_ctx.sessao.operador.id);
    if (proprio.id != 0)
        m_ctx.sessao.operador = proprio;
}

// ---------------------------------------------------------------------------------------------
// "Configurações"

void TfrmGeral::btBtCfgClick() {
    {
        // Filled from the session and the bot's texts without a query. Opening the tab again
        // therefore drops changes that were not saved.
        const GeneralConfig c = ConfigOfShop(m_ctx.sessao.ajustes);
        cbPreVisPrint->setChecked(c.preVisualizar);
        cbUsaEstoque->setChecked(c.usaEstoque);
        cbPermiteEstoqueNeg->setChecked(c.permiteEstoqueNeg);
        cbLigaBot->setChecked(c.ligaBot);
        cbBotListarID->setChecked(c.listarPorId);
        preenchePix(PixFormOf(m_ctx.sessao.ajustes, m_ctx.robo.texts()));
    }
    mostraTab(pnConfiguracoes, pnBtCfg);
    // setChecked above does not emit clicked, so the box for negative stock would keep its former
    // visibility without this call.
    cbUsaEstoqueClick();
}

// Hides the option for negative stock but does not untick it. With stock turned off, a ticked box
// is still read by btConfigSalvarClick and saved as true, and it shows again when stock is turned
// back on.
void TfrmGeral::cbUsaEstoqueClick() {
    cbPermiteEstoqueNeg->setVisible(cbUsaEstoque->isChecked());
    lbPermiteEstoqueNeg->setVisible(cbUsaEstoque->isChecked());
}

void TfrmGeral::btConfigSalvarClick() {
    GeneralConfig c;
    c.preVisualizar = cbPreVisPrint->isChecked();
    c.usaEstoque = cbUsaEstoque->isChecked();
    c.permiteEstoqueNeg = cbPermiteEstoqueNeg->isChecked();
    c.ligaBot = cbLigaBot->isChecked();
    c.listarPorId = cbBotListarID->isChecked();
    PixForm pix;
    // On success CheckPix has filled pix, and that is what gets saved. On a refusal nothing is
    // sent, and the named field takes the focus.
    if (const auto recusa = CheckPix(formPix(), pix)) {
        ShowMessage(this, recusa->message);
        switch (recusa->field) {
        case PixRefusal::Field::Kind: cbPixTipo->setFocus(); break;
        case PixRefusal::Field::Key: edtPixChave->setFocus(); break;
        case PixRefusal::Field::Name: edtPixNome->setFocus(); break;
        case PixRefusal::Field::City: edtPixCidade->setFocus(); break;
        }
        return;
    }
    pnConfigSalvar->setEnabled(false);
    // Three holders filled by the worker: the raw rows for the bot, and the parsed notices and
    // settings for the session. They are shared because this function returns before the query has
    // run.
    auto lido = std::make_shared<StoredShopRows>();
    auto avisos = std::make_shared<StatusNotices>();
    auto ajustes = std::make_shared<ShopSettings>();
    m_queries.query(this)
        .work([c, pix, lido, avisos, ajustes](QueryWorker& w) {
            // The switches and the Pix group are stored together or not at all.
            SaveConfig(w.tables().gateway(), c, pix, w.merchantId());
            const SqlReply t = w.InjectSQL(WhatsappTextsSql(w.merchantId()));
            // handBack judges the whole save by a single reply, so a missing texts row ends the
            // work here. Only when both rows have come back are the session and the bot changed;
            // otherwise they keep all their former values.
            if (!t.hasRows())
                return t;
            *avisos = StatusNoticesFromRow(t.rows()[0]);
            lido->texts = t;
            const SqlReply r = w.InjectSQL(ConfigSql(w.merchantId()));
            if (r.hasRows()) {
                // The worker's own settings table is refreshed from the same row that goes to the
                // session and the bot.
                w.Load(w.tables().mt_settings, r);
                *ajustes = ShopSettingsFromRow(r.rows()[0]);
                lido->settings = r;
            }
            return r;
        })
        .handBack([this, lido, avisos, ajustes](const SqlReply& r, QDialog*) {
            pnConfigSalvar->setEnabled(true);
            if (!r.hasRows()) {
                ShowMessage(this, kErroConexaoSalvar);
                return;
            }
            // The session (the other screens' notices) and the bot get what the data server stored.
            m_ctx.sessao.avisos = *avisos;
            m_ctx.sessao.ajustes = *ajustes;
            m_ctx.robo.stored(*lido);
            // Comes after the session and the bot were updated, because PixFormOf reads from both.
            // The Pix fields then show what was stored, which may differ from what was typed.
            preenchePix(PixFormOf(m_ctx.sessao.ajustes, m_ctx.robo.texts()));
            ShowMessage(this, QStringLiteral("Configuração salva com sucesso!"));
            pnConfiguracoes->setFocus();
        })
        .start();
}

// ---------------------------------------------------------------------------------------------

TfrmGeral* AbreGeral(QWidget* caller, BackgroundQueries& queries, GeralContexto contexto) {
    // Read before the context is moved into the window, since a moved-from object must not be
    // relied on for its values.
    const int logado = contexto.sessao.operador.id;
    auto* tela = new TfrmGeral(queries, std::move(contexto), caller);
    tela->FOperadorLogado = logado;
    // The window deletes itself when closed, so the returned pointer must not be used after that.
    tela->setAttribute(Qt::WA_DeleteOnClose);
    BackgroundQueries::MostraTela(tela);
    return tela;
}

// ---------------------------------------------------------------------------------------------
// "Horários"

namespace {

// The zone as the list shows it: its place and its offset now ("Sao Paulo (UTC-03:00)").
QString NomeFuso(const QByteArray& id) {
    // Keeps what follows the last slash: in "America/Sao_Paulo" the slash is at 7, so mid(8) gives
    // "Sao_Paulo", shown as "Sao Paulo". Without a slash lastIndexOf gives -1, and mid(0) keeps
    // the whole id.
    QString lugar =
        QString::fromUtf8(id.mid(id.lastIndexOf('/') + 1)).replace(QLatin1Char('_'), QLatin1Char(' '));
    const QTimeZone zone(id);
    // The offset is the one in force at this moment, daylight saving included. The text is made
    // once, when the item is added, and is not updated afterwards.
    return lugar + QStringLiteral(" (") +
           zone.displayName(QDateTime::currentDateTimeUtc(), QTimeZone::OffsetName) + QLatin1Char(')');
}

// Turns minutes since midnight into a time: 135 gives 135 / 60 = 2 and 135 % 60 = 15, so 02:15.
// The value must lie between 0 and 1439, since 1440 would ask for hour 24, which QTime does not
// accept.
QTime Hora(int minutes) {
    return QTime(minutes / 60, minutes % 60);
}

// The inverse of Hora: 23:00 gives 23 * 60 + 0 = 1380. Seconds are not counted, and the fields do
// not show them.
int Minutos(const QTimeEdit* e) {
    return e->time().hour() * 60 + e->time().minute();
}

} // namespace

QWidget* TfrmGeral::criaHorarios() {
    auto* pn = new QWidget(this);
    pn->setObjectName(QStringLiteral("pnHorarios"));
    auto* l = new QVBoxLayout(pn);
    l->setContentsMargins(0, 0, 0, 0);

    gbHorarioSemanal = new QGroupBox(QStringLiteral("Horário semanal"), pn);
    gbHorarioSemanal->setObjectName(QStringLiteral("gbHorarioSemanal"));
    // The group's own tick says whether the shop has a weekly schedule at all. Unticked,
    // formHorarios leaves the schedule unset, whatever the rows contain.
    gbHorarioSemanal->setCheckable(true);
    gbHorarioSemanal->setAccessibleName(QStringLiteral("Horário semanal"));
    gbHorarioSemanal->setToolTip(
        QStringLiteral("Desmarcado: o robô mostra o texto \"Horário de Funcionamento\" "
                       "de Informações"));
    auto* grade = new QGridLayout(gbHorarioSemanal);
    // Monday is index 0. WeekdayName, linhasHorario and the days of WeeklySchedule are all read
    // with this same d, so the suffixes must keep that order to name the right row.
    const char* sufixos[7] = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sab", "Dom"};
    for (int d = 0; d < 7; ++d) {
        QString dia = WeekdayName(d);
        dia[0] = dia[0].toUpper();
        const QString suf = QString::fromLatin1(sufixos[d]);
        LinhaHorario& linha = linhasHorario[size_t(d)];
        auto hora = [&](const QString& nome, const QString& acessivel, int minutos) {
            auto* e = new QTimeEdit(Hora(minutos), gbHorarioSemanal);
            e->setObjectName(nome + suf);
            e->setDisplayFormat(QStringLiteral("HH:mm"));
            e->setAccessibleName(dia + QLatin1Char(' ') + acessivel);
            return e;
        };
        auto caixa = [&](const QString& nome, const QString& texto, const QString& acessivel) {
            auto* c = new QCheckBox(texto, gbHorarioSemanal);
            c->setObjectName(nome + suf);
            c->setAccessibleName(dia + QLatin1Char(' ') + acessivel);
            // toggled also fires for setChecked, so filling the form updates the fields too.
            // habilitaHorarios walks all seven rows, so no box may be toggled before the loop has
            // built them. The inner lambda takes only this, because dia and suf are gone after
            // each pass.
            connect(c, &QCheckBox::toggled, this, [this] { habilitaHorarios(); });
            return c;
        };
        auto* rotulo = new QLabel(dia, gbHorarioSemanal);
        linha.aberto = caixa(QStringLiteral("cbAberto"), QStringLiteral("Aberto"), QStringLiteral("aberto"));
        // The starting times, 11:00 to 15:00 here and 18:00 to 23:00 below, are what a user sees
        // on first ticking a closed day, because preencheHorarios leaves the times of closed days
        // alone.
        linha.abre1 = hora(QStringLiteral("edtAbre1"), QStringLiteral("abre às"), 11 * 60);
        linha.fecha1 = hora(QStringLiteral("edtFecha1"), QStringLiteral("fecha às"), 15 * 60);
        linha.segundo =
            caixa(QStringLiteral("cbSegundo"), QStringLiteral("e também"), QStringLiteral("segundo horário"));
        linha.abre2 = hora(QStringLiteral("edtAbre2"), QStringLiteral("abre de novo às"), 18 * 60);
        linha.fecha2 = hora(QStringLiteral("edtFecha2"), QStringLiteral("fecha de novo às"), 23 * 60);
        int c = 0;
        grade->addWidget(rotulo, d, c++);
        grade->addWidget(linha.aberto, d, c++);
        grade->addWidget(new QLabel(QStringLiteral("das"), gbHorarioSemanal), d, c++);
        grade->addWidget(linha.abre1, d, c++);
        grade->addWidget(new QLabel(QStringLiteral("às"), gbHorarioSemanal), d, c++);
        grade->addWidget(linha.fecha1, d, c++);
        grade->addWidget(linha.segundo, d, c++);
        grade->addWidget(new QLabel(QStringLiteral("das"), gbHorarioSemanal), d, c++);
        grade->addWidget(linha.abre2, d, c++);
        grade->addWidget(new QLabel(QStringLiteral("às"), gbHorarioSemanal), d, c++);
        grade->addWidget(linha.fecha2, d, c++);
    }
    // The widgets of a row fill columns 0 to 10. The empty column 11 takes the spare width and
    // keeps them together on the left. The note below the days spans all 12 columns in row 7,
    // after rows 0 to 6.
    grade->setColumnStretch(11, 1);
    auto* nota =
        new QLabel(QStringLiteral("Um horário que fecha antes de abrir (18:00 às 02:00) passa da meia-noite "
                                  "e conta para o dia em que abre."),
                   gbHorarioSemanal);
    nota->setStyleSheet(QStringLiteral("color: #5d6b78;"));
    nota->setWordWrap(true);
    grade->addWidget(nota, 7, 0, 1, 12);
    l->addWidget(gbHorarioSemanal);

    cbFusoHorario = new QComboBox(pn);
    cbFusoHorario->setObjectName(QStringLiteral("cbFusoHorario"));
    ui::findAsYouType(cbFusoHorario);
    // The item shows the readable name but carries the zone's id as data. The id is what
    // formHorarios reads and preencheHorarios searches for, so the label may change with the
    // offset.
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds(QLocale::Brazil))
        cbFusoHorario->addItem(NomeFuso(id), QString::fromUtf8(id));
    l->addWidget(ui::labelledField(QStringLiteral("Fuso horário"), cbFusoHorario, pn));

    auto* robo = new QGroupBox(QStringLiteral("Robô fora do horário"), pn);
    auto* lr = new QVBoxLayout(robo);
    cbForaHorario = new QCheckBox(QStringLiteral("Responder fora do horário"), robo);
    cbForaHorario->setObjectName(QStringLiteral("cbForaHorario"));
    cbForaHorario->setAccessibleName(QStringLiteral("Responder fora do horário"));
    lr->addWidget(cbForaHorario);
    mmForaHorario = memo("mmForaHorario", robo);
    mmForaHorario->setToolTip(QStringLiteral("[horarios]: o horário semanal; [proxima_abertura]: quando abre "
                                             "(\"hoje às 18:00\"); [nome_estabelecimento]: o nome da loja"));
    lr->addWidget(ui::labelledField(QStringLiteral("Mensagem fora do horário"), mmForaHorario, robo));
    auto* dica =
        new QLabel(QStringLiteral("Com a loja fechada, quem escrever recebe esta mensagem e não começa "
                                  "um pedido. [horarios] vira o horário semanal e [proxima_abertura] "
                                  "a próxima abertura (\"hoje às 18:00\", \"amanhã às 11:00\")."),
                   robo);
    dica->setStyleSheet(QStringLiteral("color: #5d6b78;"));
    dica->setWordWrap(true);
    lr->addWidget(dica);
    l->addWidget(robo, 1);

    pnHorariosSalvar = ui::createAction(pn, QStringLiteral("HorariosSalvar"), QStringLiteral("Salvar"),
                                        QStringLiteral("document-save"));
    auto* linha = new QHBoxLayout;
    linha->addStretch(1);
    linha->addWidget(pnHorariosSalvar);
    l->addLayout(linha);
    connect(pnHorariosSalvar->bt, &QPushButton::clicked, this, &TfrmGeral::btHorariosSalvarClick);
    connect(gbHorarioSemanal, &QGroupBox::toggled, this, [this] { habilitaHorarios(); });
    return pn;
}

// A day that is not open disables its times and the second-interval box. The second pair needs
// both ticks: a closed day whose "e também" is still ticked keeps that tick, but its second times
// stay disabled.
void TfrmGeral::habilitaHorarios() {
    for (LinhaHorario& linha : linhasHorario) {
        const bool abre = linha.aberto->isChecked();
        for (QWidget* w : {static_cast<QWidget*>(linha.abre1), static_cast<QWidget*>(linha.fecha1),
                           static_cast<QWidget*>(linha.segundo)})
            w->setEnabled(abre);
        linha.abre2->setEnabled(abre && linha.segundo->isChecked());
        linha.fecha2->setEnabled(abre && linha.segundo->isChecked());
    }
}

// Puts a form on screen, both when the tab is opened and after a save. A row has room for two
// intervals, dia[0] and dia[1], and the tick boxes follow from how many the day has.
void TfrmGeral::preencheHorarios(const HoursForm& h) {
    gbHorarioSemanal->setChecked(h.semana.has_value());
    for (int d = 0; d < 7; ++d) {
        LinhaHorario& linha = linhasHorario[size_t(d)];
        // Stands in for a day when there is no weekly schedule, so that all seven rows show as
        // closed. Being a named object of the same const type, it lets the reference below bind to
        // either side without copying the day's list.
        const std::vector<OpeningInterval> vazio;
        const std::vector<OpeningInterval>& dia = h.semana ? h.semana->days[size_t(d)] : vazio;
        linha.aberto->setChecked(!dia.empty());
        linha.segundo->setChecked(dia.size() > 1);
        // For a closed day the times are left as they were, either the starting values or those
        // shown before.
        if (!dia.empty()) {
            linha.abre1->setTime(Hora(dia[0].start));
            linha.fecha1->setTime(Hora(dia[0].end));
        }
        if (dia.size() > 1) {
            linha.abre2->setTime(Hora(dia[1].start));
            linha.fecha2->setTime(Hora(dia[1].end));
        }
    }
    int i = cbFusoHorario->findData(h.fuso);
    // A stored zone outside the list is added to it and selected. Otherwise the combo would have
    // no choice for it, and saving without touching it would lose the shop's zone.
    if (i < 0) {
        cbFusoHorario->addItem(NomeFuso(h.fuso.toUtf8()), h.fuso);
        i = cbFusoHorario->count() - 1;
    }
    cbFusoHorario->setCurrentIndex(i);
    cbForaHorario->setChecked(h.responderFora);
    mmForaHorario->setPlainText(BotTextToMemo(h.msgForaHorario)); // a bot text: its codes as lines
    // The boxes' signals fire only when a tick changes. If the form has the same ticks as before,
    // nothing would have set the enabled states, so this is called in any case.
    habilitaHorarios();
}

// Reads the screen back into the form that CheckHours tests and SaveHours stores. The times are
// taken as entered: 18:00 to 02:00 becomes {1080, 120}, with the end below the start, which marks
// a closing after midnight.
HoursForm TfrmGeral::formHorarios() const {
    HoursForm h;
    if (gbHorarioSemanal->isChecked()) {
        WeeklySchedule semana;
        for (int d = 0; d < 7; ++d) {
            const LinhaHorario& linha = linhasHorario[size_t(d)];
            // A closed day is stored as an empty list, even if its times or its second tick are
            // still set on screen.
            if (!linha.aberto->isChecked())
                continue;
            semana.days[size_t(d)].push_back({Minutos(linha.abre1), Minutos(linha.fecha1)});
            if (linha.segundo->isChecked())
                semana.days[size_t(d)].push_back({Minutos(linha.abre2), Minutos(linha.fecha2)});
        }
        // An unset schedule and one with seven empty days are different: the first means that no
        // weekly schedule is kept, the second that the shop is closed all week.
        h.semana = semana;
    }
    h.fuso = cbFusoHorario->currentData().toString();
    h.responderFora = cbForaHorario->isChecked();
    h.msgForaHorario = textoMemo(mmForaHorario);
    return h;
}

// Filled from the session and the bot's texts before the tab is shown, without a query. Hours that
// were changed but not saved are replaced by the stored ones.
void TfrmGeral::btBtHorariosClick() {
    preencheHorarios(HoursFormOf(m_ctx.sessao.horario, m_ctx.sessao.ajustes, m_ctx.robo.texts()));
    mostraTab(pnHorarios, pnBtHorarios);
}

// Saves the hours and then reads back three rows: settings, shop and texts. The form mixes values
// from all of them, and the bot and session are brought up to date together.
void TfrmGeral::btHorariosSalvarClick() {
    const HoursForm h = formHorarios();
    if (const auto erro = CheckHours(h)) {
        ShowMessage(this, *erro);
        return;
    }
    pnHorariosSalvar->setEnabled(false);
    // Everything the worker reads back, kept in one shared object so that handBack can apply it in
    // one go.
    struct Lido {
        StoredShopRows linhas;
        ShopHours horario;
        ShopSettings ajustes;
    };
    auto lido = std::make_shared<Lido>();
    m_queries.query(this)
        .work([h, lido](QueryWorker& w) {
            SaveHours(w.tables().gateway(), h, w.merchantId());
            // What the bot reads, read back.
            SqlReply r = w.InjectSQL(ConfigSql(w.merchantId()));
            // Each read is a condition for the next. The first that brings no rows becomes the
            // reply, and handBack then changes neither the session nor the bot.
            if (!r.hasRows())
                return r;
            w.Load(w.tables().mt_settings, r);
            lido->ajustes = ShopSettingsFromRow(r.rows()[0]);
            lido->linhas.settings = r;
            r = w.InjectSQL(ShopDetailsSql(w.merchantId()));
            if (!r.hasRows())
                return r;
            w.Load(w.tables().mt_merchant, r);
            {
                // The schedule and the time zone are two columns of the same shop row, and
                // ShopHoursFrom needs both to build the hours.
                const JsonRows merchant = r.rows();
                lido->horario = ShopHoursFrom(JsonText(merchant[0], "opening_schedule"),
                                              JsonText(merchant[0], "time_zone"));
            }
            lido->linhas.merchant = r;
            r = w.InjectSQL(WhatsappTextsSql(w.merchantId()));
            // This is the last reply returned, so rows here mean that the two earlier reads
            // succeeded as well; handBack needs to test only this one.
            if (r.hasRows())
                lido->linhas.texts = r;
            return r;
        })
        .handBack([this, lido](const SqlReply& r, QDialog*) {
            pnHorariosSalvar->setEnabled(true);
            if (!r.hasRows()) {
                ShowMessage(this, kErroConexaoSalvar);
                return;
            }
            // The bot, the hours and the settings are all updated before the form is filled again,
            // because HoursFormOf reads from the three of them. The tab then shows the stored
            // values.
            m_ctx.robo.stored(lido->linhas);
            m_ctx.sessao.horario = lido->horario;
            m_ctx.sessao.ajustes = lido->ajustes;
            preencheHorarios(HoursFormOf(m_ctx.sessao.horario, m_ctx.sessao.ajustes, m_ctx.robo.texts()));
            ShowMessage(this, QStringLiteral("Horários salvos com sucesso!"));
        })
        .start();
}
