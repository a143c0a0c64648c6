#include "Sources/App/DemoSourceContext.h"

#include "Sources/Services/CardSourceTextStore.h"

#include <QStringList>

namespace DemoSourceContext {

namespace {

struct Conversation {
    const char16_t *hint;
    std::initializer_list<const char16_t *> lines;
};

// The thread hints are those the demo board's seed cards carry in their
// sources; the two lists must stay the same.
const Conversation conversations[] = {
    {u"#eng-platform",
     {
         u"DEMO · Fictional Slack conversation · Brightlane / #eng-platform",
         u"",
         u"Monday 09:10 — Zud: Migration 0014 adds the account_id index to activity_events. Staging has about 1.8 million rows. The statement takes 40 seconds and holds a write lock; the worker retries pile up while it runs.",
         u"Monday 09:14 — Me: Is that the same migration we need for the customer activity export? I can review the database part. Rhea owns the API change; I don't want to make assumptions about her rollout order.",
         u"Monday 09:18 — Zud: Yes. Export is behind activity_export_v2. Keep the flag off until both the index and the API are verified. Repro is a staging restore, then scripts/migrate with 0014 selected. No production access needed for the review.",
         u"Monday 09:22 — Me: Send me the execution plan and existing index definitions. We need to know if CONCURRENTLY is appropriate and whether our migration runner wraps it in a transaction.",
         u"Monday 09:25 — Zud: Attached the plan to the PR. The runner does wrap migrations in a transaction; that is the bit I am worried about. Please include a rollback path, not just a faster happy path.",
         u"Monday 10:40 — Rhea: Acceptance criteria from the API side: normal inserts remain available, the export query still uses the new index, and rollback does not leave an invalid index behind. Please don't enable the flag as part of this review.",
         u"Monday 10:48 — Me: I'll review and reply with the blocking issues, a safe staging test and the rollback steps. We should measure lock time rather than call a shorter total runtime safe.",
         u"Monday 11:01 — Zud: Heads up, the 0014 migration is taking ~40s on staging. Might be fine but wanted someone else's eyes on it.",
         u"",
         u"Evidence available: the conversation above. Not attached: migration source, query plan, production metrics or the actual PR. Ask for these before claiming the migration is safe. Zud is the colleague requesting review; no wider relationship profile is known.",
     }},
    {u"Greta Polanski",
     {
         u"DEMO · Fictional Messages conversation · Greta Polanski",
         u"",
         u"Tuesday 09:05 — Greta: Can you send the invoice for the onboarding work? Finance needs the project reference ONB-24 and the purchase order on the PDF.",
         u"Tuesday 09:12 — Me: Yep. The agreed scope was the onboarding audit plus the revised flow. I'll itemise those separately so the team can reconcile it.",
         u"Tuesday 09:20 — Greta: Perfect. Please address it to the legal entity on the purchase order, not my name. I'll send the exact billing details before you issue it.",
         u"Wednesday 14:10 — Me: We spent an extra day on the permissions flow after the review. Is that an approved variation or should I keep it separate for now?",
         u"Wednesday 14:16 — Greta: The extra day is approved. Please include it as a separate line, and reference the change request. Finance will want the agreed daily rate, not a new estimate.",
         u"Wednesday 14:22 — Me: Thanks. I'll use the agreed rate and attach the audit summary. I won't put a made-up PO number on it if the final details haven't landed.",
         u"Thursday 10:31 — Greta: Can you get the invoice over this afternoon? Include the extra day we discussed. Same project, same finance contact.",
         u"",
         u"Known working context: Greta coordinates the client onboarding engagement and is asking for the deliverable; the captured thread does not establish her job title. Missing: legal entity, billing address, final PO number, daily rate, tax treatment and payment terms. These must be supplied or verified before an invoice is issued. The next useful output is an itemised draft and a short list of missing fields, not an invented invoice.",
     }},
    {u"Noor Halvorsen",
     {
         u"DEMO · Fictional Messages conversation · Noor Halvorsen",
         u"",
         u"Monday 08:45 — Noor: I'm researching how small teams handle customer onboarding. Do you know anyone who has redesigned that workflow recently?",
         u"Monday 09:02 — Me: Zofia at Fairlow has been working on it. I can check whether she's happy to talk before I connect you.",
         u"Monday 09:07 — Noor: That would be useful. This is a background conversation, not a request to be quoted. I'm interested in the handoff between sales and customer success, particularly what gets lost after the deal closes.",
         u"Tuesday 11:15 — Me: What should I include in the intro so she knows what you're looking for?",
         u"Tuesday 11:20 — Noor: A short explanation of the project, a 20-minute chat, and no assumption that anything is on the record. Next week is flexible; let her suggest a time.",
         u"Wednesday 16:05 — Me: Zofia said she's happy for an introduction and is expecting it. I'll put you both on one email rather than pass her number around.",
         u"Thursday 08:41 — Noor: Thanks, that sounds good. A short warm intro is all I need.",
         u"",
         u"Known facts: Noor requested an introduction; Zofia consented according to the user's message; the subject is customer onboarding at Fairlow. Neither person's email address is in the capture. Do not invent one, claim an interview is booked, or imply Zofia agreed to be quoted. Draft an introduction with placeholders and ask for the addresses. Relationship tone in this excerpt is friendly and professional, not a verified history of either person.",
     }},
    {u"Zofia Vartan",
     {
         u"DEMO · Fictional Messages conversation · Zofia Vartan / Fairlow",
         u"",
         u"Monday 10:12 — Zofia: For Thursday's review, can the deck show the current onboarding flow and the proposed changes side by side? The customer-success team needs to see what they would actually do differently.",
         u"Monday 10:20 — Me: Yes. I'll keep the recommendation separate from the evidence. The audit notes are the source; I'll mark anything we haven't measured yet.",
         u"Monday 10:28 — Zofia: Good. The main audience is CS and the product lead. We don't need a full company pitch. Start with the handoff problem, then show the three changes and who owns each.",
         u"Tuesday 14:05 — Me: The working version now has current flow, friction points, proposed flow, and open decisions. Is PDF best for the pre-read?",
         u"Tuesday 14:11 — Zofia: PDF please, with a link to the editable version if you have one. Keep customer details anonymised. Wednesday afternoon gives everyone time to read it before we talk.",
         u"Wednesday 08:35 — Zofia: Hey — are we still on for Thursday? Keen to see where the deck landed. No rush if it's not ready.",
         u"",
         u"Required deliverable: revised onboarding deck as a PDF pre-read. Missing from this capture: the deck itself, editable link, verified metrics and recipient address. Do not invent results or say the deck was sent. This is a fictional demonstration of a visible conversation capture, not an imported full message archive.",
     }},
};

QString joined(const Conversation &conversation)
{
    QStringList lines;
    for (const char16_t *line : conversation.lines)
        lines.append(QString::fromUtf16(line));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

std::optional<Cards::CardSourceText> text(const Cards::Card &card)
{
    if (!card.source || !card.source->threadHint)
        return std::nullopt;
    for (const Conversation &conversation : conversations) {
        if (*card.source->threadHint != QString::fromUtf16(conversation.hint))
            continue;
        return Cards::CardSourceText(card.id, card.dictation.value_or(card.promise), joined(conversation),
                                     card.source->capturedAt);
    }
    return std::nullopt;
}

Board::DemoBoard::SourceTextSink localSink()
{
    return {
        [](const QUuid &cardID, const QString &text, const std::optional<QString> &thread, const QDateTime &capturedAt) {
            CardSourceTextStore::save(Cards::CardSourceText(cardID, text, thread, capturedAt));
        },
        [](const QUuid &cardID) { CardSourceTextStore::remove(cardID); },
    };
}

} // namespace DemoSourceContext
