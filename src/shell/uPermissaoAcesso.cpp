/*
 * Decides whether the signed-in operator may run a guarded action, and lets an administrator's
 * password stand in when the rights refuse it. CheckPermission asks PermissaoConcedida first; on
 * refusal it runs the window modally, where showEvent clears FValido and btConfirmaClick sets it
 * once the password's hash is found in the session's list. FValido carries that answer out of the
 * modal loop, so closing the window any other way leaves a refusal.
 */
#include "shell/uPermissaoAcesso.h"

#include "data/uMD5.h"
#include "shell/Sessao.h"
#include "ui/ActionPanel.h"
#include "ui/PasswordField.h"
#include "ui/uMensagem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

bool PermissaoConcedida(const QString& level, const QString& right, const QString& rightValue) {
    if (level == kNivelAdministrador)
        return true;
    if (right == kDireitoAdmin)
        return false;
    return rightValue != QStringLiteral("n");
}

bool PermissaoConcedida(const OperadorSessao& operador, const QString& right) {
    if (operador.id == 0)
        return false;
    if (operador.level == kNivelAdministrador)
        return true;
    // value() gives an empty text for a missing column, which the rule below would allow, so a
    // missing right is refused here. "admin" has no such test because the rule refuses it by name.
    if (right != kDireitoAdmin && !operador.direitos.contains(right))
        return false;
    return PermissaoConcedida(operador.level, right, operador.direitos.value(right));
}

bool SenhaAdministradorValida(const QStringList& adminHashes, const QString& typedPassword) {
    const QString hash = MD5Hex(typedPassword);
    // An empty list accepts no password, as the loop never runs.
    for (const QString& stored : adminHashes)
        if (stored.compare(hash, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// sessao is kept by reference: it must outlive this window, and a check reads the rights as they
// are at that moment.
TfrmPermissaoAcesso::TfrmPermissaoAcesso(const Sessao& sessao, QWidget* parent)
    : QDialog(parent), m_sessao(sessao) {
    setObjectName(QStringLiteral("frmPermissaoAcesso"));
    setWindowTitle(QStringLiteral("Permissão"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(300, 170);
    setStyleSheet(QStringLiteral("#frmPermissaoAcesso { background: #ffffff; }"));

    lbSenhaAdministrador = new QLabel(QStringLiteral("Senha de Administrador"), this);
    lbSenhaAdministrador->setObjectName(QStringLiteral("lbSenhaAdministrador"));
    lbSenhaAdministrador->setGeometry(30, 18, 240, 20);

    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setPlaceholderText(QStringLiteral("Senha"));
    edtSenha->setAccessibleName(QStringLiteral("Senha do supervisor"));
    edtSenha->setToolTip(QStringLiteral("Senha"));
    maskPassword(edtSenha);
    edtSenha->setStyleSheet(QStringLiteral("QLineEdit { padding: 3px; }"));
    edtSenha->setGeometry(30, 42, 240, 30);
    edtSenha->installEventFilter(this);

    auto* painel = new ActionPanel(QStringLiteral("pnConfirma"), QStringLiteral("imgConfirma"),
                                   QStringLiteral("lbConfirma"), QStringLiteral("btConfirma"),
                                   QStringLiteral("Confirmar"), QStringLiteral("object-select"),
                                   ActionPanel::Shape::Button, this);
    pnConfirma = painel;
    imgConfirma = painel->img;
    lbConfirma = painel->lb;
    btConfirma = painel->bt;
    painel->setFixedWidth(150);
    // Only y counts here; FormResize then centres x at (300 - 150) / 2 = 75.
    painel->move(0, 100);
    connect(btConfirma, &QPushButton::clicked, this, &TfrmPermissaoAcesso::btConfirmaClick);
    FormResize();
}

bool TfrmPermissaoAcesso::CheckPermission(const QString& right, QWidget* caller) {
    // Stays true when the rights suffice; otherwise showing the window resets it.
    FValido = true;
    if (!PermissaoConcedida(m_sessao.operador, right)) {
        QWidget* over = caller ? caller->window() : QApplication::activeWindow();
        // With no caller, the active window may be missing or this very window; the position then
        // stays as it was.
        if (over && over != this)
            move(over->frameGeometry().center() - QPoint(width() / 2, height() / 2));
        exec();
    }
    return FValido;
}

void TfrmPermissaoAcesso::btConfirmaClick() {
    if (SenhaAdministradorValida(m_sessao.senhasAdministradores, edtSenha->text())) {
        FValido = true;
        accept();
    } else {
        // The window stays open and FValido stays false, so the password can be typed again.
        ShowMessage(this, QStringLiteral("Senha inválida!"));
    }
}

void TfrmPermissaoAcesso::FormShow() {
    FValido = false;
    edtSenha->clear();
    edtSenha->setFocus();
}

void TfrmPermissaoAcesso::FormResize() {
    if (pnConfirma)
        pnConfirma->move((width() - pnConfirma->width()) / 2, pnConfirma->y());
}

void TfrmPermissaoAcesso::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPermissaoAcesso::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

bool TfrmPermissaoAcesso::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtSenha && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // Enter takes the button's own path; returning true keeps QDialog from handling the
            // key too.
            btConfirma->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
