#pragma once
// The shop's settings screen "Geral": four tabs for the bot's texts (with the WhatsApp connection
// and a chat to try the bot), the shop's data, the operators with their rights, and the switches.
// The SQL texts and checks are in GeralSql.h; every load and save is a background query.
//
// What a save changes for the rest of the desk goes where the desk reads it: the session (the
// status texts of the notices, the administrators' passwords, the signed-in operator) and the
// bot (BotLink), which swaps what it reads whole so that the next message already gets the new
// texts and switches.

#include "backoffice/SettingsSql.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class BackgroundQueries;
class MemTable;
class ActionPanel;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class QTimeEdit;
class QWidget;
struct Sessao;

// What the settings screen reaches outside itself.
struct GeralContexto {
    Sessao& sessao;                 // updated after the saves
    BotLink& robo;                  // what the running bot reads
    std::function<void()> conectar; // the main window's WhatsApp connect action
    // Opens the chat to try the bot over the screen ("Testar robô"; empty: the button does nothing).
    std::function<void(QWidget* parent)> testarRobo;
};

class TfrmGeral : public QDialog {
    Q_OBJECT
public:
    TfrmGeral(BackgroundQueries& queries, GeralContexto contexto, QWidget* parent = nullptr);
    ~TfrmGeral() override;

    bool FModoEditOperator = false;
    int FOperadorLogado = 0;

    // The screen's own lists: the operators of the grid and the districts of "Bairro".
    MemTable& operadores() const { return *m_operadores; }
    MemTable& bairros() const { return *m_bairros; }

    // The tab shown (nullptr before any).
    QWidget* tabAtual() const { return m_tabAtual; }

    // ---- controls ----
    QLabel* lbTitulo = nullptr;
    QLabel* Image1 = nullptr; // back
    ActionPanel* pnBtWp = nullptr;
    ActionPanel* pnBtInfo = nullptr;
    ActionPanel* pnBtOperator = nullptr;
    ActionPanel* pnBtCfg = nullptr;
    ActionPanel* pnBtHorarios = nullptr; // "Horários"

    QWidget* pnWhatsapp = nullptr;
    QScrollArea* sbWpMsg = nullptr;
    QPlainTextEdit* mmWpBemVindo = nullptr;
    QPlainTextEdit* mmWpPreparo = nullptr;
    QPlainTextEdit* mmWpPronto = nullptr;
    QPlainTextEdit* mmWpSaiuEntrega = nullptr;
    QPlainTextEdit* mmWpEntregue = nullptr;
    QPlainTextEdit* mmWpCancelado = nullptr;
    ActionPanel* pnWpConectar = nullptr;
    ActionPanel* pnWpTestar = nullptr; // "Testar robô"
    ActionPanel* pnWpSalvar = nullptr;

    QWidget* pnInformacoes = nullptr;
    QLineEdit* edtNomeEstb = nullptr;
    QLineEdit* edtEnderecoEstb = nullptr;
    QComboBox* cbBairro = nullptr; // item data: the district's row in bairros()
    QLineEdit* edtTelefone1 = nullptr;
    QLineEdit* edtTelefone2 = nullptr;
    QLineEdit* edtMsgCupom = nullptr;
    QLineEdit* edtHorarioFunc = nullptr;
    ActionPanel* pnInfoSalvar = nullptr;

    QWidget* pnOperadores = nullptr;
    QTableView* grdContas = nullptr;
    ActionPanel* pnOpNovo = nullptr;
    ActionPanel* pnOpAlterar = nullptr;
    ActionPanel* pnOpExcluir = nullptr;
    QFrame* pnOperador = nullptr; // the operator form
    QLabel* Label6 = nullptr;     // "Adicionar novo operador" / "Operador:"
    QLabel* lbOpNome = nullptr;
    QLineEdit* edtOpNome = nullptr;
    QLineEdit* edtOpUsuario = nullptr;
    QLabel* Label44 = nullptr; // "Senha" / "Definir nova senha"
    QLineEdit* edtOpSenha = nullptr;
    QComboBox* cbOpNivel = nullptr;
    // The right images in the column order of OperatorRights().
    std::array<QLabel*, kRightCount> imgDireitos{};
    ActionPanel* pnOperatorSalvar = nullptr;
    ActionPanel* pnOperatorVoltar = nullptr;

