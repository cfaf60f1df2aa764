/*
 * Builds and runs the main window, which starts as a small fixed login box and turns into the
 * maximised desk with tiles, logo and status bar after a successful login. The constructor makes
 * both panels; Inicializa hands over the tables and query runner, and the first show reads the
 * connection. btEntrarClick sends the typed texts to a background query, whose hand-back fills
 * m_sessao and calls entraNoSistema. Tiles stay hidden until DefineTile gives them an action,
 * which their clicks run through executaTile. FormResize does the layout and has to follow changes
 * to size, label texts or tile visibility.
 */
#include "shell/uPrincipal.h"

#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "shell/ConnectionWarnings.h"
#include "shell/uLogin.h"
#include "shell/uPermissaoAcesso.h"
#include "ui/ActionPanel.h"
#include "ui/Icons.h"
#include "ui/PasswordField.h"
#include "ui/uMensagem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

namespace {

struct TileDef {
    const char* panel;
    const char* img;
    const char* lb;
    const char* bt;
    // Read as UTF-8 because "Relatórios" has an accent; the other fields are read as Latin-1 and
    // so should stay plain ASCII.
    const char* caption;
    const char* icon;
};

// In the order of the tile bar.
constexpr std::array<TileDef, TfrmPrincipal::kTiles> kTileDefs{{
    {"pnBtClientes", "imgClientes", "lbClientes", "btClientes", "Clientes", "system-users"},
    {"pnBtBairros", "imgBairros", "lbBairros", "btBairros", "Bairros", "find-location"},
    {"pnBtCategorias", "imgCategorias", "lbCategorias", "btCategorias", "Categorias", "view-grid"},
    {"pnBtProdutos", "imgProdutos", "lbProdutos", "btProdutos", "Produtos", "emoji-food"},
    {"pnBtPainel", "imgPainel", "lbPainel", "btPedidos", "Painel", "view-list-bullet"},
    {"pnPagamentos", "imgPagamentos", "lbPagamentos", "btPagamentos", "Pagamentos", "auth-smartcard"},
    {"pnContas", "imgContas", "lbContas", "btContas", "Contas", "accessories-calculator"},
    {"pnRelatorios", "imgRelatorios", "lbRelatorios", "btRelatorios", "Relatórios", "x-office-spreadsheet"},
    {"pnGeral", "imgGeral", "lbGeral", "btGeral", "Geral", "preferences-system"},
}};

constexpr int kLarguraLogin = 380;
constexpr int kAlturaLogin = 340;
constexpr int kAlturaTopo = 104;
constexpr int kAlturaStatus = 28;

// x / 2 rounded to the nearest whole number, a half to the even neighbour.
int metadeArredondada(int x) {
    // lrint uses the current rounding mode, to even by default: 5 gives 2 and 7 gives 4, where
    // integer division would give 2 and 3.
    return int(std::lrint(x / 2.0));
}

// Icon, a gap of 10 and the name are centred as one block: with a name 110 wide and width 380,
// total is 150, the icon starts at 115 and the text at 155.
QPixmap bannerLogin(int width, int height) {
    QPixmap pix(width, height);
    pix.fill(kMainColor);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    const QString nome = QStringLiteral("Brivento");
    const int textWidth = QFontMetrics(f).horizontalAdvance(nome);
    const int icon = 30;
    const int total = icon + 10 + textWidth;
    const int x = (width - total) / 2;
    p.drawPixmap(x, (height - icon) / 2, themedPixmap(QStringLiteral("emoji-food"), icon, Qt::white));
    p.setPen(Qt::white);
    p.drawText(QRect(x + icon + 10, 0, textWidth + 4, height), Qt::AlignVCenter | Qt::AlignLeft, nome);
    return pix;
}

QPixmap logoPrincipal() {
    const int icon = 140;
    QFont f;
    f.setPixelSize(44);
    f.setBold(true);
    const QString nome = QStringLiteral("Brivento");
    QFont f2;
    f2.setPixelSize(16);
    const QString sub = QStringLiteral("Pedidos e atendimento pelo WhatsApp");
    // The widest of the icon and the two texts decides the width, with 10 spare on either side.
    // The height of 240 holds the icon down to 140, the name from 148 to 204 and the line below
    // from 206 to 234.
    const int width =
        std::max({icon, QFontMetrics(f).horizontalAdvance(nome), QFontMetrics(f2).horizontalAdvance(sub)}) +
        20;
    const int height = icon + 70 + 30;
    QPixmap pix(width, height);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap((width - icon) / 2, 0,
                 themedPixmap(QStringLiteral("emoji-food"), icon, QColor(0xc8, 0xd6, 0xe5)));
    p.setFont(f);
    p.setPen(QColor(0x9a, 0xae, 0xc2));
    p.drawText(QRect(0, icon + 8, width, 56), Qt::AlignCenter, nome);
    p.setFont(f2);
    p.drawText(QRect(0, icon + 66, width, 28), Qt::AlignCenter, sub);
    return pix;
}

} // namespace

