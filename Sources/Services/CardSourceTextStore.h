#pragma once
// The text captured around each card, one small JSON file per card in
// "card-sources" beside the board file. Board rows and their sync never carry
// this text; the card detail, the hand-off brief, the evidence export and the
// reply grounding read it back by the card's id.
//
// Synchronous; safe from any thread (every write is atomic, so a reader sees
// the earlier file or the whole new one). Failures are recorded as analytics
// failures and never reach the caller.

#include "APPKit/Cards/CardSourceText.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

namespace CardSourceTextStore {

// The product folder's "card-sources".
QString directory();
// The one place a card's file name is made: the lower-case id + ".json" in
// directory(). Every reader of these files goes through it.
QString filePath(const QUuid &cardID);

// The file's bytes: one compact object, keys sorted, capturedAt in whole
// seconds, the card id in upper case, "/" written as "\/". Nothing when the
// text cannot be written faithfully.
std::optional<QByteArray> encode(const Cards::CardSourceText &text);

// Replaces the card's file; on failure reports "card_source_save_failed" and
// leaves any earlier file as it was.
void save(const Cards::CardSourceText &text);
// Deletes the card's file when there is one; a failure is reported as
// "card_source_remove_failed".
void remove(const QUuid &cardID);
// Absent when there is no file or it does not read as a source text.
std::optional<Cards::CardSourceText> load(const QUuid &cardID);

} // namespace CardSourceTextStore
