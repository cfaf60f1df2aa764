#pragma once
// The address dialog of the customer dialog: the address text and its district.

#include <QDialog>

class PainelAcao;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TfrmCadastroCliente;

class TfrmCadastroEndereco : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCadastroEndereco(TfrmCadastroCliente& cliente);

    // false adds an address; true changes the current one.
    bool FModoEdit = false;

    // Puts the district box on the district with this id (0: nothing chosen).
    void SelecionaBairro(int id);

    QPlainTextEdit* mmEndereco = nullptr;
    QComboBox* cbBairro = nullptr;
    PainelAcao* pnAdicionar = nullptr;
    QLabel* imgAdicionar = nullptr;
    QLabel* lbAdicionar = nullptr;
    QPushButton* btAdicionar = nullptr;

public slots:
    void btAdicionarClick();

private:
    TfrmCadastroCliente& m_cliente;
};
