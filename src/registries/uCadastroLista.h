#pragma once
// The registry list screen, written once: title bar, search box with Buscar, the grid over the
// registry's in-memory table, "Nenhum registro" when there is nothing to list, the actions Novo,
// Alterar and Excluir, and for the registries with an availability flag the pop-up "Mudar status".
// Each registry (TfrmBairros, TfrmClientes, ...) gives its texts, SQL and edit dialog.

#include "data/SqlReply.h"
#include "registries/RegistryWidgets.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class BackgroundQueries;
class MemTable;
class ActionPanel;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QueryWorker;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QHBoxLayout;

namespace registries {

// What differs between the registries' list screens.
struct ListaConfig {
    QString caption;     // window caption
    QString titulo;      // lbTitulo
    QString voltarName;  // the title-bar picture: "Image1" or "imgVoltar"
    QString gridName;    // grdBairros ...
    QString rotuloBusca; // "Filtro de busca"
    QString dicaBusca;   // the search box's hint
    QString buscaName = QStringLiteral("edtBusca");
    QString nenhum = QStringLiteral("Nenhum registro");
    std::vector<GridColumn> colunas;
    CorRegistro cor;
    bool menuStatus = true; // the pop-up "Mudar status"
    QString direitoInsert, direitoUpdate, direitoDelete;
    QString perguntaExclusao;
    bool temFoco = false;             // edtFoco exists and the actions move the focus to it first
    bool focoNovoAposDireito = false; // Novo moves the focus after its right check
    int largura = 720;
    int altura = 500;
};

class TfrmCadastroLista : public QDialog {
    Q_OBJECT
public:
    // The screen lists the rows of a table of its own, of the data module's layout named layout
    // ("mt_district").
    TfrmCadastroLista(BackgroundQueries& queries, const QString& layout, ListaConfig config,
                      QWidget* parent = nullptr);
    ~TfrmCadastroLista() override;

    void ExistsDados();
    void NotExistsDados();
    // A background query that writes the row's active and reloads the list.
    void ModificarStatus(int id, const QString& status);

    BackgroundQueries& queries() const { return m_queries; }
    MemTable& tabela() const { return *m_table; }
    const ListaConfig& config() const { return m_config; }
    // The id of the table's current row (0 when none).
    int idAtual() const;

    // Set true by the edit dialog's save when the reload brought rows.
    bool FRegistroSalvo = false;

    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* imgVoltar = nullptr; // Image1 on some screens
    QLabel* lbFiltro = nullptr;
    QLineEdit* edtBusca = nullptr;
    ActionPanel* pnBuscar = nullptr;
    QLabel* imgBuscar = nullptr;
    QLabel* lbBuscar = nullptr;
    QPushButton* btBuscar = nullptr;
    QTableView* grid = nullptr; // grdBairros, grdClientes ...
    QLabel* lbResult = nullptr;
    ActionPanel* pnNovo = nullptr;
    QLabel* imgNovo = nullptr;
    QLabel* lbNovo = nullptr;
    QPushButton* btNovo = nullptr;
    ActionPanel* pnAlterar = nullptr;
    QLabel* imgAlterar = nullptr;
    QLabel* lbAlterar = nullptr;
    QPushButton* btAlterar = nullptr;
    ActionPanel* pnExcluir = nullptr;
    QLabel* imgExcluir = nullptr;
    QLabel* lbExcluir = nullptr;
    QPushButton* btExcluir = nullptr;
    QLineEdit* edtFoco = nullptr; // invisible read-only box that takes the focus from the grid
    QMenu* PopupMenu1 = nullptr;
    QMenu* Mudarstatus1 = nullptr;
    QAction* Sim1 = nullptr;
    QAction* No1 = nullptr;

    // The worker's part of every reload of a registry table (run on the worker): sends writes (two
    // or more in one data-server transaction, stored whole or not at all) then reload; rows are
    // loaded into table with the cursor put on idCursor when given. Returns reload's reply, or the
    // error of a write refused or unanswered (then nothing of writes is stored and reload is not
    // sent).
    static SqlReply EscreveERecarrega(QueryWorker& w, const QStringList& writes, const QString& reload,
                                     MemTable& table, std::optional<int> idCursor = std::nullopt);

public slots:
    virtual void btBuscarClick();
    virtual void btNovoClick();
    virtual void btAlterarClick();
    virtual void btExcluirClick();
    void Sim1Click();
    void No1Click();

protected:
    // ---- what each registry gives ----
    virtual QString sqlBusca(int m, const QString& texto) const = 0;
    virtual QStringList sqlExclusao(int id) const = 0;
    // The reload after a delete (default: the search with the emptied box).
    virtual QString sqlReloadExclusao(int m) const { return sqlBusca(m, QString()); }
    virtual QString sqlStatus(int id, const QString& status) const;
    virtual QString sqlReloadStatus(int m, const QString& texto) const { return sqlBusca(m, texto); }
    // Opens the edit dialog for a new row (edicao false) or the current row, modally.
    virtual void abreDialogo(bool edicao) = 0;
    // The message after the edit dialog saved.
    virtual QString mensagemSalvo() const { return QStringLiteral("Registro salvo"); }
    // A last check before a delete, after the right (false stops it).
    virtual bool podeExcluir() { return true; }

    // The search as the pattern runs it (trimmed box, "Ocorreu um erro de conexão").
    void buscaPadrao();
    // Sends writes then reload, loads, puts the cursor on idCursor (when > 0); outcome by the
    // delete table of the pattern.
    void executaExclusao(const QStringList& writes, const QString& reload);
    // Sends writes then reload and loads the reply, with the cursor on idCursor when given; a
    // connection error empties the screen and says "Erro na conexão" (status change, products'
    // search).
    void recarrega(const QStringList& writes, const QString& reload, std::optional<int> idCursor);

    void showEvent(QShowEvent* event) override;

    QVBoxLayout* m_corpo = nullptr; // under the title bar
    QHBoxLayout* m_linhaBusca = nullptr;
    QHBoxLayout* m_rodape = nullptr;
    GridColumns* m_model = nullptr;
    bool m_focoNoTitulo = true;

private:
    void mudaStatus(const QString& word);

    BackgroundQueries& m_queries;
    std::unique_ptr<MemTable> m_table;
    ListaConfig m_config;
};

} // namespace registries