TfrmPrincipal::TfrmPrincipal(QString connectionDir, QWidget* parent)
    : QMainWindow(parent), m_connectionDir(std::move(connectionDir)) {
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Brivento"));
    setWindowIcon(themedIcon(QStringLiteral("emoji-food")));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("frmPrincipalFundo"));
    setCentralWidget(central);
    // FormCreate shows, hides and lays out what these two calls create, so it has to come last.
    criaLogin();
    criaPrincipal();
    FormCreate();
}

TfrmPrincipal::~TfrmPrincipal() = default;

// Keeps the addresses only, so the three objects must outlive their use here. Call it before the
// first show: FormShow runs once, and without the tables it returns before reading the connection.
void TfrmPrincipal::Inicializa(TTabelas& tabelas, BackgroundQueries& queries,
                               PermissionChecker& permissions) {
    m_tabelas = &tabelas;
    m_queries = &queries;
    m_permissions = &permissions;
}

void TfrmPrincipal::criaLogin() {
    pnLogin = new QWidget(centralWidget());
    pnLogin->setObjectName(QStringLiteral("pnLogin"));
    pnLogin->setAttribute(Qt::WA_StyledBackground);
    pnLogin->setStyleSheet(QStringLiteral("#pnLogin { background: #f4f6f8; }"
                                          "QLineEdit { border: 1px solid #c3ccd5; border-radius: 4px;"
                                          " padding: 4px 8px; background: #ffffff; }"
                                          "QLineEdit:focus { border-color: #1f6fb2; }"));

    imgTopoLogin = new QLabel(pnLogin);
    imgTopoLogin->setObjectName(QStringLiteral("imgTopoLogin"));
    imgTopoLogin->setGeometry(0, 0, kLarguraLogin, 56);
    imgTopoLogin->setPixmap(bannerLogin(kLarguraLogin, 56));

    imgLogin = new QLabel(pnLogin);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    imgLogin->setPixmap(themedPixmap(QStringLiteral("avatar-default"), 36, kMainColor));
    imgLogin->setAlignment(Qt::AlignCenter);
    // x is provisional here and for pnEntrar below; FormResize centres both, giving 170 for this
    // picture, (380 - 40) / 2, and 100 for the 180-wide button panel.
    imgLogin->setGeometry(0, 64, 40, 40);

    lbLogin = new QLabel(QStringLiteral("Login"), pnLogin);
    lbLogin->setObjectName(QStringLiteral("lbLogin"));
    QFont f = lbLogin->font();
    f.setPixelSize(18);
    f.setBold(true);
    lbLogin->setFont(f);
    lbLogin->setStyleSheet(QStringLiteral("color: #2e3436;"));
    lbLogin->setAlignment(Qt::AlignCenter);
    lbLogin->setGeometry(0, 104, kLarguraLogin, 24);

    auto edit = [this](const char* name, const QString& hint, int y) {
        auto* e = new QLineEdit(pnLogin);
        e->setObjectName(QString::fromLatin1(name));
        e->setPlaceholderText(hint);
        e->setToolTip(hint);
        e->setAccessibleName(hint);
        e->setGeometry(60, y, 260, 32);
        e->installEventFilter(this);
        return e;
    };
    edtMerchant = edit("edtMerchant", QStringLiteral("Código do estabelecimento"), 136);
    edtUsuario = edit("edtUsuario", QStringLiteral("Usuário"), 174);
    edtSenha = edit("edtSenha", QStringLiteral("Senha"), 212);
    maskPassword(edtSenha);

    pnEntrar =
        new ActionPanel(QStringLiteral("pnEntrar"), QStringLiteral("imgEntrar"), QStringLiteral("lbEntrar"),
                        QStringLiteral("btEntrar"), QStringLiteral("ENTRAR"), QStringLiteral("go-next"),
                        ActionPanel::Shape::Button, pnLogin);
    pnEntrar->setFixedWidth(180);
    pnEntrar->move(0, 262);
    imgEntrar = pnEntrar->img;
    lbEntrar = pnEntrar->lb;
    btEntrar = pnEntrar->bt;
    connect(btEntrar, &QPushButton::clicked, this, &TfrmPrincipal::btEntrarClick);
}

