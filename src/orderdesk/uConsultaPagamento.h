#pragma once
// "Pagamento": the payment of the order form - the method, surcharge, discount and the amount paid,
// with the amount due shown as they are typed. Confirming hands them to the order form. A method
// marked Pix shows the QR code of the amount due, for the customer at the counter to scan.

#include "orders/Order.h"
#include "orders/PixCode.h"

#include <QDialog>

#include <functional>

class BackgroundQueries;
class MemTable;
class ActionPanel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the payment window confirms.
struct PagamentoConfirmado {
    int paymentId = 0;
    QString paymentName;
    Money discount, surcharge, paid;
};

class TfrmConsultaPagamento : public QDialog {
    Q_OBJECT
public:
    // order: the order form's order (subtotal, fee, the payment so far); payments: the active methods
    // (the form's mt_payment), their current row selected; pix: the shop's Pix receiver.
    TfrmConsultaPagamento(const Order& order, MemTable& payments,
                          std::function<void(const PagamentoConfirmado&)> aoConfirmar,
                          QWidget* parent = nullptr, PixReceiver pix = {});

    QLabel* lbValorTotal = nullptr;
    QComboBox* cbTipoPagamento = nullptr;
    QLineEdit* edtAcrescimo = nullptr;
    QLineEdit* edtDesconto = nullptr;
    QLineEdit* edtValorPago = nullptr;
    ActionPanel* pnConfirma = nullptr;
    QPushButton* btConfirma = nullptr;
    // Shown while the chosen method is marked Pix: the QR code of the amount due (or why there is
    // none) and what it is for.
    QWidget* pnPix = nullptr;
    QLabel* lbPix = nullptr;
    QLabel* imgPix = nullptr;
    // The code the QR code shows; empty when none is shown.
    QString codigoPix() const { return m_codigoPix; }

public slots:
    void btConfirmaClick();
    void edtValorPagoChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Money valorDe(const QLineEdit* box) const;
    Money devido() const; // the amount due with the discount and surcharge typed
    void mostraPix();
    void ajustaTamanho();
    const Order& m_order;
    MemTable& m_payments;
    std::function<void(const PagamentoConfirmado&)> m_aoConfirmar;
    PixReceiver m_pix;
    QString m_codigoPix;
};

// Opens the payment window over the order form: the active methods loaded in the background into
// payments; "Erro na conexão" or "Nenhum pagamento disponível" instead of the window. The shop's Pix
// receiver is read from the settings loaded at sign-in (as "Geral" last stored them).
void AbreConsultaPagamento(BackgroundQueries& queries, QWidget* formPedido, const Order& order, MemTable& payments,
                           std::function<void(const PagamentoConfirmado&)> aoConfirmar);
