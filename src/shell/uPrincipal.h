#pragma once
// The main window: the login box before login; after it the working screen with the logo, the
// version label, the bar of navigation tiles and the status bar.

#include "data/SqlReply.h"
#include "shell/Sessao.h"
#include "shell/uLogin.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>

class BackgroundQueries;
class ActionPanel;
class PermissionChecker;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TTabelas;

class TfrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // The navigation tiles, left to right.
    enum class Tile {
        Clientes,
        Bairros,
        Categorias,
        Produtos,
        Painel,
        Pagamentos,
        Contas,
        Relatorios,
        Geral
    };
    static constexpr int kTiles = 9;

    // connectionDir: where connection.dat is read when the window is first shown (the
    // executable's directory when empty).
    explicit TfrmPrincipal(QString connectionDir = QString(), QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // The shared parts, created at start after this window; must be given before it is shown.
    void Inicializa(TTabelas& tabelas, BackgroundQueries& queries, PermissionChecker& permissions);

    TTabelas& tabelas() const { return *m_tabelas; }
    BackgroundQueries& queries() const { return *m_queries; }
    PermissionChecker& permissions() const { return *m_permissions; }

    // A tile's action. A tile is shown only once its screen gives it one (the screen's code wires
    // it at start); its click runs action with this window.
    void DefineTile(Tile tile, std::function<void(TfrmPrincipal&)> action);
    ActionPanel* tile(Tile tile) const { return m_tiles[size_t(tile)]; }

    // The WhatsApp connection's state: sets the session's FWhatsappConectado and the status bar text
    // ("Conectado" / "Desconectado" unless texto is given).
    void SetWhatsappConectado(bool conectado, const QString& texto = QString());
    // The status bar's text about which desk's bot answers the shop (empty: none shown).
    void SetStatusRobo(const QString& texto);

    // Who is signed in (merchant, operator, rights, notices, WhatsApp state), set by the login.
    const Sessao& sessao() const { return m_sessao; }
    // The same, for the screens that change it (the settings screen after its saves).
    Sessao& mutableSessao() { return m_sessao; }
    // What the last successful login read (the shop's rows for the desk's bot); empty before.
    const ResultadoLogin& leituraLogin() const { return m_leituraLogin; }
    bool logado() const { return m_logado; }

    // ---- controls ----
    QWidget* pnLogin = nullptr;
    QLabel* imgTopoLogin = nullptr; // the top picture of the login box
    QLabel* imgLogin = nullptr;     // the second picture
    QLabel* lbLogin = nullptr;      // "Login"
    QLineEdit* edtMerchant = nullptr;
    QLineEdit* edtUsuario = nullptr;
    QLineEdit* edtSenha = nullptr;
    ActionPanel* pnEntrar = nullptr;
    QLabel* imgEntrar = nullptr;
    QLabel* lbEntrar = nullptr;
    QPushButton* btEntrar = nullptr;

    QWidget* pnPrincipal = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lbVersao = nullptr;
    QWidget* pnTopo = nullptr;
    QWidget* pnStatus = nullptr;
    QLabel* lbUsuarioTitulo = nullptr; // "Usuário:"
    QLabel* lbUser = nullptr;
    QLabel* lbWhatsappTitulo = nullptr; // "Whatsapp:"
    QLabel* lbStatusWhatsapp = nullptr;
    QLabel* lbStatusRobo = nullptr;            // "Robô ativo em: NOME"
    QPushButton* btConectarWhatsapp = nullptr; // hidden

signals:
    // The operator asked to connect WhatsApp (the hidden btConectarWhatsapp was clicked).
    void conectarWhatsappSolicitado();
    // A login attempt ended (its message box closed), with its deciding reply.
    void loginConcluido(const SqlReply& reply);

public slots:
    void btEntrarClick();
    void btClientesClick();
    void btBairrosClick();
    void btCategoriasClick();
    void btProdutosClick();
    void btPedidosClick();
    void btPagamentosClick();
    void btContasClick();
    void btRelatoriosClick();
    void btGeralClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormResize();
    void criaLogin();
    void criaPrincipal();
    void executaTile(Tile tile);
    void entraNoSistema(const QString& versao);

    QString m_connectionDir;
    TTabelas* m_tabelas = nullptr;
    BackgroundQueries* m_queries = nullptr;
    PermissionChecker* m_permissions = nullptr;
    std::array<ActionPanel*, kTiles> m_tiles{};
    std::array<std::function<void(TfrmPrincipal&)>, kTiles> m_tileActions;
    Sessao m_sessao;
    ResultadoLogin m_leituraLogin;
    bool m_shown = false;
    bool m_logado = false;
};
