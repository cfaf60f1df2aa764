#pragma once
// The frame every screen is built in: the title bar with its "Voltar" picture, the footer bar, the
// action panels, labelled fields, clickable pictures, and the trimming of typed boxes.

#include <QString>

#include <functional>

class ActionPanel;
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
// the hint "Voltar" (named backName) that runs back. Returns pnTopo.
QFrame* createTitleBar(QWidget* window, const QString& title, const QString& backName, QLabel** lbTitulo,
                       QLabel** imgVoltar, std::function<void()> back);

// The frame a screen is built in: its background, a column layout without margins and, on top, the
// title bar (as createTitleBar) whose picture closes the window, or runs back when given. The
// caller adds the body and the footer to the returned column.
QVBoxLayout* createWindowFrame(QDialog* window, const QString& title, const QString& backName,
                               QFrame** pnTopo, QLabel** lbTitulo, QLabel** imgVoltar,
                               std::function<void()> back = {});
// The footer bar of a window (pnRodape); *bar receives its row layout.
QFrame* createFooter(QWidget* window, QHBoxLayout** bar);
// An action of a window: a button panel named "pn", "img", "lb" and "bt" + name, that Enter in a
// box does not press by default.
ActionPanel* createAction(QWidget* parent, const QString& name, const QString& caption, const QString& icon);
// The footer of an edit dialog: the actions Salvar and Cancelar at its right.
QFrame* createSaveCancelFooter(QWidget* window, ActionPanel** pnSalvar, ActionPanel** pnCancelar);

// A picture that acts when clicked: an icon of the bundled set, a hint, an objectName. Screen
// readers see a button named by the hint (say what it does: "Adicionar telefone").
QLabel* createClickableImage(QWidget* parent, const QString& name, const QString& icon, const QString& tip,
                             std::function<void()> fn);

// The width a window needs for its whole title in the title bar: the caption in bold (as window
// managers draw it) beside the window's icon and buttons.
int titleWidth(const QString& title);

// Trims a box's text with TrimText and writes it back with the caret at its end; returns the text.
QString trimmedText(QLineEdit* box);
QString trimmedText(QPlainTextEdit* box);

// A label over its box, the way the dialogs lay out their fields; the label names the box for
// screen readers.
QWidget* labelledField(const QString& label, QWidget* box, QWidget* parent);

} // namespace ui
