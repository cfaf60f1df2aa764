#pragma once
// How WhatsApp shows a text: *bold*, _italic_, ~struck~ and ```monospace``` marks, line breaks, and
// emoji as they are. Turned into rich text (HTML) for the desk's own chat windows.

#include <QString>

// The text as HTML: special characters escaped, the marks applied where WhatsApp applies them (the
// mark touches the word on both sides and stays inside one line), line breaks as <br>.
QString WhatsappHtml(const QString& text);
