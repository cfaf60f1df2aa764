#pragma once
// The shop's status notices as the login reads them, for tests that build a session by hand.

#include "data/SqlGateway.h"
#include "orders/OrderStatus.h"

// Reads the notices of the shop's row of mt_bot_message_default into out; false when the data
// server failed or the shop has no row.
inline bool CarregaAvisos(const SqlGateway& gateway, int merchantId, StatusNotices& out) {
    try {
        const JsonRows rows = gateway
                                  .InjectSQL("SELECT * FROM mt_bot_message_default WHERE merchant_id = " +
                                             QString::number(merchantId))
                                  .orThrow()
                                  .rows();
        if (rows.count() == 0)
            return false;
        out = StatusNoticesFromRow(rows[0]);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
