#pragma once
// The status dialog "Modificar status" of the order form: the new status, an additional message
// for the customer and whether to notify. Nothing is sent to the server here: the order form stores
// the status when the order is saved.

#include <QDialog>
#include <QString>

class ActionPanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmModificaStatus : public QDialog {
    Q_OBJECT
public:
    // statusAtual: the order form's status; the list preselects its match (preselectedDialogStatus).
    explicit TfrmModificaStatus(const QString& statusAtual, QWidget* parent = nullptr);

    // After "Confirmar": the choice; closing the window otherwise leaves FConfirmado false.
    bool FConfirmado = false;
    QString statusEscolhido() const;
    QString mensagemAdicional() const;
    bool notificar() const;

    QComboBox* cbStatusPedido = nullptr;   // "Novo status"
    QPlainTextEdit* mmMsgAdicional = nullptr; // "Mensagem adicional"
    QCheckBox* cbNotificar = nullptr;
    QLabel* Label3 = nullptr; // "Notificar pelo whatsapp"
    ActionPanel* pnConfirma = nullptr;
    QLabel* imgConfirma = nullptr;
    QLabel* lbConfirma = nullptr;
    QPushButton* btConfirma = nullptr;

public slots:
    void btConfirmaClick();
    void Label3Click();
};
