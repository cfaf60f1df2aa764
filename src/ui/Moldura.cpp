/*
 * Builds the shared parts of the windows: title bar with a back picture, footer with action
 * buttons, small clickable pictures and captioned boxes, plus trimming of typed text. CriaMoldura
 * sets the window's root layout and puts the title bar from CriaBarraTitulo on top; the caller
 * adds the rest to the layout it returns. CriaRodapeSalvarCancelar fills a CriaRodape footer with
 * two CriaAcao panels. Widgets belong to their Qt parents, and pointers handed back, also through
 * the out parameters, are not the caller's to delete.
 */
#include "ui/Moldura.h"

#include "data/uFunctions.h"
#include "ui/Acessibilidade.h"
#include "ui/Icones.h"
#include "ui/PainelAcao.h"
#include "ui/Teclas.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

QFrame* CriaBarraTitulo(QWidget* window, const QString& titulo, const QString& voltarName, QLabel** lbTitulo,
                        QLabel** imgVoltar, std::function<void()> voltar) {
    auto* pnTopo = new QFrame(window);
    pnTopo->setObjectName(QStringLiteral("pnTopo"));
    pnTopo->setFixedHeight(46);
    // Holds the focus when a window shows (so that no box has it) but is no Tab stop.
    pnTopo->setFocusPolicy(Qt::NoFocus);
    // The #pnTopo selector limits the background to the frame with that object name, while the
    // QLabel rule reaches the labels inside it.
    pnTopo->setStyleSheet(QStringLiteral("#pnTopo { background: #1f6fb2; } QLabel { color: white; }"));
    auto* layout = new QHBoxLayout(pnTopo);
    layout->setContentsMargins(10, 4, 10, 4);
    auto* img = new QLabel(pnTopo);
    img->setObjectName(voltarName);
    img->setToolTip(QStringLiteral("Voltar"));
    img->setPixmap(IconePixmap(QStringLiteral("go-previous"), 26, Qt::white));
    img->setCursor(Qt::PointingHandCursor);
    img->setFixedWidth(34);
    // The callback is passed here first and moved into AoClicar afterwards; the other way round,
    // TornaBotao would receive a moved-from function.
    TornaBotao(img, QStringLiteral("Voltar"), voltar);
    AoClicar(img, std::move(voltar));
    auto* lb = new QLabel(titulo, pnTopo);
    lb->setObjectName(QStringLiteral("lbTitulo"));
    lb->setAlignment(Qt::AlignCenter);
    QFont f = lb->font();
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    lb->setFont(f);
    // An empty widget as wide as the back picture (34 pixels) balances it, so the title is centred
    // on the bar and not on the space left over.
    auto* direita = new QWidget(pnTopo);
    direita->setFixedWidth(34);
    layout->addWidget(img);
    layout->addWidget(lb, 1);
    layout->addWidget(direita);
    *lbTitulo = lb;
    *imgVoltar = img;
    return pnTopo;
}

QVBoxLayout* CriaMoldura(QDialog* window, const QString& titulo, const QString& voltarName, QFrame** pnTopo,
                         QLabel** lbTitulo, QLabel** imgVoltar, std::function<void()> voltar) {
    window->setStyleSheet(QStringLiteral("QDialog { background: #f4f6f8; }"));
    auto* raiz = new QVBoxLayout(window);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // The default must be in place before the call below, which passes the callback on without
    // checking it for empty.
    if (!voltar)
        voltar = [window] { window->close(); };
    *pnTopo = CriaBarraTitulo(window, titulo, voltarName, lbTitulo, imgVoltar, std::move(voltar));
    raiz->addWidget(*pnTopo);
    return raiz;
}

// The footer's layout comes back empty through barra, for the caller to fill.
QFrame* CriaRodape(QWidget* window, QHBoxLayout** barra) {
    auto* rodape = new QFrame(window);
    rodape->setObjectName(QStringLiteral("pnRodape"));
    rodape->setStyleSheet(QStringLiteral("#pnRodape { background: #e3e8ec; }"));
    *barra = new QHBoxLayout(rodape);
    (*barra)->setContentsMargins(14, 8, 14, 8);
    return rodape;
}

PainelAcao* CriaAcao(QWidget* parent, const QString& nome, const QString& caption, const QString& icone) {
    // One suffix names the whole panel: "Salvar" gives pnSalvar, imgSalvar, lbSalvar and btSalvar.
    auto* p =
        new PainelAcao(QStringLiteral("pn") + nome, QStringLiteral("img") + nome, QStringLiteral("lb") + nome,
                       QStringLiteral("bt") + nome, caption, icone, PainelAcao::Forma::Botao, parent);
    // Push buttons in a QDialog are auto-default, so Enter in a box could press one; turning this
    // off leaves Enter to the boxes' own handlers.
    p->bt->setAutoDefault(false);
    return p;
}

QFrame* CriaRodapeSalvarCancelar(QWidget* window, PainelAcao** pnSalvar, PainelAcao** pnCancelar) {
    QHBoxLayout* barra = nullptr;
    QFrame* rodape = CriaRodape(window, &barra);
    *pnSalvar =
        CriaAcao(rodape, QStringLiteral("Salvar"), QStringLiteral("Salvar"), QStringLiteral("document-save"));
    *pnCancelar = CriaAcao(rodape, QStringLiteral("Cancelar"), QStringLiteral("Cancelar"),
                           QStringLiteral("window-close"));
    // The stretch takes the free width and pushes both actions to the far end.
    barra->addStretch(1);
    barra->addWidget(*pnSalvar);
    barra->addWidget(*pnCancelar);
    return rodape;
}

QLabel* CriaImagem(QWidget* parent, const QString& name, const QString& icone, const QString& dica,
                   std::function<void()> fn) {
    auto* img = new QLabel(parent);
    img->setObjectName(name);
    img->setToolTip(dica);
    img->setPixmap(IconePixmap(icone, 22));
    img->setCursor(Qt::PointingHandCursor);
    img->setFixedSize(28, 28);
    img->setAlignment(Qt::AlignCenter);
    // Same order as in the title bar: fn is passed on before it is moved away.
    TornaBotao(img, dica, fn);
    AoClicar(img, std::move(fn));
    return img;
}

int LarguraDoTitulo(const QString& titulo) {
    QFont f = QApplication::font();
    f.setBold(true);
    constexpr int kIconeEBotoes = 110;
    // The text's width in the bold application font plus the fixed allowance: a title 200 pixels
    // wide gives 310.
    return QFontMetrics(f).horizontalAdvance(titulo) + kIconeEBotoes;
}

QString Apara(QLineEdit* box) {
    const QString texto = TrimText(box->text());
    // The trimmed text is written back so that the box shows exactly what the caller receives.
    box->setText(texto);
    box->setCursorPosition(texto.size());
    return texto;
}

QString Apara(QPlainTextEdit* box) {
    const QString texto = TrimText(box->toPlainText());
    box->setPlainText(texto);
    // setPlainText leaves the cursor at the start, so it is moved to the end, as in the QLineEdit
    // version.
    box->moveCursor(QTextCursor::End);
    return texto;
}

QWidget* Campo(const QString& rotulo, QWidget* box, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    auto* lb = new QLabel(rotulo, w);
    // The label names the box for screen readers.
    lb->setBuddy(box);
    // A name already given to the box is kept; the caption fills in only when there is none.
    if (box->accessibleName().isEmpty())
        box->setAccessibleName(rotulo);
    l->addWidget(lb);
    // Adding the box to the layout makes w its parent, so it is deleted along with w.
    l->addWidget(box);
    return w;
}

} // namespace ui
