#pragma once
// The operator login: its SQL texts, the version text, the tile layout rule, and the worker step
// that checks the credentials and loads the merchant's operators, settings, merchant record and
// texts. No widgets.

#include "data/SqlReply.h"
#include "orders/OpeningHours.h"
#include "orders/OrderStatus.h"
#include "orders/ShopSettings.h"

#include <QString>

#include <optional>
#include <vector>

class QueryWorker;

// ---- SQL texts (M: the merchant code in decimal) ----

// The operator with exactly this user name and password hash (case-sensitive, no patterns).
QString SqlLoginOperador(const QString& user, const QString& passwordHash, int merchantId);
QString SqlOperadores(int merchantId);
QString SqlAtualizaVersao(const QString& versao, int merchantId);
QString SqlSettings(int merchantId);
QString SqlMerchant(int merchantId);
QString SqlTextosLoja(int merchantId); // the shop's row of mt_bot_message_default

// The merchant code typed in the login box as a whole number (leading zeros dropped, blanks at
// either end ignored, an optional sign); nothing when the text is not a 32-bit whole number.
std::optional<int> LeCodigoEstabelecimento(const QString& text);

// ---- the version ----

// The file version written "%d.%d.%d.%d" without its last two characters: 2.0.0.0 -> "2.0.0".
QString Versao(int major, int minor, int release, int build);
// The running program's version (the build's version number, build part 0).
QString VersaoPrograma();

// ---- the tile bar ----

// The gap between two tiles for a window width: (width - 870) / 8 rounded to the nearest whole
// number, a half to the even neighbour. Negative below 870 (the tiles then overlap).
int GapTiles(int windowWidth);
// The left edge of each tile, in order: the first at 20, each next at the previous left + its
// width + gap + 1.
std::vector<int> PosicoesTiles(int windowWidth, const std::vector<int>& tileWidths);

// ---- the login worker step ----

// What a login attempt found, handed back to the main window.
struct ResultadoLogin {
    int FOperatorID = 0;
    int FMerchantID = 0; // set once the merchant record came back
    QString versao;
    StatusNotices avisos; // the status notices' templates
    ShopSettings ajustes; // the shop's settings
    ShopHours horario;    // the shop's weekly hours
    // The shop's rows as the login read them (each one row): mt_settings, mt_merchant and
    // mt_bot_message_default, for whoever reads them after the login (the desk's bot).
    SqlReply settings, merchant, textos;
};

// The worker step of the login (runs on the worker thread): reads the merchant code, checks user
// and password, loads mt_operator (the session's operator is taken from it at the hand-back),
// writes the version into mt_settings, loads mt_settings and mt_merchant and reads the texts.
// Returns the deciding reply: an error (also for a code that is not a number and for missing
// templates), none (no such operator, or an empty operator list, settings or merchant), or the
// merchant reply on success. Throws like the calls it makes (the background query turns that into
// an error).
SqlReply ExecutaLogin(QueryWorker& w, const QString& merchantText, const QString& user,
                      const QString& password, const QString& versao, ResultadoLogin& out);
