#pragma once
// The message boxes the operator sees: a fixed text with one OK button, and Yes/No questions
// titled "Atenção!".

#include <QString>

class QWidget;

// The caption of the program's message boxes.
inline const QString kTituloMensagem = QStringLiteral("Brivento");

// A message box with the text and one OK button, modal over parent; returns when it is closed.
void ShowMessage(QWidget* parent, const QString& text);

// A Yes/No question titled "Atenção!"; true for Yes. Enter answers Yes, or No when simPorPadrao
// is false (questions whose Yes throws something away); Esc answers No.
bool Pergunta(QWidget* parent, const QString& text, bool simPorPadrao = true);