void TfrmPrincipal::criaPrincipal() {
    pnPrincipal = new QWidget(centralWidget());
    pnPrincipal->setObjectName(QStringLiteral("pnPrincipal"));
    pnPrincipal->setAttribute(Qt::WA_StyledBackground);
    pnPrincipal->setStyleSheet(QStringLiteral("#pnPrincipal { background: #f4f6f8; }"));

    imgLogo = new QLabel(pnPrincipal);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(logoPrincipal());
    imgLogo->adjustSize();

    pnTopo = new QWidget(pnPrincipal);
    pnTopo->setObjectName(QStringLiteral("pnTopo"));
    pnTopo->setAttribute(Qt::WA_StyledBackground);
    pnTopo->setStyleSheet(
        QStringLiteral("#pnTopo { background: #ffffff; border-bottom: 1px solid #d5dbe1; }"));
    for (size_t i = 0; i < kTileDefs.size(); ++i) {
        const TileDef& d = kTileDefs[i];
        auto* t = new ActionPanel(QString::fromLatin1(d.panel), QString::fromLatin1(d.img),
                                  QString::fromLatin1(d.lb), QString::fromLatin1(d.bt),
                                  QString::fromUtf8(d.caption), QString::fromLatin1(d.icon),
                                  ActionPanel::Shape::Tile, pnTopo);
        t->hide(); // shown once its screen wires it
        m_tiles[i] = t;
    }
    // The numbers follow kTileDefs, and DefineTile indexes the same array by Tile, so table, enum
    // and these lines must keep one order. Number 4 is the "Painel" tile, whose button and slot
    // are named for Pedidos.
    connect(m_tiles[0]->bt, &QPushButton::clicked, this, &TfrmPrincipal::btClientesClick);
    connect(m_tiles[1]->bt, &QPushButton::clicked, this, &TfrmPrincipal::btBairrosClick);
    connect(m_tiles[2]->bt, &QPushButton::clicked, this, &TfrmPrincipal::btCategoriasClick);
    connect(m_tiles[3]->bt, &QPushButton::clicked, this, &TfrmPrincipal::btProdutosClick);
    connect(m_tiles[4]->bt, &QPushButton::clicked, this, &TfrmPrincipal::btPedidosClick);
    connect(m_tiles[5]->bt, &QPushButton::clicked, this, &TfrmPrincipal::btPagamentosClick);
    connect(m_tiles[6]->bt, &QPushButton::clicked, this, &TfrmPrincipal::btContasClick);
    connect(m_tiles[7]->bt, &QPushButton::clicked, this, &TfrmPrincipal::btRelatoriosClick);
    connect(m_tiles[8]->bt, &QPushButton::clicked, this, &TfrmPrincipal::btGeralClick);

    pnStatus = new QWidget(pnPrincipal);
    pnStatus->setObjectName(QStringLiteral("pnStatus"));
    pnStatus->setAttribute(Qt::WA_StyledBackground);
    pnStatus->setStyleSheet(QStringLiteral("#pnStatus { background: #e3e8ed; border-top: 1px solid #c9d1d9; }"
                                           "QLabel { color: #2e3436; }"));
    auto label = [this](const char* name, const QString& text, bool bold) {
        auto* l = new QLabel(text, pnStatus);
        l->setObjectName(QString::fromLatin1(name));
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        l->adjustSize();
        return l;
    };
    lbUsuarioTitulo = label("lbUsuarioTitulo", QStringLiteral("Usuário:"), true);
    lbUser = label("lbUser", QString(), false);
    lbWhatsappTitulo = label("lbWhatsappTitulo", QStringLiteral("Whatsapp:"), true);
    lbStatusWhatsapp = label("lbStatusWhatsapp", QStringLiteral("Desconectado"), false);
    // Which desk's bot answers the shop ("Robô ativo em: NOME"), left of the WhatsApp state.
    lbStatusRobo = label("lbStatusRobo", QString(), false);
    lbStatusRobo->setAccessibleName(QStringLiteral("Robô"));

    lbVersao = new QLabel(QStringLiteral("Versão"), pnPrincipal);
    lbVersao->setObjectName(QStringLiteral("lbVersao"));
    lbVersao->setStyleSheet(QStringLiteral("color: #5d6b78;"));
    lbVersao->adjustSize();

    btConectarWhatsapp = new QPushButton(QStringLiteral("Conectar"), this);
    btConectarWhatsapp->setObjectName(QStringLiteral("btConectarWhatsapp"));
    btConectarWhatsapp->hide();
    connect(btConectarWhatsapp, &QPushButton::clicked, this, &TfrmPrincipal::conectarWhatsappSolicitado);
}

