#pragma once
// Pix at the order: the shop's Pix key with its checks, and the "Pix copia e cola" code of an
// amount - the static BR Code, the Central Bank's payload in the EMV merchant-presented QR format:
//
//   00 payload format "01"
//   26 merchant account: 00 "br.gov.bcb.pix", 01 the key
//   52 merchant category "0000", 53 currency "986" (real), 54 the amount ("1234.50")
//   58 country "BR", 59 the receiver's name (up to 25), 60 the city (up to 15), both plain ASCII
//   62 additional data: 05 the txid (up to 25 letters and digits; "***" for none)
//   63 the CRC16/CCITT-FALSE of everything before it, "6304" included, in 4 upper-case hex digits
//
// every field written as its two-digit id, its two-digit length and its value. No widgets.

#include "data/uJson.h"
#include "orders/Money.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

class MemTable;

// The five kinds of Pix key, and None for a shop without Pix.
enum class PixKeyKind { None, Cpf, Cnpj, Phone, Email, Random };

// The word stored in mt_settings.pix_key_type: "", "cpf", "cnpj", "celular", "email", "aleatoria".
QString PixKeyKindText(PixKeyKind kind);
// The kind of a stored word; None for anything else.
PixKeyKind PixKeyKindFromText(const QString& text);

// 11 digits whose two check digits are right, not all the same digit.
bool IsValidCpf(const QString& digits);
// 14 digits whose two check digits are right, not all the same digit.
bool IsValidCnpj(const QString& digits);

// The key as the Pix directory holds it, from the key as typed: CPF and CNPJ as their digits
// ("529.982.247-25" -> "52998224725"), a mobile phone as "+55", the area code and the 9-digit number
// ("(11) 98765-4321" -> "+5511987654321"), an e-mail in lower case (up to 77 characters), a random
// key as its lower-case UUID. nullopt when the text is no valid key of that kind.
std::optional<QString> NormalizePixKey(PixKeyKind kind, const QString& typed);

// The text with its accents taken off ("São João" -> "Sao Joao", "Açaí" -> "Acai"); other
// characters are kept as they are.
QString WithoutAccents(const QString& text);

inline constexpr int kPixNameMax = 25;
inline constexpr int kPixCityMax = 15;

// Who receives the shop's Pix (the Pix columns of mt_settings).
struct PixReceiver {
    PixKeyKind kind = PixKeyKind::None;
    QString key;
    QString name; // the receiver's name as it must appear; accents are taken off in the code
    QString city;
};

// The receiver of a row holding pix_key_type, pix_key, pix_name and pix_city.
PixReceiver PixReceiverFromRow(const JsonRow& row);
PixReceiver PixReceiverFromTable(const MemTable& table, int row);

// Why a receiver cannot receive: the message, and the field it is about.
struct PixRefusal {
    enum class Field { Kind, Key, Name, City };
    QString message;
    Field field = Field::Key;
};

// The first thing wrong with the receiver, in the order kind, key, name, city; nothing when it can
// receive. On success, normalized (when given) gets the receiver as it is stored: the key in its
// directory form, name and city trimmed.
std::optional<PixRefusal> CheckPixReceiver(const PixReceiver& receiver, PixReceiver* normalized = nullptr);
// The shop takes Pix: a kind is chosen and the receiver passes CheckPixReceiver.
bool CanReceivePix(const PixReceiver& receiver);

// The txid of an order: its number; "***" (no txid) for an order not stored yet.
QString PixTxid(int orderId);

// CRC16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
quint16 Crc16CcittFalse(QByteArrayView data);

// The "Pix copia e cola" code of amount for the receiver, with txid (letters and digits beyond the
// first 25 are dropped, as is anything else; "***" when none is left). Empty when the receiver
// cannot receive or the amount is not above zero.
QString PixPayload(const PixReceiver& receiver, Money amount, const QString& txid);
