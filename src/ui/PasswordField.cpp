#include "ui/PasswordField.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

// The style of the program with "*" as the password character (style sheets cannot set it on
// every platform style).
class PasswordStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void maskPassword(QLineEdit* field) {
    auto* style = new PasswordStyle();
    style->setParent(field); // released with the field
    field->setStyle(style);
    field->setEchoMode(QLineEdit::Password);
}
