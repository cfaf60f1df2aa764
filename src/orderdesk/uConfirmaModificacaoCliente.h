#pragma once
// The question "Atenção" asked when an order is saved with a name, phone or address that differs
// from its customer's record: what to do with each difference. It can only be left through
// "Confirmar".

#include "orderdesk/ConsultaClienteSql.h"

#include <QDialog>

#include <functional>

class ActionPanel;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TfrmConfirmaModifacaoCliente : public QDialog {
    Q_OBJECT
public:
    // Shows the groups of the differences, at their places (confirmationLayoutFor).
    TfrmConfirmaModifacaoCliente(const ClientDifferences& diferencas, QWidget* parent = nullptr);

    // The window may close: false until "Confirmar".
    bool FClose = false;
    // The answers as the choices stand (the last choice of each group is the default).
    ClientAnswers respostas() const;
    // Called by "Confirmar" with the answers, before the window closes.
    std::function<void(const ClientAnswers&)> aoConfirmar;

    QGroupBox* gbDados = nullptr;
    QRadioButton* rbClientNameYes = nullptr;
    QRadioButton* rbClientNameNo = nullptr;
    QGroupBox* gbTelefone = nullptr;
    QRadioButton* rbClientPhoneUpdate = nullptr;
    QRadioButton* rbClientPhoneAdd = nullptr;
    QRadioButton* rbClientPhoneNo = nullptr;
    QGroupBox* gbEndereco = nullptr;
    QRadioButton* rbClientAddressUpdate = nullptr;
    QRadioButton* rbClientAddressAdd = nullptr;
    QRadioButton* rbClientAddressNo = nullptr;
    ActionPanel* pnConfirma = nullptr;
    QLabel* imgConfirma = nullptr;
    QLabel* lbConfirma = nullptr;
    QPushButton* btConfirma = nullptr;

public slots:
    void btConfirmaClick();
    void reject() override; // Escape: refused while FClose is false

protected:
    void closeEvent(QCloseEvent* event) override;   // FormClose
    void resizeEvent(QResizeEvent* event) override; // FormResize: the button centred

private:
    void FormResize();
};

// Shows the question window-modal over parent, without a nested event loop; aoConfirmar gets the
// answers when the operator confirms. The window is released when it closes.
void PerguntaModificacaoCliente(QWidget* parent, const ClientDifferences& diferencas,
                                std::function<void(const ClientAnswers&)> aoConfirmar);
