/*
 * Builds a fixed-size dialog that asks what to do with each customer detail that differs from the
 * record, and hands the answers to a callback. The constructor makes all three choice groups
 * hidden and shows those that confirmationLayoutFor gives a place, so respostas can read every
 * group whether it is shown or not. FClose ties the exits together: closing and rejecting are
 * refused until btConfirmaClick sets it. That handler reads the answers, calls aoConfirmar and
 * then closes.
 */
#include "orderdesk/uConfirmaModificacaoCliente.h"

#include "ui/ActionPanel.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kLargura = 420;
constexpr int kAlturaGrupo = 87;

// Each choice carries the address of the member that receives the new radio button, with its
// object name and text. The buttons share the group as parent, which makes them exclude one
// another. The list must not be empty, because its last entry gets checked. The group starts
// hidden; the constructor moves and shows it when it is needed.
QGroupBox*
CriaGrupo(QWidget* parent, const QString& name, const QString& pergunta,
          const std::vector<std::pair<QRadioButton**, std::pair<const char*, QString>>>& escolhas) {
    auto* grupo = new QGroupBox(pergunta, parent);
    grupo->setObjectName(name);
    auto* linha = new QHBoxLayout(grupo);
    for (const auto& [rb, nomeTexto] : escolhas) {
        *rb = new QRadioButton(nomeTexto.second, grupo);
        (*rb)->setObjectName(QString::fromLatin1(nomeTexto.first));
        linha->addWidget(*rb);
    }
    linha->addStretch(1);
    (*escolhas.back().first)->setChecked(true); // the default is the last choice
    grupo->setGeometry(8, 8, kLargura - 16, kAlturaGrupo);
    grupo->hide();
    return grupo;
}

} // namespace

TfrmConfirmaModifacaoCliente::TfrmConfirmaModifacaoCliente(const ClientDifferences& diferencas,
                                                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfirmaModifacaoCliente"));
    setWindowTitle(QStringLiteral("Atenção"));
    // No close button: the window is left through "Confirmar" alone.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    gbDados = CriaGrupo(this, QStringLiteral("gbDados"), QStringLiteral("Atualizar nome do cliente?"),
                        {{&rbClientNameYes, {"rbClientNameYes", QStringLiteral("Sim")}},
                         {&rbClientNameNo, {"rbClientNameNo", QStringLiteral("Não")}}});
    gbTelefone = CriaGrupo(this, QStringLiteral("gbTelefone"),
                           QStringLiteral("Telefone modificado. O que deseja fazer?"),
                           {{&rbClientPhoneUpdate, {"rbClientPhoneUpdate", QStringLiteral("Atualizar")}},
                            {&rbClientPhoneAdd, {"rbClientPhoneAdd", QStringLiteral("Adicionar")}},
                            {&rbClientPhoneNo, {"rbClientPhoneNo", QStringLiteral("Nada a fazer")}}});
    gbEndereco = CriaGrupo(this, QStringLiteral("gbEndereco"),
                           QStringLiteral("Endereço modificado. O que deseja fazer?"),
                           {{&rbClientAddressUpdate, {"rbClientAddressUpdate", QStringLiteral("Atualizar")}},
                            {&rbClientAddressAdd, {"rbClientAddressAdd", QStringLiteral("Adicionar")}},
                            {&rbClientAddressNo, {"rbClientAddressNo", QStringLiteral("Nada a fazer")}}});

    pnConfirma = ui::createAction(this, QStringLiteral("Confirma"), QStringLiteral("Confirmar"),
                                  QStringLiteral("object-select"));
    imgConfirma = pnConfirma->img;
    lbConfirma = pnConfirma->lb;
    btConfirma = pnConfirma->bt;
    pnConfirma->adjustSize();
    connect(btConfirma, &QPushButton::clicked, this, &TfrmConfirmaModifacaoCliente::btConfirmaClick);
    // Enter anywhere confirms the answers chosen, as "Confirmar" does.
    for (const int tecla : {int(Qt::Key_Return), int(Qt::Key_Enter)})
        ui::onWindowKey(this, tecla, [this] { btConfirma->click(); });

    const ConfirmationLayout l = confirmationLayoutFor(diferencas);
    for (const auto& [grupo, topo] : {std::pair{gbDados, l.topoDados}, std::pair{gbTelefone, l.topoTelefone},
                                      std::pair{gbEndereco, l.topoEndereco}}) {
        // A group with a negative top stays hidden, but its last choice remains checked, so
        // respostas gives 0 for it.
        if (topo < 0)
            continue;
        grupo->move(8, topo);
        grupo->show();
    }
    pnConfirma->move(pnConfirma->x(), l.topoBotao);
    setFixedSize(kLargura, l.altura);
    // The window is still hidden, so Qt holds the resize event back until it is shown; this
    // centres the button at once with the width just set.
    FormResize();
}

// 0 means nothing to do, 1 update and 2 add; the name knows only 0 and 1. With "Adicionar" chosen
// for the phone and the other groups hidden, the result is nome 0, telefone 2, endereco 0.
ClientAnswers TfrmConfirmaModifacaoCliente::respostas() const {
    ClientAnswers r;
    r.nome = rbClientNameYes->isChecked() ? 1 : 0;
    r.telefone = rbClientPhoneUpdate->isChecked() ? 1 : rbClientPhoneAdd->isChecked() ? 2 : 0;
    r.endereco = rbClientAddressUpdate->isChecked() ? 1 : rbClientAddressAdd->isChecked() ? 2 : 0;
    return r;
}

void TfrmConfirmaModifacaoCliente::btConfirmaClick() {
    // Must come before close(): closeEvent refuses while this is false, and so does the reject()
    // that QDialog's own closeEvent calls.
    FClose = true;
    const ClientAnswers r = respostas();
    if (aoConfirmar)
        aoConfirmar(r);
    close();
}

void TfrmConfirmaModifacaoCliente::reject() {
    if (FClose)
        QDialog::reject();
}

// Catches close requests that do not start at reject(), such as one from the window system.
void TfrmConfirmaModifacaoCliente::closeEvent(QCloseEvent* event) {
    if (!FClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmConfirmaModifacaoCliente::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmConfirmaModifacaoCliente::FormResize() {
    // Only x changes; y stays where the layout put it. A button 120 wide in the 420 wide window
    // lands at x = 150.
    pnConfirma->move((width() - pnConfirma->width()) / 2, pnConfirma->y());
}

void PerguntaModificacaoCliente(QWidget* parent, const ClientDifferences& diferencas,
                                std::function<void(const ClientAnswers&)> aoConfirmar) {
    auto* tela = new TfrmConfirmaModifacaoCliente(diferencas, parent);
    // show() returns at once, so the answers arrive through aoConfirmar and not by the time this
    // function returns; the window then deletes itself when it closes.
    tela->setAttribute(Qt::WA_DeleteOnClose);
    tela->aoConfirmar = std::move(aoConfirmar);
    tela->setWindowModality(Qt::WindowModal);
    tela->show();
    tela->raise();
    tela->activateWindow();
}
