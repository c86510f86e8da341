// The texts of the message catalogue.
//
// Each text says what is wrong, with which ids, and what happens now, in the
// words a planner uses. Arguments are marked {1}..{9} in the order the
// module passes them; a text need not use them all, nor in order.
//
// To add a message: one line below, in number order within its set.
#include "catalogue.h"

namespace zdl::host {

namespace {

constexpr int kPlanner = 959;  // the planner's own messages
constexpr int kSettings = 147; // notes on settings that change how the solve behaves

constexpr MessageEntry kMessages[] = {
    {kPlanner, 160, "{1} in table {2} is missing or not valid; it is ignored and the default or global setting applies."},
    {kPlanner, 166, "{1} in table {2} is required but is missing or not valid; the run stops."},
    {kPlanner, 171, "{1} in table {2} is missing or not valid; the value {3} is used."},
    {kPlanner, 400, "Delivery {1} appears more than once in REQ_DELIVERY; the run stops."},
    {kPlanner, 492, "Message {1} was logged {2} times; further messages with this number are not shown."},
    {kPlanner, 301,
     "Request {2} has the unknown request type {1} (valid types: PSS, PLK, LKD, LDO, OPT, LDRO, "
     "RECO, REC, LDR); the run stops."},
    {kPlanner, 302, "Table REQUEST has no rows; there is no request to run."},
    {kSettings, 171, "{1} in table {2} is missing or not valid; the solver setting {3} is used."},
};

}  // namespace

std::span<const MessageEntry> message_entries() { return kMessages; }

}  // namespace zdl::host
