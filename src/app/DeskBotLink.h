#pragma once
// The settings screen's link to the bot: what it saved goes into the bot's snapshot, which is
// replaced whole, so the next message already gets the new texts and switches and a message in hand
// keeps the snapshot it started with.

#include "backoffice/BotLink.h"
#include "bot/BotSnapshot.h"

class DeskBotLink : public BotLink {
public:
    explicit DeskBotLink(BotSnapshotHolder& snapshots) : m_snapshots(snapshots) {}

    BotTexts texts() const override;
    // A row that cannot be read leaves the bot's part as it was.
    void stored(const StoredShopRows& rows) override;

private:
    BotSnapshotHolder& m_snapshots;
};

// The snapshot old with each row given replacing its part (old itself never changes).
BotSnapshotPtr SnapshotAtualizado(const BotSnapshotPtr& old, const StoredShopRows& rows);
