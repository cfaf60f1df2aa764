/*
 * Builds the common parts of a window from Qt widgets: title bar, footer, action buttons,
 * clickable pictures and labelled fields. createWindowFrame starts a column with the title bar,
 * and the caller goes on with the body and a footer. The widgets get a parent when they are
 * created, so Qt releases them with it. The object names set here matter beyond lookup: the style
 * sheets of the title bar and the footer select their frames by them.
 */
#include "ui/WindowFrame.h"

#include "data/uFunctions.h"
#include "ui/Accessibility.h"
#include "ui/ActionPanel.h"
#include "ui/Icons.h"
#include "ui/Keys.h"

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

QFrame* createTitleBar(QWidget* window, const QString& title, const QString& backName, QLabel** lbTitulo,
                       QLabel** imgVoltar, std::function<void()> back) {
    auto* pnTopo = new QFrame(window);
    pnTopo->setObjectName(QStringLiteral("pnTopo"));
    pnTopo->setFixedHeight(46);
    // Holds the focus when a window shows (so that no box has it) but is no Tab stop.
    pnTopo->setFocusPolicy(Qt::NoFocus);
    // The QLabel rule reaches the labels inside the bar, so the title is white without a style of
    // its own.
    pnTopo->setStyleSheet(QStringLiteral("#pnTopo { background: #1f6fb2; } QLabel { color: white; }"));
    auto* layout = new QHBoxLayout(pnTopo);
    layout->setContentsMargins(10, 4, 10, 4);
    auto* img = new QLabel(pnTopo);
    img->setObjectName(backName);
    img->setToolTip(QStringLiteral("Voltar"));
    img->setPixmap(themedPixmap(QStringLiteral("go-previous"), 26, Qt::white));
    img->setCursor(Qt::PointingHandCursor);
    img->setFixedWidth(34);
    // The function is needed twice, for the accessible button and for the click, so it may be
    // moved only in the second call.
    makeAccessibleButton(img, QStringLiteral("Voltar"), back);
    onClick(img, std::move(back));
    auto* lb = new QLabel(title, pnTopo);
    lb->setObjectName(QStringLiteral("lbTitulo"));
    lb->setAlignment(Qt::AlignCenter);
    QFont f = lb->font();
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    lb->setFont(f);
    // An empty widget as wide as the picture on the left. With 34 pixels taken at both ends, the
    // title is centred in the whole bar and not just in the space beside the picture.
    auto* direita = new QWidget(pnTopo);
    direita->setFixedWidth(34);
    layout->addWidget(img);
    layout->addWidget(lb, 1);
    layout->addWidget(direita);
    *lbTitulo = lb;
    *imgVoltar = img;
    return pnTopo;
}

QVBoxLayout* createWindowFrame(QDialog* window, const QString& title, const QString& backName,
                               QFrame** pnTopo, QLabel** lbTitulo, QLabel** imgVoltar,
                               std::function<void()> back) {
    window->setStyleSheet(QStringLiteral("QDialog { background: #f4f6f8; }"));
    // Built on window, the layout becomes the window's own, so window must not have a layout yet.
    auto* raiz = new QVBoxLayout(window);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // Capturing the plain pointer works because the picture that keeps this function is released
    // with the window.
    if (!back)
        back = [window] { window->close(); };
    *pnTopo = createTitleBar(window, title, backName, lbTitulo, imgVoltar, std::move(back));
    raiz->addWidget(*pnTopo);
    return raiz;
}

// The footer only gets a parent here; the caller must still add it to the window's column.
QFrame* createFooter(QWidget* window, QHBoxLayout** bar) {
    auto* footer = new QFrame(window);
    footer->setObjectName(QStringLiteral("pnRodape"));
    footer->setStyleSheet(QStringLiteral("#pnRodape { background: #e3e8ec; }"));
    *bar = new QHBoxLayout(footer);
    (*bar)->setContentsMargins(14, 8, 14, 8);
    return footer;
}

// The four object names come from one: "Salvar" gives pnSalvar, imgSalvar, lbSalvar and btSalvar.
// Two actions of one window therefore need different names.
ActionPanel* createAction(QWidget* parent, const QString& name, const QString& caption, const QString& icon) {
    auto* p = new ActionPanel(QStringLiteral("pn") + name, QStringLiteral("img") + name,
                              QStringLiteral("lb") + name, QStringLiteral("bt") + name, caption, icon,
                              ActionPanel::Shape::Button, parent);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a line
    // edit would press one of them.
    p->bt->setAutoDefault(false);
    return p;
}

QFrame* createSaveCancelFooter(QWidget* window, ActionPanel** pnSalvar, ActionPanel** pnCancelar) {
    QHBoxLayout* bar = nullptr;
    QFrame* footer = createFooter(window, &bar);
    *pnSalvar = createAction(footer, QStringLiteral("Salvar"), QStringLiteral("Salvar"),
                             QStringLiteral("document-save"));
    *pnCancelar = createAction(footer, QStringLiteral("Cancelar"), QStringLiteral("Cancelar"),
                               QStringLiteral("window-close"));
    // The stretch takes up the free width. It has to be added before the two actions to push them
    // to the right.
    bar->addStretch(1);
    bar->addWidget(*pnSalvar);
    bar->addWidget(*pnCancelar);
    return footer;
}

QLabel* createClickableImage(QWidget* parent, const QString& name, const QString& icon, const QString& tip,
                             std::function<void()> fn) {
    auto* img = new QLabel(parent);
    img->setObjectName(name);
    img->setToolTip(tip);
    img->setPixmap(themedPixmap(icon, 22));
    img->setCursor(Qt::PointingHandCursor);
    img->setFixedSize(28, 28);
    img->setAlignment(Qt::AlignCenter);
    // Uses fn before the next call moves it away, as in the title bar.
    makeAccessibleButton(img, tip, fn);
    onClick(img, std::move(fn));
    return img;
}

// Measures with the application's font, so the QApplication must exist. A title 200 pixels wide in
// bold gives 200 + 110 = 310.
int titleWidth(const QString& title) {
    QFont f = QApplication::font();
    f.setBold(true);
    constexpr int kIconAndButtons = 110;
    return QFontMetrics(f).horizontalAdvance(title) + kIconAndButtons;
}

QString trimmedText(QLineEdit* box) {
    const QString texto = TrimText(box->text());
    // Setting the text also clears the box's undo history, so the operator cannot undo back to the
    // untrimmed text.
    box->setText(texto);
    box->setCursorPosition(texto.size());
    return texto;
}

QString trimmedText(QPlainTextEdit* box) {
    const QString texto = TrimText(box->toPlainText());
    box->setPlainText(texto);
    // setPlainText leaves the caret at the start of the text, so it has to be moved afterwards.
    box->moveCursor(QTextCursor::End);
    return texto;
}

QWidget* labelledField(const QString& label, QWidget* box, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    auto* lb = new QLabel(label, w);
    // The label names the box for screen readers.
    lb->setBuddy(box);
    // A name given by the caller stays; the label only fills in a missing one.
    if (box->accessibleName().isEmpty())
        box->setAccessibleName(label);
    l->addWidget(lb);
    // The layout makes box a child of w, whatever parent it had, so it is released with the field.
    l->addWidget(box);
    return w;
}

} // namespace ui
