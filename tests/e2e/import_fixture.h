// The small request of the import tests and what they read back from
// RES_MESSAGE.
#pragma once

#include <string>
#include <vector>

#include "module_runner.h"
#include "small_model.h"

namespace zdl::test::import {

using Rows = std::vector<std::string>;

// The settings and "OPT" request of table_exchange/import_request.sql over
// the small model of tests/support/small_model.sql.
inline std::string import_request_sql()
{
    return source_text("tests/e2e/table_exchange/import_request.sql") + small_model_sql();
}

// RES_MESSAGE rows as "number|delivery|product|geography", in the order written.
inline std::vector<std::string> message_rows(const std::string &lib)
{
    return query(lib, "SELECT CAST(MESSAGE_SK AS INTEGER) || '|' || CAST(DELIVERY_ID AS INTEGER) || '|' || PROD_ID"
                      " || '|' || GEO_ID FROM RES_MESSAGE ORDER BY rowid");
}

// The message numbers among `wanted`, in the order written.
inline std::vector<int> messages_among(const std::string &lib, const std::vector<int> &wanted)
{
    std::vector<int> out;
    for (const std::string &n : res_message_numbers(lib))
        for (int w : wanted)
            if (std::stoi(n) == w) out.push_back(w);
    return out;
}

inline std::vector<std::string> message_texts(const std::string &lib, int number)
{
    return query(lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) = " +
                          std::to_string(number) + " ORDER BY rowid");
}

}  // namespace zdl::test::import
