#include "whatsapp/WhatsappFormat.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// One mark: the mark character, not preceded by a word character, then a text that neither starts
// nor ends with a blank, then the mark, not followed by a word character.
QString Aplica(QString line, const QString& mark, const QString& open, const QString& close) {
    const QString m = QRegularExpression::escape(mark);
    const QRegularExpression re(QStringLiteral("(?<![\\w%1])%1(?=\\S)(.+?)(?<=\\S)%1(?![\\w%1])").arg(m),
                                QRegularExpression::UseUnicodePropertiesOption);
    return line.replace(re, open + QStringLiteral("\\1") + close);
}

} // namespace

QString WhatsappHtml(const QString& text) {
    QStringList lines = text.toHtmlEscaped().split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = Aplica(line, QStringLiteral("```"), QStringLiteral("<tt>"), QStringLiteral("</tt>"));
        line = Aplica(line, QStringLiteral("*"), QStringLiteral("<b>"), QStringLiteral("</b>"));
        line = Aplica(line, QStringLiteral("_"), QStringLiteral("<i>"), QStringLiteral("</i>"));
        line = Aplica(line, QStringLiteral("~"), QStringLiteral("<s>"), QStringLiteral("</s>"));
        // Runs of blanks stay as typed (menus align with them).
        line.replace(QStringLiteral("  "), QStringLiteral("&nbsp; "));
    }
    return lines.join(QStringLiteral("<br>"));
}
