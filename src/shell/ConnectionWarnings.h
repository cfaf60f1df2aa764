#pragma once
// What the desk checks about its way to the data server when it starts (no windows here): the
// address of connection.dat and the certificate authorities named in the desk's settings file.

#include <QString>

class QSettings;

// The desk's settings file entry ([conexao] certificadoCA=...) naming a file of PEM certificates
// whose authorities the desk trusts for an https:// data server, in place of the system's.
inline constexpr char kCaFileSetting[] = "conexao/certificadoCA";

// The file named by kCaFileSetting in settings; empty when none is named.
QString CaFileSetting(const QSettings& settings);

// The warning the desk shows once at start, or an empty text:
// - an http:// address to anything but this computer (localhost, 127.x.x.x, ::1): the shop's access
//   key and its data would cross the network unencrypted;
// - a certificate file named in the settings that does not exist.
QString ConnectionWarning(const QString& url, const QString& caFile);
