/*
 * Holds what the registry edit dialogs share: the frame, the code, name and status boxes, the
 * Enter and Tab order, and the save. A derived constructor places its own boxes and cbStatus in
 * m_campos, then calls ordemDosCampos. Its btSalvarClick checks the input and passes the SQL to
 * executaSalvar, which writes and reloads in the background and then updates the list screen on
 * the user-interface thread. FModoEdit steers the derived save and is switched on here once an
 * insert has gone through.
 */
#include "registries/uCadastroRegistro.h"

#include "registries/RegistryRules.h"
#include "registries/RegistryWidgets.h"
#include "registries/uCadastroLista.h"

#include "data/uFunctions.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/Keys.h"
#include "ui/uMensagem.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace registries {

TfrmCadastroRegistro::TfrmCadastroRegistro(TfrmCadastroLista& lista, const QString& caption,
                                           const QString& rotuloNome, const QString& dicaNome,
                                           const QString& rotuloStatus, QWidget* parent)
    : QDialog(parent ? parent : &lista), m_lista(lista) {
    setWindowTitle(caption);
    QVBoxLayout* raiz =
        createWindowFrame(this, QString(), QStringLiteral("imgVoltar"), &pnTopo, &lbTitulo, &imgVoltar);

    auto* corpo = new QWidget(this);
    m_campos = new QGridLayout(corpo);
    m_campos->setContentsMargins(16, 12, 16, 12);
    m_campos->setHorizontalSpacing(12);
    m_campos->setVerticalSpacing(8);
    raiz->addWidget(corpo, 1);

    edtCodigo = new QLineEdit(QStringLiteral("0"), corpo);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->setAlignment(Qt::AlignRight);
    edtCodigo->setMaxLength(kDigitosCodigo);
    // The pattern takes digits only but also matches an empty text, which is why codigoVazioZero
    // is needed before a save.
    edtCodigo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtCodigo));
    edtNome = new QLineEdit(corpo);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    if (!dicaNome.isEmpty()) {
        edtNome->setPlaceholderText(dicaNome);
        edtNome->setToolTip(dicaNome);
    }
    cbStatus = new QComboBox(corpo);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    ui::findAsYouType(cbStatus);
    cbStatus->addItems({kSim, kNao});

    m_campos->addWidget(labelledField(QStringLiteral("Código"), edtCodigo, corpo), 0, 0);
    m_campos->addWidget(labelledField(rotuloNome, edtNome, corpo), 0, 1);
    m_campos->setColumnStretch(0, 1);
    m_campos->setColumnStretch(1, 3);
    Q_UNUSED(rotuloStatus);
    // Each registry places cbStatus (labelled rotuloStatus) among its own boxes.
    cbStatus->setProperty("rotulo", rotuloStatus);

    raiz->addWidget(createSaveCancelFooter(this, &pnSalvar, &pnCancelar));
    imgSalvar = pnSalvar->img;
    lbSalvar = pnSalvar->lb;
    btSalvar = pnSalvar->bt;
    imgCancelar = pnCancelar->img;
    lbCancelar = pnCancelar->lb;
    btCancelar = pnCancelar->bt;

    // btSalvarClick is virtual, so a click reaches the derived dialog's version although the
    // connection is made in the base constructor.
    connect(btSalvar, &QPushButton::clicked, this, &TfrmCadastroRegistro::btSalvarClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmCadastroRegistro::btCancelarClick);
}

// Tab goes on from the last box given here to Salvar and Cancelar. A dialog with a further stop
// after that box has to chain it after this call.
void TfrmCadastroRegistro::ordemDosCampos(const std::vector<QWidget*>& campos, std::function<void()> ultimo) {
    enterAdvances(campos, std::move(ultimo));
    if (!campos.empty()) {
        chainTabOrder({campos.back(), pnSalvar, pnCancelar});
    }
}

void TfrmCadastroRegistro::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus goes to the title bar, so the dialog does not open with the cursor in a text box.
    pnTopo->setFocus();
}

void TfrmCadastroRegistro::btCancelarClick() {
    close();
}

void TfrmCadastroRegistro::setStatus(const QString& active) {
    cbStatus->setCurrentText(StatusForDialog(active));
}

// Call it before the SQL is built, since the saves read edtCodigo's text as it stands: "" becomes
// "0", while "12" is left alone.
void TfrmCadastroRegistro::codigoVazioZero() {
    if (edtCodigo->text().isEmpty()) {
        edtCodigo->setText(QStringLiteral("0"));
    }
}

bool TfrmCadastroRegistro::nomeInformado(const QString& mensagem) {
    // Tests for an empty text only, so a name of nothing but spaces counts as given unless the
    // caller has trimmed the box first.
    if (!edtNome->text().isEmpty()) {
        return true;
    }
    ShowMessage(this, mensagem);
    edtNome->setFocus();
    return false;
}

void TfrmCadastroRegistro::executaSalvar(const QStringList& writes, bool novo, int id, const QString& reload,
                                         MemTable& table, std::function<void(int)> onId,
                                         std::function<void()> afterRows) {
    // The lambdas below can run after this function has returned, so they hold copies of the texts
    // and callbacks and plain pointers to the table and the list screen; both objects have to
    // outlive the save.
    MemTable* t = &table;
    TfrmCadastroLista* lista = &m_lista;
    m_lista.queries()
        .query(this)
        .work([this, writes, novo, id, reload, t, onId](QueryWorker& w) {
            int rowId = id;
            QStringList rest = writes;
            // For a new row the INSERT is taken off the front and sent alone, because its reply
            // carries the id; later writes and the reload follow with that id. With a single
            // INSERT, rest is then empty and only the reload remains. For a change, rest keeps all
            // the writes and rowId stays the id passed in.
            if (novo && !rest.isEmpty()) {
                // The id the data server gave this very insert.
                rowId = InsertIdOf(w.InjectSQL(rest.takeFirst()));
                w.AtHandBack([this, onId, rowId] {
                    onId(rowId);
                    // Stored: should the rest fail, Salvar again changes this row instead of
                    // adding a second one.
                    FModoEdit = true;
                });
            }
            return TfrmCadastroLista::EscreveERecarrega(w, rest, reload, *t, rowId);
        })
        .handBack([this, lista, afterRows](const SqlReply& reply, QDialog*) {
            switch (reply.kind()) {
            case SqlReply::Kind::Error:
                // The dialog stays open with what was typed, so the operator can try again; the
                // list keeps the rows it shows.
                ShowMessage(this, kErroNaConexao);
                return;
            case SqlReply::Kind::Rows:
                // The reloads the dialogs pass are built without the search text, so a text left
                // in the box would not match the rows now shown.
                lista->edtBusca->clear();
                if (afterRows) {
                    afterRows();
                }
                lista->ExistsDados();
                lista->FRegistroSalvo = true;
                break;
            // The save went through but the reload brought no rows: afterRows is skipped and
            // FRegistroSalvo is not set, yet the dialog still closes.
            case SqlReply::Kind::None:
                lista->NotExistsDados();
                break;
            }
            close();
        })
        .start();
}

} // namespace registries
