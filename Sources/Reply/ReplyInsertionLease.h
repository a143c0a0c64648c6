#pragma once
// The record of the composer a prepared reply is for: its owner, the adapter
// that built the context, and an insertion target whose current-check
// re-finds that composer in the live window right before a paste. Holds live
// accessibility elements for as long as it exists; never expires by itself.

#include "APPKit/Reply/ReplyOwner.h"
#include "Sources/Insertion/Inserter.h"

#include <QString>

namespace Reply {

struct ReplyInsertionLease {
    ReplyOwner owner;
    QString adapterID;
    Inserter::Target target;
};

} // namespace Reply
