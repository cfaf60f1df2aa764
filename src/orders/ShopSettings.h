#pragma once
// The shop's settings (its row of mt_settings) as one typed value: read once at sign-in, carried
// by the session, read again after the settings screen stores them. Each switch is stored as the
// one-letter flag "s" (yes) or "n" (no); anything but "s" reads as no.

#include "data/uJson.h"
#include "orders/PixCode.h"

class MemTable;

struct ShopSettings {
    bool previewPrints = false;      // pre_visualizar_impressao: printouts show a preview first
    bool botPower = false;           // bot_power: the bot answers
    bool listById = false;           // bot_list_command: options are ids, else command codes
    bool blockNegativeStock = false; // block_negative_stock: no product is sold below zero
    bool countStock = false;         // count_stock: orders take their lines out of stock
    bool answersOutOfHours = false;  // bot_out_of_hours: while closed the bot answers its text
    PixReceiver pix;                 // the shop's Pix key, name and city (kind None: no Pix)
};

// The settings of one row of "SELECT * FROM mt_settings ..." (a missing column reads as no).
ShopSettings ShopSettingsFromRow(const JsonRow& row);
// The same from a row of an in-memory table (the columns its layout lacks read as no).
ShopSettings ShopSettingsFromTable(const MemTable& table, int row);
