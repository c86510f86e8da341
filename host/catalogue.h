// The message catalogue: one text per (set, number) with its arguments
// marked {1}, {2}, ... in order. Arguments are inserted in one pass as data:
// nothing in an argument is ever read as a placeholder or a format directive.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host_api.h"

namespace zdl::host {

// The formatted text of message `number` of `set`. A number without an entry
// still yields a text that names the set, the number and every argument.
std::string message_text(int set, int number, const zdl_msg_arg *args, int count);

// The raw catalogue entry, or nullptr when the number has none.
const char *message_template(int set, int number);

// One catalogue entry. The table lives in messages.cpp; each (set, number)
// appears once.
struct MessageEntry {
    int set;
    int number;
    const char *text;
};
std::span<const MessageEntry> message_entries();

}  // namespace zdl::host
