// Formatar on Qt's edit field (library brivento_data_widgets).
#include "data/uFormat.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QThread>

namespace {

void formatarAgora(QLineEdit* edit, TFormato kind, const QString& extra) {
    const QString text = FormatarTexto(kind, edit->text(), extra);
    if (text != edit->text())
        edit->setText(text);
    edit->setCursorPosition(int(text.size()));
}

} // namespace

void Formatar(QObject* field, TFormato kind, const QString& extra) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (!edit)
        return;
    if (QThread::currentThread() == edit->thread()) {
        formatarAgora(edit, kind, extra);
        return;
    }
    // Dropped by Qt when the field is gone before the queued call runs.
    QMetaObject::invokeMethod(
        edit, [edit, kind, extra] { formatarAgora(edit, kind, extra); }, Qt::QueuedConnection);
}
