#pragma once
// The registry edit dialog, written once: title bar with "Voltar", the boxes "Código", name and
// "Disponível"/"Status" that districts, categories, products and payment methods share, the
// actions Salvar and Cancelar, and the save as a background query whose outcome goes to the list
// screen. Each registry's dialog adds its own boxes and SQL.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class MemTable;
class ActionPanel;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace registries {

class TfrmCadastroLista;

class TfrmCadastroRegistro : public QDialog {
    Q_OBJECT
public:
    // lista: the list screen that opened the dialog and receives the save's outcome.
    TfrmCadastroRegistro(TfrmCadastroLista& lista, const QString& caption, const QString& rotuloNome,
                         const QString& dicaNome, const QString& rotuloStatus, QWidget* parent = nullptr);

    // false: the dialog creates a row; true: it changes the row whose id the registry keeps.
    bool FModoEdit = false;

    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* imgVoltar = nullptr;
    QLineEdit* edtCodigo = nullptr;
    QLineEdit* edtNome = nullptr;
    QComboBox* cbStatus = nullptr;
    ActionPanel* pnSalvar = nullptr;
    QLabel* imgSalvar = nullptr;
    QLabel* lbSalvar = nullptr;
    QPushButton* btSalvar = nullptr;
    ActionPanel* pnCancelar = nullptr;
    QLabel* imgCancelar = nullptr;
    QLabel* lbCancelar = nullptr;
    QPushButton* btCancelar = nullptr;

    // Puts cbStatus on "Sim" when active is exactly "Sim", else on "Não".
    void setStatus(const QString& active);

public slots:
    virtual void btSalvarClick() = 0;
    void btCancelarClick();

protected:
    // The save as the pattern runs it: disables the dialog, sends writes (for a new row the first
    // write is the INSERT whose reply gives the new id), then the reload; loads it into table with
    // the cursor on the id; hands the outcome to the list screen and closes. onId receives the id
    // (read back after an insert) on the user-interface thread. afterRows runs on the list screen's
    // side when the reload brought rows, before ExistsDados.
    void executaSalvar(const QStringList& writes, bool novo, int id, const QString& reload, MemTable& table,
                       std::function<void(int)> onId, std::function<void()> afterRows = {});

    // The dialog's boxes in the order Enter walks them (from edtCodigo); Enter in the last runs
    // ultimo (when given). Tab follows the same order and then goes to Salvar and Cancelar.
    void ordemDosCampos(const std::vector<QWidget*>& campos, std::function<void()> ultimo = {});
    // Text of edtCodigo, "0" written back when it is empty.
    void codigoVazioZero();
    // False, after telling mensagem and putting the focus on edtNome, when edtNome is empty.
    bool nomeInformado(const QString& mensagem);

    void showEvent(QShowEvent* event) override;

    TfrmCadastroLista& m_lista;
    QGridLayout* m_campos = nullptr; // the boxes, two columns
};

} // namespace registries
