#pragma once
// The conversations behind the demo board's cards: four fixed, clearly
// fictional transcripts, each closing with what the capture does and does not
// establish. Produced on demand, never written by this module.

#include "APPKit/Board/DemoBoard.h"
#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardSourceText.h"

#include <optional>

namespace DemoSourceContext {

// The demo text of a card whose source's thread hint is one of the demo
// conversations (matched exactly), with the card's dictation (else its
// promise) as snippet and the source's capture time; nothing otherwise.
std::optional<Cards::CardSourceText> text(const Cards::Card &card);

// Stores and removes demo cards' captured text on this computer, through the
// per-card source-text files.
Board::DemoBoard::SourceTextSink localSink();

} // namespace DemoSourceContext
