#pragma once
// Password digests as the data server stores them.

#include <QString>

// MD5 of the text taken one byte per character as 7-bit ASCII (every character above code 127
// counts as "?"), written as 32 lowercase hexadecimal digits.
QString MD5Hex(const QString& text);