void TfrmPrincipal::FormCreate() {
    m_sessao.FWhatsappConectado = false;
    // CustomizeWindowHint with no maximise button keeps the login box at its one size;
    // entraNoSistema sets new flags later.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kLarguraLogin, kAlturaLogin);
    if (QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - QPoint(kLarguraLogin / 2, kAlturaLogin / 2));
    pnPrincipal->hide();
    pnLogin->show();
    FormResize();
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again, as after the flag change in
    // entraNoSistema, so m_shown keeps the start-up work to the first.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmPrincipal::FormShow() {
    const QString dir = m_connectionDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_connectionDir;
    if (!m_tabelas)
        return;
    try {
        m_tabelas->LeConexao(dir);
    } catch (const std::exception& e) {
        // Reported once the window is on screen; it stays open, and every request then fails as a
        // connection error.
        const QString texto = QString::fromUtf8(e.what());
        // The text is copied into the lambda since e is gone when the timer fires, and with this
        // as context the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, texto] { ShowMessage(this, texto); });
        return;
    }
    // An https:// data server with a certificate of the shop's own authority: the desk's settings
    // file names the authority's certificates.
    const QString caFile = CaFileSetting(QSettings());
    m_tabelas->gateway().setCaFile(caFile);
    const QString aviso = ConnectionWarning(m_tabelas->FURLServidor(), caFile);
    if (!aviso.isEmpty()) {
        // Shown once, without holding the start: the login box stays usable behind it.
        QTimer::singleShot(0, this, [this, aviso] {
            // open() returns at once, so the box lives on the heap and WA_DeleteOnClose frees it
            // when it is closed.
            auto* box = new QMessageBox(QMessageBox::Warning, kTituloMensagem, aviso, QMessageBox::Ok, this);
            box->setObjectName(QStringLiteral("msgAvisoConexao"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
    }
}

void TfrmPrincipal::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmPrincipal::FormResize() {
    // A resize event may arrive before criaLogin and criaPrincipal have made the panels.
    if (!pnLogin || !pnPrincipal)
        return;
    const int w = width();
    const int h = height();
    pnLogin->setGeometry(0, 0, w, h);
    pnPrincipal->setGeometry(0, 0, w, h);

    // Tiles: the first at 20, the next ones a gap apart (only the tiles that are wired).
    std::vector<ActionPanel*> visiveis;
    std::vector<int> larguras;
    // isHidden() looks at the tile's own flag: a wired tile counts even while pnPrincipal is
    // hidden, when isVisible() would be false for it.
    for (ActionPanel* t : m_tiles)
        if (!t->isHidden()) {
            visiveis.push_back(t);
            larguras.push_back(t->width());
        }
    // For w = 900 the gap is 4, so two tiles 80 wide start at 20 and 105. Left-out tiles leave no
    // hole, as only the wired widths are passed.
    const std::vector<int> lefts = PosicoesTiles(w, larguras);
    for (size_t i = 0; i < visiveis.size(); ++i)
        visiveis[i]->move(lefts[i], (kAlturaTopo - visiveis[i]->height()) / 2);
    pnTopo->setGeometry(0, 0, w, kAlturaTopo);

    // Login box: the second picture and ENTRAR centred on the top picture.
    const int topoX = imgTopoLogin->x();
    const int topoW = imgTopoLogin->width();
    imgLogin->move(topoX + metadeArredondada(topoW - imgLogin->width()), imgLogin->y());
    pnEntrar->move(topoX + metadeArredondada(topoW - pnEntrar->width()), pnEntrar->y());

    // Logo centred.
    imgLogo->move(metadeArredondada(w - imgLogo->width()), metadeArredondada(h - imgLogo->height()));

    // Status bar at the bottom; WhatsApp state at its right end.
    pnStatus->setGeometry(0, h - kAlturaStatus, w, kAlturaStatus);
    // The positions below come from the label widths, so the labels must first shrink or grow to
    // their present texts.
    lbUsuarioTitulo->adjustSize();
    lbUser->adjustSize();
    lbWhatsappTitulo->adjustSize();
    lbStatusWhatsapp->adjustSize();
    const int yStatus = (kAlturaStatus - lbUser->height()) / 2;
    lbUsuarioTitulo->move(10, yStatus);
    lbUser->move(lbUsuarioTitulo->x() + lbUsuarioTitulo->width() + 5, yStatus);
    // The right end is built from right to left, each label placed from the left edge of the last
    // one: on a bar 900 wide, a state 80 wide starts at 810, a title 70 wide at 735 and a robot
    // text 100 wide at 605.
    lbStatusWhatsapp->move(pnStatus->width() - 10 - lbStatusWhatsapp->width(), yStatus);
    lbWhatsappTitulo->move(lbStatusWhatsapp->x() - 5 - lbWhatsappTitulo->width(), yStatus);
    lbStatusRobo->adjustSize();
    lbStatusRobo->move(lbWhatsappTitulo->x() - 30 - lbStatusRobo->width(), yStatus);
    lbVersao->adjustSize();
    lbVersao->move(pnStatus->width() - 5 - lbVersao->width(), pnStatus->y() - 5 - lbVersao->height());
}

bool TfrmPrincipal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (watched == edtMerchant) { // edtMerchantKeyPress
                edtUsuario->setFocus();
                return true;
            }
            if (watched == edtUsuario) { // edtUsuarioKeyPress
                edtSenha->setFocus();
                return true;
            }
            if (watched == edtSenha) { // edtSenhaKeyPress
                // Clicking the button sends Enter and mouse through one path. True ends the event
                // here, so the field does not handle the key as well.
                btEntrar->click();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmPrincipal::btEntrarClick() {
    // Nothing can run the query before Inicializa; after a login a second one would replace the
    // session in use.
    if (!m_queries || m_logado)
        return;
    // The worker reads no widget: the typed texts travel with it.
    const QString merchant = edtMerchant->text();
    const QString user = edtUsuario->text();
    const QString password = edtSenha->text();
    const QString versao = VersaoPrograma();
    // Shared by both lambdas: the worker fills it and the hand-back reads it afterwards, so it has
    // to outlive this method.
    auto resultado = std::make_shared<ResultadoLogin>();

    // The work captures copies and not this, since it runs on the worker thread; the hand-back is
    // the part that works on the window and the session.
    m_queries->query(this)
        .work([=](QueryWorker& w) { return ExecutaLogin(w, merchant, user, password, versao, *resultado); })
        .handBack([this, resultado](const SqlReply& reply, QDialog*) {
            // The id is set once the merchant record is read, so operators, settings and hours are
            // there too. It can be set along with an error, when only the bot texts failed; the
            // session is then filled but the login box stays.
            if (resultado->FMerchantID != 0) {
                m_sessao.FMerchantID = resultado->FMerchantID;
                m_sessao.avisos = resultado->avisos;
                m_sessao.ajustes = resultado->ajustes;
                m_sessao.horario = resultado->horario;
                // Operator and password hashes both come from the loaded mt_operator rows;
                // senhasAdministradores is the field that TfrmPermissaoAcesso reads to accept a
                // password.
                m_sessao.operador = OperadorDe(m_tabelas->mt_operator, resultado->FOperatorID);
                m_sessao.senhasAdministradores = SenhasAdministradores(m_tabelas->mt_operator);
            }
            if (reply.isError()) {
                ShowMessage(this, kErroConexao);
            } else if (reply.isNone()) {
                ShowMessage(this, QStringLiteral("Dados de acesso inválidos"));
            } else {
                m_leituraLogin = *resultado;
                entraNoSistema(resultado->versao);
            }
            // Sent for success, refusal and error alike, after the session and window are up to
            // date, so a listener can read both.
            emit loginConcluido(reply);
        })
        .start();
}

void TfrmPrincipal::entraNoSistema(const QString& versao) {
    // From here on btEntrarClick ignores clicks and executaTile lets the tiles run.
    m_logado = true;
    lbVersao->setText(QStringLiteral("Versão ") + versao);
    lbUser->setText(m_sessao.operador.name);
    pnLogin->hide();
    pnPrincipal->show();
    // Changing the flags of a visible window hides it, so showMaximized() below is also what
    // brings it back.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // setFixedSize in FormCreate pinned both limits to 380 x 340; both have to move before the
    // window can grow.
    setMinimumSize(900, 600);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The whole work area also where no window manager maximises.
    if (QScreen* tela = screen())
        setGeometry(tela->availableGeometry());
    showMaximized();
    FormResize();
    // The keyboard starts on the first tile, so the tiles answer Tab and Enter at once.
    for (ActionPanel* tile : m_tiles) {
        // isVisibleTo(this) ignores whether the window itself is on screen yet and skips tiles
        // without an action; with none wired the focus is left alone.
        if (tile->isVisibleTo(this)) {
            tile->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// An empty action takes the tile off the bar again, and the rest close up in FormResize.
void TfrmPrincipal::DefineTile(Tile tile, std::function<void(TfrmPrincipal&)> action) {
    const size_t i = size_t(tile);
    m_tileActions[i] = std::move(action);
    m_tiles[i]->setVisible(bool(m_tileActions[i]));
    FormResize();
}

void TfrmPrincipal::executaTile(Tile tile) {
    const auto& action = m_tileActions[size_t(tile)];
    // Calling an empty std::function throws, so action is tested first; m_logado holds back a tile
    // clicked before the login.
    if (action && m_logado)
        action(*this);
}

void TfrmPrincipal::SetWhatsappConectado(bool conectado, const QString& texto) {
    // The flag follows conectado alone; texto only replaces the words, so false with "Aguardando"
    // shows that text and still counts as disconnected.
    m_sessao.FWhatsappConectado = conectado;
    lbStatusWhatsapp->setText(!texto.isEmpty() ? texto
                              : conectado      ? QStringLiteral("Conectado")
                                               : QStringLiteral("Desconectado"));
    FormResize();
}

void TfrmPrincipal::SetStatusRobo(const QString& texto) {
    lbStatusRobo->setText(texto);
    FormResize();
}

// This slot and the eight below only name their tile; the tests for login and action sit in
// executaTile.
void TfrmPrincipal::btClientesClick() {
    executaTile(Tile::Clientes);
}
void TfrmPrincipal::btBairrosClick() {
    executaTile(Tile::Bairros);
}
void TfrmPrincipal::btCategoriasClick() {
    executaTile(Tile::Categorias);
}
void TfrmPrincipal::btProdutosClick() {
    executaTile(Tile::Produtos);
}
// Runs the "Painel" tile, since btPedidos is that tile's button in kTileDefs.
void TfrmPrincipal::btPedidosClick() {
    executaTile(Tile::Painel);
}
void TfrmPrincipal::btPagamentosClick() {
    executaTile(Tile::Pagamentos);
}
void TfrmPrincipal::btContasClick() {
    executaTile(Tile::Contas);
}
void TfrmPrincipal::btRelatoriosClick() {
    executaTile(Tile::Relatorios);
}
void TfrmPrincipal::btGeralClick() {
    executaTile(Tile::Geral);
}
