#pragma once
// The frame every screen is built in: the title bar with its "Voltar" picture, the footer bar, the
// action panels, labelled fields, clickable pictures, and the trimming of typed boxes.

#include <QString>

#include <functional>

class PainelAcao;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace ui {

// The title bar of a window: pnTopo holding the centred lbTitulo and, at its left, a picture with
// the hint "Voltar" (named voltarName) that runs voltar. Returns pnTopo.
QFrame* CriaBarraTitulo(QWidget* window, const QString& titulo, const QString& voltarName, QLabel** lbTitulo,
                        QLabel** imgVoltar, std::function<void()> voltar);

// The frame a screen is built in: its background, a column layout without margins and, on top, the
// title bar (as CriaBarraTitulo) whose picture closes the window, or runs voltar when given. The
// caller adds the body and the footer to the returned column.
QVBoxLayout* CriaMoldura(QDialog* window, const QString& titulo, const QString& voltarName, QFrame** pnTopo,
                         QLabel** lbTitulo, QLabel** imgVoltar, std::function<void()> voltar = {});
// The footer bar of a window (pnRodape); *barra receives its row layout.
QFrame* CriaRodape(QWidget* window, QHBoxLayout** barra);
// An action of a window: a button panel named "pn", "img", "lb" and "bt" + nome, that Enter in a
// box does not press by default.
PainelAcao* CriaAcao(QWidget* parent, const QString& nome, const QString& caption, const QString& icone);
// The footer of an edit dialog: the actions Salvar and Cancelar at its right.
QFrame* CriaRodapeSalvarCancelar(QWidget* window, PainelAcao** pnSalvar, PainelAcao** pnCancelar);

// A picture that acts when clicked: an icon of the bundled set, a hint, an objectName. Screen
// readers see a button named by the hint (say what it does: "Adicionar telefone").
QLabel* CriaImagem(QWidget* parent, const QString& name, const QString& icone, const QString& dica,
                   std::function<void()> fn);

// The width a window needs for its whole title in the title bar: the caption in bold (as window
// managers draw it) beside the window's icon and buttons.
int LarguraDoTitulo(const QString& titulo);

// Trims a box's text with TrimText and writes it back with the caret at its end; returns the text.
QString Apara(QLineEdit* box);
QString Apara(QPlainTextEdit* box);

// A label over its box, the way the dialogs lay out their fields; the label names the box for
// screen readers.
QWidget* Campo(const QString& rotulo, QWidget* box, QWidget* parent);

} // namespace ui