    QWidget* pnConfiguracoes = nullptr;
    QCheckBox* cbPreVisPrint = nullptr;
    QCheckBox* cbUsaEstoque = nullptr;
    QCheckBox* cbPermiteEstoqueNeg = nullptr;
    QLabel* lbPermiteEstoqueNeg = nullptr; // its caption, hidden with it
    QCheckBox* cbLigaBot = nullptr;
    QCheckBox* cbBotListarID = nullptr;
    // The "Pix" group: the shop's Pix key, the receiver's name and city, the bot's text after the code.
    QComboBox* cbPixTipo = nullptr; // item data: PixKeyKind
    QLineEdit* edtPixChave = nullptr;
    QLineEdit* edtPixNome = nullptr;
    QLineEdit* edtPixCidade = nullptr;
    QPlainTextEdit* mmPixMensagem = nullptr;
    ActionPanel* pnConfigSalvar = nullptr;

    // "Horários": the weekly schedule (unchecked: none), its zone, and the bot's answer while closed.
    struct LinhaHorario {
        QCheckBox* aberto = nullptr; // the day opens
        QTimeEdit* abre1 = nullptr;  // first interval
        QTimeEdit* fecha1 = nullptr;
        QCheckBox* segundo = nullptr; // a second interval
        QTimeEdit* abre2 = nullptr;
        QTimeEdit* fecha2 = nullptr;
    };
    QWidget* pnHorarios = nullptr;
    QGroupBox* gbHorarioSemanal = nullptr;
    std::array<LinhaHorario, 7> linhasHorario{}; // Monday first
    QComboBox* cbFusoHorario = nullptr;          // item data: the zone's IANA id
    QCheckBox* cbForaHorario = nullptr;          // "Responder fora do horário"
    QPlainTextEdit* mmForaHorario = nullptr;
    ActionPanel* pnHorariosSalvar = nullptr;

    // The right image of a column (client_view ...), nullptr for another name.
    QLabel* imgDireito(const QString& column) const;
    bool direitoLigado(const QString& column) const;

public slots:
    void btBtWpClick();
    void btWpConectarClick();
    void btWpTestarClick();
    void btWpSalvarClick();
    void btBtInfoClick();
    void btInfoSalvarClick();
    void AtualizarInfo();
    void btBtOperatorClick();
    void btOpNovoClick();
    void btOpAlterarClick();
    void btOpExcluirClick();
    void btOperatorSalvarClick();
    void btOperatorVoltarClick();
    void btBtCfgClick();
    void btConfigSalvarClick();
    void cbUsaEstoqueClick();
    void btBtHorariosClick();
    void btHorariosSalvarClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    QWidget* criaWhatsapp();
    QWidget* criaInformacoes();
    QWidget* criaOperadores();
    QWidget* criaConfiguracoes();
    QWidget* criaHorarios();
    void preencheHorarios(const HoursForm& h);
    HoursForm formHorarios() const;
    void habilitaHorarios(); // a day's times only while it opens
    QWidget* criaGrupoPix(QWidget* parent);
    void preenchePix(const PixForm& pix);
    PixForm formPix() const;
    void pixTipoMudou(); // the key's example follows the kind
    void mostraTab(QWidget* tab, ActionPanel* botao);
    void imagensTabs(); // full picture on the tab shown, empty on the others
    void preencheInfo(bool comHorario);
    void setDireito(QLabel* img, bool on);
    OperatorForm formOperador() const;
    void SalvarOperador(); // SalvarNovoOperador or AtualizaOperador, by FModoEditOperator
    void atualizaOperadoresDaSessao();

    BackgroundQueries& m_queries;
    GeralContexto m_ctx;
    std::unique_ptr<MemTable> m_operadores;
    std::unique_ptr<MemTable> m_bairros;
    std::unique_ptr<MemTable> m_merchant;
    QWidget* m_tabAtual = nullptr;
    ActionPanel* m_botaoAtual = nullptr;
    bool m_salvandoOperador = false;
    ShopDetails m_infoPendente; // what AtualizarInfo stores
};

// The "Geral" tile: creates the screen with the signed-in operator's id in FOperadorLogado and
// shows it modally over caller (no nested event loop); it is released when closed.
TfrmGeral* AbreGeral(QWidget* caller, BackgroundQueries& queries, GeralContexto contexto);
