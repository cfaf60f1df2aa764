#pragma once
// Small text and phone routines shared by the screens and the bot.

#include <QString>

// Trims blanks at both ends: white space and control characters of any script (the space, tab,
// line breaks, the no-break space, the ideographic space...). Every letter, accented or not, and
// every symbol or emoji is kept. Keeps at most 255 characters (Unicode code points, as the data
// server's text columns count them) from the first kept one, and never cuts a character in half:
// an emoji, or a letter with its combining accent, that does not fit whole is left out whole.
// Inner characters are kept as they are.
QString TrimText(const QString& text);

// The text as an SQL string literal: between single quotes, every single quote inside doubled.
// (The data server's sessions run with NO_BACKSLASH_ESCAPES, so a backslash is an ordinary
// character and nothing else can end the literal early.)
QString Quoted(const QString& text);

// The characters "0" to "9" of the text, in order.
QString OnlyDigits(const QString& text);

// True when exactly 11 characters remain after removing "(", ")", "-" and blanks.
bool IsValidPhone(const QString& phone);

// Local phone ("(11) 98765-4321") to WhatsApp chat id ("5511987654321@c.us"). With an area code
// of 30 or more the third character (the ninth digit) is dropped. A text that holds no two-digit
// area code (shorter than two characters, or not digits there) gives the empty text: a chat id
// that nothing can be sent to.
QString PhoneToWhatsappId(const QString& phone);

// Chat id ("553187654321@c.us") to the local phone as stored with the customers ("31987654321").
QString WhatsappIdToPhone(const QString& chatId);
