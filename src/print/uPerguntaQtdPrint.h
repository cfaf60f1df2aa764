#pragma once
// "Impressão": how many copies of the receipt (1 or 2, 2 by default). Closed by its window button
// it answers 0: the order stays stored and nothing is printed.

#include <QDialog>

class QRadioButton;
class QPushButton;

class TfrmPerguntaQtdPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPerguntaQtdPrint(QWidget* parent = nullptr);

    // 0 until "Imprimir" is pressed, then 1 or 2.
    int FQtdImpressao() const { return m_qtd; }

    // Shows the window modally and returns the copies chosen (0 when closed without choosing).
    static int Pergunta(QWidget* parent);

    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QPushButton* btConfirmar = nullptr;

public slots:
    void btConfirmarClick();

private:
    int m_qtd = 0;
};
