// Formatar on a real edit field (offscreen): the rewrite, the caret, no write when nothing
// changes, the hop to the field's thread, and objects that are not edit fields.

#include "data/uFormat.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QThread>

TEST(Formatar, RewritesTheFieldAndPutsTheCaretAtTheEnd) {
    QLineEdit edit;
    edit.setText("11987654321");
    edit.setCursorPosition(0);
    Formatar(&edit, TFormato::Celular);
    EXPECT_EQ(edit.text(), "(11) 98765-4321");
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());
}

TEST(Formatar, MoneyWithoutExtraWritesRealSymbol) {
    QLineEdit edit;
    edit.setText("1234");
    Formatar(&edit, TFormato::Money, "");
    EXPECT_EQ(edit.text(), "R$ 12,34");
}

TEST(Formatar, UnknownStateEmptiesTheField) {
    QLineEdit edit;
    edit.setText("123456789");
    Formatar(&edit, TFormato::InscricaoEstadual, "XY");
    EXPECT_EQ(edit.text(), "");
}

TEST(Formatar, FromTheChangeEventItEndsAfterOneRewrite) {
    QLineEdit edit;
    int calls = 0;
    QObject::connect(&edit, &QLineEdit::textChanged, [&] {
        ++calls;
        Formatar(&edit, TFormato::CPF);
    });
    edit.setText("12345678909");
    EXPECT_EQ(edit.text(), "123.456.789-09");
    EXPECT_EQ(calls, 2); // the typed text, then the formatted one; the third write is skipped
}

TEST(Formatar, WritesNothingWhenTheTextIsAlreadyFormatted) {
    QLineEdit edit;
    edit.setText("(11) 3333-4444");
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    Formatar(&edit, TFormato::TelefoneFixo);
    EXPECT_EQ(changed.count(), 0);
}

TEST(Formatar, LeavesOtherObjectsAlone) {
    QLabel label("12345678909");
    Formatar(&label, TFormato::CPF);
    EXPECT_EQ(label.text(), "12345678909");
    Formatar(nullptr, TFormato::CPF);
}

TEST(Formatar, FromAnotherThreadRunsOnTheFieldsThread) {
    QLineEdit edit;
    edit.setText("01310100");
    QThread* worker = QThread::create([&edit] { Formatar(&edit, TFormato::CEP); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(edit.text(), "01310100"); // queued, not yet run
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), "01.310-100");
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
