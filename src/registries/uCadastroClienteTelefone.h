#pragma once
// The phone dialog of the customer dialog: one mobile number, typed into its mask.

#include <QDialog>

class PainelAcao;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmCadastroCliente;

class TfrmCadastroClienteTelefone : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCadastroClienteTelefone(TfrmCadastroCliente& cliente);

    // false adds a phone; true changes the current one.
    bool FModoEdit = false;

    QLineEdit* edtTelefone = nullptr;
    PainelAcao* pnAdicionar = nullptr;
    QLabel* imgAdicionar = nullptr;
    QLabel* lbAdicionar = nullptr;
    QPushButton* btAdicionar = nullptr;

public slots:
    void btAdicionarClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TfrmCadastroCliente& m_cliente;
};
