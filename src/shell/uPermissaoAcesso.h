#pragma once
// Access rights: the signed-in operator's level and one-letter rights (read from the session)
// decide whether a guarded action runs; a refused right can be overridden by typing an administrator's password in
// TfrmPermissaoAcesso.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
struct OperadorSessao;
struct Sessao;

// The level of the operators that may do everything.
inline const QString kNivelAdministrador = QStringLiteral("Administrador");
// The right that lets administrators alone through (the settings' operators section).
inline const QString kDireitoAdmin = QStringLiteral("admin");

// The decision without a password, from the operator row's level and the value of the asked
// right's column: an administrator is allowed everything; "admin" is allowed to administrators only;
// any other right is refused only by "n" ("s", an empty value or anything else allows).
bool PermissaoConcedida(const QString& level, const QString& right, const QString& rightValue);

// The same decision for the signed-in operator. With no operator signed in (id 0), or a right the
// operator has no column for, the right counts as refused.
bool PermissaoConcedida(const OperadorSessao& operador, const QString& right);

// True when one of the administrators' password hashes equals MD5Hex(typedPassword), ignoring
// letter case.
bool SenhaAdministradorValida(const QStringList& adminHashes, const QString& typedPassword);

// What every guarded action asks before it runs. Called on the user-interface thread.
class PermissionChecker {
public:
    virtual ~PermissionChecker() = default;
    // True when the signed-in operator may do the action named by right (a right column of
    // mt_operator, or "admin"), possibly after an administrator typed their password. On false the
    // caller does nothing further and shows nothing more.
    virtual bool CheckPermission(const QString& right, QWidget* caller = nullptr) = 0;
};

// The "Permissão" window: asks for an administrator's password when the operator's own right
// refuses an action. Created once at start and reused for every check.
class TfrmPermissaoAcesso : public QDialog, public PermissionChecker {
    Q_OBJECT
public:
    explicit TfrmPermissaoAcesso(const Sessao& sessao, QWidget* parent = nullptr);

    // Allowed at once by the signed-in operator's rights; otherwise shows this window modally, centred on caller
    // (or on the active window), and returns whether a valid administrator password was typed.
    // A granted password is good for this one call.
    bool CheckPermission(const QString& right, QWidget* caller = nullptr) override;

    // The outcome of the last check.
    bool FValido = false;

    QLabel* lbSenhaAdministrador = nullptr; // "Senha de Administrador"
    QLineEdit* edtSenha = nullptr;          // masked with "*"
    QWidget* pnConfirma = nullptr;          // the "Confirmar" panel
    QLabel* imgConfirma = nullptr;
    QLabel* lbConfirma = nullptr;
    QPushButton* btConfirma = nullptr; // hidden

public slots:
    void btConfirmaClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormResize();

    const Sessao& m_sessao;
};
