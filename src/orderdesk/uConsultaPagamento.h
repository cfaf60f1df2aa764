#pragma once
// "Pagamento": the payment of the order form - the method, surcharge, discount and the amount paid,
// with the amount due shown as they are typed. Confirming hands them to the order form.

#include "orders/Order.h"

#include <QDialog>

#include <functional>

class BackgroundQueries;
class MemTable;
class PainelAcao;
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
    // (the form's mt_payment), their current row selected.
    TfrmConsultaPagamento(const Order& order, MemTable& payments,
                          std::function<void(const PagamentoConfirmado&)> aoConfirmar, QWidget* parent = nullptr);

    QLabel* lbValorTotal = nullptr;
    QComboBox* cbTipoPagamento = nullptr;
    QLineEdit* edtAcrescimo = nullptr;
    QLineEdit* edtDesconto = nullptr;
    QLineEdit* edtValorPago = nullptr;
    PainelAcao* pnConfirma = nullptr;
    QPushButton* btConfirma = nullptr;

public slots:
    void btConfirmaClick();
    void edtValorPagoChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Money valorDe(const QLineEdit* box) const;
    const Order& m_order;
    MemTable& m_payments;
    std::function<void(const PagamentoConfirmado&)> m_aoConfirmar;
};

// Opens the payment window over the order form: the active methods loaded in the background into
// payments; "Erro na conexão" or "Nenhum pagamento disponível" instead of the window.
void AbreConsultaPagamento(BackgroundQueries& queries, QWidget* formPedido, const Order& order, MemTable& payments,
                           std::function<void(const PagamentoConfirmado&)> aoConfirmar);
